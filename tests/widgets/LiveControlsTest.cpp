/*
 * Drives the metronome control, the value pill and the Syl/Ah switch with synthetic mouse events,
 * then checks their values, callbacks, bounds and painted pixels. The metronome icon posts its
 * click, so those tests must run the message loop before they look at the result, while the pill
 * and the switch are checked straight after the event. The pill tests share a fixture that records
 * each value reported through onValueChange. One metronome test also connects the knob to the
 * processor's parameter, where the order of the calls matters.
 */
#include "widgets/TarvikLiveModeSwitch.h"
#include "widgets/TarvikMetronomeControl.h"
#include "widgets/TarvikValuePill.h"

#include "editor/EditorHelpers.h"
#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

//==============================================================================
TEST (LiveControls, MetronomeIconPressTogglesClickOnceAfterTheMessageLoop)
{
    TarvikMetronomeControl metronome;
    metronome.setSize (120, 44);
    int clicks = 0;
    metronome.clickButton.onClick = [&] { ++clicks; };

    ComponentEvents events (metronome);
    // With this size the icon spans x 6 to 26 and y 4 to 40, so the press lands on it.
    events.click (14.0f, 22.0f);
    EXPECT_FALSE (metronome.clickButton.getToggleState()) << "the click is posted, not immediate";
    pumpMessages();
    EXPECT_TRUE (metronome.clickButton.getToggleState());
    EXPECT_EQ (clicks, 1);

    // The icon ends at x 26 and the keys begin at x 32. The message loop runs here too, as a click
    // posted by mistake would otherwise go unnoticed.
    events.click (29.0f, 22.0f);  // the gap between icon and keys
    pumpMessages();
    EXPECT_TRUE (metronome.clickButton.getToggleState());
    EXPECT_FALSE (metronome.preButton.getToggleState());
    EXPECT_EQ (clicks, 1);

    events.click (14.0f, 22.0f);
    pumpMessages();
    EXPECT_FALSE (metronome.clickButton.getToggleState());
    EXPECT_EQ (clicks, 2);
}

TEST (LiveControls, MetronomeLayoutPlacesIconKeysAndKnob)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> icon, click, pre, knob;
    };
    // The figures follow one rule. The knob is the height less 2, at most 40, centred, and ends 6
    // before the right edge; the keys fill x 32 up to 6 before the knob and share the height less
    // 8 with a gap of 2. For 120 x 44: knob 40 at x 120 - 6 - 40 = 74, keys 74 - 6 - 32 = 36 wide
    // and (36 - 2) / 2 = 17 high.
    const Case cases[] = {
        { 120, 44, { 6, 4, 20, 36 }, { 32, 4, 36, 17 }, { 32, 23, 36, 17 }, { 74, 2, 40, 40 } },
        {  90, 30, { 6, 4, 20, 22 }, { 32, 4, 18, 10 }, { 32, 16, 18, 10 }, { 56, 1, 28, 28 } },
        { 132, 42, { 6, 4, 20, 34 }, { 32, 4, 48, 16 }, { 32, 22, 48, 16 }, { 86, 1, 40, 40 } },
    };

    for (const auto& c : cases)
    {
        TarvikMetronomeControl metronome;
        metronome.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (metronome.getIconArea(), c.icon);
        EXPECT_EQ (metronome.clickButton.getBounds(), c.click);
        EXPECT_EQ (metronome.preButton.getBounds(), c.pre);
        EXPECT_EQ (metronome.volumeSlider.getBounds(), c.knob);
    }

    // Too small for its parts: nothing gets a negative size.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (10, 6), juce::Point<int> (30, 44) })
    {
        TarvikMetronomeControl metronome;
        metronome.setSize (size.x, size.y);
        for (auto* child : metronome.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        EXPECT_GE (metronome.getIconArea().getWidth(), 0);
        // No pixel is compared; painting at these sizes just has to get through.
        imageprobe::paint (metronome);
    }
}

TEST (LiveControls, MetronomeKnobKeepsPercentTextAfterTheVolumeAttachment)
{
    // Declaration order matters: the attachment made below is destroyed first, then the control
    // with the slider it is tied to, and last the processor that holds the parameter.
    TarvikAudioProcessor processor;
    TarvikMetronomeControl metronome;
    auto& knob = metronome.volumeSlider;
    EXPECT_EQ (knob.getTextFromValue (0.7), "70%");
    EXPECT_EQ (knob.getTextFromValue (0.004), "0%");

    const auto attachment = makeSliderAttachment (processor.getValueTreeState(), "metroVol", knob);
    ASSERT_NE (attachment, nullptr);
    ASSERT_NE (knob.getTextFromValue (0.7), "70%") << "the attachment brings the parameter's own text";

    // Has to come after the attachment, which replaces the slider's text functions; installed
    // earlier, the percent text would be lost again.
    metronome.installVolumeText();
    EXPECT_EQ (knob.getTextFromValue (0.7), "70%");
    EXPECT_EQ (knob.getTextFromValue (0.126), "13%");
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("35%"), 0.35);
    // Text is read as a percentage, with or without a space before the sign, and limited to the
    // range: 250 % would be 2.5 and becomes 1.0.
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("250 %"), 1.0);

    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), 0.7, 1.0e-6) << "the parameter's default is the reset value";
}

//==============================================================================
namespace
{
    // A pill with a mouse attached. The callback captures this, so a fixture must stay where it
    // was built and not be copied or moved. onClick is left unset on purpose: a pill with a click
    // handler treats a double click as two clicks instead of changing its value, so tests that
    // count clicks install their own.
    struct PillFixture
    {
        PillFixture (float minimum, float maximum, float defaultValue)
            : pill (juce::String::fromUTF8 ("Swg 1/8 \xc2\xb7"), minimum, maximum, defaultValue)
        {
            pill.setSize (84, 22);
            pill.onValueChange = [this] (float v) { changes.push_back (v); };
            events.setTarget (&pill);
        }

        TarvikValuePill pill;
        std::vector<float> changes;
        int clicks = 0;
        ComponentEvents events;
    };
}

TEST (LiveControls, PillDragStartsAtThreeAndAHalfPixelsAndOtherwiseClicks)
{
    struct Case { float dx, dy; bool clicks; float value; };
    // The threshold applies to the straight-line distance: (2.4, -2.4) is 3.39 long and clicks,
    // (3, -3) is 4.24 long and drags. Upward pixels count fully and sideways ones half, at 75 / 90
    // per pixel, so (3, -3) gives 4.5 * 0.833 = 3.75, rounded to 4, and 3.5 sideways gives 1.46,
    // rounded to 1.
    const Case cases[] = {
        { 0.0f,  -3.49f, true,  0.0f },
        { 0.0f,  -3.5f,  false, 3.0f },
        { 3.5f,   0.0f,  false, 1.0f },
        { 2.4f,  -2.4f,  true,  0.0f },
        { 3.0f,  -3.0f,  false, 4.0f },
    };

    for (const auto& c : cases)
    {
        PillFixture f (0.0f, 75.0f, 0.0f);
        f.pill.onClick = [&f] { ++f.clicks; };
        f.events.press (40.0f, 11.0f);
        f.events.dragTo (40.0f + c.dx, 11.0f + c.dy);
        f.events.release (40.0f + c.dx, 11.0f + c.dy);
        EXPECT_EQ (f.clicks, c.clicks ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ (f.pill.getValue(), c.value) << c.dx << "," << c.dy;
    }

    // A release outside the pill, or a right press, is no click.
    PillFixture f (0.0f, 75.0f, 0.0f);
    f.pill.onClick = [&f] { ++f.clicks; };
    // The pill is 84 wide, so x 90 lies beyond its right edge.
    f.events.press (40.0f, 11.0f);
    f.events.release (90.0f, 11.0f);
    f.events.click (40.0f, 11.0f, ComponentEvents::rightButton());
    EXPECT_EQ (f.clicks, 0);
}

TEST (LiveControls, PillDragCoversTheRangeInNinetyPixelsAndRounds)
{
    struct Case { float minimum, maximum, start, dx, dy; bool shift; float expected; };
    // Ninety pixels up cover the whole range, sideways movement counts half and shift divides by
    // four: 75 / 4 = 18.75, rounded to 19. Both directions add up before limiting: -40 across and
    // 30 down make -50 pixels, or -55.6 from a start of 40, which stops at 0.
    const Case cases[] = {
        { 0.0f,  75.0f,  0.0f,   0.0f, -90.0f, false, 75.0f },
        { 0.0f,  75.0f,  0.0f,   0.0f, -45.0f, false, 38.0f },
        { 0.0f,  75.0f,  0.0f,  90.0f,   0.0f, false, 38.0f },
        { 0.0f,  75.0f,  0.0f,   0.0f, -90.0f, true,  19.0f },
        { 0.0f, 100.0f, 40.0f,   0.0f,  18.0f, false, 20.0f },
        { 0.0f, 100.0f, 40.0f, -40.0f,  30.0f, false,  0.0f },
        { 0.0f, 100.0f, 40.0f,   0.0f, -200.0f, false, 100.0f },
    };

    for (const auto& c : cases)
    {
        // The start is passed as the default, because a new pill begins at its default value.
        PillFixture f (c.minimum, c.maximum, c.start);
        const auto mods = ComponentEvents::leftButton (c.shift ? juce::ModifierKeys::shiftModifier : 0);
        f.events.press (40.0f, 11.0f, mods);
        f.events.dragTo (40.0f + c.dx, 11.0f + c.dy, mods);
        f.events.release (40.0f + c.dx, 11.0f + c.dy, mods);
        EXPECT_FLOAT_EQ (f.pill.getValue(), c.expected) << c.dx << "," << c.dy << " shift " << c.shift;
        // One move reports one change; the release adds no second callback.
        ASSERT_EQ (f.changes.size(), 1u);
        EXPECT_FLOAT_EQ (f.changes.back(), c.expected);
    }
}

TEST (LiveControls, PillSetValueIgnoresSmallStepsAndNotifiesOnlyWhenAsked)
{
    PillFixture f (0.0f, 100.0f, 40.0f);
    auto& repaints = countRepaints (f.pill);

    // The step has to exceed about 0.05: 40.05 is dropped without a repaint, 40.051 is taken and
    // kept unrounded.
    f.pill.setValue (40.05f, true);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    EXPECT_EQ (repaints.wholeRepaints, 0);

    f.pill.setValue (40.051f, false);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.051f);
    EXPECT_TRUE (f.changes.empty());

    f.pill.setValue (250.0f, true);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 100.0f);
    EXPECT_EQ (f.changes, std::vector<float> { 100.0f });

    // Values that are not finite are ignored, not limited. Negative infinity shows the difference:
    // limited to the range it would have moved the pill to 0.
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        f.pill.setValue (bad, true);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 100.0f);
    EXPECT_EQ (f.changes.size(), 1u);
    // One repaint for 40.051, although it was set silently, and one for the jump to 100.
    EXPECT_EQ (repaints.wholeRepaints, 2);
}

TEST (LiveControls, PillDoubleClickCyclesBetweenMinimumAndDefault)
{
    PillFixture f (0.0f, 100.0f, 40.0f);
    f.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 0.0f);
    f.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    f.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 0.0f);
    EXPECT_EQ (f.changes, (std::vector<float> { 0.0f, 40.0f, 0.0f }));

    // Minimum and default are both 0 here, so there would be nothing to switch between; the pill
    // goes to (0 + 75) / 2 = 37.5 instead, without the rounding that a drag applies.
    PillFixture swing (0.0f, 75.0f, 0.0f);
    swing.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (swing.pill.getValue(), 37.5f) << "mid-range when the default is the minimum";
    swing.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (swing.pill.getValue(), 0.0f);

    PillFixture clickable (0.0f, 100.0f, 40.0f);
    clickable.pill.onClick = [&clickable] { ++clickable.clicks; };
    clickable.events.doubleClick (40.0f, 11.0f);
    EXPECT_FLOAT_EQ (clickable.pill.getValue(), 40.0f) << "a pill that clicks keeps its value";
    EXPECT_EQ (clickable.clicks, 2);
    EXPECT_TRUE (clickable.changes.empty());
}

TEST (LiveControls, PillRightPressResetsUnlessItHasItsOwnHandler)
{
    PillFixture f (0.0f, 100.0f, 40.0f);
    f.pill.setValue (10.0f, false);
    // The reset happens on the press itself, as no release is sent, and it is reported like any
    // other change.
    f.events.press (40.0f, 11.0f, ComponentEvents::rightButton());
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    EXPECT_EQ (f.changes, std::vector<float> { 40.0f });

    int rightClicks = 0;
    // With a handler installed the press only calls it, and the value stays at 10.
    f.pill.onRightClick = [&] { ++rightClicks; };
    f.pill.setValue (10.0f, false);
    f.events.press (40.0f, 11.0f, ComponentEvents::rightButton());
    EXPECT_EQ (rightClicks, 1);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 10.0f);
}

TEST (LiveControls, PillWheelStepsByFiveOrOneWithShift)
{
    PillFixture f (0.0f, 100.0f, 40.0f);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Only the direction of the wheel counts, not its amount: 0.2 gives a full step of 5 up and
    // -3.0 just one step down. A movement as small as 0.001 is ignored and reports nothing.
    f.events.wheel (40.0f, 11.0f, 0.0f, 0.2f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 45.0f);
    f.events.wheel (40.0f, 11.0f, 0.0f, -3.0f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    f.events.wheel (40.0f, 11.0f, 0.0f, 1.0f, shift);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 41.0f);
    f.events.wheel (40.0f, 11.0f, 0.0f, -1.0f, shift);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    f.events.wheel (40.0f, 11.0f, 0.0f, 0.001f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 40.0f);
    EXPECT_EQ (f.changes, (std::vector<float> { 45.0f, 40.0f, 41.0f, 40.0f }));

    f.pill.setValue (98.0f, false);
    // 98 + 5 would be 103, so the step is cut at the maximum.
    f.events.wheel (40.0f, 11.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (f.pill.getValue(), 100.0f);
}

TEST (LiveControls, PillReadsItsLabelAndRoundedPercent)
{
    PillFixture f (0.0f, 75.0f, 0.0f);
    EXPECT_EQ (f.pill.getText(), juce::String::fromUTF8 ("Swg 1/8 \xc2\xb7 0%"));
    EXPECT_FALSE (f.pill.isActive());

    // The text shows 38 while the value stays 37.5; rounding is for display only.
    f.pill.setValue (37.5f, false);
    f.pill.setLabel ("Pitch");
    EXPECT_EQ (f.pill.getText(), "Pitch 38%");
    EXPECT_TRUE (f.pill.isActive());

    // Lit: the accent outline and value bar; unlit: the plain outline, no bar.
    const auto active = imageprobe::paint (f.pill);
    f.pill.setValue (0.0f, false);
    const auto inactive = imageprobe::paint (f.pill);
    const auto body = juce::Colour (0xff1d232e);
    // The probe sits near the left end at the bottom, where the bar starts, so a half-full bar
    // covers it. Accent at 0.85 over the body is about (197, 133, 70).
    EXPECT_TRUE (imageprobe::pixelNear (active, 4, 19, imageprobe::over (juce::Colour (0xffe3964a), 0.85f, body), 8));
    EXPECT_TRUE (imageprobe::pixelNear (inactive, 4, 19, body, 4));
}

//==============================================================================
TEST (LiveControls, LiveSwitchFlipsOnEveryPressWhicheverHalf)
{
    TarvikLiveModeSwitch live;
    live.setSize (60, 22);
    std::vector<bool> modes;
    live.onModeChanged = [&] (bool ah) { modes.push_back (ah); };
    ComponentEvents events (live);

    // The switch starts on Syl and is 60 wide, so x 10 and x 50 lie in different halves. Each
    // press flips the mode; the half that was hit does not choose it.
    events.click (10.0f, 11.0f);   // on "Syl" while Syl is chosen
    events.click (10.0f, 11.0f);
    events.click (50.0f, 11.0f);   // on "Ah" while Syl is chosen
    events.click (50.0f, 11.0f);
    EXPECT_EQ (modes, (std::vector<bool> { true, false, true, false }));

    // Setting the mode from code stays silent, so an owner can bring the switch in line with its
    // own state without getting a callback in return.
    live.setAhMode (true);
    EXPECT_TRUE (live.isAhMode());
    EXPECT_EQ (modes.size(), 4u) << "setAhMode never calls back";

    // The chosen half is filled: Ah in amber, Syl in the accent.
    const auto ah = imageprobe::paint (live);
    EXPECT_TRUE (imageprobe::pixelNear (ah, 50, 4, juce::Colour (0xffe3964a), 6));
    EXPECT_TRUE (imageprobe::pixelNear (ah, 10, 4, juce::Colour (0xff141820), 6));
    live.setAhMode (false);
    live.setAccentColour (juce::Colour (0xff9a6de0));
    const auto syl = imageprobe::paint (live);
    EXPECT_TRUE (imageprobe::pixelNear (syl, 10, 4, imageprobe::over (juce::Colour (0xff9a6de0), 0.88f, juce::Colour (0xff141820)), 6));
    EXPECT_TRUE (imageprobe::pixelNear (syl, 50, 4, juce::Colour (0xff141820), 6));
}
