// The look of the roll's small buttons: the zoom glyph buttons and the two
// buttons in the lane's label column.

#include "pianoroll/TarvikPianoRoll.h"

namespace
{
    /** The shared rounded face; returns its inner size (w, h). */
    juce::Point<float> paintButtonFace (juce::Graphics& g, const juce::Button& button, bool highlighted, bool down)
    {
        // The face is inset by half a pixel so its one-pixel outline falls on whole pixels: a
        // button 20 wide gets a face from 0.5 to 19.5. The floor at 0 keeps a button without size
        // from giving a negative width.
        const float w = (float) juce::jmax (0, button.getWidth() - 1);
        const float h = (float) juce::jmax (0, button.getHeight() - 1);
        const juce::Rectangle<float> face (0.5f, 0.5f, w, h);

        // The pressed fill wins over the hover fill, while the outline below follows the hover
        // state alone.
        g.setColour (juce::Colour (down ? 0xff313c4fu : (highlighted ? 0xff2a3344u : 0xe61c222eu)));
        g.fillRoundedRectangle (face, 3.0f);
        g.setColour (juce::Colour (highlighted ? 0xff6b7c96u : 0xff414d62u));
        g.drawRoundedRectangle (face, 3.0f, 1.0f);
        return { w, h };
    }
}

void TarvikPianoRoll::ZoomGlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto size = paintButtonFace (g, *this, highlighted, down);
    // The face begins at 0.5, so its centre is half its size plus 0.5; a button 20 wide gives 9.5
    // + 0.5 = 10.
    const float cx = size.x / 2.0f + 0.5f;
    const float cy = size.y / 2.0f + 0.5f;
    const float half = 3.2f;

    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xffdde4f0u));
    g.drawLine (cx - half, cy, cx + half, cy, 1.45f);

    // Kind 1 adds the upright bar and becomes a plus; any other kind stays a minus.
    if (glyphKind == 1)
        g.drawLine (cx, cy - half, cx, cy + half, 1.45f);
}

void TarvikPianoRoll::ExprCornerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto size = paintButtonFace (g, *this, highlighted, down);

    // Kind 1 draws the chevron and returns; the other kinds fall through to the text label.
    if (cornerKind == 1)
    {
        const float cx = size.x / 2.0f + 0.5f;
        const float cy = size.y / 2.0f + 0.5f;
        juce::Path chevron;

        // The tip points down when expanded and right when not.
        if (expanded)
        {
            chevron.startNewSubPath (cx - 3.0f, cy - 1.5f);
            chevron.lineTo (cx, cy + 1.8f);
            chevron.lineTo (cx + 3.0f, cy - 1.5f);
        }
        else
        {
            chevron.startNewSubPath (cx - 1.5f, cy - 3.0f);
            chevron.lineTo (cx + 1.8f, cy);
            chevron.lineTo (cx - 1.5f, cy + 3.0f);
        }

        g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xffcfd8e6u));
        g.strokePath (chevron, juce::PathStrokeType (1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xffa8e4deu));
    g.setFont (juce::Font (9.8f, juce::Font::bold));
    // The last argument shortens a label that is too wide with an ellipsis.
    g.drawText (label, getLocalBounds().toFloat(), juce::Justification::centred, true);
}
