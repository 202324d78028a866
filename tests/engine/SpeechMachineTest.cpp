/*
 * Checks the speech machine core in two ways: through rendered samples for each machine and voice,
 * and by comparing its parts (glottal source, tracts, frication bank, noise, fast sine and tanh)
 * with plain reference calculations. The property tests share a fixture that prepares a driver at
 * 48 kHz and selects the voice; each test then sets a frame, starts a note and renders. Tests that
 * call the core directly draw a noise value for each sample before processing it. Many checks
 * demand equal bits, which works because two cores built with the same voice index and given the
 * same calls must produce the same noise and state.
 */
#include "engine/SpeechMachine.h"
#include "support/RealtimeGuard.h"
#include "support/SpeechMachineDriver.h"
#include "support/SpeechSignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace speechMeasure;

    // Both indices count from zero and index machineTable and that machine's voices. Labels and
    // comments count machines from one, so { 5, 0 } is the first voice of M6.
    struct MachineVoice
    {
        int machine;
        int voice;
    };

    // Walks machineTable, so a voice added to the table is picked up by the property suite and by
    // the loops below without a change here. The order is by machine, then by voice.
    std::vector<MachineVoice> allMachineVoices()
    {
        std::vector<MachineVoice> all;
        for (int m = 0; m < numMachines; ++m)
            for (int v = 0; v < machineTable[m].voiceCount; ++v)
                all.push_back ({ m, v });
        return all;
    }

    // Makes a name that googletest accepts as a parameter suffix: letters, digits and underscores.
    // On machine index 3, "Youth 84" becomes "M4_Youth_84". The machine number in front also keeps
    // equal voice names on different machines apart, since suffixes must be unique within a suite.
    std::string voiceLabel (const MachineVoice& mv)
    {
        std::string name = "M" + std::to_string (mv.machine + 1) + "_" + machineTable[mv.machine].voices[mv.voice].name;
        // The cast to unsigned char is needed because isalnum has undefined behaviour for a
        // negative char. Characters are replaced rather than dropped, so the length stays the
        // same.
        for (auto& c : name)
            if (! std::isalnum (static_cast<unsigned char> (c)))
                c = '_';
        return name;
    }

    // Stricter than comparing floats with ==: 0.0 and -0.0 differ here, while two NaNs with the
    // same bits match. The size test comes first so that memcmp cannot run past the end of the
    // shorter vector.
    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    // A short phrase touching every articulation path: vowel, fricative,
    // plosive with closure, nasal, a weak no-vowel nucleus, and back.
    struct ScriptStep
    {
        // Points at a shared frame constant, so the table holds no copies and the frames must
        // outlive it.
        const SpeechFrame* frame;
        float level;
        // Kept in seconds so that the phrase lasts equally long at each sample rate; renderPhrase
        // turns it into a sample count.
        double seconds;
        bool closure;
    };

    // The steps add up to 0.34 s, about 16320 samples at 48 kHz. T appears twice on purpose: first
    // 20 ms with the closure flag set, then 30 ms with it cleared, so both the stop and its
    // release are rendered.
    constexpr ScriptStep phrase[] = {
        { &speechFrames::AA, 1.0f, 0.06, false },
        { &speechFrames::S, 1.0f, 0.05, false },
        { &speechFrames::T, 1.0f, 0.02, true },
        { &speechFrames::T, 1.0f, 0.03, false },
        { &speechFrames::AA, 1.0f, 0.04, false },
        { &speechFrames::M, 1.0f, 0.05, false },
        { &speechFrames::noVowel, 0.12f, 0.05, false },
        { &speechFrames::AA, 1.0f, 0.04, false },
    };

    // Plays the phrase on a driver that is already prepared and has its voice set. It neither
    // prepares nor resets the driver beyond starting a note, so what earlier playing left in the
    // core can show in the result. The last step has closure false, so the driver is left with the
    // flag cleared.
    std::vector<float> renderPhrase (SpeechMachineDriver& d)
    {
        std::vector<float> out;
        // The first frame is set before the note starts, so the note does not begin on whatever
        // frame the driver held before. The loop then sets the same frame again, along with the
        // closure flag.
        d.setFrame (*phrase[0].frame, phrase[0].level);
        d.startNote();

        for (const auto& step : phrase)
        {
            d.setFrame (*step.frame, step.level);
            d.closure = step.closure;
            // The cast drops the fraction: 0.05 s at 22050 Hz is 1102.5 and gives 1102 samples.
            // The result is the same on each call, which the repeatability checks rely on.
            const auto n = static_cast<int> (step.seconds * d.rate());
            for (int i = 0; i < n; ++i)
                out.push_back (d.render());
        }

        return out;
    }

    // Tells the pitch test which measurement to use: the envelope for these voices, the waveform's
    // own period for the rest.
    bool isFreeRunningFm (const MachineVoice& mv)
    {
        return voicePresetFor (mv.machine, mv.voice).characterId == VoiceCharacter::FmFree;
    }
}

//==============================================================================
// Properties every machine and voice must have.

class MachineVoiceProperties : public ::testing::TestWithParam<MachineVoice>
{
protected:
    // The number is the voice index that seeds the noise. SameInputSameOutputAfterReset builds its
    // second driver with the same 3, because another index would give other noise and the bit
    // comparison would fail.
    SpeechMachineDriver driver { 3 };

    void SetUp() override
    {
        driver.prepare (48000.0);
        driver.setVoice (GetParam().machine, GetParam().voice);
    }
};

TEST_P (MachineVoiceProperties, SilentArticulationGivesExactSilence)
{
    // No voicing, aspiration, frication or whisper: none of the machines has
    // an excitation of its own, so nothing may leak out, not even filter noise.
    driver.setFrame (speechFrames::silence);
    driver.startNote();
    const auto out = driver.render (24000);

    // Compares with zero itself rather than a small threshold, so even a residue far below hearing
    // fails. The span is 24000 samples, half a second.
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return x == 0.0f; }));
}

TEST_P (MachineVoiceProperties, VoicedVowelSoundsAtItsPitch)
{
    driver.setFrame (speechFrames::AA);
    driver.f0 = 150.0f;
    driver.startNote();
    const auto out = driver.render (28800);
    // Read back after rendering instead of reusing 150. A whole period of 53 samples at 8 kHz, for
    // example, sounds at 150.94 Hz, and the checks below must aim at the pitch really sung.
    const double f0 = driver.lastInput().f0; // M1 sings whole periods at 8 kHz
    const double period = 48000.0 / f0;
    // Skips the first 0.2 s, the onset of the note. What remains is 19200 samples, about 60
    // periods at 150 Hz.
    const std::size_t settled = 9600;

    // A silent voice stops the test here, since the period and the ratios measured below would
    // mean nothing without a signal.
    ASSERT_GT (rms (out, settled), 0.005);

    if (isFreeRunningFm (GetParam()))
    {
        // Free-running carriers make no harmonic series; the pitch lives in
        // the pitch-period window, so it shows in the envelope.
        const auto envelope = rectified (out);
        const double atPitch = goertzel (envelope, f0, 48000.0, settled);
        // The two comparison frequencies lie about half an octave to either side, near 106 and 212
        // Hz for a pitch of 150 Hz. Neither is a harmonic of the pitch, so a strong reading there
        // would mean that the envelope does not repeat at the pitch. Using a ratio makes the test
        // independent of the voice's loudness.
        EXPECT_GT (atPitch, 4.0 * goertzel (envelope, 0.71 * f0, 48000.0, settled));
        EXPECT_GT (atPitch, 4.0 * goertzel (envelope, 1.41 * f0, 48000.0, settled));
        return;
    }

    double correlation = 0.0;
    // The search range leaves out both octave errors. At 150 Hz the period is 320 samples and the
    // search runs from 192 to 512, so neither half the period (160) nor twice the period (640) can
    // be picked.
    const double measured = strongestPeriod (out, settled, static_cast<int> (0.6 * period),
                                             static_cast<int> (1.6 * period), correlation);
    // One percent of a 320-sample period is 3.2 samples.
    EXPECT_NEAR (measured, period, 0.01 * period);
    EXPECT_GT (correlation, 0.5);
}

TEST_P (MachineVoiceProperties, BoundedAndDecaysToExactZeroWithoutSubnormals)
{
    // Runs without flush-to-zero: the machine itself must keep its decays
    // out of the subnormal range.
    auto out = renderPhrase (driver);
    driver.setFrame (speechFrames::silence);
    // The tail is 1.5 s long and the check below looks at its last 4800 samples, which leaves 1.4
    // s for the sound to die away. It is kept apart from the phrase so that this check can count
    // back from its end.
    const auto tail = driver.render (72000);
    out.insert (out.end(), tail.begin(), tail.end());

    float peak = 0.0f;
    int subnormals = 0;
    for (float x : out)
    {
        peak = std::max (peak, std::abs (x));
        subnormals += isSubnormal (x) ? 1 : 0;
    }

    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 6.0f);
    EXPECT_EQ (subnormals, 0);
    EXPECT_TRUE (std::all_of (tail.end() - 4800, tail.end(), [] (float x) { return x == 0.0f; }))
        << "still sounding 1.4 s after the articulation fell silent";
}

TEST_P (MachineVoiceProperties, SameInputSameOutputAfterReset)
{
    const auto first = renderPhrase (driver);

    // A separate driver shares no state with the first one, so a match shows that the output
    // depends on the calls and the voice index alone.
    SpeechMachineDriver other { 3 };
    other.prepare (48000.0);
    other.setVoice (GetParam().machine, GetParam().voice);
    const auto fresh = renderPhrase (other);

    EXPECT_TRUE (bitIdentical (first, fresh));

    // A fresh note resets everything but the colour filters, the chorus LFOs
    // and the noise, so only a re-prepared core repeats itself exactly.
    renderPhrase (driver);
    driver.prepare (48000.0);
    EXPECT_TRUE (bitIdentical (first, renderPhrase (driver)));
}

TEST_P (MachineVoiceProperties, NonFiniteInputIsSurvived)
{
    // One way of spoiling an otherwise valid input. The lambdas below capture nothing, so they
    // convert to plain function pointers, and the field name goes into the failure message.
    struct Poison
    {
        const char* field;
        void (*apply) (SpeechMachineInput&);
    };

    // Each entry spoils a single field, so a failure points at the path that reads it. The
    // increment needs a double NaN because that field is a double, unlike the others here.
    static const Poison poisons[] = {
        { "f1", [] (SpeechMachineInput& in) { in.f1 = std::numeric_limits<float>::quiet_NaN(); } },
        { "b2", [] (SpeechMachineInput& in) { in.b2 = std::numeric_limits<float>::infinity(); } },
        { "voicing", [] (SpeechMachineInput& in) { in.voicing = std::numeric_limits<float>::quiet_NaN(); } },
        { "noise", [] (SpeechMachineInput& in) { in.noise = std::numeric_limits<float>::quiet_NaN(); } },
        { "frication", [] (SpeechMachineInput& in) { in.frication = std::numeric_limits<float>::quiet_NaN(); } },
        { "increment", [] (SpeechMachineInput& in) { in.increment = std::numeric_limits<double>::quiet_NaN(); } },
        { "f0", [] (SpeechMachineInput& in) { in.f0 = std::numeric_limits<float>::infinity(); } },
        { "m2", [] (SpeechMachineInput& in) { in.m2 = std::numeric_limits<float>::quiet_NaN(); } },
        { "nasalZero", [] (SpeechMachineInput& in) { in.nasalZero = std::numeric_limits<float>::quiet_NaN(); } },
        { "tilt", [] (SpeechMachineInput& in) { in.tiltCoefficient = std::numeric_limits<float>::quiet_NaN(); } },
        { "level", [] (SpeechMachineInput& in) { in.level = std::numeric_limits<float>::infinity(); } },
    };

    // The reference is rendered once per voice from a freshly prepared driver. Each poison round
    // ends with the same calls, so any state that survives prepare shows up as a difference in
    // bits.
    const auto clean = [this]
    {
        driver.prepare (48000.0);
        driver.setFrame (speechFrames::AA);
        driver.startNote();
        return driver.render (4000);
    }();

    for (const auto& p : poisons)
    {
        driver.prepare (48000.0);
        driver.setFrame (speechFrames::Z); // frication and voicing paths both running
        driver.startNote();
        driver.render (3001);

        // Several poisoned samples in a row, so the value reaches a control-rate design too.
        for (int i = 0; i < 5; ++i)
        {
            // Each pass starts from the last valid input, so the bad values do not pile up in the
            // struct. Filter designs run on every fourth sample, so any five samples in a row
            // contain at least one of them.
            auto in = driver.lastInput();
            p.apply (in);
            // Goes straight to the core because the driver builds its own input and could not pass
            // on the spoiled one. The output must be finite already while the bad values are
            // arriving, not just afterwards.
            EXPECT_TRUE (std::isfinite (driver.core.processSample (in))) << p.field;
        }

        // No reset or new note comes between the bad samples and this render, so the core has to
        // recover by itself from the first valid sample on.
        const auto after = driver.render (4000);
        EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float x) { return std::isfinite (x); })) << p.field;

        driver.prepare (48000.0);
        driver.setFrame (speechFrames::AA);
        driver.startNote();
        EXPECT_TRUE (bitIdentical (driver.render (4000), clean)) << p.field << ": state left over after prepare";
    }
}

TEST_P (MachineVoiceProperties, PerSamplePathNeitherAllocatesNorLocks)
{
    // Harmony on, so the copies and their tracts run too.
    driver.harmonizeAmount = 1.0f;
    driver.harmonizeMode = 5;
    driver.setFrame (speechFrames::AA);
    driver.startNote();
    // Runs a few samples before the guard is armed, so one-time work at the beginning does not
    // count against the per-sample path.
    driver.render (100);

    RealtimeGuard guard;
    // The samples are added up so that the renders have a visible use, and the finite check at the
    // end covers them too.
    float sum = 0.0f;
    for (const auto& step : phrase)
    {
        // The frame changes happen while the guard is armed, so moving between articulations is
        // covered as well. The table's durations are not used: each of the eight steps runs 1200
        // samples, 9600 in all.
        driver.setFrame (*step.frame, step.level);
        driver.closure = step.closure;
        for (int i = 0; i < 1200; ++i)
            sum += driver.render();
    }
    // Starting a note is also something that happens on the audio thread, so it is done under the
    // guard, with 600 samples to follow.
    driver.startNote();
    for (int i = 0; i < 600; ++i)
        sum += driver.render();
    // Must come before the expectations, because the test framework may allocate or lock while it
    // reports.
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}

// Runs each property test once per table voice. The name generator puts the voice label into the
// test name, so a failing voice can be read off directly and selected with a filter.
INSTANTIATE_TEST_SUITE_P (AllVoices, MachineVoiceProperties, ::testing::ValuesIn (allMachineVoices()),
                          [] (const ::testing::TestParamInfo<MachineVoice>& info) { return voiceLabel (info.param); });

//==============================================================================

TEST (SpeechMachineStability, EveryVoiceHarmonyAndRateStaysFiniteBoundedAndRepeatable)
{
    // Five rates and seven harmony settings make 35 combinations per voice, and each is rendered
    // twice for the repeat check.
    static constexpr double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 };

    struct Harmony
    {
        float amount;
        int mode;
    };

    // The first entry has amount 0 and is the voice without harmony; the others run modes 0 to 5
    // at full amount.
    static constexpr Harmony harmonies[] = { { 0.0f, 0 }, { 1.0f, 0 }, { 1.0f, 1 }, { 1.0f, 2 },
                                             { 1.0f, 3 }, { 1.0f, 4 }, { 1.0f, 5 } };

    // At 8 kHz every formant above 0.42 x 8000 = 3360 Hz is clamped there, so
    // voices with raised formants stack three or four resonators on one
    // frequency and the raw sample grows by up to about 30 dB (the voice's
    // soft knee bounds it); at the other rates the raw sample stays below 6.
    float overallPeak = 0.0f;

    for (const auto& mv : allMachineVoices())
        for (const auto& h : harmonies)
            for (double rate : rates)
            {
                // Builds a new driver on each call, so the second render used for the repeat check
                // inherits nothing from the first.
                const auto render = [&]
                {
                    SpeechMachineDriver d { 7 };
                    d.prepare (rate);
                    d.setVoice (mv.machine, mv.voice);
                    d.harmonizeAmount = h.amount;
                    d.harmonizeMode = h.mode;
                    // The pitch must be set before the phrase starts; apart from that the phrase
                    // uses the driver's defaults.
                    d.f0 = 196.0f;
                    return renderPhrase (d);
                };

                const auto out = render();
                float peak = 0.0f;
                int bad = 0;
                for (float x : out)
                {
                    // Bad samples are counted instead of entering the peak, so the peak is the
                    // largest ordinary sample and the two failures are reported separately.
                    if (! std::isfinite (x) || isSubnormal (x))
                        ++bad;
                    else
                        peak = std::max (peak, std::abs (x));
                }

                overallPeak = std::max (overallPeak, peak);
                const auto label = voiceLabel (mv) + " harmony " + std::to_string (h.mode) + "/" + std::to_string (h.amount)
                                 + " at " + std::to_string (static_cast<int> (rate));
                ASSERT_EQ (bad, 0) << label;
                // The looser limit applies to the 8 kHz rate alone; the other four rates must stay
                // below 6.
                ASSERT_LT (peak, rate < 10000.0 ? 128.0f : 6.0f) << label;
                // The lower bound catches a voice that falls silent at some rate, which the other
                // checks here would let through.
                ASSERT_GT (peak, 0.001f) << label;
                ASSERT_TRUE (bitIdentical (out, render())) << label;
            }

    // Writes the largest peak into the test report for information. It covers the 8 kHz renders
    // too, so it may lie above 6 without a failure.
    RecordProperty ("peak", std::to_string (overallPeak));
}

//==============================================================================

TEST (SpeechMachineFormants, CascadeHarmonicsPeakAtFirstTwoFormants)
{
    // Held AA (740, 1120, 2480 Hz) at 110 Hz: the harmonic amplitudes must
    // rise to a local peak within one harmonic of F1 and of F2.
    static constexpr MachineVoice cascades[] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 3, 1 }, { 5, 0 },
                                                 { 5, 1 }, { 6, 0 }, { 7, 0 }, { 8, 0 } };
    const double sr = 48000.0;

    // Each of these voices gets a driver of its own, so no filter state passes from one machine to
    // the next.
    for (const auto& mv : cascades)
    {
        SpeechMachineDriver d;
        d.prepare (sr);
        d.setVoice (mv.machine, mv.voice);
        d.useUnitFormantScales (true);
        d.setFrame (speechFrames::AA);
        d.f0 = 110.0f;
        d.startNote();
        const auto out = d.render (48000);
        // The pitch is taken from the input the core received, since a machine may round it. A
        // wrong value would put the higher harmonics off their measuring points: an error of 1 Hz
        // is already 20 Hz at the twentieth harmonic.
        const double f0 = d.lastInput().f0;
        const auto label = voiceLabel (mv);

        // The index is the harmonic number. Entry 0 stays unused, because the peak search starts
        // at 2 and reads no lower than 1. Harmonic 29 at 110 Hz is 3190 Hz, well above the second
        // formant.
        std::vector<double> h (30, 0.0);
        // Measures from sample 12000 on, a quarter of a second in, so the onset does not blur the
        // harmonics.
        for (int k = 1; k < 30; ++k)
            h[static_cast<std::size_t> (k)] = goertzel (out, k * f0, sr, 12000);

        // Local maxima of the harmonic amplitudes (dB), refined by a parabola.
        std::vector<double> peaks;
        // Stops at 27 because the search reads one harmonic to each side.
        for (int k = 2; k < 28; ++k)
        {
            const double a = 20.0 * std::log10 (h[static_cast<std::size_t> (k - 1)]);
            const double b = 20.0 * std::log10 (h[static_cast<std::size_t> (k)]);
            const double c = 20.0 * std::log10 (h[static_cast<std::size_t> (k + 1)]);
            // With b strictly above both neighbours the parabola's denominator is negative, so
            // there is no division by zero, and the shift stays within half a harmonic. For levels
            // of 10, 12 and 11 dB it is 0.5 x (-1) / (-3) = 0.167, so a peak at harmonic 7 of 110
            // Hz is placed at 788 Hz.
            if (b > a && b > c)
                peaks.push_back ((k + 0.5 * (a - c) / (a - 2.0 * b + c)) * f0);
        }

        // The harmonics sample the formant curve once per f0, so its top cannot be placed much
        // more finely than that. At 110 Hz a formant of 740 Hz accepts a peak from 630 to 850 Hz.
        const auto peakNear = [&] (double formant)
        {
            return std::any_of (peaks.begin(), peaks.end(), [&] (double p) { return std::abs (p - formant) <= f0; });
        };

        EXPECT_TRUE (peakNear (d.lastInput().f1)) << label << " F1";
        EXPECT_TRUE (peakNear (d.lastInput().f2)) << label << " F2";
    }
}

//==============================================================================

TEST (SpeechMachineHold, LpcMachineHoldsFiveOrSixSamplesAt44k)
{
    SpeechMachineDriver d;
    d.prepare (44100.0);
    d.setVoice (0, 1);
    d.setFrame (speechFrames::AA);
    d.startNote();
    d.render (2000);

    std::vector<float> raw;
    for (int i = 0; i < 8820; ++i)
    {
        // The rendered value is dropped and the core's machine sample is read instead, because the
        // steps and the 56ths are claimed for that value and not for the finished output.
        d.render();
        raw.push_back (d.core.lastMachineSample());
    }

    // A held value changes only at a hold boundary, 5 or 6 samples apart
    // (ratio 5.5125). Neighbouring values that round to the same 56th merge
    // two runs, so a gap is a sum of fives and sixes: never 1..4 or 7..9.
    std::vector<int> gaps;
    // A value of -1 means that no change has been seen yet. Recording may begin in the middle of a
    // held value, so the stretch before the first change is not counted as a gap.
    int last = -1;
    for (int i = 1; i < static_cast<int> (raw.size()); ++i)
    {
        // Exact comparison is right here, because a held value is the same float repeated.
        if (raw[static_cast<std::size_t> (i)] == raw[static_cast<std::size_t> (i - 1)])
            continue;
        if (last >= 0)
            gaps.push_back (i - last);
        last = i;
    }

    // 8820 samples at 5.5125 samples per hold are 1600 holds. Asking for more than 800 gaps means
    // that at least half of the holds change the value, so a silent or stuck machine cannot pass.
    ASSERT_GT (gaps.size(), 800u);
    int fives = 0, sixes = 0;
    for (int g : gaps)
    {
        // The shortest merged gap is 5 + 5 = 10, which is why 7, 8 and 9 are ruled out.
        ASSERT_TRUE (g == 5 || g == 6 || g >= 10) << g;
        fives += g == 5 ? 1 : 0;
        sixes += g == 6 ? 1 : 0;
    }

    // A ratio of 5.5125 needs both lengths in nearly equal numbers. Demanding many of each catches
    // a hold that is fixed at 5 or at 6 and so runs at the wrong rate.
    EXPECT_GT (fives, 100);
    EXPECT_GT (sixes, 100);
    EXPECT_GT (fives + sixes, static_cast<int> (gaps.size()) * 3 / 4);

    // Most multiples of 1/56 have no exact float form, so the comparison allows the few last-place
    // units that ASSERT_FLOAT_EQ grants.
    for (float x : raw)
        ASSERT_FLOAT_EQ (std::round (x * 56.0f), x * 56.0f) << "held values are 56ths";
}

// Counterpart to the 44.1 kHz test. At 8000 Hz the output runs at the machine's own rate, so one
// machine sample falls on each output sample; neither long runs of equal values nor values on the
// 1/56 grid may appear.
TEST (SpeechMachineHold, LpcMachineAtItsNativeRateNeitherHoldsNorRounds)
{
    SpeechMachineDriver d;
    d.prepare (8000.0);
    d.setVoice (0, 1);
    d.setFrame (speechFrames::AA);
    d.startNote();
    d.render (800);

    int repeats = 0, offGrid = 0;
    float previous = d.core.lastMachineSample();
    for (int i = 0; i < 4000; ++i)
    {
        d.render();
        const float x = d.core.lastMachineSample();
        repeats += x == previous ? 1 : 0;
        // The tolerance is a thousandth of a grid step, so rounding in the multiplication does not
        // make a value on the grid count as lying off it.
        offGrid += std::abs (x * 56.0f - std::round (x * 56.0f)) > 1.0e-3f ? 1 : 0;
        previous = x;
    }

    // Some chance is allowed for: under 1 percent of the 4000 samples may equal their predecessor,
    // and over 90 percent must lie off the grid.
    EXPECT_LT (repeats, 40);
    EXPECT_GT (offGrid, 3600);
}

TEST (SpeechMachineHold, BitMouthSampleIsTwoMultiplesOfAnEighth)
{
    struct Case
    {
        const SpeechFrame* frame;
        float level;
    };

    // Voiced with a level below 1 (so the two parts separate), and a
    // fricative whose frication adds the second multiple.
    static constexpr Case cases[] = { { &speechFrames::AA, 0.6f }, { &speechFrames::Z, 0.6f }, { &speechFrames::S, 1.0f } };

    // A new driver for each case, so the fricatives do not start on what the vowel left behind.
    for (const auto& c : cases)
    {
        SpeechMachineDriver d;
        d.prepare (48000.0);
        d.setVoice (2, 0);
        d.setFrame (*c.frame, c.level);
        d.startNote();
        d.render (2400);

        int nonZero = 0;
        for (int i = 0; i < 4800; ++i)
        {
            d.render();
            // Taken in double so that solving for the two multiples adds next to no rounding error
            // of its own.
            const double v = d.core.lastMachineSample();
            const double level = d.lastInput().level;
            nonZero += v != 0.0 ? 1 : 0;

            // v = a / 8 x level + b / 8 for integers a, b.
            bool found = false;
            // Tries whole numbers a up to 2 x level in size and accepts the first that leaves a
            // whole b. For v = 0.35 at level 0.6, a = 3 fits, as 8 x (0.35 - 0.225) = 1, but the
            // loop stops earlier, at a = -12 with b = 10. The test needs some solution to exist
            // and not a particular one.
            for (int a = -16; a <= 16 && ! found; ++a)
            {
                const double rest = 8.0 * (v - a / 8.0 * level);
                found = std::abs (rest - std::round (rest)) < 1.0e-4;
            }
            ASSERT_TRUE (found) << v;
        }

        // Zero fits trivially with a = b = 0, so a good share of the 4800 samples must be
        // something else.
        EXPECT_GT (nonZero, 1000);
    }
}

//==============================================================================

TEST (SpeechMachineDecay, LaneExponentialMatchesTheLibraryDecay)
{
    // M3 takes its three decays from one four-lane exponential; this
    // reference takes std::exp per formant. A held vowel, a glide that moves
    // every formant and bandwidth each sample, and a pitch so low that the
    // decays run far past the lanes' floor of exp (-87) before the restart.
    struct Reference
    {
        // One phase per formant, counted in cycles, beside the time in seconds since the main
        // voice last wrapped.
        double phases[3] = {};
        double timer = 0.0;

        float process (const DecayingSines::Input& in)
        {
            // The restart comes before the phases and the timer advance, so the first sample of a
            // period already stands one step in. Advancing first would shift the reference by one
            // sample against the lanes.
            if (in.mainWrapped)
            {
                phases[0] = phases[1] = phases[2] = 0.0;
                timer = 0.0;
            }

            phases[0] = speech::advancePhase (phases[0], in.f1 * in.samplePeriod);
            phases[1] = speech::advancePhase (phases[1], in.f2 * in.samplePeriod);
            phases[2] = speech::advancePhase (phases[2], in.f3 * in.samplePeriod);
            timer += in.samplePeriod;

            // Time is added up in double and narrowed just for the exponent, so the long period of
            // the lowest pitch does not gather float error.
            const auto t = static_cast<float> (timer);
            // A wider bandwidth decays faster. With b1 = 60 at the end of a 140 Hz period (t =
            // 7.14 ms) the factor is exp (-0.493), about 0.61.
            const float d1 = std::exp (-1.15f * in.b1 * t);
            const float d2 = std::exp (-1.2f * in.b2 * t);
            const float d3 = std::exp (-1.25f * in.b3 * t);
            // Nothing happens up to a buzz of 0.5; above it q rises and stops at 0.55. Here buzz
            // 0.2 and 0.5 give q = 0, and 0.8 gives 0.42.
            const float q = speech::clampTo (1.4f * (in.buzz - 0.5f), 0.0f, 0.55f);
            // The second formant fades from a sine towards a square wave of height 0.85 as q
            // grows. The first stays a sine and the third is a square wave throughout.
            const float x2 = d2 * (q * (phases[1] < 0.5 ? 0.85f : -0.85f) + (1.0f - q) * speech::sinCycle (phases[1]));
            return in.voicedGain * (0.36f * x2 + 0.52f * d1 * speech::sinCycle (phases[0])
                                    + d3 * (phases[2] < 0.5 ? 1.0f : -1.0f) * (0.2f + 0.08f * q));
        }
    };

    struct Case
    {
        double f0;
        bool glide;
        float buzz;
        float formantScale; // beyond the sample rate or negative: steps outside [0, 1)
    };

    // In the 1.5 Hz case the period lasts 0.667 s, so the third decay reaches an exponent of -1.25
    // x 150 x 0.667 = -125, past the floor. A scale of 30 turns 2600 Hz into 78000 Hz, a step of
    // 1.625 cycles per sample, and a scale of -1 steps the phases backwards; both must still wrap
    // as the reference does.
    static constexpr Case cases[] = { { 140.0, false, 0.2f, 1.0f }, { 140.0, true, 0.8f, 1.0f }, { 1.5, false, 0.5f, 1.0f },
                                      { 140.0, true, 0.2f, 30.0f }, { 140.0, false, 0.5f, -1.0f } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        DecayingSines sines;
        Reference reference;
        double mainPhase = 0.0;
        float largest = 0.0f, peak = 0.0f;

        for (int i = 0; i < 48000; ++i)
        {
            const float g = c.glide ? static_cast<float> (i) / 48000.0f : 0.0f;
            // The test keeps the main phase itself and hands the same wrap flag to both sides, so
            // they restart on the same sample.
            mainPhase += c.f0 / rate;
            const bool wrapped = mainPhase >= 1.0;
            // Subtracting 1 rather than setting zero keeps the overshoot, which holds the average
            // period exact.
            if (wrapped)
                mainPhase -= 1.0;

            const float k = c.formantScale;
            // The values are given by position, so they must follow the order of the fields in
            // Input. Over the glide the first formant falls from 700 to 280 Hz while the second
            // rises from 1220 to 2300 and the third from 2600 to 3000.
            const DecayingSines::Input in { k * (700.0f - 420.0f * g), k * (1220.0f + 1080.0f * g), k * (2600.0f + 400.0f * g),
                                            60.0f + 140.0f * g, 90.0f + 110.0f * g, 150.0f - 40.0f * g,
                                            c.buzz, 0.9f, 0.0f, 1.0 / rate, wrapped, false, false, false, false };
            const float got = sines.process (in);
            const float want = reference.process (in);
            // Has to stand before the two maxima: std::max with the NaN as second argument returns
            // the first, so a NaN would otherwise leave no trace in the largest difference.
            ASSERT_TRUE (std::isfinite (got)) << i;
            largest = std::max (largest, std::abs (got - want));
            peak = std::max (peak, std::abs (want));
        }

        // Shows that the comparison ran on a real signal; two silent sides would agree perfectly.
        EXPECT_GT (peak, 0.3f);
        EXPECT_LT (largest, 1.0e-6f) << "f0 " << c.f0 << (c.glide ? " glide" : " held") << ", formants x " << c.formantScale;
    }

    // A NaN bandwidth still gives NaN, as the library exponential did.
    DecayingSines sines;
    // The NaN sits in the fourth value, the first bandwidth. A lane exponential that clamps its
    // argument could easily turn it into an ordinary number.
    const DecayingSines::Input bad { 700.0f, 1220.0f, 2600.0f, std::numeric_limits<float>::quiet_NaN(), 90.0f, 150.0f,
                                     0.2f, 0.9f, 0.0f, 1.0 / rate, false, false, false, false, false };
    EXPECT_TRUE (std::isnan (sines.process (bad)));
}

//==============================================================================

TEST (SpeechMachineColour, SameColourKeepsStateNewColourResetsIt)
{
    SpeechMachineDriver d;
    d.prepare (48000.0);
    d.setVoice (3, 0); // "Classic 84"
    d.setFrame (speechFrames::AA);
    d.startNote();
    d.render (1000);

    // A reference into the core, so the checks after each beginBlock see the current state and not
    // a copy from before.
    const auto& colour = d.core.deviceColour();
    ASSERT_EQ (colour.preset(), 5);
    const auto s1 = colour.section (DeviceColour::highPass).s1;
    // If the state were zero at this point, keeping it and resetting it could not be told apart.
    ASSERT_NE (s1, 0.0f);

    // Called on the core with no samples rendered in between, so any change in the filter state
    // must come from beginBlock itself.
    d.core.beginBlock (3, 4, nullptr); // "Youth 84": same colour
    EXPECT_EQ (colour.preset(), 5);
    EXPECT_EQ (colour.section (DeviceColour::highPass).s1, s1);
    EXPECT_TRUE (colour.isEnabled (DeviceColour::highPass));

    d.core.beginBlock (3, 1, nullptr); // "Clara": the high-quality colour
    EXPECT_EQ (colour.preset(), 6);
    EXPECT_FALSE (colour.isEnabled (DeviceColour::highPass));
    EXPECT_TRUE (colour.isEnabled (DeviceColour::peak));
    EXPECT_TRUE (colour.isEnabled (DeviceColour::lowPass));
    for (int i = 0; i < DeviceColour::numSections; ++i)
    {
        EXPECT_EQ (colour.section (i).s1, 0.0f);
        EXPECT_EQ (colour.section (i).s2, 0.0f);
    }
}

TEST (SpeechMachineColour, PresetByMachineAndCharacter)
{
    struct Case
    {
        // The expected preset and gain depend on the voice as well as the machine: machine index 3
        // gives preset 5 for voice 7 but 6 for voice 5, and machine index 0 gives two presets with
        // different gains.
        int machine, voice, preset;
        float gain;
    };

    static constexpr Case cases[] = { { 0, 0, 1, 0.88f }, { 0, 1, 2, 1.15f }, { 1, 0, 3, 1.0f }, { 2, 3, 4, 1.0f },
                                      { 3, 7, 5, 1.0f },  { 3, 5, 6, 1.0f },  { 4, 2, 7, 1.0f }, { 5, 8, 8, 1.0f },
                                      { 6, 0, 0, 1.0f },  { 7, 3, 0, 1.0f },  { 8, 2, 0, 1.0f }, { 9, 1, 0, 1.0f } };

    for (const auto& c : cases)
    {
        // A new core per case, so the preset comes from this one beginBlock and not from an
        // earlier colour that was kept.
        SpeechMachine core;
        core.prepare (44100.0);
        core.beginBlock (c.machine, c.voice, nullptr);
        EXPECT_EQ (core.deviceColour().preset(), c.preset) << c.machine << "/" << c.voice;
        EXPECT_FLOAT_EQ (core.colourGain(), c.gain) << c.machine << "/" << c.voice;
    }

    // The colour of a sound: the M6 colour lifts 2450 Hz, cuts below 85 Hz and above 4.6 kHz.
    SpeechMachine core;
    core.prepare (48000.0);
    core.beginBlock (5, 0, nullptr);
    const auto& c = core.deviceColour();
    // The sections run in series, so their gains multiply, and a disabled section counts as 1. The
    // magnitudes are already squared, hence the factor 10 rather than 20: two sections at 0.5 each
    // give 0.25, which is -6 dB.
    const auto gainDb = [&] (float f)
    {
        double m = 1.0;
        for (int i = 0; i < DeviceColour::numSections; ++i)
            if (c.isEnabled (i))
                m *= biquadMagnitudeSquared (c.section (i).coefficients, f, 48000.0);
        return 10.0 * std::log10 (m);
    };
    // Read from the coefficients in use rather than measured on audio, so there is no settling to
    // wait for. The accepted lift runs from 1.8 to 3.0 dB.
    EXPECT_NEAR (gainDb (2450.0f), 2.4, 0.6);
    EXPECT_LT (gainDb (40.0f), -10.0);
    EXPECT_LT (gainDb (12000.0f), -15.0);
}

//==============================================================================

TEST (SpeechMachineFrication, FiltersResetOneHundredTwentyEightSamplesAfterFricationEnds)
{
    SpeechMachineDriver d;
    d.prepare (48000.0);
    d.setVoice (5, 0);
    d.setFrame (speechFrames::S);
    d.startNote();
    d.render (2000);

    // Cut frication sharply: feed inputs with frication 0 from here on.
    auto in = d.lastInput();
    // Edits a copy of the last input and feeds the core directly from here on, because the driver
    // would build the next inputs from the frame and bring the frication back.
    in.frication = 0.0f;
    const auto& bank = d.core.fricationBank();
    // The countdown is meaningful only if the bank is still running when the frication stops.
    ASSERT_FALSE (bank.isQuiet());

    // The hold begins at 128 and loses one per sample without frication, so 127 samples leave
    // exactly 1. The next sample takes it to 0 and puts the bank to rest; checking on both sides
    // of that step catches an error of one.
    for (int i = 0; i < 127; ++i)
    {
        // Noise arrives through the input, so each sample needs a new value. The driver does this
        // by itself; with direct calls the test must.
        in.noise = d.core.nextNoise();
        d.core.processSample (in);
    }

    EXPECT_EQ (bank.hold(), 1);
    EXPECT_FALSE (bank.isQuiet());

    in.noise = d.core.nextNoise();
    d.core.processSample (in);
    EXPECT_EQ (bank.hold(), 0);
    EXPECT_TRUE (bank.isQuiet());

    // Frication back: the filters start from rest and the hold is full again.
    in.frication = 0.5f;
    in.noise = d.core.nextNoise();
    d.core.processSample (in);
    // A single sample with frication is enough to refill the whole hold, so short gaps do not add
    // up to a reset.
    EXPECT_EQ (bank.hold(), FricationBank::holdSamples);
}

TEST (SpeechMachineFrication, LazyRetuningMatchesImmediateRetuning)
{
    // The bank retunes its filters only when they next run; a reference
    // retuned at every plan must give the same samples, bit for bit.
    const double sr = 44100.0;
    FricationBank bank;
    bank.prepare (sr);
    TptBandPass reference[FricationBank::numBands];
    for (auto& r : reference)
        r.prepare (sr);
    // Running low-pass of the noise. Subtracting it from the noise leaves the high part, which is
    // added to the bands at a small weight.
    float referenceBurst = 0.0f;
    int referenceHold = 0;

    const float gains[5] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    const float a1600 = onePoleCoefficient (1600.0, sr);
    SpeechNoise noise (2);
    int compared = 0;

    for (int block = 0; block < 600; ++block)
    {
        // The settings move with each block, so a bank that sleeps through 50 blocks wakes up with
        // a tuning far from the one it last ran with. That is where late retuning could differ.
        bank.plan (900.0f + 3.0f * block, 2400.0f + 2.0f * block, 1.0f, 0.9f + 0.0005f * block, sr);
        for (int i = 0; i < FricationBank::numBands; ++i)
            reference[i].set (bank.cutoff (i), bank.resonance (i));

        for (int k = 0; k < 4; ++k)
        {
            const float n = noise.next();
            // Frication switches every 50 blocks, which is 200 samples. That is longer than the
            // 128-sample hold, so each quiet stretch after a sounding one runs the hold out and
            // resets the filters before the noise returns.
            const float fr = (block / 50) % 2 == 0 ? 0.0f : 0.7f;
            const float got = bank.process (n, fr, gains, 0.3f, a1600, 1.0f);

            float want = 0.0f;
            if (fr > 0.0001f)
            {
                // Refilled on each sounding sample, so the countdown always starts from the last
                // one.
                referenceHold = FricationBank::holdSamples;
                for (int i = 0; i < FricationBank::numBands; ++i)
                    want += reference[i].process (n) / bank.resonance (i) * gains[i];
                // The low-pass is updated before it is subtracted. Swapping these two steps would
                // change the samples and break the exact match.
                referenceBurst += (n - referenceBurst) * a1600;
                want = (want + (n - referenceBurst) * 0.3f * 0.09f) * fr;
                ++compared;
            }
            else if (referenceHold > 0)
            {
                // During the hold the filters go on running with zero input and their output is
                // dropped, so want stays 0 while their state keeps decaying. If the noise came
                // back within the hold it would meet that decayed state and not one from rest.
                for (auto& r : reference)
                    r.process (0.0f);
                if (--referenceHold == 0)
                {
                    // The burst low-pass is reset together with the bands, so the next noise
                    // starts the whole path from rest.
                    for (auto& r : reference)
                        r.reset();
                    referenceBurst = 0.0f;
                }
            }

            ASSERT_EQ (got, want) << block;
        }
    }

    // Six of the twelve stretches sound, which makes 6 x 200 = 1200 compared samples. The bound
    // guards against a loop that compares zeros alone.
    EXPECT_GT (compared, 1000);
}

TEST (SpeechMachineParallel, SideBySideBandsMatchSeparateFilters)
{
    // The parallel tract steps its three band-pass filters as vector lanes;
    // three separate filters tuned to the same cutoffs and resonances must
    // give the same band outputs bit for bit, through retuning and a new rate.
    for (const double sr : { 44100.0, 22050.0 })
    {
        ParallelTract tract;
        tract.prepare (sr);
        TptBandPass reference[ParallelTract::numBands];
        for (auto& r : reference)
            r.prepare (sr);

        SpeechNoise noise (5);

        for (int block = 0; block < 500; ++block)
        {
            const float f = static_cast<float> (block);
            // The first argument alternates between 1 and 1.25, so the design jumps on every block
            // on top of the slow drift of the formants and bandwidths.
            tract.design (block % 2 == 0 ? 1.0f : 1.25f, { 300.0f + 4.0f * f, 900.0f + 5.0f * f, 2400.0f + 3.0f * f },
                          { 60.0f + 0.1f * f, 90.0f, 40.0f + 0.3f * f }, sr);
            // Reads back the values the tract settled on, so any limiting it applies reaches both
            // sides alike.
            for (int i = 0; i < ParallelTract::numBands; ++i)
                reference[i].set (tract.cutoff (i), tract.resonance (i));

            for (int k = 0; k < 4; ++k)
            {
                // In every third group of 40 blocks the input is zero for 160 samples, so the
                // ringing of the filters is compared as well as their response to noise.
                const float x = (block / 40) % 3 == 2 ? 0.0f : noise.next();
                // Sized for the full vector that bandPass fills; just the first numBands values
                // are compared.
                float y[ParallelTract::lanes];
                tract.bandPass (x, y);

                for (int i = 0; i < ParallelTract::numBands; ++i)
                    ASSERT_EQ (y[i], reference[i].process (x)) << "band " << i << ", block " << block << " at " << sr;
            }
        }
    }
}

// The cascade runs a span as a skewed pipeline of its resonators: every
// length up to its longest, through new designs, silence, a huge input and a
// NaN, it must give process's samples and leave process's state, bit for bit.
TEST (SpeechMachineCascade, SpanGivesTheSamplesAndStateOfProcess)
{
    const double sr = 48000.0;
    CascadeTract single, span;
    SpeechNoise noise (3);

    // Gives both tracts the same coefficients without touching their histories, so a new design
    // lands on ringing filters. A shift of 63 moves the first resonator from 250 to 439 Hz and its
    // bandwidth from 60 to 91.5 Hz.
    const auto design = [&] (float shift)
    {
        for (auto* tract : { &single, &span })
        {
            tract->designAntiResonator (270.0f + shift, 100.0f, sr);
            const float formants[CascadeTract::numResonators] = { 250.0f, 700.0f, 1220.0f, 2600.0f, 3300.0f, 3750.0f };

            for (int i = 0; i < CascadeTract::numResonators; ++i)
                tract->designResonator (i, formants[i] + 3.0f * shift, 60.0f + 0.5f * shift + 10.0f * i, sr);
        }
    };

    // Equal bits, or NaN in both: a NaN's payload may come from either operand.
    const auto same = [] (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
    };

    // Equal samples alone would not be enough, because a difference in the history might not reach
    // the output until a later span. Comparing the state after each span ties the fault to the
    // span that caused it.
    const auto sameState = [&]
    {
        const auto a = single.state(), b = span.state();
        bool equal = a.newest == b.newest && same (a.emphasis, b.emphasis);

        for (int slot = 0; slot < 2; ++slot)
            for (int lane = 0; lane < 8; ++lane)
                equal = equal && same (a.history[slot][lane], b.history[slot][lane]);

        return equal;
    };

    design (0.0f);
    // Differences are counted and checked once at the end, so one early mismatch does not stop the
    // run before the special rounds.
    int differing = 0;
    constexpr float gain = 0.16f, emphasis = 0.14f;

    // Both tracts keep their state from one span to the next, so the changing lengths also put the
    // span borders at many different places in the signal.
    for (int round = 0; round < 6; ++round)
        for (int length = 1; length <= CascadeTract::maxSpan; ++length)
        {
            SCOPED_TRACE (std::to_string (round) + " " + std::to_string (length));

            if (length % 9 == 0)
                design (7.0f * static_cast<float> (length + round));

            float x[CascadeTract::maxSpan], got[CascadeTract::maxSpan];

            // Round 2 is silence throughout, so the resonators ring out over many spans.
            for (int j = 0; j < length; ++j)
                x[j] = round == 2 ? 0.0f : noise.next();

            if (round == 3 && length == 40)
                x[17] = 3.0e30f;

            // The NaN is the last sample of the span, so it enters when the pipeline is about to
            // run empty. It must reach the same samples and states as in the single-sample path.
            if (round == 4 && length == 50)
                x[length - 1] = std::numeric_limits<float>::quiet_NaN();

            if (round == 4 && length == 51)
            {
                // The NaN runs on: start both over.
                single.reset();
                span.reset();
            }

            // The span applies the gain itself, while process below is given the input already
            // multiplied. Both must round that product alike for the bits to agree.
            span.processSpan (x, gain, got, length, emphasis);

            for (int j = 0; j < length; ++j)
                differing += same (got[j], single.process (x[j] * gain, true, emphasis)) ? 0 : 1;

            EXPECT_TRUE (sameState());
        }

    EXPECT_EQ (differing, 0);
}

//==============================================================================

TEST (SpeechMachineHarmony, AmountAtThresholdFreezesCopiesAndRaisingItResumes)
{
    SpeechMachineDriver d;
    d.prepare (48000.0);
    d.setVoice (5, 0);
    d.setFrame (speechFrames::AA);
    d.harmonizeMode = 5;
    d.harmonizeAmount = 1.0f;
    d.startNote();
    d.render (1003);

    // A reference, so the values below follow the running source; the two phases are copied out as
    // the point to compare with later.
    const auto& g = d.core.glottalSource();
    const double harmony = g.harmonyPhase;
    const double detune = g.detunePhase;
    ASSERT_GT (harmony, 0.0);

    // 0.001 is the threshold itself and still counts as off. Both copies must stand still for the
    // whole 777 samples, which is why their phases are compared exactly.
    d.harmonizeAmount = 0.001f;
    d.render (777);
    EXPECT_EQ (g.harmonyPhase, harmony);
    EXPECT_EQ (g.detunePhase, detune);
    // Clearing the previous pulse values keeps the excitation after a pause from being formed
    // against an old value.
    EXPECT_EQ (g.previousHarmony, 0.0f);
    EXPECT_EQ (g.previousDetune, 0.0f);

    // Resumes from where it stood, one increment further per sample.
    d.harmonizeAmount = 0.5f;
    // Exactly one sample, so each phase may move by one step of its own. The two copies are
    // detuned by 0.85 percent, one up and one down, hence the factors 1.0085 and 0.9915.
    d.render (1);
    const double inc = d.lastInput().increment;
    EXPECT_NEAR (g.harmonyPhase, fractionalPart (harmony + 1.0085 * inc), 1e-12);
    EXPECT_NEAR (g.detunePhase, fractionalPart (detune + 0.9915 * inc), 1e-12);
}

TEST (SpeechMachineHarmony, HarmonyCopySoundsAtItsInterval)
{
    // The copy's fundamental shows up where the main voice has no harmonic.
    struct Case
    {
        int mode;
        double ratio;
    };

    // The ratios are equal-tempered steps: seven semitones up (2^(7/12) = 1.4983), an octave down,
    // four semitones up and three up. Against 200 Hz they give about 299.7, 100, 252 and 237.8 Hz,
    // none of which is a multiple of 200.
    static constexpr Case cases[] = { { 0, 1.498307077 }, { 1, 0.5 }, { 2, 1.25992105 }, { 3, 1.189207115 } };

    for (const auto& c : cases)
    {
        SpeechMachineDriver d;
        d.prepare (48000.0);
        d.setVoice (5, 0);
        d.setFrame (speechFrames::AA);
        d.f0 = 200.0f;
        d.harmonizeMode = c.mode;
        d.harmonizeAmount = 1.0f;
        d.startNote();
        const auto with = d.render (48000);

        // The same driver plays again with the harmony off. The comparison is of energy at one
        // frequency after 0.1 s of settling, so it does not matter that the noise has moved on.
        d.harmonizeAmount = 0.0f;
        d.startNote();
        const auto without = d.render (48000);

        const double f = 200.0 * c.ratio;
        EXPECT_GT (goertzel (with, f, 48000.0, 4800), 3.0 * goertzel (without, f, 48000.0, 4800)) << c.mode;
    }
}

//==============================================================================

TEST (SpeechMachineSource, ExcitationDivisorHasAFloorAtLowIncrements)
{
    // Above the floor the excitation peak does not depend on pitch; below
    // it (f0 under 0.0004 x 44100 = 17.64 Hz) it shrinks with the increment.
    const auto peakExcitation = [] (double f0, double sr)
    {
        // Drives the source by itself, without filters or gains, so the peak depends on the pulse
        // and the divisor alone. Two and a half periods are enough to pass the steepest part of
        // the pulse twice.
        GlottalSource g;
        g.resetForNote();
        GlottalInput in;
        in.increment = f0 / sr;
        in.machine = 5;
        float peak = 0.0f;
        for (int i = 0; i < static_cast<int> (2.5 * sr / f0); ++i)
        {
            g.beginSample (in.increment);
            g.process (in);
            peak = std::max (peak, std::abs (g.lastExcitation));
        }
        return peak;
    };

    EXPECT_NEAR (peakExcitation (20.0, 44100.0) / peakExcitation (60.0, 44100.0), 1.0, 0.02);
    // 17.64 Hz gives an increment of exactly 0.0004, the floor. At 8.82 Hz the pulse changes half
    // as much per sample but is still divided by 0.0004, so the peak is halved.
    EXPECT_NEAR (peakExcitation (8.82, 44100.0) / peakExcitation (17.64, 44100.0), 0.5, 0.02);

    // The sub-octave copy of a 30 Hz note runs at 15 Hz, below the floor:
    // its share of the excitation drops to 15 / 17.64 of the full level.
    const auto subOctavePeak = [] (double f0)
    {
        // The two sources differ in the harmony amount alone, so subtracting their excitations
        // leaves the share of the copy. Both take the same input struct, and the amount must be
        // set again before each process call.
        GlottalSource with, without;
        with.resetForNote();
        without.resetForNote();
        GlottalInput in;
        in.increment = f0 / 44100.0;
        in.machine = 5;
        in.harmonyMode = 1;
        float peak = 0.0f;
        // Three periods of the main voice are one and a half of the copy, which runs an octave
        // lower, so its whole pulse is passed.
        for (int i = 0; i < static_cast<int> (3.0 * 44100.0 / f0); ++i)
        {
            in.harmonyAmount = 1.0f;
            with.beginSample (in.increment);
            with.process (in);
            in.harmonyAmount = 0.0f;
            without.beginSample (in.increment);
            without.process (in);
            peak = std::max (peak, std::abs (with.lastExcitation - without.lastExcitation));
        }
        return peak;
    };
    // For the 80 Hz note the copy runs at 40 Hz, above the floor, and serves as the full level.
    // The expected ratio is 15 / 17.64, about 0.85.
    EXPECT_NEAR (subOctavePeak (30.0) / subOctavePeak (80.0), 15.0 / 17.64, 0.02);
}

TEST (SpeechMachineSource, FastSineAndTanhStayWithinAMillionth)
{
    double sinError = 0.0, tanhError = 0.0;

    // Six cycles in steps of a hundred-thousandth, negative ones included, so the folding into one
    // cycle is tested and not just the curve inside it.
    for (double c = -3.0; c <= 3.0; c += 1.0e-5)
        sinError = std::max (sinError, std::abs (speech::sinCycle (c) - std::sin (2.0 * speech::pi * c)));

    for (double x = -20.0; x <= 20.0; x += 1.0e-5)
    {
        const auto f = static_cast<float> (x);
        const float t = speech::tanhApprox (f);
        // The exact bound matters: a result even slightly above 1 would break code that relies on
        // tanh to limit. The next check asks for perfect odd symmetry, so the curve adds no offset
        // of its own.
        ASSERT_LE (std::abs (t), 1.0f);
        ASSERT_EQ (t, -speech::tanhApprox (-f));
        // Compared with the tanh of the value after it was narrowed to float, so the narrowing
        // does not count as an error of the approximation.
        tanhError = std::max (tanhError, std::abs (t - std::tanh (static_cast<double> (f))));
    }

    EXPECT_LT (sinError, 1.0e-6);
    EXPECT_LT (tanhError, 1.0e-6);
    EXPECT_TRUE (std::isnan (speech::tanhApprox (std::numeric_limits<float>::quiet_NaN())));
}

TEST (SpeechMachineSource, BlockTanhGivesTheScalarValuesBitForBit)
{
    // The vector loop must not round, clamp or pass NaN differently from the scalar helper.
    std::vector<float> in;
    for (float x = -30.0f; x <= 30.0f; x += 0.0137f)
        in.push_back (x);
    // Values where a vector loop is most likely to differ from the scalar one: signed zeros, tiny
    // and huge inputs, both infinities and NaN.
    for (float x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 9.0f, -9.0f, 1.0e30f, -1.0e30f,
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN() })
        in.push_back (x);

    // The factors cover no scaling, a slight one and a negative one, which swaps the sign of the
    // zeros and the infinities.
    for (float gain : { 1.0f, 0.986f, -2.5f })
    {
        std::vector<float> out (in.size());
        speech::tanhBlock (in.data(), out.data(), static_cast<int> (in.size()), gain);

        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expected = speech::tanhApprox (gain * in[i]);
            // Compares bytes because == would call 0.0 and -0.0 equal and would reject two
            // identical NaNs.
            ASSERT_EQ (std::memcmp (&out[i], &expected, sizeof (float)), 0) << in[i] << " x " << gain;
        }
    }
}

TEST (SpeechMachineSource, VectorSinesGiveTheScalarValuesBitForBit)
{
    // Every value of the quick range, the halves and quarters where the folding switches, and NaN.
    std::vector<double> in;
    // The step is an odd fraction, so the points do not fall on round values; the switching points
    // are therefore added by hand below.
    for (double c = -0.5; c < 1.5; c += 0.000731)
        in.push_back (c);
    for (double c : { -0.5, -0.25, -0.0, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.4999999999, std::nextafter (0.5, 0.0),
                      std::numeric_limits<double>::quiet_NaN() })
        in.push_back (c);
    // Pads the list to whole groups of eight, since the loop reads eight values at a time and
    // would otherwise run past the end.
    while (in.size() % 8 != 0)
        in.push_back (0.123);

    for (size_t start = 0; start < in.size(); start += 8)
    {
        double eight[8];
        float out8[8], out4[4];
        std::copy (in.begin() + static_cast<long> (start), in.begin() + static_cast<long> (start + 8), eight);
        speech::sinCyclesQuick<8> (eight, out8);
        // The four-wide form reads the first half of the same group, so half of the values go
        // through both widths and the rest through the wide one alone.
        speech::sinCyclesQuick<4> (eight, out4);

        for (int i = 0; i < 8; ++i)
        {
            const float expected = speech::sinCycle (eight[i]);
            ASSERT_EQ (std::memcmp (&out8[i], &expected, sizeof (float)), 0) << eight[i];
            if (i < 4)
                ASSERT_EQ (std::memcmp (&out4[i], &expected, sizeof (float)), 0) << eight[i];
        }
    }
}

TEST (SpeechMachineSource, QuickScalarSineGivesTheGeneralValuesBitForBit)
{
    // The quick range, the halves and quarters where the folding switches, its ends, and NaN.
    std::vector<double> in;
    // A step ten times finer than in the vector test, about 27000 points over the two cycles the
    // quick form accepts.
    for (double c = -0.5; c < 1.5; c += 0.0000731)
        in.push_back (c);
    for (double c : { -0.5, -0.25, -0.0, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.4999999999, std::nextafter (0.5, 0.0),
                      std::nextafter (1.5, 0.0), std::numeric_limits<double>::quiet_NaN() })
        in.push_back (c);

    for (const double c : in)
    {
        const float quick = speech::sinCycleQuick (c), general = speech::sinCycle (c);
        // Bits are compared so that the sign of zero and the NaN have to agree too.
        ASSERT_EQ (std::memcmp (&quick, &general, sizeof (float)), 0) << c;
    }
}

TEST (SpeechMachineSource, FloatFoldSineStaysWithinItsBoundOfTheLibrarySine)
{
    // The quick range densely, the folding points, and cycle counts far out
    // (the fold takes any whole number of cycles away).
    std::vector<float> in;
    // About 270000 points, dense enough to find the largest error of the curve between the folding
    // points.
    for (double c = -0.5; c < 1.5; c += 0.00000731)
        in.push_back (static_cast<float> (c));
    for (double c = -5000.0; c < 5000.0; c += 0.0731)
        in.push_back (static_cast<float> (c));
    for (float c : { -0.5f, -0.25f, -0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, std::nextafter (0.5f, 0.0f),
                     std::nextafter (0.25f, 0.0f), 1.0e-30f, -1.0e-30f })
        in.push_back (c);

    double worst = 0.0;
    // The reference sine takes the same narrowed float, so the coarse spacing of floats near 5000
    // (about 0.0005) is not counted against the function.
    for (const float c : in)
        worst = std::max (worst, std::abs (static_cast<double> (speech::sinCycleFloat (c)) - std::sin (speech::twoPi * c)));

    EXPECT_LT (worst, 2.0e-7);
    EXPECT_TRUE (std::isnan (speech::sinCycleFloat (std::numeric_limits<float>::quiet_NaN())));

    // The block form, which the compiler turns into vector code, gives the scalar values bit for bit.
    while (in.size() % 8 != 0)
        in.push_back (0.123f);

    for (size_t start = 0; start < in.size(); start += 8)
    {
        float out8[8], out4[4];
        speech::sinCyclesFloat<8> (in.data() + start, out8);
        speech::sinCyclesFloat<4> (in.data() + start, out4);

        for (int i = 0; i < 8; ++i)
        {
            const float expected = speech::sinCycleFloat (in[start + static_cast<size_t> (i)]);
            ASSERT_EQ (std::memcmp (&out8[i], &expected, sizeof (float)), 0) << in[start + static_cast<size_t> (i)];
            if (i < 4)
                ASSERT_EQ (std::memcmp (&out4[i], &expected, sizeof (float)), 0);
        }
    }
}

TEST (SpeechMachineSource, CycleFractionIsTheExactDistanceToTheNearestWholeCycle)
{
    // Halves round to even, as std::nearbyint does in the default rounding mode.
    for (double c : { 0.0, 0.3, -0.3, 0.5, 1.5, 2.5, -0.5, -1.5, 0.9999999999, 123.456, -98.75, 1.0e6 + 0.25,
                      3.0e9 + 0.1, 1.0e12 + 0.375, std::nextafter (0.5, 0.0), std::nextafter (0.5, 1.0) })
    {
        // Worked out by hand: 1.5 rounds to 2 and gives -0.5, 2.5 also rounds to 2 and gives 0.5,
        // and -98.75 rounds to -99 and gives 0.25. The values of 3.0e9 and above do not fit a
        // signed 32-bit integer, so a conversion through one would fail here.
        const double expected = c - std::nearbyint (c);
        EXPECT_EQ (speech::cycleFraction (c), expected) << c;
        EXPECT_LE (std::abs (speech::cycleFraction (c)), 0.5) << c;
    }

    EXPECT_TRUE (std::isnan (speech::cycleFraction (std::numeric_limits<double>::quiet_NaN())));
}

TEST (SpeechMachineSource, FormantGrainMatchesThePlainFormula)
{
    // Three formant sines of the time since the period started under a
    // raised-cosine window, worked out in double with the library sine;
    // formant cycle counts of hundreds of cycles (low f0, high formants)
    // included. The float sines stay within a millionth.
    const auto reference = [] (double phase, float f0, float f1, float f2, float f3)
    {
        // Turns the phase into seconds since the period began, with the pitch held at 20 Hz or
        // more. The last case, at 5 Hz, tests that floor. At 21 Hz a formant of 5600 Hz runs
        // through about 267 cycles in one period, where small phase errors would show.
        const double t = phase / std::max (static_cast<double> (f0), 20.0);
        const auto s = [t] (float f) { return std::sin (speech::twoPi * f * t); };
        // The window is zero at both ends of the period and 1 in the middle, so the grain joins
        // the next one without a step. The three weights add up to 0.65, which bounds its size.
        return (0.34 * s (f1) + 0.2 * s (f2) + 0.11 * s (f3)) * 0.5 * (1.0 - std::cos (speech::twoPi * phase));
    };

    struct Case { float f0, f1, f2, f3; };
    const Case cases[] = { { 110.0f, 700.0f, 1220.0f, 2600.0f }, { 21.0f, 3900.0f, 4800.0f, 5600.0f },
                           { 880.0f, 300.0f, 2300.0f, 3000.0f }, { 5.0f, 900.0f, 1500.0f, 2500.0f } };
    double worst = 0.0;

    for (const auto& c : cases)
        for (double phase = 0.0; phase < 1.0; phase += 0.000137)
            worst = std::max (worst, std::abs (formantGrain (phase, c.f0, c.f1, c.f2, c.f3) - reference (phase, c.f0, c.f1, c.f2, c.f3)));

    EXPECT_LT (worst, 1.0e-6);

    // Non-finite formants silence the grain rather than poison the voice.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // One bad formant silences the whole grain and not just its own sine. The second check
        // puts the bad value, with its sign turned, in the last place.
        EXPECT_EQ (formantGrain (0.3, 110.0f, bad, 1200.0f, 2600.0f), 0.0f);
        EXPECT_EQ (formantGrain (0.3, 110.0f, 700.0f, 1200.0f, -bad), 0.0f);
    }
}

TEST (SpeechMachineSource, PulseExcitationMatchesAPerSampleReference)
{
    // The glottal pulse, its difference over the floored increment and the
    // harmony mix worked out sample by sample the plain way, on a held note
    // and on a glide whose increment moves every sample, with and without the
    // unison copies.
    const auto pulse = [] (double phase)
    {
        // The quotients as the voice sends them, in single precision.
        constexpr double o = 0.4f, k = 0.14f;
        // Rises as a raised cosine over the open part and falls along a quarter cosine over the
        // closing part, then rests at zero. At phase 0.2 the value is 0.5, at 0.4 it reaches 1, at
        // 0.47 it is back to 0.71, and from 0.54 on it is 0.
        if (phase < o)
            return 0.5f * (1.0f - speech::cosCycle (phase * (0.5 / o)));
        return phase < o + k ? speech::cosCycle ((phase - o) * (0.25 / k)) : 0.0f;
    };

    struct Case { const char* name; double startHz, endHz; float harmony; };
    // The last case glides down to 12 Hz, an increment of 0.00025. Below 19.2 Hz the increment is
    // under the floor of 0.0004, so that case also tests the divisor on a moving pitch.
    for (const Case c : { Case { "held", 220.0, 220.0, 0.0f }, Case { "glide", 90.0, 610.0, 0.0f },
                          Case { "held unison", 220.0, 220.0, 0.8f }, Case { "glide unison", 610.0, 12.0, 0.8f } })
    {
        GlottalSource g;
        g.resetForNote();
        GlottalInput in;
        in.machine = 5;
        in.openQuotient = 0.4f;
        in.closingQuotient = 0.14f;
        in.harmonyAmount = c.harmony;
        in.harmonyMode = speech::unisonMode;

        double phases[3] = {};
        float previous[3] = {};
        // Main voice, harmony copy and detuned copy, in the order in which phases, previous values
        // and excitations are stored.
        const double ratios[3] = { 1.0, speech::harmonyRatio (speech::unisonMode), speech::detuneRatio };
        constexpr int n = 24000;
        float worst = 0.0f, peak = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const double hz = c.startHz + (c.endHz - c.startHz) * i / n;
            in.increment = hz / 48000.0;
            g.beginSample (in.increment);
            g.process (in);

            float e[3];
            for (int o = 0; o < (c.harmony > 0.0f ? 3 : 1); ++o)
            {
                // The cap of 0.45 applies to the step itself, while the floor of 0.0004 in the
                // line after next applies to the divisor alone. A very low note therefore gets
                // quieter but keeps its pitch.
                const double inc = std::min (ratios[o] * in.increment, 0.45);
                const float p = pulse (phases[o]);
                // The pulse is read at the phase before the step and compared with the value from
                // the sample before; then the phase moves on. Advancing first would put the
                // reference one sample ahead.
                e[o] = static_cast<float> ((p - previous[o]) / std::max (inc, 0.0004) * 0.11);
                previous[o] = p;
                phases[o] = fractionalPart (phases[o] + inc);
            }

            // Without harmony just the first entry of e has been filled, so the others must not be
            // read. At an amount of 0.8 each copy enters with a weight of 0.288.
            const float expected = c.harmony > 0.0f ? e[0] + 0.36f * c.harmony * (e[1] + e[2]) : e[0];
            worst = std::max (worst, std::abs (g.lastExcitation - expected));
            peak = std::max (peak, std::abs (expected));
        }

        EXPECT_GT (peak, 0.3f) << c.name;
        // The bound scales with the peak because the excitation is a quotient by a small
        // increment, so its rounding error grows with its size.
        EXPECT_LT (worst, 1.0e-6f * peak) << c.name;
    }
}

TEST (SpeechMachineSource, MachinesThatOnlyReadThePhasesKeepThemInStep)
{
    // M3 and M10 read the phases, wraps and copy flags but never the pulse:
    // those run exactly as for a pulse machine. Back on a pulse machine the
    // pulse picks up where the phases stand, without a click.
    for (const int machine : { 2, 9 })
    {
        // Two sources on the same pitch and harmony: one runs as M3 or M10, the other as the pulse
        // machine M6. Their phases must agree exactly at each sample.
        GlottalSource phasesOnly, pulsed;
        phasesOnly.resetForNote();
        pulsed.resetForNote();
        GlottalInput in;
        in.harmonyMode = speech::unisonMode;

        for (int i = 0; i < 20000; ++i)
        {
            in.increment = (180.0 + 0.01 * i) / 48000.0;
            // The harmony switches on and off every 3000 samples, so starting and freezing the
            // copies is compared too. The last stretch has it on, so the handover below happens
            // with both copies running.
            in.harmonyAmount = (i / 3000) % 2 == 0 ? 0.7f : 0.0f;
            in.machine = machine;
            phasesOnly.beginSample (in.increment);
            phasesOnly.process (in);
            in.machine = 5;
            pulsed.beginSample (in.increment);
            pulsed.process (in);

            ASSERT_EQ (phasesOnly.mainPhase, pulsed.mainPhase) << machine << " " << i;
            ASSERT_EQ (phasesOnly.harmonyPhase, pulsed.harmonyPhase) << machine << " " << i;
            ASSERT_EQ (phasesOnly.detunePhase, pulsed.detunePhase) << machine << " " << i;
            ASSERT_EQ (phasesOnly.mainWrapped, pulsed.mainWrapped);
            ASSERT_EQ (phasesOnly.harmonyWrapped, pulsed.harmonyWrapped);
            ASSERT_EQ (phasesOnly.detuneWrapped, pulsed.detuneWrapped);
            ASSERT_EQ (phasesOnly.harmonyActive, pulsed.harmonyActive);
            ASSERT_EQ (phasesOnly.detuneActive, pulsed.detuneActive);
            ASSERT_EQ (phasesOnly.flipFlop, pulsed.flipFlop);
        }

        // Mid-pulse: the first excitation is one step of the pulse, not the whole pulse at once.
        in.machine = 5;
        // The maximum already includes the current sample when it is checked at i = 0, so the
        // first excitation after the switch is held against the pulsed source's own first step. A
        // source that took its previous pulse value as zero in mid-pulse would exceed it.
        float largest = 0.0f;
        for (int i = 0; i < 500; ++i)
        {
            phasesOnly.beginSample (in.increment);
            const float first = phasesOnly.process (in);
            pulsed.beginSample (in.increment);
            pulsed.process (in);
            ASSERT_TRUE (std::isfinite (first));
            largest = std::max (largest, std::abs (pulsed.lastExcitation));
            if (i == 0)
                EXPECT_LE (std::abs (phasesOnly.lastExcitation), largest) << machine;
        }
        // After 500 samples, several periods at roughly 380 Hz, the two sources must have become
        // identical again.
        EXPECT_EQ (phasesOnly.lastExcitation, pulsed.lastExcitation) << machine;
    }
}

TEST (SpeechMachineSource, InlineRoundingMatchesTheLibraryBitForBit)
{
    std::vector<float> in;
    for (float x = -300.0f; x <= 300.0f; x += 0.0371f)
        in.push_back (x);
    // Exact halves must go away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The floats
    // nearest to one half are there because the short cut of adding 0.5 and cutting off fails on
    // them: 0.49999997 + 0.5 rounds up to 1 in float.
    for (float whole = -40.0f; whole <= 40.0f; whole += 1.0f)
        for (float offset : { -0.5f, 0.5f, std::nextafter (0.5f, 0.0f), -std::nextafter (0.5f, 0.0f) })
            in.push_back (whole + offset);
    // From 8388608 (2 to the 23rd) on, floats have no fractional part, so they must come back
    // unchanged. The values around 2147483648 and 1.0e30 test the edge and the outside of the
    // 32-bit integer range.
    for (float x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f,
                     8388608.0f, 16777217.0f, 1.0e30f, -1.0e30f, 2147483520.0f, -2147483648.0f,
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        in.push_back (x);

    for (float x : in)
    {
        const float expected = std::round (x);
        const float got = roundHalfAway (x);
        // The bits are compared because rounding a small negative number gives -0.0, and that sign
        // has to be kept.
        ASSERT_EQ (std::memcmp (&got, &expected, sizeof (float)), 0) << x;
    }

    EXPECT_TRUE (std::isnan (roundHalfAway (std::numeric_limits<float>::quiet_NaN())));
}

TEST (SpeechMachineSource, NoiseIsWhiteInRangeAndDiffersPerVoice)
{
    SpeechNoise a (0), b (1);
    double sum = 0.0, squares = 0.0, lag = 0.0;
    float previous = 0.0f;
    int same = 0;
    const int n = 200000;

    // Both generators advance in step, so the count of equal values compares the same position in
    // the two sequences.
    for (int i = 0; i < n; ++i)
    {
        const float x = a.next();
        ASSERT_GE (x, -1.0f);
        ASSERT_LT (x, 1.0f);
        sum += x;
        squares += x * x;
        lag += x * previous;
        previous = x;
        same += x == b.next() ? 1 : 0;
    }

    EXPECT_NEAR (sum / n, 0.0, 0.01);
    // Uniform values between -1 and 1 have a mean square of 1/3. A mean near zero shows that there
    // is no offset, and a small product of neighbours shows that successive samples are not
    // related.
    EXPECT_NEAR (squares / n, 1.0 / 3.0, 0.01);
    EXPECT_NEAR (lag / n, 0.0, 0.01);
    EXPECT_LT (same, 5);
}

TEST (SpeechMachineSource, NoiseValueIsTheStateTimesTwoToTheMinus31)
{
    // Every voice's noise reads its state as a signed integer scaled into
    // [-1, 1); the float conversion must keep exactly the bits of the exact
    // value rounded once, the largest states held just below 1.
    for (const int voice : { 0, 3, 17 })
    {
        SpeechNoise noise (voice);

        for (int i = 0; i < (1 << 21); ++i)
        {
            const float got = noise.next();
            // The state is read after next, so it is the one the value was made from. A double
            // holds any 32-bit integer exactly, and dividing by a power of two adds no error, so
            // the single rounding is the narrowing below.
            const auto exact = static_cast<double> (static_cast<std::int32_t> (noise.getState())) / 2147483648.0;
            float want = static_cast<float> (exact);
            // States within 64 of 2147483648 round up to 1.0 when narrowed. They are set to
            // 0.99999994, the largest float below 1, so the range stays open at the top.
            if (want >= 1.0f)
                want = 0.99999994f;
            ASSERT_EQ (std::memcmp (&got, &want, sizeof (float)), 0) << voice << " " << i;
        }
    }
}

//==============================================================================

TEST (SpeechMachineLifecycle, PrepareAndFreshNoteResetRules)
{
    SpeechMachine core (8);
    core.prepare (48000.0);

    // Initial phases are fractions of the voice index, wrapped into [0, 1).
    EXPECT_NEAR (core.tremorPhase(), 0.84, 1e-12);
    EXPECT_NEAR (core.ensembleChorus().lfoPhase (0), 0.36, 1e-12);
    EXPECT_NEAR (core.ensembleChorus().lfoPhase (1), 0.48, 1e-12);
    // No block has begun yet, so no colour has been chosen; -1 differs from each preset a machine
    // can select.
    EXPECT_EQ (core.deviceColour().preset(), -1);
    for (float a : core.waveguideTract().shape().areas)
        EXPECT_EQ (a, 1.0f);
    EXPECT_EQ (core.vocoderBank().resonance(), VocoderBank::defaultResonance);

    // Play the ensemble voice for a while, then start a fresh note.
    core.beginBlock (9, 1, nullptr);
    SpeechMachineInput in;
    in.f0 = 220.0f;
    in.increment = 220.0 / 48000.0;
    for (int i = 0; i < 5000; ++i)
    {
        in.noise = core.nextNoise();
        // Moves the tremor phase away from its starting value. Without this the later check that a
        // fresh note restores 0.84 would pass without any reset.
        core.nextTremor();
        core.processSample (in);
    }

    // Taken before the second machine plays, so the later comparison shows that neither a block on
    // another machine nor a fresh note touches the chorus.
    const double lfo = core.ensembleChorus().lfoPhase (0);

    // And a coloured machine, so the colour filters hold a state.
    core.beginBlock (5, 0, nullptr);
    for (int i = 0; i < 500; ++i)
    {
        in.noise = core.nextNoise();
        core.processSample (in);
    }
    const auto colourState = core.deviceColour().section (DeviceColour::peak).s1;
    // The state must be nonzero, or keeping it through the fresh note would prove nothing.
    ASSERT_NE (colourState, 0.0f);
    core.resetForNote();

    EXPECT_EQ (core.ensembleChorus().lfoPhase (0), lfo);
    EXPECT_EQ (core.deviceColour().section (DeviceColour::peak).s1, colourState);
    EXPECT_NEAR (core.tremorPhase(), 0.84, 1e-12);
    EXPECT_EQ (core.glottalSource().mainPhase, 0.0);
    EXPECT_EQ (core.glottalSource().chirpMain, 0.0);
    EXPECT_EQ (core.vocoderBank().resonance(), VocoderBank::defaultResonance);

    // The designs run on the first sample after a fresh note, then every fourth.
    std::vector<int> designed;
    // Thirteen samples, 0 to 12, are enough to see the first design and three full intervals after
    // it.
    for (int i = 0; i < 13; ++i)
    {
        in.noise = core.nextNoise();
        core.processSample (in);
        if (core.controlUpdated())
            designed.push_back (i);
    }
    EXPECT_EQ (designed, (std::vector<int> { 0, 4, 8, 12 }));
}

TEST (SpeechMachineLifecycle, BlockFlagsFollowTheMachineTable)
{
    struct Case
    {
        int machine, voice;
        bool coarse, talkbox, cascade;
        // The output rate divided by the machine's own rate: 6.0 stands for 8000 Hz and 4.8 for
        // 10000 Hz. Voices listed with 0.0 report no such ratio. Machine index 3 appears twice
        // because its first two voices differ in all of these values except talkbox.
        double ratioAt48k;
    };

    static constexpr Case cases[] = {
        { 0, 0, false, false, true, 6.0 },          { 1, 0, false, false, true, 4.8 },
        { 2, 0, false, false, false, 5.0 },         { 3, 0, true, false, false, 48000.0 / 22254.5 },
        { 3, 1, false, false, true, 0.0 },          { 4, 0, true, false, false, 48000.0 / 22200.0 },
        { 5, 0, false, false, true, 4.8 },          { 6, 0, false, false, true, 0.0 },
        { 7, 0, false, false, true, 0.0 },          { 8, 0, false, false, true, 0.0 },
        { 9, 0, false, true, false, 0.0 },          { 9, 2, false, false, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SpeechMachine core;
        core.prepare (48000.0);
        core.beginBlock (c.machine, c.voice, nullptr);
        const auto label = std::to_string (c.machine) + "/" + std::to_string (c.voice);
        EXPECT_EQ (core.isCoarse(), c.coarse) << label;
        EXPECT_EQ (core.isTalkbox(), c.talkbox) << label;
        EXPECT_EQ (core.isCascade(), c.cascade) << label;
        EXPECT_NEAR (core.nativeRatio(), c.ratioAt48k, 1e-9) << label;

        // The compensation is 1.8 divided by the machine's gain, kept between 0.2 and 1.55. A gain
        // of 2 gives 0.9 and a gain of 1 would give 1.8 and is cut to 1.55. The floor of 0.55
        // under the gain keeps the division away from zero.
        const float gain = machineTable[c.machine].machineGain;
        EXPECT_FLOAT_EQ (core.driveCompensation(), std::min (1.55f, std::max (0.2f, 1.8f / std::max (gain, 0.55f)))) << label;
    }
}

TEST (SpeechMachineLifecycle, EveryBlockRunsTheSourceOfItsOwnMachine)
{
    // One voice whose blocks change machine and chirp: each block's samples
    // take its own machine's source, whatever the block before it ran.
    static const TestChirp chirp;
    // One core is kept for the whole sequence on purpose, since the test is about what one block
    // leaves behind for the next.
    SpeechMachine core;
    core.prepare (48000.0);
    core.resetForNote();
    SpeechMachineInput in;
    in.f0 = 180.0f;
    in.increment = 180.0 / 48000.0;

    // What should be seen moving in a block: the chirp position, the pulse excitation alone, or
    // neither.
    enum class Source { chirp, pulse, phases };
    struct Block { int machine; bool withChirp; Source source; };

    for (const Block b : { Block { 0, true, Source::chirp }, Block { 0, false, Source::pulse }, Block { 9, false, Source::phases },
                           Block { 0, true, Source::chirp }, Block { 5, false, Source::pulse }, Block { 2, false, Source::phases },
                           Block { 1, false, Source::pulse }, Block { 0, true, Source::chirp } })
    {
        core.beginBlock (b.machine, 0, b.withChirp ? &chirp.values : nullptr);
        const auto label = std::to_string (b.machine) + (b.withChirp ? " with chirp" : "");
        bool chirpMoved = false, excited = false;

        for (int i = 0; i < 1000; ++i)
        {
            // Read before each sample, so movement is noticed even if the position later returns
            // to an earlier value.
            const double chirpBefore = core.glottalSource().chirpMain;
            in.noise = core.nextNoise();
            ASSERT_TRUE (std::isfinite (core.processSample (in))) << label;
            chirpMoved = chirpMoved || core.glottalSource().chirpMain != chirpBefore;
            excited = excited || core.glottalSource().lastExcitation != 0.0f;
        }

        EXPECT_EQ (chirpMoved, b.source == Source::chirp) << label;
        // A chirp block must also produce an excitation. A phases block must hold it at zero from
        // its first sample, even when the block before it was a pulse.
        EXPECT_EQ (excited, b.source != Source::phases) << label;
    }
}

//==============================================================================
// The held span against processSample.

TEST (SpeechMachineSpan, SpanGivesTheSamplesAndControlTicksOfProcessSample)
{
    // Every voice (so every machine, hq, the chirp table and every character),
    // harmony off and on, a vowel and a fricative, a non-finite level held
    // throughout; a pitch that moves every sample with one non-finite
    // increment; spans of assorted lengths, and a limit that ends some early.
    // The span side draws its noise as the voice does and, where a span ends
    // early, draws it again up to there.
    constexpr int total = 2400;
    constexpr int poisoned = 1500;
    // No length may exceed 64, the size of the noise buffers below. One round of the seven adds up
    // to 122 samples, which is not a multiple of four, so the spans start at changing places
    // within the control interval.
    constexpr int lengths[] = { 1, 7, 16, 64, 3, 29, 2 };
    const TestChirp chirp;

    struct Case
    {
        const SpeechFrame* frame;
        float harmony;
        bool infiniteLevel;
    };

    const Case cases[] = { { &speechFrames::AA, 0.0f, false }, { &speechFrames::AA, 0.8f, false },
                           { &speechFrames::Z, 0.8f, false }, { &speechFrames::AA, 0.0f, true } };

    for (const auto& mv : allMachineVoices())
    {
        for (const auto& c : cases)
        {
            const auto label = voiceLabel (mv) + " harmony " + std::to_string (c.harmony) + (c.infiniteLevel ? " inf" : "");

            // This driver just supplies a realistic input after 600 samples of the vowel or
            // fricative. The two cores under comparison are built separately below and do not
            // share its state.
            SpeechMachineDriver d (2);
            d.prepare (48000.0);
            d.setVoice (mv.machine, mv.voice);
            d.harmonizeAmount = c.harmony;
            d.harmonizeMode = mv.voice % 2 == 0 ? 5 : 2; // unison (two copies) or a third
            d.setFrame (*c.frame);
            d.startNote();
            d.render (600);
            SpeechMachineInput held = d.lastInput();

            if (c.infiniteLevel)
                held.level = std::numeric_limits<float>::infinity();

            std::vector<float> f0s (total);
            std::vector<double> increments (total);

            for (int k = 0; k < total; ++k)
            {
                // Three percent of vibrato, so the pitch differs from sample to sample inside a
                // span.
                f0s[k] = held.f0 * (1.0f + 0.03f * std::sin (0.004f * static_cast<float> (k)));
                increments[k] = k == poisoned ? std::numeric_limits<double>::quiet_NaN() : f0s[k] / 48000.0;
            }

            // Both cores carry the voice index 2, so they draw the same noise.
            SpeechMachine a (2), b (2);
            const speech::ChirpTable* table = mv.machine == 0 ? &chirp.values : nullptr;

            for (auto* m : { &a, &b })
            {
                m->prepare (48000.0);
                m->resetForNote();
                m->beginBlock (mv.machine, mv.voice, table);
            }

            const float gain = a.colourGain();
            std::vector<float> reference (total);
            std::vector<bool> ticks (total);

            // Core a makes the complete reference first, one sample at a time, and records on
            // which samples the filter designs ran.
            for (int k = 0; k < total; ++k)
            {
                SpeechMachineInput in = held;
                in.f0 = f0s[k];
                in.increment = increments[k];
                in.noise = a.nextNoise();
                reference[k] = a.processSample (in) * gain;
                ticks[k] = a.controlUpdated();
            }

            float peak = 0.0f;
            for (float x : reference)
                peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : peak;
            // Set below the peak on purpose, so that some spans run into it and end early.
            // Non-finite samples are left out of the peak, since they would make the limit
            // useless.
            const float limit = 0.6f * peak;

            std::vector<float> spanned (total);
            float noises[64];
            bool lowBits[64];
            int ended = 0;

            for (int k = 0, piece = 0; k < total; ++piece)
            {
                const int n = std::min (lengths[piece % 7], total - k);
                // Saved before the draw, because a span that ends early has taken more noise than
                // it used.
                const auto state = b.noiseState();
                const auto draw = [&] (int count)
                {
                    for (int j = 0; j < count; ++j)
                    {
                        noises[j] = b.nextNoise();
                        lowBits[j] = b.noiseLowBit();
                    }
                };

                draw (n);
                const SpeechMachineSpan span { noises, f0s.data() + k, increments.data() + k, lowBits };
                const int done = b.processSpan (held, span, gain, limit, spanned.data() + k, n);
                // At least one sample per call guarantees that the loop moves forward.
                ASSERT_GE (done, 1) << label;
                ASSERT_LE (done, n) << label;

                const auto firstTick = std::find (ticks.begin() + k, ticks.begin() + k + done, true) - ticks.begin();
                // The span reports its first design as an offset from its start, or -1 if it had
                // none. With designs on samples 4, 8 and 12, a span over samples 5 to 11 reports 3
                // and one over samples 5 to 7 reports -1.
                ASSERT_EQ (b.firstSpanControl(), firstTick == k + done ? -1 : static_cast<int> (firstTick - k)) << label << " at " << k;

                if (done < n)
                {
                    ++ended;
                    // The span ends with the first sample beyond the limit, and that sample is
                    // still delivered. The test is written as a negation so that a NaN also counts
                    // as beyond it.
                    ASSERT_FALSE (std::abs (spanned[k + done - 1]) <= limit) << label;
                    // Rewinds the generator and draws again just what was used. If 16 values were
                    // drawn and the span stopped after 5, the next span must begin with the sixth,
                    // as the reference did.
                    b.restoreNoiseState (state);
                    draw (done);
                }

                k += done;
            }

            ASSERT_TRUE (bitIdentical (spanned, reference)) << label;
            const float lastA = a.lastMachineSample(), lastB = b.lastMachineSample();
            EXPECT_EQ (std::memcmp (&lastA, &lastB, sizeof (float)), 0) << label;

            // Makes sure the early ending really happened for each sounding case; otherwise the
            // rewind above would go untested.
            if (peak > 0.0f)
                EXPECT_GT (ended, 0) << label;
        }
    }
}

TEST (SpeechMachineSpan, SpansThatChangeTheDesignOrDecayToSilenceMatchProcessSample)
{
    // Spans that change the formants mid control interval, so the first
    // control step inside a span designs, then a long silent tail in which
    // the control steps snap decayed states to zero: sample for sample
    // against processSample, and the tail really reaches the snap.
    constexpr int moving = 1200, total = 9000;
    constexpr int lengths[] = { 5, 64, 3, 17, 30, 1, 64, 11 };
    const TestChirp chirp;

    for (const auto& mv : allMachineVoices())
    {
        const auto label = voiceLabel (mv);
        SpeechMachineDriver d (3);
        d.prepare (48000.0);
        d.setVoice (mv.machine, mv.voice);
        d.setFrame (speechFrames::AA);
        d.startNote();
        d.render (600);

        SpeechMachineInput vowel = d.lastInput(), other = vowel, silent = vowel;
        other.f1 *= 1.25f;
        other.f2 *= 0.9f;
        other.nasalPole *= 1.1f;
        // Takes away each kind of excitation but leaves pitch and formants in place, so the
        // designs go on while the states run down.
        silent.voicing = silent.aspiration = silent.frication = silent.burst = 0.0f;
        silent.whisper = silent.breathiness = 0.0f;

        SpeechMachine a (3), b (3);
        for (auto* m : { &a, &b })
        {
            m->prepare (48000.0);
            m->resetForNote();
            // The first machine gets the chirp for its even voices and runs without it for its odd
            // ones, so both of its sources are covered.
            m->beginBlock (mv.machine, mv.voice, mv.machine == 0 && mv.voice % 2 == 0 ? &chirp.values : nullptr);
        }

        const float gain = a.colourGain();
        std::vector<float> reference, spanned (total);
        float noises[64], f0s[64];
        double increments[64];
        bool lowBits[64];

        for (int k = 0, piece = 0; k < total; ++piece)
        {
            const int n = std::min (lengths[piece % 8], total - k);
            // The choice is made once per span from its first sample. A span that starts at 1175
            // and ends at 1239 therefore stays a vowel throughout, and the silence begins with the
            // span after it.
            const SpeechMachineInput& held = k >= moving ? silent : (piece % 2 == 0 ? vowel : other);

            for (int j = 0; j < n; ++j)
            {
                f0s[j] = held.f0 * (1.0f + 0.02f * std::sin (0.01f * static_cast<float> (k + j)));
                increments[j] = f0s[j] / 48000.0;
                // The two cores have their own generators with the same seed, so drawing from both
                // in one loop keeps them in step.
                noises[j] = b.nextNoise();
                lowBits[j] = b.noiseLowBit();

                SpeechMachineInput in = held;
                in.f0 = f0s[j];
                in.increment = increments[j];
                in.noise = a.nextNoise();
                reference.push_back (a.processSample (in) * gain);
            }

            const SpeechMachineSpan span { noises, f0s, increments, lowBits };
            // The limit lies far above any sample expected here, so the spans must run to their
            // full length and no noise has to be drawn again.
            ASSERT_EQ (b.processSpan (held, span, gain, 1.0e15f, spanned.data() + k, n), n) << label;
            k += n;

            // States the output does not show yet (a tilt decayed in the
            // closed phase, a silent tract) are snapped alike.
            const float tiltA = a.glottalSource().tilt, tiltB = b.glottalSource().tilt;
            ASSERT_EQ (std::memcmp (&tiltA, &tiltB, sizeof (float)), 0) << label << " at " << k;
            const auto stateA = a.cascadeTract().state(), stateB = b.cascadeTract().state();
            ASSERT_EQ (std::memcmp (&stateA, &stateB, sizeof (stateA)), 0) << label << " at " << k;
        }

        // Compared over the whole run once the states have been checked span by span, so a
        // mismatch in a state is reported first, with its position.
        ASSERT_TRUE (bitIdentical (spanned, reference)) << label;

        // The tail fell silent enough for the tract's snap.
        if (a.isCascade())
            EXPECT_EQ (a.cascadeTract().state().history[0][1], 0.0f) << label;
    }
}
