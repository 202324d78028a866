// One step of a running mouse gesture. Note gestures are recomputed from the
// notes as they were at the press on every step, so rounding never builds up;
// a step whose gesture lost its note, point or segment does nothing.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using pianoRollGeometry::keyColumnWidth;

// dragMode picks the gesture. The cases that break share the repaint at the end; mode 0 and
// unknown modes return without one.
void TarvikPianoRoll::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto mods = e.mods;

    switch (dragMode)
    {
        case 0:
            // Dragging along the keys plays each key once.
            if (p.x < keyColumnWidth)
                startPreviewNote (yToPitch (p.y), -1, -1, -1);

            return;

        case 8:
            processor.requestSeek (juce::jlimit (0.0, 2048.0, xToBeat (p.x, false)));
            break;

        case 9: case 10: case 11:
            dragRegion (p);
            break;

        case 14:
        {
            // The upper limit is 42 % of the component's height, held within 52..160: a height of
            // 300 allows 126, and 500 allows 160. Dragging up enlarges the lane, because y falls
            // towards the top.
            const float limit = juce::jmin (160.0f, juce::jmax (52.0f, 0.42f * (float) getHeight()));
            exprLaneHeight = juce::jlimit (52.0f, limit, laneResizePressHeight + (laneResizePressY - p.y));
            resized();
            break;
        }

        case 4:
            dragMarquee (p);
            break;

        case 5:
        {
            bool leftEdge = false, rightEdge = false;
            const int hit = hitTestNote (p, leftEdge, rightEdge);

            if (hit >= 0)
            {
                // At most one note goes per step. The removal neither snapshots nor commits, so
                // the flag records that something was erased.
                deleteNoteInPlace (hit);
                dragSnapshotPending = true;
            }

            break;
        }

        case 6:
            dragPan (p);
            break;

        case 7:
            marqueeEnd = p;
            break;

        case 12: case 13:
            dragLane (p, mods);
            break;

        case 15:
            applyPitchPen (p, mods.isShiftDown(), mods.isCommandDown());
            break;

        case 1: case 2: case 3:
            dragNotes (p, mods);
            break;

        default:
            return;
    }

    repaint();
}

//==============================================================================
void TarvikPianoRoll::dragRegion (juce::Point<float> p)
{
    const double span = patternSpan();
    const double m = shortestRegion();
    auto& song = workingSong;
    const double b = xToBeat (p.x, false);

    if (dragMode == 10)
    {
        // The dragged start may run up to the shortest region before the pattern's end and pushes
        // the end ahead of it: with a region of 2 to 4 and a shortest length of 1, dragging the
        // start to 3.5 moves the end to 4.5.
        song.regStart = juce::jlimit (0.0, juce::jmax (0.0, span - m), b);

        if (song.regEnd < song.regStart + m)
            song.regEnd = juce::jmin (song.regStart + m, span);
    }
    else if (dragMode == 11)
    {
        // The mirror case: dragging the end of the same region to 2.5 pulls the start back to 1.5.
        song.regEnd = juce::jlimit (m, span, b);

        if (song.regStart > song.regEnd - m)
            song.regStart = juce::jmax (0.0, song.regEnd - m);
    }
    else
    {
        // A new region spans from the anchor to the pointer in either direction: anchor 4 and
        // pointer 2 give 2 to 4. It is at least half a beat long, so a pointer still on the anchor
        // gives 4 to 4.5.
        const double a = regionAnchorBeat;
        song.regStart = juce::jmin (juce::jmax (juce::jmin (a, b), 0.0), span - 0.5);
        song.regEnd = juce::jmin (juce::jmax (juce::jmax (a, b), song.regStart + 0.5), span);
    }

    // Any of the three region drags also switches the region and the loop on.
    song.regEn = 1;
    song.loopEnabled = 1;
}

void TarvikPianoRoll::dragMarquee (juce::Point<float> p)
{
    marqueeEnd = p;
    const auto box = juce::Rectangle<float> (marqueeStart, marqueeEnd);
    const auto& track = workingSong.tracks[activeTrack];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);

    // The selection is rebuilt on every step, so notes the box has left drop out again; an
    // additive marquee starts from the flags held at the press.
    if (marqueeAdditive)
        std::copy (std::begin (selectionAtPress), std::end (selectionAtPress), std::begin (selected));
    else
        std::fill (std::begin (selected), std::end (selected), false);

    for (int i = 0; i < count; ++i)
    {
        const auto r = noteRect (track.notes[i]);

        if (r.isEmpty())
            continue;

        const auto overlap = r.getIntersection (box);

        // A box that merely touches a note's edge does not select it; the overlap must be at least
        // one pixel both ways.
        if (overlap.getWidth() >= 1.0f && overlap.getHeight() >= 1.0f)
            selected[i] = true;
    }
}

void TarvikPianoRoll::dragPan (juce::Point<float> p)
{
    const double span = patternSpan();
    const double shown = shownBeats();
    // Measured from the view at the press: 100 pixels to the right at 50 pixels per beat shows the
    // pattern 2 beats earlier.
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - shown),
                                  panPressStartBeat - (p.x - panPressX) / juce::jmax (1.0, pixelsPerBeat()));

    // Dragging down shows higher notes.
    const int steps = (int) std::lround ((p.y - panPressY) / juce::jmax (1.0f, rowHeight()));

    // Fold rows have no vertical pan, so there only the time axis moves.
    if (isScaleRowMode())
        showScaleRowsFrom (panPressScaleStart + steps);
    else if (! isFoldRowMode())
        showChromaticRowsFrom (panPressLowestNote + steps);

    updateScrollBar();
}

void TarvikPianoRoll::dragLane (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& lane = activeLane();
    const int count = lanePointCount (lane);

    if (dragMode == 12)
    {
        if (laneDragPoint < 0 || laneDragPoint >= count)
            return;

        auto& point = lane.points[laneDragPoint];
        // A point stays between its neighbours, or the pattern's ends, so the order of the points
        // and the dragged index remain valid.
        const double lower = laneDragPoint > 0 ? lane.points[laneDragPoint - 1].beat : 0.0;
        const double upper = laneDragPoint + 1 < count ? lane.points[laneDragPoint + 1].beat : patternSpan();
        const double beat = juce::jlimit (lower, juce::jmax (lower, upper), xToBeat (p.x, mods.isAltDown()));
        const float value = laneYToValue (p.y, getLaneMode() > 0, laneRect());

        // Changes below these thresholds are dropped, so a press without real movement does not
        // count as an edit.
        if (std::abs (beat - point.beat) > 1.0e-5 || std::abs (value - point.value) > 1.0e-4f)
        {
            point.beat = beat;
            point.value = value;
            dragChanged = true;
        }

        return;
    }

    // A segment runs from its point to the next one, so the last point has none.
    if (laneDragSegment < 0 || laneDragSegment >= count - 1)
        return;

    // Moving by 55 % of the lane's height, but at least 28 pixels, changes the curve by 1. In a
    // lane 100 high that is 55 pixels, or about 157 with Shift held.
    const float scale = juce::jmax (0.55f * laneRect().getHeight(), 28.0f);
    const float amount = (laneDragPressY - p.y) / scale * (mods.isShiftDown() ? 0.35f : 1.0f);
    const float curve = juce::jlimit (-1.0f, 1.0f, laneDragPressCurve + amount);
    auto& point = lane.points[laneDragSegment];

    if (std::abs (curve - point.curve) > 1.0e-4f)
    {
        point.curve = curve;
        dragChanged = true;
    }
}

//==============================================================================
void TarvikPianoRoll::dragNotes (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& track = workingSong.tracks[activeTrack];
    const int count = (int) track.count;

    // The press copy is matched to the track by index, so a changed note count makes the pairing
    // meaningless.
    if (dragNote < 0 || dragNote >= count || count != dragOriginCount)
        return;

    const double span = patternSpan();
    const double g = gridBeats();
    const bool snapping = snapEnabled && ! mods.isAltDown();
    const Note& pressed = dragOrigin[dragNote];

    if (dragMode == 1)
    {
        // With a 0.25 grid, a travel of 0.3 becomes 0.25 and a note at 1.1 goes to 1.35.
        double d = xToGridBeat (p.x, false) - dragPressBeat;

        // Snapped as a difference, so the notes keep their offsets from the grid.
        if (snapping)
            d = std::round (d / g) * g;

        const bool scaleMode = isScaleRowMode();
        const bool foldRowsShown = isFoldRowMode();
        const int n = (int) scaleRows.size();
        // The limits come from the notes at the press, because the shift is added to those and not
        // to the current ones.
        const auto limits = selectionLimits (dragOrigin, count);

        // When the limits cross, the lower one wins.
        d = juce::jmax (limits.lowestShift, juce::jmin (limits.highestShift, d));

        // Counts scale rows in scale mode and semitones in the chromatic view; with fold rows it
        // stays 0 and the notes move in time only.
        int step = 0;

        if (scaleMode)
            step = juce::jmax (limits.lowestRowStep, juce::jmin (limits.highestRowStep, nearestScaleRowIndex (yToPitch (p.y))
                                                                                      - nearestScaleRowIndex (dragPressPitch)));
        else if (! foldRowsShown)
            step = juce::jmax (limits.lowestPitchStep, juce::jmin (limits.highestPitchStep, yToPitch (p.y) - dragPressPitch));

        for (int i = 0; i < count; ++i)
        {
            if (! selected[i])
                continue;

            const auto& o = dragOrigin[i];
            auto& note = track.notes[i];
            note.start = o.start + d;

            // Each note moves by rows, not by semitones: in C major, dragging C to E is two rows,
            // which takes a selected D to F.
            if (scaleMode)
                note.midi = (std::uint8_t) scaleRows[(size_t) juce::jlimit (0, n - 1, nearestScaleRowIndex (o.midi) + step)];
            else
                note.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, (int) o.midi + step);
        }

        if (std::abs (d) > 1.0e-5 || step != 0)
            dragChanged = true;

        const auto& dragged = track.notes[dragNote];

        // A preview starts only when the pressed note's pitch differs from the one last previewed,
        // not on every mouse step.
        if ((int) dragged.midi != previewPitch)
            startPreviewNote (dragged.midi, dragged.syllableIndex, dragged.noteTextIndex, dragNote);

        return;
    }

    double pointer = xToGridBeat (p.x, false);
    double minimum = minNoteLengthBeats;

    if (snapping)
    {
        // For an edge the pointer itself is snapped, so the pressed edge lands on a grid line,
        // unlike a move, which snaps the distance.
        pointer = std::round (pointer / g) * g;
        minimum = juce::jmax (g, minNoteLengthBeats);
    }

    if (dragMode == 2)
    {
        // The travel of the pressed note's start is applied to every selected note.
        const double d = pointer - pressed.start;

        for (int i = 0; i < count; ++i)
        {
            if (! selected[i])
                continue;

            const auto& o = dragOrigin[i];
            auto& note = track.notes[i];
            const double end = o.start + o.len;
            // The end stays fixed while the start moves: a note from 2 to 3 with a minimum of 0.25
            // and a travel of 0.9 starts at 2.75. The inner jmin keeps the limit from going
            // negative for a note that ends before the minimum.
            note.start = juce::jlimit (0.0, juce::jmax (0.0, end - juce::jmin (end, minimum)), o.start + d);
            note.len = juce::jmax (minNoteLengthBeats, end - note.start);
        }

        if (std::abs (d) > 1.0e-5)
            dragChanged = true;

        return;
    }

    const double pressedEnd = pressed.start + pressed.len;

    // JUCE's command modifier is Cmd on macOS and Ctrl elsewhere. It is read on every step, so a
    // drag can change between resizing and stretching.
    if (! mods.isCommandDown())
    {
        stretchActive = false;

        for (int i = 0; i < count; ++i)
        {
            if (! selected[i])
                continue;

            const auto& o = dragOrigin[i];
            auto& note = track.notes[i];
            const double room = juce::jmax (span - o.start, minNoteLengthBeats);
            // Puts back the start, which a stretch earlier in the same drag may have moved.
            note.start = o.start;
            // Near the pattern's end the room may be less than the grid minimum; taking the
            // smaller value keeps the lower limit from exceeding the upper. Otherwise a pressed
            // end at 2.1 dragged to 2.5 makes each selected note 0.4 longer.
            note.len = juce::jlimit (juce::jmin (room, minimum), room, o.len + pointer - pressedEnd);
        }

        if (std::abs (pointer - pressedEnd) > 1.0e-5)
            dragChanged = true;

        return;
    }

    // Ctrl stretches the selection about its earliest start.
    stretchActive = true;
    const double anchor = stretchAnchorBeat;
    const double reach = juce::jlimit (anchor + minNoteLengthBeats, juce::jmax (anchor + minNoteLengthBeats, span), pointer);
    // The factor compares the pointer's distance from the anchor with that of the pressed end:
    // anchor 1, end 3 and pointer 5 give 2. A note at 2 with length 0.5 then starts at 3 with
    // length 1. The floor on the divisor avoids dividing by zero.
    const double f = juce::jlimit (0.25, 8.0, (reach - anchor) / juce::jmax (pressedEnd - anchor, minNoteLengthBeats));
    stretchFactor = f;

    for (int i = 0; i < count; ++i)
    {
        if (! selected[i])
            continue;

        const auto& o = dragOrigin[i];
        auto& note = track.notes[i];
        // Each note is held inside the pattern on its own, since the factor is bounded by the
        // pressed note and later ones could pass the end.
        note.start = juce::jlimit (0.0, juce::jmax (0.0, span - minNoteLengthBeats), anchor + (o.start - anchor) * f);
        note.len = juce::jlimit (minNoteLengthBeats, juce::jmax (span - note.start, minNoteLengthBeats), o.len * f);
    }

    if (std::abs (f - 1.0) > 1.0e-4)
        dragChanged = true;
}
