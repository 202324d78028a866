/*
 * Exercises the automation lane under the roll: how pixels map to values, which point or segment
 * lies under a position, and what the lane's two menus offer and change. The fixture starts each
 * test with empty lanes and a fixed geometry, on which the literal coordinates depend. Points go
 * into the processor's song first and reach the roll on the next tick. Menus are recorded in
 * shownMenus instead of waiting for a user, and a test picks an item by calling the record's
 * answer with an id. The results are then read from the processor's song, the roll's working copy
 * and the undo history.
 */
#include "pianoroll/RollFixture.h"

#include <cmath>
#include <cstring>

namespace
{
    using Points = std::vector<AutomationPoint>;

    // Places past the new count keep what they held. The points are not checked against the lane's
    // capacity, so callers must stay within maxAutomationPoints.
    void fillLane (AutomationLane& lane, const Points& points)
    {
        lane.count = (std::int32_t) points.size();

        for (size_t i = 0; i < points.size(); ++i)
            lane.points[i] = points[i];
    }

    // Compares raw bytes, including unused places past the count. That suits a lane checked
    // against an earlier copy of itself; for hand-written points use samePoints.
    bool sameLane (const AutomationLane& a, const AutomationLane& b)
    {
        return std::memcmp (&a, &b, sizeof (AutomationLane)) == 0;
    }

    /** The points in use only: places past the count may keep old points. */
    bool samePoints (const AutomationLane& lane, const Points& points)
    {
        if (lane.count != (std::int32_t) points.size())
            return false;

        for (size_t i = 0; i < points.size(); ++i)
            if (lane.points[i].beat != points[i].beat || lane.points[i].value != points[i].value
                || lane.points[i].curve != points[i].curve)
                return false;

        return true;
    }

    // The degree of care is for the plus-minus sign and the dot in the menu texts, which are
    // multi-byte characters and not ASCII.
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }
}

/** A roll 656 px wide: a 608 px grid over 16 beats gives 38 px per beat, so
    beat b sits at x = 48 + 38 b; the expanded lane spans y 240..322 and maps
    values onto 247 (top) .. 315 (bottom). */
class LaneFixture : public RollFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before a roll is made and the processor's song is
        // edited.
        RollFixture::SetUp();
        freshRoll (656, 336);
        editCurrentSong ([] (SequencerSong& s)
        {
            for (auto& track : s.tracks)
                for (auto& lane : track.lanes)
                    lane.count = 0;
        });
        // The cleared lanes are in the processor's song; the tick lets the roll take them over
        // before its lane is opened.
        tick();
        roll->setExprLaneExpanded (true);
        // The coordinates in the tests are worked out from these numbers. A fatal failure here
        // keeps the test body from running, so a layout change is reported once and not as many
        // wrong hits.
        ASSERT_EQ (access->laneRect(), juce::Rectangle<float> (48, 240, 608, 82));
        ASSERT_DOUBLE_EQ (access->pixelsPerBeat(), 38.0);
    }

    static float xOf (double beat) { return (float) (48.0 + 38.0 * beat); }

    /** Puts points into a lane of the processor's song and lets the roll adopt them. */
    void setLane (int track, int lane, const Points& points)
    {
        // This route leaves no undo step behind, so tests can prepare several lanes and still
        // expect exactly one step from the edit they make afterwards.
        editCurrentSong ([&] (SequencerSong& s) { fillLane (s.tracks[track].lanes[lane], points); });
        tick();
    }

    // This refers to the processor's live song, so later edits show through it. Tests that compare
    // before and after copy the lane first.
    const AutomationLane& storedLane (int track, int lane) const
    {
        return processor->getCurrentPatternSong().tracks[track].lanes[lane];
    }

    /** A copy: later menus may move the kept ones. */
    ShownMenu openPointMenu (juce::Point<float> p, int point, int segment)
    {
        // The indices are passed straight in, without a mouse press, so a test can name a point or
        // segment that does not lie under p.
        roll->showAutoLaneContextMenu (p, point, segment);
        // An ASSERT macro needs a function returning void, so this one only records the failure,
        // and the next line avoids calling back() on an empty list.
        EXPECT_FALSE (shownMenus.empty());
        return shownMenus.empty() ? ShownMenu {} : shownMenus.back();
    }

    // Returns -1 when no entry has exactly this text.
    static int idOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (const auto& e : menuEntries (menu))
            if (e.text == text)
                return e.id;

        return -1;
    }
};

// The three empty classes share the same setup and serve to group the tests by name.
class LaneMapping : public LaneFixture {};
class LaneHits : public LaneFixture {};
class LaneMenus : public LaneFixture {};

//==============================================================================
TEST_F (LaneMapping, RowsAndValuesMapBothWaysWithSevenPixelMarginsAndClamp)
{
    const auto r = access->laneRect();

    // The 68 px between 247 and 315 cover the whole range. At 264 a quarter of it is used up,
    // which leaves 0.75 on the 0..1 scale and 1 - 2 * 0.25 = 0.5 on the -1..1 scale.
    const struct { float y; float bipolar; float unipolar; } rows[] = {
        { 247.0f, 1.0f, 1.0f },      // 7 px below the top
        { 315.0f, -1.0f, 0.0f },     // 7 px above the bottom
        { 281.0f, 0.0f, 0.5f },
        { 264.0f, 0.5f, 0.75f },
        { 241.0f, 1.0f, 1.0f },      // beyond the margins the limits hold
        { 100.0f, 1.0f, 1.0f },
        { 321.0f, -1.0f, 0.0f },
        { 900.0f, -1.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ (roll->laneYToValue (row.y, true, r), row.bipolar) << row.y;
        EXPECT_FLOAT_EQ (roll->laneYToValue (row.y, false, r), row.unipolar) << row.y;
    }

    // Values outside their scale are clamped before they become a height, so -0.5 on the 0..1
    // scale lands on the bottom row just like 0.
    const struct { float value; bool bipolar; float y; } values[] = {
        { 1.0f, true, 247.0f }, { -1.0f, true, 315.0f }, { 0.0f, true, 281.0f },
        { 1.0f, false, 247.0f }, { 0.0f, false, 315.0f }, { 0.5f, false, 281.0f },
        { 3.0f, true, 247.0f }, { -2.0f, true, 315.0f }, { -0.5f, false, 315.0f }, { 1.5f, false, 247.0f },
    };

    for (const auto& v : values)
        EXPECT_FLOAT_EQ (roll->laneValueToY (v.value, v.bipolar, r), v.y) << v.value << (v.bipolar ? " bipolar" : "");

    // A lane too low for its margins keeps two pixels between top and bottom.
    const juce::Rectangle<float> flat (48, 100, 600, 10);
    // Seven-pixel margins in a height of 10 would put the top at 107 and the bottom at 103, upside
    // down. The bottom is held at 109 instead, which also keeps the reverse mapping from dividing
    // by zero; 108 is then the middle.
    EXPECT_FLOAT_EQ (roll->laneValueToY (1.0f, false, flat), 107.0f);
    EXPECT_FLOAT_EQ (roll->laneValueToY (0.0f, false, flat), 109.0f);
    EXPECT_FLOAT_EQ (roll->laneYToValue (108.0f, true, flat), 0.0f);
}

TEST_F (LaneMapping, ValueTextsFollowTheModesScale)
{
    // Each mode has its own factor: 127 for mode 0, 50 for 1 and 3, 5 for 2 and 12 for 4. The sign
    // follows the rounded number: in mode 3, 0.009 is 0.45 and reads "0%", while 0.011 is 0.55 and
    // reads "+1%". In mode 4, 0.004 is 0.048 and reads "0.0 st" without a plus.
    const struct { int mode; float value; const char* text; } cases[] = {
        { 0, 0.5f, "64" }, { 0, 0.0f, "0" }, { 0, 1.0f, "127" }, { 0, 1.3f, "127" }, { 0, -0.2f, "0" },
        { 1, -0.5f, "-25%" }, { 1, 0.0f, "0%" }, { 1, 0.5f, "+25%" }, { 1, 1.0f, "+50%" },
        { 3, 0.009f, "0%" }, { 3, 0.011f, "+1%" }, { 3, -1.0f, "-50%" },
        { 2, 0.5f, "+2.5" }, { 2, 0.0f, "0.0" }, { 2, -0.2f, "-1.0" }, { 2, 1.0f, "+5.0" },
        { 4, 0.25f, "+3.0 st" }, { 4, 0.004f, "0.0 st" }, { 4, -0.5f, "-6.0 st" }, { 4, 1.0f, "+12.0 st" },
        { 5, 0.5f, "" }, { -1, 0.5f, "" },
    };

    for (const auto& c : cases)
    {
        // The field is written directly, so the modes 5 and -1 reach laneValueText as they are.
        access->exprMode = c.mode;
        EXPECT_EQ (roll->laneValueText (c.value), juce::String (c.text)) << c.mode << " " << c.value;
    }
}

//==============================================================================
TEST_F (LaneHits, PointsAreFoundWithinNineAndAHalfPixelsAndTheLaterWinsATie)
{
    roll->setExprMode (1);
    // The points sit at x 48, 124, 143 and 656. At 133.5 the middle two are both 9.5 px away, and
    // the later one wins.
    setLane (0, 1, { { 0.0, 1.0f, 0.0f }, { 2.0, 0.0f, 0.0f }, { 2.5, 0.0f, 0.0f }, { 16.0, -1.0f, 0.0f } });

    // The lane's box is widened by 4 px on either side, to 44..660, so that points on the first
    // and last beat can be grabbed from both sides. The left edge belongs to the box and the right
    // one does not: 43.9 misses although the point is 4.1 px away, and 660 misses at 4 px.
    const struct { const char* name; float x, y; int expected; } cases[] = {
        { "exactly between the two", 133.5f, 281.0f, 2 },
        { "9.5 px straight above the first", 124.0f, 271.5f, 1 },
        { "9.6 px right of the second", xOf (2.5) + 9.6f, 281.0f, -1 },
        { "closer to the first", 132.0f, 281.0f, 1 },
        { "left of the column edge", 43.9f, 247.0f, -1 },
        { "on the column edge", 44.0f, 247.0f, 0 },
        { "past the grown right edge", 660.0f, 315.0f, -1 },
        { "inside the grown right edge", 659.9f, 315.0f, 3 },
        { "nowhere near", 400.0f, 281.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (roll->lanePointAt ({ c.x, c.y }), c.expected) << c.name;

    // Only the active track's lane of the current mode counts.
    roll->setExprMode (2);
    // The same spot hit point 1 in mode 1. The lane of mode 2 is empty, as is lane 1 of the second
    // track below.
    EXPECT_EQ (roll->lanePointAt ({ 124.0f, 281.0f }), -1);
    roll->setExprMode (1);
    roll->setActiveTrack (1);
    EXPECT_EQ (roll->lanePointAt ({ 124.0f, 281.0f }), -1);
    roll->setActiveTrack (0);

    roll->setExprLaneExpanded (false);
    EXPECT_EQ (roll->lanePointAt ({ 124.0f, 281.0f }), -1);
}

TEST_F (LaneHits, SegmentsAreFoundOnTheCurveOrNearItsMiddleButNotAtTheirEnds)
{
    roll->setExprMode (1);
    // 0..1 flat (within 0.015), 1..1 no span, 2..6 a straight rise from -0.5 to 0.5.
    setLane (0, 1, { { 0.0, 0.2f, 0.0f }, { 1.0, 0.21f, 0.0f }, { 1.0, -0.5f, 0.0f },
                     { 2.0, -0.5f, 0.0f }, { 6.0, 0.5f, 0.0f } });
    // Segment 3 runs from x 124 to 276; beat 4 (x 200) lies at value 0, y 281.

    const struct { const char* name; float x, y; int expected; } cases[] = {
        { "on the line", 200.0f, 281.0f, 3 },
        { "9.5 px off the line", 200.0f, 290.5f, 3 },
        { "10 px off, near the middle", 200.0f, 291.0f, 3 },
        { "11.5 px off the middle", 200.0f, 292.5f, -1 },
        { "on the line a quarter in", 162.0f, 289.5f, 3 },
        { "within 7 px of the start", 130.0f, 302.5f, -1 },
        { "7 px from the start", 131.0f, 302.0f, 3 },
        { "within 7 px of the end", 270.0f, 260.0f, -1 },
        { "on the flat segment", 67.0f, 268.0f, -1 },
        { "above the lane", 200.0f, 239.0f, -1 },
        { "left of the grid", 47.0f, 268.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (roll->laneSegmentAt ({ c.x, c.y }), c.expected) << c.name;

    // A single point has no successor and therefore no segment.
    setLane (0, 1, { { 2.0, -0.5f, 0.0f } });
    EXPECT_EQ (roll->laneSegmentAt ({ 200.0f, 281.0f }), -1);

    setLane (0, 1, { { 2.0, -0.5f, 0.0f }, { 6.0, 0.5f, 0.0f } });
    roll->setExprLaneExpanded (false);
    EXPECT_EQ (roll->laneSegmentAt ({ 200.0f, 310.0f }), -1);
}

TEST_F (LaneHits, ABentSegmentIsFoundOnItsCurveNotOnTheStraightLine)
{
    roll->setExprMode (4);
    setLane (0, 4, { { 2.0, -1.0f, 1.0f }, { 6.0, 1.0f, 0.0f } });

    const auto r = access->laneRect();
    // Beat 3 is a quarter of the way from 2 to 6, hence 0.25. The straight line would be at -1 + 2
    // * 0.25 = -0.5 there.
    const float onCurve = roll->laneValueToY (curvedInterpolate (-1.0f, 1.0f, 1.0f, 0.25f), true, r);
    const float onLine = roll->laneValueToY (-0.5f, true, r);
    // The two heights must lie further apart than the reach of the hit test. Otherwise the miss
    // expected on the straight line would prove nothing.
    ASSERT_GT (std::abs (onCurve - onLine), 20.0f);

    EXPECT_EQ (roll->laneSegmentAt ({ xOf (3.0), onCurve }), 0);
    EXPECT_EQ (roll->laneSegmentAt ({ xOf (3.0), onLine }), -1);
}

//==============================================================================
TEST_F (LaneMenus, TheModeMenuMarksUsedLanesTicksTheModeAndOffersClearOnlyForPoints)
{
    setLane (0, 2, { { 1.0, 0.3f, 0.0f } });
    setLane (1, 0, { { 1.0, 0.3f, 0.0f } });   // another track's lane is not marked

    const auto dot = utf8 ("  \xe2\x97\x8f");
    // The array is indexed by mode, while the menu ids are one higher, since JUCE reports 0 for a
    // dismissed menu.
    const juce::String texts[] = {
        "Velocity / Expr (0..127)",
        utf8 ("Formant Offset (\xc2\xb1" "50%)"),
        utf8 ("Vibrato Depth (\xc2\xb1" "5.0)") + dot,
        utf8 ("Whisper Mix (\xc2\xb1" "50%)"),
        utf8 ("Pitch Bend / Slide (\xc2\xb1" "12 st)"),
    };

    // Lane 0 has no points, so its menu has five entries. Lane 2 has one, which adds a separator
    // and the clear item.
    for (const int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        roll->setExprMode (mode);
        access->laneModeButton.triggerClick();
        // triggerClick only posts a message, so the menu does not appear until the queue has been
        // run.
        pumpMessages();
        ASSERT_EQ (shownMenus.size(), 1u);
        EXPECT_EQ (shownMenus[0].options.getTargetComponent(), &access->laneModeButton);

        const auto entries = menuEntries (shownMenus[0].menu);
        ASSERT_EQ (entries.size(), mode == 2 ? 7u : 5u);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (entries[(size_t) i].id, i + 1);
            EXPECT_EQ (entries[(size_t) i].text, texts[i]);
            EXPECT_EQ (entries[(size_t) i].ticked, i == mode);
            EXPECT_TRUE (entries[(size_t) i].enabled);
        }

        if (mode == 2)
        {
            EXPECT_TRUE (entries[5].separator);
            EXPECT_EQ (entries[6].id, 10);
            EXPECT_EQ (entries[6].text, "Clear Active Automation Lane");
        }

        // Without this the second round would find two menus and look at the old one.
        shownMenus.clear();
    }
}

TEST_F (LaneMenus, ChoosingAModeExpandsACollapsedLaneAndRelabelsTheButton)
{
    roll->setExprLaneExpanded (false);
    roll->showExprModeMenu();
    ASSERT_EQ (shownMenus.size(), 1u);

    // The id is looked up by its text, which ties the visible name to the mode chosen below: id 2
    // selects mode 1.
    const int id = idOf (shownMenus[0].menu, utf8 ("Formant Offset (\xc2\xb1" "50%)"));
    ASSERT_EQ (id, 2);
    shownMenus[0].answer (id);

    EXPECT_TRUE (access->showExprLane);
    EXPECT_EQ (roll->getLaneMode(), 1);
    EXPECT_EQ (access->laneModeButton.label, "FRM");
    // The choice is also written to the processor's view state. It is a change of view and not an
    // edit, so it must not add an undo step.
    EXPECT_TRUE (processor->getPianoRollViewState().showExprLane);
    EXPECT_EQ (processor->getPianoRollViewState().exprMode, 1);
    EXPECT_FALSE (roll->canUndo());

    // A dismissed menu does nothing.
    roll->showExprModeMenu();
    shownMenus.back().answer (0);
    EXPECT_EQ (roll->getLaneMode(), 1);
}

TEST_F (LaneMenus, ClearingTheVibratoLaneLeavesTheOthersAndIsOneUndoStep)
{
    for (int lane = 0; lane < numAutomationLanes; ++lane)
        setLane (0, lane, { { 1.0, 0.4f, 0.0f }, { 3.0, 0.6f, 0.5f } });

    // A copy of the whole song, so the untouched lanes can be compared byte for byte after the
    // clear.
    const SequencerSong before = processor->getCurrentPatternSong();
    roll->setExprMode (2);
    roll->showExprModeMenu();
    shownMenus.back().answer (10);

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        if (lane == 2)
            EXPECT_EQ (storedLane (0, lane).count, 0);
        else
            EXPECT_TRUE (sameLane (storedLane (0, lane), before.tracks[0].lanes[lane])) << lane;
    }

    // The roll's snapshots and the processor's undo stack are separate, and one edit has to add
    // exactly one entry to each.
    EXPECT_EQ (access->undoSnapshots[0].size(), 1u);
    EXPECT_EQ (processor->getUndoStack().size(), 1u);

    ASSERT_TRUE (roll->undo());
    EXPECT_TRUE (sameLane (storedLane (0, 2), before.tracks[0].lanes[2]));
    EXPECT_FALSE (roll->canUndo());
}

TEST_F (LaneMenus, ThePointMenuShowsWhatThePressFoundAndOpensAtThePointer)
{
    roll->setExprMode (1);
    setLane (0, 1, { { 1.0, 0.4f, 0.0f }, { 3.0, -0.6f, 0.5f } });

    struct Case { int point, segment; std::vector<int> ids; };
    // Item 1 needs a point and item 2 a segment, while 3 and 4 appear in all three cases because
    // the lane has points.
    const Case cases[] = {
        { 0, -1, { 1, 3, 4 } },
        { -1, 0, { 2, 3, 4 } },
        { -1, -1, { 3, 4 } },
    };

    for (const auto& c : cases)
    {
        const auto shown = openPointMenu ({ 120.0f, 270.0f }, c.point, c.segment);
        const auto entries = menuEntries (shown.menu);
        ASSERT_FALSE (entries.empty());
        EXPECT_TRUE (entries[0].header);
        EXPECT_EQ (entries[0].text, "AUTOMATION CURVE");

        std::vector<int> ids;

        for (const auto& e : entries)
            if (! e.header && ! e.separator)
                ids.push_back (e.id);

        EXPECT_EQ (ids, c.ids) << c.point << " " << c.segment;
        // The clear item comes last, set apart from the others by a separator.
        EXPECT_TRUE (entries[entries.size() - 2].separator);
        // Menus are placed in screen coordinates, so the roll's local position is converted before
        // the comparison.
        const auto at = roll->localPointToGlobal (juce::Point<int> (120, 270));
        EXPECT_EQ (shown.options.getTargetScreenArea(), juce::Rectangle<int> (at.x, at.y, 1, 1));
    }

    const juce::String texts[] = { {}, "Delete Point", "Reset Segment to Straight Line", "Add Point Here", "Clear Active Lane" };

    // With both a point and a segment given, all four items are present. The texts are indexed by
    // id, and the check on the id skips the header and separators, which have no text in the
    // table.
    for (const auto& e : menuEntries (openPointMenu ({ 120.0f, 270.0f }, 1, 0).menu))
        if (e.id > 0)
            EXPECT_EQ (e.text, texts[e.id]);

    // An empty lane: only adding is offered.
    setLane (0, 1, {});
    const auto entries = menuEntries (openPointMenu ({ 120.0f, 270.0f }, -1, -1).menu);
    // The header and the add item. The clear item and its separator are gone, as there is nothing
    // to clear.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[1].id, 3);
    EXPECT_TRUE (entries[1].enabled);
}

TEST_F (LaneMenus, PointMenuItemsEditTheLaneAsOneUndoStepEach)
{
    roll->setExprMode (1);
    const Points start = { { 1.0, 0.4f, 0.0f }, { 5.0, -0.6f, 0.7f }, { 8.0, 0.2f, 0.0f } };

    // Point 1 deleted; segment 1 straightened; a point added at beat 3.1 snapped to 3,
    // value 0.5 at y 264, sorted into place; the lane cleared.
    const struct { const char* name; int id; Points expected; } cases[] = {
        { "delete", 1, { start[0], start[2] } },
        { "straighten", 2, { start[0], { 5.0, -0.6f, 0.0f }, start[2] } },
        { "add", 3, { start[0], { 3.0, 0.5f, 0.0f }, start[1], start[2] } },
        { "clear", 4, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting with an empty history makes the count of one below belong to this case alone.
        roll->clearUndoHistory();
        setLane (0, 1, start);
        const AutomationLane before = storedLane (0, 1);

        openPointMenu ({ xOf (3.1), 264.0f }, 1, 1).answer (c.id);

        // Deleting may leave old points past the count, so just the points in use are compared, in
        // the processor's song and in the roll's own copy. After the undo the whole lane has to
        // match again, unused places included.
        EXPECT_TRUE (samePoints (storedLane (0, 1), c.expected));
        EXPECT_TRUE (samePoints (roll->workingSong.tracks[0].lanes[1], c.expected));
        EXPECT_EQ (access->undoSnapshots[0].size(), 1u);

        ASSERT_TRUE (roll->undo());
        EXPECT_TRUE (sameLane (storedLane (0, 1), before));
    }
}

TEST_F (LaneMenus, AFullLaneOffersAddDisabledAndAddsNothing)
{
    Points full;

    for (int i = 0; i < maxAutomationPoints; ++i)
        full.push_back ({ i * 0.25, 0.1f, 0.0f });

    setLane (0, 0, full);
    const auto before = storedLane (0, 0);
    const auto shown = openPointMenu ({ xOf (7.1), 270.0f }, -1, -1);

    // Without this flag a menu that lacked the add item would pass, as the loop would simply find
    // nothing to check.
    bool found = false;

    for (const auto& e : menuEntries (shown.menu))
    {
        if (e.id == 3)
        {
            found = true;
            EXPECT_FALSE (e.enabled);
        }
    }

    EXPECT_TRUE (found);
    // The answer is given although the item is disabled, so the handler itself has to notice that
    // the lane is full. A refused add must not leave an undo step either.
    shown.answer (3);
    EXPECT_TRUE (sameLane (storedLane (0, 0), before));
    EXPECT_FALSE (roll->canUndo());
    EXPECT_TRUE (processor->getUndoStack().empty());
}

TEST_F (LaneMenus, ResultsWorkOnTheLaneOfTheOpeningAndRecheckItsIndices)
{
    roll->setExprMode (1);
    setLane (0, 1, { { 1.0, 0.4f, 0.0f }, { 5.0, -0.6f, 0.7f } });
    setLane (0, 3, { { 2.0, 0.1f, 0.0f } });

    // The mode changes while the menu is open: the clear still hits lane 1.
    const auto clear = openPointMenu ({ 120.0f, 270.0f }, -1, -1);
    // The handler has to remember the lane it was opened for. If it read the current mode, lane 3
    // would be emptied instead.
    roll->setExprMode (3);
    clear.answer (4);
    EXPECT_EQ (storedLane (0, 1).count, 0);
    EXPECT_EQ (storedLane (0, 3).count, 1);

    // The lane shrank while the menus were open: indices past its end do nothing.
    roll->setExprMode (1);
    setLane (0, 1, { { 1.0, 0.4f, 0.0f }, { 5.0, -0.6f, 0.7f }, { 9.0, 0.0f, 0.0f } });
    const auto del = openPointMenu ({ 120.0f, 270.0f }, 2, -1);
    const auto straighten = openPointMenu ({ 120.0f, 270.0f }, -1, 2);
    setLane (0, 1, { { 1.0, 0.4f, 0.0f }, { 5.0, -0.6f, 0.7f } });
    // The clear above left an undo step. It is dropped here so that canUndo() speaks for the next
    // two answers only.
    roll->clearUndoHistory();
    const auto before = storedLane (0, 1);

    del.answer (1);
    straighten.answer (2);
    EXPECT_TRUE (sameLane (storedLane (0, 1), before));
    EXPECT_FALSE (roll->canUndo());
}

TEST_F (LaneMenus, ResultsForADestroyedRollOrAnotherPatternAreIgnored)
{
    setLane (0, 0, { { 1.0, 0.4f, 0.0f } });

    // The host switches patterns while the menu is open.
    const auto menu = openPointMenu ({ 120.0f, 270.0f }, 0, -1);
    roll->showExprModeMenu();
    const auto modeMenu = shownMenus.back();
    processor->setCurrentPattern (3, false);
    // The other pattern gets a point at the same index in the same lane, so a delete or clear
    // applied to the wrong pattern would be seen.
    editCurrentSong ([] (SequencerSong& s) { fillLane (s.tracks[0].lanes[0], { { 2.0, 0.9f, 0.0f } }); });
    const auto otherBefore = storedLane (0, 0);

    menu.answer (1);
    modeMenu.answer (10);
    EXPECT_TRUE (sameLane (storedLane (0, 0), otherBefore));
    EXPECT_EQ (access->workingPattern, 3);
    EXPECT_FALSE (roll->canUndo());
    processor->setCurrentPattern (0, false);
    EXPECT_EQ (storedLane (0, 0).count, 1);
    // The roll has to follow the processor back to pattern 0 before the next menu is opened.
    tick();

    // The roll goes before the answer comes.
    const auto answer = openPointMenu ({ 120.0f, 270.0f }, 0, -1).answer;
    destroyRoll();
    answer (1);
    answer (4);
    EXPECT_EQ (storedLane (0, 0).count, 1);
    EXPECT_TRUE (processor->getUndoStack().empty());
}
