/*
 * Turns a mouse press into either a click or the dragging out of a file. mouseDown notes where the
 * press began, mouseDrag asks for the file once the pointer is far enough away, and mouseUp
 * reports a click only when no drag started. The flag dragStarted links the three, while busy and
 * the accent colour feed only the painting.
 */
#include "widgets/TarvikDragWavHandle.h"

#include "widgets/ColourMath.h"
#include "widgets/WidgetFonts.h"

TarvikDragWavHandle::TarvikDragWavHandle (int k) : kind (k)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void TarvikDragWavHandle::setAccentColour (juce::Colour colour)
{
    if (accentColour == colour)
        return;

    accentColour = colour;
    repaint();
}

void TarvikDragWavHandle::mouseDown (const juce::MouseEvent& e)
{
    downPosition = e.position;
    dragStarted = false;
    shiftAtDown = e.mods.isShiftDown();
}

void TarvikDragWavHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || ! makeDragFile || e.position.getDistanceFrom (downPosition) < dragDistance)
        return;

    // Set before the file is made and kept even if that fails, so one press asks for at most one
    // file and its release does not also count as a click. Shift counts if it was held at the
    // press or is held now.
    dragStarted = true;
    busy = true;
    repaint();

    const auto file = makeDragFile (shiftAtDown || e.mods.isShiftDown());

    busy = false;
    repaint();

    // A failed render hands back nothing usable; the editor shows no message for it.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        externalFileDrag (juce::StringArray (file.getFullPathName()), false, this);
}

void TarvikDragWavHandle::mouseUp (const juce::MouseEvent&)
{
    // With no makeDragFile set, mouseDrag never marks a drag, so even a press that travelled far
    // ends here as a click.
    if (! dragStarted && onClick)
        onClick();

    dragStarted = false;
}

void TarvikDragWavHandle::paint (juce::Graphics& g)
{
    paintWithHover (g, isMouseOverOrDragging());
}

void TarvikDragWavHandle::paintWithHover (juce::Graphics& g, bool hover)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setColour (busy ? accentColour.withAlpha (0.34f) : juce::Colour (hover ? 0xff27363e : 0xff1a242b));
    g.fillRoundedRectangle (r, 3.5f);

    g.setColour (busy ? colourmath::brighter (accentColour, 0.25f)
                 : hover ? colourmath::brighter (accentColour, 0.15f)
                 : accentColour.withAlpha (0.65f));
    g.drawRoundedRectangle (r, 3.5f, 1.0f);

    const float iconWidth = juce::jlimit (0.0f, 15.0f, w - 9.0f);
    const float m = juce::jmax (0.0f, h - 7.0f);

    g.setColour (hover || busy ? juce::Colours::white : colourmath::brighter (accentColour, 0.35f));

    if (kind == 0)
    {
        // The bars are centred on the inner height m. At a height of 24, m is 17 and cy is 12, so
        // the tallest bar reaches 7.48 px up and down, from about 4.5 to 19.5.
        const float cy = m / 2.0f + 3.5f;
        const float xs[] = { 5.5f, 8.5f, 11.5f, 14.5f, 17.5f };
        const float heights[] = { 0.34f, 0.8f, 1.0f, 0.62f, 0.4f };

        for (int i = 0; i < 5; ++i)
        {
            const float half = 0.44f * m * heights[i];
            g.drawLine (xs[i], cy - half, xs[i], cy + half, 1.5f);
        }
    }
    else if (kind == 1)
    {
        // The step of at least 2.5 px keeps the 2.3 px bars from touching on a low grip. With m at
        // 17 it is about 4.67.
        const float gap = juce::jmax ((m - 3.0f) / 3.0f, 2.5f);
        g.fillRoundedRectangle (5.0f, 5.0f, 6.5f, 2.3f, 0.8f);
        g.fillRoundedRectangle (10.0f, gap + 5.0f, 7.5f, 2.3f, 0.8f);
        g.fillRoundedRectangle (6.5f, 2.0f * gap + 5.0f, 6.0f, 2.3f, 0.8f);
    }

    const float textLeft = 4.5f + iconWidth;
    const float textGap = juce::jlimit (0.0f, 2.0f, r.getRight() - textLeft);
    const juce::Rectangle<float> textArea (textLeft + textGap, 3.5f,
                                           juce::jmax (0.0f, r.getRight() - textLeft - textGap), m);

    const bool wide = getWidth() >= longTextWidth;
    const juce::String text = busy ? juce::String ("...")
                            : kind == 0 ? juce::String (wide ? "DRAG WAV" : "WAV")
                            : kind == 1 ? juce::String (wide ? "DRAG MIDI" : "MIDI")
                            : juce::String();

    g.setColour (hover || busy ? juce::Colours::white : juce::Colour (0xffcdebe9));
    g.setFont (widgetFont (10.0f, true));
    g.drawText (text, textArea, juce::Justification::centredLeft, false);
}
