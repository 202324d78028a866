#include "engine/DynamicsCompressor.h"

#include <algorithm>
#include <cmath>

void DynamicsCompressor::prepare (double rate) noexcept
{
    sampleRate = rate;
    c15 = fxTimeCoefficient (0.015, rate);
    designedAttackMs = designedReleaseMs = fxUnset;
}

void DynamicsCompressor::reset() noexcept
{
    mix = 0.0f;
    envelope = 0.0f;
}

void DynamicsCompressor::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    mixTarget = (active && p.compOn != 0) ? 1.0f : 0.0f;
}

void DynamicsCompressor::beginBlock (const TrackFxParams& p, const FxBlock&) noexcept
{
    const auto coefficientForMs = [this] (float ms)
    {
        return static_cast<float> (1.0 - std::exp (-1.0 / std::max (1.0, sampleRate * ms / 1000.0)));
    };

    const float attackMs = fxClamp (p.compAttackMs, 1.0f, 80.0f);
    const float releaseMs = fxClamp (p.compReleaseMs, 30.0f, 500.0f);

    if (attackMs != designedAttackMs)
    {
        designedAttackMs = attackMs;
        attack = coefficientForMs (attackMs);
    }

    if (releaseMs != designedReleaseMs)
    {
        designedReleaseMs = releaseMs;
        release = coefficientForMs (releaseMs);
    }

    thresholdTarget = fxClamp (p.compThresholdDb, -40.0f, 0.0f);
    ratioTarget = fxClamp (p.compRatio, 1.2f, 16.0f);
    makeupTarget = fxClamp (p.compMakeupDb, 0.0f, 18.0f);
}

bool DynamicsCompressor::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { mix, threshold, ratio, makeup, envelope })
        fxNoteFinite (check, v);
    return check == 0.0f;
}

void DynamicsCompressor::processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept
{
    constexpr int chunk = 64;
    constexpr float dbPerOctave = 6.0205999132796239f;   // 20 log10 (2)
    constexpr float octavesPerDb = 0.16609640474436813f; // log2 (10) / 20

    // Locals, not members: the stores to the samples could otherwise alias them.
    const float slope = 1.0f - 1.0f / ratio;
    const float g = mix, top = threshold, boost = makeup, up = attack, down = release;
    // The gain of a sample below the threshold, as process works it out.
    const float belowGain = 1.0f + (std::exp (makeup * (fxconst::ln10 / 20.0f)) - 1.0f) * mix;
    float envelopes[chunk], overs[chunk], gains[chunk];
    float e = envelope;

    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        float* const l = left + start;
        float* const r = right + start;
        float* const reading = lanes.reading + start;

        for (int i = 0; i < m; ++i)
            envelopes[i] = std::max (std::abs (l[i]), std::abs (r[i]));

        // The envelope, the one serial step, over the peaks in place.
        for (int i = 0; i < m; ++i)
        {
            const float peak = envelopes[i];
            e += (peak > e ? up : down) * (peak - e);
            envelopes[i] = std::max (e, 0.00001f);
        }

        // Branch-free, so that the compiler keeps these vector loops: the
        // reduction's max (over, 0) as (over + |over|) / 2 (the same value)
        // and the gain law worked out for every sample, then picked.
        for (int i = 0; i < m; ++i)
        {
            const float over = dbPerOctave * fxLog2 (envelopes[i]) - top;
            const float reduction = slope * (0.5f * (over + std::abs (over)));
            overs[i] = over;
            gains[i] = 1.0f + (fxExp2 ((boost - reduction) * octavesPerDb) - 1.0f) * g;
            reading[i] = reduction * g;
        }

        for (int i = 0; i < m; ++i)
        {
            const float above = gains[i];
            const float gain = overs[i] > 0.0f ? above : belowGain;
            l[i] *= gain;
            r[i] *= gain;
        }
    }

    envelope = e;
}
