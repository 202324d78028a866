// The settled forms of the effect stages (a whole slice at a time, with
// their smoothers at rest) against the stages' own sample-by-sample process.

#include "TrackFxTestSupport.h"

#include "engine/FxSineSpan.h"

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

TEST (TrackFxSettled, DistortionSlicesMatchTheSampleBySampleFormInEveryMode)
{
    // The shapers run a chunk at a time and the filters sample by sample: bit for bit the same.
    struct Case
    {
        int mode;
        float drive, tone;
    };

    const Case cases[] = { { DistortionStage::dist, 0.6f, 0.65f },      { DistortionStage::scream, 0.9f, 0.2f },
                           { DistortionStage::tube, 0.35f, 1.0f },      { DistortionStage::sine, 1.0f, 0.5f },
                           { DistortionStage::sampleHold, 0.4f, 0.7f }, { DistortionStage::ring, 0.8f, 0.0f } };

    for (const auto& c : cases)
    {
        TrackFxParams p;
        p.distOn = 1;
        p.distMode = c.mode;
        p.distDrive = c.drive;
        p.distTone = c.tone;
        p.distAmount = 0.85f;
        compareForms<DistortionStage> (p, -400.0, "distortion mode " + std::to_string (c.mode));
    }
}

TEST (TrackFxSettled, PhaserSlicesMatchTheSampleBySampleForm)
{
    // The coefficients of a chunk come first, the all-pass chains follow sample by sample.
    TrackFxParams phaser;
    phaser.modOn = 1;
    phaser.modMode = ModulationStage::phaser;
    phaser.modDepth = 1.0f;
    phaser.modFeedback = -0.9f;
    phaser.modRateHz = 9.0f;
    phaser.modAmount = 0.9f;
    compareForms<ModulationStage> (phaser, -400.0, "phaser");
}

TEST (TrackFxSupport, PlacedTapsReadAsTheFractionalDelayDoes)
{
    // A chunk's taps on a line with its first samples repeated past its end,
    // against readFractionalDelay on the plain ring: every write position,
    // chunk offsets up to the last, and delays at and beyond both bounds.
    constexpr int length = 300, chunk = ModulationStage::settledChunkSamples;
    std::vector<float> ring (length), mirrored (length + ModulationStage::mirroredSamples);
    std::uint32_t seed = 11;

    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        ring[(std::size_t) i] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    }

    for (std::size_t i = 0; i < mirrored.size(); ++i)
        mirrored[i] = ring[i % length];

    const float fixed[] { 0.0f, 0.5f, 1.0f, 1.0000001f, 2.0f, 17.25f, 297.9f, 298.0f, 298.5f, 1.0e9f, -3.0f, nanF, infF };
    float delay[chunk], fraction[chunk];
    int index[chunk];

    for (int writeIndex = 0; writeIndex < length; ++writeIndex)
    {
        for (int i = 0; i < chunk; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float u = static_cast<float> (seed >> 8) / 16777216.0f;
            delay[i] = (i + writeIndex) % 5 == 0 ? fixed[(i + writeIndex / 5) % 13] : 1.0f + u * 297.0f;
        }

        modulationdetail::placeTaps (delay, length, writeIndex, index, fraction, chunk);

        for (int i = 0; i < chunk; ++i)
        {
            const float got = modulationdetail::readPlaced (mirrored.data(), index[i], fraction[i]);
            const float want = readFractionalDelay (ring, (writeIndex + i) % length, delay[i]);
            ASSERT_EQ (fxBits (got), fxBits (want)) << "delay " << delay[i] << " from " << writeIndex << " + " << i;
        }
    }
}

TEST (TrackFxSupport, PhaserCoefficientStaysWithinAFloatStepOfTheTangentForm)
{
    // The straightforward form in double: (1 - tan w) / (1 + tan w), w = pi f / rate.
    const float maxHz = static_cast<float> (0.36 * rate), piOverRate = static_cast<float> (pi / rate);
    double worst = 0.0;

    for (int i = 0; i <= 200000; ++i)
    {
        const float sweep = static_cast<float> (i) / 200000.0f;
        const double f = std::min (std::max (160.0 * std::pow (26.0, static_cast<double> (sweep)), 110.0), static_cast<double> (maxHz));
        const double t = std::tan (pi * f / rate);
        const double exact = (1.0 - t) / (1.0 + t);
        worst = std::max (worst, std::abs (modulationdetail::phaserCoefficient (sweep, maxHz, piOverRate) - exact));
    }

    EXPECT_LT (worst, 2.0e-7);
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

TEST (TrackFxSupport, SpanSinesStayWithinAFloatStepOfTheTrueSine)
{
    // Every 997th float from -100 to 100, a span at a time.
    constexpr int span = 512;
    float angle[span], sine[span], cosine[span], sineOnly[span];
    double worst = 0.0;
    long libraryDiffers = 0;
    float x = -100.0f;

    const auto ulpsOff = [] (float got, double exact) {
        const float nearest = std::abs (static_cast<float> (exact));
        const double step = static_cast<double> (std::nextafter (nearest, 2.0f) - nearest);
        return std::abs (static_cast<double> (got) - exact) / step;
    };

    while (x < 100.0f)
    {
        int n = 0;

        for (; n < span && x < 100.0f; ++n)
        {
            angle[n] = x;
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            bits = x < 0.0f ? (bits > 0x80000000u + 997u ? bits - 997u : 0u) : bits + 997u;
            std::memcpy (&x, &bits, sizeof (x));
        }

        fxSinCosSpan (angle, sine, cosine, n);
        fxSinSpan (angle, sineOnly, n);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (fxBits (sineOnly[i]), fxBits (sine[i])) << angle[i];
            worst = std::max (worst, ulpsOff (sine[i], std::sin (static_cast<double> (angle[i]))));
            worst = std::max (worst, ulpsOff (cosine[i], std::cos (static_cast<double> (angle[i]))));
            libraryDiffers += (sine[i] != std::sin (angle[i])) + (cosine[i] != std::cos (angle[i]));
        }
    }

    EXPECT_LT (worst, 0.57);
#if defined(__GLIBC__)
    // The same fold and fit as glibc's sinf and cosf: the LFO sweeps keep the library's values.
    EXPECT_EQ (libraryDiffers, 0);
#endif
    const float zero = 0.0f;
    float sineOfZero = 1.0f, cosineOfZero = 0.0f;
    fxSinCosSpan (&zero, &sineOfZero, &cosineOfZero, 1);
    EXPECT_EQ (sineOfZero, 0.0f);
    EXPECT_EQ (cosineOfZero, 1.0f);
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

TEST (TrackFxSettled, LimiterUnderItsCeilingIsBitForBitTheSampleForm)
{
    // The tone peaks near -3 dB: no chunk reaches the ceiling, the settled
    // form's shortcut, which must give what process gives.
    TrackFxParams highLimiter;
    highLimiter.compOn = 1;
    highLimiter.compThresholdDb = 0.0f;
    highLimiter.limOn = 1;
    highLimiter.limCeilingDb = -2.0f;

    compareForms<DynamicsLimiter> (highLimiter, -400.0, "limiter under its ceiling");
}
