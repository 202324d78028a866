// Word pronunciation: the one-time load of the embedded dictionaries (it runs
// while the first processor is built), the cost of turning lyric words into
// phoneme codes, dictionary hits and rule fall-throughs mixed, and of building
// whole syllable plans.

#include "lyrics/PronunciationDictionary.h"
#include "lyrics/SyllablePlanBuilder.h"
#include "lyrics/WordLookup.h"

#include "DictionaryData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace
{
    void loadEmbedded (benchmark::State& state, const char* bytes, int size)
    {
        std::uint32_t entries = 0;

        for (auto _ : state)
        {
            PronunciationDictionary d;
            d.load (bytes, (std::size_t) size);
            entries = d.entryCount();
            benchmark::DoNotOptimize (entries);
        }

        state.counters["entries"] = (double) entries;
    }

    std::vector<std::string> wordsOf (const PronunciationDictionary& d)
    {
        const auto& file = d.fileBytes();
        std::vector<std::string> words;
        const std::size_t data = 16 + 4 * (std::size_t) d.entryCount();

        for (std::uint32_t i = 0; i < d.entryCount(); ++i)
        {
            const std::size_t at = 16 + 4 * (std::size_t) i;
            const std::size_t o = data + ((std::size_t) file[at] | ((std::size_t) file[at + 1] << 8)
                                          | ((std::size_t) file[at + 2] << 16) | ((std::size_t) file[at + 3] << 24));
            words.emplace_back (reinterpret_cast<const char*> (file.data() + o + 1), file[o]);
        }

        return words;
    }

    // 10,000 lyric words: six in ten from the English dictionary, some of
    // them capitalised; the rest made-up words that fall through to the
    // rules, one in five of those with Swedish letters.
    std::vector<juce::String> mixedWords()
    {
        const auto dictionary = wordsOf (englishDictionary());
        std::mt19937 random (1234);
        std::vector<juce::String> words;
        const char* const letters = "abcdefghijklmnopqrstuvwxyz";
        const char* const swedish[] = { "\xC3\xA5", "\xC3\xA4", "\xC3\xB6" };

        for (int i = 0; i < 10000; ++i)
        {
            if (i % 10 < 6)
            {
                auto w = juce::String::fromUTF8 (dictionary[random() % dictionary.size()].c_str());
                words.push_back (i % 7 == 0 ? w.toUpperCase() : w);
                continue;
            }

            std::string w = "q";

            for (int k = 0, n = 4 + (int) (random() % 6); k < n; ++k)
                w += letters[random() % 26];

            if (i % 5 == 0)
                w += swedish[random() % 3];

            words.push_back (juce::String::fromUTF8 (w.c_str()));
        }

        return words;
    }
}

static void loadEnglishDictionary (benchmark::State& state)
{
    loadEmbedded (state, DictionaryData::cmudict_en_bin_gz, DictionaryData::cmudict_en_bin_gzSize);
}
BENCHMARK (loadEnglishDictionary)->Unit (benchmark::kMillisecond);

static void loadSwedishDictionary (benchmark::State& state)
{
    loadEmbedded (state, DictionaryData::lexicon_sv_bin_gz, DictionaryData::lexicon_sv_bin_gzSize);
}
BENCHMARK (loadSwedishDictionary)->Unit (benchmark::kMillisecond);

static void wordToPhonemesMixed10k (benchmark::State& state)
{
    const auto words = mixedWords();
    ensureDictionariesLoaded();

    for (auto _ : state)
    {
        std::size_t codes = 0;

        for (const auto& w : words)
            codes += wordToPhonemes (w, Language::automatic, false).size();

        benchmark::DoNotOptimize (codes);
    }

    state.SetItemsProcessed (state.iterations() * (std::int64_t) words.size());
}
BENCHMARK (wordToPhonemesMixed10k)->Unit (benchmark::kMillisecond);

static void lookupAcross (benchmark::State& state, const PronunciationDictionary& d)
{
    const auto words = wordsOf (d);

    if (words.empty())
    {
        state.SkipWithError ("dictionary is empty");
        return;
    }

    std::vector<std::uint8_t> codes;
    std::uint32_t probes = 0, worst = 0;
    std::size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (d.lookup (words[i], codes, &probes));
        worst = std::max (worst, probes);
        i = (i + 7919) % words.size();
    }

    state.counters["maxProbes"] = (double) worst;
    state.counters["probeBound"] = std::ceil (std::log2 ((double) d.entryCount())) + 1;
}

static void englishLookup (benchmark::State& state)
{
    lookupAcross (state, englishDictionary());
}
BENCHMARK (englishLookup);

static void swedishLookup (benchmark::State& state)
{
    lookupAcross (state, swedishDictionary());
}
BENCHMARK (swedishLookup);

//==============================================================================
// The keystroke path rebuilds the active track's plan on every key, so a whole
// line must cost well under a frame.
static void buildPlanOf (benchmark::State& state, const juce::String& text)
{
    ensureDictionariesLoaded();
    auto plan = std::make_unique<SyllablePlan>();
    std::int32_t revision = 0;

    for (auto _ : state)
    {
        buildSyllablePlan (text, *plan, ++revision, Language::automatic);
        benchmark::DoNotOptimize (plan->lyricCount);
        benchmark::ClobberMemory();
    }

    state.counters["syllables"] = (double) plan->lyricCount;
    state.counters["characters"] = (double) text.length();
}

static void buildSyllablePlanEnglishLine (benchmark::State& state)
{
    buildPlanOf (state, "Hello, sun on the water, wind in the willows, I sing for you");
}
BENCHMARK (buildSyllablePlanEnglishLine)->Unit (benchmark::kMicrosecond);

static void buildSyllablePlanFull (benchmark::State& state)
{
    // 16 syllables a line, eight lines: exactly the plan's 128, with
    // hyphenated words, digits and a rule fall-through in the mix.
    juce::String text;

    for (int i = 0; i < 7; ++i)
        text << "Hello, sun on the water, wind in the willows, I sing for you ";

    text << "to-ge-ther 4 quexlin sun on the water, wind in the wil-lows, I sing";
    buildPlanOf (state, text);
}
BENCHMARK (buildSyllablePlanFull)->Unit (benchmark::kMicrosecond);
