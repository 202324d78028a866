/*
 * Turns a word into phoneme codes by asking one source after another and stopping at the first
 * that knows it, and picks a language for a whole text. wordToPhonemes reduces the word to plain
 * keys with makeLookupKey, tries the exception list and the dictionaries in an order set by mode,
 * and falls back on spelling rules. Swedish dictionary hits pass through applySwedishR on the way
 * out. detectLanguage cuts the text into words and counts their keys against two word lists. The
 * dictionaries have to be loaded before a lookup, which the shorter wordToPhonemes overload sees
 * to.
 */
#include "lyrics/WordLookup.h"

#include "lyrics/LetterToSound.h"
#include "lyrics/PronunciationDictionary.h"

#include <algorithm>
#include <unordered_set>

using namespace Phoneme;

namespace
{
    constexpr juce::juce_wchar aRing = 0xE5, aUmlaut = 0xE4, oUmlaut = 0xF6, eAcute = 0xE9;

    // Knows the lower-case forms alone, so callers lower the character first.
    bool isSwedishLetter (juce::juce_wchar lowered) noexcept
    {
        return lowered == aRing || lowered == aUmlaut || lowered == oUmlaut;
    }

    // Alphabetic without the C locale's help: ASCII, Latin-1 and Latin
    // Extended letters here, the library's test for the rest.
    bool isAlphabetic (juce::juce_wchar c) noexcept
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

        // The multiplication and division signs sit inside the letter range tested next, so they
        // have to be turned away before it.
        if (c == 0xD7 || c == 0xF7)
            return false;

        if (c >= 0xC0 && c <= 0x24F)
            return true;

        // The lower bound matters: 0x80 to 0xBF also gets this far and must come out false.
        return c > 0x24F && juce::CharacterFunctions::isLetter (c);
    }

    // Holds for 0x80 to 0x7FF. For ä, 0xE4 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x24 = 0xA4, the same
    // bytes the exception table spells out.
    void appendUtf8 (std::string& out, juce::juce_wchar c)
    {
        // å ä ö are all two-byte characters.
        out.push_back ((char) (0xC0 | (c >> 6)));
        out.push_back ((char) (0x80 | (c & 0x3F)));
    }

    // One fixed pronunciation. Unused places in codes are zero, which is also the code IY, so
    // count alone tells where the word ends. The rows bypass applySwedishR and therefore have to
    // name SV_R and the short SV_OE themselves.
    struct Exception
    {
        const char* word;
        std::uint8_t count;
        Code codes[5];
    };

    // UTF-8 spelled out: \xC3\xA4 is ä, \xC3\xB6 is ö.
    constexpr Exception exceptions[] = {
        { "jag", 3, { Y, AA, G } },
        { "vi", 2, { V, IY } },
        { "du", 2, { D, SV_UU } },
        { "oss", 2, { AO, S } },
        { "de", 3, { D, AO, M } },
        { "dem", 3, { D, AO, M } },
        { "dom", 3, { D, AO, M } },
        { "han", 3, { HH, SV_A, N } },
        { "hon", 3, { HH, UW, N } },
        { "den", 3, { D, EH, N } },
        { "det", 3, { D, SV_EE, T } },
        { "kan", 3, { K, SV_A, N } },
        { "min", 3, { M, IH, N } },
        { "din", 3, { D, IH, N } },
        { "sin", 3, { S, IH, N } },
        { "bra", 3, { B, SV_R, AA } },
        { "ju", 2, { Y, SV_UU } },
        { "och", 2, { AO, K } },
        { "inte", 4, { IH, N, T, EH } },
        { "d\xC3\xA4r", 3, { D, SV_AEAE, SV_R } },
        { "h\xC3\xA4r", 3, { HH, SV_AEAE, SV_R } },
        { "f\xC3\xB6r", 3, { F, SV_OE, SV_R } },
        { "dig", 3, { D, EH, Y } },
        { "mig", 3, { M, EH, Y } },
        { "sig", 3, { S, EH, Y } },
        { "banan", 5, { B, SV_A, N, AA, N } },
        { "nio", 3, { N, IY, SV_OO } },
        { "tio", 3, { T, IY, SV_OO } },
    };

    using WordSet = std::unordered_set<std::string_view>;

    const WordSet& swedishCommonWords()
    {
        // Written without diacritics: the keys are compared after the
        // text's å, ä, ö have already decided the language.
        static const WordSet words {
            "och", "att", "jag", "det", "som", "inte", "med", "till", "har", "vi", "ni", "du", "mig", "dig",
            "sig", "hej", "tack", "sjunga", "sjunger", "ljud", "ljus", "natt", "dag", "tid", "sol", "hav",
            "skogen", "stjarna", "karlek", "himmel", "aldrig", "alltid", "eller", "fran", "var", "vad", "vem",
            "hur", "nar", "kan", "ska", "vill", "han", "hon", "den", "dom", "dem", "oss", "min", "din", "sin",
            "bra", "nu", "mer", "bara", "alla", "allt", "mycket", "tala", "talar", "prata", "svenska", "svensk",
            "sverige", "musik", "heter", "kommer", "spela", "dansa", "nej", "ja"
        };
        return words;
    }

    // Shares no word with the Swedish set, so one word of the text raises at most one of the two
    // counters.
    const WordSet& englishCommonWords()
    {
        static const WordSet words {
            "the", "of", "and", "to", "is", "in", "that", "it", "for", "you", "with", "on", "are", "this",
            "hello", "world", "sounds", "awaits", "what", "when", "where", "who", "why", "how", "have", "they",
            "from", "your", "love", "voice", "music"
        };
        return words;
    }

    bool swedishFromDictionary (const PronunciationDictionary& swedish, const std::string& key,
                                std::vector<std::uint8_t>& codes)
    {
        if (! swedish.lookup (key, codes))
            return false;

        applySwedishR (codes);
        return true;
    }

    // The key with its apostrophes first, then without, when they differ.
    bool englishFromDictionary (const PronunciationDictionary& english, const std::string& withApostrophes,
                                const std::string& key, std::vector<std::uint8_t>& codes)
    {
        // Asking with the apostrophe first keeps "we'll" from being read as "well" when the
        // dictionary has both.
        if (english.lookup (withApostrophes, codes))
            return true;

        return withApostrophes != key && english.lookup (key, codes);
    }
}

// Dropped characters leave no gap: "Idé!" becomes "ide", and "it's" becomes "its" unless the
// apostrophe is kept.
std::string makeLookupKey (const juce::String& word, bool keepApostrophe)
{
    std::string key;
    key.reserve ((std::size_t) word.getNumBytesAsUTF8());

    for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = lowerCaseLetter (*p);

        if (c >= 'a' && c <= 'z')
            key.push_back ((char) c);
        else if (isSwedishLetter (c))
            appendUtf8 (key, c);
        else if (c == eAcute)
            key.push_back ('e');
        else if (c == '\'' && keepApostrophe)
            key.push_back ('\'');
    }

    return key;
}

bool hasSwedishLetters (const juce::String& word)
{
    for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
        if (isSwedishLetter (lowerCaseLetter (*p)))
            return true;

    return false;
}

bool lookupSwedishException (std::string_view key, std::vector<std::uint8_t>& codes)
{
    // The whole key has to match, so "hand" does not hit "han". On a miss codes is left as it was.
    for (const auto& e : exceptions)
    {
        if (key == e.word)
        {
            codes.assign (e.codes, e.codes + e.count);
            return true;
        }
    }

    return false;
}

void applySwedishR (std::vector<std::uint8_t>& codes) noexcept
{
    // This pass has to come first, because the next one looks for SV_R: SV_OEOE, R turns into
    // SV_OEOE, SV_R and then into SV_OE, SV_R.
    for (auto& c : codes)
        if (c == R)
            c = SV_R;

    // Writing the bound as i + 1 keeps an empty vector from wrapping size() - 1 round to a huge
    // number.
    for (std::size_t i = 0; i + 1 < codes.size(); ++i)
        if (codes[i] == SV_OEOE && codes[i + 1] == SV_R)
            codes[i] = SV_OE;
}

std::vector<std::uint8_t> wordToPhonemes (const juce::String& word, LanguageMode mode, bool preferSwedish)
{
    ensureDictionariesLoaded();
    return wordToPhonemes (word, mode, preferSwedish, englishDictionary(), swedishDictionary());
}

std::vector<std::uint8_t> wordToPhonemes (const juce::String& word, LanguageMode mode, bool preferSwedish,
                                          const PronunciationDictionary& english,
                                          const PronunciationDictionary& swedish)
{
    const auto r = makeLookupKey (word, false);

    // A word of digits or apostrophes alone has no letters left and yields no codes.
    if (r.empty())
        return {};

    const auto s = makeLookupKey (word, true);
    std::vector<std::uint8_t> codes;

    // A single å, ä or ö sends the word this way even on a track set to English. The English
    // dictionary is not consulted here.
    if (mode == Language::swedish || hasSwedishLetters (word))
    {
        if (lookupSwedishException (r, codes) || swedishFromDictionary (swedish, r, codes))
            return codes;

        // The Swedish rules get the word as written, while the English rules further down get the
        // stripped key.
        return swedishLetterToSound (word);
    }

    if (mode == Language::english)
    {
        if (englishFromDictionary (english, s, r, codes))
            return codes;

        return englishLetterToSound (r);
    }

    // Automatic: the text's resolved language picks which side goes first.
    if (preferSwedish)
    {
        // The operands run left to right and stop at the first hit, so their order is the
        // priority.
        if (lookupSwedishException (r, codes) || swedishFromDictionary (swedish, r, codes)
            || englishFromDictionary (english, s, r, codes))
            return codes;

        return swedishLetterToSound (word);
    }

    // The exception list is left out on this path, so words spelled alike in both languages, such
    // as "min" or "sin", are offered to the English dictionary first.
    if (englishFromDictionary (english, s, r, codes) || swedishFromDictionary (swedish, r, codes))
        return codes;

    return englishLetterToSound (r);
}

LanguageMode detectLanguage (const juce::String& text)
{
    // One Swedish letter anywhere settles the matter without counting.
    if (hasSwedishLetters (text))
        return Language::swedish;

    const auto& swedishWords = swedishCommonWords();
    const auto& englishWords = englishCommonWords();
    int swedishHits = 0, englishHits = 0;

    // A word that occurs several times counts each time.
    auto countWord = [&] (const juce::String& w)
    {
        const auto key = makeLookupKey (w, false);

        if (key.empty())
            return;

        swedishHits += (int) swedishWords.count (key);
        englishHits += (int) englishWords.count (key);
    };

    juce::String current;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // An apostrophe is not alphabetic, so "don't" is counted as "don" and "t".
        if (isAlphabetic (*p))
        {
            current += *p;
        }
        else if (current.isNotEmpty())
        {
            countWord (current);
            current.clear();
        }
    }

    // A text that ends in a letter never meets a separator, so its last word is still waiting
    // here.
    if (current.isNotEmpty())
        countWord (current);

    // A tie goes to English, including the 0 to 0 of a text with no listed word.
    return swedishHits > englishHits ? Language::swedish : Language::english;
}
