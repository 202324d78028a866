#include "engine/ModulationStage.h"

#include <cmath>

void ModulationStage::prepare (double rate)
{
    sampleRate = rate;
    samplesPerMs = static_cast<float> (rate / 1000.0);
    c15 = fxTimeCoefficient (0.015, rate);
    phaserMaxHz = static_cast<float> (0.36 * rate);
    piOverRate = static_cast<float> (fxconst::pi / rate);

    const auto length = static_cast<std::size_t> (std::max (256.0, std::ceil (0.06 * rate)));
    lineLeft.assign (length, 0.0f);
    lineRight.assign (length, 0.0f);
}

void ModulationStage::clearLines() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    lastLeft = lastRight = 0.0f;
    std::fill (std::begin (allPassLeft), std::end (allPassLeft), 0.0f);
    std::fill (std::begin (allPassRight), std::end (allPassRight), 0.0f);
}

void ModulationStage::reset() noexcept
{
    clearLines();
    writeIndex = 0;
    lfoPhase = 0.0;
    wasOn = false;
    amount = 0.0f;
}

void ModulationStage::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.modOn != 0) ? fxClamp (p.modAmount, 0.0f, 1.0f) : 0.0f;
}

void ModulationStage::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    const bool on = block.active && p.modOn != 0;

    if (on && ! wasOn && amount < fxconst::switchOnClearLevel)
        clearLines();
    wasOn = on;

    mode = p.modMode > phaser ? phaser : (p.modMode < chorus ? chorus : p.modMode);
    lfoIncrement = fxClamp (static_cast<double> (p.modRateHz), 0.05, 16.5) / sampleRate;
    rightOffset = fxClamp (static_cast<double> (p.modSpread), 0.0, 1.0) * 0.5;
    depthTarget = fxClamp (p.modDepth, 0.0f, 1.0f);
    feedbackTarget = fxClamp (p.modFeedback, -1.0f, 1.0f);
}

bool ModulationStage::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { amount, depth, feedback, lastLeft, lastRight })
        fxNoteFinite (check, v);
    for (int i = 0; i < phaserStages; ++i)
    {
        fxNoteFinite (check, allPassLeft[i]);
        fxNoteFinite (check, allPassRight[i]);
    }
    return check == 0.0f && std::isfinite (lfoPhase);
}
