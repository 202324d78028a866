#pragma once

// Equaliser after the effects: the shared five-stage equaliser shape, stereo,
// faded in and out by its own mix. Sections are redesigned only when an input
// moved past a small threshold, and a stage at its neutral setting is skipped.
// The sections run in double: in float, a low high-pass in transposed direct
// form leaves a rounding-noise floor some 70 dB under the signal.

#include "engine/EngineRecords.h"
#include "engine/FilterDesign.h"
#include "engine/FxSupport.h"

class FxPostEq
{
public:
    FxPostEq() noexcept { reset(); }

    /** Clamped inputs; with the EQ switched off the gains read 0 dB, the high-pass 20 Hz and the low-pass 20 kHz. */
    static EqualiserSettings inputsFor (const TrackFxParams& params) noexcept;
    /** Whether the inputs change the sound at all. */
    static bool isNeeded (const EqualiserSettings& inputs) noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setMixTarget (const TrackFxParams& params, bool active) noexcept { setMixTarget (isNeeded (inputsFor (params)), active); }
    void beginBlock (const TrackFxParams& params, const FxBlock&) noexcept { beginBlock (inputsFor (params)); }

    // The same for a caller that has the inputs already: needed is isNeeded (inputs).
    void setMixTarget (bool needed, bool active) noexcept { mixTarget = (active && needed) ? 1.0f : 0.0f; }
    /** Redesigns the sections whose inputs moved past their thresholds. */
    void beginBlock (const EqualiserSettings& inputs) noexcept;

    void advance() noexcept { fxSmooth (mix, mixTarget, c15); }
    bool atRest() const noexcept { return fxAtRest (mix, mixTarget, c15); }

    float level() const noexcept { return mix; }
    bool isRunning (const FxBlock&) const noexcept { return mix > fxconst::mixFloor; }
    void rest() noexcept {}

    void process (float& left, float& right, FxSample& sample) noexcept;

    /** process over a slice with the mix at rest, sample for sample the same. */
    void processSettled (float* left, float* right, int n) noexcept;

    /** Inputs of the sections now in use. */
    const EqualiserSettings& designed() const noexcept { return last; }
    /** False also after an input since beginBlock near the float range, where float sections overflowed. */
    bool stateIsFinite() const noexcept;

private:
    /** One biquad in transposed direct form II for both channels, in double. */
    struct StereoSection
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1[2] = {}, s2[2] = {};

        void design (const BiquadCoefficients& c) noexcept;
        void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }
        /** n stereo samples in place, left and right interleaved. */
        void run (double* pairs, int n) noexcept;
    };

    static constexpr int chunkSamples = 64;
    // Above this a float section's b1 x alone passed the float range.
    static constexpr float overflowLevel = 0.5f * std::numeric_limits<float>::max();

    /** The sections in use over n stereo samples in place, interleaved. */
    void runSections (double* pairs, int n) noexcept;

    double sampleRate = 44100.0;
    float c15 = 0.0f;
    float mix = 0.0f, mixTarget = 0.0f;

    EqualiserSettings last;
    EqualiserSections used;
    StereoSection highPass[2], lowShelf, peak, highShelf, lowPass[2];
    bool overflowed = false; // since beginBlock
};

inline void FxPostEq::StereoSection::run (double* pairs, int n) noexcept
{
    // Locals, and the two channels side by side: the compiler runs them as one vector.
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double s1l = s1[0], s1r = s1[1], s2l = s2[0], s2r = s2[1];

    for (int k = 0; k < n; ++k)
    {
        const double xl = pairs[2 * k], xr = pairs[2 * k + 1];
        const double yl = c0 * xl + s1l;
        const double yr = c0 * xr + s1r;
        s1l = c1 * xl - d1 * yl + s2l;
        s1r = c1 * xr - d1 * yr + s2r;
        s2l = c2 * xl - d2 * yl;
        s2r = c2 * xr - d2 * yr;
        pairs[2 * k] = yl;
        pairs[2 * k + 1] = yr;
    }

    s1[0] = s1l;
    s1[1] = s1r;
    s2[0] = s2l;
    s2[1] = s2r;
}

inline void FxPostEq::runSections (double* pairs, int n) noexcept
{
    if (used.highPass)
    {
        highPass[0].run (pairs, n);
        highPass[1].run (pairs, n);
    }
    if (used.lowShelf)
        lowShelf.run (pairs, n);
    if (used.peak)
        peak.run (pairs, n);
    if (used.highShelf)
        highShelf.run (pairs, n);
    if (used.lowPass)
    {
        lowPass[0].run (pairs, n);
        lowPass[1].run (pairs, n);
    }
}

inline void FxPostEq::process (float& left, float& right, FxSample&) noexcept
{
    double pair[2] = { left, right };
    overflowed = overflowed || ! (std::max (std::abs (left), std::abs (right)) <= overflowLevel);
    runSections (pair, 1);
    left = static_cast<float> (pair[0]) * mix + left * (1.0f - mix);
    right = static_cast<float> (pair[1]) * mix + right * (1.0f - mix);
}
