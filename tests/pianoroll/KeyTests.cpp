/*
 * Sends key presses to the piano roll and checks both the action taken and the returned flag that
 * says whether the key was used. A table runs through the bindings one after another on the same
 * roll, with prepare() restoring notes, selection and tool before each row. Two further tests
 * follow a real edit through undo and redo, and try the editing keys without a selection. A key
 * reported as unused must leave the stored song identical byte for byte.
 */
#include "pianoroll/RollFixture.h"

#include <cstring>

namespace
{
    using Mods = juce::ModifierKeys;

    const Mods none {};
    // JUCE's commandModifier is the Command key on macOS and Ctrl on other desktops, so the rows
    // named "ctrl" follow the platform's shortcut key.
    const Mods ctrl { Mods::commandModifier };
    const Mods shift { Mods::shiftModifier };
    const Mods alt { Mods::altModifier };
    const Mods ctrlShift { Mods::commandModifier | Mods::shiftModifier };
}

class RollKeys : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        // A 16-beat loop leaves plenty of room behind the last note, which ends at beat 5, for
        // moved, duplicated and pasted notes.
        editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 16.0; song.scType = 0; });
        tick();
        // The rows below show this mode as a grid of a quarter beat: an arrow key moves the note
        // at 2.13 to 1.88 or 2.38.
        roll->setSnapMode (6);
    }

    /** Three notes, the middle one selected, the select tool, snapping on, rows unfolded. */
    void prepare()
    {
        roll->setTool (TarvikPianoRoll::Tool::Select);
        roll->setSnapEnabled (true);
        roll->setFoldMode (false);
        // The middle note starts off the grid on purpose, so that quantising has a visible effect,
        // while an arrow step can be told from snapping to a grid line.
        setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.13, 1.0, 62), plainNote (4.0, 1.0, 64) });
        roll->clearSelection();
        // Set directly, after the selection is cleared, so that exactly the middle note is
        // selected.
        roll->selected[1] = true;
        // The editor's records are reset last, so that nothing the setters above may have reported
        // counts towards the key under test.
        editor.undoRequests = editor.redoRequests = 0;
        editor.toolsLit.clear();
    }

    // Reads the roll's working copy. Each call looks the note up again, so the checks see its
    // state after the key was handled.
    const Note& note (int i) const { return roll->workingSong.tracks[0].notes[i]; }
    int selectedCount() const
    {
        int n = 0;

        for (int i = 0; i < roll->workingSong.tracks[0].count; ++i)
            n += roll->isNoteSelected (i) ? 1 : 0;

        return n;
    }
};

//==============================================================================
TEST_F (RollKeys, EachKeyDoesItsActionAndReportsWhetherItWasUsed)
{
    using Check = std::function<bool()>;

    // returns is the expected result of the key press and check looks at the state after it. The
    // check is a function because it has to run after the press, not when the table is built.
    struct Row
    {
        const char* name;
        int code;
        Mods mods;
        bool returns;
        Check check;
    };

    // At 2.13 the nearest quarter is 2.25, 0.12 away against 0.13 for 2.0, so "q" moves there. "l"
    // stretches the note to the next start: 4.0 - 2.13 = 1.87. Shift turns a semitone into an
    // octave, 62 to 74 or 50. Undo and redo rows return false although the editor was asked, as
    // nothing was there to undo. Keep the paste row ahead of the copy row, because prepare() does
    // not empty what was copied.
    const Row rows[] = {
        { "ctrl+z", 'z', ctrl, false, [this] { return editor.undoRequests == 1 && editor.redoRequests == 0; } },
        { "ctrl+Z", 'Z', ctrl, false, [this] { return editor.undoRequests == 1; } },
        { "ctrl+shift+z", 'z', ctrlShift, false, [this] { return editor.redoRequests == 1 && editor.undoRequests == 0; } },
        { "shift+z", 'Z', shift, false, [this] { return editor.undoRequests == 0 && editor.redoRequests == 0; } },
        { "z", 'z', none, false, [this] { return editor.undoRequests == 0 && editor.redoRequests == 0; } },
        { "ctrl+y", 'y', ctrl, false, [this] { return editor.redoRequests == 1; } },
        { "ctrl+a", 'a', ctrl, true, [this] { return selectedCount() == 3; } },
        { "ctrl+A", 'A', ctrl, true, [this] { return selectedCount() == 3; } },
        { "ctrl+v", 'v', ctrl, false, [this] { return roll->workingSong.tracks[0].count == 3; } },   // nothing copied yet
        { "ctrl+c", 'c', ctrl, true, [this] { return access->pastePosition == -1.0 && ! roll->canUndo(); } },
        { "ctrl+d", 'd', ctrl, true, [this] { return roll->workingSong.tracks[0].count == 4; } },
        { "backspace", juce::KeyPress::backspaceKey, none, true, [this] { return roll->workingSong.tracks[0].count == 2; } },
        { "shift+delete", juce::KeyPress::deleteKey, shift, true, [this] { return roll->workingSong.tracks[0].count == 2; } },
        { "escape", juce::KeyPress::escapeKey, ctrl, true, [this] { return ! roll->hasSelection(); } },
        { "left", juce::KeyPress::leftKey, none, true, [this] { return std::abs (note (1).start - 1.88) < 1.0e-9; } },
        { "right", juce::KeyPress::rightKey, alt, true, [this] { return std::abs (note (1).start - 2.38) < 1.0e-9; } },
        { "up", juce::KeyPress::upKey, none, true, [this] { return note (1).midi == 63; } },
        { "down", juce::KeyPress::downKey, none, true, [this] { return note (1).midi == 61; } },
        { "shift+up", juce::KeyPress::upKey, shift, true, [this] { return note (1).midi == 74; } },
        { "shift+down", juce::KeyPress::downKey, shift, true, [this] { return note (1).midi == 50; } },
        { "2", '2', none, true, [this] { return roll->getTool() == TarvikPianoRoll::Tool::Draw; } },
        { "7", '7', none, true, [this] { return roll->getTool() == TarvikPianoRoll::Tool::PitchCurve; } },
        { "1", '1', none, true, [this] { return roll->getTool() == TarvikPianoRoll::Tool::Select && editor.toolsLit.empty(); } },
        { "shift+1", '1', shift, false, [this] { return editor.toolsLit.empty(); } },
        { "ctrl+3", '3', ctrl, false, [this] { return editor.toolsLit.empty(); } },
        { "alt+4", '4', alt, false, [this] { return editor.toolsLit.empty(); } },
        { "8", '8', none, false, [this] { return editor.toolsLit.empty(); } },
        { "s", 's', none, true, [this] { return ! roll->isSnapEnabled(); } },
        { "S", 'S', none, true, [this] { return ! roll->isSnapEnabled(); } },
        { "shift+s", 's', shift, false, [this] { return roll->isSnapEnabled(); } },
        { "q", 'q', none, true, [this] { return std::abs (note (1).start - 2.25) < 1.0e-9; } },
        { "ctrl+q", 'q', ctrl, false, [this] { return std::abs (note (1).start - 2.13) < 1.0e-9; } },
        { "l", 'l', none, true, [this] { return std::abs (note (1).len - 1.87) < 1.0e-9; } },
        { "b", 'B', none, true, [this] { return note (1).lnk == 1; } },
        { "alt+b", 'b', alt, false, [this] { return note (1).lnk == 0; } },
        { "f", 'f', none, true, [this] { return roll->foldMode; } },
        { "x", 'x', none, false, [this] { return roll->workingSong.tracks[0].count == 3; } },
        { "ctrl+x", 'x', ctrl, false, [this] { return roll->workingSong.tracks[0].count == 3; } },
        { "space", juce::KeyPress::spaceKey, none, false, [this] { return roll->workingSong.tracks[0].count == 3; } },
    };

    for (const auto& row : rows)
    {
        prepare();
        // Steps made by prepare() are dropped, so that the copy row can require an empty history
        // after its key.
        roll->clearUndoHistory();

        // This has to be a copy: the getter returns a reference to the live song, and comparing
        // that with itself would prove nothing.
        const auto before = processor->getCurrentPatternSong();
        EXPECT_EQ (key (row.code, row.mods), row.returns) << row.name;
        EXPECT_TRUE (row.check()) << row.name;

        // A key that was not used changed nothing.
        if (! row.returns)
            EXPECT_EQ (std::memcmp (&processor->getCurrentPatternSong(), &before, sizeof (SequencerSong)), 0) << row.name;
    }
}

TEST_F (RollKeys, UndoAndRedoKeysReturnTheEditorsResultOrTheRollsOwn)
{
    prepare();
    // A real edit is needed to have a step to walk: the selected note goes from 62 to 63, so its
    // pitch tells which side of the step the song is on.
    ASSERT_TRUE (roll->transposeSelectedNotes (1));
    ASSERT_EQ (note (1).midi, 63);

    // Through the editor's global history.
    EXPECT_TRUE (key ('z', ctrl));
    EXPECT_EQ (editor.undoRequests, 1);
    EXPECT_EQ (roll->workingSong.tracks[0].notes[1].midi, 62);
    EXPECT_TRUE (key ('Z', ctrlShift));
    EXPECT_EQ (roll->workingSong.tracks[0].notes[1].midi, 63);
    EXPECT_FALSE (key ('y', ctrl));   // nothing more to redo

    // Without the callbacks the roll walks its own history.
    roll->onUndoRequest = nullptr;
    roll->onRedoRequest = nullptr;
    EXPECT_TRUE (key ('z', ctrl));
    EXPECT_EQ (roll->workingSong.tracks[0].notes[1].midi, 62);
    EXPECT_TRUE (key ('y', ctrl));
    EXPECT_EQ (roll->workingSong.tracks[0].notes[1].midi, 63);
    EXPECT_FALSE (key ('y', ctrl));
    // Still 1 from the first half, so the later presses did not reach the editor.
    EXPECT_EQ (editor.undoRequests, 1);
}

TEST_F (RollKeys, PasteAfterCopyAndKeysWithoutASelection)
{
    prepare();
    EXPECT_TRUE (key ('c', ctrl));
    EXPECT_TRUE (key ('v', ctrl));
    // Three notes plus the one that was selected and copied.
    EXPECT_EQ (roll->workingSong.tracks[0].count, 4);

    // Pasting may have left a selection and has recorded a step. Both are cleared so that the keys
    // below start from nothing.
    roll->clearSelection();
    roll->clearUndoHistory();
    const auto before = processor->getCurrentPatternSong();

    for (const int code : { (int) juce::KeyPress::deleteKey, (int) juce::KeyPress::leftKey, (int) juce::KeyPress::upKey })
        EXPECT_FALSE (key (code)) << code;

    EXPECT_FALSE (key ('d', ctrl));
    EXPECT_FALSE (key ('b'));
    EXPECT_EQ (std::memcmp (&processor->getCurrentPatternSong(), &before, sizeof (SequencerSong)), 0);
    // Checked besides the song's bytes because a key without a target could record an empty step,
    // and the user would then have to undo something invisible.
    EXPECT_FALSE (roll->canUndo());

    // Escape is used even with nothing to clear; Q works on every note then.
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    // The note at 2.13 is still off the grid, so quantising every note has something to move.
    EXPECT_TRUE (key ('Q'));
}
