#pragma once

// The tracts that shape the excitation of the speech machines, one class per
// family: the cascade of formant resonators, the parallel band-pass formant
// filters of the coarse machines, the decaying formant sines of M3, and the
// frication bank that every machine shares. Designs run at the control rate;
// process runs per sample. Fixed state, no allocation.

#include "engine/FilterDesign.h"
#include "engine/SpeechSources.h"
#include "engine/TptBandPass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

/** Nasal anti-resonator, nasal resonator and five formant resonators in series, then a pre-emphasis. */
class CascadeTract
{
public:
    static constexpr int nasal = 0;
    static constexpr int numResonators = 6; // nasal, R1..R5

    /** Clears every filter state. */
    void reset() noexcept;

    /** Makes the next design of every section run, whatever its inputs. */
    void invalidateDesigns() noexcept;

    void designAntiResonator (float frequency, float bandwidth, double sampleRate) noexcept;

    /** index 0 is the nasal resonator, 1..5 are R1..R5. Skipped when the inputs equal the last design's. */
    void designResonator (int index, float frequency, float bandwidth, double sampleRate) noexcept;

    /** Runs x through the chain (R4 and R5 only with fiveFormants) and returns the emphasised output. */
    float process (float x, bool fiveFormants, float emphasisCoefficient) noexcept
    {
        // Each section keeps its last two values in a pair of slots; the
        // newest output overwrites the older one, so a sample stores one
        // value per section.
        const int last = newest, older = newest ^ 1;
        newest = older;

        // The feedback products of every section side by side as vector
        // lanes (lane 0: the anti-resonator, on its inputs); the sections
        // then add them in series, in the order A x + B y1 + C y2.
        float t[lanes], u[lanes];

        // Kept a loop in the compiler's early passes, so it becomes vector code inside a span's loop too.
       #if defined (__GNUC__) && ! defined (__clang__)
        #pragma GCC unroll 1
       #endif
        for (int i = 0; i < lanes; ++i)
        {
            t[i] = laneB[i] * history[last][i];
            u[i] = laneC[i] * history[older][i];
        }

        float* const written = history[older];
        float y = laneA[0] * x + t[0] + u[0];
        written[0] = x;

        // Nasal, R1, R2, R3 always; R4 and R5 after them.
        for (int i = 1; i <= numResonators - 2; ++i)
        {
            y = laneA[i] * y + t[i] + u[i];
            written[i] = y;
        }

        if (fiveFormants)
        {
            for (int i = numResonators - 1; i <= numResonators; ++i)
            {
                y = laneA[i] * y + t[i] + u[i];
                written[i] = y;
            }
        }

        return emphasise (y, emphasis, emphasisCoefficient);
    }

    /** The longest span processSpan takes. */
    static constexpr int maxSpan = 64;

    /**
        process (x[j] * inputGain, true, emphasisCoefficient) into out[j] for
        j below n (1 to maxSpan), with the same operations on every value.
        The resonators run as a skewed pipeline, so that their chains overlap.
    */
    void processSpan (const float* x, float inputGain, float* out, int n, float emphasisCoefficient) noexcept;

    void snapToZero() noexcept;

    /** What process moves: the sections' histories and the emphasis, to go back to. */
    struct State
    {
        float history[2][8];
        int newest;
        float emphasis;
    };

    State state() const noexcept
    {
        State s {};
        std::copy (&history[0][0], &history[0][0] + 16, &s.history[0][0]);
        s.newest = newest;
        s.emphasis = emphasis;
        return s;
    }

    void restore (const State& s) noexcept
    {
        std::copy (&s.history[0][0], &s.history[0][0] + 16, &history[0][0]);
        newest = s.newest;
        emphasis = s.emphasis;
    }

    const ResonatorCoefficients& antiResonatorCoefficients() const noexcept { return anti; }
    const ResonatorCoefficients& resonatorCoefficients (int index) const noexcept { return resonators[index]; }

private:
    // Lane 0 is the anti-resonator, lanes 1..6 the resonators; lane 7 idles at zero.
    static constexpr int lanes = 8;

    // The pre-emphasis after the last section, its one-pole state e.
    static float emphasise (float y, float& e, float coefficient) noexcept
    {
        e += (y - e) * coefficient;
        return 0.44f * y + 1.42f * (y - e);
    }

    void setLane (int lane, const ResonatorCoefficients& c) noexcept
    {
        laneA[lane] = c.A;
        laneB[lane] = c.B;
        laneC[lane] = c.C;
    }

    ResonatorCoefficients anti;
    ResonatorCoefficients resonators[numResonators];
    alignas (16) float laneA[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    alignas (16) float laneB[lanes] = {};
    alignas (16) float laneC[lanes] = {};
    alignas (16) float history[2][lanes] = {}; // each section's last two values (the anti-resonator's inputs)
    static_assert (sizeof (State::history) == sizeof (history));
    int newest = 0;                             // the slot of the last values
    float emphasis = 0.0f;

    // Last design inputs; NaN never compares equal, so it forces a design.
    float antiDesigned[2] = {};
    float designed[numResonators][2] = {};
};

/**
    Three band-pass formant filters in parallel, as in the coarse machines (and
    the talkbox). The filters are held side by side as the lanes of one small
    vector (the fourth lane idles), so one step runs all three.
*/
class ParallelTract
{
public:
    static constexpr int numBands = 3;
    static constexpr int lanes = 4;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Resonance Qi = clamp (k x Fi / max (Bi, floor), ...) and cutoff Fi for each band. */
    void design (float k, const float (&formants)[numBands], const float (&bandwidths)[numBands], double sampleRate) noexcept;

    /** One step of the three band-pass filters: y[i] is band i's output (y[3] is the idle lane's). */
    void bandPass (float x, float (&y)[lanes]) noexcept
    {
        for (int i = 0; i < lanes; ++i)
        {
            float lowPassOut;
            y[i] = TptBandPass::step (x, g[i], R2[i], h[i], s1[i], s2[i], lowPassOut);
        }
    }

    /** The coarse machines' mix of the three bands, a low-pass share and a high-frequency lift. */
    float process (float s, bool narrator, float a320, float a1100) noexcept
    {
        float y[lanes];
        bandPass (s, y);

        for (int i = 0; i < lanes; ++i)
            y[i] /= q[i];

        lowPass += (s - lowPass) * a320;
        const float h = (narrator ? 0.06f : 0.04f) * lowPass + 0.68f * y[2] + 0.98f * y[1] + 0.72f * y[0];
        highPass += (h - highPass) * a1100;
        return (0.64f * h + 0.92f * (h - highPass)) * 1.25f;
    }

    float cutoff (int i) const noexcept { return cutoffs[i]; }
    float resonance (int i) const noexcept { return q[i]; }

    void snapToZero() noexcept;

private:
    void setBand (int i, float cutoffHz, float resonanceValue) noexcept;

    double sampleRate = 44100.0;
    float cutoffs[lanes] = { 1000.0f, 1000.0f, 1000.0f, 1000.0f };
    float q[lanes] = { 6.0f, 12.0f, 16.0f, 1.0f };

    // TptBandPass coefficients and states, one lane per band; the idle lane
    // passes nothing (g = 0) and stays at zero.
    float g[lanes] = {};
    float R2[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float h[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float s1[lanes] = {};
    float s2[lanes] = {};
    float lowPass = 0.0f;
    float highPass = 0.0f;
};

/** M3: three formant oscillators restarted every pitch period, decaying with their bandwidths. */
class DecayingSines
{
public:
    struct Input
    {
        float f1, f2, f3, b1, b2, b3;
        float buzz;
        float voicedGain;      // S
        float harmonyAmount;   // a
        double samplePeriod;   // 1 / sample rate
        bool mainWrapped;
        bool harmonyActive, harmonyWrapped;
        bool detuneActive, detuneWrapped;
    };

    void reset() noexcept;

    /** The unquantised voiced sample x (inline: the machine builds the input in place). */
    SPEECH_ALWAYS_INLINE float process (const Input& in) noexcept
    {
        if (in.mainWrapped)
        {
            for (auto& p : phases)
                p = 0.0;
            timer = 0.0;
        }

        // Steps, decay rates and buzz terms follow the formants, bandwidths
        // and buzz, which move at control rate: their bits decide. Field by
        // field, so the machine can keep the input in registers.
        const auto differs = [] (float value, std::uint32_t designed)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits ^ designed;
        };
        const std::uint32_t differ = differs (in.f1, designInputs[0]) | differs (in.f2, designInputs[1])
                                   | differs (in.f3, designInputs[2]) | differs (in.b1, designInputs[3])
                                   | differs (in.b2, designInputs[4]) | differs (in.b3, designInputs[5])
                                   | differs (in.buzz, designInputs[6]);

        if (differ != 0 || ! (in.samplePeriod == designPeriod))
            design (in.f1, in.f2, in.f3, in.b1, in.b2, in.b3, in.buzz, in.samplePeriod);

        if (stepsInRange)
        {
            // Phases in [0, 1) and steps in [0, 1): advancePhase comes down
            // to taking away the whole part, which four lanes take as vector
            // code (the fourth repeats the third).
            for (int i = 0; i < 4; ++i)
            {
                const double next = phases[i] + steps[i];
                phases[i] = next - static_cast<double> (static_cast<int> (next));
            }
        }
        else
        {
            advanceOutOfRange();
        }

        timer += in.samplePeriod;

        const auto t = static_cast<float> (timer);
        float exponents[4];

        for (int i = 0; i < 4; ++i)
            exponents[i] = rates[i] * t;

        float decays[4];
        expLanes (exponents, decays);
        const float d1 = decays[0], d2 = decays[1], d3 = decays[2];

        // The phases are wrapped: the quick range.
        const float x2 = d2 * ((phases[1] < 0.5 ? buzzUp : buzzDown) + lessBuzz * speech::sinCycleQuick (phases[1]));
        float x = in.voicedGain * (0.36f * x2 + 0.52f * d1 * speech::sinCycleQuick (phases[0])
                                   + d3 * (phases[2] < 0.5 ? 1.0f : -1.0f) * squareLevel);

        if (in.harmonyActive)
        {
            const float h = harmonyCopy (harmonyPhases, harmonyTimer, in.harmonyWrapped, in.b1, in.b2, in.samplePeriod);

            if (in.detuneActive)
            {
                const float h2 = harmonyCopy (detunePhases, detuneTimer, in.detuneWrapped, in.b1, in.b2, in.samplePeriod);
                x += in.voicedGain * in.harmonyAmount * 0.35f * (h + h2);
            }
            else
            {
                x += in.voicedGain * 0.48f * in.harmonyAmount * h;
            }
        }

        return x;
    }

private:
    /**
        out[i] = exp (x[i]) for four lanes, relative error below 1e-7 (8e-8) of
        the exact value for x in [-87, 88] (std::exp: 6e-8); below -87 it gives exp (-87) (a decay
        already past -750 dB, and never a subnormal), NaN stays NaN. Three
        library calls a sample were a third of the M3 tract's cost; in this
        form the four lanes run as one vector.
    */
    static void expLanes (const float (&x)[4], float (&out)[4]) noexcept
    {
        // The constants as vectors in memory (see speech::SineLanes), but for
        // the clamps, which would turn into selects of addresses. NaN
        // passes through both clamps (std::max and std::min answer their
        // first argument). A loop of their own, or the compiler splits the
        // lanes on them and leaves the rest scalar.
        const ExpLanes& k = expConstants;
        float clamped[4];

        for (int i = 0; i < 4; ++i)
            clamped[i] = std::min (std::max (x[i], -87.0f), 88.0f);

        for (int i = 0; i < 4; ++i)
        {
            const float v = clamped[i];

            // v = n ln2 + r with |r| <= ln2 / 2; n rounded by the float adder.
            const float n = (v * k.log2e[i] + k.shift[i]) - k.shift[i];
            const float r = (v - n * k.ln2High[i]) + n * k.ln2Low[i];

            // Minimax polynomial for exp on [-ln2/2, ln2/2].
            const float p = (((((k.c5[i] * r + k.c4[i]) * r + k.c3[i]) * r + k.c2[i]) * r + k.c1[i]) * r + k.c0[i]);
            const float e = (p * r) * r + r + k.one[i];

            // NaN takes the lowest exponent here (a zero scale); the product stays NaN through e.
            const float exponent = std::min (std::max (-127.0f, n), 127.0f);
            const std::int32_t bits = (static_cast<std::int32_t> (exponent) + 127) * (1 << 23);
            float scale;
            std::memcpy (&scale, &bits, sizeof (scale));
            out[i] = e * scale;
        }
    }

    /** The constants of expLanes, four lanes each (defined in SpeechTracts.cpp). */
    struct alignas (16) ExpLanes
    {
        float log2e[4], shift[4], ln2High[4], ln2Low[4], c5[4], c4[4], c3[4], c2[4], c1[4], c0[4], one[4];
    };

    static const ExpLanes expConstants;

    // The calls out of line take their values one by one: a reference to
    // the input would keep the machine from holding it in registers.
    float harmonyCopy (double (&phases)[2], double& timer, bool wrapped, float b1, float b2, double samplePeriod) noexcept;

    /** Control rate: the formant steps (and whether all of them lie in [0, 1)), decay rates and buzz terms. */
    void design (float f1, float f2, float f3, float b1, float b2, float b3, float buzz, double samplePeriod) noexcept;

    /** advancePhase for every phase, for steps outside [0, 1) (out of line: the sample stays small enough to inline). */
    void advanceOutOfRange() noexcept;

    // Formants 1..3, and formant 3 again to fill the last vector lane.
    alignas (16) double phases[4] = {};
    alignas (16) double steps[4] = {};
    std::uint32_t designInputs[7] = {}; // the bits of f1..f3, b1..b3 and buzz of the design
    double designPeriod = 0.0;  // the sample period of the steps (0 until the first sample)
    bool stepsInRange = false;
    // The exponents' factors of t: -1.15 b1, -1.2 b2, -1.25 b3, and that again for the last lane.
    alignas (16) float rates[4] = {};
    float buzzUp = 0.0f, buzzDown = 0.0f;      // q x 0.85 and q x -0.85
    float lessBuzz = 1.0f, squareLevel = 0.2f; // 1 - q and 0.2 + 0.08 q
    double timer = 0.0;
    double harmonyPhases[2] = {};
    double harmonyTimer = 0.0;
    double detunePhases[2] = {};
    double detuneTimer = 0.0;
};

/**
    Five band-pass noise filters and a burst path. The filters run only while
    there is frication and for a 128-sample hold after it, then reset; their
    retuning is planned at the control rate and applied when they next run,
    which gives the same samples as retuning them at once. Like the parallel
    tract, the filters are TptBandPass steps held side by side as vector lanes
    (the last three lanes idle).
*/
class FricationBank
{
public:
    static constexpr int numBands = 5;
    static constexpr int lanes = 8;
    static constexpr int holdSamples = 128;

    void prepare (double sampleRate) noexcept;

    /** Clears filters, burst memory and hold. */
    void reset() noexcept;

    /** Control rate: cutoffs F2, F3 and three fixed bands scaled by v and d; resonance cutoff / divisor. */
    void plan (float f2, float f3, float v, float d, double sampleRate) noexcept;

    /** One frication sample, already scaled by frication x scale. */
    float process (float noise, float frication, const float (&bandGains)[numBands], float burst,
                   float a1600, float scale) noexcept;

    int hold() const noexcept { return holdCounter; }
    bool isQuiet() const noexcept;
    float cutoff (int i) const noexcept { return targetCutoff[i]; }
    float resonance (int i) const noexcept { return targetResonance[i]; }

    void snapToZero() noexcept;

private:
    void applyPlan() noexcept;
    void stepBands (float x, float (&y)[lanes]) noexcept;
    void clearBands() noexcept;

    double sampleRate = 44100.0;
    float g[lanes] = {};
    float R2[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float h[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float s1[lanes] = {};
    float s2[lanes] = {};
    float targetCutoff[numBands] = { 1000.0f, 2000.0f, 3300.0f, 4100.0f, 5300.0f };
    float targetResonance[numBands] = { 8.0f, 10.0f, 12.0f, 12.0f, 11.0f };
    bool pending[numBands] = {};
    float planned[4] = {}; // inputs of the current plan
    bool hasPlan = false;
    float burstMemory = 0.0f;
    int holdCounter = 0;
};
