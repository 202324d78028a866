#include "support/PhonemeText.h"
#include "lyrics/PronunciationDictionary.h"
#include "lyrics/WordLookup.h"

#include "../../tools/dictgen/DictGen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace
{
    PronunciationDictionary dictionaryOf (const std::vector<dictgen::Entry>& entries)
    {
        const auto gz = dictgen::gzip (dictgen::buildDictionary (entries));
        PronunciationDictionary d;
        d.load (gz.data(), gz.size());
        return d;
    }

    // Small dictionaries that tell the sources apart: each word's codes say
    // where they came from.
    class WordLookupFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            std::istringstream englishSource (
                "  \"cafe\": \"K AE0 F EY1\",\n"
                "  \"don't\": \"D OW1 N T\",\n"
                "  \"dont\": \"D AA1 N T\",\n"
                "  \"hello\": \"HH AH0 L OW1\",\n"
                "  \"jag\": \"JH AE1 G\",\n"
                "  \"both\": \"B OW1 TH\",\n");
            english = dictionaryOf (dictgen::readCmuNpm (englishSource));

            std::istringstream map ("'\t-\nR\tR\nY:\tSV_OEOE\nb\tB\nA:\tAA\nn\tN\nh\tHH\na\tSV_A\n"
                                    "o:\tSV_OO\nt\tT\n");
            const auto symbols = dictgen::readSymbolMap (map);
            std::istringstream swedishSource (
                "r\xC3\xB6r\tR'Y:R\n"     // rör
                "barn\tb'A:Rn\n"
                "h\xC3\xA4r\th'a\n"       // här: the exception list must win over this
                "both\tb'o:t\n");
            swedish = dictionaryOf (dictgen::readSwedishLexicon (swedishSource, symbols));

            ASSERT_FALSE (english.isEmpty());
            ASSERT_FALSE (swedish.isEmpty());
        }

        std::string say (const char* word, LanguageMode mode, bool preferSwedish) const
        {
            return namesOf (wordToPhonemes (utf8 (word), mode, preferSwedish, english, swedish));
        }

        PronunciationDictionary english, swedish;
    };
}

//==============================================================================
TEST (WordLookup, LookupKeys)
{
    const struct { const char* word; bool keepApostrophe; const char* key; } rows[] = {
        { "Caf\xC3\xA9", false, "cafe" },                          // Café
        { "Don't", true, "don't" },
        { "Don't", false, "dont" },
        { "don\xE2\x80\x99t", true, "dont" },                      // a typographic quote is dropped
        { "\xC3\x85\xC3\x84\xC3\x96", false, "\xC3\xA5\xC3\xA4\xC3\xB6" }, // ÅÄÖ
        { "na\xC3\xAFve", false, "nave" },                         // other accented letters go
        { "x-1y_z", false, "xyz" },
        { "123", true, "" },
        { "", false, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (makeLookupKey (utf8 (row.word), row.keepApostrophe), row.key);
    }

    EXPECT_TRUE (hasSwedishLetters (utf8 ("G\xC3\x85")));          // GÅ
    EXPECT_TRUE (hasSwedishLetters (utf8 ("h\xC3\xA4r")));
    EXPECT_FALSE (hasSwedishLetters (utf8 ("caf\xC3\xA9")));
}

TEST (WordLookup, ExceptionListAndSwedishR)
{
    const struct { const char* key; const char* codes; } rows[] = {
        { "jag", "Y AA G" },
        { "banan", "B SV_A N AA N" },
        { "bra", "B SV_R AA" },
        { "h\xC3\xA4r", "HH SV_AEAE SV_R" },
        { "f\xC3\xB6r", "F SV_OE SV_R" },
        { "tio", "T IY SV_OO" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        std::vector<std::uint8_t> codes;
        ASSERT_TRUE (lookupSwedishException (row.key, codes));
        EXPECT_EQ (namesOf (codes), row.codes);
    }

    std::vector<std::uint8_t> untouched { Phoneme::K };
    EXPECT_FALSE (lookupSwedishException ("Jag", untouched));     // exact bytes only
    EXPECT_FALSE (lookupSwedishException ("ja", untouched));
    EXPECT_FALSE (lookupSwedishException ("", untouched));
    EXPECT_EQ (namesOf (untouched), "K");

    const struct { std::vector<std::uint8_t> in; const char* out; } rewrites[] = {
        { { Phoneme::R, Phoneme::SV_OEOE, Phoneme::R }, "SV_R SV_OE SV_R" },       // rör
        { { Phoneme::SV_OEOE, Phoneme::S }, "SV_OEOE S" },                         // lös keeps its long ö
        { { Phoneme::SV_OEOE, Phoneme::SV_OEOE, Phoneme::R }, "SV_OEOE SV_OE SV_R" },
        { {}, "" },
    };

    for (auto row : rewrites)
    {
        applySwedishR (row.in);
        EXPECT_EQ (namesOf (row.in), row.out);
    }
}

TEST_F (WordLookupFixture, OrderOfSourcesByMode)
{
    constexpr auto automatic = Language::automatic, english = Language::english, swedish = Language::swedish;

    const struct { const char* word; LanguageMode mode; bool preferSwedish; const char* codes; } rows[] = {
        // English: the key with its apostrophe first.
        { "don't", english, false, "D OW N T" },
        { "don't", automatic, false, "D OW N T" },
        { "Caf\xC3\xA9", english, false, "K AE F EY" },                 // looked up as cafe
        // The exception list answers for här in every mode, before the dictionary.
        { "h\xC3\xA4r", automatic, false, "HH SV_AEAE SV_R" },
        { "h\xC3\xA4r", automatic, true, "HH SV_AEAE SV_R" },
        { "h\xC3\xA4r", english, false, "HH SV_AEAE SV_R" },
        { "H\xC3\x84R", swedish, false, "HH SV_AEAE SV_R" },            // HÄR
        // Swedish dictionary codes get the Swedish r.
        { "r\xC3\xB6r", swedish, false, "SV_R SV_OE SV_R" },
        { "r\xC3\xB6r", english, false, "SV_R SV_OE SV_R" },            // ö forces the Swedish way
        // An å word set to English still goes the Swedish way (rules here).
        { "g\xC3\xA5", english, false, "G SV_OO" },
        // Mode 1 never reads the Swedish side; mode 2 never the English.
        { "jag", english, false, "JH AE G" },
        { "jag", swedish, false, "Y AA G" },
        { "barn", english, false, "B AA R N" },                        // English rules
        { "hello", swedish, false, "HH EH L UW" },                     // Swedish rules
        // Automatic, English text: English dictionary, then Swedish, then English rules.
        { "both", automatic, false, "B OW TH" },
        { "barn", automatic, false, "B AA N" },
        { "katt", automatic, false, "K AE T" },
        // Automatic, Swedish text: exceptions, Swedish dictionary, English, Swedish rules.
        { "both", automatic, true, "B SV_OO T" },
        { "jag", automatic, true, "Y AA G" },
        { "hello", automatic, true, "HH AH L OW" },
        { "katt", automatic, true, "K SV_A T" },
        // Nothing to look up: not sung.
        { "123", automatic, false, "" },
        { "'", english, false, "" },
        { "", swedish, false, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.word) + " mode " + std::to_string (row.mode)
                      + (row.preferSwedish ? " swedish text" : ""));
        EXPECT_EQ (say (row.word, row.mode, row.preferSwedish), row.codes);
    }
}

TEST (WordLookup, DetectLanguage)
{
    const struct { const char* text; LanguageMode language; } rows[] = {
        { "hej du, jag sjunger", Language::swedish },
        { "hello world", Language::english },
        { "nu is", Language::english },                       // one hit each: a tie is English
        { "", Language::english },
        { "la la la", Language::english },                    // no hits at all
        { "Hall\xC3\xA5", Language::swedish },                // any å, ä or ö
        { "DET \xC3\x84R", Language::swedish },               // DET ÄR
        { "HEJ DU", Language::swedish },                      // case does not matter
        { "hej-du! the", Language::swedish },                 // punctuation ends words
        { "don't", Language::english },                       // don and t: no hits
        { "det is the", Language::english },
        { "caf\xC3\xA9 och kan", Language::swedish },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (detectLanguage (utf8 (row.text)), row.language);
    }
}

TEST (WordLookup, EmbeddedEnglishThroughWordToPhonemes)
{
    EXPECT_EQ (namesOf (wordToPhonemes ("hello", Language::english, false)), "HH AH L OW");
    EXPECT_EQ (namesOf (wordToPhonemes ("World", Language::automatic, false)), "W ER L D");
    EXPECT_EQ (namesOf (wordToPhonemes ("don't", Language::english, false)), "D OW N T");
    EXPECT_EQ (namesOf (wordToPhonemes (utf8 ("h\xC3\xA4r"), Language::english, false)), "HH SV_AEAE SV_R");
    EXPECT_EQ (dictionaryLoadCount(), 1);
}

// The first call must load once even when two threads make it together. A
// fresh process (the threadsafe death-test style re-runs the binary) makes sure
// the dictionaries were not loaded by an earlier test.
namespace
{
    [[noreturn]] void firstCallFromTwoThreads()
    {
        const bool freshProcess = dictionaryLoadCount() == 0;
        std::atomic<int> ready { 0 };
        std::vector<std::uint8_t> results[2];

        auto call = [&] (int k)
        {
            ready.fetch_add (1);

            while (ready.load() < 2)
                std::this_thread::yield();

            results[k] = wordToPhonemes ("hello", Language::english, false);
        };

        std::thread a (call, 0);
        std::thread b (call, 1);
        a.join();
        b.join();

        const std::vector<std::uint8_t> expected { Phoneme::HH, Phoneme::AH, Phoneme::L, Phoneme::OW };
        const int loads = dictionaryLoadCount();
        const bool ok = freshProcess && loads == 1 && results[0] == expected && results[1] == expected;

        if (ok)
            std::fprintf (stderr, "loaded once\n");
        else
            std::fprintf (stderr, "fresh %d, loads %d\n", (int) freshProcess, loads);

        std::fflush (stderr);
        std::_Exit (ok ? 0 : 1);
    }
}

TEST (WordLookupDeathTest, TwoThreadsFirstCallLoadOnce)
{
    const std::string style = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (firstCallFromTwoThreads(), ::testing::ExitedWithCode (0), "loaded once");
    GTEST_FLAG_SET (death_test_style, style);
}
