#pragma once

// Readers for the pronunciation sources and the BK64DICT writer. Header-only so
// that the dictgen tool and the unit tests build dictionaries the same way;
// needs zlib and the phoneme names, nothing else.

#include "lyrics/SyllableRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace dictgen
{
    struct Entry
    {
        std::string word;
        std::vector<std::uint8_t> codes;
    };

    /** A source the tool must not turn into a dictionary (unknown phone or symbol). */
    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    //==========================================================================
    // English: the CMU Pronouncing Dictionary.

    inline std::string asciiLower (std::string s)
    {
        for (auto& c : s)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');

        return s;
    }

    /** Keys of the English file: a-z and apostrophe only. Alternates such as
        "word(2)" fail here too, so the first pronunciation wins. */
    inline bool isEnglishWord (const std::string& w)
    {
        if (w.empty())
            return false;

        for (auto c : w)
            if (! ((c >= 'a' && c <= 'z') || c == '\''))
                return false;

        return true;
    }

    /** "HH AH0 L OW1" (or festival's lower-case "hh ax l ow") to codes 0..38,
        by name; stress digits are dropped, "ax" is AH. Unknown phones throw. */
    inline std::vector<std::uint8_t> englishCodes (const std::string& phones, const std::string& word)
    {
        std::vector<std::uint8_t> codes;
        std::size_t i = 0;

        while (i < phones.size())
        {
            while (i < phones.size() && (phones[i] == ' ' || phones[i] == '\t'))
                ++i;

            std::string name;

            while (i < phones.size() && phones[i] != ' ' && phones[i] != '\t')
                name.push_back (phones[i++]);

            while (! name.empty() && name.back() >= '0' && name.back() <= '9')
                name.pop_back();

            if (name.empty())
                continue;

            for (auto& c : name)
                if (c >= 'a' && c <= 'z')
                    c = (char) (c - 'a' + 'A');

            if (name == "AX")
                name = "AH";

            const int code = phonemeCodeForSymbol (name.c_str());

            if (code < 0 || code >= Phoneme::englishCount)
                throw Error ("unknown phone \"" + name + "\" in \"" + word + "\"");

            codes.push_back ((std::uint8_t) code);
        }

        return codes;
    }

    /** The npm package's index.js: one  "word": "PH0 PH1",  line per entry,
        some with a "# ..." comment inside the quotes. */
    inline std::vector<Entry> readCmuNpm (std::istream& in)
    {
        std::vector<Entry> entries;
        std::string line;

        while (std::getline (in, line))
        {
            const auto q1 = line.find ('"');

            if (q1 == std::string::npos)
                continue;

            const auto q2 = line.find ("\": \"", q1 + 1);

            if (q2 == std::string::npos)
                continue;

            const auto q3 = line.find ('"', q2 + 4);

            if (q3 == std::string::npos)
                continue;

            const auto word = asciiLower (line.substr (q1 + 1, q2 - q1 - 1));
            auto phones = line.substr (q2 + 4, q3 - q2 - 4);

            if (const auto hash = phones.find ('#'); hash != std::string::npos)
                phones.erase (hash);

            auto codes = englishCodes (phones, word);

            if (isEnglishWord (word))
                entries.push_back ({ word, std::move (codes) });
        }

        return entries;
    }

    /** Festival's cmudict-0.4.out: ("word" pos (((ph ph) 1) ((ph) 0))) lines. */
    inline std::vector<Entry> readCmuFestival (std::istream& in)
    {
        std::vector<Entry> entries;
        std::string line;

        while (std::getline (in, line))
        {
            if (line.size() < 2 || line[0] != '(' || line[1] != '"')
                continue;

            const auto q2 = line.find ('"', 2);

            if (q2 == std::string::npos)
                continue;

            const auto word = asciiLower (line.substr (2, q2 - 2));

            // After the part of speech come the syllables; only letters are phones.
            const auto syllables = line.find ('(', q2);

            if (syllables == std::string::npos)
                continue;

            std::string phones;

            for (auto i = syllables; i < line.size(); ++i)
            {
                const char c = line[i];
                phones.push_back ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : ' ');
            }

            auto codes = englishCodes (phones, word);

            if (isEnglishWord (word))
                entries.push_back ({ word, std::move (codes) });
        }

        return entries;
    }

    //==========================================================================
    // Swedish: a generic lexicon of "word<TAB>symbols" lines and a table that
    // maps each symbol to a code or to nothing.

    struct SymbolMap
    {
        std::map<std::string, int> codes; // -1: the symbol writes nothing
        std::size_t longest = 0;
    };

    /** Lines "symbol<TAB>CODE" or "symbol<TAB>-", an optional third field
        after another tab for a comment; '#' lines and blank lines are skipped.
        Codes are named as in the phoneme set and must lie in 0..50. */
    inline SymbolMap readSymbolMap (std::istream& in)
    {
        SymbolMap map;
        std::string line;
        int lineNumber = 0;

        while (std::getline (in, line))
        {
            ++lineNumber;

            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            if (line.empty() || line[0] == '#')
                continue;

            const auto tab = line.find ('\t');

            if (tab == std::string::npos || tab == 0)
                throw Error ("symbol map line " + std::to_string (lineNumber) + ": expected symbol<TAB>code");

            const auto symbol = line.substr (0, tab);
            const auto end = line.find ('\t', tab + 1);
            const auto name = line.substr (tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);

            int code = -1;

            if (name != "-")
            {
                code = phonemeCodeForSymbol (name.c_str());

                // Every r is written as R; the Swedish r is chosen at run time.
                if (code < 0 || code >= Phoneme::SV_R)
                    throw Error ("symbol map line " + std::to_string (lineNumber) + ": bad code \"" + name + "\"");
            }

            map.codes[symbol] = code;
            map.longest = std::max (map.longest, symbol.size());
        }

        return map;
    }

    /** Lower-cases a UTF-8 Swedish word into its key: a-z, å, ä, ö, and é as e.
        False when any other character occurs (the entry is dropped). */
    inline bool swedishKey (const std::string& word, std::string& key)
    {
        key.clear();

        for (std::size_t i = 0; i < word.size(); ++i)
        {
            auto c = (unsigned char) word[i];

            if (c < 0x80)
            {
                if (c >= 'A' && c <= 'Z')
                    c = (unsigned char) (c - 'A' + 'a');

                if (c < 'a' || c > 'z')
                    return false;

                key.push_back ((char) c);
                continue;
            }

            if (c != 0xC3 || i + 1 >= word.size())
                return false;

            // Latin-1 letters are C3 80..BF; capitals sit 0x20 below small letters.
            auto d = (unsigned char) word[++i];

            if (d >= 0x80 && d <= 0x9E && d != 0x97)
                d = (unsigned char) (d + 0x20);

            switch (d)
            {
                case 0xA5: // å
                case 0xA4: // ä
                case 0xB6: // ö
                    key.push_back ((char) 0xC3);
                    key.push_back ((char) d);
                    break;
                case 0xA9: // é
                    key.push_back ('e');
                    break;
                default:
                    return false;
            }
        }

        return ! key.empty();
    }

    /** Symbols to codes by the longest symbol of the map at each position
        (whitespace separates nothing but is skipped). Every r stays R; an r
        before n, t, d, s or l is a retroflex cluster and leaves only the
        consonant. An unknown symbol throws, naming it and the word. */
    inline std::vector<std::uint8_t> swedishCodes (const std::string& symbols, const SymbolMap& map,
                                                   const std::string& word)
    {
        std::vector<std::uint8_t> raw;
        std::size_t i = 0;

        while (i < symbols.size())
        {
            if (symbols[i] == ' ' || symbols[i] == '\t')
            {
                ++i;
                continue;
            }

            bool found = false;

            for (auto k = std::min (map.longest, symbols.size() - i); k > 0 && ! found; --k)
            {
                const auto it = map.codes.find (symbols.substr (i, k));

                if (it == map.codes.end())
                    continue;

                if (it->second >= 0)
                    raw.push_back ((std::uint8_t) it->second);

                i += k;
                found = true;
            }

            if (! found)
            {
                auto end = symbols.find_first_of (" \t", i);
                throw Error ("unmapped symbol at \"" + symbols.substr (i, end == std::string::npos ? end : end - i)
                             + "\" in \"" + word + "\" (\"" + symbols + "\")");
            }
        }

        std::vector<std::uint8_t> codes;

        for (std::size_t k = 0; k < raw.size(); ++k)
        {
            if (raw[k] == Phoneme::R && k + 1 < raw.size())
            {
                const auto next = raw[k + 1];

                if (next == Phoneme::N || next == Phoneme::T || next == Phoneme::D
                    || next == Phoneme::S || next == Phoneme::L)
                    continue;
            }

            codes.push_back (raw[k]);
        }

        return codes;
    }

    /** UTF-8 "word<TAB>symbols" lines; only the first two fields are read. */
    inline std::vector<Entry> readSwedishLexicon (std::istream& in, const SymbolMap& map)
    {
        std::vector<Entry> entries;
        std::string line, key;

        while (std::getline (in, line))
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            const auto tab = line.find ('\t');

            if (tab == std::string::npos)
                continue;

            const auto end = line.find ('\t', tab + 1);
            const auto word = line.substr (0, tab);
            const auto symbols = line.substr (tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);

            if (! swedishKey (word, key))
                continue;

            entries.push_back ({ key, swedishCodes (symbols, map, word) });
        }

        return entries;
    }

    //==========================================================================
    // Swedish: a plain word list (Debian's /usr/share/dict/swedish) whose words
    // a speech synthesiser's Swedish voice transcribes into its mnemonics, one
    // line per word; the symbol map turns those into codes as above.

    /** One line of the word list to its key: lower-cased, letters a-z, å, ä, ö
        only. Debian ships the list in Latin-1; UTF-8 lines are read too (C3 is
        no letter in Latin-1, so it can only lead a UTF-8 pair here). A word
        without a lower-case letter is an abbreviation (USA) and gives false,
        like any word with another character (digits, hyphens, é). */
    inline bool wordListKey (const std::string& line, std::string& key)
    {
        key.clear();
        bool hasLowerCase = false;

        auto append = [&] (unsigned char second, bool lowerCase)
        {
            key.push_back ((char) 0xC3);
            key.push_back ((char) (lowerCase ? second : second + 0x20));
            hasLowerCase = hasLowerCase || lowerCase;
        };

        for (std::size_t i = 0; i < line.size(); ++i)
        {
            const auto c = (unsigned char) line[i];

            if (c >= 'a' && c <= 'z')
            {
                key.push_back ((char) c);
                hasLowerCase = true;
            }
            else if (c >= 'A' && c <= 'Z')
            {
                key.push_back ((char) (c - 'A' + 'a'));
            }
            else if (c == 0xC3 && i + 1 < line.size())
            {
                switch (const auto d = (unsigned char) line[++i])
                {
                    case 0xA5: case 0xA4: case 0xB6: append (d, true); break;   // å ä ö
                    case 0x85: case 0x84: case 0x96: append (d, false); break;  // Å Ä Ö
                    default: return false;
                }
            }
            else
            {
                switch (c)
                {
                    case 0xE5: case 0xE4: case 0xF6: append ((unsigned char) (c - 0x40), true); break;
                    case 0xC5: case 0xC4: case 0xD6: append ((unsigned char) (c - 0x40), false); break;
                    default: return false;
                }
            }
        }

        return hasLowerCase;
    }

    /** The keys of a word list in file order, each once: the first occurrence
        wins. These are also the words the transcriber is given. */
    inline std::vector<std::string> readSwedishWordList (std::istream& in)
    {
        std::vector<std::string> words;
        std::set<std::string> seen;
        std::string line, key;

        while (std::getline (in, line))
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            if (wordListKey (line, key) && seen.insert (key).second)
                words.push_back (key);
        }

        return words;
    }

    struct Transcription
    {
        std::vector<Entry> entries;
        std::size_t otherLanguage = 0; // words the transcriber read with another language's voice
    };

    /** The entries of words and their transcriptions, line k for word k. A
        count that differs means the lines no longer belong to their words, so
        it stops the tool. A line in which the transcriber switched to another
        language's voice, "(en)..(sv)", uses that voice's mnemonics: the word is
        left out and counted; the other sources and the rules answer for it. */
    inline Transcription transcribedEntries (const std::vector<std::string>& words,
                                             const std::vector<std::string>& lines, const SymbolMap& map)
    {
        if (lines.size() != words.size())
            throw Error ("the transcriber gave " + std::to_string (lines.size()) + " lines for "
                         + std::to_string (words.size()) + " words"
                         + (words.empty() ? std::string() : " (from \"" + words.front() + "\")"));

        Transcription t;
        t.entries.reserve (words.size());

        for (std::size_t k = 0; k < words.size(); ++k)
        {
            if (lines[k].find ('(') != std::string::npos)
            {
                ++t.otherLanguage;
                continue;
            }

            t.entries.push_back ({ words[k], swedishCodes (lines[k], map, words[k]) });
        }

        return t;
    }

    //==========================================================================
    // The file.

    inline void appendLE32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back ((std::uint8_t) (v >> shift));
    }

    /** Unsigned byte order, a prefix before the longer word. */
    inline bool byteLess (const std::string& a, const std::string& b)
    {
        const auto n = std::min (a.size(), b.size());
        const int c = std::memcmp (a.data(), b.data(), n);
        return c < 0 || (c == 0 && a.size() < b.size());
    }

    /** The BK64DICT bytes of the entries: the first entry of each word wins,
        words of more than 255 bytes or with none or more than 255 codes are
        dropped, and the rest are sorted. */
    inline std::vector<std::uint8_t> buildDictionary (std::vector<Entry> entries)
    {
        std::stable_sort (entries.begin(), entries.end(),
                          [] (const Entry& a, const Entry& b) { return byteLess (a.word, b.word); });

        entries.erase (std::unique (entries.begin(), entries.end(),
                                    [] (const Entry& a, const Entry& b) { return a.word == b.word; }),
                       entries.end());

        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e)
                                       {
                                           return e.word.empty() || e.word.size() > 255
                                               || e.codes.empty() || e.codes.size() > 255;
                                       }),
                       entries.end());

        std::vector<std::uint8_t> data;
        std::vector<std::uint32_t> offsets;
        offsets.reserve (entries.size());

        for (const auto& e : entries)
        {
            offsets.push_back ((std::uint32_t) data.size());
            data.push_back ((std::uint8_t) e.word.size());
            data.insert (data.end(), e.word.begin(), e.word.end());
            data.push_back ((std::uint8_t) e.codes.size());
            data.insert (data.end(), e.codes.begin(), e.codes.end());
        }

        const char magic[] = "BK64DICT";
        std::vector<std::uint8_t> file (magic, magic + 8);
        file.reserve (16 + 4 * offsets.size() + data.size());
        appendLE32 (file, 1);
        appendLE32 (file, (std::uint32_t) offsets.size());

        for (auto o : offsets)
            appendLE32 (file, o);

        file.insert (file.end(), data.begin(), data.end());
        return file;
    }

    /** The 16-byte header of a file without entries (which the loader rejects). */
    inline std::vector<std::uint8_t> emptyDictionary()
    {
        return buildDictionary ({});
    }

    inline std::uint32_t entryCountOf (const std::vector<std::uint8_t>& file)
    {
        return file.size() < 16 ? 0
                                : (std::uint32_t) file[12] | ((std::uint32_t) file[13] << 8)
                                      | ((std::uint32_t) file[14] << 16) | ((std::uint32_t) file[15] << 24);
    }

    /** One gzip member. zlib's default header carries mtime 0 and no name, so
        the same input always gives the same bytes. */
    inline std::vector<std::uint8_t> gzip (const std::vector<std::uint8_t>& bytes)
    {
        z_stream z {};

        if (deflateInit2 (&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error ("deflateInit2 failed");

        std::vector<std::uint8_t> out (deflateBound (&z, (uLong) bytes.size()));
        z.next_in = const_cast<Bytef*> (bytes.data());
        z.avail_in = (uInt) bytes.size();
        z.next_out = out.data();
        z.avail_out = (uInt) out.size();

        const int result = deflate (&z, Z_FINISH);
        out.resize (z.total_out);
        deflateEnd (&z);

        if (result != Z_STREAM_END)
            throw Error ("deflate failed");

        return out;
    }
}
