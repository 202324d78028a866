/*
 * Builds stereo test signals, feeds them to a TrackFxChain block by block and reduces the output
 * to figures a test can assert on. A generator returns a Stereo, run overwrites it in place or
 * processed works on a copy, and the measuring functions then read the samples. Only sineGainDb
 * resets the chain, so after the other calls its state carries over into the next run. The
 * defaults are 48 kHz and 512 samples; a test at another rate has to pass that rate to the
 * generator and to amplitudeAt alike.
 */
#pragma once

// Signals, block runners and measurements shared by the track effects tests.

#include "engine/TrackFxChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fxtest
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const float infF = std::numeric_limits<float>::infinity();

    // Both vectors must keep the same length: size() looks at the left one only, and the loops
    // below index the right one with it.
    struct Stereo
    {
        std::vector<float> left, right;

        Stereo() = default;
        explicit Stereo (std::size_t n) : left (n, 0.0f), right (n, 0.0f) {}

        std::size_t size() const { return left.size(); }

        void append (const Stereo& other)
        {
            left.insert (left.end(), other.left.begin(), other.left.end());
            right.insert (right.end(), other.right.begin(), other.right.end());
        }
    };

    // Rounds to the nearest sample, since truncating would lose one whenever the product lands
    // just below a whole number. 0.1 s at 48 kHz gives 4800.
    inline int samplesFor (double seconds, double sr = rate)
    {
        return static_cast<int> (std::lround (seconds * sr));
    }

    inline float dbToGain (double dB) { return static_cast<float> (std::pow (10.0, dB / 20.0)); }
    // The floor of 1e-30 makes a gain of zero read as -600 dB instead of minus infinity, so
    // comparisons and differences stay finite.
    inline double gainToDb (double g) { return 20.0 * std::log10 (std::max (g, 1e-30)); }

    inline Stereo silence (double seconds, double sr = rate)
    {
        return Stereo (static_cast<std::size_t> (samplesFor (seconds, sr)));
    }

    // The level is that of the peak, not RMS: -20 dBFS gives an amplitude of 0.1. The phase is
    // computed from the sample index, so no rounding error builds up over a long signal.
    inline Stereo sine (double hz, double dBFS, double seconds, double sr = rate)
    {
        Stereo s (static_cast<std::size_t> (samplesFor (seconds, sr)));
        const double a = std::pow (10.0, dBFS / 20.0);
        for (std::size_t i = 0; i < s.size(); ++i)
            s.left[i] = s.right[i] = static_cast<float> (a * std::sin (2.0 * pi * hz * static_cast<double> (i) / sr));
        return s;
    }

    /** Deterministic white noise of the given peak, different on both sides. */
    inline Stereo noise (double peak, double seconds, std::uint32_t seed = 1, double sr = rate)
    {
        Stereo s (static_cast<std::size_t> (samplesFor (seconds, sr)));
        std::uint32_t state = seed * 2654435761u + 1u;
        const auto next = [&]
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits span 0 to 16777215, which maps to -1 up to just below 1 before
            // scaling. The low 8 bits are dropped because they repeat with short periods in this
            // kind of generator.
            return static_cast<float> ((static_cast<double> (state >> 8) / 8388608.0 - 1.0) * peak);
        };
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            // The two sides take alternate values from one sequence, so swapping these calls would
            // change the signal for a given seed.
            s.left[i] = next();
            s.right[i] = next();
        }
        return s;
    }

    // The duration must round to at least one sample, because index 0 is written unconditionally.
    inline Stereo impulse (float height, double seconds, double sr = rate)
    {
        Stereo s (static_cast<std::size_t> (samplesFor (seconds, sr)));
        s.left[0] = s.right[0] = height;
        return s;
    }

    /** Runs a stereo signal through the chain in place, in blocks. */
    inline void run (TrackFxChain& chain, Stereo& s, const TrackFxParams& p, double bpm = 120.0, int block = blockSize)
    {
        for (std::size_t start = 0; start < s.size(); start += static_cast<std::size_t> (block))
        {
            // The last block takes what is left: 48000 samples in blocks of 512 make 93 full ones
            // and one of 384.
            const int n = static_cast<int> (std::min (static_cast<std::size_t> (block), s.size() - start));
            float* channels[2] = { s.left.data() + start, s.right.data() + start };
            // This buffer refers to the vectors' own memory instead of allocating, which is how
            // the processed samples end up in s.
            juce::AudioBuffer<float> buffer (channels, 2, n);
            chain.process (buffer, n, p, bpm);
        }
    }

    /** Processes a copy and returns it. */
    inline Stereo processed (TrackFxChain& chain, Stereo s, const TrackFxParams& p, double bpm = 120.0, int block = blockSize)
    {
        run (chain, s, p, bpm, block);
        return s;
    }

    inline float peak (const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
    {
        // A NaN sample never replaces m, because comparisons with NaN are false. Use allFinite as
        // well when the output might contain one.
        float m = 0.0f;
        for (std::size_t i = from; i < std::min (to, v.size()); ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    }

    inline float peak (const Stereo& s, std::size_t from = 0, std::size_t to = SIZE_MAX)
    {
        return std::max (peak (s.left, from, to), peak (s.right, from, to));
    }

    inline bool allFinite (const Stereo& s)
    {
        for (std::size_t i = 0; i < s.size(); ++i)
            if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
                return false;
        return true;
    }

    // Zero does not count as subnormal; only non-zero values below about 1.18e-38 in magnitude do.
    inline bool anySubnormal (const Stereo& s)
    {
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::fpclassify (s.left[i]) == FP_SUBNORMAL || std::fpclassify (s.right[i]) == FP_SUBNORMAL)
                return true;
        return false;
    }

    /** Index of the first sample at or after from whose magnitude reaches threshold, or -1. */
    inline long firstAbove (const std::vector<float>& v, float threshold, std::size_t from = 0)
    {
        for (std::size_t i = from; i < v.size(); ++i)
            if (std::abs (v[i]) >= threshold)
                return static_cast<long> (i);
        return -1;
    }

    /** Amplitude of the hz component of v[from, to) (to a whole number of periods is best). */
    inline double amplitudeAt (const std::vector<float>& v, double hz, std::size_t from, std::size_t to, double sr = rate)
    {
        double re = 0.0, im = 0.0;
        for (std::size_t i = from; i < to; ++i)
        {
            // The phase uses the absolute index, which is fine for any start because only the
            // magnitude is returned.
            const double w = 2.0 * pi * hz * static_cast<double> (i) / sr;
            re += v[i] * std::cos (w);
            im += v[i] * std::sin (w);
        }
        const double n = static_cast<double> (to - from);
        // A sine of amplitude A correlates with itself to A * n / 2 over whole periods, hence the
        // factor 2 / n. The range must not be empty and must lie inside v, as it is not clamped
        // here.
        return 2.0 * std::sqrt (re * re + im * im) / n;
    }

    /**
        Gain in dB of a sine through a freshly reset chain, measured on whole
        periods between fromSeconds and toSeconds.
    */
    inline double sineGainDb (TrackFxChain& chain, const TrackFxParams& p, double hz, double inDb = -20.0,
                              double fromSeconds = 0.5, double toSeconds = 1.5)
    {
        chain.reset();
        const Stereo out = processed (chain, sine (hz, inDb, toSeconds), p);
        const std::size_t from = static_cast<std::size_t> (samplesFor (fromSeconds));
        // Partial periods are cut off because they would bias amplitudeAt. With the default
        // window, 30.5 Hz gives 30 periods, or 47213 samples. The window must hold at least one
        // period.
        const auto periods = std::floor ((toSeconds - fromSeconds) * hz);
        const std::size_t to = from + static_cast<std::size_t> (std::lround (periods * rate / hz));
        // Only the left side is measured. An output of 0.05 for an input of 0.1 reads as about -6
        // dB.
        return gainToDb (amplitudeAt (out.left, hz, from, to) / std::pow (10.0, inDb / 20.0));
    }

    inline bool bitIdentical (const Stereo& a, const Stereo& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            // Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ here, while
            // two NaNs with the same bits match.
            std::uint32_t x, y;
            std::memcpy (&x, &a.left[i], 4);
            std::memcpy (&y, &b.left[i], 4);
            if (x != y)
                return false;
            std::memcpy (&x, &a.right[i], 4);
            std::memcpy (&y, &b.right[i], 4);
            if (x != y)
                return false;
        }
        return true;
    }
}
