// Sliders by component ID: vertical faders and "fxmode" selector ladders,
// film-strip knobs with their tick rings, and the vector knob that stands in
// when no strip is there.

#include "widgets/TarvikDialLookAndFeel.h"

#include "widgets/WidgetFonts.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

    juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

    juce::Rectangle<float> circle (float cx, float cy, float r) { return { cx - r, cy - r, 2.0f * r, 2.0f * r }; }

    // Angles run clockwise from twelve o'clock, as JUCE's rotary sliders have them: 0 gives the
    // point straight above the centre and pi / 2 the one to its right. Hence sine goes with x, and
    // cosine is subtracted from y.
    juce::Point<float> polar (float cx, float cy, float r, float angle)
    {
        return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
    }

    void radialLine (juce::Graphics& g, float cx, float cy, float angle, float r0, float r1, float thickness)
    {
        g.drawLine ({ polar (cx, cy, r0, angle), polar (cx, cy, r1, angle) }, thickness);
    }

    /** What a knob's ID makes of it at its radius. */
    struct KnobKind
    {
        bool fxBlack, bipolar, big, silver;
    };

    // The order of the assignments matters, because each flag reads those set before it. A
    // "bipolar" knob with R 24 is big and not silver; with R 20 it is silver. fxBlack rules out
    // both, whatever the radius.
    KnobKind classify (const juce::String& id, float R)
    {
        KnobKind k {};
        k.fxBlack = id == "fxBlack" || id == "fxBlackBipolar";
        k.bipolar = id == "bipolar" || id == "formant" || id == "fxBlackBipolar";
        k.big = id == "machine" || id == "voice" || (k.bipolar && ! k.fxBlack && R >= 24.0f);
        k.silver = ! k.fxBlack && ! k.big && (id == "retroSilver" || id == "width" || id == "pan" || R < 24.0f);
        return k;
    }

    // The width is later a divisor for the frame count, so a zero width must be refused here.
    bool usable (const juce::Image& image) { return image.isValid() && image.getWidth() > 0; }

    /** How a slider cap is shaded: a dropped shadow, a vertical body, a sheen line, an outline. */
    struct CapShading
    {
        juce::Colour shadow;
        float shadowDrop;
        juce::ColourGradient body;
        juce::Colour sheen;
        float sheenDrop, sheenThickness;
        juce::Colour outline;
    };

    // Paint order is shadow, body, sheen, outline. Each must come after the one it overlaps, and
    // the shadow shows only where its drop carries it past the body.
    void drawCap (juce::Graphics& g, juce::Rectangle<float> cap, const CapShading& look)
    {
        g.setColour (look.shadow);
        g.fillRoundedRectangle (cap.translated (0.0f, look.shadowDrop), 2.0f);
        g.setGradientFill (look.body);
        g.fillRoundedRectangle (cap, 2.0f);
        g.setColour (look.sheen);
        g.drawLine (cap.getX() + 1.5f, cap.getY() + look.sheenDrop, cap.getRight() - 1.5f, cap.getY() + look.sheenDrop,
                    look.sheenThickness);
        g.setColour (look.outline);
        g.drawRoundedRectangle (cap, 2.0f, 1.0f);
    }

    //==========================================================================
    void drawMachineRing (juce::Graphics& g, float cx, float cy, float X, float p, float start, float end)
    {
        g.setFont (widgetFont (10.4f, true));

        for (int i = 0; i < 10; ++i)
        {
            const bool lit = std::abs (p - (float) i / 9.0f) <= 1.0f / 18.0f;
            const float a = start + (end - start) * (float) i / 9.0f;
            g.setColour (argb (lit ? 0xfff69d34 : 0xffd5d3ca));
            radialLine (g, cx, cy, a, X + 2.5f, X + 5.8f, lit ? 1.9f : 1.1f);

            const auto label = polar (cx, cy, X + 11.4f, a);
            g.setColour (argb (lit ? 0xfffff2d0 : 0xffd8d6ce));
            // The label's centre is turned into a whole-pixel box of 15 by 10, truncated rather
            // than rounded.
            g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) (label.x - 7.5f), (int) (label.y - 5.0f), 15, 10),
                        juce::Justification::centred, true);
        }
    }

    void drawVoiceRing (juce::Graphics& g, float cx, float cy, float X, float p, float start, float end, int n)
    {
        // One voice has nothing to choose between, so a single lit tick stands at the start angle.
        // The early return also keeps n - 1 from being a zero divisor below.
        if (n <= 1)
        {
            g.setColour (argb (0xfff69d34));
            radialLine (g, cx, cy, start, X + 2.8f, X + 8.4f, 2.1f);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            const float f = (float) i / (float) (n - 1);
            // The window of 0.5 / n is a little narrower than half the tick spacing, so two ticks
            // never light together. With four voices the spacing is 0.333 and the window 0.125,
            // and a p of 0.17 lights none.
            const bool lit = std::abs (p - f) < 0.5f / (float) n;
            g.setColour (argb (lit ? 0xfff69d34 : 0xffdcdad0));
            radialLine (g, cx, cy, start + (end - start) * f, X + 2.8f, X + 8.2f, lit ? 2.0f : 1.25f);
        }
    }

    // Eleven dots with the centre fixed at index 5. The value is rounded to a dot k, and the dots
    // from there to the centre light up: p 0.8 gives k = 8 and lights 6 to 8, while p 0.5 leaves
    // just the green centre dot.
    void drawPanRing (juce::Graphics& g, float cx, float cy, float X, float p, float start, float end)
    {
        const int k = juce::roundToInt (10.0f * p);

        for (int i = 0; i <= 10; ++i)
        {
            const auto centre = polar (cx, cy, X + 3.4f, start + (end - start) * (float) i / 10.0f);
            const bool between = i >= juce::jmin (k, 5) && i <= juce::jmax (k, 5);
            g.setColour (argb (i == 5 ? 0xff6ee082 : (between ? 0xfff08434 : 0xff262c31)));
            g.fillEllipse (circle (centre.x, centre.y, 1.3f));
        }
    }

    // Bipolar knobs light the ticks between the zero point and the value, others those from the
    // start up to the value. X is the radius of the knob body, and the ticks begin just outside
    // it.
    void drawTickRing (juce::Graphics& g, juce::Slider& slider, const KnobKind& kind, float R, float cx, float cy,
                       float X, float p, float start, float end)
    {
        // The counts are all odd, so there is a tick exactly at the middle, which the major test
        // below relies on.
        const int count = kind.big ? 25 : (R >= 15.0f ? 13 : 9);
        const float inner = X + 2.4f;
        const float outer = X + (kind.big ? 5.6f : 3.8f), majorOuter = X + (kind.big ? 8.8f : 5.2f);
        const auto litColour = kind.bipolar ? argb (kind.big ? 0xff26e0f5 : 0xfff28836)
                                            : slider.findColour (juce::Slider::rotarySliderFillColourId, false);
        const auto unlitColour = argb (0xffd5d3ca).withAlpha (kind.big ? 0.88f : 0.78f);

        float centre = 0.5f;

        // Zero need not be in the middle: an unskewed range of -12 to 36 puts it at 0.25. A range
        // that does not span zero keeps 0.5.
        if (kind.bipolar && slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
            centre = (float) slider.valueToProportionOfLength (0.0);

        // The 0.015 slack absorbs rounding so that the tick at the value itself lights. It stays
        // well under the smallest spacing, 1/24, so at rest a centred knob lights one tick.
        const float lo = juce::jmin (p, centre) - 0.015f, hi = juce::jmax (p, centre) + 0.015f;

        for (int i = 0; i < count; ++i)
        {
            const float f = (float) i / (float) (count - 1);
            const bool major = i == 0 || i == count - 1 || (count % 2 == 1 && i == count / 2);
            const bool lit = kind.bipolar ? (f >= lo && f <= hi) : f <= p + 0.015f;
            const float thickness = major ? (kind.big ? 1.85f : 1.35f) : (kind.big ? 1.15f : 0.9f);
            g.setColour (lit ? litColour : unlitColour);
            radialLine (g, cx, cy, start + (end - start) * f, inner, major ? majorOuter : outer, thickness);
        }
    }

    //==========================================================================
    void drawVectorKnob (juce::Graphics& g, const KnobKind& kind, float cx, float cy, float X, float angle)
    {
        const bool big = kind.big;

        {
            // The radial gradient fades to zero alpha at the same radius as the ellipse, so the
            // shadow has no visible edge.
            const float sy = cy + (big ? 4.2f : 2.4f), sr = X * (big ? 1.24f : 1.22f);
            juce::ColourGradient shadow (argb (0x98040608), cx, sy, argb (0x00040608), cx + sr, sy, true);
            shadow.addColour (0.62, argb (0x55040608));
            g.setGradientFill (shadow);
            g.fillEllipse (circle (cx, sy, sr));
            g.setColour (argb (0xaa05070a));
            g.fillEllipse (circle (cx, cy + (big ? 1.8f : 1.1f), X + 0.4f));
        }

        // Steps are four times the lobes, which gives each lobe a crest, two midpoints and a
        // trough. Changing one without the other would distort the scallops.
        const int lobes = big ? 18 : 12, steps = big ? 72 : 48;
        const float depth = big ? 1.35f : 0.75f;
        juce::Path bezel;

        for (int j = 0; j <= steps; ++j)
        {
            const float theta = 2.0f * pi * (float) j / (float) steps;
            // The radius swings between X and X - depth. Over the first lobe, j = 0 gives X, j = 1
            // gives X - depth / 2 and j = 2 gives X - depth.
            const float r = X - (0.5f - 0.5f * std::cos ((float) lobes * theta)) * depth;
            const auto pt = polar (cx, cy, r, theta + angle);

            if (j == 0)
                bezel.startNewSubPath (pt);
            else
                bezel.lineTo (pt);
        }

        bezel.closeSubPath();

        juce::ColourGradient metal (argb (0xff4e565e), cx - 0.45f * X, cy - 0.85f * X, argb (0xff111418),
                                    cx + 0.45f * X, cy + 0.9f * X, false);
        metal.addColour (0.48, argb (0xff272c32));
        g.setGradientFill (metal);
        g.fillPath (bezel);

        for (int i = 0; i < lobes; ++i)
        {
            const float a = 2.0f * pi * (float) i / (float) lobes + angle;
            // This is the rib's direction measured against a light from the upper left. It uses
            // the turned angle, so a rib brightens and darkens as it passes.
            const float light = 0.89f * std::cos (a) - 0.45f * std::sin (a);
            // Ribs facing the light get a white line with its strength held between 0.04 and 0.36,
            // an alpha of 10 to 92. Those turned away get a dark one.
            g.setColour (light > -0.15f
                             ? white (juce::roundToInt (255.0f * juce::jmin (0.36f, juce::jmax (0.04f, 0.34f * (light + 0.15f)))))
                             : argb (0x55000000));
            radialLine (g, cx, cy, a, X * (big ? 0.77f : 0.73f) + 0.6f, X - 0.5f, big ? 1.45f : 0.95f);
        }

        g.setColour (argb (0xff0b0e11));
        g.strokePath (bezel, juce::PathStrokeType (1.0f));

        const float k = X * (big ? 0.75f : 0.7f);
        g.setColour (argb (0xff0d1014));
        g.fillEllipse (circle (cx, cy, k + 1.1f));

        // The cap covers the inner ends of the ribs. Dark caps get a radial gradient and an inner
        // ring; silver ones get a linear gradient with light and dark sectors.
        if (! kind.silver)
        {
            juce::ColourGradient cap (argb (0xff565e67), cx - 0.3f * k, cy - 0.42f * k, argb (0xff15191d),
                                      cx + 0.55f * k, cy + 0.65f * k, true);
            cap.addColour (0.55, argb (0xff2a3037));
            g.setGradientFill (cap);
            g.fillEllipse (circle (cx, cy, k));
            g.setColour (white (0x16));
            g.drawEllipse (circle (cx, cy, 0.68f * k), 0.8f);

            juce::Path rim;
            rim.addCentredArc (cx, cy, k - 0.6f, k - 0.6f, 0.0f, -1.35f, 0.75f, true);
            g.setColour (white (0x5c));
            g.strokePath (rim, juce::PathStrokeType (1.25f));
        }
        else
        {
            juce::ColourGradient cap (argb (0xffdde2e6), cx - 0.5f * k, cy - k, argb (0xff6e7780), cx + 0.5f * k,
                                      cy + k, false);
            cap.addColour (0.48, argb (0xffaeb6bd));
            g.setGradientFill (cap);
            g.fillEllipse (circle (cx, cy, k));

            // The sectors use fixed angles rather than the knob's, so these reflections stay in
            // place while the pointer moves.
            const auto pie = [&] (juce::Colour colour, float from, float to)
            {
                juce::Path segment;
                segment.addPieSegment (circle (cx, cy, k), from, to, 0.0f);
                g.setColour (colour);
                g.fillPath (segment);
            };

            pie (white (0x55), -1.05f, -0.25f);
            pie (white (0x38), 2.1f, 2.85f);
            pie (juce::Colours::black.withAlpha ((juce::uint8) 0x34), 0.45f, 1.25f);
            pie (juce::Colours::black.withAlpha ((juce::uint8) 0x34), -2.65f, -1.85f);

            juce::Path rim;
            rim.addCentredArc (cx, cy, k - 0.5f, k - 0.5f, 0.0f, -1.1f, 0.9f, true);
            g.setColour (white (0x99));
            g.strokePath (rim, juce::PathStrokeType (1.0f));
        }

        const float thickness = big ? 3.0f : 2.0f;

        // A wider, slightly longer dark line goes under the pointer to set it off from the dark
        // cap. The silver cap does without.
        if (! kind.silver)
        {
            g.setColour (argb (0xbb06080a));
            radialLine (g, cx, cy, angle, 0.16f * k - 0.6f, 0.93f * X + 0.4f, thickness + 1.6f);
        }

        // Bipolar is tested first, so a small bipolar knob has an orange pointer even on a silver
        // cap.
        g.setColour (argb (kind.bipolar ? 0xfff28836 : (kind.silver ? 0xff15191d : 0xfff5f1e6)));
        radialLine (g, cx, cy, angle, 0.16f * k, 0.93f * X, thickness);
    }
}

//==============================================================================
int TarvikDialLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE insets the track by this radius, so it also decides how far the cap can travel.
    // Vertical faders use a fixed 9; "fxmode" ladders and other styles take half the dimension
    // across the track, at most 12, so 20 px gives 10.
    if (slider.getSliderStyle() == juce::Slider::LinearVertical && slider.getComponentID() != "fxmode")
        return 9;

    return juce::jmin (12, (int) (0.5f * (float) (slider.isHorizontal() ? slider.getHeight() : slider.getWidth())));
}

// Vertical sliders alone are drawn here; other styles go to the stock look. Scale marks come
// first, then the groove, then the cap, so each covers the middle of the one before.
void TarvikDialLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                              float minPos, float maxPos, juce::Slider::SliderStyle style,
                                              juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);
        return;
    }

    const bool selector = slider.getComponentID() == "fxmode";
    const float cx = (float) x + 0.5f * (float) juce::jmax (0, width);
    // The slider is asked for its own end positions instead of using the arguments, so the marks
    // and groove agree with where values really lie. Taking min and max below makes it work
    // whichever end is on top.
    const float yMax = (float) slider.getPositionOfValue (slider.getMaximum());
    const float yMin = (float) slider.getPositionOfValue (slider.getMinimum());
    const float top = juce::jmin (yMax, yMin), bottom = juce::jmax (yMax, yMin);
    const float length = juce::jmax (10.0f, bottom - top);

    if (! selector)
    {
        // The marks stand at fixed values, and those outside the slider's range are skipped. A
        // range of -60 to 0 would show four of the five, with zero longer and brighter.
        for (double value : { 8.0, 0.0, -10.0, -20.0, -60.0 })
        {
            // A skewed range has no position for a value below its minimum.
            if (value < slider.getMinimum() || value > slider.getMaximum())
                continue;

            const float ty = (float) slider.getPositionOfValue (value);
            const bool zero = std::abs (value) < 0.05;
            const float tick = zero ? 7.2f : 4.6f;
            g.setColour (argb (zero ? 0xff78ebd9 : 0x92c8d0d5));
            g.drawLine (cx - 2.6f - tick, ty, cx - 2.6f, ty, zero ? 1.4f : 0.9f);
            g.drawLine (cx + 2.6f, ty, cx + 2.6f + tick, ty, zero ? 1.4f : 0.9f);
        }

        drawRackScrew (g, cx, top - 6.0f, 2.7f);
        drawRackScrew (g, cx, bottom + 6.0f, 2.7f);
    }
    else
    {
        const int current = juce::roundToInt (slider.getValue());

        // One rung for each whole number in the range. Positions come from the slider, so the
        // rungs line up with where the cap stops.
        for (int i = juce::roundToInt (slider.getMinimum()); i <= juce::roundToInt (slider.getMaximum()); ++i)
        {
            const float ty = (float) slider.getPositionOfValue ((double) i);
            const bool chosen = i == current;
            const float tick = chosen ? 9.5f : 6.5f;
            g.setColour (argb (chosen ? 0xfff09343 : 0xff9aa3ab));
            g.drawLine (cx - tick, ty, cx - 2.5f, ty, chosen ? 1.6f : 1.0f);
            g.drawLine (cx + 2.5f, ty, cx + tick, ty, chosen ? 1.6f : 1.0f);
        }
    }

    // The groove reaches 2 px past both ends of the travel, and length has a floor of 10 so that a
    // squashed slider still shows one.
    g.setColour (argb (0xff0e1114));
    g.fillRoundedRectangle ({ cx - 2.0f, top - 2.0f, 4.0f, length + 4.0f }, 2.0f);
    g.setColour (white (0x26));
    g.drawLine (cx + 2.3f, top - 1.0f, cx + 2.3f, bottom + 1.0f, 0.9f);

    if (! selector)
    {
        // The cap width follows the slider within narrow limits: 24 px gives 16.32, while 25 px
        // already reaches the 16.5 maximum.
        const float capW = juce::jlimit (15.0f, 16.5f, 0.68f * (float) width);

        if (faderCap.isValid() && faderCap.getWidth() > 0)
        {
            // The image is drawn wider than capW, which is 0.917 of it: 16.5 becomes about 18. The
            // height follows from the image's own proportions.
            const float drawW = capW / 0.917f;
            const float drawH = drawW * (float) faderCap.getHeight() / (float) faderCap.getWidth();
            g.setColour (argb (0x9a040608));
            g.fillRoundedRectangle ({ cx - 0.49f * capW, pos - 0.44f * drawH + 2.2f, 0.98f * capW, 0.88f * drawH }, 2.0f);
            // Position and size are rounded to whole pixels to keep the image sharp, while the
            // shadow follows the exact position.
            drawSkinArea (g, faderCap, faderCap.getBounds(),
                          { (float) juce::roundToInt (cx - drawW / 2.0f), (float) juce::roundToInt (pos - drawH / 2.0f),
                            (float) juce::roundToInt (drawW), (float) juce::roundToInt (drawH) });
            return;
        }

        // The drawn cap stands in for the image and scales with the travel: a length of 90 gives
        // 14.4, and under 75 it stays at 12.
        const float capH = juce::jlimit (12.0f, 15.0f, 0.16f * length);
        const float left = cx - capW / 2.0f, capTop = pos - capH / 2.0f;
        juce::ColourGradient body (argb (0xffeae6d9), 0.0f, capTop, argb (0xffa8a395), 0.0f, capTop + capH, false);
        body.addColour (0.45, argb (0xffd5d1c3));
        body.addColour (0.55, argb (0xffc1bdb0));
        drawCap (g, { left, capTop, capW, capH }, { argb (0x700a0c10), 1.8f, body, white (0x55), 1.0f, 1.0f,
                                                    argb (0xff1f2428) });
        g.setColour (argb (0xff161a1e));
        // This line marks the exact value, since the cap is centred on pos.
        g.drawLine (left + 1.2f, pos, left + capW - 1.2f, pos, 1.8f);
        return;
    }

    const float capW = juce::jlimit (13.0f, 16.0f, 0.72f * (float) width);
    // Half the fixed cap height of 9, so the cap is centred on pos.
    const float left = cx - capW / 2.0f, capTop = pos - 4.5f;
    juce::ColourGradient body (argb (0xff4e565e), 0.0f, capTop, argb (0xff181c20), 0.0f, capTop + 9.0f, false);
    body.addColour (0.45, argb (0xff2b3137));
    drawCap (g, { left, capTop, capW, 9.0f }, { argb (0x99040608), 1.5f, body, white (0x48), 0.9f, 0.9f,
                                                argb (0xff0e1114) });

    auto indicator = slider.findColour (juce::Slider::trackColourId, false);

    // One particular track colour is exchanged for orange; any other track colour is used as it
    // is.
    if (indicator == argb (0xff5ca7a4))
        indicator = argb (0xfff29a3e);

    g.setColour (indicator);
    g.fillRoundedRectangle ({ left + 2.0f, pos - 1.0f, capW - 4.0f, 2.0f }, 0.8f);
}

//==============================================================================
void TarvikDialLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                              float start, float end, juce::Slider& slider)
{
    const auto& id = slider.getComponentID();
    const float w = (float) juce::jmax (0, width - 3), h = (float) juce::jmax (0, height - 3);
    const float cx = (float) x + 1.5f + w / 2.0f, cy = (float) y + 1.5f + h / 2.0f;
    // A 50 px knob gives 47 / 2 - 1.5 = 22, below the limit of 24 in classify, so an ordinary one
    // turns silver; at 54 px R is 24 and it does not. The floor of 6 keeps tiny bounds drawable.
    const float R = juce::jmax (6.0f, juce::jmin (w, h) / 2.0f - 1.5f);
    const bool voice = id == "voice";
    // With fewer than two voices the knob is held at its start, where drawVoiceRing puts its
    // single tick.
    const float p = (voice && voiceCount < 2) ? 0.0f : juce::jlimit (0.0f, 1.0f, position);
    const float angle = start + p * (end - start);

    const auto kind = classify (id, R);
    // The body takes about 70 percent of the radius, leaving the rest for ticks and labels.
    const float X = (id == "machine" || voice) ? 0.7f * R : 0.72f * R;

    if (id == "machine")
        drawMachineRing (g, cx, cy, X, p, start, end);
    else if (voice)
        drawVoiceRing (g, cx, cy, X, p, start, end, voiceCount);
    else if (id == "pan")
        drawPanRing (g, cx, cy, X, p, start, end);
    else
        drawTickRing (g, slider, kind, R, cx, cy, X, p, start, end);

    // Points at a member image and owns nothing. A kind whose own strip is not usable falls
    // through to the amber one, and only without that does it stay null.
    const juce::Image* strip = nullptr;

    if (kind.fxBlack && usable (knobFxBlackStrip))
        strip = &knobFxBlackStrip;
    else if (kind.silver && usable (knobSilverStrip))
        strip = &knobSilverStrip;
    else if (kind.bipolar && kind.big && usable (knobCyanStrip))
        strip = &knobCyanStrip;
    else if (usable (knobAmberStrip))
        strip = &knobAmberStrip;

    if (strip == nullptr)
    {
        drawVectorKnob (g, kind, cx, cy, X, angle);
        return;
    }

    {
        const float sy = cy + (kind.big ? 2.8f : 1.5f), sr = 1.14f * X;
        juce::ColourGradient shadow (argb (0x8c040609), cx, sy, argb (0x00040609), cx + sr, sy, true);
        shadow.addColour (0.72, argb (0x46040609));
        g.setGradientFill (shadow);
        g.fillEllipse (circle (cx, sy, sr));
    }

    // Frames are squares stacked vertically, so the strip's width is also the frame height. The
    // floor of 1 covers a strip shorter than one square.
    const int side = strip->getWidth();
    const int frames = juce::jmax (1, strip->getHeight() / side);
    // The frame is picked by absolute angle over JUCE's default sweep of 1.2 pi to 2.8 pi, not by
    // p, so a slider with a narrower sweep uses only the matching frames. An angle of 2 pi gives
    // 0.5, which is frame 50 of 101.
    const float t = juce::jlimit (0.0f, 1.0f, (angle - 1.2f * pi) / (1.6f * pi));
    const int frame = juce::jlimit (0, frames - 1, juce::roundToInt ((float) (frames - 1) * t));
    // The body fills 0.9537 of a frame's width, so the square is enlarged to make the body come
    // out at 2 * X: an X of 15.84 gives 33 px.
    const int size = juce::jmax (12, juce::roundToInt (2.0f * X / 0.9537f));

    drawSkinArea (g, *strip, { 0, frame * side, side, side },
                  { (float) juce::roundToInt (cx - (float) size / 2.0f), (float) juce::roundToInt (cy - (float) size / 2.0f),
                    (float) size, (float) size });
}
