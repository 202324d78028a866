#pragma once

// The one font helper for widget and editor text: the default sans-serif (or
// monospaced) typeface at a height in pixels.

#include <juce_graphics/juce_graphics.h>

inline juce::Font widgetFont (float height, bool bold = false, bool mono = false)
{
    return juce::Font (mono ? juce::Font::getDefaultMonospacedFontName() : juce::Font::getDefaultSansSerifFontName(),
                       height, bold ? juce::Font::bold : juce::Font::plain);
}
