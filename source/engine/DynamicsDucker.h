#pragma once

// Envelope of the dry level after the dynamics stages; the delay and the
// reverb lower their wet signals by it.

#include "engine/BufferSilence.h"
#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"

#include <algorithm>

class DynamicsDucker
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { envelope = 0.0f; }

    void setMixTarget (const TrackFxParams&, bool) noexcept {}
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;

    void advance() noexcept {}
    bool isRunning (const FxBlock&) const noexcept { return true; }
    void rest() noexcept {}

    /** The level follower alone, for a block in which nothing reads the duck factors (right may be null). */
    void follow (const float* left, const float* right, int n) noexcept
    {
        float e = envelope;

        // At rest on silence it stays at rest (a -0 takes the loop, which leaves it at rest too).
        if (e == 0.0f && isExactSilence (left, n) && (right == nullptr || isExactSilence (right, n)))
            return;

        for (int k = 0; k < n; ++k)
        {
            const float peak = right != nullptr ? std::max (std::abs (left[k]), std::abs (right[k])) : std::abs (left[k]);
            e += (peak > e ? attack : release) * (peak - e);
        }

        envelope = e;
    }

    /** follow on exact silence would leave it as it is. */
    bool restsOnSilence() const noexcept { return envelope == 0.0f; }

    /** Follows the level and leaves both duck factors in the sample. */
    void process (float& left, float& right, FxSample& sample) noexcept
    {
        const float peak = std::max (std::abs (left), std::abs (right));
        envelope += (peak > envelope ? attack : release) * (peak - envelope);

        const float f = envelope * (42.0f * envelope + 28.0f);
        sample.delayDuck = delayDepth > 0.0f ? 1.0f / (1.0f + f * delayDepth) : 1.0f;
        sample.reverbDuck = reverbDepth > 0.0f ? 1.0f / (1.0f + f * reverbDepth) : 1.0f;
    }

    /** process over a slice: the level follower, then every sample's duck factors from it. */
    void processSettled (const float* left, const float* right, int n, FxLanes& lanes) noexcept
    {
        float* const level = lanes.delayDuck;

        // The peaks in a vector loop, then the follower (the one serial step) over them in place.
        for (int k = 0; k < n; ++k)
            level[k] = std::max (std::abs (left[k]), std::abs (right[k]));

        float e = envelope;

        for (int k = 0; k < n; ++k)
        {
            const float peak = level[k];
            e += (peak > e ? attack : release) * (peak - e);
            level[k] = e;
        }

        envelope = e;
        const float dd = delayDepth;
        const float rd = reverbDepth;

        for (int k = 0; k < n; ++k)
        {
            const float v = lanes.delayDuck[k];
            const float f = v * (42.0f * v + 28.0f);
            lanes.delayDuck[k] = dd > 0.0f ? 1.0f / (1.0f + f * dd) : 1.0f;
            lanes.reverbDuck[k] = rd > 0.0f ? 1.0f / (1.0f + f * rd) : 1.0f;
        }
    }

    bool stateIsFinite() const noexcept { return std::isfinite (envelope); }

private:
    float attack = 0.0f, release = 0.0f;
    float delayDepth = 0.0f, reverbDepth = 0.0f;
    float envelope = 0.0f;
};
