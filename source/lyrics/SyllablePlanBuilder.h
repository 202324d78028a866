#pragma once

// Lyric text to sung syllables: language, number words, tokens, the codes of
// each word cut into syllables, display texts cut from the written word, and
// the phoneme frames of every syllable. Message thread only; nothing here
// keeps state between calls.

#include "lyrics/PhonemeTable.h"
#include "lyrics/SyllableRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Rebuilds the whole plan in place: both halves reset (the note-text half is
    left empty), the revision and resolved language stored, and the lyric half
    filled with the text's syllables, or the single "Ah" when none come out. */
void buildSyllablePlan (const juce::String& text, SyllablePlan& plan, std::int32_t revision, LanguageMode mode);

/** The plan that stands in for an empty text: one lyric syllable "Ah" on the
    English AA vowel, revision 1, language English. */
void sustainedVowelPlan (SyllablePlan& plan) noexcept;

/** Every digit becomes a space, its number word and a space, so numbers are
    read digit by digit. */
juce::String digitsToWords (const juce::String& text, bool swedish);

/** Only the letters and apostrophes of a word; curly single quotes become
    plain apostrophes. */
juce::String keepWordLetters (const juce::String& word);

/** The codes cut into consecutive syllables around their vowels; never empty:
    fewer than two vowels give one syllable holding every code. */
std::vector<std::vector<std::uint8_t>> syllabifyPhonemes (const std::vector<std::uint8_t>& codes);

/** The display texts of the n syllables of a written word. The whole word
    once when n is below 2, when the word has fewer than two characters, or
    when it has fewer characters than syllables. */
juce::StringArray splitWordSyllables (const juce::String& word, int n);

/** Fills one syllable from its codes and display text (cut to 15 bytes on a
    character boundary). */
void buildSyllable (Syllable& syllable, const std::vector<std::uint8_t>& codes,
                    const juce::String& text, bool swedish);

/** One frame of a code; vowel is the table row of the syllable's vowel (or
    null), coda whether the frame sounds after the vowel. */
PhonemeFrame makePhonemeFrame (int code, const PhonemeInfo* vowel, bool swedish, bool coda) noexcept;

/** Two-consonant pairs that may open a syllable. */
bool isLegalPhonemeOnset (int first, int second) noexcept;

/** Two-letter pairs that may open a written syllable (either case). */
bool isLegalLetterOnset (juce::juce_wchar first, juce::juce_wchar second) noexcept;
