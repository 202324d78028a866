/*
 * Renders a SpeechMachine sample by sample. Each render() begins a block when one is due, moves
 * the current frame one step towards the target, rebuilds the machine's input and passes it to the
 * core. Call prepare() first, then setVoice() and setFrame(), then startNote() to jump to that
 * frame; a setFrame() without startNote() glides there. The public settings such as f0 and whisper
 * are read anew at each sample and are not smoothed.
 */
#pragma once

// Drives a SpeechMachine the way a voice does, without the voice: a held or
// scripted phoneme frame, the preset's formant scales and source shape, the
// formant clamps and the M1/M2 roundings, the noise and tremor draws, and a
// block setup every blockSize samples. Used by the machine tests, the
// benchmark and the render probe.

#include "engine/FilterDesign.h"
#include "engine/MachineTable.h"
#include "engine/SpeechMachine.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

/** The articulation values of one phoneme frame. */
struct SpeechFrame
{
    // Formant frequencies in hertz, before the preset's scales and the clamps in buildInput().
    float f1, f2, f3;
    float b1, b2, b3;
    float nasalZero, nasalPole;
    // Source amounts, handed to the machine as they stand, without a clamp.
    float voicing, aspiration, frication;
    float bands[5];
    float burst;
};

namespace speechFrames
{
    //                         F1    F2    F3    B1   B2   B3  NZ   NP   voi   asp   fric  bands                       burst
    constexpr SpeechFrame AA { 740, 1120, 2480, 82, 95, 145, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame AE { 660, 1740, 2460, 78, 105, 150, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame AH { 560, 1340, 2450, 70, 95, 145, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame AO { 560, 860, 2380, 72, 85, 140, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame EH { 510, 1880, 2560, 68, 100, 145, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame ER { 470, 1260, 1640, 68, 95, 120, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame IH { 400, 1980, 2650, 60, 95, 145, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame IY { 280, 2300, 3020, 55, 95, 150, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame UH { 430, 1020, 2300, 64, 88, 140, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame UW { 300, 720, 2240, 58, 82, 140, 270, 270, 1.0f, 0.01f, 0, { 0, 0, 0, 0, 0 }, 0 };
    // M and N are the only frames whose nasalZero differs from nasalPole: 920 against 270 here and
    // 1380 against 270 in N. The others have 270 for both.
    constexpr SpeechFrame M { 280, 900, 2150, 65, 180, 200, 920, 270, 0.85f, 0, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame N { 280, 1450, 2320, 65, 180, 200, 1380, 270, 0.85f, 0, 0, { 0, 0, 0, 0, 0 }, 0 };
    constexpr SpeechFrame HH { 500, 1500, 2500, 90, 130, 170, 270, 270, 0.04f, 0.95f, 0.1f, { 0, 0.15f, 0.1f, 0, 0 }, 0.05f };
    constexpr SpeechFrame F { 340, 1050, 2350, 85, 140, 180, 270, 270, 0, 0.05f, 0.78f, { 0, 0.12f, 0.3f, 0.35f, 0.25f }, 0.65f };
    constexpr SpeechFrame S { 320, 1650, 2600, 85, 140, 180, 270, 270, 0, 0.02f, 1.0f, { 0, 0, 0.15f, 0.55f, 1.0f }, 0.1f };
    constexpr SpeechFrame SH { 320, 1950, 2600, 85, 140, 180, 270, 270, 0, 0.05f, 0.95f, { 0.05f, 0.85f, 0.75f, 0.25f, 0.08f }, 0.05f };
    constexpr SpeechFrame Z { 280, 1650, 2550, 75, 120, 170, 270, 270, 0.68f, 0, 0.78f, { 0, 0, 0.15f, 0.5f, 0.9f }, 0.08f };
    constexpr SpeechFrame T { 280, 1750, 2650, 80, 120, 170, 270, 270, 0, 0.48f, 1.0f, { 0, 0.15f, 0.48f, 0.9f, 0.96f }, 0.24f };

    // The weak neutral nucleus of a syllable without a vowel, midway through its fall.
    constexpr SpeechFrame noVowel { 560, 1340, 2450, 70, 95, 145, 270, 270, 0.5f, 0.01f, 0.1f, { 0, 0, 0, 0, 0.8f }, 0 };

    // Shares its formants and bandwidths with AH, so a glide from AH to silence fades the sources
    // without moving the resonances.
    constexpr SpeechFrame silence { 560, 1340, 2450, 70, 95, 145, 270, 270, 0, 0, 0, { 0, 0, 0, 0, 0 }, 0 };

    struct Named
    {
        const char* name;
        const SpeechFrame* frame;
    };

    // A frame missing from this table cannot be found by byName(), so a new one needs an entry
    // here as well.
    constexpr Named all[] = { { "AA", &AA }, { "AE", &AE }, { "AH", &AH }, { "AO", &AO }, { "EH", &EH },
                              { "ER", &ER }, { "IH", &IH }, { "IY", &IY }, { "UH", &UH }, { "UW", &UW },
                              { "M", &M },   { "N", &N },   { "HH", &HH }, { "F", &F },   { "S", &S },
                              { "SH", &SH }, { "Z", &Z },   { "T", &T },   { "noVowel", &noVowel },
                              { "silence", &silence } };

    // The match is exact and case-sensitive: "IY" is found, "iy" gives null, which the caller has
    // to check. The pointer refers to a constant and stays valid.
    inline const SpeechFrame* byName (const std::string& name)
    {
        for (const auto& n : all)
            if (name == n.name)
                return n.frame;
        return nullptr;
    }
}

/** The LPC chirp M1 plays: 41 signed values over 110, then zeros. */
struct TestChirp
{
    // Entries past the 41st keep the zeros set here; curveTablePoints must be at least 41.
    float values[curveTablePoints] = {};

    TestChirp()
    {
        // The largest magnitude is 95, which becomes 95 / 110, about 0.86, so the table stays
        // within -1 to 1.
        static constexpr int raw[41] = { 0, 42, -44, 50, -78, 18, 37, 20, 2, -31, -59, 2, 95, 90, 5, 15, 38, -4, -91, -91, -42,
                                         -35, -36, -4, 37, 43, 34, 33, 15, -1, -8, -18, -19, -17, -9, -10, -6, 0, 3, 2, 1 };
        for (int i = 0; i < 41; ++i)
            values[i] = static_cast<float> (raw[i]) / 110.0f;
    }
};

class SpeechMachineDriver
{
public:
    explicit SpeechMachineDriver (int voiceIndex = 0) : core (voiceIndex) {}

    void prepare (double rate)
    {
        sampleRate = rate;
        core.prepare (rate);
        // One-pole step for a time constant of 8 ms. At 48000 Hz that is 384 samples and a step of
        // about 0.0026, so after 384 samples some 63 % of the way is covered.
        a8ms = static_cast<float> (1.0 - std::exp (-1.0 / (rate * 0.008)));
        samplesInBlock = 0;
    }

    /** Machine 0..9 and voice; M1 gets the chirp unless withChirp is false. */
    void setVoice (int newMachine, int newVoice, bool withChirp = true)
    {
        machine = newMachine;
        voice = newVoice;
        chirpEnabled = withChirp;
        // Makes the next render() begin a block, so the new machine and voice apply at once
        // instead of up to blockSize samples later.
        samplesInBlock = 0;
    }

    /** A note on an idle voice: clean machine state, articulation jumps to the frame. */
    void startNote()
    {
        // Takes over whatever target was set last, so setFrame() has to come before this call.
        core.resetForNote();
        current = target;
        currentLevel = targetLevel;
        samplesInBlock = 0;
    }

    // Changes only the target; the current values follow in smooth().
    void setFrame (const SpeechFrame& frame, float level = 1.0f)
    {
        target = frame;
        targetLevel = level;
    }

    /** Uses formant scales of 1 instead of the preset's (frames land where the table puts them). */
    void useUnitFormantScales (bool unit) { unitScales = unit; }

    float f0 = 150.0f;
    float harmonizeAmount = 0.0f;
    int harmonizeMode = 0;
    float whisper = 0.0f;
    bool closure = false;
    // Counted in samples. A value of 1 or less begins a block at every sample.
    int blockSize = 256;

    /** One machine sample (after the colour filters, before the colour gain). */
    float render()
    {
        // The chirp is passed for machine 0 alone; the others get null. The pointer refers to a
        // member, so it lives as long as the driver.
        if (samplesInBlock == 0)
            core.beginBlock (machine, voice, (machine == 0 && chirpEnabled) ? &chirp.values : nullptr);

        // With a blockSize of 256 the counter runs from 0 to 255, then returns to 0 for the next
        // block.
        if (++samplesInBlock >= blockSize)
            samplesInBlock = 0;

        // Smoothing comes first, so the first sample after setFrame() has already moved one step.
        smooth();
        buildInput();
        return core.processSample (input);
    }

    void render (float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = render();
    }

    // Allocates its result; the pointer form above allocates nothing itself and suits measured
    // code.
    std::vector<float> render (int count)
    {
        std::vector<float> out (static_cast<std::size_t> (count));
        render (out.data(), count);
        return out;
    }

    const VoicePreset& preset() const { return voicePresetFor (machine, voice); }
    // The values behind the most recent sample, after scaling, clamping and rounding; the next
    // render() overwrites them.
    const SpeechMachineInput& lastInput() const { return input; }
    double rate() const { return sampleRate; }

    // Public for direct access. Noise or tremor drawn from it by a caller comes from the same core
    // that buildInput() draws from.
    SpeechMachine core;

private:
    // The upper limit is tested first and so wins for values above it, even when a low sample rate
    // puts hi below lo. NaN fails both comparisons and becomes lo.
    static float clampHigh (float v, float lo, float hi) { return v > hi ? hi : (v >= lo ? v : lo); }


    void smooth()
    {
        // The voice's smoothers run under flush-to-zero; values this small are flushed here.
        const auto step = [this] (float& x, float t)
        {
            // The step shrinks with the distance and would trail off into ever smaller numbers, so
            // the value snaps to its target at the end. A level falling from 1 to 0 gets below the
            // threshold after about 28 time constants, or 0.22 s.
            x += (t - x) * a8ms;
            if (std::abs (x - t) < 1.0e-12f)
                x = t;
        };
        // A new field in SpeechFrame needs its own step here, or it would change only at
        // startNote().
        step (current.f1, target.f1);
        step (current.f2, target.f2);
        step (current.f3, target.f3);
        step (current.b1, target.b1);
        step (current.b2, target.b2);
        step (current.b3, target.b3);
        step (current.nasalZero, target.nasalZero);
        step (current.nasalPole, target.nasalPole);
        step (current.voicing, target.voicing);
        step (current.aspiration, target.aspiration);
        step (current.frication, target.frication);
        for (int i = 0; i < 5; ++i)
            step (current.bands[i], target.bands[i]);
        step (current.burst, target.burst);
        step (currentLevel, targetLevel);
    }

    void buildInput()
    {
        const auto& p = preset();
        const auto sr = static_cast<float> (sampleRate);
        // Keeps the formants below half the sample rate: 20160 Hz at 48000.
        const float top = 0.42f * sr;
        using namespace VoiceShape;

        // Unit scales bypass the preset's formant scales only; its bandwidth scale still applies
        // below.
        input.m1 = unitScales ? 1.0f : clampHigh (p.shape[formant1Scale], 0.5f, 1.8f);
        input.m2 = unitScales ? 1.0f : clampHigh (p.shape[formant2Scale], 0.5f, 1.9f);
        input.m3 = unitScales ? 1.0f : clampHigh (p.shape[formant3Scale], 0.55f, 1.8f);

        input.f1 = clampHigh (input.m1 * current.f1, 65.0f, top);
        input.f2 = clampHigh (input.m2 * current.f2, 90.0f, top);
        input.f3 = clampHigh (input.m3 * current.f3, 140.0f, top);
        // The frames carry no fourth or fifth formant. These start from fixed values and follow a
        // quarter of the third scale's deviation: with m3 at 1.2 the factor is 1.05 and f4 is
        // 3622.5 Hz.
        input.f4 = clampHigh (3450.0f * (0.75f + 0.25f * input.m3), 1800.0f, top);
        input.f5 = clampHigh (4400.0f * (0.75f + 0.25f * input.m3), 2200.0f, top);

        // Needs the formants already scaled and clamped, so that no later clamp disturbs the
        // rounded values.
        quantiseMachineFormants (machine, input);

        const float beta = clampHigh (p.shape[bandwidthScale], 0.7f, 1.5f);
        input.bandwidthScale = beta;
        input.b1 = beta * current.b1;
        input.b2 = beta * current.b2;
        input.b3 = beta * current.b3;

        input.voicing = current.voicing;
        input.aspiration = current.aspiration;
        input.frication = current.frication;
        for (int i = 0; i < 5; ++i)
            input.fricationBands[i] = current.bands[i];
        input.burst = current.burst;
        input.nasalZero = current.nasalZero;
        input.nasalPole = current.nasalPole;
        input.level = currentLevel;

        float pitch = clampHigh (f0, 20.0f, 0.44f * sr);
        // Machine 0 gets a pitch whose period is a whole number of samples at 8000 Hz. For 150 Hz
        // the period of 53.33 becomes 53, giving about 150.9 Hz. The limits keep the period
        // between 8 and 229 samples, or 1000 down to about 34.9 Hz.
        if (machine == 0)
            pitch = 8000.0f / std::fmax (std::round (8000.0f / std::fmax (pitch, 35.0f)), 8.0f);
        input.f0 = pitch;
        // Cycles per output sample, taken after the rounding so that it agrees with f0: 150 Hz at
        // 48000 gives 0.003125.
        input.increment = static_cast<double> (pitch) / sampleRate;

        input.openQuotient = clampHigh (p.shape[openQuotient], 0.22f, 0.68f);
        input.closingQuotient = clampHigh (p.shape[closingQuotient], 0.08f, 0.26f);
        // The cutoff is held below half the sample rate before the coefficient is derived from it.
        input.tiltCoefficient = onePoleCoefficient (clampHigh (p.shape[tiltHz], 0.5f, 0.45f * sr), sampleRate);
        input.buzz = clampHigh (p.shape[buzz], 0.0f, 1.0f);
        input.breathiness = clampHigh (p.shape[breathiness], 0.0f, 0.6f);
        input.whisper = whisper;
        input.harmonizeAmount = harmonizeAmount;
        input.harmonizeMode = harmonizeMode;
        input.closure = closure;

        input.tremolo = 1.0f;
        if (p.characterId == VoiceCharacter::Tremor)
        {
            // Drawn only for the Tremor character, so other voices leave the tremor source alone.
            // The gain only dips: a q of -1 gives 1.0, a q of 1 gives 0.89.
            const float q = core.nextTremor();
            input.tremolo = 1.0f - 0.11f * (0.5f * q + 0.5f);
        }

        // Exactly one draw for each sample, even in silence, so the frame being played does not
        // alter how many draws are made.
        input.noise = core.nextNoise();
    }

    double sampleRate = 48000.0;
    int machine = 3;
    int voice = 0;
    bool chirpEnabled = true;
    bool unitScales = false;
    int samplesInBlock = 0;
    // Stands in until prepare() derives the step from the sample rate.
    float a8ms = 0.003f;
    // Target and current start equal, so without a setFrame() the driver holds AA at full level
    // and nothing glides.
    SpeechFrame target = speechFrames::AA;
    SpeechFrame current = speechFrames::AA;
    float targetLevel = 1.0f;
    float currentLevel = 1.0f;
    TestChirp chirp;
    SpeechMachineInput input;
};
