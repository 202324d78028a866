#include "engine/DynamicsDeEsser.h"

#include <algorithm>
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

void DynamicsDeEsser::processSettled (float* left, float* right, int n, FxLanes&) noexcept
{
    // process split into its serial steps (the band split and the envelope)
    // and vector loops between them, the same arithmetic in the same order.
    constexpr int chunk = 64;
    float lowL[chunk], lowR[chunk], highs[chunk], lows[chunk];

    const float s = split, up = attack, down = release, a = amount;
    const float floorLevel = (1.0f - 0.85f * a) * 0.018f;
    const float strength = 145.0f * a + 28.0f;
    const float deepest = 1.0f - 0.86f * a;
    float ll = lowLeft, lr = lowRight, e = envelope;

    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        float* const x = left + start;
        float* const y = right + start;

        for (int k = 0; k < m; ++k)
        {
            ll += (x[k] - ll) * s;
            lr += (y[k] - lr) * s;
            lowL[k] = ll;
            lowR[k] = lr;
        }

        for (int k = 0; k < m; ++k)
        {
            highs[k] = std::max (std::abs (x[k] - lowL[k]), std::abs (y[k] - lowR[k]));
            lows[k] = std::max (std::abs (lowL[k]), std::abs (lowR[k]));
        }

        for (int k = 0; k < m; ++k)
        {
            const float h = highs[k];
            e += (h > e ? up : down) * (h - e);
            highs[k] = e;
        }

        // Each clamp's result goes to memory before anything uses it: the
        // compiler would otherwise copy the arithmetic after it into each
        // side of the clamp, and the loop would no longer be a vector loop.
        for (int k = 0; k < m; ++k)
        {
            const float env = highs[k];
            const float q = (env / std::max (env + lows[k], 0.012f) - 0.18f) * 3.5f;
            // min (max ()) is fxClamp for every number, without its branches.
            lows[k] = std::min (std::max (q, 0.0f), 1.8f);
            highs[k] = std::max (env - floorLevel, 0.0f);
        }

        for (int k = 0; k < m; ++k)
            lows[k] = std::min (std::max (1.0f / (1.0f + strength * (1.0f + lows[k]) * highs[k]), deepest), 1.0f);

        for (int k = 0; k < m; ++k)
        {
            const float g = lows[k];
            x[k] = g * (x[k] - lowL[k]) + lowL[k];
            y[k] = g * (y[k] - lowR[k]) + lowR[k];
        }
    }

    lowLeft = ll;
    lowRight = lr;
    envelope = e;
}
