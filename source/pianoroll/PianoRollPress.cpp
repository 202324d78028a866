// Presses by area: ruler, lyric strip, lane edge, lane, key column, grid by
// tool. Modifiers are always read from the event: the global modifier state
// lags behind it.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using namespace pianoRollGeometry;

// Settles the open edit, the gesture flags and the shown pattern first, then tries the areas in a
// fixed order; the first match takes the press. The lane's edge comes before its inside, so a
// press close to the edge resizes the lane instead of adding a point.
void TarvikPianoRoll::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto mods = e.mods;

    if (inlineEditor != nullptr)
        commitInlineLyricEdit (0);

    grabKeyboardFocus();
    dragChanged = false;
    // A gesture that a reload cut short must not hand its snapshot to this one.
    dragSnapshotPending = false;
    dragOnPressCreated = false;

    // The host may have switched patterns since the last refresh tick: the
    // press must edit, and snapshot, the pattern now shown.
    const bool reloaded = reloadIfPatternChanged();
    // A click count above 1 means a repeated press in the same run. pressCreatedKind outlives the
    // first press so that a repeat can recognise the note or point that press made; a reload
    // clears it, since the pattern has changed.
    firstPressOfRun = e.getNumberOfClicks() <= 1;

    if (firstPressOfRun || reloaded)
        pressCreatedKind = 0;

    if (firstPressOfRun)
        clickRunPattern = workingPattern;

    const auto grid = gridRect();

    if (withinGridColumns (grid, p.x) && p.y < juce::jmin ((float) getHeight(), rulerHeight))
    {
        pressRuler (p, mods);
        return;
    }

    const auto strip = lyricStripRect();

    if (p.x >= keyColumnWidth && strip.contains (p))
    {
        const int tag = lyricTagAt (p.x, p.y);

        // A press on the strip that misses the tags still ends here and does not fall through to
        // the areas below.
        if (tag >= 0)
        {
            std::fill (std::begin (selected), std::end (selected), false);
            selected[tag] = true;
            repaint();
            beginInlineLyricEdit (tag);
        }

        return;
    }

    const auto lane = laneRect();

    if (showExprLane && std::abs (p.y - lane.getY()) <= laneEdgeReach)
    {
        // The press position and height are kept so that the resize has a fixed starting point.
        dragMode = 14;
        laneResizePressY = p.y;
        laneResizePressHeight = exprLaneHeight;
        return;
    }

    if (p.x >= keyColumnWidth && lane.contains (p))
    {
        pressLane (p, mods);
        return;
    }

    if (p.x < keyColumnWidth && p.y >= grid.getY() && p.y < grid.getBottom())
    {
        // The three -1 values stand where the grid's calls pass syllable, text and note index: a
        // key has no note behind it.
        startPreviewNote (yToPitch (p.y), -1, -1, -1);
        return;
    }

    if (grid.contains (p))
        pressGrid (p, mods);
}

// Chooses between moving the region's start, moving its end, drawing a new region and seeking. The
// start is tested first, so it wins when both handles are under the pointer, and Command wins over
// Alt.
void TarvikPianoRoll::pressRuler (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const double span = patternSpan();
    const double m = shortestRegion();

    // A region of 0.1 beat or less is widened to 8 beats, or to the pattern's end, before the
    // handles are tested.
    if (workingSong.regEnd <= workingSong.regStart + 0.1)
        workingSong.regEnd = juce::jmin (workingSong.regStart + 8.0, span);

    bool onStart = false, onEnd = false;
    onRegionHandle (p, onStart, onEnd);

    auto beginRegionGesture = [this] (int mode)
    {
        // The snapshot must precede the two flags set below, or undo would not bring back their
        // old values. Since the press itself changes them, dragChanged is set at once.
        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        dragChanged = true;
        dragMode = mode;
        workingSong.regEn = 1;
        workingSong.loopEnabled = 1;
    };

    if (onStart || mods.isCommandDown())
    {
        beginRegionGesture (10);

        if (mods.isCommandDown())
        {
            // The upper limit leaves room for the shortest region before the pattern's end. If the
            // start lands at or past the end, the end moves along: start 6 with end 5 in a 16-beat
            // pattern gives 6..10.
            workingSong.regStart = juce::jlimit (0.0, juce::jmax (0.0, span - m), xToBeat (p.x, false));

            if (workingSong.regEnd <= workingSong.regStart + 0.1)
                workingSong.regEnd = juce::jmin (workingSong.regStart + 4.0, span);
        }
    }
    else if (onEnd || mods.isAltDown())
    {
        beginRegionGesture (11);

        if (mods.isAltDown())
        {
            workingSong.regEnd = juce::jlimit (m, span, xToBeat (p.x, false));

            // The mirrored case pushes the start back by up to 4 beats but not below 0: an end set
            // to 2 with the start at 5 gives 0..2.
            if (workingSong.regStart >= workingSong.regEnd - 0.1)
                workingSong.regStart = juce::jmax (0.0, workingSong.regEnd - 4.0);
        }
    }
    else if (mods.isShiftDown() || mods.isRightButtonDown())
    {
        beginRegionGesture (9);
        regionAnchorBeat = juce::jlimit (0.0, juce::jmax (0.0, span - m), xToBeat (p.x, false));
        workingSong.regStart = regionAnchorBeat;
        // The new region opens one grid step wide but at least one beat, so a 0.25 grid still
        // gives a full beat.
        workingSong.regEnd = juce::jmin (regionAnchorBeat + juce::jmax (gridBeats(), 1.0), span);
    }
    else
    {
        dragMode = 8;
        processor.requestSeek (juce::jlimit (0.0, 2048.0, xToBeat (p.x, false)));
    }

    repaint();
}

// Sorts the press by what lies under it: a point is dragged or removed, a segment is bent or
// straightened, and empty lane gets a new point. A collapsed lane only expands, so that press
// edits nothing.
void TarvikPianoRoll::pressLane (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! showExprLane)
    {
        setExprLaneExpanded (true);
        return;
    }

    auto& lane = activeLane();
    const int count = lanePointCount (lane);
    const int point = lanePointAt (p);
    const int segment = laneSegmentAt (p);
    const bool bipolar = getLaneMode() > 0;

    if (mods.isRightButtonDown())
    {
        showAutoLaneContextMenu (p, point, segment);
        return;
    }

    // Command over a segment adds a point there instead of bending it.
    if (point < 0 && (segment < 0 || mods.isCommandDown()))
    {
        // A full lane returns before the snapshot, leaving nothing to undo.
        if (count >= maxAutomationPoints)
            return;

        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        dragChanged = true;

        const double beat = xToBeat (p.x, mods.isAltDown());
        // Finds the first point later than the new one, which keeps the points in beat order. With
        // points at 0, 2 and 4, a new one at 2 gets index 2, after its equal; with none later it
        // is appended.
        int at = count;

        for (int i = 0; i < count; ++i)
        {
            if (lane.points[i].beat > beat)
            {
                at = i;
                break;
            }
        }

        insertLanePoint (lane, at, { beat, laneYToValue (p.y, bipolar, laneRect()), 0.0f });
        laneDragPoint = at;
        dragMode = 12;

        if (firstPressOfRun)
        {
            pressCreatedKind = 2;
            // The point is remembered by beat, which the later check compares with a small
            // tolerance, as its index can shift when other points come or go.
            pressCreatedPointBeat = beat;
            dragOnPressCreated = true;
        }

        repaint();
        return;
    }

    if (point < 0)
    {
        if (! mods.isAltDown())
        {
            dragSnapshot = captureSnapshot();
            dragSnapshotPending = true;
            laneDragSegment = segment;
            laneDragPressY = p.y;
            laneDragPressCurve = lane.points[segment].curve;
            dragMode = 13;
        }
        else
        {
            // Straightening is finished with the press, so it stores its undo step and commits
            // here instead of leaving a snapshot pending for a drag.
            pushUndoSnapshot();
            lane.points[segment].curve = 0.0f;
            commitNotes();
        }

        return;
    }

    if (! mods.isAltDown() && tool != Tool::Erase)
    {
        // Unlike the insertion above, nothing has changed yet, so dragChanged stays false.
        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        laneDragPoint = point;
        dragMode = 12;
        dragOnPressCreated = pressCreatedKind == 2
                             && std::abs (lane.points[point].beat - pressCreatedPointBeat) <= 1.0e-5;
        return;
    }

    pushUndoSnapshot();
    removeLanePoint (lane, point);
    commitNotes();
}

// Pan, Zoom and PitchCurve return before the note hit test, so their presses neither select nor
// move notes. Right click, Alt, Erase and Split follow; what remains is ordinary note dragging,
// and on empty grid drawing or selecting.
void TarvikPianoRoll::pressGrid (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (tool == Tool::Pan || mods.isMiddleButtonDown())
    {
        dragMode = 6;
        panPressX = p.x;
        panPressY = p.y;
        panPressStartBeat = viewStartBeat;
        panPressLowestNote = lowestMidiNote;
        panPressScaleStart = scaleWindowStart();
        return;
    }

    if (tool == Tool::Zoom)
    {
        if (mods.isAltDown() || mods.isRightButtonDown())
        {
            zoomHorizontally (1.45, xToGridBeat (p.x, false));
        }
        else
        {
            marqueeStart = marqueeEnd = p;
            dragMode = 7;
        }

        return;
    }

    if (tool == Tool::PitchCurve)
    {
        if (mods.isAltDown() || mods.isRightButtonDown())
        {
            const int k = noteNearestAt (p);

            // A note without a curve is skipped, which avoids an undo step that changes nothing.
            if (k >= 0 && workingSong.tracks[activeTrack].notes[k].hasPitchCurve != 0)
            {
                pushUndoSnapshot();
                auto& note = workingSong.tracks[activeTrack].notes[k];
                note.hasPitchCurve = 0;
                std::fill (std::begin (note.pc), std::end (note.pc), (std::int16_t) 0);
                commitNotes();
            }

            return;
        }

        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        dragMode = 15;
        // Cleared before the first step, or applyPitchPen could draw a line from the last point of
        // the previous stroke.
        penNote = penIndex = -1;
        applyPitchPen (p, mods.isShiftDown(), mods.isCommandDown());
        return;
    }

    bool leftEdge = false, rightEdge = false;
    const int hit = hitTestNote (p, leftEdge, rightEdge);

    if (mods.isRightButtonDown())
    {
        showNoteContextMenu (hit, p);
        return;
    }

    // Alt on a note deletes it; on empty grid the tool works unsnapped.
    if (mods.isAltDown() && hit >= 0)
    {
        pushUndoSnapshot();
        deleteNoteInPlace (hit);
        commitNotes();
        return;
    }

    if (tool == Tool::Erase)
    {
        dragSnapshot = captureSnapshot();
        dragMode = 5;
        // The snapshot is taken even on a miss but marked pending only once a note is deleted, so
        // a press on empty grid leaves no undo step waiting.
        dragSnapshotPending = false;

        if (hit >= 0)
        {
            dragSnapshotPending = true;
            deleteNoteInPlace (hit);
        }

        repaint();
        return;
    }

    if (tool == Tool::Split)
    {
        if (hit >= 0)
            splitNoteAt (hit, xToBeat (p.x, mods.isAltDown()));

        return;
    }

    auto& track = workingSong.tracks[activeTrack];

    if (hit >= 0)
    {
        if (mods.isShiftDown())
        {
            selected[hit] = ! selected[hit];
            repaint();
            return;
        }

        // Pressing a note that is already selected keeps the whole selection, so a group survives
        // the press that starts its drag.
        if (! selected[hit])
        {
            std::fill (std::begin (selected), std::end (selected), false);
            selected[hit] = true;
        }

        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        // Must follow the selection change, because the stretch anchor is worked out from the
        // selected notes.
        beginNoteGesture (hit);
        dragPressBeat = xToGridBeat (p.x, false);
        dragOnPressCreated = pressCreatedKind == 1 && isPressCreatedNote (track.notes[hit]);

        // On a note so narrow that both edges are hit, the right one wins.
        if (rightEdge)
        {
            dragMode = 3;
        }
        else if (leftEdge)
        {
            dragMode = 2;
        }
        else
        {
            dragMode = 1;
            const auto& note = track.notes[hit];
            startPreviewNote (note.midi, note.syllableIndex, note.noteTextIndex, hit);
        }

        repaint();
        return;
    }

    if (tool == Tool::Draw)
    {
        const int created = createNoteAt (p, mods.isAltDown());

        if (created < 0)
            return;

        const auto& note = workingSong.tracks[activeTrack].notes[created];

        if (firstPressOfRun)
        {
            pressCreatedKind = 1;
            pressCreatedNote = { note.start, note.len, (int) note.midi };
            dragOnPressCreated = true;
        }

        // The new note's end follows the pointer; the creation was the undo step.
        beginNoteGesture (created);
        // Replaces the anchor just set by beginNoteGesture, which may belong to an earlier
        // selected note. The press beat is the note's end, not the pointer's place, so the drag is
        // measured from that end.
        stretchAnchorBeat = note.start;
        dragPressBeat = note.start + note.len;
        dragMode = 3;
        startPreviewNote (note.midi, note.syllableIndex, note.noteTextIndex, created);
        return;
    }

    if (tool != Tool::Select)
        return;

    int otherTrack = -1, otherIndex = -1;

    // Shift skips the search in other tracks, so an additive marquee can start on top of their
    // notes.
    if (mods.isShiftDown() || ! otherTrackNoteAt (p, otherTrack, otherIndex))
    {
        marqueeAdditive = mods.isShiftDown();

        if (! marqueeAdditive)
            std::fill (std::begin (selected), std::end (selected), false);

        std::copy (std::begin (selected), std::end (selected), std::begin (selectionAtPress));
        marqueeStart = marqueeEnd = p;
        dragMode = 4;
        repaint();
        return;
    }

    // A click on another track's note makes that track the active one.
    lastOtherTrackClickMs = nowMilliseconds();

    if (onActiveTrackRequest)
        onActiveTrackRequest (otherTrack);
    else
        setActiveTrack (otherTrack);

    clearSelection();
    // Fetched only now because activeTrack may have changed through the request. The index was
    // found before the switch, so it is checked against this track's count.
    const auto& now = workingSong.tracks[activeTrack];

    if (otherIndex < now.count)
    {
        selected[otherIndex] = true;
        const auto& note = now.notes[otherIndex];
        startPreviewNote (note.midi, note.syllableIndex, note.noteTextIndex, otherIndex);
    }

    dragMode = 0;
    repaint();
}

// Copies the notes as they are at the press into dragOrigin, giving the drag an unmoved reference,
// and resets the stretch state.
void TarvikPianoRoll::beginNoteGesture (int index)
{
    const auto& track = workingSong.tracks[activeTrack];
    dragOriginCount = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    std::copy (track.notes, track.notes + dragOriginCount, dragOrigin);

    // Starting from the pressed note gives a valid anchor even when nothing is selected. With
    // selected notes at 4 and 6 and the press on the one at 6, the anchor is 4.
    double earliest = track.notes[index].start;

    for (int i = 0; i < dragOriginCount; ++i)
        if (selected[i])
            earliest = juce::jmin (earliest, track.notes[i].start);

    stretchAnchorBeat = earliest;
    dragNote = index;
    dragPressPitch = track.notes[index].midi;
    stretchActive = false;
    stretchFactor = 1.0;
}
