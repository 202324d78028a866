#pragma once

// Peak compressor of the track effects chain. Its mix also gates the de-esser
// and the limiter, which only work while the compressor is switched on.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>

class DynamicsCompressor
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;

    void advance() noexcept
    {
        fxSmooth (mix, mixTarget, c15);
        fxSmooth (threshold, thresholdTarget, c15);
        fxSmooth (ratio, ratioTarget, c15);
        fxSmooth (makeup, makeupTarget, c15);
    }

    /** advance would change nothing. */
    bool atRest() const noexcept
    {
        return fxAtRest (mix, mixTarget, c15) && fxAtRest (threshold, thresholdTarget, c15)
            && fxAtRest (ratio, ratioTarget, c15) && fxAtRest (makeup, makeupTarget, c15);
    }

    float level() const noexcept { return mix; }
    bool isRunning (const FxBlock&) const noexcept { return mix > fxconst::mixFloor; }
    void rest() noexcept { envelope *= 0.995f; }
    void restFor (int samples) noexcept { envelope = fxRestedFor (envelope, samples); }
    void decay (float factor) noexcept { envelope *= factor; }
    /**
        process over a slice with the settings at rest: the envelope sample by
        sample, then the gain law in the log2 domain over the whole slice.
        Below the threshold the gain is the one of process exactly; above it
        the two differ by about a millionth (1e-5 dB), as much as the float
        dB law itself rounds.
    */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    /** Applies the gain and leaves this sample's reduction in sample.reading. */
    void process (float& left, float& right, FxSample& sample) noexcept;

    bool stateIsFinite() const noexcept;

private:
    double sampleRate = 44100.0;
    float c15 = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float designedAttackMs = fxUnset, designedReleaseMs = fxUnset;

    float mix = 0.0f, mixTarget = 0.0f;
    float threshold = -18.0f, thresholdTarget = -18.0f;
    float ratio = 3.5f, ratioTarget = 3.5f;
    float makeup = 0.0f, makeupTarget = 0.0f;
    float envelope = 0.0f;
};

inline void DynamicsCompressor::process (float& left, float& right, FxSample& sample) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));
    envelope += (peak > envelope ? attack : release) * (peak - envelope);

    const float over = 20.0f * std::log10 (std::max (envelope, 0.00001f)) - threshold;
    const float reduction = (1.0f - 1.0f / ratio) * std::max (over, 0.0f);
    const float gain = 1.0f + (std::exp ((makeup - reduction) * (fxconst::ln10 / 20.0f)) - 1.0f) * mix;

    left *= gain;
    right *= gain;
    sample.reading = reduction * mix;
}
