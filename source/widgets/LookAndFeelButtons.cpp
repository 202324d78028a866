// Buttons, toggles and combo boxes by component ID: the keycap family
// ("ivory", "ivoryMixer", "ivoryLed"), flat "modernTool" tiles, and dark
// raised keys for everything else.

#include "widgets/TarvikDialLookAndFeel.h"

#include "widgets/ColourMath.h"
#include "widgets/WidgetFonts.h"

namespace
{
    // Alpha is a byte from 0 to 255 here, not a fraction: 0x38 is about 22 percent.
    juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

    juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

    /** The alpha byte scaled, rounded and kept at most 255. */
    juce::Colour scaledAlpha (juce::Colour c, float factor)
    {
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    }

    /** (0.5, 0.5, w - 1, h - 1), never negative. */
    juce::Rectangle<float> boxOf (int width, int height)
    {
        // The half-pixel inset puts a one-pixel outline on pixel centres, so its stroke covers the
        // outermost pixel row exactly instead of blurring across two.
        return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
    }

    // These three IDs share the keycap drawing path. An ID added here also needs its tint and
    // pressed rules in drawButtonBackground, or it is treated like "ivoryLed" without the light.
    bool isKeycapFamily (const juce::String& id)
    {
        return id == "ivory" || id == "ivoryMixer" || id == "ivoryLed";
    }

    // For any width of at least one pixel the centre works out at width / 2. Pressing moves the
    // light from y 5.7 to 6.5, so that it travels with the cap.
    void drawKeyLed (juce::Graphics& g, float width, bool down, bool lit)
    {
        const float cx = juce::jmax (0.0f, width - 1.0f) * 0.5f + 0.5f;
        const float cy = (down ? 6.0f : 5.2f) + 0.5f;
        const float r = 2.3f;

        if (lit)
        {
            // Painted from the back forwards: a translucent halo, the solid core, then a small
            // highlight up and to the left. The dark rim below is shared with the unlit state.
            g.setColour (argb (0x664ce670));
            g.fillEllipse (cx - 4.3f, cy - 4.3f, 8.6f, 8.6f);
            g.setColour (argb (0xff52ea76));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
            g.setColour (argb (0xbbffffff));
            g.fillEllipse (cx - 1.035f, cy - 1.265f, 1.495f, 1.495f);
        }
        else
        {
            g.setColour (argb (0xff494e52));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        }

        g.setColour (argb (0xff1d2125));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.75f);
    }

    // Both tests must pass, so greys fail on saturation and dark tints fail on brightness.
    bool isVivid (juce::Colour c)
    {
        return c.getSaturation() > 0.35f && c.getBrightness() > 0.45f;
    }
}

//==============================================================================
void TarvikDialLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& background, bool highlighted, bool down)
{
    const auto& id = button.getComponentID();
    const int w = button.getWidth(), h = button.getHeight();
    const auto box = boxOf (w, h);
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();

    if (isKeycapFamily (id))
    {
        const bool led = id == "ivoryLed";

        // Without the keycap image a plain rounded key is drawn instead. Here the background
        // colour shows at full strength when the button is on, and hover and press change nothing
        // but the light.
        if (! keycapCreamUp.isValid())
        {
            g.setColour (argb (0xff15191d));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (on ? background : argb (0xffe3dfd2));
            // Insetting by 1.7 on the left and taking 3.4 off the width leaves 1.7 on the right as
            // well; the clamp stops a tiny button from producing a negative size.
            g.fillRoundedRectangle ({ 1.7f, 1.7f, juce::jmax (0.0f, (float) w - 1.0f - 2.4f),
                                      juce::jmax (0.0f, (float) h - 1.0f - 2.4f) }, 2.0f);
        }
        else
        {
            juce::Colour tint = juce::Colours::transparentBlack;

            // Being on takes precedence over hover. "ivoryLed" gets no tint for being on, because
            // its light and the grey flag show that state.
            if (id == "ivoryMixer")
                tint = on ? background.withAlpha ((juce::uint8) 0x3d) : (highlighted ? white (0x18) : tint);
            else if (id == "ivory")
                tint = on ? background.withAlpha ((juce::uint8) 0xb8) : (highlighted ? white (0x1a) : tint);
            else if (highlighted)
                tint = white (0x1a);

            // A disabled LED key stays grey even when toggled on, matching the light, which is lit
            // on the same condition.
            const bool grey = led && ! (on && enabled);
            // A mixer key that is on keeps the pressed shape after the mouse is released;
            // drawButtonText shifts its label to match.
            const bool pressed = down || (id == "ivoryMixer" && on);
            drawKeycap (g, box, pressed, tint, grey);
        }

        // Drawn after either version of the cap, so the light lies on top and also appears when
        // the image is absent.
        if (led && w > 0 && h > 0)
            drawKeyLed (g, (float) w, down, on && enabled);

        return;
    }

    if (id == "modernTool")
    {
        // Press is tested before hover, since a pressed button is normally under the mouse as
        // well.
        auto fill = down ? colourmath::brighter (background, 0.14f)
                         : (highlighted ? colourmath::brighter (background, 0.1f) : background);

        // An opaque fill goes from alpha 255 to 140 here (255 * 0.55 = 140.25), which lets
        // whatever lies behind show through.
        if (! enabled)
            fill = scaledAlpha (fill, 0.55f);

        g.setColour (fill);
        g.fillRoundedRectangle (box, 3.0f);

        // Judged from the untouched background, not the brightened fill, so the outline style
        // cannot flip when the mouse enters or presses.
        const bool vivid = isVivid (background);
        auto outline = vivid ? colourmath::brighter (background, 0.25f)
                             : argb (highlighted ? 0xff455268 : 0xff262f3d);

        if (! enabled)
            outline = scaledAlpha (outline, 0.5f);

        g.setColour (outline);
        g.drawRoundedRectangle (box, 3.0f, vivid ? 1.1f : 0.9f);
        return;
    }

    // The raised key is stacked from a dark base, a darker skirt and a gradient face. What shows
    // of the skirt below the face gives the key its apparent height.
    g.setColour (argb (0xff13171b));
    g.fillRoundedRectangle (box, 2.8f);

    // Pressing drops both skirt and face by 0.7 px.
    const float y0 = down ? 2.0f : 1.3f;
    const float w1 = juce::jmax (0.0f, (float) w - 1.0f - 1.6f);
    const float h1 = juce::jmax (0.0f, (float) h - 1.0f - 1.6f);
    g.setColour (colourmath::darker (background, 0.45f));
    g.fillRoundedRectangle ({ 1.3f, y0, w1, h1 }, 2.2f);

    // A pressed face is a shade darker than the resting one, which JUCE's
    // brighter cannot express: the clamped helper takes the negative amount.
    const float h2 = juce::jmax (0.0f, h1 - (down ? 0.5f : 1.6f));
    const float a = down ? -0.04f : (highlighted ? 0.16f : 0.08f);
    const juce::Rectangle<float> face (1.3f, y0, w1, h2);
    g.setGradientFill (juce::ColourGradient (colourmath::brighter (background, a), 0.0f, y0,
                                             colourmath::darker (background, 0.24f), 0.0f, y0 + h2, false));
    g.fillRoundedRectangle (face, 2.0f);

    // The sheen runs from x 2.8 to w1 - 0.2. On a very narrow key those ends would cross, so it is
    // left out.
    if (w1 - 0.2f > 2.8f)
    {
        g.setColour (white (0x34));
        g.drawLine (2.8f, y0 + 0.8f, w1 - 0.2f, y0 + 0.8f, 0.95f);
    }

    g.setColour (on ? colourmath::brighter (background, 0.42f) : argb (0x55000000));
    g.drawRoundedRectangle (face, 2.0f, 0.85f);
}

// Hover is ignored, and press matters for mixer keys alone. Font size, indents and shift all
// derive from the button's size and ID.
void TarvikDialLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto& id = button.getComponentID();
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const bool led = id == "ivoryLed", mixer = id == "ivoryMixer";

    // For other buttons the size follows the height. From 20 px up it is 0.6 * h, capped at 16: 20
    // gives 12, and 27 or more gives 16. Lower buttons use a second font setting held between 9.8
    // and 11, so 16 gives 10.24.
    juce::Font font = mixer ? widgetFont (11.5f, true)
                    : led   ? widgetFont (10.2f, true)
                    : h > 19 ? widgetFont (juce::jmin (16.0f, 0.6f * (float) h))
                             : widgetFont (juce::jlimit (9.8f, 11.0f, 0.64f * (float) h), true);

    auto colour = button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId, false);

    if (! button.isEnabled())
        colour = scaledAlpha (colour, led ? 0.78f : 0.5f);

    // Indents grow with the button up to a limit: a 50 by 15 button gets 4 px at the sides and 2
    // px above and below.
    const int yIndent = juce::jmin (2, juce::roundToInt (0.14f * (float) h));
    const int xIndent = juce::jmin (4, juce::roundToInt (0.08f * (float) w));
    // LED keys move their text down 3 px to make room for the light. The shift moves the text box
    // without shrinking it, so the font fit is unaffected.
    const int shift = led ? 3 : ((mixer && (down || on)) ? 1 : 0);

    g.setFont (font);
    g.setColour (colour);
    // One line at most; long text may be squeezed to 80 percent of its width before it is
    // shortened.
    g.drawFittedText (button.getButtonText(),
                      { xIndent, yIndent + shift, juce::jmax (0, w - 2 * xIndent), juce::jmax (0, h - 2 * yIndent) },
                      juce::Justification::centred, 1, 0.8f);
}

// The pressed argument is ignored, so the box changes with hover, toggle state and size alone.
void TarvikDialLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();

    // Below 6 px the box would turn inside out.
    const float s = (float) juce::jmax (0, juce::jmin (14, h - 6));
    const float y = (float) h / 2.0f - s / 2.0f;
    const juce::Rectangle<float> box (2.0f, y, s, s);

    if (s > 0.0f)
    {
        g.setColour (white (0x38));
        g.drawRoundedRectangle (box.translated (0.0f, 0.7f), 2.2f, 0.9f);
        g.setColour (argb (0xff161b20));
        g.fillRoundedRectangle (box, 2.2f);
        g.setColour (argb (highlighted ? 0xff909aa2 : 0xff272e34));
        g.drawRoundedRectangle (box, 2.2f, 1.0f);

        if (button.getToggleState())
        {
            const auto tick = button.findColour (juce::ToggleButton::tickColourId, false);
            // Each inset is taken twice from the size to keep the squares centred: 1.2 per side
            // for the glow, 2.6 for the core. A 14 px box gives 11.6 and 8.8.
            const float outer = juce::jmax (0.0f, s - 2.4f), inner = juce::jmax (0.0f, s - 5.2f);
            g.setColour (tick.withAlpha ((juce::uint8) 0x59));
            g.fillRoundedRectangle ({ 3.2f, y + 1.2f, outer, outer }, 1.6f);
            g.setColour (tick);
            g.fillRoundedRectangle ({ 4.6f, y + 2.6f, inner, inner }, 1.2f);

            // The highlight is 2 px narrower than the core, so it is skipped once the core is too
            // small to hold it.
            if (inner - 2.0f > 0.0f)
            {
                g.setColour (white (0x77));
                g.fillRect (juce::Rectangle<float> (5.6f, y + 3.4f, inner - 2.0f, 1.5f));
            }
        }
    }

    auto text = button.findColour (juce::ToggleButton::textColourId, false);

    if (! button.isEnabled())
        text = scaledAlpha (text, 0.5f);

    // The sum is the box's 2 px left margin, its side and a 5 px gap: 21 for a 14 px box. Without
    // a box the text still starts at 7.
    const int textX = (int) s + 7;
    g.setColour (text);
    g.setFont (widgetFont (11.5f, true));
    g.drawText (button.getButtonText(), juce::Rectangle<int> (textX, 0, juce::jmax (0, w - textX), juce::jmax (0, h)),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void TarvikDialLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox& box)
{
    const auto area = boxOf (width, height);
    const auto b = box.findColour (juce::ComboBox::backgroundColourId, false);
    const auto o = box.findColour (juce::ComboBox::outlineColourId, false);

    if (box.getComponentID() == "modernTool")
    {
        g.setColour (b);
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (o);
        g.drawRoundedRectangle (area, 3.0f, 0.9f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (colourmath::darker (b, 0.12f), 0.0f, area.getY(),
                                                 colourmath::brighter (b, 0.08f), 0.0f, area.getBottom(), false));
        g.fillRoundedRectangle (area, 2.5f);
        g.setColour (o);
        g.drawRoundedRectangle (area, 2.5f, 1.0f);
    }

    // The fills above cope with an empty area, but the arrow position is measured from the right
    // edge and would fall outside a box with no size.
    if (width <= 0 || height <= 0)
        return;

    // The arrow centre lies 11.5 px in from the right edge, at x 88.5 for a width of 100, and at
    // half the height.
    const float x0 = (float) juce::jmax (0, width - 1) + 0.5f - 11.0f;
    const float cy = (float) juce::jmax (0, height - 1) / 2.0f + 0.5f;

    // Two open chevrons in one path, mirrored about cy, so a single stroke call draws both with
    // the same joints and caps.
    juce::Path arrows;
    arrows.startNewSubPath (x0 - 3.0f, cy - 1.5f);
    arrows.lineTo (x0, cy - 4.5f);
    arrows.lineTo (x0 + 3.0f, cy - 1.5f);
    arrows.startNewSubPath (x0 - 3.0f, cy + 1.5f);
    arrows.lineTo (x0, cy + 4.5f);
    arrows.lineTo (x0 + 3.0f, cy + 1.5f);

    g.setColour (argb (0xff8ec4bd));
    g.strokePath (arrows, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

juce::Label* TarvikDialLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = juce::LookAndFeel_V4::createComboBoxTextBox (box);
    // The label covers the box's text area and takes clicks there. Copying the setting stops it
    // from grabbing keyboard focus when the box itself is set not to.
    label->setMouseClickGrabsKeyboardFocus (box.getMouseClickGrabsKeyboardFocus());
    return label;
}

// The menu is at least as wide as the box and keeps to a single column. Rows follow the label's
// height but never go below 20 px, so a small box still gets readable entries.
juce::PopupMenu::Options TarvikDialLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (juce::jmax (20, label.getHeight()));
}
