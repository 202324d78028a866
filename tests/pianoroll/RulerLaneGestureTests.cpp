/*
 * Plays mouse gestures on the ruler, the expression lane, the keys and the lyric strip, and checks
 * what they do to the song. A test usually publishes a starting state through the processor, lets
 * a tick carry it to the roll, and then sends press, drag and release at pixel positions computed
 * from beats and values. During a gesture it reads the drag mode and the roll's working song;
 * afterwards it reads the song committed to the processor. Many tests also compare the roll's own
 * undo list with the global history, because drags and immediate edits are counted differently
 * there.
 */
#include "pianoroll/GestureFixture.h"

#include <cmath>

namespace
{
    using Tool = TarvikPianoRoll::Tool;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    // JUCE maps commandModifier to Ctrl on Windows and Linux and to Cmd on macOS, so the gestures
    // follow the platform.
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr float rulerY = 12.0f;
}

class RulerGestures : public GestureFixture
{
protected:
    // Both flags are set together, as the gestures are expected to leave them. Undo baselines are
    // read after this call, so that they describe the state the gesture starts from.
    void setRegion (double start, double end, bool on)
    {
        editCurrentSong ([&] (SequencerSong& s)
        {
            s.regStart = start;
            s.regEnd = end;
            s.regEn = on ? 1 : 0;
            s.loopEnabled = on ? 1 : 0;
        });
        tick();
    }

    // This is the published song, not the roll's working copy, so it shows a gesture's result only
    // once the roll has committed it.
    const SequencerSong& committed() const { return processor->getCurrentPatternSong(); }

    /** Where the audio side puts the playhead after taking the roll's requests. */
    double playheadAfterOneBlock()
    {
        // A seek is only a request until the audio callback takes it, so one block of 512 samples
        // is run with no input and two output channels. The transport is not started here, which
        // leaves the playhead on the requested beat.
        processor->setPlayConfigDetails (0, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return processor->getPlayheadBeat();
    }
};

TEST_F (RulerGestures, APlainPressSeeksAndCommitsNothing)
{
    const int revision = songRevision();
    const auto before = rollUndoSize();

    // Mode 8 is the seek drag. The last pointer position wins: the press at 5.1 is replaced by the
    // drag to 6.4, which snaps to 6.5.
    press (xOf (5.1), rulerY);
    EXPECT_EQ (access->dragMode, 8);
    dragTo (xOf (6.4), rulerY);
    release (xOf (6.4), rulerY);

    EXPECT_NEAR (playheadAfterOneBlock(), 6.5, 1.0e-6);   // snapped to the grid
    // Seeking moves the playhead only; the song's revision and the undo list must stay as they
    // were.
    EXPECT_EQ (songRevision(), revision);
    EXPECT_EQ (rollUndoSize(), before);
}

TEST_F (RulerGestures, RegionGesturesKeepTheShortestRegion)
{
    // (press, modifiers, drag to) -> region; the shortest region is 0.5 beat.
    struct Case { const char* name; double pressBeat; int mods; bool right; double toBeat; double start, end; };
    // With a region of 2 to 6, dragging L to 5.9 snaps it to 6.0, and R has to move to 6.5 to keep
    // half a beat. Dragging R to 0.1 snaps to 0, but L cannot go below 0, so R ends at 0.5.
    const Case cases[] = {
        { "shift draws",               8.0, shift, false, 12.0, 8.0, 12.0 },
        { "right button draws back",   12.0, 0,    true,  8.0, 8.0, 12.0 },
        { "drawn region stays 0.5",    9.0, shift, false, 9.0, 9.0, 9.5 },
        { "ctrl moves L",              5.0, ctrl,  false, 5.0, 5.0, 6.0 },
        { "L pushes R ahead",          2.0, 0,     false, 5.9, 6.0, 6.5 },
        { "alt moves R",               4.0, alt,   false, 4.0, 2.0, 4.0 },
        { "R pushes L back",           6.0, 0,     false, 0.1, 0.0, 0.5 },
    };

    // Sixteen beats on the 600 px grid give 37.5 px per beat, so beat 12 is within reach. At 75 px
    // per beat it would lie 900 px from the grid's start.
    access->visibleBeats = 16.0;

    for (const auto& c : cases)
    {
        // The region starts switched off in each case, so the enabled flags checked below can only
        // come from the gesture.
        setRegion (2.0, 6.0, false);
        const auto rollBefore = rollUndoSize();
        const auto globalBefore = globalUndoSize();

        // The handles sit inside the region's ends.
        float x = xOf (c.pressBeat);

        // A plain press has to hit a handle, or it would seek. Here pressBeat only selects which
        // one: 2.0 means the start handle and 6.0 the end handle.
        if (c.mods == 0 && ! c.right)
            x = c.pressBeat < 4.0 ? access->regionStartHandleRect().getCentreX()
                                  : access->regionEndHandleRect().getCentreX();

        const auto mods = c.right ? rightButton() : with (c.mods);
        press (x, rulerY, mods);
        dragTo (xOf (c.toBeat), rulerY, mods);
        release (xOf (c.toBeat), rulerY, mods);

        EXPECT_NEAR (committed().regStart, c.start, 1.0e-9) << c.name;
        EXPECT_NEAR (committed().regEnd, c.end, 1.0e-9) << c.name;
        EXPECT_EQ (committed().regEn, 1) << c.name;
        EXPECT_EQ (committed().loopEnabled, 1) << c.name;
        // A whole drag makes one entry in the roll's list and none in the global history.
        EXPECT_EQ (rollUndoSize(), rollBefore + 1) << c.name;
        EXPECT_EQ (globalUndoSize(), globalBefore) << c.name;
    }
}

TEST_F (RulerGestures, APressGivesAnEmptyRegionRoomAndCtrlOrAltJumpsALocator)
{
    // (region, press) -> region after the release; the pattern spans 16 beats.
    enum Press { lHandle, ctrlAt, altAt };
    struct Case { const char* name; double start, end; Press press; double beat; double wantStart, wantEnd; };
    // A jump past the other locator leaves 4 beats: Ctrl at 9 gives 9 to 13, and at 14 the end
    // stops at 16 instead of 18. An empty region first grows by 8, so Ctrl at 5 on a region at 3
    // finds R at 11 and keeps it. Alt mirrors this, with 5 - 4 = 1 and a floor at 0.
    const Case cases[] = {
        { "empty region grows 8 beats", 3.0, 3.05, lHandle, 0.0, 3.0, 11.0 },
        { "growing stops at the end", 12.0, 12.0, lHandle, 0.0, 12.0, 16.0 },
        { "ctrl past R gives 4 beats", 2.0, 6.0, ctrlAt, 9.0, 9.0, 13.0 },
        { "ctrl near the end", 2.0, 6.0, ctrlAt, 14.0, 14.0, 16.0 },
        { "ctrl before R keeps R", 2.0, 10.0, ctrlAt, 5.0, 5.0, 10.0 },
        { "ctrl on an empty region", 3.0, 3.0, ctrlAt, 5.0, 5.0, 11.0 },
        { "alt before L gives 4 beats", 8.0, 12.0, altAt, 5.0, 1.0, 5.0 },
        { "alt near the start", 8.0, 12.0, altAt, 3.0, 0.0, 3.0 },
    };

    access->visibleBeats = 16.0;

    for (const auto& c : cases)
    {
        setRegion (c.start, c.end, false);
        const float x = c.press == lHandle ? access->regionStartHandleRect().getCentreX() : xOf (c.beat);
        const auto mods = with (c.press == ctrlAt ? ctrl : c.press == altAt ? alt : 0);
        press (x, rulerY, mods);
        // Mode 10 drags the start locator and mode 11 the end locator.
        EXPECT_EQ (access->dragMode, c.press == altAt ? 11 : 10) << c.name;
        // There is no drag in between, so the press alone has to produce the committed region.
        release (x, rulerY, mods);

        EXPECT_NEAR (committed().regStart, c.wantStart, 1.0e-9) << c.name;
        EXPECT_NEAR (committed().regEnd, c.wantEnd, 1.0e-9) << c.name;
        EXPECT_EQ (committed().regEn, 1) << c.name;
    }
}

TEST_F (RulerGestures, OverlappingHandlesGoToTheNearerOuterEdge)
{
    // A region of 0.25 beat at 75 px per beat: the grown handles overlap.
    setRegion (4.0, 4.25, true);
    const auto l = access->regionStartHandleRect().expanded (3.0f);
    const auto r = access->regionEndHandleRect().expanded (3.0f);
    // If the grown handles did not overlap, the choice between them would never arise and the
    // checks below would prove nothing.
    ASSERT_TRUE (l.intersects (r));

    // The region is 0.25 x 75 = 18.75 px wide. This x is 1 px from its left edge and the next one
    // 0.75 px from its right edge, and both lie in both handles.
    const float nearL = xOf (4.0) + 1.0f;
    const float nearR = xOf (4.0) + 18.0f;
    ASSERT_TRUE (l.contains (nearL, rulerY) && r.contains (nearL, rulerY));
    ASSERT_TRUE (l.contains (nearR, rulerY) && r.contains (nearR, rulerY));

    press (nearL, rulerY);
    EXPECT_EQ (access->dragMode, 10);
    release (nearL, rulerY);
    // The first press may have changed the region, which would move the handles, so it is put back
    // before the second one.
    setRegion (4.0, 4.25, true);
    press (nearR, rulerY);
    EXPECT_EQ (access->dragMode, 11);
    release (nearR, rulerY);
}

TEST_F (RulerGestures, DoubleClickTogglesTheLoopedRegion)
{
    struct Case { double start, end; bool on; double wantStart, wantEnd; bool wantOn; };
    const Case cases[] = {
        { 2.0, 6.0, true, 2.0, 6.0, false },
        { 2.0, 6.0, false, 2.0, 6.0, true },
        { 3.0, 3.4, false, 0.0, 16.0, true },   // too short to loop: the whole pattern
    };

    for (const auto& c : cases)
    {
        setRegion (c.start, c.end, c.on);
        const auto globalBefore = globalUndoSize();
        // Beat 7 lies outside the regions in the table and away from their handles, so this hits
        // the bare ruler.
        doubleClick (xOf (7.0), rulerY);

        EXPECT_EQ (committed().regEn != 0, c.wantOn);
        EXPECT_EQ (committed().loopEnabled != 0, c.wantOn);
        EXPECT_NEAR (committed().regStart, c.wantStart, 1.0e-9);
        EXPECT_NEAR (committed().regEnd, c.wantEnd, 1.0e-9);
        // Unlike a region drag, the toggle adds a step to the global history.
        EXPECT_EQ (globalUndoSize(), globalBefore + 1);
    }

    // On a handle a double-click toggles nothing.
    setRegion (2.0, 6.0, true);
    const auto handle = access->regionStartHandleRect().getCentre();
    doubleClick (handle.x, handle.y);
    EXPECT_EQ (committed().regEn, 1);
}

//==============================================================================
class LaneGestures : public GestureFixture
{
protected:
    // The base set-up has to run first, since it provides the roll. The lane is expanded because
    // the heights used below are computed from its rectangle.
    void SetUp() override
    {
        GestureFixture::SetUp();
        roll->setExprMode (1);   // FRM, -1..1
        roll->setExprLaneExpanded (true);
    }

    // Callers pass the points in beat order and no more than maxAutomationPoints of them; neither
    // is checked here.
    void setPoints (const std::vector<AutomationPoint>& points)
    {
        editCurrentSong ([&] (SequencerSong& s)
        {
            auto& lane = s.tracks[0].lanes[1];
            lane.count = (int) points.size();

            for (std::size_t i = 0; i < points.size(); ++i)
                lane.points[i] = points[i];
        });
        tick();
    }

    // The working lane follows a drag as it happens, while the committed lane below changes when
    // the gesture is stored.
    const AutomationLane& lane() const { return roll->workingSong.tracks[0].lanes[1]; }
    const AutomationLane& committedLane() const { return processor->getCurrentPatternSong().tracks[0].lanes[1]; }

    float yOfValue (float v) const { return roll->laneValueToY (v, true, access->laneRect()); }
    // The position is computed from the working lane as it is now, so it has to be asked for again
    // after a gesture that moves, inserts or deletes points.
    juce::Point<float> pointAt (int i) const { return { xOf (lane().points[i].beat), yOfValue (lane().points[i].value) }; }
};

TEST_F (LaneGestures, APressInsertsAPointInOrderUntilTheLaneIsFull)
{
    setPoints ({ { 1.0, 0.0f, 0.0f }, { 5.0, 0.0f, 0.0f } });
    const auto rollBefore = rollUndoSize();
    const auto globalBefore = globalUndoSize();

    // The existing segment runs flat at value 0, so a press at 0.5 misses it and makes a point.
    // Beat 3 falls between 1 and 5, which gives the new point index 1.
    click (xOf (3.0), yOfValue (0.5f));

    ASSERT_EQ (committedLane().count, 3);
    EXPECT_NEAR (committedLane().points[1].beat, 3.0, 1.0e-9);
    // The value comes back from a pixel height, so it is compared with a wider tolerance than the
    // snapped beat.
    EXPECT_NEAR (committedLane().points[1].value, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ (committedLane().points[1].curve, 0.0f);
    EXPECT_EQ (rollUndoSize(), rollBefore + 1);
    EXPECT_EQ (globalUndoSize(), globalBefore);

    std::vector<AutomationPoint> full;

    for (int i = 0; i < maxAutomationPoints; ++i)
        full.push_back ({ i * 0.25, 0.0f, 0.0f });

    setPoints (full);
    const auto fullBefore = rollUndoSize();
    // The press is well below the flat line at 0, so inserting is all it could do. The full lane
    // refuses, no gesture starts and no undo entry appears.
    click (xOf (3.1), yOfValue (-0.7f));
    EXPECT_EQ (committedLane().count, maxAutomationPoints);
    EXPECT_EQ (access->dragMode, 0);
    EXPECT_EQ (rollUndoSize(), fullBefore);
}

TEST_F (LaneGestures, ADraggedPointStaysBetweenItsNeighbours)
{
    setPoints ({ { 1.0, 0.0f, 0.0f }, { 2.0, 0.0f, 0.0f }, { 3.0, 0.0f, 0.0f } });
    const auto p = pointAt (1);

    struct Case { double toBeat; float toValue; double beat; };
    // The neighbours sit at 1 and 3: a drag to 2.5 is free, one to 6 stops at 3 and one to 0 stops
    // at 1. The value is not held back by them.
    const Case cases[] = { { 2.5, 0.5f, 2.5 }, { 6.0, -0.5f, 3.0 }, { 0.0, 0.9f, 1.0 } };

    // One press serves all the drags, which shows that a point held at a neighbour comes free
    // again when the pointer returns.
    press (p.x, p.y);
    EXPECT_EQ (access->dragMode, 12);

    for (const auto& c : cases)
    {
        dragTo (xOf (c.toBeat), yOfValue (c.toValue));
        EXPECT_NEAR (lane().points[1].beat, c.beat, 1.0e-9) << c.toBeat;
        EXPECT_NEAR (lane().points[1].value, c.toValue, 0.02f) << c.toBeat;
    }

    release (xOf (0.0), yOfValue (0.9f));
    EXPECT_NEAR (committedLane().points[1].beat, 1.0, 1.0e-9);

    // The last point stops at the pattern end.
    const auto last = pointAt (2);
    // The zoom changes the x positions, so the press below computes its x anew; the saved height
    // stays valid.
    access->visibleBeats = 16.0;
    press (xOf (3.0), last.y);
    // This is far beyond the right edge of the roll, so the beat is limited by the pattern's end
    // at 16.
    dragTo (2000.0f, last.y);
    EXPECT_NEAR (lane().points[2].beat, 16.0, 1.0e-9);
    release (2000.0f, last.y);
}

TEST_F (LaneGestures, BendingFollowsThePointerAndShiftBendsLess)
{
    const float laneHeight = access->laneRect().getHeight();
    // This many pixels of travel make a full bend. For a lane of 100 px it is 55, so 10 px up give
    // a curve of about 0.18, or 0.064 with Shift. The floor of 28 applies to lanes below about 51
    // px.
    const float scale = std::max (0.55f * laneHeight, 28.0f);

    for (const bool fine : { false, true })
    {
        setPoints ({ { 0.0, -0.8f, 0.0f }, { 4.0, 0.8f, 0.0f } });
        // The straight line from -0.8 to 0.8 crosses 0 halfway, at beat 2, so this position lies
        // on the segment.
        const auto middle = juce::Point<float> (xOf (2.0), yOfValue (0.0f));
        ASSERT_EQ (roll->laneSegmentAt (middle), 0);

        const auto mods = fine ? with (shift) : leftButton();
        press (middle.x, middle.y, mods);
        EXPECT_EQ (access->dragMode, 13);
        dragTo (middle.x, middle.y - 10.0f, mods);
        EXPECT_NEAR (lane().points[0].curve, 10.0f / scale * (fine ? 0.35f : 1.0f), 1.0e-5f);
        // Even with Shift's smaller factor, 500 px ask for far more than a full bend, so the curve
        // stops at -1.
        dragTo (middle.x, middle.y + 500.0f, mods);
        EXPECT_FLOAT_EQ (lane().points[0].curve, -1.0f);
        release (middle.x, middle.y + 500.0f, mods);
        EXPECT_FLOAT_EQ (committedLane().points[0].curve, -1.0f);
    }
}

TEST_F (LaneGestures, AltAndTheEraseToolDeleteOrStraightenAtOnce)
{
    setPoints ({ { 0.0, -0.8f, 0.6f }, { 4.0, 0.8f, 0.0f }, { 6.0, 0.0f, 0.0f } });
    const auto globalBefore = globalUndoSize();

    // The segment is bent, so its height at the halfway mark comes from the interpolation and not
    // from the mean of the end values.
    const auto segment = juce::Point<float> (xOf (2.0), yOfValue (curvedInterpolate (-0.8f, 0.8f, 0.6f, 0.5f)));
    ASSERT_EQ (roll->laneSegmentAt (segment), 0);
    click (segment.x, segment.y, with (alt));
    EXPECT_FLOAT_EQ (committedLane().points[0].curve, 0.0f);

    click (pointAt (2).x, pointAt (2).y, with (alt));
    EXPECT_EQ (committedLane().count, 2);

    roll->setTool (Tool::Erase);
    click (pointAt (1).x, pointAt (1).y);
    EXPECT_EQ (committedLane().count, 1);
    // Each of the three clicks acts at once and adds its own step to the global history.
    EXPECT_EQ (globalUndoSize(), globalBefore + 3);
}

TEST_F (LaneGestures, DoubleClicksDeletePointsAndStraightenOrSplitSegments)
{
    setPoints ({ { 0.0, -0.8f, 0.6f }, { 4.0, 0.8f, 0.0f }, { 6.0, 0.0f, 0.0f } });

    // A curved segment straightens.
    const auto curved = juce::Point<float> (xOf (2.0), yOfValue (curvedInterpolate (-0.8f, 0.8f, 0.6f, 0.5f)));
    doubleClick (curved.x, curved.y);
    EXPECT_FLOAT_EQ (committedLane().points[0].curve, 0.0f);
    EXPECT_EQ (committedLane().count, 3);

    // A straight one gets a point, in order.
    const auto straight = juce::Point<float> (xOf (5.0), yOfValue (0.4f));
    ASSERT_EQ (roll->laneSegmentAt (straight), 1);
    doubleClick (straight.x, straight.y);
    ASSERT_EQ (committedLane().count, 4);
    EXPECT_NEAR (committedLane().points[2].beat, 5.0, 1.0e-9);

    // An existing point goes.
    doubleClick (pointAt (3).x, pointAt (3).y);
    EXPECT_EQ (committedLane().count, 3);

    // On empty lane the first press makes a point; the double-click keeps it.
    doubleClick (xOf (7.0), yOfValue (-0.5f));
    ASSERT_EQ (committedLane().count, 4);
    EXPECT_NEAR (committedLane().points[3].beat, 7.0, 1.0e-9);
}

TEST_F (LaneGestures, ALaneDoubleClickKeepsOnlyWhatItsFirstPressMade)
{
    std::vector<AutomationPoint> full;

    for (int i = 0; i < maxAutomationPoints; ++i)
        full.push_back ({ i * 0.25, (i % 2 == 0) ? -0.6f : 0.6f, 0.0f });

    // Entries count the roll's list and the global history over the whole double-click.
    struct Case { const char* name; std::vector<AutomationPoint> points; double beat; float value; int mods;
                  bool snap; float nudge; int countAfter; size_t rollEntries, globalEntries; };
    // Inserting adds one entry to the roll's list only, while a delete adds one to both. The Alt
    // case deletes, inserts and deletes, which makes 3 and 2. In the nudged case the second press
    // moves the new point slightly, hence its second roll entry.
    const Case cases[] = {
        { "the new point stays", { { 1.0, 0.0f, 0.0f } }, 6.0, -0.5f, 0, true, 0.0f, 2, 1, 0 },
        { "a nudged new point stays", { { 1.0, 0.0f, 0.0f } }, 6.0, -0.5f, 0, false, 1.0f, 2, 2, 0 },
        // The first press deletes, the second inserts anew; the double-click deletes that.
        { "alt on a lone point", { { 3.0, 0.2f, 0.0f } }, 3.0, 0.2f, alt, true, 0.0f, 0, 3, 2 },
        { "a full lane gets no 65th point", full, 3.125, 0.0f, 0, true, 0.0f, maxAutomationPoints, 0, 0 },
    };

    for (const auto& c : cases)
    {
        setPoints (c.points);
        // The snap setting stays on the roll from one case to the next, so each case sets its own.
        roll->setSnapEnabled (c.snap);
        const juce::Point<float> at { xOf (c.beat), yOfValue (c.value) };

        if (c.countAfter == maxAutomationPoints)
            ASSERT_EQ (roll->laneSegmentAt (at), 12);

        const auto rollBefore = rollUndoSize();
        const auto globalBefore = globalUndoSize();
        doubleClickNudged (at.x, at.y, c.nudge, c.mods != 0 ? with (c.mods) : leftButton());

        EXPECT_EQ (committedLane().count, c.countAfter) << c.name;
        EXPECT_EQ (lane().count, c.countAfter) << c.name;
        EXPECT_EQ (rollUndoSize() - rollBefore, c.rollEntries) << c.name;
        EXPECT_EQ (globalUndoSize() - globalBefore, c.globalEntries) << c.name;
    }
}

TEST_F (LaneGestures, PressesThatChangeNothingOrLostTheirTargetLeaveNoTrace)
{
    const std::vector<AutomationPoint> points { { 0.0, -0.8f, 0.0f }, { 4.0, 0.8f, 0.0f }, { 6.0, 0.0f, 0.0f } };
    const juce::Point<float> segment { xOf (2.0), yOfValue (0.0f) };

    // (press, what goes stale before the drag) -> the drag changes nothing.
    enum Stale { none, index, count };
    struct Case { const char* name; bool onPoint; Stale stale; bool drags; float dx, dy; };
    const Case cases[] = {
        { "point pressed and released", true, none, false, 0.0f, 0.0f },
        { "point dragged onto itself", true, none, true, 0.0f, 0.0f },
        { "segment pressed and released", false, none, false, 0.0f, 0.0f },
        { "stale point", true, index, true, 60.0f, -30.0f },
        { "point beyond a shrunk lane", true, count, true, 60.0f, -30.0f },
        { "stale segment", false, index, true, 0.0f, -30.0f },
        { "segment beyond a shrunk lane", false, count, true, 0.0f, -30.0f },
    };

    for (const auto& c : cases)
    {
        // This also restores the lane that an earlier case shrank in the working song.
        setPoints (points);
        ASSERT_EQ (roll->laneSegmentAt (segment), 0);
        const auto at = c.onPoint ? pointAt (1) : segment;
        const auto rollBefore = rollUndoSize();
        const auto globalBefore = globalUndoSize();
        const int revision = songRevision();

        press (at.x, at.y);
        EXPECT_EQ (access->dragMode, c.onPoint ? 12 : 13) << c.name;

        // Index 7 is beyond the three points. With the count cut to 1 instead, point 1 is gone,
        // and so is segment 0, which needs point 1 as its end.
        if (c.stale == index)
            (c.onPoint ? access->laneDragPoint : access->laneDragSegment) = 7;
        else if (c.stale == count)
            roll->workingSong.tracks[0].lanes[1].count = 1;

        // The count is read after the lane may have shrunk, so the loop compares just the points
        // that remain.
        const int shown = lane().count;

        if (c.drags)
            dragTo (at.x + c.dx, at.y + c.dy);

        for (int i = 0; i < shown; ++i)
        {
            EXPECT_DOUBLE_EQ (lane().points[i].beat, points[(size_t) i].beat) << c.name;
            EXPECT_FLOAT_EQ (lane().points[i].value, points[(size_t) i].value) << c.name;
            EXPECT_FLOAT_EQ (lane().points[i].curve, points[(size_t) i].curve) << c.name;
        }

        release (at.x + c.dx, at.y + c.dy);
        EXPECT_EQ (access->dragMode, 0) << c.name;
        EXPECT_EQ (rollUndoSize(), rollBefore) << c.name;
        EXPECT_EQ (globalUndoSize(), globalBefore) << c.name;
        // An unchanged revision shows that the release published nothing, not even an identical
        // song.
        EXPECT_EQ (songRevision(), revision) << c.name;
    }
}

TEST_F (LaneGestures, CtrlOnASegmentInsertsAPointInsteadOfBending)
{
    setPoints ({ { 0.0, -0.8f, 0.0f }, { 4.0, 0.8f, 0.0f } });
    const juce::Point<float> segment { xOf (2.0), yOfValue (0.0f) };
    ASSERT_EQ (roll->laneSegmentAt (segment), 0);

    // A plain press here would start a bend, mode 13. Ctrl makes a point between the two ends
    // instead and holds it for dragging as index 1.
    press (segment.x, segment.y, with (ctrl));
    EXPECT_EQ (access->dragMode, 12);
    EXPECT_EQ (access->laneDragPoint, 1);
    release (segment.x, segment.y, with (ctrl));

    ASSERT_EQ (committedLane().count, 3);
    EXPECT_NEAR (committedLane().points[1].beat, 2.0, 1.0e-9);
    EXPECT_FLOAT_EQ (committedLane().points[0].curve, 0.0f);
}

TEST_F (LaneGestures, RightPressOpensThePointMenuAndTheTopEdgeResizes)
{
    setPoints ({ { 2.0, 0.0f, 0.0f } });
    press (pointAt (0).x, pointAt (0).y, rightButton());
    release (pointAt (0).x, pointAt (0).y, rightButton());
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (menuEntries (shownMenus[0].menu)[1].text, "Delete Point");

    // The edge is grabbed 4 px either side, beside the keys as well.
    const float top = access->laneRect().getY();
    const float before = access->exprLaneHeight;

    for (const float x : { 20.0f, 300.0f })
    {
        // The press is 3 px below the edge and the drag ends 17 px above it. The height grows by
        // the 20 px travelled, so the edge keeps its distance from the pointer and does not jump
        // to it.
        press (x, top + 3.0f);
        EXPECT_EQ (access->dragMode, 14) << x;
        dragTo (x, top - 17.0f);
        release (x, top - 17.0f);
        EXPECT_FLOAT_EQ (access->exprLaneHeight, before + 20.0f);
        // The old height is written back directly, and resized lays the roll out again so that the
        // saved top edge holds for the next pass.
        access->exprLaneHeight = before;
        roll->resized();
    }

    // Never above its limit.
    press (300.0f, top);
    dragTo (300.0f, -500.0f);
    // For a roll 336 px high, 0.42 of the height is 141.12 px, which is below 160 and so sets the
    // limit.
    EXPECT_FLOAT_EQ (access->exprLaneHeight, std::min (160.0f, 0.42f * (float) rollHeight));
    release (300.0f, -500.0f);
}

TEST_F (LaneGestures, APressOnTheCollapsedLaneExpandsIt)
{
    roll->setExprLaneExpanded (false);
    // The rectangle is read after collapsing, because the press has to hit the lane as it is then
    // shown.
    const auto collapsed = access->laneRect();
    click (300.0f, collapsed.getCentreY());
    EXPECT_TRUE (access->showExprLane);
    // The press is used up by expanding the lane and must not leave a point as well.
    EXPECT_EQ (lane().count, 0);
}

//==============================================================================
class KeyAndStripPresses : public GestureFixture {};

TEST_F (KeyAndStripPresses, TheKeysPlayEachKeyOnceAsThePointerRunsAlong)
{
    press (20.0f, yOf (55));
    // Moving 3 px stays on key 55 and must not strike it again. Reaching key 54 ends 55 and starts
    // 54, and the release ends 54.
    dragTo (20.0f, yOf (55) + 3.0f);
    dragTo (20.0f, yOf (54));
    release (20.0f, yOf (54));

    std::vector<int> ons, offs;

    for (const auto& e : previews)
        (e.isNoteOn ? ons : offs).push_back (e.note);

    EXPECT_EQ (ons, (std::vector<int> { 55, 54 }));
    EXPECT_EQ (offs, (std::vector<int> { 55, 54 }));
    EXPECT_EQ (notesOf().count, 0);
}

TEST_F (KeyAndStripPresses, ATagPressSelectsTheNoteAndOpensItsField)
{
    setNotes ({ gestureNote (1.0, 1.0, 55, "do"), gestureNote (3.0, 1.0, 57, "re") });
    const float stripY = access->lyricStripRect().getCentreY();

    // Beat 3.2 lies within the second note, which runs from 3 to 4, so note 1 is the one selected
    // and edited.
    click (xOf (3.2), stripY);
    ASSERT_NE (access->inlineEditor, nullptr);
    EXPECT_EQ (access->inlineEditNote, 1);
    EXPECT_TRUE (roll->isNoteSelected (1));
    EXPECT_FALSE (roll->isNoteSelected (0));

    // Elsewhere in the strip nothing starts, but the open field is stored.
    click (xOf (6.0), stripY);
    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (access->dragMode, 0);
}
