#pragma once

// Chorus, flanger or phaser on a shared LFO; the right channel's LFO runs
// ahead by half the spread in cycles.

#include "engine/EngineRecords.h"
#include "engine/FxSupport.h"
#include "engine/FxSineSpan.h"

#include <algorithm>
#include <vector>

class ModulationStage
{
public:
    enum Mode
    {
        chorus = 0,
        flanger = 1,
        phaser = 2
    };

    static constexpr int phaserStages = 6;
    /** The longest chunk the settled chorus or flanger runs at once. */
    static constexpr int settledChunkSamples = 64;

    /** Sizes both lines; the only call that allocates. */
    void prepare (double sampleRate);
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept;
    /** Clears the lines when switched on from silence, then takes the block's settings. */
    void beginBlock (const TrackFxParams& params, const FxBlock& block) noexcept;
    /** The chain went idle: the next switch-on counts as new. */
    void forgetSwitch() noexcept { wasOn = false; }

    void advance() noexcept
    {
        fxSmooth (amount, amountTarget, c15);
        fxSmooth (depth, depthTarget, c15);
        fxSmooth (feedback, feedbackTarget, c15);
    }

    /** advance would change nothing. */
    bool atRest() const noexcept
    {
        return fxAtRest (amount, amountTarget, c15) && fxAtRest (depth, depthTarget, c15)
            && fxAtRest (feedback, feedbackTarget, c15);
    }

    float level() const noexcept { return amount; }
    bool isRunning (const FxBlock&) const noexcept { return amount > fxconst::mixFloor; }
    void rest() noexcept {}
    void restFor (int) noexcept {}
    /** process over a slice with the settings at rest. */
    void processSettled (float* left, float* right, int n, FxLanes& lanes) noexcept;

    void process (float& left, float& right, FxSample& sample) noexcept;

    int lineLength() const noexcept { return static_cast<int> (lineLeft.size()); }
    bool stateIsFinite() const noexcept;

private:
    void clearLines() noexcept;
    /** The settled chorus or flanger over m samples, m no more than the shortest tap delay allows; returns the wet peak. */
    float runDelayChunk (float* left, float* right, int m) noexcept;
    /** The settled phaser over m samples, no more than settledChunkSamples; returns the wet peak. */
    float runPhaserChunk (float* left, float* right, int m) noexcept;
    /** Mixes m wet samples into the dry ones by the stage amount; returns the wet peak. */
    float mixWet (float* left, float* right, const float* wetLeft, const float* wetRight, float dryWeight, float wetWeight,
                  int m) const noexcept;
    /** The LFO's float angles over m samples, left and right, stepping its phase as process does. */
    void stepAngles (float* angleLeft, float* angleRight, int m) noexcept;
    /** Writes m samples of input plus gain times the previous wet sample, soft clipped, from writeIndex on. */
    void writeClipped (std::vector<float>& line, const float* input, const float* wet, float last, float gain, float clip,
                       int m) noexcept;

    double sampleRate = 44100.0;
    float samplesPerMs = 44.1f;
    float c15 = 0.0f;
    float phaserMaxHz = 0.0f;
    float piOverRate = 0.0f;

    int mode = chorus;
    double lfoIncrement = 0.0;
    double rightOffset = 0.0;
    bool wasOn = false;

    float amount = 0.0f, amountTarget = 0.0f;
    float depth = 0.45f, depthTarget = 0.45f;
    float feedback = 0.25f, feedbackTarget = 0.25f;

    std::vector<float> lineLeft, lineRight;
    int writeIndex = 0;
    double lfoPhase = 0.0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float allPassLeft[phaserStages] = {};
    float allPassRight[phaserStages] = {};
};

namespace modulationdetail
{
    /**
        readFractionalDelay of float delays, bit for bit, over a settled
        chunk: sample i reads delay[i] behind writeIndex + i. The positions
        take a loop of their own so that the compiler vectorises it (the
        fraction is a flag times the part, not a select), then the reads.
    */
    inline void readTaps (const float* line, int length, int writeIndex, const float* delay, float* out, int m) noexcept
    {
        int index[ModulationStage::settledChunkSamples], after[ModulationStage::settledChunkSamples];
        float fraction[ModulationStage::settledChunkSamples];
        const float longest = static_cast<float> (length - 2);

        for (int i = 0; i < m; ++i)
        {
            const float d = std::min (std::max (1.0f, delay[i]), longest); // fxClamp, a NaN reading as 1
            const int whole = static_cast<int> (d);
            const float part = d - static_cast<float> (whole);
            const float between = part > 0.0f ? 1.0f : 0.0f;
            fraction[i] = between * (1.0f - part);

            // Wrapped into the line by adding the length under a sign mask: fewer steps than selects.
            int k = writeIndex + i - whole - static_cast<int> (between); // within one length of the line
            k += (k >> 31) & length;
            k -= length;
            k += (k >> 31) & length;
            index[i] = k;
            const int next = k + 1 - length;
            after[i] = next + ((next >> 31) & length);
        }

        for (int i = 0; i < m; ++i)
        {
            const float a = line[index[i]];
            out[i] = a + (line[after[i]] - a) * fraction[i];
        }
    }

    /** The largest of m values as a running std::max from 0 finds it (a NaN passed over), four lanes at a time. */
    inline float peakOf (const float* v, int m) noexcept
    {
        float lane[4] = {};
        int i = 0;

        for (; i + 4 <= m; i += 4)
            for (int k = 0; k < 4; ++k)
                lane[k] = std::max (lane[k], v[i + k]);

        float peak = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));

        for (; i < m; ++i)
            peak = std::max (peak, v[i]);

        return peak;
    }

    /**
        The all-pass coefficient (1 - tan w) / (1 + tan w) at w = pi f / rate,
        f = 160 * 26^sweep within 110 Hz .. maxHz, in a form the compiler
        vectorises: 26^sweep by fxExp2, and the coefficient as
        (cos w - sin w) / (cos w + sin w) in double from the folded sine
        (w below pi / 2, so the fold's quarter turn is 0 or 1). Within about
        2e-7 of the exact coefficient.
    */
    inline float phaserCoefficient (float sweep, float maxHz, float piOverRate) noexcept
    {
        const float f = std::min (std::max (110.0f, 160.0f * fxExp2 (sweep * 4.7004397f)), maxHz); // log2 26
        const auto w = fxsinedetail::fold (piOverRate * f);
        const double turned = static_cast<double> (w.q & 1);
        const double s = (1.0 - turned) * w.sinR + turned * w.cosR;
        const double c = (1.0 - turned) * w.cosR - turned * w.sinR;
        return static_cast<float> ((c - s) / (c + s));
    }

    inline float allPassChain (float u, float a, float (&state)[ModulationStage::phaserStages]) noexcept
    {
        for (float& s : state)
        {
            const float y = s - a * u;
            s = u + a * y;
            u = y;
        }
        return u;
    }
}

inline void ModulationStage::process (float& left, float& right, FxSample& sample) noexcept
{
    lfoPhase += lfoIncrement;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;

    // The same sines as the settled form's.
    const auto foldedLeft = fxsinedetail::fold (static_cast<float> (fxconst::twoPi * lfoPhase));
    const auto foldedRight = fxsinedetail::fold (static_cast<float> (fxconst::twoPi * (lfoPhase + rightOffset)));
    const float sweepLeft = 0.5f * (1.0f + fxsinedetail::sine (foldedLeft));
    const float sweepRight = 0.5f * (1.0f + fxsinedetail::sine (foldedRight));

    float outLeft, outRight, dryWeight, wetWeight;

    if (mode == chorus)
    {
        const float cosLeft = 0.5f * (1.0f + fxsinedetail::cosine (foldedLeft));
        const float cosRight = 0.5f * (1.0f + fxsinedetail::cosine (foldedRight));
        const auto w = static_cast<std::size_t> (writeIndex);
        lineLeft[w] = fxSoftClip (left + 0.62f * feedback * lastLeft, 0.85f);
        lineRight[w] = fxSoftClip (right + 0.62f * feedback * lastRight, 0.85f);

        const float span = 3.0f + 17.5f * depth;
        outLeft = 0.55f * readFractionalDelay (lineLeft, writeIndex, (sweepLeft * span + 10.5f) * samplesPerMs)
                + 0.45f * readFractionalDelay (lineLeft, writeIndex, (0.85f * cosLeft * span + 15.0f) * samplesPerMs);
        outRight = 0.55f * readFractionalDelay (lineRight, writeIndex, (sweepRight * span + 11.3f) * samplesPerMs)
                 + 0.45f * readFractionalDelay (lineRight, writeIndex, (0.85f * cosRight * span + 15.8f) * samplesPerMs);
        writeIndex = fxNextIndex (writeIndex, lineLength());

        lastLeft = outLeft;
        lastRight = outRight;
        dryWeight = 0.36f;
        wetWeight = 0.8f;
    }
    else if (mode == flanger)
    {
        const auto w = static_cast<std::size_t> (writeIndex);
        lineLeft[w] = fxSoftClip (left + 0.94f * feedback * lastLeft, 0.82f);
        lineRight[w] = fxSoftClip (right + 0.94f * feedback * lastRight, 0.82f);

        const float sweepMs = 6.65f * depth + 0.45f;
        outLeft = readFractionalDelay (lineLeft, writeIndex, (sweepLeft * sweepLeft * sweepMs + 0.4f) * samplesPerMs);
        outRight = readFractionalDelay (lineRight, writeIndex, (sweepRight * sweepRight * sweepMs + 0.4f) * samplesPerMs);
        writeIndex = fxNextIndex (writeIndex, lineLength());

        lastLeft = outLeft;
        lastRight = outRight;
        dryWeight = 0.42f;
        wetWeight = 0.72f;
    }
    else
    {
        const float range = 0.75f * depth + 0.25f;
        const float aLeft = modulationdetail::phaserCoefficient (sweepLeft * range, phaserMaxHz, piOverRate);
        const float aRight = modulationdetail::phaserCoefficient (sweepRight * range, phaserMaxHz, piOverRate);

        const float oLeft = modulationdetail::allPassChain (left + 0.9f * feedback * lastLeft, aLeft, allPassLeft);
        const float oRight = modulationdetail::allPassChain (right + 0.9f * feedback * lastRight, aRight, allPassRight);

        lastLeft = outLeft = fxSoftClip (oLeft, 0.85f);
        lastRight = outRight = fxSoftClip (oRight, 0.85f);
        dryWeight = 0.44f;
        wetWeight = 0.76f;
    }

    left = (dryWeight * left + wetWeight * outLeft) * amount + left * (1.0f - amount);
    right = (dryWeight * right + wetWeight * outRight) * amount + right * (1.0f - amount);
    sample.wetPeak = std::max (sample.wetPeak, amount * std::max (std::abs (outLeft), std::abs (outRight)));
}
