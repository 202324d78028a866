/*
 * Checks the phoneme table, the frames made from its rows, and the syllables and lyric plan built
 * from those frames. A row gives a frame its base values; makePhonemeFrame then adjusts them for
 * the following or preceding vowel, the language and the place in the syllable. buildSyllable
 * arranges such frames around the first vowel, and buildSyllablePlan runs the whole path from
 * text. Expected values are mostly literal numbers, so a changed table entry or weight shows up
 * here even when the code still agrees with itself.
 */
#include "lyrics/PhonemeTable.h"
#include "lyrics/SyllablePlanBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

using namespace Phoneme;

namespace
{
    // Near 2000 a float step is about 0.0001, so this leaves room for a few roundings in the
    // weighted formants but not for a wrong weight.
    constexpr float tolerance = 1e-3f;

    // Reads three consecutive floats, so it serves for bandwidths as well as formants.
    void expectFormants (const float* actual, float f1, float f2, float f3)
    {
        EXPECT_NEAR (actual[0], f1, tolerance);
        EXPECT_NEAR (actual[1], f2, tolerance);
        EXPECT_NEAR (actual[2], f3, tolerance);
    }

    // The frame of a code as the table gives it, before any adjustment.
    void expectRowValues (const PhonemeFrame& f, int code)
    {
        // Compares only fields that no adjustment in these tests changes. Duration, formants,
        // aspiration and frication are left to the caller, since vowel, language or coda position
        // may alter them.
        const auto& row = phonemeInfo (code);

        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (f.bandwidth[i], row.bandwidth[i]);

        EXPECT_FLOAT_EQ (f.nasalZero, row.nasalZero);
        EXPECT_FLOAT_EQ (f.nasalPole, row.nasalPole);
        EXPECT_FLOAT_EQ (f.voicing, row.voicing);
        EXPECT_FLOAT_EQ (f.burst, row.burst);
        EXPECT_FLOAT_EQ (f.transition, row.transition);
        EXPECT_EQ (f.plosive, row.plosive);
    }
}

//==============================================================================
TEST (PhonemeTable, EveryRowSitsAtItsCodeWithTheCodesClass)
{
    // The table is indexed directly by code, so a row inserted or moved without its code would
    // give every later phoneme the wrong sound.
    for (int code = 0; code < Phoneme::count; ++code)
    {
        SCOPED_TRACE (phonemeSymbol (code));
        const auto& row = phonemeTable[code];
        EXPECT_EQ (row.code, code);
        EXPECT_EQ (row.phonemeClass, phonemeClassOf (code));
        EXPECT_EQ (row.plosive != 0, row.phonemeClass == PhonemeClass::stop);
        // Comparing addresses proves that the lookup hands out the table's own row and not a copy.
        EXPECT_EQ (&phonemeInfo (code), &row);
    }

    // Codes past the table, up to the largest byte, fall back to the SV_R row instead of reading
    // out of bounds.
    for (int code : { 52, 53, 200, 255 })
        EXPECT_EQ (&phonemeInfo (code), &phonemeTable[SV_R]) << code;
}

TEST (PhonemeTable, VoicedColumnIsTheRulesVoicedList)
{
    // Everything missing from this list must be voiced, vowels included, so a new unvoiced phoneme
    // has to be added here too.
    const int unvoiced[] = { HH, F, TH, S, SH, P, T, K, CH, SV_SJ, SV_TJ };

    for (int code = 0; code < Phoneme::count; ++code)
    {
        const bool expected = std::find (std::begin (unvoiced), std::end (unvoiced), code) == std::end (unvoiced);
        EXPECT_EQ (phonemeTable[code].voiced != 0, expected) << phonemeSymbol (code);
    }
}

TEST (PhonemeTable, SampleRows)
{
    // Fields follow the order of the initialisers below. The locus is separate from the second
    // formant: N sounds at 1450 but leans from 1680, while the vowels listed have a locus equal to
    // their starting second formant.
    struct Row
    {
        int code;
        float ms, start[3], end[3], bw[3], nasalZero, locus;
        float voicing, aspiration, frication, bands[5], burst, transition;
    };

    const Row rows[] = {
        { AA, 155, { 740, 1120, 2480 }, { 740, 1120, 2480 }, { 82, 95, 145 }, 270, 1120,
          1, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0, 0 },
        { OW, 165, { 470, 840, 2350 }, { 340, 680, 2280 }, { 68, 85, 140 }, 270, 840,
          1, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0, 0 },
        { N, 56, { 280, 1450, 2320 }, { 280, 1450, 2320 }, { 65, 180, 200 }, 1380, 1680,
          0.85f, 0, 0, { 0, 0, 0, 0, 0 }, 0, -0.1f },
        { HH, 58, { 500, 1500, 2500 }, { 500, 1500, 2500 }, { 90, 130, 170 }, 270, 1500,
          0.04f, 0.95f, 0.1f, { 0, 0.15f, 0.1f, 0, 0 }, 0.05f, 0.45f },
        { K, 52, { 280, 1950, 2450 }, { 280, 1950, 2450 }, { 80, 120, 170 }, 270, 2100,
          0, 0.48f, 0.98f, { 0.72f, 0.82f, 0.42f, 0.16f, 0.06f }, 0.18f, 0.68f },
        { SV_TJ, 82, { 280, 2150, 2880 }, { 280, 2150, 2880 }, { 80, 130, 165 }, 270, 2150,
          0, 0.06f, 0.96f, { 0.08f, 0.72f, 0.88f, 0.6f, 0.2f }, 0.05f, 0.55f },
        { SV_R, 56, { 360, 1520, 2320 }, { 360, 1520, 2320 }, { 65, 115, 165 }, 270, 1620,
          0.8f, 0.06f, 0.24f, { 0, 0.22f, 0.32f, 0.24f, 0.08f }, 0.05f, -0.15f },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (phonemeSymbol (r.code));
        const auto& row = phonemeTable[r.code];
        EXPECT_FLOAT_EQ (row.durationMs, r.ms);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ (row.formantStart[i], r.start[i]);
            EXPECT_FLOAT_EQ (row.formantEnd[i], r.end[i]);
            EXPECT_FLOAT_EQ (row.bandwidth[i], r.bw[i]);
        }

        EXPECT_FLOAT_EQ (row.nasalZero, r.nasalZero);
        EXPECT_FLOAT_EQ (row.nasalPole, 270.0f);
        EXPECT_FLOAT_EQ (row.f2Locus, r.locus);
        EXPECT_FLOAT_EQ (row.voicing, r.voicing);
        EXPECT_FLOAT_EQ (row.aspiration, r.aspiration);
        EXPECT_FLOAT_EQ (row.frication, r.frication);

        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (row.fricationBands[i], r.bands[i]);

        EXPECT_FLOAT_EQ (row.burst, r.burst);
        EXPECT_FLOAT_EQ (row.transition, r.transition);
    }
}

//==============================================================================
TEST (PhonemeFrame, TakesTheRowInSecondsAndSwedishAaItsOwnFormants)
{
    // The arguments are the code, the row of the vowel to lean toward or null, whether the
    // language is Swedish, and whether the sound is in the coda. The table's 155 ms becomes 0.155
    // s.
    const auto english = makePhonemeFrame (AA, nullptr, false, false);
    EXPECT_NEAR (english.duration, 0.155f, 1e-6f);
    expectFormants (english.formantStart, 740, 1120, 2480);
    expectFormants (english.formantEnd, 740, 1120, 2480);
    expectRowValues (english, AA);

    const auto swedish = makePhonemeFrame (AA, nullptr, true, false);
    expectFormants (swedish.formantStart, 640, 970, 2420);
    expectFormants (swedish.formantEnd, 640, 970, 2420);

    // A diphthong keeps its glide; Swedish only touches AA.
    const auto ow = makePhonemeFrame (OW, nullptr, true, false);
    expectFormants (ow.formantStart, 470, 840, 2350);
    expectFormants (ow.formantEnd, 340, 680, 2280);

    // Above the last code the last row is read.
    const auto high = makePhonemeFrame (90, nullptr, false, false);
    EXPECT_NEAR (high.duration, 0.056f, 1e-6f);
    expectRowValues (high, SV_R);
}

TEST (PhonemeFrame, ConsonantSecondFormantLeansTowardTheVowel)
{
    // The expected second formant is locus + weight * (vowel - locus). K before Swedish AA gives
    // 2100 + 0.56 * (970 - 2100) = 1467.2. The weight is 0.56 for K and G, 0.12 for W, Y and SV_R,
    // and 0.36 for the other consonants listed.
    struct Case { int code; int vowel; bool swedish; float f2; const char* why; };
    const Case cases[] = {
        { K, AA, true, 1467.2f, "K before Swedish AA aims at 970" },
        { K, AA, false, 1551.2f, "K before English AA aims at the table's 1120" },
        { G, AA, true, 2080 + 0.56f * (970 - 2080), "G shares K's Swedish AA target" },
        { K, IY, true, 2100 + 0.56f * (2300 - 2100), "only AA has a Swedish target" },
        { M, AA, true, 780 + 0.36f * (1120 - 780), "other consonants use the table AA even in Swedish" },
        { W, ER, false, 696.8f, "W leans little" },
        { Y, IY, false, 2420 + 0.12f * (2300 - 2420), "Y leans little" },
        { SV_R, SV_A, true, 1620 + 0.12f * (1320 - 1620), "Swedish r leans little" },
        { L, ER, false, 1125.6f, "approximants other than W, Y, SV_R weigh 0.36" },
        { S, IY, false, 1680 + 0.36f * (2300 - 1680), "fricatives weigh 0.36" },
        { IY, AA, false, 2300, "a vowel never coarticulates" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto& row = phonemeInfo (c.code);
        // The vowel is passed as its plain table row even for Swedish; the 970 target for K and G
        // comes from the language flag.
        const auto f = makePhonemeFrame (c.code, &phonemeInfo (c.vowel), c.swedish, false);
        // Start and end get the same value, so a consonant's second formant stays level while the
        // first and third remain the row's own.
        EXPECT_NEAR (f.formantStart[1], c.f2, tolerance);
        EXPECT_NEAR (f.formantEnd[1], c.f2, tolerance);
        EXPECT_FLOAT_EQ (f.formantStart[0], row.formantStart[0]);
        EXPECT_FLOAT_EQ (f.formantStart[2], row.formantStart[2]);
        EXPECT_FLOAT_EQ (f.formantEnd[0], row.formantEnd[0]);
        expectRowValues (f, c.code);
    }

    // Without a vowel the locus plays no part.
    EXPECT_FLOAT_EQ (makePhonemeFrame (K, nullptr, false, false).formantStart[1], 1950.0f);
}

TEST (PhonemeFrame, AspirateTakesTheVowelsTableFormants)
{
    // HH has no mouth shape of its own here: it takes the vowel's starting formants for both ends,
    // so the breath leads straight into the vowel. Its bandwidths and levels still come from the
    // HH row.
    const auto beforeOw = makePhonemeFrame (HH, &phonemeInfo (OW), false, false);
    expectFormants (beforeOw.formantStart, 470, 840, 2350); // the diphthong's start, not its end
    expectFormants (beforeOw.formantEnd, 470, 840, 2350);
    expectRowValues (beforeOw, HH);

    const auto beforeSwedishAa = makePhonemeFrame (HH, &phonemeInfo (AA), true, false);
    // The Swedish AA formants 640, 970, 2420 apply to AA itself, not to an HH before it, which
    // keeps the table's values.
    expectFormants (beforeSwedishAa.formantStart, 740, 1120, 2480);
}

TEST (PhonemeFrame, SwedishYOnsetAndCodaPlosives)
{
    // Y is longer and noisier only when both conditions hold, Swedish and onset. The loop below
    // breaks one condition at a time and gets the table's values back.
    const auto swedishOnset = makePhonemeFrame (Y, &phonemeInfo (AA), true, false);
    EXPECT_NEAR (swedishOnset.duration, 0.084f, 1e-6f);
    EXPECT_FLOAT_EQ (swedishOnset.frication, 0.12f);
    EXPECT_FLOAT_EQ (swedishOnset.fricationBands[2], 0.28f);
    EXPECT_FLOAT_EQ (swedishOnset.fricationBands[3], 0.4f);
    EXPECT_FLOAT_EQ (swedishOnset.fricationBands[4], 0.16f);

    for (const auto& plain : { makePhonemeFrame (Y, &phonemeInfo (AA), false, false),
                               makePhonemeFrame (Y, &phonemeInfo (AA), true, true) })
    {
        EXPECT_NEAR (plain.duration, 0.076f, 1e-6f);
        EXPECT_FLOAT_EQ (plain.frication, 0.09f);
        EXPECT_FLOAT_EQ (plain.fricationBands[2], 0.24f);
    }

    struct Case { int code; float duration, aspiration, frication; };
    // A coda plosive lasts 1.18 times its table length, but at least 64 ms. D gives 1.18 x 56 =
    // 66.08 ms and CH 1.18 x 68 = 80.24 ms, while T would reach only 59 ms and is raised to 64.
    const Case codas[] = {
        { T, 0.064f, 0.48f, 1.0f },           // 1.18 x 50 ms is below the floor
        { D, 0.06608f, 0.24f, 0.86f },
        { B, 0.064f, 0.24f, 0.84f },
        { CH, 0.08024f, 0.24f, 1.0f },
        { S, 0.076f, 0.02f, 1.0f },           // not a plosive: untouched
        { N, 0.056f, 0.0f, 0.0f },
    };

    for (const auto& c : codas)
    {
        SCOPED_TRACE (phonemeSymbol (c.code));
        const auto f = makePhonemeFrame (c.code, &phonemeInfo (IY), false, true);
        EXPECT_NEAR (f.duration, c.duration, 1e-6f);
        EXPECT_FLOAT_EQ (f.aspiration, c.aspiration);
        EXPECT_FLOAT_EQ (f.frication, c.frication);
        expectRowValues (f, c.code);
    }

    // The same T before the vowel keeps its 50 ms, so the lengthening depends on the coda flag
    // alone.
    const auto onsetT = makePhonemeFrame (T, &phonemeInfo (IY), false, false);
    EXPECT_NEAR (onsetT.duration, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ (onsetT.aspiration, 0.48f);
}

//==============================================================================
TEST (BuildSyllable, OnsetsNucleusAndCodasAroundTheFirstVowel)
{
    Syllable s;
    // The first vowel splits the codes: S T R become onsets, IY the nucleus and T S the codas. The
    // last argument selects Swedish.
    buildSyllable (s, { S, T, R, IY, T, S }, "streets", false);

    EXPECT_STREQ (s.text, "streets");
    EXPECT_EQ (s.noVowel, 0);
    EXPECT_FLOAT_EQ (s.nucleusLevel, 1.0f);
    ASSERT_EQ (s.onsetCount, 3);
    ASSERT_EQ (s.codaCount, 2);

    // Onsets in sounding order, each leaning toward IY.
    EXPECT_NEAR (s.onset[0].formantStart[1], 1680 + 0.36f * (2300 - 1680), tolerance);
    // T is a plosive but still weighs 0.36, giving 1740 + 0.36 * 560 = 1941.6; the stronger pull
    // belongs to K and G.
    EXPECT_NEAR (s.onset[1].formantStart[1], 1740 + 0.36f * (2300 - 1740), tolerance);
    EXPECT_NEAR (s.onset[2].formantStart[1], 1180 + 0.36f * (2300 - 1180), tolerance);
    EXPECT_EQ (s.onset[1].plosive, 1);

    EXPECT_FLOAT_EQ (s.nucleus.formantStart[0], 280.0f);
    // The nucleus takes its transition from the onset next to it, so the order of the onsets
    // matters here.
    EXPECT_FLOAT_EQ (s.nucleus.transition, -0.1f); // R's scoop, not IY's 0

    EXPECT_GE (s.coda[0].duration, 0.064f);
    EXPECT_GE (s.coda[0].aspiration, 0.24f);
    EXPECT_EQ (s.coda[0].plosive, 1);
    EXPECT_NEAR (s.coda[1].duration, 0.076f, 1e-6f);
    EXPECT_FLOAT_EQ (s.coda[1].frication, 1.0f);
}

TEST (BuildSyllable, SingsAtMostThreeConsonantsEachSide)
{
    Syllable s;
    // Four consonants stand on each side of AY. The three nearest the vowel are kept on both
    // sides, which drops the first onset but the last coda. The durations below serve to tell
    // which phonemes remain.
    buildSyllable (s, { F, S, P, L, AY, N, T, S, T }, "x", false);

    ASSERT_EQ (s.onsetCount, 3);
    EXPECT_NEAR (s.onset[0].duration, 0.076f, 1e-6f); // S: F, the farthest, is dropped
    EXPECT_NEAR (s.onset[2].duration, 0.058f, 1e-6f); // L
    EXPECT_FLOAT_EQ (s.nucleus.transition, -0.1f);

    ASSERT_EQ (s.codaCount, 3);
    EXPECT_NEAR (s.coda[0].duration, 0.056f, 1e-6f);  // N, T, S; the last T is not sung
    // T is at the 64 ms coda floor here, not at its table length of 50 ms.
    EXPECT_NEAR (s.coda[1].duration, 0.064f, 1e-6f);
    EXPECT_NEAR (s.coda[2].duration, 0.076f, 1e-6f);

    // A vowel without onsets keeps its own transition.
    buildSyllable (s, { AY, N }, "I", false);
    EXPECT_EQ (s.onsetCount, 0);
    EXPECT_FLOAT_EQ (s.nucleus.transition, 0.0f);
}

TEST (BuildSyllable, NoVowelGivesAWeakNeutralNucleus)
{
    Syllable s;
    buildSyllable (s, { P, S, S, T }, "psst", false);

    // Without a vowel the nucleus is a fixed neutral sound, 120 ms long and at level 0.12, so the
    // syllable still has something to carry the note.
    EXPECT_EQ (s.noVowel, 1);
    EXPECT_FLOAT_EQ (s.nucleusLevel, 0.12f);
    EXPECT_NEAR (s.nucleus.duration, 0.12f, 1e-6f);
    expectFormants (s.nucleus.formantStart, 560, 1340, 2450);
    expectFormants (s.nucleus.formantEnd, 560, 1340, 2450);
    expectFormants (s.nucleus.bandwidth, 70, 95, 145);
    EXPECT_FLOAT_EQ (s.nucleus.nasalZero, 270.0f);
    EXPECT_FLOAT_EQ (s.nucleus.nasalPole, 270.0f);
    EXPECT_FLOAT_EQ (s.nucleus.voicing, 1.0f);
    EXPECT_FLOAT_EQ (s.nucleus.aspiration, 0.01f);
    EXPECT_FLOAT_EQ (s.nucleus.frication, 0.0f);
    EXPECT_FLOAT_EQ (s.nucleus.burst, 0.0f);
    EXPECT_FLOAT_EQ (s.nucleus.transition, 0.0f);
    EXPECT_EQ (s.nucleus.plosive, 0);

    for (float band : s.nucleus.fricationBands)
        EXPECT_FLOAT_EQ (band, 0.0f);

    // The first three codes, with no vowel to lean toward.
    ASSERT_EQ (s.onsetCount, 3);
    EXPECT_EQ (s.codaCount, 0);
    // These are the rows' own second formants. S stays at 1650 and does not move to its locus of
    // 1680, because the locus matters only when there is a vowel.
    EXPECT_FLOAT_EQ (s.onset[0].formantStart[1], 760.0f);
    EXPECT_FLOAT_EQ (s.onset[1].formantStart[1], 1650.0f);
    EXPECT_NEAR (s.onset[0].duration, 0.046f, 1e-6f); // an onset plosive keeps its length

    // An empty list takes the same path and leaves a nucleus with no consonants around it.
    buildSyllable (s, {}, "", false);
    EXPECT_EQ (s.noVowel, 1);
    EXPECT_EQ (s.onsetCount, 0);
    EXPECT_EQ (s.codaCount, 0);
}

TEST (BuildSyllable, ResetsFirstAndCutsTheTextOnACharacter)
{
    Syllable s;
    // Fills three onsets, two codas and R's transition first, so anything the next call failed to
    // clear would show in the checks below.
    buildSyllable (s, { S, T, R, IY, T, S }, "streets", false);

    // Nine two-byte letters: seven fit in 15 bytes.
    const auto nine = juce::String::fromUTF8 ("\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xA5\xC3\xA4\xC3\xB6");
    buildSyllable (s, { AA }, nine, true);

    // The eighth letter would end at byte 16, so the cut falls back to 14 bytes and does not keep
    // half a letter in the fifteenth.
    EXPECT_EQ (std::strlen (s.text), 14u);
    EXPECT_EQ (juce::String::fromUTF8 (s.text), nine.substring (0, 7));
    EXPECT_EQ (s.onsetCount, 0);
    EXPECT_EQ (s.codaCount, 0);
    EXPECT_FLOAT_EQ (s.nucleus.transition, 0.0f);
    EXPECT_FLOAT_EQ (s.nucleus.formantStart[1], 970.0f);

    // Sixteen ASCII letters keep fifteen.
    buildSyllable (s, { AA }, "abcdefghijklmnop", false);
    EXPECT_STREQ (s.text, "abcdefghijklmno");
}

//==============================================================================
TEST (SyllableFrames, HelloWorldInEnglish)
{
    // Runs the whole path from text to frames, so the values below depend on the dictionary, the
    // syllable split and the frame rules together.
    auto plan = std::make_unique<SyllablePlan>();
    buildSyllablePlan ("Hello world", *plan, 3, Language::english);

    ASSERT_EQ (plan->lyricCount, 3);
    const auto& hel = plan->lyric[0];
    const auto& lo = plan->lyric[1];
    const auto& world = plan->lyric[2];

    EXPECT_STREQ (hel.text, "Hel");
    ASSERT_EQ (hel.onsetCount, 1);
    // HH takes the formants of the vowel that follows, the same three values as the nucleus below.
    expectFormants (hel.onset[0].formantStart, 560, 1340, 2450);
    expectFormants (hel.onset[0].formantEnd, 560, 1340, 2450);
    expectFormants (hel.nucleus.formantStart, 560, 1340, 2450);
    // This is HH's own transition from the table, passed on as the onset next to the vowel.
    EXPECT_FLOAT_EQ (hel.nucleus.transition, 0.45f);
    EXPECT_EQ (hel.codaCount, 0);

    EXPECT_STREQ (lo.text, "lo");
    ASSERT_EQ (lo.onsetCount, 1);
    // The L of "Hello" opens the second syllable, so it leans toward OW's start: 1050 - 0.36 * 210
    // = 974.4.
    EXPECT_NEAR (lo.onset[0].formantStart[1], 1050 + 0.36f * (840 - 1050), tolerance);
    expectFormants (lo.nucleus.formantEnd, 340, 680, 2280);
    EXPECT_EQ (lo.codaCount, 0);

    EXPECT_STREQ (world.text, "world");
    ASSERT_EQ (world.onsetCount, 1);
    // W leans weakly toward ER: 620 + 0.12 * (1260 - 620) = 696.8.
    EXPECT_NEAR (world.onset[0].formantStart[1], 696.8f, tolerance);
    EXPECT_FLOAT_EQ (world.nucleus.formantStart[2], 1640.0f);
    EXPECT_FLOAT_EQ (world.nucleus.transition, -0.15f);
    ASSERT_EQ (world.codaCount, 2);
    // Codas lean toward the vowel before them by the same rule: L gives 1050 + 0.36 * (1260 -
    // 1050) = 1125.6.
    EXPECT_NEAR (world.coda[0].formantStart[1], 1125.6f, tolerance);
    // The final D gets the coda lengthening, 1.18 x 56 ms, which shows that the plan marks codas
    // as such.
    EXPECT_NEAR (world.coda[1].duration, 0.06608f, 1e-6f);
    EXPECT_FLOAT_EQ (world.coda[1].aspiration, 0.24f);
    EXPECT_FLOAT_EQ (world.coda[1].frication, 0.86f);
}
