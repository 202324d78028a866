/*
 * Checks the filter maths against references computed separately in double or wider precision:
 * biquad designers and their magnitude function, the running section, the resonator pair, the
 * small scalar helpers and the equaliser built from them. A designer turns frequency, q, gain and
 * sample rate into coefficients, which the tests then measure or run on a signal. Out-of-range
 * inputs are expected to act like the nearest allowed ones or a fixed fallback, and unusable
 * numbers must not reach the coefficients. The last tests count heap and mutex calls, first across
 * the designers and then to prove the counter itself.
 */
#include "engine/FilterDesign.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const float infF = std::numeric_limits<float>::infinity();
    const double nanD = std::numeric_limits<double>::quiet_NaN();
    const double infD = std::numeric_limits<double>::infinity();

    // |H(e^jw)|^2 straight from the transfer function, independent of the
    // closed form the engine uses.
    std::pair<double, double> referenceParts (const BiquadCoefficients& c, double f, double sr)
    {
        // A delay of one sample at frequency f is a turn by -2 pi f / sr on the unit circle, so
        // the transfer function can be evaluated directly. The leading denominator coefficient is
        // taken as 1, which is why no a0 appears.
        const auto z1 = std::polar (1.0, -2.0 * pi * f / sr);
        const auto z2 = z1 * z1;
        const auto num = static_cast<double> (c.b0) + static_cast<double> (c.b1) * z1 + static_cast<double> (c.b2) * z2;
        const auto den = 1.0 + static_cast<double> (c.a1) * z1 + static_cast<double> (c.a2) * z2;
        // std::norm is the squared magnitude, not the magnitude. The two parts are returned apart
        // so that the caller can tell when either is too close to zero to compare.
        return { std::norm (num), std::norm (den) };
    }

    // Takes a squared magnitude, hence the factor 10 and not 20: 4.0 gives about 6.02 dB. Zero
    // gives minus infinity.
    double dB (double magnitudeSquared) { return 10.0 * std::log10 (magnitudeSquared); }

    // Gain of a warped second order Butterworth low-pass at f (a high-pass at
    // fc / f mirrors it by swapping the arguments).
    double butterworthDb (double f, double fc, double sr)
    {
        // The tangents account for the frequency warping of a digital filter. At f = fc the ratio
        // is 1 and the result -3.01 dB; for 10 kHz against a 1 kHz corner at 48 kHz the ratio is
        // about 11.7 and the result about -42.7 dB.
        const double ratio = std::tan (pi * f / sr) / std::tan (pi * fc / sr);
        return -10.0 * std::log10 (1.0 + std::pow (ratio, 4.0));
    }

    double responseDb (const BiquadCoefficients& c, float f, double sr)
    {
        return dB (biquadMagnitudeSquared (c, f, sr));
    }

    // EXPECT_FLOAT_EQ allows a difference of four units in the last place, so the two designs may
    // round differently but not differ in substance.
    void expectSameCoefficients (const BiquadCoefficients& a, const BiquadCoefficients& b, const std::string& label)
    {
        EXPECT_FLOAT_EQ (a.b0, b.b0) << label;
        EXPECT_FLOAT_EQ (a.b1, b.b1) << label;
        EXPECT_FLOAT_EQ (a.b2, b.b2) << label;
        EXPECT_FLOAT_EQ (a.a1, b.a1) << label;
        EXPECT_FLOAT_EQ (a.a2, b.a2) << label;
    }

    bool allFinite (const BiquadCoefficients& c)
    {
        return std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1) && std::isfinite (c.a2);
    }

    bool allFinite (const ResonatorCoefficients& c)
    {
        return std::isfinite (c.A) && std::isfinite (c.B) && std::isfinite (c.C);
    }

    // The sample rate is left as an argument, so one grid of designs can be run at several rates.
    struct Design
    {
        std::string label;
        std::function<void (BiquadCoefficients&, double)> run;
    };

    // Builds 160 designs: for each of five frequencies, four q values with six filters each and
    // four gains with two shelves each.
    std::vector<Design> designGrid()
    {
        std::vector<Design> designs;

        for (float f : { 20.0f, 110.0f, 1000.0f, 5000.0f, 15000.0f })
        {
            for (float q : { 0.3f, 0.7071f, 2.0f, 8.0f })
            {
                const auto tag = std::to_string (f) + " Hz q " + std::to_string (q);
                // Captured by value, because the loop variables are gone by the time the stored
                // function runs.
                designs.push_back ({ "HP " + tag, [=] (BiquadCoefficients& c, double sr) { designHighPass (c, f, q, sr); } });
                designs.push_back ({ "LP " + tag, [=] (BiquadCoefficients& c, double sr) { designLowPass (c, f, q, sr); } });

                for (float g : { -24.0f, -6.0f, 6.0f, 18.0f })
                    designs.push_back ({ "peak " + tag + " " + std::to_string (g) + " dB",
                                         [=] (BiquadCoefficients& c, double sr) { designPeak (c, f, q, g, sr); } });
            }

            for (float g : { -24.0f, -6.0f, 6.0f, 18.0f })
            {
                const auto tag = std::to_string (f) + " Hz " + std::to_string (g) + " dB";
                designs.push_back ({ "low shelf " + tag, [=] (BiquadCoefficients& c, double sr) { designLowShelf (c, f, 0.85f, g, sr); } });
                designs.push_back ({ "high shelf " + tag, [=] (BiquadCoefficients& c, double sr) { designHighShelf (c, f, 0.85f, g, sr); } });
            }
        }

        return designs;
    }
}

//==============================================================================
TEST (FilterDesign, MagnitudeMatchesTransferFunction)
{
    const auto designs = designGrid();

    for (double sr : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        // At 22050 Hz the 15 kHz designs are above 0.45 of the rate and get clamped. That does no
        // harm here, since the check compares a magnitude with the coefficients that came out and
        // not with the frequency asked for.
        for (const auto& d : designs)
        {
            BiquadCoefficients c;
            d.run (c, sr);
            ASSERT_TRUE (allFinite (c)) << d.label;

            for (int i = 0; i < 64; ++i)
            {
                // Spaced evenly on a logarithmic scale: at 48 kHz each step multiplies the
                // frequency by about 1.17, so low corners get as much attention as high ones.
                const double f = std::pow (0.49 * sr, i / 63.0); // 1 Hz .. 0.49 sr
                // The numerator can be tiny without anything being wrong. A high-pass with a low
                // corner, measured at 1 Hz and 48 kHz, has one near 3e-16, so its decibel value
                // would show the floor and not the filter.
                const auto [num, den] = referenceParts (c, f, sr);
                const double measured = biquadMagnitudeSquared (c, static_cast<float> (f), sr);

                // Numerator and denominator are floored at 1e-12; compare where the floor stays out.
                if (num > 1e-10 && den > 1e-10)
                    ASSERT_NEAR (dB (measured), dB (num / den), 1e-4) << d.label << " at " << f << " Hz, sr " << sr;
                else
                    ASSERT_TRUE (std::isfinite (measured) && measured >= 0.0f) << d.label << " at " << f << " Hz, sr " << sr;
            }
        }
    }
}

TEST (FilterDesign, ResponseLandmarks)
{
    const double sr = 48000.0;
    BiquadCoefficients c;

    struct Landmark
    {
        const char* label;
        std::function<void (BiquadCoefficients&)> design;
        float frequency;
        double expectedDb;
        double tolerance;
    };

    // The expected values follow from the shapes. At its corner a pass filter has gain q, so
    // 0.7071 gives -3.01 dB and 2 gives +6.02 dB. A shelf is at half its gain in dB there, 3 of 6
    // or -4.5 of -9. The high-pass row swaps the arguments of butterworthDb: 1000 over 100 gives a
    // ratio near 10 and about -40 dB. 23520 Hz is 0.49 * 48000, the highest frequency the
    // magnitude function measures.
    const Landmark landmarks[] = {
        // Cookbook pass filters meet |H| = q at the corner.
        { "LP q 0.7071 at corner", [&] (auto& o) { designLowPass (o, 1000.0f, 0.7071f, sr); }, 1000.0f, 20.0 * std::log10 (0.7071), 1e-3 },
        { "LP passes DC", [&] (auto& o) { designLowPass (o, 1000.0f, 0.7071f, sr); }, 1.0f, 0.0, 1e-4 },
        // Second order Butterworth after frequency warping: 1 / (1 + (tan(pi f/sr) / tan(pi fc/sr))^4).
        { "LP stops high", [&] (auto& o) { designLowPass (o, 1000.0f, 0.7071f, sr); }, 10000.0f, butterworthDb (10000.0, 1000.0, sr), 0.01 },
        { "HP q 2 at corner", [&] (auto& o) { designHighPass (o, 1000.0f, 2.0f, sr); }, 1000.0f, 20.0 * std::log10 (2.0), 1e-3 },
        { "HP passes high", [&] (auto& o) { designHighPass (o, 1000.0f, 0.7071f, sr); }, 20000.0f, 0.0, 1e-3 },
        { "HP stops low", [&] (auto& o) { designHighPass (o, 1000.0f, 0.7071f, sr); }, 100.0f, butterworthDb (1000.0, 100.0, sr), 0.01 },
        { "peak at centre", [&] (auto& o) { designPeak (o, 2000.0f, 1.4f, 9.0f, sr); }, 2000.0f, 9.0, 1e-3 },
        { "peak leaves DC", [&] (auto& o) { designPeak (o, 2000.0f, 1.4f, 9.0f, sr); }, 1.0f, 0.0, 1e-3 },
        { "cut at centre", [&] (auto& o) { designPeak (o, 500.0f, 4.0f, -12.0f, sr); }, 500.0f, -12.0, 1e-3 },
        { "low shelf at DC", [&] (auto& o) { designLowShelf (o, 300.0f, 0.85f, 6.0f, sr); }, 1.0f, 6.0, 1e-3 },
        { "low shelf midpoint", [&] (auto& o) { designLowShelf (o, 300.0f, 0.85f, 6.0f, sr); }, 300.0f, 3.0, 1e-3 },
        { "low shelf 50 Hz", [&] (auto& o) { designLowShelf (o, 300.0f, 0.85f, 6.0f, sr); }, 50.0f, 5.96, 0.005 },
        { "low shelf 1 kHz", [&] (auto& o) { designLowShelf (o, 300.0f, 0.85f, 6.0f, sr); }, 1000.0f, 0.148, 0.002 },
        { "high shelf at DC", [&] (auto& o) { designHighShelf (o, 4000.0f, 0.85f, -9.0f, sr); }, 1.0f, 0.0, 1e-3 },
        { "high shelf midpoint", [&] (auto& o) { designHighShelf (o, 4000.0f, 0.85f, -9.0f, sr); }, 4000.0f, -4.5, 1e-3 },
        { "high shelf top", [&] (auto& o) { designHighShelf (o, 4000.0f, 0.85f, -9.0f, sr); }, 23520.0f, -9.0, 0.05 },
    };

    for (const auto& l : landmarks)
    {
        // The same coefficient object is reused, so a designer has to overwrite all of it; a
        // leftover from the row before would shift the response.
        l.design (c);
        EXPECT_NEAR (responseDb (c, l.frequency, sr), l.expectedDb, l.tolerance) << l.label;
    }
}

TEST (FilterDesign, OppositeGainsCancel)
{
    const double sr = 48000.0;

    using Designer = std::function<void (BiquadCoefficients&, float gain)>;

    // A filter with its frequency and q fixed and its gain left open, so that the same shape can
    // be built once boosting and once cutting.
    struct Shape
    {
        const char* label;
        Designer design;
        double toleranceDb;
    };

    // Float coefficients put low poles slightly off; near DC that costs up to
    // about 0.02 dB, so low designs get a looser bound.
    const Shape shapes[] = {
        { "low shelf 300", [&] (auto& c, float g) { designLowShelf (c, 300.0f, 0.85f, g, sr); }, 1e-3 },
        { "low shelf 600", [&] (auto& c, float g) { designLowShelf (c, 600.0f, 0.85f, g, sr); }, 1e-3 },
        { "high shelf 2800", [&] (auto& c, float g) { designHighShelf (c, 2800.0f, 0.85f, g, sr); }, 1e-3 },
        { "high shelf 11000", [&] (auto& c, float g) { designHighShelf (c, 11000.0f, 0.85f, g, sr); }, 1e-3 },
        { "peak 1200 q 1.1", [&] (auto& c, float g) { designPeak (c, 1200.0f, 1.1f, g, sr); }, 1e-3 },
        { "peak 3000 q 6", [&] (auto& c, float g) { designPeak (c, 3000.0f, 6.0f, g, sr); }, 1e-3 },
        { "low shelf 50", [&] (auto& c, float g) { designLowShelf (c, 50.0f, 0.85f, g, sr); }, 0.03 },
        { "low shelf 160", [&] (auto& c, float g) { designLowShelf (c, 160.0f, 0.85f, g, sr); }, 0.03 },
        { "peak 200 q 6", [&] (auto& c, float g) { designPeak (c, 200.0f, 6.0f, g, sr); }, 0.03 },
    };

    for (const auto& shape : shapes)
    {
        for (float g : { 0.5f, 3.0f, 6.0f, 12.0f, 18.0f })
        {
            BiquadCoefficients up, down;
            // A boost and a cut of the same size should be exact inverses: their squared
            // magnitudes multiply to 1, which is 0 dB at every frequency.
            shape.design (up, g);
            shape.design (down, -g);

            for (int i = 0; i <= 80; ++i)
            {
                // Runs from 20 Hz to 20 kHz in equal ratios; the middle step, i = 40, is about 632
                // Hz.
                const auto f = static_cast<float> (20.0 * std::pow (1000.0, i / 80.0));
                const double product = static_cast<double> (biquadMagnitudeSquared (up, f, sr))
                                     * static_cast<double> (biquadMagnitudeSquared (down, f, sr));
                ASSERT_NEAR (dB (product), 0.0, shape.toleranceDb) << shape.label << " +-" << g << " dB at " << f << " Hz";
            }
        }
    }
}

TEST (FilterDesign, ZeroGainIsTransparent)
{
    BiquadCoefficients peak, low, high;
    designPeak (peak, 1200.0f, 1.1f, 0.0f, 48000.0);
    designLowShelf (low, 160.0f, 0.85f, 0.0f, 48000.0);
    designHighShelf (high, 2800.0f, 0.85f, 0.0f, 48000.0);

    EXPECT_FLOAT_EQ (peak.b0, 1.0f);
    // With no gain the peak's numerator and denominator are the same polynomial and cancel. The
    // comparison is exact, so both sides must come from the same rounding.
    EXPECT_EQ (peak.b1, peak.a1);
    EXPECT_EQ (peak.b2, peak.a2);

    // The shelves are held to their response alone, with a small tolerance, and not to equal
    // coefficients.
    for (const auto* c : { &peak, &low, &high })
        for (float f : { 1.0f, 20.0f, 160.0f, 1200.0f, 2800.0f, 12000.0f, 23000.0f })
            EXPECT_NEAR (biquadMagnitudeSquared (*c, f, 48000.0), 1.0f, 1e-5f) << f;
}

TEST (FilterDesign, InputsClampAsDesignedEquivalents)
{
    struct Pair
    {
        const char* label;
        std::function<void (BiquadCoefficients&)> given;
        std::function<void (BiquadCoefficients&)> equivalent;
    };

    // Each row gives a raw input and the input it must act like. At 48 kHz the ceiling is 0.45 *
    // 48000 = 21600 Hz; the floor is 15 Hz for the high-pass and 20 Hz for the low-pass and low
    // shelf. A rate of 0, below 1000, or not finite becomes 1000, so 1000 Hz at rate 0 turns into
    // 450 Hz at rate 1000. Infinity does not go to the ceiling: an infinite frequency lands on the
    // floor and an infinite gain on 0 dB, as NaN does.
    const Pair pairs[] = {
        { "HP below 15 Hz", [] (auto& c) { designHighPass (c, 10.0f, 0.7071f, 48000.0); }, [] (auto& c) { designHighPass (c, 15.0f, 0.7071f, 48000.0); } },
        { "HP above 0.45 sr", [] (auto& c) { designHighPass (c, 30000.0f, 0.7071f, 48000.0); }, [] (auto& c) { designHighPass (c, 21600.0f, 0.7071f, 48000.0); } },
        { "LP above 0.45 sr", [] (auto& c) { designLowPass (c, 30000.0f, 0.7071f, 48000.0); }, [] (auto& c) { designLowPass (c, 21600.0f, 0.7071f, 48000.0); } },
        { "LP below 20 Hz", [] (auto& c) { designLowPass (c, 5.0f, 0.7071f, 48000.0); }, [] (auto& c) { designLowPass (c, 20.0f, 0.7071f, 48000.0); } },
        { "LP at rate 0", [] (auto& c) { designLowPass (c, 1000.0f, 0.7071f, 0.0); }, [] (auto& c) { designLowPass (c, 450.0f, 0.7071f, 1000.0); } },
        { "LP at negative rate", [] (auto& c) { designLowPass (c, 1000.0f, 0.7071f, -44100.0); }, [] (auto& c) { designLowPass (c, 450.0f, 0.7071f, 1000.0); } },
        { "LP at rate 500", [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, 500.0); }, [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, 1000.0); } },
        { "LP at NaN rate", [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, nanD); }, [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, 1000.0); } },
        { "LP at infinite rate", [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, infD); }, [] (auto& c) { designLowPass (c, 300.0f, 0.7071f, 1000.0); } },
        { "LP q below 0.1", [] (auto& c) { designLowPass (c, 1000.0f, 0.01f, 48000.0); }, [] (auto& c) { designLowPass (c, 1000.0f, 0.1f, 48000.0); } },
        { "HP NaN frequency", [] (auto& c) { designHighPass (c, nanF, 0.7071f, 48000.0); }, [] (auto& c) { designHighPass (c, 15.0f, 0.7071f, 48000.0); } },
        { "HP infinite frequency", [] (auto& c) { designHighPass (c, infF, 0.7071f, 48000.0); }, [] (auto& c) { designHighPass (c, 15.0f, 0.7071f, 48000.0); } },
        { "HP NaN q", [] (auto& c) { designHighPass (c, 100.0f, nanF, 48000.0); }, [] (auto& c) { designHighPass (c, 100.0f, 0.1f, 48000.0); } },
        { "peak at rate 0", [] (auto& c) { designPeak (c, 3000.0f, 2.0f, 6.0f, 0.0); }, [] (auto& c) { designPeak (c, 450.0f, 2.0f, 6.0f, 1000.0); } },
        { "peak NaN gain", [] (auto& c) { designPeak (c, 1000.0f, 2.0f, nanF, 48000.0); }, [] (auto& c) { designPeak (c, 1000.0f, 2.0f, 0.0f, 48000.0); } },
        { "peak infinite gain", [] (auto& c) { designPeak (c, 1000.0f, 2.0f, -infF, 48000.0); }, [] (auto& c) { designPeak (c, 1000.0f, 2.0f, 0.0f, 48000.0); } },
        { "peak negative q", [] (auto& c) { designPeak (c, 1000.0f, -3.0f, 6.0f, 48000.0); }, [] (auto& c) { designPeak (c, 1000.0f, 0.1f, 6.0f, 48000.0); } },
        { "low shelf below 20 Hz", [] (auto& c) { designLowShelf (c, 1.0f, 0.85f, 6.0f, 48000.0); }, [] (auto& c) { designLowShelf (c, 20.0f, 0.85f, 6.0f, 48000.0); } },
        { "high shelf at rate 0", [] (auto& c) { designHighShelf (c, 2800.0f, 0.85f, 6.0f, 0.0); }, [] (auto& c) { designHighShelf (c, 450.0f, 0.85f, 6.0f, 1000.0); } },
        { "high shelf NaN frequency", [] (auto& c) { designHighShelf (c, nanF, 0.85f, 6.0f, 48000.0); }, [] (auto& c) { designHighShelf (c, 20.0f, 0.85f, 6.0f, 48000.0); } },
        { "high shelf NaN gain", [] (auto& c) { designHighShelf (c, 2800.0f, 0.85f, nanF, 48000.0); }, [] (auto& c) { designHighShelf (c, 2800.0f, 0.85f, 0.0f, 48000.0); } },
    };

    for (const auto& p : pairs)
    {
        BiquadCoefficients a, b;
        p.given (a);
        p.equivalent (b);
        expectSameCoefficients (a, b, p.label);
    }

    // The clamped corners sit where the bounds say: |H| = q there.
    const double cornerDb = 20.0 * std::log10 (0.7071);
    // Equal coefficients would also come out if both designs shared one mistake, so the response
    // is measured at the clamped corner as well.
    BiquadCoefficients corner;
    designHighPass (corner, 10.0f, 0.7071f, 48000.0);
    EXPECT_NEAR (responseDb (corner, 15.0f, 48000.0), cornerDb, 1e-3);
    designLowPass (corner, 30000.0f, 0.7071f, 48000.0);
    EXPECT_NEAR (responseDb (corner, 21600.0f, 48000.0), cornerDb, 1e-3);
    designLowPass (corner, 5.0f, 0.7071f, 48000.0);
    EXPECT_NEAR (responseDb (corner, 20.0f, 48000.0), cornerDb, 1e-3);
    designLowPass (corner, 1000.0f, 0.7071f, 0.0);
    EXPECT_NEAR (responseDb (corner, 450.0f, 1000.0), cornerDb, 1e-3);

    // The magnitude clamps its frequency the same way: 1 Hz floor, 0.49 sr ceiling.
    BiquadCoefficients lp;
    designLowPass (lp, 5000.0f, 0.7071f, 48000.0);
    // Here the ceiling is 0.49 of the rate, 23520 Hz, and not the 0.45 the designers use, so the
    // response can be read above the highest possible corner.
    EXPECT_EQ (biquadMagnitudeSquared (lp, 30000.0f, 48000.0), biquadMagnitudeSquared (lp, 23520.0f, 48000.0));
    EXPECT_EQ (biquadMagnitudeSquared (lp, -5.0f, 48000.0), biquadMagnitudeSquared (lp, 1.0f, 48000.0));
    EXPECT_EQ (biquadMagnitudeSquared (lp, nanF, 48000.0), biquadMagnitudeSquared (lp, 1.0f, 48000.0));
    // 400 Hz lies under 0.49 * 1000 = 490, so the fallback rate is tested without the frequency
    // clamp joining in.
    EXPECT_EQ (biquadMagnitudeSquared (lp, 400.0f, 0.0), biquadMagnitudeSquared (lp, 400.0f, 1000.0));
}

TEST (FilterDesign, IdentityHasUnitMagnitude)
{
    // Default coefficients must pass the signal unchanged. 0 Hz and 40 kHz lie outside the
    // measurable range and get clamped, which must not disturb the exact 1.
    const BiquadCoefficients identity {};

    for (float f : { 0.0f, 1.0f, 50.0f, 1000.0f, 10000.0f, 23520.0f, 40000.0f })
        EXPECT_EQ (biquadMagnitudeSquared (identity, f, 48000.0), 1.0f) << f;
}

// Whatever reaches a designer, no NaN or infinity reaches the coefficients.
TEST (FilterDesign, HostileInputsGiveFiniteCoefficients)
{
    // 1e-40f is smaller than the smallest normal float, and the two limits overflow as soon as
    // they are multiplied by much more than 1.
    const float values[] = { nanF, infF, -infF, 0.0f, -1.0f, 1e-40f, 0.5f, 1000.0f, 1e30f, -1e30f,
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };
    const double rates[] = { nanD, infD, -infD, 0.0, -1.0, 1.0, 44100.0, 1e12 };

    // Tries 8 rates with 12 values in each of three places, 13824 combinations. The pass filters
    // and resonators take no gain, so they see the same inputs again for each g.
    for (double sr : rates)
        for (float f : values)
            for (float x : values)
                for (float g : values)
                {
                    BiquadCoefficients c;
                    ResonatorCoefficients r;
                    // x serves as q here and as the bandwidth in the resonator calls further down.
                    designHighPass (c, f, x, sr);
                    ASSERT_TRUE (allFinite (c)) << "HP " << f << " " << x << " " << sr;
                    designLowPass (c, f, x, sr);
                    ASSERT_TRUE (allFinite (c)) << "LP " << f << " " << x << " " << sr;
                    designPeak (c, f, x, g, sr);
                    ASSERT_TRUE (allFinite (c)) << "peak " << f << " " << x << " " << g << " " << sr;
                    designLowShelf (c, f, x, g, sr);
                    ASSERT_TRUE (allFinite (c)) << "low shelf " << f << " " << x << " " << g << " " << sr;
                    designHighShelf (c, f, x, g, sr);
                    ASSERT_TRUE (allFinite (c)) << "high shelf " << f << " " << x << " " << g << " " << sr;
                    designResonator (r, f, x, sr);
                    ASSERT_TRUE (allFinite (r)) << "resonator " << f << " " << x << " " << sr;
                    designAntiResonator (r, f, x, sr);
                    ASSERT_TRUE (allFinite (r)) << "anti-resonator " << f << " " << x << " " << sr;
                    ASSERT_TRUE (std::isfinite (onePoleCoefficient (f, sr))) << f << " " << sr;
                }
}

//==============================================================================
TEST (BiquadSection, RunsTransposedDirectFormTwo)
{
    // The seed is fixed, so the same noise comes back on each run and a failing index can be
    // looked up again.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // A section that has had no design yet must hand its input through bit for bit.
    BiquadSection identity;
    for (int i = 0; i < 256; ++i)
    {
        const float x = noise (random);
        ASSERT_EQ (identity.process (x), x);
    }

    // Against a direct-form-I reference in double: same transfer function.
    BiquadSection section;
    designPeak (section.coefficients, 900.0f, 3.0f, 10.0f, 48000.0);
    // A reference, not a copy, so the check after reset also sees whether the coefficients were
    // touched.
    const auto& c = section.coefficients;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (int i = 0; i < 4096; ++i)
    {
        const float x = noise (random);
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The older values move first; the other way round, x2 and y2 would receive the newest
        // sample.
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        ASSERT_NEAR (section.process (x), y, 1e-4) << i;
    }

    // Clears the memory but keeps the design: with empty states an impulse of 1 comes out as b0.
    section.reset();
    EXPECT_EQ (section.s1, 0.0f);
    EXPECT_EQ (section.s2, 0.0f);
    EXPECT_FLOAT_EQ (section.process (1.0f), c.b0);
}

// A low corner puts the poles next to 1, where the rounding of the states is
// amplified by tens of dB: the voice and post EQ high-pass at 30 Hz and at
// 90 Hz, two sections each, must stay near an exact run of the same
// coefficients (float states left an error about 70 dB under the signal).
TEST (BiquadSection, LowCornerHighPassKeepsItsRoundingFarUnderTheSignal)
{
    for (const float corner : { 30.0f, 90.0f, 200.0f })
    {
        BiquadCoefficients c;
        designEqualiserHighPass (c, corner, 48000.0);
        BiquadSection first, second;
        // Both sections share one design and run in series, so the rounding error of the first
        // also passes through the second.
        first.coefficients = second.coefficients = c;

        // One pair of states for each of the two sections, in long double, which is at least as
        // precise as double.
        long double s[2][2] = {};
        // The same recurrence as the section under test, so the difference between the two is
        // rounding alone. The first state is updated from the old value of the second, so these
        // lines must keep their order.
        const auto exact = [&c] (long double x, long double* state)
        {
            const long double y = c.b0 * x + state[0];
            state[0] = c.b1 * x - c.a1 * y + state[1];
            state[1] = c.b2 * x - c.a2 * y;
            return y;
        };

        double errorSquares = 0.0, signalSquares = 0.0;

        for (int i = 0; i < 96000; ++i)
        {
            // A low vowel-like mix: 110 Hz and its harmonics.
            const double t = i / 48000.0;
            const auto x = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 110.0 * t)
                                               + 0.25 * std::sin (2.0 * 3.14159265358979 * 330.0 * t)
                                               + 0.1 * std::sin (2.0 * 3.14159265358979 * 1210.0 * t));
            const float y = second.process (first.process (x));
            const long double reference = exact (exact (x, s[0]), s[1]);

            // Skips the first of the two seconds, so the start-up transient of the low corner is
            // left out of the ratio.
            if (i >= 48000)
            {
                errorSquares += static_cast<double> ((y - reference) * (y - reference));
                signalSquares += static_cast<double> (reference * reference);
            }
        }

        // The tiny constant keeps the logarithm finite if the error is exactly zero. The bound of
        // -130 dB means an error power under 1e-13 of the signal's.
        const double errorDb = 10.0 * std::log10 (errorSquares / signalSquares + 1e-300);
        EXPECT_LT (errorDb, -130.0) << corner << " Hz";
    }
}

//==============================================================================
TEST (Resonator, UnitGainAtDcAndPeakAtCentre)
{
    struct Case
    {
        float f, bw;
        double sr;
        float peakTolerance;
    };

    // A wide bandwidth pulls the highest point of the response slightly away from the requested
    // centre, so each case has its own tolerance in Hz.
    const Case cases[] = { { 1000.0f, 100.0f, 48000.0, 5.0f }, { 2500.0f, 200.0f, 44100.0, 10.0f },
                           { 300.0f, 60.0f, 48000.0, 10.0f }, { 3500.0f, 250.0f, 96000.0, 20.0f } };

    for (const auto& k : cases)
    {
        ResonatorCoefficients r;
        designResonator (r, k.f, k.bw, k.sr);
        // At 0 Hz the delays drop out and the gain is A / (1 - B - C). B and C are added in the
        // recurrence, the opposite sign to a1 and a2 of a biquad.
        EXPECT_NEAR (r.A / (1.0 - r.B - r.C), 1.0, 1e-6) << k.f;

        double bestF = 0, best = 0;
        // Searches in 1 Hz steps, so the peak it finds can be up to a step away from the true one.
        for (double f = 1; f < 0.45 * k.sr; f += 1.0)
        {
            const auto z1 = std::polar (1.0, -2.0 * pi * f / k.sr);
            const double m = std::abs (static_cast<double> (r.A) / (1.0 - static_cast<double> (r.B) * z1 - static_cast<double> (r.C) * z1 * z1));
            if (m > best)
            {
                best = m;
                bestF = f;
            }
        }
        EXPECT_NEAR (bestF, k.f, k.peakTolerance) << "peak of " << k.f << " Hz";
    }
}

TEST (Resonator, InputsClamp)
{
    struct Pair
    {
        const char* label;
        float f1, bw1;
        double sr1;
        float f2, bw2;
        double sr2;
    };

    // The frequency is held between 50 Hz and 0.44 of the rate, 21120 Hz at 48 kHz, a slightly
    // lower ceiling than the biquad designers use. The bandwidth is held between 45 and 950 Hz. At
    // rate 0 the fallback of 1000 applies first, so 1000 Hz becomes 440.
    const Pair pairs[] = {
        { "low frequency", 10.0f, 100.0f, 48000.0, 50.0f, 100.0f, 48000.0 },
        { "high frequency", 30000.0f, 100.0f, 48000.0, 21120.0f, 100.0f, 48000.0 },
        { "narrow", 1000.0f, 1.0f, 48000.0, 1000.0f, 45.0f, 48000.0 },
        { "wide", 1000.0f, 5000.0f, 48000.0, 1000.0f, 950.0f, 48000.0 },
        { "rate 0", 1000.0f, 100.0f, 0.0, 440.0f, 100.0f, 1000.0 },
        { "NaN frequency and bandwidth", nanF, nanF, 48000.0, 50.0f, 45.0f, 48000.0 },
    };

    for (const auto& p : pairs)
    {
        // a and c are made from the raw inputs, b and d from the clamped ones. Clamping gives both
        // designs identical numbers, so the comparison can be exact.
        ResonatorCoefficients a, b, c, d;
        designResonator (a, p.f1, p.bw1, p.sr1);
        designResonator (b, p.f2, p.bw2, p.sr2);
        designAntiResonator (c, p.f1, p.bw1, p.sr1);
        designAntiResonator (d, p.f2, p.bw2, p.sr2);
        EXPECT_EQ (a.A, b.A) << p.label;
        EXPECT_EQ (a.B, b.B) << p.label;
        EXPECT_EQ (a.C, b.C) << p.label;
        EXPECT_EQ (c.A, d.A) << p.label;
        EXPECT_EQ (c.B, d.B) << p.label;
        EXPECT_EQ (c.C, d.C) << p.label;
    }
}

TEST (Resonator, AntiResonatorGainIsFloored)
{
    struct Case
    {
        float f, bw;
        double sr;
    };

    // Inputs under the limits are first raised to 50 Hz and 45 Hz, so the zero and negative cases
    // are tested at those values.
    const Case cases[] = { { 50.0f, 45.0f, 48000.0 }, { 0.0f, 0.0f, 96000.0 }, { 20.0f, 1.0f, 192000.0 },
                           { -100.0f, -5.0f, 44100.0 }, { 60.0f, 45.0f, 384000.0 } };

    for (const auto& k : cases)
    {
        ResonatorCoefficients r;
        designAntiResonator (r, k.f, k.bw, k.sr);
        ASSERT_TRUE (allFinite (r));
        // The gain of the inverse filter is one over 1 - B - C of the resonator, which gets very
        // small for low frequencies at high rates. Floored at 0.00025, it cannot exceed 1 /
        // 0.00025 = 4000.
        EXPECT_LE (r.A, 1.0f / 0.00025f) << k.f << " Hz " << k.bw << " Hz at " << k.sr;
        // A gain this close to 4000 shows that the floor is what set it; a case that stayed clear
        // of the floor would prove nothing.
        EXPECT_GT (r.A, 3999.0f) << "floor expected to hold for " << k.f << " Hz at " << k.sr;
    }
}

TEST (Resonator, AntiResonatorUndoesResonator)
{
    struct Case
    {
        float f, bw;
        double sr;
    };

    const Case cases[] = { { 500.0f, 60.0f, 48000.0 }, { 2500.0f, 200.0f, 44100.0 },
                           { 3500.0f, 950.0f, 22050.0 }, { 250.0f, 100.0f, 8000.0 } };

    std::mt19937 random (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (const auto& k : cases)
    {
        ResonatorCoefficients res, anti;
        designResonator (res, k.f, k.bw, k.sr);
        designAntiResonator (anti, k.f, k.bw, k.sr);
        // With the floor active the inverse gain would be capped and the two filters would no
        // longer cancel, so each case must stay above it.
        ASSERT_GT (1.0f - res.B - res.C, 0.00025f) << "floor must not be active for " << k.f;

        double y1 = 0, y2 = 0, u1 = 0, u2 = 0, maxError = 0;

        for (int i = 0; i < 4096; ++i)
        {
            const double x = noise (random);
            // The resonator feeds back its own past outputs y1 and y2.
            const double y = res.A * x + res.B * y1 + res.C * y2;
            // The anti-resonator has no feedback: it weighs the current and the two previous
            // resonator outputs, kept in u1 and u2, and so solves the line above for x.
            const double z = anti.A * y + anti.B * u1 + anti.C * u2;
            y2 = y1; y1 = y;
            u2 = u1; u1 = y;
            // Keeps the worst deviation over the whole run, so an error that builds up slowly is
            // caught as well.
            maxError = std::max (maxError, std::abs (z - x));
        }

        EXPECT_LT (maxError, 1e-3) << k.f << " Hz, " << k.bw << " Hz at " << k.sr;
    }
}

//==============================================================================
TEST (FilterHelpers, OnePoleCoefficient)
{
    // A one-pole smoother moves this fraction of the remaining distance per sample: for 100 Hz at
    // 48 kHz about 0.013.
    EXPECT_NEAR (onePoleCoefficient (100.0, 48000.0), 1.0 - std::exp (-2.0 * pi * 100.0 / 48000.0), 1e-7);
    // The corner is held between 0.5 Hz and 0.45 of the rate. The lower limit keeps the
    // coefficient above zero, where a smoother would stand still.
    EXPECT_EQ (onePoleCoefficient (0.0, 48000.0), onePoleCoefficient (0.5, 48000.0));
    EXPECT_EQ (onePoleCoefficient (nanD, 48000.0), onePoleCoefficient (0.5, 48000.0));
    EXPECT_EQ (onePoleCoefficient (40000.0, 48000.0), onePoleCoefficient (21600.0, 48000.0));

    // A rate of zero or below, or not finite, works like 1000 Hz instead of giving NaN.
    for (double sr : { 0.0, -48000.0, nanD, infD })
        EXPECT_EQ (onePoleCoefficient (200.0, sr), onePoleCoefficient (200.0, 1000.0)) << sr;
}

TEST (FilterHelpers, ScalarHelpers)
{
    // Filling the table with squares makes the slope differ between neighbouring points, so
    // reading the wrong pair gives a visibly wrong value.
    float table[curveTablePoints];
    for (int i = 0; i < curveTablePoints; ++i)
        table[i] = static_cast<float> (i * i);

    struct CurveCase
    {
        double x;
        float expected;
    };

    // Values between points are interpolated in a straight line: 10.25 lies between 100 and 121
    // and gives 105.25. The range is half open, so 49.999 still blends towards entry 50, which the
    // table must therefore hold, while 50.0 itself, negative positions and NaN give 0.
    const CurveCase curve[] = { { 0.0, 0.0f }, { 10.25, 100.0f + 21.0f * 0.25f }, { 49.5, 2450.5f },
                                { 49.999, 2401.0f + 99.0f * 0.999f }, { 50.0, 0.0f }, { -0.001, 0.0f },
                                { 1e9, 0.0f }, { nanD, 0.0f }, { -infD, 0.0f } };

    for (const auto& c : curve)
        EXPECT_NEAR (sampleCurve (table, c.x), c.expected, 1e-3f) << c.x;

    struct Case
    {
        float x;
        float expected;
    };

    // The curve is 3x^2 - 2x^3, so 0.25 gives 0.1875 - 0.03125 = 0.15625. Inputs outside 0 to 1
    // stick to the nearer end, and NaN gives 0.
    const Case smooth[] = { { -1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.25f, 0.15625f }, { 0.5f, 0.5f },
                            { 1.0f, 1.0f }, { 2.0f, 1.0f }, { nanF, 0.0f } };

    for (const auto& c : smooth)
        EXPECT_FLOAT_EQ (smoothStep (c.x), c.expected) << c.x;

    struct QuantiseCase
    {
        float x, steps, expected;
    };

    // Rounds x * steps and divides back, with halves going away from zero: 0.125 * 4 = 0.5 becomes
    // 1 and gives 0.25, and 2.5 gives 3 where rounding to even would give 2. A step count of zero,
    // below zero or NaN leaves the value alone and avoids the division.
    const QuantiseCase quantised[] = { { 0.5f, 1.0f, 1.0f }, { -0.5f, 1.0f, -1.0f }, { 2.5f, 1.0f, 3.0f },
                                       { 0.125f, 4.0f, 0.25f }, { -0.375f, 4.0f, -0.5f }, { 0.3f, 128.0f, 38.0f / 128.0f },
                                       { 0.7f, 0.0f, 0.7f }, { 0.7f, -4.0f, 0.7f }, { 0.7f, nanF, 0.7f } };

    for (const auto& c : quantised)
        EXPECT_FLOAT_EQ (quantise (c.x, c.steps), c.expected) << c.x << " / " << c.steps;

    struct FractionCase
    {
        double x, expected;
    };

    // The fraction is measured up from the next lower integer, so -0.25 gives 0.75. For -1e-20
    // that sum rounds to exactly 1.0 in a double, which must come out as 0 to keep the result
    // under 1.
    const FractionCase fractions[] = { { 1.25, 0.25 }, { -0.25, 0.75 }, { 3.0, 0.0 }, { -1e-20, 0.0 }, { 0.999, 0.999 } };

    for (const auto& c : fractions)
    {
        EXPECT_DOUBLE_EQ (fractionalPart (c.x), c.expected) << c.x;
        EXPECT_LT (fractionalPart (c.x), 1.0) << c.x;
    }
}

TEST (FilterHelpers, EqualiserShapeUsesTheFixedSections)
{
    // Each setting has a value of its own, so two fields mixed up inside the designer would show.
    EqualiserSettings s;
    s.highPassHz = 90.0f;
    s.lowShelfHz = 180.0f;
    s.lowShelfDb = -4.0f;
    s.peakHz = 1100.0f;
    s.peakQ = 2.5f;
    s.peakDb = 7.0f;
    s.highShelfHz = 3200.0f;
    s.highShelfDb = 3.0f;
    s.lowPassHz = 6500.0f;

    EqualiserCoefficients eq;
    designEqualiser (eq, s, 44100.0);

    BiquadCoefficients expected;
    // The pass filters have a fixed q of 0.7071 and the shelves a fixed shape of 0.85; the peak is
    // the one section whose q comes from the settings.
    designHighPass (expected, 90.0f, 0.7071f, 44100.0);
    expectSameCoefficients (eq.highPass, expected, "high-pass");
    designLowShelf (expected, 180.0f, 0.85f, -4.0f, 44100.0);
    expectSameCoefficients (eq.lowShelf, expected, "low shelf");
    designPeak (expected, 1100.0f, 2.5f, 7.0f, 44100.0);
    expectSameCoefficients (eq.peak, expected, "peak");
    designHighShelf (expected, 3200.0f, 0.85f, 3.0f, 44100.0);
    expectSameCoefficients (eq.highShelf, expected, "high shelf");
    designLowPass (expected, 6500.0f, 0.7071f, 44100.0);
    expectSameCoefficients (eq.lowPass, expected, "low-pass");
}

TEST (FilterHelpers, EqualiserSectionsInUseAtTheirThresholds)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change) (EqualiserSettings&);
        EqualiserSections expected;
    };

    // A section counts as used once it would be heard. The high-pass needs a corner above 22 Hz,
    // the low-pass one below 19500 Hz, and the gain sections more than 0.05 dB in either
    // direction; the limits themselves still count as off. The five flags stand in the order
    // high-pass, low shelf, peak, high shelf, low-pass.
    const Case cases[] {
        { "defaults", [] (EqualiserSettings&) {}, {} },
        { "high-pass at 22 Hz", [] (EqualiserSettings& s) { s.highPassHz = 22.0f; }, {} },
        { "high-pass at 22.01 Hz", [] (EqualiserSettings& s) { s.highPassHz = 22.01f; }, { true, false, false, false, false } },
        { "low shelf at 0.05 dB", [] (EqualiserSettings& s) { s.lowShelfDb = -0.05f; }, {} },
        { "low shelf at -0.06 dB", [] (EqualiserSettings& s) { s.lowShelfDb = -0.06f; }, { false, true, false, false, false } },
        { "peak at 0.06 dB", [] (EqualiserSettings& s) { s.peakDb = 0.06f; }, { false, false, true, false, false } },
        { "high shelf at -6 dB", [] (EqualiserSettings& s) { s.highShelfDb = -6.0f; }, { false, false, false, true, false } },
        { "low-pass at 19500 Hz", [] (EqualiserSettings& s) { s.lowPassHz = 19500.0f; }, {} },
        { "low-pass at 19499 Hz", [] (EqualiserSettings& s) { s.lowPassHz = 19499.0f; }, { false, false, false, false, true } },
        // Frequencies and q alone never switch a gain section in.
        { "shelf and peak frequencies moved", [] (EqualiserSettings& s) { s.lowShelfHz = 400.0f; s.peakHz = 300.0f; s.peakQ = 5.0f; s.highShelfHz = 9000.0f; }, {} },
    };

    for (const auto& c : cases)
    {
        EqualiserSettings s;
        c.change (s);
        const auto used = equaliserSectionsInUse (s);
        EXPECT_EQ (used.highPass, c.expected.highPass) << c.name;
        EXPECT_EQ (used.lowShelf, c.expected.lowShelf) << c.name;
        EXPECT_EQ (used.peak, c.expected.peak) << c.name;
        EXPECT_EQ (used.highShelf, c.expected.highShelf) << c.name;
        EXPECT_EQ (used.lowPass, c.expected.lowPass) << c.name;
        EXPECT_EQ (used.any(), c.expected.any()) << c.name;
    }
}

//==============================================================================
namespace
{
    // Results and pointers are stored here because a write to a volatile has to happen. Without
    // them the compiler could drop the calls, or a new and delete pair, and the guard would have
    // nothing to count.
    volatile float floatSink = 0.0f;
    void* volatile pointerSink = nullptr;

    // Aligned more strictly than plain new usually guarantees, so creating one goes through the
    // separate aligned forms of operator new and delete.
    struct alignas (64) OverAligned
    {
        float values[16];
    };
}

TEST (FilterDesign, DesignersNeitherAllocateNorLock)
{
    float table[curveTablePoints] = {};
    BiquadCoefficients c;
    ResonatorCoefficients r;
    EqualiserCoefficients eq;
    BiquadSection section;

    // Created after the objects it should not watch; counting starts here.
    RealtimeGuard guard;

    for (int i = 0; i < 100; ++i)
    {
        // Covers 50 to 3713 Hz, so the designs differ from round to round.
        const auto f = 50.0f + 37.0f * static_cast<float> (i);
        designHighPass (c, f, 0.7071f, 48000.0);
        designLowPass (c, f, 0.7071f, 48000.0);
        designPeak (c, f, 1.1f, 6.0f, 48000.0);
        designLowShelf (c, f, 0.85f, -6.0f, 48000.0);
        designHighShelf (c, f, 0.85f, 6.0f, 48000.0);
        floatSink = biquadMagnitudeSquared (c, f, 48000.0);
        designResonator (r, f, 90.0f, 48000.0);
        designAntiResonator (r, f, 90.0f, 48000.0);
        floatSink = r.A;
        floatSink = onePoleCoefficient (f, 48000.0);
        designEqualiser (eq, EqualiserSettings {}, 48000.0);
        section.coefficients = eq.peak;
        floatSink = section.process (floatSink);
        // Reaches position 29.7 at most, inside the range where the table is really read.
        floatSink = sampleCurve (table, 0.3 * i);
        floatSink = quantise (floatSink, 128.0f);
        floatSink = static_cast<float> (fractionalPart (0.01 * i));
        floatSink = smoothStep (0.01f * static_cast<float> (i));
    }

    // Disarmed before the checks, since the test macros may allocate and would otherwise be
    // counted.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
}

TEST (RealtimeGuard, CountsEveryAllocationFormAndLock)
{
    std::mutex mutex;
    RealtimeGuard guard;

    int* single = new int (3);
    pointerSink = single;
    delete single;

    int* array = new int[8];
    pointerSink = array;
    delete[] array;

    auto* aligned = new OverAligned;
    pointerSink = aligned;
    delete aligned;

    // The nothrow form is a separate operator that returns null on failure, so it needs a hook of
    // its own.
    int* quiet = new (std::nothrow) int (4);
    pointerSink = quiet;
    delete quiet;

    void* m = std::malloc (24);
    pointerSink = m;
    // Growing a block counts as an allocation. Whether the old block also counts as freed depends
    // on how the guard is hooked in, which the expected totals below allow for.
    void* grown = std::realloc (m, 4096);
    pointerSink = grown;
    std::free (grown);

    void* zeroed = std::calloc (4, 8);
    pointerSink = zeroed;
    std::free (zeroed);

    void* p = nullptr;
    // The result is kept and checked after disarming, so no test macro runs while calls are being
    // counted.
    const int failed = posix_memalign (&p, 64, 100);
    pointerSink = p;
    std::free (p);

    void* a = aligned_alloc (64, 128);
    pointerSink = a;
    std::free (a);

    void* legacy = memalign (32, 64);
    pointerSink = legacy;
    std::free (legacy);

    // Freeing a null pointer does nothing and must not be counted.
    std::free (nullptr);

    mutex.lock();
    mutex.unlock();
    // A successful try_lock counts like a lock; the unlocks do not count.
    const bool locked = mutex.try_lock();
    if (locked)
        mutex.unlock();

    guard.disarm();

    // Not counted once disarmed.
    void* after = std::malloc (8);
    pointerSink = after;
    std::free (after);

    EXPECT_EQ (failed, 0);
    EXPECT_TRUE (locked);
    // Four forms of new, then malloc, realloc and calloc make 7; posix_memalign, aligned_alloc and
    // memalign bring it to 10 where those can be seen.
    EXPECT_EQ (guard.allocations(), RealtimeGuard::countsAlignedCAllocations ? 10 : 7);
    EXPECT_EQ (guard.deallocations(), RealtimeGuard::countsThroughSanitizerHooks ? 10 : 9); // the realloc's old block
    EXPECT_EQ (guard.mutexLocks(), 2);
    // The guard notes which mutex was locked, in order. Index 2 is past the two recorded locks and
    // gives null.
    EXPECT_EQ (guard.mutexAddress (0), static_cast<const void*> (mutex.native_handle()));
    EXPECT_EQ (guard.mutexAddress (1), static_cast<const void*> (mutex.native_handle()));
    EXPECT_EQ (guard.mutexAddress (2), nullptr);
}

TEST (RealtimeGuard, WatchesOnlyItsOwnThreadAndNests)
{
    // A handshake in two steps: 1 lets the other thread start, 2 says it is done. Spinning on an
    // atomic takes no mutex, which matters because the outer guard expects to see none.
    std::atomic<int> stage { 0 };

    // Started before the guard exists, since creating a thread may itself allocate.
    std::thread other ([&stage] {
        while (stage.load() != 1)
            std::this_thread::yield();

        for (int i = 0; i < 10; ++i)
        {
            void* p = std::malloc (64);
            pointerSink = p;
            std::free (p);
        }

        std::mutex m;
        m.lock();
        m.unlock();
        stage.store (2);
    });

    {
        RealtimeGuard outer;
        // Set while the guard is armed, so the other thread's ten allocations and its lock all
        // fall within the guard's life and must still be ignored.
        stage.store (1);

        while (stage.load() != 2)
            std::this_thread::yield();

        // -1 is no possible count, and the values are copied out because the inner guard ends with
        // its block.
        int innerAllocations = -1, innerDeallocations = -1;

        {
            RealtimeGuard inner;
            void* p = std::malloc (16);
            pointerSink = p;
            // Disarming the inner guard between the allocation and the free separates the two: the
            // inner one sees 1 and 0, the outer one, still armed, sees 1 and 1.
            inner.disarm();
            std::free (p); // still seen by the outer guard
            innerAllocations = inner.allocations();
            innerDeallocations = inner.deallocations();
        }

        outer.disarm();
        EXPECT_EQ (innerAllocations, 1);
        EXPECT_EQ (innerDeallocations, 0);
        EXPECT_EQ (outer.allocations(), 1);
        EXPECT_EQ (outer.deallocations(), 1);
        EXPECT_EQ (outer.mutexLocks(), 0);
    }

    // Must be reached before the thread object is destroyed; destroying one that is still joinable
    // ends the program.
    other.join();
}
