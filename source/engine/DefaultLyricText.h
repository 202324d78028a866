#pragma once

#include <juce_core/juce_core.h>

/** The lyric text a new project gives a track (clamped 0..2): track 0 sings the
    demo line whose syllables the demo notes carry; tracks 1 and 2 start empty. */
juce::String defaultLyricText (int track);

/** The sixteen syllables of the demo line, one for each demo note, in order. */
const char* defaultLyricSyllable (int index) noexcept;
constexpr int defaultLyricSyllableCount = 16;
