/*
 * Shapes a stereo signal with one of six wave shapers, then blocks DC, low-passes the result and
 * crossfades it with the dry input. beginBlock turns the parameters into a mode, targets and the
 * ring, hold and tone settings; the header's advance glides amount, drive and tone toward those
 * targets. processSettled works through a slice in short chunks and reads the glided values as
 * constants, so it needs them at rest. It shares the held samples, ring phase and filter memories
 * with the per-sample process, so either form can continue where the other stopped.
 */
#include "engine/DistortionStage.h"

#include <algorithm>
#include <cmath>

void DistortionStage::prepare (double rate) noexcept
{
    sampleRate = rate;
    c15 = fxTimeCoefficient (0.015, rate);
    dcCoefficient = static_cast<float> (std::exp (-fxconst::twoPi * 20.0 / rate));
    // The ring increment, hold period and tone coefficient all contain the rate, so the next
    // beginBlock has to work them out again.
    designedDrive = designedTone = fxUnset;
}

// Clears the fade and the signal memories but keeps drive, tone, the targets and the designs, so
// the stage fades in again from dry.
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
    // Out-of-range modes go to the nearest end: 7 becomes ring and -1 becomes dist.
    mode = p.distMode > ring ? ring : (p.distMode < dist ? dist : p.distMode);

    const float newDrive = fxClamp (p.distDrive, 0.0f, 1.0f);
    driveTarget = newDrive;

    if (newDrive != designedDrive)
    {
        designedDrive = newDrive;
        const double d = newDrive;
        // In turns per sample: 55 Hz at drive 0, 1320 Hz at drive 1.
        ringIncrement = 55.0 * std::pow (24.0, d) / sampleRate;
        // In samples, fractions allowed: drive 0.5 at 44100 Hz gives 14. The count grows with the
        // rate so that a hold lasts about as long in time.
        holdPeriod = static_cast<float> (1.0 + 26.0 * d * sampleRate / 44100.0);
    }

    const float newTone = fxClamp (p.distTone, 0.0f, 1.0f);

    if (newTone != designedTone)
    {
        designedTone = newTone;
        // Tone 0.5 gives about 3130 Hz. The upper bound matters at low rates, where it keeps the
        // cutoff below half the rate.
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

namespace
{
    /** fxClamp (a NaN reading as the lower bound) in a form the compiler vectorises. */
    inline float clampBySelects (float v, float lo, float hi) noexcept
    {
        // The argument order matters: std::max returns its first argument when the comparison with
        // a NaN fails, so swapping the two would let the NaN through.
        return std::min (std::max (lo, v), hi);
    }
}

void DistortionStage::shapeChunk (const float* left, const float* right, float* sl, float* sr, int m) noexcept
{
    const float gain = 1.0f + 14.0f * drive;
    const float scale = 1.0f / (1.0f + 0.08f * (gain - 1.0f));

    if (mode == dist)
    {
        for (int i = 0; i < m; ++i)
        {
            sl[i] = clampBySelects (left[i] * gain, -1.0f, 1.0f);
            sr[i] = clampBySelects (right[i] * gain, -1.0f, 1.0f);
        }

        // Apart, or the compiler folds the scale into the clamp's bounds and no longer vectorises.
        for (int i = 0; i < m; ++i)
        {
            sl[i] *= scale;
            sr[i] *= scale;
        }
    }
    else if (mode == scream || mode == tube)
    {
        float x[2 * settledChunkSamples] = {}, t[2 * settledChunkSamples];

        for (int i = 0; i < m; ++i)
        {
            const float yl = left[i] * gain, yr = right[i] * gain;
            // Scream drives positive halves harder than negative ones; the DC blocker later
            // removes the offset this causes. The right channel follows the left at index m, so
            // one tanh call covers both.
            x[i] = mode == tube ? 0.95f * yl : yl * (yl >= 0.0f ? 1.25f : 0.8f);
            x[m + i] = mode == tube ? 0.95f * yr : yr * (yr >= 0.0f ? 1.25f : 0.8f);
        }

        fxTanhBlock (x, t, 2 * m);
        const float lift = mode == tube ? 1.05f : 1.0f;

        for (int i = 0; i < m; ++i)
        {
            sl[i] = (mode == tube ? lift * t[i] : t[i]) * scale;
            sr[i] = (mode == tube ? lift * t[m + i] : t[m + i]) * scale;
        }
    }
    else if (mode == sine)
    {
        const float k = 1.0f + 5.2f * drive;
        float x[2 * settledChunkSamples], y[2 * settledChunkSamples];

        for (int i = 0; i < m; ++i)
        {
            // The limit is just under one full turn, so louder input sticks near sin (6.28),
            // almost zero, instead of folding further.
            x[i] = clampBySelects (left[i] * k, -6.28f, 6.28f);
            x[m + i] = clampBySelects (right[i] * k, -6.28f, 6.28f);
        }

        fxSinSpan (x, y, 2 * m);
        std::copy (y, y + m, sl);
        std::copy (y + m, y + 2 * m, sr);
    }
    else if (mode == sampleHold)
    {
        for (int i = 0; i < m; ++i)
        {
            holdCounter += 1.0f;
            if (holdCounter >= holdPeriod)
            {
                // Keeping the remainder lets fractional periods average out: with a period of 2.5,
                // starting from 0, new values come after 3 samples, then 2, then 3.
                holdCounter -= holdPeriod;
                heldLeft = std::round (left[i] * 16.0f) / 16.0f;
                heldRight = std::round (right[i] * 16.0f) / 16.0f;
            }
            sl[i] = heldLeft;
            sr[i] = heldRight;
        }
    }
    else
    {
        float angle[settledChunkSamples], carrier[settledChunkSamples];
        double phase = ringPhase;

        for (int i = 0; i < m; ++i)
        {
            phase += ringIncrement;
            if (phase >= 1.0)
                phase -= 1.0;
            angle[i] = fxconst::twoPiF * static_cast<float> (phase);
        }

        ringPhase = phase;
        fxSinSpan (angle, carrier, m);

        for (int i = 0; i < m; ++i)
        {
            const float c = 1.15f * carrier[i];
            sl[i] = left[i] * c;
            sr[i] = right[i] * c;
        }
    }
}

void DistortionStage::processSettled (float* left, float* right, int n, FxLanes&) noexcept
{
    const float mix = amount, keep = 1.0f - amount, lowPass = tone, dc = dcCoefficient;

    for (int start = 0; start < n; start += settledChunkSamples)
    {
        const int m = std::min (settledChunkSamples, n - start);
        float* const l = left + start;
        float* const r = right + start;
        float sl[settledChunkSamples], sr[settledChunkSamples];
        shapeChunk (l, r, sl, sr, m);

        // The DC blocker and the tone low-pass run sample by sample.
        float pl = previousLeft, pr = previousRight, dl = dcLeft, dr = dcRight, tl = toneLeft, tr = toneRight;

        for (int i = 0; i < m; ++i)
        {
            // A constant input makes the difference zero, so the output dies away by the factor dc
            // per sample.
            dl = dc * dl + (sl[i] - pl);
            dr = dc * dr + (sr[i] - pr);
            pl = sl[i];
            pr = sr[i];
            tl += (dl - tl) * lowPass;
            tr += (dr - tr) * lowPass;
            sl[i] = tl;
            sr[i] = tr;
        }

        previousLeft = pl;
        previousRight = pr;
        dcLeft = dl;
        dcRight = dr;
        toneLeft = tl;
        toneRight = tr;

        for (int i = 0; i < m; ++i)
        {
            l[i] = l[i] * keep + sl[i] * mix;
            r[i] = r[i] * keep + sr[i] * mix;
        }
    }
}
