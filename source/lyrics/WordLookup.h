#pragma once

// Word to phoneme codes: the Swedish exception list, the two dictionaries and
// the letter-to-sound rules, tried in the order a track's language selects;
// and the detection of a lyric text's language.

#include "lyrics/SyllableRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PronunciationDictionary;

/** The dictionary key of a word: lower-cased; a-z as bytes, å ä ö as UTF-8,
    é as e, an apostrophe only when asked for; everything else dropped. */
std::string makeLookupKey (const juce::String& word, bool keepApostrophe);

/** True when the word holds å, ä or ö in either case. */
bool hasSwedishLetters (const juce::String& word);

/** The fixed pronunciation of one of the common Swedish words (exact key). */
bool lookupSwedishException (std::string_view key, std::vector<std::uint8_t>& codes);

/** Swedish dictionary codes write every r as R: make it the Swedish r, and
    shorten a long ö that stands before it. */
void applySwedishR (std::vector<std::uint8_t>& codes) noexcept;

/** The codes of one word (letters and apostrophes); empty when it is not sung.
    mode is the track's language as set, preferSwedish whether the text
    resolved to Swedish. Loads the embedded dictionaries on the first call. */
std::vector<std::uint8_t> wordToPhonemes (const juce::String& word, LanguageMode mode, bool preferSwedish);

/** The same with the dictionaries given. */
std::vector<std::uint8_t> wordToPhonemes (const juce::String& word, LanguageMode mode, bool preferSwedish,
                                          const PronunciationDictionary& english,
                                          const PronunciationDictionary& swedish);

/** Language::swedish or Language::english for a whole lyric text; never automatic. */
LanguageMode detectLanguage (const juce::String& text);
