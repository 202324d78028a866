// Releases that end and commit a gesture, and double-clicks. Presses are in
// PianoRollPress.cpp, the drag steps in PianoRollGestures.cpp, the pitch pen
// in PianoRollPitchPen.cpp.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using namespace pianoRollGeometry;

void TarvikPianoRoll::mouseUp (const juce::MouseEvent&)
{
    stopPreviewNote();
    stretchActive = false;

    // A pattern switch since the last tick ends the gesture: its snapshot and
    // its working copy belong to the pattern that is no longer shown.
    if (reloadIfPatternChanged())
    {
        dragSnapshotPending = false;
        dragChanged = false;
        laneDragPoint = -1;
        laneDragSegment = -1;
        pressCreatedKind = 0;
        return;
    }

    switch (dragMode)
    {
        case 7:
            dragMode = 0;
            finishZoomBox();
            return;

        case 4: case 6: case 8: case 14:
        {
            const bool panned = dragMode == 6;
            dragMode = 0;

            if (panned)
                storeViewState();

            repaint();
            return;
        }

        case 5:
            dragMode = 0;

            if (dragSnapshotPending)
            {
                pushDragSnapshot();
                commitNotes();
            }

            return;

        case 1: case 2: case 3: case 9: case 10: case 11: case 12: case 13: case 15:
        {
            if (dragOnPressCreated)
                followPressCreated();

            dragMode = 0;
            dragNote = -1;
            laneDragPoint = -1;
            laneDragSegment = -1;

            if (dragChanged)
            {
                const auto records = selectedNoteIdentities();
                pushDragSnapshot();
                commitNotes();
                reselectNotes (records);
            }
            else
            {
                dragSnapshotPending = false;
            }

            dragChanged = false;
            repaint();
            return;
        }

        default:
            return;
    }
}

bool TarvikPianoRoll::isPressCreatedNote (const Note& note) const noexcept
{
    return (int) note.midi == pressCreatedNote.midi && std::abs (note.start - pressCreatedNote.start) <= 1.0e-5;
}

void TarvikPianoRoll::followPressCreated() noexcept
{
    if (pressCreatedKind == 1 && (dragMode == 1 || dragMode == 2 || dragMode == 3))
    {
        const auto& track = workingSong.tracks[activeTrack];

        if (dragNote >= 0 && dragNote < track.count && track.count == dragOriginCount)
        {
            const auto& note = track.notes[dragNote];
            pressCreatedNote = { note.start, note.len, (int) note.midi };
        }
    }
    else if (pressCreatedKind == 2 && dragMode == 12)
    {
        const auto& lane = activeLane();

        if (laneDragPoint >= 0 && laneDragPoint < lanePointCount (lane))
            pressCreatedPointBeat = lane.points[laneDragPoint].beat;
    }

    dragOnPressCreated = false;
}

void TarvikPianoRoll::finishZoomBox()
{
    const float x1 = juce::jmin (marqueeStart.x, marqueeEnd.x);
    const float x2 = juce::jmax (marqueeStart.x, marqueeEnd.x);
    const float y1 = juce::jmin (marqueeStart.y, marqueeEnd.y);
    const float y2 = juce::jmax (marqueeStart.y, marqueeEnd.y);

    if (x2 - x1 < 8.0f && y2 - y1 < 8.0f)
    {
        zoomHorizontally (2.0 / 3.0, xToGridBeat (x1, false));
        return;
    }

    const double span = patternSpan();

    if (x2 - x1 >= 8.0f)
    {
        const double b1 = xToGridBeat (x1, false);
        const double b2 = xToGridBeat (x2, false);
        visibleBeats = juce::jlimit (0.5, span, b2 - b1);
        fitWholePattern = false;
        viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - visibleBeats), b1);
        updateScrollBar();
    }

    if (! isFoldRowMode() && y2 - y1 >= 18.0f)
    {
        const int p1 = yToPitch (y1);
        const int p2 = yToPitch (y2);
        const int low = juce::jmin (p1, p2);
        const int high = juce::jmax (p1, p2);

        if (isScaleRowMode())
        {
            const int n = (int) scaleRows.size();
            const int kl = nearestScaleRowIndex (low);
            const int kh = nearestScaleRowIndex (high);
            const int most = juce::jmax (1, juce::jmin (n, 48));
            visibleNotesCount = juce::jlimit (juce::jmin (6, most), most, kh - kl + 1);
            showScaleRowsFrom (kl);
        }
        else
        {
            visibleNotesCount = juce::jlimit (6, 48, high - low + 1);
            showChromaticRowsFrom (low);
        }
    }

    storeViewState();
    repaint();
}

//==============================================================================
void TarvikPianoRoll::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Its presses edited a pattern that is no longer shown.
    if (reloadIfPatternChanged() || clickRunPattern != workingPattern)
    {
        pressCreatedKind = 0;
        return;
    }

    const auto p = e.position;
    const auto grid = gridRect();

    if (withinGridColumns (grid, p.x) && p.y < juce::jmin ((float) getHeight(), rulerHeight))
    {
        bool onStart = false, onEnd = false;

        if (onRegionHandle (p, onStart, onEnd))
            return;

        dragMode = 0;
        dragSnapshotPending = false;
        dragChanged = false;
        pushUndoSnapshot();

        if (workingSong.regEn != 0 && workingSong.loopEnabled != 0)
        {
            workingSong.regEn = 0;
            workingSong.loopEnabled = 0;
        }
        else
        {
            workingSong.regEn = 1;
            workingSong.loopEnabled = 1;

            if (workingSong.regEnd <= workingSong.regStart + 0.5)
            {
                workingSong.regStart = 0.0;
                workingSong.regEnd = workingSong.loopLengthBeats;
            }
        }

        commitNotes();
        return;
    }

    if (p.x >= keyColumnWidth && lyricStripRect().contains (p))
    {
        const int tag = lyricTagAt (p.x, p.y);

        if (tag >= 0)
            beginInlineLyricEdit (tag);

        return;
    }

    if (showExprLane && p.x >= keyColumnWidth && laneRect().contains (p))
    {
        auto& lane = activeLane();
        const int count = lanePointCount (lane);
        const int point = lanePointAt (p);

        if (point >= 0)
        {
            // The point the first press of this double-click put there stays.
            if (pressCreatedKind == 2 && std::abs (lane.points[point].beat - pressCreatedPointBeat) <= 1.0e-5)
                return;

            dragMode = 0;
            laneDragPoint = -1;
            pushUndoSnapshot();
            removeLanePoint (lane, point);
            commitNotes();
            return;
        }

        const int segment = laneSegmentAt (p);

        if (segment < 0)
            return;

        if (std::abs (lane.points[segment].curve) > 0.04f)
        {
            pushUndoSnapshot();
            lane.points[segment].curve = 0.0f;
            commitNotes();
        }
        else if (count < maxAutomationPoints)
        {
            const bool bipolar = getLaneMode() > 0;
            pushUndoSnapshot();
            insertLanePoint (lane, count, { xToBeat (p.x, e.mods.isAltDown()), laneYToValue (p.y, bipolar, laneRect()), 0.0f });
            sanitiseAutomationLane (lane, bipolar, workingSong.loopLengthBeats);
            commitNotes();
        }

        return;
    }

    if (! grid.contains (p) || (tool != Tool::Select && tool != Tool::Draw))
        return;

    // The click that switched tracks must not count as half of a double-click.
    if (nowMilliseconds() - lastOtherTrackClickMs < otherTrackClickGuardMs)
        return;

    bool leftEdge = false, rightEdge = false;
    const int hit = hitTestNote (p, leftEdge, rightEdge);

    if (hit < 0)
    {
        if (tool != Tool::Select)
            return;

        const int created = createNoteAt (p, e.mods.isAltDown());

        if (created >= 0)
        {
            const auto& note = workingSong.tracks[activeTrack].notes[created];
            startPreviewNote (note.midi, note.syllableIndex, note.noteTextIndex, created);
        }

        return;
    }

    // The Draw tool's first click made this note; the double-click keeps it.
    if (tool == Tool::Draw && pressCreatedKind == 1 && isPressCreatedNote (workingSong.tracks[activeTrack].notes[hit]))
        return;

    stopPreviewNote();
    dragMode = 0;
    dragNote = -1;
    dragSnapshotPending = false;
    dragChanged = false;
    pushUndoSnapshot();
    deleteNoteInPlace (hit);
    commitNotes();
}
