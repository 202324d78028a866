/*
 * Derives the follower's rates from 5 ms and 220 ms and limits each block's duck depths to 0..1.
 */
#include "engine/DynamicsDucker.h"

void DynamicsDucker::prepare (double rate) noexcept
{
    attack = fxTimeCoefficient (0.005, rate);
    release = fxTimeCoefficient (0.22, rate);
}

void DynamicsDucker::beginBlock (const TrackFxParams& p, const FxBlock&) noexcept
{
    delayDepth = fxClamp (p.dlyDuck, 0.0f, 1.0f);
    reverbDepth = fxClamp (p.revDuck, 0.0f, 1.0f);
}
