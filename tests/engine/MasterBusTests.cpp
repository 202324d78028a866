#include "engine/BufferSilence.h"
#include "engine/MasterBus.h"
#include "engine/ScopeRing.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    struct Stereo
    {
        explicit Stereo (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
        float* channels[2] { nullptr, nullptr };
        float* const* data() { channels[0] = left.data(); channels[1] = right.data(); return channels; }
        std::vector<float> left, right;
    };

    // A bus prepared at this rate with the gain settled at 1.
    MasterBus preparedBus (double sr)
    {
        MasterBus b;
        b.prepare (sr, 1.0f);
        return b;
    }

    MasterBus::Settings quiet()
    {
        MasterBus::Settings s;
        s.gainTarget = 1.0f;
        s.clickEnabled = false;
        return s;
    }

    // Sample indices at which a click starts: sound after a long stretch of exact
    // silence (a click's level is cut to zero once it has decayed).
    std::vector<int> clickOnsets (const std::vector<float>& out)
    {
        std::vector<int> onsets;
        int silentRun = 1000;
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (out[i] != 0.0f)
            {
                if (silentRun >= 200)
                    onsets.push_back ((int) i);
                silentRun = 0;
            }
            else
                ++silentRun;
        }
        return onsets;
    }
}

TEST (MasterBus, TheLimiterHoldsTheCeilingClickIncluded)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    const int n = 4800;
    Stereo block (n);

    for (int i = 0; i < n; ++i)
        block.left[(size_t) i] = block.right[(size_t) i] = 3.0f * (float) std::sin (2.0 * 3.14159265 * 220.0 * i / rate);

    auto s = quiet();
    s.clickEnabled = true;
    s.clickLevel = 1.0f;
    s.beatsPerSample = 2.0 / rate;
    const auto result = bus.process (block.data(), 2, n, s);

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (block.left[(size_t) i]), std::abs (block.right[(size_t) i]) });

    EXPECT_LE (peak, MasterBus::limiterCeiling + 1.0e-6f);
    EXPECT_GT (peak, 0.9f);
    EXPECT_TRUE (result.limiterActive);
    EXPECT_FALSE (result.clipped);
}

TEST (MasterBus, WithoutTheLimiterLoudSamplesLatchTheClip)
{
    struct Case { float level; bool clipped; };

    for (const auto& c : { Case { 0.99f, true }, Case { 0.98f, false } })
    {
        MasterBus bus;
        bus.prepare (rate, 1.0f);
        Stereo block (64, c.level);
        auto s = quiet();
        s.limiterOn = false;
        EXPECT_EQ (bus.process (block.data(), 2, 64, s).clipped, c.clipped) << c.level;
        EXPECT_FLOAT_EQ (block.left[10], c.level);
    }
}

TEST (MasterBus, NonFiniteSamplesBecomeSilence)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    Stereo block (16, 0.25f);
    block.left[3] = std::numeric_limits<float>::quiet_NaN();
    block.right[7] = std::numeric_limits<float>::infinity();

    bus.process (block.data(), 2, 16, quiet());

    EXPECT_EQ (block.left[3], 0.0f);
    EXPECT_EQ (block.right[7], 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (std::isfinite (block.left[(size_t) i]) && std::isfinite (block.right[(size_t) i]));
    EXPECT_NEAR (block.left[15], 0.25f, 1e-6f);
}

// A loud step on a steady 0.5: the limiter's envelope, read back from the gain
// it leaves on the quiet samples after the step, rises with a 0.15 ms time
// constant and falls back with a 60 ms one, whatever the sample rate.
TEST (MasterBus, TheLimiterAttacksInAFewTenthsOfAMillisecondAndReleasesOverSixty)
{
    constexpr float quietLevel = 0.5f, loudLevel = 2.0f;
    const auto envelopeFrom = [] (float out) { return MasterBus::limiterCeiling * quietLevel / out; };

    for (const double sr : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        const double attackSamples = 0.00015 * sr, releaseSamples = 0.06 * sr;

        // Attack: the share of the full reduction reached after 1, 2 and 5 time constants.
        for (const double constants : { 1.0, 2.0, 5.0 })
        {
            SCOPED_TRACE (constants);
            const int settle = (int) (0.05 * sr);
            const int loud = (int) std::lround (constants * attackSamples);
            const int n = settle + loud + 16;
            Stereo block (n, quietLevel);
            for (int i = settle; i < settle + loud; ++i)
                block.left[(size_t) i] = block.right[(size_t) i] = loudLevel;

            const auto result = preparedBus (sr).process (block.data(), 2, n, quiet());
            EXPECT_TRUE (result.limiterActive);

            EXPECT_FLOAT_EQ (block.left[(size_t) settle - 1], quietLevel); // no reduction before the step
            for (int i = settle; i < settle + loud; ++i)
                ASSERT_NEAR (block.left[(size_t) i], MasterBus::limiterCeiling, 1.0e-6f) << i; // held at once, no overshoot

            const auto reached = (envelopeFrom (block.left[(size_t) (settle + loud)]) - quietLevel) / (loudLevel - quietLevel);
            EXPECT_NEAR (reached, 1.0 - std::exp (-loud / attackSamples), 0.01);
        }

        // Release: after a long loud stretch the envelope falls by e per 60 ms
        // and the gain is back at 1 once it is under the ceiling (about 70 ms here).
        const int loud = (int) (0.05 * sr);
        const int n = loud + (int) (0.2 * sr);
        Stereo block (n, loudLevel);
        for (int i = loud; i < n; ++i)
            block.left[(size_t) i] = block.right[(size_t) i] = quietLevel;

        preparedBus (sr).process (block.data(), 2, n, quiet());

        const auto start = envelopeFrom (block.left[(size_t) loud]) - quietLevel;
        EXPECT_NEAR (start, loudLevel - quietLevel, 0.01f);
        for (const double constants : { 0.5, 1.0, 1.15 })
        {
            const int j = (int) std::lround (constants * releaseSamples);
            const auto left = envelopeFrom (block.left[(size_t) (loud + j)]) - quietLevel;
            EXPECT_NEAR (left / start, std::exp (-j / releaseSamples), 0.005) << constants;
        }

        const auto recovered = releaseSamples * std::log ((loudLevel - quietLevel) / (MasterBus::limiterCeiling - quietLevel));
        EXPECT_LT (block.left[(size_t) (loud + (int) (recovered - 0.002 * sr))], quietLevel);
        for (int i = loud + (int) (recovered + 0.002 * sr); i < n; ++i)
            ASSERT_FLOAT_EQ (block.left[(size_t) i], quietLevel) << i;
    }
}

// One accented click (1150 Hz, a whole number of samples per period at these
// rates, so every period's crest falls on the same phase): its level falls by
// e every 16 ms and it stops once under 1e-5, scaled by the click level.
TEST (MasterBus, TheClickDecaysWithASixteenMillisecondTimeConstant)
{
    struct Case { double sr; float level; };

    for (const auto& c : { Case { 46000.0, 1.0f }, Case { 92000.0, 1.0f }, Case { 46000.0, 0.4f } })
    {
        SCOPED_TRACE (testing::Message() << c.sr << " Hz, level " << c.level);
        const int n = (int) (0.25 * c.sr);
        Stereo block (n);
        auto s = quiet();
        s.clickEnabled = true;
        s.clickLevel = c.level;
        s.beatsPerSample = 0.5 / c.sr; // beat 0 only
        preparedBus (c.sr).process (block.data(), 2, n, s);

        const int period = (int) std::lround (c.sr / 1150.0);
        ASSERT_DOUBLE_EQ (period * 1150.0, c.sr);
        const auto crest = [&] (int p)
        {
            float peak = 0.0f;
            for (int i = p * period; i < (p + 1) * period; ++i)
                peak = std::max (peak, std::abs (block.left[(size_t) i]));
            return peak;
        };

        EXPECT_NEAR (crest (0), 0.36f * c.level, 0.02f * c.level);
        for (const int p : { 18, 55, 110 }) // about 16, 48 and 96 ms
        {
            const auto seconds = p * period / c.sr;
            const auto timeConstant = seconds / std::log (crest (0) / crest (p));
            EXPECT_NEAR (timeConstant, 0.016, 0.016 * 0.005) << p;
        }

        int last = -1;
        for (int i = 0; i < n; ++i)
            if (block.left[(size_t) i] != 0.0f)
                last = i;
        const auto expectedEnd = 0.016 * std::log (0.36 * c.level / 1.0e-5);
        EXPECT_NEAR (last / c.sr, expectedEnd, 0.001);
    }
}

// The click level counts only from 0 to 1: above it the click is as loud as
// at 1, at or below 0 there is no click at all.
TEST (MasterBus, TheClickLevelIsClampedToZeroToOne)
{
    const int n = 4800;
    const auto clickAt = [n] (float level)
    {
        Stereo block (n);
        auto s = quiet();
        s.clickEnabled = true;
        s.clickLevel = level;
        s.beatsPerSample = 0.5 / rate;
        preparedBus (rate).process (block.data(), 2, n, s);
        return block.left;
    };

    const auto full = clickAt (1.0f);
    float fullPeak = 0.0f;
    for (float v : full)
        fullPeak = std::max (fullPeak, std::abs (v));
    EXPECT_NEAR (fullPeak, 0.36f, 0.01f);

    struct Case { float level; float effective; };

    for (const auto& c : { Case { 1.5f, 1.0f }, Case { 4.0f, 1.0f }, Case { 0.5f, 0.5f }, Case { 0.0f, 0.0f },
                           Case { -0.5f, 0.0f } })
    {
        const auto out = clickAt (c.level);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (out[(size_t) i], c.effective * full[(size_t) i], 1.0e-6f) << c.level << " at " << i;
    }
}

TEST (MasterBus, GainRampsOverTwentyMilliseconds)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    const int n = 2000;
    Stereo block (n, 1.0f);
    auto s = quiet();
    s.limiterOn = false;
    s.gainTarget = 0.5f;
    bus.process (block.data(), 2, n, s);

    EXPECT_LT (block.left[0], 1.0f);
    EXPECT_GT (block.left[0], 0.99f);
    EXPECT_NEAR (block.left[479], 0.75f, 0.002f); // halfway through 960 samples
    EXPECT_FLOAT_EQ (block.left[959], 0.5f);
    EXPECT_FLOAT_EQ (block.left[1999], 0.5f);
}

TEST (MasterBus, CountInClicksFourBeatsWithTheFirstAccented)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    const int n = 48000 * 2; // four beats at 120 BPM
    Stereo block (n);
    auto s = quiet();
    s.clickEnabled = true;
    s.inCountIn = true;
    s.clickLevel = 1.0f;
    s.beatsPerSample = 2.0 / rate;
    bus.process (block.data(), 2, n, s);

    const auto onsets = clickOnsets (block.left);
    ASSERT_EQ (onsets.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (onsets[(size_t) i], i * 24000, 2);

    auto peakNear = [&] (int start)
    {
        float p = 0.0f;
        for (int i = start; i < start + 2000; ++i)
            p = std::max (p, std::abs (block.left[(size_t) i]));
        return p;
    };

    EXPECT_NEAR (peakNear (0), 0.36f, 0.02f);
    EXPECT_NEAR (peakNear (24000), 0.22f, 0.02f);

    // The accent rings at 1150 Hz, the others at 780 Hz: count zero crossings over 4 ms.
    auto crossings = [&] (int start)
    {
        int z = 0;
        for (int i = start + 1; i < start + 192; ++i)
            z += (block.left[(size_t) i - 1] < 0.0f) != (block.left[(size_t) i] < 0.0f) ? 1 : 0;
        return z;
    };
    EXPECT_NEAR (crossings (0), 2 * 1150 * 0.004, 1.5);
    EXPECT_NEAR (crossings (24000), 2 * 780 * 0.004, 1.5);
}

TEST (MasterBus, LoopedClicksWrapIntoTheSegment)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    const int n = 24000 * 3;
    Stereo block (n);
    auto s = quiet();
    s.clickEnabled = true;
    s.clickLevel = 1.0f;
    s.beatsPerSample = 2.0 / rate;
    s.clickBaseBeat = 6.5;
    s.looping = true;
    s.segStart = 4.0;
    s.segEnd = 8.0;
    bus.process (block.data(), 2, n, s);

    // Beat 6 at once (nothing clicked before), 7, then the wrap back to 4 at
    // 1.5 beats in, then 5; the wrapped beat 4 is accented.
    const auto onsets = clickOnsets (block.left);
    ASSERT_EQ (onsets.size(), 4u);
    EXPECT_EQ (onsets[0], 0);
    EXPECT_NEAR (onsets[1], 12000, 2);
    EXPECT_NEAR (onsets[2], 36000, 2);
    EXPECT_NEAR (onsets[3], 60000, 2);

    auto peakFrom = [&] (int start)
    {
        float p = 0.0f;
        for (int i = start; i < start + 2000; ++i)
            p = std::max (p, std::abs (block.left[(size_t) i]));
        return p;
    };
    EXPECT_NEAR (peakFrom (onsets[2]), 0.36f, 0.02f);
    EXPECT_NEAR (peakFrom (onsets[3]), 0.22f, 0.02f);
}

TEST (MasterBus, SilenceStaysSilentAndNothingAllocates)
{
    MasterBus bus;
    bus.prepare (rate, 1.0f);
    Stereo block (512);

    RealtimeGuard guard;
    for (int i = 0; i < 100; ++i)
        bus.process (block.data(), 2, 512, quiet());
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
    for (float v : block.left)
        EXPECT_EQ (v, 0.0f);
}

TEST (ScopeRing, KeepsTheNewestSamplesOldestFirst)
{
    ScopeRing ring;
    ring.reset();
    std::vector<float> left (5000), right (5000);

    for (int i = 0; i < 5000; ++i)
    {
        left[(size_t) i] = (float) i;
        right[(size_t) i] = (float) i + 2.0f;
    }

    ring.push (left.data(), right.data(), 3000);
    ring.push (left.data() + 3000, right.data() + 3000, 2000);

    std::vector<float> out (ScopeRing::size);
    ring.copyTo (out.data());
    EXPECT_FLOAT_EQ (out.front(), 5000.0f - 4096.0f + 1.0f);
    EXPECT_FLOAT_EQ (out.back(), 4999.0f + 1.0f);
    EXPECT_EQ (ring.getWritePosition(), 5000 % 4096);

    ring.copyTo (nullptr); // harmless
    ring.push (left.data(), nullptr, 1); // a mono source counts its missing side as 0
    ring.copyTo (out.data());
    EXPECT_FLOAT_EQ (out.back(), 0.0f);
}

TEST (MasterBus, SilenceTakesTheShortcutWithTheSameStateAsTheSampleLoop)
{
    // -0 samples are silence to the ear but not to the shortcut, which wants
    // +0: a bus fed -0 runs the full sample loop on the same values. Both must
    // leave gain, limiter and flags alike, seen in the sound that follows.
    struct Case
    {
        const char* what;
        bool limiterOn;
        float loudLevel;   // drives the limiter's envelope above its ceiling
        float silentGain;  // a new gain target as the silence starts: a ramp runs through it
    };

    const Case cases[] {
        { "limiter on, envelope above the ceiling", true, 3.0f, 1.0f },
        { "limiter on, gain ramp in the silence", true, 0.5f, 0.25f },
        { "limiter off", false, 2.0f, 0.7f },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        MasterBus shortcut = preparedBus (rate), loop = preparedBus (rate);
        auto s = quiet();
        s.limiterOn = c.limiterOn;

        const auto run = [&] (float level, int n, bool negativeZero)
        {
            Stereo a (n, level), b (n, negativeZero ? -0.0f : level);
            const auto ra = shortcut.process (a.data(), 2, n, s);
            const auto rb = loop.process (b.data(), 2, n, s);

            EXPECT_EQ (ra.limiterActive, rb.limiterActive);
            EXPECT_EQ (ra.clipped, rb.clipped);
            EXPECT_EQ (ra.peakLeft, rb.peakLeft);
            EXPECT_EQ (ra.peakRight, rb.peakRight);
            EXPECT_EQ (a.left, b.left);
            EXPECT_EQ (a.right, b.right);
        };

        run (c.loudLevel, 512, false);
        s.gainTarget = c.silentGain;

        for (const int n : { 1, 64, 300, 512, 4096 })
            run (0.0f, n, true);

        run (0.3f, 512, false);
        EXPECT_EQ (shortcut.getCurrentGain(), loop.getCurrentGain());
    }
}

TEST (ScopeRing, PushedSilenceIsPushedZeros)
{
    // The shortcut for a ring that holds only zeros must not forget sound that
    // is still in the ring.
    ScopeRing fast, plain;
    fast.reset();
    plain.reset();
    std::vector<float> tone (5000), zeros (5000, 0.0f);

    for (int i = 0; i < 5000; ++i)
        tone[(size_t) i] = std::sin (0.01f * (float) i);

    std::vector<float> a (ScopeRing::size), b (ScopeRing::size);

    const auto compare = [&] (const char* when)
    {
        fast.copyTo (a.data());
        plain.copyTo (b.data());
        EXPECT_EQ (a, b) << when;
        EXPECT_EQ (fast.getWritePosition(), plain.getWritePosition()) << when;
    };

    for (const int n : { 64, 4000, 100, 4096, 17, 5000 })
    {
        fast.pushSilence (n);
        plain.push (zeros.data(), zeros.data(), n);
        compare ("after silence");

        fast.push (tone.data(), tone.data(), 300);
        plain.push (tone.data(), tone.data(), 300);
        compare ("after sound");
    }
}

TEST (BufferSilence, OnlyPositiveZerosAreExactSilence)
{
    std::vector<float> x (37, 0.0f);
    EXPECT_TRUE (isExactSilence (x.data(), 37));
    EXPECT_TRUE (isExactSilence (x.data(), 0));

    for (const float odd : { -0.0f, 1.0e-40f, std::nanf (""), 1.0e-30f, -1.0f })
        for (const int at : { 0, 17, 36 })
        {
            auto y = x;
            y[(size_t) at] = odd;
            EXPECT_FALSE (isExactSilence (y.data(), 37)) << odd << " at " << at;
            EXPECT_TRUE (isExactSilence (y.data(), at)) << "before " << at;
        }
}
