#include "engine/ModulationStage.h"

#include <cmath>

void ModulationStage::prepare (double rate)
{
    sampleRate = rate;
    samplesPerMs = static_cast<float> (rate / 1000.0);
    c15 = fxTimeCoefficient (0.015, rate);
    phaserMaxHz = static_cast<float> (0.36 * rate);
    piOverRate = static_cast<float> (fxconst::pi / rate);

    length = static_cast<int> (std::max (256.0, std::ceil (0.06 * rate)));
    const auto stored = static_cast<std::size_t> (length + mirroredSamples);
    lineLeft.assign (stored, 0.0f);
    lineRight.assign (stored, 0.0f);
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

void ModulationStage::processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept
{
    // A chunk of samples may read its taps before it writes its line as long
    // as every tap reaches back past the chunk's start.
    const float shortestMs = mode == chorus ? 10.5f : 0.4f;
    const int chunk = std::min (settledChunkSamples, static_cast<int> (shortestMs * samplesPerMs) - 2);

    float peak = 0.0f;

    if (mode == phaser)
        for (int start = 0; start < n; start += settledChunkSamples)
            peak = std::max (peak, runPhaserChunk (left + start, right + start, std::min (settledChunkSamples, n - start)));
    else if (chunk < 8)
    {
        fxProcessEach (*this, left, right, n, lanes);
        return;
    }
    else
        for (int start = 0; start < n; start += chunk)
            peak = std::max (peak, runDelayChunk (left + start, right + start, std::min (chunk, n - start)));

    // amount is fixed over the slice, so its product with the peak is the peak of the products.
    lanes.wetPeak = std::max (lanes.wetPeak, amount * peak);
}

void ModulationStage::stepAngles (float* angleLeft, float* angleRight, int m) noexcept
{
    // The phase steps one by one; the angles follow in a loop of their own that vectorises.
    double phases[settledChunkSamples];
    double phase = lfoPhase;

    for (int i = 0; i < m; ++i)
    {
        phase += lfoIncrement;
        if (phase >= 1.0)
            phase -= 1.0;
        phases[i] = phase;
    }

    lfoPhase = phase;
    const double offset = rightOffset;

    for (int i = 0; i < m; ++i)
    {
        angleLeft[i] = static_cast<float> (fxconst::twoPi * phases[i]);
        angleRight[i] = static_cast<float> (fxconst::twoPi * (phases[i] + offset));
    }
}

float ModulationStage::runPhaserChunk (float* left, float* right, int m) noexcept
{
    // Left then right in one span.
    float angle[2 * settledChunkSamples], sine[2 * settledChunkSamples];
    stepAngles (angle, angle + m, m);
    fxSinSpan (angle, sine, 2 * m);
    const float* const sinLeft = sine;
    const float* const sinRight = sine + m;

    // The coefficients of the chunk, then the all-pass chains sample by sample:
    // each sample's input takes the previous sample's clipped output.
    const float range = 0.75f * depth + 0.25f;
    const float maxHz = phaserMaxHz, perRate = piOverRate;
    float coefficientLeft[settledChunkSamples], coefficientRight[settledChunkSamples];

    for (int i = 0; i < m; ++i)
    {
        coefficientLeft[i] = modulationdetail::phaserCoefficient (0.5f * (1.0f + sinLeft[i]) * range, maxHz, perRate);
        coefficientRight[i] = modulationdetail::phaserCoefficient (0.5f * (1.0f + sinRight[i]) * range, maxHz, perRate);
    }

    const float gain = 0.9f * feedback;
    float wetLeft[settledChunkSamples], wetRight[settledChunkSamples];

    for (int i = 0; i < m; ++i)
    {
        const float u = left[i] + gain * lastLeft;
        const float v = right[i] + gain * lastRight;
        lastLeft = wetLeft[i] = fxSoftClip (modulationdetail::allPassChain (u, coefficientLeft[i], allPassLeft), 0.85f);
        lastRight = wetRight[i] = fxSoftClip (modulationdetail::allPassChain (v, coefficientRight[i], allPassRight), 0.85f);
    }

    return mixWet (left, right, wetLeft, wetRight, 0.44f, 0.76f, m);
}

float ModulationStage::mixWet (float* left, float* right, const float* wetLeft, const float* wetRight, float dryWeight,
                               float wetWeight, int m) const noexcept
{
    const float mix = amount;
    const float keep = 1.0f - mix;
    float wetAbs[settledChunkSamples];

    for (int i = 0; i < m; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        left[i] = (dryWeight * l + wetWeight * wetLeft[i]) * mix + l * keep;
        right[i] = (dryWeight * r + wetWeight * wetRight[i]) * mix + r * keep;
        wetAbs[i] = std::max (std::abs (wetLeft[i]), std::abs (wetRight[i]));
    }

    return modulationdetail::peakOf (wetAbs, m);
}

float ModulationStage::runDelayChunk (float* left, float* right, int m) noexcept
{
    // The library's sine and cosine of the same float angles, left then right
    // in one span: on a hard-clipped voice a chorus or flanger shows even one
    // float step of difference in its sweep.
    float angle[2 * settledChunkSamples], sine[2 * settledChunkSamples], cosine[2 * settledChunkSamples];
    stepAngles (angle, angle + m, m);
    const bool chorusMode = mode == chorus;

    if (chorusMode)
        fxSinCosSpan (angle, sine, cosine, 2 * m);
    else
        fxSinSpan (angle, sine, 2 * m);

    const float* const sinLeft = sine;
    const float* const sinRight = sine + m;
    const float* const cosLeft = cosine;
    const float* const cosRight = cosine + m;

    using modulationdetail::placeTaps;
    const float perMs = samplesPerMs;
    const float depthNow = depth;
    const float* const l = lineLeft.data();
    const float* const r = lineRight.data();
    float wetLeft[settledChunkSamples], wetRight[settledChunkSamples];
    int index[4][settledChunkSamples];
    float fraction[4][settledChunkSamples];
    float feedbackGain, clip, dryWeight, wetWeight;

    // The taps' places for the whole chunk, then the reads.
    if (chorusMode)
    {
        float delay[4][settledChunkSamples];
        const float span = 3.0f + 17.5f * depthNow;

        for (int i = 0; i < m; ++i)
        {
            const float sweepL = 0.5f * (1.0f + sinLeft[i]);
            const float sweepR = 0.5f * (1.0f + sinRight[i]);
            const float cosL = 0.5f * (1.0f + cosLeft[i]);
            const float cosR = 0.5f * (1.0f + cosRight[i]);
            delay[0][i] = (sweepL * span + 10.5f) * perMs;
            delay[1][i] = (0.85f * cosL * span + 15.0f) * perMs;
            delay[2][i] = (sweepR * span + 11.3f) * perMs;
            delay[3][i] = (0.85f * cosR * span + 15.8f) * perMs;
        }

        for (int t = 0; t < 4; ++t)
            placeTaps (delay[t], length, writeIndex, index[t], fraction[t], m);

        using modulationdetail::readTapPair;
        readTapPair (l, index[0], fraction[0], 0.55f, index[1], fraction[1], 0.45f, wetLeft, m);
        readTapPair (r, index[2], fraction[2], 0.55f, index[3], fraction[3], 0.45f, wetRight, m);

        feedbackGain = 0.62f;
        clip = 0.85f;
        dryWeight = 0.36f;
        wetWeight = 0.8f;
    }
    else
    {
        const float sweepMs = 6.65f * depthNow + 0.45f;
        float delay[2][settledChunkSamples];

        for (int i = 0; i < m; ++i)
        {
            const float sweepL = 0.5f * (1.0f + sinLeft[i]);
            const float sweepR = 0.5f * (1.0f + sinRight[i]);
            delay[0][i] = (sweepL * sweepL * sweepMs + 0.4f) * perMs;
            delay[1][i] = (sweepR * sweepR * sweepMs + 0.4f) * perMs;
        }

        placeTaps (delay[0], length, writeIndex, index[0], fraction[0], m);
        placeTaps (delay[1], length, writeIndex, index[1], fraction[1], m);
        modulationdetail::readTaps (l, index[0], fraction[0], wetLeft, m);
        modulationdetail::readTaps (r, index[1], fraction[1], wetRight, m);

        feedbackGain = 0.94f;
        clip = 0.82f;
        dryWeight = 0.42f;
        wetWeight = 0.72f;
    }

    // Each sample writes its input plus the feedback of the previous sample's wet through the soft clip.
    writeClipped (left, right, wetLeft, wetRight, feedbackGain * feedback, clip, m);
    writeIndex = (writeIndex + m) % length;
    lastLeft = wetLeft[m - 1];
    lastRight = wetRight[m - 1];
    return mixWet (left, right, wetLeft, wetRight, dryWeight, wetWeight, m);
}

void ModulationStage::writeClipped (const float* left, const float* right, const float* wetLeft, const float* wetRight,
                                    float gain, float clip, int m) noexcept
{
    // Both channels through one tanh block: left in the first m, right in the next.
    float x[2 * settledChunkSamples], y[2 * settledChunkSamples];
    x[0] = (left[0] + gain * lastLeft) * clip;
    x[m] = (right[0] + gain * lastRight) * clip;

    for (int i = 1; i < m; ++i)
    {
        x[i] = (left[i] + gain * wetLeft[i - 1]) * clip;
        x[m + i] = (right[i] + gain * wetRight[i - 1]) * clip;
    }

    fxTanhBlock (x, y, 2 * m);
    const float scale = 1.0f / clip;
    storeLine (lineLeft.data(), y, scale, m);
    storeLine (lineRight.data(), y + m, scale, m);
}

void ModulationStage::storeLine (float* line, const float* y, float scale, int m) noexcept
{
    // Straight on from writeIndex, into the copies past the end if it gets there; then the other side of each pair
    // (a line is far longer than two chunks, so a store meets one end of it at most).
    float* const to = line + writeIndex;

    for (int i = 0; i < m; ++i)
        to[i] = y[i] * scale;

    const int over = writeIndex + m - length;

    if (over > 0)
        std::copy (line + length, line + length + over, line);
    else if (writeIndex < mirroredSamples)
        std::copy (to, line + std::min (writeIndex + m, static_cast<int> (mirroredSamples)), to + length);
}
