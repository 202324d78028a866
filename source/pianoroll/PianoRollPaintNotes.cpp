// The notes of the piano roll with their marks and labels, the pitch curves
// and their connectors, the bind arcs and the breath marks.

#include "pianoroll/PianoRollPaintFrame.h"
#include "pianoroll/PianoRollPaintText.h"

#include <cmath>

namespace
{
    using rollpaint::argb;

    /** Each colour channel c moved toward white: 255 - (255 - c) * keep. */
    juce::Colour towardWhite (juce::Colour c, float keep) noexcept
    {
        // A keep of 1 leaves the channel as it is and 0 gives white. With 0.78125, a value of 100
        // becomes 255 - 155 * 0.78125, rounded to 134. Alpha is passed through unchanged.
        auto channel = [keep] (juce::uint8 v)
        {
            return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f - (255.0f - (float) v) * keep));
        };

        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }

    juce::PathStrokeType roundStroke (float width)
    {
        // Curved joints keep the many short pieces of sampled waves and pitch curves from showing
        // mitred spikes at their corners.
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    /** A cubic between two points with both control points at the middle x. */
    juce::Path middleCubic (juce::Point<float> from, juce::Point<float> to)
    {
        // Each control point shares the y of its own end, so the curve leaves and arrives level,
        // in line with the notes it joins.
        const float mx = (from.x + to.x) * 0.5f;
        juce::Path p;
        p.startNewSubPath (from);
        p.cubicTo (mx, from.y, mx, to.y, to.x, to.y);
        return p;
    }

    int noteCount (const TrackNotes& track) noexcept
    {
        // All loops in this file take their limit from here, so a bad stored count cannot index
        // outside the note array.
        return juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    }

    float parameterOrZero (float value) noexcept
    {
        // A NaN or infinite parameter counts as zero, so it cannot spread into the glide test or
        // the vibrato depth.
        return std::isfinite (value) ? value : 0.0f;
    }
}

//==============================================================================
void TarvikPianoRoll::drawTrackNotes (juce::Graphics& g, int track, bool active) const
{
    // Builds a frame of its own for callers that have none. Inside a full paint, pass the shared
    // frame to the other overload so the values are not computed again.
    drawTrackNotes (g, makePaintFrame(), track, active);
}

// Draws each note completely before the next, so later notes cover earlier ones: connector, body,
// outline, then the mute line or the marks, and last the label. Inactive tracks get only a dim
// body, outline, mute line and label.
void TarvikPianoRoll::drawTrackNotes (juce::Graphics& g, const PaintFrame& f, int track, bool active) const
{
    const int t = juce::jlimit (0, numTracks - 1, track);
    const auto& notes = workingSong.tracks[t];
    const int count = noteCount (notes);
    const auto& plan = processor.getSyllablePlan (t);
    const auto grid = f.grid;
    const auto tc = trackColour (t);
    const float speedGlide = parameterOrZero (processor.getTrackParameterValue (t, TrackParam::speedGlide));
    const float flutter = parameterOrZero (processor.getTrackParameterValue (t, TrackParam::jitterFlutter));
    // Pixels per unit of psl: one row, or 0.6 of a row while fold rows are shown. With 20 px rows,
    // a psl of 2 moves the slide by 40 or 24 px.
    const float slideUnit = f.rowHeight * (f.foldRowsShown ? 0.6f : 1.0f);
    const auto labelFont = juce::Font (10.0f, juce::Font::bold);

    for (int i = 0; i < count; ++i)
    {
        const auto& note = notes.notes[i];
        const auto q = noteRect (note);

        // Skipping the note here also skips the connector leading into it, since that is drawn as
        // part of the later note.
        if (q.isEmpty() || q.getRight() < grid.getX() || q.getX() > grid.getRight())
            continue;

        const bool muted = note.mut != 0;

        // Glide connector from the nearest earlier sounding note
        if (active && ! f.curvesShown && i >= 1 && ! muted)
        {
            // Muted notes are stepped over, so with note 1 muted, note 2 can connect back to note
            // 0. When curves are shown, paintPitchCurves draws the connectors and this block stays
            // out of the way.
            int n = i - 1;

            while (n >= 0 && notes.notes[n].mut != 0)
                --n;

            if (n >= 0)
            {
                const auto& before = notes.notes[n];
                // The gap is in beats and becomes negative when the notes overlap.
                const double gap = note.start - (before.start + before.len);
                const auto p = noteRect (before);

                if (notesConnect (gap, before.lnk != 0) && connectorIsGlide (speedGlide, note, before.midi)
                    && ! p.isEmpty())
                {
                    g.setColour (argb (0xfff6d7ab).withAlpha (0.68f));
                    // When the earlier note overlaps this one, its right edge lies beyond this
                    // start. Taking the smaller x keeps the connector from running backwards.
                    rollpaint::strokePathTight (g, middleCubic ({ juce::jmin (p.getRight(), q.getX()), p.getCentreY() },
                                               { q.getX(), q.getCentreY() }),
                                  roundStroke (1.45f));
                }
            }
        }

        const bool isSelected = active && selected[i];
        const bool erasing = active && tool == Tool::Erase && i == hoverNote;
        const bool curved = active && f.curvesShown;

        // The order of the tests decides: a muted note stays at 0.28 even when selected, and a
        // selected one ignores the dimming of the pitch curve tool. With curves shown the bodies
        // are more transparent, so the curves stand out.
        float alpha;

        if (! active)
            alpha = muted ? 0.12f : 0.28f;
        else if (muted)
            alpha = 0.28f;
        else if (isSelected)
            alpha = curved ? 0.88f : 1.0f;
        else if (tool == Tool::PitchCurve)
            alpha = 0.62f;
        else
            alpha = curved ? 0.78f : 0.9f;

        // The erase colour replaces the selection tint, while the outline below tests selection
        // first. A selected note under the eraser is therefore red with a white outline.
        const auto fill = erasing ? argb (0xffd94e4e) : (isSelected ? towardWhite (tc, 0.78125f) : tc);
        g.setColour (fill.withAlpha (alpha));
        rollpaint::fillRoundedRectangleTight (g, q, 3.0f);

        if (isSelected)
        {
            g.setColour (juce::Colours::white);
            rollpaint::outlineRoundedRectangle (g, q, 3.0f, 2.0f);
        }
        else if (erasing)
        {
            g.setColour (argb (0xffffb3b3));
            rollpaint::outlineRoundedRectangle (g, q, 3.0f, 1.2f);
        }
        else if (! active)
        {
            g.setColour (tc.withAlpha ((juce::uint8) 0x73));
            rollpaint::outlineRoundedRectangle (g, q, 3.0f, 0.8f);
        }
        else
        {
            // Continuation syllables are told apart by the outline alone; their fill is that of
            // any other note.
            g.setColour (isContinuationSyllable (note) ? argb (0xff9fd8d2) : towardWhite (tc, 0.6896551f));
            rollpaint::outlineRoundedRectangle (g, q, 3.0f, 1.2f);
        }

        // A muted note gets the diagonal line in place of the vibrato, slide and split marks.
        if (muted)
        {
            g.setColour (argb (0x8ccfd6e2));
            rollpaint::drawLineTight (g, q.getX() + 2.0f, q.getBottom() - 2.0f, q.getRight() - 2.0f, q.getY() + 2.0f, 1.2f);
        }
        else if (active)
        {
            const float middle = q.getCentreY();
            const float m = vibratoMarkDepth (note.vib, flutter);

            // Shallow vibrato and notes too small to show a readable wave are left without the
            // mark.
            if (m > 0.35f && q.getWidth() >= 26.0f && q.getHeight() >= 8.0f)
            {
                const float start = q.getX() + 0.22f * q.getWidth();
                // The depth grows with m but stops at 26 percent of the note height, so the wave
                // stays inside the body. At 20 px height, m = 4 gives 1.6 px and m = 20 is cut
                // from 5.6 to 5.2 px.
                const float depth = juce::jmin (0.25f * m + 0.6f, 0.26f * q.getHeight());
                auto waveY = [&] (float x) { return middle + std::sin ((x - start) * 0.42f) * depth; };

                // Only the steps over the grid: a long note zoomed in would have millions.
                const float last = juce::jmin (q.getRight() - 3.0f, grid.getRight() + 3.0f);
                // Counts the whole 2.5 px steps left of the grid. With the grid at x = 48 and
                // start at -157, the distance is 200 px, so 80 steps are skipped and drawing
                // begins at x = 45. Skipping whole steps keeps the samples at the same places
                // along the note while scrolling.
                const float skipped = std::ceil (juce::jmax (0.0f, grid.getX() - 3.0f - (start + 2.0f)) / 2.5f);
                float x = start + 2.0f + skipped * 2.5f;

                juce::Path wave;

                if (skipped > 0.0f)
                    wave.startNewSubPath (x, waveY (x));
                else
                    wave.startNewSubPath (start, middle);

                // x is recomputed from the step number, so rounding errors do not add up. The
                // limit of 4096 steps ends the loop even where x is so large that adding 2.5 no
                // longer changes the float.
                for (int step = 0; x <= last && step < 4096; x = start + 2.0f + (skipped + (float) ++step) * 2.5f)
                    wave.lineTo (x, waveY (x));

                g.setColour (argb (0x6b0b0f14));
                rollpaint::strokePathTight (g, wave, roundStroke (1.1f));
            }

            if (note.psl != 0 && q.getWidth() >= 14.0f)
            {
                const float s = q.getX() + 0.3f * q.getWidth();
                const float e = q.getRight() - 1.5f;
                // y grows downward, so a positive psl bends the slide up and a negative one bends
                // it down.
                const float endY = middle - (float) note.psl * slideUnit;
                juce::Path slide;
                slide.startNewSubPath (s, middle);
                slide.cubicTo (s + 0.55f * (e - s), middle, s + 0.7f * (e - s), endY, e, endY);
                g.setColour (argb (0xf2ffd68a));
                rollpaint::strokePathTight (g, slide, roundStroke (1.8f));
            }

            // The split line shows only when it is more than 0.025 beats from both ends: for a
            // note from beat 1 to 2, between 1.025 and 1.975.
            if (tool == Tool::Split && i == hoverNote && splitHoverBeat > note.start + 0.025
                && splitHoverBeat < note.start + note.len - 0.025)
            {
                const float x = f.beatToX (splitHoverBeat);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf2));
                rollpaint::drawLineTight (g, x, q.getY() - 1.0f, x, q.getBottom() + 1.0f, 1.8f);
            }
        }

        // Label
        if (! active && q.getWidth() < 14.0f)
            continue;

        const auto text = noteLabelText (note, plan);

        if (text.isEmpty())
            continue;

        if (active && noteLabelAbove (curved, q.getWidth()))
        {
            // Laid out once for both the shadow and the text: hundreds of tags
            // per paint would only churn JUCE's small text cache.
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (labelFont, text, 0.0f, 0.0f);
            const int n = glyphs.getNumGlyphs();
            // The text was laid out from x = 0, so the right edge of the last glyph is its width.
            // An empty layout has no last glyph and counts as zero.
            const float textWidth = n > 0 ? glyphs.getGlyph (n - 1).getRight() : 0.0f;
            const float w = juce::jmax (textWidth + 8.0f, q.getWidth() + 12.0f);
            // The tag sits 12.5 px above the note but at least 1 px below the grid top, so in the
            // topmost row it slides down over the note itself.
            const juce::Rectangle<float> box (q.getX() + 1.0f, juce::jmax (q.getY() - 12.5f, grid.getY() + 1.0f), w, 12.0f);
            glyphs.justifyGlyphs (0, n, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                  juce::Justification::centredLeft);
            g.setColour (argb (0xd0090d14));
            glyphs.draw (g, juce::AffineTransform::translation (1.0f, 1.0f));
            g.setColour (isSelected ? juce::Colours::white : argb (0xffe4edf8));
            glyphs.draw (g);
        }
        else
        {
            g.setColour (active ? argb (0xff0e1217) : argb (0x8cd8dee9));
            // The font follows the row height within 9 to 13: a 14 px note gets about 10.9. The
            // text area is kept from going negative on notes narrower than 6 px.
            rollpaint::drawTextDirect (g, text, juce::Font (juce::jlimit (9.0f, 13.0f, 0.78f * q.getHeight()), juce::Font::bold),
                                       { q.getX() + 3.0f, q.getY(), juce::jmax (0.0f, q.getWidth() - 6.0f), q.getHeight() },
                                       juce::Justification::centredLeft, true);
        }
    }
}

//==============================================================================
void TarvikPianoRoll::paintPitchCurves (juce::Graphics& g, const PaintFrame& f) const
{
    // Walks the notes in index order and carries the end of the previous curve along, so each
    // connector is drawn together with the later note, before that note's own curve.
    const auto& notes = workingSong.tracks[f.track];
    const int count = noteCount (notes);
    const auto grid = f.grid;
    const bool pen = tool == Tool::PitchCurve;
    // Pixels per unit of curve value, reduced to 0.65 of a row while fold rows are shown.
    const float u = f.rowHeight * (f.foldRowsShown ? 0.65f : 1.0f);
    const float speedGlide = parameterOrZero (processor.getTrackParameterValue (f.track, TrackParam::speedGlide));
    const float reachLeft = grid.getX() - 24.0f;
    const float reachRight = grid.getRight() + 24.0f;
    // A connector spans at most 2.25 beats of gap; curves further off cannot reach the view.
    const float computeLeft = reachLeft - (float) (2.5 * f.pixelsPerBeat);

    // State of the note before. The other previous values may be read only while hasPrevious is
    // true.
    bool hasPrevious = false;
    bool previousLinked = false;
    int previousMidi = 0;
    double previousEnd = -10.0;
    juce::Point<float> previousPoint;

    for (int k = 0; k < count; ++k)
    {
        const auto& note = notes.notes[k];
        const auto q = noteRect (note);

        if (note.mut != 0 || q.isEmpty())
        {
            // A muted note or one without a rectangle breaks the chain, so the next note gets no
            // connector.
            hasPrevious = false;
            continue;
        }

        // Filled only when the note is reachable. The update at the end of the loop tests the same
        // flag before it reads the last point.
        juce::Point<float> points[pitchCurvePoints];
        const float startX = f.beatToX (note.start);
        const float endX = f.beatToX (note.start + note.len);
        // A note just past the right edge still receives a connector from a shown one.
        const bool reachable = endX >= computeLeft
                               && (startX <= reachRight || (hasPrevious && previousPoint.x <= reachRight));

        if (reachable)
        {
            float c[pitchCurvePoints];
            computeNotePitchCurve (notes, k, notes.autoPitch, c);

            for (int l = 0; l < pitchCurvePoints; ++l)
            {
                // Dividing by the number of points minus one puts the first point on the note's
                // start and the last exactly on its end.
                const double beat = note.start + note.len * l / (double) (pitchCurvePoints - 1);
                // A non-finite value falls back to the row centre, which keeps NaN coordinates out
                // of the paths.
                const float value = std::isfinite (c[l]) ? c[l] : 0.0f;
                points[l] = { f.beatToX (beat), q.getCentreY() - u * value };
            }

            if (hasPrevious)
            {
                const double gap = note.start - previousEnd;

                // The notes must connect in time, and the span between the two curve ends must
                // touch the view with its 24 px margin.
                if (notesConnect (gap, previousLinked) && previousPoint.x <= reachRight && points[0].x >= reachLeft)
                {
                    // A connector that counts as a glide is warm and slightly thicker. Any other
                    // is pale blue, and a linked one is a little stronger unless the pen is
                    // active.
                    if (connectorIsGlide (speedGlide, note, previousMidi))
                    {
                        g.setColour (argb (0xfff6d7ab).withAlpha (pen ? 0.8f : 0.62f));
                        rollpaint::strokePathTight (g, middleCubic (previousPoint, points[0]), roundStroke (1.45f));
                    }
                    else
                    {
                        g.setColour (argb (0xffd8ecff).withAlpha (pen ? 0.56f : (previousLinked ? 0.36f : 0.28f)));
                        rollpaint::strokePathTight (g, middleCubic (previousPoint, points[0]), roundStroke (1.15f));
                    }
                }
            }

            // Narrower than reachable: a note left of the view may have been computed only because
            // its end point is needed for the next connector.
            const bool visible = points[pitchCurvePoints - 1].x >= reachLeft && points[0].x <= reachRight;

            if (visible)
            {
                // A stored curve is drawn in gold with a dot at its start, an automatic one in
                // near white.
                const bool stored = note.hasPitchCurve != 0;

                if (pen)
                {
                    // With the pen active, a faint line marks the row centre, the height of a zero
                    // curve value.
                    g.setColour (juce::Colours::white.withAlpha (0.24f));
                    rollpaint::drawLineTight (g, q.getX() + 1.0f, q.getCentreY(), q.getRight() - 1.0f, q.getCentreY(), 0.8f);
                }

                // Points closer than a pixel to the last one kept add joints,
                // not shape: on short notes most of the 24 would.
                juce::Path curve;
                curve.startNewSubPath (points[0]);
                auto kept = points[0];

                for (int l = 1; l < pitchCurvePoints; ++l)
                {
                    // The distance is compared squared to avoid a root. The last point is exempt,
                    // so the curve ends exactly where the next connector begins.
                    if (l < pitchCurvePoints - 1 && kept.getDistanceSquaredFrom (points[l]) < 0.75f * 0.75f)
                        continue;

                    curve.lineTo (points[l]);
                    kept = points[l];
                }

                // The dark stroke lies under the coloured one and is wider, which keeps the curve
                // readable on a bright note.
                g.setColour (argb (0xff070a0f).withAlpha (pen ? 0.78f : 0.58f));
                rollpaint::strokePathTight (g, curve, roundStroke (stored ? 3.2f : 2.6f));

                if (stored)
                {
                    g.setColour (argb (0xffffcf6e).withAlpha (0.98f));
                    rollpaint::strokePathTight (g, curve, roundStroke (1.95f));
                    g.setColour (argb (0xffffd98a));
                    rollpaint::fillEllipseTight (g, juce::Rectangle<float> (4.4f, 4.4f).withCentre (points[0]));
                }
                else
                {
                    g.setColour (argb (0xfff2f9ff).withAlpha (pen ? 0.96f : 0.84f));
                    rollpaint::strokePathTight (g, curve, roundStroke (pen ? 1.8f : 1.45f));
                }
            }
        }

        hasPrevious = true;
        previousLinked = note.lnk != 0;
        previousMidi = note.midi;
        previousEnd = note.start + note.len;
        // An unreachable note has no computed curve, so its end at the row centre is used. The
        // height does not matter, because such a note is too far left to connect or fails the
        // reachRight test.
        previousPoint = reachable ? points[pitchCurvePoints - 1] : juce::Point<float> (endX, q.getCentreY());
    }
}

//==============================================================================
void TarvikPianoRoll::paintBindArcsAndBreaths (juce::Graphics& g, const PaintFrame& f) const
{
    const auto& notes = workingSong.tracks[f.track];
    const int count = noteCount (notes);
    const auto grid = f.grid;

    // The array lives on the stack and its capacity is passed along. Each run holds the indices of
    // its first and last note, both included.
    BindArcRun runs[maxNotesPerTrack];
    const int runCount = collectBindArcRuns (notes.notes, count, runs, maxNotesPerTrack);
    const auto arcColour = f.colour.brighter (0.35f).withAlpha (0.72f);

    for (int r = 0; r < runCount; ++r)
    {
        const auto first = noteRect (notes.notes[runs[r].first]);
        const auto last = noteRect (notes.notes[runs[r].last]);

        // The whole run is dropped when either end has no rectangle or when it lies entirely
        // beside the grid. A run that only crosses the view is kept.
        if (first.isEmpty() || last.isEmpty() || last.getRight() < grid.getX() || first.getX() > grid.getRight())
            continue;

        // The highest note of the run sets the height, so the arc clears a middle note that rises
        // above both ends.
        float top = first.getY();

        for (int i = runs[r].first; i <= runs[r].last; ++i)
            if (const auto q = noteRect (notes.notes[i]); ! q.isEmpty())
                top = juce::jmin (top, q.getY());

        // Near the top of the grid the arc is held 9 px below the edge, which leaves room for its
        // bow.
        const float y = juce::jmax (top - 12.5f, grid.getY() + 9.0f);
        const float x1 = first.getX() + 3.0f;
        const float x2 = last.getRight() - 3.0f;
        // The height is 5.5 percent of the width, from 5 to 11 px: 150 px gives 8.25, 40 px is
        // raised to 5 and 400 px is cut to 11. These are control points, so the drawn bow reaches
        // three quarters of that.
        const float h = juce::jlimit (5.0f, 11.0f, 0.055f * (x2 - x1));
        const float peak = juce::jmax (y - h, grid.getY() + 2.0f);

        juce::Path arc;
        arc.startNewSubPath (x1, y);
        arc.cubicTo (x1 + 0.25f * (x2 - x1), peak, x1 + 0.75f * (x2 - x1), peak, x2, y);
        g.setColour (arcColour);
        rollpaint::strokePathTight (g, arc, roundStroke (1.45f));
        rollpaint::fillEllipseTight (g, juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ x1, y }));
        rollpaint::fillEllipseTight (g, juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ x2, y }));
    }

    // Set once for all breath marks, as nothing in the loop changes the colour.
    g.setColour (argb (0xff9fd8d2).withAlpha (0.85f));
    const juce::Font breathFont (11.0f, juce::Font::bold);

    for (int i = 0; i < count; ++i)
    {
        const auto& note = notes.notes[i];

        // A muted note shows no breath mark even when brt is set.
        if (note.mut != 0 || note.brt == 0)
            continue;

        const auto q = noteRect (note);

        if (q.isEmpty() || q.getRight() < grid.getX() || q.getX() > grid.getRight())
            continue;

        // The comma stands 3 px after the end of the note and slightly above its top. In the
        // topmost row the inner limit keeps it from rising further out of the grid.
        rollpaint::drawTextDirect (g, ",", breathFont,
                                   { q.getRight() + 3.0f, juce::jmax (q.getY() - 9.0f, grid.getY() + 2.0f) - 4.0f, 8.0f, 14.0f },
                                   juce::Justification::centredLeft, false);
    }
}
