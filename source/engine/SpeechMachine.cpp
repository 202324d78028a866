#include "engine/SpeechMachine.h"

#include "engine/GlottalPulse.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

void quantiseMachineFormants (int machine, SpeechMachineInput& input) noexcept
{
    const auto roundTo = [] (float value, float step) { return roundHalfAway (value / step) * step; };

    if (machine == 1)
    {
        input.f1 = roundTo (input.f1, 32.0f);
        input.f2 = roundTo (input.f2, 48.0f);
        input.f3 = roundTo (input.f3, 64.0f);
    }
    else if (machine == 0)
    {
        input.f1 = roundTo (input.f1, 24.0f);
        input.f2 = roundTo (input.f2, 40.0f);
        input.f3 = roundTo (input.f3, 56.0f);
    }
}

using namespace speech;

namespace
{
    constexpr int controlInterval = 4;
    constexpr int snapTicks = 4;

    double nativeRateOf (int machine, bool hq) noexcept
    {
        switch (machine)
        {
            case 0: return 8000.0;
            case 1: return 10000.0;
            case 2: return 9600.0;
            case 3: return hq ? 0.0 : 22254.5;
            case 4: return 22200.0;
            case 5: return 10000.0;
            default: return 0.0;
        }
    }

    bool isByteCharacter (VoiceCharacter c) noexcept
    {
        return c == VoiceCharacter::ByteDesktop || c == VoiceCharacter::ByteNarrator;
    }
}

SpeechMachine::SpeechMachine (int index) noexcept
    : voiceIndex (index < 0 ? 0 : index), noise (voiceIndex)
{
    prepare (sampleRate);
    beginBlock (3, 0, nullptr);
}

void SpeechMachine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;

    a320 = onePoleCoefficient (320.0, sampleRate);
    a1100 = onePoleCoefficient (1100.0, sampleRate);
    a1600 = onePoleCoefficient (1600.0, sampleRate);
    chirpStep = 8000.0 / sampleRate;
    glottalInput.chirpStep = chirpStep;
    samplePeriod = 1.0 / sampleRate;
    fmInput.samplePeriod = samplePeriod;
    tremorStep = 5.8 / sampleRate;
    combDelay = clampTo (static_cast<int> (std::round (0.0044 * sampleRate)), 8, combSize - 2);

    noise.seed (voiceIndex);
    colour.prepare (sampleRate);
    parallel.prepare (sampleRate);
    frication.prepare (sampleRate);
    vocoder.prepare (sampleRate);
    chorus.prepare (voiceIndex, sampleRate);
    waveguide.prepare (sampleRate);
    cascadeFilters.invalidateDesigns();

    resetForNote();

    // Until a note starts, the chirp read positions lie beyond the table.
    glottal.chirpMain = glottal.chirpHarmony = glottal.chirpDetune = 100.0;
}

void SpeechMachine::resetForNote() noexcept
{
    glottal.resetForNote();
    aspirationMemory = 0.0f;
    frication.reset();
    cascadeFilters.reset();
    parallel.reset();
    decayingSines.reset();
    waveguide.reset();
    fm.reset();
    vocoder.reset();
    chorus.reset();

    for (auto& s : comb)
        s = 0.0f;

    combWrite = 0;
    ringPhase = 0.0;
    tremor = fractionalPart (0.23 * voiceIndex);
    holdCounter = 0.0;
    heldSample = 0.0f;
    controlCounter = 0;
    snapCountdown = 0;
    controlRan = false;
    designsCurrent = false;
    lastRaw = 0.0f;
    lastTractOut = 0.0f;
}

void SpeechMachine::beginBlock (int machine, int voice, const speech::ChirpTable* chirpTable) noexcept
{
    const int newMachine = clampTo (machine, 0, numMachines - 1);
    const auto& preset = voicePresetFor (newMachine, voice);
    const auto& row = machineTable[newMachine];

    // The designs depend on which machine and character run them.
    if (newMachine != machineId || preset.characterId != characterId || (preset.hq != 0) != hq)
        designsCurrent = false;

    machineId = newMachine;
    characterId = preset.characterId;
    hq = preset.hq != 0;
    chirp = chirpTable;

    static constexpr SampleFunction sampleFunctions[] = { runSample<0>, runSample<1>, runSample<2>, runSample<3>,
                                                          runSample<4>, runSample<5>, runSample<6>, runSample<7>,
                                                          runSample<8>, runSample<9>, runSample<hqKind>,
                                                          runSample<chirpKind> };
    static constexpr SpanFunction spanFunctions[] = { runSpan<0>, runSpan<1>, runSpan<2>, runSpan<3>, runSpan<4>,
                                                      runSpan<5>, runSpan<6>, runSpan<7>, runSpan<8>, runSpan<9>,
                                                      runSpan<hqKind>, runSpan<chirpKind> };
    const bool chirped = machineId == 0 && chirp != nullptr;
    const int kind = machineId == 3 && hq ? hqKind : (chirped ? chirpKind : machineId);
    sampleFunction = sampleFunctions[kind];
    spanFunction = spanFunctions[kind];

    grit = clampTo (preset.shape[VoiceShape::grit], 0.0f, 10.0f);
    fmInput.grit = grit;
    fmInput.freeRunning = characterId == VoiceCharacter::FmFree;

    coarse = machineId == 4 || (machineId == 3 && ! hq);
    talkbox = machineId == 9 && characterId == VoiceCharacter::Talkbox;
    cascade = machineId == 0 || machineId == 1 || (machineId == 3 && hq) || (machineId >= 5 && machineId <= 8);

    // Loud machines drive the frication less.
    drive = clampTo (1.8f / atLeast (row.machineGain, 0.55f), 0.2f, 1.55f);

    const double nativeRate = nativeRateOf (machineId, hq);
    ratio = nativeRate > 0.0 ? sampleRate / nativeRate : 0.0;

    colour.select (machineId, characterId, hq);

    glottalInput.machine = machineId;
    glottalInput.character = characterId;
    glottalInput.chirp = chirp;
    glottalInput.chirpStep = chirpStep;

    if (machineId == 9 && ! talkbox)
        vocoder.setResonance (characterId == VoiceCharacter::StudioVocoder ? VocoderBank::studioResonance
                                                                            : VocoderBank::defaultResonance);
}

float SpeechMachine::nextTremor() noexcept
{
    tremor = advancePhase (tremor, tremorStep);
    return sinCycle (tremor);
}

float SpeechMachine::tremorAhead (int samples) const noexcept
{
    return sinCycle (advancePhase (tremor, samples * tremorStep));
}

void SpeechMachine::runControlDesigns (const SpeechMachineInput& in) noexcept
{
    const auto sr = sampleRate;
    const auto top = static_cast<float> (0.42 * sr);

    if (coarse || talkbox)
        parallel.design (talkbox ? 1.25f : 1.0f, { in.f1, in.f2, in.f3 }, { in.b1, in.b2, in.b3 }, sr);

    if (cascade)
    {
        cascadeFilters.designAntiResonator (clampTo (in.m1 * in.nasalZero, 120.0f, top), 120.0f, sr);
        cascadeFilters.designResonator (CascadeTract::nasal, clampTo (in.m1 * in.nasalPole, 120.0f, top), 100.0f, sr);
        cascadeFilters.designResonator (1, in.f1, in.b1, sr);
        cascadeFilters.designResonator (2, in.f2, in.b2, sr);
        cascadeFilters.designResonator (3, in.f3, in.b3, sr);

        if (machineId != 0)
        {
            cascadeFilters.designResonator (4, in.f4, 240.0f * in.bandwidthScale, sr);
            cascadeFilters.designResonator (5, in.f5, 340.0f * in.bandwidthScale, sr);
        }
    }

    if (machineId == 7)
        waveguide.setTractAreas (in.f1, in.f2, in.f3, in.nasalZero, in.closure,
                                 characterId == VoiceCharacter::NasalMorph);

    if (machineId == 9 && ! talkbox)
        vocoder.setVocoderBandGains (in.f1, in.f2, in.f3, in.b1, in.b2, in.b3, in.nasalZero,
                                     characterId == VoiceCharacter::StudioVocoder);

    frication.plan (in.f2, in.f3, machineId == 4 ? 0.84f : 1.0f, 0.75f + 0.25f * in.m3, sr);
}

namespace
{
    // What the control-rate designs read, the closure last as 0 or 1.
    void designInputsOf (const SpeechMachineInput& in, float (&inputs)[14]) noexcept
    {
        const float values[14] = { in.m1, in.m3, in.f1, in.f2, in.f3, in.f4, in.f5, in.b1, in.b2, in.b3,
                                   in.bandwidthScale, in.nasalZero, in.nasalPole, in.closure ? 1.0f : 0.0f };
        std::copy (values, values + 14, inputs);
    }
}

bool SpeechMachine::designInputsChanged (const SpeechMachineInput& in) noexcept
{
    designedRevision = in.designRevision;

    float inputs[14];
    designInputsOf (in, inputs);
    bool same = designsCurrent;

    // NaN never compares equal, so it designs again as it always did.
    for (int i = 0; i < 14 && same; ++i)
        same = inputs[i] == designedInputs[i];

    if (same)
        return false;

    std::copy (inputs, inputs + 14, designedInputs);
    designsCurrent = true;
    return true;
}

bool SpeechMachine::designInputsAreNumbers (const SpeechMachineInput& in) noexcept
{
    float inputs[14];
    designInputsOf (in, inputs);
    bool numbers = true;

    for (const float v : inputs)
        numbers = numbers && v == v;

    return numbers;
}

void SpeechMachine::snapSources() noexcept
{
    // The tilt falls silent in every closed phase and the frication bank decays through its hold.
    snap (glottal.tilt);
    snap (aspirationMemory);
    frication.snapToZero();
}

void SpeechMachine::snapStates() noexcept
{
    // Only the parts this machine runs can decay.
    snapSources();
    colour.snapToZero();

    if (machineId == 7)
        waveguide.snapToZero();

    // A tract that still sounds at its end holds no state near the silent
    // threshold (its states decay together, the output last), so its sweep
    // waits until it falls quiet.
    if (std::abs (lastTractOut) >= soundingLevel)
        return;

    if (cascade)
        cascadeFilters.snapToZero();
    if (coarse || talkbox)
        parallel.snapToZero();
    if (machineId == 9 && ! talkbox)
        vocoder.snapToZero();
}

float SpeechMachine::ringBot (float v, float f0) noexcept
{
    ringPhase = advancePhase (ringPhase, clampTo (1.5f * f0 + 88.0f, 80.0f, 2000.0f) / sampleRate);
    float z = v * (0.62f + 0.58f * sinCycle (ringPhase)) + 0.36f * comb[(combWrite - combDelay) & (combSize - 1)];
    z = clampTo (z, -2.5f, 2.5f);
    snap (z);
    comb[combWrite] = z;
    combWrite = (combWrite + 1) & (combSize - 1);
    return 0.88f * z;
}

template <int Machine>
float SpeechMachine::holdAtNativeRate (float v) noexcept
{
    holdCounter += 1.0;

    if (holdCounter >= ratio)
    {
        holdCounter -= ratio;

        if constexpr (Machine == 0)
            heldSample = quantise (0.3f * tanhApprox (v / 0.3f), 56.0f);
        else if constexpr (Machine == 1)
            heldSample = quantise (0.34f * tanhApprox (v / 0.34f), 64.0f);
        else if (isByteCharacter (characterId))
            heldSample = quantise (v, 127.0f);
        else
            heldSample = v;
    }

    return heldSample;
}

namespace
{
    float voicedGainOf (const SpeechMachineInput& in) noexcept
    {
        return (1.0f - 0.96f * in.whisper) * in.voicing * in.tremolo;
    }

    // Gravel's flipped periods breathe a little more.
    float aspiratedGainOf (const SpeechMachineInput& in, bool gravelFlip) noexcept
    {
        const float aspirated = (in.breathiness + (gravelFlip ? 0.08f : 0.0f)) * in.voicing + 0.78f * in.whisper
                              + in.aspiration;
        return aspirated < 1.0f ? aspirated : 1.0f;
    }

    bool fricatingOf (const SpeechMachineInput& in) noexcept { return in.frication > 0.0001f; }
}

SpeechMachine::InputGains SpeechMachine::gainsOf (const SpeechMachineInput& in) const noexcept
{
    return { voicedGainOf (in), aspiratedGainOf (in, false), aspiratedGainOf (in, true), fricatingOf (in) };
}

template <int Kind>
void SpeechMachine::beginSpan (const SpeechMachineInput& in) noexcept
{
    constexpr int machineId = Kind == hqKind ? 3 : (Kind == chirpKind ? 0 : Kind);

    takeHarmonizeMode (in.harmonizeMode);

    if constexpr (machineId != 2 && machineId != 9 && Kind != chirpKind)
        glottal.beginHeldPulses (in.openQuotient, in.closingQuotient, in.harmonizeAmount, harmonyMode);
}

void SpeechMachine::writeHeldFmInput (const SpeechMachineInput& in, float voicedGain) noexcept
{
    FormantFm::Input& fi = fmInput;
    fi.harmonyAmount = in.harmonizeAmount;
    fi.f1 = in.f1;
    fi.f2 = in.f2;
    fi.f3 = in.f3;
    fi.b1 = in.b1;
    fi.b2 = in.b2;
    fi.b3 = in.b3;
    fi.buzz = in.buzz;
    fi.voicedGain = voicedGain;
}

template <int Kind>
int SpeechMachine::spanOf (const SpeechMachineInput& in, const SpeechMachineSpan& span, float gain, float limit,
                           float* out, int n) noexcept
{
    beginSpan<Kind> (in);
    const InputGains gains = gainsOf (in);

    if constexpr (Kind == 8)
        writeHeldFmInput (in, gains.S);

    spanControl = -1;

    // Without frication and past its hold the bank stays idle all span.
    const bool quiet = ! gains.fricating && frication.hold() <= 0;

    // The machines whose chains would wait the longest run in stages. M1
    // and M7's grains, whose own work already covers the chains, measured
    // faster sample by sample. A design input
    // that is NaN designs at every control step: those run sample by sample
    // too.
    constexpr bool staged = Kind == 1 || (Kind >= 3 && Kind <= 5) || Kind == 7 || Kind == 8;

    if constexpr (staged)
        if (designInputsAreNumbers (in))
            return quiet ? runStagedSpan<Kind, true> (in, span, gains, gain, limit, out, n)
                         : runStagedSpan<Kind, false> (in, span, gains, gain, limit, out, n);

    return quiet ? runSpanSamples<Kind, true> (in, span, gains, gain, limit, out, 0, n)
                 : runSpanSamples<Kind, false> (in, span, gains, gain, limit, out, 0, n);
}

template <int Kind, bool Quiet>
int SpeechMachine::runSpanSamples (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains,
                                   float gain, float limit, float* out, int from, int to) noexcept
{
    int k = from;

    while (k < to)
    {
        constexpr bool lowBits = Kind <= 1 || Kind == chirpKind; // the machines whose noise reads the low bit
        const SampleValues p { span.increment[k], span.f0[k], span.noise[k], lowBits ? span.lowBit[k] : false };
        const float x = sampleOf<Kind, true, Quiet> (in, p, gains, k) * gain;
        out[k++] = x;

        if (! (std::abs (x) <= limit))
            break;
    }

    return k;
}

template <bool Held, typename Designs, typename Snaps>
SPEECH_ALWAYS_INLINE void SpeechMachine::countControl (int index, Designs&& designs, Snaps&& snaps) noexcept
{
    controlRan = controlCounter <= 1;

    if (controlRan)
    {
        designs();

        // Decaying states take hundreds of samples to fall from the snap
        // threshold to the subnormal range: every fourth tick is soon enough.
        if (--snapCountdown <= 0)
        {
            snaps();
            snapCountdown = snapTicks;
        }

        controlCounter = controlInterval;

        if constexpr (Held)
            if (spanControl < 0)
                spanControl = index;
    }
    else
    {
        --controlCounter;
    }
}

template <bool Held>
SPEECH_ALWAYS_INLINE void SpeechMachine::controlStep (const SpeechMachineInput& in, int index) noexcept
{
    const auto designs = [&]
    {
        // A writer that bumps the revision says when the inputs are the designed ones.
        const bool heldDesign = designsCurrent && in.designRevision != 0 && in.designRevision == designedRevision;

        if (! heldDesign && designInputsChanged (in))
            runControlDesigns (in);
    };

    countControl<Held> (index, designs, [this] { snapStates(); });
}

template <int Kind, bool Held, bool Quiet>
SPEECH_ALWAYS_INLINE float SpeechMachine::sampleOf (const SpeechMachineInput& in, const SampleValues& p,
                                                    const InputGains& gains, int index) noexcept
{
    // The block's flags as constants, so the branches on them fold away.
    constexpr int machineId = Kind == hqKind ? 3 : (Kind == chirpKind ? 0 : Kind);
    constexpr bool coarse = Kind == 3 || Kind == 4;
    constexpr bool cascade = machineId == 0 || machineId == 1 || Kind == hqKind || (machineId >= 5 && machineId <= 8);
    constexpr bool native = machineId <= 5 && Kind != hqKind; // a native rate to hold at
    constexpr bool coloured = machineId <= 5;

    controlStep<Held> (in, index);

    const double increment = p.increment;

    // Source.
    glottal.beginSample (increment);

    // Fixed for the block as the voice writes it.
    if constexpr (! Held)
        takeHarmonizeMode (in.harmonizeMode);

    float source = 0.0f;

    if constexpr (machineId == 2 || machineId == 9)
    {
        glottal.advancePhases (increment, in.harmonizeAmount, harmonyMode);
    }
    else if constexpr (Kind == chirpKind)
    {
        // The machine, character and chirp fields were set for the block.
        GlottalInput& gi = glottalInput;
        gi.increment = increment;
        gi.harmonyAmount = in.harmonizeAmount;
        gi.harmonyMode = harmonyMode;
        source = glottal.process (gi);
    }
    else
    {
        constexpr auto buzz = machineId == 1 ? GlottalSource::Buzz::chip
                            : machineId == 4 ? GlottalSource::Buzz::classic : GlottalSource::Buzz::control;
        source = glottal.pulse<buzz, Held> (increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient,
                                            in.buzz, in.harmonizeAmount, harmonyMode, characterId);
    }

    // Noise, aspiration and the voiced and aspirated gains.
    float n = p.noise;

    if (machineId <= 1)
    {
        constexpr float bit = 0.65f * 0.78f; // the same product the sample would round to
        n = 0.35f * n + (p.lowBit ? bit : -bit);
    }

    aspirationMemory += (n - aspirationMemory) * a1600;
    const float asp = (n - 0.55f * aspirationMemory) * 0.34f;

    const bool gravelFlip = characterId == VoiceCharacter::Gravel && glottal.flipFlop;
    const float S = Held ? gains.S : voicedGainOf (in);
    const float G = Held ? (gravelFlip ? gains.gravelG : gains.G) : aspiratedGainOf (in, gravelFlip);

    const float s = source * S + asp * G;

    // Without frication and past its hold the bank gives silence and changes nothing.
    const bool fricationRuns = ! Quiet && ((Held ? gains.fricating : fricatingOf (in)) || frication.hold() > 0);
    const float F = fricationRuns ? frication.process (n, in.frication, in.fricationBands, in.burst, a1600,
                                                       0.36f * drive * (machineId == 4 ? 1.15f : 1.0f))
                                  : 0.0f;

    // The machine's tract.
    float v = 0.0f;
    const bool harmony = glottal.harmonyActive;
    const bool detune = glottal.detuneActive;
    const float a = in.harmonizeAmount;

    if (machineId == 2)
    {
        DecayingSines::Input di { in.f1, in.f2, in.f3, in.b1, in.b2, in.b3, in.buzz, S, a, samplePeriod,
                                  glottal.mainWrapped, harmony, glottal.harmonyWrapped, detune, glottal.detuneWrapped };
        const float x = decayingSines.process (di);
        v = quantise (x + 0.85f * G * asp, 8.0f) * in.level + quantise (F, 8.0f);
    }
    else if (coarse)
    {
        const float bands = parallel.process (s, machineId == 4, a320, a1100);
        lastTractOut = bands;
        v = F + bands * in.level;

        if (characterId == VoiceCharacter::RingBot)
        {
            v = ringBot (v, p.f0);
        }
        else if (characterId == VoiceCharacter::TriChord)
        {
            ringPhase = advancePhase (ringPhase, clampTo (2.01f * p.f0, 60.0f, 4000.0f) / sampleRate);
            v *= 0.78f + 0.28f * sinCycle (ringPhase);
        }
    }
    else if (cascade)
    {
        float y = cascadeFilters.process (s * (machineId == 0 ? 0.14f : 0.16f), machineId != 0, a1100);
        lastTractOut = y;

        if (machineId == 6)
        {
            float grains = formantGrain (glottal.mainPhase, p.f0, in.f1, in.f2, in.f3);

            if (harmony)
            {
                const auto ratioF0 = static_cast<float> (harmonyRatio (in.harmonizeMode) * p.f0);
                const float h = formantGrain (glottal.harmonyPhase, ratioF0, in.f1, in.f2, in.f3);

                if (detune)
                {
                    const auto detuneF0 = static_cast<float> (detuneRatio * p.f0);
                    grains += 0.36f * a * (h + formantGrain (glottal.detunePhase, detuneF0, in.f1, in.f2, in.f3));
                }
                else
                {
                    grains += 0.5f * a * h;
                }
            }

            y = 0.78f * y + 0.32f * S * grains;
        }
        else if (machineId == 7)
        {
            y = 0.28f * y + 0.72f * waveguide.process (s, in.m2);
        }
        else if (machineId == 8)
        {
            FormantFm::Input& fi = fmInput;
            fi.increment = increment;
            fi.mainPhase = glottal.mainPhase;
            fi.harmonyPhase = glottal.harmonyPhase;
            fi.detunePhase = glottal.detunePhase;
            fi.mainWrapped = glottal.mainWrapped;
            fi.harmonyActive = harmony;
            fi.detuneActive = detune;

            // A span set the held fields before it.
            if constexpr (! Held)
                writeHeldFmInput (in, S);

            y = 0.24f * y + 0.76f * (fm.process (fi) + 0.65f * G * asp);
        }

        v = F + y * in.level;
    }
    else
    {
        float carrier = S * vocoder.carrier (increment, characterId == VoiceCharacter::Ensemble, grit);

        if (harmony)
        {
            const auto hSaw = static_cast<float> (2.0 * glottal.harmonyPhase - 1.0);

            if (detune)
                carrier += S * a * 0.32f * (hSaw + static_cast<float> (2.0 * glottal.detunePhase - 1.0));
            else
                carrier += S * 0.45f * a * hSaw;
        }

        carrier += 1.1f * G * asp;

        float o = talkbox ? talkboxSample (parallel, carrier, grit) : vocoder.vocode (carrier, grit);
        lastTractOut = o;

        if (characterId == VoiceCharacter::Ensemble)
            o = chorus.process (o);

        v = o * in.level + 1.15f * F;
    }

    if (native && ratio > 1.0)
        v = holdAtNativeRate<machineId> (v);

    lastRaw = v;

    float out = coloured ? colour.process (v) : v;

    // A non-finite input must not leave the machine ringing with NaN for the
    // rest of the note: start the state over and give silence for this sample.
    if (! std::isfinite (out))
    {
        resetForNote();
        colour.clearState();
        out = 0.0f;

        // The reset clears controlRan, which the voice reads after the sample,
        // and the harmony flags a held pulse takes as they are.
        if constexpr (Held)
        {
            if (spanControl == index)
                spanControl = -1;

            glottal.setHarmonyFlags (in.harmonizeAmount, harmonyMode);
        }
    }

    return out;
}

//==============================================================================
namespace
{
    constexpr int stagedCapacity = 64;
    constexpr int minStagedPiece = 6; // shorter pieces run sample by sample
}

struct SpeechMachine::StagedValues
{
    float s[stagedCapacity];   // the tract's input
    float tilt[stagedCapacity]; // the pulse's tilt filter, to shape together
    float F[stagedCapacity];   // the frication
    float y[stagedCapacity];   // the tract's output
    bool snaps[stagedCapacity]; // a control step that snaps falls on the sample
    float asp[stagedCapacity]; // M9: the aspiration's share, and the formant FM
    float fm[stagedCapacity];
    double mainPhase[stagedCapacity], harmonyPhase[stagedCapacity], detunePhase[stagedCapacity];
    bool mainWrapped[stagedCapacity], harmony[stagedCapacity], detune[stagedCapacity];
};

template <int Kind, bool Quiet, bool Save>
void SpeechMachine::keepStaged (StagedState& saved) noexcept
{
    // One list for both ways, so the two cannot drift apart.
    const auto keep = [] (auto& live, auto& kept)
    {
        if constexpr (Save)
            kept = live;
        else
            live = kept;
    };

    keep (glottal, saved.glottal);

    if constexpr (! Quiet)
        keep (frication, saved.frication);

    if constexpr (Kind == 3 || Kind == 4)
        keep (parallel, saved.parallel);
    else if constexpr (Save)
        saved.tract = cascadeFilters.state();
    else
        cascadeFilters.restore (saved.tract);

    if constexpr (Kind == 8)
        keep (fm, saved.fm);

    keep (aspirationMemory, saved.aspirationMemory);
    keep (lastTractOut, saved.lastTractOut);
    keep (controlCounter, saved.controlCounter);
    keep (snapCountdown, saved.snapCountdown);
    keep (spanControl, saved.spanControl);
    keep (controlRan, saved.controlRan);
}

template <int Kind, bool Quiet>
void SpeechMachine::stageSources (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains,
                                  int from, int to, StagedValues& st) noexcept
{
    for (int j = from; j < to; ++j)
    {
        // The piece's first sample took its control part before; no other
        // control step of the piece designs. One that snaps snaps each
        // stage's own states on its sample: here the source's.
        bool snaps = false;

        if (j > from)
            countControl<true> (j, [] {}, [&] {
                snaps = true;
                snapSources();
            });

        st.snaps[j - from] = snaps;

        const double increment = span.increment[j];
        glottal.beginSample (increment);
        constexpr auto buzz = Kind == 1 ? GlottalSource::Buzz::chip
                            : Kind == 4 ? GlottalSource::Buzz::classic : GlottalSource::Buzz::control;
        st.tilt[j - from] = glottal.pulseTilt<buzz, true> (increment, in.openQuotient, in.closingQuotient,
                                                           in.tiltCoefficient, in.buzz, in.harmonizeAmount,
                                                           harmonyMode, characterId);
        float n = span.noise[j];

        if constexpr (Kind == 1)
        {
            constexpr float bit = 0.65f * 0.78f; // the same product the sample would round to
            n = 0.35f * n + (span.lowBit[j] ? bit : -bit);
        }

        aspirationMemory += (n - aspirationMemory) * a1600;
        const float asp = (n - 0.55f * aspirationMemory) * 0.34f;

        const bool gravelFlip = characterId == VoiceCharacter::Gravel && glottal.flipFlop;
        const float G = gravelFlip ? gains.gravelG : gains.G;
        st.s[j - from] = asp * G; // the pulse's share follows below

        const bool fricationRuns = ! Quiet && (gains.fricating || frication.hold() > 0);
        st.F[j - from] = fricationRuns ? frication.process (n, in.frication, in.fricationBands, in.burst, a1600,
                                                           0.36f * drive * (Kind == 4 ? 1.15f : 1.0f))
                                       : 0.0f;

        if constexpr (Kind == 8)
        {
            const int i = j - from;
            st.asp[i] = 0.65f * G * asp;
            st.mainPhase[i] = glottal.mainPhase;
            st.harmonyPhase[i] = glottal.harmonyPhase;
            st.detunePhase[i] = glottal.detunePhase;
            st.mainWrapped[i] = glottal.mainWrapped;
            st.harmony[i] = glottal.harmonyActive;
            st.detune[i] = glottal.detuneActive;
        }
    }

    // The pulses shaped together: the same sum as source * S + asp * G.
    float source[stagedCapacity];
    GlottalSource::shapeTilts (st.tilt, source, to - from);

    for (int i = 0; i < to - from; ++i)
        st.s[i] = source[i] * gains.S + st.s[i];
}

template <int Kind>
void SpeechMachine::stageTract (int from, int to, StagedValues& st) noexcept
{
    const int n = to - from;

    // A tract that still sounded on the sample before keeps its state.
    const auto snapsAt = [&] (int i)
    {
        return st.snaps[i] && ! (std::abs (i > 0 ? st.y[i - 1] : lastTractOut) >= soundingLevel);
    };

    if constexpr (Kind == 3 || Kind == 4)
    {
        for (int i = 0; i < n; ++i)
        {
            if (snapsAt (i))
                parallel.snapToZero();

            st.y[i] = parallel.process (st.s[i], Kind == 4, a320, a1100);
        }
    }
    else
    {
        static_assert (stagedCapacity <= CascadeTract::maxSpan);

        if (n == 0)
            return;

        // The whole piece at once, as long as no snap falls due in it: a
        // snap needs a silent sample before it, and up to the first one that
        // is due the outputs are the ones the single samples give.
        const auto before = cascadeFilters.state();
        cascadeFilters.processSpan (st.s, 0.16f, st.y, n, a1100);
        bool snapDue = false;

        for (int i = 0; i < n && ! snapDue; ++i)
            snapDue = snapsAt (i);

        // Otherwise again, over the runs between the samples that may snap it.
        if (snapDue)
        {
            cascadeFilters.restore (before);

            for (int a = 0; a < n;)
            {
                if (snapsAt (a))
                    cascadeFilters.snapToZero();

                int b = a + 1;

                while (b < n && ! st.snaps[b])
                    ++b;

                cascadeFilters.processSpan (st.s + a, 0.16f, st.y + a, b - a, a1100);
                a = b;
            }
        }
    }

    if (n > 0)
        lastTractOut = st.y[n - 1];
}

void SpeechMachine::runFm (StagedValues& st, const double* increments, int n) noexcept
{
    const FormantFm::Span span { increments, st.mainPhase, st.harmonyPhase, st.detunePhase,
                                 st.mainWrapped, st.harmony, st.detune };
    fm.processSpan (fmInput, span, n, st.fm);
}

template <int Kind, bool Quiet>
int SpeechMachine::runStagedSpan (const SpeechMachineInput& in, const SpeechMachineSpan& span, const InputGains& gains,
                                  float gain, float limit, float* out, int n) noexcept
{
    // M2, M4, M5 and M6 hold at their native rate and take the colour; M8 and M9 have neither.
    static_assert (Kind == 1 || (Kind >= 3 && Kind <= 5) || Kind == 7 || Kind == 8);
    constexpr bool nativeAndColoured = Kind <= 5;
    constexpr bool withFm = Kind == 8;
    static_assert (std::is_trivially_copyable_v<GlottalSource> && std::is_trivially_copyable_v<FricationBank>
                   && std::is_trivially_copyable_v<ParallelTract> && std::is_trivially_copyable_v<FormantFm>);

    StagedValues st;
    StagedState saved;
    int k = 0;

    while (k < n)
    {
        // The control counter after this sample's control part, worked out before it.
        const bool tickNow = controlCounter <= 1;
        const int counterAfter = tickNow ? controlInterval : controlCounter - 1;

        // No later control step designs once the writer's revision says the
        // designs are current or one step of this input has run: the span's
        // first step is marked, and after a start over the designs are not
        // current until a step has run again.
        const bool heldDesign = designsCurrent && in.designRevision != 0 && in.designRevision == designedRevision;
        const bool quietSteps = heldDesign || tickNow || (spanControl >= 0 && designsCurrent);

        // The piece ends before the next control step that may design.
        const int stepEnd = quietSteps ? n : k + std::max (counterAfter, 1);
        const int end = std::min ({ n, stepEnd, k + stagedCapacity });

        if (end - k < minStagedPiece)
        {
            // Too short to gain from the stages: sample by sample.
            const int done = runSpanSamples<Kind, Quiet> (in, span, gains, gain, limit, out, k, end);

            if (! (std::abs (out[done - 1]) <= limit))
                return done;

            k = end;
            continue;
        }

        controlStep<true> (in, k);

        // The source and tract stages over the piece's samples up to `to`.
        const auto runStages = [&] (int to)
        {
            stageSources<Kind, Quiet> (in, span, gains, k, to, st);
            stageTract<Kind> (k, to, st);

            if constexpr (withFm)
                runFm (st, span.increment + k, to - k);
        };

        keepStaged<Kind, Quiet, true> (saved);
        runStages (end);

        int j = k;

        for (; j < end; ++j)
        {
            if (st.snaps[j - k])
            {
                colour.snapToZero();

                if constexpr (Kind == 7)
                    waveguide.snapToZero();
            }

            float y = st.y[j - k];

            if constexpr (Kind == 7)
                y = 0.28f * y + 0.72f * waveguide.process (st.s[j - k], in.m2);
            else if constexpr (Kind == 8)
                y = 0.24f * y + 0.76f * (st.fm[j - k] + st.asp[j - k]);

            float v = st.F[j - k] + y * in.level;

            if constexpr (Kind == 3 || Kind == 4)
            {
                if (characterId == VoiceCharacter::RingBot)
                {
                    v = ringBot (v, span.f0[j]);
                }
                else if (characterId == VoiceCharacter::TriChord)
                {
                    ringPhase = advancePhase (ringPhase, clampTo (2.01f * span.f0[j], 60.0f, 4000.0f) / sampleRate);
                    v *= 0.78f + 0.28f * sinCycle (ringPhase);
                }
            }

            if (nativeAndColoured && ratio > 1.0)
                v = holdAtNativeRate<Kind> (v);

            lastRaw = v;
            const float o = nativeAndColoured ? colour.process (v) : v;
            const bool finite = std::isfinite (o);
            const float x = (finite ? o : 0.0f) * gain;
            out[j] = x;

            if (finite && std::abs (x) <= limit)
                continue;

            // Take the source and the tract back to this sample, as the
            // single-sample path leaves them.
            keepStaged<Kind, Quiet, false> (saved);
            runStages (j + 1);

            if (finite)
                return j + 1; // beyond the limit: the span ends here

            // A non-finite sample starts the state over; the rest of the span
            // goes on from there.
            resetForNote();
            colour.clearState();

            if (spanControl == j)
                spanControl = -1;

            glottal.setHarmonyFlags (in.harmonizeAmount, harmonyMode);
            break;
        }

        k = j < end ? j + 1 : end;
    }

    return n;
}
