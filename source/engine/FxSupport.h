#pragma once

// Small helpers shared by the stages of the track effects chain: clamping,
// one-pole smoothing, ring-buffer indices, the fractional delay read and the
// per-block and per-sample context the chain hands its stages.

#include <algorithm>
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

/** Finite, in a form the compiler vectorises. */
inline bool fxIsFinite (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max();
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

namespace fxtanhdetail
{
    /** The odd series of tanh, exact to float resolution below 0.25. */
    inline float series (float x) noexcept
    {
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                   + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    }

    /**
        The magnitude bits of x plus 0x41800000: the top bit is set exactly
        when |x| is 0.25 or more or x is a NaN (magnitude bits of 0x3e800000
        or more), and never carries beyond it, so an OR of these over many
        values tells whether any lies beyond the series.
    */
    inline std::uint32_t beyondBits (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return (bits & 0x7fffffffu) + 0x41800000u;
    }

    constexpr std::uint32_t beyondFlag = 0x80000000u;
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
        return fxtanhdetail::series (x);

    const float e = std::exp (2.0f * a);
    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}

namespace fxtanhdetail
{
    /** Redoes the values of a span beyond the series through fxTanh. */
    inline void redoBeyond (const float* x, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (! (std::abs (x[i]) < 0.25f))
                out[i] = fxTanh (x[i]);
    }
}

/**
    fxTanh of n values, bit for bit as one by one: the series runs on every
    value in loops the compiler vectorises, sixteen values at a time, and only
    a group with a value beyond it is looked through again for fxTanh. out
    must not overlap x.
*/
[[gnu::noinline]] inline void fxTanhBlock (const float* __restrict x, float* __restrict out, int n) noexcept
{
    // Kept whole (not inlined into the caller) so that the loops stay vector loops.
    using namespace fxtanhdetail;
    constexpr int group = 16;
    int i = 0;

    for (; i + group <= n; i += group)
    {
        std::uint32_t beyond = 0;

        for (int j = 0; j < group; ++j)
        {
            out[i + j] = series (x[i + j]);
            beyond |= beyondBits (x[i + j]);
        }

        if ((beyond & beyondFlag) != 0)
            redoBeyond (x + i, out + i, group);
    }

    const int rest = i;
    std::uint32_t beyond = 0;

    for (; i < n; ++i)
    {
        out[i] = series (x[i]);
        beyond |= beyondBits (x[i]);
    }

    if ((beyond & beyondFlag) != 0)
        redoBeyond (x + rest, out + rest, n - rest);
}

/** fxTanh of each of n values in place, bit for bit, up to 64 at a time through fxTanhBlock. */
inline void fxTanhSpan (float* x, int n) noexcept
{
    for (int i = 0; i < n; i += 64)
    {
        const int m = n - i < 64 ? n - i : 64;
        float out[64];
        fxTanhBlock (x + i, out, m);
        std::memcpy (x + i, out, sizeof (float) * static_cast<std::size_t> (m));
    }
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

/**
    A read at a fixed delay d of 1 .. length - 2 samples: readFractionalDelay's
    floor (index - d) is index - back and its fraction back - d, with back =
    ceil (d) and the fraction exact in double whatever the index.
*/
struct FxTap
{
    int back = 1;
    float fraction = 0.0f;
};

inline FxTap fxTapAt (double delaySamples) noexcept
{
    FxTap tap;
    tap.back = static_cast<int> (std::ceil (delaySamples));
    tap.fraction = static_cast<float> (static_cast<double> (tap.back) - delaySamples);
    return tap;
}

/** The read of tap behind writeIndex on a ring of length samples. */
inline float fxReadTap (const float* line, int length, int writeIndex, const FxTap& tap) noexcept
{
    int i = writeIndex - tap.back;

    if (i < 0)
        i += length;

    const int j = i + 1 >= length ? 0 : i + 1;
    const float a = line[i];
    return a + (line[j] - a) * tap.fraction;
}

// Ring passes over a stretch of samples. Each splits its stretch where the
// ring wraps, so that every piece is a plain loop over adjacent samples.

/**
    n reads of a tap back samples behind writeIndex at fraction, as fxReadTap
    makes them one by one, each handed to take (k, value).
*/
template <typename Take>
inline void fxReadTapSpan (const float* line, int length, int writeIndex, int back, float fraction, int n, Take take) noexcept
{
    int r = writeIndex - back;

    if (r < 0)
        r += length;

    for (int k = 0; k < n;)
    {
        const float* a = line + r;

        if (r == length - 1)
        {
            // The pair straddles the end of the ring.
            take (k, a[0] + (line[0] - a[0]) * fraction);
            ++k;
            r = 0;
            continue;
        }

        const int m = std::min (n - k, length - 1 - r);
        const float* b = a + 1;

        for (int j = 0; j < m; ++j)
            take (k + j, a[j] + (b[j] - a[j]) * fraction);

        k += m;
        r += m;
    }
}

/** Writes gain x in[k] from index on, and moves index past them. */
inline void fxWriteSpan (float* line, int length, int& index, const float* in, float gain, int n) noexcept
{
    for (int k = 0; k < n;)
    {
        const int m = std::min (n - k, length - index);
        float* w = line + index;
        const float* v = in + k;

        for (int j = 0; j < m; ++j)
            w[j] = v[j] * gain;

        k += m;
        index += m;

        if (index == length)
            index = 0;
    }
}

/**
    The largest of n values that are all 0 or more (or NaN), in a form the
    compiler vectorises: the bits of such floats order as integers. Where
    std::max would pass over a NaN this gives a NaN, which the chain's
    finiteness check then meets.
*/
inline float fxPeakOf (const float* x, int n) noexcept
{
    std::int32_t largest = 0;

    for (int k = 0; k < n; ++k)
    {
        std::int32_t bits;
        std::memcpy (&bits, x + k, sizeof (bits));
        largest = largest > bits ? largest : bits;
    }

    float peak;
    std::memcpy (&peak, &largest, sizeof (peak));
    return peak;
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

/**
    Per-sample values handed from one stage pass to the next over a slice:
    the stages run one after another over the whole slice, each reading and
    writing these where the single-sample form reads and writes FxSample.
*/
struct FxLanes
{
    float* reading = nullptr;     // gain reduction in dB
    float* delayDuck = nullptr;
    float* reverbDuck = nullptr;
    float wetPeak = 0.0f;         // running peak of the time-based wet signals
};

/** The stage's single-sample process on sample k, with its values carried through the lanes. */
template <typename Stage>
inline void fxProcessOne (Stage& stage, float* left, float* right, int k, FxSample& s, FxLanes& lanes) noexcept
{
    s.reading = lanes.reading[k];
    s.delayDuck = lanes.delayDuck[k];
    s.reverbDuck = lanes.reverbDuck[k];
    stage.process (left[k], right[k], s);
    lanes.reading[k] = s.reading;
    lanes.delayDuck[k] = s.delayDuck;
    lanes.reverbDuck[k] = s.reverbDuck;
}

/** The stage's single-sample process over a slice. */
template <typename Stage>
inline void fxProcessEach (Stage& stage, float* left, float* right, int n, FxLanes& lanes) noexcept
{
    FxSample s;
    s.wetPeak = lanes.wetPeak;

    for (int k = 0; k < n; ++k)
        fxProcessOne (stage, left, right, k, s, lanes);

    lanes.wetPeak = s.wetPeak;
}

/** The same while the stage's smoothers move: each sample advances them first and runs or rests by the level it reaches. */
template <typename Stage>
inline void fxProcessMoving (Stage& stage, float* left, float* right, int n, const FxBlock& block, FxLanes& lanes) noexcept
{
    FxSample s;
    s.wetPeak = lanes.wetPeak;

    for (int k = 0; k < n; ++k)
    {
        stage.advance();

        if (stage.isRunning (block))
            fxProcessOne (stage, left, right, k, s, lanes);
        else
            stage.rest();
    }

    lanes.wetPeak = s.wetPeak;
}

/**
    log2 of a positive normal float within about a float step of the result
    (error below 1.5e-7 times the larger of 1 and |log2 x|), in a form the
    compiler vectorises: the mantissa folded to [sqrt 0.5, sqrt 2) and the
    atanh series of the log.
*/
inline float fxLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto exponent = static_cast<std::int32_t> (bits - 0x3f3504f3u) >> 23;
    const std::uint32_t mantissaBits = bits - (static_cast<std::uint32_t> (exponent) << 23);
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = t * (2.8853900817779268f + t2 * (0.96179669392597560f + t2 * (0.57707801635558536f
                       + t2 * (0.41219858311113240f + t2 * 0.32059889797532520f))));
    return static_cast<float> (exponent) + series;
}

/** 2^x for |x| below 126, relative error below 2e-7, in a form the compiler vectorises. */
inline float fxExp2 (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding and taking it away rounds to an integer
    const float whole = (x + roundingShift) - roundingShift;
    const float f = x - whole; // [-0.5, 0.5]
    const float p = 1.0f + f * (0.69314718055994531f + f * (0.24022650695910071f + f * (0.055504108664821580f
                  + f * (0.0096181291076284772f + f * (0.0013333558146428443f + f * (0.00015403530393381609f
                  + f * 1.5252733804059841e-5f))))));

    std::uint32_t bits;
    std::memcpy (&bits, &p, sizeof (bits));
    bits += static_cast<std::uint32_t> (static_cast<std::int32_t> (whole)) << 23;
    float y;
    std::memcpy (&y, &bits, sizeof (y));
    return y;
}
