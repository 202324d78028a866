/*
 * Paints a track's header card and passes on right presses; other presses go to juce::Button,
 * which raises the click. setInfo is the way in for the displayed values: it compares them with
 * the stored ones and asks for a repaint only on a difference. paintButton then reads those fields
 * and lays the card out by cutting strips off two row rectangles, so the order of the cuts decides
 * where each item sits and how much is left for the next.
 */
#include "widgets/TarvikTrackCard.h"

#include "widgets/ColourMath.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

namespace
{
    juce::Font cardFont (float height) { return widgetFont (height, true, true); }

    // Keeps sizes from going negative on a card smaller than its margins, which gives an empty
    // rectangle instead.
    juce::Rectangle<float> clamped (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    void drawBadgeText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                        float height)
    {
        g.setColour (colour);
        g.setFont (cardFont (height));
        g.drawText (text, area, juce::Justification::centred, false);
    }
}

TarvikTrackCard::TarvikTrackCard() : juce::Button ({}) {}

void TarvikTrackCard::setInfo (int newTrackNumber, juce::Colour newTrackColour, const juce::String& newMachineText,
                               const juce::String& newVoiceText, const juce::String& newLanguageText,
                               const juce::String& newMidiText, const juce::String& newSyllableText, bool newActive,
                               bool newMuted, bool newSoloed, bool newSilenced)
{
    // Callers can push the same values as often as they like without a redraw. A field added to
    // the card has to appear in this test and in the assignments, or a change to it alone is lost.
    if (trackNumber == newTrackNumber && trackColour == newTrackColour && machineText == newMachineText
        && voiceText == newVoiceText && languageText == newLanguageText && midiText == newMidiText
        && syllableText == newSyllableText && active == newActive && muted == newMuted && soloed == newSoloed
        && silenced == newSilenced)
        return;

    trackNumber = newTrackNumber;
    trackColour = newTrackColour;
    machineText = newMachineText;
    voiceText = newVoiceText;
    languageText = newLanguageText;
    midiText = newMidiText;
    syllableText = newSyllableText;
    active = newActive;
    muted = newMuted;
    soloed = newSoloed;
    silenced = newSilenced;
    repaint();
}

void TarvikTrackCard::mouseDown (const juce::MouseEvent& e)
{
    // The right button only asks for the menu: the card never goes down for it.
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

void TarvikTrackCard::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float m = juce::jmax (0.0f, w - 1.0f);
    const float t = juce::jmax (0.0f, h - 1.0f);
    // Dims the text, badges and dot of a muted or silenced track. Panel, divider and outline do
    // not use it, so the card's frame keeps its full strength.
    const float a = (muted || silenced) ? 0.45f : 1.0f;
    const juce::Rectangle<float> outer (0.5f, 0.5f, m, t);

    TarvikDialLookAndFeel::drawPanel (g, outer, 3.0f);

    // The active tint wins over hover and press, so an active card looks the same under the mouse.
    if (active || highlighted || down)
    {
        g.setColour (active ? trackColour.withAlpha (0.1f) : juce::Colour (0x12ffffff));
        g.fillRoundedRectangle (clamped (1.7f, 1.7f, m - 2.4f, t - 2.4f), 2.2f);
    }

    {
        const auto clip = clamped (1.5f, 1.5f, m - 2.0f, t - 2.0f);
        juce::Path clipPath;
        clipPath.addRoundedRectangle (clip, juce::jmin (2.2f, clip.getWidth() / 2.0f, clip.getHeight() / 2.0f));

        juce::Path sheen;
        sheen.startNewSubPath (0.5f, 0.5f);
        sheen.lineTo (m + 0.5f, 0.5f);
        sheen.lineTo (m + 0.5f, 0.3f * t + 0.5f);
        sheen.lineTo (0.5f, 0.56f * t + 0.5f);
        sheen.closeSubPath();

        // Gives the old clip back at the end of this block; without it the rows, divider and
        // outline below would be clipped too.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clipPath);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x16e8fbff), 0.5f, 0.5f,
                                                 juce::Colour (0x04c8eef4), 0.5f, 0.56f * t + 0.5f, false));
        g.fillPath (sheen);
    }

    auto content = clamped (5.5f, 4.0f, m - 10.0f, t - 7.0f);
    const float contentRight = content.getRight();
    // At a height of 41 the content is 33 high: about 17.8 for the top row, 2 for the gap and 13.2
    // for the bottom row.
    auto top = content.removeFromTop (0.54f * content.getHeight());
    auto bottom = content;
    bottom.removeFromTop (juce::jmin (2.0f, bottom.getHeight()));

    // Top row: language badge on the right; number, dot, machine / voice from the left.
    {
        // Each cut is limited to the width still left, so on a narrow card the later items shrink
        // to nothing. At a width of 150 the content is 139 wide, and 93.5 remain for machine and
        // voice.
        const auto badge = top.removeFromRight (juce::jmin (21.0f, top.getWidth())).reduced (0.0f, 2.0f);
        g.setColour (juce::Colour (0xff5cd4c6).withAlpha (0.5f * a));
        g.drawRoundedRectangle (badge, 2.0f, 0.85f);
        drawBadgeText (g, languageText, badge, juce::Colour (0xff96f6ea).withAlpha (0.95f * a), 9.0f);
        top.removeFromRight (juce::jmin (3.0f, top.getWidth()));

        const auto numberCell = top.removeFromLeft (juce::jmin (17.0f, top.getWidth()));
        g.setColour (colourmath::brighter (trackColour, 0.35f).withAlpha (a));
        g.setFont (cardFont (10.8f));
        g.drawText ("T" + juce::String (trackNumber), numberCell, juce::Justification::centredLeft, false);

        const auto dotCell = top.removeFromLeft (juce::jmin (4.5f, top.getWidth()));
        g.setColour (juce::Colour (0xff6ac8bd).withAlpha (0.55f * a));
        g.fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre (dotCell.getCentre()));

        g.setColour (juce::Colour (active ? 0xffa6fcef : 0xff82e2d6).withAlpha (a));
        g.setFont (cardFont (10.8f));
        g.drawFittedText (machineText + " / " + voiceText, top.toNearestInt(), juce::Justification::centredLeft, 1, 0.84f);
    }

    {
        // Half a pixel past a whole number keeps the thin line on one row of pixels: a row bottom
        // of 21.82 gives 21.5.
        const float y = std::floor (top.getBottom()) + 0.5f;
        g.setColour (juce::Colour (0x2c78ebd9));
        g.drawLine (5.5f, y, contentRight, y, 0.8f);
    }

    // Bottom row: mute or solo, MIDI channel on the right; the next syllable from the left.
    if (muted || soloed)
    {
        const auto badge = bottom.removeFromRight (juce::jmin (33.0f, bottom.getWidth())).reduced (0.0f, 1.0f);
        // Both flags share one badge, so mute wins when both are set.
        g.setColour (juce::Colour (muted ? 0xffd6423a : 0xffe09a2b).withMultipliedAlpha (a));
        g.fillRoundedRectangle (badge, 2.0f);
        drawBadgeText (g, muted ? "MUTE" : "SOLO", badge,
                       (muted ? juce::Colours::white : juce::Colour (0xff14181b)).withMultipliedAlpha (a), 8.8f);
        bottom.removeFromRight (juce::jmin (3.0f, bottom.getWidth()));
    }

    // Sits left of the mute or solo badge, or at the right edge when neither is there. Empty text
    // takes no room.
    if (midiText.isNotEmpty())
    {
        const auto badge = bottom.removeFromRight (juce::jmin (28.0f, bottom.getWidth())).reduced (0.0f, 1.0f);
        g.setColour (juce::Colour (0xfff09343).withAlpha (0.5f * a));
        g.drawRoundedRectangle (badge, 2.0f, 0.8f);
        drawBadgeText (g, midiText, badge, juce::Colour (0xfff7ae5e).withAlpha (a), 8.8f);
        bottom.removeFromRight (juce::jmin (4.0f, bottom.getWidth()));
    }

    const auto label = bottom.removeFromLeft (juce::jmin (28.0f, bottom.getWidth()));
    g.setColour (juce::Colour (0xff78cec4).withAlpha (0.88f * a));
    g.setFont (cardFont (9.6f));
    g.drawText ("SYL:", label, juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff9ef8ec).withAlpha (a));
    g.setFont (cardFont (10.4f));
    // The syllable gets what the cuts above left over: 43 px at a card width of 150 with both
    // badges shown.
    g.drawText (syllableText.isEmpty() ? juce::String ("--") : syllableText, bottom, juce::Justification::centredLeft, true);

    // Drawn last so that nothing covers the edge, and not dimmed, so a muted active card still
    // shows as active.
    g.setColour (active ? colourmath::brighter (trackColour, 0.25f) : juce::Colour (0xff232a2f));
    g.drawRoundedRectangle (outer, 3.0f, active ? 1.35f : 1.0f);
}
