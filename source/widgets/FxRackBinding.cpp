/*
 * Ties the rows of one constant table to the rack's switches, selectors and knobs, and turns
 * parameter values into display text. Binding a track ends open gestures, drops the old
 * attachments, makes new ones for that track's parameter IDs, and then puts the rack's own text
 * functions on the sliders. A row number serves both the table and the attachments array, and
 * getBoundControl turns it into a component. That order of calls matters, because making an
 * attachment overwrites a slider's text functions.
 */
#include "widgets/TarvikFxRack.h"

#include "editor/EditorHelpers.h"
#include "engine/TrackFxChain.h"
#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"

#include <cmath>
#include <cstdio>

using namespace fxrack;

namespace
{
    constexpr auto toggle = ControlKind::toggle;
    constexpr auto selector = ControlKind::selector;
    constexpr auto knob = ControlKind::knob;

    constexpr juce::uint32 amber = 0xffe3964a;
    constexpr juce::uint32 teal = 0xff73b8b5;
    constexpr juce::uint32 aqua = 0xff8ce0da;
    constexpr juce::uint32 coral = 0xffea8a6b;

    // One row per bound parameter: parameter, control kind, index within that kind's own array,
    // caption, colour, a flag, and text style. The flag is true on just the two rows whose text
    // shows a sign or a side, modFb and dlyPan. Toggles and selectors have no caption or colour
    // and use ValueText::none. Row order decides which attachment slot a parameter gets.
    const std::array<Binding, bindingCount> table { {
        { TrackParam::fxBypass, toggle, bypassSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::distOn, toggle, distortionSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::compOn, toggle, compressorSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::modOn, toggle, modulationSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::dlyOn, toggle, delaySwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::revOn, toggle, reverbSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::distMode, selector, distortionMode, nullptr, 0, false, ValueText::none },
        { TrackParam::distDrive, knob, drive, "DRIVE", amber, false, ValueText::percent },
        { TrackParam::distTone, knob, tone, "TONE", teal, false, ValueText::percent },
        { TrackParam::distAmt, knob, distortionAmount, "AMOUNT", amber, false, ValueText::percent },
        { TrackParam::compThr, knob, threshold, "THRESH", amber, false, ValueText::decibels },
        { TrackParam::compRat, knob, ratio, "RATIO", teal, false, ValueText::ratio },
        { TrackParam::compAtk, knob, attack, "ATTACK", teal, false, ValueText::tenthMilliseconds },
        { TrackParam::compRel, knob, release, "RELEASE", teal, false, ValueText::milliseconds },
        { TrackParam::compGain, knob, makeup, "MAKEUP", amber, false, ValueText::plusDecibels },
        { TrackParam::deEss, knob, deEsser, "DE-ESS", 0xffd87ca0, false, ValueText::percent },
        { TrackParam::limOn, toggle, limitSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::limCeil, knob, ceiling, "CEIL", 0xffe86058, false, ValueText::decibels },
        { TrackParam::modDepth, knob, depth, "DEPTH", aqua, false, ValueText::percent },
        { TrackParam::modRate, knob, rate, "RATE", aqua, false, ValueText::hertz },
        { TrackParam::modSpread, knob, spread, "SPREAD", aqua, false, ValueText::percent },
        { TrackParam::modFb, knob, modulationFeedback, "FB", amber, true, ValueText::signedPercent },
        { TrackParam::modAmt, knob, modulationAmount, "AMOUNT", amber, false, ValueText::percent },
        { TrackParam::dlySync, toggle, syncSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::dlyPp, toggle, pingPongSwitch, nullptr, 0, false, ValueText::none },
        { TrackParam::dlyTime, knob, delayTime, "TIME", 0xff88c979, false, ValueText::delayTime },
        { TrackParam::dlyFb, knob, delayFeedback, "FEEDBACK", amber, false, ValueText::percent },
        { TrackParam::dlyPan, knob, pan, "PAN", 0xff66b6e8, true, ValueText::pan },
        { TrackParam::dlyAmt, knob, delayAmount, "AMOUNT", amber, false, ValueText::percent },
        { TrackParam::dlyDuck, knob, delayDuck, "DUCK", teal, false, ValueText::percent },
        { TrackParam::revMode, selector, reverbMode, nullptr, 0, false, ValueText::none },
        { TrackParam::revDecay, knob, decay, "DECAY", coral, false, ValueText::percent },
        { TrackParam::revSize, knob, size, "SIZE", coral, false, ValueText::percent },
        { TrackParam::revDamp, knob, damp, "DAMP", coral, false, ValueText::percent },
        { TrackParam::revEr, knob, earlyReflections, "ER LEVEL", amber, false, ValueText::percent },
        { TrackParam::revAmt, knob, reverbAmount, "AMOUNT", amber, false, ValueText::percent },
        { TrackParam::revDuck, knob, reverbDuck, "DUCK", teal, false, ValueText::percent },
    } };

    // snprintf never writes past the 32 bytes and always terminates, so an overlong number is cut
    // short rather than overrunning the buffer.
    juce::String formatted (const char* format, double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), format, value);
        return juce::String (text);
    }
}

const std::array<Binding, bindingCount>& fxrack::bindingTable() noexcept
{
    return table;
}

// Percent styles take a fraction, so 0.257 gives "26%" and signedPercent turns -0.5 into "-50%".
// The plus in plusDecibels is a literal prefix and presumes a value that is not negative. The
// synced argument matters to delayTime alone.
juce::String fxrack::valueText (ValueText kind, double v, bool synced)
{
    switch (kind)
    {
        case ValueText::percent:           return juce::String (juce::roundToInt (v * 100.0)) + "%";
        case ValueText::decibels:          return formatted ("%.1f dB", v);
        case ValueText::ratio:             return formatted ("%.1f:1", v);
        case ValueText::tenthMilliseconds: return formatted ("%.1f ms", v);
        case ValueText::milliseconds:      return formatted ("%.0f ms", v);
        case ValueText::plusDecibels:      return formatted ("+%.1f dB", v);
        case ValueText::hertz:             return formatted ("%.2f Hz", v);
        case ValueText::signedPercent:     return formatted ("%+.0f%%", v * 100.0);
        case ValueText::pan:
            // The negated comparison also catches NaN, which fails every ordered test and so reads
            // as centre. 0.02 gives "C", while -0.25 gives "L25".
            if (! (std::abs (v) >= 0.03))
                return "C";
            return v < 0.0 ? formatted ("L%.0f", -v * 100.0) : formatted ("R%.0f", v * 100.0);
        case ValueText::delayTime:
            // Free time maps 0..1 linearly onto 15..1200 ms, so 0.2 gives 0.2 * 1185 + 15 = 252
            // ms. The clamp keeps an out-of-range value inside those ends.
            return synced ? juce::String (delaySyncLabel ((float) v))
                          : formatted ("%.0f ms", juce::jlimit (0.0, 1.0, v) * 1185.0 + 15.0);
        case ValueText::none:
            break;
    }

    // Reached for ValueText::none, which breaks out of the switch; the other styles have already
    // returned.
    return formatted ("%.2f", v);
}

juce::Component& TarvikFxRack::getBoundControl (int row) noexcept
{
    // An out-of-range row is clamped to the first or last binding, so the table is never read past
    // its ends.
    const auto& b = table[(size_t) juce::jlimit (0, bindingCount - 1, row)];

    switch (b.kind)
    {
        case ControlKind::toggle:   return switches[(size_t) b.index];
        case ControlKind::selector: return selectors[(size_t) b.index];
        case ControlKind::knob:     break;
    }

    return knobs[(size_t) b.index];
}

// Selectors carry ValueText::none and return here, keeping whatever text function they already
// have.
void TarvikFxRack::installValueText (juce::Slider& slider, ValueText kind)
{
    if (kind == ValueText::none)
        return;

    if (kind == ValueText::delayTime)
        slider.textFromValueFunction = [this] (double v)
        {
            // The sync switch is read each time the text is asked for, so one function serves both
            // free and synced modes. Capturing this means the slider must not call it after the
            // rack is gone.
            return valueText (ValueText::delayTime, v, switches[syncSwitch].getToggleState());
        };
    else
        slider.textFromValueFunction = [kind] (double v) { return valueText (kind, v, false); };
}

// bindTrack fills just one of the two pointers in a row, depending on the control kind; resetting
// the empty one does nothing.
void TarvikFxRack::releaseAttachments()
{
    for (auto& a : attachments)
    {
        a.button.reset();
        a.slider.reset();
    }
}

// Can be called again at any time to move the same controls to another track. The work takes two
// passes over the table: attachments first, text and gesture tracking second.
void TarvikFxRack::bindTrack (int newTrack)
{
    track = juce::jlimit (0, 2, newTrack);

    // A drag in progress keeps its gesture open on the old track otherwise.
    gestures.endOpenGestures();
    // The old attachments must go before new ones are made. With both alive on one control, the
    // value set for the new track could be written back to the old track's parameter.
    releaseAttachments();

    auto& state = processor.getValueTreeState();

    for (size_t row = 0; row < table.size(); ++row)
    {
        const auto& b = table[row];
        const auto id = trackParameterId (track, b.parameter);

        // Selectors and knobs share the slider branch, so the cast holds only while both component
        // types derive from juce::Slider. Toggles never reach it.
        if (b.kind == ControlKind::toggle)
            attachments[row].button = makeButtonAttachment (state, id.toRawUTF8(), switches[(size_t) b.index]);
        else
            attachments[row].slider = makeSliderAttachment (state, id.toRawUTF8(),
                                                            static_cast<juce::Slider&> (getBoundControl ((int) row)));
    }

    // The attachments replaced the sliders' texts and parsers; ours go on top.
    for (size_t row = 0; row < table.size(); ++row)
    {
        const auto& b = table[row];

        if (b.kind == ControlKind::toggle)
            continue;

        auto& slider = static_cast<juce::Slider&> (getBoundControl ((int) row));
        installValueText (slider, b.text);
        guardFiniteText (slider);

        // Without an attachment the gesture tracker is given a null parameter, so it is not told
        // of one the slider does not drive.
        auto* parameter = attachments[row].slider != nullptr
                              ? state.getParameter (trackParameterId (track, b.parameter))
                              : nullptr;
        gestures.watch (slider, parameter);
    }

    refreshFromParameters();
}
