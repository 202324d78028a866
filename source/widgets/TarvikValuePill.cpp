/*
 * Edits one percentage value in a small labelled pill by drag, wheel, double-click or right press,
 * and draws it with a bar. setValue does the range and change checks for drags, wheel steps and
 * right-press resets; mouseDoubleClick makes its own. A left press starts in mouseDown, which
 * stores the pointer and value that mouseDrag measures from, and mouseUp decides whether it was a
 * click.
 */
#include "widgets/TarvikValuePill.h"

#include "widgets/WidgetFonts.h"

#include <cmath>

TarvikValuePill::TarvikValuePill (juce::String pillLabel, float minimumValue, float maximumValue, float defaultVal)
    : label (std::move (pillLabel)), minimum (minimumValue), maximum (maximumValue), defaultValue (defaultVal),
      value (defaultVal)
{
    setWantsKeyboardFocus (false);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void TarvikValuePill::setValue (float newValue, bool notify)
{
    if (! std::isfinite (newValue))
        return;

    // jlimit needs its bounds in order, so the upper one is never allowed below the minimum.
    newValue = juce::jlimit (minimum, juce::jmax (minimum, maximum), newValue);

    // Changes of up to 0.05 are dropped without a callback, which also stops a drag from reporting
    // the same rounded value again.
    if (std::abs (newValue - value) <= 0.05f)
        return;

    value = newValue;
    repaint();

    if (notify && onValueChange)
        onValueChange (value);
}

void TarvikValuePill::setLabel (const juce::String& newLabel)
{
    if (newLabel != label)
    {
        label = newLabel;
        repaint();
    }
}

void TarvikValuePill::setAccentColour (juce::Colour colour)
{
    if (colour != accentColour)
    {
        accentColour = colour;
        repaint();
    }
}

juce::String TarvikValuePill::getText() const
{
    return label + " " + juce::String (juce::roundToInt (value)) + "%";
}

void TarvikValuePill::mouseDown (const juce::MouseEvent& e)
{
    // pressed is not set on this path, so a right press can neither drag the value nor count as a
    // click.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        else
            setValue (defaultValue, true);
        return;
    }

    pressed = true;
    moved = false;
    downPosition = e.position;
    downValue = value;
    repaint();
}

void TarvikValuePill::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    if (! moved && e.position.getDistanceFrom (downPosition) < dragThreshold)
        return;

    moved = true;
    const float f = e.mods.isShiftDown() ? 0.25f : 1.0f;
    // Up counts fully and right counts half; a travel of 90 covers the range. From 50 on a 0 to
    // 100 range, 18 px up gives 70, or 55 with Shift. Each event starts again from downValue, so
    // rounding does not add up.
    const float travel = 0.5f * (e.position.x - downPosition.x) + (downPosition.y - e.position.y);
    setValue (std::roundf (downValue + travel / 90.0f * (maximum - minimum) * f), true);
}

void TarvikValuePill::mouseUp (const juce::MouseEvent& e)
{
    // Read before pressed is cleared. moved stays set once a drag began, so dragging back to the
    // start is no click.
    const bool wasClick = pressed && ! moved;
    pressed = false;
    repaint();

    if (wasClick && onClick && ! e.mods.isRightButtonDown() && getLocalBounds().toFloat().contains (e.position))
        onClick();
}

void TarvikValuePill::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onClick)
        return;

    float target;
    // Flips between the minimum and another value: on a 0 to 100 range with a default of 0, 30
    // goes to 0 and the next double-click goes to 50.
    if (std::abs (value - minimum) > 0.5f)
        target = minimum;
    else if (defaultValue > minimum)
        target = defaultValue;
    else
        target = 0.5f * (minimum + maximum);

    target = juce::jlimit (minimum, juce::jmax (minimum, maximum), target);

    if (std::abs (target - value) > 0.05f)
    {
        value = target;
        repaint();
        if (onValueChange)
            onValueChange (value);
    }
}

void TarvikValuePill::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaY) <= 0.001f)
        return;

    const float step = e.mods.isShiftDown() ? 1.0f : 5.0f;
    // Only the direction of the wheel counts, not how far it turned; setValue stops the step at
    // the range's ends.
    setValue (value + (wheel.deltaY > 0.0f ? step : -step), true);
}

void TarvikValuePill::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    const bool active = isActive();
    // pressed keeps the pill lit while a drag has left its bounds.
    const bool hot = isMouseOver() || pressed;

    g.setColour (juce::Colour (hot ? 0xff272f3d : 0xff1d232e));
    g.fillRoundedRectangle (r, 3.5f);

    // Equal bounds would make the fraction divide by zero.
    if (maximum > minimum)
    {
        const float fraction = (value - minimum) / (maximum - minimum);

        if (fraction > 0.005f)
        {
            g.setColour (accentColour.withAlpha (0.85f));
            g.fillRoundedRectangle (2.5f, h - 3.5f, juce::jmax ((w - 5.0f) * fraction, 2.0f), 2.0f, 1.0f);
        }
    }

    if (active)
        g.setColour (accentColour.withAlpha (hot ? 0.9f : 0.58f));
    else
        g.setColour (juce::Colour (hot ? 0xff465266 : 0xff27303e));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    g.setFont (widgetFont (11.0f, active));
    g.setColour (active ? juce::Colours::white : juce::Colour (0xffbcc7d8));
    g.drawFittedText (getText(), juce::Rectangle<int> (4, 2, getWidth() - 9, getHeight() - 3),
                      juce::Justification::centred, 1, 0.88f);
}
