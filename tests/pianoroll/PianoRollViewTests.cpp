/*
 * Checks how the piano roll turns beats and pitches into pixels and back, and how it keeps its
 * view in step with the processor. Tests set the view fields directly through access, or act
 * through setters, buttons and ticks, and then compare rectangles, row maps and the view state
 * stored in the processor. The row maps are derived from the working song, so a test that writes a
 * scale straight into it has to call rebuildRowMaps before it relies on scale rows. Button clicks
 * arrive as messages and need pumpMessages before their effect can be seen. Further tests cover
 * preview notes, caught in previews, and the dragging of MIDI files onto the roll.
 */
#include "pianoroll/RollFixture.h"

#include <cmath>

namespace
{
    using Rect = juce::Rectangle<float>;
    using IRect = juce::Rectangle<int>;

    // Returns a copy, so a view kept from before an action does not change with the processor and
    // can serve as a baseline.
    PianoRollViewState storedView (const TarvikAudioProcessor& processor)
    {
        return processor.getPianoRollViewState();
    }

    // Takes the value in the parameter's own range and converts it to the 0 to 1 that JUCE
    // expects. A failed ASSERT ends this helper but not the calling test.
    void setParameter (TarvikAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    Note makeNote (double start, double len, int midi)
    {
        Note note;
        note.start = start;
        note.len = len;
        note.midi = (std::uint8_t) midi;
        return note;
    }
}

class RollLayout : public RollFixture {};
class RollRows : public RollFixture {};
class RollZoom : public RollFixture {};
class RollRefresh : public RollFixture {};
class RollViewState : public RollFixture {};
class RollSetters : public RollFixture {};
class RollPreview : public RollFixture {};
class RollDrop : public RollFixture {};

//==============================================================================
TEST_F (RollLayout, BandsAndChildrenFollowTheTableAtEverySize)
{
    // The four bands are float rectangles used for drawing and hit tests, while child components
    // have integer bounds, hence the two rectangle types.
    struct Case
    {
        const char* name;
        int width, height;
        bool expanded;
        Rect header, grid, lyric, lane;
        IRect bar, zoomOutH, zoomInH, laneMode, laneCollapse, zoomInV, zoomOutV;
    };

    // At 336 px high the grid gets what the other bands leave: 336 - 24 - 20 - 18 - 14 = 260. The
    // expanded lane takes 82 instead of 18, which leaves 196. At 40 px wide the roll is narrower
    // than the 48 px column on the left, so the band widths stop at 0 and do not become -8.
    const Case cases[] = {
        { "648 x 336", 648, 336, false,
          { 48, 0, 600, 24 }, { 48, 24, 600, 260 }, { 48, 284, 600, 20 }, { 48, 304, 600, 18 },
          { 48, 322, 600, 14 }, { 1, 322, 22, 14 }, { 25, 322, 22, 14 },
          { 1, 305, 31, 16 }, { 33, 305, 15, 16 }, { 1, 237, 16, 22 }, { 1, 261, 16, 22 } },
        { "648 x 336, lane expanded", 648, 336, true,
          { 48, 0, 600, 24 }, { 48, 24, 600, 196 }, { 48, 220, 600, 20 }, { 48, 240, 600, 82 },
          { 48, 322, 600, 14 }, { 1, 322, 22, 14 }, { 25, 322, 22, 14 },
          { 1, 241, 31, 15 }, { 33, 241, 15, 15 }, { 1, 173, 16, 22 }, { 1, 197, 16, 22 } },
        { "40 x 30", 40, 30, false,
          { 48, 0, 0, 24 }, { 48, 24, 0, 0 }, { 48, 0, 0, 0 }, { 48, 0, 0, 16 },
          { 40, 16, 0, 14 }, { 1, 16, 18, 14 }, { 21, 16, 18, 14 },
          { 1, 1, 23, 14 }, { 25, 1, 15, 14 }, { 1, -23, 16, 22 }, { 1, 1, 16, 22 } },
        { "40 x 30, lane expanded", 40, 30, true,
          { 48, 0, 0, 24 }, { 48, 24, 0, 0 }, { 48, 0, 0, 0 }, { 48, 0, 0, 16 },
          { 40, 16, 0, 14 }, { 1, 16, 18, 14 }, { 21, 16, 18, 14 },
          { 1, 1, 23, 14 }, { 25, 1, 15, 14 }, { 1, -23, 16, 22 }, { 1, 1, 16, 22 } },
        { "0 x 0", 0, 0, false,
          { 48, 0, 0, 0 }, { 48, 24, 0, 0 }, { 48, 0, 0, 0 }, { 48, 0, 0, 0 },
          { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 },
          { 1, 1, 0, 0 }, { -15, 1, 15, 0 }, { 1, -23, 16, 22 }, { 1, 1, 16, 22 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshRoll (c.width, c.height);

        // The setter must lay out the children by itself, since no resize follows it in this
        // branch.
        if (c.expanded)
            roll->setExprLaneExpanded (true);
        else
            roll->resized();   // a roll that stays 0 x 0 is never resized by JUCE

        EXPECT_EQ (access->headerRect(), c.header);
        EXPECT_EQ (access->gridRect(), c.grid);
        EXPECT_EQ (access->lyricStripRect(), c.lyric);
        EXPECT_EQ (access->laneRect(), c.lane);
        EXPECT_EQ (access->scrollBar.getBounds(), c.bar);
        EXPECT_EQ (access->zoomOutHorizontalButton.getBounds(), c.zoomOutH);
        EXPECT_EQ (access->zoomInHorizontalButton.getBounds(), c.zoomInH);
        EXPECT_EQ (access->laneModeButton.getBounds(), c.laneMode);
        EXPECT_EQ (access->laneCollapseButton.getBounds(), c.laneCollapse);
        EXPECT_EQ (access->zoomInVerticalButton.getBounds(), c.zoomInV);
        EXPECT_EQ (access->zoomOutVerticalButton.getBounds(), c.zoomOutV);
    }
}

TEST_F (RollLayout, NoSizeGivesANegativeRegionOrChild)
{
    for (const bool expanded : { false, true })
    {
        roll->setExprLaneExpanded (expanded);

        // The steps cover widths below the 48 px left column and heights below the 76 px that
        // header, lyric strip, collapsed lane and scroll bar need together. Plain subtraction
        // would go negative there.
        for (int w = 0; w <= 120; w += 7)
        {
            for (int h = 0; h <= 400; h += 9)
            {
                roll->setSize (w, h);

                for (const auto& r : { access->headerRect(), access->gridRect(), access->lyricStripRect(), access->laneRect() })
                {
                    EXPECT_GE (r.getWidth(), 0.0f) << w << " x " << h;
                    EXPECT_GE (r.getHeight(), 0.0f) << w << " x " << h;
                }

                for (auto* child : roll->getChildren())
                {
                    EXPECT_GE (child->getWidth(), 0) << w << " x " << h;
                    EXPECT_GE (child->getHeight(), 0) << w << " x " << h;
                }

                // The bands never overlap and stack in order.
                EXPECT_LE (access->gridRect().getBottom(), std::max (24.0f, access->lyricStripRect().getY()) + 1.0e-3f);
                EXPECT_LE (access->lyricStripRect().getBottom(), access->laneRect().getY() + 1.0e-3f);
            }
        }
    }
}

TEST_F (RollLayout, ResizingClampsTheLaneHeightToItsRange)
{
    // The upper limit is the smaller of 160 and 0.42 of the height, and 52 wins over both. For 600
    // px, 0.42 gives 252, so 160 applies. For 60 px it gives 25.2, so 52 applies.
    const struct { int height; float stored; float expected; } cases[] = {
        { 336, 82.0f, 82.0f },     // within range
        { 336, 200.0f, 141.12f },  // 0.42 of the height
        { 600, 200.0f, 160.0f },   // never above 160
        { 336, 10.0f, 52.0f },     // never below 52
        { 60, 82.0f, 52.0f },      // a small roll still keeps 52
    };

    for (const auto& c : cases)
    {
        access->exprLaneHeight = c.stored;
        roll->setSize (648, c.height);
        // JUCE does not call resized when the size stays the same, as it does between the first
        // two cases, so the clamp is triggered by hand.
        roll->resized();
        EXPECT_FLOAT_EQ (access->exprLaneHeight, c.expected) << c.height << ", " << c.stored;
    }
}

TEST_F (RollLayout, RegionHandlesSitAtTheLocatorsAndAShortRegionShowsEightBeats)
{
    // The start handle has its left edge on its beat and the end handle its right edge. At 37.5 px
    // per beat, beat 2 lies at 48 + 75 = 123, and beat 6 at 273, less the 16 px width, gives 257.
    // In the second row the right handle is shown at beat 12: 498 - 16 = 482.
    const struct { double start, end, viewStart, visible; float lx, rx; } cases[] = {
        { 2.0, 6.0, 0.0, 16.0, 123.0f, 257.0f },
        { 4.0, 4.05, 0.0, 16.0, 198.0f, 482.0f },    // too short: R at start + 8
        { 14.0, 14.05, 0.0, 16.0, 573.0f, 632.0f },  // ... limited to the pattern end
        { 2.0, 6.0, 2.0, 8.0, 48.0f, 332.0f },       // scrolled and zoomed
    };

    for (const auto& c : cases)
    {
        // The region goes straight into the working song. The handles are computed from it on each
        // call, so neither a commit nor a tick is needed.
        roll->workingSong.regStart = c.start;
        roll->workingSong.regEnd = c.end;
        access->viewStartBeat = c.viewStart;
        access->visibleBeats = c.visible;

        EXPECT_EQ (access->regionStartHandleRect(), Rect (c.lx, 11.0f, 16.0f, 12.0f)) << c.start;
        EXPECT_EQ (access->regionEndHandleRect(), Rect (c.rx, 11.0f, 16.0f, 12.0f)) << c.end;
    }
}

TEST_F (RollLayout, BeatMappingsSnapRoundOrFloorAndStayInsideThePattern)
{
    // 16 beats over 600 px: 37.5 px per beat; grid 1/4.
    auto xAt = [] (double beat) { return (float) (48.0 + beat * 37.5); };

    // The two snapped columns differ in direction: snapped rounds to the nearest line, gridSnapped
    // goes down to the start of the cell under the pointer. Beat 3.2 therefore gives 3.25 in one
    // and 3.0 in the other.
    const struct { double beat; double snapped; double gridSnapped; } cases[] = {
        { 3.1, 3.0, 3.0 },
        { 3.2, 3.25, 3.0 },
        { 0.05, 0.0, 0.0 },
        { 15.9, 16.0, 15.75 },   // a grid cell starting at the result still fits
        { 16.0, 16.0, 15.75 },
    };

    for (const auto& c : cases)
    {
        // Mind the flags, which have opposite senses: true makes xToBeat ignore the grid, while
        // true makes xToGridBeat use it.
        EXPECT_NEAR (access->xToBeat (xAt (c.beat), false), c.snapped, 1.0e-6) << c.beat;
        EXPECT_NEAR (access->xToBeat (xAt (c.beat), true), c.beat, 1.0e-4) << c.beat;
        EXPECT_NEAR (access->xToGridBeat (xAt (c.beat), true), c.gridSnapped, 1.0e-6) << c.beat;
        EXPECT_NEAR (access->xToGridBeat (xAt (c.beat), false), c.beat, 1.0e-4) << c.beat;
    }

    // Left of the grid and beyond its right end.
    EXPECT_EQ (access->xToBeat (0.0f, true), 0.0);
    EXPECT_EQ (access->xToBeat (2000.0f, true), 16.0);
    // Without snapping, the result may reach the pattern end itself. The limit to the last full
    // cell belongs to the snapped form.
    EXPECT_EQ (access->xToGridBeat (2000.0f, false), 16.0);

    // Snapping off: both mappings ignore the grid.
    roll->setSnapEnabled (false);
    // With snapping switched off for the whole roll, the flags no longer matter and both calls
    // return the raw beat.
    EXPECT_NEAR (access->xToBeat (xAt (3.1), false), 3.1, 1.0e-4);
    EXPECT_NEAR (access->xToGridBeat (xAt (3.1), true), 3.1, 1.0e-4);

    // A 4-beat grid on a 16-beat pattern: the last cell starts at 12.
    roll->setSnapEnabled (true);
    roll->setSnapMode (1);
    EXPECT_EQ (access->xToGridBeat (xAt (15.9), true), 12.0);
    // 13.9 / 4 is 3.475, which rounds to 3 cells, so the nearest line is beat 12 and not 16.
    EXPECT_EQ (access->xToBeat (xAt (13.9), false), 12.0);

    // A scrolled view maps from its own start.
    roll->setSnapMode (6);
    access->viewStartBeat = 4.0;
    access->visibleBeats = 8.0;
    // Eight beats over 600 px make 75 px per beat, so 300 px into the grid is 4 beats after the
    // view start at 4.
    EXPECT_NEAR (access->xToBeat (48.0f + 300.0f, true), 8.0, 1.0e-9);
}

TEST_F (RollLayout, NoteRectanglesHaveMinimumSizesAndAreEmptyOffScreen)
{
    // Chromatic rows 48..60, 20 px each; 37.5 px per beat.
    const struct { Note note; Rect expected; } cases[] = {
        { makeNote (2.0, 0.5, 55), { 123.0f, 125.0f, 18.75f, 18.0f } },
        { makeNote (0.0, 0.01, 60), { 48.0f, 25.0f, 5.0f, 18.0f } },   // at least 5 px wide
        { makeNote (1.0, 1.0, 48), { 85.5f, 265.0f, 37.5f, 18.0f } },  // bottom row
        { makeNote (1.0, 1.0, 61), {} },                               // above the rows
        { makeNote (1.0, 1.0, 47), {} },                               // below the rows
    };

    for (const auto& c : cases)
        EXPECT_EQ (access->noteRect (c.note), c.expected) << (int) c.note.midi;

    // Rows too short for the margins still give 4 px.
    roll->setSize (648, 100);
    // At 100 px high the grid has 24 px for 13 rows, under 2 px each. Taking off the margins would
    // leave a negative height, so the minimum applies.
    const auto r = access->noteRect (makeNote (0.0, 1.0, 55));
    EXPECT_FLOAT_EQ (r.getHeight(), 4.0f);
}

//==============================================================================
TEST_F (RollRows, EveryRowModeMapsRowsAndPitchesBothWays)
{
    // Holds how to enter a row mode and what it should show: the number of rows and the pitches on
    // the top and bottom row.
    struct Mode { const char* name; std::function<void()> apply; int rows; int top; int bottom; };

    const Mode modes[] = {
        { "chromatic", [this] { access->lowestMidiNote = 48; }, 13, 60, 48 },
        { "C major from 61", [this]
          {
              // The scale is written past the setter, so the row maps are stale until
              // rebuildRowMaps runs. Pitch 61 is not in C major, so the lowest row is 62, and
              // twelve scale steps up is 83.
              roll->workingSong.scRoot = 0;
              roll->workingSong.scType = 1;
              roll->rebuildRowMaps();
              access->lowestMidiNote = 61;
          }, 13, 83, 62 },
        { "fold", [this] { roll->setFoldMode (true); }, 5, 58, 51 },
    };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        freshRoll();
        mode.apply();

        const int rows = access->visibleRowCount();
        EXPECT_EQ (rows, mode.rows);
        EXPECT_EQ (access->rowToPitch (0), mode.top);
        EXPECT_EQ (access->rowToPitch (rows - 1), mode.bottom);

        const float h = access->rowHeight();
        EXPECT_FLOAT_EQ (h, 260.0f / (float) rows);

        // Goes through each row in both directions, from row to pitch and back. The pointer
        // position is the middle of the row, which keeps rounding at the edges out of the test.
        for (int r = 0; r < rows; ++r)
        {
            const int pitch = access->rowToPitch (r);
            EXPECT_EQ (access->pitchToRow (pitch), r);
            EXPECT_EQ (access->yToPitch (24.0f + ((float) r + 0.5f) * h), pitch);

            if (r > 0)
                EXPECT_GT (access->rowToPitch (r - 1), pitch) << "higher pitches sit higher";
        }

        // Outside the grid the pointer picks the nearest row.
        EXPECT_EQ (access->yToPitch (0.0f), mode.top);
        // y = 330 is inside the scroll bar, below the grid. A drag that leaves the grid must still
        // get a valid pitch, so the mapping clamps and doesn't report a miss.
        EXPECT_EQ (access->yToPitch (330.0f), mode.bottom);
    }
}

TEST_F (RollRows, ScaleRowsWindowStartsAtTheFirstScaleNoteNotBelowTheLowestNote)
{
    roll->workingSong.scRoot = 0;
    roll->workingSong.scType = 1;
    roll->rebuildRowMaps();

    // From 24 to 108 there are seven octaves of seven notes, plus the closing C: 50 entries.
    ASSERT_EQ (access->scaleRows.size(), 50u);
    EXPECT_EQ (access->scaleRows.front(), 24);
    EXPECT_EQ (access->scaleRows.back(), 108);
    EXPECT_TRUE (roll->isScaleRowMode());

    // The window holds 13 rows and must fit within the list, so it starts at index 37 at the
    // latest, which is pitch 88. A lowest note above that leaves the window there.
    const struct { int lowest; int bottomPitch; } cases[] = {
        { 61, 62 },    // C#3 is not in C major: D3
        { 62, 62 },
        { 20, 24 },    // below every entry
        { 100, 88 },   // the window cannot pass the top: 13 rows end at 108
        { 200, 88 },   // no entry at all: still the top window
    };

    for (const auto& c : cases)
    {
        access->lowestMidiNote = c.lowest;
        EXPECT_EQ (access->rowToPitch (access->visibleRowCount() - 1), c.bottomPitch) << c.lowest;
        // Row 0 is the top row and the list ascends, so the top pitch sits 12 entries after the
        // window start.
        EXPECT_EQ (access->rowToPitch (0), access->scaleRows[(size_t) access->scaleWindowStart() + 12]);
    }

    // A pitch outside the scale or outside the window has no row.
    access->lowestMidiNote = 61;
    // 61 has no row because it is not in the scale. 84 is in the scale but comes just after 83,
    // the top pitch of the window.
    EXPECT_EQ (access->pitchToRow (61), -1);
    EXPECT_EQ (access->pitchToRow (84), -1);
    EXPECT_TRUE (access->noteRect (makeNote (0.0, 1.0, 61)).isEmpty());

    // Nearest scale rows: ties go to the first index; an empty list gives 0.
    EXPECT_EQ (access->scaleRows[(size_t) access->nearestScaleRowIndex (61)], 60);
    EXPECT_EQ (access->scaleRows[(size_t) access->nearestScaleRowIndex (66)], 65);
    EXPECT_EQ (access->nearestScaleRowIndex (10), 0);
    EXPECT_EQ (access->nearestScaleRowIndex (127), 49);

    // With the scale off there are no scale rows.
    roll->workingSong.scType = 0;
    // Type 0 means no scale, and the lookups must cope with the empty list that follows: both
    // return 0, which callers must not use as an index without a check.
    roll->rebuildRowMaps();
    EXPECT_TRUE (access->scaleRows.empty());
    EXPECT_EQ (access->nearestScaleRowIndex (61), 0);
    EXPECT_EQ (access->scaleWindowStart(), 0);
}

TEST_F (RollRows, AnEmptyScaleListFallsBackToChromaticRows)
{
    roll->workingSong.scType = 1;
    // Makes the state inconsistent on purpose: a scale is chosen but the list is empty. The row
    // mode has to go by the list as well, or every row lookup would index into nothing.
    access->scaleRows.clear();

    EXPECT_FALSE (roll->isScaleRowMode());
    EXPECT_EQ (access->visibleRowCount(), 13);
    EXPECT_EQ (access->rowToPitch (12), 48);
    // Chromatic rows count down from the top pitch 60, so pitch 50 is row 60 - 50 = 10.
    EXPECT_EQ (access->pitchToRow (50), 10);
}

TEST_F (RollRows, ChromaticRowsClampToTheNoteRange)
{
    // The clamp works on each pitch and does not shift the window: the bottom row stays at 100,
    // while the rows that would show 109 to 112 show 108.
    access->lowestMidiNote = 100;  // rows would reach 112
    EXPECT_EQ (access->rowToPitch (0), 108);
    EXPECT_EQ (access->rowToPitch (12), 100);

    access->lowestMidiNote = 20;
    EXPECT_EQ (access->rowToPitch (12), 24);
}

TEST_F (RollRows, FoldRowsAreTheActiveTracksPitchesOrAnOctaveStub)
{
    roll->setFoldMode (true);
    // The track's pitches appear once each and in ascending order, however many notes share them.
    EXPECT_EQ (access->foldRows, (std::vector<int> { 51, 53, 55, 57, 58 }));
    EXPECT_FALSE (roll->isScaleRowMode());
    // A pitch between two used ones has no row in fold mode, so notes on it get no rectangle.
    EXPECT_EQ (access->pitchToRow (52), -1);
    EXPECT_TRUE (access->noteRect (makeNote (0.0, 1.0, 52)).isEmpty());
    EXPECT_FALSE (access->noteRect (makeNote (0.0, 1.0, 53)).isEmpty());

    // Fold mode overrides scale rows.
    roll->workingSong.scType = 1;
    roll->rebuildRowMaps();
    EXPECT_FALSE (roll->isScaleRowMode());
    EXPECT_EQ (access->visibleRowCount(), 5);

    roll->setActiveTrack (1);  // no notes
    // An empty track would leave the grid without rows and nowhere to click, so eight rows from 60
    // to 67 stand in.
    EXPECT_EQ (access->foldRows, (std::vector<int> { 60, 61, 62, 63, 64, 65, 66, 67 }));
    EXPECT_EQ (access->rowToPitch (0), 67);
    EXPECT_EQ (access->rowToPitch (7), 60);

    roll->setFoldMode (false);
    EXPECT_TRUE (access->foldRows.empty());
}

//==============================================================================
TEST_F (RollZoom, ZoomButtonsKeepTheCentreBeat)
{
    // The loop is twice as long as the view, so the view has room to move and no clamp disturbs
    // the centre.
    roll->workingSong.loopLengthBeats = 32.0;
    access->visibleBeats = 16.0;
    access->viewStartBeat = 8.0;
    roll->updateScrollBar();

    access->zoomInHorizontalButton.triggerClick();
    // triggerClick only posts a message in JUCE, so the click handler has not run until the
    // messages are pumped.
    pumpMessages();
    // One click divides the span by 1.35, from 16 to about 11.85 beats. The centre stays at 8 + 16
    // / 2 = 16.
    EXPECT_NEAR (access->visibleBeats, 16.0 / 1.35, 1.0e-9);
    EXPECT_NEAR (access->viewStartBeat + access->visibleBeats / 2.0, 16.0, 1.0e-9);
    EXPECT_NEAR (storedView (*processor).visibleBeats, 16.0 / 1.35, 1.0e-9);

    access->zoomOutHorizontalButton.triggerClick();
    pumpMessages();
    EXPECT_NEAR (access->visibleBeats, 16.0, 1.0e-9);
    EXPECT_NEAR (access->viewStartBeat, 8.0, 1.0e-9);

    // The thumb follows the zoom.
    EXPECT_EQ (access->scrollBar.getRangeLimit(), juce::Range<double> (0.0, 32.0));
    EXPECT_NEAR (access->scrollBar.getCurrentRangeStart(), 8.0, 1.0e-9);
    EXPECT_NEAR (access->scrollBar.getCurrentRangeSize(), 16.0, 1.0e-9);
}

TEST_F (RollZoom, ZoomingOutAFourBeatPatternOnlyClearsFitWholePattern)
{
    // Four beats are already the longest span this pattern can show, so zooming out can't enlarge
    // the view. It still ends the fitted mode, since the user has now chosen a zoom.
    roll->workingSong.loopLengthBeats = 4.0;
    access->visibleBeats = 4.0;
    access->fitWholePattern = true;

    access->zoomOutHorizontalButton.triggerClick();
    pumpMessages();

    EXPECT_FALSE (access->fitWholePattern);
    EXPECT_EQ (access->visibleBeats, 4.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);
}

TEST_F (RollZoom, HorizontalZoomKeepsTheAnchorBeatInPlaceAndClampsTheSpan)
{
    roll->workingSong.loopLengthBeats = 32.0;
    access->visibleBeats = 16.0;
    access->viewStartBeat = 4.0;

    // Gives the x position of a beat in the present view, to check that the anchor beat stays
    // under the pointer.
    auto xOf = [this] (double beat) { return 48.0 + (beat - access->viewStartBeat) * access->pixelsPerBeat(); };
    const double before = xOf (10.0);

    // The anchor is 6 beats into the view. At half the span it has to be 3 beats in, so the view
    // starts at 10 - 3 = 7.
    roll->zoomHorizontally (0.5, 10.0);
    EXPECT_EQ (access->visibleBeats, 8.0);
    EXPECT_EQ (access->viewStartBeat, 7.0);
    EXPECT_NEAR (xOf (10.0), before, 1.0e-9);

    roll->zoomHorizontally (100.0, 10.0);
    EXPECT_EQ (access->visibleBeats, 32.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);

    // The span stops at half a beat. The anchor was 10 / 32 across the full view, so it has to
    // stay 187.5 px into the grid.
    roll->zoomHorizontally (0.001, 10.0);
    EXPECT_EQ (access->visibleBeats, 0.5);
    EXPECT_NEAR (xOf (10.0), 48.0 + 10.0 / 32.0 * 600.0, 1.0e-6);

    // From a fitted view the zoom starts from the whole pattern.
    access->fitWholePattern = true;
    // visibleBeats is still 0.5 from the last zoom, but a fitted view shows the whole loop. The
    // zoom must start from the 32 shown beats or it would jump to the stale span. A negative
    // anchor stands for the centre, here beat 16.
    access->viewStartBeat = 0.0;
    EXPECT_EQ (access->shownBeats(), 32.0);
    roll->zoomHorizontally (0.5, -1.0);
    EXPECT_FALSE (access->fitWholePattern);
    EXPECT_EQ (access->visibleBeats, 16.0);
    EXPECT_EQ (access->viewStartBeat, 8.0);
}

TEST_F (RollZoom, VerticalButtonsZoomChromaticRowsAboutTheMiddle)
{
    // A click takes away 3 rows, 13 to 10. Rows 48 to 60 become 50 to 59, and pitch 54 stays in
    // the middle of the view.
    access->zoomInVerticalButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (access->visibleNotesCount, 10);
    EXPECT_EQ (access->lowestMidiNote, 50);
    EXPECT_EQ (storedView (*processor).visibleNotesCount, 10);
    EXPECT_EQ (storedView (*processor).lowestMidiNote, 50);

    access->zoomOutVerticalButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (access->visibleNotesCount, 13);
    EXPECT_EQ (access->lowestMidiNote, 48);
}

TEST_F (RollZoom, VerticalZoomAnchorsAndClampsInChromaticAndScaleRows)
{
    // Gives the starting view, the change in rows and the pointer's y. A y outside the grid, such
    // as -1, anchors the zoom at the middle.
    struct Case
    {
        const char* name;
        int scType, count, lowest, delta;
        float anchorY;
        int expectedCount, expectedLowest;
    };

    // In the first case y = 69 falls on row 2, which is pitch 58. Afterwards the rows are 51 to
    // 60, and 58 is still on row 2. In the fifth case the lowest note may be at most 108 - 16 =
    // 92. In scale modes the count is a number of scale rows: the pentatonic list has 36, so 13 +
    // 48 is cut to that.
    const Case cases[] = {
        { "anchored on row 2", 0, 13, 48, -3, 69.0f, 10, 51 },
        { "anchor below the grid is the middle", 0, 13, 48, -3, 300.0f, 10, 50 },
        { "at most 48 rows", 0, 46, 40, 3, -1.0f, 48, 39 },
        { "at least 6 rows", 0, 7, 48, -3, -1.0f, 6, 49 },
        { "the top row stays within 108", 0, 13, 95, 3, -1.0f, 16, 92 },
        { "C major about the middle", 1, 13, 62, -3, -1.0f, 10, 65 },
        { "pentatonic rows cap at their count", 4, 13, 48, 48, -1.0f, 36, 24 },
        { "pentatonic rows keep at least 6", 4, 13, 48, -48, -1.0f, 6, 58 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        roll->workingSong.scRoot = 0;
        roll->workingSong.scType = c.scType;
        roll->rebuildRowMaps();
        access->visibleNotesCount = c.count;
        access->lowestMidiNote = c.lowest;

        roll->zoomVertically (c.delta, c.anchorY);
        EXPECT_EQ (access->visibleNotesCount, c.expectedCount);
        EXPECT_EQ (access->lowestMidiNote, c.expectedLowest);
    }
}

TEST_F (RollZoom, VerticalZoomDoesNothingInFoldModeOrForNoDelta)
{
    roll->setFoldMode (true);
    // Fold rows come from the notes, so there is no window to zoom. The stored count of 13 has to
    // survive, because it applies again once fold mode is off.
    roll->zoomVertically (-3, -1.0f);
    EXPECT_EQ (access->visibleNotesCount, 13);
    EXPECT_EQ (access->lowestMidiNote, 48);
    EXPECT_EQ (access->visibleRowCount(), 5);

    roll->setFoldMode (false);
    roll->zoomVertically (0, 100.0f);
    EXPECT_EQ (access->visibleNotesCount, 13);
    EXPECT_EQ (access->lowestMidiNote, 48);
}

TEST_F (RollZoom, ShownSpanAndGridStepFollowTheWidth)
{
    struct Case { int width; double loop; double visible; int snapMode; double expected; };

    // With code 0 the grid takes the finest step that is at least 14 px wide. At 37.5 px per beat
    // half a beat is 18.75 px and a quarter is only 9.4, so 0.5 is chosen. A grid of 10 px or less
    // counts as 60 px per beat, where a quarter is 15 px. If even 4 beats are too narrow, 4 is
    // used.
    const Case cases[] = {
        { 648, 16.0, 16.0, 0, 0.5 },              // 37.5 px per beat
        { 648, 16.0, 4.0, 0, 0.125 },             // 150 px per beat
        { 648, 16.0, 600.0 / 448.0, 0, 0.03125 }, // exactly 14 px
        { 648, 16.0, 600.0 / 447.0, 0, 0.0625 },  // just below
        { 58, 16.0, 16.0, 0, 0.25 },              // a 10 px grid counts 60 px per beat
        { 48, 16.0, 16.0, 0, 0.25 },
        { 59, 16.0, 16.0, 0, 4.0 },               // 11 px: nothing is wide enough
        { 648, 1024.0, 1024.0, 0, 4.0 },
        { 648, 16.0, 16.0, 8, 0.125 },            // a chosen code wins
        { 648, 16.0, 16.0, 13, 0.25 },            // unknown codes give a quarter
    };

    for (const auto& c : cases)
    {
        roll->setSize (c.width, 336);
        roll->workingSong.loopLengthBeats = c.loop;
        access->visibleBeats = c.visible;
        // Writes the field directly. setSnapMode would also change snapBeats and store the view,
        // which this test leaves out.
        roll->snapMode = c.snapMode;
        EXPECT_DOUBLE_EQ (roll->gridBeats(), c.expected) << c.width << " px, " << c.visible << " beats, code " << c.snapMode;
    }

    // The stored step never drives the grid.
    roll->setSize (648, 336);
    roll->workingSong.loopLengthBeats = 16.0;
    access->visibleBeats = 16.0;
    roll->snapMode = 6;
    // A deliberately false stored step: gridBeats must take its 0.25 from code 6 and ignore this
    // field.
    roll->snapBeats = 2.0;
    EXPECT_EQ (roll->gridBeats(), 0.25);

    // The shown span never leaves [0.5, span].
    const struct { double loop, visible, shown; } spans[] = {
        { 16.0, 200.0, 16.0 }, { 16.0, 0.1, 0.5 }, { 2.0, 16.0, 4.0 }, { 1.0, 0.25, 0.5 },
    };

    for (const auto& s : spans)
    {
        roll->workingSong.loopLengthBeats = s.loop;
        access->visibleBeats = s.visible;
        EXPECT_EQ (access->shownBeats(), s.shown) << s.loop << ", " << s.visible;
    }
}

TEST_F (RollZoom, ZoomToFitShowsTheWholeLoopFromTheStart)
{
    roll->workingSong.loopLengthBeats = 24.0;
    access->visibleBeats = 5.0;
    access->viewStartBeat = 3.0;
    access->fitWholePattern = true;

    roll->zoomToFit();
    EXPECT_EQ (access->visibleBeats, 24.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);
    // Zooming to fit stores a fixed span and leaves the mode that follows the loop length, so a
    // later change of the loop does not change this view by itself.
    EXPECT_FALSE (access->fitWholePattern);
    EXPECT_EQ (access->scrollBar.getCurrentRange(), juce::Range<double> (0.0, 24.0));

    roll->workingSong.loopLengthBeats = 2.0;
    roll->zoomToFit();
    EXPECT_EQ (access->visibleBeats, 4.0);
}

TEST_F (RollZoom, UpdatingTheScrollBarClampsTheStartAndNeverNotifies)
{
    roll->workingSong.loopLengthBeats = 32.0;
    access->visibleBeats = 16.0;
    // A 16-beat view can't start at 30 in a 32-beat loop. The last valid start is 32 - 16 = 16.
    access->viewStartBeat = 30.0;
    const auto before = storedView (*processor);

    // The range has to be set on the scroll bar without a notification. Otherwise the listener
    // would take it for a move by the user and write it into the stored view.
    roll->updateScrollBar();
    pumpMessages();

    EXPECT_EQ (access->viewStartBeat, 16.0);
    EXPECT_EQ (access->scrollBar.getRangeLimit(), juce::Range<double> (0.0, 32.0));
    EXPECT_EQ (access->scrollBar.getCurrentRange(), juce::Range<double> (16.0, 32.0));
    EXPECT_EQ (storedView (*processor).viewStartBeat, before.viewStartBeat) << "no listener call stored the view";
    EXPECT_TRUE (access->scrollBar.isVisible());

    // A move by the user arrives through the listener and is stored.
    access->scrollBar.setCurrentRangeStart (6.0, juce::sendNotificationSync);
    // The synchronous notification calls the listener before the line above returns, so no
    // messages need pumping here.
    EXPECT_EQ (access->viewStartBeat, 6.0);
    EXPECT_EQ (storedView (*processor).viewStartBeat, 6.0);

    // The whole pattern in view keeps the bar in its place.
    roll->zoomToFit();
    EXPECT_TRUE (access->scrollBar.isVisible());
}

//==============================================================================
TEST_F (RollRefresh, FirstTickAdoptsTheSongByItsRevision)
{
    // -1 matches no pattern index, so the first tick is bound to see a change and load the song.
    EXPECT_EQ (access->lastPattern, -1);
    EXPECT_EQ (access->lastRevision, 0);

    tick();
    EXPECT_EQ (access->lastPattern, 0);
    EXPECT_EQ (access->lastRevision, processor->getCurrentPatternSong().revision);
    EXPECT_EQ (roll->workingSong.revision, processor->getCurrentPatternSong().revision);
}

TEST_F (RollRefresh, ANewRevisionIsAdoptedButNotDuringAGesture)
{
    tick();

    editCurrentSong ([] (SequencerSong& song) { song.tracks[0].count = 3; });
    const int revision = processor->getCurrentPatternSong().revision;
    ASSERT_NE (revision, roll->workingSong.revision);

    // A non-zero dragMode marks a running gesture. Adopting a song now would replace the notes
    // under the pointer and make the index of the dragged note wrong.
    access->dragMode = 1;
    tick();
    EXPECT_EQ (roll->workingSong.tracks[0].count, 16) << "the gesture owns the working copy";
    EXPECT_NE (roll->workingSong.revision, revision);

    access->dragMode = 0;
    // The change was put off, not lost: lastRevision had not advanced, so the first tick after the
    // gesture picks it up.
    tick();
    EXPECT_EQ (roll->workingSong.tracks[0].count, 3);
    EXPECT_EQ (roll->workingSong.revision, revision);
    EXPECT_EQ (access->lastRevision, revision);
}

TEST_F (RollRefresh, AdoptedSpanChangesLowerTheVisibleBeatsAndRebuildRows)
{
    tick();
    editCurrentSong ([] (SequencerSong& song)
    {
        song.loopLengthBeats = 8.0;
        song.regEnd = 8.0;
        song.scRoot = 0;
        song.scType = 1;
    });
    tick();

    // A view of 16 beats no longer fits the 8-beat loop, so the span shrinks, and the smaller
    // value is stored as well.
    EXPECT_EQ (access->visibleBeats, 8.0);
    EXPECT_EQ (storedView (*processor).visibleBeats, 8.0);
    EXPECT_EQ (access->scrollBar.getRangeLimit(), juce::Range<double> (0.0, 8.0));
    EXPECT_EQ (access->scaleRows.size(), 50u);

    // A longer pattern does not widen the view by itself.
    editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 32.0; });
    tick();
    // The span is lowered to fit but not raised again. Only the range of the scroll bar grows with
    // the loop.
    EXPECT_EQ (access->visibleBeats, 8.0);
    EXPECT_EQ (access->scrollBar.getRangeLimit(), juce::Range<double> (0.0, 32.0));
}

TEST_F (RollRefresh, APatternSwitchDuringAGestureStillReloads)
{
    tick();
    roll->selected[2] = true;
    access->dragMode = 1;
    access->dragNote = 2;
    access->hoverNote = 4;
    access->pastePosition = 3.0;

    // Unlike a new revision, a new pattern can't wait for the gesture to end. The working copy
    // belongs to the old pattern, and releasing the drag would refer to notes that are gone.
    processor->setCurrentPattern (4, false);
    roll->refreshFromProcessor();

    EXPECT_EQ (access->lastPattern, 4);
    // Indices into the old pattern's notes must go along with it. The same goes for the paste
    // position and the selection.
    EXPECT_EQ (access->dragMode, 0);
    EXPECT_EQ (access->dragNote, -1);
    EXPECT_EQ (access->hoverNote, -1);
    EXPECT_EQ (access->pastePosition, -1.0);
    EXPECT_FALSE (roll->selected[2]);
    EXPECT_EQ (roll->workingSong.loopLengthBeats, 8.0);
    EXPECT_EQ (roll->workingSong.tracks[0].count, 0);
    EXPECT_EQ (access->lastRevision, processor->getCurrentPatternSong().revision);
    EXPECT_EQ (access->visibleBeats, 8.0) << "the view is clamped to the new pattern";
}

TEST_F (RollRefresh, ReloadEndsEditsAndClampsTheView)
{
    // Puts the roll into as many unfinished states as possible: zoomed, scrolled, fitted,
    // hovering, sounding a preview, typing and with a selection.
    roll->workingSong.loopLengthBeats = 32.0;
    access->visibleBeats = 20.0;
    access->viewStartBeat = 12.0;
    access->fitWholePattern = true;
    access->splitHoverBeat = 2.0;
    access->startPreviewNote (60, 0, -1, 0);
    access->openInlineEditor (1);
    roll->selected[0] = true;
    // Drops the note-on of the preview, so that the single entry expected below can only be its
    // note-off.
    previews.clear();

    // The processor's own song is 16 beats long, so the span falls from 20 to 16. With the whole
    // loop in view the only valid start is 0.
    roll->reloadFromProcessor();

    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, -1);
    EXPECT_FALSE (roll->selected[0]);
    EXPECT_EQ (access->splitHoverBeat, -1.0);
    EXPECT_EQ (access->previewPitch, -1);
    ASSERT_EQ (previews.size(), 1u);
    EXPECT_FALSE (previews[0].isNoteOn);
    EXPECT_FALSE (access->fitWholePattern);
    EXPECT_EQ (access->visibleBeats, 16.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);
    EXPECT_EQ (storedView (*processor).visibleBeats, 16.0);
}

TEST_F (RollRefresh, FollowScrollsPastEightyEightPercentAndOnlyWhileRunning)
{
    // A loop of 32 beats with 16 in view leaves something to scroll. If everything were visible,
    // the start could not move.
    editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 32.0; });
    tick();
    roll->setFollowPlayhead (true);
    access->visibleBeats = 16.0;
    access->viewStartBeat = 0.0;
    roll->updateScrollBar();
    const auto storedBefore = storedView (*processor);

    double playhead = 0.0;
    // Replaces the processor's playhead with a local variable, so every step can be set exactly
    // and without rendering audio.
    access->playheadSource = [&playhead] { return playhead; };

    // Stopped: never scrolls.
    playhead = 20.0;
    tick();
    EXPECT_EQ (access->viewStartBeat, 0.0);

    processor->transportActive = true;

    // The view moves once the playhead passes 0.88 * 16 = 14.08 beats into it, and then starts
    // 0.14 * 16 = 2.24 beats before the playhead. From 14.1 the start is 11.86, so beat 20 needs
    // no move. At 31 the start would be 28.76, but 32 - 16 = 16 is the limit. Beat 2 lies before
    // the view, and 2 - 2.24 is raised to 0.
    const struct { double playhead; double start; } steps[] = {
        { 1.0, 0.0 },
        { 14.08, 0.0 },           // at 88 %: stays
        { 14.1, 14.1 - 2.24 },    // past it: 14 % of the view before the playhead
        { 20.0, 14.1 - 2.24 },    // inside the new view
        { 31.0, 16.0 },           // limited by the pattern end
        { 2.0, 0.0 },             // a wrap back to the start
    };

    for (const auto& s : steps)
    {
        playhead = s.playhead;
        tick();
        EXPECT_NEAR (access->viewStartBeat, s.start, 1.0e-9) << s.playhead;
        EXPECT_NEAR (access->scrollBar.getCurrentRangeStart(), s.start, 1.0e-9) << s.playhead;
        EXPECT_EQ (access->lastPlayheadBeat, s.playhead);

        // A notification from the scroll bar would arrive as a message, so the queue is emptied
        // before checking that the stored start is unchanged.
        pumpMessages();
        EXPECT_EQ (storedView (*processor).viewStartBeat, storedBefore.viewStartBeat) << "the follow scroll is not stored";
    }

    // Without follow the view stays put.
    roll->setFollowPlayhead (false);
    // The transport still runs and beat 25 is past the view, so only the follow switch can hold
    // the view at 0.
    playhead = 25.0;
    tick();
    EXPECT_EQ (access->viewStartBeat, 0.0);
}

TEST_F (RollRefresh, FollowTracksThePlayheadThatTheBlockRendererPublishes)
{
    editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 32.0; song.regEn = 0; });
    tick();
    roll->setFollowPlayhead (true);

    constexpr int blockSize = 512;
    // JUCE requires prepareToPlay before the first processBlock, with a block size at least as
    // large as the buffers used.
    processor->prepareToPlay (48000.0, blockSize);
    processor->setTransportRunning (true);
    // At least two channels, even if the processor reports fewer outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    bool published = false;
    bool scrolled = false;

    // At most 4000 blocks of 512 samples, about 43 seconds at 48 kHz, so the test ends even if the
    // playhead never moves. It stops early at the first scroll.
    for (int block = 0; block < 4000 && ! scrolled; ++block)
    {
        processor->processBlock (buffer, midi);
        tick();

        const double ph = processor->getPlayheadBeat();
        published = published || (processor->transportActive.load() && ph > 0.0);

        // Blocks without a running playhead, or on another pattern, say nothing about the follow
        // scroll and are passed over.
        if (! processor->transportActive.load() || ph < 0.0 || processor->getCurrentPatternIndex() != 0)
            continue;

        // The same 88 % threshold as for the injected playhead: 0.88 of 16 visible beats.
        if (ph <= 14.08)
        {
            EXPECT_EQ (access->viewStartBeat, 0.0) << ph;
        }
        else
        {
            EXPECT_NEAR (access->viewStartBeat, juce::jlimit (0.0, 16.0, ph - 2.24), 1.0e-9) << ph;
            scrolled = true;
        }
    }

    // Stops and releases before the skip below, which returns from the test at once.
    processor->setTransportRunning (false);
    processor->releaseResources();

    if (! published)
        GTEST_SKIP() << "the block renderer publishes no running playhead yet";

    EXPECT_TRUE (scrolled);
}

TEST_F (RollRefresh, RepaintsOnlyForAChangedSongAMovedPlayheadOrARunningTransport)
{
    auto& counter = countRepaints();
    double playhead = 0.0;
    access->playheadSource = [&playhead] { return playhead; };

    tick();   // adopts the song
    // Adopting a song can request more than one repaint, so just a lower bound is checked and the
    // counter is reset afterwards.
    EXPECT_GE (counter.wholeRepaints, 1);

    counter.wholeRepaints = 0;
    tick();
    tick();
    EXPECT_EQ (counter.wholeRepaints, 0) << "an unchanged stopped roll requests no repaint";

    playhead = 3.0;
    tick();
    EXPECT_EQ (counter.wholeRepaints, 1);
    // The playhead moved by 0.00005 beat, less than the tolerance, so the count must stay at 1.
    playhead = 3.00005;   // within 1e-4
    tick();
    EXPECT_EQ (counter.wholeRepaints, 1);

    editCurrentSong ([] (SequencerSong& song) { song.tracks[0].count = 4; });
    tick();
    // The changed song adds one repaint even though the playhead stands still.
    EXPECT_EQ (counter.wholeRepaints, 2);

    processor->transportActive = true;
    tick();
    tick();
    // Two ticks add two repaints with an unmoved playhead: 2 + 2 = 4.
    EXPECT_EQ (counter.wholeRepaints, 4) << "a running transport repaints every tick";

    // During a gesture a stopped, unmoved playhead needs no repaint either.
    processor->transportActive = false;
    // A gesture does not stop the playhead check: nothing is repainted while it rests, and one
    // repaint follows when it jumps to 5.
    access->dragMode = 4;
    tick();
    EXPECT_EQ (counter.wholeRepaints, 4);
    playhead = 5.0;
    tick();
    EXPECT_EQ (counter.wholeRepaints, 5);
    EXPECT_EQ (access->lastPlayheadBeat, 5.0);
}

//==============================================================================
TEST_F (RollViewState, StoredViewsAreClampedWhenARollAdoptsThem)
{
    // A roll reads the stored view when it is built, so the old one goes first and a new one is
    // made after the state has been replaced.
    destroyRoll();
    PianoRollViewState view;
    // Each number lies outside what the roll can show, as a session with a longer pattern could
    // have left it.
    view.visibleBeats = 200.0;
    view.viewStartBeat = 40.0;
    view.visibleNotesCount = 60;
    view.lowestMidiNote = 100;
    view.snapMode = 0;
    view.snapBeats = 0.001;
    view.exprMode = 7;
    view.showExprLane = true;
    view.foldMode = true;
    view.followPlayhead = true;
    view.snapEnabled = false;
    processor->setPianoRollViewState (view);

    rebuildRoll();

    // The 200 beats fall to the loop length of 16, which leaves 0 as the only start. Then 60 rows
    // fall to 48, and the lowest note can be at most 108 - 48 = 60.
    EXPECT_EQ (access->visibleBeats, 16.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);
    EXPECT_EQ (access->visibleNotesCount, 48);
    EXPECT_EQ (access->lowestMidiNote, 60);
    EXPECT_EQ (roll->snapMode, 0);
    // Code 0 keeps the stored step instead of looking one up, so here the step itself is raised to
    // the minimum of 1/32.
    EXPECT_EQ (roll->snapBeats, 1.0 / 32.0);
    EXPECT_EQ (access->exprMode, 4);
    EXPECT_TRUE (access->showExprLane);
    EXPECT_TRUE (access->laneCollapseButton.expanded);
    EXPECT_EQ (access->laneModeButton.label, "SLD");
    EXPECT_TRUE (roll->foldMode);
    EXPECT_EQ (access->foldRows.size(), 5u) << "fold rows are built for the adopted mode";
    EXPECT_TRUE (roll->followPlayhead);
    EXPECT_FALSE (roll->snapEnabled);

    // The clamped view is written back at once.
    const auto stored = storedView (*processor);
    EXPECT_EQ (stored.visibleBeats, 16.0);
    EXPECT_EQ (stored.viewStartBeat, 0.0);

    // A coded grid takes its own step, not the stored one.
    destroyRoll();
    view = storedView (*processor);
    view.snapMode = 8;
    // Contradicts code 8 on purpose. The code decides, so the step becomes 0.125 and not 3.
    view.snapBeats = 3.0;
    processor->setPianoRollViewState (view);
    rebuildRoll();
    EXPECT_EQ (roll->snapBeats, 0.125);
}

TEST_F (RollViewState, AProcessorWithoutAStoredViewGivesTheDefaults)
{
    // The roll works on the processor, so it has to be gone before the next line replaces that
    // processor.
    destroyRoll();
    processor = std::make_unique<TarvikAudioProcessor>();
    processor->setCurrentPattern (1, false);   // an 8-beat pattern
    // Guards the premise: if a view were already stored, the defaults below would not be tested.
    ASSERT_FALSE (processor->getPianoRollViewState().initialized);

    rebuildRoll();

    // The span comes from the 8-beat pattern, not from a fixed default of 16.
    EXPECT_EQ (access->visibleBeats, 8.0);
    EXPECT_EQ (access->viewStartBeat, 0.0);
    EXPECT_EQ (access->visibleNotesCount, 13);
    EXPECT_EQ (access->lowestMidiNote, 48);
    EXPECT_TRUE (roll->snapEnabled);
    EXPECT_EQ (roll->snapMode, 6);
    EXPECT_EQ (roll->snapBeats, 0.25);
    EXPECT_FALSE (access->showExprLane);
    EXPECT_FALSE (roll->foldMode);
    EXPECT_FALSE (roll->followPlayhead);
    EXPECT_EQ (access->exprMode, 0);
    // Building the roll stores its view, so the next roll finds a stored one and doesn't start
    // from the defaults again.
    EXPECT_TRUE (processor->getPianoRollViewState().initialized);
}

TEST_F (RollViewState, ASecondRollRestoresTheFirstRollsView)
{
    auto view = storedView (*processor);
    // This field belongs to something else in the same state. When the roll stores its view it
    // must keep the field's present value and not reset it to the default.
    view.showTestKeyboard = true;
    processor->setPianoRollViewState (view);

    editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 32.0; });
    tick();
    roll->zoomHorizontally (0.5, -1.0);
    // The scroll position is stored by the scroll bar's listener. Writing viewStartBeat directly
    // would not reach the processor.
    access->scrollBar.setCurrentRangeStart (5.0, juce::sendNotificationSync);
    roll->zoomVertically (-3, -1.0f);
    roll->setSnapMode (9);
    roll->setSnapEnabled (false);
    roll->setFoldMode (true);
    roll->setFollowPlayhead (true);
    roll->setExprLaneExpanded (true);
    roll->setExprMode (2);

    // Read from the live roll before it is rebuilt, so the second roll is compared with what the
    // first one showed, not with what was stored.
    const double visible = access->visibleBeats;
    const double start = access->viewStartBeat;
    const int lowest = access->lowestMidiNote;
    const int count = access->visibleNotesCount;

    rebuildRoll();

    EXPECT_EQ (access->visibleBeats, visible);
    EXPECT_EQ (access->viewStartBeat, start);
    EXPECT_EQ (access->lowestMidiNote, lowest);
    EXPECT_EQ (access->visibleNotesCount, count);
    EXPECT_EQ (roll->snapMode, 9);
    // Code 9 is a third of a quarter-beat pair, 1/12 beat, which has no exact binary form, hence
    // the tolerant comparison.
    EXPECT_DOUBLE_EQ (roll->snapBeats, 1.0 / 12.0);
    EXPECT_FALSE (roll->snapEnabled);
    EXPECT_TRUE (roll->foldMode);
    EXPECT_TRUE (roll->followPlayhead);
    EXPECT_TRUE (access->showExprLane);
    EXPECT_EQ (access->exprMode, 2);
    EXPECT_EQ (access->laneModeButton.label, "VIB");
    EXPECT_TRUE (storedView (*processor).showTestKeyboard) << "the roll never owns that switch";
}

TEST_F (RollViewState, EveryViewChangeIsStored)
{
    struct Change
    {
        const char* name;
        std::function<void()> apply;
        std::function<bool (const PianoRollViewState&)> stored;
    };

    // The expected numbers come from the default view of 16 beats over 600 px. Halving the span
    // about the centre gives 8 beats from beat 4. The last case zooms first, because with the
    // whole loop in view the scroll bar has no room to move. Its start is then 2, and 6 is still
    // within the limit of 8.
    const Change changes[] = {
        { "snap off", [this] { roll->setSnapEnabled (false); }, [] (const auto& v) { return ! v.snapEnabled; } },
        { "snap code", [this] { roll->setSnapMode (8); }, [] (const auto& v) { return v.snapMode == 8 && v.snapBeats == 0.125; } },
        { "automatic grid", [this] { roll->setSnapMode (0); }, [] (const auto& v) { return v.snapMode == 0 && v.snapBeats == 0.5; } },
        { "follow", [this] { roll->setFollowPlayhead (true); }, [] (const auto& v) { return v.followPlayhead; } },
        { "fold", [this] { roll->setFoldMode (true); }, [] (const auto& v) { return v.foldMode; } },
        { "zoom to fit", [this] { roll->workingSong.loopLengthBeats = 24.0; roll->zoomToFit(); }, [] (const auto& v) { return v.visibleBeats == 24.0; } },
        { "horizontal zoom", [this] { roll->zoomHorizontally (0.5, -1.0); }, [] (const auto& v) { return v.visibleBeats == 8.0 && v.viewStartBeat == 4.0; } },
        { "vertical zoom", [this] { roll->zoomVertically (-3, -1.0f); }, [] (const auto& v) { return v.visibleNotesCount == 10 && v.lowestMidiNote == 50; } },
        { "lane expanded", [this] { roll->setExprLaneExpanded (true); }, [] (const auto& v) { return v.showExprLane; } },
        { "lane mode", [this] { roll->setExprMode (3); }, [] (const auto& v) { return v.exprMode == 3; } },
        { "scroll bar", [this]
          {
              roll->zoomHorizontally (0.5, 4.0);
              access->scrollBar.setCurrentRangeStart (6.0, juce::sendNotificationSync);
          }, [] (const auto& v) { return v.viewStartBeat == 6.0; } },
    };

    for (const auto& change : changes)
    {
        // Starts each case from the default view, so one change can't satisfy the check of the
        // next.
        freshRoll();
        // The condition has to be false beforehand, or the check after the change would pass
        // without anything having been stored.
        ASSERT_FALSE (change.stored (storedView (*processor))) << change.name;

        change.apply();
        EXPECT_TRUE (change.stored (storedView (*processor))) << change.name;
    }
}

//==============================================================================
TEST_F (RollSetters, ConstructionBuildsTheChildrenAndFocusRules)
{
    EXPECT_TRUE (roll->isOpaque());
    EXPECT_TRUE (roll->getWantsKeyboardFocus());
    EXPECT_EQ (roll->getTool(), TarvikPianoRoll::Tool::Select);
    EXPECT_EQ (roll->getSnapMode(), 6);
    EXPECT_TRUE (roll->isSnapEnabled());
    EXPECT_EQ (roll->activeTrack, 0);

    // The kind numbers are counted separately in each button class: 0 and 1 are minus and plus for
    // the zoom buttons, but mode and collapse for the lane buttons.
    const struct { juce::Button* button; int kind; const char* tooltip; } buttons[] = {
        { &access->zoomOutHorizontalButton, 0, "Zoom Out Horizontally (Ctrl+Wheel Down)" },
        { &access->zoomInHorizontalButton, 1, "Zoom In Horizontally (Ctrl+Wheel Up)" },
        { &access->zoomInVerticalButton, 1, "Zoom In Vertically (Taller Note Rows)" },
        { &access->zoomOutVerticalButton, 0, "Zoom Out Vertically (Shorter Note Rows)" },
        { &access->laneModeButton, 0, "Expression Lane Mode (Velocity / Formant / Vibrato / Whisper / Pitch Slide)" },
        { &access->laneCollapseButton, 1, "Collapse / Expand Expression Lane" },
    };

    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button->getTooltip(), juce::String (b.tooltip));
        // A button that took the focus on a click would leave the roll without its keyboard
        // shortcuts until the user clicked into it again.
        EXPECT_FALSE (b.button->getWantsKeyboardFocus()) << b.tooltip;
        EXPECT_FALSE (b.button->getMouseClickGrabsKeyboardFocus()) << b.tooltip;
        EXPECT_TRUE (b.button->isVisible()) << b.tooltip;
        EXPECT_EQ (b.button->getParentComponent(), roll.get());

        // The buttons are held by their common base class, so the cast finds out which class's
        // kind has to be compared.
        if (auto* zoom = dynamic_cast<TarvikPianoRoll::ZoomGlyphButton*> (b.button))
            EXPECT_EQ (zoom->glyphKind, b.kind) << b.tooltip;
        else if (auto* corner = dynamic_cast<TarvikPianoRoll::ExprCornerButton*> (b.button))
            EXPECT_EQ (corner->cornerKind, b.kind) << b.tooltip;
    }

    EXPECT_EQ (access->laneModeButton.label, "VEL");
    EXPECT_FALSE (access->laneCollapseButton.expanded);
    EXPECT_FALSE (access->scrollBar.isVertical());
    EXPECT_EQ (access->scrollBar.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xff4c576bu);
    EXPECT_EQ (access->scrollBar.findColour (juce::ScrollBar::trackColourId).getARGB(), 0xff12161du);

    // The roll's own paint leaves its background under the scroll bar, which draws itself.
    juce::Image image (juce::Image::ARGB, rollWidth, rollHeight, true);
    {
        juce::Graphics g (image);
        roll->paint (g);
    }
    EXPECT_EQ (image.getPixelAt (300, 330).getARGB(), 0xff12161du);
}

TEST_F (RollSetters, TheCollapseButtonTogglesTheLane)
{
    access->laneCollapseButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE (access->showExprLane);
    EXPECT_TRUE (access->laneCollapseButton.expanded);
    // 82 px is the lane's default expanded height and 18 px the collapsed one. The second click
    // has to return to exactly 18.
    EXPECT_EQ (access->laneRect().getHeight(), 82.0f);
    EXPECT_TRUE (storedView (*processor).showExprLane);

    access->laneCollapseButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (access->showExprLane);
    EXPECT_EQ (access->laneRect().getHeight(), 18.0f);

    const char* labels[] = { "VEL", "FRM", "VIB", "WHS", "SLD" };

    for (int mode = 0; mode < 5; ++mode)
    {
        roll->setExprMode (mode);
        EXPECT_EQ (access->laneModeButton.label, juce::String (labels[mode]));
        EXPECT_EQ (roll->getLaneMode(), mode);
    }

    // Writes past the setter to show that getLaneMode clamps by itself, so a bad field can't index
    // beyond the five modes.
    access->exprMode = 9;
    EXPECT_EQ (roll->getLaneMode(), 4);
    access->exprMode = -2;
    EXPECT_EQ (roll->getLaneMode(), 0);
}

TEST_F (RollSetters, ToolAndSnapSettersCallBackOnlyOnAChange)
{
    // A hover mark that setTool would clear on a real change. That it survives shows that the call
    // with the same tool returned early.
    access->splitHoverBeat = 3.0;
    roll->setTool (TarvikPianoRoll::Tool::Select);
    EXPECT_TRUE (editor.toolsLit.empty());
    EXPECT_EQ (access->splitHoverBeat, 3.0);

    roll->setTool (TarvikPianoRoll::Tool::Split);
    ASSERT_EQ (editor.toolsLit.size(), 1u);
    EXPECT_EQ (editor.toolsLit[0], TarvikPianoRoll::Tool::Split);
    EXPECT_EQ (roll->getTool(), TarvikPianoRoll::Tool::Split);
    EXPECT_EQ (access->splitHoverBeat, -1.0);

    // Snapping is already on, so nothing is reported. If it were, an editor that calls the setter
    // from its own button could be called back for nothing.
    roll->setSnapEnabled (true);
    EXPECT_TRUE (editor.snapStates.empty());
    roll->setSnapEnabled (false);
    EXPECT_EQ (editor.snapStates, std::vector<bool> { false });
    EXPECT_FALSE (roll->isSnapEnabled());

    // Without an editor the setters still work.
    roll->onToolChanged = nullptr;
    // Calling an empty std::function throws, so the setters have to test the callback before using
    // it.
    roll->onSnapChanged = nullptr;
    roll->setTool (TarvikPianoRoll::Tool::Pan);
    roll->setSnapEnabled (true);
    EXPECT_EQ (roll->getTool(), TarvikPianoRoll::Tool::Pan);
    EXPECT_TRUE (roll->isSnapEnabled());

    // The callback sees the new state already in place.
    roll->onToolChanged = [this] (TarvikPianoRoll::Tool t) { EXPECT_EQ (roll->getTool(), t); };
    roll->setTool (TarvikPianoRoll::Tool::Zoom);
}

TEST_F (RollSetters, ChangingTheActiveTrackClearsEditsButTheSameTrackOnlyResetsGestures)
{
    roll->selected[1] = true;
    access->startPreviewNote (62, 1, -1, 1);
    access->openInlineEditor (1);
    access->dragMode = 3;
    access->dragNote = 1;
    access->hoverNote = 1;
    access->splitHoverBeat = 2.0;
    previews.clear();

    // Track 0 is already active. The gesture fields are reset, but the selection, the open editor
    // and the sounding preview stay, because they still belong to this track.
    roll->setActiveTrack (0);
    EXPECT_TRUE (roll->selected[1]);
    EXPECT_NE (access->inlineEditor, nullptr);
    EXPECT_EQ (access->previewPitch, 62);
    EXPECT_TRUE (previews.empty());
    EXPECT_EQ (access->dragMode, 0);
    EXPECT_EQ (access->dragNote, -1);
    EXPECT_EQ (access->hoverNote, -1);
    EXPECT_EQ (access->splitHoverBeat, -1.0);

    // 5 is clamped to the last track, 2. The note-off must still go to track 0, where the preview
    // began, or that note would hang.
    roll->setActiveTrack (5);
    EXPECT_EQ (roll->activeTrack, 2);
    EXPECT_FALSE (roll->selected[1]);
    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, -1);
    EXPECT_EQ (access->previewPitch, -1);
    ASSERT_EQ (previews.size(), 1u);
    EXPECT_FALSE (previews[0].isNoteOn);
    EXPECT_EQ (previews[0].track, 0);

    roll->setActiveTrack (-3);
    EXPECT_EQ (roll->activeTrack, 0);

    // The fold rows follow the track.
    roll->setFoldMode (true);
    roll->setActiveTrack (1);
    EXPECT_EQ (access->foldRows.front(), 60);
}

TEST_F (RollSetters, SnapModeSetsTheStoredStepFromTheCodeOrTheAutomaticGrid)
{
    roll->setSnapMode (4);
    EXPECT_EQ (roll->snapBeats, 0.5);
    EXPECT_EQ (roll->gridBeats(), 0.5);

    // Four beats over 600 px are 150 px each. An eighth of a beat is 18.75 px wide, and half of
    // that would fall below 14 px, so code 0 stores 0.125.
    access->visibleBeats = 4.0;
    roll->setSnapMode (0);
    EXPECT_EQ (roll->snapBeats, 0.125);
    EXPECT_EQ (roll->getSnapMode(), 0);
}

TEST_F (RollSetters, ResizingClosesAnOpenInlineEditorWithoutStoringIt)
{
    // Adopts the song first, so the revision compared below can't change through a late load.
    tick();
    const int revision = processor->getCurrentPatternSong().revision;
    const auto before = juce::String (roll->workingSong.tracks[0].notes[2].txt);

    auto& field = access->openInlineEditor (2);
    field.setText ("zzz");
    EXPECT_EQ (field.getParentComponent(), roll.get());

    // The field was placed over its note for the old size. It is closed without a commit, so
    // neither the text nor the revision may change.
    roll->setSize (700, 400);

    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, -1);
    EXPECT_EQ (juce::String (roll->workingSong.tracks[0].notes[2].txt), before);
    EXPECT_EQ (processor->getCurrentPatternSong().revision, revision);
    // Six buttons and the scroll bar. An eighth child would be the text field left behind.
    EXPECT_EQ (roll->getNumChildComponents(), 7);
}

TEST_F (RollSetters, VoiceRangeFollowsThePresetFormantAndOctave)
{
    // Gives the parameter values for one track and the range of notes expected to suit that voice.
    struct Case
    {
        const char* name;
        int track;
        float machine, voice, formant;
        int lowest, highest;
    };

    // Machine 7's presets: 0.95 an octave down, 1.13, 1.22, and 0.62 an octave down.
    const Case cases[] = {
        { "base 41..60, an octave down", 0, 7.0f, 0.0f, 0.0f, 53, 72 },
        { "base 48..67", 0, 7.0f, 0.25f, 0.0f, 48, 67 },
        { "base 57..76", 0, 7.0f, 0.5f, 0.0f, 57, 76 },
        { "base 38..55, an octave down", 0, 7.0f, 0.75f, 0.0f, 50, 67 },
        { "formant up", 0, 7.0f, 0.25f, 50.0f, 54, 73 },
        { "formant down", 0, 7.0f, 0.25f, -50.0f, 42, 61 },
        { "second track", 1, 7.0f, 0.5f, 0.0f, 57, 76 },
        { "track clamped to the third", 5, 7.0f, 0.25f, 0.0f, 48, 67 },
    };

    const char* machineIds[] = { "machine", "track2Machine", "track3Machine" };
    const char* voiceIds[] = { "voice", "track2Voice", "track3Voice" };
    const char* formantIds[] = { "formant", "track2Formant", "track3Formant" };

    for (const auto& c : cases)
    {
        // Applies the same clamp that getVoiceRange is expected to use, so the parameters of track
        // 2 are set when the case asks for track 5.
        const int t = juce::jlimit (0, 2, c.track);
        setParameter (*processor, machineIds[t], c.machine);
        setParameter (*processor, voiceIds[t], c.voice);
        setParameter (*processor, formantIds[t], c.formant);

        // Another track's settings must not leak in.
        const int other = (t + 1) % 3;
        // The neighbour gets a preset and a formant that would move the range clearly if they were
        // read by mistake.
        setParameter (*processor, machineIds[other], 7.0f);
        setParameter (*processor, voiceIds[other], 0.75f);
        setParameter (*processor, formantIds[other], -50.0f);

        int lowest = 0, highest = 0;
        access->getVoiceRange (c.track, lowest, highest);
        EXPECT_EQ (lowest, c.lowest) << c.name;
        EXPECT_EQ (highest, c.highest) << c.name;
    }
}

//==============================================================================
TEST_F (RollPreview, APreviewSoundsOnceAndStopsWithTheMatchingNoteOff)
{
    // The arguments are pitch, syllable, override syllable and note index, as the recorded event
    // shows.
    access->startPreviewNote (60, 2, -1, 5);
    ASSERT_EQ (previews.size(), 1u);
    const auto& on = previews[0];
    EXPECT_TRUE (on.isNoteOn);
    EXPECT_EQ (on.track, 0);
    EXPECT_EQ (on.note, 60);
    EXPECT_FLOAT_EQ (on.velocity, 0.85f);
    EXPECT_EQ (on.syllable, 2);
    EXPECT_EQ (on.overrideSyllable, -1);
    EXPECT_EQ (on.noteIndex, 5);

    // The same pitch, track, syllable and override: nothing, whatever the note index.
    access->startPreviewNote (60, 2, -1, 9);
    // Repeated calls during a drag must not retrigger the sound. The note index is left out of the
    // comparison, so 9 instead of 5 makes no difference.
    EXPECT_EQ (previews.size(), 1u);

    // Another syllable on the same pitch: the old one stops first.
    access->startPreviewNote (60, 3, 1, 6);
    // The change adds two events, note-off and then note-on. The other order would let the
    // note-off for pitch 60 silence the new note at once.
    ASSERT_EQ (previews.size(), 3u);
    EXPECT_FALSE (previews[1].isNoteOn);
    EXPECT_EQ (previews[1].note, 60);
    EXPECT_EQ (previews[1].velocity, 0.0f);
    // The note-off repeats the syllable and override of the note that was started, not those of
    // the new one, so that the two can be matched.
    EXPECT_EQ (previews[1].syllable, 2);
    EXPECT_EQ (previews[1].overrideSyllable, -1);
    EXPECT_EQ (previews[1].noteIndex, -1);
    EXPECT_TRUE (previews[2].isNoteOn);
    EXPECT_EQ (previews[2].syllable, 3);
    EXPECT_EQ (previews[2].overrideSyllable, 1);

    access->stopPreviewNote();
    ASSERT_EQ (previews.size(), 4u);
    EXPECT_FALSE (previews[3].isNoteOn);
    EXPECT_EQ (previews[3].syllable, 3);
    EXPECT_EQ (previews[3].overrideSyllable, 1);
    EXPECT_EQ (access->previewPitch, -1);
    EXPECT_EQ (access->previewSyllable, -1);
    EXPECT_EQ (access->previewOverrideSyllable, -1);

    access->stopPreviewNote();
    EXPECT_EQ (previews.size(), 4u) << "nothing sounds, nothing to stop";
}

TEST_F (RollPreview, TheNoteOffGoesToTheTrackThatStartedIt)
{
    access->startPreviewNote (64, -1, -1, -1);
    // Without setActiveTrack the running preview is not stopped, so the next call has to notice
    // the change of track by itself.
    roll->activeTrack = 2;   // the editor writes the field directly
    access->startPreviewNote (64, -1, -1, -1);

    // Equal pitch and syllable on another track still count as a new preview: one note-off to
    // track 0, then one note-on to track 2.
    ASSERT_EQ (previews.size(), 3u);
    EXPECT_FALSE (previews[1].isNoteOn);
    EXPECT_EQ (previews[1].track, 0);
    EXPECT_TRUE (previews[2].isNoteOn);
    EXPECT_EQ (previews[2].track, 2);
    EXPECT_EQ (access->previewTrack, 2);
}

TEST_F (RollPreview, TheRollReleasesItsPreviewWhenItGoes)
{
    access->startPreviewNote (67, 0, -1, 0);
    previews.clear();

    // The destructor must send the note-off. Nothing else remembers the sounding pitch, so the
    // note would go on after the roll is gone.
    destroyRoll();
    ASSERT_EQ (previews.size(), 1u);
    EXPECT_FALSE (previews[0].isNoteOn);
    EXPECT_EQ (previews[0].note, 67);

    // The processor's live queue takes them otherwise; a full queue drops the rest.
    rebuildRoll();
    // Without the sink the events take the normal way into the processor.
    access->previewSink = nullptr;

    // Neighbouring pitches always differ, also when 79 wraps to 40, so each call restarts the
    // preview. That makes 300 note-ons and 299 note-offs with no audio block to take them out.
    for (int i = 0; i < 300; ++i)
        access->startPreviewNote (40 + i % 40, -1, -1, -1);

    access->stopPreviewNote();
    // The roll's own record is cleared whether or not the queue still had room for the last
    // note-off.
    EXPECT_EQ (access->previewPitch, -1);
}

//==============================================================================
TEST_F (RollDrop, OnlyMidiFilesInterestTheRollAndOnlyTheFirstIsTaken)
{
    // Only the names are looked at here, so these files need not exist.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Upper case on purpose: the extension has to be recognised whatever its case.
    const auto song = folder.getChildFile ("song.MIDI").getFullPathName();
    const auto take = folder.getChildFile ("take.mid").getFullPathName();
    const auto notes = folder.getChildFile ("notes.txt").getFullPathName();

    EXPECT_TRUE (roll->isInterestedInFileDrag (juce::StringArray (song, take)));
    // One MIDI file anywhere in the list is enough, even if another file comes first.
    EXPECT_TRUE (roll->isInterestedInFileDrag (juce::StringArray (notes, take)));
    EXPECT_FALSE (roll->isInterestedInFileDrag (juce::StringArray (notes)));
    EXPECT_FALSE (roll->isInterestedInFileDrag (juce::StringArray()));

    EXPECT_EQ (PianoRollTestAccess::firstMidiFile (juce::StringArray (song, take)), song);
    // The first MIDI file is wanted, not the first file: notes.txt is passed over and take.mid
    // comes before song.MIDI.
    EXPECT_EQ (PianoRollTestAccess::firstMidiFile (juce::StringArray (notes, take, song)), take);
    EXPECT_EQ (PianoRollTestAccess::firstMidiFile (juce::StringArray (notes)), juce::String());
}

TEST_F (RollDrop, TheOverlayShowsOnlyForMidiFilesAndEndsOnExitOrDrop)
{
    auto& counter = countRepaints();
    // A real file this time, because the drop further down reads it and does not merely look at
    // its name.
    const auto midiFile = writeMidiFile ("take.mid", { { 0.0, 1.0, 60 }, { 1.0, 1.0, 62 } });
    ASSERT_TRUE (midiFile.existsAsFile());
    const auto text = midiFile.getSiblingFile ("notes.txt").getFullPathName();

    // Without a MIDI file no overlay appears and nothing is repainted, so the user sees no promise
    // that the drop will work.
    roll->fileDragEnter (juce::StringArray (text), 100, 100);
    EXPECT_FALSE (access->fileDragOver);
    EXPECT_EQ (counter.wholeRepaints, 0);

    roll->fileDragExit (juce::StringArray (text));
    EXPECT_EQ (counter.wholeRepaints, 0) << "no overlay, nothing to repaint";

    roll->fileDragEnter (juce::StringArray (text, midiFile.getFullPathName()), 100, 100);
    EXPECT_TRUE (access->fileDragOver);
    EXPECT_EQ (counter.wholeRepaints, 1);

    // Leaving takes the overlay away and needs a repaint of its own, which makes two in all.
    roll->fileDragExit (juce::StringArray (midiFile.getFullPathName()));
    EXPECT_FALSE (access->fileDragOver);
    EXPECT_EQ (counter.wholeRepaints, 2);

    roll->fileDragEnter (juce::StringArray (midiFile.getFullPathName()), 100, 100);
    // After a drop no exit call follows here, so filesDropped has to end the overlay itself.
    roll->filesDropped (juce::StringArray (midiFile.getFullPathName(), text), 100, 100);
    EXPECT_FALSE (access->fileDragOver);

    // A dropped text file alone changes nothing.
    const auto revision = processor->getCurrentPatternSong().revision;
    roll->filesDropped (juce::StringArray (text), 100, 100);
    EXPECT_EQ (processor->getCurrentPatternSong().revision, revision);
    EXPECT_FALSE (access->fileDragOver);
}
