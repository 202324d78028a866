#include "editor/ApplicationDataFolder.h"
#include "editor/TarvikAudioProcessorEditor.h"
#include "widgets/SkinImages.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Budget: 300 ms to build the whole window on a new project (its first
// refresh included) and to take it down again.
static void editorConstructAndDestroy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::TemporaryFile dataFolder ("LirrabelBenchData");
    setApplicationDataFolder (dataFolder.getFile());
    TarvikAudioProcessor processor;

    for (auto _ : state)
    {
        auto editor = std::make_unique<TarvikAudioProcessorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
        editor.reset();
    }

    setApplicationDataFolder ({});
    dataFolder.getFile().deleteRecursively();
}
BENCHMARK (editorConstructAndDestroy)->Unit (benchmark::kMillisecond);

// The same while another holder keeps the decoded skin images alive.
static void editorConstructAndDestroyWarmSkins (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::TemporaryFile dataFolder ("LirrabelBenchData");
    setApplicationDataFolder (dataFolder.getFile());
    TarvikAudioProcessor processor;
    const juce::SharedResourcePointer<SkinImages> skins;

    for (auto _ : state)
    {
        auto editor = std::make_unique<TarvikAudioProcessorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
        editor.reset();
    }

    setApplicationDataFolder ({});
    dataFolder.getFile().deleteRecursively();
}
BENCHMARK (editorConstructAndDestroyWarmSkins)->Unit (benchmark::kMillisecond);
