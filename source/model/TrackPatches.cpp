/*
 * Copies, pastes, saves and loads the sound of one track, with a single list of parameter indices
 * setting the order for all four. The clipboard is a plain vector of values in that order, while a
 * patch file holds each value as an XML property whose name has lost its track number, so a sound
 * saved from one track can be loaded into another. Paste and load both write inside an
 * UndoTransaction, which turns the many parameter writes into one undo step.
 */
#include "model/TarvikAudioProcessor.h"
#include "model/ParameterWrite.h"

#include "model/SafeXml.h"

#include <cmath>

namespace
{
    // The 70 sound parameters of a track, in patch order.
    constexpr TrackParam::Index patchOrder[] = {
        TrackParam::machine, TrackParam::voice, TrackParam::formant, TrackParam::grit, TrackParam::harmonize,
        TrackParam::harmMode, TrackParam::speedGlide, TrackParam::jitterFlutter, TrackParam::whisper,
        TrackParam::gainDb, TrackParam::pan, TrackParam::width,
        TrackParam::eqOn, TrackParam::eqHp, TrackParam::eqLowHz, TrackParam::eqLow, TrackParam::eqMid,
        TrackParam::eqMidHz, TrackParam::eqMidQ, TrackParam::eqHighHz, TrackParam::eqHigh, TrackParam::eqLp,
        TrackParam::postEqOn, TrackParam::postEqHp, TrackParam::postEqLowHz, TrackParam::postEqLow, TrackParam::postEqMid,
        TrackParam::postEqMidHz, TrackParam::postEqMidQ, TrackParam::postEqHighHz, TrackParam::postEqHigh, TrackParam::postEqLp,
        TrackParam::fxBypass,
        TrackParam::distOn, TrackParam::distMode, TrackParam::distDrive, TrackParam::distTone, TrackParam::distAmt,
        TrackParam::compOn, TrackParam::compThr, TrackParam::compRat, TrackParam::compAtk, TrackParam::compRel,
        TrackParam::compGain, TrackParam::deEss, TrackParam::limOn, TrackParam::limCeil,
        TrackParam::modOn, TrackParam::modMode, TrackParam::modDepth, TrackParam::modRate, TrackParam::modSpread,
        TrackParam::modFb, TrackParam::modAmt,
        TrackParam::dlyOn, TrackParam::dlySync, TrackParam::dlyPp, TrackParam::dlyTime, TrackParam::dlyFb,
        TrackParam::dlyPan, TrackParam::dlyAmt, TrackParam::dlyDuck,
        TrackParam::revOn, TrackParam::revMode, TrackParam::revDecay, TrackParam::revSize, TrackParam::revDamp,
        TrackParam::revEr, TrackParam::revAmt, TrackParam::revDuck,
    };

    // Clipboard values are matched to parameters by position and checked against this constant, so
    // list and constant have to change together. Moving or inserting an entry also shifts the
    // numbered names, "p0" and up, that loadTrackPatch accepts.
    static_assert (std::size (patchOrder) == (size_t) numTrackSoundParameters);

    const juce::Identifier patchType { "LirrabelTrackPatch" };
    const juce::Identifier versionKey { "version" };
}

std::vector<juce::String> trackParameterIds (int track)
{
    std::vector<juce::String> ids;
    ids.reserve (std::size (patchOrder));

    for (auto index : patchOrder)
        ids.push_back (trackParameterId (track, index));

    return ids;
}

// Cuts the track prefix and lowers the first letter, so ids of the form "track2Voice" and
// "t2Voice" both give "voice". An id without such a prefix just has its first letter lowered.
juce::String genericParameterKey (const juce::String& id)
{
    auto rest = id;

    if (id.startsWith ("track1") || id.startsWith ("track2") || id.startsWith ("track3"))
        rest = id.substring (6);
    else if ((id.startsWith ("t1") || id.startsWith ("t2") || id.startsWith ("t3")) && id.length() >= 3)
        rest = id.substring (2);

    if (rest.isEmpty())
        return rest;

    return rest.substring (0, 1).toLowerCase() + rest.substring (1);
}

void TarvikAudioProcessor::copyTrackSound (int track)
{
    trackSoundClipboard.clear();

    for (const auto& id : trackParameterIds (track))
    {
        auto* parameter = parameters.getParameter (id);
        // A missing parameter still takes a slot, otherwise all later values would be pasted one
        // place off.
        trackSoundClipboard.push_back (parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f);
    }
}

bool TarvikAudioProcessor::applyTrackSoundValues (int track, const std::vector<float>& values)
{
    // An empty clipboard is turned away here too. The test comes before the transaction opens,
    // because opening one pushes a snapshot and clears the redo stack.
    if (values.size() != (size_t) numTrackSoundParameters)
        return false;

    UndoTransaction transaction (*this);
    const auto ids = trackParameterIds (track);

    for (size_t i = 0; i < ids.size(); ++i)
        setPlainParameterValue (parameters, ids[i], values[i]);

    return true;
}

bool TarvikAudioProcessor::pasteTrackSound (int track)
{
    return applyTrackSoundValues (track, trackSoundClipboard);
}

bool TarvikAudioProcessor::saveTrackPatch (int track, const juce::File& file)
{
    juce::ValueTree patch (patchType);
    patch.setProperty (versionKey, 3, nullptr);

    // Values are written in the parameter's own units, not in the 0 to 1 form that getValue
    // returns. Parameters that don't exist are left out of the file.
    for (const auto& id : trackParameterIds (track))
        if (auto* parameter = parameters.getParameter (id))
            patch.setProperty (genericParameterKey (id), parameter->convertFrom0to1 (parameter->getValue()), nullptr);

    const auto xml = patch.createXml();
    return xml != nullptr && xml->writeTo (file);
}

bool TarvikAudioProcessor::loadTrackPatch (int track, const juce::File& file)
{
    const auto xml = SafeXml::parseFile (file);

    // Either root tag is accepted, in upper or lower case, and a refused file leaves parameters
    // and undo stacks untouched.
    if (xml == nullptr
        || ! (xml->getTagName().equalsIgnoreCase ("LirrabelTrackPatch") || xml->getTagName().equalsIgnoreCase ("TarvikTrackPatch")))
        return false;

    const auto patch = juce::ValueTree::fromXml (*xml);
    const auto ids = trackParameterIds (track);

    UndoTransaction transaction (*this);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* parameter = parameters.getParameter (ids[i]);

        if (parameter == nullptr)
            continue;

        // Names are tried in this order and the first one present wins; for the second parameter
        // the last candidate is "p1". A parameter found under none of them keeps its current
        // value.
        const juce::Identifier names[] = { genericParameterKey (ids[i]), ids[i].substring (2), "p" + juce::String ((int) i) };

        for (const auto& name : names)
        {
            if (! patch.hasProperty (name))
                continue;

            const auto value = (double) patch.getProperty (name);

            // Infinite and NaN values are skipped, and the clamp keeps the number inside float
            // range before it is narrowed.
            if (std::isfinite (value))
                setPlainParameterValue (*parameter, (float) juce::jlimit (-1.0e9, 1.0e9, value));

            break;
        }
    }

    return true;
}
