// Cost of the filter designers at control rate and of a biquad cascade per
// sample. Every voice redesigns its resonators and retuned filters every four
// samples, so these figures bound the voice count a core can carry.

#include "engine/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
    constexpr double benchRate = 48000.0;

    // Inputs vary per call so the work cannot be hoisted out of the loop.
    std::array<float, 64> frequencies()
    {
        std::array<float, 64> f {};
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = 60.0f + 310.0f * static_cast<float> (i);
        return f;
    }

    template <typename Design>
    void runDesigner (benchmark::State& state, Design&& design)
    {
        const auto f = frequencies();
        std::size_t i = 0;

        for (auto _ : state)
        {
            design (f[i]);
            i = (i + 1) & 63;
        }

        state.SetItemsProcessed (state.iterations());
    }
}

static void BM_DesignResonator (benchmark::State& state)
{
    ResonatorCoefficients r;
    runDesigner (state, [&] (float f) { designResonator (r, f, 80.0f + 0.05f * f, benchRate); benchmark::DoNotOptimize (r); });
}
BENCHMARK (BM_DesignResonator);

static void BM_DesignAntiResonator (benchmark::State& state)
{
    ResonatorCoefficients r;
    runDesigner (state, [&] (float f) { designAntiResonator (r, f, 80.0f + 0.05f * f, benchRate); benchmark::DoNotOptimize (r); });
}
BENCHMARK (BM_DesignAntiResonator);

static void BM_DesignHighPass (benchmark::State& state)
{
    BiquadCoefficients c;
    runDesigner (state, [&] (float f) { designHighPass (c, f, 0.7071f, benchRate); benchmark::DoNotOptimize (c); });
}
BENCHMARK (BM_DesignHighPass);

static void BM_DesignLowPass (benchmark::State& state)
{
    BiquadCoefficients c;
    runDesigner (state, [&] (float f) { designLowPass (c, f, 0.7071f, benchRate); benchmark::DoNotOptimize (c); });
}
BENCHMARK (BM_DesignLowPass);

static void BM_DesignPeak (benchmark::State& state)
{
    BiquadCoefficients c;
    runDesigner (state, [&] (float f) { designPeak (c, f, 1.1f, 0.001f * f - 6.0f, benchRate); benchmark::DoNotOptimize (c); });
}
BENCHMARK (BM_DesignPeak);

static void BM_DesignLowShelf (benchmark::State& state)
{
    BiquadCoefficients c;
    runDesigner (state, [&] (float f) { designLowShelf (c, f, 0.85f, 0.001f * f - 6.0f, benchRate); benchmark::DoNotOptimize (c); });
}
BENCHMARK (BM_DesignLowShelf);

static void BM_DesignHighShelf (benchmark::State& state)
{
    BiquadCoefficients c;
    runDesigner (state, [&] (float f) { designHighShelf (c, f, 0.85f, 0.001f * f - 6.0f, benchRate); benchmark::DoNotOptimize (c); });
}
BENCHMARK (BM_DesignHighShelf);

static void BM_BiquadMagnitudeSquared (benchmark::State& state)
{
    BiquadCoefficients c;
    designPeak (c, 1200.0f, 1.1f, 6.0f, benchRate);
    runDesigner (state, [&] (float f) { benchmark::DoNotOptimize (biquadMagnitudeSquared (c, f, benchRate)); });
}
BENCHMARK (BM_BiquadMagnitudeSquared);

static void BM_OnePoleCoefficient (benchmark::State& state)
{
    runDesigner (state, [&] (float f) { benchmark::DoNotOptimize (onePoleCoefficient (f, benchRate)); });
}
BENCHMARK (BM_OnePoleCoefficient);

// The equaliser shape as the voices and effects run it: two high-pass
// sections, low shelf, peak, high shelf, two low-pass sections.
static void BM_BiquadCascade7 (benchmark::State& state)
{
    EqualiserSettings settings;
    settings.highPassHz = 90.0f;
    settings.lowShelfDb = 3.0f;
    settings.peakDb = -4.0f;
    settings.highShelfDb = 2.0f;
    settings.lowPassHz = 9000.0f;

    EqualiserCoefficients eq;
    designEqualiser (eq, settings, benchRate);

    BiquadSection sections[7];
    sections[0].coefficients = eq.highPass;
    sections[1].coefficients = eq.highPass;
    sections[2].coefficients = eq.lowShelf;
    sections[3].coefficients = eq.peak;
    sections[4].coefficients = eq.highShelf;
    sections[5].coefficients = eq.lowPass;
    sections[6].coefficients = eq.lowPass;

    constexpr int blockSize = 512;
    std::array<float, blockSize> input {};
    std::array<float, blockSize> output {};
    for (int i = 0; i < blockSize; ++i)
        input[static_cast<std::size_t> (i)] = static_cast<float> (i % 37) * 0.05f - 0.9f;

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            float x = input[n];
            for (auto& s : sections)
                x = s.process (x);
            output[n] = x;
        }

        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["time_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_BiquadCascade7);
