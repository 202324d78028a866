// The roll's mouse: presses by area (ruler, lyric strip, lane edge, lane, key
// column, grid by tool), releases that end and commit a gesture, double-clicks,
// hover feedback with cursors, and the wheel. The drag steps live in
// PianoRollGestures.cpp, the pitch pen in PianoRollPitchPen.cpp. Modifiers are
// always read from the event: the global modifier state lags behind it.

#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

namespace
{
    constexpr float keyColumnWidth = 48.0f;
    constexpr float rulerHeight = 24.0f;
    constexpr float laneEdgeReach = 4.0f;
    constexpr float handleMargin = 3.0f;
    constexpr double otherTrackClickGuardMs = 450.0;

    bool withinGridColumns (juce::Rectangle<float> grid, float x) noexcept
    {
        return x >= grid.getX() && x < grid.getRight();
    }
}

//==============================================================================
double TarvikPianoRoll::nowMilliseconds() const
{
    return clockSource ? clockSource() : juce::Time::getMillisecondCounterHiRes();
}

double TarvikPianoRoll::shortestRegion() const noexcept
{
    return juce::jmax (0.5, juce::jmin (gridBeats(), 1.0));
}

bool TarvikPianoRoll::onRegionHandle (juce::Point<float> p, bool& onStart, bool& onEnd) const noexcept
{
    const auto startHandle = regionStartHandleRect().expanded (handleMargin);
    const auto endHandle = regionEndHandleRect().expanded (handleMargin);
    onStart = startHandle.contains (p);
    onEnd = endHandle.contains (p);

    // Handles of a short region overlap: the nearer outer edge decides.
    if (onStart && onEnd)
    {
        if (std::abs (p.x - endHandle.getRight()) < std::abs (p.x - startHandle.getX()))
            onStart = false;
        else
            onEnd = false;
    }

    return onStart || onEnd;
}

//==============================================================================
int TarvikPianoRoll::hitTestNote (juce::Point<float> p, bool& leftEdge, bool& rightEdge) const noexcept
{
    leftEdge = rightEdge = false;
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    const float rowH = rowHeight();

    // Just past a note's end still grabs its end, so short notes can be lengthened.
    int nearEnd = -1;
    float nearEndDistance = 0.0f;

    // The last note is drawn on top; one pass finds both kinds of hit.
    for (int i = count - 1; i >= 0; --i)
    {
        const auto r = noteRect (track.notes[i]);

        if (r.contains (p))
        {
            const float w = r.getWidth();

            if (w >= 16.0f)
            {
                const float edge = juce::jlimit (4.5f, 8.0f, 0.26f * w);
                rightEdge = p.x >= r.getRight() - edge;
                leftEdge = ! rightEdge && p.x <= r.getX() + edge;
            }
            else
            {
                rightEdge = p.x >= r.getRight() - juce::jmin (juce::jmax (3.0f, 0.4f * w), 0.45f * w);
            }

            return i;
        }

        if (r.isEmpty())
            continue;

        const float rowTop = r.getY() - 1.0f;
        const float distance = p.x - r.getRight();

        if (p.y >= rowTop && p.y < rowTop + rowH && distance >= 0.0f && distance <= 5.0f
            && (nearEnd < 0 || distance < nearEndDistance))
        {
            nearEnd = i;
            nearEndDistance = distance;
        }
    }

    rightEdge = nearEnd >= 0;
    return nearEnd;
}

int TarvikPianoRoll::noteNearestAt (juce::Point<float> p) const noexcept
{
    if (! gridRect().contains (p))
        return -1;

    const double beat = xToGridBeat (p.x, false);
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    int best = -1;
    float bestDistance = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& note = track.notes[i];

        if (note.mut != 0 || beat < note.start - 0.02 || beat > note.start + note.len + 0.02)
            continue;

        const auto r = noteRect (note);

        if (r.isEmpty())
            continue;

        const float distance = std::abs (r.getCentreY() - p.y);

        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

bool TarvikPianoRoll::otherTrackNoteAt (juce::Point<float> p, int& track, int& index) const noexcept
{
    track = index = -1;
    const int enabled = juce::jlimit (1, numTracks, processor.getEnabledTrackCount());

    for (int t = enabled - 1; t >= 0; --t)
    {
        if (t == activeTrack)
            continue;

        const auto& notes = workingSong.tracks[t];

        for (int i = juce::jlimit (0, maxNotesPerTrack, (int) notes.count) - 1; i >= 0; --i)
        {
            if (noteRect (notes.notes[i]).contains (p))
            {
                track = t;
                index = i;
                return true;
            }
        }
    }

    return false;
}

//==============================================================================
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
        startPreviewNote (yToPitch (p.y), -1, -1, -1);
        return;
    }

    if (grid.contains (p))
        pressGrid (p, mods);
}

bool TarvikPianoRoll::pressRuler (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const double span = patternSpan();
    const double m = shortestRegion();

    if (workingSong.regEnd <= workingSong.regStart + 0.1)
        workingSong.regEnd = juce::jmin (workingSong.regStart + 8.0, span);

    bool onStart = false, onEnd = false;
    onRegionHandle (p, onStart, onEnd);

    auto beginRegionGesture = [this] (int mode)
    {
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

            if (workingSong.regStart >= workingSong.regEnd - 0.1)
                workingSong.regStart = juce::jmax (0.0, workingSong.regEnd - 4.0);
        }
    }
    else if (mods.isShiftDown() || mods.isRightButtonDown())
    {
        beginRegionGesture (9);
        regionAnchorBeat = juce::jlimit (0.0, juce::jmax (0.0, span - m), xToBeat (p.x, false));
        workingSong.regStart = regionAnchorBeat;
        workingSong.regEnd = juce::jmin (regionAnchorBeat + juce::jmax (gridBeats(), 1.0), span);
    }
    else
    {
        dragMode = 8;
        processor.requestSeek (juce::jlimit (0.0, 2048.0, xToBeat (p.x, false)));
    }

    repaint();
    return true;
}

void TarvikPianoRoll::pressLane (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! showExprLane)
    {
        setExprLaneExpanded (true);
        return;
    }

    auto& lane = activeLane();
    const int count = juce::jlimit (0, maxAutomationPoints, (int) lane.count);
    const int point = lanePointAt (p);
    const int segment = laneSegmentAt (p);
    const bool bipolar = getLaneMode() > 0;

    if (mods.isRightButtonDown())
    {
        showAutoLaneContextMenu (p, point, segment);
        return;
    }

    if (point < 0 && (segment < 0 || mods.isCommandDown()))
    {
        if (count >= maxAutomationPoints)
            return;

        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        dragChanged = true;

        const double beat = xToBeat (p.x, mods.isAltDown());
        int at = count;

        for (int i = 0; i < count; ++i)
        {
            if (lane.points[i].beat > beat)
            {
                at = i;
                break;
            }
        }

        for (int i = count; i > at; --i)
            lane.points[i] = lane.points[i - 1];

        lane.points[at] = { beat, laneYToValue (p.y, bipolar, laneRect()), 0.0f };
        lane.count = count + 1;
        laneDragPoint = at;
        dragMode = 12;

        if (firstPressOfRun)
        {
            pressCreatedKind = 2;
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
            pushUndoSnapshot();
            lane.points[segment].curve = 0.0f;
            commitNotes();
        }

        return;
    }

    if (! mods.isAltDown() && tool != Tool::Erase)
    {
        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        laneDragPoint = point;
        dragMode = 12;
        dragOnPressCreated = pressCreatedKind == 2
                             && std::abs (lane.points[point].beat - pressCreatedPointBeat) <= 1.0e-5;
        return;
    }

    pushUndoSnapshot();

    for (int i = point; i + 1 < count; ++i)
        lane.points[i] = lane.points[i + 1];

    lane.count = count - 1;
    commitNotes();
}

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

        if (! selected[hit])
        {
            std::fill (std::begin (selected), std::end (selected), false);
            selected[hit] = true;
        }

        dragSnapshot = captureSnapshot();
        dragSnapshotPending = true;
        beginNoteGesture (hit, p);
        dragPressBeat = xToGridBeat (p.x, false);
        dragOnPressCreated = pressCreatedKind == 1 && isPressCreatedNote (track.notes[hit]);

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
        beginNoteGesture (created, p);
        stretchAnchorBeat = note.start;
        dragPressBeat = note.start + note.len;
        dragMode = 3;
        startPreviewNote (note.midi, note.syllableIndex, note.noteTextIndex, created);
        return;
    }

    if (tool != Tool::Select)
        return;

    int otherTrack = -1, otherIndex = -1;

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

void TarvikPianoRoll::beginNoteGesture (int index, juce::Point<float>)
{
    const auto& track = workingSong.tracks[activeTrack];
    dragOriginCount = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    std::copy (track.notes, track.notes + dragOriginCount, dragOrigin);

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

//==============================================================================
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
                std::vector<NoteIdentity> records;
                const auto& track = workingSong.tracks[activeTrack];

                for (int i = 0; i < track.count; ++i)
                    if (selected[i])
                        records.push_back ({ track.notes[i].start, track.notes[i].len, (int) track.notes[i].midi });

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

        if (laneDragPoint >= 0 && laneDragPoint < juce::jlimit (0, maxAutomationPoints, (int) lane.count))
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
            lowestMidiNote = scaleRows[(size_t) juce::jmin (juce::jmax (0, n - juce::jmin (n, visibleNotesCount)),
                                                            juce::jmax (kl, 0))];
        }
        else
        {
            visibleNotesCount = juce::jlimit (6, 48, high - low + 1);
            lowestMidiNote = juce::jlimit (24, 108 - visibleNotesCount, low);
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
        const int count = juce::jlimit (0, maxAutomationPoints, (int) lane.count);
        const int point = lanePointAt (p);

        if (point >= 0)
        {
            // The point the first press of this double-click put there stays.
            if (pressCreatedKind == 2 && std::abs (lane.points[point].beat - pressCreatedPointBeat) <= 1.0e-5)
                return;

            dragMode = 0;
            laneDragPoint = -1;
            pushUndoSnapshot();

            for (int i = point; i + 1 < count; ++i)
                lane.points[i] = lane.points[i + 1];

            lane.count = count - 1;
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
            lane.points[count] = { xToBeat (p.x, e.mods.isAltDown()), laneYToValue (p.y, bipolar, laneRect()), 0.0f };
            lane.count = count + 1;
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

//==============================================================================
void TarvikPianoRoll::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position, e.mods);
}

void TarvikPianoRoll::updateHover (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    using Cursor = juce::MouseCursor::StandardCursorType;
    bool needsRepaint = false;
    const auto grid = gridRect();

    const bool overRows = p.y >= grid.getY() && p.y < grid.getBottom() && p.x >= 0.0f && p.x < grid.getRight();
    const int newPitch = overRows ? yToPitch (p.y) : -1;
    const double newBeat = overRows && p.x >= grid.getX() ? xToGridBeat (p.x, false) : -1.0;

    if (newPitch != hoverPitch || std::abs (newBeat - hoverBeat) > 0.05)
        needsRepaint = true;

    hoverPitch = newPitch;
    hoverBeat = newBeat;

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
                        newSplitBeat = xToBeat (p.x, mods.isAltDown());
                    }
                }
                else if (newHoverNote >= 0)
                {
                    cursor = leftEdge || rightEdge ? Cursor::LeftRightResizeCursor : Cursor::DraggingHandCursor;
                }
                else if (tool == Tool::Select)
                {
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

    if (! std::isfinite (dx) || ! std::isfinite (dy))
        return;

    if (tool == Tool::Zoom && ! ctrl && std::abs (dy) >= std::abs (dx))
    {
        zoomVertically (dy > 0.0f ? -2 : 2, e.position.y);
        return;
    }

    if (ctrl && ! alt)
    {
        zoomHorizontally (dy > 0.0f ? 0.8 : 1.25, xToGridBeat (e.position.x, false));
        return;
    }

    if (alt)
    {
        zoomVertically (dy > 0.0f ? -3 : 3, e.position.y);
        return;
    }

    if (! e.mods.isShiftDown() && std::abs (dx) <= std::abs (dy))
    {
        const int s = dy > 0.0f ? 2 : -2;

        if (isFoldRowMode())
            return;

        if (isScaleRowMode())
        {
            const int n = (int) scaleRows.size();
            const int first = juce::jlimit (0, juce::jmax (0, n - juce::jmin (n, visibleNotesCount)),
                                            scaleWindowStart() + s);
            lowestMidiNote = scaleRows[(size_t) first];
        }
        else
        {
            lowestMidiNote = juce::jlimit (24, 108 - visibleNotesCount, lowestMidiNote + s);
        }

        storeViewState();
        repaint();
        return;
    }

    const double v = std::abs (dx) > 0.001f ? dx : dy;
    const double span = patternSpan();
    const double shown = shownBeats();
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - shown), viewStartBeat - v * shown * 0.25);
    updateScrollBar();
    storeViewState();
    repaint();
}
