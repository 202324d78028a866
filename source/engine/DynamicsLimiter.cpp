/*
 * Holds a stereo signal to a ceiling with a fast peak envelope, and caps single samples whose peak
 * the envelope has not caught up with. beginBlock sets the ceiling target; processSettled takes
 * mix and ceiling as constants for the slice, so they must be at rest. Its scratch arrays change
 * meaning from loop to loop: gains holds the envelope first and the gain afterwards.
 */
#include "engine/DynamicsLimiter.h"

#include <algorithm>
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
    // Value and target are set together, so no glide is left over; the unset design makes the next
    // beginBlock work out the target again.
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
        // A ceiling of -6 dB gives about 0.501.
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

void DynamicsLimiter::processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept
{
    // process split into the envelope (the one serial step) and vector loops
    // around it, the same arithmetic in the same order. Each select's result
    // goes to memory before anything uses it, which keeps the loops free of branches.
    constexpr int chunk = 64;
    float peaks[chunk], gains[chunk], capped[chunk];

    const float up = attack, down = release, g0 = mix;
    const float c = std::max (ceiling, 0.15f);
    float e = envelope;

    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        float* const x = left + start;
        float* const y = right + start;
        float* const reading = lanes.reading + start;

        for (int k = 0; k < m; ++k)
            peaks[k] = std::max (std::abs (x[k]), std::abs (y[k]));

        // Comes before the early exit so that the envelope keeps falling through quiet chunks.
        for (int k = 0; k < m; ++k)
        {
            const float peak = peaks[k];
            e += (peak > e ? up : down) * (peak - e);
            gains[k] = e;
        }

        // Below the ceiling all through, every gain is 1 and the samples stay as they are.
        if (fxPeakOf (gains, m) <= c && fxPeakOf (peaks, m) <= c)
            continue;

        // An envelope of 0 makes this infinite, but the select in the next loop then takes 1.
        for (int k = 0; k < m; ++k)
            capped[k] = c / gains[k];

        for (int k = 0; k < m; ++k)
        {
            const float env = gains[k];
            const float over = capped[k];
            gains[k] = env > c ? over : 1.0f;
        }

        for (int k = 0; k < m; ++k)
        {
            const float g = gains[k];
            // Works out to c / peak. A peak of 0 gives no usable number, but the test below then
            // fails and keeps g.
            capped[k] = g * c / (g * peaks[k]);
        }

        int anyReduced = 0;

        for (int k = 0; k < m; ++k)
        {
            const float g = gains[k];
            // With c at 0.5, a peak of 1 and an envelope still at 0.4, g is 1 and the cap brings
            // the gain to 0.5.
            const float h = g * peaks[k] > c ? capped[k] : g;
            const float gain = 1.0f + (h - 1.0f) * g0;
            x[k] *= gain;
            y[k] *= gain;
            gains[k] = gain;
            anyReduced |= gain < 0.999f ? 1 : 0;
        }

        // Adds to the reduction already in the lane: a gain of 0.5 puts about 6 dB on top.
        if (active && anyReduced != 0)
            for (int k = 0; k < m; ++k)
                if (gains[k] < 0.999f)
                    reading[k] -= 20.0f * std::log10 (std::max (gains[k], 0.0001f));
    }

    envelope = e;
}
