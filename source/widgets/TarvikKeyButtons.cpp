/*
 * Paints three kinds of key as vector graphics: transport caps with a status LED, flat tool tiles
 * and a small EQ cap. Each setter stores one value and may ask for a repaint; paintButton then
 * rebuilds the whole picture from those fields, the hover and press flags and the current size.
 * The two cap classes let TarvikDialLookAndFeel draw the cap when it is the look and feel in
 * force, and fall back to flat rectangles otherwise. Glyph helpers take a centre and a unit
 * length, so shapes grow with the key while stroke widths and similar details stay in fixed
 * pixels.
 */
#include "widgets/TarvikKeyButtons.h"

#include "widgets/ColourMath.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

namespace
{
    // White at alpha 0x18, about 9 percent, shared by the transport and EQ caps; the tool tiles
    // have hover colours of their own.
    const juce::Colour hoverTint (0x18ffffff);

    juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        juce::Path p;
        p.addTriangle (x1, y1, x2, y2, x3, y3);
        return p;
    }

    // Joins the points in the order given. Closing the path gives the first corner a rounded join
    // like the others instead of two loose line ends.
    void strokeClosed (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : points)
        {
            // The first point has to open the sub-path, because a lineTo on an empty juce::Path
            // starts from 0, 0 and would add a stray edge.
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void dot (juce::Graphics& g, float cx, float cy, float diameter)
    {
        g.fillEllipse (cx - 0.5f * diameter, cy - 0.5f * diameter, diameter, diameter);
    }

    // Draws the glyph of one kind around the centre (x, y), where b is a little more than half its
    // height. It uses the colour already set on g except for kind 3, and draws nothing for a kind
    // outside 0 to 4.
    void drawTransportGlyph (juce::Graphics& g, int kind, bool playing, bool recordLit, float x, float y, float b)
    {
        switch (kind)
        {
            case 0:
                if (playing)
                {
                    // The 2.2 px minimum takes over below b = 4. The bars' left edges are 0.9 * b
                    // apart, so at b = 3 they start 2.7 px apart and a gap of 0.5 px remains.
                    const float w = juce::jmax (0.55f * b, 2.2f);
                    g.fillRoundedRectangle (x - 0.72f * b, y - 0.85f * b, w, 1.7f * b, 0.8f);
                    g.fillRoundedRectangle (x + 0.18f * b, y - 0.85f * b, w, 1.7f * b, 0.8f);
                }
                else
                {
                    g.fillPath (triangle (x - 0.65f * b, y - 0.9f * b, x + 0.88f * b, y, x - 0.65f * b, y + 0.9f * b));
                }
                break;

            case 1:
                g.fillRoundedRectangle (x - 0.78f * b, y - 0.78f * b, 1.56f * b, 1.56f * b, 1.0f);
                break;

            case 2:
                // The bar keeps at least 2 px once 0.38 * b falls below that, at b of about 5.3,
                // so it doesn't fade out on small keys.
                g.fillRoundedRectangle (x - 0.88f * b, y - 0.85f * b, juce::jmax (0.38f * b, 2.0f), 1.7f * b, 0.8f);
                g.fillPath (triangle (x + 0.85f * b, y - 0.88f * b, x - 0.35f * b, y, x + 0.85f * b, y + 0.88f * b));
                break;

            case 3:
                // Replaces the colour set by the caller, so this disc stays red, only duller, when
                // it is not lit.
                g.setColour (juce::Colour (recordLit ? 0xffd9302a : 0xffa83834));
                g.fillEllipse (x - 0.86f * b, y - 0.86f * b, 1.72f * b, 1.72f * b);
                break;

            case 4:
            {
                const float rx = 1.15f * b, ry = 0.7f * b;
                // Measures angles as addCentredArc does, clockwise from the top in radians, so it
                // returns the exact point where an arc of the same radii ends. Angle 0 gives (x, y
                // - ry).
                const auto arcEnd = [&] (float angle)
                {
                    return juce::Point<float> (x + rx * std::sin (angle), y - ry * std::cos (angle));
                };

                juce::Path arcs;
                // The second arc is the first one turned by about half a circle: -2.55 + 3.14 =
                // 0.59 and -0.35 + 3.14 = 2.79. Both start a new sub-path, otherwise a straight
                // line would connect them.
                arcs.addCentredArc (x, y, rx, ry, 0.0f, -2.55f, -0.35f, true);
                arcs.addCentredArc (x, y, rx, ry, 0.0f, 0.58f, 2.78f, true);
                g.strokePath (arcs, juce::PathStrokeType (1.85f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

                // The arrowheads sit on the arcs' end angles, so -0.35 and 2.78 must change
                // together with the arcs above. The second triangle has the first one's offsets
                // with the signs reversed, which is the same half turn. The offsets are pixels and
                // don't scale with b.
                const auto a = arcEnd (-0.35f);
                g.fillPath (triangle (a.x + 2.6f, a.y + 2.4f, a.x - 3.4f, a.y + 0.5f, a.x + 1.1f, a.y - 3.4f));
                const auto c = arcEnd (2.78f);
                g.fillPath (triangle (c.x - 2.6f, c.y - 2.4f, c.x + 3.4f, c.y - 0.5f, c.x - 1.1f, c.y + 3.4f));
                break;
            }

            default:
                break;
        }
    }

    // Draws one tool's icon in the current colour of g. Path points stay within 0.96 * u of the
    // centre on both axes, so the icon fills a square of nearly 2 * u; strokes and dots add fixed
    // pixels to that. An unknown tool draws nothing.
    void drawToolIcon (juce::Graphics& g, int tool, float x, float y, float u)
    {
        switch (tool)
        {
            case 0:
            {
                juce::Path p;
                p.startNewSubPath (x - 0.55f * u, y - 0.95f * u);
                p.lineTo (x - 0.55f * u, y + 0.72f * u);
                p.lineTo (x - 0.08f * u, y + 0.32f * u);
                p.lineTo (x + 0.25f * u, y + 0.95f * u);
                p.lineTo (x + 0.52f * u, y + 0.82f * u);
                p.lineTo (x + 0.18f * u, y + 0.2f * u);
                p.lineTo (x + 0.75f * u, y + 0.16f * u);
                p.closeSubPath();
                g.fillPath (p);
                break;
            }

            case 1:
                strokeClosed (g, { { x - 0.82f * u, y + 0.82f * u }, { x - 0.72f * u, y + 0.32f * u },
                                   { x + 0.42f * u, y - 0.82f * u }, { x + 0.82f * u, y - 0.42f * u },
                                   { x - 0.32f * u, y + 0.72f * u } }, 1.35f);
                // Runs parallel to the short upper-right edge, 0.24 * u further in on both axes,
                // and so marks off the end of the shape.
                line (g, x + 0.18f * u, y - 0.58f * u, x + 0.58f * u, y - 0.18f * u, 1.3f);
                break;

            case 2:
                strokeClosed (g, { { x - 0.85f * u, y + 0.35f * u }, { x - 0.05f * u, y - 0.65f * u },
                                   { x + 0.85f * u, y - 0.15f * u }, { x + 0.05f * u, y + 0.85f * u } }, 1.4f);
                line (g, x - 0.42f * u, y - 0.12f * u, x + 0.42f * u, y + 0.35f * u, 1.25f);
                break;

            case 3:
                strokeClosed (g, { { x - 0.82f * u, y + 0.18f * u }, { x + 0.18f * u, y - 0.82f * u },
                                   { x + 0.82f * u, y - 0.18f * u }, { x - 0.18f * u, y + 0.82f * u } }, 1.35f);
                dot (g, x, y, 3.0f);
                break;

            case 4:
            {
                const float lr = 0.56f * u;
                // The ring is moved up and left to leave room for the handle at the lower right.
                const float lx = x - 0.18f * u, ly = y - 0.18f * u;
                g.drawEllipse (lx - lr, ly - lr, 2.0f * lr, 2.0f * lr, 1.5f);
                // 0.68 * lr on both axes is about 0.96 * lr from the centre, so the handle starts
                // at the ring's rim and doesn't run into the plus sign inside.
                line (g, lx + 0.68f * lr, ly + 0.68f * lr, x + 0.86f * u, y + 0.86f * u, 2.0f);
                const float arm = 0.48f * lr;
                line (g, lx - arm, ly, lx + arm, ly, 1.15f);
                line (g, lx, ly - arm, lx, ly + arm, 1.15f);
                break;
            }

            case 5:
            {
                juce::Path p;
                // Four upright bars of different heights, then a slanted side piece and a broad
                // block below. The bars reach into the block on purpose: the first ends at -0.04 *
                // u while the block starts at -0.18 * u, so no seam shows.
                p.addRoundedRectangle (x - 0.42f * u, y - 0.86f * u, 0.22f * u, 0.82f * u, 1.1f);
                p.addRoundedRectangle (x - 0.14f * u, y - 0.96f * u, 0.22f * u, 0.92f * u, 1.1f);
                p.addRoundedRectangle (x + 0.14f * u, y - 0.88f * u, 0.22f * u, 0.84f * u, 1.1f);
                p.addRoundedRectangle (x + 0.41f * u, y - 0.64f * u, 0.2f * u, 0.66f * u, 1.0f);
                p.startNewSubPath (x - 0.46f * u, y + 0.02f * u);
                p.lineTo (x - 0.86f * u, y - 0.28f * u);
                p.lineTo (x - 0.95f * u, y - 0.08f * u);
                p.lineTo (x - 0.48f * u, y + 0.45f * u);
                p.closeSubPath();
                p.addRoundedRectangle (x - 0.46f * u, y - 0.18f * u, 1.07f * u, 0.98f * u, 2.2f);
                // With the even-odd rule the overlaps of bars and block would be left as holes;
                // non-zero winding fills them as one silhouette.
                p.setUsingNonZeroWinding (true);
                g.fillPath (p);
                break;
            }

            case 6:
            {
                juce::Path p;
                p.startNewSubPath (x - 0.88f * u, y + 0.62f * u);
                p.cubicTo (x - 0.35f * u, y - 0.95f * u, x + 0.25f * u, y + 0.95f * u, x + 0.88f * u, y - 0.55f * u);
                g.strokePath (p, juce::PathStrokeType (1.65f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                dot (g, x - 0.28f * u, y - 0.16f * u, 3.6f);
                dot (g, x + 0.82f * u, y - 0.52f * u, 3.6f);
                break;
            }

            default:
                break;
        }
    }
}

//==============================================================================
TarvikTransportButton::TarvikTransportButton (int k) : juce::Button ({}), kind (k) {}

// The value is stored for every kind, but only kind 0 shows it, as a lit LED and the pause bars.
void TarvikTransportButton::setPlaying (bool shouldShowPlaying)
{
    playing = shouldShowPlaying;
    repaint();
}

// Shown by kinds 3 and 4 only; the other kinds store it without a change in their picture.
void TarvikTransportButton::setActive (bool shouldShowActive)
{
    active = shouldShowActive;
    repaint();
}

void TarvikTransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float m = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float t = juce::jmax (0.0f, (float) getHeight() - 1.0f);
    // The inner cap keeps 2 px clear on each side: at width 40, m is 39 and o is 36, so it spans 2
    // to 38. The clamps keep sizes from going negative on a tiny key.
    const float o = juce::jmax (0.0f, m - 3.0f);
    const float u = juce::jmax (0.0f, t - 3.0f);

    // Each flag asks for a different kind, so at most one is true and the order of the colour
    // chains below doesn't matter.
    const bool playLit = kind == 0 && playing;
    const bool recordLit = kind == 3 && active;
    const bool loopLit = kind == 4 && active;
    const bool lit = playLit || recordLit || loopLit;

    const juce::Rectangle<float> face (0.5f, 0.5f, m, t);

    // The cast gives null under another look and feel; the flat cap drawn then shows neither hover
    // nor press.
    if (auto* laf = dynamic_cast<TarvikDialLookAndFeel*> (&getLookAndFeel()))
    {
        laf->drawKeycap (g, face, down, highlighted ? hoverTint : juce::Colours::transparentBlack, false);
    }
    else
    {
        g.setColour (juce::Colour (0xff15191d));
        g.fillRoundedRectangle (face, 3.0f);
        g.setColour (juce::Colour (0xffe0dcd0));
        g.fillRoundedRectangle (2.0f, 2.0f, o, u, 2.0f);
    }

    const float cx = o / 2.0f + 2.0f;
    // Keys with an LED move their glyph down 2.4 px to clear it. At 40 x 30, o is 36, u is 26, b
    // is 6.5 and cy is 17.4, so the play triangle starts at about 11.6, below the LED's lower edge
    // at 8.6.
    const float b = juce::jmin (o, u) / 4.0f;
    const bool hasLed = kind == 0 || kind == 3 || kind == 4;
    const float cy = u / 2.0f + 2.0f + (hasLed ? 2.4f : 0.0f);

    if (hasLed)
    {
        const auto ledColour = juce::Colour (playLit ? 0xff4ee872 : recordLit ? 0xfff04842 : loopLit ? 0xff40d4cf : 0xff585e62);
        const float ly = 6.3f, lr = 2.3f;

        if (lit)
        {
            // The halo shares the LED's centre (2.0 + 4.3 = 6.3) and is drawn first so that the
            // LED covers its middle.
            g.setColour (ledColour.withAlpha (0.45f));
            g.fillEllipse (cx - 4.3f, 2.0f, 8.6f, 8.6f);
        }

        g.setColour (ledColour);
        g.fillEllipse (cx - lr, ly - lr, 2.0f * lr, 2.0f * lr);

        if (lit)
        {
            g.setColour (juce::Colour (0xbbffffff));
            g.fillEllipse (cx - 1.035f, 5.035f, 1.495f, 1.495f);
        }

        // The rim comes last to keep a crisp edge over the fill and the highlight.
        g.setColour (juce::Colour (0xff1d2125));
        g.drawEllipse (cx - lr, ly - lr, 2.0f * lr, 2.0f * lr, 0.75f);
    }

    g.setColour (juce::Colour (recordLit ? 0xffc92e2a : playLit ? 0xff165e2e : loopLit ? 0xff145c5a : 0xff1d2125));
    drawTransportGlyph (g, kind, playing, recordLit, cx, cy, b);
}

//==============================================================================
TarvikToolButton::TarvikToolButton (int t) : juce::Button ({}), tool (t)
{
    // Buttons want keyboard focus by default; without this a click could make the tile itself the
    // receiver of key presses.
    setWantsKeyboardFocus (false);
}

void TarvikToolButton::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void TarvikToolButton::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

void TarvikToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                    juce::jmax (0.0f, (float) getHeight() - 1.0f));

    // Selection wins over press and press over hover, so a selected tile looks the same under the
    // mouse. The resting colour has alpha 0 and leaves the background visible.
    g.setColour (selected ? accentColour.withAlpha (0.24f)
                 : down ? juce::Colour (0xff262e3c)
                 : highlighted ? juce::Colour (0xff222936)
                 : juce::Colour (0x001c212b));
    g.fillRoundedRectangle (r, 3.0f);

    if (selected || highlighted)
    {
        g.setColour (selected ? accentColour.withAlpha (0.85f) : juce::Colour (0xff364154));
        g.drawRoundedRectangle (r, 3.0f, selected ? 1.15f : 0.85f);
    }

    g.setColour (selected ? colourmath::brighter (accentColour, 0.45f)
                 : highlighted ? juce::Colours::white
                 : juce::Colour (0xffc4ccd9));
    // The unit is 0.3 of the shorter side: a 29 x 29 tile gives r a side of 28, so u is 8.4 and
    // the centre is 14.5.
    drawToolIcon (g, tool, r.getWidth() / 2.0f + 0.5f, r.getHeight() / 2.0f + 0.5f,
                  0.3f * juce::jmin (r.getWidth(), r.getHeight()));
}

//==============================================================================
TarvikEqButton::TarvikEqButton() : juce::Button ({}) {}

void TarvikEqButton::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;

    lit = shouldBeLit;
    repaint();
}

void TarvikEqButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> r (0.3f, 0.3f, juce::jmax (0.0f, (float) getWidth() - 0.6f),
                                    juce::jmax (0.0f, (float) getHeight() - 0.6f));
    // A lit key stays down after the mouse is released, so lit and pressed share one cap position.
    const bool pressed = down || lit;

    if (auto* laf = dynamic_cast<TarvikDialLookAndFeel*> (&getLookAndFeel()))
    {
        // The green tint replaces the hover tint, so hovering over a lit key changes nothing.
        const auto tint = lit ? juce::Colour (0x244ce072) : highlighted ? hoverTint : juce::Colours::transparentBlack;
        laf->drawKeycap (g, r, pressed, tint, true);
    }
    else
    {
        g.setColour (juce::Colour (0xff0e1114));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colour (0xff8a8c88));
        g.fillRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, r.getWidth() - 2.4f), juce::jmax (0.0f, r.getHeight() - 2.4f), 2.0f);
    }

    g.setColour (juce::Colour (0xff121518));
    g.setFont (widgetFont (10.5f, true));
    // The caption drops 0.6 px with the pressed cap; this also happens on the flat fallback.
    g.drawText ("EQ", r.translated (0.0f, pressed ? 0.6f : 0.0f), juce::Justification::centred, false);
}
