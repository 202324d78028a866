#pragma once

// Peak limiter after the compressor: a fast envelope sets the gain, and the
// gain is capped so the current sample never passes the ceiling.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>

class DynamicsLimiter
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;

    void advance() noexcept
    {
        fxSmooth (mix, mixTarget, c15);
        fxSmooth (ceiling, ceilingTarget, c15);
    }

    /** advance would change nothing. */
    bool atRest() const noexcept { return fxAtRest (mix, mixTarget, c15) && fxAtRest (ceiling, ceilingTarget, c15); }

    float level() const noexcept { return mix; }
    bool isRunning (const FxBlock&) const noexcept { return mix > fxconst::mixFloor; }
    void rest() noexcept { envelope *= 0.995f; }
    void restFor (int samples) noexcept { envelope = fxRestedFor (envelope, samples); }
    void decay (float factor) noexcept { envelope *= factor; }
    /** process over a slice with the settings at rest, sample for sample the same. */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    /** Applies the gain; while active, adds its own reduction to sample.reading. */
    void process (float& left, float& right, FxSample& sample) noexcept;

    bool stateIsFinite() const noexcept;

private:
    float c15 = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float designedCeilingDb = fxUnset;
    bool active = true;

    float mix = 0.0f, mixTarget = 0.0f;
    float ceiling = 0.966f, ceilingTarget = 0.966f;
    float envelope = 0.0f;
};

inline void DynamicsLimiter::process (float& left, float& right, FxSample& sample) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));
    envelope += (peak > envelope ? attack : release) * (peak - envelope);

    const float c = std::max (ceiling, 0.15f);
    float g = envelope > c ? c / envelope : 1.0f;

    // The envelope lags a rising edge; never let this sample through above the ceiling.
    if (g * peak > c)
        g = g * c / (g * peak);

    const float gain = 1.0f + (g - 1.0f) * mix;
    left *= gain;
    right *= gain;

    if (active && gain < 0.999f)
        sample.reading -= 20.0f * std::log10 (std::max (gain, 0.0001f));
}
