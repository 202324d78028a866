#pragma once

// Equaliser after the effects: the shared five-stage equaliser shape, stereo,
// faded in and out by its own mix. Sections are redesigned only when an input
// moved past a small threshold, and a stage at its neutral setting is skipped.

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

    /** process over a slice with the mix at rest. */
    void processSettled (float* left, float* right, int n) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            float* const x = c == 0 ? left : right;
            Channel& channel = channels[c];

            for (int k = 0; k < n; ++k)
                x[k] = runChannel (channel, x[k]) * mix + x[k] * (1.0f - mix);
        }
    }

    /** Inputs of the sections now in use. */
    const EqualiserSettings& designed() const noexcept { return last; }
    bool stateIsFinite() const noexcept;

private:
    struct Channel
    {
        BiquadSection highPass[2];
        BiquadSection lowShelf;
        BiquadSection peak;
        BiquadSection highShelf;
        BiquadSection lowPass[2];
    };

    float runChannel (Channel& c, float x) const noexcept;

    double sampleRate = 44100.0;
    float c15 = 0.0f;
    float mix = 0.0f, mixTarget = 0.0f;

    EqualiserSettings last;
    EqualiserSections used;
    Channel channels[2];
};

inline float FxPostEq::runChannel (Channel& c, float x) const noexcept
{
    if (used.highPass)
        x = c.highPass[1].process (c.highPass[0].process (x));
    if (used.lowShelf)
        x = c.lowShelf.process (x);
    if (used.peak)
        x = c.peak.process (x);
    if (used.highShelf)
        x = c.highShelf.process (x);
    if (used.lowPass)
        x = c.lowPass[1].process (c.lowPass[0].process (x));
    return x;
}

inline void FxPostEq::process (float& left, float& right, FxSample&) noexcept
{
    const float eqLeft = runChannel (channels[0], left);
    const float eqRight = runChannel (channels[1], right);
    left = eqLeft * mix + left * (1.0f - mix);
    right = eqRight * mix + right * (1.0f - mix);
}
