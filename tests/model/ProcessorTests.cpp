/*
 * Checks TarvikAudioProcessor from the outside, as a host would use it: its identity and buses,
 * the order and ranges of its parameters, the choice of pattern, the audio it renders and how it
 * takes a saved state. Tests that need a processor build their own, so no change carries over from
 * one to the next. Parameters are written through their normalised 0 to 1 value, which also
 * notifies the host, and read back as plain values through the processor's getters. The layout
 * tests tie list position, ID and range together.
 */
#include "model/TarvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    // Null when the index is out of range, since a JUCE Array then returns a default value, or
    // when the parameter has no range. Callers assert on the result first.
    juce::RangedAudioParameter* parameterAt (TarvikAudioProcessor& processor, int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }

    // Takes a plain value such as 96 BPM and converts it to the 0 to 1 form that
    // setValueNotifyingHost expects. A failed assertion returns from this helper only; the calling
    // test goes on with the parameter unchanged.
    void setParameter (TarvikAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

TEST (Processor, ReportsItsIdentityAndBuses)
{
    TarvikAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Lirrabel");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.25);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default"); // a host lists no program without a name

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 4);

    const char* names[] = { "Main Out", "Track 1 Out", "Track 2 Out", "Track 3 Out" };

    for (int i = 0; i < 4; ++i)
    {
        auto* bus = processor.getBus (false, i);
        EXPECT_EQ (bus->getName(), names[i]);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (bus->isEnabled(), i == 0) << names[i];
    }
}

TEST (Processor, AcceptsMonoOrStereoMainAndStereoOrOffTrackOutputs)
{
    TarvikAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    struct Case { std::vector<Set> outputs; bool accepted; };
    // The last case has no output bus at all, so the check must cope with an empty list before it
    // looks at the main bus.
    const Case cases[] = {
        { { Set::stereo(), Set::disabled(), Set::disabled(), Set::disabled() }, true },
        { { Set::mono(), Set::disabled(), Set::disabled(), Set::disabled() }, true },
        { { Set::stereo(), Set::stereo(), Set::stereo(), Set::stereo() }, true },
        { { Set::stereo(), Set::mono(), Set::disabled(), Set::disabled() }, false },
        { { Set::create5point1(), Set::disabled(), Set::disabled(), Set::disabled() }, false },
        { { Set::disabled(), Set::disabled(), Set::disabled(), Set::disabled() }, false },
        { {}, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : c.outputs)
            layout.outputBuses.add (set);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << (c.outputs.empty() ? juce::String ("none") : c.outputs.front().getDescription());
    }
}

TEST (ParameterLayout, Holds230ParametersInTrackThenGlobalOrder)
{
    TarvikAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Three tracks of 73 parameters make 219, and 11 global ones follow: 230.
    ASSERT_EQ (parameters.size(), 230);

    std::set<juce::String> ids;

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameterAt (processor, i);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), parameterIdAtLayoutIndex (i)) << i;
        EXPECT_EQ (parameter->getVersionHint(), 1) << i;
        ids.insert (parameter->getParameterID());
    }

    EXPECT_EQ (ids.size(), 230u);
}

TEST (ParameterLayout, EntriesCarryTheirIdsNamesRangesAndDefaults)
{
    TarvikAudioProcessor processor;

    enum Kind { flt, integer, boolean };
    // entry counts from 1, while the parameter list counts from 0. Entry n of a track sits at 73 x
    // track + n, with tracks from 0: 74 opens the second track, 146 + 5 = 151 is the gain of the
    // third, and 220 is the first global one.
    struct Row { int entry; const char* id; const char* name; Kind kind; float lo, hi, def; const char* label; };
    const Row rows[] = {
        { 1, "t1MidiCh", "T1 MIDI Ch", integer, 0, 17, 0, "" },
        { 2, "t1FxBypass", "T1 FX Bypass", boolean, 0, 1, 0, "" },
        { 3, "machine", "T1 Machine", integer, 1, 10, 4, "" },
        { 5, "track1GainDb", "T1 Gain", flt, -60, 8, 0, "dB" },
        { 16, "track1EqMidQ", "T1 EQ Mid Q", flt, 0.5f, 6, 1.1f, "" },
        { 20, "t1PostEqOn", "T1 Post EQ On", boolean, 0, 1, 1, "" },
        { 47, "t1ModRate", "T1 Mod Rate", flt, 0.05f, 16.5f, 0.85f, "Hz" },
        { 74, "t2MidiCh", "T2 MIDI Ch", integer, 0, 17, 0, "" },
        { 76, "track2Machine", "T2 Machine", integer, 1, 10, 4, "" },
        { 73 + 60, "t2RevMode", "T2 Rev Mode", integer, 0, 4, 1, "" },
        { 146 + 5, "track3GainDb", "T3 Gain", flt, -60, 8, 0, "dB" },
        { 219, "track3Whisper", "T3 Whisper", flt, 0, 100, 0, "%" },
        { 220, "bpm", "Tempo BPM", flt, 40, 240, 120, "" },
        { 223, "bendRange", "Pitch Bend Range", integer, 1, 24, 2, "" },
        { 228, "patternSelect", "Pattern Select", integer, 1, 12, 1, "" },
        { 230, "dawSyncParam", "DAW Sync", boolean, 0, 1, 1, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = parameterAt (processor, row.entry - 1);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (64), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.lo);
        EXPECT_FLOAT_EQ (range.end, row.hi);
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), row.def, 1e-4f);

        // An integer and a float parameter can share the same limits, so the range alone would not
        // tell them apart; the cast does.
        switch (row.kind)
        {
            case flt: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr); break;
            case integer: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameter), nullptr); break;
            case boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr); break;
        }
    }
}

TEST (ParameterLayout, SkewedRangesPutTheirCentreMidway)
{
    TarvikAudioProcessor processor;

    struct Row { const char* id; float centre; float interval; };
    // For the gain, -60 to 8 dB, a linear control would have -26 dB in the middle; the skew puts
    // -10 dB there. The middle may miss its centre by at most one interval.
    const Row rows[] = {
        { "track1GainDb", -10.0f, 0.1f },
        { "masterGainDb", -10.0f, 0.1f },
        { "track2EqHp", 90.0f, 1.0f },
        { "t3PostEqLowHz", 180.0f, 1.0f },
        { "track1EqMidHz", 1100.0f, 1.0f },
        { "t1PostEqHighHz", 3200.0f, 10.0f },
        { "track3EqLp", 6500.0f, 1.0f },
        { "t2ModRate", 1.5f, 0.01f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = processor.getValueTreeState().getParameter (row.id);
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.centre, row.interval);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
    }

    // An unskewed float stays linear.
    const auto& pan = processor.getValueTreeState().getParameter ("track1Pan")->getNormalisableRange();
    EXPECT_FLOAT_EQ (pan.skew, 1.0f);
}

TEST (ParameterLayout, IdFormsFollowTheTrack)
{
    struct Row { int track; int index; const char* id; };
    // Tracks count from 0 here and from 1 in the ID, so track 1 gives track2Machine. The prefix is
    // track or t depending on the parameter, and machine on the first track has none, so an ID
    // cannot be built from the track number alone.
    const Row rows[] = {
        { 0, TrackParam::machine, "machine" },
        { 1, TrackParam::machine, "track2Machine" },
        { 2, TrackParam::whisper, "track3Whisper" },
        { 1, TrackParam::jitterFlutter, "track2JitterFlutter" },
        { 2, TrackParam::gainDb, "track3GainDb" },
        { 0, TrackParam::eqLowHz, "track1EqLowHz" },
        { 1, TrackParam::revMode, "t2RevMode" },
        { 2, TrackParam::harmMode, "t3HarmMode" },
        { 0, TrackParam::distAmt, "t1DistAmt" },
        { 1, TrackParam::postEqMidQ, "t2PostEqMidQ" },
        { 7, TrackParam::midiCh, "t3MidiCh" }, // track clamped
    };

    for (const auto& row : rows)
        EXPECT_EQ (trackParameterId (row.track, row.index), row.id);
}

TEST (Processor, StartsWithTheDemoPatternAndElevenEmptyOnes)
{
    TarvikAudioProcessor processor;

    EXPECT_EQ (processor.getCurrentPatternIndex(), 0);
    EXPECT_FALSE (processor.isPatternChainEnabled());
    EXPECT_TRUE (processor.isDawSyncEnabled());
    EXPECT_EQ (processor.getActiveTrack(), 0);
    EXPECT_EQ (processor.getEnabledTrackCount(), 1);
    EXPECT_FALSE (processor.isMetronomeEnabled());
    EXPECT_FALSE (processor.recordEnabled.load());
    EXPECT_EQ ((int) processor.getValueTreeState().state.getProperty ("enabledTracks"), 1);
    EXPECT_EQ (processor.getValueTreeState().state.getType().toString(), "Parameters");

    for (int p = 0; p < numPatterns; ++p)
    {
        SCOPED_TRACE (p);
        // The parameter runs from 1 to 12 and the index from 0 to 11, hence p + 1. The pattern has
        // to be selected first, because the song, lyric and plan getters below read the current
        // pattern.
        setParameter (processor, "patternSelect", (float) (p + 1));
        ASSERT_EQ (processor.getCurrentPatternIndex(), p);

        const auto& song = processor.getCurrentPatternSong();
        EXPECT_EQ (song.revision, p + 1);
        EXPECT_EQ (processor.getPatternName (p), juce::String (p + 1));
        EXPECT_EQ (processor.getLyricText (1), "");
        EXPECT_EQ (processor.getLyricText (2), "");
        EXPECT_EQ (processor.getTrackLanguage (0), Language::automatic);
        EXPECT_FALSE (processor.getLyricText (0).isEmpty());
        // Track 1 sings the demo line, the empty tracks the sustained "Ah".
        EXPECT_EQ (processor.getSyllablePlan (0).lyricCount, 16);
        EXPECT_EQ (processor.getSyllablePlan (1).lyricCount, 1);
        EXPECT_STREQ (processor.getSyllablePlan (2).lyric[0].text, "Ah");

        if (p == 0)
        {
            EXPECT_EQ (song.tracks[0].count, 16);
            EXPECT_EQ (song.tracks[1].count, 0);
            EXPECT_DOUBLE_EQ (song.loopLengthBeats, 16.0);
            // 16 beats make 4 bars and 8 beats make 2, at four beats to the bar. Of the twelve
            // patterns only this one, the one with notes, starts in the chain.
            EXPECT_EQ (processor.getPatternBars (p), 4);
            EXPECT_TRUE (processor.isPatternInChain (p));
        }
        else
        {
            for (int t = 0; t < numTracks; ++t)
                EXPECT_EQ (song.tracks[t].count, 0);

            EXPECT_DOUBLE_EQ (song.loopLengthBeats, 8.0);
            EXPECT_EQ (song.regEn, 1);
            EXPECT_DOUBLE_EQ (song.regStart, 0.0);
            EXPECT_DOUBLE_EQ (song.regEnd, 8.0);
            EXPECT_EQ (processor.getPatternBars (p), 2);
            EXPECT_FALSE (processor.isPatternInChain (p));
        }
    }
}

TEST (Processor, CurrentPatternFollowsPatternSelectWithinTheBank)
{
    TarvikAudioProcessor processor;
    auto* select = processor.getValueTreeState().getParameter ("patternSelect");

    // In a range of 1 to 12, 0.04 is 1.44 and rounds to pattern 1, 0.96 is 11.56 and rounds to 12,
    // while 0.5 is 6.5, right between two. The expected index is therefore read back from the
    // parameter instead of written out.
    for (float normalised : { 0.0f, 0.04f, 0.5f, 0.96f, 1.0f })
    {
        select->setValueNotifyingHost (normalised);
        const auto index = processor.getCurrentPatternIndex();
        EXPECT_GE (index, 0);
        EXPECT_LE (index, 11);
        EXPECT_EQ (index, (int) std::lround (select->convertFrom0to1 (select->getValue())) - 1);
    }

    setParameter (processor, "patternSelect", 12.0f);
    EXPECT_EQ (processor.getCurrentPatternIndex(), 11);

    setParameter (processor, "patternChain", 1.0f);
    EXPECT_TRUE (processor.isPatternChainEnabled());
    setParameter (processor, "dawSyncParam", 0.0f);
    EXPECT_FALSE (processor.isDawSyncEnabled());
}

TEST (Processor, DecibelsToGainClampedSilencesTheBottomAndCapsTheTop)
{
    struct Row { float dB; float gain; };
    // At -59.5 dB and below the result is silence rather than a tiny gain; a tenth above, it is
    // 10^(-59.4 / 20) = 0.0010715. The top is 8 dB, or 10^0.4 = 2.5118864, so 20 dB gives the same
    // gain.
    const Row rows[] = {
        { -100.0f, 0.0f },
        { -59.5f, 0.0f },
        { -59.4f, 0.0010715f },
        { -6.0f, 0.5011872f },
        { 0.0f, 1.0f },
        { 8.0f, 2.5118864f },
        { 20.0f, 2.5118864f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (decibelsToGainClamped (row.dB), row.gain, 1e-6f) << row.dB;

    // NaN is neither below the bottom nor above the top, so comparing against the limits alone
    // would let it through to the audio.
    EXPECT_EQ (decibelsToGainClamped (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (Processor, ClearsItsOutputsAndSingsIncomingNotes)
{
    TarvikAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (7);

    // Whatever the buffer held is replaced: with no note the output is silence.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer none;
    processor.processBlock (buffer, none);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    float peak = 0.0f;

    // The note-on goes in with the first block only and no note-off follows, so the note is held
    // for 20 x 512 = 10240 samples, about 0.21 s at 48 kHz. The peak is taken over all blocks, so
    // a quiet start of the note does not fail the test.
    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock (buffer, midi);
        // Without this the same note-on would be sent again with each block.
        midi.clear();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }

    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 0.96605f + 1.0e-5f);
    processor.releaseResources();
}

TEST (Processor, StandaloneProcessorIgnoresTheFirstRestoreBeforeItsEditor)
{
    TarvikAudioProcessor source;
    setParameter (source, "bpm", 96.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // JUCE hands this type to the next processor constructed, so it is set just before and put
    // back right after; otherwise a processor built later would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TarvikAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (standalone.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    auto bpm = [] (TarvikAudioProcessor& p) { return p.getGlobalParameterValue (GlobalParam::bpm); };

    // The state holds 96 BPM and a fresh processor 120, so the tempo tells whether a restore took
    // effect: the first one leaves 120, the second applies.
    standalone.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (bpm (standalone), 120.0f);

    standalone.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (bpm (standalone), 96.0f);

    // Once an editor has existed, the next restore applies at once.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TarvikAudioProcessor withEditor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // The caller owns what createEditor returns. Deleting it at once shows that an editor need not
    // still be open, only have been made before the restore.
    delete withEditor.createEditor();
    withEditor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (bpm (withEditor), 96.0f);

    // A plug-in processor restores at once.
    TarvikAudioProcessor plugin;
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (bpm (plugin), 96.0f);
}

TEST (Processor, ParameterPointersAreCachedForEveryEntry)
{
    TarvikAudioProcessor processor;

    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < numTrackParameters; ++i)
        {
            auto* parameter = processor.getValueTreeState().getParameter (trackParameterId (t, i));
            ASSERT_NE (parameter, nullptr);
            const auto plain = parameter->convertFrom0to1 (parameter->getValue());
            // The getter takes a track and an index and must match the parameter found by its ID.
            // A pointer cached in the wrong slot shows up wherever the two values differ.
            EXPECT_FLOAT_EQ (processor.getTrackParameterValue (t, i), plain) << trackParameterId (t, i);
        }

    // Changed after construction: the getter has to return the live value, not the one from when
    // the processor was built.
    setParameter (processor, "track3Width", 0.75f);
    EXPECT_FLOAT_EQ (processor.getTrackParameterValue (2, TrackParam::width), 0.75f);
    setParameter (processor, "metroVol", 0.2f);
    EXPECT_FLOAT_EQ (processor.getGlobalParameterValue (GlobalParam::metroVol), 0.2f);
}
