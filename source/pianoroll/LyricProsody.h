#pragma once

// The speech-like rhythm and melody that the roll gives a lyric line when it
// builds notes from it: words and their punctuation from the typed line, the
// plan's syllables matched to those words, a pitch step and velocity per
// syllable, a duration weight per syllable, and the notes laid out in a beat
// region. Pure functions on plain values; message thread (they allocate).

#include "lyrics/SyllableRecords.h"
#include "model/SongModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** What ends a word: 0 nothing, 1 a pause (, : ;), 2 a stop (.), 3 a question, 4 an exclamation. */
namespace Punctuation
{
    constexpr std::uint8_t none = 0;
    constexpr std::uint8_t pause = 1;
    constexpr std::uint8_t stop = 2;
    constexpr std::uint8_t question = 3;
    constexpr std::uint8_t exclamation = 4;
}

/** One word of the typed line. */
struct ProsodyWord
{
    juce::String text;               // its letters, lower case
    std::uint8_t functionWord = 0;
    std::uint8_t allCaps = 0;        // two or more letters, all upper case
    std::uint8_t singleCapital = 0;  // one letter, upper case
    std::uint8_t starred = 0;        // marked with "*"
    std::uint8_t punctuation = Punctuation::none;
    int spokenLetters = 0;           // "num": the letters of the digit as sung; 0 ends it at one syllable
};

/** One lyric syllable with what the melody needs to know of it. */
struct ProsodySyllable
{
    int wordIndex = -1;
    int positionInWord = 0;
    int syllablesInWord = 1;
    std::uint8_t functionWord = 0;
    std::uint8_t stressed = 0;
    std::uint8_t singleCapital = 0;
    std::uint8_t punctuation = Punctuation::none;
    int pitchStep = 0;
    int velocity = 108;
};

/** The duration share of a syllable and the longest note it may get. */
struct ProsodyTiming
{
    double weight = 0.0;  // seconds of sound plus the pause after it
    double maxLen = 0.0;  // beats
};

/** Where and how the new notes are laid out. */
struct ProsodyPlacement
{
    double regionStart = 0.0;
    double regionEnd = 8.0;
    double grid = 1.0 / 32.0;  // beats; boundaries snap to it when snap is set
    bool snap = false;
    int root = 57;
    int scaleRoot = 0;
    int scaleType = 0;         // 0: chromatic steps
    bool flatRoot = false;
    int room = maxNotesPerTrack; // notes the track can still take
};

/** The short words that stay low and soft (English and Swedish), given in lower case. */
bool isFunctionWord (const juce::String& lowerCaseWord);

/** Letters as the line is read: ASCII, the Latin-1 and Latin Extended letters
    whatever the C locale, the library's test beyond. */
bool isProsodyLetter (juce::juce_wchar c) noexcept;
bool isProsodyUpperCase (juce::juce_wchar c) noexcept;

/** The words of a typed line with their flags and the punctuation after them;
    each digit is a word "num" of its own, as long as the digit sung in English
    or Swedish. */
std::vector<ProsodyWord> splitProsodyWords (const juce::String& lyricLine, bool swedishDigits = false);

/** The syllables matched to the words by their letter counts; syllables left
    over when the words run out are words of their own. */
std::vector<ProsodySyllable> mapSyllablesToWords (const std::vector<ProsodyWord>& words,
                                                  const Syllable* syllables, int count);

/** Pitch steps and velocities, phrase by phrase (a phrase ends at punctuation). */
void applyProsodyMelody (std::vector<ProsodySyllable>& syllables);

/** One timing per syllable; bpm is used as given. */
std::vector<ProsodyTiming> prosodyTimings (const Syllable* syllables,
                                           const std::vector<ProsodySyllable>& prosody,
                                           double bpm, bool flatRoot);

/** 57 without a scale; else the scale root in the octave from 60 (C..E) or 48 (F..B). */
int prosodyRootNote (int scaleRoot, int scaleType) noexcept;

/** The new notes in syllable order, binds set; fewer than the syllables when
    the region or the room runs out. */
std::vector<Note> placeProsodyNotes (const ProsodyPlacement& placement, const Syllable* syllables,
                                     const std::vector<ProsodySyllable>& prosody,
                                     const std::vector<ProsodyTiming>& timings);
