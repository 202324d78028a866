#pragma once

// Stereo reverb: three early taps over cross-fed lines, four damped combs and
// two all-passes per channel, with five mode presets.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>
#include <array>
#include <vector>

/** What a reverb mode makes of the decay, size and damping knobs. */
struct ReverbModeSettings
{
    float decaySeconds = 1.0f;   // T
    float damping = 0.3f;        // C, before the rate correction
    float size = 0.6f;           // D
    float allPassGain = 0.5f;    // g
    float earlyGain = 0.65f;     // E
    float lateLevel = 0.4f;
    float tapsMs[3] = {};
};

/** Mode clamped to 0..4 and knobs to 0..1 first. */
ReverbModeSettings reverbModeSettings (int mode, float decay, float size, float damp) noexcept;

/** Loop gain of a comb whose left line has leftLength samples: 60 dB per decaySeconds, within 0.15..0.992. */
float reverbCombFeedback (int leftLength, float size, float decaySeconds, double sampleRate) noexcept;

class ReverbStage
{
public:
    static constexpr int combCount = 4;
    static constexpr int allPassCount = 2;

    /** Sizes every line; the only call that allocates. */
    void prepare (double sampleRate);
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;

    void advance() noexcept
    {
        fxSmooth (amount, amountTarget, c15);
        fxSmooth (damping, dampingTarget, c15);
        fxSmooth (early, earlyTarget, c15);
        for (int i = 0; i < combCount; ++i)
            fxSmooth (combFeedback[i], combFeedbackTarget[i], c15);
        fxSmooth (size, sizeTarget, c45);
    }

    /** advance would change nothing. */
    bool atRest() const noexcept
    {
        bool rest = fxAtRest (amount, amountTarget, c15) && fxAtRest (damping, dampingTarget, c15)
                 && fxAtRest (early, earlyTarget, c15) && fxAtRest (size, sizeTarget, c45);
        for (int i = 0; i < combCount && rest; ++i)
            rest = fxAtRest (combFeedback[i], combFeedbackTarget[i], c15);
        return rest;
    }

    float level() const noexcept { return amount; }
    bool isRunning (const FxBlock& block) const noexcept
    {
        return amount > fxconst::mixFloor || block.tail > fxconst::reverbTailFloor;
    }
    void rest() noexcept {}

    void process (float& left, float& right, FxSample& sample) noexcept;

    int combLength (int channel, int comb) const noexcept { return static_cast<int> (combs[channel][comb].line.size()); }
    int allPassLength (int channel, int stage) const noexcept { return static_cast<int> (allPasses[channel][stage].line.size()); }
    int earlyLength() const noexcept { return static_cast<int> (earlyLeft.size()); }
    float combFeedbackTargetOf (int comb) const noexcept { return combFeedbackTarget[comb]; }
    bool stateIsFinite() const noexcept;

private:
    struct Comb
    {
        std::vector<float> line;
        int index = 0;
        float state = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> line;
        int index = 0;
    };

    float runCombs (std::array<Comb, combCount>& bank, float input) noexcept;
    float runAllPasses (std::array<AllPass, allPassCount>& chain, float input) const noexcept;

    double sampleRate = 44100.0;
    float samplesPerMs = 44.1f;
    float c15 = 0.0f, c45 = 0.0f;
    float inputHighPass = 0.0f;

    int designedMode = -1;
    float designedDecay = fxUnset, designedSize = fxUnset, designedDamp = fxUnset;

    bool inputOn = false;
    float allPassGain = 0.5f, earlyGain = 0.65f, lateLevel = 0.4f;
    float tapsMs[3] = {};

    float amount = 0.0f, amountTarget = 0.0f;
    float damping = 0.35f, dampingTarget = 0.35f;
    float early = 0.35f, earlyTarget = 0.35f;
    float combFeedback[combCount] = { 0.75f, 0.75f, 0.75f, 0.75f };
    float combFeedbackTarget[combCount] = { 0.75f, 0.75f, 0.75f, 0.75f };
    float size = 0.65f, sizeTarget = 0.65f;

    std::vector<float> earlyLeft, earlyRight;
    int earlyIndex = 0;
    std::array<std::array<Comb, combCount>, 2> combs;
    std::array<std::array<AllPass, allPassCount>, 2> allPasses;
    float highPassIn = 0.0f, highPassOut = 0.0f;
};

inline float ReverbStage::runCombs (std::array<Comb, combCount>& bank, float input) noexcept
{
    float sum = 0.0f;

    for (int i = 0; i < combCount; ++i)
    {
        Comb& comb = bank[static_cast<std::size_t> (i)];
        const int n = static_cast<int> (comb.line.size());
        const float d = fxClamp (size * static_cast<float> (n - 3), 8.0f, static_cast<float> (n - 3));
        const float y = readFractionalDelay (comb.line, comb.index, d);

        comb.state = comb.state * damping + y * (1.0f - damping);
        comb.line[static_cast<std::size_t> (comb.index)] = fxSoftClip (0.22f * input + combFeedback[i] * comb.state, 0.55f);
        comb.index = fxNextIndex (comb.index, n);
        sum += y;
    }

    return sum;
}

inline float ReverbStage::runAllPasses (std::array<AllPass, allPassCount>& chain, float input) const noexcept
{
    float u = input;

    for (AllPass& stage : chain)
    {
        float& slot = stage.line[static_cast<std::size_t> (stage.index)];
        const float b = slot;
        const float v = u + allPassGain * b;
        slot = v;
        u = b - allPassGain * v;
        stage.index = fxNextIndex (stage.index, static_cast<int> (stage.line.size()));
    }

    return u;
}

inline void ReverbStage::process (float& left, float& right, FxSample& sample) noexcept
{
    const float inLeft = inputOn ? left : 0.0f;
    const float inRight = inputOn ? right : 0.0f;

    // The combs hear a mono sum without its lowest octaves.
    const float mono = 0.5f * (inLeft + inRight);
    const float h = inputHighPass * highPassOut + (mono - highPassIn);
    highPassIn = mono;
    highPassOut = h;

    const auto w = static_cast<std::size_t> (earlyIndex);
    earlyLeft[w] = inLeft;
    earlyRight[w] = inRight;

    const float maxTap = static_cast<float> (earlyLength() - 3);
    const float scale = size * samplesPerMs;
    const float t1 = fxClamp (scale * tapsMs[0], 4.0f, maxTap);
    const float t2 = fxClamp (scale * tapsMs[1], 4.0f, maxTap);
    const float t3 = fxClamp (scale * tapsMs[2], 4.0f, maxTap);

    const float earlyOutLeft = 0.5f * readFractionalDelay (earlyLeft, earlyIndex, t1)
                             + 0.32f * readFractionalDelay (earlyRight, earlyIndex, t2)
                             + 0.2f * readFractionalDelay (earlyLeft, earlyIndex, t3);
    const float earlyOutRight = 0.5f * readFractionalDelay (earlyRight, earlyIndex, t1)
                              + 0.32f * readFractionalDelay (earlyLeft, earlyIndex, t2)
                              + 0.2f * readFractionalDelay (earlyRight, earlyIndex, t3);
    earlyIndex = fxNextIndex (earlyIndex, earlyLength());

    const float combLeft = runCombs (combs[0], h);
    const float combRight = runCombs (combs[1], h);
    const float lateLeft = runAllPasses (allPasses[0], combLeft);
    const float lateRight = runAllPasses (allPasses[1], combRight);

    const float earlyMix = earlyGain * early;
    const float wetLeft = lateLevel * lateLeft + earlyMix * earlyOutLeft;
    const float wetRight = lateLevel * lateRight + earlyMix * earlyOutRight;

    // The dry gives way to the wet by a third of the send.
    const float q = sample.reverbDuck * amount;
    left = q * wetLeft + left * (1.0f - 0.35f * q);
    right = q * wetRight + right * (1.0f - 0.35f * q);
    sample.wetPeak = std::max (sample.wetPeak, amount * std::max (std::abs (wetLeft), std::abs (wetRight)));
}
