#include "editor/ApplicationDataFolder.h"
#include "editor/TarvikAudioProcessorEditor.h"
#include "widgets/SkinImages.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <optional>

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
}

// Budget: 300 ms on one core, the skin images decoded afresh as when a host opens the window.
static void editorConstructAndDestroy (benchmark::State& state) { constructAndDestroy (state, false); }
BENCHMARK (editorConstructAndDestroy)->Unit (benchmark::kMillisecond);

static void editorConstructAndDestroyWarmSkins (benchmark::State& state) { constructAndDestroy (state, true); }
BENCHMARK (editorConstructAndDestroyWarmSkins)->Unit (benchmark::kMillisecond);
