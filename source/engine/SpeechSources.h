#pragma once

// Excitation sources of the speech machines: the glottal pulse with its
// harmony copies, the LPC chirp, white noise, the band-limited saw and the
// formant grain. All of it runs per sample on the audio thread: fixed state,
// no allocation, nothing that fails.

#include "engine/FilterDesign.h"
#include "engine/MachineTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Left to itself the compiler calls some per-sample helpers out of line, which
// puts their values in memory; compiled into the machine's sample they stay in
// registers.
#if defined (_MSC_VER)
 #define SPEECH_ALWAYS_INLINE __forceinline
#else
 #define SPEECH_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

namespace speech
{
    constexpr double twoPi = 6.283185307179586476925;
    constexpr double pi = 3.141592653589793238463;

    /** Clamp that tests the upper bound first and maps NaN to the lower bound. */
    template <typename T>
    constexpr T clampTo (T value, T low, T high) noexcept
    {
        return value > high ? high : (value >= low ? value : low);
    }

    /** max that answers the floor when the value is NaN. */
    template <typename T>
    constexpr T atLeast (T value, T floor) noexcept
    {
        return value > floor ? value : floor;
    }

    /** The odd coefficients of sinOfQuarterWave. */
    namespace quarterSine
    {
        constexpr float c1 = 0.99999997659470467f, c3 = -0.16666647636722535f, c5 = 0.0083328998502045347f,
                        c7 = -0.00019800899102378976f, c9 = 2.5904907812979954e-6f;
    }

    /** sin t for t in [0, pi/2], a degree-9 minimax polynomial (absolute error below 2e-7). */
    inline float sinOfQuarterWave (float t) noexcept
    {
        using namespace quarterSine;
        const float t2 = t * t;
        return t * (c1 + t2 * (c3 + t2 * (c5 + t2 * (c7 + t2 * c9))));
    }

    /** The sine of sinCycle once the cycle count is folded to [-0.5, 0.5]. */
    inline float sinOfFolded (double x) noexcept
    {
        // std::min (b, a) is a < b ? a : b (b for NaN); written so, the vector forms use one min.
        const double a = std::abs (x);
        const double b = 0.5 - a;
        const auto t = static_cast<float> (twoPi * std::min (b, a)); // [0, pi/2]
        return std::copysign (sinOfQuarterWave (t), static_cast<float> (x));
    }

    /** True where sinCycle takes its quick reduction. */
    inline bool isQuickCycle (double cycles) noexcept
    {
        return cycles >= -0.5 && cycles < 1.5;
    }

    /**
        sin (2 pi cycles), absolute error below 2e-7, a few times cheaper than
        the library sine (the machines call it up to fourteen times per
        sample). The cycle count is folded in double to a quarter wave, then a
        degree-9 minimax polynomial gives the sine. Every caller passes a
        wrapped phase plus at most half a cycle, so the reduction is a
        compare; anything else takes the general path.
    */
    inline float sinCycle (double cycles) noexcept
    {
        double x = cycles - (cycles >= 0.5 ? 1.0 : 0.0);  // [-0.5, 0.5) for cycles in [-0.5, 1.5)
        if (! isQuickCycle (cycles))
            x = cycles - std::floor (cycles + 0.5);

        return sinOfFolded (x);
    }

    /** sinCycle, bit for bit, for a caller that knows its cycle count lies in [-0.5, 1.5) (NaN gives NaN). */
    inline float sinCycleQuick (double cycles) noexcept
    {
        return sinOfFolded (cycles - (cycles >= 0.5 ? 1.0 : 0.0));
    }

    /**
        out[i] = sinCycle (cycles[i]) for N values (4 or 8), bit for bit, as
        vector code; every value must lie in [-0.5, 1.5), where sinCycle takes
        its quick reduction (NaN gives NaN either way).
    */
    template <int N>
    void sinCyclesQuick (const double* cycles, float* out) noexcept;

    // Adding and taking away 1.5 x 2^23 rounds a float to the nearest whole
    // number (IEEE arithmetic as compiled here, no fast-math); the difference is exact.
    constexpr float sineRoundingShift = 12582912.0f;

    /**
        sin (2 pi cycles) with the fold in single precision, for any float
        cycle count below 2^22 in size (NaN gives NaN): absolute error below
        2e-7 for the float it is given. Rounding a cycle count to float adds
        at most 6e-8 cycles below 1.5 (4e-7 in the sine, about -128 dB). Free
        of calls, branches and selects, so a few of them side by side become
        one vector of four lanes.
    */
    inline float sinCycleFloat (float cycles) noexcept
    {
        const float x = cycles - ((cycles + sineRoundingShift) - sineRoundingShift); // [-0.5, 0.5]
        const float a = std::abs (x);
        const float t = static_cast<float> (twoPi) * std::min (0.5f - a, a); // [0, pi/2]
        return std::copysign (sinOfQuarterWave (t), x);
    }

    /**
        A cycle count less its nearest whole number, in [-0.5, 0.5], exact in
        double for counts below 2^51 in size. Free of branches, like
        sinCycleFloat (NaN gives NaN).
    */
    inline double cycleFraction (double cycles) noexcept
    {
        // Adding and taking away 1.5 x 2^52 rounds to the nearest whole cycle.
        constexpr double roundingShift = 6755399441055744.0;
        return cycles - ((cycles + roundingShift) - roundingShift);
    }

    /**
        The constants of sinCycleFloat, four lanes each, defined in
        SpeechBlockMath.cpp. Out of the compiler's sight they stay in memory,
        where the four-lane form reads them as operands; as constants GCC
        builds every one of them into a register afresh on each call (two
        instructions apiece).
    */
    struct alignas (16) SineLanes
    {
        float shift[4], half[4], twoPi[4], c1[4], c3[4], c5[4], c7[4], c9[4];
    };

    extern const SineLanes sineLanes;

    /**
        out[i] = sinCycleFloat (cycles[i]) for N values (4 or 8), bit for
        bit: the same operations in the same order, inline, so the caller's
        lanes stay in registers.
    */
    template <int N>
    inline void sinCyclesFloat (const float* cycles, float* out) noexcept
    {
        static_assert (N == 4 || N == 8 || N == 16);

        if constexpr (N > 4)
        {
            // More lanes keep the constants in registers, where one
            // broadcast apiece serves them all; read from memory they crowd
            // the registers out. Kept a loop in the compiler's early passes,
            // so it becomes vector code inside a caller's loop too.
           #if defined (__GNUC__) && ! defined (__clang__)
            #pragma GCC unroll 1
           #endif
            for (int i = 0; i < N; ++i)
                out[i] = sinCycleFloat (cycles[i]);
        }
        else
        {
            const SineLanes& k = sineLanes;

           #if defined (__GNUC__) && ! defined (__clang__)
            #pragma GCC unroll 1
           #endif
            for (int i = 0; i < N; ++i)
            {
                const float c = cycles[i];
                const float x = c - ((c + k.shift[i]) - k.shift[i]);
                const float a = std::abs (x);
                const float t = k.twoPi[i] * std::min (k.half[i] - a, a);
                const float t2 = t * t;
                out[i] = std::copysign (t * (k.c1[i] + t2 * (k.c3[i] + t2 * (k.c5[i] + t2 * (k.c7[i] + t2 * k.c9[i])))), x);
            }
        }
    }

    inline float cosCycle (double cycles) noexcept
    {
        return sinCycle (cycles + 0.25);
    }

    /** The coefficients of tanhRational: odd numerator, even denominator. */
    namespace tanhCoefficients
    {
        constexpr float p1 = 0.99999992990140002f, p3 = 0.13375913929784942f, p5 = 0.0034897035444963153f,
                        p7 = 2.0519181359390454e-5f, p9 = 1.3242506282262174e-8f;
        constexpr float q2 = 0.4670921693938433f, q4 = 0.025854122209426948f, q6 = 0.00032763154928154519f,
                        q8 = 7.7280562680453629e-7f;
    }

    /**
        The rational inside tanhApprox, without its clamps: for |a| <= 9 it is
        tanhApprox (a) before the final clamp to +-1, which it needs only
        near |a| = 9. Free of branches, so loops over it become vector code.
    */
    inline float tanhRational (float a) noexcept
    {
        using namespace tanhCoefficients;
        const float z = a * a;
        const float p = a * (p1 + z * (p3 + z * (p5 + z * (p7 + z * p9))));
        const float q = 1.0f + z * (q2 + z * (q4 + z * (q6 + z * q8)));
        return p / q;
    }

    /** The constants of tanhRational, four lanes each (in memory, as SineLanes). */
    struct alignas (16) TanhLanes
    {
        float p1[4], p3[4], p5[4], p7[4], p9[4], one[4], q2[4], q4[4], q6[4], q8[4];
    };

    extern const TanhLanes tanhLanes;

    /** out[i] = tanhRational (in[i]) for N values (a multiple of 4), bit for bit, inline. */
    template <int N>
    inline void tanhRationals (const float* in, float* out) noexcept
    {
        static_assert (N % 4 == 0);
        const TanhLanes& k = tanhLanes;

        for (int j = 0; j < N; j += 4)
            for (int l = 0; l < 4; ++l)
            {
                const float a = in[j + l];
                const float z = a * a;
                const float p = a * (k.p1[l] + z * (k.p3[l] + z * (k.p5[l] + z * (k.p7[l] + z * k.p9[l]))));
                const float q = k.one[l] + z * (k.q2[l] + z * (k.q4[l] + z * (k.q6[l] + z * k.q8[l])));
                out[j + l] = p / q;
            }
    }

    /**
        tanh by a rational approximation (absolute error below 5e-7, odd,
        never beyond +-1). The library tanh dominates the cost of the
        waveguide tract, which saturates twenty waves per tick.
    */
    inline float tanhApprox (float x) noexcept
    {
        // The clamps as std::min and std::max (NaN passes through) become single min and max instructions.
        const float a = std::min (std::max (x, -9.0f), 9.0f);
        const float r = tanhRational (a);
        return std::min (std::max (r, -1.0f), 1.0f);
    }

    /**
        out[i] = tanhApprox (gain x in[i]) for n values, the same numbers as the
        scalar calls; written as one loop the compiler turns into vector code.
    */
    void tanhBlock (const float* in, float* out, int n, float gain) noexcept;

    /** Advances a phase in [0, 1) and wraps it (increments up to one cycle take the quick path). */
    inline double advancePhase (double phase, double increment) noexcept
    {
        double next = phase + increment;
        if (next >= 1.0)
            next -= 1.0;
        return (next >= 0.0 && next < 1.0) ? next : fractionalPart (next);
    }

    /** Below this a decaying state is taken as silent (about -240 dB). */
    constexpr float silentState = 1.0e-12f;

    /** Zeroes a decaying one-pole state before it becomes subnormal. */
    inline void snap (float& value) noexcept
    {
        if (std::abs (value) < silentState)
            value = 0.0f;
    }

    /**
        Zeroes the two states of a second-order section together, once both
        are tiny: clearing one alone would kick the filter and keep it ringing.
    */
    template <typename State>
    inline void snap (State& a, State& b) noexcept
    {
        if (std::abs (a) < silentState && std::abs (b) < silentState)
            a = b = State {};
    }

    /** Harmony copy pitch ratio for harmonize modes 0..5 (clamped). */
    inline double harmonyRatio (int mode) noexcept
    {
        constexpr double ratios[6] = { 1.498307077, 0.5, 1.25992105, 1.189207115, 2.0, 1.0085 };
        return ratios[mode < 0 ? 0 : (mode > 5 ? 5 : mode)];
    }

    /** The second copy of mode 5 ("Choir Unison") runs at this ratio. */
    constexpr double detuneRatio = 0.9915;
    constexpr int unisonMode = 5;

    /** Harmony copies only sound above this amount; at or below it they stand still. */
    constexpr float harmonyThreshold = 0.001f;

    /** The 51-point LPC chirp table that M1 plays (read with sampleCurve). */
    using ChirpTable = float[curveTablePoints];
}

/** Glottal flow at a phase in [0, 1): a raised-cosine opening, a quarter-cosine closing, then closed. */
float glottalPulse (double phase, float openQuotient, float closingQuotient) noexcept;

/** Band-limited sawtooth in about [-1, 1] (polynomial band-limited step at the wrap). */
inline float polyBlepSaw (double phase, double increment) noexcept
{
    double value = 2.0 * phase - 1.0;

    if (increment > 0.0)
    {
        if (phase < increment)
        {
            const double t = phase / increment;
            value -= t + t - t * t - 1.0;
        }
        else if (phase > 1.0 - increment)
        {
            const double t = (phase - 1.0) / increment;
            value -= t * t + t + t + 1.0;
        }
    }

    return static_cast<float> (value);
}

/** One value of the M7 formant grain: three formant sines under a one-period raised-cosine window. */
float formantGrain (double phase, float f0, float f1, float f2, float f3) noexcept; // phase in [0, 1)

/** 32-bit xorshift white noise (shifts 13, 17, 5). */
class SpeechNoise
{
public:
    explicit SpeechNoise (int voiceIndex = 0) noexcept { seed (voiceIndex); }

    void seed (int voiceIndex) noexcept;

    /** Advances the state; returns the state read as a signed integer times 2^-31, in [-1, 1). */
    float next() noexcept
    {
        state = step (state);
        return valueOf (state);
    }

    /** The state after x. */
    static constexpr std::uint32_t step (std::uint32_t x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    /** The value next() gives on reaching the state x. */
    static float valueOf (std::uint32_t x) noexcept
    {
        // One rounding to float, then an exact power-of-two scale: the same
        // bits as going through double, without the conversions.
        const auto value = static_cast<float> (static_cast<std::int32_t> (x)) * (1.0f / 2147483648.0f);

        // The largest states round up to 1 in single precision.
        return value < 1.0f ? value : 0.99999994f;
    }

    /** Bit 0 of the current state (the coarse noise of M1 and M2). */
    bool lowBit() const noexcept { return (state & 1u) != 0; }

    std::uint32_t getState() const noexcept { return state; }
    void setState (std::uint32_t newState) noexcept { state = newState; }

private:
    std::uint32_t state = 0;
};

/** What the glottal source needs for one sample. */
struct GlottalInput
{
    double increment = 0.0;          // main phase increment f0 / sample rate
    float openQuotient = 0.4f;
    float closingQuotient = 0.14f;
    float tiltCoefficient = 1.0f;
    float buzz = 0.0f;
    float harmonyAmount = 0.0f;      // 0..1
    int harmonyMode = 0;             // 0..5
    int machine = 0;                 // 0..9
    VoiceCharacter character = VoiceCharacter::None;
    const speech::ChirpTable* chirp = nullptr; // M1 plays it when present
    double chirpStep = 0.0;          // 8000 / sample rate
};

/**
    The pulse oscillators (main, harmony, detune), the TriChord phases, the
    Gravel flip-flop, the tilt filter and the chirp read positions of one voice.
    Call beginSample once per sample before process.
*/
class GlottalSource
{
public:
    /** Clean state for a note started on an idle voice (and for prepare). */
    void resetForNote() noexcept;

    /** Detects the main-period wrap of this sample and toggles the flip-flop on it. */
    void beginSample (double increment) noexcept
    {
        mainWrapped = mainPhase + increment >= 1.0;
        if (mainWrapped)
            flipFlop = ! flipFlop;
    }

    /**
        One source sample: glottal pulse path, or the LPC chirp for M1 with a
        chirp table. The decaying sines of M3 and the carriers of M10 read only
        the phases and their wraps, so for them the pulse is not shaped (the
        sample is 0).
    */
    float process (const GlottalInput& in) noexcept
    {
        if (in.machine == 0 && in.chirp != nullptr)
            return chirpPath (in);

        return in.machine == 2 || in.machine == 9 ? phasesPath (in) : pulsePath (in);
    }

    /** How a pulse machine shapes its buzz: by the buzz control, M2's pulse train or M5's. */
    enum class Buzz { control, chip, classic };

    /**
        A span of pulses with the same shape and harmony: pulse<style, true>
        takes the shape, the harmony flags, a stale pulse's restart and the
        copies' cleared states from here.
    */
    void beginHeldPulses (float openQuotient, float closingQuotient, float harmonyAmount, int harmonyMode) noexcept;

    /** The harmony copies' flags for an amount and mode (a reset clears them). */
    void setHarmonyFlags (float harmonyAmount, int harmonyMode) noexcept;

    /** The pulse path for a caller that knows its machine's buzz for the block (in GlottalPulse.h). */
    template <Buzz style, bool held = false>
    float pulse (double increment, float openQuotient, float closingQuotient, float tiltCoefficient, float buzz,
                 float harmonyAmount, int harmonyMode, VoiceCharacter character) noexcept;

    /**
        pulse without its last step: the tilt filter's output, which
        shapeTilt turns into the sample. A span shapes its samples together,
        in a loop that vectorises.
    */
    template <Buzz style, bool held = false>
    float pulseTilt (double increment, float openQuotient, float closingQuotient, float tiltCoefficient, float buzz,
                     float harmonyAmount, int harmonyMode, VoiceCharacter character) noexcept;

    /** The pulse's sample from its tilt filter's output. */
    static float shapeTilt (float tiltOut) noexcept { return 1.15f * speech::tanhApprox (0.85f * tiltOut); }

    /** out[i] = shapeTilt (tiltOut[i]) for n values, in vector code (in SpeechBlockMath.cpp). */
    static void shapeTilts (const float* tiltOut, float* out, int n) noexcept;

    /** The phases path, likewise (in GlottalPulse.h). */
    void advancePhases (double increment, float harmonyAmount, int harmonyMode) noexcept;

    double mainPhase = 0.0;
    double harmonyPhase = 0.0;
    double detunePhase = 0.0;
    float previousMain = 0.0f;
    float previousHarmony = 0.0f;
    float previousDetune = 0.0f;
    bool flipFlop = false;
    double triPhase1 = 0.0;
    double triPhase2 = 0.0;
    float tilt = 0.0f;

    // Read positions beyond the table until the first note starts.
    double chirpMain = 100.0;
    double chirpHarmony = 100.0;
    double chirpDetune = 100.0;

    // Events of the current sample, read by the tracts after process.
    bool mainWrapped = false;
    bool harmonyWrapped = false;
    bool detuneWrapped = false;
    bool harmonyActive = false;
    bool detuneActive = false;

    /** Excitation after the harmony mix, before buzz, character and tilt (pulse path only). */
    float lastExcitation = 0.0f;

private:
    void setShape (float openQuotient, float closingQuotient) noexcept;
    void restartStalePulse() noexcept;
    float pulsePath (const GlottalInput& in) noexcept;
    float chirpPath (const GlottalInput& in) noexcept;
    float phasesPath (const GlottalInput& in) noexcept;

    // Set while the phases run without the pulse: the pulse differences and the
    // tilt start over from the current phases when the pulse comes back.
    bool pulseStale = false;

    // The pulse shape of the last quotients; they change only while their smoothers ramp.
    float shapeOpenQuotient = -1.0f, shapeClosingQuotient = -1.0f;
    double shapeOpen = 0.0, shapeClose = 0.0, shapeOpenScale = 0.0, shapeCloseScale = 0.0;
};
