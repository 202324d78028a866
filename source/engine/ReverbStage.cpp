#include "engine/ReverbStage.h"

#include <cmath>

namespace
{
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

    constexpr int combBaseLengths[ReverbStage::combCount] = { 1557, 1789, 2029, 2293 };
    constexpr int allPassBaseLengths[ReverbStage::allPassCount] = { 556, 441 };
    constexpr int combStereoSpread = 23;
    constexpr int allPassStereoSpread = 17;

    int scaledLength (int base, double x, int minimum) noexcept
    {
        return std::max (minimum, static_cast<int> (std::lround (base * x)));
    }
}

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
    return static_cast<float> (fxClamp (gain, 0.15, 0.992));
}

void ReverbStage::prepare (double rate)
{
    sampleRate = rate;
    samplesPerMs = static_cast<float> (rate / 1000.0);
    c15 = fxTimeCoefficient (0.015, rate);
    c45 = fxTimeCoefficient (0.045, rate);
    inputHighPass = static_cast<float> (std::exp (-fxconst::twoPi * 105.0 / rate));
    designedMode = -1;
    plannedSize = fxUnset;

    const double x = rate / 44100.0;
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
}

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

void ReverbStage::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.revOn != 0) ? fxClamp (p.revAmount, 0.0f, 1.0f) : 0.0f;
}

void ReverbStage::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    inputOn = block.active && p.revOn != 0;
    earlyTarget = fxClamp (p.revEarly, 0.0f, 1.0f);

    const int m = p.revMode > 4 ? 4 : (p.revMode < 0 ? 0 : p.revMode);
    const float u = fxClamp (p.revDecay, 0.0f, 1.0f);
    const float v = fxClamp (p.revSize, 0.0f, 1.0f);
    const float w = fxClamp (p.revDamp, 0.0f, 1.0f);

    if (m != designedMode || u != designedDecay || v != designedSize || w != designedDamp)
        design (m, u, v, w);

    planTaps();
}

void ReverbStage::design (int m, float u, float v, float w) noexcept
{
    designedMode = m;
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

    for (int i = 0; i < combCount; ++i)
        combFeedbackTarget[i] = reverbCombFeedback (combLength (0, i), mode.size, mode.decaySeconds, sampleRate);

    dampingTarget = static_cast<float> (std::pow (fxClamp (static_cast<double> (mode.damping), 0.01, 0.96), 44100.0 / sampleRate));
    sizeTarget = mode.size;
}

ReverbStage::FixedTap ReverbStage::fixedTap (int length, float delaySamples) noexcept
{
    // readFractionalDelay reads floor (index - d) and the fraction ceil (d) - d
    // behind it, both exact in double, whatever the index.
    const double d = fxClamp (static_cast<double> (delaySamples), 1.0, static_cast<double> (length - 2));
    FixedTap tap;
    tap.back = static_cast<int> (std::ceil (d));
    tap.fraction = static_cast<float> (static_cast<double> (tap.back) - d);
    return tap;
}

void ReverbStage::planTaps() noexcept
{
    tapsFixed = fxAtRest (size, sizeTarget, c45) && earlyLength() > 2;

    for (const auto& bank : combs)
        for (const auto& comb : bank)
            tapsFixed = tapsFixed && comb.line.size() > 2;

    // The taps hang on the size alone once the lines and the mode are set.
    if (! tapsFixed || fxBits (size) == fxBits (plannedSize))
        return;

    plannedSize = size;

    for (std::size_t ch = 0; ch < combs.size(); ++ch)
        for (int i = 0; i < combCount; ++i)
        {
            const int n = static_cast<int> (combs[ch][static_cast<std::size_t> (i)].line.size());
            combTaps[ch][static_cast<std::size_t> (i)]
                = fixedTap (n, fxClamp (size * static_cast<float> (n - 3), 8.0f, static_cast<float> (n - 3)));
        }

    const float maxTap = static_cast<float> (earlyLength() - 3);
    const float scale = size * samplesPerMs;

    for (int k = 0; k < 3; ++k)
        earlyTaps[k] = fixedTap (earlyLength(), fxClamp (scale * tapsMs[k], 4.0f, maxTap));
}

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
    if (! moves && tapsFixed)
    {
        // Nothing moves: the stage runs or rests for the whole block, and resting does nothing.
        if (isRunning (block))
            processSettled (left, right, reverbDuck, n, wetPeak);
        return;
    }

    FxSample sample;
    sample.wetPeak = wetPeak;

    for (int k = 0; k < n; ++k)
    {
        if (moves)
            advance();

        if (isRunning (block))
        {
            sample.reverbDuck = reverbDuck[k];
            process (left[k], right[k], sample);
        }
    }

    wetPeak = sample.wetPeak;
}

void ReverbStage::processSettled (float* left, float* right, const float* reverbDuck, int n, float& wetPeak) noexcept
{
    // process() with its settings fixed, the eight combs side by side: each
    // lane does a comb's arithmetic in process()'s order, so every sample
    // comes out the same, but the lanes' sums and soft clips run as vectors.
    constexpr int lanes = 2 * combCount;
    float* line[lanes];
    int length[lanes], index[lanes], back[lanes];
    float fraction[lanes], state[lanes], feedback[lanes];

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < combCount; ++i)
        {
            const int lane = c * combCount + i;
            Comb& comb = combs[(std::size_t) c][(std::size_t) i];
            line[lane] = comb.line.data();
            length[lane] = static_cast<int> (comb.line.size());
            index[lane] = comb.index;
            back[lane] = combTaps[(std::size_t) c][(std::size_t) i].back;
            fraction[lane] = combTaps[(std::size_t) c][(std::size_t) i].fraction;
            state[lane] = comb.state;
            feedback[lane] = combFeedback[i];
        }

    const float keep = damping, take = 1.0f - damping;
    const float earlyMix = earlyGain * early;
    const float send = amount;

    for (int k = 0; k < n; ++k)
    {
        const float inLeft = inputOn ? left[k] : 0.0f;
        const float inRight = inputOn ? right[k] : 0.0f;

        const float h = takeInput (inLeft, inRight);
        float earlyOutLeft, earlyOutRight;
        readFixedEarly (earlyOutLeft, earlyOutRight);
        earlyIndex = fxNextIndex (earlyIndex, earlyLength());

        float y[lanes], x[lanes], clipped[lanes];

        for (int lane = 0; lane < lanes; ++lane)
        {
            int i = index[lane] - back[lane];
            if (i < 0)
                i += length[lane];
            const int j = i + 1 >= length[lane] ? 0 : i + 1;
            const float a = line[lane][i];
            y[lane] = a + (line[lane][j] - a) * fraction[lane];
        }

        for (int lane = 0; lane < lanes; ++lane)
        {
            state[lane] = state[lane] * keep + y[lane] * take;
            x[lane] = (0.22f * h + feedback[lane] * state[lane]) * 0.55f;
        }

        fxTanhLanes (x, clipped);

        for (int lane = 0; lane < lanes; ++lane)
        {
            line[lane][index[lane]] = clipped[lane] * (1.0f / 0.55f);
            index[lane] = fxNextIndex (index[lane], length[lane]);
        }

        float combLeft = 0.0f, combRight = 0.0f;

        for (int i = 0; i < combCount; ++i)
        {
            combLeft += y[i];
            combRight += y[combCount + i];
        }

        const float lateLeft = runAllPasses (allPasses[0], combLeft);
        const float lateRight = runAllPasses (allPasses[1], combRight);

        const float wetLeft = lateLevel * lateLeft + earlyMix * earlyOutLeft;
        const float wetRight = lateLevel * lateRight + earlyMix * earlyOutRight;

        const float q = reverbDuck[k] * send;
        left[k] = q * wetLeft + left[k] * (1.0f - 0.35f * q);
        right[k] = q * wetRight + right[k] * (1.0f - 0.35f * q);
        wetPeak = std::max (wetPeak, send * std::max (std::abs (wetLeft), std::abs (wetRight)));
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < combCount; ++i)
        {
            const int lane = c * combCount + i;
            combs[(std::size_t) c][(std::size_t) i].index = index[lane];
            combs[(std::size_t) c][(std::size_t) i].state = state[lane];
        }
}
