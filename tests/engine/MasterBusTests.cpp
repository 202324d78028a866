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
