#pragma once

// Letter-to-sound rules: the fallback for words that no dictionary holds. Each
// rule set is one left-to-right pass in which the first matching rule emits its
// codes and consumes its letters; the rules never fail, letters they do not
// cover simply emit nothing.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/** Lower-cases one character without consulting the C locale: A-Z and the
    Latin-1 capitals (Å, Ä, Ö, É among them). Anything else is returned as is. */
juce::juce_wchar lowerCaseLetter (juce::juce_wchar c) noexcept;

/** Swedish rules on a written word; the word's case is lowered first and a
    two-byte letter such as å is one position. */
std::vector<std::uint8_t> swedishLetterToSound (const juce::String& word);

/** English rules on a lookup key (lower-case a-z bytes, no apostrophes). */
std::vector<std::uint8_t> englishLetterToSound (const std::string& key);
