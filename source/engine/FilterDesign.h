#pragma once

// Stateless filter designers and small signal helpers shared by the voices,
// the speech machines, the track effects and the EQ graph. Every function
// depends only on its arguments: no state, no allocation, no locks, so the
// audio thread and the message thread may call them at the same time.
//
// The designers clamp their inputs instead of failing. A sample rate of zero,
// below 1000 Hz or not finite designs at 1000 Hz; a frequency, bandwidth or q
// that is not finite reads as its lower bound, a gain that is not finite as 0 dB.

#include <cmath>

/** Biquad coefficients divided by a0 (a0 is 1 and not stored). */
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

/**
    One biquad in transposed direct form II. Identity coefficients and cleared
    state pass the input unchanged. The states and arithmetic are double: at
    low corner frequencies the poles sit close to 1 and amplify the rounding of
    float states up to about 70 dB under the signal.
*/
struct BiquadSection
{
    BiquadCoefficients coefficients;
    double s1 = 0.0;
    double s2 = 0.0;

    void reset() noexcept
    {
        s1 = 0.0;
        s2 = 0.0;
    }

    float process (float xf) noexcept
    {
        return static_cast<float> (processDouble (xf));
    }

    // For sections in series: the value stays in double between them.
    double processDouble (double x) noexcept { return step (coefficients, x, s1, s2); }

    // One step with coefficients of either width (float ones widen exactly).
    template <typename Coefficients>
    static double step (const Coefficients& c, double x, double& s1, double& s2) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

/** BiquadCoefficients widened once, for a section that runs every sample (the same products as the float ones). */
struct WideBiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    WideBiquadCoefficients() = default;
    explicit WideBiquadCoefficients (const BiquadCoefficients& c) noexcept
        : b0 (c.b0), b1 (c.b1), b2 (c.b2), a1 (c.a1), a2 (c.a2) {}
};

/** Resonator: y = A x + B y[n-1] + C y[n-2]. Anti-resonator: y = A x + B x[n-1] + C x[n-2]. */
struct ResonatorCoefficients
{
    float A = 1.0f;
    float B = 0.0f;
    float C = 0.0f;
};

// Biquad designers (cookbook forms). Frequencies in Hz, gains in dB.
void designHighPass (BiquadCoefficients& out, float frequency, float q, double sampleRate) noexcept;
void designLowPass (BiquadCoefficients& out, float frequency, float q, double sampleRate) noexcept;
void designPeak (BiquadCoefficients& out, float frequency, float q, float gainDb, double sampleRate) noexcept;
void designLowShelf (BiquadCoefficients& out, float frequency, float slope, float gainDb, double sampleRate) noexcept;
void designHighShelf (BiquadCoefficients& out, float frequency, float slope, float gainDb, double sampleRate) noexcept;

/** Squared magnitude of a section at one frequency (1 = 0 dB). */
float biquadMagnitudeSquared (const BiquadCoefficients& c, float frequency, double sampleRate) noexcept;

// Formant resonator and anti-resonator of the cascade formant synthesiser.
void designResonator (ResonatorCoefficients& out, float frequency, float bandwidth, double sampleRate) noexcept;
void designAntiResonator (ResonatorCoefficients& out, float frequency, float bandwidth, double sampleRate) noexcept;

/** Coefficient c of a one-pole low-pass y += c (x - y) with corner frequency f. */
float onePoleCoefficient (double frequency, double sampleRate) noexcept;

// The fixed equaliser shape used by the voice EQ, the post-effects EQ and the
// EQ graph: two high-pass sections, low shelf, peak, high shelf, two low-pass
// sections. Designing through these keeps the three from drifting apart.

constexpr float equaliserPassQ = 0.7071f;
constexpr float equaliserShelfSlope = 0.85f;

struct EqualiserSettings
{
    float highPassHz = 20.0f;
    float lowShelfHz = 160.0f;
    float lowShelfDb = 0.0f;
    float peakHz = 1200.0f;
    float peakQ = 1.1f;
    float peakDb = 0.0f;
    float highShelfHz = 2800.0f;
    float highShelfDb = 0.0f;
    float lowPassHz = 20000.0f;
};

/** The five distinct designs; highPass and lowPass each run as two cascaded sections. */
struct EqualiserCoefficients
{
    BiquadCoefficients highPass;
    BiquadCoefficients lowShelf;
    BiquadCoefficients peak;
    BiquadCoefficients highShelf;
    BiquadCoefficients lowPass;
};

/** Which sections change the sound; the others are skipped, as at their neutral settings they pass it unchanged. */
struct EqualiserSections
{
    bool highPass = false;
    bool lowShelf = false;
    bool peak = false;
    bool highShelf = false;
    bool lowPass = false;

    bool any() const noexcept { return highPass || lowShelf || peak || highShelf || lowPass; }
};

/** High-pass above 22 Hz, a shelf or peak gain beyond 0.05 dB, low-pass below 19.5 kHz. */
EqualiserSections equaliserSectionsInUse (const EqualiserSettings& settings) noexcept;

void designEqualiserHighPass (BiquadCoefficients& out, float frequency, double sampleRate) noexcept;
void designEqualiserLowShelf (BiquadCoefficients& out, float frequency, float gainDb, double sampleRate) noexcept;
void designEqualiserHighShelf (BiquadCoefficients& out, float frequency, float gainDb, double sampleRate) noexcept;
void designEqualiserLowPass (BiquadCoefficients& out, float frequency, double sampleRate) noexcept;
void designEqualiser (EqualiserCoefficients& out, const EqualiserSettings& settings, double sampleRate) noexcept;

// Scalar helpers, cheap enough for per-sample use.

constexpr int curveTablePoints = 51;

/** Linear interpolation in a 51-point table; 0 outside [0, 50). */
inline float sampleCurve (const float (&table)[curveTablePoints], double position) noexcept
{
    if (! (position >= 0.0 && position < 50.0))
        return 0.0f;

    const int i = static_cast<int> (position);
    const float t = static_cast<float> (position - i);
    return table[i] + (table[i + 1] - table[i]) * t;
}

/**
    std::round without the library call (which targets without a rounding
    instruction cannot inline): the same result for every float, the sign of
    zero included.
*/
inline float roundHalfAway (float value) noexcept
{
    // Beyond 2^23 every float is whole; infinities and NaN come back as they are.
    if (! (std::abs (value) < 8388608.0f))
        return value;

    const auto whole = static_cast<float> (static_cast<int> (value)); // toward zero
    const float fraction = value - whole;                                // exact
    const float rounded = fraction >= 0.5f ? whole + 1.0f : (fraction <= -0.5f ? whole - 1.0f : whole);
    return std::copysign (rounded, value);
}

/** value rounded to the nearest multiple of 1/steps, halves away from zero. */
inline float quantise (float value, float steps) noexcept
{
    // Without a usable step count there is nothing to round to (and 0/0 would follow).
    if (! (steps > 0.0f) || ! std::isfinite (steps))
        return value;

    return roundHalfAway (value * steps) / steps;
}

/** value - floor(value), kept inside [0, 1) for phase wraps. */
inline double fractionalPart (double value) noexcept
{
    // A tiny negative value rounds to exactly 1, and a wrapped phase must stay
    // below 1; a NaN phase restarts at 0.
    const double f = value - std::floor (value);
    return f < 1.0 ? f : 0.0;
}

/** Smooth 0..1 ramp (3 - 2t) t^2 with t clamped to 0..1. */
inline float smoothStep (float value) noexcept
{
    const float t = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    return (3.0f - 2.0f * t) * t * t;
}
