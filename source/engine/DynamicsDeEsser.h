#pragma once

// Split-band de-esser: a 2600 Hz one-pole split, the upper band pressed down
// by an envelope that compares it with the lower band.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>

class DynamicsDeEsser
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    void beginBlock (const TrackFxParams&, const FxBlock&) noexcept {}

    void advance() noexcept { fxSmooth (amount, amountTarget, c15); }
    bool atRest() const noexcept { return fxAtRest (amount, amountTarget, c15); }

    float level() const noexcept { return amount; }
    float target() const noexcept { return amountTarget; }
    bool isRunning (const FxBlock&) const noexcept { return amount > fxconst::deEssFloor; }
    void rest() noexcept { envelope *= 0.995f; }
    void restFor (int samples) noexcept { envelope = fxRestedFor (envelope, samples); }
    void decay (float factor) noexcept { envelope *= factor; }
    /** process over a slice with the settings at rest, sample for sample the same. */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    void process (float& left, float& right, FxSample& sample) noexcept;

    bool stateIsFinite() const noexcept;

private:
    float c15 = 0.0f;
    float split = 0.0f;
    float attack = 0.0f, release = 0.0f;

    float amount = 0.0f, amountTarget = 0.0f;
    float lowLeft = 0.0f, lowRight = 0.0f;
    float envelope = 0.0f;
};

inline void DynamicsDeEsser::process (float& left, float& right, FxSample&) noexcept
{
    lowLeft += (left - lowLeft) * split;
    lowRight += (right - lowRight) * split;
    const float highLeft = left - lowLeft;
    const float highRight = right - lowRight;

    const float h = std::max (std::abs (highLeft), std::abs (highRight));
    const float l = std::max (std::abs (lowLeft), std::abs (lowRight));
    envelope += (h > envelope ? attack : release) * (h - envelope);

    // How much the upper band dominates, and how far it rises above the floor.
    const float q = (envelope / std::max (envelope + l, 0.012f) - 0.18f) * 3.5f;
    const float excess = envelope - (1.0f - 0.85f * amount) * 0.018f;

    float g = 1.0f / (1.0f + (145.0f * amount + 28.0f) * (1.0f + fxClamp (q, 0.0f, 1.8f)) * std::max (excess, 0.0f));
    g = fxClamp (g, 1.0f - 0.86f * amount, 1.0f);

    left = g * highLeft + lowLeft;
    right = g * highRight + lowRight;
}
