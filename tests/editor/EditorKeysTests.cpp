// The editor's own input without a display: window shortcuts called as a peer
// would call them, clicks on the track rows' background, the on-screen keys,
// the lyric line's typing and Return, and the deferred rename actions.

#include "editor/EditorFixture.h"

#include "support/ProcessorTestAccess.h"

namespace
{
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    // JUCE compares the modifier keys of a press as a whole, so Ctrl+Shift needs its own constant
    // beside plain Ctrl.
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

    /** What a key or a click may change, to compare an editor with its twin. */
    struct Outcome
    {
        // What the call under test returned. Where only the state matters, both sides are given
        // false, so this field compares equal.
        bool result;
        int activeTrack;
        // A count and not the menus themselves: it tells that a menu was shown, not which one.
        size_t menus;
        int scaleRoot, scaleType;
        size_t undoSteps, redoSteps;
        bool running;
        int tool;
        int selected;

        // A field left out here would let two different states pass as equal, so a new field
        // belongs here and in the stream operator below.
        bool operator== (const Outcome& o) const
        {
            return result == o.result && activeTrack == o.activeTrack && menus == o.menus && scaleRoot == o.scaleRoot
                   && scaleType == o.scaleType && undoSteps == o.undoSteps && redoSteps == o.redoSteps
                   && running == o.running && tool == o.tool && selected == o.selected;
        }
    };

    // GoogleTest finds this through the argument's namespace and prints both outcomes when a
    // comparison fails, instead of their raw bytes.
    std::ostream& operator<< (std::ostream& os, const Outcome& o)
    {
        return os << "result " << o.result << " track " << o.activeTrack << " menus " << o.menus << " scale "
                  << o.scaleRoot << "/" << o.scaleType << " undo " << o.undoSteps << " redo " << o.redoSteps
                  << " running " << o.running << " tool " << o.tool << " selected " << o.selected;
    }

    juce::String noteText (const Note& n) { return syllableTextToString (n.txt); }
}

// Adds a known starting state, a snapshot of what input may change, and helpers that feed keys to
// the lyric line. Tests that compare two editors call openPrepared for each, so both start alike.
class EditorKeys : public EditorFixture
{
protected:
    /** A fresh editor with a step in both global histories, and the roll's own
        undo and redo hooks counting instead of acting. */
    void openPrepared (int tracks = 1, int active = 0)
    {
        // One test calls this many times, so it starts over: undo steps or menus left from the
        // last round would count in the next outcome.
        makeProcessor();
        shownMenus.clear();
        // The track count and the active track go into the processor first, so the editor already
        // finds them when it opens.
        processor->setEnabledTrackCount (tracks);
        processor->setActiveTrack (active);
        openEditor();

        auto& roll = access->pianoRoll();
        // Two scale changes and one undo leave the scale at 3/2, with 5/1 waiting to be redone.
        // Undo and redo then each have a visible effect, where on an empty history both would look
        // like a key that does nothing.
        roll.setScale (3, 2);
        roll.setScale (5, 1);
        access->performGlobalUndo();
        // Draw, so that the '1' key's switch to Select shows as a change.
        roll.setTool (TarvikPianoRoll::Tool::Draw);

        rollUndoRequests = rollRedoRequests = 0;
        // These return false and undo nothing. A shortcut that took the way through the roll would
        // raise a counter and leave the song as it was.
        roll.onUndoRequest = [this] { ++rollUndoRequests; return false; };
        roll.onRedoRequest = [this] { ++rollRedoRequests; return false; };
    }

    // Reads the state as it is now, so the action has to be finished before this is called. The
    // result is only passed through.
    Outcome outcome (bool result) const
    {
        const auto& roll = access->pianoRoll();
        int selected = 0;

        // Only the active track's notes are asked, up to its count.
        for (int i = 0; i < roll.workingSong.tracks[roll.activeTrack].count; ++i)
            selected += roll.isNoteSelected (i) ? 1 : 0;

        // The values follow the order of the fields in Outcome. Neighbours of the same type, such
        // as the scale's root and type, could be swapped without a compile error.
        return { result, access->activeTrack(), shownMenus.size(), roll.workingSong.scRoot, roll.workingSong.scType,
                 processor->getUndoStack().size(), processor->getRedoStack().size(),
                 TarvikAudioProcessorTestAccess::isTransportRunning (*processor),
                 (int) roll.getTool(), selected };
    }

    /** Track rows of 200 x 40 one below the other, as the layout stacks them. */
    void placeRows()
    {
        // Called once the editor is open, since a layout pass sets the row bounds itself and would
        // replace these.
        for (int t = 0; t < 3; ++t)
            access->setTrackRowBounds (t, { 10, 100 + 40 * t, 200, 40 });
    }

    /** Without a display the lyric line never holds the focus, so the refresh
        ticks would put the stored text back over what the test types. */
    void openEditorWithoutTicks()
    {
        openEditor();
        editor->stopTimer();
    }

    /** Types a text into the lyric line key by key and lets its change messages arrive. */
    void type (const juce::String& text)
    {
        ComponentEvents line (access->lyricEditor());

        // Each character serves as both the key code and the typed text, which is enough for the
        // plain letters and spaces used here.
        for (auto c : text)
            line.key ((int) c, {}, c);

        pumpMessages();
    }

    // Pumps the messages after the key, so that work the line posts on Return is done before the
    // caller checks anything.
    void pressReturnInLine()
    {
        ComponentEvents (access->lyricEditor()).key (juce::KeyPress::returnKey, {}, '\r');
        pumpMessages();
    }

    // Reads the processor's song and not the roll's working copy, so a check on it shows that a
    // change has arrived there.
    const TrackNotes& track (int t = 0) const { return processor->getCurrentPatternSong().tracks[t]; }

    int rollUndoRequests = 0;
    int rollRedoRequests = 0;
};

//==============================================================================
TEST_F (EditorKeys, ShortcutsGoToTheirActionAndEveryOtherKeyToTheRoll)
{
    // The values index the array below and the loop counts from the first to the last, so a new
    // route goes before playback or moves the loop's end.
    enum Route { undo, redo, playback };

    // What each action does when called directly on an editor of the same state.
    Outcome direct[3] {};

    for (int route = undo; route <= playback; ++route)
    {
        // A new editor for each route, as an undo would change what the redo after it starts from.
        openPrepared();
        const bool result = route == undo   ? access->performGlobalUndo()
                            : route == redo ? access->performGlobalRedo()
                                            : access->togglePlayback();
        direct[route] = outcome (result);
    }

    struct Row
    {
        const char* name;
        int code;
        juce::ModifierKeys mods;
        juce::juce_wchar character;
        Route route;
    };

    // The letter comes as 'Z' or 'z' and both have to undo. With Shift held the same letter
    // redoes, so a test for Ctrl alone would send Ctrl+Shift+Z the wrong way.
    const Row rows[] = {
        { "Ctrl+Z", 'Z', ctrl, 0, undo },
        { "Ctrl+z", 'z', ctrl, 0, undo },
        { "Ctrl+Y", 'Y', ctrl, 0, redo },
        { "Ctrl+Shift+Y", 'Y', ctrlShift, 0, redo },
        { "Ctrl+Shift+Z", 'Z', ctrlShift, 0, redo },
        { "Space", juce::KeyPress::spaceKey, {}, ' ', playback },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        openPrepared();
        const bool used = editor->keyPressed (juce::KeyPress (row.code, row.mods, row.character));
        // Compares everything at once: Ctrl+Z must return what performGlobalUndo returned and
        // leave the same scale, history sizes, transport, tool and selection. A key that also did
        // something else would fail here.
        EXPECT_EQ (outcome (used), direct[row.route]);
        EXPECT_EQ (rollUndoRequests + rollRedoRequests, 0) << "the roll's own undo keys are never reached";
    }

    // Other keys, Ctrl ones included, are the roll's: a tool key and Ctrl+A are used, an unknown key is not.
    openPrepared();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('1', {}, '1')));
    EXPECT_EQ (access->pianoRoll().getTool(), TarvikPianoRoll::Tool::Select);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('A', ctrl, 0)));
    // Only the selection count is read from this snapshot, so the result passed in plays no part.
    // Ctrl+A has to reach all notes of the track.
    EXPECT_EQ (outcome (true).selected, track().count);
    // A false result tells JUCE that the key was not used, so it may be offered to other
    // components.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('X', {}, 'x')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('K', ctrl, 0)));
}

TEST_F (EditorKeys, ClicksOnARowsBackgroundSelectItsTrackOrOpenItsMenu)
{
    enum class Action { none, select, menu };

    // The track is the expected one for select and menu. For none it is a filler and is not read.
    struct Row
    {
        const char* name;
        int x, y;
        bool right;
        Action action;
        int track;
    };

    // Rows 0, 1, 2 start at y 100, 140, 180; each is 200 wide from x 10.
    const Row threeTracks[] = {
        { "left on row 1's top-left corner", 10, 100, false, Action::select, 0 },
        { "left on row 1's last pixel", 209, 139, false, Action::select, 0 },
        { "left on the bottom edge of row 1 is row 2", 50, 140, false, Action::select, 1 },
        { "left on the right edge is outside", 210, 120, false, Action::none, 0 },
        { "left above the rows", 50, 99, false, Action::none, 0 },
        { "left on row 3", 50, 200, false, Action::select, 2 },
        { "right on row 3", 50, 219, true, Action::menu, 2 },
        { "right below the rows", 50, 220, true, Action::none, 0 },
    };

    // placeRows still gives the third row its bounds at y 180 to 219, so the clicks at y 200 do
    // land in a rectangle. With two tracks enabled they must have no effect all the same.
    const Row twoTracks[] = {
        { "left on row 3 with 2 tracks", 50, 200, false, Action::none, 0 },
        { "right on row 1", 50, 120, true, Action::menu, 0 },
        { "right on row 3 with 2 tracks", 50, 200, true, Action::none, 0 },
    };

    const auto run = [this] (const Row* rows, size_t count)
    {
        // Puts the second track back as the active one and forgets the menus, so no case inherits
        // the selection or menu count of the one before.
        const auto reset = [this]
        {
            static_cast<TarvikTrackCard*> (access->child ("trackCards[1]"))->onClick();
            shownMenus.clear();
        };

        for (size_t i = 0; i < count; ++i)
        {
            const auto& row = rows[i];
            SCOPED_TRACE (row.name);

            reset();
            // Taken with the same false result as the snapshot after the click, so the two differ
            // only if the click changed the state.
            const auto before = outcome (false);
            ComponentEvents events (*editor);
            const auto mods = row.right ? ComponentEvents::rightButton() : ComponentEvents::leftButton();
            events.press ((float) row.x, (float) row.y, mods);
            events.release ((float) row.x, (float) row.y, mods);
            const auto clicked = outcome (false);

            if (row.action == Action::none)
            {
                EXPECT_EQ (clicked, before);
            }
            else if (row.action == Action::select)
            {
                EXPECT_EQ (clicked.activeTrack, row.track);
            }
            else
            {
                // The snapshot of the click is already held, so the editor can go back to the
                // start and open the menu directly. Both ways must end alike, including any change
                // of the active track.
                reset();
                access->showTrackContextMenu (row.track);
                EXPECT_EQ (clicked, outcome (false));
            }
        }
    };

    openPrepared (3, 1);
    placeRows();
    run (threeTracks, std::size (threeTracks));

    openPrepared (2, 1);
    placeRows();
    run (twoTracks, std::size (twoTracks));
}

TEST_F (EditorKeys, OnScreenKeysQueuePlainLiveNotes)
{
    openEditor();
    auto& keys = access->keyboardState();

    // The keyboard's channel never reaches the event.
    keys.noteOn (5, 64, 0.5f);
    keys.noteOff (5, 64, 0.0f);
    keys.noteOn (1, 72, 0.0001f);
    keys.noteOn (1, 73, 1.0f);

    LiveMidiEvent events[8] {};
    // There is room for 8 events though 4 are expected, so a surplus one shows in the count
    // instead of going unread.
    ASSERT_EQ (TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, events, 8), 4);

    // Kind 0 is the note-on and 1 the note-off, as the calls above are queued in that order.
    // Velocity -1 means that it is not compared.
    struct Expected
    {
        int kind, note, velocity;
    };

    // 0.5 of 127 is 63.5 and becomes 64, and 1.0 becomes 127. 0.0001 would round to 0 but must
    // arrive as 1, so that a very soft key still sounds.
    const Expected expected[] = { { 0, 64, 64 }, { 1, 64, -1 }, { 0, 72, 1 }, { 0, 73, 127 } };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ ((int) events[i].kind, expected[i].kind);
        EXPECT_EQ ((int) events[i].note, expected[i].note);
        // The event carries -1 in place of a track index.
        EXPECT_EQ ((int) events[i].track, -1);

        if (expected[i].velocity > 0)
            EXPECT_EQ ((int) events[i].velocity, expected[i].velocity);
    }
}

//==============================================================================
TEST_F (EditorKeys, EveryKeystrokeSingsTheLineAndReturnPutsItOnTheNotes)
{
    openEditorWithoutTicks();
    // Read before anything is typed, as each keystroke replaces the processor's text. The history
    // is expected to keep this line at its end.
    const auto oldLine = processor->getLyricText (0);
    const int notes = track().count;
    // The line typed below has two syllables, so a third note is needed to show that they repeat.
    ASSERT_GT (notes, 2);

    processor->addLyricHistoryEntry (0, "earlier");

    // Passing false sends no change message: the line is emptied while the processor keeps its
    // text until the first key.
    access->lyricEditor().setText ({}, false);
    type ("la");
    EXPECT_EQ (processor->getLyricText (0), "la");
    type (" la");
    EXPECT_EQ (processor->getLyricText (0), "la la");

    pressReturnInLine();

    // Newest first. The half-typed "la" is missing, since typing changes the sung text but only
    // Return adds to the history.
    EXPECT_EQ (processor->getLyricHistory (0), juce::StringArray ("la la", "earlier", oldLine));
    EXPECT_EQ (access->lyricTextCache(), "la la");

    ASSERT_EQ (track().count, notes) << "the syllables go onto the notes there are";

    for (int i = 0; i < notes; ++i)
        EXPECT_EQ (noteText (track().notes[i]), "la") << i;

    // A line committed twice is listed once, at the top.
    access->lyricEditor().setText ("LA LA ", false);
    pressReturnInLine();
    // The trailing space is trimmed and case is ignored in the comparison, so "LA LA " takes the
    // place of "la la". The newer spelling is the one kept.
    EXPECT_EQ (processor->getLyricHistory (0), juce::StringArray ("LA LA", "earlier", oldLine));
}

TEST_F (EditorKeys, ReturnOnABlankLineChangesNothing)
{
    openEditorWithoutTicks();
    const auto line = processor->getLyricText (0);
    const auto history = processor->getLyricHistory (0);
    // A copy, so that a later change to the processor's song cannot alter what it is compared
    // with.
    const auto song = processor->getCurrentPatternSong();
    const auto undoSteps = processor->getUndoStack().size();

    // An empty line and one of spaces only must both count as blank.
    for (const char* blank : { "", "   " })
    {
        access->lyricEditor().setText (blank, false);
        pressReturnInLine();

        EXPECT_EQ (processor->getLyricText (0), line);
        EXPECT_EQ (processor->getLyricHistory (0), history);
        EXPECT_EQ (processor->getUndoStack().size(), undoSteps);
        EXPECT_EQ (track().count, song.tracks[0].count);

        for (int i = 0; i < track().count; ++i)
            EXPECT_EQ (noteText (track().notes[i]), noteText (song.tracks[0].notes[i])) << i;
    }
}

// Calls the listener methods directly with a text box that is neither the lyric line nor a rename.
// The editor has to tell them apart by the object, since the calls are otherwise the same.
TEST_F (EditorKeys, OtherTextEditorsAreIgnored)
{
    openEditorWithoutTicks();
    const auto line = processor->getLyricText (0);
    const auto history = processor->getLyricHistory (0);

    juce::TextEditor stranger;
    stranger.setText ("not the lyric line", false);
    editor->textEditorTextChanged (stranger);
    editor->textEditorReturnKeyPressed (stranger);
    editor->textEditorEscapeKeyPressed (stranger);
    editor->textEditorFocusLost (stranger);
    // Some callbacks only post their work, so without this the checks could pass before that work
    // had run.
    pumpMessages();

    EXPECT_EQ (processor->getLyricText (0), line);
    EXPECT_EQ (processor->getLyricHistory (0), history);
}

// Ending a rename is posted as a message, and the order of those messages is what counts here.
// Nothing runs until pumpMessages, so the callbacks can be called one after the other on the same
// text box.
TEST_F (EditorKeys, ReturnAndTheFocusLossItCausesCommitTheRenameOnce)
{
    openEditor();
    access->openRename (0, "Verse");
    auto* first = access->renameEditor();
    ASSERT_NE (first, nullptr);

    editor->textEditorReturnKeyPressed (*first);
    EXPECT_TRUE (access->renameOpen()) << "never ended inside its own callback";

    // The focus loss comes after the commit has closed the first rename and a
    // second one has opened, perhaps at the same address.
    juce::MessageManager::callAsync ([this] { access->openRename (1, "Chorus"); });
    // Posted last, so the messages run as the commit of "Verse", the opening of the second rename,
    // and then this focus loss for a rename that is gone.
    editor->textEditorFocusLost (*first);
    pumpMessages();

    EXPECT_EQ (processor->getPatternName (0), "Verse");
    ASSERT_TRUE (access->renameOpen()) << "the stale focus loss left the new rename alone";
    // "Chorus" stands in the open box but is not committed, so pattern 1 keeps its default name,
    // which counts from 1.
    EXPECT_EQ (processor->getPatternName (1), "2");

    // Escape cancels, and the focus loss that follows finds nothing to end.
    auto* second = access->renameEditor();
    // The cancel is queued ahead of the focus loss. In the other order the focus loss would commit
    // "Chorus".
    editor->textEditorEscapeKeyPressed (*second);
    editor->textEditorFocusLost (*second);
    pumpMessages();
    EXPECT_FALSE (access->renameOpen());
    EXPECT_EQ (processor->getPatternName (1), "2");
}

TEST_F (EditorKeys, ARenameActionQueuedWhenTheWindowClosesIsHarmless)
{
    openEditor();
    access->openRename (0, "Verse");
    auto* rename = access->renameEditor();

    editor->textEditorReturnKeyPressed (*rename);
    editor->textEditorFocusLost (*rename);
    editor->textEditorEscapeKeyPressed (*rename);
    // No messages are pumped before this, so all three actions are still queued when the editor
    // closes and come up only in the pump below.
    closeEditor();
    pumpMessages (20);

    // The commit is dropped with the window: the pattern keeps its default name and "Verse" is
    // lost.
    EXPECT_EQ (processor->getPatternName (0), "1");
}
