// The rack's modules, refresh, reset, layout, painting and the gestures of
// drags cut short by a rebind or the rack's end.

#include "widgets/FxRackFixture.h"

#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace fxrack;

namespace
{
    using FxRack = FxRackFixture;

    /** Pixels of a rectangle within tolerance of a colour. */
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int n = 0;
        // Clipped first, so that only pixels of the image are compared; an area wholly outside it
        // becomes empty and counts 0.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (imageprobe::channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++n;
        return n;
    }

    /** The centres of the gain-reduction segments, top first, and the value row. */
    struct MeterGeometry
    {
        // Repeats the meter's split in numbers, so that tests can sample the painted segments
        // without asking the rack where it drew them. If the meter's drawing moves, these sums
        // have to move with it.
        explicit MeterGeometry (juce::Rectangle<int> m)
        {
            // The meter is inset by 1.5 px on each side. The 44 by 99 meter at (703, 90) gives x
            // 704.5, y 91.5 and w 41.
            const float x = (float) m.getX() + 1.5f, y = (float) m.getY() + 1.5f, w = (float) m.getWidth() - 3.0f;
            // The label takes its height first, then the value row, and the bars get the rest. A
            // height of 99 leaves 99 - 3 - 11 - 13 = 72 for the bars, while a height of 10 gives
            // the label 7 and both others 0.
            const float label = juce::jmin (11.0f, (float) m.getHeight() - 3.0f);
            const float value = juce::jmin (13.0f, (float) m.getHeight() - 3.0f - label);
            const float bars = (float) m.getHeight() - 3.0f - label - value;
            // Bars of 72 give a pitch of (72 - 4) / 8 = 8.5. Under 4 px of bars the pitch stays at
            // 0 instead of going negative.
            const float pitch = juce::jmax (0.0f, bars - 4.0f) / 8.0f;

            // The last 1.5 px of each pitch is the gap to the next segment, so a centre lies
            // (pitch - 1.5) / 2 below its segment's top. With the numbers above the first sample
            // is at y = 91.5 + 11 + 2 + 3.5 = 108, and the second at 116.5, cut to 116.
            for (int k = 0; k < 8; ++k)
                segments.push_back ({ (int) (x + w / 2.0f), (int) (y + label + 2.0f + (float) k * pitch + (pitch - 1.5f) / 2.0f) });

            valueRow = juce::Rectangle<float> (x, y + label + bars, w, value).toNearestInt();
        }

        std::vector<juce::Point<int>> segments;
        juce::Rectangle<int> valueRow;
    };

    // segmentLit is also the colour looked for in the value row when there is a reduction to show.
    const juce::Colour segmentLit (0xfff08b3a), segmentDark (0xff202c2e);
}

// Goes through the modules by index, including two indices out of range, and compares what is
// visible and how the tabs are coloured. The painted bar and a real tab click are checked
// afterwards, because the loop only calls selectModule directly.
TEST_F (FxRack, ModulesShowTheirOwnControlsAndClampTheirIndex)
{
    const juce::uint32 selectedText[] { 0xffebb682, 0xff79ced0, 0xff8ed9d6, 0xffacd9a2, 0xfff0ae98 };
    const char* const titles[] { "DISTORTION", "COMPRESSOR", "MODULATION FX", "DELAY", "REVERB" };

    // Collects the visible knobs in Knob order. Comparing the whole list catches a knob left over
    // from the previous module as well as one that is missing.
    const auto visibleSet = [this]
    {
        std::vector<juce::Component*> shown;
        for (int k = 0; k < knobCount; ++k)
            if (rack->getKnob ((Knob) k).isVisible())
                shown.push_back (&rack->getKnob ((Knob) k));
        return shown;
    };

    // Each module's knobs must form one unbroken run of the Knob enum, since the loops below walk
    // from first to last. Index 7 has to show module 4, and -1 module 0.
    const struct { int asked, shown; Knob first, last; } cases[] {
        { 0, 0, drive, distortionAmount }, { 1, 1, threshold, ceiling }, { 2, 2, depth, modulationAmount },
        { 3, 3, delayTime, delayDuck }, { 4, 4, decay, reverbDuck }, { 7, 4, decay, reverbDuck }, { -1, 0, drive, distortionAmount },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        rack->selectModule (c.asked);
        ASSERT_EQ (rack->getModule(), c.shown);
        EXPECT_STREQ (moduleTitle (c.shown), titles[c.shown]);

        std::vector<juce::Component*> expected;
        for (int k = c.first; k <= c.last; ++k)
            expected.push_back (&rack->getKnob ((Knob) k));
        EXPECT_EQ (visibleSet(), expected);

        for (int k = c.first; k <= c.last; ++k)
            EXPECT_TRUE (rack->getCaption ((Knob) k).isVisible());

        // These controls belong to a single module each, so they must also disappear when another
        // module is chosen; the comparison checks both directions in every case.
        EXPECT_EQ (rack->getSelector (distortionMode).isVisible(), c.shown == distortion);
        EXPECT_EQ (rack->getSelector (reverbMode).isVisible(), c.shown == reverb);
        EXPECT_EQ (rack->getSwitch (limitSwitch).isVisible(), c.shown == compressor);
        EXPECT_EQ (rack->getModulationTypeButton (0).isVisible(), c.shown == modulation);
        EXPECT_EQ (rack->getSwitch (syncSwitch).isVisible(), c.shown == delay);
        EXPECT_EQ (rack->getSwitch (pingPongSwitch).isVisible(), c.shown == delay);
        EXPECT_TRUE (rack->getResetButton().isVisible());
        EXPECT_TRUE (rack->getSwitch (bypassSwitch).isVisible());

        for (int i = 0; i < moduleCount; ++i)
        {
            // Tabs and module switches stay visible whichever module is shown. Only the shown tab
            // takes its own text colour and the lighter background; the others share one pair of
            // colours.
            auto& tab = rack->getTab (i);
            EXPECT_TRUE (tab.isVisible() && rack->getModuleSwitch (i).isVisible());
            EXPECT_EQ (tab.getButtonText(), moduleCaption (i));
            EXPECT_EQ (tab.findColour (juce::TextButton::textColourOffId),
                       juce::Colour (i == c.shown ? selectedText[i] : 0xffcfd8d6)) << i;
            EXPECT_EQ (tab.findColour (juce::TextButton::buttonColourId),
                       juce::Colour (i == c.shown ? 0xff24343b : 0xff141c20)) << i;
        }
    }

    // Unlike selectModule, moduleColour does not clamp its index: 5 and -1 both give a fallback
    // colour, not that of the nearest module. Index 4 is the last one with its own colour.
    EXPECT_EQ (moduleColour (5), juce::Colour (0xff3eb8bc));
    EXPECT_EQ (moduleColour (-1), juce::Colour (0xff3eb8bc));
    EXPECT_EQ (moduleColour (4), juce::Colour (0xffea8a6b));

    // The shown tab carries a bar in its module's colour on top.
    for (int m = 0; m < moduleCount; ++m)
    {
        rack->selectModule (m);
        const auto image = imageprobe::paint (*rack);
        for (int i = 0; i < moduleCount; ++i)
        {
            // One pixel is sampled, in the middle of the tab and one row below its top edge. Each
            // tab is compared with its own module's colour, so a bar on the wrong tab shows up as
            // a failure for that tab.
            const auto tab = rack->getTab (i).getBounds();
            const bool bar = imageprobe::channelDistance (image.getPixelAt (tab.getCentreX(), tab.getY() + 1),
                                                          moduleColour (i)) <= 4;
            EXPECT_EQ (bar, i == m) << m << " " << i;
        }
    }

    // A tab click shows its module.
    rack->getTab (3).triggerClick();
    // triggerClick only posts the click as a message, so the module changes once the messages have
    // been pumped.
    pumpMessages();
    EXPECT_EQ (rack->getModule(), 3);
}

// Checks the properties that the look-and-feel and the mouse handling go by: component IDs, slider
// styles, colours, fonts and double-click values.
TEST_F (FxRack, ControlsCarryTheirLooks)
{
    // Addresses are compared, because a child without a look-and-feel of its own or from a parent
    // would fall back to JUCE's default one.
    for (auto* child : rack->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), &lookAndFeel) << child->getComponentID();

    for (int k = 0; k < knobCount; ++k)
    {
        auto& knob = rack->getKnob ((Knob) k);
        // These two knobs read to both sides of a middle, such as -50% and +25%, or L35 and R50,
        // and carry an ID of their own for it.
        const bool bipolar = k == modulationFeedback || k == pan;
        EXPECT_EQ (knob.getComponentID(), bipolar ? "fxBlackBipolar" : "fxBlack") << k;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId), juce::Colour (0xfff2efe6));

        auto& caption = rack->getCaption ((Knob) k);
        EXPECT_TRUE (caption.getFont().isBold());
        EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 10.4f);
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), juce::Colour (0xffece8dc));
    }

    EXPECT_EQ (rack->getKnob (ceiling).findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffe86058));
    EXPECT_EQ (rack->getKnob (pan).findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xff66b6e8));
    EXPECT_EQ (rack->getCaption (earlyReflections).getText(), "ER LEVEL");

    // back is the value a double click returns to. It matches the parameter defaults listed in the
    // reset test: 0 for distMode and 1 for revMode.
    const struct { Selector s; juce::uint32 track; double back; } selectors[] {
        { distortionMode, 0xff5ca7a4, 0.0 }, { reverbMode, 0xffea8a6b, 1.0 },
    };
    for (const auto& c : selectors)
    {
        auto& s = rack->getSelector (c.s);
        EXPECT_EQ (s.getComponentID(), "fxmode");
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (s.findColour (juce::Slider::trackColourId), juce::Colour (c.track));
        EXPECT_EQ (s.getDoubleClickReturnValue(), c.back);
    }

    // The component's name and its button text differ here, so a lookup by name has to use the
    // short form.
    auto& bypass = rack->getSwitch (bypassSwitch);
    EXPECT_EQ (bypass.getName(), "BYP");
    EXPECT_EQ (bypass.getButtonText(), "BYPASS");
    EXPECT_TRUE (bypass.getClickingTogglesState());
    EXPECT_EQ (bypass.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffd6453d));
    EXPECT_EQ (rack->getModuleSwitch (delay).findColour (juce::TextButton::buttonOnColourId), moduleColour (delay));
    EXPECT_EQ (rack->getSwitch (limitSwitch).getButtonText(), "LIMIT");
    EXPECT_TRUE (rack->getSwitch (limitSwitch).getTooltip().startsWith ("Brickwall Peak Limiter"));
    EXPECT_EQ (rack->getResetButton().getTooltip(), "Reset current FX module controls to factory defaults");
}

// Moves every listed parameter of a module away from its default on track 1, clicks reset, and
// then undoes it. The module's on switch, the bypass and track 0 must come through the reset
// unchanged.
TEST_F (FxRack, ResetReturnsTheShownModuleToItsDefaultsInOneUndoStep)
{
    using namespace TrackParam;
    struct Case
    {
        int module;
        int onSwitch;
        // Pairs of parameter index and default, the default in the parameter's own units. The on
        // switch is kept out of this list because a reset must not touch it.
        std::vector<std::pair<int, float>> defaults;
    };

    const Case cases[] {
        { distortion, distOn, { { distMode, 0 }, { distDrive, 0.35f }, { distTone, 0.65f }, { distAmt, 0.6f } } },
        { compressor, compOn, { { compThr, -18 }, { compRat, 4 }, { compAtk, 8 }, { compRel, 120 }, { compGain, 3 },
                                { deEss, 0 }, { limOn, 0 }, { limCeil, -0.3f } } },
        { modulation, modOn, { { modMode, 0 }, { modDepth, 0.45f }, { modRate, 0.85f }, { modSpread, 0.5f },
                               { modFb, 0.25f }, { modAmt, 0.5f } } },
        { delay, dlyOn, { { dlySync, 1 }, { dlyPp, 1 }, { dlyTime, 0.4f }, { dlyFb, 0.35f }, { dlyPan, 0 },
                          { dlyAmt, 0.35f }, { dlyDuck, 0 } } },
        { reverb, revOn, { { revMode, 1 }, { revDecay, 0.45f }, { revSize, 0.55f }, { revDamp, 0.4f },
                           { revEr, 0.45f }, { revAmt, 0.32f }, { revDuck, 0 } } },
    };

    rack->bindTrack (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (moduleCaption (c.module));
        std::vector<float> changed;

        for (const auto& [index, def] : c.defaults)
        {
            // The table's default is first compared with the parameter's own, so a changed default
            // fails here and not only as a wrong reset.
            auto& p = param (1, index);
            EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), def, 1.0e-5f) << p.paramID;
            const auto& range = p.getNormalisableRange();
            // Takes the far end of the range, or the start when the default already is the end.
            // The value therefore differs from the default, and the reset has something to move
            // for each parameter.
            const float v = range.snapToLegalValue (def == range.end ? range.start : range.end);
            set (1, index, v);
            changed.push_back (v);
        }

        // Both switches are turned on before the reset, so that a reset which also cleared them
        // would be noticed.
        set (1, c.onSwitch, 1.0f);
        set (1, fxBypass, 1.0f);
        rack->selectModule (c.module);
        rack->refreshFromParameters();
        // Counted after all the setup writes, so that the difference below belongs to the reset
        // alone.
        const auto steps = undoSteps();

        rack->getResetButton().triggerClick();
        pumpMessages();

        for (const auto& [index, def] : c.defaults)
        {
            EXPECT_NEAR (plain (1, index), def, 1.0e-5f) << param (1, index).paramID;
            // Track 0 was never written in this test, so it must still hold its exact defaults. A
            // reset aimed at the wrong track would not show here, but it would leave track 1
            // changed and fail the line above.
            EXPECT_EQ (plain (0, index), param (0, index).convertFrom0to1 (param (0, index).getDefaultValue()));
        }

        EXPECT_EQ (plain (1, c.onSwitch), 1.0f);
        EXPECT_EQ (plain (1, fxBypass), 1.0f);
        // The whole module counts as one step, however many parameters move; for the compressor
        // that is eight values in a single step.
        EXPECT_EQ (undoSteps(), steps + 1);

        if (c.module == delay)
        {
            // No refresh is called after the click, so the caption and the toggles must already
            // follow the reset values. Synced at the default time of 0.4, the caption reads 3/16.
            EXPECT_EQ (rack->getCaption (delayTime).getText(), "TIME (3/16)");
            EXPECT_TRUE (rack->getSwitch (syncSwitch).getToggleState());
            EXPECT_TRUE (rack->getSwitch (pingPongSwitch).getToggleState());
        }

        if (c.module == compressor)
        {
            // limOn defaults to 0, so after the reset the ceiling knob and its caption must be
            // dimmed.
            EXPECT_FALSE (rack->getSwitch (limitSwitch).getToggleState());
            EXPECT_NEAR (rack->getKnob (ceiling).getAlpha(), 0.45f, 1.0e-3f);
            EXPECT_NEAR (rack->getCaption (ceiling).getAlpha(), 0.45f, 1.0e-3f);
        }

        // One global undo brings the whole module back.
        ASSERT_TRUE (processor->performUndo (nullptr));
        // The undo must bring back the values written in the setup, not just any values other than
        // the defaults; changed holds them in the same order as the table.
        for (size_t i = 0; i < c.defaults.size(); ++i)
            EXPECT_NEAR (plain (1, c.defaults[i].first), changed[i], 1.0e-4f) << param (1, c.defaults[i].first).paramID;

        // A reset that changes nothing leaves no step behind.
        rack->resetModuleToDefaults();
        // After the undo the first reset still moves values and may add a step, so the count is
        // taken after it. The second one finds every value at its default and must add none.
        const auto afterReset = undoSteps();
        rack->resetModuleToDefaults();
        EXPECT_EQ (undoSteps(), afterReset);

        // Turns both switches off again before the next module's case, which uses the same
        // processor and track.
        set (1, c.onSwitch, 0.0f);
        set (1, fxBypass, 0.0f);
    }
}

// Clicks each modulation type on track 2 and checks the parameter, the undo stack and the colours
// of all three buttons. Track 0 must keep its type.
TEST_F (FxRack, TypeButtonsWriteTheShownTracksModulationType)
{
    rack->bindTrack (2);
    rack->selectModule (modulation);

    // The order matters: the parameter starts at 0, so a first click on type 0 would change
    // nothing. Going 2, 1, 0 makes each click a real change that can add an undo step.
    for (int type : { 2, 1, 0 })
    {
        // The fixture's clock does not advance between the clicks, yet each click must still be a
        // step of its own.
        const auto steps = undoSteps();
        rack->getModulationTypeButton (type).triggerClick();
        pumpMessages();

        EXPECT_EQ (plain (2, TrackParam::modMode), (float) type);
        EXPECT_EQ (plain (0, TrackParam::modMode), 0.0f);
        EXPECT_EQ (undoSteps(), steps + 1);

        for (int i = 0; i < 3; ++i)
        {
            // Exactly one button may carry the chosen colours, so the two that were not clicked
            // are checked for the plain ones.
            auto& b = rack->getModulationTypeButton (i);
            EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId), juce::Colour (i == type ? 0xff5cc9c4 : 0xff1e242e));
            EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), juce::Colour (i == type ? 0xff10141a : 0xffaeb8c8));
        }
    }

    // A type written elsewhere (an undo, a preset) shows at the next refresh.
    set (2, TrackParam::modMode, 1.0f);
    // The parameter was written without a click on any button, so the colours are compared only
    // after this refresh.
    rack->refreshFromParameters();
    EXPECT_EQ (rack->getModulationTypeButton (1).findColour (juce::TextButton::buttonColourId), juce::Colour (0xff5cc9c4));
}

// Leaves a drag unfinished in two ways, by a rebind and by destroying the rack, and checks that
// the processor's gesture depth returns to 0. A second, complete drag then shows that the undo
// stack still counts normally.
TEST_F (FxRack, ADragCutShortByARebindOrTheRacksEndLeavesNoGestureOpen)
{
    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "destroyed" : "rebound");
        // The rack has to go before SetUp runs again, because SetUp replaces the processor first
        // and the old rack is built on the old one. The clock is not set back, so the second round
        // starts 400 later.
        rack.reset();
        SetUp();

        ComponentEvents drag (rack->getKnob (drive));
        const auto centre = rack->getKnob (drive).getLocalBounds().getCentre().toFloat();
        drag.press (centre.x, centre.y);
        drag.dragTo (centre.x, centre.y - 30.0f);
        // The gesture must really be open at this point, otherwise the depth of 0 checked below
        // would prove nothing.
        ASSERT_EQ (TarvikAudioProcessorTestAccess::gestureDepth (*processor), 1);
        EXPECT_NE (plain (0, TrackParam::distDrive), 0.35f);

        if (destroy)
        {
            // No release is ever sent, so the rack's destructor has to end the gesture. A new rack
            // follows because the second drag needs a knob; the old knob is gone, and drag must
            // not be used any more.
            rack.reset();
            rack = std::make_unique<TarvikFxRack> (*processor, lookAndFeel);
            rack->setSize (900, 210);
        }
        else
        {
            rack->bindTrack (1);
        }

        EXPECT_EQ (TarvikAudioProcessorTestAccess::gestureDepth (*processor), 0);

        // Past the joining time the next drag is an undo step of its own.
        clock += 400;
        // Counted after the cut-off drag, which may have left a step of its own; only the complete
        // drag below may add to it.
        const auto steps = undoSteps();
        auto& toneKnob = rack->getKnob (tone);
        ComponentEvents next (toneKnob);
        const auto c = toneKnob.getLocalBounds().getCentre().toFloat();
        next.press (c.x, c.y);
        next.dragTo (c.x, c.y - 30.0f);
        next.release (c.x, c.y - 30.0f);
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (TarvikAudioProcessorTestAccess::gestureDepth (*processor), 0);
    }
}

// Runs one rack through a chain of states in which each part starts from what the last one left,
// so the steps cannot be reordered freely. Repaints are counted to show that an idle refresh costs
// no painting.
TEST_F (FxRack, RefreshChangesAndRepaintsOnlyWhatMoved)
{
    rack->refreshFromParameters();
    // Attached after a first refresh, so that the rack's initial catching up is not counted.
    auto& counter = countRepaints (*rack);
    // Adds up whole and partial repaints, since the test asks only whether anything was painted,
    // not how much.
    const auto repaints = [&counter] { return counter.wholeRepaints + counter.areaRepaints; };

    rack->refreshFromParameters();
    EXPECT_EQ (repaints(), 0);

    // Gain reduction: steps of 0.05 dB or less are ignored; a move off screen is stored unpainted.
    processor->fxGainReduction[0] = 0.04f;
    // 0.04 is within 0.05 of the shown 0, so the shown value stays exactly 0 and does not creep
    // along with small changes.
    rack->refreshFromParameters();
    EXPECT_EQ (rack->getShownGainReduction(), 0.0f);
    processor->fxGainReduction[0] = 4.0f;
    rack->refreshFromParameters();
    EXPECT_EQ (rack->getShownGainReduction(), 4.0f);
    EXPECT_EQ (repaints(), 0);

    rack->selectModule (compressor);
    // Choosing the module may repaint by itself, so the counts start again from 0 here. The stored
    // 4.0 is then the base for the next reading: 4.03 is only 0.03 away and ignored, 6.0 is 2.0
    // away and painted.
    counter.wholeRepaints = counter.areaRepaints = 0;
    processor->fxGainReduction[0] = 4.03f;
    rack->refreshFromParameters();
    EXPECT_EQ (repaints(), 0);
    processor->fxGainReduction[0] = 6.0f;
    rack->refreshFromParameters();
    EXPECT_GT (repaints(), 0);

    // Another track's reading is not shown.
    counter.wholeRepaints = counter.areaRepaints = 0;
    // The rack still shows track 0, whose reading has not changed since the last refresh, so even
    // a large move on track 1 must cause no repaint.
    processor->fxGainReduction[1] = 12.0f;
    rack->refreshFromParameters();
    EXPECT_EQ (repaints(), 0);

    // A module switch shows ON, and the ceiling dims with LIMIT off yet still takes the mouse.
    set (0, TrackParam::compOn, 1.0f);
    rack->refreshFromParameters();
    EXPECT_EQ (rack->getModuleSwitch (compressor).getButtonText(), "ON");
    EXPECT_EQ (rack->getModuleSwitch (distortion).getButtonText(), "OFF");

    auto& ceil = rack->getKnob (ceiling);
    EXPECT_NEAR (ceil.getAlpha(), 0.45f, 1.0e-3f);
    // A dimmed knob must still be the component found under its own centre, so that the ceiling
    // can be set before LIMIT is turned on.
    EXPECT_EQ (rack->getComponentAt (ceil.getBounds().getCentre()), &ceil);
    set (0, TrackParam::limOn, 1.0f);
    rack->refreshFromParameters();
    EXPECT_NEAR (ceil.getAlpha(), 1.0f, 1.0e-3f);
    EXPECT_NEAR (rack->getCaption (ceiling).getAlpha(), 1.0f, 1.0e-3f);

    // The TIME caption follows SYNC and the knob.
    set (0, TrackParam::dlySync, 0.0f);
    rack->refreshFromParameters();
    // Without SYNC the time runs from 15 ms at 0 to 1200 ms at 1, so the default of 0.4 reads 15 +
    // 0.4 * 1185 = 489.
    EXPECT_EQ (rack->getCaption (delayTime).getText(), "TIME (489ms)");
    set (0, TrackParam::dlyTime, 0.2f);
    set (0, TrackParam::dlySync, 1.0f);
    rack->refreshFromParameters();
    EXPECT_EQ (rack->getCaption (delayTime).getText(), "TIME (1/8)");

    // Settled again: nothing to do.
    rack->refreshFromParameters();
    // The refresh before this line takes up whatever is still pending, and the cleared counts then
    // cover only the last one.
    counter.wholeRepaints = counter.areaRepaints = 0;
    rack->refreshFromParameters();
    EXPECT_EQ (repaints(), 0);
}

// Feeds readings to track 0 and compares the painted meter pixel by pixel, both the eight segments
// and the colour of the value text.
TEST_F (FxRack, GainReductionLightsItsSegments)
{
    rack->selectModule (compressor);
    const MeterGeometry meter (rack->getMeterArea());
    ASSERT_FALSE (rack->getMeterArea().isEmpty());

    // The counts fit 18 dB over eight segments, 2.25 dB each: 9.0 lights 4 and 18.0 all 8. A small
    // reduction of 0.9 still lights one, 40.0 stops at 8, and 0.04 is under the refresh step and
    // shows as none.
    const struct { float reduction; int lit; bool showsReduction; } cases[] {
        { 0.04f, 0, false }, { 0.9f, 1, true }, { 9.0f, 4, true }, { 18.0f, 8, true }, { 40.0f, 8, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reduction);
        processor->fxGainReduction[0] = c.reduction;
        // The rack stores the reading during a refresh, so this has to come before the painting.
        rack->refreshFromParameters();
        const auto image = imageprobe::paint (*rack);

        // Segments light from the top down, and the unlit ones are checked as well, so a meter
        // that lights too many fails too.
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE (imageprobe::pixelNear (image, meter.segments[(size_t) k].x, meter.segments[(size_t) k].y,
                                                k < c.lit ? segmentLit : segmentDark, 6)) << k;

        // "0.0dB" in teal, a reduction in orange.
        EXPECT_EQ (pixelsNear (image, meter.valueRow, juce::Colour (0xff78ebd9), 60) > 0, ! c.showsReduction);
        EXPECT_EQ (pixelsNear (image, meter.valueRow, segmentLit, 60) > 0, c.showsReduction);
    }
}

// Paints all four combinations of switch and bypass for three modules. The LED and the strip are
// lit only when the module is on and the rack is not bypassed.
TEST_F (FxRack, LedStatusAndStripsFollowTheSwitchAndTheBypass)
{
    // A fixed pixel inside the LED at the fixture's size of 900 by 210; it has to move if the
    // LED's place in the layout does.
    const juce::Point<int> led (14, 49);

    for (int m : { distortion, compressor, reverb })
    {
        rack->selectModule (m);
        const auto strip = rack->getPanelArea (1);
        // On the top row of the panel, 20 px in from its left edge, where the coloured strip runs.
        const juce::Point<int> stripPixel (strip.getX() + 20, strip.getY());
        const auto colour = moduleColour (m);
        // Relies on the module switches being consecutive rows of the binding table in module
        // order, starting at distortionSwitch.
        const int onSwitch = bindingTable()[(size_t) (distortionSwitch + m)].parameter;

        const struct { bool on, bypass, lit; } cases[] {
            { true, false, true }, { false, false, false }, { true, true, false }, { false, true, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (m) + (c.on ? " on" : " off") + (c.bypass ? " bypassed" : ""));
            set (0, onSwitch, c.on ? 1.0f : 0.0f);
            set (0, TrackParam::fxBypass, c.bypass ? 1.0f : 0.0f);
            // Painted straight after the writes with no refresh in between, so the picture itself
            // must follow the parameters.
            const auto image = imageprobe::paint (*rack);

            EXPECT_TRUE (imageprobe::pixelNear (image, led.x, led.y, c.lit ? colour : juce::Colour (0xff252b30), 4));
            const auto stripDistance = imageprobe::channelDistance (image.getPixelAt (stripPixel.x, stripPixel.y), colour);
            // Lit must be nearer than 40 and unlit farther than 60. The space between the two
            // limits belongs to neither, so a half-lit strip fails in both states.
            if (c.lit)
                EXPECT_LT (stripDistance, 40);
            else
                EXPECT_GT (stripDistance, 60);

            // The status sits right of the title row: red for the bypass, grey when off.
            const juce::Rectangle<int> status (900 - 75, 40, 64, 18);
            // The bypass wins over the switch: both bypassed cases expect red, whether the module
            // is on or off.
            const auto statusColour = c.bypass ? juce::Colour (0xffe86058)
                                               : c.on ? colour.brighter (0.15f) : juce::Colour (0xffb0bac2);
            EXPECT_GT (pixelsNear (image, status, statusColour, 24), 6);
        }
    }
}

// Finds each mode name's row from the selector's own value positions, and checks that only the
// chosen name is painted in the highlight colour.
TEST_F (FxRack, ModeNamesListTheHighestModeOnTop)
{
    const struct { Module m; Selector s; int index; int count; juce::uint32 current; } cases[] {
        { distortion, distortionMode, TrackParam::distMode, 6, 0xfff6aa54 },
        { reverb, reverbMode, TrackParam::revMode, 5, 0xfff6a27e },
    };

    for (const auto& c : cases)
    {
        rack->selectModule (c.m);
        auto& selector = rack->getSelector (c.s);
        const auto rowOf = [&selector] (int j)
        {
            // getPositionOfValue is relative to the slider, so its top is added to get rack
            // coordinates. Taking off 6.5, half of the row's 13 px, centres the row on the value.
            const auto y = juce::roundToInt ((float) selector.getY() + selector.getPositionOfValue (j) - 6.5f);
            return juce::Rectangle<int> (selector.getRight() + 4, y, 58, 13);
        };
        EXPECT_LT (rowOf (c.count - 1).getY(), rowOf (0).getY());

        // Choosing the lowest and the highest mode in turn would expose a list drawn upside down,
        // because the highlight would appear at the opposite end.
        for (int chosen : { 0, c.count - 1 })
        {
            SCOPED_TRACE (juce::String (c.count) + " " + juce::String (chosen));
            set (0, c.index, (float) chosen);
            rack->refreshFromParameters();
            const auto image = imageprobe::paint (*rack);

            for (int j = 0; j < c.count; ++j)
                EXPECT_EQ (pixelsNear (image, rowOf (j), juce::Colour (c.current), 40) > 0, j == chosen) << j;
        }
    }
}

// Compares exact rectangles at two sizes, then checks for every module that nothing visible sticks
// out of the rack.
TEST_F (FxRack, ChildrenSitWhereTheLayoutPutsThem)
{
    using R = juce::Rectangle<int>;
    using Get = std::function<R (TarvikFxRack&)>;

    // Each helper returns a function that reads the bounds later. The table is built before the
    // rack has the size and module of a case, so bounds read at once would be out of date.
    const auto knob = [] (Knob k) { return Get ([k] (TarvikFxRack& r) { return r.getKnob (k).getBounds(); }); };
    const auto caption = [] (Knob k) { return Get ([k] (TarvikFxRack& r) { return r.getCaption (k).getBounds(); }); };
    const auto panel = [] (int i) { return Get ([i] (TarvikFxRack& r) { return r.getPanelArea (i); }); };
    const auto toggle = [] (Switch s) { return Get ([s] (TarvikFxRack& r) { return r.getSwitch (s).getBounds(); }); };
    const auto type = [] (int i) { return Get ([i] (TarvikFxRack& r) { return r.getModulationTypeButton (i).getBounds(); }); };
    const auto selector = [] (Selector s) { return Get ([s] (TarvikFxRack& r) { return r.getSelector (s).getBounds(); }); };
    const Get meter = [] (TarvikFxRack& r) { return r.getMeterArea(); };
    const Get tab0 = [] (TarvikFxRack& r) { return r.getTab (0).getBounds(); };
    const Get tab4 = [] (TarvikFxRack& r) { return r.getTab (4).getBounds(); };
    const Get switch0 = [] (TarvikFxRack& r) { return r.getModuleSwitch (0).getBounds(); };
    const Get reset = [] (TarvikFxRack& r) { return r.getResetButton().getBounds(); };

    struct Case
    {
        int w, h, module;
        const char* what;
        Get get;
        R expected;
    };

    // The tabs show how leftover pixels are spread. At 760 they fill x 4 to 689 at a pitch of 137,
    // 135 plus a gap of 2; the last one has no gap after it and is 137 wide. Panels start at y 64
    // and end 7 px above the bottom, so 200 gives a height of 129 and 240 gives 169. An empty
    // rectangle means the module has no such part, even when the module shown before it did.
    const Case cases[] {
        { 760, 200, distortion, "bypass", toggle (bypassSwitch), { 693, 3, 64, 32 } },
        { 760, 200, distortion, "tab 0", tab0, { 4, 3, 135, 16 } },
        { 760, 200, distortion, "switch 0", switch0, { 4, 20, 135, 15 } },
        { 760, 200, distortion, "tab 4", tab4, { 552, 3, 137, 16 } },
        { 760, 200, distortion, "reset", reset, { 637, 41, 44, 16 } },
        { 760, 200, distortion, "panel 0", panel (0), { 8, 64, 86, 129 } },
        { 760, 200, distortion, "panel 1", panel (1), { 100, 64, 425, 129 } },
        { 760, 200, distortion, "panel 2", panel (2), { 531, 64, 221, 129 } },
        { 760, 200, distortion, "selector", selector (distortionMode), { 13, 68, 22, 121 } },
        { 760, 200, distortion, "DRIVE", knob (drive), { 182, 96, 52, 52 } },
        { 760, 200, distortion, "DRIVE caption", caption (drive), { 104, 177, 208, 13 } },
        { 760, 200, distortion, "AMOUNT", knob (distortionAmount), { 615, 96, 52, 52 } },
        { 760, 200, compressor, "panel 0", panel (0), {} },
        { 760, 200, compressor, "panel 1", panel (1), { 8, 64, 381, 129 } },
        { 760, 200, compressor, "panel 2", panel (2), { 395, 64, 357, 129 } },
        { 760, 200, compressor, "THRESH", knob (threshold), { 32, 96, 52, 52 } },
        { 760, 200, compressor, "RELEASE", knob (release), { 312, 96, 52, 52 } },
        { 760, 200, compressor, "LIMIT", toggle (limitSwitch), { 703, 68, 44, 19 } },
        { 760, 200, compressor, "meter", meter, { 703, 90, 44, 99 } },
        { 760, 200, compressor, "MAKEUP", knob (makeup), { 422, 96, 52, 52 } },
        { 760, 200, compressor, "CEIL", knob (ceiling), { 621, 96, 52, 52 } },
        { 760, 200, modulation, "panel 2", panel (2), { 622, 64, 130, 129 } },
        { 760, 200, modulation, "panel 1", panel (1), { 100, 64, 516, 129 } },
        { 760, 200, modulation, "CHORUS", type (0), { 13, 70, 76, 37 } },
        { 760, 200, modulation, "FLANGER", type (1), { 13, 109, 76, 37 } },
        { 760, 200, modulation, "PHASER", type (2), { 13, 148, 76, 39 } },
        { 760, 200, modulation, "meter", meter, {} },
        { 760, 200, delay, "panel 2", panel (2), { 505, 64, 247, 129 } },
        { 760, 200, delay, "SYNC", toggle (syncSwitch), { 13, 102, 76, 24 } },
        { 760, 200, delay, "PING PONG", toggle (pingPongSwitch), { 13, 130, 76, 24 } },
        { 760, 200, reverb, "panel 1", panel (1), { 100, 64, 334, 129 } },
        { 760, 200, reverb, "panel 2", panel (2), { 440, 64, 312, 129 } },
        { 760, 200, reverb, "selector", selector (reverbMode), { 13, 68, 22, 121 } },
        { 1100, 240, distortion, "bypass", toggle (bypassSwitch), { 1033, 3, 64, 32 } },
        { 1100, 240, distortion, "tab 0", tab0, { 4, 3, 203, 16 } },
        { 1100, 240, distortion, "tab 4", tab4, { 824, 3, 205, 16 } },
        { 1100, 240, distortion, "reset", reset, { 977, 41, 44, 16 } },
        { 1100, 240, distortion, "panel 1", panel (1), { 100, 64, 649, 169 } },
        { 1100, 240, distortion, "panel 2", panel (2), { 755, 64, 337, 169 } },
        { 1100, 240, distortion, "selector", selector (distortionMode), { 13, 68, 22, 161 } },
        { 1100, 240, distortion, "DRIVE", knob (drive), { 238, 116, 52, 52 } },
        { 1100, 240, distortion, "DRIVE caption", caption (drive), { 104, 217, 320, 13 } },
        { 1100, 240, compressor, "panel 1", panel (1), { 8, 64, 558, 169 } },
        { 1100, 240, compressor, "panel 2", panel (2), { 572, 64, 520, 169 } },
        { 1100, 240, compressor, "LIMIT", toggle (limitSwitch), { 1043, 68, 44, 19 } },
        { 1100, 240, compressor, "meter", meter, { 1043, 90, 44, 139 } },
        { 1100, 240, modulation, "panel 2", panel (2), { 894, 64, 198, 169 } },
        { 1100, 240, modulation, "CHORUS", type (0), { 13, 70, 76, 51 } },
        { 1100, 240, modulation, "PHASER", type (2), { 13, 176, 76, 51 } },
        { 1100, 240, delay, "panel 1", panel (1), { 100, 64, 610, 169 } },
        { 1100, 240, delay, "panel 2", panel (2), { 716, 64, 376, 169 } },
        { 1100, 240, delay, "SYNC", toggle (syncSwitch), { 13, 122, 76, 24 } },
        { 1100, 240, reverb, "panel 2", panel (2), { 616, 64, 476, 169 } },
    };

    for (const auto& c : cases)
    {
        rack->setSize (c.w, c.h);
        // Many neighbouring cases share a size, and JUCE does not call resized when the size stays
        // the same, so selectModule must place the new module's controls itself.
        rack->selectModule (c.module);
        EXPECT_EQ (c.get (*rack), c.expected) << c.w << "x" << c.h << " " << moduleCaption (c.module) << " " << c.what;
    }

    // Every shown control lies inside the rack.
    for (int m = 0; m < moduleCount; ++m)
    {
        rack->setSize (900, 210);
        rack->selectModule (m);
        // Hidden children are left out, as only the shown module's controls need to fit.
        for (auto* child : rack->getChildren())
            if (child->isVisible())
                EXPECT_TRUE (rack->getLocalBounds().contains (child->getBounds())) << m << " " << child->getName();
    }
}

// Lays out and paints every module at sizes with no room for the panels. Hidden children are
// checked here too.
TEST_F (FxRack, TooSmallARackClampsEverySizeAtZero)
{
    // By the layout above a panel's height is the rack's less 71, so a height of 70 would come to
    // -1 and 30 to -41 without the clamp.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (40, 30), juce::Point<int> (120, 70) })
    {
        rack->setSize (size.x, size.y);

        for (int m = 0; m < moduleCount; ++m)
        {
            rack->selectModule (m);
            for (auto* child : rack->getChildren())
                EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.x << " " << m;
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE (rack->getPanelArea (i).getWidth() >= 0 && rack->getPanelArea (i).getHeight() >= 0);

            // The picture is not examined; painting only has to get through with empty or tiny
            // areas.
            imageprobe::paint (*rack);
        }
    }
}

// Needs no rack, since modeNameHeight is called on the class itself.
TEST (FxRackModeNames, ShrinkOnlyWhenNeighboursSitCloserThanTheirHeight)
{
    // The expected heights follow spacing - 0.8, held between 6.5 and 9.8: 9.0 gives 8.2, 20.0
    // stops at 9.8 and 2.0 at 6.5. A spacing that is not a number must give the full 9.8; were it
    // passed through, the comparison would fail, as NaN equals nothing.
    const std::pair<float, float> cases[] = {
        { 20.0f, 9.8f }, { 10.6f, 9.8f }, { 9.0f, 8.2f }, { 7.3f, 6.5f }, { 2.0f, 6.5f },
        { std::numeric_limits<float>::quiet_NaN(), 9.8f },
    };

    for (const auto& [spacing, height] : cases)
        EXPECT_FLOAT_EQ (TarvikFxRack::modeNameHeight (spacing), height) << spacing;
}
