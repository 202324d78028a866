#include "support/PhonemeText.h"
#include "lyrics/LetterToSound.h"
#include "lyrics/SyllableRecords.h"

#include <gtest/gtest.h>

namespace
{
    struct Row
    {
        const char* word;
        const char* codes;
    };
}

TEST (SwedishLetterToSound, RuleTable)
{
    const Row rows[] = {
        { "station", "S T AA SV_SJ SV_UU N" },      // a before one consonant and a vowel is long
        { "skjorta", "SV_SJ AO SV_R T AA" },         // a final vowel is long
        { "skina", "SV_SJ IY N AA" },                // sk before a front vowel
        { "skola", "S K UW L AA" },                  // sk before a back vowel: the single letters
        { "katt", "K SV_A T" },                      // doubled t once
        { "k\xC3\xB6r", "SV_TJ SV_OEOE SV_R" },      // kör
        { "g\xC3\xB6k", "Y SV_OEOE K" },             // gök
        { "berg", "B EH SV_R Y" },
        { "berget", "B EH SV_R G SV_EE T" },         // rg before a vowel is not the rg pattern
        { "lugn", "L SV_U NG N" },
        { "gnu", "G N SV_UU" },                      // gn only after a vowel
        { "fors", "F AO SH" },
        { "rs", "SV_R S" },                          // rs not at the start
        { "disk", "D IH S K" },                      // sk at the end has no third letter
        { "tio", "T IY UW" },                        // tion needs all four letters
        { "sj\xC3\xB6", "SV_SJ SV_OEOE" },           // sjö
        { "tjock", "SV_TJ AO K" },
        { "ljus", "Y SV_UU S" },                     // lj only at the start
        { "mj\xC3\xB6lk", "M Y SV_OE L K" },         // mjölk: j is Y after the start too
        { "sexa", "S EH K S AA" },                   // a vowel before x is short
        { "caf\xC3\xA9", "K AA F SV_EE" },           // café
        { "cykel", "S SV_YY K SV_EE L" },            // one letter after the e: long
        { "KATT", "K SV_A T" },                      // case is lowered first
        { "\xC3\x85SNA", "SV_OO S N AA" },           // Åsna: a two-byte capital
        { "h\xC3\xA4r", "HH SV_AEAE SV_R" },         // här
        { "l\xC3\xA4tt", "L EH T" },                 // short ä
        { "don't", "D AO N T" },                     // the apostrophe emits nothing
        { "4x4", "K S" },
        { "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (namesOf (swedishLetterToSound (utf8 (row.word))), row.codes);
    }
}

TEST (EnglishLetterToSound, RuleTable)
{
    const Row rows[] = {
        { "nation", "N AE SH AH N" },
        { "the", "DH IY" },
        { "that", "DH AE T" },
        { "think", "TH IH N K" },        // th at the start of a longer word
        { "make", "M EY K" },            // magic e, then silent e
        { "time", "T AY M" },
        { "dogs", "D AA G Z" },          // s after a voiced code
        { "cats", "K AE T S" },          // s after an unvoiced code
        { "bees", "B IY Z" },
        { "dress", "D R EH S" },         // doubled s is never Z
        { "city", "S IH T IY" },
        { "gem", "JH EH M" },
        { "egg", "EH G" },               // g reads past its doubled letter: the end
        { "ice", "AY S" },
        { "knee", "N IY" },
        { "write", "R AY T" },
        { "happy", "HH AE P IY" },       // doubled p once
        { "my", "M AY" },
        { "yes", "Y EH Z" },
        { "she", "SH IY" },              // last e of a short word with no earlier vowel
        { "light", "L AY T" },
        { "though", "TH OW" },           // th is DH only in short words
        { "bridge", "B R IH JH" },
        { "queen", "K W IY N" },
        { "car", "K AA R" },
        { "go", "G OW" },
        { "a", "AH" },
        { "box", "B AA K S" },
        { "s", "S" },                    // a first letter s is never Z
        { "a1b", "AE B" },               // bytes outside b-z emit nothing
        { "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (namesOf (englishLetterToSound (row.word)), row.codes);
    }
}

TEST (LetterToSound, LowerCaseIgnoresTheLocale)
{
    EXPECT_EQ (lowerCaseLetter ('Q'), (juce::juce_wchar) 'q');
    EXPECT_EQ (lowerCaseLetter (0xC5), (juce::juce_wchar) 0xE5); // Å
    EXPECT_EQ (lowerCaseLetter (0xC4), (juce::juce_wchar) 0xE4); // Ä
    EXPECT_EQ (lowerCaseLetter (0xD6), (juce::juce_wchar) 0xF6); // Ö
    EXPECT_EQ (lowerCaseLetter (0xC9), (juce::juce_wchar) 0xE9); // É
    EXPECT_EQ (lowerCaseLetter (0xD7), (juce::juce_wchar) 0xD7); // the multiplication sign
    EXPECT_EQ (lowerCaseLetter ('\''), (juce::juce_wchar) '\'');
}
