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
    /** Each line repeats its first samples past its end, so that a tap's pair of samples never wraps. */
    static constexpr int mirroredSamples = settledChunkSamples;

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

    int lineLength() const noexcept { return length; }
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
    /** Writes m samples of input plus gain times the previous wet sample, soft clipped, from writeIndex on, both lines. */
    void writeClipped (const float* left, const float* right, const float* wetLeft, const float* wetRight, float gain,
                       float clip, int m) noexcept;
    /** Stores m samples from writeIndex on, and their copies past the line's end. */
    void storeLine (float* line, const float* y, float scale, int m) noexcept;
    /** One sample into a line at writeIndex, with its copy. */
    void writeAt (std::vector<float>& line, float value) noexcept
    {
        const auto w = static_cast<std::size_t> (writeIndex);
        line[w] = value;
        if (writeIndex < mirroredSamples)
            line[w + static_cast<std::size_t> (length)] = value;
    }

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

    std::vector<float> lineLeft, lineRight; // length samples and mirroredSamples copies
    int length = 0;
    int writeIndex = 0;
    double lfoPhase = 0.0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float allPassLeft[phaserStages] = {};
    float allPassRight[phaserStages] = {};
};

namespace modulationdetail
{
    /**
        Where taps read: sample i, delay[i] behind writeIndex + i, reads the
        pair from index[i] with weight fraction[i] on the second, as
        readFractionalDelay places a float delay, bit for bit. The line holds
        length samples and repeats its first mirroredSamples past its end, so
        the second sample is index + 1 whenever writeIndex + i stays below
        length + mirroredSamples - 1. Written without selects (the fraction
        is a flag times the part, the wrap a sign mask) so that the loop
        vectorises; kept in one loop, as a helper per tap would not.
    */
    inline void placeTaps (const float* delay, int length, int writeIndex, int* index, float* fraction, int m) noexcept
    {
        const float longest = static_cast<float> (length - 2);

        for (int i = 0; i < m; ++i)
        {
            const float d = std::min (std::max (1.0f, delay[i]), longest); // fxClamp, a NaN reading as 1
            const int whole = static_cast<int> (d);
            const float part = d - static_cast<float> (whole);
            const float between = part > 0.0f ? 1.0f : 0.0f;
            int k = writeIndex + i - whole - static_cast<int> (between); // within one length below the line
            k += (k >> 31) & length;
            index[i] = k;
            fraction[i] = between * (1.0f - part);
        }
    }

    inline float readPlaced (const float* line, int index, float fraction) noexcept
    {
        const float a = line[index];
        return a + (line[index + 1] - a) * fraction;
    }

    /** One read delay behind writeIndex. */
    inline float readAt (const float* line, int length, int writeIndex, float delay) noexcept
    {
        int index;
        float fraction;
        placeTaps (&delay, length, writeIndex, &index, &fraction, 1);
        return readPlaced (line, index, fraction);
    }

    /** m reads of placed taps. */
    inline void readTaps (const float* line, const int* index, const float* fraction, float* out, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
            out[i] = readPlaced (line, index[i], fraction[i]);
    }

    /** m weighted sums of two placed taps on one line. */
    inline void readTapPair (const float* line, const int* index0, const float* fraction0, float weight0, const int* index1,
                             const float* fraction1, float weight1, float* out, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
            out[i] = weight0 * readPlaced (line, index0[i], fraction0[i]) + weight1 * readPlaced (line, index1[i], fraction1[i]);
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
        writeAt (lineLeft, fxSoftClip (left + 0.62f * feedback * lastLeft, 0.85f));
        writeAt (lineRight, fxSoftClip (right + 0.62f * feedback * lastRight, 0.85f));

        using modulationdetail::readAt;
        const float span = 3.0f + 17.5f * depth;
        const float* const l = lineLeft.data();
        const float* const r = lineRight.data();
        outLeft = 0.55f * readAt (l, length, writeIndex, (sweepLeft * span + 10.5f) * samplesPerMs)
                + 0.45f * readAt (l, length, writeIndex, (0.85f * cosLeft * span + 15.0f) * samplesPerMs);
        outRight = 0.55f * readAt (r, length, writeIndex, (sweepRight * span + 11.3f) * samplesPerMs)
                 + 0.45f * readAt (r, length, writeIndex, (0.85f * cosRight * span + 15.8f) * samplesPerMs);
        writeIndex = fxNextIndex (writeIndex, length);

        lastLeft = outLeft;
        lastRight = outRight;
        dryWeight = 0.36f;
        wetWeight = 0.8f;
    }
    else if (mode == flanger)
    {
        writeAt (lineLeft, fxSoftClip (left + 0.94f * feedback * lastLeft, 0.82f));
        writeAt (lineRight, fxSoftClip (right + 0.94f * feedback * lastRight, 0.82f));

        using modulationdetail::readAt;
        const float sweepMs = 6.65f * depth + 0.45f;
        outLeft = readAt (lineLeft.data(), length, writeIndex, (sweepLeft * sweepLeft * sweepMs + 0.4f) * samplesPerMs);
        outRight = readAt (lineRight.data(), length, writeIndex, (sweepRight * sweepRight * sweepMs + 0.4f) * samplesPerMs);
        writeIndex = fxNextIndex (writeIndex, length);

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
