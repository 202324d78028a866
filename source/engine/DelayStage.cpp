#include "engine/DelayStage.h"
#include "engine/TrackFxChain.h"

#include <cmath>

void DelayStage::prepare (double rate)
{
    sampleRate = rate;
    c15 = fxTimeCoefficient (0.015, rate);
    c45Precise = 1.0 - std::exp (-1.0 / (0.045 * rate));
    feedbackSmoothing = static_cast<float> (1.0 - std::exp (-fxconst::twoPi * 4800.0 / rate));

    const auto size = static_cast<std::size_t> (std::max (1024.0, std::ceil (3.5 * rate)));
    lineLeft.assign (size, 0.0f);
    lineRight.assign (size, 0.0f);

    length = lengthTarget = 0.25 * rate;
    designedPan = fxUnset;
}

void DelayStage::clearLines() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    feedbackLeft = feedbackRight = 0.0f;
}

void DelayStage::reset() noexcept
{
    clearLines();
    writeIndex = 0;
    wasOn = false;
    amount = 0.0f;
}

void DelayStage::setMixTarget (const TrackFxParams& p, bool active) noexcept
{
    amountTarget = (active && p.dlyOn != 0) ? fxClamp (p.dlyAmount, 0.0f, 1.0f) : 0.0f;
}

double DelayStage::delaySeconds (const TrackFxParams& p, double bpm) noexcept
{
    const double time = fxClamp (static_cast<double> (p.dlyTime), 0.0, 1.0);

    if (p.dlySync != 0)
        return 60.0 / fxClamp (bpm, 30.0, 300.0) * delaySyncDivision (delaySyncRow (p.dlyTime)).beats;

    return time * 1.185 + 0.015;
}

void DelayStage::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    const bool on = block.active && p.dlyOn != 0;

    if (on && ! wasOn && amount < fxconst::switchOnClearLevel)
        clearLines();
    wasOn = on;
    inputOn = on;
    pingPongMode = p.dlyPingPong != 0;

    const double n = static_cast<double> (lineLength());
    lengthTarget = fxClamp (delaySeconds (p, block.bpm) * sampleRate, 4.0, n - 4.0);
    feedbackTarget = on ? fxClamp (p.dlyFeedback, 0.0f, 1.0f) * 0.96f : 0.0f;

    const double pan = fxClamp (static_cast<double> (p.dlyPan), -1.0, 1.0);

    if (pan != designedPan)
    {
        designedPan = pan;
        const double theta = (1.0 + pan) * fxconst::pi / 4.0;
        panLeftTarget = static_cast<float> (std::sqrt (2.0) * std::cos (theta));
        panRightTarget = static_cast<float> (std::sqrt (2.0) * std::sin (theta));
        pingPongTarget = static_cast<float> (fxClamp (pan, 0.0, 1.0));
    }
}

bool DelayStage::stateIsFinite() const noexcept
{
    float check = 0.0f;
    for (float v : { amount, feedback, panLeft, panRight, pingPong, feedbackLeft, feedbackRight })
        fxNoteFinite (check, v);
    return check == 0.0f && std::isfinite (length);
}
