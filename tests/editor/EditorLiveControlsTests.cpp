// The wheels' live events and option menus, the Syl/Ah switch and the Keys
// toggle of the on-screen keyboard panel.

#include "editor/EditorFixture.h"
#include "support/ProcessorTestAccess.h"

#include <array>

// Calls the controls' callbacks directly instead of sending mouse events, then reads what reached
// the processor: the live queue, the parameters, the undo stack and the stored view state. Slides
// of the keyboard panel advance when a test calls timerCallback itself.
class EditorLiveControls : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditor();
        // Comes last, so that events queued while the editor opens can't be counted by a test that
        // expects exactly one.
        drain();
    }

    std::vector<LiveMidiEvent> drain()
    {
        // One call takes at most 256 events. n is the number of slots filled, and the unused rest
        // of the array is left out of the result.
        std::array<LiveMidiEvent, 256> events {};
        const int n = TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, events.data(), (int) events.size());
        return { events.begin(), events.begin() + n };
    }

    /** Runs one undo step that holds no roll step. */
    bool undoOnce() { return processor->performUndo ([] (int) { return false; }); }

    void clickKeys()
    {
        // The state is flipped without a notification and the handler then called by hand, so
        // onClick runs once and already sees the new state, as after a real click.
        auto& keys = access->keysToggle();
        keys.setToggleState (! keys.getToggleState(), juce::dontSendNotification);
        keys.onClick();
    }
};

//==============================================================================
TEST_F (EditorLiveControls, AWheelMovePutsOneEventInTheLiveQueue)
{
    struct Case { bool pitch; float value; std::uint8_t kind; int expected; };

    // Pitch fits 8192 + value * 8191, so full down is 1 and not 0, and rest is the centre 8192.
    // Modulation fits value * 127, where 0.5 gives 63.5 and ends as 64.
    for (const auto& c : { Case { true, 1.0f, LiveMidiEvent::pitchWheel, 16383 },
                           Case { true, -1.0f, LiveMidiEvent::pitchWheel, 1 },
                           Case { true, 0.0f, LiveMidiEvent::pitchWheel, 8192 },
                           Case { false, 0.5f, LiveMidiEvent::modWheel, 64 },
                           Case { false, 1.0f, LiveMidiEvent::modWheel, 127 } })
    {
        auto& wheel = c.pitch ? access->pitchWheel() : access->modWheel();
        wheel.onValueChange (c.value);

        const auto events = drain();
        // Has to stop the test on failure, because the next lines index the first event.
        ASSERT_EQ (events.size(), 1u) << c.value;
        EXPECT_EQ (events[0].kind, c.kind) << c.value;
        EXPECT_EQ (events[0].value, c.expected) << c.value;
    }
}

TEST_F (EditorLiveControls, AFullLiveQueueDropsTheWheelEvent)
{
    // More keys than the queue has room for, so the wheel move that follows finds no free slot.
    // Draining then frees the queue for the second move.
    for (int i = 0; i < 200; ++i)
        processor->queueLiveKey (true, 60, 0.5f);

    access->modWheel().onValueChange (0.75f);

    for (const auto& e : drain())
        EXPECT_EQ (e.kind, LiveMidiEvent::noteOn);

    // Room again: the next move gets through.
    access->modWheel().onValueChange (0.75f);
    EXPECT_EQ (drain().size(), 1u);
}

TEST_F (EditorLiveControls, AWheelOptionIsOneUndoStepAndTheSelectedOneNone)
{
    struct Case { bool pitch; int id; const char* parameter; float start; float expected; };

    // Each start differs from the expected value, so the first choice is a real change. Mod
    // targets outside 0 to 3 are pulled to the nearer end: 9 gives 3 and -4 gives 0.
    for (const auto& c : { Case { true, 24, "bendRange", 2.0f, 24.0f },
                           Case { true, 2, "bendRange", 12.0f, 2.0f },
                           Case { false, 3, "modWheelTarget", 0.0f, 3.0f },
                           Case { false, 9, "modWheelTarget", 1.0f, 3.0f },
                           Case { false, -4, "modWheelTarget", 2.0f, 0.0f } })
    {
        setParameter (c.parameter, c.start);
        const float before = parameterValue (c.parameter);
        ASSERT_EQ (before, c.start) << c.parameter << " " << c.id;

        auto& wheel = c.pitch ? access->pitchWheel() : access->modWheel();
        // Counted after setParameter, so a step recorded by the setup would not be taken for the
        // menu's.
        const auto steps = processor->getUndoStack().size();
        wheel.onOptionChosen (c.id);
        EXPECT_EQ (parameterValue (c.parameter), c.expected) << c.id;
        EXPECT_EQ (processor->getUndoStack().size(), steps + 1) << c.id;

        // Choosing it again opens and closes a transaction that records nothing.
        wheel.onOptionChosen (c.id);
        EXPECT_EQ (processor->getUndoStack().size(), steps + 1) << c.id;

        // A single undo must reach the start value, which also shows that the repeated choice left
        // no empty step on top.
        ASSERT_TRUE (undoOnce()) << c.id;
        EXPECT_EQ (parameterValue (c.parameter), before) << c.id;
    }
}

TEST_F (EditorLiveControls, TheLiveSwitchSetsTheLiveKeysMode)
{
    // Goes back to true at the end, so both directions of the change are covered.
    for (const bool ah : { true, false, true })
    {
        access->liveModeSwitch().onModeChanged (ah);
        EXPECT_EQ (processor->isLiveKeysAhMode(), ah);
    }
}

TEST_F (EditorLiveControls, KeysOpensThePanelAtOnceAndStoresTheChoiceWithTheProject)
{
    ASSERT_FALSE (access->keyboardShown());
    clickKeys();

    EXPECT_TRUE (access->keyboardShown());
    EXPECT_TRUE (processor->getPianoRollViewState().showTestKeyboard);
    EXPECT_EQ (access->keyboardPanelTarget(), 82.0f);
    EXPECT_TRUE (access->keyboard().isVisible());
    // 16 ms is the interval while the panel slides; the quick on and off test waits for 33 ms as
    // the sign of rest.
    EXPECT_EQ (access->timerInterval(), 16);

    // Both panel states fit while it slides.
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 1336);
    EXPECT_EQ (limits->getMaximumWidth(), 2400);
    EXPECT_EQ (limits->getMinimumHeight(), 720);
    // 1600 for the closed state plus the panel's 82.
    EXPECT_EQ (limits->getMaximumHeight(), 1682);

}

TEST_F (EditorLiveControls, KeysOnAndOffQuicklyEndsWithThePanelHidden)
{
    // Shut before the first slide step, and after a few steps of opening.
    for (const int ticksOpen : { 0, 2 })
    {
        // The editor is shared by both passes, so the second also relies on the first having left
        // the panel fully closed.
        clickKeys();

        for (int i = 0; i < ticksOpen; ++i)
            editor->timerCallback();

        clickKeys();
        EXPECT_FALSE (access->keyboardShown()) << ticksOpen;
        EXPECT_FALSE (processor->getPianoRollViewState().showTestKeyboard) << ticksOpen;
        EXPECT_EQ (access->keyboardPanelTarget(), 0.0f) << ticksOpen;

        // Stops once the timer is back at its resting interval. The limit of 40 ticks turns a
        // slide that doesn't end into a failed check below instead of a hang.
        for (int i = 0; i < 40 && access->timerInterval() != 33; ++i)
            editor->timerCallback();

        EXPECT_EQ (access->timerInterval(), 33) << ticksOpen;
        EXPECT_FALSE (access->keyboard().isVisible()) << ticksOpen;
        EXPECT_EQ (access->keyboardPanelHeight(), 0.0f) << ticksOpen;
        EXPECT_EQ (editor->getHeight(), access->baseHeight()) << ticksOpen;
        EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1600) << ticksOpen;
    }
}

TEST_F (EditorLiveControls, AReopenedEditorShowsTheOpenedPanelWithoutSliding)
{
    // The editor is closed before the test has run any slide step, so the full height seen after
    // reopening comes from the stored choice and not from an animation that had finished.
    clickKeys();
    closeEditor();
    openEditor();

    EXPECT_TRUE (access->keyboardShown());
    EXPECT_TRUE (access->keysToggle().getToggleState());
    EXPECT_EQ (access->keyboardPanelHeight(), 82.0f);
    EXPECT_EQ (access->keyboardPanelTarget(), 82.0f);
    EXPECT_TRUE (access->keyboard().isVisible());
    EXPECT_EQ (editor->getHeight(), access->baseHeight() + 82);
}
