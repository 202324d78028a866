// The drawing helpers of the look-and-feel: keycaps (sliced once per size and
// state into the instance's cache), rack screws, module frames, recessed
// panels, LEDs and LCD screens.

#include "widgets/TarvikDialLookAndFeel.h"

#include "widgets/AreaResample.h"
#include "widgets/ColourMath.h"

namespace
{
    juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

    juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

    juce::Rectangle<float> circle (float cx, float cy, float r) { return { cx - r, cy - r, 2.0f * r, 2.0f * r }; }

    // The colours run from y0 to y1 whatever the size of area, and beyond those ends the end
    // colour continues. x only keeps both points on one vertical line.
    void fillVertical (juce::Graphics& g, juce::Colour from, float y0, juce::Colour to, float y1, float x,
                       juce::Rectangle<float> area)
    {
        g.setGradientFill (juce::ColourGradient (from, x, y0, to, x, y1, false));
        g.fillRect (area);
    }

    void fillHorizontal (juce::Graphics& g, juce::Colour from, float x0, juce::Colour to, float x1, float y,
                         juce::Rectangle<float> area)
    {
        g.setGradientFill (juce::ColourGradient (from, x0, y, to, x1, y, false));
        g.fillRect (area);
    }

    // The distance from centre to edge is the radius of the gradient; ellipse only says what is
    // filled.
    void fillRadial (juce::Graphics& g, juce::Colour inner, juce::Point<float> centre, juce::Colour outer,
                     juce::Point<float> edge, juce::Rectangle<float> ellipse)
    {
        g.setGradientFill (juce::ColourGradient (inner, centre, outer, edge, true));
        g.fillEllipse (ellipse);
    }

    /** One piece of the nine-slice table. */
    struct Slice
    {
        // destination is in pixels of the rendering, source in pixels of the keycap image.
        juce::Rectangle<int> destination, source;
    };
}

//==============================================================================
juce::Image TarvikDialLookAndFeel::renderKeycap (const juce::Image& source, int pw, int ph)
{
    juce::Image rendering (juce::Image::ARGB, pw, ph, true);
    const int sw = source.getWidth(), sh = source.getHeight();
    // Width and height are judged separately, and each picks its own set of positions within the
    // keycap image.
    const bool wide = sw >= 200, tall = sh >= 150;

    const int c = wide ? 28 : 11;
    // The columns adjoin without a gap: in a wide image 9 + 28 = 37 and 37 + 182 = 219, in a
    // narrow one 17 + 11 = 28 and 28 + 72 = 100. A change to one number has to keep this.
    const int L0 = wide ? 9 : 17, M0 = wide ? 37 : 28, Mw = wide ? 182 : 72, R0 = wide ? 219 : 100;
    const bool hasRight = R0 < (wide ? 247 : 111);
    // The height of the middle row is what the two corner rows leave over: a tall, wide image
    // gives 172 - 56 = 116, with the bottom row at 154.
    const int T0 = tall ? 10 : 15, span = tall ? 172 : 66, Mh = span - 2 * c, B0 = T0 + span - c;
    const bool hasBottom = B0 < (tall ? 182 : 81);

    // Corner size in the rendering: 22 % of the shorter side, kept within 6 to 14. For 100 x 60
    // that is 13.2, rounded to 13.
    const int d = juce::jlimit (6, 14, juce::roundToInt (0.22f * (float) juce::jmin (pw, ph)));
    // On small keys the corners share the space and the middle vanishes: with pw = 8, d is 6, but
    // dl and dr both become 4, leaving a middle column of width 0.
    const int dl = juce::jmin (d, pw / 2), dr = juce::jmax (pw - d, dl);
    const int dt = juce::jmin (d, ph / 2), db = juce::jmax (ph - d, dt);

    // Row by row from the top left. The loop below derives the column and the bottom row from the
    // index, so the order must stay.
    const Slice slices[] = {
        { { 0, 0, dl, dt },             { L0, T0, c, c } },
        { { dl, 0, dr - dl, dt },       { M0, T0, Mw, c } },
        { { dr, 0, pw - dr, dt },       { R0, T0, c, c } },
        { { 0, dt, dl, db - dt },       { L0, T0 + c, c, Mh } },
        { { dl, dt, dr - dl, db - dt }, { M0, T0 + c, Mw, Mh } },
        { { dr, dt, pw - dr, db - dt }, { R0, T0 + c, c, Mh } },
        { { 0, db, dl, ph - db },       { L0, B0, c, c } },
        { { dl, db, dr - dl, ph - db }, { M0, B0, Mw, c } },
        { { dr, db, pw - dr, ph - db }, { R0, B0, c, c } },
    };

    juce::Graphics rg (rendering);

    for (int i = 0; i < 9; ++i)
    {
        const auto& s = slices[i];
        const bool rightColumn = i % 3 == 2, bottomRow = i >= 6;

        if (s.destination.isEmpty() || s.source.isEmpty() || (rightColumn && ! hasRight) || (bottomRow && ! hasBottom))
            continue;

        // Each piece already has its final size, so it is placed without further scaling. Corners
        // keep their proportions as far as there is room, while edges and middle stretch.
        rg.drawImageAt (resampleArea (source, s.source, s.destination.getWidth(), s.destination.getHeight()),
                        s.destination.getX(), s.destination.getY());
    }

    return rendering;
}

void TarvikDialLookAndFeel::drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, bool down, juce::Colour tint,
                                        bool grey)
{
    const auto& image = grey ? (down ? keycapGreyDown : keycapGreyUp) : (down ? keycapCreamDown : keycapCreamUp);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (! image.isValid() || w <= 0.0f || h <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    // The light outline sits 0.8 lower and is drawn first, so the dark plate covers most of it and
    // it shows mainly along the lower edge.
    g.setColour (white (0x32));
    g.drawRoundedRectangle ({ x, y + 0.8f, w, h }, 3.2f, 0.9f);
    g.setColour (argb (0xff0c0f12));
    g.fillRoundedRectangle (area, 3.2f);

    const float iw = juce::jmax (0.0f, w - 2.4f), ih = juce::jmax (0.0f, h - 2.4f);
    // Rendered at twice the drawn size, which keeps detail on a display scaled by two: a key 42.4
    // wide leaves iw = 40 and gives pw = 80. The minimum of 8 keeps tiny keys from asking for an
    // empty image.
    const int pw = juce::jmax (8, juce::roundToInt (2.0f * iw));
    const int ph = juce::jmax (8, juce::roundToInt (2.0f * ih));

    const KeycapCacheEntry* entry = nullptr;

    // The images enter the key only through down and grey, so an entry holds good only as long as
    // the four keycap images stay the same.
    for (const auto& slot : keycapCache)
        if (slot.width == pw && slot.height == ph && slot.down == down && slot.grey == grey && slot.image.isValid())
        {
            entry = &slot;
            break;
        }

    if (entry == nullptr)
    {
        // The slots are filled in turn, and a hit does not change that order, so the entry
        // replaced is the one rendered longest ago, even if it was just used. The entry pointer is
        // therefore not kept beyond this call.
        auto& slot = keycapCache[(size_t) (keycapCacheNext % keycapCacheSize)];
        slot = { pw, ph, down, grey, renderKeycap (image, pw, ph) };
        keycapCacheNext = (keycapCacheNext + 1) % keycapCacheSize;
        entry = &slot;
    }

    drawSkinArea (g, entry->image, entry->image.getBounds(), { x + 1.2f, y + 1.2f, iw, ih });

    if (tint.getAlpha() > 0)
    {
        // The tint lies over the cap, 2 units inside area on each side, since iw - 1.6 equals w -
        // 4.
        g.setColour (tint);
        g.fillRoundedRectangle ({ x + 2.0f, y + 2.0f, juce::jmax (0.0f, iw - 1.6f), juce::jmax (0.0f, ih - 1.6f) }, 2.0f);
    }
}

//==============================================================================
void TarvikDialLookAndFeel::drawRackScrew (juce::Graphics& g, float cx, float cy, float r)
{
    if (r <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    if (rackScrew.isValid())
    {
        // The light disc lies 1.1 lower than the dark one drawn over it, which leaves a bright rim
        // below the screw.
        g.setColour (white (0x2c));
        g.fillEllipse (cx - r - 0.6f, cy - r + 0.5f, 2.0f * r + 1.2f, 2.0f * r + 1.2f);
        g.setColour (argb (0x78070a0d));
        g.fillEllipse (cx - r - 0.6f, cy - r - 0.6f, 2.0f * r + 1.2f, 2.0f * r + 1.2f);
        // The screw fills 0.922 of the image's side, so the image is drawn larger than 2r: for r =
        // 4.61 the side is 10.
        const float s = 2.0f * r / 0.922f;
        drawSkinArea (g, rackScrew, rackScrew.getBounds(), { cx - s / 2.0f, cy - s / 2.0f, s, s });
        return;
    }

    // From here on the screw is drawn by hand, for when there is no screw image.
    g.setColour (white (0x36));
    g.fillEllipse (cx - r - 1.0f, cy - r + 0.4f, 2.0f * r + 2.0f, 2.0f * r + 2.0f);
    g.setColour (argb (0x90070a0d));
    g.fillEllipse (cx - r - 1.0f, cy - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f);
    // The gradient starts up and left of the middle and has a radius of about 1.84r. The farthest
    // point of the rim is only about 1.71r away, so the full outer colour is not reached.
    fillRadial (g, argb (0xff8a939a), { cx - 0.45f * r, cy - 0.55f * r }, argb (0xff23282d),
                { cx + 0.75f * r, cy + 0.85f * r }, circle (cx, cy, r));
    g.setColour (argb (0xff12161a));
    g.drawEllipse (circle (cx, cy, r), 0.85f);

    // Half the extent of the cross along each axis: for r = 10 the dark lines run from about -4 to
    // +4. The light line follows the first diagonal only, 0.9 lower and slightly shorter, as the
    // lit edge of the slot.
    const float k = 0.4032f * r, k2 = 0.364f * r;
    g.setColour (argb (0xff0e1114));
    g.drawLine (cx - k, cy - k, cx + k, cy + k, 1.35f);
    g.drawLine (cx + k, cy - k, cx - k, cy + k, 1.35f);
    g.setColour (white (0x38));
    g.drawLine (cx - k2, cy - k2 + 0.9f, cx + k2, cy + k2 + 0.9f, 0.7f);
}

//==============================================================================
void TarvikDialLookAndFeel::drawModuleFrame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top,
                                             juce::Colour bottom, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;

    if (corner <= 0.5f)
        clip.addRectangle (area);
    else
        clip.addRoundedRectangle (area, corner);

    // Everything below is filled as plain rectangles, and this clip alone gives the frame its
    // rounded corners.
    g.reduceClipRegion (clip);

    // A channel of 100 becomes 108 at the upper edge and 92 at the lower one. The extra stop puts
    // 35 % of the change into the first 28 % of the height.
    juce::ColourGradient body (colourmath::brighter (top, 0.06f), x, y, colourmath::darker (bottom, 0.08f), x, y + h, false);
    body.addColour (0.28, top.interpolatedWith (bottom, 0.35f));
    g.setGradientFill (body);
    g.fillRect (area);

    if (grainTexture.isValid())
    {
        // The tile is anchored at the context's 0, 0 and not at the frame's corner, so the grain
        // runs on across frames drawn in the same context.
        g.setTiledImageFill (grainTexture, 0, 0, 1.0f);
        g.fillRect (area);
    }

    // The sheen fades out within its band; below it the fill would add nothing.
    const float sheen = juce::jmin (18.0f, 0.35f * h);
    // A frame 40 high has a sheen of 14 and fills 15; from a height of about 51 on, the sheen
    // stays at 18.
    fillVertical (g, white (0x1c), y, white (0), y + sheen, x, area.withHeight (juce::jmin (h, sheen + 1.0f)));

    g.setColour (white (0x3c));
    // Centred 0.75 inside the edge, the line of 1.2 reaches from 0.15 to 1.35 and is not cut by
    // the clip.
    g.drawLine (x + corner, y + 0.75f, x + w - corner, y + 0.75f, 1.2f);
    g.setColour (argb (0x6e090c0f));
    g.drawLine (x + corner, y + h - 0.75f, x + w - corner, y + h - 0.75f, 1.2f);
}

//==============================================================================
void TarvikDialLookAndFeel::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    // A light outline shifted down and a dark one shifted up make the panel look sunk in. The body
    // drawn over them hides their inner parts.
    g.setColour (white (0x40));
    g.drawRoundedRectangle ({ x, y + 1.0f, w, h }, corner, 1.1f);
    g.setColour (argb (0x80090c0f));
    g.drawRoundedRectangle ({ x, y - 0.6f, w, h }, corner, 1.0f);

    g.setGradientFill (juce::ColourGradient (argb (0xff091316), x, y, argb (0xff14252a), x, y + h, false));
    g.fillRoundedRectangle (area, corner);

    {
        // The inner state ends before the final outline, which would otherwise lose the part
        // outside this clip.
        juce::Graphics::ScopedSaveState inner (g);
        juce::Path clip;
        clip.addRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f),
                                  juce::jmax (1.0f, corner - 1.0f));
        g.reduceClipRegion (clip);

        // Both ends have the same colour and differ only in alpha, so the shadow fades without
        // changing its hue.
        fillVertical (g, argb (0xaa020608), y, argb (0x00020608), y + 6.5f, x, { x, y, w, 7.0f });
        fillHorizontal (g, argb (0x77020608), x, argb (0x00020608), x + 5.0f, y, { x, y, 5.5f, h });

        if (w > 2.0f)
        {
            g.setColour (argb (0x0c88fff0));

            // Cutting yy to a whole number keeps the lines sharp at a scale of 1: with y = 10.4
            // they lie at 12, 15, 18 and so on.
            for (float yy = y + 2.0f; yy < y + h - 1.0f; yy += 3.0f)
                g.fillRect (juce::Rectangle<float> (x + 1.0f, (float) (int) yy, w - 2.0f, 1.0f));
        }

        fillVertical (g, argb (0x14d8fff8), y + 1.0f, white (0), y + 0.45f * h, x,
                      { x + 1.5f, y + 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, 0.45f * h) });
    }

    g.setColour (argb (0xff181d21));
    g.drawRoundedRectangle (area, corner, 1.3f);
}

//==============================================================================
void TarvikDialLookAndFeel::drawLed (juce::Graphics& g, float cx, float cy, float r, bool lit, juce::Colour on,
                                     juce::Colour off)
{
    if (r <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    // This disc has a radius of r + 1.1 and its centre 0.6 lower, so about 0.8 of it shows below
    // the dark ring of r + 0.9.
    g.setColour (white (0x36));
    g.fillEllipse (cx - r - 1.1f, cy - r - 0.5f, 2.0f * r + 2.2f, 2.0f * r + 2.2f);
    g.setColour (argb (0xff161b1f));
    g.fillEllipse (circle (cx, cy, r + 0.9f));

    if (lit)
    {
        // The glow reaches 2.15r and is fully transparent there, so it has no visible edge. A lit
        // LED with r = 4 thus needs 8.6 of free space around its centre. It comes after the ring
        // and before the lens, so it tints only what lies around the lens.
        fillRadial (g, on.withAlpha ((juce::uint8) 0x66), { cx, cy }, on.withAlpha ((juce::uint8) 0),
                    { cx + 2.15f * r, cy }, circle (cx, cy, 2.15f * r));
        fillRadial (g, colourmath::brighter (on, 0.45f), { cx - 0.35f * r, cy - 0.35f * r },
                    colourmath::darker (on, 0.25f), { cx + 0.75f * r, cy + 0.75f * r }, circle (cx, cy, r));
        g.setColour (white (0xd8));
        g.fillEllipse (cx - 0.48f * r, cy - 0.54f * r, 0.62f * r, 0.62f * r);
    }
    else
    {
        // Unlit, the lens has no glow, a weaker highlight and a stronger fall to dark.
        fillRadial (g, colourmath::brighter (off, 0.18f), { cx - 0.35f * r, cy - 0.4f * r },
                    colourmath::darker (off, 0.45f), { cx + 0.75f * r, cy + 0.75f * r }, circle (cx, cy, r));
        g.setColour (white (0x34));
        g.fillEllipse (cx - 0.42f * r, cy - 0.48f * r, 0.5f * r, 0.5f * r);
    }

    g.setColour (argb (0xff0e1216));
    g.drawEllipse (circle (cx, cy, r), 0.75f);
}

//==============================================================================
void TarvikDialLookAndFeel::drawLcdScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);

    const float bezel = corner + 1.2f;
    g.setColour (white (0x44));
    g.drawRoundedRectangle ({ x, y + 1.1f, w, h }, bezel, 1.1f);
    g.setGradientFill (juce::ColourGradient (argb (0xff191f24), x, y, argb (0xff313940), x, y + h, false));
    g.fillRoundedRectangle (area, bezel);
    g.setColour (argb (0xff12161a));
    g.drawRoundedRectangle (area, bezel, 1.1f);

    // The glass lies 3.2 inside the bezel on each side. An area narrower or lower than 6.4 gives
    // an empty glass instead of a negative size.
    const juce::Rectangle<float> s (x + 3.2f, y + 3.2f, juce::jmax (0.0f, w - 6.4f), juce::jmax (0.0f, h - 6.4f));
    const float sx = s.getX(), sy = s.getY(), sw = s.getWidth(), sh = s.getHeight();

    juce::ColourGradient glass (argb (0xff82e2d2), sx, sy, argb (0xff4db09f), sx, sy + sh, false);
    glass.addColour (0.35, argb (0xff6ed0c0));
    g.setGradientFill (glass);
    g.fillRoundedRectangle (s, corner);

    {
        // As in drawPanel(), the clip holds the shadows and lines within the rounded glass and is
        // gone again before its outline is drawn.
        juce::Graphics::ScopedSaveState inner (g);
        juce::Path clip;
        clip.addRoundedRectangle (s, corner);
        g.reduceClipRegion (clip);

        fillVertical (g, argb (0x66061b17), sy, argb (0x00061b17), sy + 5.0f, sx, { sx, sy, sw, 5.5f });
        fillHorizontal (g, argb (0x48061b17), sx, argb (0x00061b17), sx + 4.5f, sy, { sx, sy, 5.0f, sh });

        if (sw > 0.0f)
        {
            g.setColour (argb (0x1008241e));

            // The step of 2.5 is cut to whole positions, so the gaps alternate: with sy = 10 the
            // lines lie at 11, 14, 16 and 19.
            for (float yy = sy + 1.5f; yy < sy + sh; yy += 2.5f)
                g.fillRect (juce::Rectangle<float> (sx, (float) (int) yy, sw, 1.0f));
        }
    }

    g.setColour (argb (0xff15302b));
    g.drawRoundedRectangle (s, corner, 1.0f);
}
