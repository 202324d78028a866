/*
 * Turns corner frequencies, bandwidths, slopes and gains into filter coefficients, and evaluates
 * the response of a finished biquad. Each biquad designer first forces its inputs into a usable
 * range, then works in double and hands six raw terms to store, which normalises them and narrows
 * to float last. The resonator pair shares one pole calculation, done in float, and differs only
 * in how the result is scaled and signed. The equaliser functions fix q or slope and forward to
 * the general designers.
 */
#include "engine/FilterDesign.h"

#include <algorithm>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr float piF = 3.14159265358979323846f;

    // Far beyond any control range, but keeps 10^(dB/40) and the coefficients
    // built from it finite in float.
    constexpr double gainLimitDb = 240.0;

    double designRate (double sampleRate) noexcept
    {
        // With at least 1000 Hz here, 0.45 * sr is never below 450, so the upper clamp bounds in
        // the designers stay above their lower ones.
        return (std::isfinite (sampleRate) && sampleRate > 1000.0) ? sampleRate : 1000.0;
    }

    // Upper bound tested first; a non-finite input reads as the lower bound.
    double clampInput (float value, double lower, double upper) noexcept
    {
        const double v = value;

        if (! std::isfinite (v))
            return lower;
        if (v > upper)
            return upper;
        if (v < lower)
            return lower;
        return v;
    }

    float clampInputF (float value, float lower, float upper) noexcept
    {
        if (! std::isfinite (value))
            return lower;
        if (value > upper)
            return upper;
        if (value < lower)
            return lower;
        return value;
    }

    // Returns the square root of the linear gain, hence 40 and not 20: the peak and shelf forms
    // reach A * A. For 6 dB, A is about 1.413 and the gain reached about 1.995.
    double amplitudeFactor (float gainDb) noexcept
    {
        const double dB = std::isfinite (gainDb) ? std::clamp (static_cast<double> (gainDb), -gainLimitDb, gainLimitDb) : 0.0;
        return std::pow (10.0, dB / 40.0);
    }

    double conditionQ (float q) noexcept
    {
        // The floor keeps alpha = sinW0 / (2 q) finite; it can reach 5 * sinW0 at most.
        return std::isfinite (q) ? std::max (static_cast<double> (q), 0.1) : 0.1;
    }

    // The shelf form needs a positive slope; anything else would divide by zero or
    // carry a NaN into the coefficients.
    double conditionSlope (float slope) noexcept
    {
        return (std::isfinite (slope) && slope > 0.0f) ? static_cast<double> (slope) : 1.0;
    }

    // Needs a non-zero a0. The designers pass a positive one: 1 plus a positive term, or for the
    // shelves a sum in which A + 1 outweighs (A - 1) * cosW0.
    void store (BiquadCoefficients& out, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        out.b0 = static_cast<float> (b0 / a0);
        out.b1 = static_cast<float> (b1 / a0);
        out.b2 = static_cast<float> (b2 / a0);
        out.a1 = static_cast<float> (a1 / a0);
        out.a2 = static_cast<float> (a2 / a0);
    }

    struct Angle
    {
        double cosW0;
        double sinW0;
    };

    Angle angleFor (double frequency, double rate) noexcept
    {
        // Callers clamp frequency to 0.45 of the rate, so w0 stays within 0.9 pi and sinW0, and
        // with it alpha, stays positive.
        const double w0 = 2.0 * pi * frequency / rate;
        return { std::cos (w0), std::sin (w0) };
    }

    double shelfAlpha (double sinW0, double A, double slope) noexcept
    {
        // A slope above 1 makes the first term negative, and a large gain can then pull the sum
        // below zero: slope 2 with A = 4 gives 4.25 * -0.5 + 2 = -0.125. The floor keeps the
        // square root real and alpha above zero.
        const double radicand = std::max ((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0, 0.01);
        return sinW0 / 2.0 * std::sqrt (radicand);
    }
}

void designHighPass (BiquadCoefficients& out, float frequency, float q, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double f = clampInput (frequency, 15.0, 0.45 * sr);
    const double qq = conditionQ (q);
    const auto [cosW0, sinW0] = angleFor (f, sr);

    const double alpha = sinW0 / (2.0 * qq);
    // The numerator b0, -2 b0, b0 sums to zero, so DC is blocked completely, while the gain at
    // half the sample rate is 1.
    const double b0 = (1.0 + cosW0) / 2.0;
    store (out, b0, -(1.0 + cosW0), b0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}

void designLowPass (BiquadCoefficients& out, float frequency, float q, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double f = clampInput (frequency, 20.0, 0.45 * sr);
    const double qq = conditionQ (q);
    const auto [cosW0, sinW0] = angleFor (f, sr);

    const double alpha = sinW0 / (2.0 * qq);
    // Mirror of the high-pass: the numerator sums to 2 (1 - cosW0), the same as the denominator,
    // so the gain at DC is 1.
    const double b0 = (1.0 - cosW0) / 2.0;
    store (out, b0, 1.0 - cosW0, b0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}

void designPeak (BiquadCoefficients& out, float frequency, float q, float gainDb, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double A = amplitudeFactor (gainDb);
    const double f = clampInput (frequency, 20.0, 0.45 * sr);
    const double qq = conditionQ (q);
    const auto [cosW0, sinW0] = angleFor (f, sr);

    const double alpha = sinW0 / (2.0 * qq);
    const double b1 = -2.0 * cosW0;
    // At 0 dB A is 1 and both halves are equal, so the section passes its input unchanged.
    // Negating the gain turns A into 1 / A and swaps the halves, which makes a cut the exact
    // inverse of the equal boost.
    store (out, 1.0 + alpha * A, b1, 1.0 - alpha * A, 1.0 + alpha / A, b1, 1.0 - alpha / A);
}

void designLowShelf (BiquadCoefficients& out, float frequency, float slope, float gainDb, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double A = amplitudeFactor (gainDb);
    const double f = clampInput (frequency, 20.0, 0.45 * sr);
    const auto [cosW0, sinW0] = angleFor (f, sr);

    const double alpha = shelfAlpha (sinW0, A, conditionSlope (slope));
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double ap = A + 1.0;
    const double am = A - 1.0;

    // At DC the two sums come to 4 A * A (1 - cosW0) and 4 (1 - cosW0), giving the full gain A *
    // A; at half the sample rate the gain is 1.
    store (out,
           A * (ap - am * cosW0 + k),
           2.0 * A * (am - ap * cosW0),
           A * (ap - am * cosW0 - k),
           ap + am * cosW0 + k,
           -2.0 * (am + ap * cosW0),
           ap + am * cosW0 - k);
}

void designHighShelf (BiquadCoefficients& out, float frequency, float slope, float gainDb, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double A = amplitudeFactor (gainDb);
    const double f = clampInput (frequency, 20.0, 0.45 * sr);
    const auto [cosW0, sinW0] = angleFor (f, sr);

    const double alpha = shelfAlpha (sinW0, A, conditionSlope (slope));
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double ap = A + 1.0;
    const double am = A - 1.0;

    // The low shelf with the signs of cosW0, b1 and a1 flipped, which swaps the two ends of the
    // spectrum: gain 1 at DC, A * A at half the sample rate.
    store (out,
           A * (ap + am * cosW0 + k),
           -2.0 * A * (am + ap * cosW0),
           A * (ap + am * cosW0 - k),
           ap - am * cosW0 + k,
           2.0 * (am - ap * cosW0),
           ap - am * cosW0 - k);
}

float biquadMagnitudeSquared (const BiquadCoefficients& c, float frequency, double sampleRate) noexcept
{
    const double sr = designRate (sampleRate);
    const double f = clampInput (frequency, 1.0, 0.49 * sr);
    const double s = std::sin (pi * f / sr);
    // phi is the squared sine of half the angular frequency. Working from it avoids the
    // cancellation that 1 - cos would suffer at low frequencies.
    const double phi = s * s;

    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    const double bSum = b0 + b1 + b2;
    const double aSum = 1.0 + a1 + a2;

    const double n = bSum * bSum - 4.0 * phi * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) + 16.0 * b0 * b2 * phi * phi;
    const double d = aSum * aSum - 4.0 * phi * (a1 + 4.0 * a2 + a1 * a2) + 16.0 * a2 * phi * phi;

    // Near a zero of the filter, rounding can leave n at or below 0. The floors keep the ratio
    // positive, so a later logarithm stays finite, and prevent division by zero.
    return static_cast<float> (std::max (n, 1e-12) / std::max (d, 1e-12));
}

namespace
{
    struct ResonatorPoles
    {
        float B;
        float rSquared;
    };

    ResonatorPoles resonatorPoles (float frequency, float bandwidth, double sampleRate) noexcept
    {
        const float sr = static_cast<float> (designRate (sampleRate));
        const float bw = clampInputF (bandwidth, 45.0f, 950.0f);
        const float f = clampInputF (frequency, 50.0f, 0.44f * sr);

        // Bandwidth sets the pole radius and frequency its angle. The 45 Hz minimum keeps r below
        // 1, so the resonator decays; 100 Hz at 48000 gives r of about 0.9935.
        const float r = std::exp (-piF * bw / sr);
        return { 2.0f * r * std::cos (2.0f * piF * f / sr), r * r };
    }
}

void designResonator (ResonatorCoefficients& out, float frequency, float bandwidth, double sampleRate) noexcept
{
    const auto [B, rSquared] = resonatorPoles (frequency, bandwidth, sampleRate);
    const float C = -rSquared;
    // Makes the gain at DC, A / (1 - B - C), equal to 1 wherever the resonance lies.
    out.A = 1.0f - B - C;
    out.B = B;
    out.C = C;
}

void designAntiResonator (ResonatorCoefficients& out, float frequency, float bandwidth, double sampleRate) noexcept
{
    const auto [B, rSquared] = resonatorPoles (frequency, bandwidth, sampleRate);
    const float C = -rSquared;

    // Low, narrow zeros would make the inverse gain explode; the floor caps it at 4000.
    const float a = std::max (1.0f - B - C, 0.00025f);
    // The resonator's inverse: its poles become zeros, so B and C change sign and act on past
    // inputs. A + B + C is 1 at DC unless the floor applies. At 50 Hz, 45 Hz wide and 48000, 1 - B
    // - C is only about 0.00005, so the DC gain drops to about 0.2.
    out.A = 1.0f / a;
    out.B = -B / a;
    out.C = rSquared / a;
}

float onePoleCoefficient (double frequency, double sampleRate) noexcept
{
    // The rate is floored like in the designers; a rate of 0 would give 0/0.
    const double sr = designRate (sampleRate);
    const double upper = 0.45 * sr;
    // Either infinity reads as the 0.5 Hz minimum here, not as the upper bound.
    double f = std::isfinite (frequency) ? frequency : 0.5;

    if (f > upper)
        f = upper;
    else if (f < 0.5)
        f = 0.5;

    // The clamps hold the result above 0 and below about 0.941, so a follower using it approaches
    // its target without overshoot. For 1000 Hz at 48000 it is about 0.123.
    return static_cast<float> (1.0 - std::exp (-2.0 * pi * f / sr));
}

void designEqualiserHighPass (BiquadCoefficients& out, float frequency, double sampleRate) noexcept
{
    // This q puts one section 3 dB down at the corner, so the cascaded pair is 6 dB down there.
    designHighPass (out, frequency, equaliserPassQ, sampleRate);
}

void designEqualiserLowShelf (BiquadCoefficients& out, float frequency, float gainDb, double sampleRate) noexcept
{
    designLowShelf (out, frequency, equaliserShelfSlope, gainDb, sampleRate);
}

void designEqualiserHighShelf (BiquadCoefficients& out, float frequency, float gainDb, double sampleRate) noexcept
{
    designHighShelf (out, frequency, equaliserShelfSlope, gainDb, sampleRate);
}

void designEqualiserLowPass (BiquadCoefficients& out, float frequency, double sampleRate) noexcept
{
    designLowPass (out, frequency, equaliserPassQ, sampleRate);
}

// Designs all five filters even at neutral settings; equaliserSectionsInUse decides separately
// which of them matter. Only the peak takes its q from the settings.
void designEqualiser (EqualiserCoefficients& out, const EqualiserSettings& s, double sampleRate) noexcept
{
    designEqualiserHighPass (out.highPass, s.highPassHz, sampleRate);
    designEqualiserLowShelf (out.lowShelf, s.lowShelfHz, s.lowShelfDb, sampleRate);
    designPeak (out.peak, s.peakHz, s.peakQ, s.peakDb, sampleRate);
    designEqualiserHighShelf (out.highShelf, s.highShelfHz, s.highShelfDb, sampleRate);
    designEqualiserLowPass (out.lowPass, s.lowPassHz, sampleRate);
}

EqualiserSections equaliserSectionsInUse (const EqualiserSettings& s) noexcept
{
    EqualiserSections used;
    // The comparisons are strict, so the default settings leave all five sections unused. A NaN
    // fails each test and also counts as unused.
    used.highPass = s.highPassHz > 22.0f;
    used.lowShelf = std::abs (s.lowShelfDb) > 0.05f;
    used.peak = std::abs (s.peakDb) > 0.05f;
    used.highShelf = std::abs (s.highShelfDb) > 0.05f;
    used.lowPass = s.lowPassHz < 19500.0f;
    return used;
}
