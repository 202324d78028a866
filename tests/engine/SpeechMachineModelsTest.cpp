#include "engine/SpeechMachine.h"
#include "engine/SpeechMachineModels.h"
#include "engine/TptBandPass.h"
#include "support/SpeechMachineDriver.h"
#include "support/SpeechSignalMeasures.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace speechMeasure;

    // Minimum of the area function between the sections, from a parabola
    // through the narrowest section and its neighbours.
    double constrictionCentre (const TractShape& shape, int from, int to)
    {
        int best = from;
        for (int i = from; i <= to; ++i)
            if (shape.areas[i] < shape.areas[best])
                best = i;

        const double a = shape.areas[best - 1], b = shape.areas[best], c = shape.areas[best + 1];
        return best + 0.5 * (a - c) / (a - 2.0 * b + c);
    }

    double bandEnergy (const std::vector<float>& x, double low, double high, double sr, std::size_t from)
    {
        double sum = 0.0;
        for (double f = low; f <= high; f += 25.0)
        {
            const double g = goertzel (x, f, sr, from);
            sum += g * g;
        }
        return sum;
    }
}

//==============================================================================

TEST (TptBandPass, SameSamplesAsTheJuceFilter)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);

    for (double sr : { 8000.0, 44100.0, 96000.0 })
    {
        TptBandPass ours;
        ours.prepare (sr);

        juce::dsp::StateVariableTPTFilter<float> theirs;
        theirs.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        theirs.prepare ({ sr, 64, 1 });

        for (int block = 0; block < 200; ++block)
        {
            const float cutoff = 60.0f + (0.42f * static_cast<float> (sr) - 60.0f) * (0.5f + 0.5f * unit (rng));
            const float resonance = 3.0f + 10.0f * (0.5f + 0.5f * unit (rng));
            ours.set (cutoff, resonance);
            theirs.setCutoffFrequency (cutoff);
            theirs.setResonance (resonance);

            for (int i = 0; i < 16; ++i)
            {
                const float x = unit (rng);
                ASSERT_EQ (ours.process (x), theirs.processSample (0, x)) << sr << " " << block;
            }
        }
    }
}

//==============================================================================

TEST (WaveguideTract, ConstrictionFollowsSecondFormant)
{
    // Back vowels (F2 up to 720 Hz) narrow the tract at section 2.6, front
    // vowels (F2 from 2400 Hz) at 7.8; in between it moves with F2.
    struct Case
    {
        float f2;
        double centre;
    };

    static constexpr Case cases[] = { { 500.0f, 2.6 }, { 720.0f, 2.6 }, { 1560.0f, 5.2 }, { 2400.0f, 7.8 }, { 3000.0f, 7.8 } };

    for (const auto& c : cases)
    {
        const auto shape = computeTractShape (500.0f, c.f2, 2680.0f, 270.0f, false, false);
        EXPECT_NEAR (constrictionCentre (shape, 1, 8), c.centre, 0.12) << c.f2;
        for (float a : shape.areas)
        {
            EXPECT_GE (a, 0.1f);
            EXPECT_LE (a, 2.8f);
        }
    }
}

TEST (WaveguideTract, ClosureNasalCouplingAndMorph)
{
    const auto open = computeTractShape (600.0f, 1500.0f, 2500.0f, 270.0f, false, false);
    const auto closed = computeTractShape (600.0f, 1500.0f, 2500.0f, 270.0f, true, false);

    for (int i = 0; i < TractShape::numSections; ++i)
    {
        if (i < 7)
            EXPECT_EQ (closed.areas[i], open.areas[i]) << i;
        else
            EXPECT_FLOAT_EQ (closed.areas[i], std::max (0.1f, 0.25f * open.areas[i])) << i;
    }

    struct Coupling
    {
        float nasal;
        bool morph;
        float coupling;
    };

    static constexpr Coupling couplings[] = { { 270.0f, false, 0.0f },  { 285.0f, false, 0.0f }, { 455.0f, false, 0.5f },
                                              { 920.0f, false, 0.95f }, { 1800.0f, false, 0.95f }, { 270.0f, true, 0.5f - 15.0f / 340.0f } };

    for (const auto& c : couplings)
        EXPECT_NEAR (computeTractShape (500.0f, 1000.0f, 2400.0f, c.nasal, false, c.morph).nasalCoupling, c.coupling, 1e-6)
            << c.nasal << (c.morph ? " morph" : "");

    // In the running machine a nasal frame couples the tract fully.
    SpeechMachineDriver d;
    d.prepare (48000.0);
    d.setVoice (7, 0);
    d.setFrame (speechFrames::M);
    d.startNote();
    d.render (2400);
    EXPECT_FLOAT_EQ (d.core.waveguideTract().shape().nasalCoupling, 0.95f);
}

TEST (WaveguideTract, StaysBoundedWhateverTheAreas)
{
    // Extreme area jumps and a loud input: the saturating waves keep it finite and small.
    WaveguideTract tract;
    tract.prepare (44100.0);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> f (100.0f, 5000.0f);
    float peak = 0.0f;

    for (int i = 0; i < 96000; ++i)
    {
        if (i % 4 == 0)
            tract.setTractAreas (f (rng), f (rng), f (rng), f (rng), (i / 400) % 2 == 0, (i / 800) % 2 == 0);
        const float x = tract.process ((i % 200) < 3 ? 40.0f : -0.2f, 1.9f);
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }

    EXPECT_LT (peak, 4.0f);
}

TEST (WaveguideTract, MatchesATractThatClampsEveryWave)
{
    // The tract clamps only the wave from the glottis before its saturation;
    // this reference clamps all twenty, as tanhApprox does. Loud, NaN-free
    // input and jumping areas must give the same samples bit for bit.
    struct Reference
    {
        float forward[10] = {}, backward[10] = {};
        double clock = 0.0;
        float previousOutput = 0.0f, currentOutput = 0.0f, previousLip = 0.0f, nasalTap = 0.0f;

        float process (const TractShape& shape, float input, float m2, double ticksPerSample)
        {
            clock += speech::clampTo (0.72f + 0.28f * m2, 0.55f, 1.55f) * ticksPerSample;

            while (clock >= 1.0)
            {
                clock -= 1.0;
                previousOutput = currentOutput;
                float f[10], b[10];
                f[0] = 0.45f * input + 0.72f * backward[0];
                b[9] = -0.82f * forward[9];

                for (int i = 0; i < 9; ++i)
                {
                    const float a = shape.areas[i], c = shape.areas[i + 1];
                    const float r = speech::clampTo ((a - c) / speech::atLeast (a + c, 0.05f), -0.9f, 0.9f);
                    const float w = (forward[i] - backward[i + 1]) * r;
                    b[i] = backward[i + 1] + w;
                    f[i + 1] = forward[i] + w;
                }

                for (int i = 0; i < 10; ++i)
                {
                    forward[i] = speech::tanhApprox (0.986f * f[i]);
                    backward[i] = speech::tanhApprox (0.986f * b[i]);
                }

                const float lip = forward[9];
                nasalTap += (forward[3] - nasalTap) * 0.08f;
                currentOutput = 0.3f * lip + 0.7f * (lip - previousLip) + 0.56f * nasalTap * shape.nasalCoupling;
                previousLip = lip;
            }

            return previousOutput + (currentOutput - previousOutput) * speech::clampTo (static_cast<float> (clock), 0.0f, 1.0f);
        }
    };

    for (const double rate : { 44100.0, 96000.0 })
    {
        WaveguideTract tract;
        tract.prepare (rate);
        Reference reference;
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> formant (100.0f, 5000.0f), loud (-60.0f, 60.0f);

        for (int i = 0; i < 48000; ++i)
        {
            if (i % 4 == 0)
                tract.setTractAreas (formant (rng), formant (rng), formant (rng), formant (rng), (i / 400) % 2 == 0,
                                     (i / 800) % 2 == 0);

            // Bursts far beyond the clamp (some beyond where the rational
            // overflows), quiet stretches and a steady buzz.
            const float burst = (i % 1200) < 4 ? std::copysign (1.0e30f, loud (rng)) : loud (rng);
            const float x = (i % 300) < 4 ? burst : ((i / 3000) % 2 == 0 ? 0.0f : 0.8f * std::sin (0.03f * i));
            const float m2 = 0.5f + 1.5f * static_cast<float> ((i / 1000) % 3) / 2.0f;
            const float got = tract.process (x, m2);
            const float want = reference.process (tract.shape(), x, m2, 24000.0 / rate);
            ASSERT_EQ (std::memcmp (&got, &want, sizeof (float)), 0) << "sample " << i << " at " << rate << " Hz";
        }
    }
}

//==============================================================================

TEST (ModelMachines, FrontVowelMovesEnergyUp)
{
    // IY (F1 280, F2 2300 Hz) against UW (F1 300, F2 720 Hz): the tract,
    // the FM operators and the talkbox filters must put clearly more of
    // their energy above 1.5 kHz, relative to the 500..1000 Hz band, for IY.
    // (The ten-band vocoder saturates its band sum, which fills the low
    // band with distortion; its weighting is checked on the weights.)
    struct Case
    {
        int machine, voice;
    };

    static constexpr Case cases[] = { { 7, 0 }, { 7, 3 }, { 7, 4 }, { 8, 0 }, { 8, 2 }, { 9, 0 }, { 9, 3 } };
    const double sr = 48000.0;

    for (const auto& c : cases)
    {
        const auto ratio = [&] (const SpeechFrame& frame)
        {
            SpeechMachineDriver d;
            d.prepare (sr);
            d.setVoice (c.machine, c.voice);
            d.useUnitFormantScales (true);
            d.setFrame (frame);
            d.f0 = 140.0f;
            d.startNote();
            const auto out = d.render (24000);
            return bandEnergy (out, 1500.0, 2600.0, sr, 4800) / bandEnergy (out, 500.0, 1000.0, sr, 4800);
        };

        EXPECT_GT (ratio (speechFrames::IY), 4.0 * ratio (speechFrames::UW))
            << machineTable[c.machine].voices[c.voice].name;
    }
}

//==============================================================================

TEST (FormantFm, MatchesAPerSampleReferenceWithTheLibrarySine)
{
    // The formant FM worked out the plain way in double with the library
    // sine, beside the machine's single-precision vector sines, on a held
    // vowel and on a glide whose pitch and formants move every sample, with
    // no copies, the harmony copy, and the harmony and detune copies.
    struct Reference
    {
        double phases[5] = {};

        double process (const FormantFm::Input& in)
        {
            if (in.mainWrapped && ! in.freeRunning)
                for (auto& p : phases)
                    p = 0.0;

            const double steps[5] = { in.increment, (in.freeRunning || in.buzz > 0.25f ? 2.0 : 1.0) * in.increment,
                                      in.f1 * in.samplePeriod, in.f2 * in.samplePeriod, in.f3 * in.samplePeriod };
            for (int i = 0; i < 5; ++i)
                phases[i] = speech::advancePhase (phases[i], steps[i]);

            const auto sine = [] (double c) { return std::sin (speech::twoPi * c); };
            const auto window = [&] (double phase) { return 0.5 * (1.0 - sine (phase + 0.25)); };
            const double i1 = std::clamp (0.65 + 0.003 * in.b1 + 0.45 * in.grit, 0.45, 2.5);
            const double i2 = std::clamp (0.55 + 0.0022 * in.b2 + 0.55 * in.buzz, 0.35, 2.4);
            const double i3 = std::clamp (0.42 + 0.0016 * in.b3, 0.25, 1.9);
            const double m1 = sine (phases[0]), m2 = sine (phases[1]);
            const auto carrier = [&] (int k, double index, double m) { return sine (phases[2 + k] + index * m / speech::twoPi); };

            double out = in.voicedGain * window (in.mainPhase)
                       * (0.46 * carrier (0, i1, m1) + 0.36 * carrier (1, i2, m2) + 0.18 * carrier (2, i3, m1));
            if (! in.harmonyActive)
                return out;

            const double hm = sine (in.harmonyPhase), dm = sine (in.detunePhase);
            const double h = window (in.harmonyPhase) * (0.62 * carrier (0, i1, hm) + 0.38 * carrier (1, i2, hm));
            if (! in.detuneActive)
                return out + in.voicedGain * 0.44 * in.harmonyAmount * h;

            const double d = window (in.detunePhase) * (0.62 * carrier (0, i1, dm) + 0.38 * carrier (1, i2, dm));
            return out + in.voicedGain * in.harmonyAmount * 0.34 * (h + d);
        }
    };

    for (const bool glide : { false, true })
        for (const int copies : { 0, 1, 2 })
        {
            FormantFm fm;
            Reference reference;
            double main = 0.0, harmony = 0.0, detune = 0.0, worst = 0.0;

            for (int n = 0; n < 48000; ++n)
            {
                const double x = glide ? n / 48000.0 : 0.0;
                FormantFm::Input in {};
                in.samplePeriod = 1.0 / 48000.0;
                in.increment = (196.0 + 260.0 * x) * in.samplePeriod;
                in.mainWrapped = main + in.increment >= 1.0;
                main = speech::advancePhase (main, in.increment);
                harmony = speech::advancePhase (harmony, 1.498307077 * in.increment);
                detune = speech::advancePhase (detune, 0.9915 * in.increment);
                in.mainPhase = main;
                in.harmonyPhase = harmony;
                in.detunePhase = detune;
                in.harmonyActive = copies > 0;
                in.detuneActive = copies > 1;
                in.harmonyAmount = 0.8f;
                in.f1 = static_cast<float> (730.0 - 430.0 * x);
                in.f2 = static_cast<float> (1090.0 + 1200.0 * x);
                in.f3 = static_cast<float> (2440.0 + 600.0 * x);
                in.b1 = 80.0f;
                in.b2 = 110.0f;
                in.b3 = 150.0f;
                in.buzz = glide ? 0.4f : 0.1f;
                in.grit = 0.5f;
                in.voicedGain = 1.0f;

                worst = std::max (worst, std::abs (fm.process (in) - reference.process (in)));
            }

            EXPECT_LT (worst, 2.0e-6) << (glide ? "glide" : "held") << ", copies " << copies;
        }
}

TEST (FormantFm, PhasesAdvanceAsAdvancePhaseDoesBitForBit)
{
    // The quick advance (one vector subtraction of the whole part) against
    // advancePhase itself, with the steps in range and every way out of it:
    // a main step that takes modulator 2 past a cycle, negative steps, a
    // formant beyond the sample rate, NaN, and the character that runs free.
    struct Case
    {
        const char* name;
        double increment;
        float f1, buzz;
        bool freeRunning;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "in range", 0.0041, 730.0f, 0.1f, false },
        { "ratio two", 0.0041, 730.0f, 0.4f, false },
        { "modulator past a cycle", 0.6, 730.0f, 0.4f, false },
        { "free running past a cycle", 0.7, 730.0f, 0.1f, true },
        { "negative main step", -0.013, 730.0f, 0.1f, false },
        { "formant beyond the rate", 0.0041, 61000.0f, 0.1f, false },
        { "negative formant", 0.0041, -900.0f, 0.1f, false },
        { "NaN formant", 0.0041, nan, 0.1f, false },
        { "NaN step", std::numeric_limits<double>::quiet_NaN(), 730.0f, 0.1f, false },
    };

    for (const auto& c : cases)
    {
        FormantFm fm;
        double reference[5] = {}, main = 0.0;

        for (int n = 0; n < 4000; ++n)
        {
            // The case holds for a stretch, then the voice is back in range.
            const bool inCase = n >= 1000 && n < 3000;
            FormantFm::Input in {};
            in.samplePeriod = 1.0 / 48000.0;
            in.increment = inCase ? c.increment : 0.0041;
            in.mainWrapped = main + in.increment >= 1.0;
            main = speech::advancePhase (main, in.increment);
            in.mainPhase = main;
            in.f1 = inCase ? c.f1 : 730.0f;
            in.f2 = 1090.0f;
            in.f3 = 2440.0f;
            in.b1 = 80.0f;
            in.b2 = 110.0f;
            in.b3 = 150.0f;
            in.buzz = inCase ? c.buzz : 0.1f;
            in.freeRunning = inCase && c.freeRunning;
            in.voicedGain = 1.0f;
            fm.process (in);

            if (in.mainWrapped && ! in.freeRunning)
                for (auto& p : reference)
                    p = 0.0;

            const double steps[5] = { in.increment, (in.freeRunning || in.buzz > 0.25f ? 2.0 : 1.0) * in.increment,
                                      in.f1 * in.samplePeriod, in.f2 * in.samplePeriod, in.f3 * in.samplePeriod };

            for (int i = 0; i < 5; ++i)
            {
                reference[i] = speech::advancePhase (reference[i], steps[i]);
                const double got = fm.phase (i);
                ASSERT_EQ (std::memcmp (&got, &reference[i], sizeof (double)), 0) << c.name << ", sample " << n << ", phase " << i;
            }
        }
    }
}

TEST (FormantFm, SpanGivesTheSamplesOfProcess)
{
    // processSpan against process once per sample, bit for bit: harmony on,
    // off and switching so that pairs meet mixed samples, the detune copy
    // coming and going, spans of odd and even lengths, the main wrap that
    // restarts the phases, and steps outside the quick range.
    struct Case
    {
        const char* name;
        double increment;
        float buzz;
        bool freeRunning;
        int harmonyRun; // harmony flips every this many samples; 0: never on
    };

    const Case cases[] = {
        { "plain", 0.0041, 0.1f, false, 0 },
        { "harmony throughout", 0.0041, 0.1f, false, 100000 },
        { "harmony flipping", 0.0041, 0.4f, false, 3 },
        { "harmony every other", 0.0063, 0.1f, false, 1 },
        { "free running", 0.0041, 0.1f, true, 5 },
        { "modulator past a cycle", 0.6, 0.4f, false, 2 },
        { "negative step", -0.013, 0.1f, false, 7 },
        { "NaN step", std::numeric_limits<double>::quiet_NaN(), 0.1f, false, 4 },
    };
    constexpr int lengths[] = { 1, 2, 3, 7, 64, 5, 16 };
    constexpr int total = 3000;

    for (const auto& c : cases)
    {
        FormantFm a, b;
        FormantFm::Input held {};
        held.samplePeriod = 1.0 / 48000.0;
        held.f1 = 730.0f;
        held.f2 = 1090.0f;
        held.f3 = 2440.0f;
        held.b1 = 80.0f;
        held.b2 = 110.0f;
        held.b3 = 150.0f;
        held.buzz = c.buzz;
        held.freeRunning = c.freeRunning;
        held.voicedGain = 0.8f;
        held.harmonyAmount = 0.7f;

        std::vector<double> increments (total), mains (total), harmonies (total), detunes (total);
        std::unique_ptr<bool[]> wrapped (new bool[total]), harmony (new bool[total]), detune (new bool[total]);
        std::vector<float> reference (total), spanned (total);
        double main = 0.0, h = 0.3, d = 0.6;

        for (int n = 0; n < total; ++n)
        {
            // The case holds for the middle of the run.
            increments[(size_t) n] = n >= 1000 && n < 2000 ? c.increment : 0.0041;
            wrapped[n] = main + increments[(size_t) n] >= 1.0;
            main = speech::advancePhase (main, increments[(size_t) n]);
            h = speech::advancePhase (h, 1.26 * 0.0041);
            d = speech::advancePhase (d, 0.99 * 0.0041);
            mains[(size_t) n] = main;
            harmonies[(size_t) n] = h;
            detunes[(size_t) n] = d;
            harmony[n] = c.harmonyRun > 0 && (n / c.harmonyRun) % 2 == 0;
            detune[n] = harmony[n] && n % 11 < 6;

            FormantFm::Input in = held;
            in.increment = increments[(size_t) n];
            in.mainPhase = main;
            in.harmonyPhase = h;
            in.detunePhase = d;
            in.mainWrapped = wrapped[n];
            in.harmonyActive = harmony[n];
            in.detuneActive = detune[n];
            reference[(size_t) n] = a.process (in);
        }

        for (int k = 0, piece = 0; k < total; ++piece)
        {
            const int n = std::min (lengths[piece % 7], total - k);
            const FormantFm::Span span { increments.data() + k, mains.data() + k, harmonies.data() + k,
                                         detunes.data() + k, wrapped.get() + k, harmony.get() + k, detune.get() + k };
            b.processSpan (held, span, n, spanned.data() + k);
            k += n;
        }

        ASSERT_EQ (std::memcmp (reference.data(), spanned.data(), sizeof (float) * total), 0) << c.name;

        for (int i = 0; i < 5; ++i)
        {
            const double pa = a.phase (i), pb = b.phase (i);
            EXPECT_EQ (std::memcmp (&pa, &pb, sizeof (double)), 0) << c.name << ", phase " << i;
        }
    }
}

TEST (FormantFm, FreeRunningVoicesNeverRestartTheirPhases)
{
    for (int voice = 0; voice < machineTable[8].voiceCount; ++voice)
    {
        const bool free = machineTable[8].voices[voice].characterId == VoiceCharacter::FmFree;
        SpeechMachineDriver d;
        d.prepare (48000.0);
        d.setVoice (8, voice);
        d.setFrame (speechFrames::AA);
        d.f0 = 173.0f;
        d.startNote();
        d.render (500);

        int wraps = 0, restarted = 0;
        for (int i = 0; i < 24000; ++i)
        {
            d.render();
            if (! d.core.glottalSource().mainWrapped)
                continue;

            // A restart zeroes the carriers, which then advance once.
            ++wraps;
            const double fresh = d.lastInput().f1 / 48000.0;
            restarted += std::abs (d.core.formantFm().phase (2) - fresh) < 1e-12 ? 1 : 0;
        }

        const auto name = machineTable[8].voices[voice].name;
        EXPECT_GT (wraps, 80) << name;
        EXPECT_EQ (restarted, free ? 0 : wraps) << name;
    }
}

//==============================================================================

TEST (VocoderBank, NasalFrameNotchesTheBandWeights)
{
    VocoderBank plain, nasal;
    plain.prepare (48000.0);
    nasal.prepare (48000.0);
    plain.setVocoderBandGains (280.0f, 900.0f, 2150.0f, 65.0f, 180.0f, 200.0f, 270.0f, false);
    nasal.setVocoderBandGains (280.0f, 900.0f, 2150.0f, 65.0f, 180.0f, 200.0f, 920.0f, false);

    // Deepest cut in the band next to 920 Hz (the 1000 Hz band), none far away.
    int deepest = 0;
    for (int i = 1; i < VocoderBank::numBands; ++i)
        if (nasal.bandGain (i) / plain.bandGain (i) < nasal.bandGain (deepest) / plain.bandGain (deepest))
            deepest = i;
    EXPECT_EQ (VocoderBank::bandCentre (deepest), 1000.0f);
    EXPECT_LT (nasal.bandGain (deepest) / plain.bandGain (deepest), 0.8f * nasal.bandGain (9) / plain.bandGain (9));

    // The weights sum to 2.6 (2.85 for the studio voice) once the raw sum exceeds 0.4.
    float sum = 0.0f, studioSum = 0.0f;
    VocoderBank studio;
    studio.prepare (48000.0);
    studio.setVocoderBandGains (740.0f, 1120.0f, 2480.0f, 82.0f, 95.0f, 145.0f, 270.0f, true);
    for (int i = 0; i < VocoderBank::numBands; ++i)
    {
        sum += nasal.bandGain (i);
        studioSum += studio.bandGain (i);
    }
    EXPECT_NEAR (sum, 2.6f, 1e-4);
    EXPECT_NEAR (studioSum, 2.85f, 1e-4);
}

TEST (VocoderBank, SideBySideBandsMatchSeparateFilters)
{
    // The bank steps its ten band-pass filters as vector lanes; ten separate
    // filters at the same centres, weighted and saturated the same way, must
    // give the same samples bit for bit, through new weights, a resonance
    // change, silence (the snap to zero) and a new rate.
    for (const double sr : { 48000.0, 11025.0 })
    {
        VocoderBank bank;
        bank.prepare (sr);
        TptBandPass reference[VocoderBank::numBands];
        for (int i = 0; i < VocoderBank::numBands; ++i)
        {
            reference[i].prepare (sr);
            reference[i].set (speech::clampTo (VocoderBank::bandCentre (i), 60.0f, static_cast<float> (0.42 * sr)),
                              VocoderBank::defaultResonance);
        }

        SpeechNoise noise (9);

        for (int block = 0; block < 2000; ++block)
        {
            const float f = static_cast<float> (block % 500);
            bank.setVocoderBandGains (300.0f + 2.0f * f, 900.0f + 3.0f * f, 2400.0f + f, 60.0f, 90.0f, 120.0f,
                                      block % 3 == 0 ? 900.0f : 270.0f, block % 2 == 0);

            const float resonance = block < 1000 ? VocoderBank::defaultResonance : VocoderBank::studioResonance;
            bank.setResonance (resonance);
            for (auto& r : reference)
                if (r.getResonance() != resonance)
                    r.set (r.getCutoff(), resonance);

            bank.snapToZero();
            for (auto& r : reference)
                r.snapToZero();

            for (int k = 0; k < 4; ++k)
            {
                const float x = (block / 100) % 3 == 2 ? 0.0f : noise.next();
                const float grit = 0.3f;
                float sum = 0.0f;
                for (int i = 0; i < VocoderBank::numBands; ++i)
                    sum += bank.bandGain (i) * reference[i].process (x);
                const float want = speech::tanhApprox ((1.35f + 0.35f * grit) * sum);

                ASSERT_EQ (bank.vocode (x, grit), want) << "block " << block << " at " << sr;
            }
        }
    }
}

TEST (VocoderBank, ResonanceFollowsTheVoiceOnlyWhenItMoves)
{
    SpeechMachine core;
    core.prepare (48000.0);

    core.beginBlock (9, 2, nullptr); // "Studio 201"
    EXPECT_FLOAT_EQ (core.vocoderBank().resonance(), VocoderBank::studioResonance);
    core.beginBlock (9, 0, nullptr); // talkbox: the bands are left alone
    EXPECT_FLOAT_EQ (core.vocoderBank().resonance(), VocoderBank::studioResonance);
    core.beginBlock (9, 4, nullptr); // "Sub Saw Synth"
    EXPECT_FLOAT_EQ (core.vocoderBank().resonance(), VocoderBank::defaultResonance);

    VocoderBank bank;
    bank.prepare (44100.0);
    bank.setResonance (5.44f);
    EXPECT_FLOAT_EQ (bank.resonance(), 5.4f);
    bank.setResonance (5.46f);
    EXPECT_FLOAT_EQ (bank.resonance(), 5.46f);

    // Centres stay below 0.42 x sample rate at low rates.
    bank.prepare (8000.0);
    EXPECT_EQ (bank.resonance(), VocoderBank::defaultResonance);
}

TEST (VocoderBank, SawIsBandLimitedAndCentred)
{
    // At 3 kHz and 48 kHz the naive saw aliases strongly; the band-limited one much less.
    const double inc = 3001.0 / 48000.0;
    std::vector<float> blep, naive;
    double phase = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        blep.push_back (polyBlepSaw (phase, inc));
        naive.push_back (static_cast<float> (2.0 * phase - 1.0));
        phase = fractionalPart (phase + inc);
    }

    // An alias of the 9th harmonic (27009 Hz) folds to 20991 Hz.
    EXPECT_LT (goertzel (blep, 20991.0, 48000.0), 0.5 * goertzel (naive, 20991.0, 48000.0));
    EXPECT_NEAR (goertzel (blep, 3001.0, 48000.0), goertzel (naive, 3001.0, 48000.0), 0.05 * goertzel (naive, 3001.0, 48000.0));
    EXPECT_NEAR (std::accumulate (blep.begin(), blep.end(), 0.0) / blep.size(), 0.0, 0.01);
}

//==============================================================================

TEST (EnsembleChorus, TapsStayInTheirWindows)
{
    SpeechMachineDriver d (4);
    d.prepare (48000.0);
    d.setVoice (9, 1); // "Ensemble 79"
    d.setFrame (speechFrames::AA);
    d.startNote();

    float low[2] = { 1e9f, 1e9f }, high[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 4 * 48000; ++i)
    {
        d.render();
        for (int t = 0; t < 2; ++t)
        {
            low[t] = std::min (low[t], d.core.ensembleChorus().lastTapMs (t));
            high[t] = std::max (high[t], d.core.ensembleChorus().lastTapMs (t));
        }
    }

    EXPECT_GE (low[0], 3.4f);
    EXPECT_LE (high[0], 8.2f);
    EXPECT_GE (low[1], 7.0f);
    EXPECT_LE (high[1], 11.4f);

    // Both taps sweep most of their window over four seconds.
    EXPECT_LT (low[0], 4.2f);
    EXPECT_GT (high[0], 7.4f);
    EXPECT_LT (low[1], 7.8f);
    EXPECT_GT (high[1], 10.6f);
}

TEST (EnsembleChorus, EchoesAnImpulseAtTheTapDelays)
{
    const double sr = 48000.0;
    EnsembleChorus chorus;
    chorus.prepare (0, sr);

    std::vector<float> out;
    std::vector<double> delays[2];
    for (int i = 0; i < 1200; ++i)
    {
        out.push_back (chorus.process (i == 0 ? 1.0f : 0.0f));
        for (int t = 0; t < 2; ++t)
            delays[t].push_back (chorus.lastTapMs (t) * sr / 1000.0);
    }

    EXPECT_FLOAT_EQ (out[0], 0.56f);

    // A tap reads the newest sample floor (delay) back and the one before it,
    // so an echo of the impulse can only sound where a delay lies within one sample of n.
    float echoes = 0.0f;
    for (std::size_t n = 1; n < out.size(); ++n)
    {
        if (out[n] == 0.0f)
            continue;

        const auto reads = [&] (int t) { const double lag = n - delays[t][n]; return lag > -1.0 && lag <= 1.0 + 1e-3; };
        EXPECT_TRUE (reads (0) || reads (1)) << n;
        const double ms = 1000.0 * n / sr;
        EXPECT_TRUE ((ms >= 3.4 && ms <= 8.3) || (ms >= 7.0 && ms <= 11.5)) << ms;
        echoes += out[n];
    }

    EXPECT_NEAR (echoes, 0.64f, 0.03f);
}
