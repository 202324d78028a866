/*
 * Glides the settings and processes one sample at a time, on the same state that the slice form in
 * the source file uses. prepare has to come before beginBlock, which designs for the stored rate
 * and sets the targets that advance then approaches one step per call. While atRest holds,
 * processSettled may take a whole slice instead. The two forms must keep the same arithmetic, or
 * the sound would change when one hands over to the other.
 */
#pragma once

// First stage of the track effects chain: six wave shapers behind a DC blocker
// and a tone low-pass, faded in by the stage amount.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"
#include "engine/FxSineSpan.h"

class DistortionStage
{
public:
    // The order counts: beginBlock clamps between dist and ring, and process sends everything up
    // to tube to shapeLinear.
    enum Mode
    {
        dist = 0,
        scream = 1,
        tube = 2,
        sine = 3,
        sampleHold = 4,
        ring = 5
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;

    void advance() noexcept
    {
        fxSmooth (amount, amountTarget, c15);
        fxSmooth (drive, driveTarget, c15);
        fxSmooth (tone, toneTarget, c15);
    }

    /** advance would change nothing. */
    bool atRest() const noexcept
    {
        // processSettled does not move these three values within a slice, so it matches process
        // only while this holds.
        return fxAtRest (amount, amountTarget, c15) && fxAtRest (drive, driveTarget, c15) && fxAtRest (tone, toneTarget, c15);
    }

    float level() const noexcept { return amount; }
    // Looks at the glided amount, not the target, so a stage that is switched off runs on until
    // its fade has sunk to the floor.
    bool isRunning (const FxBlock&) const noexcept { return amount > fxconst::mixFloor; }
    // Nothing decays while idle: the held samples, ring phase and filter memories stay as they
    // were.
    void rest() noexcept {}
    void restFor (int) noexcept {}
    /** process over a slice with the settings at rest, bit for bit. */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    void process (float& left, float& right, FxSample& sample) noexcept;

    bool stateIsFinite() const noexcept;

private:
    float shapeLinear (float x, float gain) const noexcept;
    /** The settled shapers over m samples, no more than settledChunkSamples, into sl and sr. */
    void shapeChunk (const float* left, const float* right, float* sl, float* sr, int m) noexcept;

    // Sizes the stack buffers of the settled form; those that hold both channels are twice as
    // long.
    static constexpr int settledChunkSamples = 64;

    double sampleRate = 44100.0;
    float c15 = 0.0f;
    float dcCoefficient = 0.0f;
    // The clamped values last designed for; beginBlock skips the pow and exp while they are
    // unchanged.
    float designedDrive = fxUnset, designedTone = fxUnset;

    int mode = dist;
    // This and holdPeriod follow the drive target at once at the block start, while the drive
    // itself glides.
    double ringIncrement = 0.0;
    float holdPeriod = 1.0f;

    float amount = 0.0f, amountTarget = 0.0f;
    float drive = 0.25f, driveTarget = 0.25f;
    float tone = 0.5f, toneTarget = 0.5f;

    float heldLeft = 0.0f, heldRight = 0.0f, holdCounter = 0.0f;
    double ringPhase = 0.0;
    float previousLeft = 0.0f, previousRight = 0.0f;
    float dcLeft = 0.0f, dcRight = 0.0f;
    float toneLeft = 0.0f, toneRight = 0.0f;
};

inline float DistortionStage::shapeLinear (float x, float gain) const noexcept
{
    const float y = x * gain;

    switch (mode)
    {
        case dist:   return fxClamp (y, -1.0f, 1.0f);
        case scream: return y >= 0.0f ? fxTanh (y * 1.25f) : fxTanh (y * 0.8f);
        // Tube: for small y the two factors nearly cancel, giving a slope of 0.9975.
        default:     return 1.05f * fxTanh (0.95f * y);
    }
}

inline void DistortionStage::process (float& left, float& right, FxSample&) noexcept
{
    const float gain = 1.0f + 14.0f * drive;
    float sl, sr;

    if (mode <= tube)
    {
        // The louder shapers are pulled back as the drive rises.
        const float scale = 1.0f / (1.0f + 0.08f * (gain - 1.0f));
        sl = shapeLinear (left, gain) * scale;
        sr = shapeLinear (right, gain) * scale;
    }
    else if (mode == sine)
    {
        // The same sines as the settled form's.
        const float k = 1.0f + 5.2f * drive;
        sl = fxsinedetail::sine (fxsinedetail::fold (fxClamp (left * k, -6.28f, 6.28f)));
        sr = fxsinedetail::sine (fxsinedetail::fold (fxClamp (right * k, -6.28f, 6.28f)));
    }
    else if (mode == sampleHold)
    {
        holdCounter += 1.0f;
        if (holdCounter >= holdPeriod)
        {
            holdCounter -= holdPeriod;
            heldLeft = std::round (left * 16.0f) / 16.0f;
            heldRight = std::round (right * 16.0f) / 16.0f;
        }
        sl = heldLeft;
        sr = heldRight;
    }
    else
    {
        // Advances before use, as shapeChunk does, so both forms give a sample the same carrier
        // phase.
        ringPhase += ringIncrement;
        if (ringPhase >= 1.0)
            ringPhase -= 1.0;
        const float carrier = 1.15f * fxsinedetail::sine (fxsinedetail::fold (fxconst::twoPiF * static_cast<float> (ringPhase)));
        sl = left * carrier;
        sr = right * carrier;
    }

    const float yl = dcCoefficient * dcLeft + (sl - previousLeft);
    const float yr = dcCoefficient * dcRight + (sr - previousRight);
    previousLeft = sl;
    previousRight = sr;
    dcLeft = yl;
    dcRight = yr;

    toneLeft += (yl - toneLeft) * tone;
    toneRight += (yr - toneRight) * tone;

    // left has to stay dry up to here: at an amount of 0.25 the output is three quarters input and
    // one quarter toneLeft.
    left = left * (1.0f - amount) + toneLeft * amount;
    right = right * (1.0f - amount) + toneRight * amount;
}
