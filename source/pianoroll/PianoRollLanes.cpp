// The expression lane below the grid: it edits one of the active track's five
// automation lanes at a time (VEL, FRM, VIB, WHS, SLD; lane index = mode).
// Here are its value scales, its pixel mapping, the hit tests for points and
// curved segments, and its two menus. VEL runs 0..1, the others -1..1.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

namespace
{
    // Keeps the highest and lowest values 7 px inside the lane, so that points there do not sit on
    // its border.
    constexpr float laneMargin = 7.0f;
    // Kept squared, so lanePointAt can compare squared distances without taking a root.
    constexpr float pointHitRadiusSquared = 9.5f * 9.5f;
    constexpr float curveHitDistance = 9.5f;
    constexpr float curveMiddleHitDistance = 11.0f;
    constexpr float segmentEndReserve = 7.0f;
    constexpr float gridLeft = pianoRollGeometry::keyColumnWidth;

    juce::String modeMenuText (int mode)
    {
        // Indexed by lane mode, so the order must match the lanes. The literals are split after
        // \xb1 because a hex escape would otherwise swallow the digits that follow it.
        static const char* const texts[] = {
            "Velocity / Expr (0..127)",
            "Formant Offset (\xc2\xb1" "50%)",
            "Vibrato Depth (\xc2\xb1" "5.0)",
            "Whisper Mix (\xc2\xb1" "50%)",
            "Pitch Bend / Slide (\xc2\xb1" "12 st)",
        };

        return juce::String (juce::CharPointer_UTF8 (texts[juce::jlimit (0, 4, mode)]));
    }

    /** "+" only above 0.05 after scaling, then one decimal place. */
    juce::String scaledWithOneDecimal (float scaled)
    {
        return (scaled > 0.05f ? "+" : "") + juce::String (scaled, 1);
    }

    juce::String signedPercent (float value)
    {
        // A full lane value of 1 stands for 50 %, so 0.25 gives 12.5 and is shown as +13%. The
        // sign is taken from the rounded number: 0.004 shows as 0% without a plus.
        const long percent = lroundf (value * 50.0f);
        return (percent > 0 ? "+" : "") + juce::String ((int) percent) + "%";
    }

}

//==============================================================================
AutomationLane& TarvikPianoRoll::activeLane() noexcept
{
    // The reference leads into workingSong, so a write through it changes the song at once but
    // still needs commitNotes, with the undo snapshot taken before it.
    return getAutomationLane (workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)], getLaneMode());
}

const AutomationLane& TarvikPianoRoll::activeLane() const noexcept
{
    return getAutomationLane (workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)], getLaneMode());
}

// Maps a value to a height inside the margins, larger values higher up. For a lane at y 100 with
// height 60 the range is 107 to 153: a bipolar 0 lands on 130, a unipolar 1 on 107. The range is
// kept at least 2 px high, so a very flat lane cannot turn it upside down.
float TarvikPianoRoll::laneValueToY (float value, bool bipolar, juce::Rectangle<float> r) const noexcept
{
    const float top = r.getY() + laneMargin;
    const float bottom = juce::jmax (r.getY() + r.getHeight() - laneMargin, top + 2.0f);
    const float t = juce::jlimit (0.0f, 1.0f, bipolar ? (value + 1.0f) * 0.5f : value);
    return bottom - (bottom - top) * t;
}

// The inverse of laneValueToY, and it must use the same margins or a dragged point would jump. In
// the same lane y 130 gives t = 0.5, a bipolar 0. Heights outside the range give the end values,
// and the minimum of 2 px rules out a division by zero.
float TarvikPianoRoll::laneYToValue (float y, bool bipolar, juce::Rectangle<float> r) const noexcept
{
    const float top = r.getY() + laneMargin;
    const float bottom = juce::jmax (r.getY() + r.getHeight() - laneMargin, top + 2.0f);
    const float t = juce::jlimit (0.0f, 1.0f, (bottom - y) / (bottom - top));
    return bipolar ? t * 2.0f - 1.0f : t;
}

juce::String TarvikPianoRoll::laneValueText (float value) const
{
    switch (exprMode)
    {
        // 0.5 gives 63.5 and shows as 64. The limits are long because lroundf returns long and
        // jlimit needs one common type.
        case 0:  return juce::String ((int) juce::jlimit (0L, 127L, lroundf (value * 127.0f)));
        case 1:
        case 3:  return signedPercent (value);
        case 2:  return scaledWithOneDecimal (value * 5.0f);
        case 4:  return scaledWithOneDecimal (value * 12.0f) + " st";
        default: return {};
    }
}

int TarvikPianoRoll::lanePointAt (juce::Point<float> p) const noexcept
{
    if (! showExprLane || p.x < 44.0f)
        return -1;

    // Points drawn on the lane's edges stay pickable: the lane grows by 4 px.
    const auto r = laneRect();
    const float top = r.getY() - 4.0f;

    // Written as negated comparisons so that a NaN coordinate counts as outside.
    if (! (p.x < 44.0f + juce::jmax (gridWidth() + 8.0f, 0.0f))
        || p.y < top || ! (p.y < top + juce::jmax (r.getHeight() + 8.0f, 0.0f)))
        return -1;

    const auto& lane = activeLane();
    const bool bipolar = getLaneMode() > 0;
    const double ppb = pixelsPerBeat();
    int best = -1;
    double bestDistance = 0.0;

    for (int i = 0; i < lanePointCount (lane); ++i)
    {
        const auto& point = lane.points[i];
        // Screen position of the point relative to the scrolled view: beat 6 with the view
        // starting at 4 and 50 px per beat lies 100 px right of the grid's left edge.
        const double dx = p.x - (gridLeft + (point.beat - viewStartBeat) * ppb);
        const double dy = p.y - laneValueToY (point.value, bipolar, r);
        const double d = dx * dx + dy * dy;

        // On equal distance the later point wins: it is drawn on top.
        if (d <= pointHitRadiusSquared && (best < 0 || d <= bestDistance))
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

// Returns the index of the segment's left point, or -1. Callers ask for a point first, since the
// area close to a segment's ends is refused here.
int TarvikPianoRoll::laneSegmentAt (juce::Point<float> p) const noexcept
{
    const auto r = laneRect();

    if (! showExprLane || p.x < gridLeft || ! (p.x < gridLeft + gridWidth())
        || p.y < r.getY() || ! (p.y < r.getY() + r.getHeight()))
        return -1;

    const auto& lane = activeLane();
    const int count = lanePointCount (lane);

    if (count < 2)
        return -1;

    const bool bipolar = getLaneMode() > 0;
    const double ppb = pixelsPerBeat();
    // The lower bound of 1 keeps a zero scale from dividing by zero.
    const double beat = (p.x - gridLeft) / juce::jmax (ppb, 1.0) + viewStartBeat;

    for (int i = 0; i + 1 < count; ++i)
    {
        const auto& a = lane.points[i];
        const auto& b = lane.points[i + 1];

        // Flat segments cannot be bent, so they are never found.
        if (std::abs (b.beat - a.beat) < 1.0e-5 || std::abs (b.value - a.value) < 0.015f)
            continue;

        // Relies on the points being in beat order; a segment whose right point lies earlier than
        // its left one could never match.
        if (beat < a.beat || beat > b.beat)
            continue;

        // With 7 px reserved at both ends, a segment narrower than 14 px on screen cannot be
        // grabbed at all.
        const double x0 = gridLeft + (a.beat - viewStartBeat) * ppb;
        const double x1 = gridLeft + (b.beat - viewStartBeat) * ppb;

        // The ends belong to the points.
        if (p.x < x0 + segmentEndReserve || p.x > x1 - segmentEndReserve)
            return -1;

        // The share of the segment already passed: beat 3 between beats 2 and 6 gives 0.25. The
        // check on nearly equal beats above keeps the divisor from being zero.
        const float t = (float) ((beat - a.beat) / (b.beat - a.beat));
        const float v = curvedInterpolate (a.value, b.value, a.curve, t);

        if (std::abs (p.y - laneValueToY (v, bipolar, r)) <= curveHitDistance)
            return i;

        // On a steep curve a small sideways slip is a large vertical miss, so a circle of 11 px
        // around the curve's middle counts as a hit as well.
        const float middle = curvedInterpolate (a.value, b.value, a.curve, 0.5f);
        const double mx = (x0 + x1) * 0.5;
        const double my = laneValueToY (middle, bipolar, r);

        if (std::hypot (p.x - mx, p.y - my) <= curveMiddleHitDistance)
            return i;
    }

    return -1;
}

//==============================================================================
juce::PopupMenu TarvikPianoRoll::buildExprModeMenu() const
{
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int current = getLaneMode();
    const auto marker = juce::String (juce::CharPointer_UTF8 ("  \xe2\x97\x8f"));
    juce::PopupMenu menu;

    // Ids start at 1 because JUCE reports 0 for a dismissed menu. Lanes that already hold points
    // get the dot marker.
    for (int mode = 0; mode < numAutomationLanes; ++mode)
    {
        auto text = modeMenuText (mode);

        if (lanePointCount (getAutomationLane (track, mode)) > 0)
            text += marker;

        menu.addItem (mode + 1, text, true, mode == current);
    }

    if (lanePointCount (getAutomationLane (track, current)) > 0)
    {
        menu.addSeparator();
        // The id 10 lies outside the range of the mode ids, which handleExprModeMenuResult tests
        // first.
        menu.addItem (10, "Clear Active Automation Lane");
    }

    return menu;
}

void TarvikPianoRoll::showExprModeMenu()
{
    // The answer may arrive after the roll has been deleted; the safe pointer is then null and the
    // callback does nothing.
    juce::Component::SafePointer<TarvikPianoRoll> safe (this);
    const int pattern = workingPattern;

    presentMenu (buildExprModeMenu(),
                 juce::PopupMenu::Options().withTargetComponent (&laneModeButton),
                 [safe, pattern] (int id)
                 {
                     if (auto* roll = safe.getComponent())
                         roll->handleExprModeMenuResult (id, pattern);
                 });
}

void TarvikPianoRoll::handleExprModeMenuResult (int id, int patternAtOpen)
{
    if (id == 0)
        return;

    if (id >= 1 && id <= numAutomationLanes)
    {
        // Choosing a mode also unfolds the lane, so that the chosen curve is visible.
        if (! showExprLane)
            setExprLaneExpanded (true);

        setExprMode (id - 1);
    }
    else if (id == 10)
    {
        // A clear chosen for one pattern's lane must not empty another's.
        reloadIfPatternChanged();

        if (workingPattern == patternAtOpen)
        {
            // Snapshot, change, commit: the snapshot must still contain the points that are about
            // to go.
            pushUndoSnapshot();
            activeLane().count = 0;
            commitNotes();
        }
    }

    repaint();
}

//==============================================================================
juce::PopupMenu TarvikPianoRoll::buildAutoLaneContextMenu (int track, int lane, int pointIndex, int segmentIndex) const
{
    // The track is used as an index without clamping, so the caller must pass one in range, as
    // showAutoLaneContextMenu does.
    const int count = lanePointCount (getAutomationLane (workingSong.tracks[track], lane));
    juce::PopupMenu menu;
    menu.addSectionHeader ("AUTOMATION CURVE");

    if (pointIndex >= 0)
        menu.addItem (1, "Delete Point");

    if (segmentIndex >= 0)
        menu.addItem (2, "Reset Segment to Straight Line");

    // Greyed out in a full lane; the handler tests the count again, because the lane can change
    // while the menu is open.
    menu.addItem (3, "Add Point Here", count < maxAutomationPoints);

    if (count > 0)
    {
        menu.addSeparator();
        menu.addItem (4, "Clear Active Lane");
    }

    return menu;
}

void TarvikPianoRoll::showAutoLaneContextMenu (juce::Point<float> p, int pointIndex, int segmentIndex)
{
    // The lane is fixed now; the result works on it even if the mode changes meanwhile.
    const int track = juce::jlimit (0, numTracks - 1, activeTrack);
    const int lane = getLaneMode();
    const int pattern = workingPattern;
    // Menus are placed in screen coordinates, so the click position is converted and passed as a
    // target of one pixel.
    const auto screen = localPointToGlobal (p.roundToInt());

    juce::Component::SafePointer<TarvikPianoRoll> safe (this);

    presentMenu (buildAutoLaneContextMenu (track, lane, pointIndex, segmentIndex),
                 juce::PopupMenu::Options().withTargetScreenArea ({ screen.x, screen.y, 1, 1 }),
                 [safe, pattern, track, lane, p, pointIndex, segmentIndex] (int id)
                 {
                     if (auto* roll = safe.getComponent())
                         roll->handleAutoLaneMenuResult (id, pattern, track, lane, p, pointIndex, segmentIndex);
                 });
}

void TarvikPianoRoll::handleAutoLaneMenuResult (int id, int patternAtOpen, int track, int laneIndex,
                                                juce::Point<float> p, int pointIndex, int segmentIndex)
{
    if (id == 0)
        return;

    // The indices belong to the lane as it was when the menu opened: they count
    // only while that pattern is still the one edited, and are tested again.
    reloadIfPatternChanged();

    if (workingPattern != patternAtOpen)
    {
        repaint();
        return;
    }

    auto& lane = getAutomationLane (workingSong.tracks[juce::jlimit (0, numTracks - 1, track)], laneIndex);
    const bool bipolar = laneIndex > 0;
    const int count = lanePointCount (lane);

    switch (id)
    {
        case 1:
            // An index that no longer fits is dropped before the snapshot, so a choice without
            // effect adds no history entry.
            if (pointIndex >= 0 && pointIndex < count)
            {
                pushUndoSnapshot();
                removeLanePoint (lane, pointIndex);
                commitNotes();
            }
            break;

        case 2:
            if (segmentIndex >= 0 && segmentIndex < count)
            {
                pushUndoSnapshot();
                // A segment's bend is stored in its left point, so zeroing that one field
                // straightens the line up to the next point and leaves both values as they are.
                lane.points[segmentIndex].curve = 0.0f;
                commitNotes();
            }
            break;

        case 3:
            if (count < maxAutomationPoints)
            {
                pushUndoSnapshot();
                // The stored pixel position becomes a beat and a value only now, using the view
                // and lane size of this moment. The point goes to the end of the list whatever its
                // beat, so sanitiseAutomationLane has to run before the commit.
                insertLanePoint (lane, count, { xToBeat (p.x, false), laneYToValue (p.y, bipolar, laneRect()), 0.0f });
                sanitiseAutomationLane (lane, bipolar, workingSong.loopLengthBeats);
                commitNotes();
            }
            break;

        case 4:
            pushUndoSnapshot();
            lane.count = 0;
            commitNotes();
            break;

        default:
            break;
    }

    repaint();
}
