#pragma once

// The values one paint of the piano roll computes once and shares between its
// steps, and the small drawing helpers of the painting files. Only those
// files include this.

#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

struct TarvikPianoRoll::PaintFrame
{
    juce::Rectangle<float> header, grid, strip, lane;
    int rows = 0;
    float rowHeight = 0.0f;
    double span = 4.0;
    double shown = 4.0;
    double pixelsPerBeat = 0.0;
    int tracks = 1;
    int track = 0;               // the drawn active track
    juce::Colour colour;         // its colour
    int voiceLowest = 0;
    int voiceHighest = 0;
    bool curvesShown = false;
    bool foldRowsShown = false;
    double playhead = -1.0;
    bool playheadShown = false;
    double regionEnd = 8.0;      // R: the shown end of the L-R region
    bool loopOn = false;         // L-R region and loop both on

    float beatToX (double beat) const noexcept
    {
        return (float) (48.0 + (beat - viewStart) * pixelsPerBeat);
    }

    double viewStart = 0.0;
};

namespace rollpaint
{
    inline juce::Colour argb (juce::uint32 value) noexcept { return juce::Colour (value); }

    /** A 1 px column at the integer part of x. */
    inline void fillColumn (juce::Graphics& g, float x, float top, float bottom)
    {
        if (bottom > top)
            g.drawVerticalLine ((int) std::floor (x), top, bottom);
    }

    /** A 1 px row at the integer part of y. */
    inline void fillRow (juce::Graphics& g, float y, float left, float right)
    {
        if (right > left)
            g.drawHorizontalLine ((int) std::floor (y), left, right);
    }

    // JUCE's software renderer builds the edge table of a path over the whole
    // clip, so a small shape in a large clip costs as much as a tall one. The
    // many small shapes of the roll go through a clip cut down to their bounds.

    /** Fills a path under a clip reduced to its bounds. */
    inline void fillPathTight (juce::Graphics& g, const juce::Path& path)
    {
        const auto area = path.getBounds().getSmallestIntegerContainer().expanded (1);
        juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (area))
            g.fillPath (path);
    }

    inline void strokePathTight (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
    {
        juce::Path outline;
        stroke.createStrokedPath (outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        fillPathTight (g, outline);
    }

    inline void fillRoundedRectangleTight (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        fillPathTight (g, p);
    }

    inline void fillEllipseTight (juce::Graphics& g, juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addEllipse (r);
        fillPathTight (g, p);
    }

    inline void drawEllipseTight (juce::Graphics& g, juce::Rectangle<float> r, float width)
    {
        juce::Path p;
        p.addEllipse (r);
        strokePathTight (g, p, juce::PathStrokeType (width));
    }

    inline void drawLineTight (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
    {
        juce::Path p;
        p.addLineSegment ({ x1, y1, x2, y2 }, width);
        fillPathTight (g, p);
    }

    /** Graphics::drawText without its shared cache of laid-out texts, which
        hundreds of note labels per paint would only churn. */
    inline void drawTextDirect (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                juce::Rectangle<float> area, juce::Justification justification, bool ellipsis)
    {
        if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;

        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), ellipsis);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification);
        glyphs.draw (g);
    }

    /** The outline of a rounded rectangle, centred on its edge, filled as a ring:
        the pixels of a stroke for a fraction of its cost, which matters with
        hundreds of notes on screen. */
    inline void outlineRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> r, float corner, float width)
    {
        if (r.isEmpty() || width <= 0.0f)
            return;

        const float half = width * 0.5f;
        juce::Path ring;
        ring.addRoundedRectangle (r.expanded (half), corner + half);

        if (const auto inner = r.reduced (half); ! inner.isEmpty())
            ring.addRoundedRectangle (inner, juce::jmax (0.0f, corner - half));

        ring.setUsingNonZeroWinding (false);
        fillPathTight (g, ring);
    }
}
