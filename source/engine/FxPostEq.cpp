/*
 * Turns track parameters into clamped equaliser inputs, keeps the biquad coefficients in step with
 * them and filters stereo slices, blending the result with the dry signal. inputsFor feeds
 * isNeeded, which decides the mix target, and beginBlock, which compares the inputs with last,
 * redesigns what moved and sets the flags that runSections obeys. The coefficients depend on the
 * sample rate, but prepare leaves last alone, so after a rate change reset must come before the
 * next beginBlock for all sections to be designed anew.
 */
#include "engine/FxPostEq.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // A design input of -1 Hz or 999 dB never matches, so the first block designs every section.
    constexpr float unsetFrequency = -1.0f;
    constexpr float unsetGain = 999.0f;

    // before is the input of the last redesign, not of the last block, so slow drift adds up: a
    // high-pass going 100, 100.3, 100.6 Hz is redesigned at the third value, where the distance of
    // 0.6 passes 0.5.
    bool moved (float now, float before, float threshold) noexcept
    {
        return std::abs (now - before) > threshold;
    }
}

EqualiserSettings FxPostEq::inputsFor (const TrackFxParams& p) noexcept
{
    // Off puts the gains and both pass filters at neutral, while the other frequencies and the Q
    // keep following the parameters. fxClamp turns a NaN into the lower bound, so inputs made here
    // hold none.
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
    // The fade restarts from fully dry; mixTarget stays, so later advance calls move towards it.
    mix = 0.0f;
    overflowed = false;

    last.highPassHz = last.lowShelfHz = last.peakHz = last.peakQ = last.highShelfHz = last.lowPassHz = unsetFrequency;
    last.lowShelfDb = last.peakDb = last.highShelfDb = unsetGain;

    for (StereoSection* s : { &highPass[0], &highPass[1], &lowShelf, &peak, &highShelf, &lowPass[0], &lowPass[1] })
        s->reset();
}

void FxPostEq::beginBlock (const EqualiserSettings& s) noexcept
{
    overflowed = false;

    if (moved (s.highPassHz, last.highPassHz, 0.5f))
    {
        last.highPassHz = s.highPassHz;
        BiquadCoefficients c;
        designEqualiserHighPass (c, s.highPassHz, sampleRate);
        // Both sections of the cascade share one design. Their memories are kept, so the filter
        // carries on through the change.
        highPass[0].design (c);
        highPass[1].design (c);
    }

    if (moved (s.lowShelfDb, last.lowShelfDb, 0.01f) || moved (s.lowShelfHz, last.lowShelfHz, 0.5f))
    {
        last.lowShelfDb = s.lowShelfDb;
        last.lowShelfHz = s.lowShelfHz;
        BiquadCoefficients c;
        designEqualiserLowShelf (c, s.lowShelfHz, s.lowShelfDb, sampleRate);
        lowShelf.design (c);
    }

    if (moved (s.peakDb, last.peakDb, 0.01f) || moved (s.peakHz, last.peakHz, 0.5f) || moved (s.peakQ, last.peakQ, 0.01f))
    {
        last.peakDb = s.peakDb;
        last.peakHz = s.peakHz;
        last.peakQ = s.peakQ;
        BiquadCoefficients c;
        designPeak (c, s.peakHz, s.peakQ, s.peakDb, sampleRate);
        peak.design (c);
    }

    if (moved (s.highShelfDb, last.highShelfDb, 0.01f) || moved (s.highShelfHz, last.highShelfHz, 0.5f))
    {
        last.highShelfDb = s.highShelfDb;
        last.highShelfHz = s.highShelfHz;
        BiquadCoefficients c;
        designEqualiserHighShelf (c, s.highShelfHz, s.highShelfDb, sampleRate);
        highShelf.design (c);
    }

    if (moved (s.lowPassHz, last.lowPassHz, 1.0f))
    {
        last.lowPassHz = s.lowPassHz;
        BiquadCoefficients c;
        designEqualiserLowPass (c, s.lowPassHz, sampleRate);
        lowPass[0].design (c);
        lowPass[1].design (c);
    }

    // Taken from last, not s, so the flags match the coefficients in place: a shelf gain going
    // from 0 to 0.005 dB is not redesigned and still counts as 0.
    used = equaliserSectionsInUse (last);
}

void FxPostEq::StereoSection::design (const BiquadCoefficients& c) noexcept
{
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
    a1 = c.a1;
    a2 = c.a2;
}

void FxPostEq::processSettled (float* left, float* right, int n) noexcept
{
    double pairs[2 * chunkSamples];
    const float wetGain = mix, dryGain = 1.0f - mix;

    for (int start = 0; start < n; start += chunkSamples)
    {
        const int m = std::min (chunkSamples, n - start);
        float* const l = left + start;
        float* const r = right + start;

        int big = 0;

        for (int k = 0; k < m; ++k)
        {
            pairs[2 * k] = l[k];
            pairs[2 * k + 1] = r[k];
            // Asking for "within the limit" makes a NaN count as big, since its comparisons are
            // false.
            big |= (std::abs (l[k]) <= overflowLevel) & (std::abs (r[k]) <= overflowLevel) ? 0 : 1;
        }

        overflowed = overflowed || big != 0;

        runSections (pairs, m);

        for (int k = 0; k < m; ++k)
        {
            // The sections worked on the copy in pairs, so l[k] is still the dry input here.
            l[k] = static_cast<float> (pairs[2 * k]) * wetGain + l[k] * dryGain;
            r[k] = static_cast<float> (pairs[2 * k + 1]) * wetGain + r[k] * dryGain;
        }
    }
}

bool FxPostEq::stateIsFinite() const noexcept
{
    // 0 for finite values and NaN otherwise, as fxNoteFinite gathers them.
    double check = mix * 0.0;

    for (const StereoSection* s : { &highPass[0], &highPass[1], &lowShelf, &peak, &highShelf, &lowPass[0], &lowPass[1] })
        for (double v : { s->s1[0], s->s1[1], s->s2[0], s->s2[1] })
            check += v * 0.0;

    return check == 0.0 && ! overflowed;
}
