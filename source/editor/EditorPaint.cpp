// Everything of the window that is not a child: metal panels, the title block,
// frames, group boxes and grooves, the track rows, the LCD with its level bars,
// rack screws, and the insertion marker while a pattern pad is dragged.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorStyling.h"
#include "pianoroll/PianoRollHelpers.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

namespace
{
    using editorstyle::argb;

    // Relative heights of the ten bars from left to right. The third, at 1.0, is the tallest;
    // lcdBarHeight scales them all by one glow value, so the outline keeps its shape until a limit
    // is reached.
    constexpr float lcdBarFactors[10] = { 0.52f, 0.86f, 1.0f, 0.72f, 0.44f, 0.78f, 0.62f, 0.4f, 0.28f, 0.18f };

    const char* const titleText = "LIRRABEL";
    const char* const subtitleText = "RETRO SPEECH SINGER";

    void line (juce::Graphics& g, float x0, float y0, float x1, float y1, float thickness, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawLine (x0, y0, x1, y1, thickness);
    }

    // A count of -1 takes in all glyphs, and the last argument includes white space in the box.
    juce::Rectangle<float> glyphBounds (const juce::GlyphArrangement& glyphs)
    {
        return glyphs.getBoundingBox (0, -1, true);
    }

    // The text is laid out with its baseline at y = 0, so its box lies mostly at negative y.
    // Callers therefore place it by its bounds and not by the origin.
    juce::GlyphArrangement arrange (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return glyphs;
    }

    // The look of drawRecessed. The rim is drawn first and moved down by rimDrop, so the fill
    // hides all of it but a thin line along the lower edge.
    struct Recess
    {
        juce::Colour rim;
        float rimDrop, rimThickness;
        juce::Colour fill, edge;
        float edgeThickness;
    };

    /** A box sunk into the panel: a light rim showing below it, the fill, a dark edge. */
    void drawRecessed (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Recess& look)
    {
        g.setColour (look.rim);
        g.drawRoundedRectangle (r.translated (0.0f, look.rimDrop), corner, look.rimThickness);
        g.setColour (look.fill);
        g.fillRoundedRectangle (r, corner);
        g.setColour (look.edge);
        g.drawRoundedRectangle (r, corner, look.edgeThickness);
    }

    // Here x and y are the top left corner of the glyphs' box, not the baseline. The arrangement
    // is taken by value because it is moved: the caller can draw the same one twice, once as a
    // shadow and once as text.
    void drawGlyphsAt (juce::Graphics& g, juce::GlyphArrangement glyphs, float x, float y, juce::Colour colour)
    {
        const auto bounds = glyphBounds (glyphs);
        glyphs.moveRangeOfGlyphs (0, -1, x - bounds.getX(), y - bounds.getY());
        g.setColour (colour);
        glyphs.draw (g);
    }
}

//==============================================================================
juce::Font TarvikAudioProcessorEditor::fitFontToWidth (juce::Font font, const juce::String& text, float width)
{
    const int characters = text.length();
    const float natural = glyphBounds (arrange (font, text)).getWidth();

    // Kerning is spread over the gaps between characters: one character has none.
    if (characters < 2 || natural <= 0.0f)
        return font;

    // Text that is too narrow is spaced out, text that is too wide is squeezed. Extra kerning is a
    // proportion of the font height, hence the division: 15 characters measuring 60 that must fill
    // 88 need 28 / 14 = 2 per gap, which is 0.2 at height 10.
    if (width > natural)
        font.setExtraKerningFactor (((width - natural) / (float) (characters - 1)) / font.getHeight());
    else
        font.setHorizontalScale (font.getHorizontalScale() * width / natural);

    const float fitted = glyphBounds (arrange (font, text)).getWidth();

    // The first step is an estimate, so the result is measured again and corrected once by
    // scaling. A miss of up to 0.4 pixels is left as it is.
    if (fitted > 0.0f && std::abs (fitted - width) > 0.4f)
        font.setHorizontalScale (font.getHorizontalScale() * width / fitted);

    return font;
}

// The glow is mapped from 0..1 to 0.18..1, so the bars do not collapse at silence. At glow 1 the
// first bar fills 0.52 of its slot; at glow 0 the last one would get 0.18 * 0.18 = 0.03 and is
// lifted to the floor of 0.1. The bar index is clamped to the table.
float TarvikAudioProcessorEditor::lcdBarHeight (float glow, int bar, float slotHeight) noexcept
{
    const float g = glow * 0.82f + 0.18f;
    return slotHeight * juce::jlimit (0.1f, 1.0f, g * lcdBarFactors[juce::jlimit (0, 9, bar)]);
}

// Linear in decibels: -48 sits at the bottom, 0 at the top, and values outside stop at the ends.
// For a meter from y 100 to 200 the ends are 197.8 and 110.2, so -12 dB gives t = 0.75 and y =
// 132.1. The span of at least 12 keeps the marks in order on a very short meter.
float TarvikAudioProcessorEditor::faderMarkY (float decibels, juce::Rectangle<int> meter) noexcept
{
    const float bottom = (float) meter.getBottom() - 2.2f;
    const float span = juce::jmax (bottom - ((float) meter.getY() + 10.2f), 12.0f);
    const float t = juce::jlimit (0.0f, 1.0f, (decibels + 48.0f) / 48.0f);
    return bottom - span * t;
}

// An empty area draws nothing, so a box that has no place in the layout needs no test by the
// caller. The divider is an x in window coordinates and appears only when it lies more than 2
// pixels inside the box; callers pass 0 for a box without one.
void TarvikAudioProcessorEditor::drawGroupBox (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour outline,
                                               int dividerX)
{
    if (area.isEmpty())
        return;

    const auto r = area.toFloat();
    g.setColour (argb (0xff12171e));
    g.fillRoundedRectangle (r, 3.5f);
    g.setColour (outline);
    g.drawRoundedRectangle (r, 3.5f, 0.9f);

    if (dividerX > area.getX() + 2 && dividerX < area.getRight() - 2)
    {
        g.setColour (argb (0xff232c38));
        g.drawVerticalLine (dividerX, r.getY() + 5.0f, r.getBottom() - 5.0f);
    }
}

// A dark line with a faint light one directly to its right reads as a cut in the metal. An x of 0
// or less, or a top not above the bottom, draws nothing, and paintBottomGrooves leans on that.
void TarvikAudioProcessorEditor::drawGroove (juce::Graphics& g, int x, int top, int bottom)
{
    if (x <= 0 || top >= bottom)
        return;

    g.setColour (argb (0xff2a3036));
    g.drawVerticalLine (x, (float) top, (float) bottom);
    g.setColour (argb (0x24ffffff));
    g.drawVerticalLine (x + 1, (float) top, (float) bottom);
}

//==============================================================================
void TarvikAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // The panel height is a fraction while it slides. It is rounded once here, so that every edge
    // derived from it falls on the same whole pixel.
    const int P = juce::roundToInt (keyboardPanelHeight);
    const float w = (float) W;
    const auto clip = g.getClipBounds();
    const auto active = trackColour (activeTrack);

    const int headerHeight = juce::jmin (H, 50);
    // Top of the bottom section, which is 282 pixels high plus whatever the keyboard panel takes.
    // A height of 700 with the panel shut gives 418, and so does 790 with 90 pixels of panel.
    const int B0 = H - P - 282;

    {
        // The header band, the bottom section and the right panel's inner
        // fill cover their parts of it, opaque.
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion ({ 0, 0, W, headerHeight });
        g.excludeClipRegion ({ 0, B0, W, P + 282 });

        // Only the part 8 pixels in is left out: the frame's rounded corners do not cover their
        // squares, so the backing must be there behind them.
        if (! rightPanelFrame.isEmpty())
            g.excludeClipRegion (rightPanelFrame.reduced (8));
        lookAndFeel.drawModuleFrame (g, { 0.0f, 0.0f, w, (float) H }, argb (0xff434b52), argb (0xff383f45), 0.0f);
    }

    // Two rows more than the header band, because the dark line fills rows 49 and 50 and the
    // highlight sits on row 51.
    if (clip.intersects (juce::Rectangle<int> (0, 0, W, 52)))
    {
        lookAndFeel.drawModuleFrame (g, { 0.0f, 0.0f, w, (float) headerHeight }, argb (0xff5c656c), argb (0xff4b535a), 0.0f);
        g.setColour (argb (0xff1d2226));
        g.fillRect (0, 49, W, 2);
        g.setColour (argb (0x24ffffff));
        g.drawHorizontalLine (51, 0.0f, w);

        const juce::Point<float> screws[] = { { 9.0f, 10.0f }, { 9.0f, 40.0f }, { w - 9.0f, 10.0f }, { w - 9.0f, 40.0f } };

        for (auto screw : screws)
            lookAndFeel.drawRackScrew (g, screw.x, screw.y, 4.5f);

        paintTitleBlock (g);

        // One panel is stretched around both controls, so it waits until both have been given
        // bounds.
        if (! bpmSlider.getBounds().isEmpty() && ! transportDisplay.getBounds().isEmpty())
        {
            const auto group = bpmSlider.getBounds().getUnion (transportDisplay.getBounds()).toFloat();
            TarvikDialLookAndFeel::drawPanel (g, group.expanded (2.5f, 2.0f), 3.0f);
        }

        for (int x : headerDividerX)
        {
            // A position below 1 stands for a divider that is not drawn.
            if (x < 1)
                continue;

            g.setColour (argb (0xff272d32));
            g.drawVerticalLine (x, 8.0f, 42.0f);
            g.setColour (argb (0x24ffffff));
            g.drawVerticalLine (x + 1, 8.0f, 42.0f);
        }

        if (! masterFrame.isEmpty())
        {
            // The half pixel puts the centre of the 1 pixel edge in the middle of a pixel row,
            // which keeps the line sharp.
            drawRecessed (g, masterFrame.toFloat().reduced (0.5f), 3.0f,
                          { argb (0x22ffffff), 0.7f, 0.9f, argb (0xff333a40), argb (0xff20252a), 1.0f });

            if (! outLabelBounds.isEmpty())
            {
                g.setColour (argb (0xffece8dc));
                g.setFont (widgetFont (10.4f, true));
                g.drawText ("OUT", outLabelBounds, juce::Justification::centred, false);
            }
        }
    }

    // The shadow is moved down 2 pixels and so reaches past the frame; without the extra margin a
    // repaint just below the frame would lose it.
    if (! rightPanelFrame.isEmpty() && clip.intersects (rightPanelFrame.expanded (0, 2)))
    {
        const auto f = rightPanelFrame.toFloat();
        // The sunken box, 4 pixels inside the frame. The lower limit of 0 keeps a very small frame
        // from giving a negative size.
        const juce::Rectangle<float> i (f.getX() + 4.0f, f.getY() + 4.0f, juce::jmax (f.getWidth() - 8.0f, 0.0f),
                                        juce::jmax (f.getHeight() - 8.0f, 0.0f));

        // Each fill is covered by the next, opaque one except at its rim: only the rim is filled.
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion (rightPanelFrame.reduced (5));
            g.setColour (argb (0x70080b0e));
            g.fillRoundedRectangle (f.translated (0.0f, 2.0f), 5.0f);
        }

        {
            juce::Graphics::ScopedSaveState saved (g);
            // The box starts 4 pixels in and this hole about 4 further, beyond the box's own 3
            // pixel corners, where the metal has to show through.
            g.excludeClipRegion (i.toNearestIntEdges().reduced (4));
            juce::ColourGradient metal (argb (0xffa8b0b5), 0.0f, f.getY(), argb (0xff5c646a), 0.0f, f.getBottom(), false);
            metal.addColour (0.18, argb (0xff8a9298));
            g.setGradientFill (metal);
            g.fillRoundedRectangle (f, 5.0f);
        }

        line (g, f.getX() + 5.0f, f.getY() + 1.0f, f.getRight() - 5.0f, f.getY() + 1.0f, 1.2f, argb (0x77ffffff));
        g.setColour (argb (0xff171c20));
        g.drawRoundedRectangle (f, 5.0f, 1.3f);

        // Covers the holes left in the backing, the shadow and the metal, so its fill must stay
        // opaque and it must come after them and before the group boxes.
        drawRecessed (g, i, 3.0f, { argb (0x44ffffff), 0.9f, 1.0f, argb (0xff161c22), argb (0xff0a0d11), 1.3f });

        drawGroupBox (g, toolbarLeftBox, active.withAlpha (0.34f), toolbarLeftDividerX);

        if (! colourChip.isEmpty())
        {
            const auto chip = colourChip.toFloat();
            g.setColour (active.withAlpha (0.24f));
            g.fillRoundedRectangle (chip, 2.5f);
            g.setColour (active.withAlpha (0.8f));
            g.drawRoundedRectangle (chip, 2.5f, 1.0f);
            g.setColour (active.brighter (0.35f));
            g.setFont (widgetFont (10.5f, true));
            g.drawText ("T" + juce::String (activeTrack + 1), colourChip, juce::Justification::centred, false);
        }

        const auto boxOutline = argb (0xff222a36);
        drawGroupBox (g, toolbarRightBox, boxOutline, toolbarRightDividerX);
        drawGroupBox (g, toolBox, boxOutline, toolDividerX);
        drawGroupBox (g, snapBox, boxOutline, 0);
        drawGroupBox (g, scaleBox, boxOutline, 0);
        drawGroupBox (g, editBox, boxOutline, 0);

        if (! patternRowBounds.isEmpty())
        {
            const auto row = patternRowBounds.toFloat();
            g.setColour (argb (0xff21282e));
            g.fillRoundedRectangle (row, 3.0f);
            g.setColour (argb (0xff12161a));
            g.drawRoundedRectangle (row, 3.0f, 1.0f);
        }
    }

    // The clamp keeps the row index between 0 and 2 whatever count the processor reports.
    const int shownTracks = juce::jlimit (0, 3, processor.getEnabledTrackCount());

    // The margin takes in what a row draws outside its bounds: the shadow 1.8 pixels below it and
    // the outer half of the outline.
    for (int t = 0; t < shownTracks; ++t)
        if (! trackRowBounds[t].isEmpty() && clip.intersects (trackRowBounds[t].expanded (1, 3)))
            paintTrackRow (g, t);

    // The bottom of the clip is exclusive, so a clip that ends exactly at B0 touches no row of
    // this section. What follows needs this order: the opaque metal first, then the LCD and
    // grooves on top of it.
    if (clip.getBottom() > B0)
    {
        const float top = (float) B0;
        lookAndFeel.drawModuleFrame (g, { 0.0f, top, w, (float) (P + 282) }, argb (0xff586168), argb (0xff454c53), 0.0f);
        g.setColour (argb (0xff1b2024));
        g.fillRect (0, B0, W, 2);
        // The cast selects the overload that takes alpha as 0 to 255; 0xe0 is 224, about 88
        // percent. The float overload expects 0 to 1.
        g.setColour (active.withAlpha ((juce::uint8) 0xe0));
        g.fillRect (0, B0 + 2, W, 2);

        const juce::Point<float> screws[] = { { 9.0f, top + 12.0f }, { w - 9.0f, top + 12.0f },
                                              { 9.0f, (float) H - 10.0f }, { w - 9.0f, (float) H - 10.0f } };

        for (auto screw : screws)
            lookAndFeel.drawRackScrew (g, screw.x, screw.y, 4.5f);

        if (clip.intersects (statusBounds))
            paintLcd (g);

        paintBottomGrooves (g, B0, P);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::paintTitleBlock (juce::Graphics& g)
{
    // The whole block is measured before anything is drawn, because its top depends on the total
    // height. The glyph boxes are used rather than the font heights, so the gaps are those between
    // the visible shapes.
    const auto titleFont = widgetFont (19.5f, true);
    const auto title = arrange (titleFont, titleText);
    const auto titleBounds = glyphBounds (title);
    // The shared width of both bars and the subtitle, which is stretched or squeezed to it.
    // Changing the title text or font therefore resizes all three.
    const float l = juce::jmax (titleBounds.getWidth() + 1.5f, 10.0f);

    const auto subtitleFont = fitFontToWidth (widgetFont (9.0f, true), subtitleText, l);
    const auto subtitle = arrange (subtitleFont, subtitleText);
    const float subtitleHeight = glyphBounds (subtitle).getHeight();

    // From top to bottom: title, gap, bar, gap, bar, gap, subtitle. The fixed parts add up to 10,
    // so a title of 14 and a subtitle of 7 make 31, and centring that in the 49 pixels above the
    // header's dark line gives a top of 9. The same numbers return in bar1, bar2 and subtitleTop
    // and must change together.
    const float total = titleBounds.getHeight() + 2.0f + 2.2f + 1.6f + 2.2f + 2.0f + subtitleHeight;
    const float top = (float) juce::roundToInt ((49.0f - total) / 2.0f);
    const float x = 18.0f;

    drawGlyphsAt (g, title, x, top + 1.2f, argb (0x88080b0e));
    drawGlyphsAt (g, title, x, top, argb (0xfff0ece0));

    const float bar1 = top + titleBounds.getHeight() + 2.0f;
    const float bar2 = bar1 + 2.2f + 1.6f;

    // Both shadows come before the bars. Each is 0.85 high, so the first one fits into the 1.6 gap
    // and does not reach the second bar.
    g.setColour (argb (0x55080b0e));
    g.fillRect (juce::Rectangle<float> (x, bar1 + 2.2f, l, 0.85f));
    g.fillRect (juce::Rectangle<float> (x, bar2 + 2.2f, l, 0.85f));
    g.setColour (argb (0xff3eb5b2));
    g.fillRect (juce::Rectangle<float> (x, bar1, l, 2.2f));
    g.setColour (argb (0xffe88234));
    g.fillRect (juce::Rectangle<float> (x, bar2, l, 2.2f));

    const float subtitleTop = bar2 + 2.2f + 2.0f;
    drawGlyphsAt (g, subtitle, x, subtitleTop + 0.9f, argb (0x70080b0e));
    drawGlyphsAt (g, subtitle, x, subtitleTop, argb (0xffdedad0));
}

// Draws the row from back to front: shadow, metal, colour strip, outline, then the marks for its
// child controls. Lights, captions and fader scale each depend on their own bounds, so a row still
// gets its body when some of them have no room.
void TarvikAudioProcessorEditor::paintTrackRow (juce::Graphics& g, int t)
{
    const auto row = trackRowBounds[t].toFloat();
    const float x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
    const bool isActive = t == activeTrack;
    const auto c = trackColour (t);

    g.setColour (argb (0x640a0e12));
    g.fillRoundedRectangle ({ x, y + 1.8f, w, h }, 3.5f);

    lookAndFeel.drawModuleFrame (g, row, isActive ? argb (0xff5d666e) : argb (0xff515960),
                                 isActive ? argb (0xff4d555c) : argb (0xff434a51), 3.5f);

    // The gradient runs from the strip's top left to its bottom right corner. An inactive row
    // keeps its track colour but at lower opacity, so the metal dulls it.
    g.setGradientFill (juce::ColourGradient (c.brighter (0.14f).withAlpha (isActive ? 1.0f : 0.8f), x + 1.0f, y + 1.0f,
                                             c.darker (0.2f).withAlpha (isActive ? 1.0f : 0.78f), x + 9.0f, y + h - 1.0f,
                                             false));
    g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, 8.0f, h - 2.0f }, 2.2f);

    line (g, x + 2.0f, y + 3.0f, x + 2.0f, y + h - 3.0f, 1.0f, argb (0x44ffffff));
    line (g, x + 9.5f, y + 2.0f, x + 9.5f, y + h - 2.0f, 1.1f, argb (0x88101418));

    g.setColour (isActive ? c.brighter (0.2f) : argb (0xff20252a));
    g.drawRoundedRectangle (row, 3.5f, isActive ? 1.4f : 1.0f);

    const auto mute = muteButtons[t].getBounds(), solo = soloButtons[t].getBounds(), eq = eqButtons[t].getBounds();

    if (! mute.isEmpty() && ! solo.isEmpty() && ! eq.isEmpty())
    {
        // All three lights take their height from the mute button and only their x from their own
        // button, which keeps them on one line.
        const float ledY = (float) mute.getY() - 7.5f;
        TarvikDialLookAndFeel::drawLed (g, mute.toFloat().getCentreX(), ledY, 2.7f, muteButtons[t].getToggleState(),
                                        argb (0xfff04a42), argb (0xff4c2422));
        TarvikDialLookAndFeel::drawLed (g, solo.toFloat().getCentreX(), ledY, 2.7f, soloButtons[t].getToggleState(),
                                        argb (0xfff6b638), argb (0xff4e3d1e));
        // The EQ light follows isLit, not the toggle state that the other two use.
        TarvikDialLookAndFeel::drawLed (g, eq.toFloat().getCentreX(), ledY, 2.7f, eqButtons[t].isLit(),
                                        argb (0xff56e878), argb (0xff223d2a));
    }

    if (! widthCaptionBounds[t].isEmpty() && ! panCaptionBounds[t].isEmpty())
    {
        g.setColour (argb (0xffece8dc));
        g.setFont (widgetFont (9.4f, true));
        g.drawText ("WIDTH", widthCaptionBounds[t], juce::Justification::centred, true);
        g.drawText ("PAN", panCaptionBounds[t], juce::Justification::centred, true);
    }

    const auto scale = faderScaleBounds[t];
    const auto meter = trackMeters[t].getBounds();

    // Only the fader scale follows, so leaving here skips nothing else. Any new part of the row
    // that does not need the scale belongs above this line.
    if (scale.isEmpty() || meter.isEmpty())
        return;

    struct Mark
    {
        const char* text;
        float decibels;
        bool accented;
    };

    // The labels leave out the minus sign. The values must stay within the 0 to -48 range of
    // faderMarkY, which would put anything beyond it on top of the end marks.
    static constexpr Mark marks[] = { { "0", 0.0f, true }, { "6", -6.0f, false }, { "12", -12.0f, false },
                                      { "24", -24.0f, false }, { "48", -48.0f, false } };

    const float scaleRight = (float) scale.getRight();

    for (const auto& mark : marks)
    {
        const float markY = faderMarkY (mark.decibels, meter);
        const auto colour = mark.accented ? argb (0xff78ebd9) : argb (0xffcfd7dc);
        line (g, scaleRight - 2.5f, markY, scaleRight, markY, mark.accented ? 1.2f : 0.85f, colour);
        g.setFont (widgetFont (mark.accented ? 9.4f : 8.8f, true));
        // The box is 11 high and starts 5.5 above the mark, so the number is centred on its tick.
        // It ends 4 pixels before the right edge of the scale and the tick begins 2.5 before it,
        // which leaves 1.5 between them.
        g.drawText (mark.text, juce::Rectangle<int> (scale.getX() - 1, juce::roundToInt (markY - 5.5f), scale.getWidth() - 3, 11),
                    juce::Justification::centredRight, false);
    }
}

// Builds the display from the outside in: bezel, screen, shading, screen outline, then the bars.
// Sizes are held at 0 or more on the way, so a very small status area gives empty shapes and not
// inverted ones.
void TarvikAudioProcessorEditor::paintLcd (juce::Graphics& g)
{
    if (statusBounds.isEmpty())
        return;

    const auto b = statusBounds.toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (argb (0x44ffffff));
    g.drawRoundedRectangle ({ x, y + 1.1f, w, h }, 3.7f, 1.1f);
    g.setGradientFill (juce::ColourGradient (argb (0xff191f24), 0.0f, y, argb (0xff313940), 0.0f, y + h, false));
    g.fillRoundedRectangle (b, 3.7f);
    g.setColour (argb (0xff12161a));
    g.drawRoundedRectangle (b, 3.7f, 1.1f);

    const juce::Rectangle<float> s (x + 3.2f, y + 3.2f, juce::jmax (w - 6.4f, 0.0f), juce::jmax (h - 6.4f, 0.0f));
    juce::ColourGradient screen (argb (0xff82e2d2), 0.0f, s.getY(), argb (0xff4db09f), 0.0f, s.getBottom(), false);
    screen.addColour (0.35, argb (0xff6ed0c0));
    g.setGradientFill (screen);
    g.fillRoundedRectangle (s, 2.5f);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path shape;
        shape.addRoundedRectangle (s, 2.5f);
        // The shading below is made of plain rectangles, which would spill over the rounded
        // corners without this clip. It ends with the block, so the outline after it is drawn at
        // full thickness.
        g.reduceClipRegion (shape);

        // The dark edge fades out after 5 pixels and the rectangle is 5.5 high, so the shade has
        // reached full transparency where the fill stops and leaves no visible step. The left edge
        // works the same way.
        g.setGradientFill (juce::ColourGradient (argb (0x66061b17), 0.0f, s.getY(), juce::Colours::transparentBlack,
                                                 0.0f, s.getY() + 5.0f, false));
        g.fillRect (juce::Rectangle<float> (s.getX(), s.getY(), s.getWidth(), 5.5f));
        g.setGradientFill (juce::ColourGradient (argb (0x48061b17), s.getX(), 0.0f, juce::Colours::transparentBlack,
                                                 s.getX() + 4.5f, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (s.getX(), s.getY(), 5.0f, s.getHeight()));

        g.setColour (argb (0x1008241e));

        // Steps of 2.5 are cut to whole pixels to keep the lines sharp, so their spacing
        // alternates between 3 and 2: a screen starting at 20.2 gets lines at 21, 24, 26 and 29.
        for (float scanY = s.getY() + 1.5f; scanY < s.getBottom(); scanY += 2.5f)
            g.fillRect (juce::Rectangle<float> (s.getX(), (float) (int) scanY, s.getWidth(), 1.0f));
    }

    g.setColour (argb (0xff15302b));
    g.drawRoundedRectangle (s, 2.5f, 1.0f);

    const float inner = juce::jmax (w - 10.0f, 0.0f);
    const float D = juce::jmin (inner, 56.0f);
    const float hb = juce::jmax (h - 10.0f, 0.0f);
    const float barsTop = y + 5.0f;
    // The bars take at most 56 pixels at the right end, inside a margin of 5. With x 10 and width
    // 200, inner is 190 and the bars run from 149 to 205.
    const float xb = x + 5.0f + inner - D;

    if (hb - 2.0f > 0.0f)
    {
        g.setColour (argb (0x450c2420));
        g.drawVerticalLine ((int) (xb - 4.0f), y + 6.0f, y + 5.0f + hb - 1.0f);
    }

    // At full width a slot is 5.6 wide, which leaves a bar of 3.8 and a gap of 1.8. The floor of 2
    // keeps the bars visible on a narrow display.
    const float barWidth = juce::jmax (D / 10.0f - 1.8f, 2.0f);

    for (int k = 0; k < 10; ++k)
    {
        const float barX = xb + (float) k * D / 10.0f;
        // Each bar grows up from the bottom of a faint slot of full height; all ten read the same
        // glow.
        const float barHeight = lcdBarHeight (lcdGlow, k, hb);
        g.setColour (argb (0x1a0c2420));
        g.fillRect (juce::Rectangle<float> (barX, barsTop, barWidth, hb));
        g.setColour (argb (0xff0d2823));
        g.fillRect (juce::Rectangle<float> (barX, barsTop + hb - barHeight, barWidth, barHeight));
    }
}

void TarvikAudioProcessorEditor::paintBottomGrooves (juce::Graphics& g, int B0, int P)
{
    // The title line counts only once the panel is at least 9 pixels open and the line lies below
    // the section's top. The grooves then stop at it instead of running on through the keys;
    // otherwise they end 12 pixels above the window's bottom.
    const bool titleLine = P >= 9 && keyboardTitleY > B0;
    const int lower = titleLine ? keyboardTitleY : getHeight() - 12;

    // This groove shares its column with the LCD, so it starts 6 pixels below it when there is
    // one. The other starts 12 pixels below the section's top.
    drawGroove (g, wheelsDividerX, statusBounds.isEmpty() ? B0 + 12 : statusBounds.getBottom() + 6, lower);
    drawGroove (g, synthDividerX, B0 + 12, lower);

    // The horizontal counterpart of drawGroove, with the light line under the dark one. It does
    // not test its range, so both calls check theirs first.
    const auto ledge = [&g] (int y, int fromX, int toX)
    {
        g.setColour (argb (0xff2a3036));
        g.drawHorizontalLine (y, (float) fromX, (float) toX);
        g.setColour (argb (0x24ffffff));
        g.drawHorizontalLine (y + 1, (float) fromX, (float) toX);
    };

    if (fxRackDividerY > B0 && synthDividerX < bottomRightEdge)
        ledge (fxRackDividerY, synthDividerX, bottomRightEdge);

    if (titleLine && 16 < bottomRightEdge)
        ledge (keyboardTitleY, 16, bottomRightEdge);
}

//==============================================================================
void TarvikAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // A negative index means no drag or no target, and the targets are pads 0 to 11. Hovering over
    // the dragged pad itself shows no marker, since dropping there would move nothing.
    if (dragSourcePattern < 0 || dropTargetPattern < 0 || dropTargetPattern > 11 || dragSourcePattern == dropTargetPattern)
        return;

    const auto pad = patternPads[dropTargetPattern].getBounds().toFloat();
    // The marker goes on the far side in the direction of the move: dragging pad 2 onto 5 marks
    // the right edge of 5, dragging 5 onto 2 the left edge of 2.
    const float x = dragSourcePattern < dropTargetPattern ? pad.getRight() + 1.0f : pad.getX() - 1.0f;

    g.setColour (trackColour (activeTrack).brighter (0.4f));
    g.fillRoundedRectangle ({ x - 1.5f, pad.getY() - 2.0f, 3.0f, pad.getHeight() + 4.0f }, 1.5f);
    g.setColour (argb (0xffffffff));
    // The dots are 6 wide and centred on the marker. Their centres lie 1 pixel outside the pad, so
    // they cap the bar, which reaches 2 pixels past the pad at both ends.
    g.fillEllipse (x - 3.0f, pad.getY() - 4.0f, 6.0f, 6.0f);
    g.fillEllipse (x - 3.0f, pad.getBottom() - 2.0f, 6.0f, 6.0f);
}
