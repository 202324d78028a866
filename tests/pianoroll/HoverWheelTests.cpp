/*
 * Tests what the roll does with pointer moves, the wheel and view drags: the cursor it shows, the
 * hover fields it keeps, when it repaints, and how the view zooms, scrolls and pans. Positions
 * come from beats and pitches through xOf() and yOf(), which read the current view, so a test that
 * changes the view must compute them afterwards. At the starting view a beat is 75 px wide. Wheel,
 * zoom and pan results are read from the view fields in access, and some are compared with the
 * view state the processor stores.
 */
#include "pianoroll/GestureFixture.h"

namespace
{
    using Tool = TarvikPianoRoll::Tool;
    using Cursor = juce::MouseCursor::StandardCursorType;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
}

class HoverAndWheel : public GestureFixture
{
protected:
    void SetUp() override
    {
        GestureFixture::SetUp();
        processor->setEnabledTrackCount (2);
        // setNotes() empties the other tracks, so it must run before setTrackNotes() fills track
        // 2. The two notes lie at different beats and pitches, so a point on one can't hit the
        // other.
        setNotes ({ gestureNote (1.0, 1.0, 55, "do") });
        setTrackNotes (1, { gestureNote (4.0, 1.0, 52) });
    }

    /** Expands a lane of two points (beat 0 at -0.8, beat 4 at 0.8) and returns its area. */
    juce::Rectangle<float> showTwoPointLane()
    {
        // The points go into lanes[1], the lane that setExprMode (1) selects below. The area is
        // read last, after the lane has been expanded, because callers place their points inside
        // the expanded lane.
        editCurrentSong ([] (SequencerSong& s)
        {
            auto& lane = s.tracks[0].lanes[1];
            lane.count = 2;
            lane.points[0] = { 0.0, -0.8f, 0.0f };
            lane.points[1] = { 4.0, 0.8f, 0.0f };
        });
        tick();
        roll->setExprMode (1);
        roll->setExprLaneExpanded (true);
        return access->laneRect();
    }
};

TEST_F (HoverAndWheel, TheCursorFollowsToolAreaAndModifiers)
{
    const auto noteMiddle = middleOf (0);
    const juce::Point<float> noteEdge { xOf (2.0) - 2.0f, yOf (55) };
    const juce::Point<float> empty { xOf (6.5), yOf (58) };
    const juce::Point<float> otherTrack { xOf (4.5), yOf (52) };
    const juce::Point<float> ruler { xOf (5.0), 12.0f };
    const auto handle = access->regionStartHandleRect().getCentre();
    const float stripY = access->lyricStripRect().getCentreY();
    const float laneY = access->laneRect().getCentreY();

    struct Case { const char* name; Tool tool; juce::Point<float> at; int mods; Cursor cursor; };
    // Over the ruler, the strip and the collapsed lane the area decides the cursor, so Erase still
    // shows a text cursor on a lyric tag. On the grid the tool decides: Select offers to pick
    // another track's note, while Draw shows its crosshair there. In the last case x 20 lies left
    // of the grid, which starts at 48.
    const Case cases[] = {
        { "ruler", Tool::Draw, ruler, 0, Cursor::PointingHandCursor },
        { "ruler shift", Tool::Draw, ruler, shift, Cursor::LeftRightResizeCursor },
        { "ruler ctrl", Tool::Select, ruler, ctrl, Cursor::LeftRightResizeCursor },
        { "ruler handle", Tool::Select, handle, 0, Cursor::LeftRightResizeCursor },
        { "tag", Tool::Erase, { xOf (1.2), stripY }, 0, Cursor::IBeamCursor },
        { "strip", Tool::Erase, { xOf (5.0), stripY }, 0, Cursor::NormalCursor },
        { "collapsed lane", Tool::Select, { xOf (5.0), laneY }, 0, Cursor::PointingHandCursor },
        { "select note", Tool::Select, noteMiddle, 0, Cursor::DraggingHandCursor },
        { "select edge", Tool::Select, noteEdge, 0, Cursor::LeftRightResizeCursor },
        { "select empty", Tool::Select, empty, 0, Cursor::NormalCursor },
        { "select other track", Tool::Select, otherTrack, 0, Cursor::PointingHandCursor },
        { "draw note", Tool::Draw, noteMiddle, 0, Cursor::DraggingHandCursor },
        { "draw other track", Tool::Draw, otherTrack, 0, Cursor::CrosshairCursor },
        { "erase note", Tool::Erase, noteMiddle, 0, Cursor::CrosshairCursor },
        { "erase empty", Tool::Erase, empty, 0, Cursor::NormalCursor },
        { "split note", Tool::Split, noteMiddle, 0, Cursor::IBeamCursor },
        { "split empty", Tool::Split, empty, 0, Cursor::NormalCursor },
        { "pan", Tool::Pan, noteMiddle, 0, Cursor::DraggingHandCursor },
        { "zoom", Tool::Zoom, empty, 0, Cursor::CrosshairCursor },
        { "pitch", Tool::PitchCurve, noteMiddle, 0, Cursor::CrosshairCursor },
        { "keys", Tool::Draw, { 20.0f, yOf (55) }, 0, Cursor::CrosshairCursor },
    };

    for (const auto& c : cases)
    {
        roll->setTool (c.tool);
        moveTo (c.at.x, c.at.y, juce::ModifierKeys (c.mods));
        EXPECT_TRUE (roll->getMouseCursor() == c.cursor) << c.name;
    }
}

TEST_F (HoverAndWheel, TheExpandedLaneShowsPointsSegmentsAndItsEdge)
{
    const auto lane = showTwoPointLane();
    const juce::Point<float> point { xOf (4.0), roll->laneValueToY (0.8f, true, lane) };
    // Halfway between the points at beats 0 and 4, the line from -0.8 to 0.8 crosses 0, so value 0
    // at beat 2 lies on segment 0.
    const juce::Point<float> segment { xOf (2.0), roll->laneValueToY (0.0f, true, lane) };

    struct Case { const char* name; Tool tool; juce::Point<float> at; Cursor cursor; bool edge; int point, segment; };
    // A point wins over the segment that ends in it: over point 1 the segment field stays -1. The
    // edge counts at x 20 too, left of the grid, and leaves the point and segment fields at -1.
    const Case cases[] = {
        { "point", Tool::Select, point, Cursor::DraggingHandCursor, false, 1, -1 },
        { "point erase", Tool::Erase, point, Cursor::CrosshairCursor, false, 1, -1 },
        { "segment", Tool::Select, segment, Cursor::UpDownResizeCursor, false, -1, 0 },
        { "empty", Tool::Select, { xOf (6.0), lane.getBottom() - 3.0f }, Cursor::CrosshairCursor, false, -1, -1 },
        { "edge", Tool::Select, { 20.0f, lane.getY() + 2.0f }, Cursor::UpDownResizeCursor, true, -1, -1 },
        { "grid", Tool::Select, { xOf (6.0), yOf (58) }, Cursor::NormalCursor, false, -1, -1 },
    };

    for (const auto& c : cases)
    {
        roll->setTool (c.tool);
        moveTo (c.at.x, c.at.y);
        EXPECT_TRUE (roll->getMouseCursor() == c.cursor) << c.name;
        EXPECT_EQ (access->laneHover, c.edge) << c.name;
        EXPECT_EQ (access->laneHoverPoint, c.point) << c.name;
        EXPECT_EQ (access->laneHoverSegment, c.segment) << c.name;
    }
}

TEST_F (HoverAndWheel, HoverFieldsRepaintOnlyWhenTheyChange)
{
    // Split brings two beats into play: hoverBeat follows the pointer unsnapped, while
    // splitHoverBeat snaps to quarter beats, which gives 1.5 at the middle of the note from 1 to
    // 2.
    roll->setTool (Tool::Split);
    auto& repaints = countRepaints();
    const auto at = middleOf (0);

    moveTo (at.x, at.y);
    EXPECT_EQ (access->hoverNote, 0);
    EXPECT_EQ (access->hoverPitch, 55);
    EXPECT_NEAR (access->hoverBeat, access->xToGridBeat (at.x, false), 1.0e-9);
    EXPECT_NEAR (access->splitHoverBeat, 1.5, 1.0e-9);
    EXPECT_GT (repaints.wholeRepaints + repaints.areaRepaints, 0);

    // A pixel on: the beat moves by 0.013 and the split beat stays on the grid.
    repaints.wholeRepaints = repaints.areaRepaints = 0;
    moveTo (at.x + 1.0f, at.y);
    EXPECT_EQ (repaints.wholeRepaints + repaints.areaRepaints, 0);

    moveTo (at.x + 1.0f, at.y, juce::ModifierKeys (alt));   // Alt: the split follows the pointer
    EXPECT_GT (repaints.wholeRepaints + repaints.areaRepaints, 0);

    // Leaving resets everything once.
    repaints.wholeRepaints = repaints.areaRepaints = 0;
    exitAt (700.0f, 100.0f);
    EXPECT_EQ (access->hoverNote, -1);
    EXPECT_EQ (access->hoverPitch, -1);
    EXPECT_DOUBLE_EQ (access->hoverBeat, -1.0);
    EXPECT_DOUBLE_EQ (access->splitHoverBeat, -1.0);
    const int afterFirstExit = repaints.wholeRepaints + repaints.areaRepaints;
    EXPECT_GT (afterFirstExit, 0);
    // The fields are already cleared when the second exit comes, so the count must not grow.
    exitAt (700.0f, 100.0f);
    EXPECT_EQ (repaints.wholeRepaints + repaints.areaRepaints, afterFirstExit);
}

TEST_F (HoverAndWheel, NoteAndLaneHoverRepaintOnlyWhenAFieldChanges)
{
    const auto laneArea = showTwoPointLane();
    const juce::Point<float> point { xOf (4.0), roll->laneValueToY (0.8f, true, laneArea) };
    const juce::Point<float> segment { xOf (2.0), roll->laneValueToY (0.0f, true, laneArea) };
    const juce::Point<float> edge { xOf (6.0), laneArea.getY() + 2.0f };
    const juce::Point<float> strip { xOf (6.0), access->lyricStripRect().getCentreY() };
    const auto noteMiddle = middleOf (0);
    const juce::Point<float> empty { xOf (6.5), yOf (55) };
    ASSERT_EQ (roll->laneSegmentAt (segment), 0);

    // Each step from where the previous one left the pointer.
    struct Step { const char* name; juce::Point<float> at; bool repaints; };
    // Each step's result depends on the one before, so the order matters. One pixel is 1/75 or
    // 0.013 beat and repaints nothing, while five are 0.067 beat and do. The note's end can still
    // be grabbed 4.5 px past it but not 5.5 px past it, so those two steps, a pixel apart, fall on
    // either side of the limit.
    const Step steps[] = {
        { "onto the note", noteMiddle, true },
        { "a pixel along it", noteMiddle + juce::Point<float> (1.0f, 0.0f), false },
        { "a pixel up, same row", noteMiddle + juce::Point<float> (1.0f, -1.0f), false },
        { "five pixels on: the beat moved", noteMiddle + juce::Point<float> (6.0f, -1.0f), true },
        { "its end's grab zone", { xOf (2.0) + 4.5f, yOf (55) }, true },
        { "a pixel further: off the note", { xOf (2.0) + 5.5f, yOf (55) }, true },
        { "empty grid", empty, true },
        { "onto a lane point", point, true },
        { "a pixel beside it", point + juce::Point<float> (1.0f, 0.0f), false },
        { "onto the segment", segment, true },
        { "onto the lane edge", edge, true },
        { "along the edge", edge + juce::Point<float> (3.0f, 0.0f), false },
        { "into the strip: the lane fields clear", strip, true },
        { "along the strip", strip + juce::Point<float> (3.0f, 0.0f), false },
    };

    for (const auto t : { Tool::Select, Tool::Draw })
    {
        roll->setTool (t);
        moveTo (strip.x, strip.y);
        auto& repaints = countRepaints();

        for (const auto& step : steps)
        {
            repaints.wholeRepaints = repaints.areaRepaints = 0;
            moveTo (step.at.x, step.at.y);
            EXPECT_EQ (repaints.wholeRepaints + repaints.areaRepaints > 0, step.repaints)
                << (int) t << " " << step.name;
        }
    }

    // Leaving from the lane clears its fields once.
    moveTo (point.x, point.y);
    ASSERT_EQ (access->laneHoverPoint, 1);
    auto& repaints = countRepaints();
    exitAt (700.0f, 100.0f);
    EXPECT_EQ (access->laneHoverPoint, -1);
    EXPECT_GT (repaints.wholeRepaints + repaints.areaRepaints, 0);
}

//==============================================================================
TEST_F (HoverAndWheel, TheWheelZoomsOrScrollsByToolAndModifiers)
{
    struct Case { const char* name; Tool tool; int mods; float dx, dy; double beats, start; int lowest, rows; };
    // Starting view: 8 of 16 beats from beat 4, rows 48..60.
    const Case cases[] = {
        { "rows up", Tool::Select, 0, 0.0f, 1.0f, 8.0, 4.0, 50, 13 },
        { "rows down", Tool::Select, 0, 0.0f, -1.0f, 8.0, 4.0, 46, 13 },
        { "shift scrolls", Tool::Select, shift, 0.0f, -1.0f, 8.0, 6.0, 48, 13 },
        { "horizontal", Tool::Select, 0, 1.0f, 0.2f, 8.0, 2.0, 48, 13 },
        { "ctrl zooms in", Tool::Select, ctrl, 0.0f, 1.0f, 6.4, 4.0 + 3.0 * 0.2, 48, 13 },
        { "ctrl zooms out", Tool::Draw, ctrl, 0.0f, -1.0f, 10.0, 4.0 - 3.0 * 0.25, 48, 13 },
        { "alt rows", Tool::Select, alt, 0.0f, 1.0f, 8.0, 4.0, 48, 10 },
        { "alt with ctrl", Tool::Select, alt | ctrl, 0.0f, -1.0f, 8.0, 4.0, 48, 16 },
        { "zoom tool rows", Tool::Zoom, 0, 0.0f, 1.0f, 8.0, 4.0, 48, 11 },
        { "zoom tool sideways", Tool::Zoom, 0, -1.0f, 0.2f, 8.0, 6.0, 48, 13 },
    };

    for (const auto& c : cases)
    {
        roll->setTool (c.tool);
        access->visibleBeats = 8.0;
        access->viewStartBeat = 4.0;
        access->lowestMidiNote = 48;
        access->visibleNotesCount = 13;

        // The pointer at beat 7, in the top row: zooms keep what is under it.
        wheel (xOf (7.0), 25.0f, c.dx, c.dy, juce::ModifierKeys (c.mods));
        EXPECT_NEAR (access->visibleBeats, c.beats, 1.0e-9) << c.name;
        EXPECT_NEAR (access->viewStartBeat, c.start, 1.0e-9) << c.name;
        EXPECT_EQ (access->visibleNotesCount, c.rows) << c.name;

        // When the number of rows changes, the lowest note depends on the row under the pointer,
        // so it is compared only for cases that leave 13 rows.
        if (c.rows == 13)
            EXPECT_EQ (access->lowestMidiNote, c.lowest) << c.name;
    }

    EXPECT_EQ (processor->getPianoRollViewState().viewStartBeat, access->viewStartBeat);
}

TEST_F (HoverAndWheel, FoldedRowsIgnoreTheVerticalWheelButShiftStillScrolls)
{
    roll->setFoldMode (true);
    access->viewStartBeat = 0.0;
    const int lowest = access->lowestMidiNote;
    const int rows = access->visibleNotesCount;

    wheel (xOf (3.0), 100.0f, 0.0f, 1.0f);
    wheel (xOf (3.0), 100.0f, 0.0f, -3.0f, juce::ModifierKeys (alt));
    EXPECT_EQ (access->lowestMidiNote, lowest);
    EXPECT_EQ (access->visibleNotesCount, rows);
    EXPECT_DOUBLE_EQ (access->viewStartBeat, 0.0);

    wheel (xOf (3.0), 100.0f, 0.0f, -1.0f, juce::ModifierKeys (shift));
    EXPECT_DOUBLE_EQ (access->viewStartBeat, 2.0);   // a quarter of the 8 shown beats
    wheel (xOf (3.0), 100.0f, 0.0f, -0.5f, juce::ModifierKeys (shift));
    EXPECT_DOUBLE_EQ (access->viewStartBeat, 3.0);
}

TEST_F (HoverAndWheel, ScaleRowsScrollByWholeRowsWithinTheScale)
{
    roll->setScale (0, 1);   // C major: 50 rows from 24 to 108
    access->lowestMidiNote = 60;
    access->visibleNotesCount = 13;
    // Rows are counted in the scale, not in semitones: two rows up from 60 pass 62 and reach 64,
    // where chromatic rows would give 62.
    const int start = access->scaleWindowStart();

    wheel (xOf (3.0), 100.0f, 0.0f, 1.0f);
    EXPECT_EQ (access->scaleWindowStart(), start + 2);
    EXPECT_EQ (access->lowestMidiNote, 64);

    // With the lowest note set to the top of the range, the window can start no higher than row 50
    // - 13 = 37, and another notch up leaves it there.
    access->lowestMidiNote = 108;
    wheel (xOf (3.0), 100.0f, 0.0f, 1.0f);
    EXPECT_EQ (access->scaleWindowStart(), (int) access->scaleRows.size() - 13);
}

//==============================================================================
TEST_F (HoverAndWheel, TheZoomBoxZoomsToItsBeatsAndRows)
{
    roll->setTool (Tool::Zoom);
    access->visibleBeats = 8.0;
    access->viewStartBeat = 0.0;

    // A click zooms in by two thirds about the beat under it.
    click (xOf (3.0), yOf (55));
    // The beat under the pointer keeps its place: it was 3 beats from the left edge and is 3 * 2 /
    // 3 = 2 after the zoom, so the view starts at beat 1.
    EXPECT_NEAR (access->visibleBeats, 8.0 * 2.0 / 3.0, 1.0e-9);
    EXPECT_NEAR (access->viewStartBeat, 3.0 - 3.0 * 2.0 / 3.0, 1.0e-9);

    // The click has changed the view, so it is put back before xOf() gives the box its corners.
    // The box spans beats 2 to 6, so 4 beats, and rows 51 to 58, both counted, so 8 rows.
    access->visibleBeats = 8.0;
    access->viewStartBeat = 0.0;
    press (xOf (2.0), yOf (58));
    dragTo (xOf (6.0), yOf (51));
    release (xOf (6.0), yOf (51));
    EXPECT_NEAR (access->visibleBeats, 4.0, 1.0e-9);
    EXPECT_NEAR (access->viewStartBeat, 2.0, 1.0e-9);
    EXPECT_EQ (access->visibleNotesCount, 8);
    EXPECT_EQ (access->lowestMidiNote, 51);

    // Alt zooms out by 1.45.
    click (xOf (2.0), yOf (55), with (alt));
    EXPECT_NEAR (access->visibleBeats, 4.0 * 1.45, 1.0e-9);
}

TEST_F (HoverAndWheel, PanDragsTheViewAndTheRows)
{
    roll->setTool (Tool::Pan);
    access->viewStartBeat = 4.0;
    const float rowH = access->rowHeight();

    press (300.0f, 100.0f);
    // 75 px to the right is one beat, so the view moves back from 4 to 3, as if the pointer held
    // the content.
    dragTo (300.0f + 75.0f, 100.0f + 2.0f * rowH);
    EXPECT_NEAR (access->viewStartBeat, 3.0, 1.0e-9);
    EXPECT_EQ (access->lowestMidiNote, 50);   // dragging down shows higher notes
    // 1000 px left of the press is 13.3 beats, which would put the start at 17.3; it stops at 8,
    // where the 8 shown beats end with the 16-beat loop. With y back at 100 the lowest note is 48
    // again, so the drag is measured from the press and not from the last move.
    dragTo (300.0f - 1000.0f, 100.0f);
    EXPECT_NEAR (access->viewStartBeat, 8.0, 1.0e-9);
    EXPECT_EQ (access->lowestMidiNote, 48);
    release (300.0f - 1000.0f, 100.0f);
    EXPECT_NEAR (processor->getPianoRollViewState().viewStartBeat, 8.0, 1.0e-9);

    // The middle button pans with any tool.
    roll->setTool (Tool::Draw);
    // With the left button, Draw could add a note at this empty spot, so the unchanged count of 1
    // shows that the middle button pans and does not draw.
    press (300.0f, 100.0f, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (access->dragMode, 6);
    release (300.0f, 100.0f, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (notesOf().count, 1);
}
