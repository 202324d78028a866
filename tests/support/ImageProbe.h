#pragma once

// Pixel helpers for tests that paint components headless: paint into a
// software image, blend colours as the renderer does, and compare pixels
// with a small tolerance per channel (antialiasing and rounding differ a
// little between machines).

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace imageprobe
{
    /** The component and its children, painted into a cleared ARGB image of its size. */
    inline juce::Image paint (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** src at alpha a over an opaque dst. */
    inline juce::Colour over (juce::Colour src, float alpha, juce::Colour dst)
    {
        return dst.interpolatedWith (src.withAlpha (1.0f), alpha).withAlpha (1.0f);
    }

    /** A colour with its own alpha over an opaque dst. */
    inline juce::Colour over (juce::Colour src, juce::Colour dst)
    {
        return over (src, src.getFloatAlpha(), dst);
    }

    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()),
                           std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
    }

    inline juce::String hex (juce::Colour c)
    {
        return c.toDisplayString (true);
    }

    /** Every pixel fully transparent. */
    inline bool isClear (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    /** The pixel at (x, y) lies within tolerance of expected in every channel. */
    inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected,
                                                 int tolerance = 3)
    {
        const auto actual = image.getPixelAt (x, y);

        if (channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << hex (actual)
                                             << ", expected " << hex (expected);
    }
}
