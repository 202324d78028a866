// Ctrl+Z and Ctrl+Y through the editor: the one global order over note edits
// in any pattern and parameter changes.

#include "editor/EditorFixture.h"

#include "support/SongBuilding.h"

namespace
{
    /** A note drawn in the roll's current pattern, as the pencil records it. */
    void drawNote (TarvikPianoRoll& roll, double start, int midi)
    {
        // The snapshot has to come before the note is added, or undo would restore a song that
        // already holds it. The edit touches only the roll's working copy until commitNotes passes
        // it to the processor.
        roll.pushUndoSnapshot();
        addNote (roll.workingSong, roll.activeTrack, start, midi);
        roll.commitNotes();
    }
}

class EditorUndo : public EditorFixture
{
protected:
    // Counts in whichever pattern is current, so the same call can give another number after a
    // pattern switch.
    int noteCount (int track = 0) const { return processor->getCurrentPatternSong().tracks[track].count; }
};

//==============================================================================
TEST_F (EditorUndo, NoteEditOfAnotherPatternIsUndoneThere)
{
    // Pattern indices start at zero, so 1 is the second pattern and 4 the fifth.
    processor->setLyricText (1, 0, "pattern two", true);
    processor->setLyricText (4, 0, "pattern five", true);
    setParameter ("machine", 6.0f);
    openEditor();
    // Leaves the note drawn below as the only step, whatever the set-up recorded.
    processor->clearUndoHistory();

    access->selectPattern (4);
    const int before = noteCount();
    drawNote (access->pianoRoll(), 3.0, 67);
    ASSERT_EQ (noteCount(), before + 1);

    access->selectPattern (1);
    EXPECT_EQ (access->lyricEditor().getText(), "pattern two");

    // Undo goes to pattern 5 and takes the note away.
    EXPECT_TRUE (access->performGlobalUndo());
    EXPECT_EQ (processor->getCurrentPatternIndex(), 4);
    EXPECT_EQ (noteCount(), before);
    // The roll's working copy must lose the note too, since the next commit starts from that copy.
    EXPECT_EQ (access->pianoRoll().workingSong.tracks[0].count, before);
    EXPECT_EQ (access->lyricEditor().getText(), "pattern five");
    EXPECT_EQ (access->soundKnob (0).getTextFromValue (access->soundKnob (0).getValue()), "Klatt 84");
    ASSERT_EQ (processor->getRedoStack().size(), 1u);
    EXPECT_EQ (processor->getRedoStack().back().pattern, 4);

    // Redo puts it back without switching; the roll's own key takes the same road.
    access->lyricEditor().setText ("stale", false);
    // The pattern stays the same here, so the stale lyric disappears only if redo itself refreshes
    // the editor.
    EXPECT_TRUE (access->pianoRoll().onRedoRequest());
    EXPECT_EQ (processor->getCurrentPatternIndex(), 4);
    EXPECT_EQ (noteCount(), before + 1);
    EXPECT_EQ (access->lyricEditor().getText(), "pattern five");
    // The parameter and the display count machines from one, this index from zero: value 6 is
    // shown as M6 and gives 5.
    EXPECT_EQ (access->lastShownMachine(), 5);
    const auto lcd = dynamic_cast<juce::Label&> (*access->child ("machineDisplay")).getText();
    EXPECT_TRUE (lcd.contains ("TRACK 1") && lcd.contains ("M6: Klatt 84")) << lcd;

    EXPECT_TRUE (access->pianoRoll().onUndoRequest());
    EXPECT_EQ (noteCount(), before);
}

TEST_F (EditorUndo, ParameterStepsAndNoteStepsShareOneOrder)
{
    openEditor();
    processor->clearUndoHistory();

    drawNote (access->pianoRoll(), 5.0, 64);
    const int withNote = noteCount();
    {
        // The inner block ends the transaction before the first undo, so the change is a finished
        // step by then.
        TarvikAudioProcessor::UndoTransaction transaction (*processor);
        setParameter ("formant", 30.0f);
    }

    // Newest first: the knob, then the note.
    EXPECT_TRUE (access->performGlobalUndo());
    EXPECT_FLOAT_EQ (parameterValue ("formant"), 0.0f);
    EXPECT_NEAR (access->soundKnob (2).getValue(), 0.0, 1.0e-4);
    // The note has to survive the first undo, which may take back the parameter change alone.
    EXPECT_EQ (noteCount(), withNote);

    EXPECT_TRUE (access->performGlobalUndo());
    EXPECT_EQ (noteCount(), withNote - 1);

    // Redo runs the other way, oldest first: the note returns, then formant goes back to 30, and a
    // third call finds nothing.
    EXPECT_TRUE (access->performGlobalRedo());
    EXPECT_EQ (noteCount(), withNote);
    EXPECT_TRUE (access->performGlobalRedo());
    EXPECT_FLOAT_EQ (parameterValue ("formant"), 30.0f);
    EXPECT_FALSE (access->performGlobalRedo());
}

TEST_F (EditorUndo, EmptyHistoriesChangeNothing)
{
    openEditor();
    processor->clearUndoHistory();
    // The roll keeps a history of its own that global undo falls back on, so both must be empty
    // for undo to return false.
    access->pianoRoll().clearUndoHistory();

    const auto before = processor->captureParameterValues();
    const int notes = noteCount();
    const int pattern = processor->getCurrentPatternIndex();
    // Set without a notification, so the processor never receives this text. It would be lost if
    // an undo or redo with nothing to do still refreshed the editor.
    access->lyricEditor().setText ("typed but not stored", false);

    EXPECT_FALSE (access->performGlobalUndo());
    EXPECT_FALSE (access->performGlobalRedo());
    EXPECT_EQ (processor->captureParameterValues(), before);
    EXPECT_EQ (noteCount(), notes);
    EXPECT_EQ (processor->getCurrentPatternIndex(), pattern);
    EXPECT_TRUE (processor->getUndoStack().empty());
    EXPECT_TRUE (processor->getRedoStack().empty());
    EXPECT_EQ (access->lyricEditor().getText(), "typed but not stored");

    // With the global stack emptied, the roll's own step of the current pattern is still undone.
    drawNote (access->pianoRoll(), 2.0, 60);
    processor->clearUndoHistory();
    // Undo reports success although the processor's stack is empty, because the snapshot drawNote
    // pushed is still in the roll.
    EXPECT_TRUE (access->performGlobalUndo());
    EXPECT_EQ (noteCount(), notes);
}
