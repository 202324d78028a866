/*
 * Draws a panel with an icon, two stacked toggle buttons and a volume knob, and converts the
 * volume to and from percent text. The constructor sets up the children, resized() works out
 * iconArea together with their bounds, and paint() and mouseDown() both depend on that rectangle.
 * The icon keeps no state: its colour comes from clickButton, and a press on it is handed to that
 * button.
 */
#include "widgets/TarvikMetronomeControl.h"

#include <cmath>

namespace
{
    juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

    void styleToggle (juce::TextButton& button, const char* tooltip)
    {
        button.setClickingTogglesState (true);
        button.setTooltip (tooltip);
        button.setColour (juce::TextButton::buttonColourId, argb (0xff232934));
        button.setColour (juce::TextButton::buttonOnColourId, argb (0xffe3964a));
        button.setColour (juce::TextButton::textColourOffId, argb (0xffaeb8c8));
        button.setColour (juce::TextButton::textColourOnId, argb (0xff10141a));
    }
}

TarvikMetronomeControl::TarvikMetronomeControl()
{
    styleToggle (clickButton, "Toggle Audio Metronome Click");
    styleToggle (preButton, "1-Bar Count-In (4 clicks before Play)");

    volumeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 makes the knob continuous, without steps to snap to.
    volumeSlider.setRange (0.0, 1.0, 0.0);
    volumeSlider.setValue (defaultVolume, juce::dontSendNotification);
    volumeSlider.setDoubleClickReturnValue (true, defaultVolume);
    volumeSlider.setTooltip ("Metronome Click Volume (Double-click to reset to 70%)");
    volumeSlider.setColour (juce::Slider::rotarySliderFillColourId, argb (0xffe3964a));
    volumeSlider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    volumeSlider.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff313742));
    installVolumeText();

    addAndMakeVisible (clickButton);
    addAndMakeVisible (preButton);
    addAndMakeVisible (volumeSlider);
}

void TarvikMetronomeControl::installVolumeText()
{
    volumeSlider.textFromValueFunction = [] (double v) { return volumeText (v); };
    volumeSlider.valueFromTextFunction = [] (const juce::String& text) { return volumeFromText (text); };
    // Assigning the functions does not refresh text the slider has already made.
    volumeSlider.updateText();
}

juce::String TarvikMetronomeControl::volumeText (double volume)
{
    // roundToInt would round 12.5 to 12.
    const double percent = std::isfinite (volume) ? volume * 100.0 : 0.0;
    return juce::String ((juce::int64) std::llround (percent)) + "%";
}

double TarvikMetronomeControl::volumeFromText (const juce::String& text)
{
    auto t = text.trim();

    // Repeated signs go too: "70%%" reads as 70. In "70 %" the space that remains ends the digit
    // loop below.
    while (t.endsWithChar ('%'))
        t = t.dropLastCharacters (1);

    // Read by hand: String::getDoubleValue accepts "nan" and "inf".
    auto p = t.getCharPointer();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    double number = 0.0;
    bool anyDigit = false;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        number = number * 10.0 + (double) (*p - '0');
        anyDigit = true;
    }

    if (*p == '.')
    {
        ++p;

        // For "12.5" this adds 0.1 * 5 to 12, and the function returns 0.125.
        for (double scale = 0.1; juce::CharacterFunctions::isDigit (*p); ++p, scale *= 0.1)
        {
            number += scale * (double) (*p - '0');
            anyDigit = true;
        }
    }

    // Reached without a digit by "", "-", "." and words.
    if (! anyDigit)
        return 0.0;

    // A run of digits too long for a double is an infinity, which the clamp takes.
    return juce::jlimit (0.0, 1.0, (negative ? -number : number) * 0.01);
}

void TarvikMetronomeControl::resized()
{
    // Strips are cut off one rectangle, so the order of the cuts is the layout: icon left, knob
    // right, buttons in the rest. At 120 x 44, inner starts as 108 x 36; the icon, a 40-pixel knob
    // and two 6-pixel gaps leave 36 x 36, which gives two buttons 17 high with 2 between them.
    const int w = getWidth();
    const int h = getHeight();
    auto inner = juce::Rectangle<int> (6, 4, juce::jmax (0, w - 12), juce::jmax (0, h - 8));

    iconArea = inner.removeFromLeft (juce::jmin (inner.getWidth(), 20));
    inner.removeFromLeft (juce::jmin (inner.getWidth(), 6));

    const int q = juce::jmax (0, juce::jmin (h - 2, 40));
    const auto slot = inner.removeFromRight (juce::jmin (inner.getWidth(), q));
    // The knob stays q by q and is centred on its slot even when the slot is narrower.
    volumeSlider.setBounds (slot.getX() + (slot.getWidth() - q) / 2, (h - 2 - q) / 2 + 1, q, q);
    inner.removeFromRight (juce::jmin (inner.getWidth(), 6));

    const int innerHeight = inner.getHeight();
    // At least 10, but no more than there is: of an innerHeight of 14, CLICK takes 10, the gap 2
    // and PRE the last 2.
    const int clickHeight = juce::jmin (juce::jmax ((innerHeight - 2) / 2, 10), innerHeight);
    clickButton.setBounds (inner.removeFromTop (clickHeight));
    inner.removeFromTop (juce::jmin (inner.getHeight(), 2));
    preButton.setBounds (inner);
}

void TarvikMetronomeControl::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);

    g.setColour (argb (0x24ffffff));
    // Drawn first and 0.7 lower than the panel, so the fill leaves just its bottom edge visible.
    g.drawRoundedRectangle (r.withY (1.2f), 3.0f, 0.9f);
    g.setColour (argb (0xff31383e));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (argb (0xff21262a));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // True before the first layout, and when the control is at most 12 wide or 8 high.
    if (iconArea.isEmpty())
        return;

    const bool on = clickButton.getToggleState();
    const float cx = (float) iconArea.getCentreX();
    const float top = (float) iconArea.getY() + 4.5f;
    const float bottom = (float) iconArea.getBottom() - 4.5f;

    juce::Path body;
    body.startNewSubPath (cx - 3.2f, top);
    body.lineTo (cx + 3.2f, top);
    body.lineTo (cx + 8.2f, bottom);
    body.lineTo (cx - 8.2f, bottom);
    body.closeSubPath();
    g.setColour (on ? argb (0xffe88538).withAlpha (0.95f) : argb (0xffcfd3ce).withAlpha (0.72f));
    g.fillPath (body);

    const juce::Line<float> pendulum (cx, bottom - 2.0f, cx + 6.2f, top - 1.5f);
    const auto armColour = on ? argb (0xffffe2b8) : argb (0xffeae6d9);
    g.setColour (argb (0xff262c31));
    // The wider dark line goes underneath and remains as a thin edge along the arm.
    g.drawLine (pendulum, 1.8f);
    g.setColour (armColour);
    g.drawLine (pendulum, 1.25f);
    g.fillEllipse (cx + 3.2f, top + 2.5f, 3.8f, 3.8f);
}

void TarvikMetronomeControl::mouseDown (const juce::MouseEvent& e)
{
    // Going through the button keeps its toggling and callbacks the same as for a direct click.
    // triggerClick() is asynchronous, so the state has not changed yet when this returns.
    if (iconArea.contains (e.getPosition()))
        clickButton.triggerClick();
}
