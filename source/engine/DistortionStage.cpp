#include "engine/DistortionStage.h"

#include <cmath>

void DistortionStage::prepare (double rate) noexcept
{
    sampleRate = rate;
    c15 = fxTimeCoefficient (0.015, rate);
    dcCoefficient = static_cast<float> (std::exp (-fxconst::twoPi * 20.0 / rate));
    designedDrive = designedTone = fxUnset;
}

void DistortionStage::reset() noexcept
{
    amount = 0.0f;
    heldLeft = heldRight = holdCounter = 0.0f;
    ringPhase = 0.0;
    previousLeft = previousRight = 0.0f;
    dcLeft = dcRight = 0.0f;
    toneLeft = toneRight = 0.0f;
}

void DistortionStage::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.distOn != 0) ? fxClamp (p.distAmount, 0.0f, 1.0f) : 0.0f;
}

void DistortionStage::beginBlock (const TrackFxParams& p, const FxBlock&) noexcept
{
    mode = p.distMode > ring ? ring : (p.distMode < dist ? dist : p.distMode);

    const float newDrive = fxClamp (p.distDrive, 0.0f, 1.0f);
    driveTarget = newDrive;

    if (newDrive != designedDrive)
    {
        designedDrive = newDrive;
        const double d = newDrive;
        ringIncrement = 55.0 * std::pow (24.0, d) / sampleRate;
        holdPeriod = static_cast<float> (1.0 + 26.0 * d * sampleRate / 44100.0);
    }

    const float newTone = fxClamp (p.distTone, 0.0f, 1.0f);

    if (newTone != designedTone)
    {
        designedTone = newTone;
        const double cutoff = fxClamp (700.0 * std::pow (20.0, static_cast<double> (newTone)), 500.0, 0.43 * sampleRate);
        toneTarget = static_cast<float> (1.0 - std::exp (-fxconst::twoPi * cutoff / sampleRate));
    }
}

bool DistortionStage::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { amount, drive, tone, heldLeft, heldRight, holdCounter, previousLeft, previousRight,
                     dcLeft, dcRight, toneLeft, toneRight })
        fxNoteFinite (check, v);
    return check == 0.0f && std::isfinite (ringPhase);
}
