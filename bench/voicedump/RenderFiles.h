#pragma once

// Reading and comparing the raw float renders the dump tools write.

#include <juce_audio_basics/juce_audio_basics.h>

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
