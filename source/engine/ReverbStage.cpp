/*
 * Runs a stereo reverb in which four parallel combs and two serial all-passes per channel make the
 * late sound and three taps on two shared lines make the early one. prepare sizes the lines and
 * reset clears them; beginBlock then turns the parameters into targets and plans the taps before
 * processBlock runs. Settled blocks use one value per control, moving ones a value per sample, and
 * both end in runSpan. There the work is cut into stretches short enough that reading or writing a
 * whole stretch at once gives the same result as going sample by sample.
 */
#include "engine/ReverbStage.h"

#include "engine/ReverbCombs.h"

#include <cmath>

namespace
{
    // Damping and size run in a line from base to base plus span as their knob goes from 0 to 1,
    // while decay grows as base times growth to the power of the knob. HALL thus runs from 0.45 to
    // 9.9 seconds.
    struct ModeRow
    {
        float decayBase, decayGrowth;
        float dampBase, dampSpan;
        float sizeBase, sizeSpan;
        float allPassGain, earlyGain, lateLevel;
        float tapsMs[3];
    };

    // ROOM, HALL, CATH, PLATE, SPRING
    constexpr ModeRow modeRows[5] = {
        { 0.22f, 16.0f, 0.14f, 0.66f, 0.2f,  0.38f, 0.44f, 0.9f,  0.36f, { 5.0f, 12.0f, 21.0f } },
        { 0.45f, 22.0f, 0.08f, 0.68f, 0.46f, 0.54f, 0.5f,  0.65f, 0.4f,  { 12.0f, 29.0f, 47.0f } },
        { 0.85f, 19.0f, 0.1f,  0.68f, 0.66f, 0.34f, 0.58f, 0.72f, 0.4f,  { 22.0f, 54.0f, 88.0f } },
        { 0.35f, 22.0f, 0.04f, 0.48f, 0.34f, 0.46f, 0.62f, 0.42f, 0.42f, { 4.0f, 11.0f, 19.0f } },
        { 0.3f,  18.0f, 0.06f, 0.5f,  0.26f, 0.36f, 0.68f, 0.55f, 0.38f, { 16.0f, 34.0f, 52.0f } },
    };

    // Lengths in samples at 44100 Hz; prepare scales them to the actual rate. The right channel's
    // lines are longer by the spread, so the two sides do not ring alike.
    constexpr int combBaseLengths[ReverbStage::combCount] = { 1557, 1789, 2029, 2293 };
    constexpr int allPassBaseLengths[ReverbStage::allPassCount] = { 556, 441 };
    constexpr int combStereoSpread = 23;
    constexpr int allPassStereoSpread = 17;

    // Each channel's early taps: its own line, the other one, its own again.
    constexpr float earlyTapGains[3] = { 0.5f, 0.32f, 0.2f };

    // At 48000 Hz a base of 1557 becomes 1695 samples. The minimum keeps a line usable at very low
    // rates.
    int scaledLength (int base, double x, int minimum) noexcept
    {
        return std::max (minimum, static_cast<int> (std::lround (base * x)));
    }

    // The all-pass ring passes of the stretch kernel, split where a ring wraps like fxReadTapSpan.

    /**
        The two all-passes in series over n samples in place: no piece meets a
        slot twice, and each sample goes through the first, then the second.
    */
    void allPassPairSpan (float* firstLine, int firstLength, int& firstIndex, float* secondLine, int secondLength,
                          int& secondIndex, float gain, float* u, int n) noexcept
    {
        for (int k = 0; k < n;)
        {
            // A piece ends at the nearest of the stretch's end and the two rings' ends, so the
            // inner loop needs no wrap test.
            const int m = std::min ({ n - k, firstLength - firstIndex, secondLength - secondIndex });
            float* first = firstLine + firstIndex;
            float* second = secondLine + secondIndex;
            float* v = u + k;

            for (int j = 0; j < m; ++j)
            {
                // The slot holds what was stored one full ring length ago, so it must be read
                // before the new value replaces it. The stored value carries the feedback and the
                // output takes the same gain back off, which leaves the level even over frequency.
                const float b = first[j];
                const float w = v[j] + gain * b;
                first[j] = w;
                const float t = b - gain * w;
                const float c = second[j];
                const float x = t + gain * c;
                second[j] = x;
                v[j] = c - gain * x;
            }

            k += m;
            firstIndex += m;
            secondIndex += m;

            // The piece length never passes a ring's end, so the index can land on the length but
            // not beyond it, and a test for equality is enough.
            if (firstIndex == firstLength)
                firstIndex = 0;
            if (secondIndex == secondLength)
                secondIndex = 0;
        }
    }

    /**
        A channel's three fixed early taps over n samples, as three fxReadTapSpan
        passes would sum them: the first and last on its own line, the middle
        on the other. The stretch splits where any tap's read pair wraps.
    */
    void earlyTapsSpan (const float* own, const float* other, int length, int writeIndex, const FxTap (&taps)[3],
                        float* out, int n) noexcept
    {
        const float g0 = earlyTapGains[0], g1 = earlyTapGains[1], g2 = earlyTapGains[2];
        const float f0 = taps[0].fraction, f1 = taps[1].fraction, f2 = taps[2].fraction;
        int r[3];

        for (int t = 0; t < 3; ++t)
        {
            // With a length of 5292, a write index of 10 and a tap 221 back, the sum is -211 and
            // wraps to 5081. One addition is enough because a tap is shorter than its line.
            r[t] = writeIndex - taps[t].back;

            if (r[t] < 0)
                r[t] += length;
        }

        const auto tap = [length] (const float* line, int at, float fraction) noexcept
        {
            const float a = line[at];
            return a + (line[at + 1 >= length ? 0 : at + 1] - a) * fraction;
        };

        for (int k = 0; k < n;)
        {
            const int last = length - 1;

            if (r[0] == last || r[1] == last || r[2] == last)
            {
                // A pair straddles the end of its ring: this sample alone.
                out[k] = g0 * tap (own, r[0], f0) + g1 * tap (other, r[1], f1) + g2 * tap (own, r[2], f2);
                ++k;

                for (int& at : r)
                    at = at == last ? 0 : at + 1;

                continue;
            }

            // At least 1, because no tap stands on the last slot here. Each tap's upper neighbour,
            // one slot on, is then still inside the line for the whole piece.
            const int m = std::min ({ n - k, last - r[0], last - r[1], last - r[2] });
            const float* a0 = own + r[0];
            const float* a1 = other + r[1];
            const float* a2 = own + r[2];
            float* o = out + k;

            for (int j = 0; j < m; ++j)
            {
                const float v0 = a0[j] + (a0[j + 1] - a0[j]) * f0;
                const float v1 = a1[j] + (a1[j + 1] - a1[j]) * f1;
                const float v2 = a2[j] + (a2[j + 1] - a2[j]) * f2;
                o[j] = g0 * v0 + g1 * v1 + g2 * v2;
            }

            k += m;

            for (int& at : r)
                at += m;
        }
    }
}

// Mode and knobs are clamped first, so out-of-range values act as the nearest valid ones. HALL
// with all knobs at 0.5 gives a decay of 0.45 times the root of 22, about 2.11 seconds, a size of
// 0.73 and a damping of 0.42.
ReverbModeSettings reverbModeSettings (int mode, float decay, float size, float damp) noexcept
{
    const ModeRow& row = modeRows[mode > 4 ? 4 : (mode < 0 ? 0 : mode)];
    const float u = fxClamp (decay, 0.0f, 1.0f);
    const float v = fxClamp (size, 0.0f, 1.0f);
    const float w = fxClamp (damp, 0.0f, 1.0f);

    ReverbModeSettings s;
    s.decaySeconds = row.decayBase * std::pow (row.decayGrowth, u);
    s.damping = row.dampBase + row.dampSpan * w;
    s.size = row.sizeBase + row.sizeSpan * v;
    s.allPassGain = row.allPassGain;
    s.earlyGain = row.earlyGain;
    s.lateLevel = row.lateLevel;
    for (int i = 0; i < 3; ++i)
        s.tapsMs[i] = row.tapsMs[i];
    return s;
}

float reverbCombFeedback (int leftLength, float size, float decaySeconds, double sampleRate) noexcept
{
    const double loopSeconds = (leftLength - 3) * static_cast<double> (size) / sampleRate;
    const double gain = std::pow (10.0, -3.0 * std::max (loopSeconds, 0.004) / std::max (static_cast<double> (decaySeconds), 0.12));
    // The upper bound stays below 1, so that the loop dies away even for a short loop and a very
    // long decay.
    return static_cast<float> (fxClamp (gain, 0.15, 0.992));
}

// Allocates the lines, so it does not belong in the audio path. It leaves the ring indexes and the
// smoothed values alone; reset sets those.
void ReverbStage::prepare (double rate)
{
    sampleRate = rate;
    samplesPerMs = static_cast<float> (rate / 1000.0);
    c15 = fxTimeCoefficient (0.015, rate);
    c45 = fxTimeCoefficient (0.045, rate);
    inputHighPass = static_cast<float> (std::exp (-fxconst::twoPi * 105.0 / rate));
    // No clamped mode equals -1, so the next beginBlock must design again with the new rate and
    // line lengths.
    designedMode = -1;
    plannedSize = fxUnset;

    const double x = rate / 44100.0;
    // 0.12 seconds is 5292 samples at 44100 Hz. The longest early tap is CATH's 88 ms at a size of
    // 1.0, about 3881 samples, which leaves room for a stretch to be written ahead of the reads.
    const auto earlySize = static_cast<std::size_t> (std::max (512.0, std::ceil (0.12 * rate)));
    earlyLeft.assign (earlySize, 0.0f);
    earlyRight.assign (earlySize, 0.0f);

    for (int i = 0; i < combCount; ++i)
    {
        const int leftLength = scaledLength (combBaseLengths[i], x, 64);
        const int rightLength = leftLength + static_cast<int> (std::lround (combStereoSpread * x));
        combs[0][static_cast<std::size_t> (i)].line.assign (static_cast<std::size_t> (leftLength), 0.0f);
        combs[1][static_cast<std::size_t> (i)].line.assign (static_cast<std::size_t> (rightLength), 0.0f);
    }

    for (int i = 0; i < allPassCount; ++i)
    {
        const int leftLength = scaledLength (allPassBaseLengths[i], x, 32);
        const int rightLength = leftLength + static_cast<int> (std::lround (allPassStereoSpread * x));
        allPasses[0][static_cast<std::size_t> (i)].line.assign (static_cast<std::size_t> (leftLength), 0.0f);
        allPasses[1][static_cast<std::size_t> (i)].line.assign (static_cast<std::size_t> (rightLength), 0.0f);
    }

    // processBlock does nothing until this is set. The tap clamps take 2 or 3 off a line's length
    // and would have no valid range on an empty line.
    linesReady = earlyLength() > 2;
    for (const auto& bank : combs)
        for (const auto& comb : bank)
            linesReady = linesReady && comb.line.size() > 2;
}

// Clears the sound and puts the smoothed controls at fixed starting values, but leaves their
// targets. The send starts at 0, so the reverb fades in, and the tap plan is dropped because the
// size has changed.
void ReverbStage::reset() noexcept
{
    tapsFixed = false;
    plannedSize = fxUnset;
    std::fill (earlyLeft.begin(), earlyLeft.end(), 0.0f);
    std::fill (earlyRight.begin(), earlyRight.end(), 0.0f);
    earlyIndex = 0;

    for (auto& bank : combs)
        for (Comb& comb : bank)
        {
            std::fill (comb.line.begin(), comb.line.end(), 0.0f);
            comb.index = 0;
            comb.state = 0.0f;
        }

    for (auto& chain : allPasses)
        for (AllPass& stage : chain)
        {
            std::fill (stage.line.begin(), stage.line.end(), 0.0f);
            stage.index = 0;
        }

    highPassIn = highPassOut = 0.0f;

    amount = 0.0f;
    damping = 0.35f;
    early = 0.35f;
    for (float& g : combFeedback)
        g = 0.75f;
    size = 0.65f;
}

// Sets only the target; the send in use is the smoothed amount, so switching the reverb off does
// not cut its tail in one step.
void ReverbStage::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.revOn != 0) ? fxClamp (p.revAmount, 0.0f, 1.0f) : 0.0f;
}

void ReverbStage::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    // This gates what enters the lines, not what they play: with it off, runSpan feeds zeros and
    // the tail rings on.
    inputOn = block.active && p.revOn != 0;
    earlyTarget = fxClamp (p.revEarly, 0.0f, 1.0f);

    const int m = p.revMode > 4 ? 4 : (p.revMode < 0 ? 0 : p.revMode);
    const float u = fxClamp (p.revDecay, 0.0f, 1.0f);
    const float v = fxClamp (p.revSize, 0.0f, 1.0f);
    const float w = fxClamp (p.revDamp, 0.0f, 1.0f);

    // The design needs several powers, so it runs only when a clamped parameter has changed since
    // the last one.
    if (m != designedMode || u != designedDecay || v != designedSize || w != designedDamp)
        design (m, u, v, w);

    // Needed in each block, even without a new design, because the size may have come to rest
    // since the last one.
    planTaps();
}

void ReverbStage::design (int m, float u, float v, float w) noexcept
{
    designedMode = m;
    // Modes differ in their tap times, so the taps must be planned again even if the size ends up
    // the same.
    plannedSize = fxUnset;
    designedDecay = u;
    designedSize = v;
    designedDamp = w;

    const ReverbModeSettings mode = reverbModeSettings (m, u, v, w);
    allPassGain = mode.allPassGain;
    earlyGain = mode.earlyGain;
    lateLevel = mode.lateLevel;
    for (int i = 0; i < 3; ++i)
        tapsMs[i] = mode.tapsMs[i];

    // Both channels share a gain worked out from the left line. It uses the size being moved to,
    // not the one the smoother has reached.
    for (int i = 0; i < combCount; ++i)
        combFeedbackTarget[i] = reverbCombFeedback (combLength (0, i), mode.size, mode.decaySeconds, sampleRate);

    // The table's damping holds for 44100 Hz and is applied once per sample, so the power keeps
    // its fall per second the same at other rates: 0.42 becomes about 0.648 at 88200 Hz. The upper
    // clamp keeps it below 1, so the filter still takes in some of each read.
    dampingTarget = static_cast<float> (std::pow (fxClamp (static_cast<double> (mode.damping), 0.01, 0.96), 44100.0 / sampleRate));
    sizeTarget = mode.size;
}

// The upper bound of length - 2 keeps both samples of the interpolated read within the line's
// history.
ReverbStage::FixedTap ReverbStage::fixedTap (int length, float delaySamples) noexcept
{
    // A float delay is exact in double, so readFractionalDelay reads the same.
    return fxTapAt (fxClamp (static_cast<double> (delaySamples), 1.0, static_cast<double> (length - 2)));
}

void ReverbStage::planTaps() noexcept
{
    // Fixed taps need only the size to be at rest; the other controls may still move, which
    // processMoving handles with its own template form.
    tapsFixed = linesReady && fxAtRest (size, sizeTarget, c45);

    // The taps hang on the size alone once the lines and the mode are set.
    if (! tapsFixed || fxBits (size) == fxBits (plannedSize))
        return;

    plannedSize = size;

    for (std::size_t ch = 0; ch < combs.size(); ++ch)
        for (int i = 0; i < combCount; ++i)
        {
            const int n = static_cast<int> (combs[ch][static_cast<std::size_t> (i)].line.size());
            // A length of 1557 at size 0.73 gives a delay of 1134.42 samples. runSpan uses the
            // same bounds for a moving size, so the delay does not jump when the size settles.
            combTaps[ch][static_cast<std::size_t> (i)]
                = fixedTap (n, fxClamp (size * static_cast<float> (n - 3), 8.0f, static_cast<float> (n - 3)));
        }

    const float maxTap = static_cast<float> (earlyLength() - 3);
    const float scale = size * samplesPerMs;

    for (int k = 0; k < 3; ++k)
        earlyTaps[k] = fixedTap (earlyLength(), fxClamp (scale * tapsMs[k], 4.0f, maxTap));

    // A stretch reads a comb before it writes it, so the comb may not reach
    // the samples it is about to write; the early lines are written first, so
    // the stretch may not overwrite what their longest tap still reads.
    int limit = spanCapacity;

    // The read pair's newer sample lies one slot nearer to the write position than the tap, hence
    // the 1: a tap 1134 back allows at most 1133 samples.
    for (const auto& bank : combTaps)
        for (const FixedTap& tap : bank)
            limit = std::min (limit, tap.back - 1);

    // In a line of 5292, a tap 3881 back leaves 1411 samples that can be written before its oldest
    // sample is lost.
    for (const FixedTap& tap : earlyTaps)
        limit = std::min (limit, earlyLength() - tap.back);

    // At least 1, or the loop in runStretches would never move on.
    spanLimit = std::max (limit, 1);
}

// Looks at the smoothed controls, the high-pass and the combs' damping states, not at the lines. A
// bad sample read from a comb line shows up in that comb's state, because the state takes in a
// share of each read.
bool ReverbStage::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { amount, damping, early, size, highPassIn, highPassOut })
        fxNoteFinite (check, v);
    for (int i = 0; i < combCount; ++i)
    {
        fxNoteFinite (check, combFeedback[i]);
        fxNoteFinite (check, combs[0][static_cast<std::size_t> (i)].state);
        fxNoteFinite (check, combs[1][static_cast<std::size_t> (i)].state);
    }
    return check == 0.0f;
}

void ReverbStage::processBlock (float* left, float* right, const float* reverbDuck, int n, const FxBlock& block,
                                bool moves, float& wetPeak) noexcept
{
    if (! linesReady)
        return; // nothing to run before prepare

    // A size still gliding counts as moving even if the caller reports no movement, since the
    // settled path relies on the planned taps.
    if (moves || ! tapsFixed)
        processMoving (left, right, reverbDuck, n, block, wetPeak);
    else if (isRunning (block))
        processSettled (left, right, reverbDuck, n, wetPeak); // nothing moves, and resting does nothing
}

void ReverbStage::processSettled (float* left, float* right, const float* reverbDuck, int n, float& wetPeak) noexcept
{
    const float keep = damping, take = 1.0f - damping;
    const float earlyMix = earlyGain * early;
    // Each pointer leads to a single value. This is valid only with perSample false, where the
    // controls are read at index 0 and the pointers are not advanced.
    const SpanControls controls { &keep, &take, { &combFeedback[0], &combFeedback[1], &combFeedback[2], &combFeedback[3] },
                                  &earlyMix, &amount, &size };
    runStretches<false, true> (left, right, reverbDuck, n, controls, wetPeak);
}

void ReverbStage::processMoving (float* left, float* right, const float* reverbDuck, int n, const FxBlock& block,
                                 float& wetPeak) noexcept
{
    // The smoothers step first, sample by sample as process() would meet
    // them; the samples where the stage runs then go through the kernel.
    float keep[spanCapacity], take[spanCapacity], feedback[combCount][spanCapacity];
    // Fixed arrays on the stack keep this path free of allocation; longer blocks go through in
    // pieces of spanCapacity.
    float earlyMix[spanCapacity], send[spanCapacity], sizes[spanCapacity];
    bool running[spanCapacity];

    for (int start = 0; start < n; start += spanCapacity)
    {
        const int m = std::min (n - start, spanCapacity);

        for (int k = 0; k < m; ++k)
        {
            // The smoothers step on resting samples too, or the controls would lag behind their
            // targets. Whether the sample runs is asked after the step, with the new values.
            advance();
            keep[k] = damping;
            take[k] = 1.0f - damping;
            for (int i = 0; i < combCount; ++i)
                feedback[i][k] = combFeedback[i];
            earlyMix[k] = earlyGain * early;
            send[k] = amount;
            sizes[k] = size;
            running[k] = isRunning (block);
        }

        for (int k = 0; k < m;)
        {
            // A resting sample is left as it is: the dry signal stays in place and the lines do
            // not move.
            if (! running[k])
            {
                ++k;
                continue;
            }

            // Neighbouring running samples are joined into one run. With flags 0, 0, 1, 1, 1 the
            // run starts at 2 and ends before 5.
            int end = k + 1;
            while (end < m && running[end])
                ++end;

            const SpanControls controls { keep + k, take + k,
                                          { feedback[0] + k, feedback[1] + k, feedback[2] + k, feedback[3] + k },
                                          earlyMix + k, send + k, sizes + k };
            const int at = start + k;

            if (tapsFixed)
                runStretches<true, true> (left + at, right + at, reverbDuck + at, end - k, controls, wetPeak);
            else
                runStretches<true, false> (left + at, right + at, reverbDuck + at, end - k, controls, wetPeak);

            k = end;
        }
    }
}

int ReverbStage::movingSpanLimit (float lo, float hi) const noexcept
{
    // Every read of a stretch must be of a sample written before it (a comb
    // delay d > k + 1 at its k-th sample) or one the stretch does not
    // overwrite (an early tap t with t + stretch < the line's length); the
    // delays grow with the size, so its extremes bound them.
    int limit = spanCapacity;

    for (const auto& bank : combs)
        for (const Comb& comb : bank)
        {
            const int length = static_cast<int> (comb.line.size());
            // The smallest size gives the shortest delay and so the tightest bound. A size of 0.2
            // on a length of 1557 gives 310.8 samples, cut to 310, so at most 309 may run at once.
            const float shortest = fxClamp (lo * static_cast<float> (length - 3), 8.0f, static_cast<float> (length - 3));
            limit = std::min (limit, static_cast<int> (shortest) - 1);
        }

    const float maxTap = static_cast<float> (earlyLength() - 3);
    const float scale = hi * samplesPerMs;

    // The largest size gives the longest tap. The 2 more than covers the fraction that the cast
    // drops, so the oldest sample of the read pair is still there.
    for (float ms : tapsMs)
        limit = std::min (limit, earlyLength() - static_cast<int> (fxClamp (scale * ms, 4.0f, maxTap)) - 2);

    return std::max (limit, 1);
}

template <bool perSample, bool fixedTaps>
void ReverbStage::runStretches (float* left, float* right, const float* reverbDuck, int n, const SpanControls& controls,
                                float& wetPeak) noexcept
{
    // This limit comes from planTaps and holds only while the taps are fixed; a moving size needs
    // its own, worked out for the run.
    int limit = spanLimit;

    if (! fixedTaps)
    {
        // The smoother moves the size one way within a run.
        const float first = controls.size[0], last = controls.size[n - 1];
        limit = movingSpanLimit (std::min (first, last), std::max (first, last));
    }

    for (int done = 0; done < n;)
    {
        // With a limit of 309, a run of 700 samples goes through as 309, 309 and 82.
        const int m = std::min (n - done, limit);
        SpanControls c = controls;

        // Per-sample controls move on with the audio. Fixed ones point to single values and must
        // stay where they are.
        if (perSample)
        {
            c.keep += done;
            c.take += done;
            for (auto& g : c.feedback)
                g += done;
            c.earlyMix += done;
            c.send += done;
            c.size += done;
        }

        runSpan<perSample, fixedTaps> (left + done, right + done, reverbDuck + done, m, c, wetPeak);
        done += m;
    }
}

template <bool perSample, bool fixedTaps>
void ReverbStage::runSpan (float* left, float* right, const float* reverbDuck, int n, const SpanControls& c,
                           float& wetPeak) noexcept
{
    // process() stage by stage over the stretch: the same arithmetic in the
    // same order for every sample, so the output is the same to the bit.
    // Block-fixed controls are read once, so that the loops keep them in registers.
    const float keepAll = c.keep[0], takeAll = c.take[0], earlyMixAll = c.earlyMix[0], sendAll = c.send[0];
    // The choice is a template constant, so it costs no test per sample.
    const auto at = [] (const float* v, float all, int k) noexcept { return perSample ? v[k] : all; };

    float silence[spanCapacity], h[spanCapacity];
    float earlyOut[2][spanCapacity], combOut[2][spanCapacity];
    float y[combCount][spanCapacity], x[combCount * spanCapacity], clipped[combCount * spanCapacity];

    // The input is the samples themselves (they are overwritten only at the end), or silence.
    const float* inLeft = left;
    const float* inRight = right;

    if (! inputOn)
    {
        std::fill (silence, silence + n, 0.0f);
        inLeft = inRight = silence;
    }

    // The combs hear a mono sum without its lowest octaves.
    for (int k = 0; k < n; ++k)
        h[k] = 0.5f * (inLeft[k] + inRight[k]);

    for (int k = 0; k < n; ++k)
    {
        const float mono = h[k];
        // A one-pole high-pass: the output follows changes of the input, and a constant input
        // decays towards 0. Both state values live on between stretches, so cutting a block leaves
        // no seam.
        highPassOut = inputHighPass * highPassOut + (mono - highPassIn);
        highPassIn = mono;
        h[k] = 0.22f * highPassOut;
    }

    // Early taps: the stretch is written first, then read.
    const int earlyLineLength = earlyLength();
    // The write helper moves the index it is given, so it gets a copy. It is set back for the
    // right channel, which puts both sides in the same slots, while earlyIndex still marks the
    // stretch's first sample for the reads.
    int earlyWrite = earlyIndex;
    fxWriteSpan (earlyLeft.data(), earlyLineLength, earlyWrite, inLeft, 1.0f, n);
    earlyWrite = earlyIndex;
    fxWriteSpan (earlyRight.data(), earlyLineLength, earlyWrite, inRight, 1.0f, n);

    for (int ch = 0; ch < 2; ++ch)
    {
        const std::vector<float>& own = ch == 0 ? earlyLeft : earlyRight;
        const std::vector<float>& other = ch == 0 ? earlyRight : earlyLeft;
        float* out = earlyOut[ch];

        if (fixedTaps)
        {
            earlyTapsSpan (own.data(), other.data(), earlyLineLength, earlyIndex, earlyTaps, out, n);
            continue;
        }

        for (int t = 0; t < 3; ++t)
        {
            // The middle tap reads the other channel's line, which spreads a sound on one side to
            // both.
            const std::vector<float>& line = t == 1 ? other : own;

            const float gain = earlyTapGains[t];
            const float maxTap = static_cast<float> (earlyLineLength - 3);

            // The read position starts from the slot where sample k was written and steps with it,
            // so the delay counts back from that sample and not from the stretch's end.
            for (int k = 0, r = earlyIndex; k < n; ++k, r = fxNextIndex (r, earlyLineLength))
            {
                const float scale = c.size[k] * samplesPerMs;
                const float v = readFractionalDelay (line, r, fxClamp (scale * tapsMs[t], 4.0f, maxTap));

                // The first tap sets the output, because the array holds no defined values before
                // it; the other two add to it.
                if (t == 0)
                    out[k] = gain * v;
                else
                    out[k] = out[k] + gain * v;
            }
        }
    }

    // Moved on only now, since both channels' reads above count from the old position.
    earlyIndex = earlyWrite;

    // Combs: read, damp (the one serial step, the four combs' chains side by
    // side), clip and write back.
    static_assert (combCount == reverbcombs::combs, "the comb kernel runs four combs");
    static_assert (perSample || fixedTaps, "controls at rest come with fixed taps");

    for (int ch = 0; ch < 2; ++ch)
    {
        float* sum = combOut[ch];

        auto& bank = combs[(std::size_t) ch];
        // The kernels work on this copy of the damping states, and the loop after them stores the
        // result for the next stretch.
        float states[combCount] = { bank[0].state, bank[1].state, bank[2].state, bank[3].state };

        // The sum of the reads starts from 0 as process() does (0 + -0 is +0);
        // the four combs' lines to clip lie one after another in x.
        if (! perSample)
        {
            const float* const lines[combCount] = { bank[0].line.data(), bank[1].line.data(), bank[2].line.data(),
                                                    bank[3].line.data() };
            const int lengths[combCount] = { combLength (ch, 0), combLength (ch, 1), combLength (ch, 2), combLength (ch, 3) };
            const int writes[combCount] = { bank[0].index, bank[1].index, bank[2].index, bank[3].index };
            const float feedbackAll[combCount] = { c.feedback[0][0], c.feedback[1][0], c.feedback[2][0], c.feedback[3][0] };
            reverbcombs::feedFromLines (lines, lengths, writes, combTaps[(std::size_t) ch].data(), states, keepAll, takeAll,
                                        feedbackAll, h, sum, x, n);
        }
        else
        {
            for (int i = 0; i < combCount; ++i)
            {
                const Comb& comb = bank[(std::size_t) i];
                const FixedTap& tap = combTaps[(std::size_t) ch][(std::size_t) i];
                const int length = static_cast<int> (comb.line.size());
                float* const yi = y[i];
                const auto read = [yi] (int k, float v) noexcept { yi[k] = v; };

                if (fixedTaps)
                    fxReadTapSpan (comb.line.data(), length, comb.index, tap.back, tap.fraction, n, read);
                else
                {
                    const float longest = static_cast<float> (length - 3);

                    // The comb lines have not been written yet in this stretch, so a delay shorter
                    // than the stretch would read old samples; movingSpanLimit rules that out.
                    for (int k = 0, r = comb.index; k < n; ++k, r = fxNextIndex (r, length))
                        read (k, readFractionalDelay (comb.line, r, fxClamp (c.size[k] * longest, 8.0f, longest)));
                }
            }

            const float* const reads[combCount] = { y[0], y[1], y[2], y[3] };
            reverbcombs::feedScalar (reads, states, c.keep, c.take, c.feedback, 1, h, sum, x, n, n);
        }

        for (int i = 0; i < combCount; ++i)
            bank[(std::size_t) i].state = states[i];

        // The four rows lie n apart without gaps, so a single call clips them all.
        fxTanhBlock (x, clipped, combCount * n);

        for (int i = 0; i < combCount; ++i)
        {
            Comb& comb = bank[(std::size_t) i];
            // Dividing by the drive undoes the scaling before the clip, so quiet samples pass
            // almost unchanged while loud ones bend: 2.0 is stored as about 1.46. What enters a
            // line stays within about 1.82 either way, which bounds the feedback. The call also
            // moves the comb's index on.
            fxWriteSpan (comb.line.data(), static_cast<int> (comb.line.size()), comb.index, clipped + i * n,
                         1.0f / reverbcombs::clipDrive, n);
        }

        static_assert (allPassCount == 2, "the all-passes run as one pair");
        AllPass& firstStage = allPasses[(std::size_t) ch][0];
        AllPass& secondStage = allPasses[(std::size_t) ch][1];
        // Works in place on the summed reads, so combOut holds the finished late sound of the
        // channel.
        allPassPairSpan (firstStage.line.data(), static_cast<int> (firstStage.line.size()), firstStage.index,
                         secondStage.line.data(), static_cast<int> (secondStage.line.size()), secondStage.index,
                         allPassGain, sum, n);
    }

    // The dry gives way to the wet by a third of the send.
    float peak[spanCapacity];

    for (int k = 0; k < n; ++k)
    {
        const float send = at (c.send, sendAll, k);
        const float earlyMix = at (c.earlyMix, earlyMixAll, k);
        const float wetLeft = lateLevel * combOut[0][k] + earlyMix * earlyOut[0][k];
        const float wetRight = lateLevel * combOut[1][k] + earlyMix * earlyOut[1][k];
        const float q = reverbDuck[k] * send;
        // At a full send without ducking the dry drops to 0.65, and at q = 0.5 to 0.825. This
        // overwrites the input, so nothing may read inLeft or inRight after it.
        left[k] = q * wetLeft + left[k] * (1.0f - 0.35f * q);
        right[k] = q * wetRight + right[k] * (1.0f - 0.35f * q);
        // The peak counts the send but not the ducking, so a tail that is ducked for the moment
        // still registers.
        peak[k] = send * std::max (std::abs (wetLeft), std::abs (wetRight));
    }

    // Peaks are 0 or more; one that is not finite comes with a wet sample that is not, and the chain then starts clean.
    wetPeak = std::max (wetPeak, fxPeakOf (peak, n));
}
