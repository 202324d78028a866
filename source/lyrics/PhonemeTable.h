#pragma once

// The fixed acoustic values behind the 52 phoneme codes: one row per code,
// read by the syllable builder for its frames and by the English rules for
// the voiced flag.

#include "lyrics/SyllableRecords.h"

#include <cstdint>

struct PhonemeInfo
{
    std::uint8_t code;           // equal to the row index
    PhonemeClass phonemeClass;
    float durationMs;
    float formantStart[3];       // F1..F3, Hz
    float formantEnd[3];
    float bandwidth[3];          // B1..B3, Hz
    float nasalZero;             // Hz, the nasal anti-resonance
    float nasalPole;             // Hz, the nasal resonance
    float voicing;
    float aspiration;
    float frication;
    float fricationBands[5];
    float burst;
    float f2Locus;               // Hz, where a consonant's F2 starts before it moves toward the vowel
    float transition;            // semitones of scoop given to the following vowel
    std::uint8_t plosive;
    std::uint8_t voiced;
};

extern const PhonemeInfo phonemeTable[Phoneme::count];

/** The row of a code; codes above the last read the last row. */
const PhonemeInfo& phonemeInfo (int code) noexcept;
