/*
 * Draws a two-part switch and flips it on each mouse press. The mode changes either from outside
 * through setAhMode, which stays silent, or through mouseDown, which also reports the new value;
 * paint derives everything from the mode and the accent colour.
 */
#include "widgets/TarvikLiveModeSwitch.h"

#include "widgets/WidgetFonts.h"

TarvikLiveModeSwitch::TarvikLiveModeSwitch()
{
    setRepaintsOnMouseActivity (true);
}

void TarvikLiveModeSwitch::setAhMode (bool shouldBeAh)
{
    if (shouldBeAh != ahMode)
    {
        ahMode = shouldBeAh;
        repaint();
    }
}

// In Ah mode the new colour is stored but not seen until the switch flips, as that half has a
// fixed amber fill.
void TarvikLiveModeSwitch::setAccentColour (juce::Colour colour)
{
    if (colour != accentColour)
    {
        accentColour = colour;
        repaint();
    }
}

void TarvikLiveModeSwitch::mouseDown (const juce::MouseEvent&)
{
    // The flip comes before the callback, so a listener that calls isAhMode already reads the new
    // mode.
    ahMode = ! ahMode;
    repaint();

    if (onModeChanged)
        onModeChanged (ahMode);
}

void TarvikLiveModeSwitch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, w - 1.0f, h - 1.0f);

    g.setColour (juce::Colour (0xff141820));
    g.fillRoundedRectangle (r, 3.5f);
    g.setColour (juce::Colour (0xff3a4252));
    g.drawRoundedRectangle (r, 3.5f, 1.0f);

    const juce::Rectangle<float> inside (2.5f, 2.5f, juce::jmax (0.0f, w - 5.0f), juce::jmax (0.0f, h - 5.0f));
    // One pixel is kept between the halves: at width 65 the inside is 60 wide and each half 29.5,
    // giving 2.5 to 32 and 33 to 62.5.
    const float half = juce::jmax (0.0f, (inside.getWidth() - 1.0f) * 0.5f);
    const auto syl = inside.withWidth (half);
    const auto ah = inside.withTrimmedLeft (half + 1.0f);

    g.setColour (ahMode ? juce::Colour (0xffe3964a) : accentColour.withAlpha (0.88f));
    g.fillRoundedRectangle (ahMode ? ah : syl, 2.5f);

    g.setFont (widgetFont (10.5f, true));
    const juce::Colour selectedText (0xff10141a), otherText (0xff8a96aa);
    g.setColour (ahMode ? otherText : selectedText);
    g.drawText ("Syl", syl, juce::Justification::centred, false);
    g.setColour (ahMode ? selectedText : otherText);
    g.drawText ("Ah", ah, juce::Justification::centred, false);
}
