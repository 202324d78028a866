#include "lyrics/SyllableRecords.h"

#include <cstring>

namespace
{
    constexpr PhonemeClass classes[Phoneme::count] = {
        // IY IH EH AE AA AO
        PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel,
        PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel,
        // OW
        PhonemeClass::diphthong,
        // UH UW AH ER
        PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel,
        // EY AY OY AW
        PhonemeClass::diphthong, PhonemeClass::diphthong, PhonemeClass::diphthong, PhonemeClass::diphthong,
        // W Y L R
        PhonemeClass::approximant, PhonemeClass::approximant, PhonemeClass::approximant, PhonemeClass::approximant,
        // M N NG
        PhonemeClass::nasal, PhonemeClass::nasal, PhonemeClass::nasal,
        // HH
        PhonemeClass::aspirate,
        // F TH S SH V DH Z ZH
        PhonemeClass::fricative, PhonemeClass::fricative, PhonemeClass::fricative, PhonemeClass::fricative,
        PhonemeClass::fricative, PhonemeClass::fricative, PhonemeClass::fricative, PhonemeClass::fricative,
        // P T K CH B D G JH
        PhonemeClass::stop, PhonemeClass::stop, PhonemeClass::stop, PhonemeClass::stop,
        PhonemeClass::stop, PhonemeClass::stop, PhonemeClass::stop, PhonemeClass::stop,
        // SV_YY SV_Y SV_EE SV_AEAE SV_OEOE SV_OE SV_UU SV_U SV_OO SV_A
        PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel,
        PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel, PhonemeClass::vowel,
        // SV_SJ SV_TJ
        PhonemeClass::fricative, PhonemeClass::fricative,
        // SV_R
        PhonemeClass::approximant
    };

    constexpr const char* symbols[Phoneme::count] = {
        "IY", "IH", "EH", "AE", "AA", "AO", "OW", "UH", "UW", "AH", "ER", "EY", "AY", "OY", "AW",
        "W", "Y", "L", "R", "M", "N", "NG", "HH", "F", "TH", "S", "SH", "V", "DH", "Z", "ZH",
        "P", "T", "K", "CH", "B", "D", "G", "JH",
        "SV_YY", "SV_Y", "SV_EE", "SV_AEAE", "SV_OEOE", "SV_OE", "SV_UU", "SV_U", "SV_OO", "SV_A",
        "SV_SJ", "SV_TJ", "SV_R"
    };
}

PhonemeClass phonemeClassOf (int code) noexcept
{
    return classes[Phoneme::clampCode (code)];
}

bool isSyllableNucleus (int code) noexcept
{
    const auto c = phonemeClassOf (code);
    return c == PhonemeClass::vowel || c == PhonemeClass::diphthong;
}

const char* phonemeSymbol (int code) noexcept
{
    return symbols[Phoneme::clampCode (code)];
}

int phonemeCodeForSymbol (const char* symbol) noexcept
{
    if (symbol == nullptr)
        return -1;

    for (int i = 0; i < Phoneme::count; ++i)
        if (std::strcmp (symbols[i], symbol) == 0)
            return i;

    return -1;
}

void initPatternPlans (SyllablePlan plans[3]) noexcept
{
    // Field by field: a whole default plan would be a 170 KB temporary on the stack.
    const Syllable blank {};

    for (int t = 0; t < 3; ++t)
    {
        auto& plan = plans[t];

        for (int i = 0; i < SyllablePlan::maxSyllables; ++i)
        {
            plan.lyric[i] = blank;
            plan.noteText[i] = blank;
        }

        plan.lyricCount = 0;
        plan.noteTextCount = 0;
        plan.revision = 0;
        plan.language = Language::english;
    }
}
