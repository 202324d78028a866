#pragma once

// The machine core of one voice: everything that turns one sample of
// articulation and pitch into one raw sample of one of the ten speech
// machines. The voice owns one by value, calls beginBlock at the start of
// every block and processSample once per output sample; the result still needs
// the colour gain, which the voice applies in its output chain.
//
// Per sample the voice draws the noise value with nextNoise (it also feeds the
// vibrato jitter and the breath) and, for the Tremor character, the tremor
// sine with nextTremor, then fills a SpeechMachineInput. Nothing here
// allocates, locks or fails; every input is clamped before it reaches a filter.

#include "engine/DeviceColour.h"
#include "engine/MachineTable.h"
#include "engine/SpeechMachineModels.h"
#include "engine/SpeechSources.h"
#include "engine/SpeechTracts.h"

/** The per-sample inputs of the machine core, as the voice computes them. */
struct SpeechMachineInput
{
    // Formant multipliers (formant shift ratio times the preset's formant scales).
    float m1 = 1.0f, m2 = 1.0f, m3 = 1.0f;

    // Formant frequencies after multiplication, clamping and rounding, Hz.
    float f1 = 500.0f, f2 = 1400.0f, f3 = 2500.0f, f4 = 3450.0f, f5 = 4400.0f;

    // Frame bandwidths times the bandwidth scale, Hz; the scale itself widens R4 and R5.
    float b1 = 70.0f, b2 = 100.0f, b3 = 145.0f;
    float bandwidthScale = 1.0f;

    // Smoothed articulation.
    float voicing = 1.0f;
    float aspiration = 0.0f;
    float frication = 0.0f;
    float fricationBands[FricationBank::numBands] = {};
    float burst = 0.0f;
    float nasalZero = 270.0f;
    float nasalPole = 270.0f;
    float level = 1.0f;              // nucleus level

    // Pitch.
    float f0 = 220.0f;               // Hz
    double increment = 0.005;        // f0 / sample rate

    // Source shape (smoothed preset values and track controls).
    float openQuotient = 0.4f;
    float closingQuotient = 0.14f;
    float tiltCoefficient = 0.2f;    // one-pole coefficient of the tilt corner
    float buzz = 0.0f;
    float whisper = 0.0f;            // 0..1
    float breathiness = 0.0f;
    float harmonizeAmount = 0.0f;    // 0..1
    int harmonizeMode = 0;           // 0..5
    float tremolo = 1.0f;            // 1 except for the Tremor character

    bool closure = false;            // M8: the onset plosive's closure is being sung
    float noise = 0.0f;              // this sample's value from nextNoise

    // A writer that bumps this whenever it rewrites a design input (the
    // formants, bandwidths, scale, nasal values, m1, m3, closure) spares the
    // machine comparing them; 0 means "unknown", always compared.
    std::uint32_t designRevision = 0;
};

/**
    The values that move per sample in a held span, one per sample: the noise
    drawn for it and the pitch (which stand where the pitch stands).
*/
struct SpeechMachineSpan
{
    const float* noise = nullptr;
    const float* f0 = nullptr;
    const double* increment = nullptr;
    const bool* lowBit = nullptr; // bit 0 of the noise state after each draw
};

/** The two oldest machines step their first three formants on a coarse grid. */
void quantiseMachineFormants (int machine, SpeechMachineInput& input) noexcept;

class SpeechMachine
{
public:
    explicit SpeechMachine (int voiceIndex = 0) noexcept;

    /** Resets everything for a new sample rate (at or below 1000 Hz reads as 44100). */
    void prepare (double sampleRate) noexcept;

    /** Clean machine state for a note started on an idle voice; the colour filters and chorus LFOs run on. */
    void resetForNote() noexcept;

    /** Block setup from the track's machine (0..9) and voice; chirp is the LPC table M1 plays, or null. */
    void beginBlock (int machine, int voice, const speech::ChirpTable* chirp) noexcept;

    /** Draws this sample's white noise value. */
    float nextNoise() noexcept { return noise.next(); }

    /** Advances the 5.8 Hz tremor LFO and returns its sine. */
    float nextTremor() noexcept;

    /** The sine nextTremor will return after samples - 1 further calls; the LFO does not move. */
    float tremorAhead (int samples) const noexcept;

    /** One machine sample after the native-rate hold and the device colour (before its gain). */
    float processSample (const SpeechMachineInput& in) noexcept { return sampleFunction (*this, in); }

    /**
        Up to n samples of a held input, the same as processSample once per
        sample with the span's noise, f0 and increment written into in: every
        other field of in (the tremolo too) stands. out[k] is the sample times
        gain; the span ends after the first one beyond limit in size (or NaN).
        Returns the samples run.
    */
    int processSpan (const SpeechMachineInput& in, const SpeechMachineSpan& span, float gain, float limit, float* out,
                     int n) noexcept
    {
        return spanFunction (*this, in, span, gain, limit, out, n);
    }

    /** The first sample of the last span after which controlUpdated() would have been true, or -1. */
    int firstSpanControl() const noexcept { return spanControl; }

    /** Bit 0 of the noise state, for a span's lowBit. */
    bool noiseLowBit() const noexcept { return noise.lowBit(); }

    /** The noise generator's state, to draw the same values again. */
    std::uint32_t noiseState() const noexcept { return noise.getState(); }
    void restoreNoiseState (std::uint32_t state) noexcept { noise.setState (state); }

    float colourGain() const noexcept { return colour.gain(); }

    /** True when the last processSample ran the control-rate designs. */
    bool controlUpdated() const noexcept { return controlRan; }

    // Block state, for the voice and for inspection.
    int machine() const noexcept { return machineId; }
    VoiceCharacter character() const noexcept { return characterId; }
    bool isCoarse() const noexcept { return coarse; }
    bool isTalkbox() const noexcept { return talkbox; }
    bool isCascade() const noexcept { return cascade; }
    float driveCompensation() const noexcept { return drive; }
    double nativeRatio() const noexcept { return ratio; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The machine sample after the hold, before the colour filters. */
    float lastMachineSample() const noexcept { return lastRaw; }

    const GlottalSource& glottalSource() const noexcept { return glottal; }
    const FricationBank& fricationBank() const noexcept { return frication; }
    const DeviceColour& deviceColour() const noexcept { return colour; }
    const CascadeTract& cascadeTract() const noexcept { return cascadeFilters; }
    const ParallelTract& parallelTract() const noexcept { return parallel; }
    const WaveguideTract& waveguideTract() const noexcept { return waveguide; }
    const FormantFm& formantFm() const noexcept { return fm; }
    const VocoderBank& vocoderBank() const noexcept { return vocoder; }
    const EnsembleChorus& ensembleChorus() const noexcept { return chorus; }
    double tremorPhase() const noexcept { return tremor; }

private:
    // The sample functions are numbered by machine id, with two more: machine 3
    // with hq, and machine 0 playing its chirp table.
    static constexpr int hqKind = 10;
    static constexpr int chirpKind = 11;

    // What moves per sample, and what a held span works out once.
    struct SampleValues
    {
        double increment;
        float f0;
        float noise;
        bool lowBit;
    };

    // The voiced, aspirated and frication gates of an input: a span takes
    // them once, a single sample from its own input.
    struct InputGains
    {
        float S;                   // voiced gain
        float G, gravelG;          // aspirated gain, and on Gravel's flipped periods
        bool fricating;            // the frication bank runs, whatever its hold
    };

    InputGains gainsOf (const SpeechMachineInput& in) const noexcept;

    // The input's harmonize mode, clamped once for as long as it stands.
    void takeHarmonizeMode (int mode) noexcept
    {
        if (mode != harmonizeModeIn)
        {
            harmonizeModeIn = mode;
            harmonyMode = speech::clampTo (mode, 0, speech::unisonMode);
        }
    }

    // Held: a span sample, its gains and shape worked out before the span;
    // Quiet: the frication bank is known to stay idle.
    template <int Kind, bool Held, bool Quiet = false>
    float sampleOf (const SpeechMachineInput& in, const SampleValues& p, const InputGains& gains, int index) noexcept;

    // The span's samples from up to to, one at a time; returns the index after the last one run.
    template <int Kind, bool Quiet>
    int runSpanSamples (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains, float gain,
                        float limit, float* out, int from, int to) noexcept;

    template <int Kind>
    int spanOf (const SpeechMachineInput& in, const SpeechMachineSpan& span, float gain, float limit, float* out,
                int n) noexcept;

    // M2, M4, M5, M6, M8 and M9 run a held span in stages over pieces that
    // end before a control step that may design: the source of every sample,
    // then the tract over them (and M9's formant FM), then the rest. A
    // control step that snaps snaps each stage's states on its sample. Each
    // stage's recursions then overlap from sample to sample; the same
    // operations in the same order per state give the samples of the
    // single-sample path.
    struct StagedValues;

    // What the source and tract stages move, to go back to a sample.
    struct StagedState
    {
        GlottalSource glottal;
        FricationBank frication;
        CascadeTract::State tract;
        ParallelTract parallel;
        FormantFm fm;
        float aspirationMemory, lastTractOut;
        int controlCounter, snapCountdown, spanControl;
        bool controlRan;
    };

    template <int Kind, bool Quiet>
    int runStagedSpan (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains, float gain,
                       float limit, float* out, int n) noexcept;

    template <int Kind, bool Quiet>
    void stageSources (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains, int from,
                       int to, StagedValues& st) noexcept;

    template <int Kind>
    void stageTract (int from, int to, StagedValues& st) noexcept;

    // Save copies the stages' states into saved, otherwise back from it.
    template <int Kind, bool Quiet, bool Save>
    void keepStaged (StagedState& saved) noexcept;

    // M9's formant FM over a piece, from the source stage's phases.
    void runFm (StagedValues& st, const double* increments, int n) noexcept;

    // The control part of a sample: the designs when the inputs moved, the snap, the counters.
    template <bool Held>
    void controlStep (const SpeechMachineInput& in, int index) noexcept;

    // The counters of a control part; on a control step designs, then snaps when one is due.
    template <bool Held, typename Designs, typename Snaps>
    void countControl (int index, Designs&& designs, Snaps&& snaps) noexcept;

    static bool designInputsAreNumbers (const SpeechMachineInput& in) noexcept;

    template <int Kind>
    static float runSample (SpeechMachine& core, const SpeechMachineInput& in) noexcept
    {
        return core.sampleOf<Kind, false> (in, { in.increment, in.f0, in.noise, core.noise.lowBit() }, {}, 0);
    }

    template <int Kind>
    static int runSpan (SpeechMachine& core, const SpeechMachineInput& in, const SpeechMachineSpan& span, float gain,
                        float limit, float* out, int n) noexcept
    {
        return core.spanOf<Kind> (in, span, gain, limit, out, n);
    }

    template <int Kind>
    void beginSpan (const SpeechMachineInput& in) noexcept;

    // The fields of fmInput a held input gives.
    void writeHeldFmInput (const SpeechMachineInput& in, float voicedGain) noexcept;

    template <int Machine>
    float holdAtNativeRate (float v) noexcept;

    void runControlDesigns (const SpeechMachineInput& in) noexcept;
    bool designInputsChanged (const SpeechMachineInput& in) noexcept; // after the revision check
    float ringBot (float v, float f0) noexcept;
    void snapStates() noexcept;
    void snapSources() noexcept; // the glottal tilt, the aspiration and the frication: snapStates' first part

    // Identity and rate.
    int voiceIndex = 0;
    double sampleRate = 44100.0;

    // Block flags.
    int machineId = 3;

    // The block's machine chooses the sample function once per block.
    using SampleFunction = float (*) (SpeechMachine&, const SpeechMachineInput&) noexcept;
    SampleFunction sampleFunction = nullptr;
    using SpanFunction = int (*) (SpeechMachine&, const SpeechMachineInput&, const SpeechMachineSpan&, float, float,
                                  float*, int) noexcept;
    SpanFunction spanFunction = nullptr;
    int spanControl = -1;
    VoiceCharacter characterId = VoiceCharacter::None;
    bool hq = false;
    bool coarse = true;
    bool talkbox = false;
    bool cascade = false;
    float grit = 0.0f;
    float drive = 1.0f;
    double ratio = 0.0;
    const speech::ChirpTable* chirp = nullptr;

    // Per-rate coefficients.
    float a320 = 0.0f, a1100 = 0.0f, a1600 = 0.0f;
    double chirpStep = 0.0;
    double samplePeriod = 1.0 / 44100.0;
    double tremorStep = 0.0;
    int combDelay = 8;

    // Sources and tracts.
    SpeechNoise noise;
    GlottalSource glottal;
    GlottalInput glottalInput;   // the chirp path's fields
    int harmonizeModeIn = 0;     // the input mode harmonyMode was clamped from
    int harmonyMode = 0;
    float aspirationMemory = 0.0f;
    FricationBank frication;
    CascadeTract cascadeFilters;
    ParallelTract parallel;
    DecayingSines decayingSines;
    WaveguideTract waveguide;
    FormantFm fm;
    FormantFm::Input fmInput {}; // grit, character and sample period set with the preset
    VocoderBank vocoder;
    EnsembleChorus chorus;
    DeviceColour colour;

    // Characters.
    static constexpr int combSize = 1024;
    float comb[combSize] = {};
    int combWrite = 0;
    double ringPhase = 0.0;
    double tremor = 0.0;

    // Native-rate hold.
    double holdCounter = 0.0;
    float heldSample = 0.0f;

    int controlCounter = 0;
    int snapCountdown = 0;
    bool controlRan = false;

    // The inputs of the last control-rate designs, which are pure functions of
    // them: a held articulation designs nothing again.
    bool designsCurrent = false;
    float designedInputs[14] = {};
    std::uint32_t designedRevision = 0;
    float lastRaw = 0.0f;

    // The tract's last output: a tract that sounds at this level is far from
    // the silent threshold in every state.
    static constexpr float soundingLevel = 1.0e-6f;
    float lastTractOut = 0.0f;
};
