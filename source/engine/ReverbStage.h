#pragma once

// Stereo reverb: three early taps over cross-fed lines, four damped combs and
// two all-passes per channel, with five mode presets. The block path runs the
// lines a stretch of samples at a time, each line's pass a vector loop, to the
// same numbers as process() one sample at a time.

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

    /**
        n samples as the chain runs them one by one (moves: advance first),
        after every stage before this one has run on the block: reverbDuck
        holds each sample's duck factor, wetPeak the block's running peak.
    */
    void processBlock (float* left, float* right, const float* reverbDuck, int n, const FxBlock& block, bool moves,
                       float& wetPeak) noexcept;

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

    // A delay read at a fixed distance: readFractionalDelay's offset and fraction, found once.
    using FixedTap = FxTap;

    static FixedTap fixedTap (int length, float delaySamples) noexcept;
    static float readFixedTap (const std::vector<float>& line, int writeIndex, const FixedTap& tap) noexcept;
    void planTaps() noexcept;
    void design (int mode, float decay, float roomSize, float damp) noexcept;

    /** Writes the early lines and returns the high-passed mono input of the combs. */
    float takeInput (float inLeft, float inRight) noexcept;
    void readFixedEarly (float& left, float& right) const noexcept;

    // What the stretch kernel reads of the smoothers: one value for a block at
    // rest, one per sample while they move.
    struct SpanControls
    {
        const float* keep;
        const float* take;
        const float* feedback[combCount];
        const float* earlyMix;
        const float* send;
        const float* size; // read only while the taps move
    };

    /**
        n samples that all run, a stretch at a time. perSample: the controls
        hold n values, not one; fixedTaps: the size is at rest and the planned
        taps hold.
    */
    template <bool perSample, bool fixedTaps>
    void runStretches (float* left, float* right, const float* reverbDuck, int n, const SpanControls& controls,
                       float& wetPeak) noexcept;
    template <bool perSample, bool fixedTaps>
    void runSpan (float* left, float* right, const float* reverbDuck, int n, const SpanControls& controls,
                  float& wetPeak) noexcept;
    /** The longest stretch whose moving taps stay clear of what it writes, for sizes within lo..hi. */
    int movingSpanLimit (float lo, float hi) const noexcept;
    void processSettled (float* left, float* right, const float* reverbDuck, int n, float& wetPeak) noexcept;
    void processMoving (float* left, float* right, const float* reverbDuck, int n, const FxBlock& block,
                        float& wetPeak) noexcept;

    float runCombs (std::array<Comb, combCount>& bank, const std::array<FixedTap, combCount>& taps, float input) noexcept;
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

    // With the size at rest for the block every read sits at a fixed tap.
    bool tapsFixed = false;
    float plannedSize = fxUnset; // the size the fixed taps were planned for
    std::array<std::array<FixedTap, combCount>, 2> combTaps {};
    FixedTap earlyTaps[3] {};

    // The longest stretch; the taps may ask for shorter ones.
    static constexpr int spanCapacity = 256;
    int spanLimit = 1; // for the planned taps
    bool linesReady = false; // prepared, every line long enough to read
};

inline float ReverbStage::readFixedTap (const std::vector<float>& line, int writeIndex, const FixedTap& tap) noexcept
{
    return fxReadTap (line.data(), static_cast<int> (line.size()), writeIndex, tap);
}

inline float ReverbStage::takeInput (float inLeft, float inRight) noexcept
{
    // The combs hear a mono sum without its lowest octaves.
    const float mono = 0.5f * (inLeft + inRight);
    const float h = inputHighPass * highPassOut + (mono - highPassIn);
    highPassIn = mono;
    highPassOut = h;

    const auto w = static_cast<std::size_t> (earlyIndex);
    earlyLeft[w] = inLeft;
    earlyRight[w] = inRight;
    return h;
}

inline void ReverbStage::readFixedEarly (float& left, float& right) const noexcept
{
    left = 0.5f * readFixedTap (earlyLeft, earlyIndex, earlyTaps[0])
         + 0.32f * readFixedTap (earlyRight, earlyIndex, earlyTaps[1])
         + 0.2f * readFixedTap (earlyLeft, earlyIndex, earlyTaps[2]);
    right = 0.5f * readFixedTap (earlyRight, earlyIndex, earlyTaps[0])
          + 0.32f * readFixedTap (earlyLeft, earlyIndex, earlyTaps[1])
          + 0.2f * readFixedTap (earlyRight, earlyIndex, earlyTaps[2]);
}

inline float ReverbStage::runCombs (std::array<Comb, combCount>& bank, const std::array<FixedTap, combCount>& taps,
                                   float input) noexcept
{
    float sum = 0.0f;

    for (int i = 0; i < combCount; ++i)
    {
        Comb& comb = bank[static_cast<std::size_t> (i)];
        const int n = static_cast<int> (comb.line.size());
        float y;

        if (tapsFixed)
        {
            y = readFixedTap (comb.line, comb.index, taps[static_cast<std::size_t> (i)]);
        }
        else
        {
            const float d = fxClamp (size * static_cast<float> (n - 3), 8.0f, static_cast<float> (n - 3));
            y = readFractionalDelay (comb.line, comb.index, d);
        }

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

    const float h = takeInput (inLeft, inRight);

    float earlyOutLeft, earlyOutRight;

    if (tapsFixed)
        readFixedEarly (earlyOutLeft, earlyOutRight);
    else
    {
        const float maxTap = static_cast<float> (earlyLength() - 3);
        const float scale = size * samplesPerMs;
        const float t1 = fxClamp (scale * tapsMs[0], 4.0f, maxTap);
        const float t2 = fxClamp (scale * tapsMs[1], 4.0f, maxTap);
        const float t3 = fxClamp (scale * tapsMs[2], 4.0f, maxTap);

        earlyOutLeft = 0.5f * readFractionalDelay (earlyLeft, earlyIndex, t1)
                     + 0.32f * readFractionalDelay (earlyRight, earlyIndex, t2)
                     + 0.2f * readFractionalDelay (earlyLeft, earlyIndex, t3);
        earlyOutRight = 0.5f * readFractionalDelay (earlyRight, earlyIndex, t1)
                      + 0.32f * readFractionalDelay (earlyLeft, earlyIndex, t2)
                      + 0.2f * readFractionalDelay (earlyRight, earlyIndex, t3);
    }

    earlyIndex = fxNextIndex (earlyIndex, earlyLength());

    const float combLeft = runCombs (combs[0], combTaps[0], h);
    const float combRight = runCombs (combs[1], combTaps[1], h);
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
