#pragma once

// The skin images of the instrument, drawn by the project itself: every image
// is painted at four times its size (lighting per pixel, shapes with
// juce::Graphics, noise from fixed seeds only) and reduced by area averaging,
// so the same build always makes the same bytes.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace skinart
{
    /** Frame i of a knob strip turns to 1.2 pi + 1.6 pi i / 72. */
    constexpr int knobFrames = 73;
    constexpr int wheelFrames = 41;

    float knobAngle (int frame) noexcept;

    juce::Image knobMainStrip (juce::Colour indicator);   // 192 x 14016
    juce::Image knobSmallSilverStrip();                   // 144 x 10512
    juce::Image knobFxBlackStrip();                       // 144 x 10512
    juce::Image faderCap();                               // 144 x 112
    juce::Image rackScrew();                              // 128 x 128
    juce::Image keycap (bool grey, bool down);            // 256 x 192
    juce::Image wheelRubberStrip();                       // 128 x 13858

    struct SkinFile
    {
        const char* name;
        std::function<juce::Image()> draw;
    };

    /** The eleven files by name, in the order the look-and-feel reads them. */
    std::vector<SkinFile> skinFiles();
}
