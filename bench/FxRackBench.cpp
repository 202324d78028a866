#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikFxRack.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
    /** A rack at the editor's size on a new-project processor, never on screen. */
    struct FxRackBench
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TarvikAudioProcessor processor;
        TarvikDialLookAndFeel lookAndFeel;
        TarvikFxRack rack { processor, lookAndFeel };

        explicit FxRackBench (int module = 0)
        {
            rack.setBounds (0, 0, 900, 210);
            rack.selectModule (module);
            rack.refreshFromParameters();
        }
    };
}

// Budget: 15 us per refresh tick (every 33 ms) when no parameter moved.
static void FxRackRefreshUnchanged (benchmark::State& state)
{
    FxRackBench bench (1);

    for (auto _ : state)
        bench.rack.refreshFromParameters();
}
BENCHMARK (FxRackRefreshUnchanged)->Unit (benchmark::kMicrosecond);

// Budget: 3 ms to rebind all controls to another track.
static void FxRackBindTrack (benchmark::State& state)
{
    FxRackBench bench;
    int track = 0;

    for (auto _ : state)
        bench.rack.bindTrack (track = (track + 1) % 3);
}
BENCHMARK (FxRackBindTrack)->Unit (benchmark::kMillisecond);

// Budget: 3 ms for a whole rack painted at 900 x 210; the arg is the module.
static void FxRackPaint (benchmark::State& state)
{
    FxRackBench bench ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 900, 210, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        bench.rack.paintEntireComponent (g, false);
    }
}
BENCHMARK (FxRackPaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
