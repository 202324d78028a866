/*
 * Prepares the grain tile, popup menu colours and skin images of a look-and-feel, and forwards its
 * image drawing to the shared skin set. The images come from the caller's set if one is given,
 * otherwise from the shared one.
 */
#include "widgets/TarvikDialLookAndFeel.h"

juce::Image makeGrainTexture()
{
    juce::Image tile (juce::Image::ARGB, 128, 128, true);
    juce::uint32 b = ((juce::uint32) 'B' << 24) | ((juce::uint32) 'L' << 16) | ((juce::uint32) 'K' << 8) | (juce::uint32) '6';

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // Unsigned arithmetic wraps around, and the seed is fixed, so every tile gets the same
            // pattern. The top byte is used because the low bits of such a generator repeat
            // quickly.
            b = b * 1664525u + 1013904223u;
            const int c = (int) (b >> 24);

            // Values 187 to 255 give white at alpha 0 to 11, values 0 to 69 black at alpha 14 down
            // to 0; those between stay transparent.
            if (c > 186)
                tile.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) ((c - 186) / 6)));
            else if (c < 70)
                tile.setPixelAt (x, y, juce::Colours::black.withAlpha ((juce::uint8) ((70 - c) / 5)));
        }

    return tile;
}

TarvikDialLookAndFeel::TarvikDialLookAndFeel() : TarvikDialLookAndFeel (nullptr) {}

TarvikDialLookAndFeel::TarvikDialLookAndFeel (const SkinImageSet* chosen)
{
    grainTexture = makeGrainTexture();

    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff2c333a));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe8e4d8));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff72dfd0));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3c7d7c));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));

    // The image handles are copied, so a chosen set need only live until the constructor returns.
    const auto& images = chosen != nullptr ? *chosen : skins->images();
    knobAmberStrip   = images.knobAmberStrip;
    knobCyanStrip    = images.knobCyanStrip;
    knobSilverStrip  = images.knobSilverStrip;
    knobFxBlackStrip = images.knobFxBlackStrip;
    faderCap         = images.faderCap;
    rackScrew        = images.rackScrew;
    keycapCreamUp    = images.keycapCreamUp;
    keycapCreamDown  = images.keycapCreamDown;
    keycapGreyUp     = images.keycapGreyUp;
    keycapGreyDown   = images.keycapGreyDown;
}

TarvikDialLookAndFeel::~TarvikDialLookAndFeel() = default;

void TarvikDialLookAndFeel::drawSkinArea (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                                          juce::Rectangle<float> destination)
{
    // The reduction cache is keyed by pixel data, so images from a chosen set can use it too.
    skins->drawArea (g, image, source, destination);
}
