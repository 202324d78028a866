#pragma once

// The project's own resampler for skin images. JUCE's software renderer takes
// only 2 x 2 source pixels per destination pixel, so a strip frame or a screw
// drawn at a fraction of its size breaks up; averaging the whole covered area
// keeps it smooth. Needs juce_graphics only (the skin tool compiles it too).

#include <juce_graphics/juce_graphics.h>

/** The part `source` of image resampled to width x height: along an axis that
    shrinks every destination pixel is the exact average of the source area it
    covers, along one that grows it is interpolated linearly. Works on
    premultiplied ARGB, so transparent pixels add no dark fringe. Returns a
    cleared ARGB image of the asked size when source lies outside the image,
    and a null image when width or height is below 1. */
juce::Image resampleArea (const juce::Image& image, juce::Rectangle<int> source, int width, int height);
