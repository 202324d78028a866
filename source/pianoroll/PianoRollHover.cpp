// Hover feedback with cursors, and the wheel.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using namespace pianoRollGeometry;

void TarvikPianoRoll::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position, e.mods);
}

// Works out the complete hover state for one pointer position, compares it with the stored one and
// repaints once at the end if something differs. The cursor is set on every call. A value of -1
// means that nothing of that kind is under the pointer.
void TarvikPianoRoll::updateHover (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    using Cursor = juce::MouseCursor::StandardCursorType;
    bool needsRepaint = false;
    const auto grid = gridRect();

    // The rows reach from x = 0, so the key column gives a pitch as well; a beat exists only from
    // the grid's left edge on.
    const bool overRows = p.y >= grid.getY() && p.y < grid.getBottom() && p.x >= 0.0f && p.x < grid.getRight();
    const int newPitch = overRows ? yToPitch (p.y) : -1;
    const double newBeat = overRows && p.x >= grid.getX() ? xToGridBeat (p.x, false) : -1.0;

    if (newPitch != hoverPitch || std::abs (newBeat - hoverBeat) > 0.05)
        needsRepaint = true;

    hoverPitch = newPitch;
    hoverBeat = newBeat;

    // Sets all three lane fields together, so that no branch can leave an old point or segment
    // highlighted beside a new one.
    auto setLaneHover = [&] (bool edge, int point, int segment)
    {
        if (edge != laneHover || point != laneHoverPoint || segment != laneHoverSegment)
            needsRepaint = true;

        laneHover = edge;
        laneHoverPoint = point;
        laneHoverSegment = segment;
    };

    int newHoverNote = -1;
    double newSplitBeat = -1.0;
    Cursor cursor = Cursor::NormalCursor;
    bool laneArea = false;
    const auto lane = laneRect();

    // The areas are tested in a fixed order and the first match wins, so moving a branch changes
    // which area owns an overlap.
    if (withinGridColumns (grid, p.x) && p.y < juce::jmin ((float) getHeight(), rulerHeight))
    {
        bool onStart = false, onEnd = false;
        const bool overHandle = onRegionHandle (p, onStart, onEnd);
        cursor = overHandle || mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown()
                   ? Cursor::LeftRightResizeCursor
                   : Cursor::PointingHandCursor;
    }
    else if (p.x >= keyColumnWidth && lyricStripRect().contains (p))
    {
        cursor = lyricTagAt (p.x, p.y) >= 0 ? Cursor::IBeamCursor : Cursor::NormalCursor;
    }
    else if (showExprLane && std::abs (p.y - lane.getY()) <= laneEdgeReach)
    {
        // The band around the lane's top edge reaches into the lane itself, so it is tested before
        // the lane body; otherwise its inner half could not be used for resizing. It has no left
        // limit and covers the key column too.
        laneArea = true;
        setLaneHover (true, -1, -1);
        cursor = Cursor::UpDownResizeCursor;
    }
    else if (p.x >= keyColumnWidth && lane.contains (p))
    {
        laneArea = true;

        if (showExprLane)
        {
            const int point = lanePointAt (p);
            // A segment is looked for only when no point was hit, which gives the points priority
            // where both are in reach.
            const int segment = point < 0 ? laneSegmentAt (p) : -1;
            setLaneHover (false, point, segment);

            if (point >= 0)
                cursor = tool == Tool::Erase ? Cursor::CrosshairCursor : Cursor::DraggingHandCursor;
            else if (segment >= 0)
                cursor = Cursor::UpDownResizeCursor;
            else
                cursor = Cursor::CrosshairCursor;
        }
        else
        {
            // A folded lane has nothing to pick, so the whole strip is treated like the edge.
            setLaneHover (true, -1, -1);
            cursor = Cursor::PointingHandCursor;
        }
    }
    else
    {
        const bool inGrid = grid.contains (p);

        switch (tool)
        {
            case Tool::Pan:        cursor = Cursor::DraggingHandCursor; break;
            case Tool::Zoom:       cursor = Cursor::CrosshairCursor; break;
            case Tool::PitchCurve:
                cursor = Cursor::CrosshairCursor;
                // The curve tool takes the nearest note at this beat, so the pointer may be well
                // above or below the note; the other note tools need a hit on it or just past its
                // end.
                newHoverNote = inGrid ? noteNearestAt (p) : -1;
                break;

            case Tool::Select:
            case Tool::Draw:
            case Tool::Erase:
            case Tool::Split:
            default:
            {
                bool leftEdge = false, rightEdge = false;
                newHoverNote = inGrid ? hitTestNote (p, leftEdge, rightEdge) : -1;

                if (tool == Tool::Erase)
                {
                    cursor = newHoverNote >= 0 ? Cursor::CrosshairCursor : Cursor::NormalCursor;
                }
                else if (tool == Tool::Split)
                {
                    if (newHoverNote >= 0)
                    {
                        cursor = Cursor::IBeamCursor;
                        // Set only over a note; everywhere else newSplitBeat stays -1 and an
                        // earlier split position is dropped.
                        newSplitBeat = xToBeat (p.x, mods.isAltDown());
                    }
                }
                else if (newHoverNote >= 0)
                {
                    cursor = leftEdge || rightEdge ? Cursor::LeftRightResizeCursor : Cursor::DraggingHandCursor;
                }
                else if (tool == Tool::Select)
                {
                    // Only whether another track's note was hit matters here; the two indices are
                    // required by the call and not used.
                    int t = -1, i = -1;
                    cursor = inGrid && otherTrackNoteAt (p, t, i) ? Cursor::PointingHandCursor
                                                                  : Cursor::NormalCursor;
                }
                else
                {
                    cursor = Cursor::CrosshairCursor;
                }

                break;
            }
        }
    }

    // The lane branches have already stored their own hover state. Without this flag it would be
    // wiped at once and each move over the lane would ask for a repaint.
    if (! laneArea)
        setLaneHover (false, -1, -1);

    // Outside the note areas no note is under the pointer.
    if (newHoverNote != hoverNote || std::abs (newSplitBeat - splitHoverBeat) > 1.0e-5)
        needsRepaint = true;

    hoverNote = newHoverNote;
    splitHoverBeat = newSplitBeat;
    setMouseCursor (juce::MouseCursor (cursor));

    if (needsRepaint)
        repaint();
}

void TarvikPianoRoll::mouseExit (const juce::MouseEvent&)
{
    // Skips the repaint when no highlight is left to remove.
    if (hoverNote < 0 && hoverPitch < 0 && splitHoverBeat < 0.0 && ! laneHover
        && laneHoverPoint < 0 && laneHoverSegment < 0)
        return;

    hoverNote = -1;
    hoverPitch = -1;
    hoverBeat = -1.0;
    splitHoverBeat = -1.0;
    laneHover = false;
    laneHoverPoint = -1;
    laneHoverSegment = -1;
    repaint();
}

//==============================================================================
void TarvikPianoRoll::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float dx = wheel.deltaX;
    const float dy = wheel.deltaY;
    const bool ctrl = e.mods.isCommandDown();
    const bool alt = e.mods.isAltDown();

    // Must come before any arithmetic: a NaN passes through jlimit unchanged and would stay in
    // viewStartBeat.
    if (! std::isfinite (dx) || ! std::isfinite (dy))
        return;

    // With the zoom tool the bare wheel zooms the rows. A mainly sideways movement falls through
    // to scrolling, and Ctrl keeps its usual meaning.
    if (tool == Tool::Zoom && ! ctrl && std::abs (dy) >= std::abs (dx))
    {
        zoomVertically (dy > 0.0f ? -2 : 2, e.position.y);
        return;
    }

    if (ctrl && ! alt)
    {
        // The two factors multiply to 1, so one step in and one step out cancel each other.
        zoomHorizontally (dy > 0.0f ? 0.8 : 1.25, xToGridBeat (e.position.x, false));
        return;
    }

    // Ctrl and Alt together also end up here, since the branch above requires Alt to be up.
    if (alt)
    {
        zoomVertically (dy > 0.0f ? -3 : 3, e.position.y);
        return;
    }

    // Without Shift, a mainly vertical movement scrolls two rows per event, whatever the size of
    // the delta. In scale mode those are rows of the scale, not semitones, and in fold mode the
    // event has no effect.
    if (! e.mods.isShiftDown() && std::abs (dx) <= std::abs (dy))
    {
        const int s = dy > 0.0f ? 2 : -2;

        if (isFoldRowMode())
            return;

        if (isScaleRowMode())
            showScaleRowsFrom (scaleWindowStart() + s);
        else
            showChromaticRowsFrom (lowestMidiNote + s);

        storeViewState();
        repaint();
        return;
    }

    // Shift with an ordinary wheel brings only a vertical delta, which then serves as the
    // horizontal one.
    const double v = std::abs (dx) > 0.001f ? dx : dy;
    const double span = patternSpan();
    const double shown = shownBeats();
    // A delta of 1 moves the view by a quarter of the visible width, and a positive one moves it
    // towards the start: 0.5 with 16 beats shown is 2 beats earlier. If the whole pattern fits,
    // the upper limit becomes 0 and the view stays at the start.
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - shown), viewStartBeat - v * shown * 0.25);
    updateScrollBar();
    storeViewState();
    repaint();
}
