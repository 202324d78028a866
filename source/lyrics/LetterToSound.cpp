/*
 * Turns the spelling of one word into a list of phoneme codes, with separate letter rules for
 * Swedish and English. Each entry point builds a pass object for its word, and the pass moves a
 * cursor from the first letter to the last while it appends codes to its output. At every position
 * the multi-letter spellings are tried before the single letters, so the order of the tests is
 * part of the rules. Each step consumes at least one letter, even one that has no sound, which is
 * what ends the loop. The cursor and the output belong to the pass, so nothing carries over from
 * one word to the next.
 */
#include "lyrics/LetterToSound.h"

#include "lyrics/PhonemeTable.h"
#include "lyrics/SyllableRecords.h"

#include <cstring>

using namespace Phoneme;

// Folds only A to Z and the Latin-1 capitals; any other character comes back unchanged. For
// example 0xC5 becomes 0xE5, the value of aRing below, while 0xDF lies outside the range and stays
// as it is.
juce::juce_wchar lowerCaseLetter (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<juce::juce_wchar> (c + ('a' - 'A'));

    // Latin-1 capitals sit 0x20 below their small letters; 0xD7 is the
    // multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<juce::juce_wchar> (c + 0x20);

    return c;
}

//==============================================================================
namespace
{
    constexpr juce::juce_wchar aRing = 0xE5, aUmlaut = 0xE4, oUmlaut = 0xF6, eAcute = 0xE9;

    bool isSwedishVowel (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
            case aRing: case aUmlaut: case oUmlaut: case eAcute:
                return true;
            default:
                return false;
        }
    }

    // The vowels that soften a preceding c, g, k or sk. The letters a, o, u and aRing are vowels
    // but leave those consonants hard.
    bool isSwedishFrontVowel (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case 'e': case 'i': case 'y': case aUmlaut: case oUmlaut: case eAcute:
                return true;
            default:
                return false;
        }
    }

    // Reads whole characters rather than bytes, so aRing, aUmlaut, oUmlaut and eAcute each take
    // one index and j + 1 is always the next letter.
    class SwedishPass
    {
    public:
        explicit SwedishPass (const juce::String& word)
        {
            // Folding here lets every later comparison assume small letters. The loop stops at the
            // terminator, so w never holds a 0.
            for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
                w.push_back (lowerCaseLetter (*p));

            n = w.size();
        }

        std::vector<std::uint8_t> run()
        {
            while (j < n)
                step();

            return out;
        }

    private:
        std::vector<juce::juce_wchar> w;
        std::size_t n = 0, j = 0;
        std::vector<std::uint8_t> out;

        // Gives 0 past the end. As no letter is 0, lookahead there equals no letter and counts as
        // no vowel, and callers need no bounds test.
        juce::juce_wchar at (std::size_t k) const noexcept { return k < n ? w[k] : 0; }

        // A pattern matches only where all its letters lie inside the word.
        bool matches (const char* pattern) const noexcept
        {
            const auto k = std::strlen (pattern);

            if (j + k > n)
                return false;

            for (std::size_t i = 0; i < k; ++i)
                if (w[j + i] != (juce::juce_wchar) (unsigned char) pattern[i])
                    return false;

            return true;
        }

        void emit (std::initializer_list<Code> codes)
        {
            for (auto c : codes)
                out.push_back (c);
        }

        // Decides vowel length from the letters after index k. A vowel is long at the end of the
        // word, before another vowel, before a single final consonant, or before one consonant and
        // a vowel. So the a is long in "tak" and "taka", but short in "tack", where two consonants
        // follow.
        bool isLongVowel (std::size_t k) const noexcept
        {
            if (k + 1 >= n)
                return true;

            const auto next = w[k + 1];

            if (isSwedishVowel (next))
                return true;

            // Tested before the single-consonant rules below, so a vowel ahead of x or j is short
            // even when that letter ends the word.
            if (next == 'x' || next == 'j')
                return false;

            if (k + 2 == n)
                return true;

            return isSwedishVowel (w[k + 2]);
        }

        void step()
        {
            if (matches ("tion") || matches ("sion"))
            {
                emit ({ SV_SJ, SV_UU, N });
                j += 4;
                return;
            }

            // Must run before the two-letter patterns and single letters: otherwise "stj" would be
            // read as S followed by SV_TJ.
            if (matches ("stj") || matches ("skj") || matches ("sch"))
            {
                emit ({ SV_SJ });
                j += 3;
                return;
            }

            if (twoLetterPattern())
            {
                j += 2;
                return;
            }

            // Only at the start of a word is the first of these letters mute: "ljus" gives Y,
            // SV_UU, S. Further in, both letters are read one by one.
            if (j == 0 && n >= 2 && (matches ("gj") || matches ("dj") || matches ("hj") || matches ("lj")))
            {
                emit ({ Y });
                j = 2;
                return;
            }

            singleLetter();
        }

        // Emits the codes but leaves j alone; step() advances by two when this returns true. A new
        // pattern here must therefore be exactly two letters long.
        bool twoLetterPattern()
        {
            if (matches ("sj") || matches ("sh"))                         { emit ({ SV_SJ }); return true; }
            // Needs a front vowel after it: "sked" starts with SV_SJ, while "ska" falls through to
            // S and K.
            if (matches ("sk") && j + 2 < n && isSwedishFrontVowel (w[j + 2])) { emit ({ SV_SJ }); return true; }
            if (matches ("tj") || matches ("kj") || matches ("ch"))        { emit ({ SV_TJ }); return true; }
            if (matches ("ng"))                                           { emit ({ NG }); return true; }
            if (matches ("gn") && j > 0 && isSwedishVowel (w[j - 1]))      { emit ({ NG, N }); return true; }
            if (matches ("ck"))                                           { emit ({ K }); return true; }
            if (matches ("rs") && j > 0)                                  { emit ({ SH }); return true; }

            // After a vowel, and at the end of the word or before a consonant, the g turns into Y:
            // "berg" ends in SV_R, Y. In "arga" a vowel follows, so r and g are read singly and
            // the g stays G.
            if ((matches ("rg") || matches ("lg")) && j > 0 && isSwedishVowel (w[j - 1])
                && (j + 2 == n || ! isSwedishVowel (w[j + 2])))
            {
                emit ({ w[j] == 'r' ? SV_R : L, Y });
                return true;
            }

            return false;
        }

        // The four accented vowels return early, since their codes need neither the doubling test
        // nor the plain-vowel length.
        void singleLetter()
        {
            auto c = w[j];

            switch (c)
            {
                case aRing:   emit ({ SV_OO }); ++j; return;
                case aUmlaut: emit ({ isLongVowel (j) ? SV_AEAE : EH }); ++j; return;
                case oUmlaut: emit ({ isLongVowel (j) ? SV_OEOE : SV_OE }); ++j; return;
                case eAcute:  emit ({ SV_EE }); ++j; return;
                default: break;
            }

            const bool plainVowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';

            // A doubled consonant sounds once: read it at its second letter.
            if (! plainVowel && at (j + 1) == c)
                ++j;

            const bool isLong = plainVowel && isLongVowel (j);

            switch (c)
            {
                case 'a': emit ({ isLong ? AA : SV_A }); break;
                case 'b': emit ({ B }); break;
                // With a doubled c the cursor already stands on the second one, so this looks at
                // the letter after the pair.
                case 'c': emit ({ isSwedishFrontVowel (at (j + 1)) ? S : K }); break;
                case 'd': emit ({ D }); break;
                case 'e': emit ({ isLong ? SV_EE : EH }); break;
                case 'f': emit ({ F }); break;
                // Like k below, g softens only as the first letter, where at (1) is its neighbour:
                // "ge" gives Y, SV_EE.
                case 'g': emit ({ j == 0 && isSwedishFrontVowel (at (1)) ? Y : G }); break;
                case 'h': emit ({ HH }); break;
                case 'i': emit ({ isLong ? IY : IH }); break;
                case 'j': emit ({ Y }); break;
                case 'k': emit ({ j == 0 && n >= 2 && isSwedishFrontVowel (at (1)) ? SV_TJ : K }); break;
                case 'l': emit ({ L }); break;
                case 'm': emit ({ M }); break;
                case 'n': emit ({ N }); break;
                case 'o': emit ({ isLong ? UW : AO }); break;
                case 'p': emit ({ P }); break;
                case 'q': emit ({ K }); break;
                case 'r': emit ({ SV_R }); break;
                case 's': emit ({ S }); break;
                case 't': emit ({ T }); break;
                case 'u': emit ({ isLong ? SV_UU : SV_U }); break;
                case 'v':
                case 'w': emit ({ V }); break;
                case 'x': emit ({ K, S }); break;
                case 'y': emit ({ isLong ? SV_YY : SV_Y }); break;
                case 'z': emit ({ S }); break;
                default: break; // apostrophes, digits, other letters
            }

            ++j;
        }
    };

    //==========================================================================
    bool isEnglishVowel (unsigned char c) noexcept
    {
        return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
    }

    // Works on bytes and does no case folding, so the key must already be in small letters: a
    // capital matches no rule and is passed over without a sound. The pass keeps a reference to
    // the key, which has to outlive it.
    class EnglishPass
    {
    public:
        explicit EnglishPass (const std::string& key) : w (key), n (key.size()) {}

        std::vector<std::uint8_t> run()
        {
            while (i < n)
                step();

            return out;
        }

    private:
        const std::string& w;
        std::size_t n, i = 0;
        std::vector<std::uint8_t> out;

        unsigned char at (std::size_t k) const noexcept { return k < n ? (unsigned char) w[k] : 0; }

        bool matches (const char* pattern) const noexcept
        {
            const auto k = std::strlen (pattern);
            return i + k <= n && w.compare (i, k, pattern) == 0;
        }

        void emit (std::initializer_list<Code> codes)
        {
            for (auto c : codes)
                out.push_back (c);
        }

        // Tries each pattern in order; the first that matches emits and advances.
        bool tryPatterns (std::initializer_list<const char*> patterns, std::initializer_list<Code> codes)
        {
            for (auto p : patterns)
            {
                if (matches (p))
                {
                    emit (codes);
                    i += std::strlen (p);
                    return true;
                }
            }

            return false;
        }

        // True for a vowel at i that is third from the end, followed by one non-vowel and a final
        // e, as the a in "make" (i = 1, n = 4). The length test comes first because n - 3 would
        // wrap around on shorter words.
        bool isMagicE() const noexcept
        {
            return n >= 3 && i == n - 3 && ! isEnglishVowel (at (i + 1)) && w[n - 1] == 'e';
        }

        bool earlierVowel() const noexcept
        {
            for (std::size_t k = 0; k < i; ++k)
                if (isEnglishVowel ((unsigned char) w[k]))
                    return true;

            return false;
        }

        // Longer spellings must precede the shorter ones they contain. With "ch" ahead of "tch"
        // nothing would change at the t, but without "tch" the word "catch" would sound a T before
        // its CH; likewise "ough" has to be tried before "ou".
        void step()
        {
            if (tryPatterns ({ "tion", "sion" }, { SH, AH, N })) return;
            if (tryPatterns ({ "igh" }, { AY })) return;
            if (tryPatterns ({ "ough" }, { OW })) return;
            if (tryPatterns ({ "dge" }, { JH })) return;
            if (tryPatterns ({ "tch" }, { CH })) return;

            if (tryPatterns ({ "sh" }, { SH })) return;
            if (tryPatterns ({ "ch" }, { CH })) return;
            if (matches ("th"))
            {
                // An opening "th" in a word of up to four letters is voiced, as in "this"; "think"
                // and "bath" get TH.
                emit ({ i == 0 && n <= 4 ? DH : TH });
                i += 2;
                return;
            }
            if (tryPatterns ({ "ph" }, { F })) return;
            if (tryPatterns ({ "wh" }, { W })) return;
            if (tryPatterns ({ "qu" }, { K, W })) return;
            if (tryPatterns ({ "ng" }, { NG })) return;
            if (tryPatterns ({ "ck" }, { K })) return;

            if (i == 0 && n >= 2)
            {
                if (tryPatterns ({ "kn" }, { N })) return;
                if (tryPatterns ({ "wr" }, { R })) return;
            }

            if (tryPatterns ({ "ee", "ea" }, { IY })) return;
            if (tryPatterns ({ "oo" }, { UW })) return;
            if (tryPatterns ({ "ou", "ow" }, { AW })) return;
            if (tryPatterns ({ "ai", "ay", "ei", "ey" }, { EY })) return;
            if (tryPatterns ({ "oi", "oy" }, { OY })) return;
            if (tryPatterns ({ "au", "aw" }, { AO })) return;
            if (tryPatterns ({ "ar" }, { AA, R })) return;
            if (tryPatterns ({ "or" }, { AO, R })) return;
            if (tryPatterns ({ "er", "ir", "ur" }, { ER })) return;

            singleLetter();
        }

        void singleLetter()
        {
            const auto c = (unsigned char) w[i];
            const bool last = i == n - 1;

            switch (c)
            {
                case 'a':
                    emit ({ isMagicE() ? EY : (last ? AH : AE) });
                    ++i;
                    return;

                case 'e':
                {
                    // A final e is mute once an earlier vowel can carry the word: "make" gives M,
                    // EY, K. In "the" there is none, so the e sounds, and the length of three
                    // makes it IY.
                    const bool silent = last && i > 0 && ! out.empty() && earlierVowel();

                    if (! silent)
                        emit ({ isMagicE() || (last && n <= 3) ? IY : EH });

                    ++i;
                    return;
                }

                case 'i':
                    emit ({ isMagicE() ? AY : IH });
                    ++i;
                    return;

                case 'o':
                    emit ({ isMagicE() || last ? OW : AA });
                    ++i;
                    return;

                case 'u':
                    emit ({ isMagicE() ? UW : AH });
                    ++i;
                    return;

                case 'y':
                    // Three readings by position: "yes" starts with Y, "happy" ends in IY, and
                    // "my" is too short for the second rule and gets AY.
                    if (i == 0 && n >= 2 && isEnglishVowel (at (1)))
                        emit ({ Y });
                    else if (last && n >= 3)
                        emit ({ IY });
                    else
                        emit ({ AY });
                    ++i;
                    return;

                default:
                    break;
            }

            const bool first = i == 0;
            const bool doubled = at (i + 1) == c;
            const std::size_t width = doubled ? 2 : 1;
            // The letter beyond the whole pair when the consonant is doubled, so softening depends
            // on what follows both. Unlike the Swedish rule, g softens anywhere in the word:
            // "cage" gives K, EY, JH.
            const auto after = at (i + width);
            const bool softAfter = after == 'e' || after == 'i' || after == 'y';

            switch (c)
            {
                case 'b': emit ({ B }); break;
                case 'c': emit ({ softAfter ? S : K }); break;
                case 'd': emit ({ D }); break;
                case 'f': emit ({ F }); break;
                case 'g': emit ({ softAfter ? JH : G }); break;
                case 'h': emit ({ HH }); break;
                case 'j': emit ({ JH }); break;
                case 'k':
                case 'q': emit ({ K }); break;
                case 'l': emit ({ L }); break;
                case 'm': emit ({ M }); break;
                case 'n': emit ({ N }); break;
                case 'p': emit ({ P }); break;
                case 'r': emit ({ R }); break;
                case 's':
                    // A single closing s takes its voicing from the phoneme emitted just before
                    // it. The test for an empty output guards out.back(), since in "'s" the
                    // apostrophe has emitted nothing although the s is not first.
                    emit ({ ! doubled && ! first && last && ! out.empty() && phonemeInfo (out.back()).voiced != 0 ? Z : S });
                    break;
                case 't': emit ({ T }); break;
                case 'v': emit ({ V }); break;
                case 'w': emit ({ W }); break;
                case 'x': emit ({ K, S }); break;
                case 'z': emit ({ Z }); break;
                default: break; // bytes outside b-z
            }

            i += width;
        }
    };
}

// Accepts any letter case, as the pass folds it. An empty word, or one made only of characters
// without a rule, gives an empty list.
std::vector<std::uint8_t> swedishLetterToSound (const juce::String& word)
{
    return SwedishPass (word).run();
}

std::vector<std::uint8_t> englishLetterToSound (const std::string& key)
{
    return EnglishPass (key).run();
}
