/*
 * Pins down the phoneme code table and the default, copied and reset states of the syllable plan
 * records. The code tests go from a code to its symbol and class, then from the symbol back to the
 * code, so a table row out of step with its code shows up as a mismatch. The plan tests read
 * defaults deep inside the arrays, copy a plan as raw bytes and reset a group of three. The tests
 * share no state, so they can run in any order.
 */
#include "lyrics/SyllableRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST (PhonemeCodes, FollowTheDictionaryOrderNotTheAlphabet)
{
    struct Row { int code; const char* symbol; PhonemeClass cls; };
    const Row rows[] = {
        { Phoneme::IY, "IY", PhonemeClass::vowel },
        { Phoneme::OW, "OW", PhonemeClass::diphthong },
        { Phoneme::AW, "AW", PhonemeClass::diphthong },
        { Phoneme::W, "W", PhonemeClass::approximant },
        { Phoneme::NG, "NG", PhonemeClass::nasal },
        { Phoneme::HH, "HH", PhonemeClass::aspirate },
        { Phoneme::ZH, "ZH", PhonemeClass::fricative },
        { Phoneme::CH, "CH", PhonemeClass::stop },
        { Phoneme::JH, "JH", PhonemeClass::stop },
        { Phoneme::SV_YY, "SV_YY", PhonemeClass::vowel },
        { Phoneme::SV_A, "SV_A", PhonemeClass::vowel },
        { Phoneme::SV_SJ, "SV_SJ", PhonemeClass::fricative },
        { Phoneme::SV_TJ, "SV_TJ", PhonemeClass::fricative },
        { Phoneme::SV_R, "SV_R", PhonemeClass::approximant },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.symbol);
        EXPECT_STREQ (phonemeSymbol (row.code), row.symbol);
        EXPECT_EQ (phonemeClassOf (row.code), row.cls);
        EXPECT_EQ (phonemeCodeForSymbol (row.symbol), row.code);
    }

    // The loop above compares names with names and would still pass if the whole numbering
    // shifted. These literals fix the numbers themselves: the Swedish codes follow directly after
    // JH at 38 and end at 51.
    EXPECT_EQ (Phoneme::JH, 38);
    EXPECT_EQ (Phoneme::SV_YY, 39);
    EXPECT_EQ (Phoneme::SV_R, 51);
}

TEST (PhonemeCodes, OnlyVowelsAndDiphthongsAreNuclei)
{
    int nuclei = 0;

    for (int code = 0; code < Phoneme::count; ++code)
    {
        const auto cls = phonemeClassOf (code);
        EXPECT_EQ (isSyllableNucleus (code), cls == PhonemeClass::vowel || cls == PhonemeClass::diphthong) << code;
        // The check above only compares two views of the same row, so a vowel filed under a wrong
        // class would pass it. The total catches that.
        nuclei += isSyllableNucleus (code) ? 1 : 0;
    }

    // 15 English vowels and diphthongs, ten Swedish vowels.
    EXPECT_EQ (nuclei, 25);
}

TEST (PhonemeCodes, CodesAboveTheLastReadTheLastRow)
{
    // 52 is the first code past the last row, and 255 is the highest value a byte can hold, so a
    // stray byte still reads a valid row.
    for (int code : { 52, 100, 255 })
    {
        EXPECT_EQ (phonemeClassOf (code), PhonemeClass::approximant);
        EXPECT_STREQ (phonemeSymbol (code), "SV_R");
    }

    EXPECT_EQ (phonemeCodeForSymbol ("XX"), -1);
    // The search is case-sensitive, and -1 cannot be mistaken for a code because codes start at 0.
    EXPECT_EQ (phonemeCodeForSymbol ("iy"), -1);
    EXPECT_EQ (phonemeCodeForSymbol (nullptr), -1);
}

TEST (SyllableRecords, DefaultsAreSilentAndEnglish)
{
    auto plan = std::make_unique<SyllablePlan>();
    EXPECT_EQ (plan->lyricCount, 0);
    EXPECT_EQ (plan->noteTextCount, 0);
    EXPECT_EQ (plan->revision, 0);
    EXPECT_EQ (plan->language, Language::english);

    const PhonemeFrame frame;
    EXPECT_FLOAT_EQ (frame.duration, 0.055f);
    EXPECT_FLOAT_EQ (frame.formantStart[1], 1400.0f);
    EXPECT_FLOAT_EQ (frame.formantEnd[2], 2500.0f);
    EXPECT_FLOAT_EQ (frame.bandwidth[0], 70.0f);
    EXPECT_FLOAT_EQ (frame.nasalZero, 270.0f);
    EXPECT_FLOAT_EQ (frame.voicing, 1.0f);
    EXPECT_EQ (frame.plosive, 0);

    const auto& syllable = plan->lyric[127];
    EXPECT_EQ (syllable.text[0], 0);
    EXPECT_FLOAT_EQ (syllable.nucleusLevel, 1.0f);
    EXPECT_EQ (syllable.onsetCount, 0);
    EXPECT_EQ (syllable.codaCount, 0);
    EXPECT_FLOAT_EQ (syllable.coda[2].bandwidth[2], 145.0f);
}

TEST (SyllableRecords, AByteCopyIsAnEqualIndependentPlan)
{
    auto a = std::make_unique<SyllablePlan>();
    a->lyricCount = 2;
    std::strcpy (a->lyric[1].text, "sun");
    a->lyric[1].nucleus.formantStart[0] = 730.0f;
    a->language = Language::swedish;

    auto b = std::make_unique<SyllablePlan>();
    // Copying by memcpy is valid only while the plan is trivially copyable. A member that owns
    // memory, such as a std::string, would break this, and a plain pointer would leave both plans
    // sharing what it points to.
    std::memcpy (b.get(), a.get(), sizeof (SyllablePlan));
    EXPECT_EQ (std::memcmp (a.get(), b.get(), sizeof (SyllablePlan)), 0);

    a->lyric[1].text[0] = 'r';
    EXPECT_STREQ (b->lyric[1].text, "sun");
    EXPECT_EQ (b->language, Language::swedish);
}

TEST (SyllableRecords, InitPatternPlansResetsAllThree)
{
    auto plans = std::make_unique<SyllablePlan[]> (3);

    for (int t = 0; t < 3; ++t)
    {
        // Fresh plans already hold the defaults, so they are changed first. Otherwise a reset that
        // did nothing, or stopped before the third plan, would pass.
        plans[t].lyricCount = 5;
        plans[t].revision = 9;
        plans[t].language = Language::swedish;
    }

    initPatternPlans (plans.get());

    for (int t = 0; t < 3; ++t)
    {
        EXPECT_EQ (plans[t].lyricCount, 0);
        EXPECT_EQ (plans[t].revision, 0);
        EXPECT_EQ (plans[t].language, Language::english);
    }
}
