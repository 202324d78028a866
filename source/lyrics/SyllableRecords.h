#pragma once

// Plain records in which sung text travels from the lyrics front end to the
// voices. Every record here is fixed-size and free of pointers, so a byte copy
// is a correct copy (the plans cross to the audio thread that way).

#include <cstdint>
#include <type_traits>

/** A track's lyric language: 0 detect from the text, 1 English, 2 Swedish. */
using LanguageMode = std::uint8_t;

namespace Language
{
    constexpr LanguageMode automatic = 0;
    constexpr LanguageMode english = 1;
    constexpr LanguageMode swedish = 2;
}

/** Phoneme codes: 0..38 the English dictionary's ARPAbet set, 39..51 the
    Swedish additions. Scoped so the one-letter names stay out of the way. */
namespace Phoneme
{
    enum Code : std::uint8_t
    {
        IY = 0, IH, EH, AE, AA, AO, OW, UH, UW, AH, ER, EY, AY, OY, AW,
        W, Y, L, R, M, N, NG, HH, F, TH, S, SH, V, DH, Z, ZH,
        P, T, K, CH, B, D, G, JH,
        SV_YY, SV_Y, SV_EE, SV_AEAE, SV_OEOE, SV_OE, SV_UU, SV_U, SV_OO, SV_A,
        SV_SJ, SV_TJ, SV_R
    };

    constexpr int count = 52;
    constexpr int englishCount = 39;
    constexpr int lastCode = count - 1;

    /** Any code above the last reads the last row. */
    constexpr int clampCode (int code) noexcept { return code < 0 ? 0 : (code > lastCode ? lastCode : code); }
}

enum class PhonemeClass : std::uint8_t
{
    vowel = 0,
    diphthong = 1,
    approximant = 2,
    nasal = 3,
    fricative = 4,
    aspirate = 5,
    stop = 6 // stops and affricates
};

/** The class of a phoneme code (codes above 51 read code 51). */
PhonemeClass phonemeClassOf (int code) noexcept;

/** Vowels and diphthongs carry a syllable. */
bool isSyllableNucleus (int code) noexcept;

/** The code's symbol ("IY", "SV_R"); codes above 51 read code 51. */
const char* phonemeSymbol (int code) noexcept;

/** The code for a symbol, or -1 when it names none. Letter case matters. */
int phonemeCodeForSymbol (const char* symbol) noexcept;

/** One acoustic segment: formant targets, source mix and frication. */
struct PhonemeFrame
{
    float duration = 0.055f;
    float formantStart[3] = { 500.0f, 1400.0f, 2500.0f };
    float formantEnd[3] = { 500.0f, 1400.0f, 2500.0f };
    float bandwidth[3] = { 70.0f, 100.0f, 145.0f };
    float nasalZero = 270.0f;
    float nasalPole = 270.0f;
    float voicing = 1.0f;
    float aspiration = 0.0f;
    float frication = 0.0f;
    float fricationBands[5] = {};
    float burst = 0.0f;
    float transition = 0.0f; // semitones of scoop given to the following vowel
    std::uint8_t plosive = 0;
};

/** What one note sings. */
struct Syllable
{
    char text[16] = {};
    PhonemeFrame onset[3] {};
    std::int32_t onsetCount = 0;
    PhonemeFrame nucleus {};
    float nucleusLevel = 1.0f;
    std::uint8_t noVowel = 0;
    PhonemeFrame coda[3] {};
    std::int32_t codaCount = 0;
};

/** All sung syllables of one track of one pattern. */
struct SyllablePlan
{
    static constexpr int maxSyllables = 128;

    Syllable lyric[maxSyllables] {};
    std::int32_t lyricCount = 0;
    Syllable noteText[maxSyllables] {};
    std::int32_t noteTextCount = 0;
    std::int32_t revision = 0;
    std::uint8_t language = Language::english;
};

static_assert (std::is_trivially_copyable_v<PhonemeFrame>);
static_assert (std::is_trivially_copyable_v<Syllable>);
static_assert (std::is_trivially_copyable_v<SyllablePlan>);

/** Resets the three plans of one pattern to their defaults. */
void initPatternPlans (SyllablePlan plans[3]) noexcept;
