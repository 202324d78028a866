// The settled forms of the effect stages (a whole slice at a time, with
// their smoothers at rest) against the stages' own sample-by-sample process.

#include "TrackFxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace fxtest;

namespace
{
    // A held, hard-clipped tone and a clipped glide: steep edges make any
    // difference in a tap's delay show.
    Stereo clippedTone (bool glide)
    {
        Stereo s (static_cast<std::size_t> (samplesFor (1.5)));
        double phase = 0.0;

        for (std::size_t i = 0; i < s.size(); ++i)
        {
            const double t = static_cast<double> (i) / rate;
            const double hz = glide ? 150.0 * std::pow (20.0, t / 1.5) : 220.0;
            phase += hz / rate;
            const double x = std::sin (2.0 * pi * phase) + 0.4 * std::sin (6.0 * pi * phase);
            s.left[i] = static_cast<float> (0.7 * std::tanh (4.0 * x));
            s.right[i] = 0.8f * s.left[i];
        }

        return s;
    }

    template <typename Stage>
    void settle (Stage& stage, const TrackFxParams& p)
    {
        const FxBlock block;
        stage.setMixTarget (p, true);
        stage.beginBlock (p, block);

        for (int i = 0; i < 1000000 && ! stage.atRest(); ++i)
            stage.advance();

        ASSERT_TRUE (stage.atRest());
    }

    struct Run
    {
        Stereo out;
        std::vector<float> reading;
        float wetPeak = 0.0f;
    };

    // settled: the slice form; otherwise the single-sample process, sample by sample.
    template <typename Stage>
    Run run (Stage& stage, Stereo s, bool settled)
    {
        Run r;
        r.reading.assign (s.size(), 0.0f);
        std::vector<float> delayDuck (s.size(), 0.7f), reverbDuck (s.size(), 1.0f);

        for (std::size_t start = 0; start < s.size(); start += blockSize)
        {
            const int n = static_cast<int> (std::min<std::size_t> (blockSize, s.size() - start));
            FxLanes lanes { r.reading.data() + start, delayDuck.data() + start, reverbDuck.data() + start, r.wetPeak };

            if (settled)
                stage.processSettled (s.left.data() + start, s.right.data() + start, n, lanes);
            else
                fxProcessEach (stage, s.left.data() + start, s.right.data() + start, n, lanes);

            r.wetPeak = lanes.wetPeak;
        }

        r.out = std::move (s);
        return r;
    }

    double largestDifferenceDb (const Stereo& a, const Stereo& b)
    {
        double largest = 0.0, sum = 0.0;

        for (std::size_t i = 0; i < a.size(); ++i)
        {
            largest = std::max ({ largest, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
            sum += (double) a.left[i] * a.left[i] + (double) a.right[i] * a.right[i];
        }

        const double rms = std::sqrt (sum / (2.0 * (double) a.size()));
        return largest > 0.0 ? gainToDb (largest / rms) : -400.0;
    }

    template <typename Stage>
    void compareForms (const TrackFxParams& p, double boundDb, const std::string& name)
    {
        for (const bool glide : { false, true })
        {
            SCOPED_TRACE (name + (glide ? " on a glide" : " on a held tone"));
            Stage settledStage, reference;

            for (Stage* s : { &settledStage, &reference })
            {
                s->prepare (rate);
                settle (*s, p);
            }

            const Stereo in = clippedTone (glide);
            const Run a = run (settledStage, in, true);
            const Run b = run (reference, in, false);

            if (boundDb < -300.0)
            {
                EXPECT_TRUE (bitIdentical (a.out, b.out));
                EXPECT_EQ (a.wetPeak, b.wetPeak);
            }
            else
                EXPECT_LT (largestDifferenceDb (b.out, a.out), boundDb);

            float readingGap = 0.0f;
            for (std::size_t i = 0; i < in.size(); ++i)
                readingGap = std::max (readingGap, std::abs (a.reading[i] - b.reading[i]));
            EXPECT_LT (readingGap, 1.0e-4f);
        }
    }
}

TEST (TrackFxSettled, SlicesMatchTheSampleBySampleForm)
{
    // The chorus, flanger and delay reorder their work only, so they must be
    // bit for bit the same; the compressor's log2-domain gain law differs by
    // about a millionth of the gain, as much as the float dB law itself rounds.
    TrackFxParams chorus;
    chorus.modOn = 1;
    chorus.modDepth = 1.0f;
    chorus.modFeedback = 0.9f;
    chorus.modAmount = 0.8f;

    TrackFxParams flanger = chorus;
    flanger.modMode = ModulationStage::flanger;
    flanger.modFeedback = -0.95f;
    flanger.modRateHz = 7.0f;
    flanger.modSpread = 1.0f;

    TrackFxParams delay;
    delay.dlyOn = 1;
    delay.dlySync = 0;
    delay.dlyPingPong = 0;
    delay.dlyTime = 0.0f; // the shortest delay: the most chunks read near their own writes
    delay.dlyFeedback = 0.9f;
    delay.dlyPan = -0.4f;
    delay.dlyAmount = 0.9f;

    TrackFxParams pingPong = delay;
    pingPong.dlyPingPong = 1;
    pingPong.dlyTime = 0.3f;
    pingPong.dlyPan = 0.6f;

    TrackFxParams compressor;
    compressor.compOn = 1;
    compressor.compThresholdDb = -30.0f;
    compressor.compRatio = 8.0f;
    compressor.compMakeupDb = 6.0f;
    compressor.compAttackMs = 1.0f;

    TrackFxParams gentle = compressor;
    gentle.compThresholdDb = -6.0f; // mostly below the threshold, where the gain is exact
    gentle.compRatio = 1.5f;

    compareForms<ModulationStage> (chorus, -400.0, "chorus");
    compareForms<ModulationStage> (flanger, -400.0, "flanger");
    compareForms<DelayStage> (delay, -400.0, "delay");
    compareForms<DelayStage> (pingPong, -400.0, "ping-pong delay");
    compareForms<DynamicsCompressor> (compressor, -100.0, "compressor");
    compareForms<DynamicsCompressor> (gentle, -100.0, "gentle compressor");
}

TEST (TrackFxSupport, QuickLog2AndExp2StayWithinAFloatStep)
{
    double worstLog = 0.0, worstExp = 0.0;

    // Every 97th float from the compressor's envelope floor to far above full scale.
    for (float x = 1.0e-5f; x < 1.0e4f;)
    {
        const double exact = std::log2 ((double) x);
        worstLog = std::max (worstLog, std::abs ((double) fxLog2 (x) - exact) / std::max (1.0, std::abs (exact)));

        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        bits += 97;
        std::memcpy (&x, &bits, sizeof (x));
    }

    for (double x = -60.0; x <= 60.0; x += 0.000371)
    {
        const auto xf = (float) x;
        worstExp = std::max (worstExp, std::abs ((double) fxExp2 (xf) / std::exp2 ((double) xf) - 1.0));
    }

    EXPECT_LT (worstLog, 1.5e-7);
    EXPECT_LT (worstExp, 2.0e-7);
    EXPECT_EQ (fxLog2 (1.0f), 0.0f);
    EXPECT_EQ (fxExp2 (0.0f), 1.0f);
    EXPECT_EQ (fxExp2 (-3.0f), 0.125f);
}

TEST (TrackFxSettled, DeEsserAndLimiterSlicesAreBitForBitTheSampleForm)
{
    // Both only reorder their work into serial steps and vector loops.
    TrackFxParams deEsser;
    deEsser.compOn = 1;
    deEsser.deEss = 0.8f;

    TrackFxParams limiter;
    limiter.compOn = 1;
    limiter.limOn = 1;
    limiter.limCeilingDb = -9.0f; // the tone peaks near -3 dB: the gain works on every cycle

    compareForms<DynamicsDeEsser> (deEsser, -400.0, "de-esser");
    compareForms<DynamicsLimiter> (limiter, -400.0, "limiter");
}

TEST (TrackFxSettled, PostEqHighPassLeavesNoRoundingFloor)
{
    // A low high-pass in float sections left a rounding-noise floor about
    // 90 dB (RMS) under the signal; the sections must match an exact
    // reference of the same coefficients to far below that.
    TrackFxParams p;
    p.postEqOn = 1;
    p.postEqHp = 90.0f;

    FxPostEq eq;
    eq.prepare (rate);
    settle (eq, p);

    BiquadCoefficients c;
    designEqualiserHighPass (c, 90.0f, rate);

    Stereo s = noise (0.3, 2.0, 5);
    const Stereo in = s;

    for (std::size_t start = 0; start < s.size(); start += blockSize)
    {
        const int n = static_cast<int> (std::min<std::size_t> (blockSize, s.size() - start));
        eq.processSettled (s.left.data() + start, s.right.data() + start, n);
    }

    long double state[2][2] = {};
    double error = 0.0, signal = 0.0;

    for (std::size_t i = 0; i < in.size(); ++i)
    {
        long double y = in.left[i];

        for (auto& st : state)
        {
            const long double x = y;
            y = (long double) c.b0 * x + st[0];
            st[0] = (long double) c.b1 * x - (long double) c.a1 * y + st[1];
            st[1] = (long double) c.b2 * x - (long double) c.a2 * y;
        }

        // The mix rests a little short of 1, so the reference blends as the stage does.
        const long double mix = eq.level();
        const long double expected = y * mix + (long double) in.left[i] * (1.0L - mix);
        signal += (double) (expected * expected);
        error += (double) ((s.left[i] - expected) * (s.left[i] - expected));
    }

    EXPECT_LT (10.0 * std::log10 (error / signal), -130.0);
}
