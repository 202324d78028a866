// Cost of the voices and the synthesiser at 48 kHz.
//
// BM_Voice: one voice singing a held "Ah" on MIDI 57, rendered in 512-sample
// blocks; one iteration is one audio second, so the time per iteration is the
// time per audio second and "rt_%" is that time as a percentage of real time.
// BM_Voice/Worst is M9 "Formant Choir" with every costly stage on.
// BM_Synth: nine voices over three tracks (M6, M8, M9, a three-note chord
// each) through renderNextBlock into track buffers, one audio second per
// iteration. BM_SynthLiveNoteOn: the time of one live note-on that steals a
// sounding voice, 100 of them per audio second.
// Run with --benchmark_repetitions=N for the "min" aggregate on a busy machine.
// The counters are rates inverted by the library, which prints them with an
// "s" unit: read rt_% and ns_per_sample as plain numbers.

#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int samplesPerSecond = 48000;
    constexpr int blockSize = 512;

    /** The synthesiser with its sound and nine voices, as the processor builds it. */
    struct BenchSynth
    {
        explicit BenchSynth (int voiceCount = TarvikSynthesiser::numVoices)
        {
            synth.clearVoices();
            synth.clearSounds();
            synth.addSound (new TarvikSound());

            for (int i = 0; i < voiceCount; ++i)
            {
                auto* v = new TarvikVoice (i);
                v->setTrackLastFrequency (lastFrequency);
                synth.addVoice (v);
                synth.voices[static_cast<std::size_t> (i)] = v;
            }

            synth.setCurrentPlaybackSampleRate (benchRate);
            for (auto* v : synth.voices)
                if (v != nullptr)
                    v->prepareVoice (benchRate, blockSize);

            initTrackSound (sound);
        }

        void apply()
        {
            for (auto* v : synth.voices)
                if (v != nullptr)
                    v->applyTrackSound (sound);
        }

        TarvikSynthesiser synth;
        float lastFrequency[3] = {};
        TrackSound sound;
    };

    void addRealTimeCounters (benchmark::State& state)
    {
        state.counters["rt_%"] = benchmark::Counter (0.01, benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
        state.counters["ns_per_sample"] = benchmark::Counter (1.0e-9 * samplesPerSecond,
                                                              benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
    }

    void runVoice (benchmark::State& state, int machine, bool worst)
    {
        BenchSynth rig (1);
        auto& rec = rig.sound.tracks[0];
        rec.machine = machine;
        rec.voice = 0;

        if (worst)
        {
            rec.harmonize = 10.0f;
            rec.harmonizeMode = 5;
            rec.vibrato = 10.0f;
            rec.grit = 10.0f;
            rec.whisper = 0.5f;
            rec.eqHp = 90.0f;
            rec.eqLow = 3.0f;
            rec.eqMid = -4.0f;
            rec.eqHigh = 2.5f;
            rec.eqLp = 12000.0f;
            rec.pan = 0.3f;
            rec.width = 1.0f;
        }

        rig.apply();
        rig.synth.startTrackNote (0, 57, 0.8f, 0, -1, NoteExpression {});

        auto* voice = rig.synth.voices[0];
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            for (int done = 0; done < samplesPerSecond; done += blockSize)
            {
                buffer.clear();
                voice->renderNextBlock (buffer, 0, std::min (blockSize, samplesPerSecond - done));
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        if (! voice->isVoiceActive())
            state.SkipWithError ("the held note ended");

        addRealTimeCounters (state);
    }

    void runSynth (benchmark::State& state)
    {
        BenchSynth rig;
        constexpr int machines[3] = { 5, 7, 8 };
        for (int t = 0; t < 3; ++t)
            rig.sound.tracks[t].machine = machines[t];
        rig.apply();
        rig.synth.trackCount = 3;

        juce::AudioBuffer<float> tracks[3] = { { 2, blockSize }, { 2, blockSize }, { 2, blockSize } };
        for (int t = 0; t < 3; ++t)
            rig.synth.trackBuffers[static_cast<std::size_t> (t)] = &tracks[t];

        for (int t = 0; t < 3; ++t)
            for (int note : { 52, 56, 59 })
                rig.synth.startTrackNote (t, note + 5 * t, 0.7f, 0, -1, NoteExpression {});

        juce::AudioBuffer<float> output (2, blockSize);
        const juce::MidiBuffer none;

        for (auto _ : state)
        {
            for (int done = 0; done < samplesPerSecond; done += blockSize)
            {
                const int n = std::min (blockSize, samplesPerSecond - done);
                for (auto& b : tracks)
                    b.clear (0, n);
                output.clear();
                rig.synth.renderNextBlock (output, none, 0, n);
            }

            benchmark::DoNotOptimize (tracks[0].getReadPointer (0));
        }

        int sounding = 0;
        for (auto* v : rig.synth.voices)
            sounding += v->isVoiceActive() ? 1 : 0;
        if (sounding != 9)
            state.SkipWithError ("not all nine voices kept sounding");

        addRealTimeCounters (state);
    }

    void runLiveNoteOn (benchmark::State& state)
    {
        BenchSynth rig;
        rig.sound.tracks[0].machine = 5;
        rig.apply();

        juce::AudioBuffer<float> output (2, 480);
        const juce::MidiBuffer none;
        int note = 40;

        // Every voice sounds, so every note-on steals.
        for (int i = 0; i < TarvikSynthesiser::numVoices; ++i)
            rig.synth.noteOn (1, note++, 0.8f);

        for (auto _ : state)
        {
            output.clear();
            rig.synth.renderNextBlock (output, none, 0, 480); // 10 ms between note-ons

            const auto begin = std::chrono::steady_clock::now();
            rig.synth.noteOn (1, note, 0.8f);
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime (std::chrono::duration<double> (end - begin).count());

            note = note >= 90 ? 40 : note + 1;
        }
    }

    void registerAll()
    {
        const auto min = [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); };

        for (int m = 0; m < numMachines; ++m)
        {
            auto name = std::string ("BM_Voice/M") + std::to_string (m + 1) + "_" + machineTable[m].voices[0].name;
            name.erase (std::remove (name.begin(), name.end(), ' '), name.end());
            benchmark::RegisterBenchmark (name.c_str(), [m] (benchmark::State& s) { runVoice (s, m, false); })
                ->Unit (benchmark::kMillisecond)
                ->ComputeStatistics ("min", min);
        }

        benchmark::RegisterBenchmark ("BM_Voice/Worst_M9_FormantChoir", [] (benchmark::State& s) { runVoice (s, 8, true); })
            ->Unit (benchmark::kMillisecond)
            ->ComputeStatistics ("min", min);

        benchmark::RegisterBenchmark ("BM_Synth/NineVoicesThreeTracks", runSynth)
            ->Unit (benchmark::kMillisecond)
            ->ComputeStatistics ("min", min);

        benchmark::RegisterBenchmark ("BM_SynthLiveNoteOn/Stealing", runLiveNoteOn)
            ->UseManualTime()
            ->Iterations (2000) // each one also renders 10 ms of nine voices, untimed
            ->Unit (benchmark::kMicrosecond)
            ->ComputeStatistics ("min", min);
    }

    const int registered = (registerAll(), 0);
}
