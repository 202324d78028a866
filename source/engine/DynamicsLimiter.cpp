#include "engine/DynamicsLimiter.h"

#include <cmath>

void DynamicsLimiter::prepare (double rate) noexcept
{
    c15 = fxTimeCoefficient (0.015, rate);
    attack = fxTimeCoefficient (0.0002, rate);
    release = fxTimeCoefficient (0.055, rate);
    designedCeilingDb = fxUnset;
}

void DynamicsLimiter::reset() noexcept
{
    mix = 0.0f;
    ceiling = ceilingTarget = 0.966f;
    designedCeilingDb = fxUnset;
    envelope = 0.0f;
}

void DynamicsLimiter::setMixTarget (const TrackFxParams& p, bool isActive) noexcept
{
    mixTarget = (isActive && p.compOn != 0 && p.limOn != 0) ? 1.0f : 0.0f;
}

void DynamicsLimiter::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    active = block.active;
    const float ceilingDb = fxClamp (p.limCeilingDb, -12.0f, 0.0f);

    if (ceilingDb != designedCeilingDb)
    {
        designedCeilingDb = ceilingDb;
        ceilingTarget = static_cast<float> (std::pow (10.0, ceilingDb / 20.0));
    }
}

bool DynamicsLimiter::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { mix, ceiling, envelope })
        fxNoteFinite (check, v);
    return check == 0.0f;
}
