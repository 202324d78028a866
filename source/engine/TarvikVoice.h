#pragma once

// One of the synthesiser's nine voices and the one sound they all play.
//
// A voice sings one Syllable per note: its onset frames from the note's start,
// the nucleus for as long as the note lasts and the coda timed to end with it.
// Per output sample it steps the syllable playback, smooths the articulation,
// computes the pitch (its slow part every 16 samples) and takes one raw sample
// from its machine core; over each span of such samples it then runs the
// output chain (bandwidth low-pass, grit, voice EQ, DC blocker, envelope, soft
// knee, breath, release tail, stereo width, pan) stage by stage, adding the
// result into the buffer it is given.
//
// Everything but construction and prepareVoice runs on the audio thread and
// works in fixed members: no allocation, no locks.

#include "engine/EngineRecords.h"
#include "engine/FilterDesign.h"
#include "engine/MachineTable.h"
#include "engine/SpeechMachine.h"
#include "engine/TptBandPass.h"
#include "engine/VoiceEnvelope.h"
#include "lyrics/SyllableRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The synthesiser's only sound; it carries the LPC chirp that M1 plays. */
class TarvikSound : public juce::SynthesiserSound
{
public:
    TarvikSound();

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

    /** 41 signed values over 110, then ten zeros; read with sampleCurve. */
    speech::ChirpTable chirp {};
};

/** The seventeen articulation values a voice smooths (the nucleus level travels beside them). */
struct Articulation
{
    float formant[3] = { 500.0f, 1400.0f, 2500.0f };
    float bandwidth[3] = { 70.0f, 100.0f, 145.0f };
    float nasalZero = 270.0f;
    float nasalPole = 270.0f;
    float voicing = 1.0f;
    float aspiration = 0.0f;
    float frication = 0.0f;
    float fricationBands[5] = {};
    float burst = 0.0f;
};

/** The targets of one sample of playback. */
struct ArticulationTargets
{
    Articulation values;
    float level = 1.0f;
};

/** Targets of an onset (coda false) or coda frame at a time inside it: closure,
    burst and noise envelopes over the frame; consonant formants do not glide. */
ArticulationTargets segmentEnvelope (const PhonemeFrame& frame, double time, bool coda) noexcept;

class TarvikVoice : public juce::SynthesiserVoice
{
public:
    explicit TarvikVoice (int voiceIndex);
    ~TarvikVoice() override;

    // juce::SynthesiserVoice
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Sets the rate (at or below 1000 Hz reads as 44100) and resets the voice; nothing renders before. */
    void prepareVoice (double sampleRate, int maximumBlockSize);

    /** Takes a copy of the block's sound and derives the smoothing targets and EQ designs.
        A non-zero number names the sound: the same number again is the same sound. */
    void applyTrackSound (const TrackSound& sound, std::uint32_t number = 0) noexcept
    {
        // Block after block the same numbered sound: what it derives is in place.
        if (number != 0 && number == appliedSoundNumber && soundApplied && appliedTrack == trackIndex && &sound != &trackSound)
            return;

        applyOtherTrackSound (sound, number);
    }

    /** Moves the voice to a track (clamped 0..2) and re-applies its sound. */
    void setTrackIndex (int track) noexcept;

    /** Re-pitches a sounding voice for a continuation note: the vowel glides on. */
    void retriggerLegato (int midiNoteNumber, float velocity, const NoteExpression& expression) noexcept;

    /** The per-track last sung frequency shared by all voices (three floats; null uses a private array). */
    void setTrackLastFrequency (float* frequencies) noexcept;

    const TrackSound& getTrackSound() const noexcept { return trackSound; }
    int getVoiceIndex() const noexcept { return voiceIndex; }
    double getVoiceSampleRate() const noexcept { return sampleRate; }
    bool isPrepared() const noexcept { return prepared; }

    // Written by the synthesiser before each start.
    Syllable pendingSyllable;
    NoteExpression pendingExpression;

    // Read by the synthesiser.
    int trackIndex = 0;
    int sungPitch = -1;

    // Accumulated over blocks; read and cleared by the block renderer.
    float meterPeakLeft = 0.0f;
    float meterPeakRight = 0.0f;
    float meterSumSquares = 0.0f;
    int meterSampleCount = 0;

    // Read-only views of the playback state.
    const Syllable& getCurrentSyllable() const noexcept { return currentSyllable; }
    const NoteExpression& getCurrentExpression() const noexcept { return currentExpression; }
    const Articulation& getArticulation() const noexcept { return current; }
    float getArticulationLevel() const noexcept { return level; }
    const SpeechMachineInput& getMachineInput() const noexcept { return input; }
    double getOnsetTime() const noexcept { return onsetTime; }
    double getNoteTime() const noexcept { return noteTime; }
    double getCodaTime() const noexcept { return codaTime; }
    bool isCodaActive() const noexcept { return codaActive; }
    bool isCodaDone() const noexcept { return codaDone; }
    double getOnsetTotal() const noexcept { return onsetTotal; }
    double getCodaTotal() const noexcept { return codaTotal; }
    float getFrequencyTarget() const noexcept { return frequencyTarget; }
    float getFrequencyCurrent() const noexcept { return frequencyCurrent; }
    float getWheel() const noexcept { return wheel; }
    float getBendSemitones() const noexcept { return bendSemitones; }
    float getVibratoSemitones() const noexcept { return vibratoSemitones; }
    float getVelocity() const noexcept { return velocity; }
    float getTail() const noexcept { return tail; }
    float getLastOutput() const noexcept { return lastOutput; }
    float getBreathRemaining() const noexcept { return breathRemaining; }
    bool isEnvelopeActive() const noexcept { return envelope.isActive(); }
    float getSmoothedMachineGain() const noexcept { return machineGain.getCurrentValue(); }
    float getSmoothedBandwidth() const noexcept { return bandwidth.getCurrentValue(); }
    const SpeechMachine& getMachine() const noexcept { return core; }

private:
    friend struct TarvikVoiceTestAccess;

    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using RatioSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    // Syllable playback and pitch, once per sample.
    void updateArticulation() noexcept;

    void updatePitch() noexcept
    {
        if (--pitchCountdown <= 0)
            controlPitch();

        pitchSample();
    }

    // e^x for |x| below 0.016 (the jitter's exponents): the cubic is within 3e-9.
    static float jitterRatioOf (float x) noexcept { return 1.0f + x * (1.0f + x * (0.5f + x * (1.0f / 6.0f))); }

    // updatePitch's per-sample part: the glide, the ratio's step, the noise and the jitter.
    // Called while the pitch is not settled (pitchSettled is false).
    void pitchSample() noexcept
    {
        const float glideBefore = frequencyCurrent;
        frequencyCurrent += (frequencyTarget - frequencyCurrent) * pitchGlideCoefficient;
        pitchRatio += pitchRatioStep;

        // The noise value drawn here also feeds the machine and the breath.
        const float n = core.nextNoise();
        input.noise = n;
        jitter += (n - jitter) * a22;

        float f0 = frequencyCurrent * pitchRatio;

        // Without jitter (its ratio is exactly 1), tremor and M1 only the clamp applies.
        if (pitchPlain)
        {
            f0 = speech::clampTo (f0, 20.0f, blockF0Ceiling);
        }
        else
        {
            if (blockTremor)
                input.tremolo = 1.0f - 0.11f * (0.5f * core.nextTremor() + 0.5f);

            f0 = speech::clampTo (f0 * jitterRatioOf (jitterExponent * jitter), 20.0f, blockF0Ceiling);

            // M1 sings whole periods of its 8 kHz clock.
            if (blockMachine == 0)
                f0 = 8000.0f / std::max (roundHalfAway (8000.0f / std::max (f0, 35.0f)), 8.0f);
        }

        input.f0 = f0;
        input.increment = static_cast<double> (f0) * samplePeriod;

        // Nothing that moves the pitch moved: the next sample gives this one's f0.
        if (pitchSteady)
            pitchSettled = frequencyCurrent == glideBefore;
    }

    // The pitch's slow part (glide coefficient, scoop, slide, curve, bend,
    // vibrato, offsets) every pitchInterval samples, for the interval's last
    // sample; updatePitch runs the ratio there linearly and adds the glide
    // and the jitter per sample.
    void controlPitch() noexcept;
    float pitchCurveAt (double noteSeconds) noexcept;

    // The held forms of both, inline in the sample loop: a settled nucleus
    // with no coda to start and a settled pitch take no call.
    // codaPending is codaMayStart() once the note's clock may reach the
    // coda's time: only a new note makes it true, and where it turns false
    // updateArticulation holds too.
    void stepArticulation (bool codaPending) noexcept
    {
        if (articulationSettled && ! codaActive && ! codaPending)
            holdSettledArticulation();
        else
            updateArticulation();
    }

    // Whatever moves the pitch clears its settled states; a held pitch that
    // starts moving again takes its next control step at once.
    void unsettlePitch() noexcept
    {
        if (pitchSettled)
        {
            pitchCountdown = 0;
            vibratoPhase = speech::advancePhase (vibratoPhase, heldPitchSamples * vibratoStep);
            heldPitchSamples = 0.0;
        }

        pitchSettled = false;
        pitchSteady = false;
    }

    // A jump (a new note, octave, machine or character) starts the control
    // steps over from the current sample.
    void restartPitch() noexcept
    {
        unsettlePitch();
        pitchRestart = true;
        pitchCountdown = 0;
    }

    void stepPitch() noexcept
    {
        if (pitchSettled)
            holdSettledPitch();
        else
            updatePitch();
    }

    // A pattern note whose coda has yet to start checks its timing every sample.
    bool codaMayStart() const noexcept
    {
        return ! codaActive && ! codaDone && currentExpression.fromNote != 0 && currentSyllable.codaCount > 0
            && codaTotal > 0.005;
    }

    // The note time from which a pattern note's coda starts (infinite: never).
    double codaStartTime() const noexcept;

    // Samples, up to limit, that the note's clock takes to reach codaStartTime.
    int samplesBeforeCoda (int limit) const noexcept;

    // Only the frame clock runs on.
    void holdSettledArticulation() noexcept
    {
        if (blockMachine <= 1)
        {
            frameHold -= samplePeriod;

            if (frameHold <= 0.0)
                frameHold = blockMachine == 0 ? 0.025 : 0.016;
        }

        if (machineInputStale)
            writeMachineFormants();
    }

    // f0 and its increment stand, the noise and the jitter run on; the
    // vibrato phase catches up when the pitch moves again.
    void holdSettledPitch() noexcept
    {
        heldPitchSamples += 1.0;
        const float n = core.nextNoise();
        input.noise = n;
        jitter += (n - jitter) * a22;
    }
    void startCoda() noexcept;
    void endCoda() noexcept;
    void nucleusTargets (ArticulationTargets& targets, bool glide) const noexcept;
    void writeMachineFormants() noexcept;

    void advanceSmoothers() noexcept;

    // The block runs in spans: the machine pass steps the playback, the pitch
    // and the machine over a span into chunkSamples, then the output chain
    // runs over it stage by stage. Each stage is causal, so this gives the
    // samples of the sample-by-sample order as long as what a stage reads is what it
    // had at that sample: what the smoothers give is kept per sample while
    // they move; where that is not enough (a breath to play, an output state
    // broken between blocks) the span is one sample.
    struct BlockSetup
    {
        float* left = nullptr;
        float* right = nullptr;     // null: mono
        bool sideSilent = false;
        bool sustained = false;     // the envelope holds heldLevel all block
        float heldLevel = 0.0f;
        bool codaPending = false;
        float bandwidthTop = 0.0f;
        EqualiserSections eqUsed;
        float peakLeft = 0.0f, peakRight = 0.0f, sumSquares = 0.0f;
    };

    int runMachine (int limit, const BlockSetup& setup) noexcept;
    int runHeldMachine (int limit, const BlockSetup& setup) noexcept;
    // A held vowel's machine runs over pieces of at most this many samples.
    static constexpr int heldPieceCapacity = 64;
    enum class PitchPiece { settled, plain, jittered };
    template <PitchPiece form>
    void fillPitchPiece (int length, float* noises, float* f0s, double* increments, bool* lowBits) noexcept;
    void advanceClocks (int samples) noexcept;
    void noteControlTick (int index, float bandwidthTop) noexcept;
    // fixedLength 1 compiles the one-sample spans without the loops' set-up; 0 takes any length.
    template <int fixedLength>
    void runOutputChain (int count, BlockSetup& setup) noexcept;
    template <int fixedLength>
    void finishSpan (int from, int to, BlockSetup& setup) noexcept;
    bool outputStatesTame() const noexcept;

    // Tells the machine its design inputs may have moved (0 is left to other writers).
    void bumpDesignRevision() noexcept { input.designRevision = input.designRevision == ~0u ? 1u : input.designRevision + 1u; }
    void jumpSmoothers() noexcept;
    bool anySmootherMoving() const noexcept;
    void applyOtherTrackSound (const TrackSound& sound, std::uint32_t number) noexcept;
    void redesignEq (const TrackSoundRecord& rec, bool eqOn) noexcept;
    void takeFirstFrame() noexcept;
    void clearWidthRing() noexcept;
    void primeSideLow() noexcept;
    void designPan (float panValue) noexcept;
    void clearOutputStates() noexcept;
    float& lastFrequencyOf (int track) noexcept;

    // Identity.
    int voiceIndex = 0;
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    bool prepared = false;

    // Sound.
    TrackSound trackSound;
    const speech::ChirpTable* chirp = nullptr;
    float* sharedLastFrequency = nullptr;
    float ownLastFrequency[3] = {};

    // Note.
    Syllable currentSyllable;
    NoteExpression currentExpression;
    float velocity = 0.8f;
    float frequencyTarget = 220.0f;
    float frequencyCurrent = 220.0f;
    float wheel = 0.0f;
    float bendSemitones = 0.0f;
    float scoopSemitones = 0.0f;
    float curveSemitones = 0.0f;
    double vibratoPhase = 0.0;
    float jitter = 0.0f;
    float vibratoSemitones = 0.0f;

    // Timing.
    double onsetTime = 0.0;
    double noteTime = 0.0;
    double codaTime = 0.0;
    bool codaActive = false;
    bool codaDone = false;
    double onsetTotal = 0.0;
    double codaTotal = 0.0;

    // Articulation.
    Articulation current;
    Articulation latched;
    float level = 1.0f;
    double frameHold = 0.0;

    // The held nucleus reached a fixed point: the articulation stands still
    // until a note, coda or machine change. The machine's formant inputs are
    // rewritten only when the articulation or a smoother moved.
    bool articulationSettled = false;
    bool machineInputStale = true;

    // Smoothers.
    RatioSmoother formantRatio, f1Scale, f2Scale, f3Scale, bandwidth;
    LinearSmoother opening, closing, tilt, grit, harmonize, glide, whisper, vibrato, width, buzz,
        bandwidthScale, breathiness, gain, pan, machineGain, pitchOffset;

    // Set once every smoother has reached its target and its value has been
    // taken: until a target moves again the values below stay as they are.
    bool smoothersSettled = false;

    // Set once the targets and EQ designs follow trackSound for this rate,
    // track and note; cleared by whatever else they depend on.
    bool soundApplied = false;
    int appliedTrack = -1;
    std::uint32_t appliedSoundNumber = 0; // 0: trackSound is no numbered sound

    // This sample's smoothed values.
    struct Smoothed
    {
        float m1 = 1.0f, m2 = 1.0f, m3 = 1.0f;
        float bandwidth = 6200.0f;
        float grit = 0.0f, glide = 0.0f, vibrato = 0.0f, width = 0.0f, buzz = 0.15f;
        float gain = 1.0f, pan = 0.0f, machineGain = 4.55f, pitchOffset = 0.0f;
    } now;

    // Coefficients of the current rate.
    float a8ms = 0.0f, a2ms = 0.0f, a2_2ms = 0.0f, a4_5ms = 0.0f, a1_8ms = 0.0f;
    float a22 = 0.0f, a2400 = 0.0f, a720 = 0.0f, a240 = 0.0f;
    float scoopDecay = 0.0f, tailDecay = 0.0f, dcPole = 0.0f;
    float glideDesigned = -1.0f, glideCoefficient = 0.0f;
    float pitchSemitones = 0.0f, pitchRatio = 1.0f;

    // Block setup.
    int blockMachine = 3;
    int blockHarmonizeMode = 0;
    float blockOctaveSemitones = 0.0f;
    float blockBendTarget = 0.0f;   // wheel x bend range: both change between blocks only
    float blockF0Ceiling = 19404.0f;
    bool blockTremor = false;

    // The pitch reached a fixed point (see updatePitch); cleared by whatever moves it.
    bool pitchSettled = false;
    bool pitchSteady = false;  // the last control step moved nothing but the glide
    bool pitchPlain = false;   // no jitter, no tremor and not M1: pitchSample only clamps f0
    double vibratoStep = 0.0;

    // Control-rate pitch.
    static constexpr int pitchInterval = 16;
    int pitchCountdown = 0;
    double heldPitchSamples = 0.0; // samples the settled pitch held without moving the vibrato phase
    bool pitchRestart = true;
    float pitchTarget = 1.0f, pitchRatioStep = 0.0f;
    float pitchGlideCoefficient = 0.0f;
    float jitterExponent = 0.0f;
    float pitchDecayInterval = 0.0f, scoopDecayInterval = 0.0f;
    int curveSegment = -1;          // the curve's segment curveWeights hold (-1: none; a new note clears it)
    float curveWeights[4] = {};

    // Machine.
    SpeechMachine core;
    SpeechMachineInput input;

    // Envelope and output.
    VoiceEnvelope envelope;
    float lastOutput = 0.0f;
    float tail = 0.0f;
    float breathRemaining = 0.0f;
    float breathDuration = 0.085f;
    float breathLow1 = 0.0f, breathLow2 = 0.0f;
    float dcIn = 0.0f, dcOut = 0.0f;

    enum EqSection { eqHighPass1, eqHighPass2, eqLowShelf, eqPeak, eqHighShelf, eqLowPass1, eqLowPass2, eqSections };
    enum EqValue { eqvHighPassHz, eqvLowShelfHz, eqvLowShelfDb, eqvPeakDb, eqvPeakHz, eqvPeakQ, eqvHighShelfHz,
                   eqvHighShelfDb, eqvLowPassHz, eqValues };
    BiquadSection eq[eqSections];
    float eqDesigned[eqValues] = {};

    // The JUCE state-variable low-pass, sample for sample, without its channel vectors and type switch.
    TptBandPass bandwidthFilter;
    float bandwidthCutoff = -1.0f;
    float gritDesigned = -1.0f, gritDrive = 1.0f, gritMakeup = 1.0f;

    static constexpr int widthRingSize = 4096;
    float widthRing[widthRingSize] = {};
    int widthWrite = 0;
    int widthTap1 = 480;
    int widthTap2 = 820;
    float sideLow = 0.0f;
    bool sideLowStale = false;   // the side low-pass skipped blocks and awaits priming
    int widthPrimeSamples = 0;   // 0: this rate never skips it

    float panDesigned = 2.0f, panLeft = 1.0f, panRight = 1.0f;

    static constexpr int chunkCapacity = 512;

    // Where in the span the bandwidth low-pass takes a new cutoff, and which.
    int cutCount = 0;
    int cutAt[chunkCapacity] = {};
    float cutTo[chunkCapacity] = {};

    // While the smoothers move the chain reads their values sample by sample from here.
    bool spanMoving = false;
    float movingGain[chunkCapacity] = {};
    float movingMachineGain[chunkCapacity] = {};
    float movingGrit[chunkCapacity] = {};
    float movingWidth[chunkCapacity] = {};
    float movingPan[chunkCapacity] = {};

    // One span of the block (see BlockSetup): the machine's samples, then the
    // chain's in place; the envelope per sample while it moves; the side signal.
    float chunkSamples[chunkCapacity] = {};
    float chunkEnvelope[chunkCapacity] = {};
    float chunkSide[chunkCapacity] = {};
};
