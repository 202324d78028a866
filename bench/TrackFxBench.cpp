// Cost of one track effects chain on a stereo track, 512-sample blocks at
// 48 kHz. "rt_pct" is the percentage of real time one core spends on it (wall
// time of the timed loop over the audio time it processed); 1 means 10 ms of
// work per second of audio.

#include "engine/TrackFxChain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double blockSeconds = blockSize / benchRate;

    // A second of a bright, moving voice-like signal: a saw with vibrato and some noise.
    std::vector<float> sourceSignal (int channel)
    {
        std::vector<float> s (static_cast<std::size_t> (benchRate));
        double phase = 0.0;
        unsigned noise = 12345u + static_cast<unsigned> (channel);

        for (std::size_t i = 0; i < s.size(); ++i)
        {
            const double t = static_cast<double> (i) / benchRate;
            phase += (220.0 + 6.0 * std::sin (2.0 * 3.14159265358979 * 5.0 * t)) / benchRate;
            phase -= std::floor (phase);
            noise = noise * 1664525u + 1013904223u;
            const double n = (static_cast<double> (noise >> 8) / 16777216.0 - 0.5) * 0.05;
            s[i] = static_cast<float> (0.25 * (2.0 * phase - 1.0) + n);
        }

        return s;
    }

    TrackFxParams everyStageOn (int modulationMode)
    {
        TrackFxParams p;
        p.distOn = 1;
        p.distMode = 2;   // TUBE
        p.compOn = 1;
        p.deEss = 0.6f;
        p.limOn = 1;
        p.modOn = 1;
        p.modMode = modulationMode;
        p.dlyOn = 1;
        p.dlySync = 1;
        p.dlyPingPong = 1;
        p.revOn = 1;
        p.revMode = 2;    // CATH
        p.postEqOn = 1;
        p.postEqHp = 80.0f;
        p.postEqLow = 3.0f;
        p.postEqMid = -2.5f;
        p.postEqHigh = 2.0f;
        p.postEqLp = 16000.0f;
        return p;
    }

    void runChain (benchmark::State& state, const TrackFxParams& params, bool refill)
    {
        const std::vector<float> left = sourceSignal (0);
        const std::vector<float> right = sourceSignal (1);
        std::vector<float> workLeft (blockSize), workRight (blockSize);
        float* channels[2] = { workLeft.data(), workRight.data() };
        juce::AudioBuffer<float> buffer (channels, 2, blockSize);

        TrackFxChain chain;
        chain.prepare (benchRate);

        // Two seconds first, so smoothers and tails have settled into the steady state.
        const auto blocksPerSecond = static_cast<std::size_t> (left.size() / blockSize);
        std::size_t block = 0;
        const auto loadBlock = [&]
        {
            const std::size_t offset = (block++ % blocksPerSecond) * blockSize;
            std::copy (left.begin() + static_cast<std::ptrdiff_t> (offset), left.begin() + static_cast<std::ptrdiff_t> (offset + blockSize), workLeft.begin());
            std::copy (right.begin() + static_cast<std::ptrdiff_t> (offset), right.begin() + static_cast<std::ptrdiff_t> (offset + blockSize), workRight.begin());
        };

        for (std::size_t i = 0; i < 2 * blocksPerSecond; ++i)
        {
            loadBlock();
            chain.process (buffer, blockSize, params, 120.0);
        }

        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            if (refill)
                loadBlock();
            chain.process (buffer, blockSize, params, 120.0);
            benchmark::DoNotOptimize (workLeft.data());
            benchmark::ClobberMemory();
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (state.iterations() > 0)
            state.counters["rt_pct"] = 100.0 * elapsed.count() / (static_cast<double> (state.iterations()) * blockSeconds);
    }
}

// (a) every stage on: TUBE, compressor with de-esser and limiter, chorus,
// synced ping-pong delay, CATH reverb, all five EQ stages.
static void trackFxEveryStageChorus (benchmark::State& state)
{
    runChain (state, everyStageOn (0), true);
}
BENCHMARK (trackFxEveryStageChorus);

// (b) the same with the phaser.
static void trackFxEveryStagePhaser (benchmark::State& state)
{
    runChain (state, everyStageOn (2), true);
}
BENCHMARK (trackFxEveryStagePhaser);

// (c) every module off, not bypassed: the loop still smooths every value.
static void trackFxAllOff (benchmark::State& state)
{
    runChain (state, TrackFxParams {}, true);
}
BENCHMARK (trackFxAllOff);

// (d) bypassed after the tails have gone: the whole block is skipped. The
// buffer is not refilled, since an idle chain never writes it.
static void trackFxBypassedIdle (benchmark::State& state)
{
    TrackFxParams p = everyStageOn (0);
    p.bypass = 1;
    runChain (state, p, false);
}
BENCHMARK (trackFxBypassedIdle);

