/*
 * Checks how a lyric line becomes sung notes, one stage at a time. The line is split into words
 * with flags, the syllables are matched to the words by counting letters, each syllable gets a
 * pitch step and velocity, its sounds give a weight and a longest length, and the placement turns
 * these into notes within a region. Most tests are tables of hand-worked results. The placement
 * tests supply their own weights, so they do not depend on the timing stage. A changed constant in
 * any stage shows up here as a changed number in its table.
 */
#include "pianoroll/LyricProsody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
    // By default the syllable has one onset consonant of 0.05 s and no coda. The timing table
    // builds on these values, so changing a default shifts most of its weights.
    Syllable makeSyllable (const char* text, std::initializer_list<float> onsets = { 0.05f },
                           std::initializer_list<float> codas = {})
    {
        Syllable s;
        copySyllableText (s.text, juce::String::fromUTF8 (text));

        // The count doubles as the write position, so the lists given must fit the syllable's
        // arrays; the longest used here have three entries.
        for (const float d : onsets)
            s.onset[s.onsetCount++].duration = d;

        for (const float d : codas)
            s.coda[s.codaCount++].duration = d;

        return s;
    }

    // Only the display letters matter to the word matching, so the default sounds are good enough
    // for these syllables.
    std::vector<Syllable> makeSyllables (const std::vector<const char*>& texts)
    {
        std::vector<Syllable> out;

        for (const auto* t : texts)
            out.push_back (makeSyllable (t));

        return out;
    }

    // Runs the first three stages in the order they depend on each other: the melody needs word
    // positions and flags, which the mapping takes from the split words.
    std::vector<ProsodySyllable> melodyOf (const char* line, const std::vector<const char*>& texts)
    {
        const auto syllables = makeSyllables (texts);
        auto prosody = mapSyllablesToWords (splitProsodyWords (juce::String::fromUTF8 (line)),
                                            syllables.data(), (int) syllables.size());
        applyProsodyMelody (prosody);
        return prosody;
    }

    juce::String textOf (const Note& note)
    {
        return syllableTextToString (note.txt);
    }
}

//==============================================================================
TEST (LyricProsodyWords, TheLineIsCutIntoWordsWithFlagsAndTheirPunctuation)
{
    // The flags are ints here so that a row stays short and a failure prints numbers. punctuation
    // is 0 for none, 1 for a comma, semicolon or colon, 2 for a full stop, 3 for a question mark
    // and 4 for an exclamation mark.
    struct Word { const char* text; int function, allCaps, single, starred, punctuation; };
    struct Case { const char* line; std::vector<Word> words; };

    // A lone capital sets single and not allCaps, so "T T S" reads as spelled letters while
    // "SYNTH" reads as emphasis. Marks before the first word have nothing to attach to and are
    // dropped, as in ". ! hi". One star anywhere in a word is enough to mark it.
    const Case cases[] = {
        { "Hello world.", { { "hello", 0, 0, 0, 0, 0 }, { "world", 0, 0, 0, 0, 2 } } },
        { "Why?", { { "why", 0, 0, 0, 0, 3 } } },
        { "wow! a;b:c", { { "wow", 0, 0, 0, 0, 4 }, { "a", 1, 0, 0, 0, 1 }, { "b", 0, 0, 0, 0, 1 },
                          { "c", 0, 0, 0, 0, 0 } } },
        { "T T S", { { "t", 0, 0, 1, 0, 0 }, { "t", 0, 0, 1, 0, 0 }, { "s", 0, 0, 1, 0, 0 } } },
        { "SYNTH *synth* syn*th", { { "synth", 0, 1, 0, 0, 0 }, { "synth", 0, 0, 0, 1, 0 },
                                    { "synth", 0, 0, 0, 1, 0 } } },
        // Each digit is a word; punctuation standing apart goes to the word before.
        { "42 .", { { "num", 0, 0, 0, 0, 0 }, { "num", 0, 0, 0, 0, 2 } } },
        { "go4it", { { "go", 0, 0, 0, 0, 0 }, { "num", 0, 0, 0, 0, 0 }, { "it", 1, 0, 0, 0, 0 } } },
        { "the cat , sat,, on", { { "the", 1, 0, 0, 0, 0 }, { "cat", 0, 0, 0, 0, 1 },
                                  { "sat", 0, 0, 0, 0, 1 }, { "on", 1, 0, 0, 0, 0 } } },
        { ". ! hi", { { "hi", 0, 0, 0, 0, 0 } } },
        { "rock/roll|now", { { "rock", 0, 0, 0, 0, 0 }, { "roll", 0, 0, 0, 0, 0 }, { "now", 0, 0, 0, 0, 0 } } },
        // Apostrophes, hyphens and underscores hold a word together; only letters count.
        { "don't-stop_ (x)", { { "dontstop", 0, 0, 0, 0, 0 }, { "x", 0, 0, 0, 0, 0 } } },
        // Swedish letters are letters and have case whatever the C locale.
        { "H\xC3\xA4r \xC3\x84R p\xC3\xA5 \xC3\x85", { { "h\xC3\xA4r", 0, 0, 0, 0, 0 }, { "\xC3\xA4r", 1, 1, 0, 0, 0 },
                                                        { "p\xC3\xA5", 1, 0, 0, 0, 0 }, { "\xC3\xA5", 0, 0, 1, 0, 0 } } },
        { "", {} },
        { "* , .", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto words = splitProsodyWords (juce::String::fromUTF8 (c.line));
        // Stops the test when the counts differ, since the loop indexes both lists with the same
        // i.
        ASSERT_EQ (words.size(), c.words.size());

        for (std::size_t i = 0; i < words.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& want = c.words[i];
            EXPECT_EQ (words[i].text, juce::String::fromUTF8 (want.text));
            EXPECT_EQ (words[i].functionWord, want.function);
            EXPECT_EQ (words[i].allCaps, want.allCaps);
            EXPECT_EQ (words[i].singleCapital, want.single);
            EXPECT_EQ (words[i].starred, want.starred);
            EXPECT_EQ (words[i].punctuation, want.punctuation);
        }
    }
}

TEST (LyricProsodyWords, FunctionWordsCoverBothLanguagesAndOnlyWholeWords)
{
    for (const char* w : { "a", "the", "your", "with", "ett", "dom", "\xC3\xA4r", "p\xC3\xA5", "f\xC3\xB6r", "som" })
        EXPECT_TRUE (isFunctionWord (juce::String::fromUTF8 (w))) << w;

    // Near misses: an empty string, a word cut short or carried on, the Swedish words without
    // their dots and rings, and words with a space or comma still attached.
    for (const char* w : { "", "hello", "th", "these", "ar", "pa", "for ", "och," })
        EXPECT_FALSE (isFunctionWord (juce::String::fromUTF8 (w))) << w;
}

//==============================================================================
TEST (LyricProsodySyllables, SyllablesFollowTheWordsByTheirLetters)
{
    // position counts from 0 within the word and size is the word's number of syllables. stressed
    // covers both capitals and stars from the word stage.
    struct Expect { int word, position, size, function, stressed, single, punctuation; };
    struct Case { const char* line; std::vector<const char*> syllables; std::vector<Expect> expect; bool swedish = false; };

    // Letters are added up until the word's length is reached: "Hel" and "lo" give 3 + 2 = 5 for
    // "hello". In "TTS go" the first "TTS" fills its word, the second uses up "go" and so loses
    // the stress, and the last syllable becomes a word of its own with index 2.
    const Case cases[] = {
        { "Hello world.", { "Hel", "lo", "world" },
          { { 0, 0, 2, 0, 0, 0, 0 }, { 0, 1, 2, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0, 0, 2 } } },
        // A syllable whose display letters pass the word's length still ends it.
        { "hi there", { "hiya", "there" }, { { 0, 0, 1, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0, 0, 0 } } },
        // The whole word shown on each of its syllables ends it at the first.
        { "TTS go", { "TTS", "TTS", "go" },
          { { 0, 0, 1, 0, 1, 0, 0 }, { 1, 0, 1, 0, 0, 0, 0 }, { 2, 0, 1, 0, 0, 0, 0 } } },
        // A number word takes the syllables of the digit as sung.
        { "42!", { "four", "two" }, { { 0, 0, 1, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0, 0, 4 } } },
        { "7 go!", { "se", "ven", "go" }, { { 0, 0, 2, 0, 0, 0, 0 }, { 0, 1, 2, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0, 0, 4 } } },
        { "8 hej", { "\xC3\xA5t", "ta", "hej" }, { { 0, 0, 2, 0, 0, 0, 0 }, { 0, 1, 2, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0, 0, 0 } }, true },
        // An empty display text counts as one letter.
        { "ab", { "", "b" }, { { 0, 0, 2, 0, 0, 0, 0 }, { 0, 1, 2, 0, 0, 0, 0 } } },
        { "*synth* the SYN", { "syn", "th", "the", "SYN" },
          { { 0, 0, 2, 0, 1, 0, 0 }, { 0, 1, 2, 0, 1, 0, 0 }, { 1, 0, 1, 1, 0, 0, 0 }, { 2, 0, 1, 0, 1, 0, 0 } } },
        // Syllables left when the words run out are words of their own, judged by their letters.
        { "la,", { "la", "THE", "X", "the" },
          { { 0, 0, 1, 0, 0, 0, 1 }, { 1, 0, 1, 1, 1, 0, 0 }, { 2, 0, 1, 0, 0, 1, 0 }, { 3, 0, 1, 1, 0, 0, 0 } } },
        { "", { "Ah" }, { { 0, 0, 1, 0, 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto syllables = makeSyllables (c.syllables);
        // The language flag settles how many syllables a digit takes: "8" in Swedish takes two,
        // "åt" and "ta", before "hej" starts the next word.
        const auto out = mapSyllablesToWords (splitProsodyWords (c.line, c.swedish), syllables.data(), (int) syllables.size());
        // One result per syllable, also when the line has fewer words or none.
        ASSERT_EQ (out.size(), c.expect.size());

        for (std::size_t j = 0; j < out.size(); ++j)
        {
            SCOPED_TRACE (j);
            const auto& want = c.expect[j];
            EXPECT_EQ (out[j].wordIndex, want.word);
            EXPECT_EQ (out[j].positionInWord, want.position);
            EXPECT_EQ (out[j].syllablesInWord, want.size);
            EXPECT_EQ (out[j].functionWord, want.function);
            EXPECT_EQ (out[j].stressed, want.stressed);
            EXPECT_EQ (out[j].singleCapital, want.single);
            EXPECT_EQ (out[j].punctuation, want.punctuation);
        }
    }
}

//==============================================================================
TEST (LyricProsodyMelody, StepsAndVelocitiesFollowThePhraseRules)
{
    // steps are scale steps relative to the root, not semitones; the placement stage turns them
    // into pitches.
    struct Case
    {
        const char* name;
        const char* line;
        std::vector<const char*> syllables;
        std::vector<int> steps;
        std::vector<int> velocities;
    };

    // Parentheses are needed here: they make nine copies of "la", one for each syllable of the
    // long phrases below.
    const std::vector<const char*> nineLa (9, "la");

    // Among nine syllables the seventh is the first to sink to -1. In "Yesterday was fine" the
    // last syllable closes the phrase and "was" is a function word, so "day" takes the lift, with
    // step 1 and velocity 112. When "yesterday" comes second its first syllable already carries an
    // accent, so no such lift is added. Unstressed function words drop to 96, while stress gives
    // 118 even to "the".
    const Case cases[] = {
        { "statement: raised start, level end", "Hello world.", { "Hel", "lo", "world" }, { 1, 0, 0 }, { 110, 108, 108 } },
        { "question ends on top", "Why?", { "Why" }, { 3 }, { 114 } },
        { "question lifts the syllable before", "Are you there?", { "Are", "you", "there" }, { 0, 1, 3 }, { 96, 108, 114 } },
        { "spelled letters peak on the last, which ends level", "T T S", { "T", "T", "S" }, { 1, 0, 0 }, { 110, 108, 114 } },
        { "capitals stress", "SYNTH", { "SYNTH" }, { 2 }, { 118 } },
        { "stars stress", "*synth*", { "synth" }, { 2 }, { 118 } },
        { "function word stays low and soft", "I love SYNTH", { "I", "love", "SYNTH" }, { 0, 0, 2 }, { 96, 108, 118 } },
        { "later syllable of a stressed word", "SYNTHY", { "SYN", "THY" }, { 2, 1 }, { 118, 118 } },
        { "exclamation lifts further", "go now!", { "go", "now" }, { 2, 0 }, { 116, 114 } },
        { "exclaimed acronym", "T V!", { "T", "V" }, { 2, 0 }, { 116, 114 } },
        // Stress in an exclamation: the word's first syllable goes one step higher still.
        { "exclaimed stressed word", "*go* now!", { "go", "now" }, { 3, 0 }, { 118, 114 } },
        { "exclaimed stressed word after the start", "go NOW!", { "go", "NOW" }, { 2, 3 }, { 116, 118 } },
        { "later syllable of an exclaimed stressed word", "SYNTHY!", { "SYN", "THY" }, { 3, 1 }, { 118, 118 } },
        { "exclaimed stressed function word", "*the* end!", { "the", "end" }, { 3, 0 }, { 118, 114 } },
        { "pause holds the phrase up", "yes, no", { "yes", "no" }, { 1, 0 }, { 108, 108 } },
        { "unaccented phrase lifts its last content syllable", "Yesterday was fine",
          { "Yes", "ter", "day", "was", "fine" }, { 1, 0, 1, 0, 0 }, { 110, 108, 112, 96, 108 } },
        { "early first syllable of a long word accents", "oh yesterday fine",
          { "oh", "Yes", "ter", "day", "fine" }, { 1, 1, 0, 0, 0 }, { 110, 110, 108, 108, 108 } },
        { "late first syllable of a long word does not", "la la la la wonder",
          { "la", "la", "la", "la", "won", "der" }, { 1, 0, 0, 0, 1, 0 }, { 110, 108, 108, 108, 112, 108 } },
        { "long statement sinks past 65 % and ends below", "la la la la la la la la la", nineLa,
          { 1, 0, 0, 0, 0, 0, -1, 1, -1 }, { 110, 108, 108, 108, 108, 108, 108, 112, 108 } },
        { "long statement ending stressed keeps its peak", "la la la la la la la la LA", nineLa,
          { 1, 0, 0, 0, 0, 0, -1, -1, 2 }, { 110, 108, 108, 108, 108, 108, 108, 108, 118 } },
        { "long question does not sink", "la la la la la la la la la?", nineLa,
          { 1, 0, 0, 0, 0, 0, 0, 1, 3 }, { 110, 108, 108, 108, 108, 108, 108, 108, 114 } },
        { "long phrase before a pause does not sink", "la la la la la la la la la,", nineLa,
          { 1, 0, 0, 0, 0, 0, 0, 0, 1 }, { 110, 108, 108, 108, 108, 108, 108, 108, 108 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole chain runs from text, so a failure here can also come from the splitting or
        // the mapping; the tests above tell which.
        const auto out = melodyOf (c.line, c.syllables);
        ASSERT_EQ (out.size(), c.steps.size());

        for (std::size_t k = 0; k < out.size(); ++k)
        {
            EXPECT_EQ (out[k].pitchStep, c.steps[k]) << "syllable " << k;
            EXPECT_EQ (out[k].velocity, c.velocities[k]) << "syllable " << k;
        }
    }
}

TEST (LyricProsodyMelody, PhrasesAreShapedOneByOne)
{
    // Two statements: each starts raised and ends level on its own.
    const auto out = melodyOf ("la la. la la la.", { "la", "la", "la", "la", "la" });
    // A full stop resets the phrase: the third syllable is raised to 1 with velocity 110, just as
    // the first one is.
    ASSERT_EQ (out.size(), 5u);
    EXPECT_EQ (out[0].pitchStep, 1);
    EXPECT_EQ (out[1].pitchStep, 0);
    EXPECT_EQ (out[2].pitchStep, 1);
    EXPECT_EQ (out[2].velocity, 110);
    EXPECT_EQ (out[4].pitchStep, 0);

    // An empty line reaches this stage as an empty list, which must pass through without an access
    // to its first or last syllable.
    std::vector<ProsodySyllable> none;
    applyProsodyMelody (none);
    EXPECT_TRUE (none.empty());
}

//==============================================================================
TEST (LyricProsodyTiming, WeightsAndLongestNotesFollowTheSoundsAndTheirPlace)
{
    // weight is the syllable's share when a region is divided, pauses included. maxLen is the
    // longest note it may get, in beats, so it depends on the tempo while weight does not.
    struct Case
    {
        const char* name;
        Syllable syllable;
        ProsodySyllable prosody;
        bool last;
        bool flat;
        double bpm;
        double weight;
        double maxLen;
    };

    // Moves the end of the first formant up by f1 and the end of the second down by f2, so the
    // vowel changes while it sounds. Zero for both leaves it steady.
    auto glide = [] (float f1, float f2)
    {
        auto s = makeSyllable ("la");
        s.nucleus.formantEnd[0] = s.nucleus.formantStart[0] + f1;
        s.nucleus.formantEnd[1] = s.nucleus.formantStart[1] - f2;
        return s;
    };

    // Takes its syllable by value, so the shared "la" used by the other rows is left unchanged.
    auto noVowel = [] (Syllable s) { s.noVowel = 1; return s; };
    auto with = [] (int function, int stressed, int punctuation)
    {
        ProsodySyllable p;
        p.functionWord = (std::uint8_t) function;
        p.stressed = (std::uint8_t) stressed;
        p.punctuation = (std::uint8_t) punctuation;
        return p;
    };

    const auto la = makeSyllable ("la");
    // A vowel counts 0.09 and the onset 0.05, giving 0.14; a glide adds 0.045. Factors then apply:
    // 0.65 without a vowel, 0.82 or 0.68 for function words with or without consonants, 1.15 for
    // stress and 1.18 before a stop or at the end. The sound is kept within 0.06 and 0.44, and a
    // pause of 0.14 or 0.22 is added after that, hence 0.66. maxLen is the sound times 1.15 times
    // beats per second, 0.14 * 2.3 = 0.322 at 120, kept within 0.18 and 0.78.
    const Case cases[] = {
        { "onset only", la, {}, false, false, 120.0, 0.14, 0.322 },
        { "with a coda", makeSyllable ("lat", { 0.05f }, { 0.04f }), {}, false, false, 120.0, 0.205, 0.4715 },
        { "F1 glide", glide (50.0f, 0.0f), {}, false, false, 120.0, 0.185, 0.4255 },
        { "F1 just steady", glide (45.0f, 0.0f), {}, false, false, 120.0, 0.14, 0.322 },
        { "F2 glide", glide (0.0f, 121.0f), {}, false, false, 120.0, 0.185, 0.4255 },
        { "F2 just steady", glide (0.0f, 120.0f), {}, false, false, 120.0, 0.14, 0.322 },
        { "no vowel", noVowel (la), {}, false, false, 120.0, 0.091, 0.2093 },
        { "bare function word", makeSyllable ("a", {}), with (1, 0, 0), false, false, 120.0, 0.0612, 0.18 },
        { "function word with consonants", la, with (1, 0, 0), false, false, 120.0, 0.1148, 0.26404 },
        { "stressed function word", la, with (1, 1, 0), false, false, 120.0, 0.161, 0.3703 },
        { "stressed", la, with (0, 1, 0), false, false, 120.0, 0.161, 0.3703 },
        { "last, no pause after it", la, with (0, 0, 1), true, false, 120.0, 0.1652, 0.37996 },
        { "stop", la, with (0, 0, 2), false, false, 120.0, 0.22 + 0.1652, 0.37996 },
        { "question", la, with (0, 0, 3), false, false, 120.0, 0.22 + 0.1652, 0.37996 },
        { "pause", la, with (0, 0, 1), false, false, 120.0, 0.14 + 0.14, 0.322 },
        { "flat: no phrasing, no pause", la, with (1, 1, 4), false, true, 120.0, 0.14, 0.322 },
        { "flat bare function word", makeSyllable ("a", {}), with (1, 0, 0), false, true, 120.0, 0.09, 0.207 },
        { "longest sound", makeSyllable ("x", { 0.2f, 0.2f, 0.2f }, { 0.2f, 0.2f, 0.2f }), {}, false, false, 120.0, 0.44, 0.78 },
        { "shortest sound", noVowel (makeSyllable ("m", {})), {}, false, false, 120.0, 0.06, 0.18 },
        { "longest sound before a stop", makeSyllable ("x", { 0.2f, 0.2f, 0.2f }), with (0, 0, 2), false, false, 120.0, 0.66, 0.78 },
        { "slow tempo", la, {}, false, false, 60.0, 0.14, 0.18 },
        { "fast tempo", la, {}, false, false, 240.0, 0.14, 0.644 },
    };

    // The last syllable of a line is lengthened. A neighbour therefore follows the syllable under
    // test, so that this affects just the row that asks for it.
    const auto filler = makeSyllable ("la");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The filler goes behind the tested syllable, or in front of it when the row wants the
        // tested one to be last.
        std::vector<Syllable> syllables { c.last ? filler : c.syllable, c.last ? c.syllable : filler };
        std::vector<ProsodySyllable> prosody { c.last ? ProsodySyllable {} : c.prosody,
                                               c.last ? c.prosody : ProsodySyllable {} };
        const auto timings = prosodyTimings (syllables.data(), prosody, c.bpm, c.flat);
        ASSERT_EQ (timings.size(), 2u);
        const auto& t = timings[c.last ? 1 : 0];
        EXPECT_NEAR (t.weight, c.weight, 1.0e-6);
        EXPECT_NEAR (t.maxLen, c.maxLen, 1.0e-6);
    }
}

TEST (LyricProsodyPlacement, TheRootSitsAroundMiddleC)
{
    struct Case { int root, type, expected; };
    // With type 0 the root is ignored and 57 is used. Otherwise the root is wrapped into one
    // octave and placed between 53 and 64: 4 gives 64 while 5 drops to 53. Values outside 0 to 11
    // wrap first, so 14 acts as 2 and -1 as 11.
    const Case cases[] = {
        { 0, 0, 57 }, { 7, 0, 57 }, { 0, 1, 60 }, { 2, 2, 62 }, { 4, 5, 64 },
        { 5, 1, 53 }, { 9, 4, 57 }, { 11, 3, 59 }, { 14, 1, 62 }, { -1, 1, 59 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (prosodyRootNote (c.root, c.type), c.expected) << c.root << " / " << c.type;
}

//==============================================================================
namespace
{
    // Holds the three parallel lists that the placement reads. Index i means the same syllable in
    // each, so the constructors add to them together and they stay equally long.
    struct PlacementRun
    {
        std::vector<Syllable> syllables;
        std::vector<ProsodySyllable> prosody;
        std::vector<ProsodyTiming> timings;

        // One syllable per weight. The default longest length of 10 beats exceeds the regions used
        // here, so it caps nothing unless a test asks for it.
        PlacementRun (std::initializer_list<double> weights, double maxLen = 10.0)
        {
            int i = 0;

            for (const double w : weights)
            {
                // Numbered texts, "s0", "s1" and so on, keep the syllables apart. The temporary
                // string lives until the call ends, and makeSyllable has copied it by then.
                syllables.push_back (makeSyllable (("s" + juce::String (i++)).toRawUTF8()));
                prosody.push_back ({});
                timings.push_back ({ w, maxLen });
            }
        }

        // n syllables of equal weight, which divide a region into equal slots and make the
        // expected starts easy to work out.
        PlacementRun (int n, double weight, double maxLen = 10.0)
        {
            for (int i = 0; i < n; ++i)
            {
                syllables.push_back (makeSyllable ("la"));
                prosody.push_back ({});
                timings.push_back ({ weight, maxLen });
            }
        }

        std::vector<Note> place (const ProsodyPlacement& p) const
        {
            return placeProsodyNotes (p, syllables.data(), prosody, timings);
        }
    };

    // Sets just the region and the grid; scale, root, room and the flat switch keep their defaults
    // until a test changes them.
    ProsodyPlacement region (double rs, double re, double grid = 1.0 / 32.0, bool snap = false)
    {
        ProsodyPlacement p;
        p.regionStart = rs;
        p.regionEnd = re;
        p.grid = grid;
        p.snap = snap;
        return p;
    }
}

TEST (LyricProsodyPlacement, WithoutSnapTheShortestSlotIsTheSmallerOfAnEvenShareAndAThirtySecond)
{
    // A light first syllable gets a thirty-second, not a third of the region.
    const PlacementRun light ({ 0.06, 0.66, 0.66 });
    // By weight the first syllable would get 0.06 / 1.38 * 0.5, about 0.022 beat, which is below
    // the shortest slot of 0.03125. An even share would be 0.167, so the thirty-second is the
    // smaller and applies.
    const auto a = light.place (region (0.0, 0.5));
    ASSERT_EQ (a.size(), 3u);
    EXPECT_DOUBLE_EQ (a[0].start, 0.0);
    EXPECT_NEAR (a[0].len, 1.0 / 32.0, 1.0e-12);
    EXPECT_NEAR (a[1].start, 1.0 / 32.0, 1.0e-12);

    // A hundred syllables in two beats: slots of 0.02 beat, until the last
    // would start within a thirty-second of the end.
    const PlacementRun crowd (100, 0.1);
    const auto b = crowd.place (region (0.0, 2.0));
    // Syllable 98 starts at 1.96, still before 2 - 1/32 = 1.96875, but syllable 99 would start at
    // 1.98 and is left out.
    ASSERT_EQ (b.size(), 99u);

    for (std::size_t k = 0; k < b.size(); ++k)
    {
        EXPECT_NEAR (b[k].start, 0.02 * (double) k, 1.0e-9) << k;
        // A note keeps at least a thirty-second although its slot is just 0.02 beat, so neighbours
        // overlap in a crowd like this.
        EXPECT_GE (b[k].len, 1.0 / 32.0 - 1.0e-12);
    }
}

TEST (LyricProsodyPlacement, WithSnapBoundariesLieOnTheGridCountedFromTheRegionStart)
{
    const PlacementRun run ({ 0.06, 0.44, 0.3, 0.44, 0.44, 0.3 });
    // The region starts at 4.1, off the quarter grid of the song, so boundaries counted from beat
    // 0 would fail the check below.
    const auto notes = run.place (region (4.1, 8.0, 0.25, true));
    ASSERT_EQ (notes.size(), 6u);

    for (const auto& note : notes)
    {
        // The distance from the region start in grid steps; it has to be a whole number apart from
        // rounding.
        const double q = (note.start - 4.1) / 0.25;
        EXPECT_NEAR (q, std::round (q), 1.0e-9) << note.start;
        EXPECT_LT (note.start, 8.0);
        EXPECT_LE (note.start + note.len, 8.0 + 1.0e-9);
    }

    // The light first syllable rounds to nothing and keeps one grid step.
    EXPECT_NEAR (notes[0].start, 4.1, 1.0e-12);
    // Its share is 0.06 / 1.98 * 3.9, about 0.118 beat or 0.47 of a step, which would round to 0.
    // With one step kept, the second note starts at 4.1 + 0.25.
    EXPECT_NEAR (notes[1].start, 4.35, 1.0e-12);

    // Starting at 1 because each note is compared with the one before: none may begin before its
    // predecessor has ended.
    for (std::size_t k = 1; k < notes.size(); ++k)
        EXPECT_GE (notes[k].start, notes[k - 1].start + notes[k - 1].len - 1.0e-9);
}

TEST (LyricProsodyPlacement, GapsAndLengthLimitsShapeEachNote)
{
    struct Case { const char* name; double regionLength; int punctuation; bool flat; double maxLen; double len; };
    // The gap is 0.1 beat at a plain end, 0.24 after a pause and 0.32 after a stop. In a slot of
    // half a beat the 0.32 is cut to 0.17, which leaves 0.33. With a longest length of 0.5 that
    // limit decides instead of the gap.
    const Case cases[] = {
        { "plain end: a tenth of a beat of air", 2.0, 0, false, 10.0, 1.9 },
        { "after a pause", 2.0, 1, false, 10.0, 1.76 },
        { "after a stop", 2.0, 2, false, 10.0, 1.68 },
        { "flat has no pauses", 2.0, 2, true, 10.0, 1.9 },
        { "short slot: a third at most", 0.5, 2, false, 10.0, 0.33 },
        { "the longest note caps it", 2.0, 0, false, 0.5, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlacementRun run (1, 0.2, c.maxLen);
        // The punctuation is set after the weights were fixed, so it changes the gap alone and the
        // slot still fills the whole region.
        run.prosody[0].punctuation = (std::uint8_t) c.punctuation;
        auto p = region (1.0, 1.0 + c.regionLength);
        p.flatRoot = c.flat;
        const auto notes = run.place (p);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_NEAR (notes[0].start, 1.0, 1.0e-12);
        EXPECT_NEAR (notes[0].len, c.len, 1.0e-9);
    }

    // Slots under a quarter beat get no gap at all.
    const PlacementRun tight (8, 0.2);
    // Eight equal slots in one beat are 0.125 each, and the notes fill them completely.
    for (const auto& note : tight.place (region (0.0, 1.0)))
        EXPECT_NEAR (note.len, 0.125, 1.0e-9);
}

TEST (LyricProsodyPlacement, PitchAndVelocityStayInTheirRanges)
{
    struct Case { const char* name; int type, scaleRoot, root, step, velocity; bool flat; int midi, vel; };
    // Major steps from 60 run 62, 64, so step 2 gives 64, and 14 steps are two octaves, 84. On A
    // the pentatonic runs 57, 60, 62, 64. Pitches are held within 36 and 84 after the walk, even
    // where the limit is outside the scale: 84 is a C, which B harmonic minor lacks. Velocities
    // are held within 48 and 127. The flat mode gives the root at 108 whatever the syllable asks
    // for.
    const Case cases[] = {
        { "chromatic steps are semitones", 0, 0, 57, 2, 108, false, 59, 108 },
        { "major steps", 1, 0, 60, 2, 110, false, 64, 110 },
        { "major step down", 1, 0, 60, -1, 96, false, 59, 96 },
        { "minor pentatonic on A", 4, 9, 57, 3, 118, false, 64, 118 },
        { "highest pitch", 0, 0, 57, 40, 108, false, 84, 108 },
        { "lowest pitch", 0, 0, 57, -30, 108, false, 36, 108 },
        // Scale steps walk the scale; the walk may pass the sung range, the note may not.
        { "major: top of the range", 1, 0, 60, 14, 108, false, 84, 108 },
        { "major: one step past the top", 1, 0, 60, 15, 108, false, 84, 108 },
        { "major: far past the top", 1, 0, 60, 40, 108, false, 84, 108 },
        { "major: bottom of the range", 1, 0, 60, -14, 108, false, 36, 108 },
        { "major: one step past the bottom", 1, 0, 60, -15, 108, false, 36, 108 },
        { "minor pentatonic on A far below", 4, 9, 57, -40, 108, false, 36, 108 },
        { "harmonic minor on B far above", 5, 11, 59, 30, 108, false, 84, 108 },
        { "softest", 0, 0, 57, 0, 20, false, 57, 48 },
        { "loudest", 0, 0, 57, 0, 200, false, 57, 127 },
        { "flat ignores steps and velocity", 1, 2, 62, 3, 60, true, 62, 108 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A single syllable in a wide region, so timing cannot interfere and the one note shows
        // the pitch and velocity rules by themselves.
        PlacementRun run (1, 0.2);
        run.prosody[0].pitchStep = c.step;
        run.prosody[0].velocity = c.velocity;
        auto p = region (0.0, 4.0);
        p.scaleType = c.type;
        p.scaleRoot = c.scaleRoot;
        p.root = c.root;
        p.flatRoot = c.flat;
        const auto notes = run.place (p);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midi, c.midi);
        EXPECT_EQ (notes[0].vel, c.vel);
    }
}

TEST (LyricProsodyPlacement, NotesCarryTheSyllablesInOrderWithBreathsAndBinds)
{
    PlacementRun run (4, 0.2);
    // Replaces the third text with one that has a two-byte letter, to see that it reaches its note
    // undamaged and in the right place.
    copySyllableText (run.syllables[2].text, juce::String::fromUTF8 ("\xC3\xA5ka"));
    run.prosody[1].punctuation = Punctuation::pause;
    auto notes = run.place (region (0.0, 4.0));
    ASSERT_EQ (notes.size(), 4u);

    EXPECT_EQ (textOf (notes[2]), juce::String::fromUTF8 ("\xC3\xA5ka"));

    for (const auto& note : notes)
    {
        // The notes carry their text themselves, so the index fields stay at their neutral values,
        // and neither a pitch curve nor an expression setting is switched on.
        EXPECT_EQ (note.syllableIndex, 0);
        EXPECT_EQ (note.noteTextIndex, -1);
        EXPECT_EQ (note.hasPitchCurve, 0);
        EXPECT_EQ (note.mut + note.sld + note.frm + note.vib + note.whs + note.psl, 0);
    }

    // Breaths after the punctuated and the last syllable; binds where the
    // next note follows closely and no breath parts them.
    EXPECT_EQ (notes[0].brt, 0);
    EXPECT_EQ (notes[1].brt, 1);
    EXPECT_EQ (notes[2].brt, 0);
    EXPECT_EQ (notes[3].brt, 1);
    EXPECT_EQ (notes[0].lnk, 1);
    EXPECT_EQ (notes[1].lnk, 0);
    EXPECT_EQ (notes[2].lnk, 1);
    EXPECT_EQ (notes[3].lnk, 0);

    // Short notes leave wide gaps: no binds.
    PlacementRun sparse (3, 0.2, 0.5);
    // Three slots of one beat with notes of at most half a beat leave at least half a beat of
    // silence, too much to bind across.
    for (const auto& note : sparse.place (region (0.0, 3.0)))
        EXPECT_EQ (note.lnk, 0);
}

TEST (LyricProsodyPlacement, TheRoomOrTheRegionEndStopsThePlacement)
{
    const PlacementRun run (5, 0.2);
    auto p = region (0.0, 4.0);
    // room is the number of notes that may still be added. Five syllables are waiting, but
    // placement ends after two.
    p.room = 2;
    const auto notes = run.place (p);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[1].brt, 0); // not the line's last syllable

    // With no room left the result is an empty list rather than a single note.
    p.room = 0;
    EXPECT_TRUE (run.place (p).empty());

    // The type is spelled out so that the list constructor is chosen. No syllables means no
    // weights to divide the region by, and the result must simply be empty.
    const PlacementRun none (std::initializer_list<double> {});
    EXPECT_TRUE (none.place (region (0.0, 4.0)).empty());
}
