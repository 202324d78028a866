/*
 * Checks the processor's undo and redo stacks through parameter gestures, piano roll markers and
 * transactions. Each test starts on a fresh processor whose millisecond source is a plain counter,
 * so the test sets the time between two gestures without waiting. A gesture's start normally
 * pushes a snapshot of the parameter values, and its end takes that entry off again if nothing
 * changed. Undoing moves a step over to the redo stack, and a new step empties that stack. Markers
 * carry a pattern number and are carried out by the callback given to the undo or redo call.
 */
#include "model/TarvikAudioProcessor.h"

#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
    class UndoTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = std::make_unique<TarvikAudioProcessor>();
            // The lambda reads the member at call time, so adding to clock moves the processor's
            // time at once.
            processor->setMillisecondSource ([this] { return clock; });
        }

        juce::RangedAudioParameter& param (const char* id)
        {
            return *processor->getValueTreeState().getParameter (id);
        }

        // getValue() is normalised to 0..1; converting back lets the tests compare in the
        // parameter's own units, such as 130 for "bpm".
        float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

        void set (const char* id, float value)
        {
            // Takes plain units and sends no gesture of its own, so the caller decides whether the
            // change falls inside one.
            param (id).setValueNotifyingHost (param (id).convertTo0to1 (value));
        }

        // A mouse turn: gesture start, the value change, gesture end.
        void turn (const char* id, float value)
        {
            param (id).beginChangeGesture();
            set (id, value);
            param (id).endChangeGesture();
        }

        std::size_t undoSize() { return processor->getUndoStack().size(); }
        std::size_t redoSize() { return processor->getRedoStack().size(); }

        std::unique_ptr<TarvikAudioProcessor> processor;
        juce::uint32 clock = 100000;
    };
}

TEST_F (UndoTest, KnobTurnsRecordOneSnapshotOfTheValuesBefore)
{
    turn ("bpm", 130.0f);
    ASSERT_EQ (undoSize(), 1u);

    EXPECT_TRUE (processor->performUndo (nullptr));
    EXPECT_FLOAT_EQ (plain ("bpm"), 120.0f);
    EXPECT_EQ (redoSize(), 1u);

    EXPECT_TRUE (processor->performRedo (nullptr));
    EXPECT_FLOAT_EQ (plain ("bpm"), 130.0f);
}

TEST_F (UndoTest, ATurnBackToTheStartLeavesNothing)
{
    param ("bpm").beginChangeGesture();
    set ("bpm", 150.0f);
    set ("bpm", 120.0f);
    param ("bpm").endChangeGesture();

    // The entry pushed at the gesture's start equals the values at its end, so it is taken off
    // again; the detour over 150 does not count.
    EXPECT_EQ (undoSize(), 0u);
    EXPECT_FALSE (processor->canUndo (false));
    EXPECT_TRUE (processor->canUndo (true));
}

TEST_F (UndoTest, QuickSuccessiveTurnsJoinOneSnapshot)
{
    struct Case { juce::uint32 gapMs; std::size_t entries; };

    // The limit lies between 349 and 350 ms: a turn 349 ms after the last one joins its snapshot,
    // one at 350 ms starts a second.
    for (const auto& c : { Case { 200, 1 }, Case { 349, 1 }, Case { 350, 2 }, Case { 400, 2 } })
    {
        SCOPED_TRACE (c.gapMs);
        // A new processor for each case, since entries and values left by the case before would
        // upset the counts.
        SetUp();
        turn ("bpm", 130.0f);
        clock += c.gapMs;
        turn ("track1Pan", 0.5f);
        EXPECT_EQ (undoSize(), c.entries);

        // One undo always reverts at least the second turn.
        processor->performUndo (nullptr);
        EXPECT_FLOAT_EQ (plain ("track1Pan"), 0.0f);
        EXPECT_FLOAT_EQ (plain ("bpm"), c.entries == 1 ? 120.0f : 130.0f);
    }
}

TEST_F (UndoTest, AMarkerOrSomethingToRedoEndsTheJoiningRun)
{
    turn ("bpm", 130.0f);
    processor->pushPatternEditUndoMarker (3);
    clock += 10;
    turn ("bpm", 140.0f);
    // Ten milliseconds is well inside the joining time, but the newest entry is a marker, so the
    // second turn pushes its own: snapshot, marker, snapshot.
    EXPECT_EQ (undoSize(), 3u);
}

TEST_F (UndoTest, StacksKeepTheNewestEighty)
{
    for (int i = 0; i < 81; ++i)
        processor->pushPatternEditUndoMarker (i % 12);

    ASSERT_EQ (undoSize(), 80u);
    EXPECT_EQ (processor->getUndoStack().front().pattern, 1); // the first (pattern 0) was dropped
    // The 81 pushes leave the entries for i = 1 to 80, so the newest holds 80 % 12 = 8.
    EXPECT_EQ (processor->getUndoStack().back().pattern, 80 % 12);

    processor->pushPatternEditUndoMarker (-5);
    processor->pushPatternEditUndoMarker (40);
    // Pattern numbers are clamped to 0..11: -5 becomes 0 and 40 becomes 11. The stack stays at 80
    // entries, so these two sit at 78 and 79.
    EXPECT_EQ (processor->getUndoStack()[78].pattern, 0);
    EXPECT_EQ (processor->getUndoStack()[79].pattern, 11);
}

TEST_F (UndoTest, TransactionsNestAndDropWhenNothingChanged)
{
    {
        TarvikAudioProcessor::UndoTransaction outer (*processor);
        {
            TarvikAudioProcessor::UndoTransaction inner (*processor);
            turn ("bpm", 100.0f); // gestures inside record nothing
            set ("track2Pan", -0.5f);
        }
        // The one entry belongs to the outer transaction and is on the stack while that is still
        // open; the inner one adds none.
        EXPECT_EQ (undoSize(), 1u);
        set ("metroVol", 0.1f);
    }

    ASSERT_EQ (undoSize(), 1u);
    processor->performUndo (nullptr);
    EXPECT_FLOAT_EQ (plain ("bpm"), 120.0f);
    EXPECT_FLOAT_EQ (plain ("track2Pan"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("metroVol"), 0.7f);

    processor->clearUndoHistory();
    {
        TarvikAudioProcessor::UndoTransaction unchanged (*processor);
    }
    EXPECT_EQ (undoSize(), 0u);
}

TEST_F (UndoTest, ATransactionDuringAGestureStillSnapshots)
{
    param ("bpm").beginChangeGesture();
    // The snapshot is pushed at the gesture's start, before any value has moved.
    EXPECT_EQ (undoSize(), 1u);
    {
        TarvikAudioProcessor::UndoTransaction t (*processor);
        set ("track1Width", 1.0f);
    }
    EXPECT_EQ (undoSize(), 2u);
    // The gesture's end compares with the newest entry, the transaction's, which
    // changed something: both steps stay.
    param ("bpm").endChangeGesture();
    EXPECT_EQ (undoSize(), 2u);
}

TEST_F (UndoTest, ClearingTheHistoryMidGestureLeavesNoDepthBehind)
{
    using Access = TarvikAudioProcessorTestAccess;
    param ("bpm").beginChangeGesture();
    param ("track1Pan").beginChangeGesture();
    EXPECT_EQ (Access::gestureDepth (*processor), 2);
    param ("track1Pan").endChangeGesture();
    EXPECT_EQ (Access::gestureDepth (*processor), 1);

    // A project load while a knob is held: the late gesture end must not
    // leave later turns joined to a gesture that no longer exists.
    processor->clearUndoHistory();
    EXPECT_EQ (Access::gestureDepth (*processor), 0);
    param ("bpm").endChangeGesture();
    // An end without a matching start leaves the depth at 0 instead of taking it to -1.
    EXPECT_EQ (Access::gestureDepth (*processor), 0);

    clock += 1000;
    turn ("bpm", 150.0f);
    EXPECT_EQ (undoSize(), 1u);
    EXPECT_EQ (Access::gestureDepth (*processor), 0);
}

TEST_F (UndoTest, UndoSkipsSnapshotsEqualToThePresent)
{
    turn ("bpm", 130.0f);
    processor->pushParameterUndoSnapshot(); // equals the present values

    EXPECT_TRUE (processor->performUndo (nullptr));
    EXPECT_FLOAT_EQ (plain ("bpm"), 120.0f);
    // The equal entry is dropped without counting as the step, and the same call goes on to the
    // older one, so both have left the stack.
    EXPECT_EQ (undoSize(), 0u);
}

TEST_F (UndoTest, MarkersGoToThePianoRollAndEmptyStacksAskItToo)
{
    std::vector<int> asked;
    bool answer = true;
    // Captures by reference: setting answer later changes the reply, and asked lists the patterns
    // in call order.
    auto step = [&] (int pattern) { asked.push_back (pattern); return answer; };

    processor->pushPatternEditUndoMarker (4);
    EXPECT_TRUE (processor->performUndo (step));
    ASSERT_EQ (redoSize(), 1u);
    EXPECT_EQ (processor->getRedoStack().back().pattern, 4);

    EXPECT_TRUE (processor->performRedo (step));
    EXPECT_EQ (undoSize(), 1u);

    // A marker the roll cannot honour is dropped and the next entry is tried.
    turn ("bpm", 90.0f);
    processor->pushPatternEditUndoMarker (7);
    answer = false;
    EXPECT_TRUE (processor->performUndo (step));
    EXPECT_FLOAT_EQ (plain ("bpm"), 120.0f);

    // Empty: the roll's own answer for -1, or false without a callback.
    processor->clearUndoHistory();
    asked.clear();
    EXPECT_FALSE (processor->performUndo (step));
    EXPECT_EQ (asked, std::vector<int> { -1 });
    answer = true;
    EXPECT_TRUE (processor->performUndo (step));
    EXPECT_FALSE (processor->performUndo (nullptr));
}

TEST_F (UndoTest, NewStepsEmptyTheRedoStack)
{
    turn ("bpm", 130.0f);
    // Past the joining time, so the two turns give two entries to undo.
    clock += 1000;
    turn ("bpm", 140.0f);
    processor->performUndo (nullptr);
    processor->performUndo (nullptr);
    ASSERT_EQ (redoSize(), 2u);

    EXPECT_TRUE (processor->performRedo (nullptr));
    EXPECT_TRUE (processor->performRedo (nullptr));
    EXPECT_FLOAT_EQ (plain ("bpm"), 140.0f);

    processor->performUndo (nullptr);
    processor->pushPatternEditUndoMarker (0);
    EXPECT_EQ (redoSize(), 0u);

    processor->performUndo ([] (int) { return true; });
    // The accepted marker moves to the redo stack, which gives the snapshot push below something
    // to empty.
    EXPECT_EQ (redoSize(), 1u);
    processor->pushParameterUndoSnapshot();
    EXPECT_EQ (redoSize(), 0u);
}

TEST_F (UndoTest, RemovingPianoRollStepsKeepsSnapshotsInOrder)
{
    processor->pushPatternEditUndoMarker (1);
    turn ("bpm", 130.0f);
    processor->pushPatternEditUndoMarker (2);
    clock += 1000;
    turn ("bpm", 150.0f);

    auto& stack = processor->getUndoStack();
    TarvikAudioProcessor::removePatternEditUndoEntries (stack);
    ASSERT_EQ (stack.size(), 2u);
    EXPECT_EQ (stack[0].kind, UndoEntry::parameterSnapshot);
    EXPECT_EQ (stack[1].kind, UndoEntry::parameterSnapshot);
    // The second turn's snapshot holds the values from before it, so "bpm" is still 130 there,
    // stored normalised.
    EXPECT_NEAR (stack[1].values[(size_t) 219], param ("bpm").convertTo0to1 (130.0f), 1e-6f);
}

TEST_F (UndoTest, GesturesOffTheMessageThreadAreIgnored)
{
    std::thread other ([this] { turn ("bpm", 130.0f); });
    // Joined before the stack is read, so both threads cannot touch it at the same time.
    other.join();
    EXPECT_EQ (undoSize(), 0u);
}

TEST_F (UndoTest, ApplyOverTheCommonLengthOnly)
{
    auto values = processor->captureParameterValues();
    ASSERT_EQ (values.size(), 230u);
    // Cuts off the last ten of the 230 values; back() is then index 219.
    values.resize (220);
    values.back() = param ("bpm").convertTo0to1 (200.0f); // entry 220 is "bpm"
    processor->applyParameterValues (values);
    EXPECT_NEAR (plain ("bpm"), 200.0f, 0.05f);

    // Longer than the parameter list: the 170 values past index 229 have no parameter to go to.
    values.resize (400, 1.0f);
    processor->applyParameterValues (values);
    EXPECT_NEAR (plain ("bpm"), 200.0f, 0.05f);
}
