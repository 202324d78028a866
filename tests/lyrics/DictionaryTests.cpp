#include "support/PhonemeText.h"
#include "lyrics/PronunciationDictionary.h"
#include "lyrics/SyllableRecords.h"

#include "../../tools/dictgen/DictGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
    PronunciationDictionary loaded (const std::vector<std::uint8_t>& file)
    {
        PronunciationDictionary d;
        const auto gz = dictgen::gzip (file);
        d.load (gz.data(), gz.size());
        return d;
    }

    // A tiny source in the npm package's own form: alternates, a comment, a
    // prefix pair and words the English file must not keep.
    const char* const englishSource =
        "/** @type {{ [word: string]: string }} */\n"
        "export const dictionary = {\n"
        "  \"'bout\": \"B AW1 T\",\n"
        "  \"a.\": \"EY1\",\n"
        "  \"a42128\": \"EY1 F AO1 R\",\n"
        "  \"do\": \"D UW1\",\n"
        "  \"do(2)\": \"D OW1\",\n"
        "  \"don't\": \"D OW1 N T\",\n"
        "  \"don't(2)\": \"D OW1 N\",\n"
        "  \"done\": \"D AH1 N\",\n"
        "  \"measure\": \"M EH1 ZH ER0 # noun\",\n"
        "  \"Zoo\": \"Z UW1\"\n"
        "}\n";

    const char* const symbolMap =
        "# test map\n"
        "'\t-\tstress\n"
        "R\tR\n"
        "Y:\tSV_OEOE\tlong \xC3\xB6\n"
        "b\tB\n"
        "A:\tAA\n"
        "n\tN\n"
        "s\tS\n"
        "sx\tSV_SJ\n"
        "h\tHH\n"
        "E:\tSV_AEAE\n";

    std::vector<dictgen::Entry> englishEntries()
    {
        std::istringstream in (englishSource);
        return dictgen::readCmuNpm (in);
    }

    std::vector<dictgen::Entry> swedishEntries (const std::string& lexicon)
    {
        std::istringstream mapIn (symbolMap);
        const auto map = dictgen::readSymbolMap (mapIn);
        std::istringstream in (lexicon);
        return dictgen::readSwedishLexicon (in, map);
    }

    std::uint32_t le32 (const std::vector<std::uint8_t>& b, std::size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
             | ((std::uint32_t) b[at + 3] << 24);
    }

    // The words of a file in offsets-table order.
    std::vector<std::string> wordsOf (const std::vector<std::uint8_t>& file)
    {
        std::vector<std::string> words;
        const auto n = le32 (file, 12);
        const std::size_t data = 16 + 4 * (std::size_t) n;

        for (std::uint32_t i = 0; i < n; ++i)
        {
            const auto o = data + le32 (file, 16 + 4 * (std::size_t) i);
            words.emplace_back (reinterpret_cast<const char*> (file.data() + o + 1), file[o]);
        }

        return words;
    }

    // Hand-made files, for the damage the tool never writes.
    struct RawEntry
    {
        std::string word;
        std::vector<std::uint8_t> codes;
    };

    std::vector<std::uint8_t> rawFile (const std::vector<RawEntry>& entries, std::uint32_t version = 1)
    {
        std::vector<std::uint8_t> file { 'B', 'K', '6', '4', 'D', 'I', 'C', 'T' };
        dictgen::appendLE32 (file, version);
        dictgen::appendLE32 (file, (std::uint32_t) entries.size());

        std::vector<std::uint8_t> data;

        for (const auto& e : entries)
        {
            dictgen::appendLE32 (file, (std::uint32_t) data.size());
            data.push_back ((std::uint8_t) e.word.size());
            data.insert (data.end(), e.word.begin(), e.word.end());
            data.push_back ((std::uint8_t) e.codes.size());
            data.insert (data.end(), e.codes.begin(), e.codes.end());
        }

        file.insert (file.end(), data.begin(), data.end());
        return file;
    }

    void setLE32 (std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[at + (std::size_t) k] = (std::uint8_t) (v >> (8 * k));
    }
}

//==============================================================================
TEST (DictionaryTool, EnglishReaderKeepsFirstPlainPronunciations)
{
    const auto file = dictgen::buildDictionary (englishEntries());

    // Words with digits, periods or an alternate mark are gone; case is lowered.
    EXPECT_EQ (wordsOf (file), (std::vector<std::string> { "'bout", "do", "don't", "done", "measure", "zoo" }));

    const auto d = loaded (file);
    EXPECT_EQ (found (d, "do"), "D UW");                   // not the (2) alternate
    EXPECT_EQ (found (d, "don't"), "D OW N T");
    EXPECT_EQ (found (d, "measure"), "M EH ZH ER");        // comment and stress gone, ZH by name
    EXPECT_EQ (found (d, "'bout"), "B AW T");
}

TEST (DictionaryTool, PhonesMapByNameNotAlphabet)
{
    // Alphabetically AA would be 0 and ZH last; the codes follow the phoneme set.
    EXPECT_EQ (dictgen::englishCodes ("AA1 IY0 ZH JH", "x"),
               (std::vector<std::uint8_t> { Phoneme::AA, Phoneme::IY, Phoneme::ZH, Phoneme::JH }));

    // Festival's lower-case phones, with "ax" for the reduced vowel.
    std::istringstream festival ("MNCL\n(\"hello\" nil (((hh ax) 0) ((l ow) 1)))\n(\"a\" dt (((ax) 0)))\n"
                                 "(\"a\" n (((ey) 1)))\n");
    const auto d = loaded (dictgen::buildDictionary (dictgen::readCmuFestival (festival)));
    EXPECT_EQ (found (d, "hello"), "HH AH L OW");
    EXPECT_EQ (found (d, "a"), "AH");                      // first entry of a word wins
}

TEST (DictionaryTool, UnknownPhonesAndSymbolsStopTheTool)
{
    std::istringstream english ("  \"word\": \"W ER1 QX D\",\n");
    EXPECT_THROW (dictgen::readCmuNpm (english), dictgen::Error);

    // A Swedish code above the English set is not an English phone either.
    EXPECT_THROW (dictgen::englishCodes ("SV_R", "x"), dictgen::Error);

    try
    {
        swedishEntries ("barn\tb'A:Rq\n");
        FAIL() << "an unmapped symbol passed";
    }
    catch (const dictgen::Error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("q"), std::string::npos);
        EXPECT_NE (std::string (e.what()).find ("barn"), std::string::npos);
    }

    // The Swedish r is chosen at run time; the map may not write it.
    std::istringstream badMap ("r\tSV_R\n");
    EXPECT_THROW (dictgen::readSymbolMap (badMap), dictgen::Error);
    std::istringstream unknownCode ("r\tRR\n");
    EXPECT_THROW (dictgen::readSymbolMap (unknownCode), dictgen::Error);
}

TEST (DictionaryTool, SwedishReaderKeysAndRConventions)
{
    const auto file = dictgen::buildDictionary (swedishEntries (
        "r\xC3\xB6r\tR'Y:R\n"          // rör
        "barn\tb'A:Rn\n"               // a retroflex cluster keeps the consonant
        "Barn\tb'A:\n"                 // the same key again: the first wins
        "h\xC3\xA4r\th'E:R\n"          // här
        "caf\xC3\xA9\tsx'A:\n"          // café: é becomes e
        "\xC3\x85s\tA:s\n"              // Ås: capitals are lowered
        "z\tsx\n"
        "na\xC3\xAFv\tn\n"              // naïv: a letter outside the alphabet drops the word
        "x-y\tn\n"                     // so does a hyphen
        "tom\t'\n"));                  // no codes: nothing to find

    const auto d = loaded (file);
    EXPECT_EQ (found (d, "r\xC3\xB6r"), "R SV_OEOE R");   // every r written as R
    EXPECT_EQ (found (d, "barn"), "B AA N");
    EXPECT_EQ (found (d, "cafe"), "SV_SJ AA");
    EXPECT_EQ (found (d, "\xC3\xA5s"), "AA S");

    // Byte order: z, then ä (C3 A4), å (C3 A5), ö (C3 B6) by their second byte.
    EXPECT_EQ (wordsOf (file), (std::vector<std::string> {
        "barn", "cafe", "h\xC3\xA4r", "r\xC3\xB6r", "z", "\xC3\xA5s" }));

    const auto order = dictgen::buildDictionary ({ { "\xC3\xB6", { 1 } }, { "\xC3\xA5", { 1 } },
                                                   { "\xC3\xA4", { 1 } }, { "z", { 1 } } });
    EXPECT_EQ (wordsOf (order), (std::vector<std::string> { "z", "\xC3\xA4", "\xC3\xA5", "\xC3\xB6" }));
}

TEST (DictionaryTool, ShippedSymbolMapReadsTheCheckedExamples)
{
    const auto path = std::string (__FILE__).substr (0, std::string (__FILE__).rfind ("/tests/"))
                    + "/resources/sv_phoneme_map.tsv";
    std::ifstream mapIn (path);
    ASSERT_TRUE (mapIn) << path;
    const auto map = dictgen::readSymbolMap (mapIn);

    const struct { const char* word; const char* symbols; const char* codes; } rows[] = {
        { "barn", "b'A:Rn", "B AA N" },
        { "r\xC3\xB6r", "R'Y:R", "R SV_OEOE R" },
        { "sjunger", "sx'8NE-R", "SV_SJ SV_U NG EH R" },
        { "tjock", "S;'Ok", "SV_TJ AO K" },
        { "hus", "h'u-s", "HH SV_UU S" },
        { "katt", "k'at", "K SV_A T" },
        { "mycket", "m'ykE-t", "M SV_Y K EH T" },
        { "h\xC3\xB6st", "h'Wst", "HH SV_OE S T" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        EXPECT_EQ (namesOf (dictgen::swedishCodes (row.symbols, map, row.word)), row.codes);
    }
}

TEST (DictionaryTool, WriterSortsDropsAndIsReproducible)
{
    const std::string longWord (256, 'a');
    const auto file = dictgen::buildDictionary ({
        { "done", { 1 } }, { "do", { 2 } }, { "d", { 3 } }, { longWord, { 4 } },
        { "many", std::vector<std::uint8_t> (256, 5) }, { "none", {} } });

    EXPECT_EQ (wordsOf (file), (std::vector<std::string> { "d", "do", "done" }));  // prefix first

    const auto a = dictgen::gzip (file), b = dictgen::gzip (file);
    EXPECT_EQ (a, b);
    ASSERT_GE (a.size(), 10u);
    EXPECT_EQ (a[0], 0x1f);     // gzip, not zlib
    EXPECT_EQ (a[1], 0x8b);
    EXPECT_EQ (le32 (a, 4), 0u); // mtime

    // No source: exactly the header with N = 0, which the loader turns down.
    const auto empty = dictgen::emptyDictionary();
    EXPECT_EQ (empty, rawFile ({}));
    EXPECT_EQ (empty.size(), 16u);
    const auto gz = dictgen::gzip (empty);
    PronunciationDictionary d;
    EXPECT_FALSE (d.load (gz.data(), gz.size()));
    EXPECT_TRUE (d.isEmpty());
}

//==============================================================================
TEST (PronunciationDictionary, FindsOnlyExactKeys)
{
    const auto d = loaded (dictgen::buildDictionary (englishEntries()));
    ASSERT_EQ (d.entryCount(), 6u);

    const struct { const char* key; const char* codes; } rows[] = {
        { "do", "D UW" },
        { "done", "D AH N" },
        { "don't", "D OW N T" },
        { "zoo", "Z UW" },
        { "d", "(none)" },        // a prefix of an entry
        { "don", "(none)" },      // between two entries
        { "dones", "(none)" },    // an entry is a prefix of it
        { "dont", "(none)" },
        { "'", "(none)" },
        { "zzz", "(none)" },      // past the last entry
        { "", "(none)" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        EXPECT_EQ (found (d, row.key), row.codes);
    }
}

TEST (PronunciationDictionary, RejectsDamagedFiles)
{
    const auto good = rawFile ({ { "do", { Phoneme::D, Phoneme::UW } } });

    auto version2 = rawFile ({ { "do", { Phoneme::D } } }, 2);
    auto badMagic = good;
    badMagic[0] = 'X';
    auto hugeCount = good;
    setLE32 (hugeCount, 12, 1000);             // offsets table longer than the file
    auto wrappingCount = good;
    setLE32 (wrappingCount, 12, 0x40000000);   // 4 N wraps to 0 in 32 bits
    const std::vector<std::uint8_t> shortFile (good.begin(), good.begin() + 15);

    const struct { const char* name; std::vector<std::uint8_t> file; } rows[] = {
        { "version 2", version2 },
        { "no entries", rawFile ({}) },
        { "wrong magic", badMagic },
        { "offsets past the length", hugeCount },
        { "offsets length wraps", wrappingCount },
        { "shorter than a header", shortFile },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PronunciationDictionary d;
        const auto gz = dictgen::gzip (row.file);
        EXPECT_FALSE (d.load (gz.data(), gz.size()));
        EXPECT_TRUE (d.isEmpty());
        EXPECT_EQ (found (d, "do"), "(none)");
    }

    // Bytes that are not a complete gzip member.
    const auto gz = dictgen::gzip (good);
    auto truncated = std::vector<std::uint8_t> (gz.begin(), gz.end() - 6);
    auto corrupted = gz;
    corrupted[corrupted.size() / 2] ^= 0x5a;
    auto plain = good; // uncompressed

    for (const auto* bytes : { &truncated, &corrupted, &plain })
    {
        PronunciationDictionary d;
        EXPECT_FALSE (d.load (bytes->data(), bytes->size()));
        EXPECT_EQ (found (d, "do"), "(none)");
    }

    PronunciationDictionary d;
    EXPECT_TRUE (d.load (gz.data(), gz.size()));
    EXPECT_FALSE (d.load (nullptr, 0));          // without data nothing changes
    EXPECT_EQ (found (d, "do"), "D UW");
}

TEST (PronunciationDictionary, EntriesPointingOutsideGiveNoMatch)
{
    const std::vector<RawEntry> entries { { "a", { Phoneme::AH } }, { "do", { Phoneme::D, Phoneme::UW } } };
    const auto good = rawFile (entries);
    const std::size_t data = 16 + 4 * entries.size();
    const std::size_t second = data + 4;       // "a" takes L, 1 byte, P, 1 code

    auto offsetPast = good;
    setLE32 (offsetPast, 20, 0xFFFFFFF0u);     // far beyond the data; no wrap in 64 bits
    auto lengthPast = good;
    lengthPast[second] = 200;                  // L runs off the end
    auto codesPast = good;
    codesPast[second + 3] = 9;                 // P runs off the end

    for (const auto* file : { &offsetPast, &lengthPast, &codesPast })
    {
        const auto d = loaded (*file);
        ASSERT_FALSE (d.isEmpty());            // the header is fine
        EXPECT_EQ (found (d, "do"), "(none)");
    }

    // The first entry stays reachable when only the second is broken.
    EXPECT_EQ (found (loaded (codesPast), "a"), "AH");
}

TEST (PronunciationDictionary, SkipsCodesOutsideThePhonemeSet)
{
    const auto d = loaded (rawFile ({ { "a", { 60, Phoneme::AH, 52 } }, { "b", { 60 } },
                                      { "c", { Phoneme::SV_R } } }));
    EXPECT_EQ (found (d, "a"), "AH");
    EXPECT_EQ (found (d, "b"), "(none)");      // nothing left: no match
    EXPECT_EQ (found (d, "c"), "SV_R");
}

//==============================================================================
TEST (EmbeddedDictionaries, EnglishHoldsTheCmuWords)
{
    const auto& english = englishDictionary();
    ASSERT_FALSE (english.isEmpty());
    EXPECT_GT (english.entryCount(), 120000u);

    EXPECT_EQ (found (english, "hello"), "HH AH L OW");
    EXPECT_EQ (found (english, "world"), "W ER L D");
    EXPECT_EQ (found (english, "don't"), "D OW N T");

    // Every entry: inside the data, strictly increasing, codes of the English set.
    const auto& file = english.fileBytes();
    const auto words = wordsOf (file);
    const std::size_t data = 16 + 4 * (std::size_t) english.entryCount();
    int badCodes = 0, outOfOrder = 0;

    for (std::uint32_t i = 0; i < english.entryCount(); ++i)
    {
        const auto o = data + le32 (file, 16 + 4 * (std::size_t) i);
        ASSERT_LT (o + 1 + file[o], file.size());
        const auto p = file[o + 1 + file[o]];
        ASSERT_LE (o + 2 + file[o] + p, file.size());

        for (std::size_t k = 0; k < p; ++k)
            badCodes += file[o + 2 + file[o] + k] >= Phoneme::englishCount ? 1 : 0;

        if (i > 0)
            outOfOrder += dictgen::byteLess (words[i - 1], words[i]) ? 0 : 1;
    }

    EXPECT_EQ (badCodes, 0);
    EXPECT_EQ (outOfOrder, 0);
}

TEST (EmbeddedDictionaries, LookupsStayWithinTheProbeBound)
{
    const auto& english = englishDictionary();
    ASSERT_FALSE (english.isEmpty());

    const auto bound = (std::uint32_t) std::ceil (std::log2 ((double) english.entryCount())) + 1;
    const auto words = wordsOf (english.fileBytes());
    std::vector<std::uint8_t> codes;
    std::uint32_t worst = 0, probes = 0;
    int missed = 0;

    for (const auto& w : words)
    {
        missed += english.lookup (w, codes, &probes) ? 0 : 1;
        worst = std::max (worst, probes);
        english.lookup (w + "q", codes, &probes);
        worst = std::max (worst, probes);
    }

    EXPECT_EQ (missed, 0);
    EXPECT_LE (worst, bound);
}
