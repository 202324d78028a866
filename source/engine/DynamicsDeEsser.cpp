#include "engine/DynamicsDeEsser.h"

#include <cmath>

void DynamicsDeEsser::prepare (double rate) noexcept
{
    c15 = fxTimeCoefficient (0.015, rate);
    split = static_cast<float> (1.0 - std::exp (-fxconst::twoPi * 2600.0 / rate));
    attack = fxTimeCoefficient (0.001, rate);
    release = fxTimeCoefficient (0.032, rate);
}

void DynamicsDeEsser::reset() noexcept
{
    amount = 0.0f;
    lowLeft = lowRight = 0.0f;
    envelope = 0.0f;
}

void DynamicsDeEsser::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.compOn != 0) ? fxClamp (p.deEss, 0.0f, 1.0f) : 0.0f;
}

bool DynamicsDeEsser::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { amount, lowLeft, lowRight, envelope })
        fxNoteFinite (check, v);
    return check == 0.0f;
}
