/*
 * Drives a TarvikMidiWheel with synthetic mouse events and a hand-set clock, then checks its
 * value, its callbacks, its selector popup and the pixels it paints. Where a spring-back matters,
 * a test moves the fixture's clock first and calls Access::tick second, because the tick works out
 * the elapsed time from that clock. WheelFixture records the values passed to onValueChange and
 * PopupFixture the ids passed to onOptionChosen, so a missing or extra callback shows up as a
 * wrong vector. The drawing tests swap the wheel's strip for one with numbered frames, or for
 * none.
 */
#include "widgets/TarvikMidiWheel.h"

#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"
#include "widgets/MidiWheelTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Every wheel holds the decoded skin set; the suite keeps one alive so that
// each test does not decode it again.
class MidiWheel : public ::testing::Test
{
protected:
    // A SharedResourcePointer creates the shared object, or joins the living one, in its
    // constructor. Behind a unique_ptr that waits until the suite starts, so a run that filters
    // these tests out decodes no images for them.
    static void SetUpTestSuite() { skins = std::make_unique<juce::SharedResourcePointer<SkinImages>>(); }
    // Lets go of the set right after the last test instead of during static destruction, when the
    // order in which objects die is hard to control.
    static void TearDownTestSuite() { skins.reset(); }

    static std::unique_ptr<juce::SharedResourcePointer<SkinImages>> skins;
};

std::unique_ptr<juce::SharedResourcePointer<SkinImages>> MidiWheel::skins;

namespace
{
    using Access = TarvikMidiWheelTestAccess;
    using Option = TarvikMidiWheel::Option;

    // An option holds its id, the text getOptionText returns and a longer text. The bytes c2 b1
    // are the plus-minus sign in UTF-8, hence fromUTF8. The ids are the semitone counts in
    // ascending order, so row 0 is 2 and row 3 is 24, which the popup tests rely on.
    std::vector<Option> bendOptions()
    {
        std::vector<Option> options;
        for (int semitones : { 2, 7, 12, 24 })
            options.push_back ({ semitones, juce::String::fromUTF8 ("\xc2\xb1") + juce::String (semitones),
                                 "+/- " + juce::String (semitones) + " Semitones" });
        return options;
    }

    /** A wheel with a fake clock and every report recorded. */
    struct WheelFixture
    {
        explicit WheelFixture (int kind, int width = 60, int height = 200) : wheel (std::make_unique<TarvikMidiWheel> (kind))
        {
            wheel->setSize (width, height);
            // The clock and the report callback both capture the fixture's address, so a fixture
            // must stay where it was built and must not be copied or moved.
            Access::setClock (*wheel, [this] { return now; });
            wheel->onValueChange = [this] (float v) { reports.push_back (v); };
            events.setTarget (wheel.get());
        }

        juce::Point<float> centre() const { return wheel->wheelArea().getCentre(); }

        // Pressing the middle leaves the value alone, so a press and release in place isolates
        // what the release does.
        void pressWheel (juce::ModifierKeys mods = ComponentEvents::leftButton())
        {
            events.press (centre().x, centre().y, mods);
        }

        // The order of these members matters. Destruction runs backwards: the events go first,
        // then the wheel, which may still report a zero from its destructor, and only then the
        // vector that takes that report and the time the clock reads.
        double now = 1000.0;
        std::vector<float> reports;
        std::unique_ptr<TarvikMidiWheel> wheel;
        ComponentEvents events;
    };
}

TEST_F (MidiWheel, ReleasedPitchWheelSpringsBackToExactlyZeroWithin45Milliseconds)
{
    WheelFixture f (TarvikMidiWheel::pitchWheel);
    f.wheel->setValue (0.5f);
    f.pressWheel();
    f.events.release (f.centre().x, f.centre().y);

    // The press did not move the wheel, so the spring starts from 0.5. Reports come from the ticks
    // alone.
    ASSERT_TRUE (f.wheel->isSpringing());
    EXPECT_TRUE (f.wheel->isTimerRunning());
    EXPECT_TRUE (f.reports.empty()) << "the release itself reports nothing while springing";

    int ticks = 0;
    // The limit of 20 ends the loop should the spring never finish. Nothing in the loop runs the
    // message queue, so the real timer cannot slip in a tick and the count stays exact.
    while (f.wheel->isSpringing() && ticks < 20)
    {
        f.now += 8.0;
        Access::tick (*f.wheel);
        ++ticks;

        // The value follows start * (1 - t / 45) ^ 2.2. After two ticks t is 16 ms, the remaining
        // share is 0.6444, its power 0.380, and the value about 0.190.
        if (ticks == 2)
            EXPECT_NEAR (f.wheel->getValue(), 0.5 * std::pow (1.0 - 16.0 / 45.0, 2.2), 1.0e-5);
    }

    // Five ticks reach only 40 ms, where about 0.004 is left; the sixth is at 48 ms, past the end,
    // and must set zero itself instead of evaluating the curve with a negative base.
    EXPECT_EQ (ticks, 6) << "8 ms ticks reach 45 ms on the sixth";
    EXPECT_FALSE (f.wheel->isTimerRunning());
    ASSERT_EQ ((int) f.reports.size(), ticks) << "every tick reports, the last included";
    EXPECT_EQ (f.reports.back(), 0.0f);
    EXPECT_EQ (f.wheel->getValue(), 0.0f);

    // Each report must be strictly below the one before. With the last one at zero, this also
    // rules out an overshoot below the centre.
    for (size_t i = 1; i < f.reports.size(); ++i)
        EXPECT_LT (f.reports[i], f.reports[i - 1]) << "report " << i;

    Access::tick (*f.wheel);
    EXPECT_EQ (f.reports.size(), (size_t) ticks) << "a stray tick after the end reports nothing";
}

TEST_F (MidiWheel, PitchWheelReleasedNearCentreSnapsAndReportsZeroOnce)
{
    WheelFixture f (TarvikMidiWheel::pitchWheel);
    // The detour over 0.5 is needed: from 0 a step to 0.002 is too small for setValue and would be
    // ignored, leaving the wheel at exactly 0 with nothing to snap.
    f.wheel->setValue (0.5f);
    f.wheel->setValue (0.002f);
    ASSERT_FLOAT_EQ (f.wheel->getValue(), 0.002f);

    f.pressWheel();
    f.events.release (f.centre().x, f.centre().y);

    EXPECT_FALSE (f.wheel->isSpringing());
    EXPECT_FALSE (f.wheel->isTimerRunning());
    // Without a spring there are no ticks to deliver the zero, so the release has to report it,
    // and only once.
    EXPECT_EQ (f.reports, std::vector<float> { 0.0f });
    EXPECT_EQ (f.wheel->getValue(), 0.0f);
}

TEST_F (MidiWheel, PressDuringSpringBackStopsItAndDragsFromTheCurrentValue)
{
    WheelFixture f (TarvikMidiWheel::pitchWheel);
    f.wheel->setValue (0.8f);
    f.pressWheel();
    f.events.release (f.centre().x, f.centre().y);
    // After 16 ms of the spring the value is 0.8 * 0.380, about 0.304. That leaves room for the
    // downward drag below without touching a limit.
    f.now += 16.0;
    Access::tick (*f.wheel);
    const float caught = f.wheel->getValue();
    ASSERT_GT (caught, 0.1f);

    f.pressWheel();
    EXPECT_FALSE (f.wheel->isSpringing());
    EXPECT_FALSE (f.wheel->isTimerRunning());
    EXPECT_TRUE (f.wheel->isDragging());

    // Screen y grows downwards, so 10 px more lowers the value. At this size one unit of pitch
    // takes 40.776 px, so the drag costs 0.245 and leaves about 0.059.
    f.events.dragTo (f.centre().x, f.centre().y + 10.0f);
    EXPECT_NEAR (f.wheel->getValue(), caught - 10.0f / 40.776094f, 1.0e-4);

    // 100 ms is well beyond the 45 ms of a spring, so one that was still active would set the
    // value to 0 on this tick.
    f.now += 100.0;
    Access::tick (*f.wheel);
    EXPECT_NEAR (f.wheel->getValue(), caught - 10.0f / 40.776094f, 1.0e-4) << "the stopped spring no longer pulls";
}

TEST_F (MidiWheel, DragMovesByTravelWithFineShiftAndClamps)
{
    struct Case { int kind; bool shift; int height; float up; float expected; };
    const auto pitch = TarvikMidiWheel::pitchWheel;
    const auto mod = TarvikMidiWheel::modWheel;

    // 60 px wide: the wheel is 45 wide and 118.8 high unless the height limits it.
    // Height 200 leaves it whole (travel 94.8); height 100 limits it to 54 (travel 50).
    const Case cases[] = {
        { pitch, false, 200,  20.0f,  0.490483f },
        { pitch, true,  200,  20.0f,  0.147145f },
        { pitch, false, 100,  20.0f,  0.5f },
        { pitch, true,  100,  20.0f,  0.15f },
        { pitch, false, 100, -20.0f, -0.5f },
        { pitch, false, 100,  60.0f,  1.0f },
        { pitch, false, 100, -90.0f, -1.0f },
        { mod,   false, 200,  40.0f,  0.496254f },
        { mod,   false, 100,  25.0f,  0.5f },
        { mod,   true,  100,  25.0f,  0.15f },
        { mod,   false, 100, -10.0f,  0.0f },
        { mod,   false, 100,  80.0f,  1.0f },
    };

    // The expected values give the pixels per unit: at height 200, 20 / 0.490483 = 40.8 for pitch
    // and 40 / 0.496254 = 80.6 for modulation; at height 100, 40 and 50. Shift multiplies the
    // movement by 0.3, so 0.5 becomes 0.15. Pitch stops at -1 and 1, modulation at 0 and 1: 60 px
    // up at height 100 would be 1.5 and ends at 1.
    for (const auto& c : cases)
    {
        WheelFixture f (c.kind, 60, c.height);
        const auto mods = ComponentEvents::leftButton (c.shift ? juce::ModifierKeys::shiftModifier : 0);
        f.pressWheel (mods);
        // Going halfway first shows that two events add up to the same value as one long drag,
        // without counting the first half twice.
        f.events.dragTo (f.centre().x, f.centre().y - c.up * 0.5f, mods);
        f.events.dragTo (f.centre().x, f.centre().y - c.up, mods);

        SCOPED_TRACE (juce::String ("kind ") + juce::String (c.kind) + " shift " + juce::String ((int) c.shift)
                      + " height " + juce::String (c.height) + " up " + juce::String (c.up));
        EXPECT_NEAR (f.wheel->getValue(), c.expected, 1.0e-4);
        ASSERT_EQ (f.reports.size(), 2u) << "every drag event reports";
        EXPECT_NEAR (f.reports.back(), c.expected, 1.0e-4);
    }
}

TEST_F (MidiWheel, PressCountsOnlyInTheBandAroundTheWheel)
{
    // The modulation wheel keeps the report count simple, since its release neither springs nor
    // reports. The band is wider above than below, 6 px against 4, and both limits belong to it.
    WheelFixture f (TarvikMidiWheel::modWheel, 60, 100);
    const auto area = f.wheel->wheelArea();

    struct Case { float y; bool drags; };
    const Case cases[] = {
        { area.getY() - 6.5f, false },
        { area.getY() - 6.0f, true },
        { area.getBottom() + 4.0f, true },
        { area.getBottom() + 4.5f, false },
    };

    for (const auto& c : cases)
    {
        f.events.press (30.0f, c.y);
        EXPECT_EQ (f.wheel->isDragging(), c.drags) << "y " << c.y;
        // This drag follows a refused press too. It must then change nothing, which the count of
        // two reports at the end confirms.
        f.events.dragTo (30.0f, c.y - 20.0f);
        f.events.release (30.0f, c.y - 20.0f);
        EXPECT_FALSE (f.wheel->isDragging());
    }

    EXPECT_EQ (f.reports.size(), 2u) << "only the two presses inside the band dragged";
}

TEST_F (MidiWheel, SetValueClampsIgnoresSmallStepsAndNeverReports)
{
    WheelFixture f (TarvikMidiWheel::pitchWheel);
    auto& repaints = countRepaints (*f.wheel);

    // From 0 this step is below the smallest one setValue accepts, so neither the value nor the
    // screen changes.
    f.wheel->setValue (0.002f);
    EXPECT_EQ (f.wheel->getValue(), 0.0f);
    EXPECT_EQ (repaints.wholeRepaints, 0);

    f.wheel->setValue (3.0f);
    EXPECT_EQ (f.wheel->getValue(), 1.0f);
    f.wheel->setValue (-3.0f);
    EXPECT_EQ (f.wheel->getValue(), -1.0f);
    EXPECT_EQ (repaints.wholeRepaints, 2);

    // Clamping would turn infinity into 1 and could let a NaN through. Non-finite input is dropped
    // instead: the value stays at the -1 set before and no repaint is added.
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        f.wheel->setValue (bad);
    EXPECT_EQ (f.wheel->getValue(), -1.0f);
    EXPECT_EQ (repaints.wholeRepaints, 2);

    WheelFixture m (TarvikMidiWheel::modWheel);
    m.wheel->setValue (-0.5f);
    EXPECT_EQ (m.wheel->getValue(), 0.0f);
    m.wheel->setValue (1.7f);
    EXPECT_EQ (m.wheel->getValue(), 1.0f);

    EXPECT_TRUE (f.reports.empty());
    EXPECT_TRUE (m.reports.empty());
}

TEST_F (MidiWheel, SelectedOptionSetsTheStripTextAndUnknownIdsOnlyTheId)
{
    TarvikMidiWheel wheel (TarvikMidiWheel::pitchWheel);
    // The text a pitch wheel shows before it is given options.
    EXPECT_EQ (wheel.getOptionText(), "+/-2");

    wheel.setOptions (bendOptions(), 12);
    EXPECT_EQ (wheel.getSelectedId(), 12);
    // The literal is split because a hex escape takes every hex digit that follows; written in one
    // piece, the digits 12 would become part of the last escape.
    EXPECT_EQ (wheel.getOptionText(), juce::String::fromUTF8 ("\xc2\xb1" "12"));

    // No option has the id 5. The id is still stored, but with no text to go with it the strip
    // keeps the one for 12.
    wheel.setSelectedOption (5);
    EXPECT_EQ (wheel.getSelectedId(), 5);
    EXPECT_EQ (wheel.getOptionText(), juce::String::fromUTF8 ("\xc2\xb1" "12"));
}

TEST_F (MidiWheel, DoubleClickZeroesBothKindsAndStopsASpringBack)
{
    WheelFixture m (TarvikMidiWheel::modWheel);
    m.wheel->setValue (0.6f);
    m.events.doubleClick (m.centre().x, m.centre().y);
    EXPECT_EQ (m.wheel->getValue(), 0.0f);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE (m.reports.empty());
    EXPECT_EQ (m.reports.back(), 0.0f);

    // The clicks before the double click restart the spring from 0.6; it must
    // not pull the wheel back up once the double click set 0.
    WheelFixture p (TarvikMidiWheel::pitchWheel);
    p.wheel->setValue (0.6f);
    p.events.doubleClick (p.centre().x, p.centre().y);
    EXPECT_EQ (p.wheel->getValue(), 0.0f);
    EXPECT_FALSE (p.wheel->isSpringing());
    EXPECT_FALSE (p.wheel->isTimerRunning());
    p.now += 8.0;
    Access::tick (*p.wheel);
    EXPECT_EQ (p.wheel->getValue(), 0.0f);
    EXPECT_EQ (p.reports.back(), 0.0f);

    // On the selector strip a double click is no reset.
    WheelFixture s (TarvikMidiWheel::modWheel);
    s.wheel->setValue (0.6f);
    // Sends the double click by itself. The single clicks that normally come before it would land
    // on the strip and open the popup.
    s.wheel->mouseDoubleClick (s.events.mouseEvent ({ 30.0f, 190.0f }, ComponentEvents::leftButton(), 2, false));
    EXPECT_FLOAT_EQ (s.wheel->getValue(), 0.6f);
}

TEST_F (MidiWheel, MouseWheelMovesOnlyTheModWheel)
{
    WheelFixture m (TarvikMidiWheel::modWheel);
    m.events.wheel (30.0f, 100.0f, 0.0f, 1.0f);
    // One full wheel unit is worth 0.14, so -0.5 takes off 0.07 and -3 would take off 0.42, which
    // the lower limit cuts at 0. Only these three moves report.
    EXPECT_NEAR (m.wheel->getValue(), 0.14f, 1.0e-6);
    m.events.wheel (30.0f, 100.0f, 0.0f, -0.5f);
    EXPECT_NEAR (m.wheel->getValue(), 0.07f, 1.0e-6);
    m.events.wheel (30.0f, 100.0f, 0.0f, 0.001f);
    m.events.wheel (30.0f, 190.0f, 0.0f, 1.0f);
    EXPECT_NEAR (m.wheel->getValue(), 0.07f, 1.0e-6) << "tiny deltas and the strip are ignored";
    m.events.wheel (30.0f, 100.0f, 0.0f, -3.0f);
    EXPECT_EQ (m.wheel->getValue(), 0.0f);
    EXPECT_EQ (m.reports.size(), 3u);

    WheelFixture p (TarvikMidiWheel::pitchWheel);
    p.events.wheel (30.0f, 100.0f, 0.0f, 1.0f);
    EXPECT_EQ (p.wheel->getValue(), 0.0f);
    EXPECT_TRUE (p.reports.empty());
}

TEST_F (MidiWheel, SpringingPitchWheelReportsZeroWhenDestroyed)
{
    WheelFixture f (TarvikMidiWheel::pitchWheel);
    f.wheel->setValue (-0.7f);
    f.pressWheel();
    f.events.release (f.centre().x, f.centre().y);
    ASSERT_TRUE (f.wheel->isSpringing());

    // The event helper must forget the wheel before the wheel is deleted, or it would keep a
    // dangling target.
    f.events.setTarget (nullptr);
    f.wheel.reset();
    // No tick has run, so this zero comes from the destructor. Without it the listener would stay
    // at a bend of -0.7.
    EXPECT_EQ (f.reports, std::vector<float> { 0.0f });

    WheelFixture idle (TarvikMidiWheel::pitchWheel);
    idle.wheel.reset();
    EXPECT_TRUE (idle.reports.empty());
}

//==============================================================================
namespace
{
    /** A wheel inside a host, with its popup opened by a press on the strip. */
    struct PopupFixture
    {
        // The panel between wheel and host makes the wheel's parent and its top-level component
        // two different objects, so a test can tell which one received the popup.
        PopupFixture (int hostWidth, int hostHeight, juce::Rectangle<int> wheelBounds)
        {
            host.setSize (hostWidth, hostHeight);
            host.addAndMakeVisible (panel);
            panel.setBounds (host.getLocalBounds());
            panel.addAndMakeVisible (wheel);
            wheel.setBounds (wheelBounds);
            wheel.setOptions (bendOptions(), 7);
            wheel.onOptionChosen = [this] (int id) { chosen.push_back (id); };
            events.setTarget (&wheel);
        }

        void pressStrip() { events.press ((float) wheel.getWidth() * 0.5f, (float) wheel.getHeight() - 10.0f); }

        /** A point given in popup coordinates, in the wheel's. */
        juce::Point<float> fromPopup (float x, float y)
        {
            // The popup is a child of another component than the wheel, so the point is converted
            // through the component tree. The popup must be open, so call pressStrip first.
            auto* popup = Access::popup (wheel);
            return wheel.getLocalPoint (popup, juce::Point<float> (x, y));
        }

        juce::Component host, panel;
        TarvikMidiWheel wheel { TarvikMidiWheel::pitchWheel };
        std::vector<int> chosen;
        ComponentEvents events;
    };
}

TEST_F (MidiWheel, PopupStaysInsideTheHostMargins)
{
    struct Case { int hostWidth; juce::Rectangle<int> wheel; juce::Point<int> expected; };
    const Case cases[] = {
        { 400, { 100, 100, 60, 200 }, { 101, 281 - 114 - 4 } },
        { 400, {   0, 100, 60, 200 }, {   8, 163 } },
        { 400, { 360, 100, 60, 200 }, { 248, 163 } },
        { 400, { 100,   0, 60, 100 }, { 101,   8 } },
        { 100, {  20, 100, 60, 200 }, {   8, 163 } },
    };

    // The popup wants to start 1 px right of the wheel's left edge and end 4 px above the strip,
    // which begins at y 181 in a wheel 200 high. Margins of 8 px then limit it: wheel x 360 asks
    // for 361 and gets 400 - 144 - 8 = 248. In the host 100 px wide the popup cannot fit at all,
    // and the left margin wins.
    for (const auto& c : cases)
    {
        PopupFixture f (c.hostWidth, 400, c.wheel);
        f.pressStrip();

        auto* popup = Access::popup (f.wheel);
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getParentComponent(), &f.host) << "the top-level component hosts it";
        EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (c.expected.x, c.expected.y, 144, 22 * 4 + 26))
            << "wheel at " << c.wheel.toString();
        EXPECT_TRUE (popup->isVisible());
        EXPECT_TRUE (popup->isAlwaysOnTop());
        EXPECT_FALSE (popup->hasKeyboardFocus (true));

        // Both start as true so that the expected false can only come from the call.
        bool clicksSelf = true, clicksChildren = true;
        popup->getInterceptsMouseClicks (clicksSelf, clicksChildren);
        EXPECT_FALSE (clicksSelf);
        EXPECT_FALSE (clicksChildren);
    }
}

TEST_F (MidiWheel, PopupLivesInTheNearestEditor)
{
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : AudioProcessorEditor (p) {}
    };

    // The editor keeps a reference to the processor, so the processor is declared first and
    // outlives it.
    TarvikAudioProcessor processor;
    juce::Component outside;
    outside.setSize (600, 500);
    Editor editor (processor);
    outside.addAndMakeVisible (editor);
    editor.setBounds (50, 40, 400, 400);
    TarvikMidiWheel wheel (TarvikMidiWheel::modWheel);
    editor.addAndMakeVisible (wheel);
    wheel.setBounds (10, 150, 60, 200);
    wheel.setOptions ({ { 0, "VIB", "Vibrato Depth" }, { 1, "FRM", "Formant Shift" } }, 0);

    ComponentEvents events (wheel);
    events.press (30.0f, 190.0f);
    auto* popup = Access::popup (wheel);
    ASSERT_NE (popup, nullptr);
    // The outer component is the top-level one here, so landing in the editor shows that an editor
    // on the way up takes precedence.
    EXPECT_EQ (popup->getParentComponent(), &editor);
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (11, 150 + 181 - 70 - 4, 144, 70));
    events.release (30.0f, 190.0f);
    // Only the wheel is left. The release was on the strip, below the popup, so it closed the
    // popup without a choice.
    EXPECT_EQ (editor.getNumChildComponents(), 1);
}

TEST_F (MidiWheel, ReleaseChoosesTheRowUnderItAndAlwaysClosesThePopup)
{
    struct Case { float x; float y; int expected; };
    // Rows start 22 px down and are 22 px tall; the popup is 144 x 114.
    const Case cases[] = {
        { 70.0f,  21.5f, -1 },
        { 70.0f,  22.0f,  2 },
        { 70.0f,  60.0f,  7 },
        { 70.0f, 109.5f, 24 },
        { 70.0f, 111.0f, -1 },
        { -2.0f,  30.0f, -1 },
        { 150.0f, 30.0f, -1 },
    };

    for (const auto& c : cases)
    {
        // Option 7 is selected from the start, so the case expecting 7 also shows that picking the
        // current row again is still reported.
        PopupFixture f (400, 400, { 100, 100, 60, 200 });
        f.pressStrip();
        const auto p = f.fromPopup (c.x, c.y);
        f.events.dragTo (p.x, p.y);

        const auto* popup = Access::popup (f.wheel);
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getHoverIndex() >= 0, c.expected >= 0) << "hover follows the drag, y " << c.y;

        f.events.release (p.x, p.y);

        EXPECT_FALSE (f.wheel.isSelectorPopupOpen());
        // One child each remains, the wheel in the panel and the panel in the host.
        EXPECT_EQ (f.panel.getNumChildComponents() + f.host.getNumChildComponents(), 2) << "the popup left its host";

        if (c.expected < 0)
        {
            EXPECT_TRUE (f.chosen.empty()) << "at " << c.x << "," << c.y;
            EXPECT_EQ (f.wheel.getSelectedId(), 7);
        }
        else
        {
            EXPECT_EQ (f.chosen, std::vector<int> { c.expected }) << "at " << c.x << "," << c.y;
            EXPECT_EQ (f.wheel.getSelectedId(), c.expected);
            EXPECT_EQ (f.wheel.getOptionText(), juce::String::fromUTF8 ("\xc2\xb1") + juce::String (c.expected));
        }
    }
}

TEST_F (MidiWheel, ReleaseChoosesTheRowShownEvenWhenTheListChangedMeanwhile)
{
    PopupFixture f (400, 400, { 100, 100, 60, 200 });
    f.pressStrip();
    f.wheel.setOptions ({ { 2, "+/-2", "+/- 2 Semitones" } }, 2);

    // The middle of the fourth row, at y 98. The new list has a single entry, so looking the row
    // up there would run past its end; the popup has to answer from the rows it opened with.
    const auto lastRow = f.fromPopup (70.0f, 22.0f + 3 * 22.0f + 10.0f);
    f.events.dragTo (lastRow.x, lastRow.y);
    f.events.release (lastRow.x, lastRow.y);

    EXPECT_EQ (f.chosen, std::vector<int> { 24 });
    EXPECT_FALSE (f.wheel.isSelectorPopupOpen());
}

TEST_F (MidiWheel, EmptyOptionListOpensNothing)
{
    PopupFixture f (400, 400, { 100, 100, 60, 200 });
    f.wheel.setOptions ({}, 0);
    f.pressStrip();
    EXPECT_FALSE (f.wheel.isSelectorPopupOpen());
    // The panel is the host's only child, so no empty popup was added.
    EXPECT_EQ (f.host.getNumChildComponents(), 1);
    EXPECT_FALSE (f.wheel.isDragging());
    f.events.release (30.0f, 190.0f);
    EXPECT_TRUE (f.chosen.empty());
}

//==============================================================================
namespace
{
    /** 41 flat frames 8 x 21, frame i with red 6 i, so a pixel names its frame. */
    juce::Image numberedStrip()
    {
        // The highest red value is 6 * 40 = 240, which still fits in a byte.
        juce::Image strip (juce::Image::ARGB, 8, 21 * TarvikMidiWheel::frameCount, true, juce::SoftwareImageType());
        juce::Graphics g (strip);
        for (int i = 0; i < TarvikMidiWheel::frameCount; ++i)
        {
            g.setColour (juce::Colour ((juce::uint8) (6 * i), (juce::uint8) 80, (juce::uint8) 40));
            g.fillRect (0, 21 * i, 8, 21);
        }
        return strip;
    }
}

TEST_F (MidiWheel, DrawnFrameFollowsThePosition)
{
    struct Case { int kind; float value; int frame; };
    const Case cases[] = {
        { TarvikMidiWheel::pitchWheel, -1.0f,  0 },
        { TarvikMidiWheel::pitchWheel,  0.0f, 20 },
        { TarvikMidiWheel::pitchWheel,  0.26f, 25 },
        { TarvikMidiWheel::pitchWheel,  1.0f, 40 },
        { TarvikMidiWheel::modWheel,    0.0f,  0 },
        { TarvikMidiWheel::modWheel,    0.5f, 20 },
        { TarvikMidiWheel::modWheel,    0.96f, 38 },
    };

    for (const auto& c : cases)
    {
        TarvikMidiWheel wheel (c.kind);
        wheel.setSize (60, 200);
        Access::setStrip (wheel, numberedStrip());
        wheel.setValue (c.value);
        // Pitch maps -1..1 and modulation 0..1 onto frames 0..40. Pitch 0.26 gives 0.63 * 40 =
        // 25.2, frame 25; modulation 0.96 gives 38.4, frame 38.
        EXPECT_EQ (wheel.frameIndex(), c.frame);

        const auto image = imageprobe::paint (wheel);
        const auto centre = wheel.wheelArea().getCentre().toInt();
        const auto pixel = image.getPixelAt (centre.x, centre.y);
        // Neighbouring frames differ by 6 in red. The tolerance of 0.2 frames allows about one
        // level of rounding in the drawing but no wrong frame.
        EXPECT_NEAR (pixel.getRed() / 6.0, c.frame, 0.2) << "kind " << c.kind << " value " << c.value;
    }
}

TEST_F (MidiWheel, WithoutTheStripAFlatWheelShowsTheAccentBarAtThePosition)
{
    TarvikMidiWheel wheel (TarvikMidiWheel::modWheel);
    wheel.setSize (60, 200);
    Access::setStrip (wheel, {});
    const auto area = wheel.wheelArea();
    const int x = juce::roundToInt (area.getCentreX());
    // The bar is drawn at 90 % opacity, so the expected colour is the accent mixed with the dark
    // wheel body beneath it.
    const auto accent = imageprobe::over (juce::Colour (0xff3eb8bc), 0.9f, juce::Colour (0xff12161d));

    wheel.setValue (1.0f);
    auto image = imageprobe::paint (wheel);
    EXPECT_TRUE (imageprobe::pixelNear (image, x, (int) (area.getY() + 12.0f), accent, 6));
    // The wide tolerance of 40 makes this check strict: the far end must be clearly different from
    // the accent, not just a little off.
    EXPECT_FALSE (imageprobe::pixelNear (image, x, (int) (area.getBottom() - 12.0f), accent, 40));

    wheel.setValue (0.0f);
    image = imageprobe::paint (wheel);
    EXPECT_TRUE (imageprobe::pixelNear (image, x, (int) (area.getBottom() - 12.0f), accent, 6));
}

TEST_F (MidiWheel, WheelsShareTheDecodedSkinSet)
{
    juce::SharedResourcePointer<SkinImages> held;
    // Read while a set is already held, so any increase below would come from a wheel decoding its
    // own.
    const int built = SkinImages::setsBuilt();

    TarvikMidiWheel pitch (TarvikMidiWheel::pitchWheel);
    TarvikMidiWheel mod (TarvikMidiWheel::modWheel);
    pitch.setSize (60, 200);
    imageprobe::paint (pitch);

    EXPECT_EQ (SkinImages::setsBuilt(), built);
    EXPECT_TRUE (held->images().wheelStrip.isValid());
}
