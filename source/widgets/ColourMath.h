#pragma once

// Brighter and darker on any amount. juce::Colour::brighter asserts a
// non-negative amount and casts channel values outside 0..255 straight to
// uint8; these clamp instead, so a negative amount (a slightly darker face)
// stays defined.

#include <juce_graphics/juce_graphics.h>

namespace colourmath
{
    inline juce::uint8 clampChannel (float v) noexcept
    {
        return (juce::uint8) (int) juce::jlimit (0.0f, 255.0f, v);
    }

    /** Every channel v becomes 255 - (255 - v) / (1 + amount), truncated; alpha stays. */
    inline juce::Colour brighter (juce::Colour c, float amount) noexcept
    {
        const float k = 1.0f / juce::jmax (1.0e-3f, 1.0f + amount);
        auto ch = [k] (juce::uint8 v) { return clampChannel (255.0f - k * (255.0f - (float) v)); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    /** Every channel v becomes v / (1 + amount), truncated; alpha stays. */
    inline juce::Colour darker (juce::Colour c, float amount) noexcept
    {
        const float k = 1.0f / juce::jmax (1.0e-3f, 1.0f + amount);
        auto ch = [k] (juce::uint8 v) { return clampChannel (k * (float) v); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }
}
