#pragma once

// Small helpers shared by the stages of the track effects chain: clamping,
// one-pole smoothing, ring-buffer indices, the fractional delay read and the
// per-block and per-sample context the chain hands its stages.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fxconst
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double twoPi = 2.0 * pi;
    constexpr float twoPiF = static_cast<float> (twoPi);
    constexpr float ln10 = 2.302585092994046f;

    // Stage levels below these count as silent (they gate the per-sample work).
    constexpr float mixFloor = 0.0001f;
    constexpr float deEssFloor = 0.005f;
    constexpr float delayTailFloor = 0.00001f;
    constexpr float reverbTailFloor = 0.000001f;

    // Below this amount a switched-on line starts from silence.
    constexpr float switchOnClearLevel = 0.001f;
}

/** Marks a cached block input as unknown: it never compares equal, so the next block recomputes. */
constexpr float fxUnset = std::numeric_limits<float>::quiet_NaN();

/** Clamp testing the upper bound first; a NaN reads as the lower bound. */
inline float fxClamp (float v, float lo, float hi) noexcept
{
    if (v > hi)
        return hi;
    if (v >= lo)
        return v;
    return lo;
}

inline double fxClamp (double v, double lo, double hi) noexcept
{
    if (v > hi)
        return hi;
    if (v >= lo)
        return v;
    return lo;
}

/** One step of s += (t - s) c. */
inline void fxSmooth (float& value, float target, float coefficient) noexcept
{
    value += (target - value) * coefficient;
}

/** A resting envelope after samples steps of its per-sample 0.995 decay, step by step as rest() takes them. */
inline float fxRestedFor (float envelope, int samples) noexcept
{
    if (envelope == 0.0f)
        return envelope;

    for (int i = 0; i < samples; ++i)
        envelope *= 0.995f;
    return envelope;
}

/** The bits of a float or double, for comparisons that tell -0 from +0 and match a NaN with itself. */
inline std::uint32_t fxBits (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

inline std::uint64_t fxBits (double v) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

/** True when one more fxSmooth step would leave the value bit for bit as it is. */
template <typename T>
inline bool fxAtRest (T value, T target, T coefficient) noexcept
{
    const T next = value + (target - value) * coefficient;
    return fxBits (next) == fxBits (value);
}

/** Zeroes every sample that is not finite; a form the compiler vectorises. */
inline void fxZeroNonFinite (float* x, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        x[k] = std::abs (x[k]) <= std::numeric_limits<float>::max() ? x[k] : 0.0f;
}

/** Per-sample coefficient of a one-pole smoother with time constant seconds. */
inline float fxTimeCoefficient (double seconds, double sampleRate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

inline int fxNextIndex (int index, int length) noexcept
{
    return ++index >= length ? 0 : index;
}

/**
    tanh within a few float ulps, cheaper than the library's: the feedback
    lines and shapers call it about fourteen times per sample. Small arguments
    take the odd series (exact to float resolution below 0.25, and free of the
    cancellation that would leave a floor under decaying tails); larger ones
    go through exp. Large arguments give exactly +-1, a NaN stays a NaN.
*/
inline float fxTanh (float x) noexcept
{
    const float a = std::abs (x);

    if (a < 0.25f)
    {
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                   + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    }

    const float e = std::exp (2.0f * a);
    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}

/**
    fxTanh of n values, bit for bit as one by one: the series runs on every
    value in a loop the compiler vectorises, and the few values beyond it take
    fxTanh itself. out must not overlap x.
*/
[[gnu::noinline]] inline void fxTanhBlock (const float* x, float* out, int n) noexcept
{
    // Kept whole (not inlined into the caller) so that both loops stay vector loops.
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        const float x2 = v * v;
        out[i] = v * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                   + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    }

    int beyond = 0;

    for (int i = 0; i < n; ++i)
        beyond |= std::abs (x[i]) < 0.25f ? 0 : 1;

    if (beyond != 0)
        for (int i = 0; i < n; ++i)
            if (! (std::abs (x[i]) < 0.25f))
                out[i] = fxTanh (x[i]);
}

/** tanh (x k) / k, the soft clip every feedback line writes through. */
inline float fxSoftClip (float x, float k) noexcept
{
    return fxTanh (x * k) * (1.0f / k);
}

/**
    Linearly interpolated read delaySamples behind writeIndex. Lines of two
    samples or fewer read 0; the delay is clamped to 1 .. length - 2.
*/
inline float readFractionalDelay (const std::vector<float>& line, int writeIndex, double delaySamples) noexcept
{
    const int n = static_cast<int> (line.size());

    if (n <= 2)
        return 0.0f;

    const double d = fxClamp (delaySamples, 1.0, static_cast<double> (n - 2));
    double p = static_cast<double> (writeIndex) - d;

    if (p < 0.0)
    {
        p += n;
        if (p < 0.0)
        {
            p = std::fmod (p, static_cast<double> (n)) + n;
            if (p < 0.0)
                p += n;
        }
    }

    int i = static_cast<int> (p);
    const float fraction = static_cast<float> (p - static_cast<double> (i));

    if (i >= n)
        i %= n;

    const int j = i + 1 >= n ? 0 : i + 1;
    const float a = line[static_cast<std::size_t> (i)];
    const float b = line[static_cast<std::size_t> (j)];
    return a + (b - a) * fraction;
}

/** What a block hands every stage. */
struct FxBlock
{
    bool active = true;     // not bypassed
    double bpm = 120.0;     // used by the synced delay only
    float tail = 0.0f;      // the chain's tail level at the block start
};

/** Values passed along the stages within one sample. */
struct FxSample
{
    float reading = 0.0f;     // this sample's gain reduction in dB
    float delayDuck = 1.0f;   // ducking factors from the dry level
    float reverbDuck = 1.0f;
    float wetPeak = 0.0f;     // running block peak of the time-based wet signals
};

/** Accumulates 0 for finite values and NaN otherwise, without branches. */
inline void fxNoteFinite (float& accumulator, float value) noexcept
{
    accumulator += value * 0.0f;
}
