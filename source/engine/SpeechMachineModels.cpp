#include "engine/SpeechMachineModels.h"

#include "engine/SpeechSources.h"
#include "engine/SpeechTracts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

using namespace speech;

namespace
{
    // Designs are pure functions of their inputs: equal inputs, equal result.
    template <std::size_t N>
    bool sameInputs (const float (&a)[N], const float (&b)[N]) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            if (! (a[i] == b[i]))
                return false;
        return true;
    }

    // Every |v[i]| below silentState (NaN counts as sounding), as integer
    // compares on the bit patterns, which the compiler turns into vector code.
    template <std::size_t N>
    bool allSilent (const float (&v)[N]) noexcept
    {
        std::uint32_t bits[N];
        std::memcpy (bits, v, sizeof (bits));
        std::uint32_t silentBits;
        std::memcpy (&silentBits, &silentState, sizeof (silentBits));

        std::uint32_t sounding = 0;
        for (std::size_t i = 0; i < N; ++i)
            sounding |= (bits[i] & 0x7fffffffu) >= silentBits ? 1u : 0u;
        return sounding == 0;
    }
}

//==============================================================================
TractShape computeTractShape (float f1, float f2, float f3, float nasal, bool closure, bool nasalMorph) noexcept
{
    TractShape shape;

    const float t1 = clampTo ((f1 - 240.0f) / 620.0f, 0.0f, 1.0f);
    const float t2 = clampTo ((f2 - 720.0f) / 1680.0f, 0.0f, 1.0f);
    const float t3 = clampTo ((f3 - 1800.0f) / 1400.0f, 0.0f, 1.0f);

    // The constriction moves from the back (F2 low) to the front (F2 high);
    // an open jaw (F1 high) narrows the back and widens the front.
    const float centre = 2.6f + 5.2f * t2;
    const float back = 1.28f - 0.52f * t1;
    const float front = 0.52f + 1.38f * t1;
    const float lips = t2 < 0.3f ? 0.42f + 0.48f * t1 : 0.78f + 0.35f * t3;

    for (int i = 0; i < TractShape::numSections; ++i)
    {
        const float distance = static_cast<float> (i) - centre;
        float a = (1.0f - 0.66f * std::exp (-0.52f * distance * distance)) * (i < 4 ? back : front);

        if (i >= 8)
            a *= lips;

        if (closure && i >= 7)
            a *= 0.25f;

        shape.areas[i] = clampTo (a, 0.1f, 2.8f);
    }

    shape.nasalCoupling = clampTo ((nasal - 285.0f) / 340.0f + (nasalMorph ? 0.5f : 0.0f), 0.0f, 0.95f);
    return shape;
}

//==============================================================================
void WaveguideTract::prepare (double sampleRate) noexcept
{
    ticksPerSample = 24000.0 / sampleRate;
    stepM2 = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void WaveguideTract::reset() noexcept
{
    tract = TractShape {};
    designed = false;
    updateReflections();

    for (auto& w : waves)
        w = 0.0f;

    clock = 0.0;
    previousOutput = currentOutput = previousLip = nasalTap = 0.0f;
}

void WaveguideTract::setTractAreas (float f1, float f2, float f3, float nasal, bool closure, bool nasalMorph) noexcept
{
    const float inputs[6] = { f1, f2, f3, nasal, closure ? 1.0f : 0.0f, nasalMorph ? 1.0f : 0.0f };

    if (designed && sameInputs (inputs, designedInputs))
        return;

    std::copy (std::begin (inputs), std::end (inputs), designedInputs);
    designed = true;
    tract = computeTractShape (f1, f2, f3, nasal, closure, nasalMorph);
    updateReflections();
}

void WaveguideTract::updateReflections() noexcept
{
    // The junctions depend on the areas only, so they are solved once per design.
    for (int i = 0; i < numSections - 1; ++i)
    {
        const float a = tract.areas[i];
        const float b = tract.areas[i + 1];
        reflection[i] = clampTo ((a - b) / atLeast (a + b, 0.05f), -0.9f, 0.9f);
    }
}

void WaveguideTract::tick (float input) noexcept
{
    previousOutput = currentOutput;

    // Every wave leaves the saturation inside +-1 and every reflection lies
    // within +-0.9, so only the wave from the glottis can come near the range
    // where tanhApprox clamps; the others take its rational as it is, the same
    // numbers, in a loop the compiler turns into vector code.
    constexpr float gain = 0.986f;
    const float* const f = waves;
    const float* const b = waves + numSections;
    float scaled[2 * numSections];

    for (int i = 0; i < numSections - 1; ++i)
    {
        const float w = (f[i] - b[i + 1]) * reflection[i];
        scaled[i + 1] = gain * (f[i] + w);
        scaled[numSections + i] = gain * (b[i + 1] + w);
    }

    const float glottis = gain * (0.45f * input + 0.72f * b[0]);
    scaled[0] = glottis > 9.0f ? 9.0f : (glottis < -9.0f ? -9.0f : glottis);
    scaled[2 * numSections - 1] = gain * (-0.82f * f[numSections - 1]);

    tanhRationals<2 * numSections> (scaled, waves);

    waves[0] = waves[0] > 1.0f ? 1.0f : (waves[0] < -1.0f ? -1.0f : waves[0]);

    const float lip = waves[numSections - 1];
    nasalTap += (waves[3] - nasalTap) * 0.08f;
    currentOutput = 0.3f * lip + 0.7f * (lip - previousLip) + 0.56f * nasalTap * tract.nasalCoupling;
    previousLip = lip;
}

void WaveguideTract::snapToZero() noexcept
{
    // The waves feed each other, so they fall silent together. A sounding
    // tract shows it at the lips, which spares the full check.
    if (std::abs (currentOutput) >= silentState)
        return;

    const float others[] = { previousOutput, currentOutput, previousLip, nasalTap };

    if (! allSilent (waves) || ! allSilent (others))
        return;

    for (auto& w : waves)
        w = 0.0f;

    previousOutput = currentOutput = previousLip = nasalTap = 0.0f;
}

//==============================================================================
void FormantFm::reset() noexcept
{
    for (auto& p : phases)
        p = 0.0;
}

const unsigned char* FormantFm::designBytes (const Input& in) noexcept
{
    static_assert (offsetof (Input, freeRunning) + 1 - offsetof (Input, f1) == designSize);
    return reinterpret_cast<const unsigned char*> (&in) + offsetof (Input, f1);
}

bool FormantFm::designed (const Input& in) const noexcept
{
    // Five words and the character byte, compared as integers.
    const unsigned char* bytes = designBytes (in);
    const auto differs = [&] (int word)
    {
        std::uint64_t now, then;
        std::memcpy (&now, bytes + 8 * word, sizeof (now));
        std::memcpy (&then, designInputs + 8 * word, sizeof (then));
        return now ^ then;
    };
    const std::uint64_t differ = differs (0) | differs (1) | differs (2) | differs (3) | differs (4)
                               | static_cast<std::uint64_t> (bytes[designSize - 1] ^ designInputs[designSize - 1]);
    return differ == 0 && designReady;
}

void FormantFm::design (const Input& in) noexcept
{
    std::memcpy (designInputs, designBytes (in), sizeof (designInputs));
    designReady = true;

    ratio = (in.freeRunning || in.buzz > 0.25f) ? 2.0 : 1.0;

    steps[2] = in.f1 * in.samplePeriod;
    steps[3] = in.f2 * in.samplePeriod;
    steps[4] = steps[5] = in.f3 * in.samplePeriod;
    bool carrierStepsInRange = true;

    for (int i = 2; i < 6; ++i)
        carrierStepsInRange = carrierStepsInRange && steps[i] >= 0.0 && steps[i] < 1.0;

    const double mainStepLimit = ratio > 1.0 ? 0.5 : 1.0;
    std::memcpy (&quickStepLimit, &mainStepLimit, sizeof (quickStepLimit));

    if (! carrierStepsInRange)
        quickStepLimit = 0;

    // Phase modulation in cycles: index times modulator over 2 pi (at most 0.4 cycles).
    constexpr auto perRadian = static_cast<float> (1.0 / twoPi);
    indices[0] = clampTo (0.65f + 0.003f * in.b1 + 0.45f * in.grit, 0.45f, 2.5f) * perRadian;
    indices[1] = clampTo (0.55f + 0.0022f * in.b2 + 0.55f * in.buzz, 0.35f, 2.4f) * perRadian;
    indices[2] = indices[3] = clampTo (0.42f + 0.0016f * in.b3, 0.25f, 1.9f) * perRadian;
}

SPEECH_ALWAYS_INLINE void FormantFm::advance (double increment, float (&cycles)[6]) noexcept
{
    steps[0] = increment;
    steps[1] = ratio * increment;

    // The phases lie in [0, 1); with every step in [0, 1) too, advancePhase
    // comes down to taking away the whole part, which the six lanes take as
    // vector code. Non-negative doubles order as their bits, and a negative
    // step, -0 or NaN compares above any limit: those take advancePhase.
    std::uint64_t stepBits;
    std::memcpy (&stepBits, &increment, sizeof (stepBits));

    if (stepBits < quickStepLimit)
    {
        for (int i = 0; i < 6; ++i)
        {
            const double next = phases[i] + steps[i];
            phases[i] = next - static_cast<double> (static_cast<int> (next));
        }
    }
    else
    {
        for (int i = 0; i < 6; ++i)
            phases[i] = advancePhase (phases[i], steps[i]);
    }

    // The sines take their cycle counts in single precision (phases in
    // [0, 1), modulation within +-0.4 cycles: all in the quick range); the
    // rounding, at most 6e-8 cycles, stays far below hearing.
    for (int i = 0; i < 6; ++i)
        cycles[i] = static_cast<float> (phases[i]);
}

template <int Samples>
SPEECH_ALWAYS_INLINE void FormantFm::plainSamples (const float* mains, const float (*cycles)[6], float voicedGain, float* out) const noexcept
{
    // Per sample two rounds of four lanes: the window and the modulators,
    // then the carriers; two samples fill eight lanes, so their chains run
    // side by side. The spare lanes repeat another, which keeps the lanes in
    // registers (a constant lane makes GCC assemble them in memory).
    constexpr int lanes = 4 * Samples;
    float first[lanes];

    for (int k = 0; k < Samples; ++k)
    {
        first[4 * k] = mains[k] + 0.25f;
        first[4 * k + 1] = cycles[k][0];
        first[4 * k + 2] = cycles[k][1];
        first[4 * k + 3] = cycles[k][1];
    }

    float sines[lanes];
    sinCyclesFloat<lanes> (first, sines);
    float second[lanes];

    for (int k = 0; k < Samples; ++k)
    {
        const float* const s = sines + 4 * k;
        const float modulators[4] = { s[1], s[2], s[1], s[1] };

        for (int i = 0; i < 4; ++i)
            second[4 * k + i] = cycles[k][2 + i] + indices[i] * modulators[i];
    }

    float carriers[lanes];
    sinCyclesFloat<lanes> (second, carriers);

    for (int k = 0; k < Samples; ++k)
    {
        const float window = 0.5f * (1.0f - sines[4 * k]);
        const float* const c = carriers + 4 * k;
        out[k] = voicedGain * window * (0.46f * c[0] + 0.36f * c[1] + 0.18f * c[2]);
    }
}

template <int Samples>
SPEECH_ALWAYS_INLINE void FormantFm::harmonySamples (const HarmonyLanes& h, const float* mains,
                                                     const float (*cycles)[6], float* out) const noexcept
{
    // Per sample fourteen sines in two rounds of eight lanes: the windows and
    // modulators, then the carriers they modulate; two samples side by side.
    // The detune lanes are filled whether or not they are used; the spare
    // lane repeats another, as above.
    constexpr int lanes = 8 * Samples;
    float first[lanes];

    for (int k = 0; k < Samples; ++k)
    {
        const float m1 = cycles[k][0], m2 = cycles[k][1];
        const float harmony = h.harmony[k], detune = h.detune[k];
        const float lane[8] = { mains[k] + 0.25f, m1, m2, m2, harmony + 0.25f, harmony, detune + 0.25f, detune };

        for (int i = 0; i < 8; ++i)
            first[8 * k + i] = lane[i];
    }

    float sines[lanes];
    sinCyclesFloat<lanes> (first, sines);
    float second[lanes];
    const float p1 = indices[0], p2 = indices[1];

    for (int k = 0; k < Samples; ++k)
    {
        const float* const s = sines + 8 * k;
        const float c1 = cycles[k][2], c2 = cycles[k][3];
        const float hm = s[5], dm = s[7];
        const float third = cycles[k][4] + indices[2] * s[1];
        const float lane[8] = { c1 + p1 * s[1], c2 + p2 * s[2], third, third,
                                c1 + p1 * hm, c2 + p2 * hm, c1 + p1 * dm, c2 + p2 * dm };

        for (int i = 0; i < 8; ++i)
            second[8 * k + i] = lane[i];
    }

    float carriers[lanes];
    sinCyclesFloat<lanes> (second, carriers);

    for (int k = 0; k < Samples; ++k)
    {
        const float* const s = sines + 8 * k;
        const float* const c = carriers + 8 * k;
        const float window = 0.5f * (1.0f - s[0]);
        float o = h.voicedGain * window * (0.46f * c[0] + 0.36f * c[1] + 0.18f * c[2]);
        const float hw = 0.5f * (1.0f - s[4]);
        const float hs = hw * (0.62f * c[4] + 0.38f * c[5]);

        if (h.detuneActive[k])
        {
            const float dw = 0.5f * (1.0f - s[6]);
            o += h.voicedGain * h.harmonyAmount * 0.34f * (hs + dw * (0.62f * c[6] + 0.38f * c[7]));
        }
        else
        {
            o += h.voicedGain * 0.44f * h.harmonyAmount * hs;
        }

        out[k] = o;
    }
}

float FormantFm::process (const Input& in) noexcept
{
    if (in.mainWrapped && ! in.freeRunning)
        reset();

    // The carrier steps, the ratio and the indices follow inputs that move
    // at control rate (or with the preset) and lie side by side in Input:
    // their bytes decide.
    if (! designed (in))
        design (in);

    float cycles[6];
    advance (in.increment, cycles);
    const auto main = static_cast<float> (in.mainPhase);

    float out;

    if (in.harmonyActive)
    {
        const float harmony = static_cast<float> (in.harmonyPhase), detune = static_cast<float> (in.detunePhase);
        harmonySamples<1> ({ &harmony, &detune, &in.detuneActive, in.voicedGain, in.harmonyAmount }, &main, &cycles,
                           &out);
        return out;
    }

    plainSamples<1> (&main, &cycles, in.voicedGain, &out);
    return out;
}

void FormantFm::processSpan (const Input& in, const Span& span, int n, float* out) noexcept
{
    // The design inputs stand in a span; the reset and the design check in
    // the order process takes them.
    float cycles[maxSpan][6];
    float mains[maxSpan], harmonies[maxSpan], detunes[maxSpan];

    for (int k = 0; k < n; ++k)
    {
        if (span.mainWrapped[k] && ! in.freeRunning)
            reset();

        if (k == 0 && ! designed (in))
            design (in);

        advance (span.increment[k], cycles[k]);
        mains[k] = static_cast<float> (span.mainPhase[k]);
        harmonies[k] = static_cast<float> (span.harmonyPhase[k]);
        detunes[k] = static_cast<float> (span.detunePhase[k]);
    }

    // Then the sines, two samples at a time where both have the harmony
    // copies or both have none.
    for (int k = 0; k < n;)
    {
        const bool harmony = span.harmony[k];
        const int pair = k + 1 < n && span.harmony[k + 1] == harmony ? 2 : 1;

        if (harmony)
        {
            const HarmonyLanes h { harmonies + k, detunes + k, span.detune + k, in.voicedGain, in.harmonyAmount };

            if (pair == 2)
                harmonySamples<2> (h, mains + k, cycles + k, out + k);
            else
                harmonySamples<1> (h, mains + k, cycles + k, out + k);
        }
        else if (pair == 2)
        {
            plainSamples<2> (mains + k, cycles + k, in.voicedGain, out + k);
        }
        else
        {
            plainSamples<1> (mains + k, cycles + k, in.voicedGain, out + k);
        }

        k += pair;
    }
}

//==============================================================================
float VocoderBank::bandCentre (int band) noexcept
{
    static constexpr float centres[numBands] = { 150.0f, 250.0f, 400.0f, 650.0f, 1000.0f,
                                                 1480.0f, 2120.0f, 3000.0f, 4150.0f, 5500.0f };
    return centres[band];
}

void VocoderBank::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    bandResonance = defaultResonance;

    for (int i = 0; i < numBands; ++i)
    {
        cutoffs[i] = clampTo (bandCentre (i), 60.0f, static_cast<float> (0.42 * sampleRate));
        TptBandPass::design (sampleRate, cutoffs[i], bandResonance, g[i], R2[i], h[i]);
        gains[i] = 0.2f;
    }

    designed = false;
    reset();
}

void VocoderBank::reset() noexcept
{
    for (int i = 0; i < lanes; ++i)
        s1[i] = s2[i] = 0.0f;

    for (auto& p : sawPhases)
        p = 0.0;
}

void VocoderBank::setResonance (float target) noexcept
{
    if (std::abs (target - bandResonance) <= 0.05f)
        return;

    bandResonance = target;

    for (int i = 0; i < numBands; ++i)
        TptBandPass::design (sampleRate, cutoffs[i], bandResonance, g[i], R2[i], h[i]);
}

void VocoderBank::setVocoderBandGains (float f1, float f2, float f3, float b1, float b2, float b3, float nasal,
                                       bool studio) noexcept
{
    const float inputs[8] = { f1, f2, f3, b1, b2, b3, nasal, studio ? 1.0f : 0.0f };

    if (designed && sameInputs (inputs, designedInputs))
        return;

    std::copy (std::begin (inputs), std::end (inputs), designedInputs);
    designed = true;

    const float w = studio ? 0.66f : 1.0f;
    const float u1 = atLeast (0.85f * w * b1, 52.0f);
    const float u2 = atLeast (0.85f * w * b2, 68.0f);
    const float u3 = atLeast (0.9f * w * b3, 96.0f);

    const auto bell = [] (float c, float f, float u)
    {
        const float x = (c - f) / u;
        return 1.0f / (1.0f + x * x);
    };

    float sum = 0.0f;

    for (int i = 0; i < numBands; ++i)
    {
        const float c = bandCentre (i);
        float gain = bell (c, f1, u1) + 0.85f * bell (c, f2, u2) + 0.45f * bell (c, f3, u3);

        if (nasal > 300.0f)
            gain *= 1.0f - 0.45f * bell (c, nasal, 140.0f);

        gains[i] = gain;
        sum += gain;
    }

    const float scale = (studio ? 2.85f : 2.6f) / atLeast (sum, 0.4f);

    for (auto& g : gains)
        g *= scale;
}

float VocoderBank::carrier (double increment, bool ensemble, float grit) noexcept
{
    // The saw increments follow the pitch, which mostly holds still.
    if (! (increment == sawBaseIncrement && ensemble == sawEnsemble))
    {
        const double z = ensemble ? 0.0048 : 0.0035;
        sawBaseIncrement = increment;
        sawEnsemble = ensemble;
        sawIncrements[0] = clampTo ((1.0 - z) * increment, 0.0, 0.45);
        sawIncrements[1] = clampTo ((1.0 + z) * increment, 0.0, 0.45);
        sawIncrements[2] = clampTo (0.5 * increment, 0.0, 0.45);

        for (int i = 0; i < 3; ++i)
            sawWrapStarts[i] = 1.0 - sawIncrements[i];
    }

    // polyBlepSaw and advancePhase as they fall out for these saws: the
    // increments lie in [0, 0.45] and the phases in [0, 1), so with a zero
    // increment neither correction can fire (no guard needed), and one wrap
    // brings every advanced phase back into [0, 1).
    float saws[3];

    for (int i = 0; i < 3; ++i)
    {
        const double phase = sawPhases[i];
        const double inc = sawIncrements[i];
        double value = 2.0 * phase - 1.0;

        if (phase < inc)
        {
            const double t = phase / inc;
            value -= t + t - t * t - 1.0;
        }
        else if (phase > sawWrapStarts[i])
        {
            const double t = (phase - 1.0) / inc;
            value -= t * t + t + t + 1.0;
        }

        saws[i] = static_cast<float> (value);
        const double next = phase + inc;
        sawPhases[i] = next >= 1.0 ? next - 1.0 : next;
    }

    return 0.48f * (saws[0] + saws[1]) + (grit > 0.35f ? 0.36f : 0.18f) * saws[2];
}

float VocoderBank::vocode (float carrierSample, float grit) noexcept
{
    float y[lanes];

    for (int i = 0; i < lanes; ++i)
    {
        float lowPassOut;
        y[i] = TptBandPass::step (carrierSample, g[i], R2[i], h[i], s1[i], s2[i], lowPassOut);
    }

    float sum = 0.0f;

    for (int i = 0; i < numBands; ++i)
        sum += gains[i] * y[i];

    return tanhApprox ((1.35f + 0.35f * grit) * sum);
}

void VocoderBank::snapToZero() noexcept
{
    for (int i = 0; i < numBands; ++i)
        snap (s1[i], s2[i]);
}

float talkboxSample (ParallelTract& formants, float carrierSample, float grit) noexcept
{
    const float u = tanhApprox (carrierSample * (1.55f + 0.5f * grit));
    float y[ParallelTract::lanes];
    formants.bandPass (u, y);

    // Each band's level divided by its share of the resonance (with a floor),
    // lane by lane as one vector; the idle lane divides its zero by one.
    static constexpr float shares[ParallelTract::lanes] = { 0.72f, 0.65f, 0.68f, 0.0f };
    static constexpr float floors[ParallelTract::lanes] = { 2.0f, 2.5f, 3.0f, 1.0f };
    float levelled[ParallelTract::lanes];

    for (int i = 0; i < ParallelTract::lanes; ++i)
        levelled[i] = y[i] / atLeast (shares[i] * formants.resonance (i), floors[i]);

    return 2.03f * tanhApprox (2.15f * (1.15f * levelled[0] + 0.95f * levelled[1] + 0.52f * levelled[2]));
}

//==============================================================================
void EnsembleChorus::prepare (int voiceIndex, double rate) noexcept
{
    sampleRate = rate;
    lfoStep1 = 0.62 / rate;
    lfoStep2 = 5.85 / rate;
    lfo1 = fractionalPart (0.17 * voiceIndex);
    lfo2 = fractionalPart (0.31 * voiceIndex);
    reset();
}

void EnsembleChorus::reset() noexcept
{
    for (auto& s : ring)
        s = 0.0f;

    writeIndex = 0;
    tapMs[0] = tapMs[1] = 0.0f;
}

float EnsembleChorus::readChorusTap (float delayMs) const noexcept
{
    const auto delay = clampTo (static_cast<float> (sampleRate * delayMs / 1000.0), 2.0f, 4093.0f);
    const auto whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    const float newer = ring[(writeIndex - whole) & (ringSize - 1)];
    const float older = ring[(writeIndex - whole - 1) & (ringSize - 1)];
    return newer + (older - newer) * fraction;
}

float EnsembleChorus::process (float input) noexcept
{
    lfo1 = advancePhase (lfo1, lfoStep1);
    lfo2 = advancePhase (lfo2, lfoStep2);
    ring[writeIndex] = input;

    // Wrapped phases plus less than half a cycle: the quick range, all four as one vector call.
    const double cycles[4] = { lfo1, lfo2, lfo1 + 0.33, lfo2 + 0.41 };
    float sines[4];
    sinCyclesQuick<4> (cycles, sines);
    tapMs[0] = 5.8f + 2.4f * (0.65f * sines[0] + 0.35f * sines[1]);
    tapMs[1] = 9.2f + 2.2f * (0.65f * sines[2] + 0.35f * sines[3]);

    const float tap1 = readChorusTap (tapMs[0]);
    const float tap2 = readChorusTap (tapMs[1]);
    writeIndex = (writeIndex + 1) & (ringSize - 1);

    return 0.56f * input + 0.32f * (tap1 + tap2);
}
