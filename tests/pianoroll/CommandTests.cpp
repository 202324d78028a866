/*
 * Runs the piano roll's note commands on small hand-made tracks and compares the resulting notes,
 * selection, undo depth and paste position with worked values. A test writes notes into the
 * current pattern, marks some as selected, calls one command and then reads either the processor's
 * song or the roll's working copy. Commands that find nothing to do must return false and leave no
 * undo step. With nothing selected, quantize, legato and humanize take the whole track, while
 * copy, duplicate, bind and delete need a selection. Recorded events take a separate path that
 * places notes by the track number in each event.
 */
#include "pianoroll/RollFixture.h"

#include <cmath>
#include <cstring>

namespace
{
    bool sameBytes (const SequencerSong& a, const SequencerSong& b)
    {
        // Compares every byte, so a change in any field of any track shows without listing the
        // fields here. Floating-point values count by bit pattern, so even 0.0 and -0.0 would
        // differ.
        return std::memcmp (&a, &b, sizeof (SequencerSong)) == 0;
    }

    // Reads the roll's working copy, not the processor's song that other checks here use; the
    // index is the note's place in the track, which a re-sort can change.
    const Note& noteAt (const TarvikPianoRoll& roll, int i, int track = 0)
    {
        return roll.workingSong.tracks[track].notes[i];
    }

    // Undo snapshots are kept per pattern, so this counts those of the current one. Taken before
    // and after a refused command, it shows that no step was added.
    int undoDepth (const PianoRollTestAccess& access, const TarvikAudioProcessor& processor)
    {
        return (int) access.undoSnapshots[(size_t) processor.getCurrentPatternIndex()].size();
    }
}

class NoteCommands : public RollFixture
{
protected:
    // The tests' numbers rest on these settings: 8 beats put the last possible start at 8 - 1/32 =
    // 7.96875, and the quarter grid gives the rounding steps. The song is edited before the tick
    // so that the roll works with the new length from then on.
    void SetUp() override
    {
        RollFixture::SetUp();
        editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 8.0; });
        tick();
        roll->setSnapMode (6);   // quarter beats
        roll->setSnapEnabled (true);
    }

    // Sets the flags directly instead of going through the mouse. The indices are places in the
    // active track, so call it after the notes are set.
    void select (std::initializer_list<int> indices)
    {
        roll->clearSelection();

        for (const int i : indices)
            roll->selected[i] = true;
    }
};

// Same setup as NoteCommands; the type only gives the recording tests a suite of their own.
class RecordedNotes : public NoteCommands {};

//==============================================================================
TEST_F (NoteCommands, EveryCommandOnAnEmptyTrackReturnsFalseWithoutAnUndoStep)
{
    setTrackNotes (0, {});
    // auto without a reference makes a copy, so the comparison at the end is with the state before
    // the commands.
    const auto before = processor->getCurrentPatternSong();

    EXPECT_FALSE (roll->quantizeNotes());
    EXPECT_FALSE (roll->legatoNotes());
    EXPECT_FALSE (roll->humanizeNotes());
    EXPECT_FALSE (roll->toggleBindPhrase());
    EXPECT_FALSE (roll->deleteSelectedNotes());
    EXPECT_FALSE (roll->copySelectedNotes());
    EXPECT_FALSE (roll->pasteNotes());
    EXPECT_FALSE (roll->duplicateSelectedNotes());

    EXPECT_FALSE (roll->canUndo());
    EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), before));
}

TEST_F (NoteCommands, QuantizeSnapsStartAndLengthToTheGridWithinThePattern)
{
    // L = 8 on a quarter grid.
    const struct { double start, len, wantStart, wantLen; } cases[] = {
        { 1.13, 0.2, 1.25, 0.25 },
        { 2.0, 0.1, 2.0, 0.25 },          // never shorter than one step
        { 3.125, 1.0, 3.25, 1.0 },        // a half step rounds away from zero
        { 5.6, 2.0, 5.5, 2.0 },
        { 6.9, 2.0, 7.0, 1.0 },           // cut at the pattern end
        { 7.99, 0.5, 8.0 - 1.0 / 32.0, 1.0 / 32.0 },   // past the end: L - 1/32
    };

    std::vector<Note> notes;

    for (const auto& c : cases)
        notes.push_back (plainNote (c.start, c.len, 60));

    setTrackNotes (0, notes);
    roll->clearSelection();
    // Start and length are each rounded to the grid. 1.13 / 0.25 = 4.52 rounds to 5 steps, 1.25; a
    // length of 0.1 rounds to 0 steps and is raised to one. 6.9 goes to 7.0, which leaves 8 - 7 =
    // 1 beat of the 2. 7.99 would round to 8.0, so it is held at 7.96875 with the remaining 1/32
    // as its length, less than a grid step.
    ASSERT_TRUE (roll->quantizeNotes());

    const auto& track = processor->getCurrentPatternSong().tracks[0];
    ASSERT_EQ (track.count, (int) std::size (cases));

    // The expected starts rise in the same order as the given ones, so index i still means the
    // same note after the command.
    for (int i = 0; i < track.count; ++i)
    {
        EXPECT_NEAR (track.notes[i].start, cases[i].wantStart, 1.0e-9) << i;
        EXPECT_NEAR (track.notes[i].len, cases[i].wantLen, 1.0e-9) << i;
    }

    // Working on the whole track must not leave it selected.
    EXPECT_FALSE (roll->hasSelection());
    EXPECT_TRUE (roll->canUndo());
}

TEST_F (NoteCommands, QuantizeLegatoAndHumanizeTouchOnlyTheSelectionAndKeepIt)
{
    using Command = bool (TarvikPianoRoll::*)();
    const struct { const char* name; Command command; } commands[] = {
        { "quantize", &TarvikPianoRoll::quantizeNotes },
        { "legato", &TarvikPianoRoll::legatoNotes },
        { "humanize", &TarvikPianoRoll::humanizeNotes },
    };

    for (const auto& c : commands)
    {
        // The selected note moves or changes; the re-sort puts it elsewhere.
        setTrackNotes (0, { plainNote (1.13, 0.2, 60), plainNote (2.07, 0.3, 62), plainNote (3.11, 0.3, 64) });
        select ({ 1 });
        // The member pointer needs the raw pointer from get(), and the inner parentheses are
        // required because a call binds tighter than ->*.
        ASSERT_TRUE ((roll.get()->*c.command)()) << c.name;

        const auto& track = roll->workingSong.tracks[0];
        ASSERT_EQ (track.count, 3);
        // Both outer notes lie off the grid, so a command that ignored the selection would show:
        // quantize, for one, would move 1.13 to 1.25.
        EXPECT_NEAR (track.notes[0].start, 1.13, 1.0e-9) << c.name;
        EXPECT_NEAR (track.notes[0].len, 0.2, 1.0e-9) << c.name;
        EXPECT_NEAR (track.notes[2].start, 3.11, 1.0e-9) << c.name;
        EXPECT_NEAR (track.notes[2].len, 0.3, 1.0e-9) << c.name;

        EXPECT_FALSE (roll->isNoteSelected (0)) << c.name;
        // The flag has to follow the note through the command, so that a second command acts on
        // the same one.
        EXPECT_TRUE (roll->isNoteSelected (1)) << c.name;
        EXPECT_FALSE (roll->isNoteSelected (2)) << c.name;
        EXPECT_EQ (track.notes[1].midi, 62) << c.name;
    }
}

TEST_F (NoteCommands, LegatoRunsEachNoteToTheNextStartSkippingChordTones)
{
    setTrackNotes (0, { plainNote (0.0, 0.5, 60), plainNote (0.0, 0.5, 64), plainNote (0.01, 0.5, 67),
                        plainNote (2.0, 0.5, 72), plainNote (7.99, 0.5, 74) });
    roll->clearSelection();
    ASSERT_TRUE (roll->legatoNotes());

    // The first two notes skip 0.0 and 0.01 as parts of their own chord and run to 2.0. The third,
    // at 0.01, gets 2.0 - 0.01 = 1.99, the fourth 7.99 - 2.0 = 5.99. The last has only 0.01 left
    // to beat 8 and is raised to the shortest length, 1/32.
    const double want[] = { 2.0, 2.0, 1.99, 5.99, 1.0 / 32.0 };
    const auto& track = processor->getCurrentPatternSong().tracks[0];
    ASSERT_EQ (track.count, 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (track.notes[i].len, want[i], 1.0e-9) << i;
}

TEST_F (NoteCommands, HumanizeIsDeterministicAndKeepsVelocitiesInRange)
{
    std::vector<Note> notes { plainNote (1.0, 0.5, 60, 100) };

    // Velocities alternate between 36 and 127, next to the bounds checked below, so that a shift
    // past either end would be caught.
    for (int i = 1; i < 40; ++i)
        notes.push_back (plainNote (1.0 + i * 0.15, 0.1, 40 + i, i % 2 == 0 ? 127 : 36));

    setTrackNotes (0, notes);
    roll->clearSelection();
    ASSERT_TRUE (roll->humanizeNotes());
    // A copy, because the second run writes into the same working song.
    const auto first = roll->workingSong.tracks[0];

    EXPECT_EQ (first.notes[0].vel, 99);
    EXPECT_NEAR (first.notes[0].start, 1.023647, 1.0e-6);
    EXPECT_NEAR (first.notes[0].len, 0.5, 1.0e-12);

    // Neighbours are at least 0.15 apart and each moves by 0.03 at most, so the order holds and
    // index i is the same note in both lists.
    for (int i = 0; i < first.count; ++i)
    {
        EXPECT_GE (first.notes[i].vel, 35) << i;
        EXPECT_LE (first.notes[i].vel, 127) << i;
        EXPECT_LE (std::abs (first.notes[i].start - notes[(size_t) i].start), 0.03 + 1.0e-9) << i;
    }

    // The same notes again give the same result.
    setTrackNotes (0, notes);
    // The original notes were put back first; a second run over the already shifted ones would
    // start from other values.
    ASSERT_TRUE (roll->humanizeNotes());

    for (int i = 0; i < first.count; ++i)
    {
        EXPECT_EQ (roll->workingSong.tracks[0].notes[i].vel, first.notes[i].vel) << i;
        // Exact equality on purpose: the shift comes from a hash of the note's data and not from a
        // random source, so even the last bit must agree.
        EXPECT_EQ (roll->workingSong.tracks[0].notes[i].start, first.notes[i].start) << i;
    }
}

TEST_F (NoteCommands, HumanizeHashesTheTrackIndexAndPitchOfEachNote)
{
    // Index 0 / MIDI 60, index 1 / 62, index 2 / 64, all of velocity 100.
    const std::vector<Note> notes { plainNote (1.0, 0.5, 60), plainNote (2.0, 0.5, 62), plainNote (3.0, 0.5, 64) };

    const struct { const char* name; std::vector<int> selection; int vel[3]; double start[3]; } cases[] = {
        { "all", {}, { 99, 98, 105 }, { 1.023647, 2.000824, 2.978 } },
        // The index is the note's place in the track, not its rank among the selected.
        { "last only", { 2 }, { 100, 100, 105 }, { 1.0, 2.0, 2.978 } },
        { "middle only", { 1 }, { 100, 98, 100 }, { 1.0, 2.000824, 3.0 } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the unchanged notes, since the one before has shifted some of
        // them.
        setTrackNotes (0, notes);
        roll->clearSelection();

        // select() takes an initializer_list, which a vector cannot be turned into, so the flags
        // are set here. An empty list leaves nothing selected and means the whole track.
        for (const int i : c.selection)
            roll->selected[i] = true;

        ASSERT_TRUE (roll->humanizeNotes()) << c.name;
        const auto& track = processor->getCurrentPatternSong().tracks[0];
        ASSERT_EQ (track.count, 3);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (track.notes[i].vel, c.vel[i]) << c.name << " " << i;
            EXPECT_NEAR (track.notes[i].start, c.start[i], 1.0e-6) << c.name << " " << i;
            // Humanizing changes velocity and start; the length stays.
            EXPECT_NEAR (track.notes[i].len, 0.5, 1.0e-12) << c.name << " " << i;
        }
    }
}

TEST_F (NoteCommands, HumanizeKeepsANoteInsideThePattern)
{
    // Index 0, MIDI 60 moves later by 0.0236 beat: at the end it cannot.
    setTrackNotes (0, { plainNote (7.0, 1.0, 60) });
    roll->clearSelection();
    ASSERT_TRUE (roll->humanizeNotes());
    // The latest start for a note of 1 beat is 8 - 1 = 7.0, so 7.0236 is brought back to 7.0
    // instead of the note being shortened.
    EXPECT_NEAR (noteAt (*roll, 0).start, 7.0, 1.0e-12);
}

TEST_F (NoteCommands, BindingThreeNotesThenAgainReleasesThePhrase)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 62), plainNote (2.0, 1.0, 64),
                        plainNote (3.0, 1.0, 65) });
    select ({ 0, 1, 2 });

    const struct { int lnk[4]; int brt[4]; } steps[] = {
        { { 1, 1, 0, 0 }, { 0, 0, 1, 0 } },   // bound, breath on the last
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },   // released
        { { 1, 1, 0, 0 }, { 0, 0, 1, 0 } },
    };

    // The notes are not reset between rounds: each call must read the state the last one left,
    // going bound, released, bound. The fourth note is not selected and stays at 0 throughout.
    for (size_t s = 0; s < std::size (steps); ++s)
    {
        ASSERT_TRUE (roll->toggleBindPhrase()) << s;

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (noteAt (*roll, i).lnk, steps[s].lnk[i]) << s << " " << i;
            EXPECT_EQ (noteAt (*roll, i).brt, steps[s].brt[i]) << s << " " << i;
        }

        // The selection must survive the command, or the next round would have nothing to act on.
        EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1) && roll->isNoteSelected (2));
    }
}

TEST_F (NoteCommands, BindingOneNoteTogglesItAndMutedNotesDoNotCount)
{
    auto breathing = plainNote (0.0, 1.0, 60);
    breathing.brt = 1;
    auto muted = plainNote (1.0, 1.0, 62);
    muted.mut = 1;
    setTrackNotes (0, { breathing, muted });

    // The muted note drops out: a single note toggles, clearing its breath.
    select ({ 0, 1 });
    // The muted note is left out before the notes are counted, so this takes the path for one note
    // and not the one for a phrase, which would have put a breath on the last.
    ASSERT_TRUE (roll->toggleBindPhrase());
    EXPECT_EQ (noteAt (*roll, 0).lnk, 1);
    EXPECT_EQ (noteAt (*roll, 0).brt, 0);
    EXPECT_EQ (noteAt (*roll, 1).lnk, 0);

    ASSERT_TRUE (roll->toggleBindPhrase());
    EXPECT_EQ (noteAt (*roll, 0).lnk, 0);

    // Only muted or nothing selected: no undo step.
    const int depth = undoDepth (*access, *processor);
    select ({ 1 });
    EXPECT_FALSE (roll->toggleBindPhrase());
    roll->clearSelection();
    EXPECT_FALSE (roll->toggleBindPhrase());
    // Neither refused call may leave an undo step that changes nothing.
    EXPECT_EQ (undoDepth (*access, *processor), depth);
}

TEST_F (NoteCommands, ReleasingAPhraseLeavesTheLastNotesBindAsItWas)
{
    // A phrase counts as bound with either value on its last note. Releasing clears lnk on the
    // notes before it and brt on the last, but not the last note's lnk, which may tie it to
    // something after the phrase.
    for (const int lastLnk : { 0, 1 })
    {
        auto a = plainNote (0.0, 1.0, 60);
        auto b = plainNote (1.0, 1.0, 62);
        auto last = plainNote (2.0, 1.0, 64);
        a.lnk = b.lnk = 1;
        last.lnk = (std::uint8_t) lastLnk;
        last.brt = 1;
        setTrackNotes (0, { a, b, last });
        select ({ 0, 1, 2 });

        ASSERT_TRUE (roll->toggleBindPhrase()) << lastLnk;
        EXPECT_EQ (noteAt (*roll, 0).lnk, 0) << lastLnk;
        EXPECT_EQ (noteAt (*roll, 1).lnk, 0) << lastLnk;
        EXPECT_EQ (noteAt (*roll, 2).lnk, lastLnk);
        EXPECT_EQ (noteAt (*roll, 2).brt, 0) << lastLnk;
    }
}

TEST_F (NoteCommands, DeleteRemovesTheSelectedNotesAndKeepsTheOrderOfTheRest)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 62), plainNote (2.0, 1.0, 64),
                        plainNote (3.0, 1.0, 65) });
    select ({ 0, 2 });
    ASSERT_TRUE (roll->deleteSelectedNotes());

    const auto& track = processor->getCurrentPatternSong().tracks[0];
    ASSERT_EQ (track.count, 2);
    EXPECT_EQ (track.notes[0].midi, 62);
    EXPECT_EQ (track.notes[1].midi, 65);
    // Flags belong to places in the track, so any left set would now point at the notes that moved
    // up.
    EXPECT_FALSE (roll->hasSelection());

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 4);
}

//==============================================================================
TEST_F (NoteCommands, ClearTrackHasNothingToDoOnlyWhenEverySettingIsAtItsDefault)
{
    // Each row makes one departure from the defaults, enough by itself to give the command work.
    // The first has an empty function and no text, so clearing must return false there.
    const struct { const char* name; std::function<void (SequencerSong&)> change; juce::String text; } cases[] = {
        { "defaults", {}, {} },
        { "a note", [] (SequencerSong& s) { s.tracks[0].notes[0] = Note {}; s.tracks[0].count = 1; }, {} },
        { "a lyric text", {}, "la la" },
        { "a lane point", [] (SequencerSong& s) { s.tracks[0].lanes[3].count = 1; }, {} },
        { "swing", [] (SequencerSong& s) { s.tracks[0].swing = 0.1f; }, {} },
        { "swing division", [] (SequencerSong& s) { s.tracks[0].swingDiv = 0; }, {} },
        { "auto pitch", [] (SequencerSong& s) { s.tracks[0].autoPitch = 40.1f; }, {} },
    };

    for (const auto& c : cases)
    {
        // A swing of 0.04 is slightly off zero and must still pass as the default, while the 0.1
        // in the table counts as a change.
        editCurrentSong ([] (SequencerSong& s) { s.tracks[0] = TrackNotes {}; s.tracks[0].swing = 0.04f; });
        // The lyric text is held by the processor apart from the song's track, so resetting the
        // track alone would leave the text of the case before.
        processor->setLyricText (processor->getCurrentPatternIndex(), 0, {}, true);
        tick();

        // Another track's content never counts.
        setTrackNotes (1, { plainNote (0.0, 1.0, 60) });

        // An empty std::function throws when called, so rows without a change skip the edit.
        if (c.change)
            editCurrentSong (c.change);

        if (c.text.isNotEmpty())
            processor->setLyricText (processor->getCurrentPatternIndex(), 0, c.text, true);

        tick();
        // Dropped after the preparation, so canUndo() below speaks only of the clear command.
        roll->clearUndoHistory();
        const int refreshes = editor.trackSettingsRefreshes;
        const bool expected = c.change != nullptr || c.text.isNotEmpty();

        EXPECT_EQ (roll->clearActiveTrack(), expected) << c.name;
        EXPECT_EQ (roll->canUndo(), expected) << c.name;
        // The track settings are refreshed once when something was cleared and not at all
        // otherwise.
        EXPECT_EQ (editor.trackSettingsRefreshes, refreshes + (expected ? 1 : 0)) << c.name;

        const auto& track = processor->getCurrentPatternSong().tracks[0];
        EXPECT_EQ (track.count, 0) << c.name;
        EXPECT_EQ (track.lanes[3].count, 0) << c.name;
        EXPECT_EQ (track.swingDiv, 1) << c.name;
        EXPECT_NEAR (track.autoPitch, 40.0f, 0.051f) << c.name;
        EXPECT_TRUE (processor->getLyricText (0).isEmpty()) << c.name;
        EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count, 1) << c.name;
    }
}

TEST_F (NoteCommands, ClearTrackClosesTheInlineFieldUnstoredAndUndoBringsTheTextBack)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
    processor->setLyricText (processor->getCurrentPatternIndex(), 0, "hello there", true);
    editCurrentSong ([] (SequencerSong& s) { s.tracks[0].swing = 30.0f; s.tracks[0].autoPitch = 70.0f; });
    tick();

    // Leaves an open field with text that has not been stored yet; clearing has to discard it and
    // not write it into the track.
    access->openInlineEditor (0).setText ("typed", false);
    roll->selected[0] = true;
    ASSERT_TRUE (roll->clearActiveTrack());

    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_FALSE (roll->hasSelection());
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 0);
    EXPECT_FLOAT_EQ (processor->getCurrentPatternSong().tracks[0].swing, 0.0f);
    EXPECT_TRUE (processor->getLyricText (0).isEmpty());

    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getLyricText (0), "hello there");
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 1);
    // The restored note has no text of its own, so "typed" did not get into the undo state on the
    // way.
    EXPECT_EQ (juce::String (processor->getCurrentPatternSong().tracks[0].notes[0].txt), "");
    EXPECT_FLOAT_EQ (processor->getCurrentPatternSong().tracks[0].autoPitch, 70.0f);
}

//==============================================================================
TEST_F (NoteCommands, PasteGoesBehindTheBlockChainsAndWrapsToTheStart)
{
    setTrackNotes (0, { plainNote (1.0, 1.0, 60), plainNote (2.0, 0.5, 64) });
    select ({ 0, 1 });
    ASSERT_TRUE (roll->copySelectedNotes());
    // -1 stands for no paste since the copy: the first paste then goes to the block's end, here
    // 2.5.
    EXPECT_EQ (access->pastePosition, -1.0);

    // The block spans 1.0 .. 2.5 in an 8-beat pattern.
    const struct { double first, second, secondLen, next; } pastes[] = {
        { 2.5, 3.5, 0.5, 4.0 },
        { 4.0, 5.0, 0.5, 5.5 },
        { 5.5, 6.5, 0.5, 7.0 },
        { 7.0, 8.0 - 1.0 / 32.0, 1.0 / 32.0, 0.0 },   // cut at the end; the next one wraps
        { 0.0, 1.0, 0.5, 1.5 },
    };

    int count = 2;

    for (const auto& p : pastes)
    {
        ASSERT_TRUE (roll->pasteNotes()) << p.first;
        count += 2;

        const auto& track = roll->workingSong.tracks[0];
        ASSERT_EQ (track.count, count);
        // The next position is the paste's start plus the block's 1.5 beats: 2.5, 4.0, 5.5, 7.0.
        // After the paste at 7.0 that would be 8.5, past the pattern, so it becomes 0.
        EXPECT_NEAR (access->pastePosition, p.next, 1.0e-9) << p.first;

        // The pasted pair is the selection.
        std::vector<std::pair<double, double>> chosen;

        // Notes are stored by start, so the earlier one of the pasted pair comes first here.
        for (int i = 0; i < track.count; ++i)
            if (roll->isNoteSelected (i))
                chosen.push_back ({ track.notes[i].start, track.notes[i].len });

        ASSERT_EQ (chosen.size(), 2u) << p.first;
        EXPECT_NEAR (chosen[0].first, p.first, 1.0e-9);
        EXPECT_NEAR (chosen[0].second, 1.0, 1.0e-9);
        EXPECT_NEAR (chosen[1].first, p.second, 1.0e-9);
        EXPECT_NEAR (chosen[1].second, p.secondLen, 1.0e-9);
    }

    // A fresh copy starts behind its own block again.
    select ({ 0 });
    ASSERT_TRUE (roll->copySelectedNotes());
    EXPECT_EQ (access->pastePosition, -1.0);
}

TEST_F (NoteCommands, PasteAdvancesAtLeastOneGridStepBehindAShortBlock)
{
    // A block of 0.1 beat on a quarter grid: each paste moves on by 0.25.
    setTrackNotes (0, { plainNote (1.0, 0.1, 60) });
    select ({ 0 });
    ASSERT_TRUE (roll->copySelectedNotes());

    // The first paste starts at the block's end, 1.0 + 0.1 = 1.1, and is not snapped to the grid;
    // the step of 0.25 is added to that, giving 1.35, 1.6 and 1.85.
    const struct { double start, next; } pastes[] = { { 1.1, 1.35 }, { 1.35, 1.6 }, { 1.6, 1.85 } };

    for (const auto& p : pastes)
    {
        ASSERT_TRUE (roll->pasteNotes()) << p.start;
        EXPECT_NEAR (access->pastePosition, p.next, 1.0e-9) << p.start;

        bool found = false;

        // Looks for the note by flag, start and length, as its index depends on how the pasted
        // notes sort in.
        for (int i = 0; i < roll->workingSong.tracks[0].count; ++i)
            found = found || (roll->isNoteSelected (i) && std::abs (noteAt (*roll, i).start - p.start) < 1.0e-9
                              && std::abs (noteAt (*roll, i).len - 0.1) < 1.0e-9);

        EXPECT_TRUE (found) << p.start;
    }
}

TEST_F (NoteCommands, PasteKeepsTheNotesFieldsAndStopsAtAFullTrack)
{
    auto texted = plainNote (0.0, 1.0, 60);
    copySyllableText (texted.txt, juce::String ("lo"));
    texted.vib = 20;
    texted.lnk = 1;

    std::vector<Note> notes { texted, plainNote (1.0, 1.0, 62) };

    // Fills up to maxNotesPerTrack - 1 notes together with the two above, leaving a single free
    // place.
    for (int i = 2; i < maxNotesPerTrack - 1; ++i)
        notes.push_back (plainNote (2.0 + i * 0.01, 0.5, 48));

    setTrackNotes (0, notes);
    select ({ 0, 1 });
    ASSERT_TRUE (roll->copySelectedNotes());

    // Room for one: the first clipboard note goes in, the other is dropped.
    ASSERT_TRUE (roll->pasteNotes());
    const auto& track = roll->workingSong.tracks[0];
    ASSERT_EQ (track.count, maxNotesPerTrack);

    int pasted = -1;

    for (int i = 0; i < track.count; ++i)
        if (roll->isNoteSelected (i))
            pasted = i;

    ASSERT_GE (pasted, 0);
    // The copied block runs from 0.0 to 2.0, so the one note that fits starts at 2.0, just before
    // the fillers, which begin at 2.02.
    EXPECT_NEAR (track.notes[pasted].start, 2.0, 1.0e-9);
    EXPECT_STREQ (track.notes[pasted].txt, "lo");
    EXPECT_EQ (track.notes[pasted].vib, 20);
    EXPECT_EQ (track.notes[pasted].lnk, 1);

    const int depth = undoDepth (*access, *processor);
    // With no place left, the paste is refused before an undo step is made.
    EXPECT_FALSE (roll->pasteNotes());
    EXPECT_EQ (undoDepth (*access, *processor), depth);
}

TEST_F (NoteCommands, CopyOrDuplicateWithNothingSelectedChangesNothing)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 62) });
    select ({ 0 });
    ASSERT_TRUE (roll->copySelectedNotes());
    roll->clearUndoHistory();
    roll->clearSelection();
    // Taken after the first copy and with the history emptied, so any change or undo step found
    // below comes from the three refused calls.
    const auto before = processor->getCurrentPatternSong();

    EXPECT_FALSE (roll->copySelectedNotes());
    EXPECT_FALSE (key ('d', juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (roll->duplicateSelectedNotes());

    EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), before));
    EXPECT_FALSE (roll->canUndo());

    // The earlier copy is still there to paste.
    EXPECT_TRUE (roll->pasteNotes());
    EXPECT_EQ (roll->workingSong.tracks[0].count, 3);
}

TEST_F (NoteCommands, DuplicatePutsTheCopyRightBehindTheSelection)
{
    setTrackNotes (0, { plainNote (0.0, 0.5, 60), plainNote (1.0, 0.5, 62) });
    select ({ 1 });
    ASSERT_TRUE (roll->duplicateSelectedNotes());

    const auto& track = roll->workingSong.tracks[0];
    ASSERT_EQ (track.count, 3);
    // The selected note ends at 1.0 + 0.5 = 1.5, where the copy begins. The selection moves to the
    // copy, so a further duplicate would carry on from there.
    EXPECT_NEAR (track.notes[2].start, 1.5, 1.0e-9);
    EXPECT_TRUE (roll->isNoteSelected (2));
    EXPECT_FALSE (roll->isNoteSelected (1));
}

//==============================================================================
class ShortPattern : public NoteCommands
{
protected:
    void SetUp() override
    {
        NoteCommands::SetUp();
        editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 2.0; song.regStart = 0.0; song.regEnd = 2.0; });
        tick();
        // Stops here if the roll did not take the 2 beats as they are, since the numbers in both
        // tests depend on them.
        ASSERT_EQ (roll->workingSong.loopLengthBeats, 2.0);
    }
};

// These commands use the larger of the loop length and 4 beats as their limit. So 3.9 rounds to
// 4.0 and is held at 4 - 1/32, a legato note at 1.0 gets 4 - 1 = 3 beats, and the humanized note
// may end at 2.0236, past the loop's 2 beats.
TEST_F (ShortPattern, QuantizeLegatoAndHumanizeWorkWithinAtLeastFourBeats)
{
    using Command = bool (TarvikPianoRoll::*)();
    const struct { const char* name; Command command; double start, len, wantStart, wantLen; } cases[] = {
        { "quantize past the end", &TarvikPianoRoll::quantizeNotes, 3.9, 0.5, 4.0 - 1.0 / 32.0, 1.0 / 32.0 },
        { "quantize beyond the loop", &TarvikPianoRoll::quantizeNotes, 2.6, 1.0, 2.5, 1.0 },
        { "legato to the end", &TarvikPianoRoll::legatoNotes, 1.0, 0.5, 1.0, 3.0 },
        { "humanize later", &TarvikPianoRoll::humanizeNotes, 1.5, 0.5, 1.523647, 0.5 },   // index 0, MIDI 60
    };

    for (const auto& c : cases)
    {
        setTrackNotes (0, { plainNote (c.start, c.len, 60) });
        roll->clearSelection();
        ASSERT_TRUE ((roll.get()->*c.command)()) << c.name;

        const auto& n = processor->getCurrentPatternSong().tracks[0].notes[0];
        EXPECT_NEAR (n.start, c.wantStart, 1.0e-6) << c.name;
        EXPECT_NEAR (n.len, c.wantLen, 1.0e-9) << c.name;
    }
}

TEST_F (ShortPattern, PasteAndRecordedNotesStayWithinTheLoop)
{
    setTrackNotes (0, { plainNote (0.0, 0.6, 60) });
    select ({ 0 });
    ASSERT_TRUE (roll->copySelectedNotes());

    // preset < -1: keep the position the last paste left.
    const struct { double preset, start, len, next; } pastes[] = {
        { -2.0, 0.6, 0.6, 1.2 },
        { -2.0, 1.2, 0.6, 1.8 },
        { -2.0, 1.8, 0.2, 0.0 },     // cut at beat 2; 2.4 passes 2 - 0.05, so the next wraps
        { -2.0, 0.0, 0.6, 0.6 },
        { 1.96, 0.0, 0.6, 0.6 },     // within 0.05 of the end: restart at 0
        { 1.94, 1.94, 0.06, 0.0 },
    };

    for (const auto& p : pastes)
    {
        // Sets up positions near the limit directly, which the chain of 0.6-beat pastes would not
        // reach by itself.
        if (p.preset >= -1.0)
            access->pastePosition = p.preset;

        ASSERT_TRUE (roll->pasteNotes()) << p.start;
        // For the paste at 1.94 the length is cut to 2 - 1.94 = 0.06, but the next position is
        // still reckoned from the full block: 1.94 + 0.6 = 2.54, so it wraps to 0.
        EXPECT_NEAR (access->pastePosition, p.next, 1.0e-9) << p.start;

        int chosen = -1;

        for (int i = 0; i < roll->workingSong.tracks[0].count; ++i)
            if (roll->isNoteSelected (i))
                chosen = i;

        ASSERT_GE (chosen, 0) << p.start;
        EXPECT_NEAR (noteAt (*roll, chosen).start, p.start, 1.0e-9) << p.start;
        EXPECT_NEAR (noteAt (*roll, chosen).len, p.len, 1.0e-9) << p.start;
    }

    // Recording clamps to the loop's own length too.
    setTrackNotes (1, {});
    const RecordedNoteEvent events[] = { { 1, 60, 0.5f, 3.0, 1.0 }, { 1, 62, 0.5f, 1.5, 1.0 } };
    roll->addRecordedNotes (events, 2);

    const auto& track = processor->getCurrentPatternSong().tracks[1];
    ASSERT_EQ (track.count, 2);
    // The events came in the other order; the one at 1.5 is stored first and cut to 0.5 beat. The
    // one at 3.0 is moved back to 2 - 1/32, and its 1/32 of remaining length wins over the
    // quarter-beat minimum.
    EXPECT_NEAR (track.notes[0].start, 1.5, 1.0e-12);
    EXPECT_NEAR (track.notes[0].len, 0.5, 1.0e-12);
    EXPECT_NEAR (track.notes[1].start, 2.0 - 1.0 / 32.0, 1.0e-12);
    EXPECT_NEAR (track.notes[1].len, 1.0 / 32.0, 1.0e-12);
}

//==============================================================================
TEST_F (RecordedNotes, EventsAreSnappedClampedAndLandInTheirTracksInOneUndoStep)
{
    setTrackNotes (0, {});
    setTrackNotes (1, {});
    setTrackNotes (2, {});
    roll->clearUndoHistory();

    // Out-of-range values are clamped, not dropped: track 7 goes to index 2 and track -3 to index
    // 0. Starts and lengths are rounded to the quarter grid first, so 1.1 becomes 1.0, 2.4 becomes
    // 2.5 and a length of 0.6 becomes 0.5.
    const RecordedNoteEvent events[] = {
        { 0, 60, 0.5f, 1.1, 0.1 },      // shorter than a step: one step
        { 1, 64, 1.0f, 2.4, 0.6 },      // into track 2, while track 1 is active
        { 7, 20, 0.001f, 7.99, 3.0 },   // track, pitch, velocity and length clamped
        { -3, 120, 0.05f, 5.0, 1.0 },
    };

    roll->addRecordedNotes (events, (int) std::size (events));

    const auto& song = processor->getCurrentPatternSong();
    ASSERT_EQ (song.tracks[0].count, 2);
    ASSERT_EQ (song.tracks[1].count, 1);
    ASSERT_EQ (song.tracks[2].count, 1);

    const auto& a = song.tracks[0].notes[0];
    EXPECT_NEAR (a.start, 1.0, 1.0e-12);
    EXPECT_NEAR (a.len, 0.25, 1.0e-12);
    EXPECT_EQ (a.midi, 60);
    // Velocity is scaled by 127 and rounded: 0.5 gives 63.5, hence 64. The 0.001 of the third
    // event would round to 0 and is raised to 1.
    EXPECT_EQ (a.vel, 64);

    const auto& b = song.tracks[1].notes[0];
    EXPECT_NEAR (b.start, 2.5, 1.0e-12);
    EXPECT_NEAR (b.len, 0.5, 1.0e-12);
    EXPECT_EQ (b.vel, 127);

    const auto& c = song.tracks[2].notes[0];
    EXPECT_NEAR (c.start, 8.0 - 1.0 / 32.0, 1.0e-12);
    EXPECT_NEAR (c.len, 1.0 / 32.0, 1.0e-12);
    EXPECT_EQ (c.midi, minNoteMidi);
    EXPECT_EQ (c.vel, 1);

    const auto& d = song.tracks[0].notes[1];
    EXPECT_EQ (d.midi, maxNoteMidi);
    EXPECT_EQ (d.vel, 6);   // lroundf (0.05 x 127)
    EXPECT_STREQ (d.txt, "");
    EXPECT_EQ (d.noteTextIndex, -1);

    // One call makes one undo step however many tracks it writes to, so a single undo takes the
    // whole recording back.
    EXPECT_EQ (undoDepth (*access, *processor), 1);
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count, 0);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 0);
}

TEST_F (RecordedNotes, WithoutSnappingTimesStayAndTheShortestIsAThirtySecond)
{
    setTrackNotes (0, {});
    roll->setSnapEnabled (false);

    const RecordedNoteEvent events[] = { { 0, 60, 0.8f, 1.13, 0.01 }, { 0, 62, 0.8f, 2.07, 0.33 } };
    roll->addRecordedNotes (events, 2);

    const auto& track = processor->getCurrentPatternSong().tracks[0];
    ASSERT_EQ (track.count, 2);
    EXPECT_NEAR (track.notes[0].start, 1.13, 1.0e-12);
    // Without a grid there is no step to round up to, so 0.01 is raised to 1/32 instead of 0.25.
    EXPECT_NEAR (track.notes[0].len, 1.0 / 32.0, 1.0e-12);
    EXPECT_NEAR (track.notes[1].start, 2.07, 1.0e-12);
    EXPECT_NEAR (track.notes[1].len, 0.33, 1.0e-12);
}

TEST_F (RecordedNotes, NoEventsDoNothingAndAFullTrackDropsTheRest)
{
    const auto before = processor->getCurrentPatternSong();
    const RecordedNoteEvent one[] = { { 0, 60, 0.5f, 1.0, 1.0 } };

    // A null pointer with a positive count, a count of zero and a negative count must all return
    // before any event is read.
    roll->addRecordedNotes (nullptr, 3);
    roll->addRecordedNotes (one, 0);
    roll->addRecordedNotes (one, -1);
    EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), before));
    EXPECT_FALSE (roll->canUndo());

    std::vector<Note> full;

    for (int i = 0; i < maxNotesPerTrack; ++i)
        full.push_back (plainNote (i * 0.03, 0.03125, 50));

    setTrackNotes (0, full);
    setTrackNotes (1, {});
    const RecordedNoteEvent two[] = { { 0, 60, 0.5f, 1.0, 1.0 }, { 1, 60, 0.5f, 1.0, 1.0 } };
    // The event for the full track is dropped, but the one after it still has to reach track 1: a
    // full track must not end the whole batch.
    roll->addRecordedNotes (two, 2);

    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, maxNotesPerTrack);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count, 1);
}
