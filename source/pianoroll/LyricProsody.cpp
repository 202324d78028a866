// Speech-like phrasing of a lyric line: words, syllables matched to them,
// pitch steps, durations and the notes laid out in a region.

#include "pianoroll/LyricProsody.h"

#include "lyrics/LetterToSound.h"
#include "lyrics/SyllablePlanBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // UTF-8: \xC3\xA4 is ä, \xC3\xA5 is å, \xC3\xB6 is ö.
    const char* const functionWords[] = {
        "a", "an", "the", "am", "is", "are", "was", "were", "be", "to", "of", "in", "on", "at",
        "for", "and", "or", "but", "by", "with", "as", "it", "my", "your",
        "en", "ett", "den", "det", "de", "dem", "dom", "\xC3\xA4r", "var", "och", "eller", "men",
        "i", "p\xC3\xA5", "av", "till", "f\xC3\xB6r", "med", "om", "att", "som"
    };

    juce::juce_wchar lowerLetter (juce::juce_wchar c) noexcept
    {
        return c < 0x100 ? lowerCaseLetter (c) : juce::CharacterFunctions::toLowerCase (c);
    }

    // Covers the Unicode spaces as well as the ASCII ones, so pasted lyrics with no-break or thin
    // spaces still split into words.
    bool isLineWhitespace (juce::juce_wchar c) noexcept
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
            || c == 0x205F || c == 0x3000;
    }

    std::uint8_t punctuationOf (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case ',': case ':': case ';': return Punctuation::pause;
            case '.': return Punctuation::stop;
            case '?': return Punctuation::question;
            case '!': return Punctuation::exclamation;
            default:  return Punctuation::none;
        }
    }

    // Relies on the numeric order of the marks: none and pause have to stay below stop, question
    // and exclamation above it.
    bool isHardStop (std::uint8_t p) noexcept
    {
        return p >= Punctuation::stop;
    }

    struct LetterCounts
    {
        int letters = 0;
        int upper = 0;
        juce::String lower;
    };

    // Counts what is sung as letters and leaves out the rest, so "Don't" gives 4 letters, 1 upper
    // and "dont". Words and syllables are both measured this way, which is what lets
    // mapSyllablesToWords compare them.
    LetterCounts countLetters (const juce::String& text)
    {
        LetterCounts counts;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (! isProsodyLetter (c))
                continue;

            ++counts.letters;

            if (isProsodyUpperCase (c))
                ++counts.upper;

            counts.lower += juce::String::charToString (lowerLetter (c));
        }

        return counts;
    }

    // The state of splitProsodyWords between characters: finished words, the raw text of the open
    // one, and whether a star was seen in it.
    struct WordScan
    {
        std::vector<ProsodyWord> words;
        juce::String current;
        bool starred = false;
    };

    // Closes the open word, if it has letters, and resets the scan. Without letters a mark goes to
    // the previous word unless that has one already, so "wait?!" stays a question. The star is
    // cleared either way, so one standing between spaces marks nothing.
    void flushProsodyWord (WordScan& scan, std::uint8_t punctuation)
    {
        const auto counts = countLetters (scan.current);

        if (counts.letters == 0)
        {
            // Punctuation standing apart still closes the word before it.
            if (punctuation != Punctuation::none && ! scan.words.empty()
                && scan.words.back().punctuation == Punctuation::none)
                scan.words.back().punctuation = punctuation;
        }
        else
        {
            ProsodyWord word;
            word.text = counts.lower;
            word.functionWord = isFunctionWord (counts.lower) ? 1 : 0;
            // Two letters are needed to count as shouted; a lone capital such as "I" gets its own
            // flag, which the melody uses to find spelled-out letters.
            word.allCaps = (counts.letters >= 2 && counts.upper == counts.letters) ? 1 : 0;
            word.singleCapital = (counts.letters == 1 && counts.upper == 1) ? 1 : 0;
            word.starred = scan.starred ? 1 : 0;
            word.punctuation = punctuation;
            scan.words.push_back (std::move (word));
        }

        scan.current.clear();
        scan.starred = false;
    }
}

//==============================================================================
bool isFunctionWord (const juce::String& lowerCaseWord)
{
    // The list is compared byte by byte as UTF-8, so the word has to arrive in lower case and
    // without apostrophes, as countLetters delivers it.
    const auto utf8 = lowerCaseWord.toStdString();

    for (const char* w : functionWords)
        if (utf8 == w)
            return true;

    return false;
}

bool isProsodyLetter (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

    // The multiplication and division signs sit in the middle of the accented Latin letters.
    if (c == 0xD7 || c == 0xF7)
        return false;

    if (c >= 0xC0 && c <= 0x24F)
        return true;

    return c > 0x24F && juce::CharacterFunctions::isLetter (c);
}

bool isProsodyUpperCase (juce::juce_wchar c) noexcept
{
    // Upper case here means that lowering changes the letter.
    if (c < 0x100)
        return lowerCaseLetter (c) != c;

    return juce::CharacterFunctions::isUpperCase (c);
}

//==============================================================================
std::vector<ProsodyWord> splitProsodyWords (const juce::String& lyricLine, bool swedishDigits)
{
    WordScan scan;

    for (auto p = lyricLine.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '*')
        {
            // A star counts wherever it stands in the word, before, inside or after the letters.
            scan.starred = true;
        }
        else if (const auto kind = punctuationOf (c); kind != Punctuation::none)
        {
            flushProsodyWord (scan, kind);
        }
        else if (isLineWhitespace (c) || c == '/' || c == '|')
        {
            flushProsodyWord (scan, Punctuation::none);
        }
        else if (isProsodyLetter (c) || c == '\'' || c == '-' || c == '_')
        {
            // Apostrophe, hyphen and underscore hold a word together without counting as letters:
            // "uh-oh" is one word of 4. Characters that fit no branch are skipped and don't end
            // the word either.
            scan.current += juce::String::charToString (c);
        }
        else if (c >= '0' && c <= '9')
        {
            // Numbers are sung digit by digit.
            flushProsodyWord (scan, Punctuation::none);
            ProsodyWord number;
            // This text is a marker: mapSyllablesToWords sees it and measures the word by
            // spokenLetters instead. "42" becomes two such words.
            number.text = "num";
            // Sung as a word ("seven", "åtta"), whose syllables all belong to it.
            number.spokenLetters = digitsToWords (juce::String::charToString (c), swedishDigits).trim().length();
            // Added at once rather than through the scan, so that a mark right after the digit
            // finds it as the last word.
            scan.words.push_back (std::move (number));
        }
    }

    // The end of the line closes the last word, as no separator follows it.
    flushProsodyWord (scan, Punctuation::none);
    // A member isn't moved on return by itself; without std::move the whole list would be copied.
    return std::move (scan.words);
}

//==============================================================================
std::vector<ProsodySyllable> mapSyllablesToWords (const std::vector<ProsodyWord>& words,
                                                  const Syllable* syllables, int count)
{
    // Hands syllables to words by counting letters. For "hello world", "hel" brings 3 letters and
    // "lo" 2 more, which reaches 5 and moves on to the second word. A second pass then numbers the
    // syllables inside each word.
    const int n = juce::jmax (0, count);
    std::vector<ProsodySyllable> out ((std::size_t) n);

    std::size_t word = 0;
    int lettersSoFar = 0;

    for (int j = 0; j < n; ++j)
    {
        auto& s = out[(size_t) j];
        const auto counts = countLetters (syllableTextToString (syllables[j].text));

        if (word < words.size())
        {
            const auto& w = words[word];
            s.wordIndex = (int) word;
            s.functionWord = w.functionWord;
            s.singleCapital = w.singleCapital;
            // The stress goes to all syllables of the word; applyProsodyMelody then sets the first
            // apart from the others by its position.
            s.stressed = (w.allCaps || w.starred) ? 1 : 0;

            // Passing the length ends the word too: the display letters of a
            // syllable need not add up to the written word exactly.
            lettersSoFar += juce::jmax (counts.letters, 1);
            const int length = w.text == "num" ? juce::jmax (1, w.spokenLetters) : w.text.length();
            const bool ends = lettersSoFar >= length;

            if (ends)
            {
                // The mark belongs to the syllable that finishes the word, since the pause or the
                // final pitch comes there.
                s.punctuation = w.punctuation;
                ++word;
                lettersSoFar = 0;
            }
        }
        else
        {
            // Syllables left over when the words run out each form a word of their own. Every word
            // has used up at least one syllable by then, so j can't equal an index given out
            // earlier.
            s.wordIndex = j;
            s.functionWord = isFunctionWord (counts.lower) ? 1 : 0;
            s.stressed = (counts.letters >= 2 && counts.upper == counts.letters) ? 1 : 0;
            s.singleCapital = (counts.letters == 1 && counts.upper == 1) ? 1 : 0;
            s.punctuation = Punctuation::none;
        }
    }

    // Neighbours with the same word index form one word. Its mark is collected, cleared from each
    // syllable and put back on the last, so a word carries at most one.
    for (int first = 0; first < n;)
    {
        int last = first;

        while (last + 1 < n && out[(size_t) (last + 1)].wordIndex == out[(size_t) first].wordIndex)
            ++last;

        std::uint8_t punctuation = Punctuation::none;

        for (int k = first; k <= last; ++k)
        {
            auto& s = out[(size_t) k];
            s.positionInWord = k - first;
            s.syllablesInWord = last - first + 1;

            if (s.punctuation != Punctuation::none)
                punctuation = s.punctuation;

            s.punctuation = Punctuation::none;
        }

        out[(size_t) last].punctuation = punctuation;
        first = last + 1;
    }

    return out;
}

//==============================================================================
void applyProsodyMelody (std::vector<ProsodySyllable>& syllables)
{
    // Works phrase by phrase. Each syllable first gets a step and a velocity from its role, then
    // the end of the phrase is shaped by its closing mark. Steps are relative to the root note;
    // placeProsodyNotes turns them into pitches.
    const int n = (int) syllables.size();
    std::vector<std::uint8_t> acronymEnd ((std::size_t) n, 0);

    // A phrase runs from a to b, where b is the first syllable with a mark or the last of the
    // line.
    for (int a = 0; a < n;)
    {
        int b = a;

        while (b < n - 1 && syllables[(size_t) b].punctuation == Punctuation::none)
            ++b;

        const int length = b - a + 1;
        const auto finalMark = syllables[(size_t) b].punctuation;
        const int excl = finalMark == Punctuation::exclamation ? 1 : 0;
        // An exclamation raises the peaks by one more step.
        const int lift = 1 + excl;
        auto position = [a, b, length] (int k)
        {
            // Runs from 0 on the first syllable to 1 on the last; a phrase of one syllable gets 0
            // instead of a division by zero.
            return length >= 2 ? (double) (k - a) / (double) (b - a) : 0.0;
        };

        // Spelled-out letters (T T S) peak on their last letter.
        for (int k = a; k <= b;)
        {
            if (! syllables[(size_t) k].singleCapital)
            {
                ++k;
                continue;
            }

            int end = k;

            while (end + 1 <= b && syllables[(size_t) (end + 1)].singleCapital)
                ++end;

            // A run of one, such as the word "I", isn't spelled out and gets no peak.
            if (end > k)
                acronymEnd[(size_t) end] = 1;

            k = end + 1;
        }

        bool accented = false;

        for (int k = a; k <= b; ++k)
        {
            auto& s = syllables[(size_t) k];
            const bool isAcronymEnd = acronymEnd[(size_t) k] != 0;

            // The order of these tests decides: an unstressed function word stays low even where
            // it opens the phrase, and a stressed one is treated like any other stressed word.
            if (s.functionWord && ! s.stressed)
            {
                s.pitchStep = 0;
                s.velocity = 96;
            }
            else if (isAcronymEnd)
            {
                s.pitchStep = lift;
                s.velocity = 114;
                accented = true;
            }
            else if (s.stressed)
            {
                // A stressed word starts on step 2, or 3 in an exclamation, and its later
                // syllables stay on 1.
                s.pitchStep = s.positionInWord > 0 ? 1 : 2 + excl;
                s.velocity = 118;
                accented = true;
            }
            else if (k == a && length > 1)
            {
                // The opening lift doesn't set accented, so a phrase with no other peak can still
                // receive one further down.
                s.pitchStep = lift;
                s.velocity = excl ? 116 : 110;
            }
            else
            {
                s.pitchStep = 0;
                s.velocity = excl ? 114 : 108;

                // Longer words rise on their first syllable, but just in the first 65 percent of
                // the phrase; later ones get the velocity without the step.
                if (k != b && s.syllablesInWord > 1 && s.positionInWord == 0 && ! s.singleCapital)
                {
                    s.velocity = 110;

                    if (position (k) < 0.65)
                    {
                        s.pitchStep = 1;
                        accented = true;
                    }
                }
            }

            // A long statement sinks over its last third.
            if (finalMark != Punctuation::pause && finalMark != Punctuation::question
                && length > 7 && position (k) > 0.65 && ! s.stressed && ! isAcronymEnd)
                s.pitchStep -= 1;
        }

        auto& last = syllables[(size_t) b];

        if (finalMark == Punctuation::question)
        {
            // The syllable before the end is raised to at least 1, so the jump to step 3 has a
            // start. The rise replaces what stress or role had set.
            if (length > 1)
                syllables[(size_t) (b - 1)].pitchStep = juce::jmax (syllables[(size_t) (b - 1)].pitchStep, 1);

            last.pitchStep = 3;
            last.velocity = 114;
        }
        else if (finalMark == Punctuation::pause)
        {
            // Staying above the root keeps the line open before a comma.
            last.pitchStep = juce::jmax (last.pitchStep, 1);
        }
        else
        {
            // Looks back from the second-last syllable for one that isn't a function word and
            // makes it the peak, so a phrase of four or more doesn't stay flat after its opening.
            if (! accented && length > 3)
            {
                for (int k = b - 1; k > a; --k)
                {
                    auto& s = syllables[(size_t) k];

                    if (! s.functionWord)
                    {
                        s.pitchStep = lift;
                        s.velocity = juce::jmax (s.velocity, 112);
                        break;
                    }
                }
            }

            // An unstressed ending comes home to the root, or one step below it from 8 syllables
            // up.
            if (! last.stressed)
                last.pitchStep = length >= 8 ? -1 : 0;
        }

        a = b + 1;
    }
}

//==============================================================================
std::vector<ProsodyTiming> prosodyTimings (const Syllable* syllables,
                                           const std::vector<ProsodySyllable>& prosody,
                                           double bpm, bool flatRoot)
{
    // Estimates how long each syllable takes to say, in seconds, from its consonants, vowel and
    // role. The weight shares out the region in placeProsodyNotes, and maxLen limits the note
    // itself. The syllables array needs at least as many entries as prosody.
    const int n = (int) prosody.size();
    std::vector<ProsodyTiming> out ((std::size_t) n);

    for (int j = 0; j < n; ++j)
    {
        const auto& syllable = syllables[j];
        const auto& p = prosody[(size_t) j];
        const int onsets = juce::jlimit (0, 3, (int) syllable.onsetCount);
        const int codas = juce::jlimit (0, 3, (int) syllable.codaCount);

        double e = 0.09;

        for (int i = 0; i < onsets; ++i)
            e += syllable.onset[i].duration;

        for (int i = 0; i < codas; ++i)
            e += syllable.coda[i].duration;

        const auto& nucleus = syllable.nucleus;

        // A vowel whose first or second formant travels this far is a glide and needs more time.
        if (std::abs (nucleus.formantEnd[0] - nucleus.formantStart[0]) > 45.0f
            || std::abs (nucleus.formantEnd[1] - nucleus.formantStart[1]) > 120.0f)
            e += 0.045;

        if (codas > 0)
            e += 0.025;

        // Scales the sum so far, so it has to follow the additions above.
        if (syllable.noVowel)
            e *= 0.65;

        const bool last = j == n - 1;

        if (! flatRoot)
        {
            // A function word that is a bare vowel shrinks more than one with consonants.
            if (p.functionWord && ! p.stressed)
                e *= (onsets == 0 && codas == 0) ? 0.68 : 0.82;

            if (p.stressed)
                e *= 1.15;

            // The factors multiply: a stressed syllable before a full stop grows by 1.15 * 1.18,
            // about 1.36.
            if (last || isHardStop (p.punctuation))
                e *= 1.18;
        }

        double pause = 0.0;

        if (! last && ! flatRoot)
            pause = p.punctuation == Punctuation::pause ? 0.14 : (isHardStop (p.punctuation) ? 0.22 : 0.0);

        // The pause is added after the clamp, so a long syllable doesn't swallow it. A syllable of
        // 0.3 before a comma weighs 0.44.
        out[(size_t) j].weight = pause + juce::jlimit (0.06, 0.44, e);
        // The factor bpm / 60 turns seconds into beats: 0.3 at 120 BPM gives 0.3 * 2 * 1.15 =
        // 0.69.
        out[(size_t) j].maxLen = juce::jlimit (0.18, 0.78, e * (bpm / 60.0) * 1.15);
    }

    return out;
}

int prosodyRootNote (int scaleRoot, int scaleType) noexcept
{
    if (scaleType == 0)
        return 57;

    // The double modulo brings negative roots into 0 to 11. Roots from 5 up go an octave lower, so
    // the result stays between 53 and 64: 4 gives 64, 5 gives 53.
    const int r = ((scaleRoot % 12) + 12) % 12;
    return r < 5 ? 60 + r : 48 + r;
}

//==============================================================================
std::vector<Note> placeProsodyNotes (const ProsodyPlacement& placement, const Syllable* syllables,
                                     const std::vector<ProsodySyllable>& prosody,
                                     const std::vector<ProsodyTiming>& timings)
{
    constexpr double thirtySecond = 1.0 / 32.0;
    // Divides the region among the syllables by weight: with 0.2, 0.2 and 0.4 over a region from 0
    // to 4, the slots start at 0, 1 and 2. Each slot then gets a note somewhat shorter than
    // itself.
    const int n = (int) juce::jmin (prosody.size(), timings.size());
    const double rs = placement.regionStart;
    const double re = placement.regionEnd;
    const double g = placement.grid;

    std::vector<Note> notes;

    if (n < 1)
        return notes;

    notes.reserve ((std::size_t) n);

    double total = 0.0;

    for (int j = 0; j < n; ++j)
        total += timings[(size_t) j].weight;

    const double w = juce::jmax (total, 0.00001);
    const double r = juce::jmax (re - rs, 0.5);
    // The shortest slot is a grid step, or an even share of the region if that is smaller, so that
    // all syllables have a chance to fit.
    const double minLen = juce::jmin (r / n, g);
    auto snapped = [&] (double value)
    {
        // std::round takes halves away from zero.
        return placement.snap ? rs + std::round ((value - rs) / g) * g : value;
    };

    double prevEnd = rs;
    double acc = 0.0;

    for (int k = 0; k < n && (int) notes.size() < placement.room; ++k)
    {
        const auto& p = prosody[(size_t) k];
        const bool last = k == n - 1;

        double s = rs + (acc / w) * r;
        acc += timings[(size_t) k].weight;
        // The last slot ends on the region's edge itself, free of rounding in the running sum.
        double se = last ? re : rs + (acc / w) * r;
        s = snapped (s);
        se = snapped (se);

        // Room for every later syllable's shortest note stays in the region.
        const double latest = juce::jmax (prevEnd, juce::jmax (re - (n - k) * minLen, rs));
        // Snapping can pull two starts together, so a note never begins before the previous slot
        // has ended.
        const double start = juce::jmin (juce::jmax (s, prevEnd), latest);

        // Less than a 32nd is left, so this syllable and those after it get no note.
        if (start >= re - thirtySecond)
            break;

        const double end = se > re ? re : juce::jmax (se, start + minLen);
        const double d = end - start;

        double pauseAfter = 0.0;

        if (! placement.flatRoot && p.punctuation != Punctuation::none)
            pauseAfter = p.punctuation == Punctuation::pause ? 0.14 : 0.22;

        // The gap is at most 34 percent of the slot. A slot of 1.0 loses 0.1 without a mark and
        // 0.32 before a full stop; slots under 0.25 are too short to give anything up.
        const double gap = d < 0.25 ? 0.0 : juce::jmin (0.34 * d, pauseAfter + 0.1);

        double length = juce::jmax (d - gap, thirtySecond);
        length = juce::jmin (length, timings[(size_t) k].maxLen);
        length = juce::jmax (length, thirtySecond);
        // The region's edge is applied last, so it wins over the minimum and maximum before it.
        length = juce::jmin (length, juce::jmax (re - start, thirtySecond));

        int pitch = placement.root;

        // Without a scale the steps are semitones; with one they are scale degrees, so the melody
        // stays in key.
        if (! placement.flatRoot && p.pitchStep != 0)
            pitch = placement.scaleType == 0
                      ? placement.root + p.pitchStep
                      : transposeInScale (placement.root, p.pitchStep, placement.scaleRoot, placement.scaleType);

        const int velocity = placement.flatRoot ? 108 : p.velocity;

        Note note {};
        note.start = start;
        note.len = length;
        note.midi = (std::uint8_t) juce::jlimit (36, 84, pitch);
        note.vel = (std::uint8_t) juce::jlimit (48, 127, velocity);
        note.syllableIndex = 0;
        note.noteTextIndex = -1;
        std::memset (note.txt, 0, sizeof (note.txt));
        copySyllableText (note.txt, syllables[k].text, syllableTextLength (syllables[k].text));
        note.brt = (last || p.punctuation != Punctuation::none) ? 1 : 0;
        notes.push_back (note);

        // The end of the slot is carried on, not the end of the shortened note, which keeps the
        // gap from being filled by the next one.
        prevEnd = end;
    }

    // Notes that follow closely are sung as one phrase, unless a breath parts them.
    for (std::size_t i = 0; i + 1 < notes.size(); ++i)
    {
        // A gap of 0.1 links two notes and one of 0.3 doesn't. The last note has no successor and
        // keeps the 0 it was created with.
        auto& note = notes[i];
        note.lnk = (note.brt == 0 && notes[i + 1].start - (note.start + note.len) < 0.3) ? 1 : 0;
    }

    return notes;
}
