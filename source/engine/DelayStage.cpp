/*
 * Runs an echo held in two circular lines, one per side. prepare sizes the lines and must come
 * first; beginBlock then turns the settings into targets, towards which advance glides the working
 * values. processSettled takes a slice during which those values stand still and cuts it into
 * chunks for runChunk, or falls back to the per-sample process when the delay is too short. Both
 * paths share the lines, writeIndex and the smoothed feedback, so one can take over from the other
 * between slices.
 */
#include "engine/DelayStage.h"
#include "engine/FxFollowPair.h"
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
    // Switching off only moves the target to 0, so advance fades the echoes out instead of cutting
    // them.
    amountTarget = (active && p.dlyOn != 0) ? fxClamp (p.dlyAmount, 0.0f, 1.0f) : 0.0f;
}

double DelayStage::delaySeconds (const TrackFxParams& p, double bpm) noexcept
{
    const double time = fxClamp (static_cast<double> (p.dlyTime), 0.0, 1.0);

    if (p.dlySync != 0)
        return 60.0 / fxClamp (bpm, 30.0, 300.0) * delaySyncDivision (delaySyncRow (p.dlyTime)).beats;

    // The range is 15 ms to 1.2 s; a time of 0.5 gives 0.6075 s.
    return time * 1.185 + 0.015;
}

void DelayStage::beginBlock (const TrackFxParams& p, const FxBlock& block) noexcept
{
    const bool on = block.active && p.dlyOn != 0;

    // Old echoes are wiped only once the mix is below switchOnClearLevel; switched back on earlier
    // in the fade, the tail carries on without a gap.
    if (on && ! wasOn && amount < fxconst::switchOnClearLevel)
        clearLines();
    wasOn = on;
    inputOn = on;
    pingPongMode = p.dlyPingPong != 0;

    const double n = static_cast<double> (lineLength());
    // Stays 4 samples clear of both ends: a line of 1024 allows 4 to 1020.
    lengthTarget = fxClamp (delaySeconds (p, block.bpm) * sampleRate, 4.0, n - 4.0);
    // The factor 0.96 holds the loop gain below one at full feedback, so the echoes die away.
    feedbackTarget = on ? fxClamp (p.dlyFeedback, 0.0f, 1.0f) * 0.96f : 0.0f;

    const double pan = fxClamp (static_cast<double> (p.dlyPan), -1.0, 1.0);

    if (pan != designedPan)
    {
        designedPan = pan;
        // Equal-power pan scaled to unity at the centre: pan 0 gives 1 on both sides, pan 1 gives
        // 0 left and about 1.414 right.
        const double theta = (1.0 + pan) * fxconst::pi / 4.0;
        panLeftTarget = static_cast<float> (std::sqrt (2.0) * std::cos (theta));
        panRightTarget = static_cast<float> (std::sqrt (2.0) * std::sin (theta));
        // In ping-pong mode this shares the mono input between the lines: pan 0 or less sends it
        // all left, 0.5 half to each, 1 all right.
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

void DelayStage::processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept
{
    const FxTap tap = tapAt (length);
    // A chunk may read all its echoes before it writes the line while every
    // read (the pair at back and back - 1) reaches back past the chunk's start.
    const int chunk = std::min (settledChunkSamples, tap.back - 2);

    // The loop below also needs a positive step: a tap.back of 2 would make the chunk 0 and start
    // would never advance.
    if (chunk < 8)
    {
        fxProcessEach (*this, left, right, n, lanes);
        return;
    }

    float peak = 0.0f;

    for (int start = 0; start < n; start += chunk)
        peak = std::max (peak, runChunk (left + start, right + start, lanes.delayDuck + start, std::min (chunk, n - start), tap));

    // amount is fixed over the slice, so its product with the peak is the peak of the products.
    lanes.wetPeak = std::max (lanes.wetPeak, amount * peak);
}

float DelayStage::runChunk (float* left, float* right, const float* duck, int m, const FxTap& tap) noexcept
{
    // process() pass by pass over the chunk: the same arithmetic in the same
    // order, with the one serial step (the feedback smoothing) on its own.
    float echoLeft[settledChunkSamples], echoRight[settledChunkSamples];
    float backLeft[settledChunkSamples], backRight[settledChunkSamples];
    float toLeft[settledChunkSamples], toRight[settledChunkSamples];
    const int size = lineLength();

    if (m < 1)
        return 0.0f;

    fxReadTapSpan (lineLeft.data(), size, writeIndex, tap.back, tap.fraction, m, [&echoLeft] (int k, float v) { echoLeft[k] = v; });
    fxReadTapSpan (lineRight.data(), size, writeIndex, tap.back, tap.fraction, m, [&echoRight] (int k, float v) { echoRight[k] = v; });

    fxfollow::followPair (echoLeft, echoRight, feedbackLeft, feedbackRight, feedbackSmoothing, backLeft, backRight, m);

    // Locals, so that the loops need not reload members the sample stores might alias.
    const float g = feedback, pp = pingPong, pl = panLeft, pr = panRight, send = amount;

    const bool crossed = pingPongMode;

    for (int i = 0; i < m; ++i)
    {
        const float inLeft = inputOn ? left[i] : 0.0f;
        const float inRight = inputOn ? right[i] : 0.0f;

        if (crossed)
        {
            // Each line feeds the other, so every echo changes sides.
            const float mono = 0.5f * (inLeft + inRight);
            toLeft[i] = (backRight[i] * g + mono * (1.0f - pp)) * 0.8f;
            toRight[i] = (mono * pp + g * backLeft[i]) * 0.8f;
        }
        else
        {
            toLeft[i] = (inLeft * pl + backLeft[i] * g) * 0.8f;
            toRight[i] = (inRight * pr + backRight[i] * g) * 0.8f;
        }
    }

    // Together with the factor 1 / 0.8 in the writes this is tanh (0.8x) / 0.8: quiet samples pass
    // nearly unchanged, loud ones level off at 1.25. The smoothed echoes are used up by now, so
    // their buffers can take the result.
    fxTanhBlock (toLeft, backLeft, m);
    fxTanhBlock (toRight, backRight, m);

    int w = writeIndex;
    fxWriteSpan (lineLeft.data(), size, w, backLeft, 1.0f / 0.8f, m);
    // The first write moved w on, but both lines must be written from the same index.
    w = writeIndex;
    fxWriteSpan (lineRight.data(), size, w, backRight, 1.0f / 0.8f, m);
    writeIndex = w;

    for (int i = 0; i < m; ++i)
    {
        // The peak is taken before ducking and mix, as in process; processSettled applies amount
        // to it.
        toLeft[i] = std::max (std::abs (echoLeft[i]), std::abs (echoRight[i]));
        const float q = duck[i] * send;
        left[i] += q * echoLeft[i];
        right[i] += q * echoRight[i];
    }

    return fxPeakOf (toLeft, m);
}
