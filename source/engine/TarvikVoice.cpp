#include "engine/TarvikVoice.h"

#include "lyrics/SyllablePlanBuilder.h"

#include <cmath>
#include <cstring>
#include <memory>

using speech::atLeast;
using speech::clampTo;

namespace
{
    constexpr int chirpValues[41] = { 0,   42,  -44, 50,  -78, 18,  37,  20,  2,   -31, -59, 2,   95, 90,
                                      5,   15,  38,  -4,  -91, -91, -42, -35, -36, -4,  37,  43,  34, 33,
                                      15,  -1,  -8,  -18, -19, -17, -9,  -10, -6,  0,   3,   2,   1 };

    constexpr float attackSeconds = 0.007f;
    constexpr float decaySeconds = 0.05f;
    constexpr float sustainLevel = 0.95f;
    constexpr float releaseSeconds = 0.055f;

    constexpr float breathSeconds = 0.088f;
    constexpr float kneeStart = 0.78f;
    constexpr float tailFloor = 0.000001f;
    constexpr int harmonizeUnison = 5;
    constexpr int widthMask = 4095;

    float timeConstantCoefficient (double seconds, double sampleRate) noexcept
    {
        return static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
    }

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    double frameSeconds (const PhonemeFrame& frame) noexcept
    {
        // A negative or broken duration is a frame that takes no time.
        return frame.duration > 0.0f && std::isfinite (frame.duration) ? static_cast<double> (frame.duration) : 0.0;
    }

    float noteFrequency (int note) noexcept
    {
        return atLeast (static_cast<float> (440.0 * std::exp2 ((note - 69) / 12.0)), 20.0f);
    }

    bool movedBeyond (float value, float designed, float threshold) noexcept
    {
        return std::abs (value - designed) > threshold;
    }

    template <typename Smoother>
    void jump (Smoother& s) noexcept
    {
        s.setCurrentAndTargetValue (s.getTargetValue());
    }

    // A machine sample beyond this (or not finite) ends the span it is in, so
    // that the chain sees it, and clears what it broke, before the machine
    // runs on. Below it no stage of the chain can overflow: the filters'
    // gains are far below 1e20 and the knee bounds what follows it.
    constexpr float unbrokenLimit = 1.0e15f;

    /** Sections in series over a span in place: BiquadSection::process on each
        in turn per sample, on local copies the compiler keeps in registers;
        the value is rounded to float once, after the last section. */
    template <int count>
    void runSections (BiquadSection* const (&sections)[count], float* x, int n) noexcept
    {
        BiquadSection local[count];

        for (int k = 0; k < count; ++k)
            local[k] = *sections[k];

        for (int i = 0; i < n; ++i)
        {
            double v = x[i];

            for (int k = 0; k < count; ++k)
                v = local[k].processDouble (v);

            x[i] = static_cast<float> (v);
        }

        for (int k = 0; k < count; ++k)
            *sections[k] = local[k];
    }

    /** The sum of a[i] squared in four running sums, so that it becomes vector code. */
    forcedinline float sumOfSquares (const float* a, int n) noexcept
    {
        float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f, q3 = 0.0f;
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            q0 += a[i] * a[i];
            q1 += a[i + 1] * a[i + 1];
            q2 += a[i + 2] * a[i + 2];
            q3 += a[i + 3] * a[i + 3];
        }

        for (; i < n; ++i)
            q0 += a[i] * a[i];

        return (q0 + q1) + (q2 + q3);
    }

    /** The largest magnitude of n values (a one-sample span skips the vector helper's set-up). */
    forcedinline float peakOf (const float* a, int n) noexcept
    {
        if (n >= 16)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (a, n);
            return std::max (-range.getStart(), range.getEnd());
        }

        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (a[i]));

        return peak;
    }

    forcedinline void addInto (float* dest, const float* a, int n) noexcept
    {
        if (n >= 16)
        {
            juce::FloatVectorOperations::add (dest, a, n);
            return;
        }

        for (int i = 0; i < n; ++i)
            dest[i] += a[i];
    }

    /** The bits of |v| (non-negative floats order as their bits do). */
    forcedinline std::int32_t magnitudeBits (float v) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits & 0x7fffffff;
    }

    inline float fromBits (std::int32_t bits) noexcept
    {
        float v;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }

    /** (s + side) x pl into l and left, (s - side) x pr into r and right (without side: s
        alone, copied into ring) in one pass, with the largest |l| and |r|; every s and side is finite. */
    template <bool withSide>
    forcedinline void panInto (float* left, float* right, float* l, float* r, const float* s, const float* side, int n,
                               float pl, float pr, float& peakLeft, float& peakRight, float* ring = nullptr) noexcept
    {
        std::int32_t pkl = 0, pkr = 0;

        for (int i = 0; i < n; ++i)
        {
            const float a = (withSide ? s[i] + side[i] : s[i]) * pl;
            const float b = (withSide ? s[i] - side[i] : s[i]) * pr;
            l[i] = a;
            r[i] = b;
            left[i] += a;
            right[i] += b;

            if (withSide)
            {
                pkl = std::max (pkl, magnitudeBits (a));
                pkr = std::max (pkr, magnitudeBits (b));
            }
            else
            {
                ring[i] = s[i];
                pkl = std::max (pkl, magnitudeBits (s[i]));
            }
        }

        // |s| x |pan| rounds as each sample's product does: the largest |s| gives both peaks.
        peakLeft = withSide ? fromBits (pkl) : fromBits (pkl) * std::abs (pl);
        peakRight = withSide ? fromBits (pkr) : fromBits (pkl) * std::abs (pr);
    }

    /** The bits of the largest |a[i]|: at or above those of infinity where any a[i] is not finite.
        Non-negative floats order as their bits do, and integers make a vector reduction. */
    forcedinline std::int32_t largestMagnitudeBits (const float* a, int n) noexcept
    {
        std::int32_t top = 0;

        for (int i = 0; i < n; ++i)
        {
            std::int32_t bits;
            std::memcpy (&bits, a + i, sizeof bits);
            top = std::max (top, bits & 0x7fffffff);
        }

        return top;
    }

    /** The first sample in [from, n) that is not finite, or n; the common case is one vector pass. */
    forcedinline int firstBroken (const float* x, int from, int n) noexcept
    {
        std::uint32_t any = 0;

        for (int i = from; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            any |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
        }

        if (any != 0)
            for (int i = from; i < n; ++i)
                if (! std::isfinite (x[i]))
                    return i;

        return n;
    }
}

//==============================================================================
TarvikSound::TarvikSound()
{
    for (int i = 0; i < 41; ++i)
        chirp[i] = static_cast<float> (chirpValues[i]) / 110.0f;
}

//==============================================================================
TarvikVoice::TarvikVoice (int index)
    : trackIndex (clampTo (index, 0, 2)),
      voiceIndex (index < 0 ? 0 : index),
      core (index < 0 ? 0 : index)
{
    // Built off the stack: a plan holds 256 syllables.
    auto plan = std::make_unique<SyllablePlan>();
    sustainedVowelPlan (*plan);
    pendingSyllable = plan->lyric[0];
    currentSyllable = plan->lyric[0];

    initTrackSound (trackSound);
    prepareVoice (44100.0, 512);
    prepared = false;
}

TarvikVoice::~TarvikVoice() = default;

void TarvikVoice::setTrackLastFrequency (float* frequencies) noexcept
{
    sharedLastFrequency = frequencies;
}

float& TarvikVoice::lastFrequencyOf (int track) noexcept
{
    const int t = clampTo (track, 0, 2);
    return sharedLastFrequency != nullptr ? sharedLastFrequency[t] : ownLastFrequency[t];
}

//==============================================================================
void TarvikVoice::prepareVoice (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;
    samplePeriod = 1.0 / sampleRate;
    const double sr = sampleRate;

    juce::ignoreUnused (maximumBlockSize);
    bandwidthFilter.prepare (sr);
    bandwidthFilter.set (bandwidthFilter.getCutoff(), 0.7071f);
    bandwidthCutoff = -1.0f;

    core.prepare (sr);

    envelope.setSampleRate (sr);
    envelope.setParameters ({ attackSeconds, decaySeconds, sustainLevel, releaseSeconds });

    a8ms = timeConstantCoefficient (0.008, sr);
    a2ms = timeConstantCoefficient (0.002, sr);
    a2_2ms = timeConstantCoefficient (0.0022, sr);
    a4_5ms = timeConstantCoefficient (0.0045, sr);
    a1_8ms = timeConstantCoefficient (0.0018, sr);
    a22 = onePoleCoefficient (22.0, sr);
    a2400 = onePoleCoefficient (2400.0, sr);
    a720 = onePoleCoefficient (720.0, sr);
    a240 = onePoleCoefficient (240.0, sr);
    scoopDecay = static_cast<float> (std::exp (-1.0 / (0.028 * sr)));
    scoopDecayInterval = static_cast<float> (std::exp (-pitchInterval / (0.028 * sr)));
    pitchDecayInterval = static_cast<float> (std::pow (1.0 - static_cast<double> (a1_8ms), pitchInterval));
    tailDecay = static_cast<float> (std::exp (-1.0 / (0.005 * sr)));
    dcPole = static_cast<float> (std::exp (-2.0 * speech::pi * 18.0 / sr));
    glideDesigned = -1.0f;
    gritDesigned = -1.0f;
    panDesigned = 2.0f;

    // Ramps start at the values of M4 "Classic 84".
    const int articulationRamp = static_cast<int> (std::floor (0.02 * sr));
    const int mixRamp = static_cast<int> (std::floor (0.015 * sr));
    const int offsetRamp = static_cast<int> (std::floor (0.01 * sr));

    const auto setUp = [] (auto& smoother, int steps, float value)
    {
        smoother.reset (steps);
        smoother.setCurrentAndTargetValue (value);
    };

    setUp (formantRatio, articulationRamp, 1.0f);
    setUp (f1Scale, articulationRamp, 0.94f);
    setUp (f2Scale, articulationRamp, 0.95f);
    setUp (f3Scale, articulationRamp, 0.97f);
    setUp (bandwidth, articulationRamp, 6200.0f);
    setUp (opening, articulationRamp, 0.34f);
    setUp (closing, articulationRamp, 0.12f);
    setUp (tilt, articulationRamp, onePoleCoefficient (1450.0, sr));
    setUp (grit, articulationRamp, 0.0f);
    setUp (harmonize, articulationRamp, 0.0f);
    setUp (glide, articulationRamp, 0.0f);
    setUp (whisper, articulationRamp, 0.0f);
    setUp (vibrato, articulationRamp, 0.0f);
    setUp (width, articulationRamp, 0.0f);
    setUp (buzz, articulationRamp, 0.15f);
    setUp (bandwidthScale, articulationRamp, 0.96f);
    setUp (breathiness, articulationRamp, 0.02f);
    setUp (gain, mixRamp, 1.0f);
    setUp (pan, mixRamp, 0.0f);
    setUp (machineGain, mixRamp, 4.55f);
    setUp (pitchOffset, offsetRamp, 0.0f);
    smoothersSettled = false;
    soundApplied = false;

    // Identity sections until the next application designs them.
    for (auto& section : eq)
    {
        section.coefficients = BiquadCoefficients {};
        section.reset();
    }

    eqDesigned[eqvHighPassHz] = -1.0f;
    eqDesigned[eqvLowShelfHz] = -1.0f;
    eqDesigned[eqvLowShelfDb] = 999.0f;
    eqDesigned[eqvPeakDb] = 999.0f;
    eqDesigned[eqvPeakHz] = -1.0f;
    eqDesigned[eqvPeakQ] = -1.0f;
    eqDesigned[eqvHighShelfHz] = -1.0f;
    eqDesigned[eqvHighShelfDb] = 999.0f;
    eqDesigned[eqvLowPassHz] = -1.0f;

    clearWidthRing();
    widthTap1 = clampTo (static_cast<int> (std::lround (0.011 * sr)), 64, 4094);
    widthTap2 = clampTo (static_cast<int> (std::lround (0.019 * sr)), 64, 4094);

    // The side low-pass can be primed from the ring's history when that
    // history spans 40 of its time constants (e^-40): up to about 100 kHz.
    const int history = widthRingSize - 1 - widthTap2;
    widthPrimeSamples = history * static_cast<double> (a240) > 40.0 ? history : 0;

    lastOutput = 0.0f;
    tail = 0.0f;
    level = 1.0f;
    frameHold = 0.0;
    articulationSettled = false;
    restartPitch();
    pitchGlideCoefficient = a1_8ms;
    jitter = 0.0f;
    breathLow1 = breathLow2 = 0.0f;
    dcIn = dcOut = 0.0f;

    meterPeakLeft = meterPeakRight = meterSumSquares = 0.0f;
    meterSampleCount = 0;

    prepared = true;
}

//==============================================================================
bool TarvikVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TarvikSound*> (sound) != nullptr;
}

void TarvikVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound* sound,
                             int currentPitchWheelPosition)
{
    auto* tarvikSound = dynamic_cast<TarvikSound*> (sound);
    chirp = tarvikSound != nullptr ? &tarvikSound->chirp : nullptr;
    const bool wasIdle = ! envelope.isActive();

    sungPitch = midiNoteNumber;
    const int t = clampTo (trackIndex, 0, 2);

    currentExpression = pendingExpression;
    pendingExpression = NoteExpression {};
    curveSegment = -1;

    frequencyTarget = noteFrequency (midiNoteNumber);

    // A gliding note starts where the track's previous note ended.
    float& last = lastFrequencyOf (t);
    const bool glides = trackSound.tracks[t].glide > 0.05f || currentExpression.slideFlag != 0;

    if (glides && last > 20.0f)
        frequencyCurrent = last;
    else if (wasIdle)
        frequencyCurrent = frequencyTarget;

    last = frequencyTarget;

    applyTrackSound (trackSound);

    velocity = clampTo (newVelocity, 0.05f, 1.0f);
    wheel = clampTo ((static_cast<float> (currentPitchWheelPosition) - 8192.0f) / 8192.0f, -1.0f, 1.0f);
    bendSemitones = wheel * clampTo (trackSound.bendRange, 1.0f, 24.0f);

    currentSyllable = pendingSyllable;
    currentSyllable.onsetCount = clampTo (currentSyllable.onsetCount, 0, 3);
    currentSyllable.codaCount = clampTo (currentSyllable.codaCount, 0, 3);

    if (currentExpression.continuation != 0)
        currentSyllable.onsetCount = 0;

    onsetTime = noteTime = 0.0;
    codaActive = codaDone = false;
    codaTime = 0.0;
    onsetTotal = codaTotal = 0.0;
    articulationSettled = false;
    restartPitch();

    for (int i = 0; i < currentSyllable.onsetCount; ++i)
        onsetTotal += frameSeconds (currentSyllable.onset[i]);

    for (int i = 0; i < currentSyllable.codaCount; ++i)
        codaTotal += frameSeconds (currentSyllable.coda[i]);

    scoopSemitones = finiteOr (currentSyllable.nucleus.transition, 0.0f);
    curveSemitones = currentExpression.hasPitchCurve != 0 ? finiteOr (currentExpression.pitchCurve[0], 0.0f) : 0.0f;
    breathRemaining = 0.0f;

    if (wasIdle)
    {
        core.resetForNote();
        vibratoPhase = fractionalPart (0.25 * voiceIndex);
        jumpSmoothers();
        clearWidthRing();
        clearOutputStates();
        takeFirstFrame();
        frameHold = 0.0;
    }

    envelope.noteOn();
}

void TarvikVoice::takeFirstFrame() noexcept
{
    const bool hasOnset = currentSyllable.onsetCount >= 1;
    const PhonemeFrame& f = hasOnset ? currentSyllable.onset[0] : currentSyllable.nucleus;
    const bool plosive = f.plosive != 0;

    for (int i = 0; i < 3; ++i)
    {
        current.formant[i] = f.formantStart[i];
        current.bandwidth[i] = f.bandwidth[i];
    }

    current.nasalZero = f.nasalZero;
    current.nasalPole = f.nasalPole;
    current.voicing = plosive ? 0.0f : f.voicing;
    current.aspiration = f.aspiration;
    current.frication = plosive ? 0.0f : f.frication;

    for (int i = 0; i < 5; ++i)
        current.fricationBands[i] = f.fricationBands[i];

    current.burst = f.burst;
    latched = current;
    level = hasOnset ? 1.0f : currentSyllable.nucleusLevel;
}

void TarvikVoice::retriggerLegato (int midiNoteNumber, float newVelocity, const NoteExpression& expression) noexcept
{
    sungPitch = midiNoteNumber;
    frequencyTarget = noteFrequency (midiNoteNumber);
    lastFrequencyOf (trackIndex) = frequencyTarget;
    velocity = clampTo (newVelocity, 0.05f, 1.0f);

    currentExpression = expression;
    currentExpression.slideFlag = 1;
    curveSegment = -1;

    if (currentExpression.hasPitchCurve == 0)
        curveSemitones = 0.0f;

    noteTime = 0.0;
    codaActive = codaDone = false;
    codaTime = 0.0;
    articulationSettled = false;
    restartPitch();

    applyTrackSound (trackSound);
    envelope.noteOn();
}

void TarvikVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        if (currentExpression.breath > 0.05f && noteTime > 0.04)
            breathDuration = breathRemaining = breathSeconds;

        if (! codaDone)
        {
            if (codaActive)
                return;

            if (currentSyllable.codaCount > 0 && codaTotal > 0.005 && noteTime > 0.035)
            {
                startCoda(); // its end releases the envelope
                return;
            }
        }

        if (codaActive || ! envelope.isActive())
            return;

        envelope.noteOff();
        return;
    }

    if (envelope.isActive())
        tail += lastOutput;

    lastOutput = 0.0f;
    sungPitch = -1;
    codaActive = false;
    envelope.reset();
    clearCurrentNote();
}

void TarvikVoice::pitchWheelMoved (int newPitchWheelValue)
{
    unsettlePitch();
    wheel = clampTo ((static_cast<float> (newPitchWheelValue) - 8192.0f) / 8192.0f, -1.0f, 1.0f);
}

void TarvikVoice::controllerMoved (int controllerNumber, int newControllerValue)
{
    if (controllerNumber != 1)
        return;

    trackSound.modWheel = clampTo (static_cast<float> (newControllerValue) / 127.0f, 0.0f, 1.0f);
    applyTrackSound (trackSound);
}

void TarvikVoice::setTrackIndex (int track) noexcept
{
    const int t = clampTo (track, 0, 2);

    if (t != trackIndex)
    {
        lastOutput = 0.0f;
        trackIndex = t;
    }

    applyTrackSound (trackSound);
}

//==============================================================================
void TarvikVoice::applyOtherTrackSound (const TrackSound& sound, std::uint32_t number) noexcept
{
    // A copy changed in place (the mod wheel) is no numbered sound any more.
    appliedSoundNumber = &sound != &trackSound ? number : 0;

    if (&sound != &trackSound)
    {
        // An equal sound leaves in place what was derived from it.
        if (soundApplied && appliedTrack == trackIndex && std::memcmp (&sound, &trackSound, sizeof (TrackSound)) == 0)
            return;

        trackSound = sound;
    }

    const int t = clampTo (trackIndex, 0, 2);
    const auto& rec = trackSound.tracks[t];
    const int machine = clampTo (rec.machine, 0, numMachines - 1);
    const auto& preset = voicePresetFor (machine, rec.voice);
    const auto& row = machineTable[machine];
    const auto sr = static_cast<float> (sampleRate);
    using namespace VoiceShape;

    // Mod wheel.
    const float m = clampTo (trackSound.modWheel, 0.0f, 1.0f);
    float vibratoAdd = 0.0f, formantAdd = 0.0f, gritAdd = 0.0f, whisperAdd = 0.0f;

    switch (trackSound.modTarget)
    {
        case 0: vibratoAdd = 6.5f * m; break;
        case 1: formantAdd = 35.0f * m; break;
        case 2: gritAdd = 6.0f * m; break;
        case 3: whisperAdd = 0.75f * m; break;
        default: break;
    }

    const auto& expr = currentExpression;
    const float shift = clampTo (rec.formant + formantAdd + expr.formant, -50.0f, 50.0f);
    const float r = clampTo (std::pow (1.5f, shift / 50.0f), 0.55f, 1.85f);

    formantRatio.setTargetValue (r);
    f1Scale.setTargetValue (clampTo (preset.shape[formant1Scale], 0.5f, 1.8f));
    f2Scale.setTargetValue (clampTo (preset.shape[formant2Scale], 0.5f, 1.9f));
    f3Scale.setTargetValue (clampTo (preset.shape[formant3Scale], 0.55f, 1.8f));
    bandwidth.setTargetValue (clampTo ((0.75f + 0.25f * r) * row.outputBandwidthHz, 900.0f, 0.42f * sr));
    opening.setTargetValue (clampTo (preset.shape[openQuotient], 0.22f, 0.68f));
    closing.setTargetValue (clampTo (preset.shape[closingQuotient], 0.08f, 0.26f));
    tilt.setTargetValue (onePoleCoefficient (clampTo (preset.shape[tiltHz], 0.5f, 0.45f * sr), sampleRate));
    grit.setTargetValue (clampTo (preset.shape[VoiceShape::grit] + rec.grit + gritAdd, 0.0f, 10.0f));
    harmonize.setTargetValue (clampTo (rec.harmonize / 10.0f, 0.0f, 1.0f));
    glide.setTargetValue (clampTo (rec.glide, 0.0f, 10.0f));
    whisper.setTargetValue (clampTo (rec.whisper + whisperAdd + expr.whisper, 0.0f, 1.0f));
    vibrato.setTargetValue (clampTo (rec.vibrato + vibratoAdd + expr.vibrato, 0.0f, 10.0f));
    width.setTargetValue (clampTo (rec.width, 0.0f, 1.0f));
    buzz.setTargetValue (clampTo (preset.shape[VoiceShape::buzz], 0.0f, 1.0f));
    bandwidthScale.setTargetValue (clampTo (preset.shape[VoiceShape::bandwidthScale], 0.7f, 1.5f));
    breathiness.setTargetValue (clampTo (preset.shape[VoiceShape::breathiness], 0.0f, 0.6f));
    gain.setTargetValue (clampTo (rec.gain, 0.0f, 2.52f));
    pan.setTargetValue (clampTo (rec.pan, -1.0f, 1.0f));
    machineGain.setTargetValue (row.machineGain * (machine == 3 && preset.hq != 0 ? 1.14f : 1.0f));
    pitchOffset.setTargetValue (clampTo (rec.pitchOffset, -12.0f, 12.0f));

    // A target that did not move leaves its smoother at rest.
    if (anySmootherMoving())
        smoothersSettled = false;

    redesignEq (rec, rec.eqOn != 0);
    soundApplied = true;
    appliedTrack = trackIndex;
}

void TarvikVoice::redesignEq (const TrackSoundRecord& rec, bool eqOn) noexcept
{
    const float highPass = eqOn ? clampTo (rec.eqHp, 20.0f, 400.0f) : 20.0f;
    const float lowShelfHz = clampTo (rec.eqLowHz, 50.0f, 600.0f);
    const float lowShelfDb = eqOn ? clampTo (rec.eqLow, -24.0f, 18.0f) : 0.0f;
    const float peakDb = eqOn ? clampTo (rec.eqMid, -24.0f, 18.0f) : 0.0f;
    const float peakHz = clampTo (rec.eqMidHz, 200.0f, 5000.0f);
    const float peakQ = clampTo (rec.eqMidQ, 0.5f, 6.0f);
    const float highShelfHz = clampTo (rec.eqHighHz, 1200.0f, 12000.0f);
    const float highShelfDb = eqOn ? clampTo (rec.eqHigh, -24.0f, 18.0f) : 0.0f;
    const float lowPass = eqOn ? clampTo (rec.eqLp, 1500.0f, 20000.0f) : 20000.0f;
    float* d = eqDesigned;

    if (movedBeyond (highPass, d[eqvHighPassHz], 0.5f))
    {
        designEqualiserHighPass (eq[eqHighPass1].coefficients, highPass, sampleRate);
        eq[eqHighPass2].coefficients = eq[eqHighPass1].coefficients;
        d[eqvHighPassHz] = highPass;
    }

    if (movedBeyond (lowShelfDb, d[eqvLowShelfDb], 0.01f) || movedBeyond (lowShelfHz, d[eqvLowShelfHz], 0.5f))
    {
        designEqualiserLowShelf (eq[eqLowShelf].coefficients, lowShelfHz, lowShelfDb, sampleRate);
        d[eqvLowShelfDb] = lowShelfDb;
        d[eqvLowShelfHz] = lowShelfHz;
    }

    if (movedBeyond (peakDb, d[eqvPeakDb], 0.01f) || movedBeyond (peakHz, d[eqvPeakHz], 0.5f)
        || movedBeyond (peakQ, d[eqvPeakQ], 0.01f))
    {
        designPeak (eq[eqPeak].coefficients, peakHz, peakQ, peakDb, sampleRate);
        d[eqvPeakDb] = peakDb;
        d[eqvPeakHz] = peakHz;
        d[eqvPeakQ] = peakQ;
    }

    if (movedBeyond (highShelfDb, d[eqvHighShelfDb], 0.01f) || movedBeyond (highShelfHz, d[eqvHighShelfHz], 0.5f))
    {
        designEqualiserHighShelf (eq[eqHighShelf].coefficients, highShelfHz, highShelfDb, sampleRate);
        d[eqvHighShelfDb] = highShelfDb;
        d[eqvHighShelfHz] = highShelfHz;
    }

    if (movedBeyond (lowPass, d[eqvLowPassHz], 1.0f))
    {
        designEqualiserLowPass (eq[eqLowPass1].coefficients, lowPass, sampleRate);
        eq[eqLowPass2].coefficients = eq[eqLowPass1].coefficients;
        d[eqvLowPassHz] = lowPass;
    }
}

void TarvikVoice::jumpSmoothers() noexcept
{
    jump (formantRatio);
    jump (f1Scale);
    jump (f2Scale);
    jump (f3Scale);
    jump (bandwidth);
    jump (opening);
    jump (closing);
    jump (tilt);
    jump (grit);
    jump (harmonize);
    jump (glide);
    jump (whisper);
    jump (vibrato);
    jump (width);
    jump (buzz);
    jump (bandwidthScale);
    jump (breathiness);
    jump (gain);
    jump (pan);
    jump (machineGain);
    jump (pitchOffset);
    smoothersSettled = false;
}

bool TarvikVoice::anySmootherMoving() const noexcept
{
    return formantRatio.isSmoothing() || f1Scale.isSmoothing() || f2Scale.isSmoothing() || f3Scale.isSmoothing()
        || bandwidth.isSmoothing() || opening.isSmoothing() || closing.isSmoothing() || tilt.isSmoothing()
        || grit.isSmoothing() || harmonize.isSmoothing() || glide.isSmoothing() || whisper.isSmoothing()
        || vibrato.isSmoothing() || width.isSmoothing() || buzz.isSmoothing() || bandwidthScale.isSmoothing()
        || breathiness.isSmoothing() || gain.isSmoothing() || pan.isSmoothing() || machineGain.isSmoothing()
        || pitchOffset.isSmoothing();
}

void TarvikVoice::advanceSmoothers() noexcept
{
    const float r = formantRatio.getNextValue();
    now.m1 = r * f1Scale.getNextValue();
    now.m2 = r * f2Scale.getNextValue();
    now.m3 = r * f3Scale.getNextValue();
    now.bandwidth = bandwidth.getNextValue();
    input.openQuotient = opening.getNextValue();
    input.closingQuotient = closing.getNextValue();
    input.tiltCoefficient = tilt.getNextValue();
    now.grit = grit.getNextValue();
    input.harmonizeAmount = harmonize.getNextValue();
    now.glide = glide.getNextValue();
    input.whisper = whisper.getNextValue();
    now.vibrato = vibrato.getNextValue();
    now.width = width.getNextValue();
    now.buzz = buzz.getNextValue();
    input.buzz = now.buzz;
    input.bandwidthScale = bandwidthScale.getNextValue();
    bumpDesignRevision();
    input.breathiness = breathiness.getNextValue();
    now.gain = gain.getNextValue();
    now.pan = pan.getNextValue();
    now.machineGain = machineGain.getNextValue();
    now.pitchOffset = pitchOffset.getNextValue();
}

void TarvikVoice::clearWidthRing() noexcept
{
    for (auto& s : widthRing)
        s = 0.0f;

    widthWrite = 0;
    sideLow = 0.0f;
    sideLowStale = false;
}

void TarvikVoice::primeSideLow() noexcept
{
    // Long enough for the 240 Hz low-pass to forget where it stood.
    for (int j = widthWrite - widthPrimeSamples; j < widthWrite; ++j)
    {
        const float d = 0.65f * widthRing[(j - widthTap1) & widthMask] - 0.55f * widthRing[(j - widthTap2) & widthMask];
        sideLow += (d - sideLow) * a240;
    }

    sideLowStale = false;
}

void TarvikVoice::designPan (float panValue) noexcept
{
    const double a = (1.0 + panValue) * speech::pi / 4.0;
    panLeft = static_cast<float> (std::sqrt (2.0) * std::cos (a));
    panRight = static_cast<float> (std::sqrt (2.0) * std::sin (a));
    panDesigned = panValue;
}

void TarvikVoice::clearOutputStates() noexcept
{
    for (auto& section : eq)
        section.reset();

    bandwidthFilter.reset();
    dcIn = dcOut = 0.0f;
}

//==============================================================================
void TarvikVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! prepared || getCurrentlyPlayingNote() < 0 || numSamples < 1 || buffer.getNumChannels() < 1)
        return;

    // Never past the end of the buffer, whatever the caller asks.
    if (startSample < 0 || startSample >= buffer.getNumSamples())
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples() - startSample);

    const juce::ScopedNoDenormals noDenormals;

    // Block setup.
    const int t = clampTo (trackIndex, 0, 2);
    const auto& rec = trackSound.tracks[t];
    const int machine = clampTo (rec.machine, 0, numMachines - 1);

    // Another machine smooths and rounds the articulation its own way.
    if (machine != blockMachine)
        articulationSettled = false;

    blockMachine = machine;
    const auto& preset = voicePresetFor (blockMachine, rec.voice);
    core.beginBlock (blockMachine, rec.voice, chirp);
    blockHarmonizeMode = clampTo (rec.harmonizeMode, 0, harmonizeUnison);
    const float octaveSemitones = 12.0f * static_cast<float> (preset.octaveOffset);
    const float bendTarget = wheel * clampTo (trackSound.bendRange, 1.0f, 24.0f);
    const bool tremor = preset.characterId == VoiceCharacter::Tremor;

    if (octaveSemitones != blockOctaveSemitones || ! (bendTarget == blockBendTarget) || tremor != blockTremor
        || machine != blockMachine)
        restartPitch();

    blockOctaveSemitones = octaveSemitones;

    // The control step that follows a change to M1 or to the tremor sees it; until then neither is plain.
    if (blockMachine == 0 || tremor)
        pitchPlain = false;

    blockBendTarget = bendTarget;
    blockF0Ceiling = static_cast<float> (0.44 * sampleRate);
    blockTremor = tremor;
    vibratoStep = (5.4 + 0.35 * voiceIndex) / sampleRate;
    input.harmonizeMode = blockHarmonizeMode;

    const bool stereo = buffer.getNumChannels() >= 2;
    BlockSetup setup;
    setup.left = buffer.getWritePointer (0, startSample);
    setup.right = stereo ? buffer.getWritePointer (1, startSample) : nullptr;
    setup.bandwidthTop = static_cast<float> (0.42 * sampleRate);

    EqualiserSettings designed;
    designed.highPassHz = eqDesigned[eqvHighPassHz];
    designed.lowShelfDb = eqDesigned[eqvLowShelfDb];
    designed.peakDb = eqDesigned[eqvPeakDb];
    designed.highShelfDb = eqDesigned[eqvHighShelfDb];
    designed.lowPassHz = eqDesigned[eqvLowPassHz];
    setup.eqUsed = equaliserSectionsInUse (designed);

    // With width and the unison spread at rest at zero the side signal is
    // silent all block: the ring still records, the taps and their low-pass
    // wait. They catch up from the ring's history when the width returns.
    setup.sideSilent = stereo && smoothersSettled && now.width == 0.0f
                    && ! (blockHarmonizeMode == harmonizeUnison && input.harmonizeAmount > 0.05f)
                    && widthPrimeSamples > 0;

    if (stereo && ! setup.sideSilent && sideLowStale)
        primeSideLow();

    sideLowStale = setup.sideSilent;
    // A pattern note's coda cannot start before its time: the samples before
    // it play as if there were none, and from there on the coda is pending.
    const int codaFrom = codaMayStart() ? samplesBeforeCoda (numSamples) : numSamples;
    setup.codaPending = codaFrom == 0;

    // Only a coda releases the envelope inside a block: without one to play
    // or to start, a sustaining envelope holds its level throughout.
    setup.sustained = envelope.isSustaining() && ! codaActive && ! setup.codaPending;
    setup.heldLevel = envelope.sustainLevel();

    // A broken (or huge) output state is cleared by one sample before the machine
    // runs on; inside the block a span ends at a broken or huge machine sample.
    bool statesTame = outputStatesTame();

    for (int done = 0; done < numSamples;)
    {
        if (done == codaFrom)
        {
            setup.codaPending = true;
            setup.sustained = false;
        }

        // While a breath is to play the chain reads the noise and the coda
        // sample by sample.
        const bool oneByOne = breathRemaining > 0.0f || ! statesTame;
        const int end = done < codaFrom ? codaFrom : numSamples;
        const int limit = oneByOne ? 1 : std::min (end - done, static_cast<int> (chunkCapacity));
        const int n = runMachine (limit, setup);

        if (oneByOne)
            runOutputChain<1> (n, setup);
        else
            runOutputChain<0> (n, setup);

        statesTame = outputStatesTame();

        setup.left += n;

        if (setup.right != nullptr)
            setup.right += n;

        done += n;
    }

    meterPeakLeft = std::max (meterPeakLeft, setup.peakLeft);
    meterPeakRight = std::max (meterPeakRight, stereo ? setup.peakRight : setup.peakLeft);
    meterSumSquares += setup.sumSquares;
    meterSampleCount += numSamples;

    if (! envelope.isActive() && ! codaActive && breathRemaining <= 0.0f)
    {
        lastOutput = 0.0f;
        sungPitch = -1;
        clearCurrentNote();
    }
}

//==============================================================================
int TarvikVoice::runMachine (int limit, const BlockSetup& setup) noexcept
{
    cutCount = 0;
    spanMoving = ! smoothersSettled;

    if (smoothersSettled && setup.sustained && articulationSettled && ! codaActive && ! setup.codaPending
        && ! machineInputStale)
        return runHeldMachine (limit, setup);

    int i = 0;

    while (i < limit)
    {
        if (! smoothersSettled)
        {
            advanceSmoothers();
            smoothersSettled = ! anySmootherMoving();
            machineInputStale = true;
            unsettlePitch();
        }

        if (spanMoving)
        {
            float amount = now.width;

            if (blockHarmonizeMode == harmonizeUnison && input.harmonizeAmount > 0.05f)
                amount = std::max (amount, 0.48f * input.harmonizeAmount);

            movingGain[i] = now.gain;
            movingMachineGain[i] = now.machineGain;
            movingGrit[i] = now.grit;
            movingWidth[i] = amount;
            movingPan[i] = now.pan;
        }

        stepArticulation (setup.codaPending);
        stepPitch();

        const float machineSample = core.processSample (input);
        noteControlTick (i, setup.bandwidthTop);
        const float x = machineSample * core.colourGain();
        chunkSamples[i] = x;

        if (! setup.sustained)
            chunkEnvelope[i] = envelope.getNextSample();

        onsetTime += samplePeriod;

        if (setup.sustained || (envelope.isActive() && ! codaActive))
            noteTime += samplePeriod;

        ++i;

        if (! (std::abs (x) <= unbrokenLimit))
            break;
    }

    return i;
}

int TarvikVoice::runHeldMachine (int limit, const BlockSetup& setup) noexcept
{
    // A held vowel with nothing to smooth: per sample the pitch (or, where it
    // stands, only the noise and the jitter) and the machine run. The clocks
    // nothing here reads between control steps follow in the same steps.
    int i = 0, clocked = 0;

    if (blockTremor)
    {
        // The tremor moves the machine's input every sample.
        while (i < limit)
        {
            if (pitchSettled)
                holdSettledPitch();
            else
            {
                if (--pitchCountdown <= 0)
                {
                    // The control step reads the note's time at this sample.
                    advanceClocks (i - clocked);
                    clocked = i;
                    controlPitch();
                }

                pitchSample();
            }

            const float machineSample = core.processSample (input);
            noteControlTick (i, setup.bandwidthTop);
            const float x = machineSample * core.colourGain();
            chunkSamples[i++] = x;

            if (! (std::abs (x) <= unbrokenLimit))
                break;
        }
    }
    else
    {
        // Otherwise the machine runs in spans: the pitch of a piece up to its
        // next control step first, then the machine over the piece. Where the
        // machine ends a span early the piece's pitch is drawn again up to
        // there, so the noise and the pitch go on from that sample.
        float noises[heldPieceCapacity], f0s[heldPieceCapacity];
        double increments[heldPieceCapacity];
        bool lowBits[heldPieceCapacity];
        const SpeechMachineSpan span { noises, f0s, increments, lowBits };
        const float cutoff = clampTo (now.bandwidth, 900.0f, setup.bandwidthTop);

        const auto fillPiece = [&] (int count)
        {
            // A moving pitch's piece ends before its next control step (the
            // countdown is at least 1 here).
            const int length = pitchSettled ? count : std::min (count, pitchCountdown);

            if (length > 0 && pitchSettled)
            {
                fillPitchPiece<PitchPiece::settled> (length, noises, f0s, increments, lowBits);
                return length;
            }

            // M1 rounds f0 to its clock, and a steady pitch may settle within the piece.
            if (length > 0 && blockMachine != 0 && ! pitchSteady)
            {
                if (pitchPlain)
                    fillPitchPiece<PitchPiece::plain> (length, noises, f0s, increments, lowBits);
                else
                    fillPitchPiece<PitchPiece::jittered> (length, noises, f0s, increments, lowBits);

                pitchCountdown -= length - 1;
                return length;
            }

            for (int m = 0; m < length; ++m)
            {
                if (m > 0 && ! pitchSettled)
                    --pitchCountdown;

                if (pitchSettled)
                    holdSettledPitch();
                else
                    pitchSample();

                noises[m] = input.noise;
                f0s[m] = input.f0;
                increments[m] = input.increment;
                lowBits[m] = core.noiseLowBit();
            }

            return length;
        };

        while (i < limit)
        {
            if (! pitchSettled && --pitchCountdown <= 0)
            {
                // The control step reads the note's time at this sample.
                advanceClocks (i - clocked);
                clocked = i;
                controlPitch();
            }

            // What the piece's pitch steps change, to draw it again.
            const float frequency = frequencyCurrent, ratio = pitchRatio, jitterBefore = jitter;
            const float noiseBefore = input.noise, f0Before = input.f0;
            const double incrementBefore = input.increment, heldBefore = heldPitchSamples;
            const bool settledBefore = pitchSettled;
            const int countdownBefore = pitchCountdown;
            const auto noiseState = core.noiseState();

            const int m = fillPiece (std::min (limit - i, heldPieceCapacity));
            const int done = core.processSpan (input, span, core.colourGain(), unbrokenLimit, chunkSamples + i, m);

            // The cutoff stands in a held vowel: only the first control tick can move it.
            const int tick = core.firstSpanControl();

            if (tick >= 0 && cutoff != bandwidthCutoff)
            {
                cutAt[cutCount] = i + tick;
                cutTo[cutCount++] = cutoff;
                bandwidthCutoff = cutoff;
            }

            if (done < m)
            {
                frequencyCurrent = frequency;
                pitchRatio = ratio;
                jitter = jitterBefore;
                input.noise = noiseBefore;
                input.f0 = f0Before;
                input.increment = incrementBefore;
                heldPitchSamples = heldBefore;
                pitchSettled = settledBefore;
                pitchCountdown = countdownBefore;
                core.restoreNoiseState (noiseState);
                fillPiece (done);
            }

            i += done;

            if (! (std::abs (chunkSamples[i - 1]) <= unbrokenLimit))
                break;
        }
    }

    advanceClocks (i - clocked);

    if (blockMachine <= 1)
    {
        const double dt = samplePeriod, frame = blockMachine == 0 ? 0.025 : 0.016;
        double hold = frameHold;

        for (int k = 0; k < i; ++k)
        {
            hold -= dt;

            if (hold <= 0.0)
                hold = frame;
        }

        frameHold = hold;
    }

    return i;
}

template <TarvikVoice::PitchPiece form>
void TarvikVoice::fillPitchPiece (int length, float* noises, float* f0s, double* increments, bool* lowBits) noexcept
{
    // A piece of holdSettledPitch (settled) or of pitchSample where the pitch
    // moves with nothing to settle it, with (jittered) or without the jitter
    // and never for M1. The recurrences run in one loop, where their chains
    // overlap; f0 and its increment follow in a loop that vectorises. Each
    // sample takes the operations of the one-sample forms.
    constexpr bool settled = form == PitchPiece::settled, jittered = form == PitchPiece::jittered;
    constexpr int capacity = heldPieceCapacity;
    jassert (length > 0 && length <= capacity);
    jassert (settled || (blockMachine != 0 && ! blockTremor && ! pitchSteady && pitchPlain != jittered));
    float frequencies[capacity], ratios[capacity], jitters[capacity];
    std::uint32_t state = core.noiseState();
    float frequency = frequencyCurrent, ratio = pitchRatio, jitterNow = jitter;
    const float target = frequencyTarget, glide = pitchGlideCoefficient, ratioStep = pitchRatioStep, follow = a22;

    for (int m = 0; m < length; ++m)
    {
        if constexpr (! settled)
        {
            frequency += (target - frequency) * glide;
            frequencies[m] = frequency;
            ratio += ratioStep;
            ratios[m] = ratio;
        }

        state = SpeechNoise::step (state);
        const float n = SpeechNoise::valueOf (state);
        noises[m] = n;
        lowBits[m] = (state & 1u) != 0;
        jitterNow += (n - jitterNow) * follow;
        jitters[m] = jitterNow;
    }

    if constexpr (settled)
    {
        const float f0 = input.f0;
        const double increment = input.increment;

        for (int m = 0; m < length; ++m)
        {
            f0s[m] = f0;
            increments[m] = increment;
        }

        heldPitchSamples += length; // whole counts, exact in double
    }
    else
    {
        const float ceiling = blockF0Ceiling, exponent = jitterExponent;
        const double period = samplePeriod;

        for (int m = 0; m < length; ++m)
        {
            float product = frequencies[m] * ratios[m];

            if constexpr (jittered)
                product *= jitterRatioOf (exponent * jitters[m]);

            // clampTo's values, as two flat selects the vectoriser takes (it leaves nested ones).
            const float raised = product >= 20.0f ? product : 20.0f;
            const float f0 = product > ceiling ? ceiling : raised;
            f0s[m] = f0;
            increments[m] = static_cast<double> (f0) * period;
        }

        frequencyCurrent = frequency;
        pitchRatio = ratio;
        input.f0 = f0s[length - 1];
        input.increment = increments[length - 1];
    }

    core.restoreNoiseState (state);
    jitter = jitterNow;
    input.noise = noises[length - 1];
}

void TarvikVoice::advanceClocks (int samples) noexcept
{
    // With the envelope held and no coda both clocks run.
    const double dt = samplePeriod;
    double onset = onsetTime, note = noteTime;
    int k = 0;

    // One period at a time, as the sample loop adds them; four a turn.
    for (; k + 4 <= samples; k += 4)
    {
        onset = onset + dt + dt + dt + dt;
        note = note + dt + dt + dt + dt;
    }

    for (; k < samples; ++k)
    {
        onset += dt;
        note += dt;
    }

    onsetTime = onset;
    noteTime = note;
}

void TarvikVoice::noteControlTick (int index, float bandwidthTop) noexcept
{
    if (! core.controlUpdated())
        return;

    const float cutoff = clampTo (now.bandwidth, 900.0f, bandwidthTop);

    if (cutoff != bandwidthCutoff)
    {
        cutAt[cutCount] = index;
        cutTo[cutCount++] = cutoff;
        bandwidthCutoff = cutoff;
    }
}

bool TarvikVoice::outputStatesTame() const noexcept
{
    float sum = std::abs (bandwidthFilter.state1()) + std::abs (bandwidthFilter.state2()) + std::abs (dcIn)
              + std::abs (dcOut) + std::abs (sideLow) + std::abs (tail) + std::abs (breathLow1) + std::abs (breathLow2);

    for (const auto& section : eq)
        sum += std::abs (section.s1) + std::abs (section.s2);

    return sum <= unbrokenLimit;
}

template <int fixedLength>
void TarvikVoice::runOutputChain (int count, BlockSetup& setup) noexcept
{
    const int n = fixedLength > 0 ? fixedLength : count;
    float* x = chunkSamples;

    // Bandwidth low-pass, its cutoff moved where the machine's control tick moved it.
    const auto& used = setup.eqUsed;
    const bool gritOn = spanMoving || now.grit > 0.001f;
    const bool dcFollows = ! gritOn && ! used.any();
    const float pole = dcPole;
    float in1 = dcIn, out1 = dcOut;

    // DC blocker: after the low-pass in its pass when nothing stands between them.
    const auto blockDc = [&] (float y)
    {
        const float z = y - in1 + pole * out1;
        in1 = y;
        out1 = z;
        return z;
    };

    const auto lowPass = [&] (float* from, int count)
    {
        if (dcFollows)
            bandwidthFilter.processLowPass (from, count, blockDc);
        else
            bandwidthFilter.processLowPass (from, count);
    };

    {
        int from = 0;

        for (int c = 0; c < cutCount; ++c)
        {
            lowPass (x + from, cutAt[c] - from);
            bandwidthFilter.set (cutTo[c], 0.7071f);
            from = cutAt[c];
        }

        lowPass (x + from, n - from);
    }

    if (spanMoving)
    {
        for (int i = 0; i < n; ++i)
        {
            const float amount = movingGrit[i];

            if (amount > 0.001f)
            {
                if (amount != gritDesigned)
                {
                    gritDrive = 1.0f + 0.45f * amount;
                    gritMakeup = 1.0f / std::pow (gritDrive, 0.72f);
                    gritDesigned = amount;
                }

                x[i] = speech::tanhApprox (gritDrive * x[i]) * gritMakeup;
            }
        }
    }
    else if (now.grit > 0.001f)
    {
        if (now.grit != gritDesigned)
        {
            gritDrive = 1.0f + 0.45f * now.grit;
            gritMakeup = 1.0f / std::pow (gritDrive, 0.72f);
            gritDesigned = now.grit;
        }

        // Through the side signal's array, which is free until the width stage.
        const float makeup = gritMakeup;
        float* shaped = chunkSide;
        speech::tanhBlock (x, shaped, n, gritDrive);

        for (int k = 0; k < n; ++k)
            x[k] = shaped[k] * makeup;
    }

    // The sections in use, two at a time.
    {
        BiquadSection* chain[eqSections];
        int m = 0;

        const auto add = [&] (bool inUse, EqSection section)
        {
            if (inUse)
                chain[m++] = eq + section;
        };

        add (used.highPass, eqHighPass1);
        add (used.highPass, eqHighPass2);
        add (used.lowShelf, eqLowShelf);
        add (used.peak, eqPeak);
        add (used.highShelf, eqHighShelf);
        add (used.lowPass, eqLowPass1);
        add (used.lowPass, eqLowPass2);

        int k = 0;

        // All seven in two passes.
        if (m == 7)
        {
            BiquadSection* const four[4] = { chain[0], chain[1], chain[2], chain[3] };
            runSections (four, x, n);
            k = 4;
        }

        for (; k + 3 <= m; k += 3)
        {
            BiquadSection* const three[3] = { chain[k], chain[k + 1], chain[k + 2] };
            runSections (three, x, n);
        }

        for (; k + 2 <= m; k += 2)
        {
            BiquadSection* const pair[2] = { chain[k], chain[k + 1] };
            runSections (pair, x, n);
        }

        if (k < m)
        {
            BiquadSection* const one[1] = { chain[k] };
            runSections (one, x, n);
        }
    }

    if (! dcFollows)
        for (int i = 0; i < n; ++i)
            x[i] = blockDc (x[i]);

    dcIn = in1;
    dcOut = out1;

    // Machine gain, soft knee (rarely reached: a scalar pass only then), envelope and gain.
    bool tame = false; // every sample finite and below the knee: the gains in one pass
    {
        const float drive = now.machineGain, g = now.gain, v = velocity;
        const bool moving = spanMoving;

        if (! moving)
        {
            // |x| x |drive| x 0.55 rounds as each sample's product does, so the
            // largest |x| tells whether any sample reaches the knee.
            const std::int32_t bits = largestMagnitudeBits (x, n);
            tame = bits < 0x7f800000 && ! (fromBits (bits) * std::abs (drive) * 0.55f > kneeStart);
        }

        const float* e = chunkEnvelope;

        if (tame)
        {
            if (setup.sustained)
            {
                const float ge = g * setup.heldLevel;

                for (int i = 0; i < n; ++i)
                    x[i] = ge * (x[i] * drive * 0.55f) * v;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    x[i] = g * e[i] * (x[i] * drive * 0.55f) * v;
            }
        }
        else
        {
            if (moving)
            {
                for (int i = 0; i < n; ++i)
                    x[i] = x[i] * movingMachineGain[i] * 0.55f;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    x[i] = x[i] * drive * 0.55f;
            }

            if (peakOf (x, n) > kneeStart)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float magnitude = std::abs (x[i]);

                    if (magnitude > kneeStart)
                        x[i] = std::copysign (kneeStart + 0.2f * speech::tanhApprox (3.0f * (magnitude - kneeStart)), x[i]);
                }
            }

            if (moving)
            {
                const float held = setup.heldLevel;
                const bool sustained = setup.sustained;

                for (int i = 0; i < n; ++i)
                    x[i] = movingGain[i] * (sustained ? held : e[i]) * x[i] * v;
            }
            else if (setup.sustained)
            {
                const float ge = g * setup.heldLevel;

                for (int i = 0; i < n; ++i)
                    x[i] = ge * x[i] * v;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    x[i] = g * e[i] * x[i] * v;
            }
        }
    }

    if (breathRemaining > 0.0f && ! codaActive)
    {
        // A span is one sample while a breath is to play: input.noise is this sample's.
        jassert (n == 1);
        const float p = clampTo (1.0f - breathRemaining / atLeast (breathDuration, 0.01f), 0.0f, 1.0f);
        breathLow1 += (input.noise - breathLow1) * a2400;
        breathLow2 += (breathLow1 - breathLow2) * a720;
        const float bell = speech::sinCycle (0.5 * p);
        const float breath = now.gain * bell * bell * (1.0f - 0.35f * p) * (breathLow1 - breathLow2) * 0.058f
                             * currentExpression.breath * velocity;
        x[0] = breath + x[0];
        breathRemaining = atLeast (breathRemaining - static_cast<float> (samplePeriod), 0.0f);
    }

    if (tail != 0.0f)
    {
        const float decay = tailDecay;
        float t = tail;

        for (int i = 0; i < n; ++i)
        {
            x[i] = x[i] + t;
            t *= decay;

            if (std::abs (t) < tailFloor)
                t = 0.0f;
        }

        tail = t;
    }

    // One broken sample must not ring on in the recursive states. The span
    // ends at a broken machine sample, so only its last sample can be one.
    for (int from = 0;;)
    {
        // Tame samples and a finite tail (its state was tame) add up to finite ones.
        const int bad = tame && from == 0 ? n : firstBroken (x, from, n);
        finishSpan<fixedLength> (from, bad, setup);

        if (bad == n)
            break;

        x[bad] = 0.0f;
        tail = 0.0f;
        breathLow1 = breathLow2 = 0.0f;
        clearOutputStates();
        clearWidthRing();
        core.resetForNote();
        from = bad;
    }
}

template <int fixedLength>
void TarvikVoice::finishSpan (int from, int to, BlockSetup& setup) noexcept
{
    if (from >= to)
        return;

    const int n = fixedLength > 0 ? fixedLength : to - from;

    const float* x = chunkSamples;
    lastOutput = x[to - 1];

    // Width: the ring records every sample; the side signal reads it 11 and 19 ms back.
    float* ring = widthRing;
    float* side = chunkSide;
    int w = widthWrite;

    const float* s = x + from;

    // The span into the ring, in at most two pieces around its end.
    const auto write = [ring] (int at, const float* v, int count)
    {
        const int first = std::min (count, widthRingSize - at);

        for (int i = 0; i < first; ++i)
            ring[at + i] = v[i];

        for (int i = first; i < count; ++i)
            ring[i - first] = v[i];
    };

    // dest[i] = dest[i] + gain x the ring's sample `tap` before write position w + i, in the same pieces.
    const auto addTap = [ring] (float* dest, int at, int count, float gain, bool first)
    {
        for (int done = 0; done < count;)
        {
            const int p = (at + done) & widthMask;
            const int m = std::min (count - done, widthRingSize - p);

            for (int i = 0; i < m; ++i)
                dest[done + i] = first ? gain * ring[p + i] : dest[done + i] + gain * ring[p + i];

            done += m;
        }
    };

    // Without a side signal the pan pass below writes the ring.
    const bool ringInPan = setup.sideSilent && setup.right != nullptr && ! spanMoving;
    const int ringAt = w;

    if (setup.sideSilent)
    {
        if (! ringInPan)
            write (w, s, n);

        w = (w + n) & widthMask;
    }
    else
    {
        float amount = now.width;

        if (blockHarmonizeMode == harmonizeUnison && input.harmonizeAmount > 0.05f)
            amount = std::max (amount, 0.48f * input.harmonizeAmount);

        const int tap1 = widthTap1, tap2 = widthTap2;
        const float c = a240, held = setup.heldLevel;
        const bool sustained = setup.sustained;
        float low = sideLow;
        float* d = side + from;

        if (fixedLength == 0 && ! spanMoving && n <= widthRingSize - std::max (tap1, tap2))
        {
            // No tap reaches a place the span writes after reading it: the
            // ring takes the whole span first and the taps read it as vectors.
            write (w, s, n);
            addTap (d, w - tap1, n, 0.65f, true);
            addTap (d, w - tap2, n, -0.55f, false);
            w = (w + n) & widthMask;

            for (int i = 0; i < n; ++i)
            {
                low += (d[i] - low) * c;
                d[i] = d[i] - low;
            }

            if (sustained)
            {
                const float fade = std::min (12.0f * held, 1.0f);

                for (int i = 0; i < n; ++i)
                    d[i] = d[i] * amount * 0.58f * fade;
            }
            else
            {
                const float* e = chunkEnvelope + from;

                for (int i = 0; i < n; ++i)
                    d[i] = d[i] * amount * 0.58f * std::min (12.0f * e[i], 1.0f);
            }
        }
        else
        {
            for (int i = from; i < to; ++i)
            {
                ring[w] = x[i];
                const float v = 0.65f * ring[(w - tap1) & widthMask] - 0.55f * ring[(w - tap2) & widthMask];
                low += (v - low) * c;
                const float e = sustained ? held : chunkEnvelope[i];
                side[i] = (v - low) * (spanMoving ? movingWidth[i] : amount) * 0.58f * std::min (12.0f * e, 1.0f);
                w = (w + 1) & widthMask;
            }
        }

        sideLow = low;
    }

    widthWrite = w;

    // Pan into the buffer and meter what was added.
    if (setup.right != nullptr)
    {
        // The two channels' shares, written over the envelope and the side signal they no longer need.
        float* l = chunkEnvelope + from;
        float* r = chunkSide + from;

        if (! spanMoving && now.pan != panDesigned)
            designPan (now.pan);

        const float pl = panLeft, pr = panRight;

        if (spanMoving)
        {
            const float* pan = movingPan + from;

            for (int i = 0; i < n; ++i)
            {
                if (pan[i] != panDesigned)
                    designPan (pan[i]);

                const float sd = r[i];
                l[i] = (s[i] + sd) * panLeft;
                r[i] = (s[i] - sd) * panRight;
            }
        }
        else
        {
            // The span is finite here (the broken sample ends the one before).
            float peakLeft, peakRight;

            if (ringInPan)
            {
                // In the ring's two pieces around its end.
                const int first = std::min (n, widthRingSize - ringAt);
                float peakLeft2 = 0.0f, peakRight2 = 0.0f;
                panInto<false> (setup.left + from, setup.right + from, l, r, s, r, first, pl, pr, peakLeft, peakRight,
                                ring + ringAt);
                panInto<false> (setup.left + from + first, setup.right + from + first, l + first, r + first, s + first,
                                r, n - first, pl, pr, peakLeft2, peakRight2, ring);
                peakLeft = std::max (peakLeft, peakLeft2);
                peakRight = std::max (peakRight, peakRight2);
            }
            else
            {
                panInto<true> (setup.left + from, setup.right + from, l, r, s, r, n, pl, pr, peakLeft, peakRight);
            }

            setup.peakLeft = std::max (setup.peakLeft, peakLeft);
            setup.peakRight = std::max (setup.peakRight, peakRight);
            setup.sumSquares += 0.5f * (sumOfSquares (l, n) + sumOfSquares (r, n));
            return;
        }

        addInto (setup.left + from, l, n);
        addInto (setup.right + from, r, n);
        setup.peakLeft = std::max (setup.peakLeft, peakOf (l, n));
        setup.peakRight = std::max (setup.peakRight, peakOf (r, n));
        setup.sumSquares += 0.5f * (sumOfSquares (l, n) + sumOfSquares (r, n));
    }
    else
    {
        addInto (setup.left + from, x + from, n);
        setup.peakLeft = std::max (setup.peakLeft, peakOf (x + from, n));
        setup.sumSquares += sumOfSquares (x + from, n);
    }
}
