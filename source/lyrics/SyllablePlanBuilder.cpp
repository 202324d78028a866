/*
 * Turns lyric text into a fixed-size plan of syllables with display text and sound frames.
 * buildSyllablePlan() settles the language, spells out digits and cuts the text into tokens; each
 * token goes through addToken() and usually addWord(), which get phoneme codes for the word. Codes
 * and letters are then cut separately, by syllabifyPhonemes() and splitWordSyllables(), and paired
 * by position. buildSyllable() arranges the codes around the vowel, and makePhonemeFrame() derives
 * each frame from the phoneme table. Syllables are appended at lyricCount until the plan is full;
 * later text is dropped.
 */
#include "lyrics/SyllablePlanBuilder.h"

#include "lyrics/LetterToSound.h"
#include "lyrics/WordLookup.h"
#include "model/SongModel.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

using namespace Phoneme;

namespace
{
    using Chars = std::vector<juce::juce_wchar>;
    using Codes = std::vector<std::uint8_t>;

    constexpr juce::juce_wchar aRing = 0xE5, aUmlaut = 0xE4, oUmlaut = 0xF6, eAcute = 0xE9;
    constexpr juce::juce_wchar leftSingleQuote = 0x2018, rightSingleQuote = 0x2019;

    // The library's letter and space tests follow the C locale, which on some
    // systems knows nothing beyond ASCII; Swedish letters must be letters
    // whatever the locale, so the Latin ranges are decided here.
    bool isLetter (juce::juce_wchar c) noexcept
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

        // The multiplication and division signs sit among the Latin-1 letters.
        if (c == 0xD7 || c == 0xF7)
            return false;

        if (c >= 0xC0 && c <= 0x24F)
            return true;

        return c > 0x24F && juce::CharacterFunctions::isLetter (c);
    }

    bool isWhitespace (juce::juce_wchar c) noexcept
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
            || c == 0x205F || c == 0x3000;
    }

    bool isApostrophe (juce::juce_wchar c) noexcept
    {
        return c == '\'' || c == leftSingleQuote || c == rightSingleQuote;
    }

    bool endsToken (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case '!': case ',': case '.': case '/': case ':': case ';': case '?': case '|':
                return true;
            default:
                return isWhitespace (c);
        }
    }

    bool isHyphen (juce::juce_wchar c) noexcept { return c == '-' || c == '_'; }

    bool isVowelLetter (juce::juce_wchar c) noexcept
    {
        switch (lowerCaseLetter (c))
        {
            case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
            case aUmlaut: case aRing: case eAcute: case oUmlaut:
                return true;
            default:
                return false;
        }
    }

    // One element per character, so a letter such as å can be indexed directly. The UTF-8 byte
    // count is an upper bound for the reservation.
    Chars charsOf (const juce::String& s)
    {
        Chars out;
        out.reserve ((std::size_t) s.getNumBytesAsUTF8());

        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            out.push_back (*p);

        return out;
    }

    // Characters [from, to) of c; never reads at or past to.
    juce::String stringOf (const Chars& c, std::size_t from, std::size_t to)
    {
        if (from >= to)
            return {};

        return juce::String (juce::CharPointer_UTF32 (c.data() + from), juce::CharPointer_UTF32 (c.data() + to));
    }

    // Whitespace and the listed punctuation end a token; letters, apostrophes
    // and hyphens build it; anything else vanishes without splitting the word.
    std::vector<Chars> cutTokens (const juce::String& text)
    {
        std::vector<Chars> tokens;
        Chars current;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (endsToken (c))
            {
                if (! current.empty())
                    tokens.push_back (std::move (current));

                // A moved-from vector has unspecified contents, so it is emptied before the next
                // token starts.
                current.clear();
            }
            else if (isLetter (c) || isApostrophe (c) || isHyphen (c))
            {
                current.push_back (c);
            }
        }

        if (! current.empty())
            tokens.push_back (std::move (current));

        return tokens;
    }

    // The loop runs one step past the last character so that the end closes the final part. Empty
    // parts are dropped: "-la--la" gives "la" and "la".
    std::vector<juce::String> hyphenParts (const Chars& token)
    {
        std::vector<juce::String> parts;
        std::size_t start = 0;

        for (std::size_t i = 0; i <= token.size(); ++i)
        {
            if (i == token.size() || isHyphen (token[i]))
            {
                auto part = stringOf (token, start, i);

                if (part.trim().isNotEmpty())
                    parts.push_back (std::move (part));

                start = i + 1;
            }
        }

        return parts;
    }

    // Blanks both halves, so nothing from an earlier text survives beyond the new counts. Callers
    // must set revision and language after this call, since it overwrites them.
    void resetPlan (SyllablePlan& plan) noexcept
    {
        // Field by field: a whole default plan would be a large temporary.
        const Syllable blank {};

        for (int i = 0; i < SyllablePlan::maxSyllables; ++i)
        {
            plan.lyric[i] = blank;
            plan.noteText[i] = blank;
        }

        plan.lyricCount = 0;
        plan.noteTextCount = 0;
        plan.revision = 0;
        plan.language = Language::english;
    }

    // Must be tested before each append: lyricCount is the index of the next free slot, so
    // appending to a full plan would write past the array.
    bool planIsFull (const SyllablePlan& plan) noexcept
    {
        return plan.lyricCount >= SyllablePlan::maxSyllables;
    }

    // One written word sung on its own codes, labelled from its letters.
    void addWord (SyllablePlan& plan, const juce::String& word, LanguageMode mode, bool swedish)
    {
        const auto w = keepWordLetters (word);
        const auto codes = wordToPhonemes (w, mode, swedish);

        if (codes.empty())
            return;

        const auto syllables = syllabifyPhonemes (codes);
        const auto labels = splitWordSyllables (w, (int) syllables.size());

        for (std::size_t k = 0; k < syllables.size() && ! planIsFull (plan); ++k)
        {
            // If the word could not be cut, labels holds just the whole word and the remaining
            // syllables show it too: "etc" sung on four syllables is displayed four times.
            const auto& label = k < (std::size_t) labels.size() ? labels[(int) k] : w;
            buildSyllable (plan.lyric[plan.lyricCount++], syllables[k], label, swedish);
        }
    }

    void addToken (SyllablePlan& plan, const Chars& token, LanguageMode mode, bool swedish)
    {
        const auto parts = hyphenParts (token);
        const auto whole = stringOf (token, 0, token.size());

        if (parts.size() < 2)
        {
            addWord (plan, whole, mode, swedish);
            return;
        }

        // A word the user hyphenated: the joined word's codes, and the user's
        // parts as labels when they match its syllables one for one.
        const auto codes = wordToPhonemes (keepWordLetters (whole), mode, swedish);
        // Even without codes this returns one syllable, which cannot equal two or more parts, so
        // such a token falls through to the part-by-part path below.
        const auto syllables = syllabifyPhonemes (codes);

        if (syllables.size() == parts.size())
        {
            for (std::size_t k = 0; k < syllables.size() && ! planIsFull (plan); ++k)
                buildSyllable (plan.lyric[plan.lyricCount++], syllables[k], keepWordLetters (parts[k]), swedish);

            return;
        }

        // The counts differ, so the parts cannot label the joined word's syllables; each part is
        // looked up and cut as a word of its own.
        for (const auto& part : parts)
        {
            if (planIsFull (plan))
                return;

            addWord (plan, part, mode, swedish);
        }
    }

    // The neutral vowel under a syllable that has none of its own.
    PhonemeFrame neutralVowelFrame() noexcept
    {
        PhonemeFrame f;
        f.duration = 0.12f;

        constexpr float formants[3] = { 560.0f, 1340.0f, 2450.0f };
        constexpr float bandwidths[3] = { 70.0f, 95.0f, 145.0f };

        for (int i = 0; i < 3; ++i)
        {
            f.formantStart[i] = formants[i];
            f.formantEnd[i] = formants[i];
            f.bandwidth[i] = bandwidths[i];
        }

        f.nasalZero = 270.0f;
        f.nasalPole = 270.0f;
        f.voicing = 1.0f;
        f.aspiration = 0.01f;
        f.frication = 0.0f;
        std::fill (std::begin (f.fricationBands), std::end (f.fricationBands), 0.0f);
        f.burst = 0.0f;
        f.transition = 0.0f;
        f.plosive = 0;
        return f;
    }

    constexpr const char* englishDigits[10] = {
        "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"
    };

    // The bytes of å are spelled out so that the text does not depend on the source file's
    // encoding; they must be read with fromUTF8. A hex escape swallows any hex digits after it, so
    // a letter a to f right behind one would need a split literal.
    constexpr const char* swedishDigits[10] = {
        "noll", "ett", "tv\xC3\xA5", "tre", "fyra", "fem", "sex", "sju", "\xC3\xA5tta", "nio"
    };
}

//==============================================================================
void buildSyllablePlan (const juce::String& text, SyllablePlan& plan, std::int32_t revision, LanguageMode mode)
{
    resetPlan (plan);
    plan.revision = revision;

    // Detection sees the raw text because the number words depend on its result. Digits must be
    // replaced before the cutting below, since cutTokens() would drop them.
    const auto language = (mode == Language::english || mode == Language::swedish) ? mode : detectLanguage (text);
    const bool swedish = language == Language::swedish;
    plan.language = language;

    for (const auto& token : cutTokens (digitsToWords (text, swedish)))
    {
        if (planIsFull (plan))
            break;

        addToken (plan, token, mode, swedish);
    }

    if (plan.lyricCount == 0)
    {
        sustainedVowelPlan (plan);
        // sustainedVowelPlan() writes its own revision and language, so both are stored again.
        plan.revision = revision;
        plan.language = language;
    }
}

void sustainedVowelPlan (SyllablePlan& plan) noexcept
{
    resetPlan (plan);
    plan.lyricCount = 1;
    plan.revision = 1;
    plan.language = Language::english;

    auto& s = plan.lyric[0];
    copySyllableText (s.text, "Ah", 2);
    s.nucleusLevel = 1.0f;
    s.nucleus = makePhonemeFrame (AA, nullptr, false, false);
}

// The added spaces make each number word a token of its own: "7up" becomes " seven up". Text
// without ASCII digits comes back unchanged.
juce::String digitsToWords (const juce::String& text, bool swedish)
{
    if (! text.containsAnyOf ("0123456789"))
        return text;

    const auto* words = swedish ? swedishDigits : englishDigits;
    juce::String out;
    out.preallocateBytes ((std::size_t) text.getNumBytesAsUTF8() * 4);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c >= '0' && c <= '9')
            out << " " << juce::String::fromUTF8 (words[c - '0']) << " ";
        else
            out += c;
    }

    return out;
}

// Hyphens vanish, so "la-la" becomes "lala"; addToken() relies on this to look up the joined word.
// With one kind of apostrophe, a word is spelled the same however it was typed.
juce::String keepWordLetters (const juce::String& word)
{
    Chars kept;
    kept.reserve ((std::size_t) word.length());

    for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isApostrophe (c))
            kept.push_back ('\'');
        else if (isLetter (c))
            kept.push_back (c);
    }

    return stringOf (kept, 0, kept.size());
}

// Makes one cut between each neighbouring pair of vowels. Consonants before the first vowel stay
// in the first syllable and those after the last vowel in the last, so the pieces hold every code
// exactly once, in order.
std::vector<Codes> syllabifyPhonemes (const Codes& codes)
{
    std::vector<std::size_t> nuclei;

    for (std::size_t i = 0; i < codes.size(); ++i)
        if (isSyllableNucleus (codes[i]))
            nuclei.push_back (i);

    if (nuclei.size() < 2)
        return { codes };

    std::vector<Codes> syllables;
    std::size_t from = 0;

    for (std::size_t k = 0; k + 1 < nuclei.size(); ++k)
    {
        const auto a = nuclei[k], b = nuclei[k + 1];
        const auto g = b - a - 1;
        std::size_t cut;

        // g counts the consonants between the vowels at a and b. A lone consonant opens the next
        // syllable; of two or more, the last two do if they form a legal onset, otherwise just the
        // last. W IH N T ER is cut between N and T, and AE S T R AH gives AE S and T R AH.
        if (g == 0)
            cut = b;
        else if (g == 1)
            cut = a + 1;
        else if (g == 2)
            cut = isLegalPhonemeOnset (codes[a + 1], codes[a + 2]) ? a + 1 : a + 2;
        else
            cut = isLegalPhonemeOnset (codes[b - 2], codes[b - 1]) ? b - 2 : b - 1;

        syllables.emplace_back (codes.begin() + (std::ptrdiff_t) from, codes.begin() + (std::ptrdiff_t) cut);
        from = cut;
    }

    syllables.emplace_back (codes.begin() + (std::ptrdiff_t) from, codes.end());
    return syllables;
}

// Cuts by runs of vowel letters, without seeing the phoneme codes. Once past the early return,
// each of the n pieces gets at least one character, and joined in order they give the word back.
juce::StringArray splitWordSyllables (const juce::String& word, int n)
{
    const auto c = charsOf (word);
    const auto L = (int) c.size();

    // Dictionaries hold abbreviations with more syllables than letters
    // ("etc"); no cut can give each of those a letter, so the word stays whole.
    if (n < 2 || L < 2 || n > L)
        return juce::StringArray (word);

    struct Group { int start, end; };
    std::vector<Group> groups;

    for (int i = 0; i < L;)
    {
        // A y that would start a run is a consonant when a vowel follows, as in "yes", and a vowel
        // otherwise, as in "happy".
        const bool consonantY = lowerCaseLetter (c[(std::size_t) i]) == 'y'
                                && i + 1 < L && isVowelLetter (c[(std::size_t) i + 1]);

        if (! isVowelLetter (c[(std::size_t) i]) || consonantY)
        {
            ++i;
            continue;
        }

        const int start = i;

        while (i < L && isVowelLetter (c[(std::size_t) i]))
            ++i;

        groups.push_back ({ start, i });
    }

    // A silent final e is not a syllable of its own.
    while ((int) groups.size() > n && groups.size() >= 2)
    {
        // With n = 2, "sunshine" has the runs u, i and e; the lone final e is dropped and two
        // remain. No second run can go, because the one before does not reach the end of the word.
        const auto& last = groups.back();

        if (last.end - last.start == 1 && last.end == L && lowerCaseLetter (c[(std::size_t) last.start]) == 'e')
            groups.pop_back();
        else
            break;
    }

    juce::StringArray pieces;

    // The runs do not match the syllable count, so the letters are shared out evenly: five letters
    // in two pieces are cut into 0 to 2 and 2 to 5. As n is not above L, no piece is empty.
    if ((int) groups.size() != n)
    {
        for (int k = 0; k < n; ++k)
        {
            const int from = k * L / n;
            const int to = k == n - 1 ? L : (k + 1) * L / n;
            pieces.add (stringOf (c, (std::size_t) from, (std::size_t) to));
        }

        return pieces;
    }

    int prev = 0;

    for (int r = 0; r + 1 < n; ++r)
    {
        // h is the position just after this vowel run and m the start of the next, with d
        // consonant letters between. The choice mirrors syllabifyPhonemes(): "winter" gives "win"
        // and "ter", and "sunshine" gives "sun" and "shine" because "sh" may open a syllable.
        const int h = groups[(std::size_t) r].end;
        const int m = groups[(std::size_t) r + 1].start;
        const int d = m - h;
        int cut;

        if (d <= 1)
            cut = h;
        else if (d == 2)
            cut = isLegalLetterOnset (c[(std::size_t) h], c[(std::size_t) h + 1]) ? h : h + 1;
        else
            cut = isLegalLetterOnset (c[(std::size_t) m - 2], c[(std::size_t) m - 1]) ? m - 2 : m - 1;

        // The lower limit gives this piece a character, and the upper one leaves a character for
        // each piece still to come. For eight letters and n = 2 the cut may lie from 1 to 7.
        cut = juce::jlimit (prev + 1, L + 1 - n + r, cut);
        pieces.add (stringOf (c, (std::size_t) prev, (std::size_t) cut));
        prev = cut;
    }

    pieces.add (stringOf (c, (std::size_t) prev, (std::size_t) L));
    return pieces;
}

// Takes the first vowel as nucleus and places the codes around it as onset and coda, at most three
// frames each. It expects a piece from syllabifyPhonemes(), which holds at most one vowel.
void buildSyllable (Syllable& syllable, const Codes& codes, const juce::String& text, bool swedish)
{
    syllable = Syllable {};
    copySyllableText (syllable.text, text);

    const auto vowelAt = std::find_if (codes.begin(), codes.end(),
                                       [] (std::uint8_t code) { return isSyllableNucleus (code); });

    if (vowelAt == codes.end())
    {
        // Here the first three codes are kept, over a quiet neutral vowel. They get no vowel row,
        // so their formants stay as the table has them.
        syllable.noVowel = 1;
        syllable.nucleusLevel = 0.12f;
        syllable.nucleus = neutralVowelFrame();

        for (std::size_t k = 0; k < codes.size() && k < 3; ++k)
            syllable.onset[syllable.onsetCount++] = makePhonemeFrame (codes[k], nullptr, swedish, false);

        return;
    }

    // i is unsigned, so the onset loop below tests i >= 3 before subtracting. With i = 4 it takes
    // codes 1 to 3.
    const auto i = (std::size_t) (vowelAt - codes.begin());
    const auto& vowel = phonemeInfo (codes[i]);

    syllable.noVowel = 0;
    syllable.nucleusLevel = 1.0f;
    syllable.nucleus = makePhonemeFrame (codes[i], nullptr, swedish, false);

    // The three consonants nearest the vowel; any earlier ones are not sung.
    for (std::size_t k = i >= 3 ? i - 3 : 0; k < i; ++k)
        syllable.onset[syllable.onsetCount++] = makePhonemeFrame (codes[k], &vowel, swedish, false);

    // The scoop comes from the consonant just before the vowel and replaces the vowel's own value,
    // which stays when the syllable opens on its vowel.
    if (syllable.onsetCount > 0)
        syllable.nucleus.transition = syllable.onset[syllable.onsetCount - 1].transition;

    for (std::size_t k = i + 1; k < codes.size() && syllable.codaCount < 3; ++k)
        syllable.coda[syllable.codaCount++] = makePhonemeFrame (codes[k], &vowel, swedish, true);
}

// Copies the code's table row and adjusts it for language, neighbouring vowel and position. The
// Swedish Y and coda steps raise values that the copying has just set, so they must stay after it.
PhonemeFrame makePhonemeFrame (int code, const PhonemeInfo* vowel, bool swedish, bool coda) noexcept
{
    const auto& row = phonemeInfo (code);
    PhonemeFrame f;

    f.duration = row.durationMs * 0.001f;

    for (int i = 0; i < 3; ++i)
    {
        f.formantStart[i] = row.formantStart[i];
        f.formantEnd[i] = row.formantEnd[i];
    }

    if (swedish && row.code == AA)
    {
        constexpr float swedishA[3] = { 640.0f, 970.0f, 2420.0f };

        for (int i = 0; i < 3; ++i)
            f.formantStart[i] = f.formantEnd[i] = swedishA[i];
    }

    // A consonant leans toward its vowel: HH takes the vowel's colour whole,
    // the others move their F2 part of the way from the locus.
    if (vowel != nullptr && row.phonemeClass >= PhonemeClass::approximant)
    {
        // The test above relies on the enum order: classes from approximant onward are treated as
        // consonants.
        if (row.phonemeClass == PhonemeClass::aspirate)
        {
            for (int i = 0; i < 3; ++i)
                f.formantStart[i] = f.formantEnd[i] = vowel->formantStart[i];
        }
        else
        {
            float target = vowel->formantStart[1];
            float weight = 0.36f;

            if (row.code == W || row.code == Y || row.code == SV_R)
            {
                weight = 0.12f;
            }
            else if (row.code == K || row.code == G)
            {
                weight = 0.56f;

                // The vowel's table row does not hold the Swedish A, so its F2 is given here; keep
                // it equal to swedishA[1].
                if (swedish && vowel->code == AA)
                    target = 970.0f;
            }

            // The weight is the share of the way from locus to vowel. With a locus of 1800 Hz and
            // a target of 1000 Hz, 0.36 gives 1512 Hz, 0.12 stays near the locus at 1704 Hz and
            // 0.56 reaches 1352 Hz. F1 and F3 keep their table values.
            f.formantStart[1] = f.formantEnd[1] = row.f2Locus + weight * (target - row.f2Locus);
        }
    }

    for (int i = 0; i < 3; ++i)
        f.bandwidth[i] = row.bandwidth[i];

    f.nasalZero = row.nasalZero;
    f.nasalPole = row.nasalPole;
    f.voicing = row.voicing;
    f.aspiration = row.aspiration;
    f.frication = row.frication;

    for (int i = 0; i < 5; ++i)
        f.fricationBands[i] = row.fricationBands[i];

    f.burst = row.burst;

    // Before the vowel, a Swedish Y gets a fixed length and some friction noise. The noise values
    // are floors, so a stronger table value wins.
    if (swedish && row.code == Y && ! coda)
    {
        f.duration = 0.084f;
        f.frication = std::max (f.frication, 0.12f);
        f.fricationBands[2] = std::max (f.fricationBands[2], 0.28f);
        f.fricationBands[3] = std::max (f.fricationBands[3], 0.4f);
    }

    // A plosive after the vowel is lengthened by 18 percent but lasts at least 64 ms: 50 ms would
    // give 59 and becomes 64, while 100 ms becomes 118.
    if (coda && row.plosive != 0)
    {
        f.duration = std::max (0.064f, 1.18f * f.duration);
        f.aspiration = std::max (f.aspiration, 0.24f);
        f.frication = std::max (f.frication, 0.84f);
    }

    f.transition = row.transition;
    f.plosive = row.plosive;
    return f;
}

bool isLegalPhonemeOnset (int first, int second) noexcept
{
    // Out-of-range codes are clamped, not refused. The order of the pair matters: T R is legal, R
    // T is not.
    const auto a = clampCode (first), b = clampCode (second);

    switch (a)
    {
        case F: case P: case K: case B: case G:
            return b == L || b == R || b == SV_R || b == W || b == Y;
        case TH: case SH: case T: case D:
            return b == R || b == SV_R || b == W || b == Y;
        case S:
            return b == W || b == L || b == M || b == N || b == P || b == T || b == K;
        default:
            return false;
    }
}

// Pairs such as "th" and "sh" also keep two letters that spell one sound together, so "father" is
// cut as "fa" and "ther".
bool isLegalLetterOnset (juce::juce_wchar first, juce::juce_wchar second) noexcept
{
    static constexpr const char* onsets[] = {
        "bl", "br", "fl", "fr", "gl", "gr", "ch", "cl", "cr", "ph", "pl", "pr", "dr", "dw", "kl", "kn",
        "kr", "qu", "sh", "sj", "sk", "sl", "sm", "sn", "sp", "st", "sw", "th", "tj", "tr", "tw", "wh"
    };

    const auto a = lowerCaseLetter (first), b = lowerCaseLetter (second);

    for (const auto* pair : onsets)
        if (a == (juce::juce_wchar) pair[0] && b == (juce::juce_wchar) pair[1])
            return true;

    return false;
}
