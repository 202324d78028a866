/*
 * Drives the piano roll with simulated presses, drags, clicks and double-clicks at beat and pitch
 * positions and checks what each gesture does to the notes. A test usually sets notes and a tool,
 * sends the mouse events, then compares two copies of the song: the roll's working copy, read
 * through note and notesOf, which changes during a gesture, and the processor's pattern song,
 * which gets the result on commit. Two histories are counted beside them, the roll's own and the
 * global one, since gestures differ in which they add to.
 */
#include "pianoroll/GestureFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Tool = TarvikPianoRoll::Tool;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    // JUCE's commandModifier is the Command key on macOS and Ctrl elsewhere, so the stretch test
    // follows the platform's main shortcut key.
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    juce::String textOf (const Note& n) { return syllableTextToString (n.txt); }
}

class NoteGestures : public GestureFixture
{
protected:
    // Stores the lyric for track 0 of the current pattern, then ticks once so the roll refreshes
    // before the next gesture needs the new syllables.
    void setLyric (const juce::String& text)
    {
        processor->setLyricText (processor->getCurrentPatternIndex(), 0, text, true);
        tick();
    }

    // Reads the plan of track 0 without a bounds check, so a caller has to know that lyricCount is
    // above i; the syllable test asserts the count first.
    juce::String syllable (int i) const
    {
        const auto& plan = processor->getSyllablePlan (0);
        return syllableTextToString (plan.lyric[i].text);
    }

    // Writes the selection flags directly instead of clicking, so no gesture, preview or undo
    // entry comes from it. The flags belong to note indices, so the notes have to be set before.
    void selectOnly (std::initializer_list<int> indices)
    {
        roll->clearSelection();

        for (int i : indices)
            roll->selected[i] = true;
    }
};

//==============================================================================
TEST_F (NoteGestures, HitTestFindsTheTopNoteAndItsEdges)
{
    // 1 beat = 75 px wide (edge zone 8 px); 0.125 beat = 9.375 px (right zone 3.75 px).
    setNotes ({ gestureNote (0.0, 1.0, 60), gestureNote (0.5, 1.0, 60), gestureNote (3.0, 0.125, 58),
                gestureNote (5.0, 0.55, 56), gestureNote (5.1, 0.42, 56) });
    const float y60 = yOf (60), y58 = yOf (58), y56 = yOf (56);
    // The narrow note runs from 3.0 to 3.125 and its cases are measured back from this end: 3.7 px
    // inside still lies in the 3.75 px right zone, 4.0 px does not.
    const float end3 = xOf (3.125);

    // An index of -1 means that no note is hit; both edge flags then have to be false as well.
    struct Case { float x, y; int index; bool left, right; };
    // For the last two notes the ends are 5.0 + 0.55 = 5.55 and 5.1 + 0.42 = 5.52, which is 2.25
    // px apart. A point 1 px after 5.55 is therefore 1 px from note 3 and 3.25 px from note 4, and
    // the smaller distance beats the usual rule that the later note is on top.
    const Case cases[] = {
        { xOf (0.05), y60, 0, true, false },           // left zone of the first note
        { xOf (0.8), y60, 1, false, false },           // overlap: the later note is on top
        { xOf (1.5) - 8.0f, y60, 1, false, true },     // right zone starts 8 px inside
        { xOf (1.5) - 8.5f, y60, 1, false, false },
        { xOf (0.5) + 8.0f, y60, 1, true, false },
        { end3 - 3.7f, y58, 2, false, true },          // narrow note: right zone only
        { end3 - 4.0f, y58, 2, false, false },
        { xOf (3.0) + 0.5f, y58, 2, false, false },    // never a left edge
        { end3 + 5.0f, y58, 2, false, true },          // just past the end grabs it
        { end3 + 5.5f, y58, -1, false, false },
        { end3 + 2.0f, y58 + 12.0f, -1, false, false },// another row
        { xOf (5.55) + 1.0f, y56, 3, false, true },    // past both ends: the nearer one
        { xOf (2.2), y60, -1, false, false },
    };

    for (const auto& c : cases)
    {
        // Both start as true so that a hitTestNote which leaves them unwritten, for instance on a
        // miss, fails the checks for false.
        bool left = true, right = true;
        EXPECT_EQ (roll->hitTestNote ({ c.x, c.y }, left, right), c.index) << c.x << "," << c.y;
        EXPECT_EQ (left, c.left) << c.x;
        EXPECT_EQ (right, c.right) << c.x;
    }
}

TEST_F (NoteGestures, NoteNearestAtSkipsMutedNotesAndPrefersTheCloserRow)
{
    // The muted note sits exactly on the row asked for below, so it would win on distance if muted
    // notes were counted.
    auto muted = gestureNote (0.0, 1.0, 57);
    muted.mut = 1;
    setNotes ({ gestureNote (0.0, 1.0, 52), gestureNote (0.0, 1.0, 56), muted, gestureNote (2.0, 1.0, 56) });

    EXPECT_EQ (roll->noteNearestAt ({ xOf (0.5), yOf (57) }), 1);     // 56 is nearer than 52; 57 is muted
    // Row 50 is two rows from 52 and six from 56, so now the lower note wins at the same beat.
    EXPECT_EQ (roll->noteNearestAt ({ xOf (0.5), yOf (50) }), 0);
    EXPECT_EQ (roll->noteNearestAt ({ xOf (1.015), yOf (56) }), 1);   // within 0.02 after the end
    // Beat 1.5 is half a beat after the first notes end and half a beat before the last one
    // starts, so nearness in pitch alone does not make a match.
    EXPECT_EQ (roll->noteNearestAt ({ xOf (1.5), yOf (56) }), -1);
    EXPECT_EQ (roll->noteNearestAt ({ 20.0f, yOf (56) }), -1);        // the keys are outside the grid
}

//==============================================================================
TEST_F (NoteGestures, DrawPlacesTheNoteOnTheGridWithinThePattern)
{
    // The beat is where the pointer goes; start and len are what the drawn note must have, with
    // Alt turning the snap of the start off.
    struct Case { double beat; bool alt; double start, len; };
    // Snapping goes down to the cell under the pointer: 3.9 gives 3.75, not the nearer 4.0, which
    // is the pattern end. With Alt at 3.99 only 0.01 beat is left, and the length expected is the
    // 1/32 minimum instead of the grid's 0.25.
    const Case cases[] = {
        { 3.9, false, 3.75, 0.25 },
        { 1.1, false, 1.0, 0.25 },
        { 3.99, true, 3.99, 1.0 / 32.0 },  // the room left is shorter than the grid
        { 2.3, true, 2.3, 0.25 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty pattern four beats long, so that the presses near beat 4
        // meet its end.
        setNotes ({}, 4.0);
        ASSERT_DOUBLE_EQ (access->patternSpan(), 4.0);
        roll->setTool (Tool::Draw);
        const auto mods = c.alt ? with (alt) : leftButton();
        click (xOf (c.beat), yOf (55), mods);

        ASSERT_EQ (notesOf().count, 1) << c.beat;
        // The loose tolerance is for the Alt cases, where the start comes straight from a float
        // pixel position and no snap rounds it.
        EXPECT_NEAR (note (0).start, c.start, 1.0e-4) << c.beat;
        EXPECT_NEAR (note (0).len, c.len, 1.0e-4) << c.beat;
        EXPECT_EQ (note (0).midi, 55);
        EXPECT_EQ (note (0).vel, 108);
        EXPECT_TRUE (roll->isNoteSelected (0));
        EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 1);   // committed at the press
    }
}

TEST_F (NoteGestures, DrawnNotesTakeTheSyllableOfTheirPlace)
{
    setLyric ("");
    roll->setTool (Tool::Draw);
    click (xOf (2.0), yOf (55));
    EXPECT_EQ (textOf (note (0)), "Ah");

    setLyric ("one two");
    // Guards the syllable calls below, which read plan entries 0 and 1.
    ASSERT_EQ (processor->getSyllablePlan (0).lyricCount, 2);

    // (first beat, second beat) -> syllable of the second note drawn
    struct Case { double second; int syllable; };
    // The first note is drawn at beat 2. One drawn at 1 comes before it and takes syllable 0, one
    // drawn at 3 comes after it and takes syllable 1. The first note keeps syllable 0 both ways,
    // as a note's text is chosen when it is drawn.
    const Case cases[] = { { 1.0, 0 }, { 3.0, 1 } };

    for (const auto& c : cases)
    {
        setNotes ({});
        click (xOf (2.0), yOf (55));
        click (xOf (c.second), yOf (57));

        ASSERT_EQ (notesOf().count, 2);
        // A start above 1.5 tells the note at 2 from the one at 1, whichever index they have. With
        // the second note at 3 both starts are above 1.5 and index 0 is taken as the first note.
        const int first = note (0).start > 1.5 ? 0 : 1;
        EXPECT_EQ (textOf (note (first)), syllable (0));
        EXPECT_EQ (textOf (note (1 - first)), syllable (c.syllable)) << c.second;
    }
}

TEST_F (NoteGestures, ADrawAndItsEndDragAreOneUndoStep)
{
    roll->setTool (Tool::Draw);
    // Both sizes are taken before the press, because the press already commits the note and the
    // drag then changes it again; together they may add just one entry to each history.
    const auto rollBefore = rollUndoSize();
    const auto globalBefore = globalUndoSize();

    press (xOf (2.0), yOf (55));
    dragTo (xOf (3.1), yOf (55));
    EXPECT_NEAR (note (0).len, 1.0, 1.0e-9);   // end snapped to the grid, 1.25 - 0.25 start cell
    release (xOf (3.1), yOf (55));

    ASSERT_EQ (notesOf().count, 1);
    // Reads the committed song, which held the short note since the press, so this shows that the
    // release commits the dragged length too.
    EXPECT_NEAR (processor->getCurrentPatternSong().tracks[0].notes[0].len, 1.0, 1.0e-9);
    EXPECT_EQ (rollUndoSize(), rollBefore + 1);
    EXPECT_EQ (globalUndoSize(), globalBefore + 1);

    // A single undo request removes the note altogether; it does not stop at the short note that
    // the press had made.
    EXPECT_TRUE (roll->onUndoRequest());
    EXPECT_EQ (notesOf().count, 0);
}

TEST_F (NoteGestures, AFullTrackGetsNoNoteFromDrawingDoubleClickingOrSplitting)
{
    std::vector<Note> full;

    // Lays the notes end to end, 1/16 beat each, with pitches going round 48 to 60. Row 60 is used
    // when i % 13 is 12: i = 103 would start at 6.4375 and i = 116 at 7.25.
    for (int i = 0; i < maxNotesPerTrack; ++i)
        full.push_back (gestureNote (i * 0.0625, 0.0625, 48 + i % 13));

    setNotes (full);
    const auto before = rollUndoSize();

    roll->setTool (Tool::Draw);
    click (xOf (7.0), yOf (60));   // no note of row 60 near beat 7
    roll->setTool (Tool::Select);
    // The double-click needs a free spot as well, or it would delete a note: the one starting at
    // 7.25 on this row ends at 7.3125, and 7.5 is past it.
    doubleClick (xOf (7.5), yOf (60));
    EXPECT_FALSE (roll->splitNoteAt (0, 0.03));

    EXPECT_EQ (notesOf().count, maxNotesPerTrack);
    // A refused edit must not push a snapshot either, or the next undo would seem to do nothing.
    EXPECT_EQ (rollUndoSize(), before);
}

//==============================================================================
TEST_F (NoteGestures, MoveAndTransposeStayWithinTheLimits)
{
    setNotes ({ gestureNote (0.5, 1.0, 55), gestureNote (1.5, 1.0, 57), gestureNote (4.0, 1.0, 50) });
    selectOnly ({ 0, 1 });

    // The whole selection shares one limited shift. The earliest selected note has 0.5 beat of
    // room, so -2.0 becomes -0.5 and the distance between the two notes stays 1.0. The note at 4.0
    // is not selected and stays.
    EXPECT_TRUE (roll->moveSelectedNotes (-2.0));
    EXPECT_DOUBLE_EQ (note (0).start, 0.0);
    EXPECT_DOUBLE_EQ (note (1).start, 1.0);
    EXPECT_DOUBLE_EQ (note (2).start, 4.0);

    const auto before = rollUndoSize();
    EXPECT_FALSE (roll->moveSelectedNotes (-1.0));    // already at the start
    // A transpose by zero reports false like a move without room, and neither leaves an undo
    // entry.
    EXPECT_FALSE (roll->transposeSelectedNotes (0));
    EXPECT_EQ (rollUndoSize(), before);

    // The highest selected note sets the limit for both, so 57 reaches 108 and 55 reaches 106,
    // with the interval of two semitones kept.
    EXPECT_TRUE (roll->transposeSelectedNotes (100));  // clamped to 108 - 57
    EXPECT_EQ (note (0).midi, 55 + 51);
    EXPECT_EQ (note (1).midi, 108);
    EXPECT_FALSE (roll->transposeSelectedNotes (1));

    roll->clearSelection();
    // With nothing selected there is nothing to move, and the call says so by returning false.
    EXPECT_FALSE (roll->moveSelectedNotes (1.0));
}

TEST_F (NoteGestures, DiatonicTransposeUsesTheScaleRows)
{
    setNotes ({ gestureNote (0.0, 1.0, 64) });
    roll->setScale (0, 1);   // C major
    selectOnly ({ 0 });

    // One step from E, 64, goes to the next row of the C major scale, F, 65; one step down then
    // returns to E.
    EXPECT_TRUE (roll->transposeSelectedNotes (1));
    EXPECT_EQ (note (0).midi, 65);
    EXPECT_TRUE (roll->transposeSelectedNotes (-1));
    EXPECT_EQ (note (0).midi, 64);
    // Starts from 64 again. Two scale steps from E would end on G, 67, so 66 shows that the
    // distance was taken in semitones.
    EXPECT_TRUE (roll->transposeSelectedNotes (2));   // more than one step is chromatic
    EXPECT_EQ (note (0).midi, 66);
}

TEST_F (NoteGestures, DraggingNotesMovesTimeAndPitchByRowMode)
{
    // Mode 0 is the chromatic roll, 1 the fold mode and 2 the C major scale. The want values are
    // the pitches of the earlier and the later note after the drag.
    struct Case { const char* name; int mode; int pitchA, pitchB, rowsUp; double beats; int wantA, wantB; };
    // In the first case the note at 106 has only two semitones left to 108, so five rows up become
    // two for both notes. In the scale case one row is worth a semitone from 64 to 65 but two
    // semitones from 60 to 62, so each note follows the rows and not a common interval.
    const Case cases[] = {
        { "clamped at the top", 0, 104, 106, 5, 1.0, 106, 108 },
        { "fold keeps pitches", 1, 52, 55, 1, 2.0, 52, 55 },
        { "C major rows: E up to F", 2, 64, 60, 1, 0.0, 65, 62 },
    };

    for (const auto& c : cases)
    {
        // Fold may still be on from the case before, so it is switched off before the new notes
        // and rows are set.
        roll->setFoldMode (false);
        setNotes ({ gestureNote (1.0, 1.0, c.pitchA), gestureNote (2.0, 1.0, c.pitchB) });
        roll->setScale (0, c.mode == 2 ? 1 : 0);
        // Thirteen rows from 96 reach exactly to 108, which keeps the notes of the first case and
        // the upper limit in view.
        access->lowestMidiNote = c.mode == 0 ? 96 : 48;
        access->visibleNotesCount = 13;

        if (c.mode == 1)
            roll->setFoldMode (true);

        selectOnly ({ 0, 1 });
        // Taken only after the scale, fold and visible rows are set, because the pixel position of
        // a note and the row height depend on them.
        const auto from = middleOf (0);
        const float rowH = access->rowHeight();
        press (from.x, from.y);
        // The extra 3 px are far less than a grid step, so snapping has to drop them; the starts
        // are checked to 1e-9.
        dragTo (from.x + (float) (c.beats * access->pixelsPerBeat()) + 3.0f, from.y - rowH * (float) c.rowsUp);
        // Releases at the press point on purpose: the result expected is that of the last drag
        // step, so the position of the release itself must not move the notes back.
        release (from.x, from.y);

        const auto& song = processor->getCurrentPatternSong().tracks[0];
        ASSERT_EQ (song.count, 2) << c.name;
        // Tells the two notes apart by start, so the check does not depend on the order in which
        // the track stores them.
        const int a = song.notes[0].start < song.notes[1].start ? 0 : 1;
        EXPECT_NEAR (song.notes[a].start, 1.0 + c.beats, 1.0e-9) << c.name;
        EXPECT_NEAR (song.notes[1 - a].start, 2.0 + c.beats, 1.0e-9) << c.name;
        EXPECT_EQ (song.notes[a].midi, c.wantA) << c.name;
        EXPECT_EQ (song.notes[1 - a].midi, c.wantB) << c.name;
        EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1)) << c.name;
    }
}

TEST_F (NoteGestures, MoveSnapsTheDifferenceAndStaysInsideThePattern)
{
    // The second note ends at 15, one beat before the pattern end, and the first has 1.1 beats
    // before it. These two distances limit every drag of the pair.
    setNotes ({ gestureNote (1.1, 1.0, 55), gestureNote (13.0, 2.0, 57) });
    access->visibleBeats = 16.0;
    selectOnly ({ 0, 1 });
    const auto from = middleOf (0);

    // 0.3 beat to the right snaps to 0.25: the offset 0.1 from the grid stays.
    press (from.x, from.y);
    dragTo (from.x + (float) (0.3 * access->pixelsPerBeat()), from.y);
    EXPECT_NEAR (note (0).start, 1.35, 1.0e-9);
    // Far right: the last note's end stops at the pattern end.
    dragTo (from.x + 500.0f, from.y);
    // The shift is cut to 16 - 15 = 1.0 beat for both notes: 13.0 becomes 14.0 and 1.1 becomes
    // 2.1.
    EXPECT_NEAR (note (1).start, 14.0, 1.0e-9);
    EXPECT_NEAR (note (0).start, 2.1, 1.0e-9);
    // Alt moves freely; every step starts again from the press.
    dragTo (from.x - (float) (0.3 * access->pixelsPerBeat()), from.y, with (alt));
    // Here 1.1 - 0.3 = 0.8 is off the grid and comes from float pixels, hence the wider tolerance.
    EXPECT_NEAR (note (0).start, 0.8, 1.0e-3);
    dragTo (from.x - 500.0f, from.y);
    // The limit is applied after the snap, so the shift is -1.1 although that is no multiple of
    // the grid step; the second note lands on 13.0 - 1.1 = 11.9.
    EXPECT_NEAR (note (0).start, 0.0, 1.0e-9);
    EXPECT_NEAR (note (1).start, 11.9, 1.0e-9);
    release (from.x, from.y);
}

TEST_F (NoteGestures, StartAndEndDragsKeepTheOtherEnd)
{
    setNotes ({ gestureNote (2.0, 2.0, 55) });
    const float y = yOf (55);

    // Left edge: the end stays at 4; the start stops one grid step before it.
    press (xOf (2.0) + 2.0f, y);
    dragTo (xOf (3.0), y);
    EXPECT_DOUBLE_EQ (note (0).start, 3.0);
    EXPECT_DOUBLE_EQ (note (0).len, 1.0);
    // The pointer has gone past the fixed end, and the start stops at 4.0 - 0.25 = 3.75 instead of
    // turning the note round.
    dragTo (xOf (5.0), y);
    EXPECT_DOUBLE_EQ (note (0).start, 3.75);
    EXPECT_DOUBLE_EQ (note (0).len, 0.25);
    release (xOf (5.0), y);

    // Right edge: the start stays; shortest one grid step.
    press (xOf (4.0) - 2.0f, y);
    dragTo (xOf (3.0), y);
    EXPECT_DOUBLE_EQ (note (0).start, 3.75);
    EXPECT_DOUBLE_EQ (note (0).len, 0.25);
    // The length counts from the start left by the first gesture: 6.0 - 3.75 = 2.25.
    dragTo (xOf (6.0), y);
    EXPECT_DOUBLE_EQ (note (0).len, 2.25);
    release (xOf (6.0), y);
    EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().tracks[0].notes[0].len, 2.25);
}

TEST_F (NoteGestures, CtrlEndDragStretchesBetweenAQuarterAndEightTimes)
{
    // The pair runs from 0.0 to 1.0, so the beat the pointer is dragged to is itself the stretch
    // factor, before it is limited to 0.25 and 8.0.
    setNotes ({ gestureNote (0.0, 0.5, 55), gestureNote (0.5, 0.5, 57) });
    const float y = yOf (57);

    struct Case { double toBeat; double factor; };
    const Case cases[] = { { 1.5, 1.5 }, { 10.0, 8.0 }, { 0.1, 0.25 } };

    for (const auto& c : cases)
    {
        selectOnly ({ 0, 1 });
        press (xOf (1.0) - 2.0f, y);
        // Ctrl is held during the drag and not at the press, so the mode is decided while
        // dragging. At 1.5 the second note goes from start 0.5 and length 0.5 to 0.75 and 0.75,
        // while the group's start stays at 0.
        dragTo (xOf (c.toBeat), y, with (ctrl));
        EXPECT_TRUE (access->stretchActive);
        EXPECT_NEAR (access->stretchFactor, c.factor, 1.0e-9) << c.toBeat;
        EXPECT_NEAR (note (0).start, 0.0, 1.0e-9);
        EXPECT_NEAR (note (1).start, 0.5 * c.factor, 1.0e-9) << c.toBeat;
        EXPECT_NEAR (note (1).len, 0.5 * c.factor, 1.0e-9) << c.toBeat;
        release (xOf (c.toBeat), y);
        EXPECT_FALSE (access->stretchActive);
        // Needed for the next case too: its press expects the second note to end at beat 1 again.
        EXPECT_TRUE (roll->undo());   // back to the two half-beat notes
    }
}

TEST_F (NoteGestures, SplittingNeedsRoomAtBothEnds)
{
    setNotes ({ gestureNote (1.0, 1.0, 55, "la") });
    const auto before = rollUndoSize();

    // Cuts at 1.02 and 1.98 would leave a piece of 0.02 beat at one end, and index 3 names no
    // note. All three are refused before a snapshot is taken.
    EXPECT_FALSE (roll->splitNoteAt (0, 1.02));
    EXPECT_FALSE (roll->splitNoteAt (0, 1.98));
    EXPECT_FALSE (roll->splitNoteAt (3, 1.5));
    EXPECT_EQ (rollUndoSize(), before);

    roll->setTool (Tool::Split);
    click (xOf (1.5), yOf (55));

    ASSERT_EQ (notesOf().count, 2);
    EXPECT_DOUBLE_EQ (note (0).len, 0.5);
    EXPECT_DOUBLE_EQ (note (1).start, 1.5);
    EXPECT_DOUBLE_EQ (note (1).len, 0.5);
    EXPECT_EQ (textOf (note (0)), "la");
    // The text stays with the first part; the second part starts out empty and does not repeat the
    // syllable.
    EXPECT_TRUE (textOf (note (1)).isEmpty());
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1));
    EXPECT_EQ (rollUndoSize(), before + 1);
}

//==============================================================================
TEST_F (NoteGestures, GesturesThatChangeNothingLeaveNoTrace)
{
    setNotes ({ gestureNote (1.0, 1.0, 55), gestureNote (3.0, 1.0, 57) });
    const auto rollBefore = rollUndoSize();
    const auto globalBefore = globalUndoSize();
    const int revision = songRevision();

    // The point x, y is where the press goes, and dx, dy is the drag from there in pixels.
    struct Case { Tool tool; float x, y; float dx, dy; };
    const Case cases[] = {
        { Tool::Select, xOf (1.5), yOf (55), 3.0f, 2.0f },     // move by less than a grid step
        { Tool::Select, xOf (2.0) - 2.0f, yOf (55), 2.0f, 0.0f }, // end drag back to its end
        { Tool::Select, xOf (1.0) + 2.0f, yOf (55), 1.0f, 0.0f }, // start drag
        { Tool::Select, xOf (6.0), yOf (50), 40.0f, 30.0f },   // marquee over nothing
        { Tool::Erase, xOf (6.0), yOf (50), 40.0f, 0.0f },     // erase sweep that hits nothing
        { Tool::Pan, xOf (6.0), yOf (50), 0.0f, 0.0f },
    };

    // The notes are set once and not renewed, so the counts after the loop cover all cases
    // together: a trace left by one of them shows up there.
    for (const auto& c : cases)
    {
        roll->setTool (c.tool);
        press (c.x, c.y);
        dragTo (c.x + c.dx, c.y + c.dy);
        release (c.x + c.dx, c.y + c.dy);
        // A drag mode of 0 means that no gesture is running.
        EXPECT_EQ (access->dragMode, 0);
    }

    EXPECT_EQ (rollUndoSize(), rollBefore);
    EXPECT_EQ (globalUndoSize(), globalBefore);
    EXPECT_EQ (songRevision(), revision);
    EXPECT_EQ (notesOf().count, 2);
}

TEST_F (NoteGestures, AnEraseSweepIsOneRollEntryWithoutAGlobalStep)
{
    setNotes ({ gestureNote (1.0, 1.0, 55), gestureNote (2.0, 1.0, 55), gestureNote (3.0, 1.0, 55),
                gestureNote (5.0, 1.0, 55) });
    roll->setTool (Tool::Erase);
    const auto rollBefore = rollUndoSize();
    const auto globalBefore = globalUndoSize();
    const float y = yOf (55);

    press (xOf (1.5), y);
    EXPECT_EQ (notesOf().count, 3);                                  // gone from the working copy at once
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 4); // committed on release
    dragTo (xOf (2.5), y);
    dragTo (xOf (3.5), y);
    // Beat 4.5 lies in the gap between the third note's end at 4.0 and the last note's start at
    // 5.0, so the sweep ends with one note left.
    dragTo (xOf (4.5), y);
    release (xOf (4.5), y);

    ASSERT_EQ (processor->getCurrentPatternSong().tracks[0].count, 1);
    EXPECT_DOUBLE_EQ (note (0).start, 5.0);
    EXPECT_EQ (rollUndoSize(), rollBefore + 1);
    // Unlike drawing or an Alt click, which add a global step, the sweep is recorded in the roll's
    // own history alone.
    EXPECT_EQ (globalUndoSize(), globalBefore);

    // One undo brings back all three erased notes, since the press and the drag steps share a
    // single snapshot.
    EXPECT_TRUE (roll->undo());
    EXPECT_EQ (notesOf().count, 4);
}

TEST_F (NoteGestures, AltClickDeletesTheNoteWithItsSelectionMovingDown)
{
    setNotes ({ gestureNote (1.0, 1.0, 55), gestureNote (2.0, 1.0, 57), gestureNote (3.0, 1.0, 59) });
    // Selection flags go by index, so removing note 0 has to shift them: the flag at 2 must arrive
    // at 1 with its note, or another note would look selected.
    selectOnly ({ 2 });
    const auto before = globalUndoSize();

    click (xOf (1.5), yOf (55), with (alt));

    ASSERT_EQ (notesOf().count, 2);
    EXPECT_EQ (note (0).midi, 57);
    EXPECT_TRUE (roll->isNoteSelected (1));
    EXPECT_FALSE (roll->isNoteSelected (0));
    EXPECT_EQ (globalUndoSize(), before + 1);
}

TEST_F (NoteGestures, SelectPressesToggleMarqueeAndKeepTheSelectionToDrag)
{
    setNotes ({ gestureNote (1.0, 1.0, 55), gestureNote (2.0, 1.0, 57), gestureNote (4.0, 1.0, 59) });

    click (middleOf (0).x, middleOf (0).y);
    EXPECT_TRUE (roll->isNoteSelected (0));
    click (middleOf (2).x, middleOf (2).y, with (shift));
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (2));
    // Shift on a selected note takes it out again, which leaves only note 2 selected for the
    // marquee below.
    click (middleOf (0).x, middleOf (0).y, with (shift));
    EXPECT_FALSE (roll->isNoteSelected (0));

    // A marquee over the first two notes; Shift adds to what was selected.
    press (xOf (0.5), yOf (54));
    dragTo (xOf (2.2), yOf (58));
    // Checked before the release, as the marquee selects while it is dragged. Note 1 is covered
    // only from 2.0 to 2.2, and touching is enough. Note 2 loses its flag because a marquee
    // without Shift replaces the selection.
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1));
    EXPECT_FALSE (roll->isNoteSelected (2));
    release (xOf (2.2), yOf (58));

    // Dragged downwards, from row 60 to 58, over the note at row 59; the flags of the first two
    // notes have to survive.
    press (xOf (3.5), yOf (60), with (shift));
    dragTo (xOf (4.5), yOf (58), with (shift));
    release (xOf (4.5), yOf (58), with (shift));
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1) && roll->isNoteSelected (2));

    // Pressing a selected note keeps the whole selection for the drag.
    press (middleOf (1).x, middleOf (1).y);
    // Mode 1 is the note move. A press that selected only the note under it would lose the others
    // before the drag could move them.
    EXPECT_EQ (access->dragMode, 1);
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (2));
    release (middleOf (1).x, middleOf (1).y);
}

TEST_F (NoteGestures, ANotePressSoundsItUntilTheRelease)
{
    setNotes ({ gestureNote (1.0, 1.0, 55) });
    const auto at = middleOf (0);

    press (at.x, at.y);
    ASSERT_FALSE (previews.empty());
    EXPECT_TRUE (previews.back().isNoteOn);
    EXPECT_EQ (previews.back().note, 55);
    EXPECT_EQ (previews.back().noteIndex, 0);

    dragTo (at.x, at.y - access->rowHeight());   // up one row: the new pitch sounds
    EXPECT_EQ (previews.back().note, 56);
    release (at.x, at.y);
    // The last event must be a note-off, and a previewPitch of -1 says that nothing is sounding;
    // otherwise the note would hang after the gesture.
    EXPECT_FALSE (previews.back().isNoteOn);
    EXPECT_EQ (access->previewPitch, -1);
}

TEST_F (NoteGestures, AStaleDragNoteOrAChangedCountStopsTheGesture)
{
    setNotes ({ gestureNote (1.0, 1.0, 55), gestureNote (3.0, 1.0, 57) });
    const auto at = middleOf (0);
    press (at.x, at.y);

    // Another writer took a note away mid-gesture.
    roll->workingSong.tracks[0].count = 1;
    // The press saw two notes and now there is one, so the indices it remembered may name other
    // notes; the step must leave the first note where it is.
    dragTo (at.x + 150.0f, at.y);
    EXPECT_DOUBLE_EQ (note (0).start, 1.0);

    // The count matches the press again, so this step meets a different obstacle: a dragged index
    // of 7 in a track of two notes.
    roll->workingSong.tracks[0].count = 2;
    access->dragNote = 7;
    dragTo (at.x + 150.0f, at.y);
    EXPECT_DOUBLE_EQ (note (0).start, 1.0);
    release (at.x, at.y);
}

//==============================================================================
TEST_F (NoteGestures, DoubleClicksCreateOrDeleteByTool)
{
    // Entries count the roll's list and the global history over the whole double-click.
    struct Case { const char* name; Tool tool; bool onNote; int mods; bool snap; float nudge;
                  int countAfter; size_t rollEntries, globalEntries; };
    const Case cases[] = {
        { "select creates", Tool::Select, false, 0, true, 0.0f, 2, 1, 1 },
        { "select deletes", Tool::Select, true, 0, true, 0.0f, 0, 1, 1 },
        // Its first click made one; the double-click keeps it.
        { "draw keeps", Tool::Draw, false, 0, true, 0.0f, 2, 1, 1 },
        { "draw deletes", Tool::Draw, true, 0, true, 0.0f, 0, 1, 1 },
        // Unsnapped, the second press drags the new note a little: still the same note.
        { "draw keeps a nudged note", Tool::Draw, false, 0, false, 1.0f, 2, 2, 1 },
        // The first press deletes, the second draws anew: that note is no note of the
        // run's first press, so the double-click deletes it as well.
        { "alt draw on a note", Tool::Draw, true, alt, true, 0.0f, 0, 3, 3 },
    };

    for (const auto& c : cases)
    {
        setNotes ({ gestureNote (1.0, 1.0, 55) });
        roll->setTool (c.tool);
        roll->setSnapEnabled (c.snap);
        const auto at = c.onNote ? middleOf (0) : juce::Point<float> (xOf (4.1), yOf (58));
        const auto mods = c.mods != 0 ? with (c.mods) : leftButton();
        previews.clear();
        const auto rollBefore = rollUndoSize();
        const auto globalBefore = globalUndoSize();

        doubleClickNudged (at.x, at.y, c.nudge, mods);

        EXPECT_EQ (notesOf().count, c.countAfter) << c.name;
        EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, c.countAfter) << c.name;
        EXPECT_EQ (rollUndoSize() - rollBefore, c.rollEntries) << c.name;
        EXPECT_EQ (globalUndoSize() - globalBefore, c.globalEntries) << c.name;

        // A note made by the double-click is heard at once, so the last preview is a note-on for
        // the row clicked, 58.
        if (c.tool == Tool::Select && ! c.onNote)
        {
            ASSERT_FALSE (previews.empty());
            EXPECT_TRUE (previews.back().isNoteOn);
            EXPECT_EQ (previews.back().note, 58);
        }
    }
}

TEST_F (NoteGestures, ANewNoteIsFoundAgainBesideANoteOfTheSameStartAndPitch)
{
    // A 1/32 note at beat 4 of row 58: a press at 4.2 misses it but snaps to 4.
    for (const auto t : { Tool::Draw, Tool::Select })
    {
        setNotes ({ gestureNote (4.0, 1.0 / 32.0, 58) });
        roll->setTool (t);
        previews.clear();
        const float x = xOf (4.2), y = yOf (58);

        if (t == Tool::Draw)
        {
            // The press at 4.2 starts the note at 4.0 and the drag to 5.6 puts its end at 5.5,
            // hence the length 1.5 expected below.
            press (x, y);
            dragTo (xOf (5.6), y);   // the new note's end follows
            release (xOf (5.6), y);
        }
        else
        {
            doubleClick (x, y);
        }

        ASSERT_EQ (notesOf().count, 2) << (int) t;
        // Start and pitch are equal, so only the length tells the notes apart: 1/32 is below 0.1,
        // the new 0.25 or 1.5 above. Which index the new note gets is left open.
        const int fresh = note (0).len > 0.1 ? 0 : 1;
        EXPECT_NEAR (note (1 - fresh).len, 1.0 / 32.0, 1.0e-9) << (int) t;
        EXPECT_NEAR (note (fresh).len, t == Tool::Draw ? 1.5 : 0.25, 1.0e-9) << (int) t;
        EXPECT_TRUE (roll->isNoteSelected (fresh));

        ASSERT_FALSE (previews.empty());
        // The first note-on must carry the new note's index; a lookup by start and pitch alone
        // could return the short note instead.
        const auto on = std::find_if (previews.begin(), previews.end(), [] (const auto& p) { return p.isNoteOn; });
        ASSERT_NE (on, previews.end());
        EXPECT_EQ (on->noteIndex, fresh) << (int) t;
    }
}

TEST_F (NoteGestures, EditsAfterAHostPatternSwitchLandInTheShownPattern)
{
    // The host switches "patternSelect" between the last refresh tick and the event.
    constexpr int other = 3;
    enum Action { drawClick, altClick, splitClick, moveDrag, selectDoubleClick };
    // The two numbers are what the pattern switched to must show afterwards: its note count and
    // its undo entries.
    struct Case { const char* name; Action action; int otherCount; size_t otherEntries; };
    const Case cases[] = {
        { "draw", drawClick, 2, 1 },
        { "alt delete", altClick, 0, 1 },
        { "split", splitClick, 2, 1 },
        { "drag released after the switch", moveDrag, 1, 0 },   // given up
        { "double-click after the switch", selectDoubleClick, 1, 0 },
    };

    for (const auto& c : cases)
    {
        const std::vector<Note> notes { gestureNote (1.0, 1.0, 55) };
        // Both patterns hold the same note at the same place, so the pointer hits it whichever
        // pattern the roll looks at, and only the counts tell where the edit went.
        setPatternNotes (other, notes);
        setNotes (notes);
        // Undo snapshots are kept per pattern; with both lists emptied, the sizes checked below
        // are absolute numbers.
        access->undoSnapshots[0].clear();
        access->undoSnapshots[(size_t) other].clear();
        const auto at = middleOf (0);
        roll->setTool (c.action == drawClick ? Tool::Draw : c.action == splitClick ? Tool::Split : Tool::Select);

        switch (c.action)
        {
            case drawClick:
            case altClick:
            case splitClick:
                // No tick follows the switch, so the click itself has to make the roll notice the
                // new pattern before it edits.
                processor->setCurrentPattern (other, false);
                click (c.action == drawClick ? xOf (5.0) : at.x, at.y, with (c.action == altClick ? alt : 0));
                break;

            case moveDrag:
                // This gesture began in pattern 0. Its release may write to neither pattern,
                // because the dragged notes belong to the one no longer shown.
                press (at.x, at.y);
                dragTo (at.x + 150.0f, at.y);
                processor->setCurrentPattern (other, false);
                release (at.x + 150.0f, at.y);
                break;

            case selectDoubleClick:
                // Both clicks are completed in pattern 0 and only the double-click event comes
                // after the switch, so the events are sent one by one with their click counts.
                press (xOf (5.0), at.y, leftButton(), 1);
                release (xOf (5.0), at.y, leftButton(), 1);
                press (xOf (5.0), at.y, leftButton(), 2);
                release (xOf (5.0), at.y, leftButton(), 2);
                processor->setCurrentPattern (other, false);
                roll->mouseDoubleClick (mouseEvent ({ xOf (5.0), at.y }, leftButton(), 2, false));
                break;
        }

        EXPECT_EQ (access->dragMode, 0) << c.name;
        EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, c.otherCount) << c.name;
        EXPECT_EQ (rollUndoSizeOf (other), c.otherEntries) << c.name;
        EXPECT_EQ (rollUndoSizeOf (0), 0u) << c.name;

        if (c.otherEntries > 0)
        {
            // Undo gives the shown pattern its song back.
            EXPECT_TRUE (roll->undo()) << c.name;
            EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 1) << c.name;
            EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().tracks[0].notes[0].start, 1.0) << c.name;
        }

        // Pattern 0 must keep its note unchanged in all cases, including the drag that had already
        // moved its working copy.
        const auto first = committedNotesOf (0);
        ASSERT_EQ (first.count, 1) << c.name;
        EXPECT_DOUBLE_EQ (first.notes[0].start, 1.0) << c.name;
        EXPECT_DOUBLE_EQ (first.notes[0].len, 1.0) << c.name;

        // Returns to pattern 0 and ticks, so that the next case starts with the roll showing it.
        processor->setCurrentPattern (0, false);
        tick();
    }
}

TEST_F (NoteGestures, ADoubleClickSoonAfterSwitchingTracksDoesNothing)
{
    processor->setEnabledTrackCount (2);
    setNotes ({});
    setTrackNotes (1, { gestureNote (1.0, 1.0, 55) });

    struct Case { double delayMs; bool creates; };
    // The limit is 450 ms after the track switch: at 449 the double-click is still ignored, at 450
    // it creates a note.
    const Case cases[] = { { 200.0, false }, { 449.0, false }, { 450.0, true } };

    for (const auto& c : cases)
    {
        // The click below switched the roll to track 1, so each case goes back to track 0 on both
        // the roll and the processor.
        roll->setActiveTrack (0);
        processor->setActiveTrack (0);
        setTrackNotes (0, {});
        editor.trackRequests.clear();

        const auto other = middleOf (0, 1);
        // Track 0 is empty, so this click meets a note of track 1. It asks the editor once for
        // that track, makes it active and selects the note there.
        click (other.x, other.y);
        ASSERT_EQ (editor.trackRequests, std::vector<int> { 1 });
        EXPECT_EQ (roll->activeTrack, 1);
        EXPECT_TRUE (roll->isNoteSelected (0));

        // The test moves the clock by hand, which lets it meet the limit to the millisecond.
        clockMs += c.delayMs;
        const auto countBefore = notesOf (1).count;
        doubleClick (xOf (5.0), yOf (52));
        EXPECT_EQ (notesOf (1).count, countBefore + (c.creates ? 1 : 0)) << c.delayMs;

        // Takes away the note that a creating case added, so track 1 has its single note again.
        setTrackNotes (1, { gestureNote (1.0, 1.0, 55) });
    }
}

TEST_F (NoteGestures, RightPressInTheGridNeverStartsAGesture)
{
    setNotes ({ gestureNote (1.0, 1.0, 55) });

    for (auto t : { Tool::Select, Tool::Draw, Tool::Erase, Tool::Split })
    {
        roll->setTool (t);
        // Checked on a note and then on an empty spot, while the button is still down: with these
        // tools a left press would start a drag, draw, erase or split.
        press (middleOf (0).x, middleOf (0).y, rightButton());
        EXPECT_EQ (access->dragMode, 0);
        release (middleOf (0).x, middleOf (0).y, rightButton());
        press (xOf (5.0), yOf (50), rightButton());
        EXPECT_EQ (access->dragMode, 0);
        release (xOf (5.0), yOf (50), rightButton());
    }

    EXPECT_EQ (notesOf().count, 1);
}
