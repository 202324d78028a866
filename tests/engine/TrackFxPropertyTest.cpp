// Properties every effects stage and the whole chain must keep, whatever the
// stage or mode: silence stays silence and tails die out, an idle stage is
// transparent, bad samples do not leave lasting damage, the audio path neither
// allocates nor locks, reset makes runs repeatable, the output stays bounded
// and long tails never produce subnormal numbers.

#include "engine/TrackFxChain.h"
#include "support/RealtimeGuard.h"
#include "TrackFxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

using namespace fxtest;

namespace
{
    // Lets one set of properties drive a bare stage or the whole chain. State carries over between
    // run calls, so a test can play a burst, then silence, then a probe through the same runner;
    // prepare must come first.
    class Runner
    {
    public:
        virtual ~Runner() = default;
        virtual void prepare (double sr) = 0;
        virtual void reset() = 0;
        /** Processes s in place in 512-sample blocks. */
        virtual void run (Stereo& s, const TrackFxParams& p) = 0;
        /** The chain replaces bad input samples itself; a bare stage does not. */
        virtual bool guardsInput() const = 0;
        /** Smoothed levels that long tails drive toward zero. */
        virtual std::vector<float> levels() const = 0;
    };

    class ChainRunner final : public Runner
    {
    public:
        void prepare (double sr) override { chain.prepare (sr); }
        void reset() override { chain.reset(); }
        // The fxtest:: qualifier is required: inside the class, plain run finds this member and
        // hides the free helper.
        void run (Stereo& s, const TrackFxParams& p) override { fxtest::run (chain, s, p); }
        bool guardsInput() const override { return true; }

        // Read after a long fade to look for subnormals, which can sit in a smoother without
        // showing in the audio.
        std::vector<float> levels() const override
        {
            return { chain.wetLevel(), chain.tailLevel(), chain.distortionStage().level(), chain.compressorStage().level(),
                     chain.deEsserStage().level(), chain.limiterStage().level(), chain.modulationStage().level(),
                     chain.delayStage().level(), chain.reverbStage().level(), chain.postEqStage().level(),
                     chain.gainReductionDb() };
        }

    private:
        TrackFxChain chain;
    };

    /** Drives one stage the way the chain does: block targets, then per-sample smoothing and processing. */
    template <typename Stage>
    class StageRunner final : public Runner
    {
    public:
        // Keeps the rate because run derives the decay of tail from it.
        void prepare (double sr) override
        {
            sampleRate = sr;
            stage.prepare (sr);
            reset();
        }

        // Clears tail together with the stage; otherwise the first block after a reset would still
        // be told about the old wet level, and repeated runs would differ.
        void reset() override
        {
            stage.reset();
            tail = 0.0f;
        }

        void run (Stereo& s, const TrackFxParams& p) override
        {
            // Flushes subnormal results to zero while this call lasts, so decaying states end at
            // zero instead of lingering in tiny values.
            const juce::ScopedNoDenormals noDenormals;

            for (std::size_t start = 0; start < s.size(); start += blockSize)
            {
                const std::size_t end = std::min (s.size(), start + blockSize);
                // The mix target is set before beginBlock, and both precede the first advance, so
                // the smoothers head for this block's values from its first sample.
                stage.setMixTarget (p, true);
                // tail still holds the value from the blocks before this one, so a stage sees its
                // own wet level one block late.
                const FxBlock block { true, 120.0, tail };
                stage.beginBlock (p, block);

                FxSample sample;
                for (std::size_t k = start; k < end; ++k)
                {
                    // Smoothing moves on even while the stage is idle. isRunning is then asked per
                    // sample, so a stage can start or drop out in the middle of a block.
                    stage.advance();
                    sample.reading = 0.0f;
                    if (stage.isRunning (block))
                        stage.process (s.left[k], s.right[k], sample);
                    else
                        stage.rest();
                }

                // Decay with a 0.14 s time constant, taken over the real block length so that a
                // short last block decays less. At 48 kHz, 512 samples give exp(-512 / 6720),
                // about 0.927.
                const auto gT = static_cast<float> (std::exp (-static_cast<double> (end - start) / (0.14 * sampleRate)));
                // A louder wet peak takes over at once; a quieter one lets tail sink by gT per
                // block.
                tail = std::max (sample.wetPeak, tail * gT);
            }
        }

        bool guardsInput() const override { return false; }
        std::vector<float> levels() const override { return { stage.level(), tail }; }

    private:
        Stage stage;
        double sampleRate = rate;
        float tail = 0.0f;
    };

    // One row of the test table. It holds a factory rather than a runner, so a test can build
    // several independent runners with the same settings.
    struct Subject
    {
        // Becomes part of the test name, so it must be unique and use only characters GoogleTest
        // accepts there, which rules out spaces and hyphens.
        std::string name;
        std::function<std::unique_ptr<Runner>()> make;
        TrackFxParams on;
        // Length of silence to feed after a burst before the output is expected to have died away
        // or dropped out.
        double tailSeconds;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes of the struct.
    void PrintTo (const Subject& s, std::ostream* os) { *os << s.name; }

    // Does no range check: the loops calling it must stop at the length of their name array.
    std::string modeName (const char* const* names, int i) { return names[i]; }

    // Builds 20 single-effect configurations and uses each twice, on the bare stage and through
    // the chain, then adds two chain rows with all effects on: 42 subjects.
    std::vector<Subject> stageConfigurations()
    {
        struct Config
        {
            std::string name;
            std::function<std::unique_ptr<Runner>()> stage;
            TrackFxParams p;
            double tail;
        };
        std::vector<Config> configs;

        static const char* const distNames[] = { "Dist", "Scream", "Tube", "Sine", "SampleHold", "Ring" };
        for (int m = 0; m < 6; ++m)
        {
            TrackFxParams p;
            p.distOn = 1;
            p.distMode = m;
            p.distAmount = 1.0f;
            p.distDrive = 0.7f;
            p.distTone = 0.8f;
            // The factory captures nothing; the mode travels in p, so all six rows share one stage
            // type.
            configs.push_back ({ "Distortion" + modeName (distNames, m), [] { return std::make_unique<StageRunner<DistortionStage>>(); }, p, 0.5 });
        }

        {
            TrackFxParams p;
            p.compOn = 1;
            p.compThresholdDb = -30.0f;
            p.compRatio = 8.0f;
            p.compMakeupDb = 6.0f;
            p.compAttackMs = 2.0f;
            configs.push_back ({ "Compressor", [] { return std::make_unique<StageRunner<DynamicsCompressor>>(); }, p, 0.5 });

            // Starts again from defaults so the compressor settings above do not leak into the
            // de-esser row.
            p = TrackFxParams {};
            p.compOn = 1;
            p.deEss = 1.0f;
            configs.push_back ({ "DeEsser", [] { return std::make_unique<StageRunner<DynamicsDeEsser>>(); }, p, 0.5 });

            p = TrackFxParams {};
            p.compOn = 1;
            p.limOn = 1;
            p.limCeilingDb = -6.0f;
            configs.push_back ({ "Limiter", [] { return std::make_unique<StageRunner<DynamicsLimiter>>(); }, p, 0.5 });
        }

        static const char* const modNames[] = { "Chorus", "Flanger", "Phaser" };
        for (int m = 0; m < 3; ++m)
        {
            TrackFxParams p;
            p.modOn = 1;
            p.modMode = m;
            p.modAmount = 1.0f;
            p.modDepth = 0.8f;
            p.modRateHz = 2.0f;
            // Index 1, the flanger row, gets negative feedback and the others positive, so both
            // signs are exercised.
            p.modFeedback = m == 1 ? -0.8f : 0.7f;
            configs.push_back ({ "Modulation" + modeName (modNames, m), [] { return std::make_unique<StageRunner<ModulationStage>>(); }, p, 0.5 });
        }

        {
            TrackFxParams p;
            p.dlyOn = 1;
            p.dlySync = 0;
            p.dlyPingPong = 0;
            p.dlyTime = 0.1f;
            // Repeats fade slowly at this feedback: 0.6 to the power 23 is about 8e-6. The delay
            // rows therefore get 4 s of tail instead of 0.5 s.
            p.dlyFeedback = 0.6f;
            p.dlyAmount = 0.8f;
            p.dlyPan = 0.3f;
            configs.push_back ({ "DelayStereoFree", [] { return std::make_unique<StageRunner<DelayStage>>(); }, p, 4.0 });

            // Goes on from the same p, so feedback 0.6 and amount 0.8 carry over to this row.
            p.dlySync = 1;
            p.dlyPingPong = 1;
            p.dlyTime = 0.0f;
            p.dlyPan = 0.5f;
            configs.push_back ({ "DelayPingPongSynced", [] { return std::make_unique<StageRunner<DelayStage>>(); }, p, 4.0 });
        }

        static const char* const revNames[] = { "Room", "Hall", "Cath", "Plate", "Spring" };
        for (int m = 0; m < 5; ++m)
        {
            TrackFxParams p;
            p.revOn = 1;
            p.revMode = m;
            p.revAmount = 1.0f;
            p.revDecay = 0.45f;
            p.revEarly = 0.8f;
            // Index 2 is given 7 s to ring out, the other reverb modes 5 s.
            configs.push_back ({ "Reverb" + modeName (revNames, m), [] { return std::make_unique<StageRunner<ReverbStage>>(); }, p, m == 2 ? 7.0 : 5.0 });
        }

        {
            TrackFxParams p;
            p.postEqOn = 1;
            p.postEqHp = 120.0f;
            p.postEqLow = 6.0f;
            p.postEqMid = -6.0f;
            p.postEqHigh = 9.0f;
            p.postEqLp = 9000.0f;
            configs.push_back ({ "PostEq", [] { return std::make_unique<StageRunner<FxPostEq>>(); }, p, 0.5 });
        }

        std::vector<Subject> subjects;
        for (const Config& c : configs)
            subjects.push_back ({ "Stage" + c.name, c.stage, c.p, c.tail });
        // Same parameters and tail as the stage rows, but the stage factory is replaced by the
        // chain. The prefix keeps the two names apart.
        for (const Config& c : configs)
            subjects.push_back ({ "Chain" + c.name, [] { return std::make_unique<ChainRunner>(); }, c.p, c.tail });

        // With all effects on, interactions between stages are covered too. These rows use reverb
        // mode 2, the one with the longest tail above, and so allow 8 s.
        for (int m : { 0, 2 })
        {
            TrackFxParams p;
            p.distOn = p.compOn = p.limOn = p.modOn = p.dlyOn = p.revOn = p.postEqOn = 1;
            p.distMode = 2;
            p.deEss = 0.6f;
            p.modMode = m;
            p.dlyDuck = 0.4f;
            p.revDuck = 0.4f;
            p.revMode = 2;
            p.postEqHp = 80.0f;
            p.postEqLow = 3.0f;
            p.postEqMid = -2.5f;
            p.postEqHigh = 2.0f;
            p.postEqLp = 16000.0f;
            subjects.push_back ({ m == 0 ? "ChainEveryStageChorus" : "ChainEveryStagePhaser",
                                  [] { return std::make_unique<ChainRunner>(); }, p, 8.0 });
        }

        return subjects;
    }

    class TrackFxProperty : public ::testing::TestWithParam<Subject>
    {
    protected:
        // Returns a prepared runner that has processed nothing. Separate calls share no state,
        // which the comparisons between two runners rely on.
        std::unique_ptr<Runner> fresh() const
        {
            auto r = GetParam().make();
            r->prepare (rate);
            return r;
        }

        const TrackFxParams& on() const { return GetParam().on; }
        // Default parameters serve as the switched-off state, so the idle test depends on the
        // defaults leaving the effects off.
        const TrackFxParams off {};
    };
}

// The effect stays on throughout, so the tail must fade by its own decay and not by being switched
// off.
TEST_P (TrackFxProperty, SilenceStaysSilentAndTailsDieAway)
{
    auto runner = fresh();

    Stereo quiet = silence (0.5);
    runner->run (quiet, on());
    // Exact zero, not merely quiet: a DC offset or added noise would fail here.
    EXPECT_EQ (peak (quiet), 0.0f);

    Stereo burst = noise (0.5, 0.3);
    runner->run (burst, on());

    Stereo after = silence (GetParam().tailSeconds);
    runner->run (after, on());
    // Measures the last 0.25 s only. With a 7 s tail the first 6.75 s are ignored, and the rest
    // must stay below 1e-5, or -100 dB.
    EXPECT_LT (peak (after, after.size() - static_cast<std::size_t> (samplesFor (0.25))), 1e-5f);
}

// Checks a runner that has never been switched on, then one that has been used and faded out.
TEST_P (TrackFxProperty, IdleIsBitIdenticalBeforeAndAfterUse)
{
    auto runner = fresh();

    const Stereo input = noise (0.5, 0.3, 7);
    Stereo first = input;
    runner->run (first, off);
    EXPECT_TRUE (bitIdentical (first, input));

    Stereo burst = noise (0.5, 0.3);
    runner->run (burst, on());
    Stereo fade = silence (GetParam().tailSeconds);
    // Runs with the effect off, giving the mix time to fade and the stage time to stop before the
    // exact comparison.
    runner->run (fade, off);

    Stereo later = input;
    runner->run (later, off);
    EXPECT_TRUE (bitIdentical (later, input)) << "a switched-off stage must drop out completely";
}

TEST_P (TrackFxProperty, BadSamplesLeaveNoLastingDamage)
{
    const Stereo warm = noise (0.4, 0.2, 3);
    const Stereo probe = noise (0.4, 0.3, 4);

    // One block long, so all the bad samples fall within a single block, between a warm-up and a
    // clean probe.
    Stereo poisoned = noise (0.4, blockSize / rate, 5);
    Stereo zeroed = poisoned;
    // The right channel is hit one sample later, at 101, 201 and 301, so no frame is bad in both
    // channels. The indices must stay inside the 512-sample block.
    const std::size_t bad[] = { 100, 200, 300 };
    const float values[] = { nanF, infF, -infF };
    for (int i = 0; i < 3; ++i)
    {
        poisoned.left[bad[i]] = values[i];
        poisoned.right[bad[i] + 1] = values[i];
        zeroed.left[bad[i]] = 0.0f;
        zeroed.right[bad[i] + 1] = 0.0f;
    }

    auto runner = fresh();
    Stereo w = warm;
    runner->run (w, on());
    Stereo hit = poisoned;
    runner->run (hit, on());
    Stereo next = probe;
    runner->run (next, on());

    // For a bare stage the outputs hit and next are not judged; it only has to recover after
    // reset.
    if (runner->guardsInput())
    {
        // The chain reads a bad sample as silence and carries on.
        auto reference = fresh();
        Stereo rw = warm;
        reference->run (rw, on());
        Stereo rz = zeroed;
        reference->run (rz, on());
        Stereo rn = probe;
        reference->run (rn, on());

        EXPECT_TRUE (allFinite (hit));
        EXPECT_TRUE (bitIdentical (hit, rz));
        EXPECT_TRUE (bitIdentical (next, rn));
    }

    // Whatever happened, a reset restores the clean behaviour.
    auto clean = fresh();
    // Repeats the same history with zeros in place of the bad samples, because smoothers that
    // survive a reset must have travelled equally far in both runners.
    Stereo cw = warm;
    clean->run (cw, on());
    Stereo cz = zeroed;
    clean->run (cz, on());
    Stereo cn = probe;
    clean->run (cn, on());

    runner->reset();
    clean->reset();
    Stereo a = probe, b = probe;
    runner->run (a, on());
    clean->run (b, on());
    // Checked separately, as bit equality alone could also hold between two equally broken
    // outputs.
    EXPECT_TRUE (allFinite (a));
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST_P (TrackFxProperty, AudioPathNeitherAllocatesNorLocks)
{
    auto runner = fresh();
    // Buffers are created before the guard is armed, so their own allocations are not counted.
    Stereo a = noise (0.5, 0.5), b = silence (0.3), c = noise (0.5, 0.3, 9);

    RealtimeGuard guard;
    runner->run (a, on());
    // Switching off and on again brings the transitions under the guard as well as steady
    // processing.
    runner->run (b, off);
    runner->run (c, on());
    // Disarmed before the expectations, since the test framework may allocate when it reports.
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
}

TEST_P (TrackFxProperty, ResetMakesRunsRepeatable)
{
    // Some smoothers keep their values over a reset; the warm-up lets them settle
    // for good, so both runs start from the same place.
    auto runner = fresh();
    Stereo warm = noise (0.5, 3.0, 11);
    runner->run (warm, on());

    const Stereo input = noise (0.5, 0.5, 12);
    // The reset before the first run matters as much as the second: without it, a would begin with
    // the warm-up's tail still sounding.
    runner->reset();
    Stereo a = input;
    runner->run (a, on());
    runner->reset();
    Stereo b = input;
    runner->run (b, on());

    EXPECT_TRUE (bitIdentical (a, b));
}

TEST_P (TrackFxProperty, OutputStaysBoundedForHotInput)
{
    auto runner = fresh();
    Stereo hot = noise (4.0, 1.0, 13);
    runner->run (hot, on());
    // Follows on the same runner, so the sine meets whatever state the loud noise left behind.
    Stereo loudSine = sine (180.0, 12.0, 1.0);
    runner->run (loudSine, on());

    // Finiteness is tested apart from the peak, because comparisons with NaN are false and a peak
    // search can step over one.
    EXPECT_TRUE (allFinite (hot));
    EXPECT_TRUE (allFinite (loudSine));
    EXPECT_LT (peak (hot), 40.0f);
    EXPECT_LT (peak (loudSine), 40.0f);
}

TEST_P (TrackFxProperty, LongTailsHaveNoSubnormals)
{
    auto runner = fresh();
    Stereo burst = noise (0.5, 0.3, 21);
    runner->run (burst, on());
    Stereo ringOut = silence (4.0);
    // First a tail with the effect on, then a fade with it off, as the two decay along different
    // paths.
    runner->run (ringOut, on());
    Stereo switchedOff = silence (2.0);
    runner->run (switchedOff, off);

    EXPECT_FALSE (anySubnormal (ringOut));
    EXPECT_FALSE (anySubnormal (switchedOff));
    // An exact zero passes; only non-zero values below the smallest normal float, about 1.18e-38,
    // fail.
    for (float level : runner->levels())
        EXPECT_NE (std::fpclassify (level), FP_SUBNORMAL);
}

// Runs the seven properties for all subjects and ends each test name with the subject's, for
// example StageCompressor, so a failure or a filter points straight at one configuration.
INSTANTIATE_TEST_SUITE_P (StagesAndChain, TrackFxProperty, ::testing::ValuesIn (stageConfigurations()),
                          [] (const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });
