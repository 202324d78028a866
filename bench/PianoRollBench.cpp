#include "pianoroll/TarvikPianoRoll.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
    /** A new-project processor and a roll of the editor's usual size, never on screen. */
    struct RollBench
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TarvikAudioProcessor processor;
        TarvikPianoRoll roll { processor };

        RollBench()
        {
            roll.setBounds (0, 0, 648, 336);
            roll.refreshFromProcessor();
        }
    };
}

// Budget: 20 us per tick of a stopped roll whose song did not change.
static void pianoRollRefreshUnchanged (benchmark::State& state)
{
    RollBench bench;

    for (auto _ : state)
        bench.roll.refreshFromProcessor();
}
BENCHMARK (pianoRollRefreshUnchanged)->Unit (benchmark::kMicrosecond);

// Budget: 10 us with scale rows and fold rows both to build.
static void pianoRollRebuildRowMaps (benchmark::State& state)
{
    RollBench bench;
    bench.roll.workingSong.scRoot = 2;
    bench.roll.workingSong.scType = 1;
    bench.roll.foldMode = true;

    for (auto _ : state)
    {
        bench.roll.rebuildRowMaps();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (pianoRollRebuildRowMaps)->Unit (benchmark::kMicrosecond);

// Budget: 50 us per zoom step, view state stored, without painting.
static void pianoRollZoomStep (benchmark::State& state)
{
    RollBench bench;
    bool in = true;

    for (auto _ : state)
    {
        bench.roll.zoomHorizontally (in ? 1.0 / 1.35 : 1.35, 6.0);
        in = ! in;
    }
}
BENCHMARK (pianoRollZoomStep)->Unit (benchmark::kMicrosecond);

// Budget: 50 us per scroll step arriving from the scroll bar.
static void pianoRollScrollStep (benchmark::State& state)
{
    RollBench bench;
    bench.roll.zoomHorizontally (0.5, 0.0);
    double start = 0.0;

    for (auto _ : state)
    {
        start = start > 7.0 ? 0.0 : start + 0.5;
        bench.roll.scrollBarMoved (nullptr, start);
    }
}
BENCHMARK (pianoRollScrollStep)->Unit (benchmark::kMicrosecond);
