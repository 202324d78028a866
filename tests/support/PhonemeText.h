#pragma once

// Readable forms of phoneme codes for the lyrics tests.

#include "lyrics/PronunciationDictionary.h"
#include "lyrics/SyllableRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/** "HH AH L OW" for a code list. */
inline std::string namesOf (const std::vector<std::uint8_t>& codes)
{
    std::string s;

    for (auto c : codes)
        s += (s.empty() ? "" : " ") + std::string (phonemeSymbol (c));

    return s;
}

/** A dictionary's codes for a key, or "(none)". */
inline std::string found (const PronunciationDictionary& d, const std::string& key)
{
    std::vector<std::uint8_t> codes;
    return d.lookup (key, codes) ? namesOf (codes) : "(none)";
}

inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
