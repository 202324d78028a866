#pragma once

// Keycap images of one flat colour each, so that a pixel of a painted key
// tells which picture (cream or grey, up or down) it came from, and painting
// over an opaque backdrop so expected colours are plain blends.

#include "widgets/LookAndFeelTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keycaptest
{
    const juce::Colour creamUp (0xff3060c0);
    const juce::Colour creamDown (0xffc03020);
    const juce::Colour greyUp (0xff2080a0);
    const juce::Colour greyDown (0xffa08020);
    const juce::Colour backdrop (0xff101418);

    inline juce::Image solid (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 256, 192, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** A look-and-feel whose only images are the four flat keycaps. */
    inline std::unique_ptr<TarvikDialLookAndFeel> makeFlatKeycaps()
    {
        SkinImageSet set;
        set.keycapCreamUp = solid (creamUp);
        set.keycapCreamDown = solid (creamDown);
        set.keycapGreyUp = solid (greyUp);
        set.keycapGreyDown = solid (greyDown);
        return TarvikDialLookAndFeelTestAccess::make (set);
    }

    /** The component painted over an opaque backdrop. */
    inline juce::Image paintOver (juce::Component& component, juce::Colour background = backdrop)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                           false, juce::SoftwareImageType());
        image.clear (image.getBounds(), background);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** What a button paints in a given state, without moving a mouse. */
    inline juce::Image paintInState (juce::Button& button, juce::Button::ButtonState state,
                                     juce::Colour background = backdrop)
    {
        const auto before = button.getState();
        button.setState (state);
        auto image = paintOver (button, background);
        button.setState (before);
        return image;
    }
}
