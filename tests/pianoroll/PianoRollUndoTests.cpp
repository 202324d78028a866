/*
 * Checks how the piano roll writes its working copy of a song into the processor and how undo and
 * redo bring earlier songs back. A typical test changes the working copy or calls a setter, lets
 * the roll commit, and then compares the processor's current pattern with roll->workingSong and
 * with the lists reached through access. The roll learns of changes made behind its back at a
 * tick, so where a test leaves the tick out, it checks what happens while the working copy still
 * belongs to another pattern. Undo lists are kept per pattern, while the processor has a separate
 * global stack that receives markers.
 */
#include "pianoroll/RollFixture.h"

#include <cmath>
#include <cstring>

namespace
{
    // Compares raw memory, so the revision, unused note slots and padding count as well as the
    // audible data. Two songs with equal notes but different revisions are unequal here, which is
    // why one test below copies the revision before comparing.
    bool sameBytes (const SequencerSong& a, const SequencerSong& b)
    {
        return std::memcmp (&a, &b, sizeof (SequencerSong)) == 0;
    }

    // Sets three fields and leaves the others at the defaults of Note. The pitch is narrowed to 8
    // bits, so callers must stay within 0 to 255.
    Note makeNote (double start, double len, int midi)
    {
        Note note;
        note.start = start;
        note.len = len;
        note.midi = (std::uint8_t) midi;
        return note;
    }

    /** Edit k of a run: a scale that no other k < 72 gives, and never the default 0 / 0. */
    void scaleEdit (TarvikPianoRoll& roll, int k)
    {
        // The remainder picks the root and the quotient picks the scale type. For k = 41 that is
        // root 5 and type 3.
        roll.setScale (k % 12, (k / 12) % 6);
    }

    // Inverts scaleEdit, so a test can read back which edit a song holds: type 3 and root 5 give 3
    // * 12 + 5 = 41.
    int scaleKey (const SequencerSong& song)
    {
        return song.scType * 12 + song.scRoot;
    }

    // Switches the pattern through the parameter, as a host would, and does not tick the roll. The
    // index is zero-based while the parameter counts from 1, hence the + 1. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void selectPattern (TarvikAudioProcessor& processor, int pattern)
    {
        auto* parameter = processor.getValueTreeState().getParameter ("patternSelect");
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (pattern + 1)));
    }
}

// Empty subclasses give each group its own suite name in GoogleTest while they share the setup of
// RollFixture.
class RollCommit : public RollFixture {};
class RollHistory : public RollFixture {};
class RollTrackSettings : public RollFixture {};
class RollPatternRace : public RollFixture {};

//==============================================================================
TEST_F (RollCommit, TheWorkingSongBecomesTheProcessorsSortedSongWithItsNewRevision)
{
    // Fold mode goes on first, because only then does the commit have fold rows to rebuild for the
    // check further down.
    roll->setFoldMode (true);
    const int revisionBefore = processor->getCurrentPatternSong().revision;

    auto& track = roll->workingSong.tracks[0];
    // The notes are out of order on purpose: the latest start comes first, and the two notes at
    // beat 1.0 have the higher pitch before the lower one.
    track.count = 3;
    track.notes[0] = makeNote (4.0, 1.0, 72);
    track.notes[1] = makeNote (1.0, 1.0, 64);
    track.notes[2] = makeNote (1.0, 0.5, 62);
    roll->commitNotes();

    const auto& stored = processor->getCurrentPatternSong();
    // The working copy must take back the sorted notes and the new revision. Otherwise note
    // indices in the roll and in the processor would differ after a commit.
    EXPECT_TRUE (sameBytes (roll->workingSong, stored));
    EXPECT_GT (stored.revision, revisionBefore);
    EXPECT_EQ (access->lastRevision, stored.revision);

    // Sorted by start, then by MIDI note at equal starts.
    ASSERT_EQ (stored.tracks[0].count, 3);
    EXPECT_EQ (roll->workingSong.tracks[0].notes[0].midi, 62);
    EXPECT_EQ (roll->workingSong.tracks[0].notes[1].midi, 64);
    EXPECT_EQ (roll->workingSong.tracks[0].notes[2].midi, 72);

    // The rows follow the committed notes.
    EXPECT_EQ (access->foldRows, (std::vector<int> { 62, 64, 72 }));

    // A refresh tick sees nothing new to adopt.
    const auto before = roll->workingSong;
    // lastRevision already equals the stored revision, so the roll must not treat its own commit
    // as a change from outside.
    tick();
    EXPECT_TRUE (sameBytes (roll->workingSong, before));
}

TEST_F (RollCommit, ACommitNeverWritesIntoAPatternTheHostSwitchedTo)
{
    // Lets the roll adopt pattern index 0 before the edit, so the later switch is a real change of
    // pattern for it.
    tick();
    editCurrentSong ([] (SequencerSong& s) { s.tracks[0].count = 1; s.tracks[0].notes[0] = makeNote (0.0, 1.0, 50); });
    tick();
    selectPattern (*processor, 4);
    // A copy, not a reference, so that a wrong write by the commit below would show up as a
    // difference.
    const SequencerSong fifth = processor->getCurrentPatternSong();

    // The working copy still holds pattern 1 with an edit on top.
    roll->workingSong.tracks[0].notes[0].midi = 55;
    // The commit finds that the processor has moved to index 4. It drops the edit and loads that
    // pattern instead of storing pattern 1's notes there.
    roll->commitNotes();

    EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), fifth));
    EXPECT_TRUE (sameBytes (roll->workingSong, fifth));
    EXPECT_EQ (access->workingPattern, 4);

    processor->setCurrentPattern (0, false);
    // Pitch 50 shows that the edit to 55 was discarded, not written back to the pattern it came
    // from.
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].notes[0].midi, 50);
}

//==============================================================================
TEST_F (RollHistory, FortyOneEditsKeepTheNewestFortyAndUndoWalksBackToTheSecond)
{
    // Each edit pushes the state before it, so 41 edits make 41 snapshots. The list holds 40, and
    // the oldest one goes.
    for (int k = 1; k <= 41; ++k)
        scaleEdit (*roll, k);

    EXPECT_EQ (access->undoSnapshots[0].size(), 40u);
    EXPECT_EQ (scaleKey (roll->workingSong), 41);

    // Forty steps lead from edit 41 back to edit 1, and the next call has nothing left and returns
    // false.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE (roll->undo()) << i;

    EXPECT_FALSE (roll->undo());
    // The snapshot before edit 1 was dropped: the oldest state left is edit 1's.
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 1);
    // Each undo puts the state it leaves onto the redo list, so that list now holds 40 entries as
    // well.
    EXPECT_EQ (access->redoSnapshots[0].size(), 40u);
    EXPECT_FALSE (roll->canUndo());
    EXPECT_TRUE (roll->canRedo());

    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE (roll->redo()) << i;

    EXPECT_FALSE (roll->redo());
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 41);
    EXPECT_EQ (access->undoSnapshots[0].size(), 40u);
}

TEST_F (RollHistory, UndoAndRedoRestoreTheCommittedStateAndLeaveTheGlobalStacksAlone)
{
    scaleEdit (*roll, 5);
    scaleEdit (*roll, 9);
    // Taken after both edits, since scale edits add markers to the global stack. The steps below
    // must leave this number as it is.
    const auto undoEntries = processor->getUndoStack().size();
    const int refreshesBefore = editor.trackSettingsRefreshes;

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 5);
    EXPECT_TRUE (sameBytes (roll->workingSong, processor->getCurrentPatternSong()));
    // One undo makes the editor refresh its track settings exactly once, because the restored song
    // can carry other values than the controls show.
    EXPECT_EQ (editor.trackSettingsRefreshes, refreshesBefore + 1);

    ASSERT_TRUE (roll->redo());
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 9);

    EXPECT_EQ (processor->getUndoStack().size(), undoEntries);
    EXPECT_TRUE (processor->getRedoStack().empty());
}

TEST_F (RollHistory, AnEmptyListChangesNothingNotEvenTheSelectionOrTheInlineEditor)
{
    // This edit goes past the roll's setters and leaves its undo list empty, which the two calls
    // below depend on.
    editCurrentSong ([] (SequencerSong& s) { s.tracks[0].count = 1; s.tracks[0].notes[0] = makeNote (0.0, 1.0, 60); });
    tick();
    roll->selected[0] = true;
    access->openInlineEditor (0).setText ("la");
    const auto before = roll->workingSong;

    // The emptiness check has to come before any cleanup. If undo closed the inline editor first,
    // a call with nothing to undo would throw away what the user is typing.
    EXPECT_FALSE (roll->undo());
    EXPECT_FALSE (roll->redo());

    EXPECT_TRUE (roll->selected[0]);
    EXPECT_NE (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, 0);
    EXPECT_TRUE (sameBytes (roll->workingSong, before));
}

TEST_F (RollHistory, UndoClosesTheInlineEditorWithoutStoringAndClearsTheSelection)
{
    editCurrentSong ([] (SequencerSong& s)
    {
        s.tracks[0].count = 2;
        s.tracks[0].notes[0] = makeNote (0.0, 1.0, 60);
        s.tracks[0].notes[1] = makeNote (1.0, 1.0, 62);
    });
    tick();
    // Provides the single undo step. The notes above were written without one.
    scaleEdit (*roll, 3);

    roll->selected[0] = roll->selected[1] = true;
    // Index 200 lies far beyond the two notes in the track. Clearing just the used entries would
    // leave it set, and a note later added at that index would appear selected.
    roll->selected[200] = true;
    access->openInlineEditor (1).setText ("typed");

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, -1);
    // The editor was open on note 1 with text in it. Undo must discard that text, since storing it
    // would change the song that was just restored.
    EXPECT_EQ (syllableTextToString (processor->getCurrentPatternSong().tracks[0].notes[1].txt), juce::String());

    for (int i = 0; i < maxNotesPerTrack; ++i)
        EXPECT_FALSE (roll->selected[i]) << i;
}

TEST_F (RollHistory, ARestoredTextIsStoredAndRebuildsOnlyItsOwnTrack)
{
    const int pattern = processor->getCurrentPatternIndex();
    const juce::String original = processor->getLyricText (1);

    // The snapshot includes the lyric texts, so it has to be taken before the new words are set.
    roll->pushUndoSnapshot();
    processor->setLyricText (pattern, 1, "brand new words", true);
    roll->commitNotes();
    ASSERT_EQ (processor->getLyricText (1), "brand new words");

    int revisions[numTracks];

    // The baseline is read after the commit, so the differences below count just the rebuilds made
    // by undo.
    for (int t = 0; t < numTracks; ++t)
        revisions[t] = processor->getSyllablePlan (t).revision;

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getLyricText (1), original);
    // The text must also return in the saved state, not just in what the processor answers, or a
    // reloaded session would bring the newer words back.
    EXPECT_EQ (processor->getValueTreeState().state.getProperty (StateIds::lyricText[1]).toString(), original);

    // The commit rebuilds every plan once; only track 2 got a rebuild of its own.
    const int tracksRebuilt[numTracks] = { 1, 2, 1 };

    for (int t = 0; t < numTracks; ++t)
        EXPECT_EQ (processor->getSyllablePlan (t).revision - revisions[t], tracksRebuilt[t]) << t;
}

TEST_F (RollHistory, TextsAreComparedExactlyCaseIncluded)
{
    const int pattern = processor->getCurrentPatternIndex();
    // The two texts differ only in the case of one letter. A comparison that ignored case would
    // see no change and leave "Hello" in place.
    processor->setLyricText (pattern, 0, "hello", true);
    roll->pushUndoSnapshot();
    processor->setLyricText (pattern, 0, "Hello", true);
    const int revision = processor->getSyllablePlan (0).revision;

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getLyricText (0), "hello");
    // One rebuild comes from storing the text and one from the commit. A difference of 1 would
    // mean the text was taken as unchanged.
    EXPECT_EQ (processor->getSyllablePlan (0).revision - revision, 2);
}

TEST_F (RollHistory, EachPatternKeepsItsOwnListsAndTheCurrentPatternPicksThem)
{
    processor->setCurrentPattern (3, false);
    tick();
    scaleEdit (*roll, 2);

    processor->setCurrentPattern (5, false);
    tick();
    scaleEdit (*roll, 7);
    scaleEdit (*roll, 8);

    EXPECT_EQ (access->undoSnapshots[3].size(), 1u);
    EXPECT_EQ (access->undoSnapshots[5].size(), 2u);

    // The current pattern is index 5, so its newest step is taken: the scale goes from edit 8 to
    // edit 7, and the lists of pattern 3 stay as they were.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 7);
    EXPECT_EQ (access->undoSnapshots[3].size(), 1u);
    EXPECT_TRUE (access->redoSnapshots[3].empty());

    // No tick follows, so the roll's working copy still holds pattern 5 when undo is called for
    // pattern 3.
    processor->setCurrentPattern (3, false);
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 2);
    EXPECT_TRUE (roll->canUndo());
    EXPECT_FALSE (roll->canRedo());

    // Before any tick: the list of the processor's current pattern is the one in use.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 0);
    EXPECT_TRUE (sameBytes (roll->workingSong, processor->getCurrentPatternSong()));

    processor->setCurrentPattern (5, false);
    EXPECT_EQ (scaleKey (processor->getCurrentPatternSong()), 7);
    EXPECT_EQ (access->undoSnapshots[5].size(), 1u);
}

TEST_F (RollHistory, ANewSnapshotEmptiesTheRedoListWhetherPushedOrGestural)
{
    for (const bool gestural : { false, true })
    {
        SCOPED_TRACE (gestural ? "gesture" : "push");
        // Both rounds run on one roll, so the lists left by the push round must go before the
        // gesture round counts its entries.
        roll->clearUndoHistory();
        scaleEdit (*roll, 4);
        scaleEdit (*roll, 6);
        ASSERT_TRUE (roll->undo());
        ASSERT_TRUE (roll->canRedo());
        // Measured anew in each round and compared by difference, as the scale edits have added
        // markers of their own.
        const auto globalUndo = processor->getUndoStack().size();

        if (gestural)
        {
            // Plays through a gesture by hand: the state is captured at the start, marked as
            // pending, and pushed when the gesture has changed something. This push adds no global
            // marker.
            access->dragSnapshot = roll->captureSnapshot();
            access->dragSnapshotPending = true;
            access->pushDragSnapshot();
            EXPECT_FALSE (access->dragSnapshotPending);
            EXPECT_EQ (processor->getUndoStack().size(), globalUndo);
        }
        else
        {
            roll->pushUndoSnapshot();
            EXPECT_EQ (processor->getUndoStack().size(), globalUndo + 1);
            EXPECT_EQ (processor->getUndoStack().back().kind, UndoEntry::pianoRollStep);
            EXPECT_EQ (processor->getUndoStack().back().pattern, 0);
        }

        EXPECT_FALSE (roll->canRedo());
        // Two edits give two entries, undo takes one, and the new snapshot makes it two again.
        EXPECT_EQ (access->undoSnapshots[0].size(), 2u);
    }
}

TEST_F (RollHistory, AGesturePushIsCappedAndOnlyPushesWhatIsPending)
{
    for (int k = 1; k <= 40; ++k)
        scaleEdit (*roll, k);

    // With nothing pending the push must do nothing. An old snapshot left in dragSnapshot would
    // otherwise become a false undo step.
    access->dragSnapshotPending = false;
    access->pushDragSnapshot();
    EXPECT_EQ (access->undoSnapshots[0].size(), 40u);

    // The list is already full with the states before edits 1 to 40. Pushing the state of edit 40
    // drops the oldest, so the list now runs from edit 1 to edit 40.
    access->dragSnapshot = roll->captureSnapshot();
    access->dragSnapshotPending = true;
    access->pushDragSnapshot();
    ASSERT_EQ (access->undoSnapshots[0].size(), 40u);
    EXPECT_EQ (scaleKey (access->undoSnapshots[0].back().song), 40);
    EXPECT_EQ (scaleKey (access->undoSnapshots[0].front().song), 1);
}

TEST_F (RollHistory, ClearingEmptiesEveryListAndDropsAPendingGestureSnapshot)
{
    scaleEdit (*roll, 1);
    scaleEdit (*roll, 2);
    // Leaves pattern 0 with entries in both lists, and index 7 gets one below, so the clear is
    // checked beyond the current pattern.
    roll->undo();
    processor->setCurrentPattern (7, false);
    scaleEdit (*roll, 3);
    // Imitates a drag that has already changed notes and has not been released yet.
    access->dragSnapshotPending = true;
    access->dragChanged = true;

    roll->clearUndoHistory();

    EXPECT_FALSE (access->dragSnapshotPending);
    EXPECT_FALSE (access->dragChanged);

    for (int p = 0; p < numPatterns; ++p)
    {
        EXPECT_TRUE (access->undoSnapshots[(size_t) p].empty()) << p;
        EXPECT_TRUE (access->redoSnapshots[(size_t) p].empty()) << p;
    }

    EXPECT_FALSE (roll->undo());
    EXPECT_FALSE (roll->redo());

    // The pending gesture does not come back at its release.
    access->pushDragSnapshot();
    EXPECT_FALSE (roll->canUndo());
}

TEST_F (RollHistory, MovingAPatternMovesBothItsListsAndBadSlotsChangeNothing)
{
    // Sets up index 3 with one undo entry, and index 5 with one undo and one redo entry, so the
    // two can be told apart after the move.
    processor->setCurrentPattern (3, false);
    scaleEdit (*roll, 1);
    processor->setCurrentPattern (5, false);
    scaleEdit (*roll, 2);
    scaleEdit (*roll, 3);
    roll->undo();

    // Reads the live lists at every call and returns one pair per pattern: undo size first, redo
    // size second.
    const auto sizes = [this]
    {
        std::vector<std::pair<size_t, size_t>> s;

        for (int p = 0; p < numPatterns; ++p)
            s.emplace_back (access->undoSnapshots[(size_t) p].size(), access->redoSnapshots[(size_t) p].size());

        return s;
    };

    const auto before = sizes();

    // Covers a move onto itself and indices outside the slots at either end: -1 and 12 are refused
    // both as source and as target.
    for (const auto& bad : { std::pair<int, int> { 3, 3 }, { -1, 4 }, { 4, 12 }, { 12, 0 } })
    {
        roll->movePatternHistory (bad.first, bad.second);
        EXPECT_EQ (sizes(), before) << bad.first << " -> " << bad.second;
    }

    // The move takes the entry out and inserts it, so it is no swap. Index 5 lands on 3, the old 3
    // shifts to 4, and the empty old 4 shifts to 5.
    roll->movePatternHistory (5, 3);
    const auto after = sizes();
    EXPECT_EQ (after[3], (std::pair<size_t, size_t> { 1, 1 }));
    EXPECT_EQ (after[4], (std::pair<size_t, size_t> { 1, 0 }));
    EXPECT_EQ (after[5], (std::pair<size_t, size_t> { 0, 0 }));
}

//==============================================================================
TEST_F (RollTrackSettings, SettersClampAndStore)
{
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<bool (const SequencerSong&)> holds;
    };

    // The cases run in order on one roll and inherit each other's state. Where the expected result
    // could already be in place, the case first sets another value, such as division 0 before 2.
    // Roots wrap modulo 12, so -13 becomes 11, while scale types are clamped to 0 to 5.
    const Case cases[] = {
        { "division 2 -> 1", [this] { roll->setSwingDivision (0); roll->setSwingDivision (2); },
          [] (const SequencerSong& s) { return s.tracks[0].swingDiv == 1; } },
        { "division -3 -> 1", [this] { roll->setSwingDivision (0); roll->setSwingDivision (-3); },
          [] (const SequencerSong& s) { return s.tracks[0].swingDiv == 1; } },
        { "division 0", [this] { roll->setSwingDivision (0); },
          [] (const SequencerSong& s) { return s.tracks[0].swingDiv == 0; } },
        { "swing 80 -> 75", [this] { roll->setSwing (80.0f); },
          [] (const SequencerSong& s) { return s.tracks[0].swing == 75.0f; } },
        { "swing -4 -> 0", [this] { roll->setSwing (30.0f); roll->setSwing (-4.0f); },
          [] (const SequencerSong& s) { return s.tracks[0].swing == 0.0f; } },
        { "auto pitch 130 -> 100", [this] { roll->setAutoPitch (130.0f); },
          [] (const SequencerSong& s) { return s.tracks[0].autoPitch == 100.0f; } },
        { "auto pitch -1 -> 0", [this] { roll->setAutoPitch (-1.0f); },
          [] (const SequencerSong& s) { return s.tracks[0].autoPitch == 0.0f; } },
        { "scale -1, 9 -> 11, 5", [this] { roll->setScale (-1, 9); },
          [] (const SequencerSong& s) { return s.scRoot == 11 && s.scType == 5; } },
        { "scale 25, -2 -> 1, 0", [this] { roll->setScale (25, -2); },
          [] (const SequencerSong& s) { return s.scRoot == 1 && s.scType == 0; } },
        { "scale -13, 3 -> 11, 3", [this] { roll->setScale (-13, 3); },
          [] (const SequencerSong& s) { return s.scRoot == 11 && s.scType == 3; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set();
        EXPECT_TRUE (c.holds (processor->getCurrentPatternSong()));
        EXPECT_TRUE (sameBytes (roll->workingSong, processor->getCurrentPatternSong()));
    }
}

TEST_F (RollTrackSettings, SwingAndAutoPitchIgnoreNearValuesAndTakeNoUndoStep)
{
    // Works on the third track, so that the check on track 0 can show that the division is set on
    // the active track alone.
    roll->setActiveTrack (2);
    roll->setSwing (20.0f);
    roll->setAutoPitch (60.0f);
    roll->setSwingDivision (0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].swing, 20.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].autoPitch, 60.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].swingDiv, 0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].swingDiv, 1);

    // An ignored value must not commit at all, and an unchanged revision is the proof. Differences
    // of 0.05 and less count as equal here, and 0.2 is a change. NaN and infinity are refused, not
    // clamped: auto pitch stays at 60 and does not become 100.
    const int revision = processor->getCurrentPatternSong().revision;
    roll->setSwing (20.05f);
    roll->setSwing (19.96f);
    roll->setAutoPitch (60.04f);
    roll->setSwingDivision (0);
    roll->setSwing (std::nanf (""));
    roll->setAutoPitch (INFINITY);
    EXPECT_EQ (processor->getCurrentPatternSong().revision, revision);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].swing, 20.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].autoPitch, 60.0f);

    roll->setSwing (20.2f);
    EXPECT_GT (processor->getCurrentPatternSong().revision, revision);

    // These setters commit without a snapshot, and they leave no marker on the global stack
    // either.
    EXPECT_FALSE (roll->canUndo());
    EXPECT_TRUE (processor->getUndoStack().empty());
}

TEST_F (RollTrackSettings, TheScaleIsOneUndoStepWithAGlobalMarker)
{
    const SequencerSong before = processor->getCurrentPatternSong();
    ASSERT_EQ (before.scType, 0);
    roll->setScale (4, 2);
    EXPECT_TRUE (roll->canUndo());
    ASSERT_EQ (processor->getUndoStack().size(), 1u);
    EXPECT_EQ (processor->getUndoStack().back().kind, UndoEntry::pianoRollStep);

    // The scale rows follow at once.
    EXPECT_FALSE (access->scaleRows.empty());

    // The rows are rebuilt from the restored song. With the scale type back at 0 the scale rows
    // must vanish, or the grid would still show the undone scale.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, before.scRoot);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 0);
    EXPECT_TRUE (access->scaleRows.empty());
}

//==============================================================================
TEST_F (RollPatternRace, AScaleSetAfterAHostPatternSwitchLandsOnlyInTheNewPattern)
{
    editCurrentSong ([] (SequencerSong& s) { s.tracks[0].count = 1; s.tracks[0].notes[0] = makeNote (0.0, 1.0, 50); });
    tick();
    const SequencerSong first = processor->getCurrentPatternSong();

    processor->setCurrentPattern (5, false);
    editCurrentSong ([] (SequencerSong& s)
    {
        s.tracks[1].count = 2;
        s.tracks[1].notes[0] = makeNote (0.0, 2.0, 67);
        s.tracks[1].notes[1] = makeNote (2.0, 2.0, 69);
    });
    const SequencerSong sixth = processor->getCurrentPatternSong();
    // Returns to the first pattern and ticks, so that the roll holds index 0 when the switch below
    // happens.
    processor->setCurrentPattern (0, false);
    tick();

    // The host moves "patternSelect"; the editor has not ticked yet.
    selectPattern (*processor, 5);
    roll->setScale (2, 1);

    const auto& now = processor->getCurrentPatternSong();
    // The expected song is the sixth pattern with just the new scale. Its revision is copied from
    // the result, because the commit assigns a number the test can't foresee.
    SequencerSong expected = sixth;
    expected.scRoot = 2;
    expected.scType = 1;
    expected.revision = now.revision;
    EXPECT_TRUE (sameBytes (now, expected));
    EXPECT_TRUE (sameBytes (roll->workingSong, now));
    EXPECT_EQ (roll->workingSong.tracks[1].count, 2);

    // The step went onto pattern 6's list, and undo brings its song back.
    EXPECT_TRUE (access->undoSnapshots[0].empty());
    ASSERT_EQ (access->undoSnapshots[5].size(), 1u);
    // The snapshot equals the sixth song byte for byte, so it was taken after the roll loaded that
    // pattern and before the scale was changed.
    EXPECT_TRUE (sameBytes (access->undoSnapshots[5].back().song, sixth));

    processor->setCurrentPattern (0, false);
    EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), first));
}

TEST_F (RollPatternRace, SettersAndUndoAfterAHostSwitchWorkOnTheNewPattern)
{
    tick();
    // Gives pattern index 2 a root of 9 and one undo step, both needed further down.
    processor->setCurrentPattern (2, false);
    tick();
    roll->setScale (9, 4);
    processor->setCurrentPattern (0, false);
    tick();
    roll->workingSong.tracks[0].swing = 50.0f;   // an uncommitted change of pattern 1

    selectPattern (*processor, 2);
    // The setter has to load index 2 before it applies its value. A swing of 50 here would mean
    // that the stale working copy was committed into the wrong pattern.
    roll->setAutoPitch (77.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].autoPitch, 77.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].swing, 0.0f);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 9);

    selectPattern (*processor, 0);
    roll->setSwingDivision (0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].swingDiv, 0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].swing, 0.0f);
    // Root 10 is the first pattern's own. A 9 would have leaked in from the pattern the roll held
    // just before.
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 10);

    // Undo of pattern 3 while the working copy still holds pattern 1: the
    // snapshot from before the scale comes back whole, auto pitch included.
    selectPattern (*processor, 2);
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 0);
    // Auto pitch was set to 77 after the snapshot and made no step of its own, so undoing the
    // scale also returns it to 40.
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].autoPitch, 40.0f);
    EXPECT_EQ (access->workingPattern, 2);
    selectPattern (*processor, 0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].swingDiv, 0);
}
