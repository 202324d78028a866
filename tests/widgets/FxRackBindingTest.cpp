// Which control follows which parameter of the shown track, and what the
// knobs' value bubbles read.

#include "widgets/FxRackFixture.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxrack;

namespace
{
    using FxRackBinding = FxRackFixture;

    /** A value of the parameter's range away from its default, different per row. */
    float changedValue (const juce::RangedAudioParameter& p, int row)
    {
        const auto& range = p.getNormalisableRange();
        const float def = range.convertFrom0to1 (p.getDefaultValue());
        const float span = range.end - range.start;
        float v = range.snapToLegalValue (range.start + span * (0.2f + 0.02f * (float) (row % 10)));

        if (std::abs (v - def) < 1.0e-4f)
            v = range.snapToLegalValue (range.end - span * 0.1f);

        return v;
    }

    double shownValue (juce::Component& control)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&control))
            return button->getToggleState() ? 1.0 : 0.0;

        return static_cast<juce::Slider&> (control).getValue();
    }
}

TEST_F (FxRackBinding, KnobBubblesReadTheirValuesOnEveryTrack)
{
    struct Case
    {
        Knob knob;
        double value;
        bool synced;
        const char* text;
    };

    const Case cases[] {
        { drive, 0.35, false, "35%" },
        { deEsser, 0.004, false, "0%" },
        { threshold, -18.0, false, "-18.0 dB" },
        { ratio, 12.0, false, "12.0:1" },
        { attack, 8.0, false, "8.0 ms" },
        { release, 30.0, false, "30 ms" },
        { makeup, 3.0, false, "+3.0 dB" },
        { rate, 0.85, false, "0.85 Hz" },
        { modulationFeedback, 0.25, false, "+25%" },
        { modulationFeedback, -0.5, false, "-50%" },
        { pan, 0.02, false, "C" },
        { pan, -0.02, false, "C" },
        { pan, -0.35, false, "L35" },
        { pan, 0.5, false, "R50" },
        { delayTime, 0.4, true, "3/16" },
        { delayTime, 0.5, true, "1/4" },
        { delayTime, 1.0, true, "2/4" },
        { delayTime, 0.0, false, "15 ms" },
        { delayTime, 1.0, false, "1200 ms" },
        { reverbDuck, 1.0, false, "100%" },
    };

    // The texts go on after the attachments, which replace them: a rebind must keep them.
    for (int t : { 0, 1 })
    {
        rack->bindTrack (t);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (t) + " " + c.text);
            // The switch is read when the text is asked for, without a rebind.
            set (t, TrackParam::dlySync, c.synced ? 1.0f : 0.0f);
            EXPECT_EQ (rack->getKnob (c.knob).getTextFromValue (c.value), juce::String (c.text));
        }
    }
}

TEST_F (FxRackBinding, EveryControlFollowsTheShownTrackOnly)
{
    // Track 2 gets a value away from its default on every bound parameter.
    const auto& table = bindingTable();

    for (int row = 0; row < bindingCount; ++row)
    {
        auto& p = param (1, table[(size_t) row].parameter);
        p.setValueNotifyingHost (p.convertTo0to1 (changedValue (p, row)));
    }

    rack->bindTrack (1);
    EXPECT_EQ (rack->getTrack(), 1);

    for (int row = 0; row < bindingCount; ++row)
    {
        const auto& b = table[(size_t) row];
        SCOPED_TRACE (trackParameterId (1, b.parameter));
        auto& control = rack->getBoundControl (row);
        EXPECT_NEAR (shownValue (control), plain (1, b.parameter), 1.0e-4);

        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            const auto& p = param (1, b.parameter);
            EXPECT_NEAR (slider->getDoubleClickReturnValue(), p.convertFrom0to1 (p.getDefaultValue()), 1.0e-6);
        }
    }

    rack->getKnob (drive).setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (plain (1, TrackParam::distDrive), 0.9f, 1.0e-6f);
    EXPECT_NEAR (plain (0, TrackParam::distDrive), 0.35f, 1.0e-6f);
    EXPECT_NEAR (plain (2, TrackParam::distDrive), 0.35f, 1.0e-6f);

    // A switch writes the shown track too.
    // A switch writes the shown track too.
    const auto before = plain (1, TrackParam::dlyOn);
    rack->getModuleSwitch (delay).triggerClick();
    pumpMessages();
    EXPECT_NE (plain (1, TrackParam::dlyOn), before);
    EXPECT_EQ (plain (0, TrackParam::dlyOn), 0.0f);
}

TEST_F (FxRackBinding, TrackNumbersAreClamped)
{
    const struct { int asked, shown; } cases[] { { 3, 2 }, { 7, 2 }, { -1, 0 }, { 1, 1 } };

    for (const auto& c : cases)
    {
        rack->bindTrack (c.asked);
        EXPECT_EQ (rack->getTrack(), c.shown) << c.asked;

        // Bound to the clamped track: its DRIVE moves with the knob.
        rack->getKnob (drive).setValue (0.1 + 0.1 * c.shown, juce::sendNotificationSync);
        EXPECT_NEAR (plain (c.shown, TrackParam::distDrive), 0.1f + 0.1f * (float) c.shown, 1.0e-6f) << c.asked;
    }
}

TEST_F (FxRackBinding, NonFiniteTextLeavesEveryKnobOnAnyTrack)
{
    rack->bindTrack (2);

    for (int k = 0; k < knobCount; ++k)
    {
        auto& knob = rack->getKnob ((Knob) k);
        const auto value = knob.getValue();

        for (const char* text : { "nan", "inf", "-inf" })
            EXPECT_EQ (knob.getValueFromText (text), value) << k << " " << text;
    }

    // A finite text still goes through the parameter's parser.
    EXPECT_NEAR (rack->getKnob (ratio).getValueFromText ("6.5"), 6.5, 1.0e-6);
}
