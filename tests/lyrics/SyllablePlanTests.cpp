/*
 * Follows lyric text on its way to a plan of sung syllables. The first tests take the steps one at
 * a time: digits become words, stray characters go, phoneme codes are cut into syllables, and the
 * spelling is cut into matching labels. The later ones build whole plans and look at labels,
 * language, counts and sound values. Plans are compared through their finished frames, so two
 * spellings count as equal when they would sound the same and carry the same label. The last cases
 * cover the syllable limit, the fallback for empty text and the reuse of an old plan.
 */
#include "support/PhonemeText.h"
#include "engine/DefaultLyricText.h"
#include "lyrics/SyllablePlanBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Phoneme;

namespace
{
    using Codes = std::vector<std::uint8_t>;

    // The bar is added only once there is text, so an empty list and a list with one empty
    // syllable both print as "". Callers have to check the list size themselves.
    std::string syllablesOf (const std::vector<Codes>& syllables)
    {
        std::string s;

        for (const auto& syllable : syllables)
            s += (s.empty() ? "" : " | ") + namesOf (syllable);

        return s;
    }

    std::string joined (const juce::StringArray& pieces)
    {
        return pieces.joinIntoString (" ").toStdString();
    }

    // Reads the first lyricCount labels only. The space depends on the index and not on the text
    // so far, so an empty label still shows up as an extra space.
    std::string lyricTexts (const SyllablePlan& plan)
    {
        std::string s;

        for (int i = 0; i < plan.lyricCount; ++i)
            s += (i == 0 ? "" : " ") + std::string (plan.lyric[i].text);

        return s;
    }

    // The builder writes into a plan its caller owns; this one is made on the heap and handed over
    // to the test.
    std::unique_ptr<SyllablePlan> planOf (const char* text, LanguageMode mode, int revision = 1)
    {
        auto plan = std::make_unique<SyllablePlan>();
        buildSyllablePlan (utf8 (text), *plan, revision, mode);
        return plan;
    }

    // Compares floats exactly, because equal codes must lead to the very same numbers. It goes
    // field by field, so a field added to PhonemeFrame must be added here too, or a difference in
    // it goes unnoticed.
    bool sameFrame (const PhonemeFrame& a, const PhonemeFrame& b)
    {
        for (int i = 0; i < 3; ++i)
            if (a.formantStart[i] != b.formantStart[i] || a.formantEnd[i] != b.formantEnd[i]
                || a.bandwidth[i] != b.bandwidth[i])
                return false;

        for (int i = 0; i < 5; ++i)
            if (a.fricationBands[i] != b.fricationBands[i])
                return false;

        return a.duration == b.duration && a.nasalZero == b.nasalZero && a.nasalPole == b.nasalPole
            && a.voicing == b.voicing && a.aspiration == b.aspiration && a.frication == b.frication
            && a.burst == b.burst && a.transition == b.transition && a.plosive == b.plosive;
    }

    // The labels are compared as strings, not as addresses. The counts come first, so the loops
    // below can use those of a for both sides, and slots beyond the counts are ignored.
    bool sameSyllable (const Syllable& a, const Syllable& b)
    {
        if (std::string (a.text) != b.text || a.onsetCount != b.onsetCount || a.codaCount != b.codaCount
            || a.noVowel != b.noVowel || a.nucleusLevel != b.nucleusLevel || ! sameFrame (a.nucleus, b.nucleus))
            return false;

        for (int i = 0; i < a.onsetCount; ++i)
            if (! sameFrame (a.onset[i], b.onset[i]))
                return false;

        for (int i = 0; i < a.codaCount; ++i)
            if (! sameFrame (a.coda[i], b.coda[i]))
                return false;

        return true;
    }

    // The plan that stands in when there is nothing to sing: one syllable "Ah", a single vowel
    // with no consonants around it. Revision and language are parameters because they depend on
    // how the plan was made.
    void expectAhPlan (const SyllablePlan& plan, int revision, LanguageMode language)
    {
        EXPECT_EQ (plan.lyricCount, 1);
        EXPECT_EQ (plan.noteTextCount, 0);
        EXPECT_EQ (plan.revision, revision);
        EXPECT_EQ (plan.language, language);

        const auto& ah = plan.lyric[0];
        EXPECT_STREQ (ah.text, "Ah");
        EXPECT_FLOAT_EQ (ah.nucleusLevel, 1.0f);
        EXPECT_EQ (ah.noVowel, 0);
        EXPECT_EQ (ah.onsetCount, 0);
        EXPECT_EQ (ah.codaCount, 0);
        EXPECT_NEAR (ah.nucleus.duration, 0.155f, 1e-6f);
        EXPECT_FLOAT_EQ (ah.nucleus.formantStart[0], 740.0f);
        EXPECT_FLOAT_EQ (ah.nucleus.formantStart[1], 1120.0f);
        EXPECT_FLOAT_EQ (ah.nucleus.formantStart[2], 2480.0f);
    }
}

//==============================================================================
TEST (LyricWords, DigitsAreSpelledOneByOne)
{
    // Each digit is replaced by its word with a space on both sides, so it can't stick to its
    // neighbours: a0b becomes "a zero b". Two digits in a row therefore leave two spaces between
    // their words.
    const struct { const char* text; bool swedish; const char* words; } rows[] = {
        { "2", false, " two " },
        { "2", true, " tv\xC3\xA5 " },
        { "42", false, " four  two " },
        { "8", true, " \xC3\xA5tta " },
        { "a0b", false, "a zero b" },
        { "no digits", true, "no digits" },
        { "", false, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (digitsToWords (utf8 (row.text), row.swedish), utf8 (row.words));
    }
}

TEST (LyricWords, KeepWordLettersKeepsLettersAndApostrophes)
{
    // Curly single quotes come out as a straight apostrophe. Other characters are removed without
    // a break, so the letters around them close up: Åsa-9_x! gives Åsax, one word.
    const struct { const char* word; const char* kept; } rows[] = {
        { "(love)", "love" },
        { "don\xE2\x80\x99t", "don't" },               // right single quotation mark
        { "\xE2\x80\x98tis", "'tis" },                 // left single quotation mark
        { "\xC3\x85sa-9_x!", "\xC3\x85sax" },          // Åsa: Swedish letters stay whatever the locale
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        { "\"quoted\"", "quoted" },
        { "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (keepWordLetters (utf8 (row.word)), utf8 (row.kept));
    }
}

//==============================================================================
TEST (Syllabify, CutsBetweenVowelsByConsonantCount)
{
    // The cut between two vowels depends on the consonants between them. In S IH NG K S T R AY P
    // these are NG K S T R; the last two, T R, are a legal onset and open the second syllable, and
    // the rest closes the first. Consonants before the first vowel or after the last stay with
    // that vowel.
    const struct { Codes codes; const char* syllables; } rows[] = {
        { { HH, AH, L, OW }, "HH AH | L OW" },                    // one consonant opens the next
        { { AE, P, R, IH, K, T }, "AE | P R IH K T" },            // P R is a legal onset
        { { AH, N, T, IH }, "AH N | T IH" },                      // N T is not
        { { F, AY, ER }, "F AY | ER" },                           // adjacent vowels
        { { EH, K, S, T, R, AH }, "EH K S | T R AH" },            // three: the last two open
        { { AH, N, D, L, IY }, "AH N D | L IY" },                 // three, no legal pair: the last one
        { { S, IH, NG, K, S, T, R, AY, P }, "S IH NG K S | T R AY P" },
        { { B, AH, N, AE, N, AH }, "B AH | N AE | N AH" },
        { { S, T, R, IY, T, S }, "S T R IY T S" },               // one vowel
        { { S, T }, "S T" },                                      // no vowel
        { {}, "" },                                               // still one syllable
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.syllables);
        const auto syllables = syllabifyPhonemes (row.codes);
        // Needed because syllablesOf prints "" for no syllables as well as for one empty syllable,
        // and the last row requires the latter.
        ASSERT_FALSE (syllables.empty());
        EXPECT_EQ (syllablesOf (syllables), row.syllables);

        // Joining the pieces must give back the input, so no code is lost, doubled or moved by a
        // cut.
        Codes rejoined;

        for (const auto& s : syllables)
            rejoined.insert (rejoined.end(), s.begin(), s.end());

        EXPECT_EQ (rejoined, row.codes);
    }
}

TEST (Syllabify, LegalOnsetTables)
{
    EXPECT_TRUE (isLegalPhonemeOnset (P, R));
    // The Swedish r must count as R does, or Swedish words would be cut in other places once their
    // r has been exchanged.
    EXPECT_TRUE (isLegalPhonemeOnset (K, SV_R));
    EXPECT_TRUE (isLegalPhonemeOnset (T, W));
    EXPECT_TRUE (isLegalPhonemeOnset (S, K));
    EXPECT_FALSE (isLegalPhonemeOnset (T, L));
    EXPECT_FALSE (isLegalPhonemeOnset (S, R));
    // Order matters: P R opens a syllable, R P does not.
    EXPECT_FALSE (isLegalPhonemeOnset (R, P));

    EXPECT_TRUE (isLegalLetterOnset ('s', 'j'));
    // Capitals count as well, since words are cut as written, for example Water.
    EXPECT_TRUE (isLegalLetterOnset ('T', 'R'));
    EXPECT_TRUE (isLegalLetterOnset ('q', 'u'));
    EXPECT_FALSE (isLegalLetterOnset ('l', 'l'));
    EXPECT_FALSE (isLegalLetterOnset ('t', 'l'));
}

TEST (SplitWordSyllables, CutsTheWrittenWord)
{
    // The number n comes from the caller and may differ from the vowel groups in the spelling. If
    // they match, the cut falls between the groups; if not, the word is shared out evenly, as
    // strong becomes 3 + 3 letters. In awake the groups are a, a and e, and leaving out the final
    // e brings them to the 2 asked for.
    const struct { const char* word; int n; const char* pieces; } rows[] = {
        { "hello", 2, "hel lo" },
        { "table", 2, "ta ble" },       // bl opens
        { "little", 2, "litt le" },     // tl does not: the last consonant opens
        { "extra", 2, "ex tra" },
        { "make", 1, "make" },
        { "strong", 2, "str ong" },     // one vowel group: equal pieces
        { "banana", 3, "ba na na" },
        { "awake", 2, "a wake" },       // the silent final e is dropped
        { "beyond", 2, "bey ond" },     // y inside a group is a vowel: one group
        { "yellow", 2, "yel low" },     // y before a vowel opens as a consonant
        { "Water", 2, "Wa ter" },
        { "etc", 4, "etc" },            // more syllables than letters: the whole word
        { "ws", 4, "ws" },
        { "a", 2, "a" },
        { "", 3, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        const auto pieces = splitWordSyllables (utf8 (row.word), row.n);
        EXPECT_EQ (joined (pieces), row.pieces);

        // A word with at least n letters must give exactly n pieces. The size is in bytes, which
        // equals letters only because the words in these rows are plain ASCII.
        if (row.n >= 2 && (int) std::string (row.word).size() >= row.n)
        {
            EXPECT_EQ (pieces.size(), row.n);
        }
    }

    // Characters, not bytes: each å is one letter of a piece.
    EXPECT_EQ (joined (splitWordSyllables (utf8 ("\xC3\xA5tta"), 2)), "\xC3\xA5t ta");
}

//==============================================================================
TEST (SyllablePlan, TokensWordsAndLabels)
{
    // Hyphens mark syllables inside one word, while the other separators here end a word. When the
    // parts are as many as the syllables, as in to-ge-ther, they become the labels as written. The
    // last column is the language the plan settles on, which shows what automatic mode resolved
    // to.
    const struct { const char* text; LanguageMode mode; const char* labels; LanguageMode language; } rows[] = {
        { "2", Language::english, "two", Language::english },
        { "2", Language::swedish, "tv\xC3\xA5", Language::swedish },
        { "42", Language::english, "four two", Language::english },
        { "to-ge-ther", Language::english, "to ge ther", Language::english },
        { "fire-fly", Language::english, "fi re fly", Language::english },   // three syllables, two parts
        { "sun--shine-", Language::english, "sun shine", Language::english }, // empty parts dropped
        { "-sun-", Language::english, "sun", Language::english },            // one part: one word
        { "(love)", Language::english, "love", Language::english },
        { "lo\"v\"e", Language::english, "love", Language::english },        // dropped without a split
        { "don't", Language::english, "don't", Language::english },
        { "rock|roll", Language::english, "rock roll", Language::english },
        { "rock/roll.sun:on;in?the!sun,x", Language::english, "rock roll sun on in the sun x", Language::english },
        { "sun\xC2\xA0on", Language::english, "sun on", Language::english },  // a no-break space ends a word
        { "Hello, world!", Language::automatic, "Hel lo world", Language::english },
        { "jag och du", Language::automatic, "jag och du", Language::swedish },
        { "hello", Language::swedish, "hel lo", Language::swedish },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // An unusual revision number, so that a default left in the plan would be noticed.
        const auto plan = planOf (row.text, row.mode, 11);
        EXPECT_EQ (lyricTexts (*plan), row.labels);
        EXPECT_EQ (plan->language, row.language);
        EXPECT_EQ (plan->revision, 11);
        EXPECT_EQ (plan->noteTextCount, 0);
    }
}

TEST (SyllablePlan, DroppedCharactersChangeNothingSung)
{
    const auto plain = planOf ("love", Language::english);
    const auto bracketed = planOf ("(love)", Language::english);

    ASSERT_EQ (plain->lyricCount, 1);
    ASSERT_EQ (bracketed->lyricCount, 1);
    EXPECT_TRUE (sameSyllable (plain->lyric[0], bracketed->lyric[0]));
}

TEST (SyllablePlan, HyphenatedWordSingsTheJoinedWordsCodes)
{
    // "to" alone would be T UW; inside "together" it is T AH.
    const auto hyphenated = planOf ("to-ge-ther", Language::english);
    // The same word without hyphens is the reference: hyphens may decide the labels but not the
    // pronunciation.
    const auto whole = planOf ("together", Language::english);

    ASSERT_EQ (hyphenated->lyricCount, 3);
    ASSERT_EQ (whole->lyricCount, 3);

    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (sameSyllable (hyphenated->lyric[k], whole->lyric[k])) << k;

    // The loop only shows that both plans agree; this value ties the first vowel to AH.
    EXPECT_FLOAT_EQ (hyphenated->lyric[0].nucleus.formantStart[0], 560.0f);
}

TEST (SyllablePlan, ResolvedLanguageShapesTheSoundButTheModePassesAsGiven)
{
    // Detected Swedish: the exception list's AA in "jag" gets the Swedish formants.
    const auto swedish = planOf ("jag och du", Language::automatic);
    ASSERT_EQ (swedish->lyricCount, 3);
    // The "Ah" plan checked above starts its second formant at 1120 instead.
    EXPECT_FLOAT_EQ (swedish->lyric[0].nucleus.formantStart[1], 970.0f);
    EXPECT_NEAR (swedish->lyric[0].onset[0].duration, 0.084f, 1e-6f); // the Swedish y onset

    // In Auto mode an English word in a Swedish line still reaches the English
    // dictionary: W, not the V that the Swedish rules would read.
    const auto mixed = planOf ("jag och du willows", Language::automatic);
    // One English word doesn't change the language of the line.
    EXPECT_EQ (mixed->language, Language::swedish);
    // Three Swedish words and two syllables of willows, so index 3 is "wil".
    ASSERT_EQ (mixed->lyricCount, 5);
    EXPECT_STREQ (mixed->lyric[3].text, "wil");
    EXPECT_FLOAT_EQ (mixed->lyric[3].onset[0].voicing, 0.94f);
    EXPECT_EQ (mixed->lyric[3].onset[0].fricationBands[2], 0.0f);
}

TEST (SyllablePlan, StopsAtTheHundredAndTwentyEighthSyllable)
{
    juce::String text;

    // 200 words of one syllable, well past the limit of 128.
    for (int i = 0; i < 200; ++i)
        text << "sun ";

    auto plan = std::make_unique<SyllablePlan>();
    buildSyllablePlan (text, *plan, 2, Language::english);
    EXPECT_EQ (plan->lyricCount, SyllablePlan::maxSyllables);
    EXPECT_STREQ (plan->lyric[127].text, "sun");

    // The limit also falls inside a word.
    text.clear();

    // 127 syllables leave one free place, so only the first of the three in "together" still fits.
    for (int i = 0; i < 127; ++i)
        text << "sun ";

    // Both spellings are tried, as a hyphenated word gets its labels from its parts and a plain
    // one from splitWordSyllables.
    for (const char* last : { "to-ge-ther", "together" })
    {
        // The same plan is filled again each time, so it must not carry over anything from the
        // round before.
        buildSyllablePlan (text + last, *plan, 2, Language::english);
        EXPECT_EQ (plan->lyricCount, SyllablePlan::maxSyllables);
        EXPECT_STREQ (plan->lyric[127].text, "to");
    }
}

TEST (SyllablePlan, NothingSungGivesTheAhPlanWithTheCallersRevision)
{
    // The third row holds a lone apostrophe, which keepWordLetters would keep, yet it must not
    // count as a word. Without any words automatic mode ends at English, while a language set by
    // the caller stays.
    const struct { const char* text; LanguageMode mode; LanguageMode language; } rows[] = {
        { "", Language::automatic, Language::english },
        { "  , . ; ! ? | / :  ", Language::automatic, Language::english },
        { "((( ))) - _ '", Language::english, Language::english },
        { "", Language::swedish, Language::swedish },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        expectAhPlan (*planOf (row.text, row.mode, 7), 7, row.language);
    }
}

TEST (SyllablePlan, ReplacesTheWholePlan)
{
    auto plan = std::make_unique<SyllablePlan>();
    buildSyllablePlan ("one two three four", *plan, 1, Language::english);
    // Note syllables are put in by hand, since building from text leaves their count at 0.
    plan->noteTextCount = 3;
    buildSyllable (plan->noteText[0], { S, AA }, "sa", false);

    buildSyllablePlan ("sun", *plan, 5, Language::english);

    EXPECT_EQ (plan->lyricCount, 1);
    EXPECT_EQ (plan->noteTextCount, 0);
    // A zero first byte means an empty label.
    EXPECT_EQ (plan->noteText[0].text[0], 0);
    EXPECT_EQ (plan->noteText[0].onsetCount, 0);
    // The first text filled four places, so 1 to 3 held old syllables before the second build.
    EXPECT_EQ (plan->lyric[1].text[0], 0);   // old syllables past the count are gone too
    EXPECT_EQ (plan->lyric[2].onsetCount, 0);
}

TEST (SyllablePlan, SustainedVowelPlan)
{
    auto plan = std::make_unique<SyllablePlan>();
    buildSyllablePlan ("one two three", *plan, 9, Language::swedish);

    // Revision 9 and Swedish must both give way: this plan is always revision 1 and English.
    sustainedVowelPlan (*plan);
    expectAhPlan (*plan, 1, Language::english);
    EXPECT_EQ (plan->lyric[1].text[0], 0);
}

TEST (SyllablePlan, DefaultLyricLineGivesTheDemoNotesSyllables)
{
    const auto plan = std::make_unique<SyllablePlan>();
    buildSyllablePlan (defaultLyricText (0), *plan, 1, Language::automatic);

    EXPECT_EQ (plan->language, Language::english);
    // Must hold before the loop, which reads that many syllables from the plan.
    ASSERT_EQ (plan->lyricCount, defaultLyricSyllableCount);

    // Case is ignored, so the two sources may differ in capitals but not in where the syllables
    // are cut. The label is read as UTF-8 to compare letters and not bytes.
    for (int i = 0; i < defaultLyricSyllableCount; ++i)
        EXPECT_TRUE (juce::String::fromUTF8 (plan->lyric[i].text).equalsIgnoreCase (defaultLyricSyllable (i)))
            << i << ": " << plan->lyric[i].text << " vs " << defaultLyricSyllable (i);
}
