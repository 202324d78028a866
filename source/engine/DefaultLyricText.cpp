/*
 * Serves one constant demo line in two forms, whole as a track's text and cut into syllables by
 * index, clamping out-of-range arguments instead of failing.
 */
#include "engine/DefaultLyricText.h"

namespace
{
    // An original line in four breath phrases of 2, 5, 5 and 4 syllables.
    constexpr const char* demoLine = "Hello, sun on the water, wind in the willows, I sing for you";

    constexpr const char* demoSyllables[defaultLyricSyllableCount] = {
        "Hel", "lo",
        "sun", "on", "the", "wa", "ter",
        "wind", "in", "the", "wil", "lows",
        "I", "sing", "for", "you"
    };
}

juce::String defaultLyricText (int track)
{
    return juce::jlimit (0, 2, track) == 0 ? juce::String (demoLine) : juce::String();
}

const char* defaultLyricSyllable (int index) noexcept
{
    // Index -1 gives "Hel" and 16 gives "you".
    return demoSyllables[juce::jlimit (0, defaultLyricSyllableCount - 1, index)];
}
