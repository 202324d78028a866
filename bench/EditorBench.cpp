#include "BenchSongs.h"
#include "editor/ApplicationDataFolder.h"
#include "editor/TarvikAudioProcessorEditor.h"
#include "widgets/SkinImages.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <optional>
#include <string>

namespace
{
    /** Builds and takes down the window on a new project, its first refresh included;
        with warm skins another holder keeps the decoded skin images alive meanwhile. */
    void constructAndDestroy (benchmark::State& state, bool warmSkins)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const juce::TemporaryFile dataFolder ("LirrabelBenchData");
        setApplicationDataFolder (dataFolder.getFile());
        TarvikAudioProcessor processor;
        std::optional<juce::SharedResourcePointer<SkinImages>> skins;

        if (warmSkins)
            skins.emplace();

        for (auto _ : state)
        {
            auto editor = std::make_unique<TarvikAudioProcessorEditor> (processor);
            benchmark::DoNotOptimize (editor.get());
            editor.reset();
        }

        skins.reset();
        setApplicationDataFolder ({});
        dataFolder.getFile().deleteRecursively();
    }

    /** Three enabled tracks of 256 notes each, every lyric line long enough for a full plan. */
    void fillThreeFullTracks (TarvikAudioProcessor& processor)
    {
        processor.setEnabledTrackCount (3);
        std::string words;

        for (int i = 0; i < 140; ++i)
            words += "la ";

        for (int t = 0; t < 3; ++t)
            processor.setLyricText (processor.getCurrentPatternIndex(), t, juce::String (words), false);

        auto song = processor.getCurrentPatternSong();
        fillFullTracks (song, false, true);
        processor.setCurrentPatternSong (song);
    }
}

// Budget: 1 ms per tick with nothing changed since the last one (the period is 33 ms).
static void editorRefreshTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::TemporaryFile dataFolder ("LirrabelBenchData");
    setApplicationDataFolder (dataFolder.getFile());

    {
        TarvikAudioProcessor processor;
        fillThreeFullTracks (processor);
        processor.lastStartedNote[1] = 200;
        TarvikAudioProcessorEditor editor (processor);
        editor.timerCallback();

        for (auto _ : state)
            editor.timerCallback();

        state.counters["syllables"] = (double) processor.getSyllablePlan (0).lyricCount;
        state.counters["notes"] = (double) processor.getCurrentPatternSong().tracks[2].count;
    }

    setApplicationDataFolder ({});
    dataFolder.getFile().deleteRecursively();
}
BENCHMARK (editorRefreshTick)->Unit (benchmark::kMicrosecond);

// Budget: 300 ms on one core, the skin images decoded afresh as when a host opens the window.
static void editorConstructAndDestroy (benchmark::State& state) { constructAndDestroy (state, false); }
BENCHMARK (editorConstructAndDestroy)->Unit (benchmark::kMillisecond);

static void editorConstructAndDestroyWarmSkins (benchmark::State& state) { constructAndDestroy (state, true); }
BENCHMARK (editorConstructAndDestroyWarmSkins)->Unit (benchmark::kMillisecond);
