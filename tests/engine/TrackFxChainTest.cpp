// Measured behaviour of the track effects chain: levels, gain reduction, delay
// times, filter responses, reverb decay, and the chain's handling of bypass,
// idle blocks, bad input and odd buffers.

#include "engine/FilterDesign.h"
#include "engine/TrackFxChain.h"
#include "support/RealtimeGuard.h"
#include "TrackFxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <string>
#include <vector>
#include <xmmintrin.h>

using namespace fxtest;

namespace
{
    /** A prepared 48 kHz chain. */
    class TrackFxChainTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture object for each test, so every TEST_F begins with a
        // freshly prepared chain. Within one test nothing clears it: loops that need an equal
        // start per case call reset() or build their own chains.
        void SetUp() override { chain.prepare (rate); }

        // Takes the signal by value and runs the copy in place, so the caller still holds the
        // input to compare with. Consecutive calls form one continuous stream: smoothers, delay
        // lines and LFO phase carry on from the previous call, and several tests rely on that.
        Stereo process (Stereo s, const TrackFxParams& p, double bpm = 120.0)
        {
            run (chain, s, p, bpm);
            return s;
        }

        TrackFxChain chain;
    };

    // Isolates the delay. time is the 0 to 1 knob, not seconds: without sync it means 15 ms +
    // 1.185 s * time, so 0.5 gives 607.5 ms; with sync it picks one of 11 note lengths, so 0.5
    // gives 1/4. Zero feedback by default leaves a single echo to measure.
    TrackFxParams delayOnly (float time, bool sync, bool pingPong, float feedback = 0.0f, float amount = 1.0f)
    {
        TrackFxParams p;
        p.dlyOn = 1;
        p.dlyTime = time;
        p.dlySync = sync ? 1 : 0;
        p.dlyPingPong = pingPong ? 1 : 0;
        p.dlyFeedback = feedback;
        p.dlyAmount = amount;
        // The expected echo levels assume a centred send, which has gain 1 on both sides in the
        // plain stereo mode and starts on the left in ping-pong mode. It is set here so they don't
        // hang on the default.
        p.dlyPan = 0.0f;
        return p;
    }

    // Baseline for tests that compare two chains or stress the whole path. The EQ values lie
    // outside the neutral margins (an 80 Hz high-pass against about 22 Hz, gains far above 0.05
    // dB), because otherwise the EQ stage would count as unneeded and drop out of the test.
    // Parameters not set here keep their defaults.
    TrackFxParams everyStageOn (int modMode, int revMode)
    {
        TrackFxParams p;
        p.distOn = p.compOn = p.limOn = p.modOn = p.dlyOn = p.revOn = p.postEqOn = 1;
        p.distMode = 2;
        p.deEss = 0.6f;
        p.modMode = modMode;
        p.revMode = revMode;
        p.postEqHp = 80.0f;
        p.postEqLow = 3.0f;
        p.postEqMid = -2.5f;
        p.postEqHigh = 2.0f;
        p.postEqLp = 16000.0f;
        return p;
    }

    /** Runs silence until smoothers and the delay length have settled on p. */
    void settle (TrackFxChain& chain, const TrackFxParams& p, double seconds, double bpm = 120.0)
    {
        // Silence moves the smoothers without putting echoes into the delay lines. The LFO goes on
        // turning meanwhile, which is why the chorus and flanger tests derive their phase from the
        // settling time.
        Stereo s = silence (seconds);
        run (chain, s, p, bpm);
    }

    /** Sum and centre of a response within +-radius samples around a position. */
    struct Lump
    {
        double sum, centre;
    };

    // Finds a tap that interpolation has split over neighbouring samples. With 0.6 at sample 720
    // and 0.4 at 721 the sum is 1 and the centre 0.6 * 720 + 0.4 * 721 = 720.4. The window must
    // lie inside v, as indices are not checked, and must hold some signal, as the centre divides
    // by the sum.
    Lump lumpAround (const std::vector<float>& v, double position, int radius = 3)
    {
        const auto mid = static_cast<long> (std::lround (position));
        double sum = 0.0, moment = 0.0;
        for (long i = mid - radius; i <= mid + radius; ++i)
        {
            sum += v[static_cast<std::size_t> (i)];
            moment += v[static_cast<std::size_t> (i)] * static_cast<double> (i);
        }
        return { sum, moment / sum };
    }

    /** Amplitude of harmonic k of shaper (a sin theta), an odd-symmetric or DC-free shape. */
    double harmonicOf (double (*shaper) (double), double a, int k = 1)
    {
        // One cycle is correlated with a cosine and a sine at 8192 points. The half-step offset
        // places the points symmetrically around the zero crossings, so none lands where a steep
        // or lopsided shaper switches branch.
        const int n = 8192;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double theta = 2.0 * pi * (i + 0.5) / n;
            const double y = shaper (a * std::sin (theta));
            re += y * std::cos (k * theta);
            im += y * std::sin (k * theta);
        }
        // For y = A sin (theta) the sine sum is A n / 2 and the cosine sum 0, so the factor 2 / n
        // returns A itself.
        return 2.0 * std::sqrt (re * re + im * im) / n;
    }

    // The designer helper returns the squared magnitude, hence 10 and not 20 times the logarithm:
    // a gain of 2 arrives as 4 and reads 6.02 dB.
    double sectionDb (const BiquadCoefficients& c, double hz)
    {
        return 10.0 * std::log10 (biquadMagnitudeSquared (c, static_cast<float> (hz), rate));
    }
}

// ---------------------------------------------------------------------------
// Preparation, bad calls and odd buffers

TEST (TrackFxChainPrepare, LineLengthsFollowTheRate)
{
    // requested goes into prepare(), used is the rate the chain must report afterwards, and the
    // remaining numbers are line lengths in samples.
    struct Row
    {
        double requested, used;
        int modulation, delay, early;
        int combLeft[4], combRight[4], allPassLeft[2], allPassRight[2];
    };

    // The long lines scale directly with the rate: 60 ms for modulation, 3.5 s for delay and 120
    // ms for early reflections, so 48 kHz gives 2880, 168000 and 5760. Reverb lines scale from
    // their 44.1 kHz lengths and are rounded: 1557 * 48000 / 44100 = 1694.7, so 1695. The right
    // side adds a scaled spread of 23 samples for combs and 17 for all-passes, which makes 25 and
    // 19 at 48 kHz. At 2000 Hz, 60 ms would be 120 samples, so the floor of 256 applies.
    const Row rows[] = {
        { 44100.0, 44100.0, 2646, 154350, 5292, { 1557, 1789, 2029, 2293 }, { 1580, 1812, 2052, 2316 }, { 556, 441 }, { 573, 458 } },
        { 48000.0, 48000.0, 2880, 168000, 5760, { 1695, 1947, 2208, 2496 }, { 1720, 1972, 2233, 2521 }, { 605, 480 }, { 624, 499 } },
        { 96000.0, 96000.0, 5760, 336000, 11520, { 3389, 3894, 4417, 4992 }, { 3439, 3944, 4467, 5042 }, { 1210, 960 }, { 1247, 997 } },
        // The floors of the short lines.
        { 2000.0, 2000.0, 256, 7000, 512, { 71, 81, 92, 104 }, { 72, 82, 93, 105 }, { 32, 32 }, { 33, 33 } },
        // Rates up to 1000 Hz, and nonsense, mean 44100.
        { 500.0, 44100.0, 2646, 154350, 5292, { 1557, 1789, 2029, 2293 }, { 1580, 1812, 2052, 2316 }, { 556, 441 }, { 573, 458 } },
        { 1000.0, 44100.0, 2646, 154350, 5292, { 1557, 1789, 2029, 2293 }, { 1580, 1812, 2052, 2316 }, { 556, 441 }, { 573, 458 } },
        { 0.0, 44100.0, 2646, 154350, 5292, { 1557, 1789, 2029, 2293 }, { 1580, 1812, 2052, 2316 }, { 556, 441 }, { 573, 458 } },
        { std::nan (""), 44100.0, 2646, 154350, 5292, { 1557, 1789, 2029, 2293 }, { 1580, 1812, 2052, 2316 }, { 556, 441 }, { 573, 458 } },
    };

    for (const Row& row : rows)
    {
        // A new chain per row lets the unprepared state be checked each time and keeps lengths
        // from an earlier rate out of the result.
        TrackFxChain chain;
        EXPECT_FALSE (chain.isPrepared());
        chain.prepare (row.requested);
        const std::string at = "rate " + std::to_string (row.requested);

        EXPECT_TRUE (chain.isPrepared()) << at;
        // Exact comparison suits the NaN row as well: NaN equals nothing, not even itself, so this
        // passes only if the bad rate was replaced.
        EXPECT_EQ (chain.getSampleRate(), row.used) << at;
        EXPECT_EQ (chain.modulationStage().lineLength(), row.modulation) << at;
        EXPECT_EQ (chain.delayStage().lineLength(), row.delay) << at;
        EXPECT_EQ (chain.reverbStage().earlyLength(), row.early) << at;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (chain.reverbStage().combLength (0, i), row.combLeft[i]) << at << " comb " << i;
            EXPECT_EQ (chain.reverbStage().combLength (1, i), row.combRight[i]) << at << " comb " << i;
        }
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (chain.reverbStage().allPassLength (0, i), row.allPassLeft[i]) << at << " all-pass " << i;
            EXPECT_EQ (chain.reverbStage().allPassLength (1, i), row.allPassRight[i]) << at << " all-pass " << i;
        }
    }
}

// The length table shows that the lines fall back to 44.1 kHz; this shows the same for filters,
// smoothers and LFOs. With every stage on, a coefficient still computed from 500 Hz would break
// bit equality.
TEST (TrackFxChainPrepare, LowRateRequestRunsExactlyLike44100)
{
    TrackFxChain low, reference;
    low.prepare (500.0);
    reference.prepare (44100.0);

    const TrackFxParams p = everyStageOn (0, 1);
    const Stereo input = noise (0.5, 0.5, 2, 44100.0);
    EXPECT_TRUE (bitIdentical (processed (low, input, p), processed (reference, input, p)));
}

// Covers the calls that must return early: a chain without prepare(), a sample count of zero or
// below, and a buffer without channels.
TEST (TrackFxChainBadCalls, LeaveTheBufferUntouched)
{
    // NaN marks untouched samples: any processing would turn them into numbers.
    const TrackFxParams p = everyStageOn (0, 2);

    const auto untouched = [] (const std::vector<float>& v)
    {
        for (float x : v)
            if (! std::isnan (x))
                return false;
        return true;
    };

    {
        TrackFxChain unprepared;
        std::vector<float> l (64, nanF), r (64, nanF);
        // A juce::AudioBuffer built from channel pointers refers to this memory and does not copy
        // it, so anything the chain writes shows up in the vectors.
        float* ch[2] = { l.data(), r.data() };
        juce::AudioBuffer<float> buffer (ch, 2, 64);
        unprepared.process (buffer, 64, p, 120.0);
        EXPECT_TRUE (untouched (l) && untouched (r)) << "unprepared";
    }

    TrackFxChain chain;
    chain.prepare (rate);

    for (int n : { 0, -5 })
    {
        std::vector<float> l (64, nanF), r (64, nanF);
        float* ch[2] = { l.data(), r.data() };
        juce::AudioBuffer<float> buffer (ch, 2, 64);
        chain.process (buffer, n, p, 120.0);
        EXPECT_TRUE (untouched (l) && untouched (r)) << "numSamples " << n;
    }

    // A default-constructed buffer has no channels, yet 64 samples are requested. The call has to
    // return before it looks for a left channel.
    juce::AudioBuffer<float> empty;
    chain.process (empty, 64, p, 120.0);
    EXPECT_EQ (empty.getNumChannels(), 0);
}

// The caller asks for 400 samples from a buffer that declares 300. The vectors really hold 400, so
// an overrun lands on the marker value 7 and can be detected instead of corrupting foreign memory.
TEST (TrackFxChainBadCalls, NeverWritesPastTheBuffer)
{
    TrackFxChain chain, reference;
    chain.prepare (rate);
    reference.prepare (rate);
    const TrackFxParams p = everyStageOn (0, 2);

    const Stereo input = noise (0.5, 300 / rate, 4);
    std::vector<float> l (400, 7.0f), r (400, 7.0f);
    std::copy (input.left.begin(), input.left.end(), l.begin());
    std::copy (input.right.begin(), input.right.end(), r.begin());

    float* ch[2] = { l.data(), r.data() };
    juce::AudioBuffer<float> buffer (ch, 2, 300);
    // The requested count is deliberately larger than the buffer's own; the smaller of the two
    // must win.
    chain.process (buffer, 400, p, 120.0);

    for (std::size_t i = 300; i < 400; ++i)
        ASSERT_EQ (l[i], 7.0f) << i;
    for (std::size_t i = 300; i < 400; ++i)
        ASSERT_EQ (r[i], 7.0f) << i;

    // The reference runs the same 300 samples as one block. Equality shows that the oversized
    // request was shortened to the buffer length and still processed, not simply refused.
    const Stereo expected = processed (reference, input, p, 120.0, 300);
    EXPECT_TRUE (std::equal (expected.left.begin(), expected.left.end(), l.begin()));
}

// A mono buffer must sound like the left side of a stereo buffer with equal channels, including
// stages where the two sides interact. The equality is exact, so mono cannot take a path with
// different arithmetic.
TEST_F (TrackFxChainTest, MonoBufferIsTheLeftOfAnEqualPair)
{
    const TrackFxParams p = everyStageOn (2, 3);
    TrackFxChain stereoChain;
    stereoChain.prepare (rate);

    Stereo both = noise (0.5, 0.5, 6);
    both.right = both.left;
    const Stereo stereoOut = processed (stereoChain, both, p);

    std::vector<float> mono = both.left;
    // Each buffer points into the mono vector at the current offset, so the output replaces the
    // input in place. min shortens the last block when the length is no multiple of blockSize.
    for (std::size_t start = 0; start < mono.size(); start += blockSize)
    {
        const int n = static_cast<int> (std::min<std::size_t> (blockSize, mono.size() - start));
        float* ch[1] = { mono.data() + start };
        juce::AudioBuffer<float> buffer (ch, 1, n);
        chain.process (buffer, n, p, 120.0);
    }

    EXPECT_EQ (mono, stereoOut.left);
}

// A block longer than maxSliceSamples has to give the same bits as separate calls cut at the same
// places. Settings that are evaluated once per slice would otherwise depend on the host's block
// size in a way the reference could not reproduce.
TEST_F (TrackFxChainTest, LongBlocksRunAsSlices)
{
    const TrackFxParams p = everyStageOn (0, 1);
    const int n = 20000;
    const Stereo input = noise (0.5, n / rate, 8);

    const Stereo whole = processed (chain, input, p, 120.0, n);

    TrackFxChain sliced;
    sliced.prepare (rate);
    Stereo parts = input;
    int start = 0;
    // The three lengths add up to n. That needs maxSliceSamples below 10000 to leave a positive
    // remainder; from 6667 upwards the remainder also fits into one slice.
    for (int len : { TrackFxChain::maxSliceSamples, TrackFxChain::maxSliceSamples, n - 2 * TrackFxChain::maxSliceSamples })
    {
        float* ch[2] = { parts.left.data() + start, parts.right.data() + start };
        juce::AudioBuffer<float> buffer (ch, 2, len);
        sliced.process (buffer, len, p, 120.0);
        start += len;
    }

    EXPECT_TRUE (allFinite (whole));
    EXPECT_TRUE (bitIdentical (whole, parts));
}

TEST_F (TrackFxChainTest, FloatingPointModeIsRestored)
{
    const unsigned before = _mm_getcsr();
    // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control register.
    // Starting with both off makes it visible if the chain switches them on for speed and leaves
    // them on.
    _mm_setcsr (before & ~0x8040u);
    const unsigned plain = _mm_getcsr();

    Stereo s = noise (0.5, 0.1);
    run (chain, s, everyStageOn (0, 2));
    EXPECT_EQ (_mm_getcsr(), plain);

    // Later tests on this thread get the original mode back. The check above is an EXPECT and not
    // an ASSERT, so this line is reached even after a mismatch.
    _mm_setcsr (before);
}

TEST_F (TrackFxChainTest, OutOfRangeSettingsActLikeTheirLimits)
{
    // wild writes a value outside the range and limit the value it must behave like. Lambdas
    // without captures convert to plain function pointers, which keeps the table simple.
    struct Case
    {
        const char* what;
        void (*wild) (TrackFxParams&);
        void (*limit) (TrackFxParams&);
    };

    // Two rules show up in the rows: values beyond a range act like the nearer limit, infinity
    // included, and NaN acts like the lower limit (attack 1 ms, decay 0). A new row needs a limit
    // that is really the edge of the accepted range, since the outputs are compared bit for bit.
    const Case cases[] = {
        { "reverb mode 7 is SPRING", [] (TrackFxParams& p) { p.revMode = 7; }, [] (TrackFxParams& p) { p.revMode = 4; } },
        { "reverb mode -3 is ROOM", [] (TrackFxParams& p) { p.revMode = -3; }, [] (TrackFxParams& p) { p.revMode = 0; } },
        { "distortion mode 9", [] (TrackFxParams& p) { p.distMode = 9; }, [] (TrackFxParams& p) { p.distMode = 5; } },
        { "modulation mode -1", [] (TrackFxParams& p) { p.modMode = -1; }, [] (TrackFxParams& p) { p.modMode = 0; } },
        { "ratio 40", [] (TrackFxParams& p) { p.compRatio = 40.0f; }, [] (TrackFxParams& p) { p.compRatio = 16.0f; } },
        { "ratio 1", [] (TrackFxParams& p) { p.compRatio = 1.0f; }, [] (TrackFxParams& p) { p.compRatio = 1.2f; } },
        { "threshold -90", [] (TrackFxParams& p) { p.compThresholdDb = -90.0f; }, [] (TrackFxParams& p) { p.compThresholdDb = -40.0f; } },
        { "attack NaN", [] (TrackFxParams& p) { p.compAttackMs = nanF; }, [] (TrackFxParams& p) { p.compAttackMs = 1.0f; } },
        { "ceiling +6", [] (TrackFxParams& p) { p.limCeilingDb = 6.0f; }, [] (TrackFxParams& p) { p.limCeilingDb = 0.0f; } },
        { "amounts above 1", [] (TrackFxParams& p) { p.distAmount = p.modAmount = p.dlyAmount = p.revAmount = p.deEss = 3.0f; },
                             [] (TrackFxParams& p) { p.distAmount = p.modAmount = p.dlyAmount = p.revAmount = p.deEss = 1.0f; } },
        { "drive -inf", [] (TrackFxParams& p) { p.distDrive = -infF; }, [] (TrackFxParams& p) { p.distDrive = 0.0f; } },
        { "rate 100", [] (TrackFxParams& p) { p.modRateHz = 100.0f; }, [] (TrackFxParams& p) { p.modRateHz = 16.5f; } },
        { "feedback 5", [] (TrackFxParams& p) { p.modFeedback = p.dlyFeedback = 5.0f; }, [] (TrackFxParams& p) { p.modFeedback = p.dlyFeedback = 1.0f; } },
        { "delay time 9", [] (TrackFxParams& p) { p.dlyTime = 9.0f; }, [] (TrackFxParams& p) { p.dlyTime = 1.0f; } },
        { "pan -4", [] (TrackFxParams& p) { p.dlyPan = -4.0f; }, [] (TrackFxParams& p) { p.dlyPan = -1.0f; } },
        { "decay NaN", [] (TrackFxParams& p) { p.revDecay = nanF; }, [] (TrackFxParams& p) { p.revDecay = 0.0f; } },
        { "EQ beyond range", [] (TrackFxParams& p) { p.postEqHp = 5000.0f; p.postEqLow = 60.0f; p.postEqMidQ = 0.0f; p.postEqLp = 100.0f; },
                             [] (TrackFxParams& p) { p.postEqHp = 400.0f; p.postEqLow = 18.0f; p.postEqMidQ = 0.5f; p.postEqLp = 1500.0f; } },
    };

    const Stereo input = noise (0.4, 0.4, 10);

    for (const Case& c : cases)
    {
        TrackFxParams wild = everyStageOn (1, 1);
        // Without sync the delay time follows the knob continuously. With sync, the knob is
        // rounded to one of 11 divisions, which could hide a slightly wrong limit.
        wild.dlySync = 0;
        // Copied after the common settings and before either change, so the two parameter sets
        // differ in the case under test alone.
        TrackFxParams limit = wild;
        c.wild (wild);
        c.limit (limit);

        // Two fresh chains give both runs the same history; reusing one would carry tails and
        // smoother positions from the first run into the second.
        TrackFxChain a, b;
        a.prepare (rate);
        b.prepare (rate);
        const Stereo outWild = processed (a, input, wild);
        const Stereo outLimit = processed (b, input, limit);
        EXPECT_TRUE (allFinite (outWild)) << c.what;
        EXPECT_TRUE (bitIdentical (outWild, outLimit)) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Identity, idle blocks and bypass

TEST_F (TrackFxChainTest, EverythingOffIsBitIdentical)
{
    // Settings that leave nothing to do. The output must equal the input bit for bit, which rules
    // out even a multiplication by almost 1 or a mix with a tiny wet part.
    struct Case
    {
        const char* what;
        TrackFxParams p;
    };

    std::vector<Case> cases;
    cases.push_back ({ "defaults", TrackFxParams {} });

    TrackFxParams p;
    // The limiter and the de-esser belong to the compressor stage. Switched on by themselves, even
    // with a -12 dB ceiling under louder noise, they must not touch the signal.
    p.limOn = 1;
    p.limCeilingDb = -12.0f;
    p.deEss = 1.0f;
    cases.push_back ({ "limiter and de-esser without the compressor", p });

    p = TrackFxParams {};
    // Just inside the region that counts as flat. The switching test further down brackets the
    // edges: 22 Hz is neutral and 23 Hz is not, 19500 Hz is neutral and 19400 Hz is not, and a
    // gain of 0.06 dB is already too much.
    p.postEqLow = p.postEqMid = p.postEqHigh = 0.04f;
    p.postEqHp = 22.0f;
    p.postEqLp = 19500.0f;
    cases.push_back ({ "EQ within its neutral margins", p });

    p = TrackFxParams {};
    p.postEqOn = 0;
    p.postEqHp = 300.0f;
    p.postEqLow = 12.0f;
    p.postEqLp = 2000.0f;
    cases.push_back ({ "EQ switched off", p });

    const Stereo input = noise (0.7, 0.5, 12);
    for (const Case& c : cases)
    {
        // One chain serves all cases, so its state is cleared first; a case then cannot pass or
        // fail because of the one before.
        chain.reset();
        EXPECT_TRUE (bitIdentical (process (input, c.p), input)) << c.what;
    }
}

// Checks the idle path of a chain that is switched off but not bypassed. It first works hard, then
// comes to rest, then passes a block through, and finally has to compress again as if it had never
// been idle.
TEST_F (TrackFxChainTest, SwitchedOffAndSettledItPassesBlocksUntouchedAndWakesUpAgain)
{
    TrackFxParams on;
    on.compOn = 1;
    on.compThresholdDb = -30.0f;
    on.compRatio = 8.0f;
    on.dlyOn = 1;
    on.modOn = 1;
    process (sine (1000.0, -6.0, 1.0), on);

    // Everything off, not bypassed: long enough for every smoother and tail to come to rest.
    const TrackFxParams off;
    process (silence (4.0), off);

    // A settled block is the input itself, non-finite samples aside.
    Stereo input = noise (0.7, blockSize / rate, 5);
    // One NaN and one infinity, on different sides. Here they must come out as 0, unlike under a
    // settled bypass, where whole blocks are skipped and even a NaN stays in place.
    input.left[3] = nanF;
    input.right[7] = -infF;
    Stereo expected = input;
    expected.left[3] = 0.0f;
    expected.right[7] = 0.0f;
    EXPECT_TRUE (bitIdentical (process (input, off), expected));

    // The reading goes on falling by exp (-n / 80 ms) per block.
    const float before = chain.gainReductionDb();
    // The idle path still has to age the meter reading, or a display would freeze at its last
    // value. The time constant is 0.08 * 48000 = 3840 samples. After four seconds the reading is
    // down by exp (-50), and the extra 1e-30 keeps the tolerance above zero if it has reached 0.
    process (silence (blockSize / rate), off);
    EXPECT_NEAR (chain.gainReductionDb(), before * std::exp (-blockSize / (0.08 * rate)), 1e-4 * before + 1e-30);

    // Switched on again, the compressor presses as it did.
    const Stereo loud = process (sine (1000.0, -6.0, 0.5), on);
    // The static law gives (1 - 1/8) * (-6 + 30) = 21 dB of reduction. A bound of 15 leaves room
    // for attack and detector ripple.
    EXPECT_GT (chain.gainReductionDb(), 15.0f);
    EXPECT_TRUE (allFinite (loud));
    EXPECT_LT (peak (loud, loud.size() / 2), 0.5f);
}

TEST_F (TrackFxChainTest, BypassGlidesToDryThenReturnsBlocksUntouched)
{
    // A ringing delay is bypassed 15 ms before its third echo; a twin that
    // stays on gives the echo the bypassed output fades.
    const TrackFxParams on = delayOnly (0.1f, false, false, 0.9f, 0.8f);
    // Apart from the bypass flag the two parameter sets are equal, so the ratio of the two outputs
    // later on shows the fades alone.
    TrackFxParams bypassed = on;
    bypassed.bypass = 1;

    TrackFxChain twin;
    twin.prepare (rate);
    settle (chain, on, 1.0);
    settle (twin, on, 1.0);

    const int echo = samplesFor (0.1 * 1.185 + 0.015);   // 6408 samples
    const int t15 = samplesFor (0.015);
    // Stops 720 samples before the third echo at 3 * 6408 = 19224. The next run starts with the
    // bypass, so the echo arrives at about index 720, one 15 ms time constant into the fade.
    Stereo warm = silence ((3 * echo - t15) / rate);
    warm.left[0] = warm.right[0] = 0.5f;
    Stereo twinWarm = warm;
    run (chain, warm, on);
    run (twin, twinWarm, on);

    Stereo withBypass = silence (0.1), without = silence (0.1);
    run (chain, withBypass, bypassed);
    run (twin, without, on);

    // Around the echo both the wet crossfade and the delay amount fall with 15 ms: exp (-2 t / 15 ms).
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < without.size(); ++i)
        if (std::abs (without.left[i]) > std::abs (without.left[loudest]))
            loudest = i;
    // An ASSERT, because the ratios below mean nothing without a clear echo in the twin.
    ASSERT_GT (std::abs (without.left[loudest]), 0.02f);
    EXPECT_NEAR (static_cast<double> (loudest), t15, 8.0);
    // At sample i the smoothers have taken i + 1 steps, hence the + 1. At index 720 the expected
    // ratio is about exp (-2) = 0.135. Samples under 0.005 are skipped, since dividing by them
    // would magnify rounding noise.
    for (std::size_t i = loudest - 3; i <= loudest + 3; ++i)
        if (std::abs (without.left[i]) > 0.005f)
            EXPECT_NEAR (withBypass.left[i] / without.left[i], std::exp (-2.0 * static_cast<double> (i + 1) / t15), 1e-3) << i;

    // Once tails and smoothers are gone the chain skips whole blocks: even a NaN passes untouched.
    Stereo fade = silence (3.0);
    run (chain, fade, bypassed);
    EXPECT_LT (peak (fade, fade.size() / 2), 1e-6f);

    Stereo marked = noise (0.5, 0.05, 14);
    marked.left[10] = nanF;
    Stereo before = marked;
    run (chain, marked, bypassed);
    EXPECT_TRUE (std::isnan (marked.left[10]));
    // The NaN has been checked on its own. Giving both copies the same number here leaves the
    // comparison to judge the other samples.
    marked.left[10] = before.left[10] = 0.0f;
    EXPECT_TRUE (bitIdentical (marked, before));

    // Back from bypass: the chain fades in again.
    Stereo back = silence (0.1);
    back.left[0] = back.right[0] = 0.5f;
    run (chain, back, on);
    // 0.1 s is nearly seven time constants of 15 ms, so the wet level should be within about 0.13
    // % of 1.
    EXPECT_GT (chain.wetLevel(), 0.99f);
}

// ---------------------------------------------------------------------------
// Dynamics

TEST_F (TrackFxChainTest, CompressorSettlesOnItsGainLaw)
{
    // All values are in dB except ratio. inDb is the peak level of the test sine, and the two
    // results checked are the output peak and the meter reading.
    struct Case
    {
        float threshold, ratio, makeup, inDb;
    };

    const Case cases[] = {
        { -18.0f, 4.0f, 3.0f, -6.0f },   // -6 -> -12 dBFS
        { -30.0f, 2.0f, 0.0f, -6.0f },
        { -10.0f, 8.0f, 6.0f, -6.0f },
        { -3.0f, 4.0f, 0.0f, -12.0f },   // below the threshold
        { -40.0f, 16.0f, 18.0f, 0.0f },
        { -24.0f, 1.2f, 9.0f, -3.0f },
    };

    for (const Case& c : cases)
    {
        // A fast attack and slow release hold the peak detector on the sine's peak.
        TrackFxParams p;
        p.compOn = 1;
        p.compThresholdDb = c.threshold;
        p.compRatio = c.ratio;
        p.compMakeupDb = c.makeup;
        p.compAttackMs = 1.0f;
        p.compReleaseMs = 500.0f;

        // Brings detector, smoothers and meter back to their start, so a strong reduction in one
        // case cannot leak into the next.
        chain.reset();
        const Stereo out = process (sine (1000.0, c.inDb, 1.0), p);
        // Above the threshold only 1 / ratio of the excess remains. In the first case the excess
        // is 12 dB, so 9 dB are removed, and 3 dB of make-up lead from -6 to -12 dB. max keeps the
        // fourth case, 9 dB below its threshold, at no reduction instead of a negative one.
        const double reduction = (1.0 - 1.0 / c.ratio) * std::max (c.inDb - c.threshold, 0.0f);
        const double expected = c.inDb - reduction + c.makeup;
        const std::string at = "threshold " + std::to_string (c.threshold) + " ratio " + std::to_string (c.ratio);

        // The last 4800 samples are 100 ms, or 100 cycles of the tone, long after the attack has
        // settled.
        EXPECT_NEAR (gainToDb (peak (out, out.size() - 4800)), expected, 0.3) << at;
        EXPECT_NEAR (chain.gainReductionDb(), reduction, 0.3) << at;
    }
}

// The meter keeps the largest reduction of a block and otherwise falls with an 80 ms time
// constant. The fall is computed from the block length, so the display speed does not depend on
// how the host cuts its blocks.
TEST_F (TrackFxChainTest, GainReductionReadingHoldsTheBlockMaximumAndDecays)
{
    TrackFxParams p;
    p.compOn = 1;
    p.compThresholdDb = -30.0f;
    p.compRatio = 8.0f;
    process (sine (1000.0, -6.0, 0.5), p);
    const float held = chain.gainReductionDb();
    EXPECT_GT (held, 15.0f);

    // Silence: the reading falls by exp (-n / 80 ms) per block.
    process (silence (blockSize / rate), p);
    EXPECT_NEAR (chain.gainReductionDb(), held * std::exp (-blockSize / (0.08 * rate)), 1e-4 * held);

    // Bypassed, it keeps falling the same way.
    const float now = chain.gainReductionDb();
    TrackFxParams bypassed = p;
    bypassed.bypass = 1;
    // The sine is loud enough to cause reduction, but under bypass it must not raise the reading:
    // the value has to fall exactly as it did on silence.
    process (sine (1000.0, -6.0, blockSize / rate), bypassed);
    EXPECT_NEAR (chain.gainReductionDb(), now * std::exp (-blockSize / (0.08 * rate)), 1e-4 * now);
}

TEST_F (TrackFxChainTest, LimiterHoldsItsCeilingFromTheFirstLoudSample)
{
    // 18 dB of make-up drives a -6 dBFS sine 12 dB over a -6 dB ceiling.
    TrackFxParams p;
    p.compOn = 1;
    p.compThresholdDb = 0.0f;
    p.compRatio = 1.2f;
    p.compMakeupDb = 18.0f;
    p.limOn = 1;
    p.limCeilingDb = -6.0f;
    const float ceiling = dbToGain (-6.0);

    // Lets the make-up gain and ceiling glide to their values on a signal that stays under the
    // ceiling: -40 + 18 = -22 dB. The jump that follows then tests the limiter's reaction and not
    // the glide of its settings.
    process (sine (700.0, -40.0, 0.5), p);
    Stereo jump = sine (700.0, -6.0, 0.5);
    jump = process (jump, p);

    // Smoothed settings stop within a few 1e-5 of their targets (float resolution
    // over a 15 ms glide), which is all the ceiling may be passed by.
    EXPECT_LE (peak (jump), ceiling * 1.0002f);
    // The lower bound catches a limiter that obeys the ceiling by pressing too hard. By the second
    // half it should sit right at the ceiling.
    EXPECT_GT (peak (jump, jump.size() / 2), ceiling * 0.99f);
    EXPECT_GT (chain.gainReductionDb(), 11.0f);
}

// A threshold of 0 dB with no make-up leaves the compressor itself idle for a -12 dB sine, while
// the stage still has to be on for the de-esser to work. Subtracting the gain without de-essing
// cancels whatever else the chain does at that frequency.
TEST_F (TrackFxChainTest, DeEsserPressesSibilanceButNotTheBody)
{
    TrackFxParams p;
    p.compOn = 1;
    p.compThresholdDb = 0.0f;
    p.compRatio = 1.2f;
    p.compMakeupDb = 0.0f;
    p.deEss = 1.0f;

    TrackFxParams plain = p;
    plain.deEss = 0.0f;

    const double sibilant = sineGainDb (chain, p, 6500.0, -12.0) - sineGainDb (chain, plain, 6500.0, -12.0);
    const double body = sineGainDb (chain, p, 200.0, -12.0) - sineGainDb (chain, plain, 200.0, -12.0);
    EXPECT_LT (sibilant, -6.0);
    EXPECT_GT (body, -0.5);
}

// ---------------------------------------------------------------------------
// Delay

TEST_F (TrackFxChainTest, DelayTimesFromTheFirstEcho)
{
    // time is the knob and seconds the expected delay. Synced times are beats * 60 / bpm: a knob
    // of 0.1 picks 1/8T, a third of a beat, which is 0.222 s at 90 BPM. The last two cases show
    // the tempo limits, where 20 BPM counts as 30 and 400 as 300.
    struct Case
    {
        const char* what;
        float time;
        bool sync;
        double bpm;
        double seconds;
    };

    const Case cases[] = {
        { "free 0", 0.0f, false, 120.0, 0.015 },
        { "free 0.5", 0.5f, false, 120.0, 0.6075 },
        { "free 1", 1.0f, false, 120.0, 1.2 },
        { "1/4 at 120", 0.5f, true, 120.0, 0.5 },
        { "1/16 at 120", 0.0f, true, 120.0, 0.125 },
        { "1/8T at 90", 0.1f, true, 90.0, 60.0 / 90.0 / 3.0 },
        { "1/4 at 20 uses 30", 0.5f, true, 20.0, 2.0 },
        { "2/4 at 400 uses 300", 1.0f, true, 400.0, 0.4 },
    };

    for (const Case& c : cases)
    {
        // A new chain per case, because a line from the case before could still hold an echo and
        // its length would glide from the old value.
        TrackFxChain ch;
        ch.prepare (rate);
        const TrackFxParams p = delayOnly (c.time, c.sync, false, 0.0f, 1.0f);

        // Let the delay length glide to its target first.
        settle (ch, p, 1.0, c.bpm);
        Stereo hit = impulse (0.1f, c.seconds + 0.2);
        run (ch, hit, p, c.bpm);

        // The echo falls on the neighbours of a fractional position.
        const double expected = c.seconds * rate;
        // The search starts at index 1 to step over the dry impulse at index 0, which is also
        // above the threshold.
        const long first = firstAbove (hit.left, 0.01f, 1);
        EXPECT_NEAR (static_cast<double> (first), expected, 1.0) << c.what;
        const Lump echo = lumpAround (hit.left, expected, 1);
        // The delay path saturates softly as tanh (0.8 x) / 0.8. An input of 0.1 comes back as
        // about 0.09979, and the tolerance of 1e-4 is tight enough to notice a wrong send or
        // amount.
        EXPECT_NEAR (echo.sum, std::tanh (0.08) / 0.8, 1e-4) << c.what;
        EXPECT_NEAR (echo.centre, expected, 0.01) << c.what;
        EXPECT_EQ (hit.left[0], 0.1f) << c.what << ": the dry stays at full level";
    }
}

// In ping-pong mode the sides are summed to mono before the send. Pan then shares the first echo:
// the right side gets max (pan, 0) and the left side the rest. That is why -1 and 0 both start
// fully on the left, while 0.5 gives each side half.
TEST_F (TrackFxChainTest, PingPongFirstEchoSideFollowsThePan)
{
    struct Case
    {
        float pan;
        float left, right;   // first echo per side, relative to the full mono sum
    };

    const Case cases[] = { { -1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 0.0f, 1.0f } };
    const long at = std::lround (0.125 * rate);

    for (const Case& c : cases)
    {
        TrackFxChain ch;
        ch.prepare (rate);
        TrackFxParams p = delayOnly (0.0f, true, true, 0.0f, 1.0f);
        p.dlyPan = c.pan;

        settle (ch, p, 1.0);
        Stereo hit = impulse (0.02f, 0.3);
        run (ch, hit, p);

        // Each side saturates its own share, so the reference applies tanh to the share and does
        // not scale the full echo. At 0.02 the curve is almost straight, which keeps the
        // difference small.
        const double full = std::tanh (0.8 * 0.02) / 0.8;
        const auto side = [&] (float relative) { return std::tanh (0.8 * 0.02 * relative) / 0.8; };
        EXPECT_NEAR (hit.left[static_cast<std::size_t> (at)], side (c.left), 1e-3 * full) << "pan " << c.pan;
        EXPECT_NEAR (hit.right[static_cast<std::size_t> (at)], side (c.right), 1e-3 * full) << "pan " << c.pan;
    }
}

// With a centred pan the first echo falls on the left, the second on the right and the third on
// the left again. The sides cross in the feedback path, so this needs feedback; without it there
// would be just one echo.
TEST_F (TrackFxChainTest, PingPongEchoesChangeSides)
{
    TrackFxParams p = delayOnly (0.0f, true, true, 0.8f, 1.0f);
    settle (chain, p, 1.0);
    Stereo hit = impulse (0.02f, 0.45);
    run (chain, hit, p);

    const auto window = [&] (int echo, const std::vector<float>& side)
    {
        // Echoes are 0.125 s or 6000 samples apart, and 40 samples on either side allow for
        // interpolation. The 0.45 s buffer has 21600 samples, so the third window around 18000
        // still fits.
        const auto centre = static_cast<std::size_t> (std::lround (echo * 0.125 * rate));
        return peak (side, centre - 40, centre + 40);
    };

    EXPECT_GT (window (1, hit.left), 10.0f * window (1, hit.right));
    EXPECT_GT (window (2, hit.right), 10.0f * window (2, hit.left));
    EXPECT_GT (window (3, hit.left), 10.0f * window (3, hit.right));
}

TEST_F (TrackFxChainTest, StereoDelayPanSplitsTheSend)
{
    TrackFxParams p = delayOnly (0.0f, false, false);
    p.dlyPan = 0.5f;
    settle (chain, p, 1.0);
    Stereo hit = impulse (0.01f, 0.05);
    run (chain, hit, p);

    const auto at = static_cast<std::size_t> (samplesFor (0.015));
    // Constant-power pan: theta = (pan + 1) * pi / 4, here 67.5 degrees. The factor sqrt (2) makes
    // a centred send exactly 1. For pan 0.5 the gains are 0.541 on the left and 1.307 on the
    // right; the small impulse keeps the soft saturation practically linear.
    const double theta = 1.5 * pi / 4.0;
    EXPECT_NEAR (hit.left[at], std::sqrt (2.0) * std::cos (theta) * 0.01, 2e-5);
    EXPECT_NEAR (hit.right[at], std::sqrt (2.0) * std::sin (theta) * 0.01, 2e-5);
}

// Switching the delay off fades its output while the lines still hold sound. Whether those lines
// are cleared on switching back on depends on how far the amount has fallen, so both outcomes are
// tried.
TEST_F (TrackFxChainTest, DelaySwitchOffFadesAndSwitchOnAfterSilenceStartsClean)
{
    const TrackFxParams on = delayOnly (0.5f, true, false, 0.9f, 0.8f);   // 0.5 s at 120 BPM
    TrackFxParams off = on;
    off.dlyOn = 0;

    // Fill the lines with a long noise, then let an echo ring.
    TrackFxChain twin;
    twin.prepare (rate);
    Stereo fill = noise (0.5, 1.2, 15);
    Stereo twinFill = fill;
    run (chain, fill, on);
    run (twin, twinFill, on);

    // Both chains hold the same lines and receive the same silence. What differs is the off
    // switch, so dividing the two outputs gives the fade curve without knowing the noise.
    Stereo fading = silence (0.2), ringing = silence (0.2);
    run (chain, fading, off);
    run (twin, ringing, on);

    // The echo already in the line keeps sounding, scaled by the delay amount falling with 15 ms.
    const int t15 = samplesFor (0.015);
    for (std::size_t i = static_cast<std::size_t> (t15) - 40; i < static_cast<std::size_t> (t15) + 40; ++i)
        if (std::abs (ringing.left[i]) > 0.01f)
            EXPECT_NEAR (fading.left[i] / ringing.left[i], std::exp (-static_cast<double> (i + 1) / t15), 1e-3) << i;
    EXPECT_GT (peak (ringing.left, static_cast<std::size_t> (t15) - 40, static_cast<std::size_t> (t15) + 40), 0.05f);
    // This is the condition for clearing the lines. 0.2 s is over 13 time constants, which leaves
    // about 2e-6 of the amount.
    EXPECT_LT (chain.delayStage().level(), fxconst::switchOnClearLevel);

    // Back on with the amount faded out: the old echoes are gone.
    Stereo restart = silence (1.0);
    run (chain, restart, on);
    // Exactly zero and not merely quiet: the lines must have been cleared, since even a faint old
    // echo would give a non-zero peak.
    EXPECT_EQ (peak (restart), 0.0f);

    // Back on while still sounding: the lines are kept.
    TrackFxChain quick;
    quick.prepare (rate);
    Stereo quickFill = noise (0.5, 1.2, 15);
    run (quick, quickFill, on);
    // Off for a single block only, so the amount is still above the clearing level. Clearing now
    // would cut off an audible echo.
    settle (quick, off, blockSize / rate);
    Stereo quickRestart = silence (1.0);
    run (quick, quickRestart, on);
    EXPECT_GT (peak (quickRestart), 0.05f);
}

TEST_F (TrackFxChainTest, DuckingLowersEchoesUnderALoudDry)
{
    TrackFxParams p = delayOnly (0.0f, false, false, 0.5f, 1.0f);
    TrackFxParams ducked = p;
    ducked.dlyDuck = 1.0f;

    const Stereo input = sine (300.0, -6.0, 1.0);
    TrackFxChain other;
    other.prepare (rate);
    const Stereo plain = process (input, p);
    const Stereo low = processed (other, input, ducked);

    double wetPlain = 0.0, wetDucked = 0.0;
    // The delay leaves the dry at full level, so output minus input is the echo signal. The first
    // half is skipped while the level detector and the feedback build up.
    for (std::size_t i = input.size() / 2; i < input.size(); ++i)
    {
        wetPlain += std::pow (plain.left[i] - input.left[i], 2.0);
        wetDucked += std::pow (low.left[i] - input.left[i], 2.0);
    }

    // A level near 0.5 gives f = 0.5 (21 + 28): echoes at about 1/25.5.
    const double ratio = std::sqrt (wetDucked / wetPlain);
    // The ducking gain is 1 / (1 + f), and f = 24.5 gives 0.039. The bounds are loose because the
    // detected level of a sine is only roughly 0.5.
    EXPECT_GT (ratio, 0.03);
    EXPECT_LT (ratio, 0.06);
}

// ---------------------------------------------------------------------------
// Reverb

TEST (TrackFxReverb, CombGainsStayWithinTheirBounds)
{
    TrackFxChain chain;
    for (double sr : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        chain.prepare (sr);
        // Modes and knobs run past both ends of their ranges on purpose: even with careless
        // settings, the table must never lead to a gain outside the limits.
        for (int mode = -2; mode <= 8; ++mode)
            for (float knob : { -1.0f, 0.0f, 0.3f, 0.7f, 1.0f, 2.0f })
            {
                const ReverbModeSettings s = reverbModeSettings (mode, knob, knob, knob);
                EXPECT_GE (s.decaySeconds, 0.0f);
                for (int i = 0; i < ReverbStage::combCount; ++i)
                {
                    const float g = reverbCombFeedback (chain.reverbStage().combLength (0, i), s.size, s.decaySeconds, sr);
                    EXPECT_GE (g, 0.15f);
                    // A feedback gain below 1 is what makes the comb loop die away, and 0.992
                    // keeps a margin to that edge at every rate and mode tried.
                    EXPECT_LE (g, 0.992f);
                }
            }
    }

    // Extremes of the gain law hit the limits, and a decay below 0.12 s counts as 0.12 s.
    EXPECT_EQ (reverbCombFeedback (1557, 1.0f, 100.0f, 44100.0), 0.992f);
    // The raw value would be about 0.13 with the decay counted as 0.12 s, so the lower limit takes
    // over. The next check uses a short comb whose gain is about 0.93, clear of both limits, so
    // equality there shows the decay clamp itself.
    EXPECT_EQ (reverbCombFeedback (1557, 1.0f, 0.01f, 44100.0), 0.15f);
    EXPECT_EQ (reverbCombFeedback (300, 0.2f, 0.05f, 44100.0), reverbCombFeedback (300, 0.2f, 0.12f, 44100.0));
    // A comb reaches -60 dB, a factor of 10^-3, after its decay time when g = 10^(-3 * loop time /
    // decay). Here the loop lasts 1554 * 0.5 / 44100 = 17.6 ms, which gives 0.885 for one second.
    // The loop counts three samples less than the line is long.
    EXPECT_NEAR (reverbCombFeedback (1557, 0.5f, 1.0f, 44100.0), std::pow (10.0, -3.0 * (1554 * 0.5 / 44100.0) / 1.0), 1e-6);
}

TEST (TrackFxReverb, ModeTableAndItsClamps)
{
    // The three knobs are decay, size and damping, in this order. Decay is exponential, 0.45 s *
    // 22^knob, so it runs from 0.45 to 9.9 s and 0.45 gives 1.81 s. Size and damping are linear.
    const ReverbModeSettings hall = reverbModeSettings (1, 0.45f, 0.55f, 0.4f);
    EXPECT_NEAR (hall.decaySeconds, 0.45 * std::pow (22.0, 0.45), 1e-5);
    EXPECT_NEAR (hall.damping, 0.08 + 0.68 * 0.4, 1e-6);
    EXPECT_NEAR (hall.size, 0.46 + 0.54 * 0.55, 1e-6);
    EXPECT_EQ (hall.tapsMs[0], 12.0f);
    EXPECT_EQ (hall.tapsMs[2], 47.0f);

    const ReverbModeSettings seven = reverbModeSettings (7, 0.3f, 0.4f, 0.5f);
    const ReverbModeSettings spring = reverbModeSettings (4, 0.3f, 0.4f, 0.5f);
    // Compares every byte, so the clamped mode must match in all fields, including the tap times
    // and anything added to the struct later.
    EXPECT_EQ (std::memcmp (&seven, &spring, sizeof (ReverbModeSettings)), 0);
}

TEST_F (TrackFxChainTest, HallDecaysSixtyDecibelsInItsDecayTime)
{
    TrackFxParams p;
    p.revOn = 1;
    p.revMode = 1;
    p.revDecay = 0.45f;
    p.revAmount = 1.0f;
    // No early taps and no damping: taps would add energy that does not follow the comb decay, and
    // damping would shorten the highs. Both would bend the slope that is measured.
    p.revEarly = 0.0f;
    p.revDamp = 0.0f;

    settle (chain, p, 0.5);
    Stereo tail = noise (0.3, 0.05, 17);
    const std::size_t burst = tail.size();
    tail.append (silence (5.0));
    run (chain, tail, p);

    // Schroeder integration of the energy after the burst, slope between -5 and -35 dB.
    std::vector<double> energy (tail.size() - burst);
    double sum = 0.0;
    // Sums backwards, so energy[i] holds everything from that sample to the end, which gives a
    // smooth falling curve. The form i-- > burst tests before it decrements and so stops correctly
    // with an unsigned index.
    for (std::size_t i = tail.size(); i-- > burst;)
    {
        sum += static_cast<double> (tail.left[i]) * tail.left[i] + static_cast<double> (tail.right[i]) * tail.right[i];
        energy[i - burst] = sum;
    }

    const auto timeAt = [&] (double dB)
    {
        for (std::size_t i = 0; i < energy.size(); ++i)
            if (10.0 * std::log10 (energy[i] / energy[0]) <= dB)
                return static_cast<double> (i) / rate;
        return -1.0;
    };

    // Doubles the time for a 30 dB fall to get the one for 60 dB. Starting at -5 dB leaves out the
    // uneven beginning, and stopping at -35 dB stays clear of where the finite recording bends the
    // curve. timeAt returns -1 for a level that is never reached.
    const double t60 = (timeAt (-35.0) - timeAt (-5.0)) * 2.0;
    const double expected = 0.45 * std::pow (22.0, 0.45);   // 1.81 s
    EXPECT_NEAR (t60, expected, 0.25 * expected);
}

TEST_F (TrackFxChainTest, ReverbLowersTheDryByAThirdOfTheSend)
{
    TrackFxParams p;
    p.revOn = 1;
    p.revAmount = 1.0f;
    // The dry gain depends on the smoothed reverb amount, so that has to arrive first. At full
    // send the dry drops to 0.65, and an impulse of 0.5 leaves as 0.325.
    settle (chain, p, 0.5);

    // The first samples of an impulse carry the dry alone: the early taps start 4 samples later.
    Stereo hit = impulse (0.5f, 0.01);
    run (chain, hit, p);
    EXPECT_NEAR (hit.left[0], 0.5f * (1.0f - 0.35f), 1e-3f);
}

// ---------------------------------------------------------------------------
// Post-effects EQ

TEST_F (TrackFxChainTest, PostEqMatchesTheDesigners)
{
    TrackFxParams shelf;
    shelf.postEqOn = 1;
    shelf.postEqLow = 6.0f;
    shelf.postEqLowHz = 300.0f;

    BiquadCoefficients lowShelf;
    // The fixed numbers guard the filter design itself; the comparison with sectionDb guards that
    // the chain runs exactly this design. Either check alone would miss an error in the other
    // part.
    designEqualiserLowShelf (lowShelf, 300.0f, 6.0f, rate);
    EXPECT_NEAR (sineGainDb (chain, shelf, 50.0), 5.96, 0.05);
    EXPECT_NEAR (sineGainDb (chain, shelf, 1000.0), 0.15, 0.05);
    EXPECT_NEAR (sineGainDb (chain, shelf, 50.0), sectionDb (lowShelf, 50.0), 0.02);

    // All five stages: the response is the product of the sections.
    TrackFxParams full;
    full.postEqOn = 1;
    full.postEqHp = 90.0f;
    full.postEqLowHz = 200.0f;
    full.postEqLow = -4.0f;
    full.postEqMidHz = 1500.0f;
    full.postEqMidQ = 2.0f;
    full.postEqMid = 7.0f;
    full.postEqHighHz = 5000.0f;
    full.postEqHigh = 5.0f;
    full.postEqLp = 9000.0f;

    EqualiserCoefficients c;
    // Repeats the values of full in the form the designer takes. Both lists must be changed
    // together, or the expected curve belongs to another filter.
    EqualiserSettings s;
    s.highPassHz = 90.0f;
    s.lowShelfHz = 200.0f;
    s.lowShelfDb = -4.0f;
    s.peakHz = 1500.0f;
    s.peakQ = 2.0f;
    s.peakDb = 7.0f;
    s.highShelfHz = 5000.0f;
    s.highShelfDb = 5.0f;
    s.lowPassHz = 9000.0f;
    designEqualiser (c, s, rate);

    for (double hz : { 60.0, 150.0, 700.0, 1500.0, 3000.0, 7000.0, 12000.0 })
    {
        // Sections in series multiply their magnitudes, so their decibels add. The high-pass and
        // the low-pass each run as two equal sections, hence the factor 2.
        const double expected = 2.0 * sectionDb (c.highPass, hz) + sectionDb (c.lowShelf, hz) + sectionDb (c.peak, hz)
                              + sectionDb (c.highShelf, hz) + 2.0 * sectionDb (c.lowPass, hz);
        EXPECT_NEAR (sineGainDb (chain, full, hz), expected, 0.05) << hz << " Hz";
    }
}

TEST_F (TrackFxChainTest, PostEqSwitchesInOnlyWhenItChangesTheSound)
{
    TrackFxParams p;
    p.postEqOn = 1;

    // Asks the static decision directly, on the same inputs the stage derives from the parameters,
    // so the thresholds can be tested without waiting for a fade.
    const auto needed = [] (const TrackFxParams& q) { return FxPostEq::isNeeded (FxPostEq::inputsFor (q)); };
    EXPECT_FALSE (needed (p));

    TrackFxParams hp23 = p;
    hp23.postEqHp = 23.0f;
    EXPECT_TRUE (needed (hp23));
    TrackFxParams hp22 = p;
    hp22.postEqHp = 22.0f;
    EXPECT_FALSE (needed (hp22));
    TrackFxParams lp = p;
    lp.postEqLp = 19400.0f;
    EXPECT_TRUE (needed (lp));
    TrackFxParams gain = p;
    // A small cut must count just like a boost, so the test has to look at the magnitude of the
    // gain and not at its sign.
    gain.postEqHigh = -0.06f;
    EXPECT_TRUE (needed (gain));

    // A 23 Hz high-pass alone fades the EQ in; flat settings fade it out until the output is the input again.
    process (noise (0.5, 0.3), hp23);
    EXPECT_GT (chain.postEqStage().level(), 0.999f);

    process (noise (0.5, 0.3), p);
    // Under this floor the EQ is left out of the signal path altogether. The bit-exact comparison
    // that follows depends on it, as any remaining mix would alter the last digits.
    EXPECT_LT (chain.postEqStage().level(), fxconst::mixFloor);
    const Stereo input = noise (0.5, 0.2, 19);
    EXPECT_TRUE (bitIdentical (process (input, p), input));
}

// Redesigning costs time, so small movements are ignored. The values bracket each threshold: a
// high-pass move of 0.4 Hz is ignored and 0.6 Hz is not, for gain 0.009 and 0.02 dB, for the
// low-pass 0.9 and 1.5 Hz.
TEST_F (TrackFxChainTest, PostEqRedesignsOnlyPastItsThresholds)
{
    TrackFxParams p;
    p.postEqOn = 1;
    p.postEqHp = 100.0f;
    p.postEqLow = 3.0f;
    p.postEqLp = 8000.0f;
    process (silence (0.01), p);
    EXPECT_EQ (chain.postEqStage().designed().highPassHz, 100.0f);

    TrackFxParams nudged = p;
    nudged.postEqHp = 100.4f;
    nudged.postEqLow = 3.009f;
    nudged.postEqLp = 8000.9f;
    process (silence (0.01), nudged);
    // The old values must still stand. Changes are measured against the last design, so a slow
    // knob movement adds up until it crosses the threshold and cannot creep away unnoticed.
    EXPECT_EQ (chain.postEqStage().designed().highPassHz, 100.0f);
    EXPECT_EQ (chain.postEqStage().designed().lowShelfDb, 3.0f);
    EXPECT_EQ (chain.postEqStage().designed().lowPassHz, 8000.0f);

    TrackFxParams moved = p;
    moved.postEqHp = 100.6f;
    moved.postEqLow = 3.02f;
    moved.postEqLp = 8001.5f;
    process (silence (0.01), moved);
    EXPECT_EQ (chain.postEqStage().designed().highPassHz, 100.6f);
    EXPECT_EQ (chain.postEqStage().designed().lowShelfDb, 3.02f);
    EXPECT_EQ (chain.postEqStage().designed().lowPassHz, 8001.5f);

    // Switched off, the gains read 0 dB and the pass filters open.
    TrackFxParams off = moved;
    off.postEqOn = 0;
    process (silence (0.01), off);
    EXPECT_EQ (chain.postEqStage().designed().highPassHz, 20.0f);
    EXPECT_EQ (chain.postEqStage().designed().lowShelfDb, 0.0f);
    EXPECT_EQ (chain.postEqStage().designed().lowPassHz, 20000.0f);
}

// ---------------------------------------------------------------------------
// Distortion

TEST_F (TrackFxChainTest, DistortionToneIsAOnePoleLowPass)
{
    // TUBE at zero drive is nearly linear, so the tone filter shows through.
    for (float tone : { 0.0f, 0.5f, 1.0f })
    {
        TrackFxParams p;
        p.distOn = 1;
        p.distMode = 2;
        p.distDrive = 0.0f;
        p.distAmount = 1.0f;
        p.distTone = tone;

        // The tone knob is exponential: 700 Hz at 0, about 3130 Hz at 0.5 and 14 kHz at 1. c is
        // the matching coefficient of y += c (x - y).
        const double cutoff = 700.0 * std::pow (20.0, tone);
        const double c = 1.0 - std::exp (-2.0 * pi * cutoff / rate);
        for (double hz : { 3000.0, 8000.0 })
        {
            const double w = 2.0 * pi * hz / rate;
            // Magnitude of that filter at hz, from H = c / (1 - (1 - c) e^-jw). The sampled form
            // matters here: at 8 kHz an analogue formula would be off by more than the tolerance
            // for high cutoffs.
            const double onePole = c / std::abs (std::complex<double> (1.0, 0.0) - (1.0 - c) * std::polar (1.0, -w));
            const double shaperGain = 1.05 * 0.95;   // 1.05 tanh (0.95 x) for small x
            const double expected = gainToDb (onePole * shaperGain);
            EXPECT_NEAR (sineGainDb (chain, p, hz, -40.0), expected, 0.1) << "tone " << tone << " at " << hz << " Hz";
        }
    }
}

// The shaper lets a constant 0.3 through as another constant, so a separate high-pass has to
// remove it. The last 100 ms of one second are judged, when that filter has had time to settle.
TEST_F (TrackFxChainTest, DistortionBlocksDc)
{
    TrackFxParams p;
    p.distOn = 1;
    p.distMode = 2;
    p.distAmount = 1.0f;

    Stereo dc (static_cast<std::size_t> (samplesFor (1.0)));
    std::fill (dc.left.begin(), dc.left.end(), 0.3f);
    dc.right = dc.left;
    dc = process (dc, p);
    EXPECT_LT (peak (dc, dc.size() - 4800), 1e-3f);
}

TEST_F (TrackFxChainTest, ShaperLevels)
{
    struct Case
    {
        const char* what;
        int mode;
        float drive;
        double hz;          // component to measure
        double amplitude;   // expected amplitude of that component
        double tolerance;
    };

    // Input: 1 kHz at -6 dBFS (0.5). Tone fully open (14 kHz) so the shaper dominates.
    const double a = 0.5;
    // SINE: the fundamental of sin (a sin theta) is 2 J1 (a), which is 0.485 for 0.5. RING: a
    // product of two sines splits into sum and difference, each with half the amplitude, so 1.15 *
    // 0.5 / 2 = 0.29 appears 55 Hz to either side and nothing remains at 1000 Hz.
    const Case cases[] = {
        // Drive 1: clamp (15 x) scaled by 1 / (1 + 0.08 * 14), nearly a square.
        { "DIST drive 1", 0, 1.0f, 1000.0,
          harmonicOf ([] (double x) { return std::clamp (15.0 * x, -1.0, 1.0) / 2.12; }, a), 0.02 },
        // SCREAM leans: tanh (1.25 y) up, tanh (0.8 y) down, at G = 1 + 14 * 0.5.
        { "SCREAM drive 0.5", 1, 0.5f, 1000.0,
          harmonicOf ([] (double x) { return (x >= 0.0 ? std::tanh (10.0 * x) : std::tanh (6.4 * x)) / 1.56; }, a), 0.02 },
        { "TUBE clean", 2, 0.0f, 1000.0, harmonicOf ([] (double x) { return 1.05 * std::tanh (0.95 * x); }, a), 0.02 },
        { "TUBE drive 1", 2, 1.0f, 1000.0, harmonicOf ([] (double x) { return 1.05 * std::tanh (14.25 * x) / 2.12; }, a), 0.02 },
        // RING at zero drive multiplies by 1.15 sin (55 Hz): the tone moves to 1055 Hz and 945 Hz.
        { "RING sideband", 5, 0.0f, 1055.0, 1.15 * a / 2.0, 0.03 },
        { "RING carrier gone", 5, 0.0f, 1000.0, 0.0, 0.01 },
        // At drive 1 the ring runs at 1320 Hz.
        { "RING drive 1", 5, 1.0f, 2320.0, 1.15 * a / 2.0, 0.05 },
        // SINE at zero drive: sin (x).
        { "SINE clean", 3, 0.0f, 1000.0, 2.0 * std::cyl_bessel_j (1.0, a), 0.03 },
    };

    for (const Case& c : cases)
    {
        TrackFxParams p;
        p.distOn = 1;
        p.distMode = c.mode;
        p.distDrive = c.drive;
        p.distTone = 1.0f;
        p.distAmount = 1.0f;

        chain.reset();
        const Stereo out = process (sine (1000.0, gainToDb (a), 1.2), p);
        // Leaves 0.2 s for settling and then measures exactly one second. Every frequency in the
        // table is a whole number of hertz, so each fits whole cycles into the window and does not
        // leak into its neighbours.
        const std::size_t from = static_cast<std::size_t> (samplesFor (0.2));
        const std::size_t to = from + static_cast<std::size_t> (samplesFor (1.0));
        const double measured = amplitudeAt (out.left, c.hz, from, to);

        // A component that should be gone has no ratio to check, so the tolerance then serves as
        // an absolute upper bound.
        if (c.amplitude == 0.0)
            EXPECT_LT (measured, c.tolerance) << c.what;
        else
            EXPECT_NEAR (measured / c.amplitude, 1.0, c.tolerance) << c.what;
    }
}

TEST_F (TrackFxChainTest, SampleAndHoldRoundsToSixteenths)
{
    // At zero drive every sample is held, rounded to a sixteenth: a sine picks up
    // the rounding error of a 1/16 step, RMS (1/16) / sqrt (12), less what the
    // 14 kHz tone filter takes off the top.
    TrackFxParams p;
    p.distOn = 1;
    p.distMode = 4;
    p.distDrive = 0.0f;
    p.distTone = 1.0f;
    p.distAmount = 1.0f;

    // 997 shares no factor with 48000, so the phases do not repeat within the second measured. The
    // rounding error then spreads like noise; at 1000 Hz the same 48 values would recur and the
    // estimate by sqrt (12) would not hold.
    const double hz = 997.0;
    const Stereo out = process (sine (hz, -6.0, 1.2), p);
    const std::size_t from = static_cast<std::size_t> (samplesFor (0.2));
    const std::size_t to = from + static_cast<std::size_t> (samplesFor (1.0));

    double re = 0.0, im = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        re += out.left[i] * std::cos (2.0 * pi * hz * static_cast<double> (i) / rate);
        im += out.left[i] * std::sin (2.0 * pi * hz * static_cast<double> (i) / rate);
    }
    const double n = static_cast<double> (to - from);
    double residual = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double w = 2.0 * pi * hz * static_cast<double> (i) / rate;
        // Subtracts the best-fitting sine at the test frequency. What remains is rounding error
        // alone, unaffected by the small level change the tone filter causes.
        residual += std::pow (out.left[i] - 2.0 * (re * std::cos (w) + im * std::sin (w)) / n, 2.0);
    }

    const double rms = std::sqrt (residual / n);
    // 0.0625 / 3.464 = 0.018. The lower bound proves that rounding takes place at all, the upper
    // one that the step is no coarser than a sixteenth.
    const double rounding = (1.0 / 16.0) / std::sqrt (12.0);
    EXPECT_GT (rms, 0.7 * rounding);
    EXPECT_LT (rms, 1.05 * rounding);
}

TEST_F (TrackFxChainTest, SampleAndHoldSteps)
{
    // At drive 1 and 44.1 kHz the hold lasts 27 samples; values are sixteenths.
    TrackFxChain ch;
    ch.prepare (44100.0);
    TrackFxParams p;
    p.distOn = 1;
    p.distMode = 4;
    p.distDrive = 1.0f;
    p.distTone = 1.0f;
    p.distAmount = 1.0f;

    const Stereo out = processed (ch, sine (50.0, -3.0, 0.5, 44100.0), p);

    // The held signal changes once per hold: its first difference has spikes 27
    // samples apart (the tone filter trails each by a sample or two).
    std::vector<std::size_t> steps;
    // Skips the first 100 ms and collects up to 40 jumps. After a hit, i moves on by 3 and the
    // loop adds 1, so the filter's trailing slope is not counted as a second step.
    for (std::size_t i = 4410; i + 1 < out.size() && steps.size() < 40; ++i)
        if (std::abs (out.left[i + 1] - out.left[i]) > 0.02f)
        {
            steps.push_back (i);
            i += 3;
        }

    ASSERT_GE (steps.size(), 10u);
    // Near the crest of the sine two holds can round to the same sixteenth, and that step is then
    // missing. Distances are therefore tested as multiples of 27 from the first step and not as
    // exactly 27 each.
    for (std::size_t k = 1; k < steps.size(); ++k)
        EXPECT_EQ ((steps[k] - steps[0]) % 27, 0u) << k;
}

// ---------------------------------------------------------------------------
// Modulation

TEST_F (TrackFxChainTest, ChorusTapsSitWhereTheSweepPutsThem)
{
    TrackFxParams p;
    p.modOn = 1;
    p.modMode = 0;
    p.modAmount = 1.0f;
    p.modDepth = 0.0f;      // span 3 ms
    p.modRateHz = 0.05f;    // nearly frozen
    p.modSpread = 0.0f;
    p.modFeedback = 0.0f;

    settle (chain, p, 0.5);
    const std::size_t start = static_cast<std::size_t> (samplesFor (0.5));
    Stereo hit = impulse (0.01f, 0.05);
    run (chain, hit, p);

    // LFO phase near the impulse; taps 0.55 at (s t + 10.5) ms and 0.45 at (0.85 c t + 15) ms.
    const double phase = static_cast<double> (start) * 0.05 / rate;
    const double s = 0.5 * (1.0 + std::sin (2.0 * pi * phase));
    const double c = 0.5 * (1.0 + std::cos (2.0 * pi * phase));
    struct Tap
    {
        // Refers to the channels of hit without copying them, so hit has to stay alive and
        // unchanged while the taps are checked.
        const std::vector<float>& side;
        double ms, weight;
    };
    const Tap taps[] = { { hit.left, s * 3.0 + 10.5, 0.55 }, { hit.left, 0.85 * c * 3.0 + 15.0, 0.45 },
                         { hit.right, s * 3.0 + 11.3, 0.55 }, { hit.right, 0.85 * c * 3.0 + 15.8, 0.45 } };

    EXPECT_NEAR (hit.left[0], 0.36f * 0.01f, 1e-5f);
    for (const Tap& t : taps)
    {
        // Interpolation spreads each tap over neighbours that sum to its weight.
        const Lump lump = lumpAround (t.side, t.ms * rate / 1000.0);
        EXPECT_NEAR (lump.sum, 0.8 * t.weight * 0.01, 0.02 * 0.8 * t.weight * 0.01) << t.ms << " ms";
        EXPECT_NEAR (lump.centre, t.ms * rate / 1000.0, 0.5) << t.ms << " ms";
    }
}

TEST_F (TrackFxChainTest, FlangerDelayFollowsTheSquaredSweep)
{
    TrackFxParams p;
    p.modOn = 1;
    p.modMode = 1;
    p.modAmount = 1.0f;
    p.modDepth = 1.0f;      // sweep 7.1 ms
    p.modRateHz = 0.05f;
    p.modSpread = 1.0f;     // right half a cycle on
    p.modFeedback = 0.0f;

    settle (chain, p, 0.5);
    const std::size_t start = static_cast<std::size_t> (samplesFor (0.5));
    Stereo hit = impulse (0.01f, 0.02);
    run (chain, hit, p);

    const double phase = static_cast<double> (start) * 0.05 / rate;
    for (int side = 0; side < 2; ++side)
    {
        // Half a cycle of spread puts the right side at the mirrored sweep value. The left has
        // 0.578, squared and scaled to 2.77 ms or sample 133; the right has 0.422, which gives
        // 1.66 ms or sample 80. Leaving out the square would place them far outside the window.
        const double sweep = 0.5 * (1.0 + std::sin (2.0 * pi * (phase + 0.5 * side)));
        const double at = (sweep * sweep * 7.1 + 0.4) * rate / 1000.0;
        const Lump lump = lumpAround (side == 0 ? hit.left : hit.right, at);
        EXPECT_NEAR (lump.sum, 0.72 * 0.01, 0.02 * 0.72 * 0.01) << "side " << side;
        EXPECT_NEAR (lump.centre, at, 0.5) << "side " << side;
    }
}

TEST_F (TrackFxChainTest, PhaserNotchesAtItsCentreFrequency)
{
    // Six all-passes turn by 540 degrees at the centre, so the wet opposes the dry there.
    TrackFxParams p;
    p.modOn = 1;
    p.modMode = 2;
    p.modAmount = 1.0f;
    p.modDepth = 0.0f;
    p.modRateHz = 0.05f;
    p.modFeedback = 0.0f;

    // From 0.1 to 0.3 s after a reset the sweep stays near 0.53: a centre near 160 * 26^(0.25 * 0.53).
    const double centre = 160.0 * std::pow (26.0, 0.25 * 0.53);
    const double notch = sineGainDb (chain, p, centre, -30.0, 0.1, 0.3);
    // An all-pass turns by 2 atan (f / centre), so at 0.58 times the centre six of them make 6 *
    // 60 = 360 degrees, and at 1.73 times 6 * 120 = 720. Wet and dry add up at both places, giving
    // 1.2 or +1.6 dB, while they cancel to 0.32 or -9.9 dB between them.
    const double below = sineGainDb (chain, p, centre * 0.58, -30.0, 0.1, 0.3);
    const double above = sineGainDb (chain, p, centre * 1.73, -30.0, 0.1, 0.3);

    EXPECT_NEAR (notch, gainToDb (0.76 - 0.44), 2.0);
    EXPECT_NEAR (below, gainToDb (0.76 + 0.44), 1.0);
    EXPECT_NEAR (above, gainToDb (0.76 + 0.44), 1.0);
}

// ---------------------------------------------------------------------------
// Bad samples, real-time use

TEST_F (TrackFxChainTest, OverflowingBlockComesOutDryAndTheChainRecovers)
{
    // Near-maximal floats overflow the EQ state; that block is passed dry and the chain restarts.
    TrackFxParams p;
    p.postEqOn = 1;
    p.postEqHp = 100.0f;
    p.postEqLow = 12.0f;

    process (noise (0.5, 0.2), p);
    Stereo huge = sine (60.0, 0.0, blockSize / rate);
    for (std::size_t i = 0; i < huge.size(); ++i)
    {
        // 3.0e38 is still below the largest float, about 3.4e38, so the input itself is finite.
        // The 12 dB boost is what drives the filter beyond the range.
        huge.left[i] *= 3.0e38f;
        huge.right[i] *= 3.0e38f;
    }
    // Kept from before the call, because the block must come back with exactly these values and
    // not as silence or a partly filtered signal.
    const Stereo dry = huge;
    const Stereo out = process (huge, p);
    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (bitIdentical (out, dry));

    // The recovered chain has to match a newly prepared one bit for bit. That requires the restart
    // to clear every filter, line and smoother, not just the stage that overflowed.
    TrackFxChain clean;
    clean.prepare (rate);
    const Stereo probe = noise (0.5, 0.3, 23);
    EXPECT_TRUE (bitIdentical (process (probe, p), processed (clean, probe, p)));
}

TEST_F (TrackFxChainTest, RealtimeSafeWithEveryStageAndModeChanges)
{
    // Everything that allocates is set up before the guard exists, so that the counters see the
    // chain's work and nothing else. The same buffer goes through all rounds, each one processing
    // the output of the last.
    Stereo s = noise (0.5, blockSize / rate, 25);
    float* ch[2] = { s.left.data(), s.right.data() };
    juce::AudioBuffer<float> buffer (ch, 2, blockSize);

    RealtimeGuard guard;
    for (int round = 0; round < 90; ++round)
    {
        // The remainders have different periods, so modes and switches meet in changing
        // combinations; the mode triple repeats after 30 rounds, while delay and modulation toggle
        // at their own pace. Buffers must therefore be ready for every mode from prepare() on, not
        // created at the first use.
        TrackFxParams p = everyStageOn (round % 3, round % 5);
        p.distMode = round % 6;
        p.dlyPingPong = static_cast<std::uint8_t> (round % 2);
        p.dlySync = static_cast<std::uint8_t> ((round / 2) % 2);
        p.dlyOn = static_cast<std::uint8_t> ((round / 7) % 2);
        p.modOn = static_cast<std::uint8_t> ((round / 5) % 2);
        p.bypass = static_cast<std::uint8_t> (round % 11 == 10);
        // Moves by 1 Hz per round, more than the redesign threshold, so the filter design is
        // exercised inside the guarded region too.
        p.postEqHp = 20.0f + static_cast<float> (round);
        chain.process (buffer, blockSize, p, 60.0 + round);
    }
    // Disarmed before the checks, since GoogleTest may allocate memory for its messages.
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
    EXPECT_TRUE (allFinite (s));
}

// ---------------------------------------------------------------------------
// Helpers

TEST (TrackFxDelaySync, TableAndLabels)
{
    // Label and beat count are matched by index and sorted by length. A beat is a quarter note, so
    // 1/16 is 0.25, and a triplet takes two thirds of its plain value: 1/8T is 1/3.
    const char* const labels[] = { "1/16", "1/8T", "1/8", "2/8T", "3/16", "1/4", "5/16", "4/8T", "3/8", "7/16", "2/4" };
    const double beats[] = { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0, 1.25, 4.0 / 3.0, 1.5, 1.75, 2.0 };

    ASSERT_EQ (delaySyncDivisionCount(), 11);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_STREQ (delaySyncDivision (i).label, labels[i]);
        EXPECT_EQ (delaySyncDivision (i).beats, beats[i]);
        EXPECT_STREQ (delaySyncLabel (static_cast<float> (i) / 10.0f), labels[i]);
    }

    struct Case
    {
        float x;
        const char* label;
    };
    // The knob is rounded to the nearest of 11 positions: 0.04 * 10 = 0.4 goes to 0, 0.05 to 1,
    // 0.94 to 9 and 0.96 to 10. Infinity ends at the last entry and NaN at the first, so a bad
    // value still yields a valid label.
    const Case cases[] = { { 0.04f, "1/16" }, { 0.05f, "1/8T" }, { 0.96f, "2/4" }, { 0.94f, "7/16" }, { -3.0f, "1/16" },
                           { 7.0f, "2/4" }, { nanF, "1/16" }, { infF, "2/4" }, { 0.5f, "1/4" } };
    for (const Case& c : cases)
        EXPECT_STREQ (delaySyncLabel (c.x), c.label) << c.x;

    EXPECT_STREQ (delaySyncDivision (-4).label, "1/16");
    EXPECT_STREQ (delaySyncDivision (40).label, "2/4");
}

TEST (TrackFxDelayRead, FractionalReads)
{
    EXPECT_EQ (readFractionalDelay (std::vector<float> {}, 0, 1.0f), 0.0f);
    // Two samples are too few: the longest allowed delay is the length minus 2, which would fall
    // below the minimum of 1. The read returns 0 instead of indexing.
    EXPECT_EQ (readFractionalDelay (std::vector<float> { 5.0f, 6.0f }, 1, 1.0f), 0.0f);

    // line[i] = i; writing at 3 of 10.
    std::vector<float> line (10);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<float> (i);

    struct Case
    {
        int writeIndex;
        float delay;
        float expected;
    };
    // Each sample holds its own index, so an interpolated result shows the position read,
    // writeIndex - delay. At the wrap the neighbours are 9 and 0: 0.25 * 9 + 0.75 * 0 = 2.25. NaN
    // counts as the shortest delay.
    const Case cases[] = {
        { 3, 1.0f, 2.0f },      // one behind
        { 3, 2.5f, 0.5f },      // between 0 and 1
        { 3, 3.25f, 2.25f },    // wraps: p = -0.25 -> 9.75, between line[9] and line[0]
        { 3, 4.0f, 9.0f },
        { 3, 0.0f, 2.0f },      // clamped up to 1
        { 3, 50.0f, 5.0f },     // clamped down to N - 2 = 8
        { 3, nanF, 2.0f },
        { 13, 1.0f, 2.0f },     // a write index past the end wraps
        { -7, 1.0f, 2.0f },
    };

    for (const Case& c : cases)
        EXPECT_NEAR (readFractionalDelay (line, c.writeIndex, c.delay), c.expected, 1e-5f) << c.writeIndex << " " << c.delay;
}

TEST (TrackFxSupport, TanhMatchesTheLibrary)
{
    double worst = 0.0;
    // Covers -12 to 12 in steps of 0.0003. The error is relative, so small inputs are held to the
    // same precision as large ones, and the floor of 1e-30 avoids 0 / 0 at x = 0.
    for (int i = -40000; i <= 40000; ++i)
    {
        const float x = static_cast<float> (i) * 0.0003f;
        const double exact = std::tanh (static_cast<double> (x));
        const double err = std::abs (fxTanh (x) - exact) / std::max (std::abs (exact), 1e-30);
        worst = std::max (worst, err);
        // Exact odd symmetry: a slight difference between the halves would add DC and even
        // harmonics to a symmetric signal. ASSERT stops at the first miss instead of reporting
        // thousands.
        ASSERT_EQ (fxTanh (-x), -fxTanh (x)) << x;
    }
    EXPECT_LT (worst, 5e-7);

    EXPECT_EQ (fxTanh (0.0f), 0.0f);
    // For tiny inputs tanh (x) equals x in float precision, so the value must come back unchanged
    // and not be flushed to 0.
    EXPECT_EQ (fxTanh (1e-20f), 1e-20f);
    EXPECT_EQ (fxTanh (30.0f), 1.0f);
    EXPECT_EQ (fxTanh (infF), 1.0f);
    EXPECT_EQ (fxTanh (-infF), -1.0f);
    EXPECT_TRUE (std::isnan (fxTanh (nanF)));
}

TEST_F (TrackFxChainTest, SaysWhenItPassedTheInputThrough)
{
    // The output stage skips meters and mixing for a track whose silence the
    // chain left as silence; a tail or a sounding stage must never say so.
    const auto block = [&] (Stereo s, const TrackFxParams& p)
    {
        // Each call works on a copy of its own and returns only the flag of that one process call;
        // the sound is discarded. The chain's state goes on from call to call, so the order of the
        // checks below matters.
        juce::AudioBuffer<float> buffer (2, (int) s.left.size());
        buffer.copyFrom (0, 0, s.left.data(), buffer.getNumSamples());
        buffer.copyFrom (1, 0, s.right.data(), buffer.getNumSamples());
        chain.process (buffer, buffer.getNumSamples(), p, 120.0);
        return chain.passedInputThrough();
    };

    EXPECT_FALSE (chain.passedInputThrough()) << "after prepare";
    EXPECT_FALSE (block (silence (0.01), TrackFxParams {})) << "smoothers still gliding to their settings";

    // 20 seconds are far more than the smoothers need; the same wait is used after the reverb,
    // whose tail has to fall low enough to count as gone.
    settle (chain, TrackFxParams {}, 20.0);
    EXPECT_TRUE (block (silence (0.01), TrackFxParams {})) << "everything off and settled";

    TrackFxParams reverb;
    reverb.revOn = 1;
    reverb.revAmount = 1.0f;
    EXPECT_FALSE (block (impulse (0.8f, 0.01), reverb)) << "reverb on";

    // Switched off while its tail rings: the tail runs on silence.
    EXPECT_FALSE (block (silence (0.01), TrackFxParams {})) << "tail ringing";

    settle (chain, TrackFxParams {}, 20.0);
    EXPECT_TRUE (block (silence (0.01), TrackFxParams {})) << "tail died away";

    chain.reset();
    // The flag describes the last processed block. After a reset there is none, so a true left
    // from before would let the output stage skip a track wrongly.
    EXPECT_FALSE (chain.passedInputThrough()) << "after reset";
}

TEST (TrackFxSupport, TanhBlockIsTanhBitForBit)
{
    // Runs of 1 to 13 values (vector bodies and their remainders), inside and beyond the series mixed in every pattern.
    const float odd[] { 0.0f, -0.0f, 0.2499999f, 0.25f, -0.25f, 1.0e-39f, 3.0f, -12.0f, infF, nanF };
    std::uint32_t seed = 7;
    const auto next = [&seed]
    {
        // A small repeatable generator; the unsigned product wraps by definition. The upper 24
        // bits divided by 2^24 fit a float exactly and lie in 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };

    for (int round = 0; round < 20000; ++round)
    {
        float x[13], out[13];
        const int n = 1 + round % 13;

        for (int i = 0; i < n; ++i)
        {
            const float u = next();
            // About 15 % of the values come from the special list: u * 66 stays below 9.9, which
            // gives indices 0 to 9. Of the rest, about half lie within 0.3 of zero, on both sides
            // of the 0.25 switch, and the others reach up to 3. One vector thus often needs both
            // branches.
            x[i] = u < 0.15f ? odd[static_cast<int> (u * 66.0f) % 10] : (next() - 0.5f) * (u < 0.6f ? 0.6f : 6.0f);
        }

        fxTanhBlock (x, out, n);

        for (int i = 0; i < n; ++i)
        {
            const float one = fxTanh (x[i]);
            // Compares bits and not values: == would accept -0 for +0 and would reject a NaN that
            // matches exactly.
            ASSERT_EQ (std::memcmp (&one, &out[i], sizeof (float)), 0) << x[i] << " at " << i << " of " << n;
        }
    }
}
