// The piano roll's paint: background, corner, beat ruler, rows and keys, grid
// lines, then the notes, curves and marks (PianoRollPaintNotes.cpp), the
// overlays, the lyric strip and the expression lane (PianoRollPaintLane.cpp).
// Everything is drawn from the working song and the fields on every paint;
// nothing is cached and nothing changes.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/PianoRollPaintFrame.h"
#include "pianoroll/PianoRollPaintText.h"

#include <cmath>

namespace
{
    constexpr float keyWidth = pianoRollGeometry::keyColumnWidth;

    using rollpaint::argb;
    using rollpaint::fillColumn;
    using rollpaint::fillRow;

    juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
    juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

    juce::Rectangle<int> clipArea (juce::Rectangle<float> r) noexcept
    {
        return r.toNearestInt();
    }

    /** Whole beats from max(0, floor(start)) to last inclusive. */
    template <typename Fn>
    void forEachBeat (double viewStart, double last, Fn&& fn)
    {
        const int first = (int) std::floor (juce::jmax (0.0, viewStart));
        const int end = (int) juce::jmin (last, 1.0e6);

        for (int j = first; j <= end; ++j)
            fn (j);
    }
}

//==============================================================================
TarvikPianoRoll::PaintFrame TarvikPianoRoll::makePaintFrame() const
{
    PaintFrame f;
    f.header = headerRect();
    f.grid = gridRect();
    f.strip = lyricStripRect();
    f.lane = laneRect();
    f.rows = visibleRowCount();
    f.rowHeight = f.grid.getHeight() / (float) juce::jmax (1, f.rows);
    f.span = patternSpan();
    f.shown = shownBeats();
    f.pixelsPerBeat = pixelsPerBeat();
    f.viewStart = viewStartBeat;
    f.tracks = juce::jlimit (1, numTracks, processor.getEnabledTrackCount());
    f.track = juce::jlimit (0, f.tracks - 1, activeTrack);
    f.colour = trackColour (f.track);
    getVoiceRange (f.track, f.voiceLowest, f.voiceHighest);
    f.curvesShown = pitchCurvesShown (workingSong.tracks[f.track], tool == Tool::PitchCurve);
    f.foldRowsShown = isFoldRowMode();
    f.playhead = readPlayheadBeat();
    f.playheadShown = std::isfinite (f.playhead) && f.playhead >= viewStartBeat
                      && f.playhead <= viewStartBeat + f.shown;
    f.regionEnd = workingSong.regEnd > workingSong.regStart + 0.1
                    ? workingSong.regEnd
                    : juce::jmin (workingSong.regStart + 8.0, f.span);
    f.loopOn = workingSong.regEn != 0 && workingSong.loopEnabled != 0;
    return f;
}

void TarvikPianoRoll::paint (juce::Graphics& g)
{
    const auto f = makePaintFrame();

    g.fillAll (argb (0xff12161d));
    paintCorner (g);
    paintRuler (g, f);
    paintRowsAndKeys (g, f);

    {
        juce::Graphics::ScopedSaveState clip (g);

        if (g.reduceClipRegion (clipArea (f.grid)))
        {
            paintGridLines (g, f);

            for (int t = 0; t < f.tracks; ++t)
                if (t != f.track)
                    drawTrackNotes (g, f, t, false);

            drawTrackNotes (g, f, f.track, true);

            if (f.curvesShown && workingSong.tracks[f.track].count > 0)
                paintPitchCurves (g, f);

            paintBindArcsAndBreaths (g, f);
            paintOverlays (g, f);
        }
    }

    paintLyricStrip (g, f);
    paintExprLane (g, f);

    g.setColour (argb (0xff2d3543));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
void TarvikPianoRoll::paintCorner (juce::Graphics& g) const
{
    const juce::Rectangle<float> box (0.0f, 0.0f, keyWidth, pianoRollGeometry::rulerHeight);
    g.setColour (argb (0xff171c25));
    g.fillRect (box);

    g.setColour (argb (hoverPitch >= 0 ? 0xff9fd8d2 : 0xff78849a));
    g.setFont (boldFont (9.0f));
    g.drawText (rollCornerText (hoverPitch, hoverBeat, foldMode), box.reduced (2.0f, 0.0f),
                juce::Justification::centred, true);
}

void TarvikPianoRoll::paintRuler (juce::Graphics& g, const PaintFrame& f) const
{
    const auto header = f.header;
    juce::Graphics::ScopedSaveState clip (g);

    if (! g.reduceClipRegion (clipArea (header)))
        return;

    g.setColour (argb (0xff141922));
    g.fillRect (header);

    const auto lower = header.withTrimmedTop (header.getHeight() * 0.48f);
    g.setColour (argb (0xff0f131b));
    g.fillRect (lower);

    if (f.loopOn)
    {
        const float x1 = f.beatToX (workingSong.regStart);
        const float width = juce::jmax (4.0f, f.beatToX (f.regionEnd) - x1);
        const juce::Rectangle<float> band (x1, lower.getY(), width, lower.getHeight());

        g.setColour (argb (0xffe3964a).withAlpha (0.38f));
        g.fillRect (band);
        g.setColour (argb (0xfff0aa5c).withAlpha (0.95f));
        g.fillRect (band.withHeight (juce::jmin (1.0f, band.getHeight())));
        g.setColour (argb (0xffe3964a).withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (band.getX(), band.getBottom() - 2.0f, band.getWidth(), 1.0f)
                        .getIntersection (band));
    }

    const int roundSpan = (int) std::lround (f.span);
    const float halfHeight = header.getHeight() * 0.5f;
    const bool beatTexts = f.pixelsPerBeat >= 28.0;
    const auto barFont = boldFont (9.5f);
    const auto beatFont = plainFont (8.0f);

    forEachBeat (f.viewStart, juce::jmin (std::ceil (f.viewStart + f.shown), std::ceil (f.span)), [&] (int j)
    {
        const float x = f.beatToX (j);
        const bool bar = j % 4 == 0;

        g.setColour (argb (bar ? 0xff4c576b : 0xff2a3240));
        fillColumn (g, x, bar ? header.getY() + 1.0f : lower.getY() + 4.0f, header.getBottom());

        if (j >= roundSpan)
            return;

        if (bar)
        {
            g.setColour (argb (0xffbcc6d6));
            g.setFont (barFont);
            g.drawText (juce::String (j / 4 + 1), juce::Rectangle<float> (x + 3.0f, header.getY(), 26.0f, halfHeight),
                        juce::Justification::centredLeft, true);
        }
        else if (beatTexts)
        {
            g.setColour (argb (0xff6c788e));
            g.setFont (beatFont);
            g.drawText (juce::String (j / 4 + 1) + "." + juce::String (j % 4 + 1),
                        juce::Rectangle<float> (x + 2.0f, header.getY(), 26.0f, halfHeight),
                        juce::Justification::centredLeft, true);
        }
    });

    // The locator handles: L points right, R points left.
    const float reachLeft = header.getX() - 4.0f;
    const float reachRight = header.getRight() + 4.0f;
    const auto fill = argb (f.loopOn ? 0xffe8eef6 : 0xff3c4557);
    const auto outline = argb (f.loopOn ? 0xffffffff : 0xff667288);
    const auto letter = argb (f.loopOn ? 0xff12161f : 0xffb8c2d4);

    auto drawHandle = [&] (juce::Rectangle<float> r, bool pointsRight)
    {
        if (r.getX() < reachLeft || r.getRight() > reachRight)
            return;

        juce::Path p;
        const float l = r.getX(), t = r.getY(), rt = r.getRight(), b = r.getBottom(), m = r.getCentreY();

        if (pointsRight)
        {
            p.startNewSubPath (l, t);
            p.lineTo (rt - 4.5f, t);
            p.lineTo (rt, m);
            p.lineTo (rt - 4.5f, b);
            p.lineTo (l, b);
        }
        else
        {
            p.startNewSubPath (rt, t);
            p.lineTo (l + 4.5f, t);
            p.lineTo (l, m);
            p.lineTo (l + 4.5f, b);
            p.lineTo (rt, b);
        }

        p.closeSubPath();
        g.setColour (fill);
        g.fillPath (p);
        g.setColour (outline);
        g.strokePath (p, juce::PathStrokeType (0.9f));
        g.setColour (letter);
        g.setFont (boldFont (8.5f));
        g.drawText (pointsRight ? "L" : "R", pointsRight ? r.withTrimmedRight (3.15f) : r.withTrimmedLeft (3.15f),
                    juce::Justification::centred, false);
    };

    drawHandle (regionStartHandleRect(), true);
    drawHandle (regionEndHandleRect(), false);

    if (f.playheadShown)
    {
        const float x = f.beatToX (f.playhead);
        const float top = header.getY();
        juce::Path triangle;
        triangle.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 8.0f);
        g.setColour (argb (0xffe8f4f5));
        g.fillPath (triangle);
    }
}

//==============================================================================
void TarvikPianoRoll::paintRowsAndKeys (juce::Graphics& g, const PaintFrame& f) const
{
    const bool scaleMode = isScaleRowMode();
    const float h = f.rowHeight;
    const auto grid = f.grid;
    const auto tc = f.colour;
    const int root = workingSong.scRoot;
    const bool hasScale = workingSong.scType != 0;

    for (int r = 0; r < f.rows; ++r)
    {
        const int pitch = rowToPitch (r);
        const int pc = ((pitch % 12) + 12) % 12;
        const bool black = isBlackKey (pc);
        const bool tonic = hasScale && pc == root;
        const bool highlighted = pitch == hoverPitch || pitch == previewPitch;
        const float y = grid.getY() + (float) r * h;

        // Row background across the grid
        juce::Colour row;

        if (scaleMode)
            row = tonic ? argb (black ? 0xff172330 : 0xff233346).interpolatedWith (tc, 0.36f)
                        : argb (black ? 0xff0e1218 : 0xff1b2230).interpolatedWith (tc, 0.06f);
        else
        {
            row = argb (black ? 0xff0e1218 : (pc == 0 ? 0xff232b3a : 0xff191f2a));

            if (tonic)
                row = row.interpolatedWith (tc, 0.3f);
        }

        if (highlighted)
            row = row.brighter (0.14f);

        g.setColour (row);
        g.fillRect (juce::Rectangle<float> (grid.getX(), y, grid.getWidth(), h));

        if (tonic)
        {
            g.setColour (tc.withAlpha (0.38f));
            fillRow (g, y, grid.getX(), grid.getRight());
        }

        g.setColour (tonic ? tc.withAlpha (0.42f) : argb (pc == 0 ? 0xff313c4e : 0xff1f2632));
        fillRow (g, y + h - 1.0f, grid.getX(), grid.getRight());

        // Key
        const juce::Rectangle<float> key (0.0f, y, keyWidth, h);
        const auto plainKey = argb (black ? 0xff232a36 : 0xffd5dde8);

        if (tonic || highlighted)
        {
            auto base = plainKey;

            if (tonic)
                base = scaleMode ? tc.interpolatedWith (argb (0xff18222e), 0.1f)
                                 : tc.interpolatedWith (plainKey, 0.25f);

            if (highlighted)
                base = tc.interpolatedWith (base, 0.42f);

            const auto area = key.reduced (0.0f, 0.5f);
            g.setGradientFill (juce::ColourGradient (base.brighter (0.08f), area.getX(), 0.0f,
                                                     base.darker (0.1f), area.getRight(), 0.0f, false));
            g.fillRect (area);
        }
        else if (black)
        {
            const auto area = key.withTrimmedRight (1.0f).reduced (0.0f, 0.5f);
            g.setGradientFill (juce::ColourGradient (argb (scaleMode ? 0xff2c384a : 0xff272e3a), area.getX(), 0.0f,
                                                     argb (scaleMode ? 0xff1c2432 : 0xff151922), area.getRight(), 0.0f,
                                                     false));
            g.fillRoundedRectangle (area, 1.2f);
            g.setColour (argb (0x24ffffff));
            rollpaint::drawLineTight (g, area.getX() + 1.0f, area.getY() + 1.0f, area.getRight() - 1.5f, area.getY() + 1.0f, 1.0f);
            g.setColour (argb (0xff0b0e14));
            g.fillRect (juce::Rectangle<float> (area.getRight() - 1.0f, area.getY(), 1.0f, area.getHeight()));
        }
        else
        {
            const auto area = key.reduced (0.0f, 0.25f);
            g.setGradientFill (juce::ColourGradient (argb (0xffe0e6ef), area.getX(), 0.0f,
                                                     argb (0xffc2cbd8), area.getRight(), 0.0f, false));
            g.fillRect (area);
            g.setColour (argb (0x45ffffff));
            rollpaint::drawLineTight (g, area.getX(), area.getY() + 0.5f, area.getRight(), area.getY() + 0.5f, 1.0f);
            g.setColour (argb (pc == 0 ? 0xff6a768a : 0xff8c97aa));
            rollpaint::drawLineTight (g, area.getX(), area.getBottom() - 0.5f, area.getRight(), area.getBottom() - 0.5f, 1.0f);
        }

        g.setColour (argb (0xff0d1118));
        fillColumn (g, 47.0f, y, y + h);

        const float stripeHeight = juce::jmax (1.0f, h - 1.0f);

        if (scaleMode)
        {
            g.setColour (tonic ? juce::Colours::white.withAlpha (0.9f) : tc.withAlpha (0.78f));
            g.fillRect (juce::Rectangle<float> (0.5f, y + 0.5f, tonic ? 4.0f : 3.0f, stripeHeight));
        }

        if (pitch >= f.voiceLowest && pitch <= f.voiceHighest)
        {
            g.setColour (tc.withAlpha (0.85f));
            g.fillRect (juce::Rectangle<float> (44.5f, y + 0.5f, 3.0f, stripeHeight));
        }

        // Key label
        const auto labelBox = key.reduced (5.5f, 0.0f);
        const float largeHeight = juce::jlimit (7.8f, 11.2f, 0.72f * h);

        if (tonic)
        {
            g.setColour (argb (0xff0d1219));
            g.setFont (boldFont (largeHeight));
        }
        else if (h < 8.5f && pc != 0)
        {
            continue;
        }
        else if ((scaleMode || pc != 0) && ! foldMode)
        {
            g.setColour (argb (black ? 0xffa8b4c8 : 0xff2d3645));
            g.setFont (plainFont (juce::jlimit (7.8f, 10.0f, 0.64f * h)));
        }
        else
        {
            g.setColour (argb (black ? 0xffe8eef6 : 0xff0d1219));
            g.setFont (boldFont (largeHeight));
        }

        g.drawText (midiNoteName (pitch), labelBox, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void TarvikPianoRoll::paintGridLines (juce::Graphics& g, const PaintFrame& f) const
{
    const float top = f.grid.getY();
    const float bottom = f.grid.getBottom();
    const double viewEnd = f.viewStart + f.shown;

    if (const double a = fineGridStep (gridBeats(), f.pixelsPerBeat); a > 0.0)
    {
        g.setColour (argb (a >= 0.2 ? 0xff1b212b : 0xff181e28));
        const double first = std::floor (f.viewStart / a);
        const double last = juce::jmin (std::ceil (viewEnd / a), std::ceil (f.span / a));

        for (double k = first; k <= last; k += 1.0)
        {
            const double beat = k * a;

            if (beat > f.span + 1.0e-6)
                break;

            if (std::abs (beat - std::round (beat)) < 1.0e-4)
                continue;

            fillColumn (g, f.beatToX (beat), top, bottom);
        }
    }

    forEachBeat (f.viewStart, juce::jmin (std::ceil (viewEnd), std::round (f.span)), [&] (int j)
    {
        g.setColour (argb (j % 4 == 0 ? 0xff3c4657 : 0xff262e3a));
        fillColumn (g, f.beatToX (j), top, bottom);
    });

    g.setColour (workingSong.regEn != 0 ? argb (0xffe8eef6).withAlpha (0.45f)
                                        : argb (0xff9aa6b8).withAlpha (0.14f));
    fillColumn (g, f.beatToX (workingSong.regStart), top, bottom);
    fillColumn (g, f.beatToX (f.regionEnd), top, bottom);
}

//==============================================================================
void TarvikPianoRoll::paintOverlays (juce::Graphics& g, const PaintFrame& f) const
{
    const auto grid = f.grid;
    const auto tc = f.colour;

    if (tool == Tool::PitchCurve)
    {
        const float width = juce::jmin (428.0f, grid.getWidth() - 10.0f);

        if (width > 0.0f)
        {
            const juce::Rectangle<float> box (juce::jmax (grid.getX() + 4.0f, grid.getRight() - 434.0f),
                                              grid.getY() + 4.0f, width, 17.0f);
            g.setColour (argb (0xd810151e));
            g.fillRoundedRectangle (box, 3.5f);
            g.setColour (tc.withAlpha (0.65f));
            g.drawRoundedRectangle (box, 3.5f, 1.0f);
            g.setColour (argb (0xffdbe6f4));
            g.setFont (boldFont (9.5f));
            g.drawText ("PITCH PEN:  Drag = Draw  |  Shift = Smooth  |  Ctrl = Vibrato  |  Alt/Right-Click = Reset",
                        box.reduced (6.0f, 0.0f), juce::Justification::centred, true);
        }
    }

    if (fileDragOver)
    {
        g.setColour (tc.withAlpha (0.16f));
        g.fillRect (grid);
        g.setColour (tc.brighter (0.35f));
        g.drawRect (grid.reduced (2.0f), 2.0f);

        const auto box = juce::Rectangle<float> (270.0f, 40.0f).withCentre (grid.getCentre());
        g.setColour (argb (0xee121720));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (tc);
        g.drawRoundedRectangle (box, 6.0f, 1.5f);
        g.setColour (juce::Colours::white);
        g.setFont (boldFont (13.0f));
        g.drawText (dropOverlayText (f.track), box,
                    juce::Justification::centred, true);
    }

    if (dragMode == 4 || dragMode == 7)
    {
        auto box = juce::Rectangle<float> (marqueeStart, marqueeEnd);
        box.setSize (juce::jmax (1.0f, box.getWidth()), juce::jmax (1.0f, box.getHeight()));
        const auto colour = dragMode == 4 ? tc : argb (0xffe3964a);
        g.setColour (colour.withAlpha (0.18f));
        g.fillRect (box);
        g.setColour (colour.brighter (0.4f));
        g.drawRect (box, 1.3f);
    }

    if (dragMode == 3 && stretchActive)
    {
        const juce::Rectangle<float> box (grid.getCentreX() - 62.0f, grid.getY() + 6.0f, 124.0f, 20.0f);
        g.setColour (argb (0xff141820).withAlpha (0.92f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (argb (0xffe3964a));
        g.drawRoundedRectangle (box, 4.0f, 1.2f);
        g.setFont (boldFont (11.0f));
        g.drawText (stretchBadgeText (stretchFactor), box, juce::Justification::centred, true);
    }

    if (f.playheadShown)
    {
        g.setColour (argb (0xffe8f4f5).withAlpha (0.88f));
        fillColumn (g, f.beatToX (f.playhead), grid.getY(), grid.getBottom());
    }
}

//==============================================================================
void TarvikPianoRoll::paintLyricStrip (juce::Graphics& g, const PaintFrame& f) const
{
    const auto strip = f.strip;
    const float width = (float) getWidth();

    const juce::Rectangle<float> label (0.0f, strip.getY(), keyWidth, strip.getHeight());
    g.setColour (argb (0xff191f2a));
    g.fillRect (label);
    g.setColour (argb (0xff8ea0b8));
    g.setFont (boldFont (8.5f));
    g.drawText ("LYRICS", label, juce::Justification::centred, true);

    g.setColour (argb (0xff0e1218));
    g.fillRect (strip);

    if (strip.getHeight() > 0.0f)
    {
        g.setColour (argb (0xff273040));
        fillRow (g, strip.getY(), 0.0f, width);
        fillRow (g, strip.getBottom() - 1.0f, 0.0f, width);
    }

    juce::Graphics::ScopedSaveState clip (g);

    if (! g.reduceClipRegion (clipArea (strip)))
        return;

    const auto& track = workingSong.tracks[f.track];
    const auto& plan = processor.getSyllablePlan (f.track);
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    const auto font = plainFont (10.0f);
    const auto contFont = boldFont (10.0f);

    for (int j = 0; j < count; ++j)
    {
        const auto& note = track.notes[j];
        const float x = f.beatToX (note.start);
        const float w = juce::jmax ((float) (note.len * f.pixelsPerBeat) - 2.0f, 26.0f);

        if (x + w < strip.getX() || x > strip.getRight())
            continue;

        const bool continuation = isContinuationSyllable (note);
        const juce::Rectangle<float> tag (x, strip.getY() + 2.0f, w, juce::jmax (0.0f, strip.getHeight() - 4.0f));

        g.setColour (argb (continuation ? 0xff1c3036 : 0xff1a222d));
        rollpaint::fillRoundedRectangleTight (g, tag, 2.5f);

        if (selected[j])
        {
            g.setColour (juce::Colours::white);
            rollpaint::outlineRoundedRectangle (g, tag, 2.5f, 1.2f);
        }
        else
        {
            g.setColour (continuation ? argb (0xff76d7d2) : f.colour.withAlpha (0.58f));
            rollpaint::outlineRoundedRectangle (g, tag, 2.5f, 0.8f);
        }

        const auto text = lyricStripText (note, plan);

        if (text.isNotEmpty())
        {
            g.setColour (argb (continuation ? 0xffa8f0ec : 0xffdbe4f0));
            rollpaint::drawTextDirect (g, text, continuation ? contFont : font, tag.reduced (3.0f, 0.0f),
                                       juce::Justification::centredLeft, true);
        }
    }
}
