// Cost of one voice's machine core at 48 kHz: one second of a held AA per
// iteration, so the time per iteration is the time per audio second and the
// "rt_%" counter is that time as a percentage of real time.
//
// "Held" keeps the articulation still (equal inputs skip their redesigns, as
// on a sustained vowel); "Glide" moves F1..F3 every sample, so every control
// update redesigns every filter: the worst case of a diphthong or transition.
// Run with --benchmark_repetitions=N for the "min" aggregate on a busy machine.
// Both counters are rates inverted by the library, which prints them with an
// "s" unit: read rt_% and ns_per_sample as plain numbers.

#include "../tests/support/SpeechMachineDriver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int samplesPerIteration = 48000;
    constexpr int blockSize = 256;

    struct BenchVoice
    {
        int machine;
        int voice;
        float harmonize;
        int mode;
        bool glide;
    };

    void runMachine (benchmark::State& state, BenchVoice v)
    {
        juce::ScopedNoDenormals noDenormals; // as the voice renders

        // The driver builds the input the way a voice would; the loop below
        // then costs the machine core alone.
        SpeechMachineDriver driver;
        driver.prepare (benchRate);
        driver.setVoice (v.machine, v.voice);
        driver.setFrame (speechFrames::AA);
        driver.f0 = 196.0f;
        driver.harmonizeAmount = v.harmonize;
        driver.harmonizeMode = v.mode;
        driver.startNote();
        driver.render (4800);

        auto& core = driver.core;
        SpeechMachineInput in = driver.lastInput();
        const SpeechMachineInput held = in;
        TestChirp chirp;
        const auto* table = v.machine == 0 ? &chirp.values : nullptr;
        float sink = 0.0f;
        int n = 0;

        for (auto _ : state)
        {
            for (int i = 0; i < samplesPerIteration; ++i, ++n)
            {
                if (i % blockSize == 0)
                    core.beginBlock (v.machine, v.voice, table);

                if (v.glide)
                {
                    const float w = static_cast<float> ((n % 9600) * (1.0 / 9600.0));
                    in.f1 = held.f1 * (1.0f - 0.4f * w);
                    in.f2 = held.f2 * (1.0f + 0.8f * w);
                    in.f3 = held.f3 * (1.0f + 0.15f * w);
                }

                in.noise = core.nextNoise();
                sink += core.processSample (in);
            }

            benchmark::DoNotOptimize (sink);
        }

        state.counters["rt_%"] = benchmark::Counter (0.01, benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
        state.counters["ns_per_sample"] = benchmark::Counter (1.0e-9 * samplesPerIteration,
                                                              benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
    }

    void registerAll()
    {
        struct Named
        {
            const char* name;
            BenchVoice voice;
        };

        static const Named voices[] = {
            { "M1_SpellBox", { 0, 0, 0.0f, 0, false } },
            { "M2_AlloChip81", { 1, 0, 0.0f, 0, false } },
            { "M3_Default82", { 2, 0, 0.0f, 0, false } },
            { "M4_Classic84", { 3, 0, 0.0f, 0, false } },
            { "M4_Clara", { 3, 1, 0.0f, 0, false } },
            { "M5_85Male", { 4, 0, 0.0f, 0, false } },
            { "M6_StandardMale", { 5, 0, 0.0f, 0, false } },
            { "M7_StudioMale", { 6, 0, 0.0f, 0, false } },
            { "M8_OrganicLead", { 7, 0, 0.0f, 0, false } },
            { "M8_OrganicLead_Unison", { 7, 0, 1.0f, 5, false } },
            { "M9_FormantChoir", { 8, 0, 0.0f, 0, false } },
            { "M9_CyberBell", { 8, 2, 0.0f, 0, false } },
            { "M9_FormantChoir_Unison", { 8, 0, 1.0f, 5, false } },
            { "M10_ElectroTalkbox", { 9, 0, 0.0f, 0, false } },
            { "M10_Ensemble79", { 9, 1, 0.0f, 0, false } },
        };

        for (const auto& v : voices)
        {
            for (bool glide : { false, true })
            {
                auto voice = v.voice;
                voice.glide = glide;
                const auto name = std::string ("BM_Machine/") + v.name + (glide ? "/Glide" : "/Held");
                benchmark::RegisterBenchmark (name.c_str(), [voice] (benchmark::State& s) { runMachine (s, voice); })
                    ->Unit (benchmark::kMillisecond)
                    ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                                         { return *std::min_element (v.begin(), v.end()); });
            }
        }
    }

    const int registered = (registerAll(), 0);
}
