/*
 * Times building a processor on the heap and destroying it again: both halves fall inside the
 * timed loop, and the reset ends each lifetime before the next begins.
 */
#include "model/TarvikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

static void processorConstructAndDestroy (benchmark::State& state)
{
    // The parameter tree's timer needs a message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    for (auto _ : state)
    {
        auto processor = std::make_unique<TarvikAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
        processor.reset();
    }
}
BENCHMARK (processorConstructAndDestroy)->Unit (benchmark::kMillisecond);
