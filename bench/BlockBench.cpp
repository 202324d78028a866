#include "BenchProcessors.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>

namespace
{
    void fullPath (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto blockSize = (int) state.range (0);
        auto p = busyProcessor (blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int blocksPerSecond = 48000 / blockSize;

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
                p->processBlock (buffer, midi);

        // One iteration renders one second of audio: 100 ms per iteration is 10 % of real time.
    }

    // The transport running over three full tracks (3 x 256 notes) while a
    // short region keeps every note out of the window: the scheduling scan,
    // automation, snapshots and output stage of every block, with no voice
    // sounding.
    void perBlockOverhead (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        constexpr int blockSize = 64;
        auto p = idleProcessor (blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int blocksPerSecond = 48000 / blockSize;

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
                p->processBlock (buffer, midi);

        state.counters["voices"] = (double) p->activeVoiceCount.load();
        // One iteration is one second of audio: 10 ms per iteration is 1 % of real time.
    }

    // One 512-sample playing block right after all 12 songs and 36 plans were
    // published again (every triple buffer fresh); republish = 0 times the same
    // block without it. busy = 0 is a new project (the demo pattern on one
    // track), busy = 1 the full-path project (busyProcessor).
    void blockAfterRepublish (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        constexpr int blockSize = 512;
        const bool republish = state.range (0) != 0;
        std::unique_ptr<TarvikAudioProcessor> p;

        if (state.range (1) != 0)
            p = busyProcessor (blockSize);
        else
        {
            p = std::make_unique<TarvikAudioProcessor>();
            p->setPlayConfigDetails (0, 2, 48000.0, blockSize);
            p->prepareToPlay (48000.0, blockSize);
            p->setTransportRunning (true);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < 20; ++b)
            p->processBlock (buffer, midi);

        auto& block = p->getPublishBlock();
        auto songs = std::make_unique<SequencerSong[]> (numPatterns);
        auto plans = std::make_unique<SyllablePlan[]> (numPatterns * numTracks);

        for (int i = 0; i < numPatterns; ++i)
        {
            songs[(size_t) i] = block.audioSong (i);

            for (int t = 0; t < numTracks; ++t)
                plans[(size_t) (i * numTracks + t)] = block.audioPlan (i, t);
        }

        for (auto _ : state)
        {
            if (republish)
                for (int i = 0; i < numPatterns; ++i)
                {
                    for (int t = 0; t < numTracks; ++t)
                        block.publishPlan (i, t, plans[(size_t) (i * numTracks + t)]);

                    block.publishSong (i, songs[(size_t) i]);
                }

            const auto start = std::chrono::steady_clock::now();
            p->processBlock (buffer, midi);
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        }

        state.counters["publishedMB"] = republish ? (double) (numPatterns * (sizeof (SequencerSong) + numTracks * sizeof (SyllablePlan))) / 1.0e6 : 0.0;
    }
}

BENCHMARK (fullPath)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond);
BENCHMARK (perBlockOverhead)->Unit (benchmark::kMillisecond);
BENCHMARK (blockAfterRepublish)->ArgNames ({ "republish", "busy" })->ArgsProduct ({ { 1, 0 }, { 0, 1 } })
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
