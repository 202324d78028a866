/*
 * Checks how per-track audio becomes the processor's output: mixing to the main and own buses,
 * master gain, meters, scope rings, limiting and metronome clicks. The first half runs the output
 * stage alone: a test calls build(), fills track buffers, calls runStage() and reads the shared
 * buffer, meters or rings. The second half sends whole blocks through processBlock() and measures
 * peaks, click positions and voice counts. Gain ramps, peak holds and click tails carry over from
 * block to block, so the number and order of runs are part of what a test expects.
 */
#include "model/TarvikAudioProcessor.h"

#include "support/BlockRendererFixture.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace blockTest;

namespace
{
    // Expected main-bus values multiply by this factor: a track sample of 0.2 has to come out as
    // 0.95 * 0.2 = 0.19.
    constexpr float headroom = 0.95f; // master gain at 0 dB

    // The output stage on its own: three tracks with their effects bypassed (a
    // bypassed chain leaves the track buffer as it is), track buffers filled by
    // the test, the stage run on a fresh output buffer.
    class OutputStageTest : public ::testing::Test
    {
    protected:
        // Has to run before the other helpers, which use the processor made here. It returns void
        // because the ASSERT macros need that, and a failed one leaves only this method while the
        // test body carries on.
        void build (bool monoMain = false, std::array<bool, 3> buses = { false, false, false })
        {
            processor = std::make_unique<TarvikAudioProcessor>();

            // The main bus comes first, then the own buses in track order. Switched-off buses stay
            // in the list as disabled entries so that later ones keep their index: with { true,
            // false, true } track 3 is still bus 3, although its samples sit in channels 4 and 5
            // of the buffer.
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (monoMain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            for (bool on : buses)
                layout.outputBuses.add (on ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
            ASSERT_TRUE (processor->setBusesLayout (layout));

            processor->setEnabledTrackCount (3);
            for (int t = 0; t < 3; ++t)
                set (trackParameterId (t, TrackParam::fxBypass), 1.0f);

            processor->prepareToPlay (rate, blockSize);
            // The enabled buses lie one after another in a single buffer, so a mono main with one
            // own bus needs 1 + 2 = 3 channels.
            buffer.setSize (juce::jmax (1, processor->getTotalNumOutputChannels()), blockSize);

            // A bypassed chain fades its wet path out after preparation; once
            // that is done it leaves the track buffers untouched.
            for (int b = 0; b < 200; ++b)
            {
                for (int t = 0; t < 3; ++t)
                    track (t).clear();
                runStage();
            }
        }

        void set (const juce::String& id, float value)
        {
            ASSERT_TRUE (setParameterValue (*processor, id, value)) << id;
        }

        juce::AudioBuffer<float>& track (int t) { return TarvikAudioProcessorTestAccess::trackBuffer (*processor, t); }

        void fill (int t, float left, float right)
        {
            fill (t, [&] (int ch, int) { return ch == 0 ? left : right; });
        }

        // setSample() also drops the buffer's cleared mark, so a track filled here counts as
        // holding audio even where the callback returns 0.
        void fill (int t, const std::function<float (int, int)>& sample)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    track (t).setSample (ch, i, sample (ch, i));
        }

        void setTrack (int t, int index, float value) { set (trackParameterId (t, index), value); }

        // A block of three tracks at 120 BPM, stopped: no click.
        static OutputFacts facts()
        {
            // At 120 BPM two beats pass per second, so a 512-sample block covers 512 * 2 / 48000,
            // about 0.021 beats. A test that wants a click changes its own copy of these facts.
            OutputFacts f;
            f.n = blockSize;
            f.c = 3;
            f.useTrackBuffers = true;
            f.beatsPerSample = 2.0 / rate;
            f.segEnd = 16.0;
            return f;
        }

        void runStage (bool clearFirst = true) { runStage (facts(), clearFirst); }

        // The stage mixes the tracks into what the main bus already holds, so without the clear
        // the previous block's output would be mixed in again. Tests pass false when they have put
        // their own content into the buffer. The track buffers are not cleared here, so repeated
        // runs with bypassed effects send the same block again.
        void runStage (const OutputFacts& f, bool clearFirst = true)
        {
            if (clearFirst)
                buffer.clear();

            TarvikAudioProcessorTestAccess::runOutputStage (*processor, buffer, f);
        }

        // A sine on both sides of a track, continuous from block to block.
        void fillSine (int t, int blockIndex, double hz, float left, float right)
        {
            fill (t, [=] (int ch, int i)
            {
                // The phase comes from the absolute sample index: sample 0 of block 2 is computed
                // at 1024 and follows sample 511 of block 1 without a jump. A jump would be a
                // transient that the effects could react to.
                const auto v = std::sin (2.0 * juce::MathConstants<double>::pi * hz * (blockIndex * blockSize + i) / rate);
                return (float) v * (ch == 0 ? left : right);
            });
        }

        // Gives a view, not a copy: its channel pointers lead into buffer, so writes through it
        // reach the stage, and later results show in views taken earlier. A disabled bus gives a
        // view without channels.
        juce::AudioBuffer<float> bus (int index) { return processor->getBusBuffer (buffer, false, index); }

        std::unique_ptr<TarvikAudioProcessor> processor;
        juce::AudioBuffer<float> buffer;
    };

    struct RoutingCase
    {
        bool monoMain;
        bool auxSplit;
        bool ownBus;
    };

    class OutputStageRouting : public OutputStageTest, public ::testing::WithParamInterface<RoutingCase> {};
}

TEST_P (OutputStageRouting, TrackTwoLeavesMainOutOnlyWhenSplitToItsEnabledBus)
{
    const auto c = GetParam();
    build (c.monoMain, { false, c.ownBus, false });
    set ("auxSplit", c.auxSplit ? 1.0f : 0.0f);

    // The six values differ, so swapped sides, a missing track or one added twice change the sums.
    // All three tracks give 0.34 left and 0.38 right; without track 2 that is 0.14 and 0.32.
    const float left[3] { 0.10f, 0.20f, 0.04f };
    const float right[3] { 0.02f, 0.06f, 0.30f };
    for (int t = 0; t < 3; ++t)
        fill (t, left[t], right[t]);

    runStage();

    // Both conditions are needed: with auxSplit on but its own bus disabled, track 2 has nowhere
    // else to go and stays in the main mix.
    const bool trackTwoInMain = ! (c.auxSplit && c.ownBus);
    float mainLeft = 0.0f, mainRight = 0.0f;
    for (int t = 0; t < 3; ++t)
        if (t != 1 || trackTwoInMain)
        {
            mainLeft += left[t];
            mainRight += right[t];
        }

    auto main = bus (0);
    ASSERT_EQ (main.getNumChannels(), c.monoMain ? 1 : 2);

    for (int i : { 0, 100, blockSize - 1 })
    {
        // A mono main takes half the sum of both sides. With all three tracks in it this is 0.95 *
        // 0.5 * (0.34 + 0.38) = 0.342.
        if (c.monoMain)
            EXPECT_NEAR (main.getSample (0, i), headroom * 0.5f * (mainLeft + mainRight), 1.0e-6f) << i;
        else
        {
            EXPECT_NEAR (main.getSample (0, i), headroom * mainLeft, 1.0e-6f) << i;
            EXPECT_NEAR (main.getSample (1, i), headroom * mainRight, 1.0e-6f) << i;
        }
    }

    // The own bus carries the track as it left its effects, before the master.
    auto own = bus (2);
    // The own bus is fed whether auxSplit is on or off; the switch only decides if the main bus
    // keeps the track as well.
    if (c.ownBus)
    {
        ASSERT_EQ (own.getNumChannels(), 2);
        EXPECT_FLOAT_EQ (own.getSample (0, 7), left[1]);
        EXPECT_FLOAT_EQ (own.getSample (1, 7), right[1]);
    }
    else
        EXPECT_EQ (own.getNumChannels(), 0);
}

INSTANTIATE_TEST_SUITE_P (MainAndOwnBus, OutputStageRouting,
                          ::testing::Values (RoutingCase { false, false, false }, RoutingCase { false, false, true },
                                             RoutingCase { false, true, false }, RoutingCase { false, true, true },
                                             RoutingCase { true, false, false }, RoutingCase { true, false, true },
                                             RoutingCase { true, true, false }, RoutingCase { true, true, true }));

TEST_F (OutputStageTest, AClearTrackClearsItsOwnBus)
{
    build (false, { true, false, true });
    fill (0, 0.25f, 0.125f);

    // Whatever the own buses held before, a silent track leaves silence.
    auto main = bus (0), busOne = bus (1), busThree = bus (3);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The stale 0.5 tests two rules: bus 3 has to be wiped although its track is silent, and
        // bus 1 has to be overwritten, since adding to it would give 0.75 instead of 0.25.
        juce::FloatVectorOperations::fill (busOne.getWritePointer (ch), 0.5f, blockSize);
        juce::FloatVectorOperations::fill (busThree.getWritePointer (ch), 0.5f, blockSize);
    }
    // This sets the cleared mark on the view, and the mark stays when the stage later writes the
    // same memory through buffer. The main check below uses getSample(), which reads the memory;
    // getMagnitude() on this view would answer 0 from the mark.
    main.clear();

    // Track 3 has not been filled since build() cleared it, so its buffer still carries the mark.
    ASSERT_TRUE (track (2).hasBeenCleared());
    runStage (false);

    EXPECT_EQ (busThree.getMagnitude (0, blockSize), 0.0f);
    EXPECT_FLOAT_EQ (busOne.getSample (0, 3), 0.25f);
    EXPECT_FLOAT_EQ (busOne.getSample (1, 3), 0.125f);
    EXPECT_NEAR (main.getSample (0, 3), headroom * 0.25f, 1.0e-6f);
}

TEST_F (OutputStageTest, ANonFiniteTrackSampleBecomesSilenceAndSparesTheMeters)
{
    build();
    fill (0, 0.2f, 0.2f);
    // The two bad samples sit in different tracks, sides and positions. At right[200] track 1
    // alone would give 0.19, so the expected 0 means that the whole mixed sample is silenced and
    // not just track 2's share of it.
    track (0).setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    track (1).setSample (1, 200, std::numeric_limits<float>::infinity());
    runStage();

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    EXPECT_EQ (left[100], 0.0f);
    EXPECT_EQ (right[200], 0.0f);
    EXPECT_NEAR (left[99], headroom * 0.2f, 1.0e-6f);
    EXPECT_NEAR (left[101], headroom * 0.2f, 1.0e-6f);
    // The right side is untouched at the position where the left one was bad, so silencing works
    // per channel.
    EXPECT_NEAR (right[100], headroom * 0.2f, 1.0e-6f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

    // One bad sample must not poison the meters' running state.
    fill (0, 0.2f, 0.2f);
    track (1).clear();
    // NaN or infinity in a running average or a decaying peak would survive any number of finite
    // blocks, so the meters are read only after four of them.
    for (int b = 0; b < 4; ++b)
        runStage();

    for (int t = 0; t < 3; ++t)
    {
        EXPECT_TRUE (std::isfinite (processor->trackMeterLeft[(size_t) t].load())) << t;
        EXPECT_TRUE (std::isfinite (processor->trackMeterRight[(size_t) t].load())) << t;
        EXPECT_TRUE (std::isfinite (processor->trackMeterRms[(size_t) t].load())) << t;
    }
    // The RMS reading is an average that builds up over time, so after about 43 ms only a tenth of
    // its final 0.2 is asked for. The peak meter has to show the full value at once.
    EXPECT_GT (processor->trackMeterRms[0].load(), 0.02f);
    EXPECT_NEAR (processor->trackMeterLeft[0].load(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 10), headroom * 0.2f, 1.0e-6f);
}

TEST_F (OutputStageTest, MasterGainRampsLinearlyOverTwentyMilliseconds)
{
    build();
    fill (0, 0.5f, 0.5f);
    runStage();
    const auto g0 = headroom;
    EXPECT_NEAR (buffer.getSample (0, 0), 0.5f * g0, 1.0e-6f);

    set ("masterGainDb", -6.0f);
    // The decibel value is read back so that the expected gain follows what the parameter really
    // holds. At -6 dB the target is about 0.501 * 0.95 = 0.476.
    const auto g1 = decibelsToGainClamped (processor->getGlobalParameterValue (GlobalParam::masterGainDb)) * 0.95f;
    const int ramp = (int) std::floor (0.02 * rate); // 960 samples

    std::vector<float> out;
    // Three blocks give 1536 samples: the ramp crosses a block boundary at 512, ends within the
    // second block and leaves a stretch at the target that includes sample 1500.
    for (int b = 0; b < 3; ++b)
    {
        runStage();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    // The first step is taken on sample 0, hence k + 1: sample 239 stands at 240 / 960, a quarter
    // of the way, with a gain near 0.95 - 0.25 * 0.474 = 0.83. The wider tolerance leaves room for
    // rounding over many steps.
    for (int k : { 0, 1, 239, 480, 700, ramp - 2 })
        EXPECT_NEAR (out[(size_t) k], 0.5f * (g0 + (g1 - g0) * (float) (k + 1) / (float) ramp), 2.0e-5f) << k;

    // Sample 959 has to be the target itself, within float rounding, and later samples must not
    // drift from it.
    for (int k : { ramp - 1, ramp, 1500 })
        EXPECT_FLOAT_EQ (out[(size_t) k], 0.5f * g1) << k;
}

TEST_F (OutputStageTest, MetersHoldDecayAverageAndClamp)
{
    build();
    // With the limiter on, the clip latch and the over-range master reading at the end of this
    // test could not be reached.
    set ("masterLim", 0.0f);

    // A full-scale 750 Hz sine: eight whole periods per block.
    fill (0, [] (int, int i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 750.0 * i / rate); });
    // 300 blocks last 3.2 s, long enough for the average to settle at a sine's RMS of 1 / sqrt (2)
    // = 0.7071. One period is 64 samples, so sample 16 lands on the crest and the peak reads 1.0.
    for (int b = 0; b < 300; ++b)
        runStage();

    EXPECT_NEAR (processor->trackMeterRms[0].load(), 0.7071f, 0.005f);
    EXPECT_NEAR (processor->trackMeterLeft[0].load(), 1.0f, 0.001f);
    EXPECT_NEAR (processor->masterMeterLeft.load(), headroom, 0.001f);
    EXPECT_EQ (processor->trackMeterLeft[1].load(), 0.0f);

    // Silence: the peak hold falls by exp(-n / (0.14 sr)) per block.
    track (0).clear();
    // For 512 samples at 48 kHz this is exp (-512 / 6720), about 0.927: a held peak of 1.0 reads
    // about 0.859 after two silent blocks.
    const auto decay = std::exp (-blockSize / (0.14 * rate));
    auto held = processor->trackMeterLeft[0].load();
    for (int b = 0; b < 5; ++b)
    {
        runStage();
        EXPECT_NEAR (processor->trackMeterLeft[0].load(), held * decay, 1.0e-5f) << b;
        // The next step starts from the actual reading, so small rounding differences do not add
        // up over the five blocks.
        held = processor->trackMeterLeft[0].load();
    }

    // Over-range readings are clamped: tracks at 1.5, the master at 1.25.
    fill (0, 2.0f, 2.0f);
    // 8 dB is a gain of about 2.51, so the track's 2.0 reaches about 2.0 * 2.51 * 0.95 = 4.8 on
    // the main bus, far above what the meter may show.
    set ("masterGainDb", 8.0f);
    for (int b = 0; b < 300; ++b)
        runStage();
    EXPECT_EQ (processor->trackMeterLeft[0].load(), 1.5f);
    EXPECT_EQ (processor->trackMeterRms[0].load(), 1.5f);
    EXPECT_EQ (processor->masterMeterLeft.load(), 1.25f);
    EXPECT_TRUE (processor->clipLatch.load());
}

TEST_F (OutputStageTest, ScopeRingsCopyOldestFirstAndClampTheTrack)
{
    build();

    // Nine blocks of a ramp on track 3: the ring keeps the last 4096 samples.
    for (int b = 0; b < 9; ++b)
    {
        // The right side is 2 above the left, so 0.5 * (L + R) is the running sample number plus 1
        // and each ring entry tells which sample it came from.
        fill (2, [b] (int ch, int i) { return (float) (b * blockSize + i + (ch == 1 ? 2 : 0)); });
        runStage();
    }

    std::vector<float> pre (4096), post (4096), clamped (4096);
    processor->copyScopeRing (2, false, pre.data());
    processor->copyScopeRing (2, true, post.data());
    // Index 7 is past the last track and reads track 3; further down, -3 reads track 1.
    processor->copyScopeRing (7, false, clamped.data());
    processor->copyScopeRing (0, false, nullptr); // harmless

    // Nine blocks are 4608 samples, 512 more than the ring holds, so the first block is
    // overwritten. The oldest kept sample is number 512, stored as 513, and the newest is 4607,
    // stored as 4608.
    const auto total = 9 * blockSize;
    EXPECT_FLOAT_EQ (pre.front(), (float) (total - 4096 + 1)); // 0.5 (L + R) of the oldest kept sample
    EXPECT_FLOAT_EQ (pre.back(), (float) (total - 1 + 1));
    for (int i = 1; i < 4096; ++i)
        ASSERT_FLOAT_EQ (pre[(size_t) i] - pre[(size_t) i - 1], 1.0f) << i;

    EXPECT_EQ (post, pre); // the bypassed chain changed nothing
    EXPECT_EQ (clamped, pre);

    // Prefilled with 1 so that a copy that writes nothing fails the check for zeros.
    std::vector<float> other (4096, 1.0f);
    processor->copyScopeRing (-3, false, other.data());
    for (float v : other)
        ASSERT_EQ (v, 0.0f); // track 1 stayed silent
}

TEST_F (OutputStageTest, AnotherPrepareSettlesTheGainAndClearsClickClipMetersAndScopes)
{
    // Preparing has to reset this state even when the rate does not change, so a repeated and a
    // new rate are both tried, each on a new processor from build().
    for (const double newRate : { rate, 44100.0 })
    {
        SCOPED_TRACE (newRate);
        build();
        set ("masterLim", 0.0f);
        // Writes straight to the main channels, for use with runStage (..., false). With silent
        // tracks and a constant input, the output shows the gain sample by sample.
        const auto fillMain = [this] (float v)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), v, blockSize);
        };

        // A clipping track: the clip latches, meters and scopes fill.
        fill (0, 1.2f, 1.2f);
        // 1.2 * 0.95 = 1.14 is over full scale and the limiter is off, so a single block sets the
        // latch.
        runStage();
        ASSERT_TRUE (processor->clipLatch.load());

        // A count-in click starts on a silent main bus...
        for (int t = 0; t < 3; ++t)
            track (t).clear();
        auto clicking = facts();
        clicking.inCountIn = true;
        runStage (clicking);
        // The block still sounds in its last 64 samples, so there is a click tail that the next
        // block would carry on with.
        ASSERT_GT (buffer.getMagnitude (0, blockSize - 64, 64), 0.05f);

        // ... and rings on while a gain change is half-way through its 960-sample ramp.
        set ("masterGainDb", -20.0f);
        const auto target = decibelsToGainClamped (processor->getGlobalParameterValue (GlobalParam::masterGainDb)) * 0.95f;
        fillMain (0.5f);
        runStage (facts(), false);
        // After 512 of 960 steps the gain is near 0.49 on its way from 0.95 to 0.095. The last
        // sample is then about 0.25, apart from the click's tail, while the target gives 0.0475.
        // The margin of 0.1 makes sure that the ramp is unfinished when prepareToPlay() is called.
        ASSERT_GT (std::abs (buffer.getSample (0, blockSize - 1) - 0.5f * target), 0.1f);

        processor->prepareToPlay (newRate, blockSize);

        EXPECT_FALSE (processor->clipLatch.load());
        EXPECT_FALSE (processor->limiterActive.load());
        EXPECT_EQ (processor->masterMeterLeft.load(), 0.0f);
        EXPECT_EQ (processor->masterMeterRight.load(), 0.0f);
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (processor->trackMeterLeft[(size_t) t].load(), 0.0f) << t;
            EXPECT_EQ (processor->trackMeterRight[(size_t) t].load(), 0.0f) << t;
            EXPECT_EQ (processor->trackMeterRms[(size_t) t].load(), 0.0f) << t;
            EXPECT_EQ (processor->fxGainReduction[(size_t) t].load(), 0.0f) << t;
        }
        for (const bool post : { false, true })
        {
            std::vector<float> ring (4096, 1.0f);
            processor->copyScopeRing (0, post, ring.data());
            EXPECT_EQ (std::count (ring.begin(), ring.end(), 0.0f), 4096) << post;
        }

        // The next block: the gain stands at its target from the first sample, no click is left.
        for (int t = 0; t < 3; ++t)
            track (t).clear();
        // The parameter is still at -20 dB. A ramp begun again from 0.95 would show as values near
        // 0.475 in the first samples, where a settled gain gives a flat 0.0475.
        fillMain (0.5f);
        runStage (facts(), false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), 0.5f * target) << ch << " " << i;

        EXPECT_FALSE (processor->clipLatch.load());
        EXPECT_FLOAT_EQ (processor->masterMeterLeft.load(), 0.5f * target); // no hold left from the clip
        EXPECT_EQ (processor->trackMeterLeft[0].load(), 0.0f);
    }
}

// A loud note into a track's compressor or limiter shows as that track's gain
// reduction, and the published figure matches the drop heard on the main bus.
TEST_F (OutputStageTest, EachTracksGainReductionIsPublishedAndHeard)
{
    struct Setting { int index; float value; };
    struct Case
    {
        const char* name;
        float amplitude;
        std::vector<Setting> settings;
        bool reduces;
    };

    // The settings are applied on top of build(), which leaves the effects bypassed: the last case
    // keeps the bypass by not naming it. An amplitude of 0.9 is about -0.9 dB, 17 dB above the -18
    // dB threshold, while 0.01 is -40 dB and lies 22 dB below it.
    const std::vector<Case> cases {
        { "compressor, loud note", 0.9f,
          { { TrackParam::fxBypass, 0.0f }, { TrackParam::compOn, 1.0f }, { TrackParam::compThr, -18.0f },
            { TrackParam::compRat, 4.0f }, { TrackParam::compGain, 0.0f } }, true },
        { "limiter at -12 dB, loud note", 0.9f,
          { { TrackParam::fxBypass, 0.0f }, { TrackParam::compOn, 1.0f }, { TrackParam::compThr, 0.0f },
            { TrackParam::compRat, 1.5f }, { TrackParam::compGain, 0.0f }, { TrackParam::limOn, 1.0f },
            { TrackParam::limCeil, -12.0f } }, true },
        { "compressor, quiet note", 0.01f,
          { { TrackParam::fxBypass, 0.0f }, { TrackParam::compOn, 1.0f }, { TrackParam::compThr, -18.0f },
            { TrackParam::compGain, 0.0f } }, false },
        { "compressor under the bypass", 0.9f,
          { { TrackParam::compOn, 1.0f }, { TrackParam::compThr, -18.0f }, { TrackParam::compGain, 0.0f } }, false },
    };

    constexpr int track2 = 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        build();
        for (const auto& setting : c.settings)
            setTrack (track2, setting.index, setting.value);

        // The readout holds the block's largest reduction and falls back between
        // peaks, so its highest value over the settled blocks is the one to hear.
        float heard = 0.0f, reading = 0.0f;
        for (int b = 0; b < 100; ++b)
        {
            for (int t = 0; t < 3; ++t)
                track (t).clear();
            fillSine (track2, b, 220.0, c.amplitude, c.amplitude);
            runStage();
            // The first 80 blocks, about 0.85 s, give the bypass fade and the compressor time to
            // settle. A 220 Hz period is about 218 samples, so each block holds at least two full
            // swings and its magnitude is a real peak.
            if (b >= 80)
            {
                heard = std::max (heard, buffer.getMagnitude (0, 0, blockSize));
                reading = std::max (reading, processor->fxGainReduction[track2].load());
            }
        }

        // Sets the peak expected without effects against the one heard. For amplitude 0.9 the
        // former is 0.95 * 0.9 = 0.855, so a heard peak of 0.2138 would be a drop of 12 dB.
        const auto dropDb = 20.0f * std::log10 (headroom * c.amplitude / heard);

        // Reduction is kept per track, so the silent neighbours have to stay at exactly 0 while
        // track 2 is being compressed.
        EXPECT_EQ (processor->fxGainReduction[0].load(), 0.0f);
        EXPECT_EQ (processor->fxGainReduction[2].load(), 0.0f);

        if (c.reduces)
        {
            EXPECT_GT (reading, 6.0f);
            EXPECT_NEAR (dropDb, reading, 1.0f);
        }
        else
        {
            EXPECT_LT (reading, 0.1f);
            EXPECT_NEAR (dropDb, 0.0f, 0.1f);
        }
    }
}

// The pre-effects scope shows the track as it came from the voices, the
// post-effects scope what was heard; they part only when an effect acts.
TEST_F (OutputStageTest, ThePostEffectsScopeShowsWhatTheEffectsMadeOfTheTrack)
{
    struct Setting { int index; float value; };
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        bool changes;
    };

    // The EQ case boosts at 440 Hz, the frequency of the test sine; a boost far from it could
    // leave the sine nearly unchanged.
    const std::vector<Case> cases {
        { "distortion under the bypass", { { TrackParam::distOn, 1.0f }, { TrackParam::distAmt, 1.0f }, { TrackParam::distDrive, 0.8f } }, false },
        { "distortion", { { TrackParam::fxBypass, 0.0f }, { TrackParam::distOn, 1.0f }, { TrackParam::distAmt, 1.0f }, { TrackParam::distDrive, 0.8f } }, true },
        { "compressor", { { TrackParam::fxBypass, 0.0f }, { TrackParam::compOn, 1.0f }, { TrackParam::compThr, -40.0f }, { TrackParam::compRat, 12.0f } }, true },
        { "post EQ boost", { { TrackParam::fxBypass, 0.0f }, { TrackParam::postEqMid, 12.0f }, { TrackParam::postEqMidHz, 440.0f } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        build();
        for (const auto& setting : c.settings)
            setTrack (0, setting.index, setting.value);

        std::vector<float> heard, sent;
        for (int b = 0; b < 60; ++b)
        {
            fillSine (0, b, 440.0, 0.1f, 0.05f);
            // Taken before the run, because active effects work on this same track buffer.
            for (int i = 0; i < blockSize; ++i)
                sent.push_back (0.5f * (track (0).getSample (0, i) + track (0).getSample (1, i)));
            runStage();
            // Dividing by the headroom takes the master gain out again, which makes the main bus
            // comparable with the post-effects scope. It works because the other two tracks are
            // silent and the main bus holds this track alone.
            for (int i = 0; i < blockSize; ++i)
                heard.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)) / headroom);
        }

        std::vector<float> pre (4096), post (4096);
        processor->copyScopeRing (0, false, pre.data());
        processor->copyScopeRing (0, true, post.data());

        // 60 blocks are 30720 samples and the rings keep the newest 4096, so ring entry 0 belongs
        // to sample 26624 of the run.
        const auto newest = sent.size() - 4096;
        double difference = 0.0, level = 0.0;
        for (size_t i = 0; i < 4096; ++i)
        {
            ASSERT_NEAR (pre[i], sent[newest + i], 1.0e-6f) << i;
            ASSERT_NEAR (post[i], heard[newest + i], 1.0e-5f) << i;
            // The root of the two sums' ratio is the RMS of the change relative to the RMS of the
            // input: a post scope at twice the pre level gives 1.0, and the limit of 0.1 asks for
            // a change of a tenth.
            difference += (double) (post[i] - pre[i]) * (post[i] - pre[i]);
            level += (double) pre[i] * pre[i];
        }

        if (c.changes)
            EXPECT_GT (std::sqrt (difference / level), 0.1);
        else
            EXPECT_EQ (post, pre);
    }
}

// ---------------------------------------------------------------------------
// Through whole blocks.

namespace
{
    class OutputStageBlockTest : public BlockRendererTest
    {
    protected:
        // The main left channel of a run, block after block.
        std::vector<float> renderMain (double seconds)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            // Rounded up to whole blocks, so the result can be longer than asked: 2.6 s are 243.75
            // blocks and become 244, or 124928 samples.
            const auto blocks = (int) std::ceil (seconds * sampleRate / block);
            for (int b = 0; b < blocks; ++b)
            {
                processor->processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }
            return out;
        }

        // Starts of clicks: sound after a long stretch of exact silence (a
        // decayed click is cut to zero).
        static std::vector<int> onsets (const std::vector<float>& out)
        {
            std::vector<int> found;
            // Begins above the limit so that a click on sample 0 is counted.
            int silentRun = 1000;
            for (size_t i = 0; i < out.size(); ++i)
            {
                if (out[i] != 0.0f)
                {
                    // Asking for 200 zeros in a row keeps zero crossings within a click from
                    // counting as new starts. It also means that a click beginning while an
                    // earlier one still sounds is not reported.
                    if (silentRun >= 200)
                        found.push_back ((int) i);
                    silentRun = 0;
                }
                else
                    ++silentRun;
            }
            return found;
        }

        // Largest absolute value in [start, start + length), cut off at the end of the data; a
        // start past the end gives 0. A negative start is not allowed.
        static float peakFrom (const std::vector<float>& out, int start, int length = 200)
        {
            float p = 0.0f;
            for (int i = start; i < std::min ((int) out.size(), start + length); ++i)
                p = std::max (p, std::abs (out[(size_t) i]));
            return p;
        }

        // These come to 0.252 and 0.154, far enough apart for the tolerance of 0.01 to tell an
        // accent from a plain beat.
        static constexpr float accent = 0.7f * 0.36f; // "metroVol" default x accent level
        static constexpr float plain = 0.7f * 0.22f;
        static constexpr int beat = 24000;            // samples per beat at 120 BPM, 48 kHz
    };
}

TEST_F (OutputStageBlockTest, TheLimiterHoldsALoudMixAndTheClipLatchStays)
{
    for (const bool limiter : { true, false })
    {
        // GoogleTest has already run SetUp() once; calling it again puts each pass of the loop on
        // the fixture's starting state.
        SetUp();
        set ("track1GainDb", 8.0f);
        set ("masterGainDb", 8.0f);
        set ("masterLim", limiter ? 1.0f : 0.0f);
        processor->metronomeEnabled = true;
        processor->setTransportRunning (true);

        bool limited = false;
        // The flag is gathered during the run, since one reading at the end could fall on a moment
        // when the limiter is at rest.
        const auto loud = render (3.0, [&] (int) { limited = limited || processor->limiterActive.load(); });

        if (limiter)
        {
            EXPECT_LE (loud.peak, 0.96605f);
            EXPECT_TRUE (limited || processor->limiterActive.load());
            EXPECT_FALSE (processor->clipLatch.load());
        }
        else
        {
            EXPECT_GT (loud.peak, 0.99f);
            EXPECT_TRUE (processor->clipLatch.load());

            // Quiet blocks leave the latch for the editor to clear.
            processor->setTransportRunning (false);
            // This second is rendered and not measured, so that sounding notes can die away before
            // the quiet stretch is judged.
            render (1.0);
            const auto quiet = render (0.5);
            EXPECT_LT (quiet.peak, 0.5f);
            EXPECT_TRUE (processor->clipLatch.load());
        }
    }
}

TEST_F (OutputStageBlockTest, CountInClicksFourBeatsThenBeatFourAndThePatternAgain)
{
    for (const bool metronome : { false, true })
    {
        SetUp();
        // An empty song leaves exact silence between the clicks, which onsets() depends on.
        useSong (16.0, {});
        set ("countIn", 1.0f);
        processor->metronomeEnabled = metronome;
        processor->setTransportRunning (true);

        const auto out = renderMain (2.6);
        const auto found = onsets (out);

        // 96000 samples of count-in; block 187 (95744..96255) reaches its beat 4
        // at 96000 and clicks an accent there; the first pattern block starts at 96256.
        ASSERT_GE (found.size(), 5u) << metronome;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (found[(size_t) i], i * beat, 2) << i << " " << metronome;

        EXPECT_NEAR (peakFrom (out, 0), accent, 0.01f);
        EXPECT_NEAR (peakFrom (out, beat), plain, 0.01f);
        EXPECT_NEAR (peakFrom (out, 3 * beat), plain, 0.01f);
        EXPECT_NEAR (peakFrom (out, 4 * beat, 256), accent, 0.01f);

        if (metronome)
        {
            // Pattern beat 0 clicks again (accent), then beat 1 one beat later.
            EXPECT_NEAR (peakFrom (out, 96256, 100), accent, 0.01f);
            // Six and not seven: the pattern's first click comes 256 samples after the beat-4
            // click, which is still sounding, so onsets() takes both for one. The sixth start is
            // 96256 + 24000 = 120256.
            ASSERT_EQ (found.size(), 6u);
            EXPECT_NEAR (found[5], 96256 + beat, 2);
            EXPECT_NEAR (peakFrom (out, 96256 + beat), plain, 0.01f);
        }
        else
        {
            EXPECT_LT (peakFrom (out, 96256, 100), 0.9f * accent); // only the decaying beat-4 click
            EXPECT_EQ (found.size(), 5u);
        }
    }
}

TEST_F (OutputStageBlockTest, AWrapInsideARegionClicksItsStartAndTheGainLeavesTheClickAlone)
{
    for (const float gainDb : { 0.0f, -40.0f })
    {
        SetUp();
        auto song = std::make_unique<SequencerSong>();
        initEmptyPatternSong (*song);
        song->loopLengthBeats = 16.0;
        // The region lasts two beats, 48000 samples, so its wrap falls 384 samples into the block
        // that starts at 47616. The click has to sound there and not wait for the next block at
        // 48128.
        song->regEn = 1;
        song->regStart = 4.0;
        song->regEnd = 6.0;
        processor->setCurrentPatternSong (*song);
        set ("masterGainDb", gainDb);
        processor->metronomeEnabled = true;
        processor->setTransportRunning (true);

        const auto out = renderMain (2.1);
        const auto found = onsets (out);

        // Beat 4 (accent), 5, the wrap back to 4 at 48000 inside block 93, then 5.
        ASSERT_EQ (found.size(), 5u) << gainDb;
        // The run of 2.1 s also reaches the second wrap, so the fifth start is at 96000.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (found[(size_t) i], i * beat, 2) << i;
        // The same height is expected for both gains. If the click passed through the master gain,
        // an accent of 0.252 would shrink to about 0.0025 at -40 dB.
        EXPECT_NEAR (peakFrom (out, 0), accent, 0.01f) << gainDb;
        EXPECT_NEAR (peakFrom (out, beat), plain, 0.01f) << gainDb;
        EXPECT_NEAR (peakFrom (out, 2 * beat), accent, 0.01f) << gainDb;
    }
}

TEST_F (OutputStageBlockTest, TheOfflineProcessorNeverClicks)
{
    TarvikAudioProcessorTestAccess::setOfflineRender (*processor, true);
    useSong (4.0, {});
    // Count-in and metronome are both requested, so silence shows that offline rendering overrides
    // the two of them.
    set ("countIn", 1.0f);
    processor->metronomeEnabled = true;
    processor->setTransportRunning (true);

    const auto out = renderMain (1.5);
    EXPECT_EQ (peakFrom (out, 0, (int) out.size()), 0.0f);
    EXPECT_EQ (processor->countInDisplay.load(), 0);
}

TEST_F (OutputStageBlockTest, WithoutTrackBuffersTheTrackMetersComeFromTheVoices)
{
    processor->setTransportRunning (true);
    juce::AudioBuffer<float> buffer (2, 10000); // longer than the track buffers
    juce::MidiBuffer midi;
    float trackPeak = 0.0f, trackRms = 0.0f, master = 0.0f, output = 0.0f;

    for (int b = 0; b < 20; ++b)
    {
        processor->processBlock (buffer, midi);
        // The highest readings of the run are kept, because a single block may fall between notes.
        trackPeak = std::max (trackPeak, processor->trackMeterLeft[0].load());
        trackRms = std::max (trackRms, processor->trackMeterRms[0].load());
        master = std::max (master, processor->masterMeterLeft.load());
        output = std::max (output, buffer.getMagnitude (0, 0, 10000));
        EXPECT_EQ (processor->trackMeterLeft[1].load(), 0.0f);
    }

    EXPECT_GT (output, 0.01f);
    EXPECT_GT (trackPeak, 0.01f);
    EXPECT_GT (trackRms, 0.001f);
    EXPECT_GT (master, 0.01f);
    EXPECT_LE (master, 0.96605f);
}

TEST_F (OutputStageBlockTest, ARunawayVoiceReadingIsClampedAndDoesNotStickInTheTrackMeter)
{
    juce::AudioBuffer<float> buffer (2, 10000); // longer than the track buffers: meters from the voices
    juce::MidiBuffer midi;
    auto* voice = TarvikAudioProcessorTestAccess::voice (*processor, 0);
    ASSERT_NE (voice, nullptr);
    voice->trackIndex = 0;

    for (const float runaway : { std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        SCOPED_TRACE (runaway);
        processor->prepareToPlay (rate, blockSize);
        // Written after prepareToPlay(), which could otherwise reset it. The voice pointer was
        // fetched before the loop, so the voice has to outlive each prepare.
        voice->meterPeakLeft = voice->meterPeakRight = runaway;
        processor->processBlock (buffer, midi);

        const auto hit = processor->trackMeterLeft[0].load();
        EXPECT_TRUE (std::isfinite (hit));
        EXPECT_LE (hit, 1.5f);

        // With 10000 samples per block the hold falls by exp (-10000 / 6720), about 0.226. From
        // the limit of 1.5, 40 blocks leave practically nothing, while an unclamped 1.0e30 would
        // still be above 10000 and infinity would not fall at all.
        for (int b = 0; b < 40; ++b)
            processor->processBlock (buffer, midi);

        EXPECT_LT (processor->trackMeterLeft[0].load(), 0.1f); // decayed, not held
    }
}

TEST_F (OutputStageBlockTest, AMonoMainOutputGetsBothSidesOfEachTrack)
{
    auto mono = std::make_unique<TarvikAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    for (int i = 0; i < 3; ++i)
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
    ASSERT_TRUE (mono->setBusesLayout (layout));
    mono->prepareToPlay (rate, blockSize);
    mono->setTransportRunning (true);

    // Only the mono main bus is enabled, so the processor gets a single channel.
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        mono->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
    }
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 0.96605f);
}

TEST_F (OutputStageBlockTest, ATrackOnItsOwnBusLeavesTheMainMixOnlyWithAuxSplit)
{
    for (const bool split : { false, true })
    {
        auto p = std::make_unique<TarvikAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
        ASSERT_TRUE (p->setBusesLayout (layout));
        p->prepareToPlay (rate, blockSize);

        auto* aux = p->getValueTreeState().getParameter ("auxSplit");
        // The call takes a normalised value; for a switch, 0 and 1 are the two ends.
        aux->setValueNotifyingHost (split ? 1.0f : 0.0f);
        p->setTransportRunning (true);

        // Channels 0 and 1 are the main bus, 2 and 3 track 1's own bus; the disabled buses take up
        // no channels.
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        float mainPeak = 0.0f, busPeak = 0.0f;

        for (int b = 0; b < 200; ++b)
        {
            p->processBlock (buffer, midi);
            mainPeak = std::max (mainPeak, buffer.getMagnitude (0, 0, blockSize));
            busPeak = std::max (busPeak, buffer.getMagnitude (2, 0, blockSize));
        }

        EXPECT_GT (busPeak, 0.01f) << split;
        // Exact silence on the main bus also requires that no track other than the first sounds in
        // this run.
        if (split)
            EXPECT_EQ (mainPeak, 0.0f);
        else
            EXPECT_GT (mainPeak, 0.01f);
    }
}

// The published voice count follows the notes that sound and falls to 0 once
// they are released and have died away.
TEST_F (OutputStageBlockTest, TheActiveVoiceCountFollowsTheSoundingNotes)
{
    struct Case
    {
        const char* name;
        int tracks;
        std::vector<NoteSpec> notes;
        int voices;
    };

    const std::vector<Case> cases {
        { "one note", 1, { { 0, 0.0, 1.0, 60 } }, 1 },
        { "a chord of three on one track", 1, { { 0, 0.0, 1.0, 60 }, { 0, 0.0, 1.0, 64 }, { 0, 0.0, 1.0, 67 } }, 3 },
        { "a note on each track", 3, { { 0, 0.0, 1.0, 60 }, { 1, 0.0, 1.0, 64 }, { 2, 0.0, 1.0, 67 } }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        processor->setEnabledTrackCount (c.tracks);
        useSong (16.0, c.notes); // 8 s: nothing starts again in this run
        processor->setTransportRunning (true);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // 0.5 * 48000 / 512 = 46.875 is cut to 46, the block in which the notes end.
        const int noteEndBlock = (int) (0.5 * sampleRate / block); // one beat at 120 BPM
        int firstSilentBlock = -1;

        for (int b = 0; b < (int) (3.0 * sampleRate / block); ++b)
        {
            processor->processBlock (buffer, midi);
            const auto count = processor->activeVoiceCount.load();

            // Two blocks are left out at either end, so the count is not judged right where notes
            // start or stop.
            if (b >= 2 && b < noteEndBlock - 2)
            {
                ASSERT_EQ (count, c.voices) << "block " << b;
                ASSERT_GT (buffer.getMagnitude (0, block), 0.0f) << "block " << b;
            }

            if (b > noteEndBlock && count == 0 && firstSilentBlock < 0)
                firstSilentBlock = b;
            // Once the count has reached 0 it has to stay there: a voice that came back would fail
            // here.
            if (firstSilentBlock >= 0)
                ASSERT_EQ (count, 0) << "block " << b;
        }

        ASSERT_GE (firstSilentBlock, 0);
        // The release has to be over in less than one second, which is at most 93 blocks after the
        // one where the notes end.
        EXPECT_LT ((firstSilentBlock - noteEndBlock) * block / sampleRate, 1.0);
    }
}

// "metroVol" scales the click (accent 0.36, other beats 0.22 at full level); at 0 there is none.
TEST_F (OutputStageBlockTest, TheMetronomeVolumeScalesTheClickAndZeroSilencesIt)
{
    for (const float volume : { 0.0f, 0.35f, 1.0f })
    {
        SCOPED_TRACE (volume);
        SetUp();
        useSong (16.0, {});
        set ("metroVol", volume);
        processor->metronomeEnabled = true;
        processor->setTransportRunning (true);

        const auto out = renderMain (0.75);
        // The tolerance shrinks with the volume but not below 0.001. At 0.35 an accent of 0.126
        // may be off by 0.0035, and at 0 the bound does not collapse to nothing.
        EXPECT_NEAR (peakFrom (out, 0), 0.36f * volume, 0.01f * std::max (volume, 0.1f));
        EXPECT_NEAR (peakFrom (out, beat), 0.22f * volume, 0.01f * std::max (volume, 0.1f));
        if (volume == 0.0f)
            EXPECT_EQ (peakFrom (out, 0, (int) out.size()), 0.0f);
    }
}
