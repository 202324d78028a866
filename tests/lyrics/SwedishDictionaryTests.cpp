// The Swedish dictionary: Debian's word list, transcribed at build time by
// espeak-ng's Swedish voice and mapped through resources/sv_phoneme_map.tsv.

#include "support/PhonemeText.h"
#include "lyrics/LetterToSound.h"
#include "lyrics/PronunciationDictionary.h"
#include "lyrics/WordLookup.h"

#include "DictionaryData.h"

#include "../../tools/dictgen/DictGen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
    // Finds the table from this source's own path, so the tests need no working directory:
    // /x/tests/lyrics/SwedishDictionaryTests.cpp becomes /x/resources/sv_phoneme_map.tsv. The path
    // the compiler puts in __FILE__ must therefore contain "/tests/" with forward slashes, and the
    // source tree must still be there when the tests run.
    dictgen::SymbolMap shippedMap()
    {
        const auto path = std::string (__FILE__).substr (0, std::string (__FILE__).rfind ("/tests/"))
                        + "/resources/sv_phoneme_map.tsv";
        std::ifstream in (path);

        // Stops the calling test here with the path in the message, instead of letting it go on
        // with a table read from nothing.
        if (! in)
            throw std::runtime_error ("cannot read " + path);

        return dictgen::readSymbolMap (in);
    }

    // Reads four bytes, lowest first: 10 01 00 00 (hex) gives 0x110, or 272. Each byte is widened
    // to unsigned before the shift, since a plain int could overflow at << 24. There is no range
    // check, so at + 3 must lie inside b.
    std::uint32_t le32 (const std::vector<std::uint8_t>& b, std::size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
             | ((std::uint32_t) b[at + 3] << 24);
    }

    // The key alphabet: a-z and the two-byte å, ä, ö.
    bool isSwedishKey (const std::string& w)
    {
        // The loop below would accept an empty key, as it finds no bad byte in it.
        if (w.empty())
            return false;

        for (std::size_t i = 0; i < w.size(); ++i)
        {
            // Plain char may be signed, and 0xC3 would then compare as a negative number and never
            // match.
            const auto c = (unsigned char) w[i];

            if (c >= 'a' && c <= 'z')
                continue;

            // Anything but a-z must start a two-byte letter, and a lead byte at the very end has
            // no partner to read.
            if (c != 0xC3 || i + 1 >= w.size())
                return false;

            // Steps i onto the second byte, so the loop's own increment then lands on the next
            // letter. A5 is å, A4 is ä and B6 is ö.
            const auto d = (unsigned char) w[++i];

            if (d != 0xA5 && d != 0xA4 && d != 0xB6)
                return false;
        }

        return true;
    }
}

//==============================================================================
TEST (SwedishWordList, KeysOfLatin1AndUtf8Lines)
{
    // A null key marks a line that must be refused. In new rows, mind that a \x escape swallows
    // every hex digit after it: a letter from a to f straight after one needs a split literal.
    const struct { const char* line; const char* key; } rows[] = {
        { "barn", "barn" },
        { "r\xF6r", "r\xC3\xB6r" },                     // rör as Debian ships it, Latin-1
        { "r\xC3\xB6r", "r\xC3\xB6r" },                 // and as UTF-8
        { "\xC5sa", "\xC3\xA5sa" },                     // Åsa, Latin-1 capital
        { "\xC3\x85sa", "\xC3\xA5sa" },                 // Åsa, UTF-8 capital
        { "\xE4ng\xD6", "\xC3\xA4ng\xC3\xB6" },         // ängÖ
        { "Abraham", "abraham" },                       // names are lowered
        { "\xF6", "\xC3\xB6" },                         // ö, one letter
        // Dropped: abbreviations in capitals, and anything outside the alphabet.
        { "USA", nullptr },
        { "\xC5\xC4", nullptr },
        { "A", nullptr },
        { "A-aktie", nullptr },
        { "mp3", nullptr },
        { "caf\xE9", nullptr },                         // é, Latin-1
        { "caf\xC3\xA9", nullptr },                     // é, UTF-8
        { "na\xC3\xAFv", nullptr },
        { "kl\xC3", nullptr },                          // a cut UTF-8 pair
        { "two words", nullptr },
        { "", nullptr },
    };

    std::string key;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.line);
        EXPECT_EQ (dictgen::wordListKey (row.line, key), row.key != nullptr);

        // The key is compared for accepted lines only; what a refused line leaves in it is not
        // part of the contract tested here.
        if (row.key != nullptr)
            EXPECT_EQ (key, row.key);
    }

    // File order, each key once: the first occurrence wins; CRLF lines read too.
    std::istringstream list ("Bo\r\nbo\nUSA\n\xF6l\nbarn\n\xC3\xB6l\nBarn\n");
    // Bo gives bo, and the next bo is a repeat. USA is dropped, the Latin-1 öl is new, and so is
    // barn. The UTF-8 öl and Barn then repeat keys already taken, which shows that duplicates are
    // judged after conversion and lowering, not on the raw line.
    EXPECT_EQ (dictgen::readSwedishWordList (list),
               (std::vector<std::string> { "bo", "\xC3\xB6l", "barn" }));
}

TEST (SwedishTranscription, EachLineBelongsToItsWord)
{
    const auto map = shippedMap();

    // Words and transcriptions are paired by position. The (en) marker in the second one costs
    // "design" its entry, so rör moves up to index 1 of the result while keeping its own codes.
    const auto t = dictgen::transcribedEntries ({ "barn", "design", "r\xC3\xB6r" },
                                                { "b'A:Rn", "(en)dI2z'aIn(sv)", "R'Y:R" }, map);
    EXPECT_EQ (t.otherLanguage, 1u);                   // another voice's mnemonics: left out
    ASSERT_EQ (t.entries.size(), 2u);
    EXPECT_EQ (t.entries[0].word, "barn");
    EXPECT_EQ (namesOf (t.entries[0].codes), "B AA N");
    EXPECT_EQ (t.entries[1].word, "r\xC3\xB6r");
    EXPECT_EQ (namesOf (t.entries[1].codes), "R SV_OEOE R");

    // A lost line would shift every later word onto its neighbour's codes.
    EXPECT_THROW (dictgen::transcribedEntries ({ "barn", "katt" }, { "b'A:Rn" }, map), dictgen::Error);
    // One transcription too many is refused just like one too few.
    EXPECT_THROW (dictgen::transcribedEntries ({ "barn" }, { "b'A:Rn", "k'at" }, map), dictgen::Error);

    // A mnemonic the table does not know stops the tool, naming it and the word.
    try
    {
        // The first pair is valid, so the message must name the second word and not simply the
        // first one in the list.
        dictgen::transcribedEntries ({ "katt", "glad" }, { "k'at", "gl'A:Qd" }, map);
        FAIL() << "an unknown mnemonic passed";
    }
    catch (const dictgen::Error& e)
    {
        const std::string what = e.what();
        EXPECT_NE (what.find ("Qd"), std::string::npos) << what;
        EXPECT_NE (what.find ("glad"), std::string::npos) << what;
    }
}

// What the transcriber writes for these words, through the shipped table.
TEST (SwedishMnemonicTable, TranscriptionsOfExampleWords)
{
    // Uses the real table rather than a small one made for the test, so an edit to the .tsv that
    // changes one of these sounds fails here.
    const auto map = shippedMap();

    // Case and length both matter in the mnemonics: y: is SV_YY but Y: is SV_OEOE, and e: is SV_EE
    // but E is EH. Stress marks give no code. R yields nothing before the d, n or l of bord, barn
    // and kärlek, yet stays between vowels in lerum and at the end of dörr.
    const struct { const char* word; const char* transcription; const char* codes; } rows[] = {
        { "lek", "l'e:k", "L SV_EE K" },
        { "h\xC3\xA4r", "h'E:R", "HH SV_AEAE R" },
        { "l\xC3\xB6s", "l'Y:s", "L SV_OEOE S" },
        { "sj\xC3\xB6", "sx'Y:", "SV_SJ SV_OEOE" },
        { "h\xC3\xB6st", "h'Wst", "HH SV_OE S T" },
        { "d\xC3\xB6rr", "d'WR", "D SV_OE R" },
        { "hus", "h'u-s", "HH SV_UU S" },
        { "hund", "h'8nd", "HH SV_U N D" },
        { "kung", "k'8N", "K SV_U NG" },
        { "b\xC3\xA5t", "b'o:t", "B SV_OO T" },
        { "katt", "k'at", "K SV_A T" },
        { "ny", "n'y:", "N SV_YY" },
        { "sytt", "s'yt", "S SV_Y T" },
        { "mycket", "m'ykE-t", "M SV_Y K EH T" },
        { "chef", "sx'E:f", "SV_SJ SV_AEAE F" },
        { "tjock", "S;'Ok", "SV_TJ AO K" },
        { "k\xC3\xA4rlek", "S;'ERlE-k", "SV_TJ EH L EH K" },   // rl: the l alone
        { "sitt", "s'It", "S IH T" },
        { "bord", "b'u:Rd", "B UW D" },
        { "barn", "b'A:Rn", "B AA N" },
        { "bil", "b'i:l", "B IY L" },
        // The symbols that go beyond those words.
        { "albanien", "'alban,i:;E-n", "SV_A L B SV_A N IY EH N" },
        { "lucia", "l'u-sI;,a", "L SV_UU S IH SV_A" },
        { "lerum", "l'e:R8:m", "L SV_EE R SV_UU M" },
        { "civilekonom", "s,Ivi:l'Eku:n,O:m", "S IH V IY L EH K UW N SV_OO M" },
        { "ost", "'Ust", "UH S T" },
        { "m\xC3\xA5ste", "m'Ost@", "M AO S T EH" },
        { "fors", "f'Os.", "F AO S" },                          // the retroflex s is a plain s
        { "anders", "'andE-s.", "SV_A N D EH S" },
        { "chock", "S'Ok", "SV_SJ AO K" },
        { "acke", "'ak:E-", "SV_A K EH" },
        { "annette", "'anE-t:E-", "SV_A N EH T EH" },
        { "jazz", "j'az", "Y SV_A S" },
        { "landquist", "l'andkwIst", "L SV_A N D K W IH S T" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (namesOf (dictgen::swedishCodes (row.transcription, map, row.word)), row.codes);
    }
}

//==============================================================================
TEST (EmbeddedSwedishDictionary, EveryEntryIsSortedAndInTheSwedishSet)
{
    const auto& swedish = swedishDictionary();
    // With no entries the loop below would run zero times and every counter would pass at 0.
    ASSERT_FALSE (swedish.isEmpty());
    EXPECT_GE (swedish.entryCount(), 70000u);

    const auto& file = swedish.fileBytes();
    // The layout read here is a 16-byte header, one 4-byte offset per entry, then the entries.
    // With 3 entries the data would start at 16 + 12 = 28, and the offsets count from there.
    const std::size_t data = 16 + 4 * (std::size_t) swedish.entryCount();
    std::string previous;
    // Faults are counted and checked once after the loop, so a bad file gives a few totals instead
    // of tens of thousands of messages.
    int outOfOrder = 0, badKeys = 0, badCodes = 0, empty = 0;

    for (std::uint32_t i = 0; i < swedish.entryCount(); ++i)
    {
        const auto o = data + le32 (file, 16 + 4 * (std::size_t) i);
        // The byte after the word holds the number of codes, so it must be inside the file before
        // it is read below.
        ASSERT_LT (o + 1 + file[o], file.size()) << "entry " << i;
        const std::string word (reinterpret_cast<const char*> (file.data() + o + 1), file[o]);
        // For barn, file[o] is 4, the count 3 sits at o + 5, and the codes fill o + 6 to o + 8.
        const std::size_t p = file[o + 1 + file[o]];
        // This sum is one past the entry's last code, so it may equal the file size for the final
        // entry.
        ASSERT_LE (o + 2 + file[o] + p, file.size()) << word;

        for (std::size_t k = 0; k < p; ++k)
            badCodes += file[o + 2 + file[o] + k] >= Phoneme::SV_R ? 1 : 0;   // never 51, nothing above

        empty += p == 0 ? 1 : 0;
        badKeys += isSwedishKey (word) ? 0 : 1;

        // The first entry has no predecessor to compare with.
        if (i > 0)
            outOfOrder += dictgen::byteLess (previous, word) ? 0 : 1;        // strictly: unique too

        previous = word;
    }

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (badKeys, 0);
    EXPECT_EQ (badCodes, 0);
    EXPECT_EQ (empty, 0);
}

TEST (EmbeddedSwedishDictionary, ExampleWords)
{
    const auto& swedish = swedishDictionary();

    // These codes repeat those of the transcription test above, but are read from the embedded
    // file, so they also cover the build step that packs it.
    const struct { const char* word; const char* codes; } rows[] = {
        { "barn", "B AA N" },
        { "r\xC3\xB6r", "R SV_OEOE R" },
        { "hus", "HH SV_UU S" },
        { "katt", "K SV_A T" },
        { "lek", "L SV_EE K" },
        { "h\xC3\xA4r", "HH SV_AEAE R" },      // the file's own; the exception list answers first
        { "l\xC3\xB6s", "L SV_OEOE S" },
        { "sj\xC3\xB6", "SV_SJ SV_OEOE" },
        { "h\xC3\xB6st", "HH SV_OE S T" },
        { "hund", "HH SV_U N D" },
        { "kung", "K SV_U NG" },
        { "b\xC3\xA5t", "B SV_OO T" },
        { "ny", "N SV_YY" },
        { "sytt", "S SV_Y T" },
        { "mycket", "M SV_Y K EH T" },
        { "chef", "SV_SJ SV_AEAE F" },
        { "tjock", "SV_TJ AO K" },
        { "k\xC3\xA4rlek", "SV_TJ EH L EH K" },
        { "sitt", "S IH T" },
        { "bord", "B UW D" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (found (swedish, row.word), row.codes);
    }

    // Through the lookup order, the Swedish r and the shortened ö before it.
    EXPECT_EQ (namesOf (wordToPhonemes (utf8 ("r\xC3\xB6r"), Language::swedish, false)), "SV_R SV_OE SV_R");
    // The capital must be folded on the way, as the file holds lower-case keys only. With no R
    // among the codes, the Swedish r changes nothing here.
    EXPECT_EQ (namesOf (wordToPhonemes (utf8 ("Barn"), Language::swedish, false)), "B AA N");
}

TEST (EmbeddedSwedishDictionary, SwedishLineComesFromExceptionsAndDictionary)
{
    const auto* const line = "hej du, jag sjunger om k\xC3\xA4rlek";
    EXPECT_EQ (detectLanguage (utf8 (line)), Language::swedish);

    // Splitting at both the comma and the space after "du" leaves an empty token between them,
    // which has to go before the six words are counted.
    auto words = juce::StringArray::fromTokens (utf8 (line), " ,", "");
    words.removeEmptyStrings();
    ASSERT_EQ (words.size(), 6);

    for (const auto& word : words)
    {
        SCOPED_TRACE (word.toStdString());
        const auto key = makeLookupKey (word, false);
        std::vector<std::uint8_t> expected;

        // Follows the lookup order by hand. Exception codes are taken as they stand, and only
        // codes from the dictionary go through applySwedishR.
        if (! lookupSwedishException (key, expected))
        {
            ASSERT_TRUE (swedishDictionary().lookup (key, expected)) << "left to the rules";
            applySwedishR (expected);
        }

        // Automatic mode with the flag set and plain Swedish mode must agree on every word of this
        // line.
        EXPECT_EQ (wordToPhonemes (word, Language::automatic, true), expected);
        EXPECT_EQ (wordToPhonemes (word, Language::swedish, false), expected);
    }
}

TEST (EmbeddedSwedishDictionary, DamagedCopyLeavesTheRulesAnswering)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (DictionaryData::lexicon_sv_bin_gz);
    // The first half of the compressed file: it begins properly and then breaks off.
    const std::vector<std::uint8_t> truncated (bytes, bytes + DictionaryData::lexicon_sv_bin_gzSize / 2);

    PronunciationDictionary damaged;
    EXPECT_FALSE (damaged.load (truncated.data(), truncated.size()));
    EXPECT_TRUE (damaged.isEmpty());

    // Left empty so that no English entry can answer in place of the rules.
    const PronunciationDictionary noEnglish;

    // Words added here must not get other codes from the exception list, which is asked before any
    // dictionary.
    for (const auto* word : { "barn", "sjunger", "k\xC3\xA4rlek" })
    {
        SCOPED_TRACE (word);
        EXPECT_EQ (wordToPhonemes (utf8 (word), Language::swedish, false, noEnglish, damaged),
                   swedishLetterToSound (utf8 (word)));
    }
}
