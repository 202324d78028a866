#pragma once

// Reading and comparing the raw float renders the dump tools write.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

/** Copies n samples of a stereo buffer, interleaved, at frame `at` of out. */
inline void copyInterleaved (const juce::AudioBuffer<float>& buffer, int n, std::vector<float>& out, int at)
{
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) (at + i) * 2] = buffer.getSample (0, i);
        out[(size_t) (at + i) * 2 + 1] = buffer.getSample (1, i);
    }
}

/** Reads a whole file of floats; false when it cannot be read. */
inline bool readFloats (const std::string& path, std::vector<float>& out)
{
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    if (! in)
        return false;
    const auto bytes = (size_t) in.tellg();
    out.resize (bytes / sizeof (float));
    in.seekg (0);
    return (bool) in.read (reinterpret_cast<char*> (out.data()), (std::streamsize) (out.size() * sizeof (float)));
}

/** How far render b departs from render a (of the same length). */
struct RenderDifference
{
    double rms = 0.0;        // of a
    double largest = 0.0;    // largest |a - b|
    std::size_t at = 0;      // its index
    double db = -400.0;      // largest relative to the RMS, -400 for none
};

inline RenderDifference renderDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    RenderDifference d;
    double sum = 0.0;

    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        sum += (double) a[i] * a[i];
        const auto e = (double) std::abs (a[i] - b[i]);

        if (e > d.largest)
        {
            d.largest = e;
            d.at = i;
        }
    }

    d.rms = a.empty() ? 0.0 : std::sqrt (sum / (double) a.size());
    d.db = d.largest > 0.0 ? 20.0 * std::log10 (d.largest / d.rms) : -400.0;
    return d;
}

/**
    How far the sound of render b departs from render a, phase aside: the
    largest difference in dB between their third-octave band levels (50 Hz to
    16 kHz) over Hann frames of 4096 samples of the mid signal, counting the
    bands within 40 dB of the frame's loudest and the frames within 50 dB of
    the render's loudest. A pitch that drifts by a fraction of a cent moves
    samples far but leaves this near 0.
*/
inline double spectralDifference (const std::vector<float>& a, const std::vector<float>& b, double rate)
{
    constexpr int order = 12, size = 1 << order, hop = size / 2, bands = 25;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) size), fa ((size_t) size * 2), fb ((size_t) size * 2);

    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);

    const auto frames = (int) (std::min (a.size(), b.size()) / 2);
    using Levels = std::array<double, bands>;

    const auto bandLevels = [&] (const std::vector<float>& x, int start, std::vector<float>& work, double& energy)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        energy = 0.0;

        for (int i = 0; i < size; ++i)
        {
            const float mid = 0.5f * (x[(size_t) (start + i) * 2] + x[(size_t) (start + i) * 2 + 1]);
            work[(size_t) i] = mid * window[(size_t) i];
            energy += (double) mid * mid;
        }

        fft.performFrequencyOnlyForwardTransform (work.data());
        Levels levels {};

        for (int band = 0; band < bands; ++band)
        {
            const double low = 50.0 * std::pow (2.0, (band - 0.5) / 3.0), high = 50.0 * std::pow (2.0, (band + 0.5) / 3.0);
            double sum = 1.0e-30;

            for (int k = std::max (1, (int) (low * size / rate)); k <= std::min (size / 2, (int) (high * size / rate)); ++k)
                sum += (double) work[(size_t) k] * work[(size_t) k];

            levels[(size_t) band] = 10.0 * std::log10 (sum);
        }

        return levels;
    };

    std::vector<Levels> la, lb;
    std::vector<double> energies;

    for (int start = 0; start + size <= frames; start += hop)
    {
        double ea = 0.0, eb = 0.0;
        la.push_back (bandLevels (a, start, fa, ea));
        lb.push_back (bandLevels (b, start, fb, eb));
        energies.push_back (ea);
    }

    const double loudest = energies.empty() ? 0.0 : *std::max_element (energies.begin(), energies.end());
    double worst = 0.0;

    for (std::size_t f = 0; f < la.size(); ++f)
    {
        if (! (energies[f] > loudest * 1.0e-5) || loudest <= 0.0)
            continue;

        const double top = *std::max_element (la[f].begin(), la[f].end());

        for (int band = 0; band < bands; ++band)
            if (la[f][(size_t) band] > top - 40.0)
                worst = std::max (worst, std::abs (la[f][(size_t) band] - lb[f][(size_t) band]));
    }

    return worst;
}
