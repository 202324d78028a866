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

namespace
{
    /** readFractionalDelay with the delay already clamped to 1 .. length - 2. */
    inline float readClamped (const float* line, int length, int writeIndex, double delaySamples) noexcept
    {
        double p = static_cast<double> (writeIndex) - delaySamples;
        if (p < 0.0)
            p += length;

        const int i = static_cast<int> (p);
        const float fraction = static_cast<float> (p - static_cast<double> (i));
        const int j = i + 1 >= length ? 0 : i + 1;
        const float a = line[i];
        return a + (line[j] - a) * fraction;
    }
}

void DelayStage::processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept
{
    const double d = fxClamp (length, 1.0, static_cast<double> (lineLength() - 2));
    // A chunk may read all its echoes before it writes the line while every
    // read reaches back past the chunk's start.
    const int chunk = std::min (settledChunkSamples, static_cast<int> (d) - 2);

    if (chunk < 8)
    {
        fxProcessEach (*this, left, right, n, lanes);
        return;
    }

    float peak = 0.0f;

    for (int start = 0; start < n; start += chunk)
        peak = std::max (peak, runChunk (left + start, right + start, lanes.delayDuck + start, std::min (chunk, n - start), d));

    // amount is fixed over the slice, so its product with the peak is the peak of the products.
    lanes.wetPeak = std::max (lanes.wetPeak, amount * peak);
}

float DelayStage::runChunk (float* left, float* right, const float* duck, int m, double delaySamples) noexcept
{
    float echoLeft[settledChunkSamples], echoRight[settledChunkSamples];
    float toLeft[settledChunkSamples], toRight[settledChunkSamples];
    const int size = lineLength();
    int w = writeIndex;

    for (int i = 0; i < m; ++i)
    {
        echoLeft[i] = readClamped (lineLeft.data(), size, w, delaySamples);
        echoRight[i] = readClamped (lineRight.data(), size, w, delaySamples);
        w = fxNextIndex (w, size);
    }

    float fl = feedbackLeft;
    float fr = feedbackRight;

    for (int i = 0; i < m; ++i)
    {
        fl += (echoLeft[i] - fl) * feedbackSmoothing;
        fr += (echoRight[i] - fr) * feedbackSmoothing;
        const float inLeft = inputOn ? left[i] : 0.0f;
        const float inRight = inputOn ? right[i] : 0.0f;

        if (pingPongMode)
        {
            const float mono = 0.5f * (inLeft + inRight);
            toLeft[i] = (fr * feedback + mono * (1.0f - pingPong)) * 0.8f;
            toRight[i] = (mono * pingPong + feedback * fl) * 0.8f;
        }
        else
        {
            toLeft[i] = (inLeft * panLeft + fl * feedback) * 0.8f;
            toRight[i] = (inRight * panRight + fr * feedback) * 0.8f;
        }
    }

    feedbackLeft = fl;
    feedbackRight = fr;
    fxTanhSpan (toLeft, m);
    fxTanhSpan (toRight, m);

    w = writeIndex;

    for (int i = 0; i < m; ++i)
    {
        lineLeft[static_cast<std::size_t> (w)] = toLeft[i] * (1.0f / 0.8f);
        lineRight[static_cast<std::size_t> (w)] = toRight[i] * (1.0f / 0.8f);
        w = fxNextIndex (w, size);
    }

    writeIndex = w;
    float peak = 0.0f;

    for (int i = 0; i < m; ++i)
    {
        peak = std::max (peak, std::max (std::abs (echoLeft[i]), std::abs (echoRight[i])));
        const float send = duck[i] * amount;
        left[i] += send * echoLeft[i];
        right[i] += send * echoRight[i];
    }

    return peak;
}
