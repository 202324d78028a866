// The editor's global undo and redo walk parameter snapshots and piano-roll
// markers in one order; the stand-in editor switches to a marker's pattern and
// hands the step to the roll.

#include "pianoroll/RollFixture.h"

#include <cstring>

namespace
{
    // Reads the parameter back in its own range: getValue() is normalised to 0..1, so without
    // convertFrom0to1 a tempo could not be compared with 120 or 150.
    float plainValue (TarvikAudioProcessor& processor, const char* id)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** A parameter change as an editor command makes it: one transaction. */
    void changeParameter (TarvikAudioProcessor& processor, const char* id, float value)
    {
        // The transaction must be open before the value changes. It ends with the function's
        // scope, and the tests count one undo entry for each such call.
        TarvikAudioProcessor::UndoTransaction transaction (processor);
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

class GlobalUndo : public RollFixture
{
protected:
    bool globalUndo() { return roll->onUndoRequest(); }
    bool globalRedo() { return roll->onRedoRequest(); }

    /** A drag that moved the scale root, pushed as a gesture pushes: no global marker. */
    void dragEdit (int root)
    {
        // The snapshot has to be taken before scRoot changes, as it holds the root that undo
        // returns to. pushDragSnapshot() then adds it to the roll's own undo list, and
        // commitNotes() passes the working song to the processor, where currentRoot() reads it.
        access->dragSnapshot = roll->captureSnapshot();
        access->dragSnapshotPending = true;
        roll->workingSong.scRoot = root;
        access->pushDragSnapshot();
        roll->commitNotes();
    }

    int currentRoot() const { return processor->getCurrentPatternSong().scRoot; }
};

// Leaves two entries, the roll's marker for root 3 below the tempo's snapshot. Undo takes the
// tempo back to 120 while the root stays 3, and the next undo restores the root. Redo runs the
// other way, root first and then 150.
TEST_F (GlobalUndo, AParameterSnapshotOnTopIsUndoneBeforeTheRollsStep)
{
    const int root = currentRoot();
    roll->setScale (3, 0);
    changeParameter (*processor, "bpm", 150.0f);
    ASSERT_EQ (processor->getUndoStack().size(), 2u);

    ASSERT_TRUE (globalUndo());
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 120.0f);
    EXPECT_EQ (currentRoot(), 3);

    ASSERT_TRUE (globalUndo());
    EXPECT_EQ (currentRoot(), root);
    EXPECT_EQ (roll->workingSong.scRoot, root);

    ASSERT_TRUE (globalRedo());
    EXPECT_EQ (currentRoot(), 3);
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 120.0f);

    ASSERT_TRUE (globalRedo());
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 150.0f);
    EXPECT_FALSE (globalRedo());
}

TEST_F (GlobalUndo, AMarkerOfAnotherPatternSwitchesThereForUndoAndRedo)
{
    processor->setCurrentPattern (5, true);
    tick();
    roll->setScale (7, 1);

    processor->setCurrentPattern (2, true);
    tick();
    // A full copy of pattern 2 as it stands before the steps. Undo and redo should edit pattern 5,
    // so the memcmp below must find this one byte for byte the same.
    const SequencerSong third = processor->getCurrentPatternSong();

    ASSERT_TRUE (globalUndo());
    EXPECT_EQ (processor->getCurrentPatternIndex(), 5);
    EXPECT_EQ (currentRoot(), 0);
    EXPECT_EQ (roll->workingSong.scRoot, 0);
    EXPECT_TRUE (roll->canRedo());

    processor->setCurrentPattern (2, true);
    tick();
    EXPECT_EQ (std::memcmp (&processor->getCurrentPatternSong(), &third, sizeof (SequencerSong)), 0);

    ASSERT_TRUE (globalRedo());
    EXPECT_EQ (processor->getCurrentPatternIndex(), 5);
    EXPECT_EQ (currentRoot(), 7);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 1);
    EXPECT_EQ (roll->workingSong.scRoot, 7);
}

TEST_F (GlobalUndo, AnEditAfterAnUndoEmptiesBothRedoListsThroughItsMarker)
{
    roll->setScale (1, 0);
    roll->setScale (2, 0);
    ASSERT_TRUE (globalUndo());
    ASSERT_EQ (processor->getRedoStack().size(), 1u);
    ASSERT_TRUE (roll->canRedo());

    roll->setScale (5, 0);
    EXPECT_FALSE (roll->canRedo());
    EXPECT_TRUE (processor->getRedoStack().empty());
    EXPECT_FALSE (globalRedo());
}

TEST_F (GlobalUndo, AGestureEmptiesOnlyTheRollsRedoListAndItsStaleMarkerIsDiscarded)
{
    roll->setScale (1, 0);
    roll->setScale (2, 0);
    ASSERT_TRUE (globalUndo());
    // After two scale steps and one undo, each global stack holds one entry. The drag adds no
    // marker, so these sizes must stay as they are although the roll's own redo list is emptied.
    const auto undoEntries = processor->getUndoStack().size();
    const auto redoEntries = processor->getRedoStack().size();

    dragEdit (9);
    EXPECT_FALSE (roll->canRedo());
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries);
    EXPECT_EQ (processor->getRedoStack().size(), redoEntries);

    // The redo marker's roll step is gone: the roll answers false and the marker goes.
    EXPECT_FALSE (globalRedo());
    EXPECT_TRUE (processor->getRedoStack().empty());
    EXPECT_EQ (currentRoot(), 9);
}

TEST_F (GlobalUndo, ADragBelowAParameterSnapshotIsReachedOnceTheGlobalStackIsEmpty)
{
    const int root = currentRoot();
    dragEdit (4);
    EXPECT_TRUE (processor->getUndoStack().empty());
    changeParameter (*processor, "bpm", 90.0f);

    ASSERT_TRUE (globalUndo());
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 120.0f);
    EXPECT_EQ (currentRoot(), 4);

    // An empty global stack hands the step to the roll itself.
    ASSERT_TRUE (processor->getUndoStack().empty());
    ASSERT_TRUE (globalUndo());
    EXPECT_EQ (currentRoot(), root);
    EXPECT_FALSE (globalUndo());

    // The tempo comes back first although it was also undone first. Its entry lies on the global
    // redo stack, which goes before the roll's own list, and the drag has no marker there.
    ASSERT_TRUE (globalRedo());
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 90.0f);
    ASSERT_TRUE (globalRedo());
    EXPECT_EQ (currentRoot(), 4);
}

TEST_F (GlobalUndo, WithoutTheRollsMarkersTheParameterEntriesStillWork)
{
    roll->setScale (1, 0);
    changeParameter (*processor, "bpm", 100.0f);
    roll->setScale (2, 0);
    changeParameter (*processor, "bpm", 140.0f);
    ASSERT_EQ (processor->getUndoStack().size(), 4u);

    // Four entries lie on the stack, markers and tempo snapshots in turn. With the markers
    // removed, undo goes from 140 to 100 and then to 120, and the root stays 2 because no roll is
    // left to take its steps back.
    destroyRoll();
    editor.removeRollSteps();

    for (const auto& entry : processor->getUndoStack())
        EXPECT_EQ (entry.kind, UndoEntry::parameterSnapshot);

    // No roll any more: a callback that finds none does no step.
    const auto noRoll = [] (int) { return false; };
    EXPECT_TRUE (processor->performUndo (noRoll));
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 100.0f);
    EXPECT_TRUE (processor->performUndo (noRoll));
    EXPECT_FLOAT_EQ (plainValue (*processor, "bpm"), 120.0f);
    EXPECT_FALSE (processor->performUndo (noRoll));
    EXPECT_EQ (currentRoot(), 2);
}
