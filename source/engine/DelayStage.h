#pragma once

// Stereo or ping-pong echo, free or synced to the tempo. The echoes are added
// to the dry signal, which keeps its full level.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>
#include <vector>

class DelayStage
{
public:
    /** Sizes both lines; the only call that allocates. Also sets the delay length to a quarter second. */
    void prepare (double sampleRate);
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    /** Clears the lines when switched on from silence, then takes the block's settings. */
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;
    void forgetSwitch() noexcept { wasOn = false; }

    void advance() noexcept
    {
        fxSmooth (amount, amountTarget, c15);
        fxSmooth (feedback, feedbackTarget, c15);
        fxSmooth (panLeft, panLeftTarget, c15);
        fxSmooth (panRight, panRightTarget, c15);
        fxSmooth (pingPong, pingPongTarget, c15);
        // Kept in double: in float a 45 ms glide stalls samples short of a long delay.
        length += (lengthTarget - length) * c45Precise;
    }

    /** advance would change nothing. */
    bool atRest() const noexcept
    {
        return fxAtRest (amount, amountTarget, c15) && fxAtRest (feedback, feedbackTarget, c15)
            && fxAtRest (panLeft, panLeftTarget, c15) && fxAtRest (panRight, panRightTarget, c15)
            && fxAtRest (pingPong, pingPongTarget, c15) && fxAtRest (length, lengthTarget, c45Precise);
    }

    float level() const noexcept { return amount; }
    bool isRunning (const FxBlock& block) const noexcept
    {
        return amount > fxconst::mixFloor || block.tail > fxconst::delayTailFloor;
    }
    void rest() noexcept {}
    void restFor (int) noexcept {}
    /** process over a slice with the settings at rest, sample for sample the same. */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    void process (float& left, float& right, FxSample& sample) noexcept;

    int lineLength() const noexcept { return static_cast<int> (lineLeft.size()); }
    /** Delay in seconds the settings ask for (before the line-length clamp). */
    static double delaySeconds (const TrackFxParams& params, double bpm) noexcept;
    /** The smoothed delay in samples. */
    double delayLength() const noexcept { return length; }
    bool stateIsFinite() const noexcept;

private:
    void clearLines() noexcept;
    /** The read of a delay of delaySamples, clamped to 1 .. lineLength() - 2. */
    FxTap tapAt (double delaySamples) const noexcept
    {
        return fxTapAt (fxClamp (delaySamples, 1.0, static_cast<double> (lineLength() - 2)));
    }
    /** The settled delay over m samples, fewer than the tap reaches back; returns the peak of the echoes read. */
    float runChunk (float* left, float* right, const float* duck, int m, const FxTap& tap) noexcept;

    // Longer chunks share out the chunk's set-up; short delays bound them anyway.
    static constexpr int settledChunkSamples = 256;

    double sampleRate = 44100.0;
    float c15 = 0.0f;
    double c45Precise = 0.0;
    float feedbackSmoothing = 0.0f;
    double designedPan = fxUnset;

    bool inputOn = false;
    bool pingPongMode = false;
    bool wasOn = false;

    float amount = 0.0f, amountTarget = 0.0f;
    float feedback = 0.35f, feedbackTarget = 0.35f;
    float panLeft = 1.0f, panLeftTarget = 1.0f;
    float panRight = 1.0f, panRightTarget = 1.0f;
    float pingPong = 0.0f, pingPongTarget = 0.0f;
    double length = 11025.0, lengthTarget = 11025.0;

    std::vector<float> lineLeft, lineRight;
    int writeIndex = 0;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
};

inline void DelayStage::process (float& left, float& right, FxSample& sample) noexcept
{
    const FxTap tap = tapAt (length);
    const float dl = fxReadTap (lineLeft.data(), lineLength(), writeIndex, tap);
    const float dr = fxReadTap (lineRight.data(), lineLength(), writeIndex, tap);
    feedbackLeft += (dl - feedbackLeft) * feedbackSmoothing;
    feedbackRight += (dr - feedbackRight) * feedbackSmoothing;

    const float inLeft = inputOn ? left : 0.0f;
    const float inRight = inputOn ? right : 0.0f;
    const auto w = static_cast<std::size_t> (writeIndex);

    if (pingPongMode)
    {
        // Each line feeds the other, so every echo changes sides.
        const float mono = 0.5f * (inLeft + inRight);
        lineLeft[w] = fxSoftClip (feedbackRight * feedback + mono * (1.0f - pingPong), 0.8f);
        lineRight[w] = fxSoftClip (mono * pingPong + feedback * feedbackLeft, 0.8f);
    }
    else
    {
        lineLeft[w] = fxSoftClip (inLeft * panLeft + feedbackLeft * feedback, 0.8f);
        lineRight[w] = fxSoftClip (inRight * panRight + feedbackRight * feedback, 0.8f);
    }

    writeIndex = fxNextIndex (writeIndex, lineLength());
    sample.wetPeak = std::max (sample.wetPeak, amount * std::max (std::abs (dl), std::abs (dr)));

    const float send = sample.delayDuck * amount;
    left += send * dl;
    right += send * dr;
}
