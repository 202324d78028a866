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
