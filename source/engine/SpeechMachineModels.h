#pragma once

// The three machines with a model of their own: the ten-section
// Kelly-Lochbaum tract of M8, the windowed formant FM of M9, and the ten-band
// vocoder, talkbox and ensemble chorus of M10. Control-rate setters and
// per-sample process calls; fixed state, no allocation.

#include "engine/SpeechSources.h"
#include "engine/TptBandPass.h"

#include <cstddef>
#include <cstdint>
#include <limits>

class ParallelTract;

/** Section areas and nasal coupling of the waveguide tract for one articulation. */
struct TractShape
{
    static constexpr int numSections = 10;
    float areas[numSections] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float nasalCoupling = 0.0f;
};

/** The area function: a constriction that follows F2, mouth opening from F1, lips from F2 and F3. */
TractShape computeTractShape (float f1, float f2, float f3, float nasal, bool closure, bool nasalMorph) noexcept;

/** M8: a ten-section Kelly-Lochbaum waveguide clocked at 24 kHz times a formant-dependent rate. */
class WaveguideTract
{
public:
    static constexpr int numSections = TractShape::numSections;

    /** The tract clock runs at 24 kHz (times the formant scale) whatever the host rate. */
    void prepare (double sampleRate) noexcept;

    /** Waves, clock, outputs and the nasal tap to zero; areas back to 1. */
    void reset() noexcept;

    /** Control rate: new areas, nasal coupling and the junction reflection coefficients. */
    void setTractAreas (float f1, float f2, float f3, float nasal, bool closure, bool nasalMorph) noexcept;

    /** One host-rate sample for the input s; m2 scales the tract clock. */
    float process (float input, float m2) noexcept
    {
        // m2 is the voice's setting, so its clock step is worked out once.
        if (! (m2 == stepM2))
        {
            stepM2 = m2;
            clockStep = speech::clampTo (0.72f + 0.28f * m2, 0.55f, 1.55f) * ticksPerSample;
        }

        clock += clockStep;

        while (clock >= 1.0)
        {
            clock -= 1.0;
            tick (input);
        }

        // The step is positive and finite, so the clock lies in [0, 1) here.
        return previousOutput + (currentOutput - previousOutput) * static_cast<float> (clock);
    }

    const TractShape& shape() const noexcept { return tract; }

    void snapToZero() noexcept;

private:
    void updateReflections() noexcept;
    void tick (float input) noexcept;

    TractShape tract;
    float designedInputs[6] = {}; // f1, f2, f3, nasal, closure, nasalMorph of the current areas
    bool designed = false;
    float reflection[numSections - 1] = {};
    float waves[2 * numSections] = {}; // the forward waves, then the backward ones
    double clock = 0.0;
    double ticksPerSample = 0.5; // 24000 / sample rate
    float stepM2 = std::numeric_limits<float>::quiet_NaN(); // m2 of clockStep; NaN until the first sample
    double clockStep = 0.0;
    float previousOutput = 0.0f;
    float currentOutput = 0.0f;
    float previousLip = 0.0f;
    float nasalTap = 0.0f;
};

/** M9: three formant carriers phase-modulated by two pitch-rate modulators under a pitch-period window. */
class FormantFm
{
public:
    struct Input
    {
        double increment;           // main phase increment
        double mainPhase;           // after this sample's advance
        double harmonyPhase, detunePhase;
        bool mainWrapped;
        bool harmonyActive, detuneActive;
        float harmonyAmount;
        // From f1 to freeRunning the inputs of the design, side by side without padding.
        float f1, f2, f3, b1, b2, b3;
        float buzz;
        float grit;                 // the preset's grit shape value
        double samplePeriod;        // 1 / sample rate
        bool freeRunning;           // character FmFree
        float voicedGain;           // S
    };

    void reset() noexcept;

    float process (const Input& in) noexcept;

    /** The fields of Input that move per sample in a held span, one per sample. */
    struct Span
    {
        const double* increment;
        const double* mainPhase;
        const double* harmonyPhase;
        const double* detunePhase;
        const bool* mainWrapped;
        const bool* harmony;
        const bool* detune;
    };

    static constexpr int maxSpan = 64;

    /** Up to maxSpan samples of a held input: process once per sample with the span's fields written in. */
    void processSpan (const Input& in, const Span& span, int n, float* out) noexcept;

    /** Modulator 1, modulator 2, carriers 1..3. */
    double phase (int i) const noexcept { return phases[i]; }

private:
    // This sample's steps and phase advance; the phases as float cycle counts.
    void advance (double increment, float (&cycles)[6]) noexcept;

    // The output of one or two samples without the harmony copies.
    template <int Samples>
    void plainSamples (const float* mains, const float (*cycles)[6], float voicedGain, float* out) const noexcept;

    // The harmony and detune phases (as float cycle counts) and flags of each sample.
    struct HarmonyLanes
    {
        const float* harmony;
        const float* detune;
        const bool* detuneActive;
        float voicedGain, harmonyAmount;
    };

    // The output of one or two samples with them.
    template <int Samples>
    void harmonySamples (const HarmonyLanes& h, const float* mains, const float (*cycles)[6], float* out) const noexcept;

    static const unsigned char* designBytes (const Input& in) noexcept;
    bool designed (const Input& in) const noexcept;
    void design (const Input& in) noexcept;

    // Modulator 1, modulator 2, carriers 1..3, and carrier 3 again: six
    // phases advance as three vectors of two, the copy filling the last lane.
    alignas (16) double phases[6] = {};
    // Their steps: main and ratio x main per sample, the carriers' from the design.
    alignas (16) double steps[6] = {};

    // The bytes of f1..f3, b1..b3, buzz, grit, the sample period and the
    // character the steps, ratio and indices (in cycles) were worked out for.
    static constexpr std::size_t designSize = 8 * sizeof (float) + sizeof (double) + 1;
    unsigned char designInputs[designSize] = {};
    bool designReady = false;
    double ratio = 1.0; // modulator 2 runs at this multiple of the main step
    // The bits of the main step below which both modulator steps stay below 1, or 0
    // when a carrier step lies outside [0, 1): the quick advance is exact below it.
    std::uint64_t quickStepLimit = 0;
    alignas (16) float indices[4] = {}; // carriers 1..3, and 3 again for the copy's lane
};

/** M10: ten band-pass filters at fixed centres weighted by the formants, with a saw carrier. */
class VocoderBank
{
public:
    static constexpr int numBands = 10;
    static constexpr float defaultResonance = 5.4f;
    static constexpr float studioResonance = 8.2f;

    static float bandCentre (int band) noexcept;

    /** Bands at their centres (clamped to 60 Hz..0.42 x sample rate) with resonance 5.4; gains 0.2. */
    void prepare (double sampleRate) noexcept;

    /** Filter states, carrier phases to zero. */
    void reset() noexcept;

    /** Block rate: re-sets all bands only when the resonance moves by more than 0.05. */
    void setResonance (float target) noexcept;
    float resonance() const noexcept { return bandResonance; }

    /** Control rate: the band weights from formants, bandwidths and a nasal notch. */
    void setVocoderBandGains (float f1, float f2, float f3, float b1, float b2, float b3, float nasal,
                              bool studio) noexcept;
    float bandGain (int band) const noexcept { return gains[band]; }

    /** Three saws (detuned pair and sub-octave), each read before it advances. */
    float carrier (double increment, bool ensemble, float grit) noexcept;

    /** tanh of the weighted band sum of the carrier. */
    float vocode (float carrierSample, float grit) noexcept;

    void snapToZero() noexcept;

private:
    // TptBandPass coefficients and states, one lane per band, so one step
    // runs all ten as vector code; the two idle lanes pass nothing (g = 0).
    static constexpr int lanes = 12;

    double sampleRate = 44100.0;
    float cutoffs[numBands] = {};
    float g[lanes] = {};
    float R2[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float h[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float s1[lanes] = {};
    float s2[lanes] = {};
    float gains[numBands] = { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f };
    float designedInputs[8] = {}; // inputs of the current gains
    bool designed = false;
    float bandResonance = defaultResonance;
    double sawPhases[3] = {};
    double sawBaseIncrement = -1.0;
    bool sawEnsemble = false;
    double sawIncrements[3] = {};
    double sawWrapStarts[3] = { 1.0, 1.0, 1.0 }; // 1 - increment: the polyBLEP before the wrap
};

/** M10 talkbox: the saturated carrier through the three parallel formant filters. */
float talkboxSample (ParallelTract& formants, float carrierSample, float grit) noexcept;

/** Two-tap chorus of the Ensemble voice. */
class EnsembleChorus
{
public:
    static constexpr int ringSize = 4096;

    /** LFO phases 0.17 and 0.31 times the voice index (wrapped); clears the ring. */
    void prepare (int voiceIndex, double sampleRate) noexcept;

    /** Ring and write index only: the LFOs run on across notes. */
    void reset() noexcept;

    float process (float input) noexcept;

    /** Interpolated read delayMs behind the newest written sample. */
    float readChorusTap (float delayMs) const noexcept;

    /** Tap delays of the last processed sample, ms. */
    float lastTapMs (int tap) const noexcept { return tapMs[tap]; }
    double lfoPhase (int lfo) const noexcept { return lfo == 0 ? lfo1 : lfo2; }

private:
    float ring[ringSize] = {};
    int writeIndex = 0;
    double sampleRate = 44100.0;
    double lfoStep1 = 0.0, lfoStep2 = 0.0;
    double lfo1 = 0.0;
    double lfo2 = 0.0;
    float tapMs[2] = {};
};
