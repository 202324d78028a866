#include "engine/FxPostEq.h"

#include <cmath>

namespace
{
    // A design input of -1 Hz or 999 dB never matches, so the first block designs every section.
    constexpr float unsetFrequency = -1.0f;
    constexpr float unsetGain = 999.0f;

    bool moved (float now, float before, float threshold) noexcept
    {
        return std::abs (now - before) > threshold;
    }
}

EqualiserSettings FxPostEq::inputsFor (const TrackFxParams& p) noexcept
{
    const bool on = p.postEqOn != 0;

    EqualiserSettings s;
    s.highPassHz = on ? fxClamp (p.postEqHp, 20.0f, 400.0f) : 20.0f;
    s.lowShelfHz = fxClamp (p.postEqLowHz, 50.0f, 600.0f);
    s.lowShelfDb = on ? fxClamp (p.postEqLow, -24.0f, 18.0f) : 0.0f;
    s.peakDb = on ? fxClamp (p.postEqMid, -24.0f, 18.0f) : 0.0f;
    s.peakHz = fxClamp (p.postEqMidHz, 200.0f, 5000.0f);
    s.peakQ = fxClamp (p.postEqMidQ, 0.5f, 6.0f);
    s.highShelfHz = fxClamp (p.postEqHighHz, 1200.0f, 12000.0f);
    s.highShelfDb = on ? fxClamp (p.postEqHigh, -24.0f, 18.0f) : 0.0f;
    s.lowPassHz = on ? fxClamp (p.postEqLp, 1500.0f, 20000.0f) : 20000.0f;
    return s;
}

bool FxPostEq::isNeeded (const EqualiserSettings& s) noexcept
{
    return equaliserSectionsInUse (s).any();
}

void FxPostEq::prepare (double rate) noexcept
{
    sampleRate = rate;
    c15 = fxTimeCoefficient (0.015, rate);
}

void FxPostEq::reset() noexcept
{
    mix = 0.0f;

    last.highPassHz = last.lowShelfHz = last.peakHz = last.peakQ = last.highShelfHz = last.lowPassHz = unsetFrequency;
    last.lowShelfDb = last.peakDb = last.highShelfDb = unsetGain;

    for (Channel& c : channels)
        for (BiquadSection* s : { &c.highPass[0], &c.highPass[1], &c.lowShelf, &c.peak, &c.highShelf, &c.lowPass[0], &c.lowPass[1] })
            s->reset();
}

void FxPostEq::beginBlock (const EqualiserSettings& s) noexcept
{
    if (moved (s.highPassHz, last.highPassHz, 0.5f))
    {
        last.highPassHz = s.highPassHz;
        BiquadCoefficients c;
        designEqualiserHighPass (c, s.highPassHz, sampleRate);
        for (Channel& ch : channels)
            ch.highPass[0].coefficients = ch.highPass[1].coefficients = c;
    }

    if (moved (s.lowShelfDb, last.lowShelfDb, 0.01f) || moved (s.lowShelfHz, last.lowShelfHz, 0.5f))
    {
        last.lowShelfDb = s.lowShelfDb;
        last.lowShelfHz = s.lowShelfHz;
        BiquadCoefficients c;
        designEqualiserLowShelf (c, s.lowShelfHz, s.lowShelfDb, sampleRate);
        for (Channel& ch : channels)
            ch.lowShelf.coefficients = c;
    }

    if (moved (s.peakDb, last.peakDb, 0.01f) || moved (s.peakHz, last.peakHz, 0.5f) || moved (s.peakQ, last.peakQ, 0.01f))
    {
        last.peakDb = s.peakDb;
        last.peakHz = s.peakHz;
        last.peakQ = s.peakQ;
        BiquadCoefficients c;
        designPeak (c, s.peakHz, s.peakQ, s.peakDb, sampleRate);
        for (Channel& ch : channels)
            ch.peak.coefficients = c;
    }

    if (moved (s.highShelfDb, last.highShelfDb, 0.01f) || moved (s.highShelfHz, last.highShelfHz, 0.5f))
    {
        last.highShelfDb = s.highShelfDb;
        last.highShelfHz = s.highShelfHz;
        BiquadCoefficients c;
        designEqualiserHighShelf (c, s.highShelfHz, s.highShelfDb, sampleRate);
        for (Channel& ch : channels)
            ch.highShelf.coefficients = c;
    }

    if (moved (s.lowPassHz, last.lowPassHz, 1.0f))
    {
        last.lowPassHz = s.lowPassHz;
        BiquadCoefficients c;
        designEqualiserLowPass (c, s.lowPassHz, sampleRate);
        for (Channel& ch : channels)
            ch.lowPass[0].coefficients = ch.lowPass[1].coefficients = c;
    }

    used = equaliserSectionsInUse (last);
}

bool FxPostEq::stateIsFinite() const noexcept
{
    float check = 0.0f;
    fxNoteFinite (check, mix);
    for (const Channel& c : channels)
        for (const BiquadSection* s : { &c.highPass[0], &c.highPass[1], &c.lowShelf, &c.peak, &c.highShelf, &c.lowPass[0], &c.lowPass[1] })
        {
            fxNoteFinite (check, s->s1);
            fxNoteFinite (check, s->s2);
        }
    return check == 0.0f;
}
