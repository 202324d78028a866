// The expression lane below the lyric strip: expanded, the active track's
// automation lane of the lane mode with its guides, curve, points, badge and
// playhead; collapsed, one line of text.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/PianoRollPaintFrame.h"
#include "pianoroll/PianoRollPaintText.h"

#include <cmath>

namespace
{
    using rollpaint::argb;
    using rollpaint::fillColumn;
    using rollpaint::fillRow;

    /** lo..hi, or lo when the range is empty: a lane too small for the badge keeps it at its left. */
    float clampLow (float lo, float hi, float v) noexcept
    {
        // The upper bound is applied first and the lower last, so lo wins when hi lies below it. A
        // 40 px lane with a 44 px badge gives lo = left + 4 and hi = left - 8, and the result is
        // left + 4.
        return juce::jmax (lo, juce::jmin (hi, v));
    }
}

// Paints what both states share, the key column background, the lane background and the border
// lines, then hands over to the expanded or collapsed painter. Those two draw on top, so the fills
// here have to come first.
void TarvikPianoRoll::paintExprLane (juce::Graphics& g, const PaintFrame& f) const
{
    const auto lane = f.lane;
    const float width = (float) getWidth();

    g.setColour (argb (0xff161b24));
    g.fillRect (juce::Rectangle<float> (0.0f, lane.getY(), pianoRollGeometry::keyColumnWidth, lane.getHeight()));
    // The collapsed lane lights up under the pointer; the border lines stay on top.
    g.setColour (argb (! showExprLane && laneHover ? 0xff161e2a : 0xff0c1016));
    g.fillRect (lane);

    // A lane of zero height gets no borders. Without this test its two lines would land on
    // whatever lies directly above and below it.
    if (lane.getHeight() > 0.0f)
    {
        g.setColour (laneHover || dragMode == 14 ? f.colour : argb (0xff2b3546));
        fillRow (g, lane.getY(), 0.0f, width);
        g.setColour (argb (0xff273040));
        fillRow (g, lane.getBottom() - 1.0f, 0.0f, width);
    }

    if (showExprLane)
        paintExpandedLane (g, f);
    else
        paintCollapsedLane (g, f);
}

// Paints back to front: grid and guides, note ticks, filled curve, bend handle, points, badge,
// then the playhead. A lane without points skips the curve block and ends with a dashed default
// line and a hint instead.
void TarvikPianoRoll::paintExpandedLane (juce::Graphics& g, const PaintFrame& f) const
{
    const auto lane = f.lane;
    const int mode = getLaneMode();
    const bool bipolar = mode > 0;
    const auto& points = getAutomationLane (workingSong.tracks[f.track], mode);
    // Every loop and index test below uses this count, so the point array is not read beyond what
    // lanePointCount reports.
    const int count = lanePointCount (points);
    const auto tc = f.colour;

    // The one mapping from value to y here. Guides, curve, handle, badge and playhead dot all go
    // through it, which keeps them aligned when the lane is resized.
    auto yOf = [&] (float value) { return laneValueToY (value, bipolar, lane); };

    g.setColour (argb (0xff7c8a9e));
    g.setFont (juce::Font (8.5f, juce::Font::plain));
    g.drawText (laneRangeText (mode), juce::Rectangle<float> (0.0f, lane.getY() + 18.0f, pianoRollGeometry::keyColumnWidth, 16.0f).reduced (2.0f),
                juce::Justification::centred, true);

    if (count > 0)
    {
        g.setColour (tc.withAlpha (0.85f));
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.drawText (juce::String (count) + " pts", juce::Rectangle<float> (0.0f, lane.getY() + 34.0f, pianoRollGeometry::keyColumnWidth, 14.0f),
                    juce::Justification::centred, true);
    }

    // The range text and point count above belong to the key column, so they are drawn before this
    // clip. Everything after it is confined to the lane, which lets the curve and lines be built
    // with points outside the view. The saved state restores the old clip on each return.
    juce::Graphics::ScopedSaveState clip (g);

    if (! g.reduceClipRegion (lane.toNearestInt()))
        return;

    // Beat lines, guides and the centre line
    const int first = (int) std::floor (juce::jmax (0.0, f.viewStart));
    // The last beat line is limited by the view and by the rounded span, and 1.0e6 bounds the cast
    // and the loop. With viewStart 2.5, shown 4 and span 16, the lines run from beat 2 to beat 7.
    const int last = (int) juce::jmin (juce::jmin (std::ceil (f.viewStart + f.shown), std::round (f.span)), 1.0e6);

    for (int j = first; j <= last; ++j)
    {
        g.setColour (argb (j % 4 == 0 ? 0xff27303f : 0xff171d27));
        fillColumn (g, f.beatToX (j), lane.getY(), lane.getBottom());
    }

    g.setColour (argb (0xff171d27));
    // Bipolar lanes get guides at 0.5 and -0.5 around a brighter zero line, the others at 0.75 and
    // 0.25 around 0.5.
    fillRow (g, yOf (bipolar ? 0.5f : 0.75f), lane.getX(), lane.getRight());
    fillRow (g, yOf (bipolar ? -0.5f : 0.25f), lane.getX(), lane.getRight());
    g.setColour (argb (bipolar ? 0xff2c384a : 0xff1d2431));
    fillRow (g, yOf (bipolar ? 0.0f : 0.5f), lane.getX(), lane.getRight());

    // Where the active track's notes start
    {
        const auto& notes = workingSong.tracks[f.track];
        // The stored count is clamped to the array size, so an out-of-range value cannot make the
        // loop read past the notes.
        const int n = juce::jlimit (0, maxNotesPerTrack, (int) notes.count);
        g.setColour (tc.withAlpha (0.22f));

        for (int i = 0; i < n; ++i)
        {
            if (notes.notes[i].mut != 0)
                continue;

            const float x = f.beatToX (notes.notes[i].start);

            // Each tick is 5 px tall and ends at the bottom border row, so it does not cover that
            // line.
            if (x >= lane.getX() && x <= lane.getRight())
                fillColumn (g, x, lane.getBottom() - 6.0f, lane.getBottom() - 1.0f);
        }
    }

    auto pointAt = [&] (int i)
    {
        return juce::Point<float> (f.beatToX (points.points[i].beat), yOf (points.points[i].value));
    };

    // Shared by the playhead dot and the dashed line of an empty lane, so both show the same
    // resting value.
    const float defaultValue = bipolar ? 0.0f : 0.85f;

    if (count > 0)
    {
        juce::Path line;
        // The first point's value is held from the left edge of the lane up to that point, and the
        // last point's value is held to the right edge in the same way.
        line.startNewSubPath (lane.getX(), yOf (points.points[0].value));
        line.lineTo (pointAt (0));

        for (int i = 0; i + 1 < count; ++i)
        {
            const auto& a = points.points[i];
            const auto& b = points.points[i + 1];
            const auto pa = pointAt (i);
            const auto pb = pointAt (i + 1);

            // Two points on the same beat form a vertical step and a curve near zero is straight,
            // so one line segment is enough for either.
            if (std::abs (b.beat - a.beat) >= 1.0e-5 && std::abs (a.curve) >= 1.0e-4f)
            {
                // About one piece per 3.5 px, between 10 and 40: a 70 px segment gets 20 and a 700
                // px one stops at 40. The limit is applied before the cast, so extreme zoom cannot
                // overflow the int.
                const int pieces = (int) juce::jlimit (10.0f, 40.0f, (pb.x - pa.x) / 3.5f);

                for (int k = 1; k <= pieces; ++k)
                {
                    const float t = (float) k / (float) pieces;
                    // x advances evenly with t and only the value is bent, so the curve stays a
                    // function of time.
                    line.lineTo (pa.x + (pb.x - pa.x) * t, yOf (curvedInterpolate (a.value, b.value, a.curve, t)));
                }
            }
            else
            {
                line.lineTo (pb);
            }
        }

        line.lineTo (lane.getRight(), yOf (points.points[count - 1].value));

        // A copy is closed down to the zero line for the fill, because the line itself must stay
        // open for the strokes. In a bipolar lane this fills above zero for positive values and
        // below it for negative ones.
        auto area = line;
        const float zeroY = yOf (0.0f);
        area.lineTo (lane.getRight(), zeroY);
        area.lineTo (lane.getX(), zeroY);
        area.closeSubPath();

        g.setColour (tc.withAlpha (0.22f));
        g.fillPath (area);

        // The dark 3 px stroke goes first and the coloured 1.8 px stroke over it, leaving a 0.6 px
        // dark edge on each side.
        const juce::PathStrokeType stroke3 (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::PathStrokeType stroke18 (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (argb (0xff070a0f).withAlpha (0.75f));
        g.strokePath (line, stroke3);
        g.setColour (tc.brighter (0.35f));
        g.strokePath (line, stroke18);

        // The segment under the pointer, or the one being bent
        const bool bending = dragMode == 13;
        // During a bend the handle follows the dragged segment, so it does not jump when the
        // pointer passes over another one.
        const int segment = bending ? laneDragSegment : laneHoverSegment;

        // Segment i joins points i and i + 1, so both must exist. A negative index means no
        // segment, and this also drops an index left over from a longer lane.
        if (segment >= 0 && segment + 1 < count)
        {
            const auto& a = points.points[segment];
            const auto& b = points.points[segment + 1];

            if (std::abs (b.beat - a.beat) > 1.0e-4)
            {
                // The middle beat and the curve at t = 0.5 are the same place on the drawn line,
                // so the handle sits on it however far it is bent.
                const juce::Point<float> centre (f.beatToX ((a.beat + b.beat) * 0.5),
                                                 yOf (curvedInterpolate (a.value, b.value, a.curve, 0.5f)));
                const float r = bending ? 5.2f : 4.2f;
                g.setColour (argb (0xff10141c));
                g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 1.2f), 2.0f * (r + 1.2f)).withCentre (centre));
                g.setColour (argb (0xffffc966));
                g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
                g.setColour (argb (0xff10141c));
                g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 1.2f);
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const auto p = pointAt (i);

            // The 8 px margin is the radius of the highlight disc, so a point just outside the
            // lane still shows the part that reaches in.
            if (p.x < lane.getX() - 8.0f || p.x > lane.getRight() + 8.0f)
                continue;

            const bool dragged = dragMode == 12 && i == laneDragPoint;
            const bool hovered = i == laneHoverPoint;
            float radius = 4.0f;

            // Dragged and hovered points share the halo and the larger radius, but the drag colour
            // wins when both apply.
            if (dragged || hovered)
            {
                g.setColour (tc.withAlpha (0.35f));
                rollpaint::fillEllipseTight (g, juce::Rectangle<float> (16.0f, 16.0f).withCentre (p));
                g.setColour (dragged ? argb (0xffffcf6e) : tc.brighter (0.4f));
                radius = 5.0f;
            }
            else
            {
                g.setColour (argb (0xfff2f6fc));
            }

            const auto dot = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (p);
            rollpaint::fillEllipseTight (g, dot);
            g.setColour (argb (0xff0b0f15));
            rollpaint::drawEllipseTight (g, dot, 1.5f);
        }

        // The value badge while a point is dragged or a segment bent
        juce::String badge;
        float anchorX = 0.0f, valueY = 0.0f;

        if (dragMode == 12 && laneDragPoint >= 0 && laneDragPoint < count)
        {
            const auto p = pointAt (laneDragPoint);
            badge = laneValueText (points.points[laneDragPoint].value);
            anchorX = p.x + 10.0f;
            valueY = p.y;
        }
        else if (bending && laneDragSegment >= 0 && laneDragSegment + 1 < count)
        {
            const auto& a = points.points[laneDragSegment];
            const auto& b = points.points[laneDragSegment + 1];
            badge = bendBadgeText (a.curve);
            anchorX = f.beatToX ((a.beat + b.beat) * 0.5) + 10.0f;
            valueY = yOf (curvedInterpolate (a.value, b.value, a.curve, 0.5f));
        }

        if (badge.isNotEmpty())
        {
            // The width is estimated from the character count, not measured: 4 characters give
            // 37.2 and are raised to 44, while 10 give 78.
            const float w = juce::jmax (44.0f, 6.8f * (float) badge.length() + 10.0f);
            const float x = clampLow (lane.getX() + 4.0f, lane.getRight() - w - 4.0f, anchorX);
            // The badge prefers to sit 18 px above the value. The 19 at the bottom is its 16 px
            // height plus a 3 px margin.
            const float y = clampLow (lane.getY() + 3.0f, lane.getBottom() - 19.0f, valueY - 18.0f);
            const juce::Rectangle<float> box (x, y, w, 16.0f);
            g.setColour (argb (0xe610151e));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (tc.withAlpha ((juce::uint8) 0xd9));
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            g.drawText (badge, box, juce::Justification::centred, true);
        }
    }

    if (f.playheadShown)
    {
        const float x = f.beatToX (f.playhead);
        g.setColour (argb (0x66e8f4f5));
        fillColumn (g, x, lane.getY(), lane.getBottom());
        g.setColour (juce::Colours::white);
        // The dot takes its height from automationValueAt at the playhead beat, not from the
        // nearest point.
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f)
                           .withCentre ({ x, yOf (automationValueAt (points, f.playhead, defaultValue)) }));
    }

    if (count == 0)
    {
        const float y = yOf (defaultValue);
        juce::Path straight;
        straight.startNewSubPath (lane.getX(), y);
        straight.lineTo (lane.getRight(), y);

        juce::Path dashed;
        const float dashes[] = { 5.0f, 4.0f };
        // createDashedStroke returns the outline of the dashes, already widened, so the result is
        // filled and not stroked.
        juce::PathStrokeType (1.25f).createDashedStroke (dashed, straight, dashes, 2);
        g.setColour (tc.withAlpha (0.38f));
        g.fillPath (dashed);

        auto hint = lane.reduced (8.0f, 3.0f);
        // The hint keeps the lower 48 percent of the padded lane: of 100 px, the top 52 are cut
        // away.
        hint = hint.withTrimmedTop (hint.getHeight() * 0.52f);
        g.setColour (argb (0xff5d6b80));
        g.setFont (juce::Font (9.5f, juce::Font::plain));
        // The bullets are written as UTF-8 bytes, which juce::String must be told about through
        // CharPointer_UTF8.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("Click to add automation point  \xe2\x80\xa2  Drag line to bend arc"
                                                          "  \xe2\x80\xa2  Drag top border to resize")),
                    hint, juce::Justification::centredLeft, true);
    }
}

void TarvikPianoRoll::paintCollapsedLane (juce::Graphics& g, const PaintFrame& f) const
{
    const auto lane = f.lane;
    const int mode = getLaneMode();
    const auto& track = workingSong.tracks[f.track];
    const int modePoints = lanePointCount (getAutomationLane (track, mode));
    int total = 0;

    // The total covers all automation lanes, not only the current mode, so the text and its colour
    // can tell of points in lanes that are not selected.
    for (int l = 0; l < numAutomationLanes; ++l)
        total += lanePointCount (getAutomationLane (track, l));

    // Hover takes precedence, then grey for a track without any points, then the track colour.
    g.setColour (laneHover ? argb (0xffb6c6dc) : (total == 0 ? argb (0xff7c8ba2) : f.colour.withAlpha (0.9f)));
    g.setFont (juce::Font (10.2f, total > 0 ? juce::Font::bold : juce::Font::plain));
    g.drawText (collapsedLaneText (mode, modePoints, total), lane.reduced (8.0f, 0.0f),
                juce::Justification::centredLeft, true);
}
