/*
 * Drives the EQ panel through its knobs, buttons, keys and graph, and checks what reaches the
 * processor's parameters, its undo history and the panel's callbacks. Most tests share a fixture
 * that owns the processor and a clock, builds panels on demand and records callback calls in
 * vectors that a test clears before it counts afresh. Changes are sent synchronously, so
 * parameters and graph can be read on the next line; only posted work, such as the pin report,
 * needs the message loop pumped. The stage shown, Pre or Post, decides which parameter set a
 * control writes, so several tests also check that the other set stays put. The last two tests
 * open real windows and return early without a display.
 */
#include "widgets/TrackEqPopoverComponent.h"

#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ProcessorTestAccess.h"
#include "widgets/EqGraphTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace eqpanel;

namespace
{
    // Handed to panels as their colour; the Pre stage shows it on the curve and on the band knobs.
    const juce::Colour accent (0xff3eb8bc);

    // One call of the pin callback. The member order matters, because the recording lambda fills
    // it by position.
    struct PinReport
    {
        bool pinned, overlay;
        juce::Point<int> position;
    };

    /** A processor with a hand-driven clock, and a panel whose callbacks are recorded. */
    class EqPopover : public ::testing::Test
    {
    protected:
        // Each panel's look holds the decoded skins; keeping them alive decodes them once.
        static void SetUpTestSuite() { skins = std::make_unique<juce::SharedResourcePointer<SkinImages>>(); }
        // Drops the suite's own reference to the skins, so they can be freed once no panel holds
        // them.
        static void TearDownTestSuite() { skins.reset(); }

        // The lambda reads the member at each call, so a test moves the processor's time simply by
        // changing it.
        void SetUp() override { processor.setMillisecondSource ([this] { return now; }); }

        static std::unique_ptr<juce::SharedResourcePointer<SkinImages>> skins;

        // The overlay flag comes before the pinned flag here, while the panel's constructor takes
        // pinned first. Without callbacks the four are set to null after construction, to test a
        // panel nobody listens to.
        std::unique_ptr<TrackEqPopoverComponent> makePanel (int track = 0, bool overlay = false, bool pinned = false,
                                                            bool withCallbacks = true)
        {
            auto panel = std::make_unique<TrackEqPopoverComponent> (
                processor, track, accent, pinned, overlay,
                [this] (bool p, bool o, juce::Point<int> at) { pins.push_back ({ p, o, at }); },
                [this] (bool o) { overlays.push_back (o); },
                [this] (bool redo) { undoCalls.push_back (redo); return true; },
                [this] { ++playbackCalls; return playbackResult; });

            // The commas join the four assignments into one statement, so the condition governs
            // them all without braces.
            if (! withCallbacks)
                panel->onPinToggled = nullptr, panel->onPostOverlayChanged = nullptr, panel->onUndoRedo = nullptr,
                panel->onTogglePlayback = nullptr;

            return panel;
        }

        // The id must exist in the value tree, since the result is dereferenced without a check.
        juce::RangedAudioParameter& parameter (int track, int index)
        {
            return *processor.getValueTreeState().getParameter (trackParameterId (track, index));
        }

        // Parameters store a normalised 0 to 1 value; this converts it back to plain units such as
        // Hz or dB, so it compares directly with a knob.
        float value (int track, int index)
        {
            auto& p = parameter (track, index);
            return p.convertFrom0to1 (p.getValue());
        }

        // Writes the parameter from outside the panel, in plain units, as the counterpart of the
        // reader above.
        void set (int track, int index, float plain) { setParameterValue (processor, trackParameterId (track, index), plain); }

        // Number of parameter gestures now open: 0 when idle, 1 during a knob drag, 2 while a node
        // moves frequency and gain together.
        int depth() const { return TarvikAudioProcessorTestAccess::gestureDepth (processor); }

        // A JUCE slider keeps its value text in a child label, which is found here by type. The
        // result is null if the slider has no text box.
        static juce::Label* textBox (juce::Slider& knob)
        {
            for (auto* child : knob.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        }

        TarvikAudioProcessor processor;
        // Milliseconds, standing still until a test adds to it.
        juce::uint32 now = 100000;
        std::vector<PinReport> pins;
        std::vector<bool> overlays;
        std::vector<bool> undoCalls;
        int playbackCalls = 0;
        // Read when the playback callback runs, so changing it also affects panels already built.
        bool playbackResult = true;
    };

    std::unique_ptr<juce::SharedResourcePointer<SkinImages>> EqPopover::skins;

    // One plain value for each knob, in knob order: low cut, low frequency and gain, mid
    // frequency, gain and Q, high frequency and gain, high cut.
    constexpr float testValues[knobCount] { 100.0f, 300.0f, 6.0f, 2000.0f, -5.0f, 3.0f, 5000.0f, 4.0f, 9000.0f };
}

//==============================================================================
TEST_F (EqPopover, ConstructionAndLayout)
{
    auto panel = makePanel();
    // The size follows from the rows: the knobs end at 10 + 8 * 80 + 88 = 738, plus a margin of 10
    // gives 748, and 252 + 96 = 348 plus 8 gives 356.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 748, 356));
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 33);
    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    EXPECT_FALSE (panel->isPostStage());

    auto& title = panel->getTitleLabel();
    EXPECT_EQ (title.getText(), "T1 EQ");
    EXPECT_EQ (title.getName(), "eqTitle");
    EXPECT_EQ (title.getComponentID(), "eqTitle");

    EXPECT_EQ (panel->getGraph().getBounds(), juce::Rectangle<int> (10, 38, 728, 190));

    const char* const captions[] { "LO CUT", "LO FREQ", "LO GAIN", "MID FREQ", "MID GAIN", "MID Q", "HI FREQ", "HI GAIN", "HI CUT" };

    for (int k = 0; k < knobCount; ++k)
    {
        // The last column is 8 pixels wider so that it ends at 738, level with the right edge of
        // the graph at 10 + 728.
        const int width = k == knobCount - 1 ? 88 : 80;
        EXPECT_EQ (panel->getCaption (k).getBounds(), juce::Rectangle<int> (10 + 80 * k, 236, width, 16)) << k;
        EXPECT_EQ (panel->getKnob (k).getBounds(), juce::Rectangle<int> (10 + 80 * k, 252, width, 96)) << k;
        EXPECT_EQ (panel->getCaption (k).getText(), captions[k]);

        // Gains run below and above zero, so they use the skin that fills from the middle.
        const bool bipolar = k == loGain || k == midGain || k == hiGain;
        EXPECT_EQ (panel->getKnob (k).getComponentID(), bipolar ? "fxBlackBipolar" : "fxBlack") << k;
        // Only the knobs take the panel's own look.
        EXPECT_EQ (&panel->getKnob (k).getLookAndFeel(), &panel->getKnobLookAndFeel()) << k;
        EXPECT_NE (&panel->getCaption (k).getLookAndFeel(), &panel->getKnobLookAndFeel()) << k;
    }

    // A group spans the knobs of one band, inset by 2 pixels at either side. The low band covers
    // columns 1 and 2, from 90 to 250, which leaves 92 to 248, a width of 156. The height is the
    // caption's 16 plus the knob's 96. The cut knobs belong to no group.
    EXPECT_EQ (panel->getGroupArea (0), juce::Rectangle<int> (92, 236, 156, 112));
    EXPECT_EQ (panel->getGroupArea (1), juce::Rectangle<int> (252, 236, 236, 112));
    EXPECT_EQ (panel->getGroupArea (2), juce::Rectangle<int> (492, 236, 156, 112));

    // Top row: from the left and from the right.
    EXPECT_EQ (panel->getPreButton().getBounds(), juce::Rectangle<int> (80, 9, 58, 22));
    EXPECT_EQ (panel->getPostButton().getBounds(), juce::Rectangle<int> (142, 9, 60, 22));
    // The right-hand buttons are packed leftwards from 736 with gaps of 4: Flat starts at 688, so
    // the active switch ends at 684.
    EXPECT_EQ (panel->getFlatButton().getBounds(), juce::Rectangle<int> (688, 9, 48, 22));
    EXPECT_EQ (panel->getActiveToggle().getBounds(), juce::Rectangle<int> (620, 9, 64, 22));
    EXPECT_EQ (panel->getPinButton().getBounds(), juce::Rectangle<int> (558, 9, 58, 22));
    EXPECT_EQ (panel->getPostFxButton().getBounds(), juce::Rectangle<int> (490, 9, 64, 22));

    EXPECT_EQ (panel->getPinButton().getButtonText(), "Pin");
    EXPECT_EQ (makePanel (0, false, true)->getPinButton().getButtonText(), "Pinned");
}

TEST_F (EqPopover, KnobsAndSwitchBindToTheShownStage)
{
    // The track asked for and the track bound are kept apart, because an index outside the range
    // is clamped for the parameters but not for the title.
    struct Case { int track; bool post; int boundTrack; const char* title; };
    const Case cases[] {
        { 0, false, 0, "T1 EQ" },
        { 1, true, 1, "T2 EQ" },
        { 7, true, 2, "T8 EQ" },   // out of range: bound to the last track, titled as given
        { -1, false, 0, "T0 EQ" },
    };

    for (const auto& c : cases)
    {
        // Brings back the defaults, so that values written by the previous case can't pass for
        // this one's.
        processor.resetToNewProject();
        auto panel = makePanel (c.track);
        EXPECT_EQ (panel->getTitleLabel().getText(), c.title);
        EXPECT_EQ (panel->getTrack(), c.boundTrack);
        if (c.post)
            panel->selectEqStage (true);

        for (int k = 0; k < knobCount; ++k)
        {
            // The synchronous notification makes the attachment write the parameter before the
            // next line reads it.
            panel->getKnob (k).setValue (testValues[k], juce::sendNotificationSync);
            EXPECT_NEAR (value (c.boundTrack, knobParameter (c.post, k)), testValues[k], 0.01f) << c.title << " knob " << k;
            // The same knob's parameter in the other stage must still hold its default.
            EXPECT_NEAR (value (c.boundTrack, knobParameter (! c.post, k)), flatValue (k), 0.01f) << c.title << " other stage " << k;
            // Low cut is set on the first pass, so from then on this also shows that moving other
            // knobs leaves it alone in the graph.
            EXPECT_EQ (panel->getGraph().getValues().loCut, panel->getKnob (loCut).getValue()) << "the graph follows";
        }

        panel->getActiveToggle().setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (value (c.boundTrack, activeParameter (c.post)), 0.0f) << c.title;
        // Both stages start switched on, so the one not shown must still read 1.
        EXPECT_EQ (value (c.boundTrack, activeParameter (! c.post)), 1.0f) << c.title;
        EXPECT_FALSE (panel->getGraph().getValues().active) << c.title;
    }
}

TEST_F (EqPopover, StageSelectionAndOverlaySequences)
{
    auto panel = makePanel();
    auto& graph = panel->getGraph();
    const auto postColour = juce::Colour (0xfff2aa5c);
    const auto cut = juce::Colour (0xffe3964a);
    // Looks the colour up at each call, so the same helper serves before and after a change of
    // stage.
    const auto fill = [&] (int k) { return panel->getKnob (k).findColour (juce::Slider::rotarySliderFillColourId); };

    EXPECT_EQ (graph.getCurveColour(), accent);
    EXPECT_EQ (fill (midGain), accent);
    // The cut knobs keep a colour of their own in either stage.
    EXPECT_EQ (fill (loCut), cut);
    EXPECT_EQ (fill (hiCut), cut);
    EXPECT_FALSE (graph.isPostOverlayOn());

    // Post with the overlay off switches it on, reported once.
    panel->selectEqStage (true);
    EXPECT_TRUE (panel->isPostStage());
    EXPECT_TRUE (panel->isPostOverlayOn());
    EXPECT_TRUE (graph.isPostOverlayOn());
    EXPECT_EQ (overlays, std::vector<bool> { true });
    EXPECT_EQ (graph.getCurveColour(), postColour);
    // Runs from the second knob to the last but one, which leaves out the two cuts checked below.
    for (int k = loFreq; k <= hiGain; ++k)
        EXPECT_EQ (fill (k), postColour) << k;
    EXPECT_EQ (fill (loCut), cut);
    EXPECT_EQ (fill (hiCut), cut);
    EXPECT_EQ (panel->getPostButton().findColour (juce::TextButton::buttonColourId), cut);
    EXPECT_EQ (panel->getPreButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff232a35));
    EXPECT_EQ (panel->getPostFxButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff6b4b24));

    // Pre leaves the overlay on; Post again reports nothing more.
    panel->selectEqStage (false);
    EXPECT_TRUE (panel->isPostOverlayOn());
    EXPECT_EQ (graph.getCurveColour(), accent);
    // The cast selects JUCE's 8-bit overload of withAlpha, where 0xd9 is 217 of 255, about 85
    // percent; the float overload expects 0 to 1.
    EXPECT_EQ (panel->getPreButton().findColour (juce::TextButton::buttonColourId), accent.withAlpha ((juce::uint8) 0xd9));
    panel->selectEqStage (true);
    EXPECT_EQ (overlays, std::vector<bool> { true });

    // The Post FX button toggles and reports each change.
    panel->getPostFxButton().onClick();
    EXPECT_FALSE (panel->isPostOverlayOn());
    EXPECT_FALSE (graph.isPostOverlayOn());
    EXPECT_EQ (panel->getPostFxButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff232a35));
    panel->getPostFxButton().onClick();
    // The first entry dates from choosing Post, the other two from the button going off and on.
    EXPECT_EQ (overlays, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (panel->getPostFxButton().getButtonText(), "Post FX");

    // A new panel starts on Pre and keeps the overlay it was given.
    auto next = makePanel (0, true);
    EXPECT_FALSE (next->isPostStage());
    EXPECT_TRUE (next->getGraph().isPostOverlayOn());
    // The new panel reports into the same vector, so the earlier entries have to go first.
    overlays.clear();
    next->selectEqStage (true);
    EXPECT_TRUE (overlays.empty()) << "already on";
}

TEST_F (EqPopover, FlatResetsOnlyTheShownStageInOneUndoStep)
{
    // Both stages get the same values, so a reset that reaches the wrong stage shows up.
    for (int k = 0; k < knobCount; ++k)
    {
        set (0, knobParameter (false, k), testValues[k]);
        set (0, knobParameter (true, k), testValues[k]);
    }
    // The switches are set to opposite states, so a reset that forced either value onto both would
    // be noticed.
    set (0, TrackParam::eqOn, 0.0f);
    set (0, TrackParam::postEqOn, 1.0f);
    // Has to follow the setup writes, or their undo steps would be counted with the one from Flat.
    processor.clearUndoHistory();

    auto panel = makePanel();
    panel->selectEqStage (true);
    panel->getFlatButton().onClick();

    for (int k = 0; k < knobCount; ++k)
    {
        EXPECT_NEAR (value (0, knobParameter (true, k)), flatValue (k), 0.01f) << k;
        EXPECT_NEAR (value (0, knobParameter (false, k)), testValues[k], 0.01f) << "Pre untouched " << k;
        EXPECT_NEAR (panel->getKnob (k).getValue(), flatValue (k), 0.01f) << k;
    }
    EXPECT_EQ (value (0, TrackParam::eqOn), 0.0f);
    EXPECT_EQ (value (0, TrackParam::postEqOn), 1.0f);
    // The graph shows the reset at once, with no timer tick in between.
    EXPECT_FLOAT_EQ (panel->getGraph().getValues().hiCut, 20000.0f);

    // Nine parameters were written, yet one undo has to bring them all back.
    ASSERT_EQ (processor.getUndoStack().size(), 1u);
    ASSERT_TRUE (processor.performUndo ([] (int) { return false; }));
    for (int k = 0; k < knobCount; ++k)
        EXPECT_NEAR (value (0, knobParameter (true, k)), testValues[k], 0.01f) << "undone " << k;
}

TEST_F (EqPopover, TypedAndShownValueTexts)
{
    auto panel = makePanel();

    // The text is what the user types, expected is the resulting plain value, and shown is how the
    // box rewrites it.
    struct Typed { int knob; const char* text; float expected; const char* shown; };
    // A "k" multiplies by 1000, so "2k" gives 2000. Numbers beyond a knob's range stop at its end:
    // 50 becomes 1200 for the high frequency, 900 becomes 400 for the low cut. For a cut, the end
    // of the range means off: 20 for the low one, 20000 for the high one, which an empty text also
    // selects.
    const Typed typed[] {
        { hiFreq, "2k", 2000.0f, "2.0 kHz" },
        { hiFreq, "50", 1200.0f, "1.2 kHz" },
        { hiFreq, "3.5 kHz", 3500.0f, "3.5 kHz" },
        { hiCut, "Bypass", 20000.0f, "Off" },
        { hiCut, "9k", 9000.0f, "9.0 kHz" },
        { hiCut, "", 20000.0f, "Off" },
        { hiCut, "800", 1500.0f, "1.5 kHz" },
        { loCut, "120", 120.0f, "120 Hz" },
        { loCut, "15", 20.0f, "Off" },
        { loCut, "OFF", 20.0f, "Off" },
        { loCut, "900", 400.0f, "400 Hz" },
        { midFreq, "900", 900.0f, "900 Hz" },
        { midGain, "-3.5", -3.5f, "-3.5 dB" },
    };

    for (const auto& t : typed)
    {
        auto& knob = panel->getKnob (t.knob);
        // Starts away from the expected value, so a text that was ignored can't pass. The mid gain
        // gets 2500 too, which the slider limits to its range.
        knob.setValue (t.knob == loCut ? 200.0 : (t.knob == hiCut ? 5000.0 : 2500.0), juce::sendNotificationSync);
        auto* box = textBox (knob);
        ASSERT_NE (box, nullptr);
        // Stands for the user finishing an edit: the label's change notification makes the slider
        // parse the text and then format its new value.
        box->setText (t.text, juce::sendNotificationSync);
        EXPECT_NEAR (knob.getValue(), t.expected, 0.01) << t.text;
        EXPECT_NEAR (value (0, knobParameter (false, t.knob)), t.expected, 0.01) << t.text;
        EXPECT_EQ (box->getText(), t.shown) << t.text;
    }

    // Texts that read as no number change nothing.
    for (int k : { loCut, hiFreq, hiCut, midGain })
        for (const char* text : { "nan", "inf", "-inf" })
        {
            auto& knob = panel->getKnob (k);
            const double before = knob.getValue();
            textBox (knob)->setText (text, juce::sendNotificationSync);
            // This would also catch a NaN that got through, since NaN never equals anything.
            EXPECT_EQ (knob.getValue(), before) << k << " " << text;
            EXPECT_TRUE (std::isfinite (value (0, knobParameter (false, k)))) << k << " " << text;
        }

    struct Shown { int knob; double value; const char* text; };
    // The texts on both sides of each limit: the low cut reads Off at 22 but not at 23, the high
    // cut from 19500 up. 19499 still shows a number, 19.499 rounded to 19.5 kHz. Formatting
    // doesn't move the knob.
    for (const auto& s : { Shown { loCut, 22, "Off" }, Shown { loCut, 23, "23 Hz" }, Shown { hiCut, 19500, "Off" },
                           Shown { hiCut, 19499, "19.5 kHz" }, Shown { hiCut, 1500, "1.5 kHz" }, Shown { hiFreq, 1200, "1.2 kHz" } })
        EXPECT_EQ (panel->getKnob (s.knob).getTextFromValue (s.value), s.text) << s.value;

    // The texts survive a change of stage (the attachments overwrite them).
    panel->selectEqStage (true);
    EXPECT_EQ (panel->getKnob (hiCut).getTextFromValue (19500), "Off");
    EXPECT_EQ (panel->getKnob (loCut).getTextFromValue (22), "Off");
    EXPECT_EQ (panel->getKnob (hiFreq).getTextFromValue (2800), "2.8 kHz");
}

TEST_F (EqPopover, Keys)
{
    // JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // The result is what keyPressed returns, true meaning the key was used up. The undo list holds
    // false for an undo and true for a redo.
    struct Case { const char* name; int key; int mods; bool callbacks; bool result; std::vector<bool> undo; int playback; };
    // Without callbacks the undo and redo keys are still used up, but Space is passed on. Letter
    // case makes no difference, and Space works with Ctrl held as well.
    const Case cases[] {
        { "Ctrl+Z", 'Z', ctrl, true, true, { false }, 0 },
        { "Ctrl+z", 'z', ctrl, true, true, { false }, 0 },
        { "Ctrl+Shift+Z", 'Z', ctrl | shift, true, true, { true }, 0 },
        { "Ctrl+Y", 'Y', ctrl, true, true, { true }, 0 },
        { "Ctrl+Shift+Y", 'Y', ctrl | shift, true, true, { true }, 0 },
        { "Z alone", 'Z', 0, true, false, {}, 0 },
        { "Ctrl+X", 'X', ctrl, true, false, {}, 0 },
        { "Space", juce::KeyPress::spaceKey, 0, true, true, {}, 1 },
        { "Ctrl+Space", juce::KeyPress::spaceKey, ctrl, true, true, {}, 1 },
        { "Ctrl+Z unset", 'Z', ctrl, false, true, {}, 0 },
        { "Ctrl+Y unset", 'Y', ctrl, false, true, {}, 0 },
        { "Space unset", juce::KeyPress::spaceKey, 0, false, false, {}, 0 },
    };

    for (const auto& c : cases)
    {
        // The recorders outlive each panel, so they are emptied for every case.
        undoCalls.clear();
        playbackCalls = 0;
        auto panel = makePanel (0, false, false, c.callbacks);
        EXPECT_EQ (panel->keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.result) << c.name;
        EXPECT_EQ (undoCalls, c.undo) << c.name;
        EXPECT_EQ (playbackCalls, c.playback) << c.name;
    }

    // Space hands back the playback callback's answer.
    playbackResult = false;
    EXPECT_FALSE (makePanel()->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (EqPopover, UndoKeyRefreshesTheGraph)
{
    auto panel = makePanel();
    // Stands in for a real undo by changing a parameter behind the panel's back.
    panel->onUndoRedo = [this] (bool) { set (0, TrackParam::eqMid, 7.5f); return true; };
    panel->keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0));
    // No timer tick or message pump comes before this, so the key handler itself must refresh the
    // graph.
    EXPECT_FLOAT_EQ (panel->getGraph().getValues().midGain, 7.5f);
}

TEST_F (EqPopover, NodeDragsWriteTheShownStageAsOneGesture)
{
    auto panel = makePanel();
    panel->selectEqStage (true);
    auto& graph = panel->getGraph();
    // Sends mouse events straight to the graph, in its own coordinates.
    ComponentEvents events (graph);
    processor.clearUndoHistory();

    // Must match the graph's size in the panel, or the computed node positions would miss the
    // nodes.
    const auto plot = eqgraph::Plot::forSize (728, 190);
    const auto low = eqgraph::nodePositions (plot, graph.getValues())[eqgraph::lowNode];

    events.press (low.x, low.y);
    // One node controls two parameters, and the press opens a gesture on both before anything
    // moves.
    EXPECT_EQ (depth(), 2) << "the low frequency and the low gain";
    // The target is worked out from values, 400 Hz and 9 dB, so the parameters can be checked
    // against the same numbers.
    events.dragTo (plot.frequencyToX (400.0f), plot.gainToY (9.0f));
    EXPECT_NEAR (value (0, TrackParam::postEqLowHz), 400.0f, 1.0f);
    EXPECT_NEAR (value (0, TrackParam::postEqLow), 9.0f, 0.06f);
    EXPECT_NEAR (value (0, TrackParam::eqLowHz), 160.0f, 0.01f) << "Pre untouched";
    EXPECT_NEAR (graph.getValues().loFreq, 400.0f, 1.0f) << "the graph shows the knobs' values";
    events.release (plot.frequencyToX (400.0f), plot.gainToY (9.0f));
    EXPECT_EQ (depth(), 0);
    // Two gestures that ran together count as one undo step, and the single undo below restores
    // both values.
    EXPECT_EQ (processor.getUndoStack().size(), 1u);

    ASSERT_TRUE (processor.performUndo ([] (int) { return false; }));
    EXPECT_NEAR (value (0, TrackParam::postEqLowHz), 160.0f, 0.5f);
    EXPECT_NEAR (value (0, TrackParam::postEqLow), 0.0f, 0.01f);

    // Indices outside the knobs are ignored.
    graph.onNodeDragged (9, 5.0f, -1);
    graph.onNodeDragged (-1, 5.0f, -1);
    EXPECT_EQ (depth(), 0);
}

TEST_F (EqPopover, DestroyedMidDragLeavesNoGestureOpen)
{
    processor.clearUndoHistory();

    // A knob drag.
    {
        // The panel lives only in this block and no release is sent, so its destructor has to
        // close the gesture.
        auto panel = makePanel();
        auto& knob = panel->getKnob (midGain);
        ComponentEvents events (knob);
        events.press (40.0f, 40.0f);
        events.dragTo (40.0f, 10.0f);
        ASSERT_EQ (depth(), 1);
        // Shows that the drag really changed something, and so that there was a live gesture to
        // clean up.
        EXPECT_NE (value (0, TrackParam::eqMid), 0.0f);
    }
    EXPECT_EQ (depth(), 0);

    // A node drag.
    {
        auto panel = makePanel();
        panel->selectEqStage (true);
        ComponentEvents events (panel->getGraph());
        const auto mid = eqgraph::nodePositions (eqgraph::Plot::forSize (728, 190), panel->getGraph().getValues())[eqgraph::midNode];
        events.press (mid.x, mid.y);
        events.dragTo (mid.x + 30.0f, mid.y - 30.0f);
        ASSERT_EQ (depth(), 2) << "frequency and gain";
    }
    EXPECT_EQ (depth(), 0);

    // Later gestures reach the undo history again.
    now += 400;
    // The cut-off drags may have left steps of their own, so the check is on the increase and not
    // on a total.
    const auto before = processor.getUndoStack().size();
    auto panel = makePanel();
    auto& knob = panel->getKnob (hiGain);
    ComponentEvents events (knob);
    events.press (40.0f, 40.0f);
    events.dragTo (40.0f, 70.0f);
    events.release (40.0f, 70.0f);
    EXPECT_EQ (depth(), 0);
    EXPECT_EQ (processor.getUndoStack().size(), before + 1);
}

TEST_F (EqPopover, StageChangeMidDragEndsTheGesture)
{
    auto panel = makePanel();
    ComponentEvents events (panel->getKnob (loGain));
    events.press (40.0f, 40.0f);
    events.dragTo (40.0f, 20.0f);
    ASSERT_EQ (depth(), 1);
    // The mouse button is still down here. The knob is about to be bound to another parameter, so
    // the gesture on the old one must end first.
    panel->selectEqStage (true);
    EXPECT_EQ (depth(), 0);
}

TEST_F (EqPopover, PinPostsTheToggledStateAndChangesNothingElse)
{
    for (bool pinned : { false, true })
    {
        pins.clear();
        // The overlay is given the same state as the pin, so the report shows one value flipped
        // and the other passed on as it was.
        auto panel = makePanel (0, pinned, pinned);
        panel->setTopLeftPosition (0, 0);
        panel->getPinButton().onClick();
        EXPECT_TRUE (pins.empty()) << "posted, not called";
        // Runs the message loop, which delivers the posted report.
        pumpMessages();
        ASSERT_EQ (pins.size(), 1u);
        EXPECT_EQ (pins[0].pinned, ! pinned);
        EXPECT_EQ (pins[0].overlay, pinned);
        EXPECT_EQ (pins[0].position, panel->getScreenPosition());
        // The panel only asks for the change; its own pinned state stays as it was built.
        EXPECT_EQ (panel->isPinned(), pinned);
    }

    auto unset = makePanel (0, false, false, false);
    unset->getPinButton().onClick();
    pumpMessages();
    // The one entry is left from the last pass of the loop; a click without a callback adds
    // nothing.
    EXPECT_TRUE (pins.size() == 1u);
}

TEST_F (EqPopover, TimerFollowsParametersAndAnalyses)
{
    auto panel = makePanel();
    std::vector<bool> reads;
    // Replaces the audio feed with 4096 samples of silence and notes which stage was asked for.
    TrackEqGraphCanvasTestAccess::setScopeSource (panel->getGraph(), [&reads] (int, bool post, float* out)
    {
        reads.push_back (post);
        std::fill (out, out + 4096, 0.0f);
    });

    set (0, TrackParam::eqHighHz, 6000.0f);
    // Called directly, so the test needn't wait for the 33 ms timer. The parameter was changed
    // from outside, and this tick carries it to the graph.
    panel->timerCallback();
    EXPECT_FLOAT_EQ (panel->getGraph().getValues().hiFreq, 6000.0f);
    // With the overlay off, only the Pre signal is fetched.
    EXPECT_EQ (reads, std::vector<bool> { false });

    panel->getPostFxButton().onClick();
    panel->timerCallback();
    // The second tick adds two reads, Pre and then Post, because the overlay is now on.
    EXPECT_EQ (reads, (std::vector<bool> { false, false, true }));
}

//==============================================================================
// Real windows: keyboard focus and the call-out box.

TEST (EqPopoverDesktop, KeysGoToAKnobTextBeingEdited)
{
    if (! requireDisplay())
        return;

    TarvikAudioProcessor processor;
    std::vector<bool> undo;
    auto panel = std::make_unique<TrackEqPopoverComponent> (processor, 0, accent, false, false, nullptr, nullptr,
                                                            [&undo] (bool redo) { undo.push_back (redo); return true; },
                                                            nullptr);
    // Keyboard focus needs a real window, so the panel becomes one of its own.
    panel->addToDesktop (0);
    panel->setVisible (true);
    pumpMessages (30);

    auto& knob = panel->getKnob (midFreq);
    knob.showTextBox();
    pumpMessages (30);
    // Stops the test unless a text editor really has the focus, since the checks below depend on
    // it.
    ASSERT_NE (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);

    // This key would return true with no text being edited, even without a callback; here the
    // panel leaves it to the editor.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (undo.empty());

    // Passing true discards the edit, so closing the editor changes no value.
    knob.hideTextBox (true);
    panel->removeFromDesktop();
}

TEST (EqPopoverDesktop, PinDismissesItsCallOutBox)
{
    if (! requireDisplay())
        return;

    TarvikAudioProcessor processor;
    int pinCalls = 0;
    auto content = std::make_unique<TrackEqPopoverComponent> (processor, 0, accent, false, false,
                                                              [&pinCalls] (bool, bool, juce::Point<int>) { ++pinCalls; },
                                                              nullptr, nullptr, nullptr);
    // Taken before the move hands the panel to the box. It may be used only while the box exists.
    auto* panel = content.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 300, 40, 20 }, nullptr);
    // The box deletes itself when dismissed, and a SafePointer then turns null, so its end can be
    // checked without touching freed memory.
    juce::Component::SafePointer<juce::CallOutBox> shownBox (&box);
    pumpMessages (30);
    ASSERT_NE (shownBox, nullptr);

    panel->getPinButton().onClick();
    // Gives the box time to close and delete itself, and lets the posted pin report arrive.
    pumpMessages (50);
    EXPECT_EQ (shownBox, nullptr);
    EXPECT_EQ (pinCalls, 1);
}
