#include "engine/TarvikVoice.h"
#include "lyrics/PhonemeTable.h"
#include "lyrics/SyllablePlanBuilder.h"
#include "support/RealtimeGuard.h"
#include "support/SpeechSignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
 #define LIRRABEL_TEST_MXCSR 1
#endif

// Reaches the voice's output states, to break one on purpose.
struct TarvikVoiceTestAccess
{
    static void poisonDcBlocker (TarvikVoice& v) { v.dcOut = std::numeric_limits<float>::quiet_NaN(); }
    static float& machineLevel (TarvikVoice& v) { return v.input.level; }
    static float pitchCurveAt (TarvikVoice& v, double seconds) { return v.pitchCurveAt (seconds); }

    // The pitch's per-sample part, one sample at a time and over a piece.
    static bool pitchMoving (const TarvikVoice& v) { return ! v.pitchSteady && ! v.pitchSettled; }
    static bool pitchSettled (const TarvikVoice& v) { return v.pitchSettled; }
    static void pitchSample (TarvikVoice& v) { v.pitchSample(); }
    static void holdSettledPitch (TarvikVoice& v) { v.holdSettledPitch(); }
    using PitchPiece = TarvikVoice::PitchPiece;
    static bool pitchPlain (const TarvikVoice& v) { return v.pitchPlain; }
    template <PitchPiece form>
    static void fillPitchPiece (TarvikVoice& v, int n, float* noises, float* f0s, double* increments, bool* bits)
    {
        v.fillPitchPiece<form> (n, noises, f0s, increments, bits);
    }
    static bool noiseLowBit (const TarvikVoice& v) { return v.core.noiseLowBit(); }
    static float& frequencyTarget (TarvikVoice& v) { return v.frequencyTarget; }

    // What the pitch's samples move, to compare bit for bit.
    static std::vector<std::uint64_t> pitchState (const TarvikVoice& v)
    {
        std::vector<std::uint64_t> words;
        const auto add = [&] (auto x)
        {
            std::uint64_t w = 0;
            std::memcpy (&w, &x, sizeof x);
            words.push_back (w);
        };
        add (v.frequencyCurrent);
        add (v.pitchRatio);
        add (v.jitter);
        add (v.core.noiseState());
        add (v.input.noise);
        add (v.input.f0);
        add (v.input.increment);
        add (v.heldPitchSamples);
        return words;
    }
};

namespace
{
    using namespace speechMeasure;

    //==========================================================================
    // One voice and the sound, started the way the synthesiser starts them.
    class VoiceRig : public juce::Synthesiser
    {
    public:
        explicit VoiceRig (double rate = 48000.0, int index = 0, bool prepare = true) : sampleRateHz (rate)
        {
            sound = new TarvikSound();
            addSound (sound);
            voice = new TarvikVoice (index);
            voice->setTrackLastFrequency (lastFrequency);
            addVoice (voice);
            setCurrentPlaybackSampleRate (rate);

            if (prepare)
                voice->prepareVoice (rate, 512);

            initTrackSound (trackSound);
            voice->applyTrackSound (trackSound);
        }

        TrackSoundRecord& record() { return trackSound.tracks[voice->trackIndex]; }

        void setMachine (int machine, int voiceNumber)
        {
            record().machine = machine;
            record().voice = voiceNumber;
            apply();
        }

        void apply() { voice->applyTrackSound (trackSound); }

        void setWheel (int value) { handleMidiEvent (juce::MidiMessage::pitchWheel (1, value)); }

        void start (int note, float velocity = 0.8f, juce::SynthesiserSound* withSound = nullptr)
        {
            startVoice (voice, withSound != nullptr ? withSound : sound, 1, note, velocity);
        }

        void start (int note, const Syllable& syllable, const NoteExpression& expression = {}, float velocity = 0.8f)
        {
            voice->pendingSyllable = syllable;
            voice->pendingExpression = expression;
            start (note, velocity);
        }

        std::vector<float> renderMono (int samples, int block = 512)
        {
            juce::AudioBuffer<float> buffer (1, block);
            std::vector<float> out;
            out.reserve (static_cast<std::size_t> (samples));

            for (int done = 0; done < samples; done += block)
            {
                const int n = std::min (block, samples - done);
                buffer.clear();
                voice->renderNextBlock (buffer, 0, n);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }

            return out;
        }

        struct Stereo
        {
            std::vector<float> left, right;
        };

        Stereo renderStereo (int samples, int block = 512)
        {
            juce::AudioBuffer<float> buffer (2, block);
            Stereo out;

            for (int done = 0; done < samples; done += block)
            {
                const int n = std::min (block, samples - done);
                buffer.clear();
                voice->renderNextBlock (buffer, 0, n);
                out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
                out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            }

            return out;
        }

        /** Renders one sample at a time and calls probe after each. */
        template <typename Probe>
        void renderEach (int samples, Probe&& probe)
        {
            juce::AudioBuffer<float> buffer (1, 1);

            for (int i = 0; i < samples; ++i)
            {
                buffer.clear();
                voice->renderNextBlock (buffer, 0, 1);
                probe (i, buffer.getSample (0, 0));
            }
        }

        int seconds (double s) const { return static_cast<int> (std::lround (s * sampleRateHz)); }

        double sampleRateHz;
        TarvikSound* sound = nullptr;
        TarvikVoice* voice = nullptr;
        float lastFrequency[3] = {};
        TrackSound trackSound;
    };

    /** A sound that is not the instrument's. */
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    //==========================================================================
    Syllable ahSyllable()
    {
        Syllable s;
        std::strcpy (s.text, "Ah");
        s.nucleus = makePhonemeFrame (Phoneme::AA, nullptr, false, false);
        s.nucleusLevel = 1.0f;
        return s;
    }

    PhonemeFrame consonant (int code, bool coda, float seconds)
    {
        auto f = makePhonemeFrame (code, &phonemeInfo (Phoneme::AA), false, coda);
        f.duration = seconds;
        return f;
    }

    /** "Ah" with coda frames of the given lengths (fricative S). */
    Syllable withCoda (std::initializer_list<float> lengths)
    {
        auto s = ahSyllable();
        for (float l : lengths)
            s.coda[s.codaCount++] = consonant (Phoneme::S, true, l);
        return s;
    }

    NoteExpression patternNote (float lengthSeconds)
    {
        NoteExpression e;
        e.fromNote = 1;
        e.lengthSeconds = lengthSeconds;
        return e;
    }

    struct MachineVoice
    {
        int machine;
        int voice;
    };

    int voiceNamed (int machine, const char* name)
    {
        for (int v = 0; v < machineTable[machine].voiceCount; ++v)
            if (std::strcmp (machineTable[machine].voices[v].name, name) == 0)
                return v;
        return -1;
    }

    std::string label (const MachineVoice& mv)
    {
        std::string name = "M" + std::to_string (mv.machine + 1) + "_" + machineTable[mv.machine].voices[mv.voice].name;
        for (auto& c : name)
            if (! std::isalnum (static_cast<unsigned char> (c)))
                c = '_';
        return name;
    }

    std::vector<MachineVoice> propertyVoices()
    {
        std::vector<MachineVoice> all;
        for (int m = 0; m < numMachines; ++m)
            all.push_back ({ m, 0 });

        const std::pair<int, const char*> picks[] = { { 2, "Elf" },           { 3, "Clara" },          { 3, "RingBot" },
                                                      { 3, "TriChord" },      { 5, "Tremor Elder" },   { 5, "Gravel Alto" },
                                                      { 7, "Nasal Morph" },   { 8, "Cyber Bell" },     { 9, "Funk Tube" },
                                                      { 9, "Ensemble 79" },   { 9, "Studio 201" } };
        for (const auto& [m, name] : picks)
            all.push_back ({ m, voiceNamed (m, name) });

        return all;
    }

    /** The pitch a held note sings on a voice: the note, the preset's octave and M1's whole periods. */
    double expectedPitch (int machine, int voiceNumber, int note, double bendSemitones = 0.0)
    {
        double f = 440.0 * std::pow (2.0, (note - 69 + 12 * voicePresetFor (machine, voiceNumber).octaveOffset + bendSemitones) / 12.0);
        if (machine == 0)
            f = 8000.0 / std::max (std::round (8000.0 / std::max (f, 35.0)), 8.0);
        return f;
    }

    double measuredPitch (const std::vector<float>& x, std::size_t from, double expected, double rate, double& correlation)
    {
        const double period = rate / expected;
        const double lag = strongestPeriod (x, from, static_cast<int> (0.7 * period), static_cast<int> (1.4 * period),
                                            correlation);
        return rate / lag;
    }

    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    float peak (const std::vector<float>& x, std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max())
    {
        float p = 0.0f;
        for (std::size_t i = from; i < std::min (to, x.size()); ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    }
}

//==============================================================================
// Properties every machine and a selection of voices must have.

class VoiceProperties : public ::testing::TestWithParam<MachineVoice>
{
protected:
    VoiceRig rig;

    void SetUp() override { rig.setMachine (GetParam().machine, GetParam().voice); }
};

TEST_P (VoiceProperties, SilentWithoutANote)
{
    const auto out = rig.renderStereo (4800);

    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (out.right.begin(), out.right.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (rig.voice->meterSampleCount, 0);
}

TEST_P (VoiceProperties, StartedNoteSingsItsPitchFiniteAndBounded)
{
    const auto [machine, voiceNumber] = GetParam();
    rig.start (69, ahSyllable());
    const auto out = rig.renderStereo (rig.seconds (0.6));
    const std::size_t settled = static_cast<std::size_t> (rig.seconds (0.2));

    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        ASSERT_FALSE (isSubnormal (out.left[i]) || isSubnormal (out.right[i])) << i;
        ASSERT_LT (std::abs (out.left[i]), 2.0f) << i;
        ASSERT_LT (std::abs (out.right[i]), 2.0f) << i;
    }

    ASSERT_GT (rms (out.left, settled), 0.003);

    const double expected = expectedPitch (machine, voiceNumber, 69);

    if (voicePresetFor (machine, voiceNumber).characterId == VoiceCharacter::FmFree)
    {
        // Free-running operators make no harmonic series; the pitch shows in the envelope.
        const auto envelope = rectified (out.left);
        const double atPitch = goertzel (envelope, expected, 48000.0, settled);
        EXPECT_GT (atPitch, 4.0 * goertzel (envelope, 0.71 * expected, 48000.0, settled));
        EXPECT_GT (atPitch, 4.0 * goertzel (envelope, 1.41 * expected, 48000.0, settled));
        return;
    }

    double correlation = 0.0;
    EXPECT_NEAR (measuredPitch (out.left, settled, expected, 48000.0, correlation), expected, 0.01 * expected);
    EXPECT_GT (correlation, 0.5);

    EXPECT_GT (rig.voice->meterPeakLeft, 0.0f);
    EXPECT_EQ (rig.voice->meterSampleCount, static_cast<int> (out.left.size()));
}

TEST_P (VoiceProperties, HardStopFreesAtOnceAndReleaseFreesAfterTheTail)
{
    rig.start (69, ahSyllable());
    rig.renderMono (rig.seconds (0.2));
    ASSERT_TRUE (rig.voice->isVoiceActive());

    const float last = rig.voice->getLastOutput();
    rig.voice->stopNote (0.0f, false);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (rig.voice->sungPitch, -1);
    EXPECT_FLOAT_EQ (rig.voice->getTail(), last);

    // Freed voices render nothing.
    const auto after = rig.renderMono (1024);
    EXPECT_EQ (peak (after), 0.0f);

    // Tailed stop: the 55 ms release, then the voice frees itself at a block end.
    rig.start (69, ahSyllable());
    rig.renderMono (rig.seconds (0.2));
    rig.voice->stopNote (0.0f, true);
    EXPECT_TRUE (rig.voice->isVoiceActive());

    int freedAt = -1;
    rig.renderEach (rig.seconds (0.2), [&] (int i, float) {
        if (freedAt < 0 && ! rig.voice->isVoiceActive())
            freedAt = i;
    });

    ASSERT_GE (freedAt, 0);
    EXPECT_NEAR (freedAt, rig.seconds (0.055), rig.seconds (0.003));
}

TEST_P (VoiceProperties, RealtimeSafeNotePathAndRender)
{
    juce::AudioBuffer<float> buffer (2, 512);
    auto syllable = withCoda ({ 0.05f });
    rig.voice->pendingSyllable = syllable;
    rig.voice->pendingExpression = patternNote (0.3f);

    RealtimeGuard guard;
    rig.start (64);
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        rig.voice->renderNextBlock (buffer, 0, 512);

        if (b == 5)
            rig.apply();
        if (b == 10)
            rig.voice->stopNote (0.0f, true);
    }
    rig.voice->stopNote (0.0f, false);
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
}

TEST_P (VoiceProperties, SameInputGivesSameOutputAfterPrepare)
{
    const auto render = [this]
    {
        rig.voice->prepareVoice (48000.0, 512);
        rig.apply();
        rig.start (62, withCoda ({ 0.06f }), patternNote (0.25f));
        return rig.renderStereo (rig.seconds (0.4), 300);
    };

    const auto first = render();
    rig.voice->stopNote (0.0f, false);
    const auto second = render();

    EXPECT_TRUE (bitIdentical (first.left, second.left));
    EXPECT_TRUE (bitIdentical (first.right, second.right));
}

INSTANTIATE_TEST_SUITE_P (MachinesAndVoices, VoiceProperties, ::testing::ValuesIn (propertyVoices()),
                          [] (const auto& info) { return label (info.param); });

//==============================================================================
// Pitch.

struct PitchCase
{
    const char* name;
    int machine;
    const char* voiceName;
    int wheel;
    double expectedHz;
};

class VoicePitchTable : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (VoicePitchTable, RenderedSustainHasThePitch)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.setMachine (c.machine, voiceNamed (c.machine, c.voiceName));
    rig.setWheel (c.wheel);
    rig.start (69, ahSyllable());
    const auto out = rig.renderMono (rig.seconds (0.7));

    double correlation = 0.0;
    const double measured = measuredPitch (out, static_cast<std::size_t> (rig.seconds (0.25)), c.expectedHz, 48000.0, correlation);
    EXPECT_NEAR (measured, c.expectedHz, 0.002 * c.expectedHz);
    EXPECT_GT (correlation, 0.8);
}

INSTANTIATE_TEST_SUITE_P (Notes, VoicePitchTable,
                          ::testing::Values (PitchCase { "StandardMaleOctaveDown", 5, "Standard Male", 8192, 220.0 },
                                             PitchCase { "ElfAtTheNote", 2, "Elf", 8192, 440.0 },
                                             PitchCase { "SpellBoxWholePeriods", 0, "SpellBox", 8192, 8000.0 / 36.0 },
                                             PitchCase { "WheelUpTwoSemitones", 5, "Standard Male", 16383,
                                                         220.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (VoicePitch, IdleVoiceWithoutGlideStartsExactlyOnPitch)
{
    VoiceRig rig;
    rig.setMachine (3, 0); // Classic 84: octave -1
    rig.start (69, ahSyllable());

    EXPECT_FLOAT_EQ (rig.voice->getFrequencyCurrent(), 440.0f);
    rig.renderEach (1, [] (int, float) {});
    EXPECT_FLOAT_EQ (rig.voice->getMachineInput().f0, 220.0f);
    EXPECT_FLOAT_EQ (rig.lastFrequency[0], 440.0f);
}

TEST (VoicePitch, SlideFlagGlidesFromTheTracksLastFrequency)
{
    VoiceRig rig;
    rig.setMachine (5, 0);
    rig.lastFrequency[0] = 220.0f;

    NoteExpression slide;
    slide.slideFlag = 1;
    rig.start (69, ahSyllable(), slide);

    EXPECT_FLOAT_EQ (rig.voice->getFrequencyCurrent(), 220.0f);
    EXPECT_FLOAT_EQ (rig.lastFrequency[0], 440.0f);

    // Glide 3.2: a time constant of 0.003 + 0.147 x 0.1024 s.
    const double constant = 0.003 + 0.147 * 0.1024;
    rig.renderMono (rig.seconds (3.0 * constant));
    EXPECT_LT (rig.voice->getFrequencyCurrent(), 0.99f * 440.0f);
    rig.renderMono (rig.seconds (constant));
    EXPECT_NEAR (rig.voice->getFrequencyCurrent(), 440.0f, 0.01f * 440.0f);

    // Without the flag and with glide 0 the same start sits on the note.
    rig.voice->stopNote (0.0f, false);
    rig.lastFrequency[0] = 220.0f;
    rig.start (69, ahSyllable());
    EXPECT_FLOAT_EQ (rig.voice->getFrequencyCurrent(), 440.0f);
}

TEST (VoicePitch, VibratoGrowsFromAQuarterToFullDepthIn80Ms)
{
    VoiceRig rig (48000.0, 1); // voice 1 starts its vibrato at the sine's crest
    rig.record().vibrato = 10.0f;
    rig.setMachine (5, 0);
    rig.start (69, ahSyllable());

    float first = 0.0f, late = 0.0f;
    rig.renderEach (rig.seconds (0.08 + 0.2), [&] (int i, float) {
        const float v = std::abs (rig.voice->getVibratoSemitones());
        if (i == 0)
            first = v;
        if (i >= rig.seconds (0.081))
            late = std::max (late, v);
    });

    EXPECT_NEAR (first, 0.25f * 1.85f, 0.06f);
    EXPECT_NEAR (late, 1.85f, 0.1f);
}

// The pitch model written out sample by sample, for comparison with the
// voice, which works its slow part out at control rate: glide, scoop, pitch
// curve, vibrato with jitter, octave (wheel centred, no offset or slide).
struct PerSamplePitch
{
    PerSamplePitch (const TarvikVoice& voice, const NoteExpression& e, float fromHz, float toHz, float scoop)
        : expression (e), noise (voice.getVoiceIndex()), frequency (fromHz), target (toHz), scoopSemitones (scoop)
    {
        const double sr = voice.getVoiceSampleRate();
        const auto& rec = voice.getTrackSound().tracks[voice.trackIndex];
        const auto& preset = voicePresetFor (rec.machine, rec.voice);
        dt = 1.0 / sr;
        const double g = e.slideFlag != 0 ? std::max (rec.glide, 3.2f) : rec.glide;
        const double seconds = g > 0.05 ? 0.003 + 0.147 * std::pow (std::clamp (g / 10.0, 0.0, 1.0), 2.0) : 0.0018;
        glide = static_cast<float> (1.0 - std::exp (-1.0 / (sr * seconds)));
        fast = 1.0 - std::exp (-1.0 / (sr * 0.0018));
        scoopDecay = std::exp (-1.0 / (0.028 * sr));
        jitterPole = onePoleCoefficient (22.0, sr);
        depth = std::clamp (rec.vibrato / 10.0, 0.0, 1.0);
        buzz = std::clamp (preset.shape[VoiceShape::buzz], 0.0f, 1.0f);
        octave = 12.0 * preset.octaveOffset;
        phase = 0.25 * voice.getVoiceIndex() - std::floor (0.25 * voice.getVoiceIndex());
        phaseStep = (5.4 + 0.35 * voice.getVoiceIndex()) / sr;
        curveSemitones = e.hasPitchCurve != 0 ? e.pitchCurve[0] : 0.0;
    }

    double curveAt (double t) const
    {
        const double p = std::clamp (t / std::max (static_cast<double> (expression.lengthSeconds), 0.035), 0.0, 1.0) * 23.0;
        const int i = std::min (static_cast<int> (p), 23);
        const double f = p - i;
        const double p0 = expression.pitchCurve[std::max (i - 1, 0)], p1 = expression.pitchCurve[i];
        const double p2 = expression.pitchCurve[std::min (i + 1, 23)], p3 = expression.pitchCurve[std::min (i + 2, 23)];
        return 0.5 * (2.0 * p1 + f * (p2 - p0) + f * f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3)
                      + f * f * f * (3.0 * p1 - p0 - 3.0 * p2 + p3));
    }

    double next()
    {
        frequency += (target - frequency) * glide; // in float, as the voice: it stops within an ulp/coefficient
        scoopSemitones *= scoopDecay;
        const bool curves = expression.hasPitchCurve != 0 && expression.fromNote != 0;
        curveSemitones += ((curves ? curveAt (time) : 0.0) - curveSemitones) * fast;
        phase += phaseStep;
        phase -= std::floor (phase);
        jitter += (noise.next() - jitter) * jitterPole;
        const double ramp = std::clamp (time / 0.08, 0.25, 1.0);
        const double vibrato = 0.16 * depth * jitter
                             + 1.85 * (0.25 * depth + 0.75 * depth * depth) * std::sin (2.0 * speech::pi * phase) * ramp;
        const double share = expression.hasPitchCurve != 0 ? 0.25 : 1.0;
        const double semitones = vibrato + curveSemitones + octave + share * scoopSemitones * (1.0 - buzz);
        time += dt;
        return frequency * std::exp2 (semitones / 12.0);
    }

    NoteExpression expression;
    SpeechNoise noise;
    float frequency, target, glide = 0.0f;
    double scoopSemitones;
    double dt = 0.0, fast = 0.0, scoopDecay = 0.0, jitterPole = 0.0, depth = 0.0, buzz = 0.0;
    double octave = 0.0, phase = 0.0, phaseStep = 0.0, curveSemitones = 0.0, jitter = 0.0, time = 0.0;
};

struct ControlRatePitchCase
{
    const char* name;
    float vibrato;
    bool slide;        // from the track's last frequency, an octave below
    float scoop;       // the nucleus transition, semitones
    bool curve;        // a pattern note with a drawn pitch curve
    double boundCents; // largest difference from the per-sample model
};

class VoicePitchControlRate : public ::testing::TestWithParam<ControlRatePitchCase>
{
};

TEST_P (VoicePitchControlRate, FollowsThePerSampleModel)
{
    const auto& c = GetParam();
    VoiceRig rig (48000.0, 2);
    rig.record().vibrato = c.vibrato;
    rig.setMachine (5, voiceNamed (5, "Standard Male"));

    NoteExpression e;
    if (c.slide)
    {
        e.slideFlag = 1;
        rig.lastFrequency[rig.voice->trackIndex] = 220.0f;
    }
    if (c.curve)
    {
        e = patternNote (0.6f);
        e.hasPitchCurve = 1;
        for (int i = 0; i < 24; ++i)
            e.pitchCurve[i] = 2.0f * std::sin (0.5f * static_cast<float> (i)) - (i > 18 ? 3.0f : 0.0f);
    }

    auto syllable = ahSyllable();
    syllable.nucleus.transition = c.scoop;
    rig.start (69, syllable, e);
    PerSamplePitch reference (*rig.voice, e, c.slide ? 220.0f : 440.0f, 440.0f, c.scoop);

    double worst = 0.0, sumSquares = 0.0;
    const int samples = rig.seconds (0.5);
    rig.renderEach (samples, [&] (int, float) {
        const double want = reference.next();
        const double cents = 1200.0 * std::log2 (rig.voice->getMachineInput().f0 / want);
        worst = std::max (worst, std::abs (cents));
        sumSquares += cents * cents;
    });

    EXPECT_LT (worst, c.boundCents);
    EXPECT_LT (std::sqrt (sumSquares / samples), 0.25 * c.boundCents);
}

// Vibrato with jitter, an octave glide in 18 ms and a scoop stay within a
// hundredth of a cent (about 0.005 today); a drawn curve that swings two
// semitones and drops three within 26 ms within a fifth (about 0.1).
INSTANTIATE_TEST_SUITE_P (HeldAndGliding, VoicePitchControlRate,
                          ::testing::Values (ControlRatePitchCase { "HeldVowelWithVibrato", 10.0f, false, 0.0f, false, 0.01 },
                                             ControlRatePitchCase { "HeldVowelHalfVibrato", 5.0f, false, 0.0f, false, 0.01 },
                                             ControlRatePitchCase { "OctaveGlideWithScoop", 0.0f, true, -2.0f, false, 0.01 },
                                             ControlRatePitchCase { "GlideWithVibrato", 10.0f, true, 0.0f, false, 0.01 },
                                             ControlRatePitchCase { "PitchCurveWithVibrato", 10.0f, false, 1.5f, true, 0.2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A held vowel draws its pitch a piece at a time where the pitch stands, or
// moves with the jitter or only the clamp to apply: each piece must give the
// noise, f0, increment and noise bit of the one-sample forms, sample by
// sample, and leave the same state, wherever f0 lies.
TEST (VoicePitch, PiecesGiveTheSamplesOfTheOneSampleForms)
{
    using Access = TarvikVoiceTestAccess;
    using Form = Access::PitchPiece;

    struct Case
    {
        const char* name;
        Form form;
        float target; // the glide's target; 0 keeps the note's
    };

    const Case cases[] = { { "gliding", Form::plain, 0.0f },
                           { "above the ceiling", Form::plain, 40000.0f },
                           { "below the floor", Form::plain, 4.0f },
                           { "NaN", Form::plain, std::numeric_limits<float>::quiet_NaN() },
                           { "settled", Form::settled, 0.0f },
                           { "vibrato and jitter", Form::jittered, 0.0f },
                           { "jitter above the ceiling", Form::jittered, 40000.0f },
                           { "jitter below the floor", Form::jittered, 4.0f } };

    for (const auto& c : cases)
        for (const int length : { 1, 2, 7, 16, 64 })
        {
            SCOPED_TRACE (std::string (c.name) + " " + std::to_string (length));
            VoiceRig single, piece;

            const bool settled = c.form == Form::settled;

            for (auto* rig : { &single, &piece })
            {
                if (c.form == Form::jittered)
                    rig->record().vibrato = 8.0f;

                rig->setMachine (5, 0);
                NoteExpression e;
                auto syllable = ahSyllable();

                if (! settled)
                {
                    // An octave's glide and a scoop: the pitch moves for a while.
                    rig->lastFrequency[rig->voice->trackIndex] = 220.0f;
                    e.slideFlag = 1;
                    syllable.nucleus.transition = -2.0f;
                }

                rig->start (69, syllable, e);
                rig->renderMono (settled ? rig->seconds (0.5) : 700);

                if (c.target != 0.0f)
                    Access::frequencyTarget (*rig->voice) = c.target;
            }

            if (settled)
                ASSERT_TRUE (Access::pitchSettled (*single.voice));
            else
                ASSERT_TRUE (Access::pitchMoving (*single.voice));

            if (! settled)
                ASSERT_EQ (Access::pitchPlain (*single.voice), c.form == Form::plain);

            ASSERT_EQ (Access::pitchState (*single.voice), Access::pitchState (*piece.voice));

            std::vector<float> noises (64), f0s (64), wantNoises, wantF0s;
            std::vector<double> increments (64), wantIncrements;
            bool bits[64] = {};
            std::vector<bool> wantBits;

            for (int m = 0; m < length; ++m)
            {
                if (settled)
                    Access::holdSettledPitch (*single.voice);
                else
                    Access::pitchSample (*single.voice);

                const auto& in = single.voice->getMachineInput();
                wantNoises.push_back (in.noise);
                wantF0s.push_back (in.f0);
                wantIncrements.push_back (in.increment);
                wantBits.push_back (Access::noiseLowBit (*single.voice));
            }

            const auto fill = [&] (auto form)
            {
                Access::fillPitchPiece<decltype (form)::value> (*piece.voice, length, noises.data(), f0s.data(),
                                                                increments.data(), bits);
            };

            if (c.form == Form::settled)
                fill (std::integral_constant<Form, Form::settled>());
            else if (c.form == Form::plain)
                fill (std::integral_constant<Form, Form::plain>());
            else
                fill (std::integral_constant<Form, Form::jittered>());

            const auto count = static_cast<std::size_t> (length);
            EXPECT_EQ (0, std::memcmp (noises.data(), wantNoises.data(), sizeof (float) * count));
            EXPECT_EQ (0, std::memcmp (f0s.data(), wantF0s.data(), sizeof (float) * count));
            EXPECT_EQ (0, std::memcmp (increments.data(), wantIncrements.data(), sizeof (double) * count));
            EXPECT_EQ (std::vector<bool> (bits, bits + length), wantBits);
            EXPECT_EQ (Access::pitchState (*single.voice), Access::pitchState (*piece.voice));
        }
}

// The curve keeps each segment's weights: every time of every note gives the
// Catmull-Rom value of that note's points in float, as written out here.
TEST (VoicePitch, CurveValuesFollowEachNotesPoints)
{
    const auto reference = [] (const NoteExpression& e, double t)
    {
        const double length = std::max (static_cast<double> (e.lengthSeconds), 0.035);
        const double p = std::clamp (t / length, 0.0, 1.0) * 23.0;
        const int i = std::clamp (static_cast<int> (p), 0, 23);
        const auto f = static_cast<float> (p - i);
        const float p0 = e.pitchCurve[std::max (i - 1, 0)], p1 = e.pitchCurve[i];
        const float p2 = e.pitchCurve[std::min (i + 1, 23)], p3 = e.pitchCurve[std::min (i + 2, 23)];
        const float v = 0.5f * (2.0f * p1 + f * (p2 - p0) + f * f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)
                                + f * f * f * (3.0f * p1 - p0 - 3.0f * p2 + p3));
        return std::isfinite (v) ? std::clamp (v, -12.0f, 12.0f) : 0.0f;
    };

    VoiceRig rig;
    std::vector<double> times;

    for (double t = 0.0; t < 0.7; t += 0.0013)
        times.push_back (t);

    times.push_back (0.0002); // back into the first segment

    for (int note = 0; note < 3; ++note)
    {
        SCOPED_TRACE (note);
        NoteExpression e = patternNote (0.6f);
        e.hasPitchCurve = 1;

        for (int i = 0; i < 24; ++i)
            e.pitchCurve[i] = (note == 2 && i == 5) ? 1.0e38f : 1.7f * std::sin (0.4f * static_cast<float> (i + 7 * note));

        // A new note whose time is still in the segment the last one looked at.
        rig.start (60 + note, ahSyllable(), e);
        int differing = 0;

        for (const double t : times)
        {
            const float got = TarvikVoiceTestAccess::pitchCurveAt (*rig.voice, t), want = reference (e, t);
            differing += std::memcmp (&got, &want, sizeof got) != 0 ? 1 : 0;
        }

        EXPECT_EQ (differing, 0);
    }
}

TEST (VoicePitch, WheelPositionsAndIgnoredControllers)
{
    VoiceRig rig;
    const std::pair<int, float> table[] = { { 0, -1.0f }, { 8192, 0.0f }, { 16383, 8191.0f / 8192.0f },
                                            { -40, -1.0f }, { 30000, 1.0f } };

    for (const auto& [value, wheel] : table)
    {
        rig.voice->pitchWheelMoved (value);
        EXPECT_FLOAT_EQ (rig.voice->getWheel(), wheel) << value;
    }

    // Controllers other than the mod wheel change nothing.
    const auto render = [] (int controller)
    {
        VoiceRig r;
        r.trackSound.modTarget = 0;
        r.setMachine (5, 0);
        r.start (60, ahSyllable());
        r.renderMono (2400);
        if (controller >= 0)
            r.voice->controllerMoved (controller, 127);
        return r.renderMono (r.seconds (0.4));
    };

    const auto plain = render (-1);
    for (int controller : { 0, 7, 11, 64, 74, 123 })
        EXPECT_TRUE (bitIdentical (plain, render (controller))) << controller;

    EXPECT_FALSE (bitIdentical (plain, render (1)));
}

//==============================================================================
// Syllable playback.

TEST (VoicePlayback, PatternNoteCodaStartsToEndWithTheNote)
{
    struct Case
    {
        std::initializer_list<float> coda;
        double expectedStart;
    };

    const Case cases[] = { { { 0.15f }, 0.35 }, { { 0.2f, 0.2f }, 0.26 } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.setMachine (5, 0);
        rig.start (60, withCoda (c.coda), patternNote (0.5f));

        double startedAt = -1.0;
        rig.renderEach (rig.seconds (0.6), [&] (int, float) {
            if (startedAt < 0.0 && rig.voice->isCodaActive())
                startedAt = rig.voice->getNoteTime();
        });

        EXPECT_NEAR (startedAt, c.expectedStart, 1.5 / 48000.0) << c.expectedStart;
    }
}

TEST (VoicePlayback, CodaOfAShortNoteWaitsForATailedStop)
{
    auto syllable = withCoda ({ 0.08f });
    syllable.onset[0] = consonant (Phoneme::S, false, 0.05f);
    syllable.onsetCount = 1;

    // 0.05 s of onset + 35 ms is longer than the 0.07 s note: no automatic coda.
    VoiceRig rig;
    rig.setMachine (5, 0);
    rig.start (60, syllable, patternNote (0.07f));
    rig.renderMono (rig.seconds (0.2));
    EXPECT_FALSE (rig.voice->isCodaDone());

    rig.voice->stopNote (0.0f, true);
    EXPECT_TRUE (rig.voice->isCodaActive());

    // The envelope holds through the coda, then releases.
    bool heldThroughCoda = true;
    int codaEnd = -1, freedAt = -1;
    rig.renderEach (rig.seconds (0.3), [&] (int i, float) {
        if (rig.voice->isCodaActive() && ! rig.voice->isEnvelopeActive())
            heldThroughCoda = false;
        if (codaEnd < 0 && ! rig.voice->isCodaActive())
            codaEnd = i;
        if (freedAt < 0 && ! rig.voice->isVoiceActive())
            freedAt = i;
    });

    EXPECT_TRUE (heldThroughCoda);
    EXPECT_NEAR (codaEnd, rig.seconds (0.08), 2);
    EXPECT_NEAR (freedAt - codaEnd, rig.seconds (0.055), rig.seconds (0.003));

    // Stopped within its first 35 ms a note releases without its coda.
    VoiceRig early;
    early.setMachine (5, 0);
    early.start (60, withCoda ({ 0.08f }));
    early.renderMono (early.seconds (0.03));
    early.voice->stopNote (0.0f, true);
    EXPECT_FALSE (early.voice->isCodaDone());
    early.renderMono (early.seconds (0.08));
    EXPECT_FALSE (early.voice->isVoiceActive());

    // Live notes (not from a pattern) hold their nucleus until released.
    VoiceRig live;
    live.start (60, withCoda ({ 0.15f }), NoteExpression {});
    live.renderMono (live.seconds (1.0));
    EXPECT_FALSE (live.voice->isCodaDone());
    EXPECT_TRUE (live.voice->isVoiceActive());
}

TEST (VoicePlayback, PlosiveClosureAndReleaseShapes)
{
    PhonemeFrame p = makePhonemeFrame (Phoneme::B, nullptr, false, false);
    p.duration = 0.1f;
    p.voicing = 0.9f;
    p.aspiration = 0.5f;
    p.frication = 0.8f;

    struct Case
    {
        bool coda;
        double time;
        float voicing;  // negative: only "above the closure level"
        bool noise;
    };

    const Case cases[] = {
        { false, 0.000, 0.9f * 0.18f, false }, { false, 0.041, 0.9f * 0.18f, false }, { false, 0.043, -1.0f, true },
        { true, 0.000, 0.9f * 0.14f, false },  { true, 0.037, 0.9f * 0.14f, false },  { true, 0.039, -1.0f, true },
    };

    for (const auto& c : cases)
    {
        const auto t = segmentEnvelope (p, c.time, c.coda);
        if (c.voicing >= 0.0f)
            EXPECT_FLOAT_EQ (t.values.voicing, c.voicing) << c.coda << " " << c.time;
        else if (! c.coda)
            EXPECT_GT (t.values.voicing, 0.9f * 0.18f) << c.time;
        EXPECT_EQ (t.values.aspiration > 0.0f || t.values.frication > 0.0f, c.noise) << c.coda << " " << c.time;
        EXPECT_FLOAT_EQ (t.values.formant[1], p.formantStart[1]);
        EXPECT_FLOAT_EQ (t.level, 1.0f);
    }

    // Well into the release: the full voicing of an onset, the coda's weak tail.
    EXPECT_NEAR (segmentEnvelope (p, 0.099, false).values.voicing, 0.9f, 1e-4f);
    EXPECT_NEAR (segmentEnvelope (p, 0.0381, true).values.voicing, 0.9f * 0.38f, 3e-3f);

    // Other frames: noise shaped by sin(pi x), voicing untouched.
    PhonemeFrame s = consonant (Phoneme::S, false, 0.1f);
    const auto middle = segmentEnvelope (s, 0.05, false);
    EXPECT_NEAR (middle.values.frication, s.frication, 1e-5f);
    EXPECT_NEAR (segmentEnvelope (s, 0.0, false).values.frication, 0.25f * s.frication, 1e-6f);
    EXPECT_FLOAT_EQ (middle.values.voicing, s.voicing);

    // Through the voice: an onset plosive starts unvoiced and murmurs at 18 % during its closure.
    VoiceRig rig;
    rig.setMachine (5, 0);
    auto syllable = ahSyllable();
    syllable.onset[0] = p;
    syllable.onsetCount = 1;
    rig.start (60, syllable);
    EXPECT_FLOAT_EQ (rig.voice->getArticulation().voicing, 0.0f);
    EXPECT_FLOAT_EQ (rig.voice->getArticulation().frication, 0.0f);

    float closureVoicing = 0.0f, maxNoise = 0.0f;
    rig.renderEach (rig.seconds (0.1), [&] (int i, float) {
        if (i == rig.seconds (0.04))
            closureVoicing = rig.voice->getArticulation().voicing;
        if (i < rig.seconds (0.042))
            maxNoise = std::max (maxNoise, rig.voice->getArticulation().frication);
    });

    EXPECT_NEAR (closureVoicing, 0.9f * 0.18f, 0.005f);
    EXPECT_EQ (maxNoise, 0.0f);
}

TEST (VoicePlayback, DiphthongAndWeakNucleus)
{
    auto syllable = ahSyllable();
    syllable.nucleus.formantStart[0] = 300.0f;
    syllable.nucleus.formantEnd[0] = 800.0f;
    syllable.onset[0] = consonant (Phoneme::M, false, 0.05f);
    syllable.onsetCount = 1;

    VoiceRig rig;
    rig.setMachine (5, 0);
    rig.start (60, syllable);
    rig.renderMono (rig.seconds (0.05 + 0.07));
    const float halfway = rig.voice->getArticulation().formant[0];
    rig.renderMono (rig.seconds (0.07 + 0.05));
    EXPECT_GT (halfway, 400.0f);
    EXPECT_LT (halfway, 650.0f);
    EXPECT_NEAR (rig.voice->getArticulation().formant[0], 800.0f, 2.0f);

    // No vowel: voicing falls toward 0.12 and the fifth-band burst dies away.
    auto weak = ahSyllable();
    weak.noVowel = 1;
    weak.nucleusLevel = 0.12f;
    VoiceRig w;
    w.setMachine (5, 0);
    w.start (60, weak);
    w.renderMono (w.seconds (0.01));
    EXPECT_GT (w.voice->getArticulation().frication, 0.1f);
    w.renderMono (w.seconds (0.25));
    EXPECT_NEAR (w.voice->getArticulation().voicing, 0.12f, 0.01f);
    EXPECT_LT (w.voice->getArticulation().frication, 0.005f);
    EXPECT_NEAR (w.voice->getArticulationLevel(), 0.12f, 0.005f);
}

TEST (VoicePlayback, FrameHoldMachinesStepTheirArticulation)
{
    // A diphthong moves its targets every sample; M1 and M2 take them in steps.
    for (const auto& [machine, frameMs] : { std::pair<int, double> { 0, 25.0 }, std::pair<int, double> { 1, 16.0 } })
    {
        auto syllable = ahSyllable();
        syllable.nucleus.formantStart[0] = 300.0f;
        syllable.nucleus.formantEnd[0] = 800.0f;

        VoiceRig rig;
        rig.setMachine (machine, 0);
        rig.start (60, syllable);

        std::vector<float> f1;
        rig.renderEach (rig.seconds (0.16), [&] (int, float) { f1.push_back (rig.voice->getArticulation().formant[0]); });

        // Step onsets: a sample that moves after a still stretch.
        std::vector<int> steps;
        for (std::size_t i = 10; i < f1.size(); ++i)
        {
            const bool moving = std::abs (f1[i] - f1[i - 1]) > 0.2f;
            const bool wasStill = std::abs (f1[i - 1] - f1[i - 10]) < 0.05f;
            if (moving && wasStill)
                steps.push_back (static_cast<int> (i));
        }

        ASSERT_GE (steps.size(), 3u) << machine;
        for (std::size_t i = 1; i < steps.size(); ++i)
            EXPECT_NEAR (steps[i] - steps[i - 1], rig.seconds (frameMs * 0.001), 2) << machine;
    }
}

//==============================================================================
// Stops, tail and breath.

TEST (VoiceRelease, HardStopTailDecaysByEEvery5Ms)
{
    VoiceRig rig;
    rig.setMachine (5, 0);
    rig.start (69, ahSyllable());
    rig.renderMono (rig.seconds (0.2));

    // Stop where the output is large, so the tail is well above its floor.
    float last = 0.0f;
    rig.renderEach (rig.seconds (0.02), [&] (int, float) {});
    for (int i = 0; i < 2000 && std::abs (last) < 0.05f; ++i)
        rig.renderEach (1, [&] (int, float x) { last = x; });
    ASSERT_GT (std::abs (last), 0.05f);

    rig.voice->stopNote (0.0f, false);
    ASSERT_FALSE (rig.voice->isVoiceActive());
    ASSERT_FLOAT_EQ (rig.voice->getTail(), last);

    // The next note, at gain 0, outputs nothing but the tail.
    rig.record().gain = 0.0f;
    rig.apply();
    rig.start (69, ahSyllable());
    const auto out = rig.renderMono (rig.seconds (0.02));
    EXPECT_FLOAT_EQ (out[0], last);
    EXPECT_NEAR (out[static_cast<std::size_t> (rig.seconds (0.005))] / out[0], std::exp (-1.0f), 1e-3f);
    EXPECT_NEAR (out[static_cast<std::size_t> (rig.seconds (0.010))] / out[0], std::exp (-2.0f), 1e-3f);
}

TEST (VoiceRelease, TailedStopWithBreathPlays88MsOfNoise)
{
    VoiceRig rig;
    rig.setMachine (5, 0);
    NoteExpression breath;
    breath.breath = 1.0f;
    rig.start (60, ahSyllable(), breath);
    rig.renderMono (rig.seconds (0.2));
    rig.voice->stopNote (0.0f, true);
    EXPECT_FLOAT_EQ (rig.voice->getBreathRemaining(), 0.088f);

    int freedAt = -1;
    std::vector<float> out;
    rig.renderEach (rig.seconds (0.15), [&] (int i, float x) {
        out.push_back (x);
        if (freedAt < 0 && ! rig.voice->isVoiceActive())
            freedAt = i;
    });

    // The envelope is done after 55 ms; noise goes on to 88 ms.
    EXPECT_NEAR (freedAt, rig.seconds (0.088), 2);
    EXPECT_GT (rms (std::vector<float> (out.begin() + rig.seconds (0.06), out.begin() + rig.seconds (0.08))), 1e-4);

    // A note stopped within 40 ms takes no breath.
    VoiceRig shortNote;
    shortNote.start (60, ahSyllable(), breath);
    shortNote.renderMono (shortNote.seconds (0.03));
    shortNote.voice->stopNote (0.0f, true);
    EXPECT_EQ (shortNote.voice->getBreathRemaining(), 0.0f);
}

//==============================================================================
// Output chain.

TEST (VoiceOutput, EqOffSkipsEverySection)
{
    const auto render = [] (bool wildEqOff)
    {
        VoiceRig rig;
        if (wildEqOff)
        {
            auto& r = rig.record();
            r.eqOn = 0;
            r.eqHp = 300.0f;
            r.eqLow = 12.0f;
            r.eqMid = -9.0f;
            r.eqHigh = 6.0f;
            r.eqLp = 2000.0f;
        }
        rig.setMachine (5, 0);
        rig.start (60, ahSyllable());
        return rig.renderStereo (rig.seconds (0.3));
    };

    const auto plain = render (false);
    const auto off = render (true);
    EXPECT_TRUE (bitIdentical (plain.left, off.left));
    EXPECT_TRUE (bitIdentical (plain.right, off.right));

    // With the EQ on, the same settings change the sound.
    VoiceRig on;
    on.record().eqLp = 2000.0f;
    on.setMachine (5, 0);
    on.start (60, ahSyllable());
    EXPECT_FALSE (bitIdentical (plain.left, on.renderStereo (on.seconds (0.3)).left));
}

TEST (VoiceOutput, UnisonHarmonizeWidensEvenWithoutWidth)
{
    const auto render = [] (int mode, float widthValue)
    {
        VoiceRig rig;
        auto& r = rig.record();
        r.harmonize = 10.0f;
        r.harmonizeMode = mode;
        r.width = widthValue;
        rig.setMachine (8, 0);
        rig.start (60, ahSyllable());
        return rig.renderStereo (rig.seconds (0.3));
    };

    const auto unison = render (5, 0.0f);
    EXPECT_TRUE (bitIdentical (unison.left, render (5, 0.48f).left));
    EXPECT_TRUE (bitIdentical (unison.left, render (5, 0.3f).left));
    EXPECT_FALSE (bitIdentical (unison.left, unison.right));
    EXPECT_FALSE (bitIdentical (unison.left, render (5, 0.7f).left));

    const auto fifth = render (0, 0.0f);
    EXPECT_TRUE (bitIdentical (fifth.left, fifth.right));
}

TEST (VoiceOutput, WidthTurnedOnMidNoteSpreadsAsIfItHadAlwaysRun)
{
    // At width 0 the side path rests; a tiny width keeps it running without
    // changing a sample. Once both turn to full width they must agree.
    const auto render = [] (float before)
    {
        VoiceRig rig;
        rig.record().width = before;
        rig.setMachine (5, 0);
        rig.start (60, ahSyllable());
        auto out = rig.renderStereo (rig.seconds (0.3));
        rig.record().width = 1.0f;
        rig.apply();
        const auto after = rig.renderStereo (rig.seconds (0.3));
        out.left.insert (out.left.end(), after.left.begin(), after.left.end());
        out.right.insert (out.right.end(), after.right.begin(), after.right.end());
        return out;
    };

    const auto resting = render (0.0f);
    const auto running = render (1.0e-30f);
    EXPECT_FALSE (bitIdentical (resting.left, resting.right));

    for (std::size_t i = 0; i < resting.left.size(); ++i)
    {
        ASSERT_NEAR (resting.left[i], running.left[i], 1e-7f) << i;
        ASSERT_NEAR (resting.right[i], running.right[i], 1e-7f) << i;
    }
}

TEST (VoiceOutput, MonoBufferGetsTheSampleUnpanned)
{
    const auto mono = [] (float panValue, float widthValue)
    {
        VoiceRig rig;
        rig.record().pan = panValue;
        rig.record().width = widthValue;
        rig.setMachine (5, 0);
        rig.start (60, ahSyllable());
        return rig.renderMono (rig.seconds (0.3));
    };

    const auto centre = mono (0.0f, 0.0f);
    EXPECT_TRUE (bitIdentical (centre, mono (1.0f, 1.0f)));
    EXPECT_TRUE (bitIdentical (centre, mono (-0.6f, 0.5f)));

    // A stereo buffer at the centre without width gets the same sample on both sides.
    VoiceRig stereo;
    stereo.setMachine (5, 0);
    stereo.start (60, ahSyllable());
    const auto both = stereo.renderStereo (stereo.seconds (0.3));
    for (std::size_t i = 0; i < centre.size(); ++i)
    {
        ASSERT_NEAR (both.left[i], centre[i], 1e-6f + 1e-6f * std::abs (centre[i]));
        ASSERT_EQ (both.left[i], both.right[i]);
    }

    // Hard right leaves channel 0 silent.
    VoiceRig right;
    right.record().pan = 1.0f;
    right.setMachine (5, 0);
    right.start (60, ahSyllable());
    const auto panned = right.renderStereo (right.seconds (0.3));
    EXPECT_LT (peak (panned.left, static_cast<std::size_t> (right.seconds (0.05))), 1e-6f);
    EXPECT_GT (peak (panned.right), 0.01f);
}

TEST (VoiceOutput, MachineChangeBetweenBlocksRampsWithoutAJump)
{
    VoiceRig rig;
    rig.setMachine (3, voiceNamed (3, "Clara"));
    rig.start (57, ahSyllable());
    const auto before = rig.renderMono (rig.seconds (0.3));
    const float claraGain = rig.voice->getSmoothedMachineGain();
    EXPECT_NEAR (claraGain, machineTable[3].machineGain * 1.14f, 1e-4f);

    float largestStep = 0.0f;
    for (std::size_t i = before.size() - 4800; i < before.size(); ++i)
        largestStep = std::max (largestStep, std::abs (before[i] - before[i - 1]));

    rig.setMachine (3, voiceNamed (3, "Classic 84"));
    std::vector<float> gains, out;
    rig.renderEach (rig.seconds (0.03), [&] (int, float x) {
        gains.push_back (rig.voice->getSmoothedMachineGain());
        out.push_back (x);
    });

    EXPECT_TRUE (rig.voice->isVoiceActive());

    // The gain walks down over 15 ms.
    const auto ramp = static_cast<std::size_t> (rig.seconds (0.015));
    EXPECT_LT (gains[0], claraGain);
    EXPECT_GT (gains[ramp / 2], machineTable[3].machineGain + 0.1f);
    EXPECT_FLOAT_EQ (gains[ramp], machineTable[3].machineGain);

    float step = std::abs (out[0] - before.back());
    for (std::size_t i = 1; i < out.size(); ++i)
        step = std::max (step, std::abs (out[i] - out[i - 1]));
    EXPECT_LT (step, 3.0f * largestStep);
}

//==============================================================================
// Set-up, sounds and robustness.

TEST (VoiceSetup, PrepareRulesAndSounds)
{
    // Nothing renders before prepareVoice.
    VoiceRig unprepared (48000.0, 0, false);
    unprepared.start (60, ahSyllable());
    EXPECT_EQ (peak (unprepared.renderMono (4800)), 0.0f);

    VoiceRig rig;
    rig.voice->prepareVoice (800.0, 256);
    EXPECT_EQ (rig.voice->getVoiceSampleRate(), 44100.0);
    rig.voice->prepareVoice (96000.0, 0);
    EXPECT_EQ (rig.voice->getVoiceSampleRate(), 96000.0);

    TarvikSound sound;
    OtherSound other;
    EXPECT_TRUE (rig.voice->canPlaySound (&sound));
    EXPECT_FALSE (rig.voice->canPlaySound (&other));
    EXPECT_FALSE (rig.voice->canPlaySound (nullptr));

    EXPECT_FLOAT_EQ (sound.chirp[1], 42.0f / 110.0f);
    EXPECT_FLOAT_EQ (sound.chirp[40], 1.0f / 110.0f);
    EXPECT_EQ (sound.chirp[41], 0.0f);
    EXPECT_EQ (sound.chirp[50], 0.0f);
}

TEST (VoiceSetup, OtherSoundLeavesM1WithTheGlottalPulse)
{
    const auto render = [] (bool ownSound)
    {
        juce::SynthesiserSound::Ptr other = new OtherSound(); // outlives the voice that plays it
        VoiceRig rig;
        rig.setMachine (0, 0);
        rig.voice->pendingSyllable = ahSyllable();
        rig.start (69, 0.8f, ownSound ? nullptr : other.get());
        return rig.renderMono (rig.seconds (0.5));
    };

    const auto chirp = render (true);
    const auto pulse = render (false);
    EXPECT_FALSE (bitIdentical (chirp, pulse));
    EXPECT_GT (rms (pulse, 9600), 0.003);

    double correlation = 0.0;
    EXPECT_NEAR (measuredPitch (pulse, 9600, 8000.0 / 36.0, 48000.0, correlation), 8000.0 / 36.0, 2.5);
}

#if LIRRABEL_TEST_MXCSR
TEST (VoiceSetup, FlushesDenormalsWhileRenderingAndRestoresTheMode)
{
    VoiceRig rig;
    rig.start (60, ahSyllable());

    const unsigned int before = _mm_getcsr();
    _mm_setcsr (before & ~0x8040u); // neither flush-to-zero nor denormals-are-zero
    const unsigned int plain = _mm_getcsr();
    rig.renderMono (1024);
    EXPECT_EQ (_mm_getcsr(), plain);
    _mm_setcsr (before);
}
#endif

TEST (VoiceSetup, BrokenSampleRecoversOnTheNextOne)
{
    VoiceRig rig;
    rig.setMachine (5, 0);
    rig.start (60, ahSyllable());
    rig.renderMono (rig.seconds (0.2));

    TarvikVoiceTestAccess::poisonDcBlocker (*rig.voice);
    std::vector<float> out;
    rig.renderEach (rig.seconds (0.2), [&] (int, float x) { out.push_back (x); });

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_GT (rms (out, static_cast<std::size_t> (rig.seconds (0.1))), 0.003);
    EXPECT_TRUE (std::isfinite (rig.voice->getLastOutput()));
}

// The voice runs its machine over a span and then the output chain stage by
// stage over it: whole blocks must give the samples of one-sample blocks,
// which take every step in sample order.
TEST (VoiceSetup, BlocksMatchSampleBySampleRendering)
{
    struct Case
    {
        const char* name;
        int machine;
        bool everyStage;    // EQ, grit, width, unison, vibrato and pan on
        bool codaAndOnset;  // a pattern note with an onset plosive and a timed coda
        bool breathStop;    // stopped with a breath after the first 3072 samples
        bool poison;        // the DC blocker broken after the first 3072 samples
        bool moveSound;     // gain, pan, width, grit and formant moved after the first 3072 samples
        float noteSeconds = 0.2f; // the pattern note's length
        bool onset = true;        // false: the coda follows a vowel that settled
    };

    const Case cases[] = {
        { "held M4", 3, false, false, false, false, false },
        { "every stage M9", 8, true, false, false, false, false },
        { "onset and coda M2", 1, false, true, false, false, false },
        { "held vowel and coda, every stage M6", 5, true, true, false, false, false, 0.31f, false },
        { "breath M6", 5, false, false, true, false, false },
        { "broken state M10", 9, true, false, false, true, false },
        { "moving sound M4", 3, false, false, false, false, true },
        { "moving sound and breath M9", 8, true, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceRig blocks, samples;

        for (auto* rig : { &blocks, &samples })
        {
            auto& rec = rig->record();

            if (c.everyStage)
            {
                rec.eqOn = 1;
                rec.eqHp = 90.0f;
                rec.eqLow = 3.0f;
                rec.eqMid = -4.0f;
                rec.eqHigh = 2.5f;
                rec.eqLp = 12000.0f;
                rec.grit = 6.0f;
                rec.width = 1.0f;
                rec.harmonize = 10.0f;
                rec.harmonizeMode = 5;
                rec.vibrato = 8.0f;
                rec.pan = 0.3f;
            }

            rig->setMachine (c.machine, 0);
            NoteExpression expression;
            Syllable syllable = ahSyllable();

            if (c.codaAndOnset)
            {
                expression = patternNote (c.noteSeconds);
                syllable = withCoda ({ 0.04f, 0.05f });
                syllable.onset[0] = consonant (Phoneme::T, false, 0.05f);
                syllable.onsetCount = c.onset ? 1 : 0;
            }

            if (c.breathStop)
                expression.breath = 1.0f;

            rig->start (57, syllable, expression);
        }

        const auto render = [] (VoiceRig& rig, int count, int block)
        {
            return rig.renderStereo (count, block);
        };

        auto a = render (blocks, 3072, 512);
        auto b = render (samples, 3072, 1);

        for (auto* rig : { &blocks, &samples })
        {
            if (c.breathStop)
                rig->voice->stopNote (0.0f, true);

            if (c.poison)
                TarvikVoiceTestAccess::poisonDcBlocker (*rig->voice);

            if (c.moveSound)
            {
                auto& rec = rig->record();
                rec.gain = 0.6f;
                rec.pan = -0.5f;
                rec.width = 0.6f;
                rec.grit = 3.0f;
                rec.formant = 30.0f;
                rig->apply();
            }
        }

        const auto a2 = render (blocks, 9216, 512);
        const auto b2 = render (samples, 9216, 1);
        a.left.insert (a.left.end(), a2.left.begin(), a2.left.end());
        a.right.insert (a.right.end(), a2.right.begin(), a2.right.end());
        b.left.insert (b.left.end(), b2.left.begin(), b2.left.end());
        b.right.insert (b.right.end(), b2.right.begin(), b2.right.end());

        ASSERT_GT (rms (a.left, 0), 0.003);
        int differing = 0;

        for (std::size_t i = 0; i < a.left.size(); ++i)
            differing += (a.left[i] != b.left[i] || a.right[i] != b.right[i]) ? 1 : 0;

        EXPECT_EQ (differing, 0);
        EXPECT_EQ (blocks.voice->getLastOutput(), samples.voice->getLastOutput());

        if (c.poison)
            EXPECT_EQ (a.left[3072], 0.0f);
    }
}

// A held vowel runs its machine over pieces of samples: a piece that ends at
// a huge sample draws its pitch and noise again up to there, and the voice
// must go on as one-sample blocks do.
TEST (VoiceSetup, HeldSpansEndingAtHugeSamplesMatchSampleBySampleRendering)
{
    for (const int machine : { 5, 7, 8 })
    {
        SCOPED_TRACE (machine);
        VoiceRig blocks, samples;

        for (auto* rig : { &blocks, &samples })
        {
            rig->record().vibrato = 8.0f; // the pitch moves every sample
            rig->setMachine (machine, 0);
            rig->start (57, ahSyllable());
        }

        std::vector<float> a, b;
        const auto render = [&] (int count)
        {
            const auto x = blocks.renderStereo (count, 512);
            const auto y = samples.renderStereo (count, 1);
            a.insert (a.end(), x.left.begin(), x.left.end());
            b.insert (b.end(), y.left.begin(), y.left.end());
        };

        render (24576);
        float& levelA = TarvikVoiceTestAccess::machineLevel (*blocks.voice);
        float& levelB = TarvikVoiceTestAccess::machineLevel (*samples.voice);
        const float level = levelA;

        // Stretches of huge samples at assorted places in the blocks.
        for (int stretch = 0; stretch < 12; ++stretch)
        {
            levelA = levelB = 1.0e25f;
            render (3 + 37 * stretch);
            levelA = levelB = level;
            render (300 + 53 * stretch);
        }

        ASSERT_GT (rms (a, a.size() - 300), 0.003);

        int differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i] ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST (VoiceSetup, TrackIndexClampsAndMetersAccumulate)
{
    VoiceRig rig;
    rig.voice->setTrackIndex (7);
    EXPECT_EQ (rig.voice->trackIndex, 2);
    rig.voice->setTrackIndex (-3);
    EXPECT_EQ (rig.voice->trackIndex, 0);

    rig.start (60, ahSyllable());
    rig.renderStereo (1000, 250);
    EXPECT_EQ (rig.voice->meterSampleCount, 1000);
    const float sum = rig.voice->meterSumSquares;
    rig.renderStereo (500, 250);
    EXPECT_EQ (rig.voice->meterSampleCount, 1500);
    EXPECT_GT (rig.voice->meterSumSquares, sum);
    EXPECT_GE (rig.voice->meterPeakLeft, 0.0f);
}

// Each block's meters come from the samples it added: into a cleared buffer,
// the peaks are the largest output magnitudes, bit for bit.
TEST (VoiceSetup, MeterPeaksAreTheLargestSamples)
{
    for (const float width : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (width);
        VoiceRig rig;
        rig.record().width = width;
        rig.record().pan = 0.3f;
        rig.setMachine (5, 0);
        rig.start (57, ahSyllable());
        const auto out = rig.renderStereo (rig.seconds (0.3), 512);

        float left = 0.0f, right = 0.0f;

        for (std::size_t i = 0; i < out.left.size(); ++i)
        {
            left = std::max (left, std::abs (out.left[i]));
            right = std::max (right, std::abs (out.right[i]));
        }

        EXPECT_GT (left, 0.01f);
        EXPECT_EQ (rig.voice->meterPeakLeft, left);
        EXPECT_EQ (rig.voice->meterPeakRight, right);
    }
}

//==============================================================================
// Sweep: every machine and voice, four rates, random syllables, expression and sound.

TEST (VoiceSweep, EveryVoiceStaysFiniteBoundedAndFreesItself)
{
    std::mt19937 random (20240611u);
    const auto uniform = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const auto integer = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        for (int m = 0; m < numMachines; ++m)
        {
            for (int v = 0; v < machineTable[m].voiceCount; ++v)
            {
                VoiceRig rig (rate, integer (0, 8));
                auto& r = rig.record();
                r.formant = uniform (-60.0f, 60.0f);
                r.grit = uniform (0.0f, 10.0f);
                r.harmonize = uniform (0.0f, 10.0f);
                r.harmonizeMode = integer (0, 5);
                r.whisper = uniform (0.0f, 1.0f);
                r.vibrato = uniform (0.0f, 10.0f);
                r.glide = uniform (0.0f, 10.0f);
                r.pan = uniform (-1.0f, 1.0f);
                r.width = uniform (0.0f, 1.0f);
                r.gain = uniform (0.0f, 2.52f);
                r.eqHp = uniform (20.0f, 400.0f);
                r.eqLow = uniform (-24.0f, 18.0f);
                r.eqMid = uniform (-24.0f, 18.0f);
                r.eqHigh = uniform (-24.0f, 18.0f);
                r.eqLp = uniform (1500.0f, 20000.0f);
                r.pitchOffset = uniform (-12.0f, 12.0f);
                rig.trackSound.modWheel = uniform (0.0f, 1.0f);
                rig.trackSound.modTarget = integer (0, 3);
                rig.setMachine (m, v);

                std::vector<std::uint8_t> codes;
                for (int i = integer (0, 3); i > 0; --i)
                    codes.push_back (static_cast<std::uint8_t> (integer (Phoneme::W, Phoneme::JH)));
                codes.push_back (static_cast<std::uint8_t> (integer (Phoneme::IY, Phoneme::AW)));
                for (int i = integer (0, 3); i > 0; --i)
                    codes.push_back (static_cast<std::uint8_t> (integer (Phoneme::W, Phoneme::JH)));
                Syllable syllable;
                buildSyllable (syllable, codes, "x", false);

                NoteExpression e;
                e.formant = uniform (-50.0f, 50.0f);
                e.vibrato = uniform (-5.0f, 5.0f);
                e.whisper = uniform (-0.5f, 0.5f);
                e.slide = uniform (-12.0f, 12.0f);
                e.lengthSeconds = uniform (0.05f, 0.5f);
                e.breath = uniform (0.0f, 1.0f);
                e.fromNote = static_cast<std::uint8_t> (integer (0, 1));
                e.slideFlag = static_cast<std::uint8_t> (integer (0, 1));
                e.hasPitchCurve = static_cast<std::uint8_t> (integer (0, 1));
                for (auto& p : e.pitchCurve)
                    p = uniform (-12.0f, 12.0f);
                rig.lastFrequency[rig.voice->trackIndex] = uniform (0.0f, 900.0f);
                rig.setWheel (integer (0, 16383));

                rig.start (integer (24, 108), syllable, e, uniform (0.0f, 1.2f));
                auto out = rig.renderStereo (rig.seconds (e.lengthSeconds), integer (1, 700));
                rig.voice->stopNote (0.0f, true);
                const auto tail = rig.renderStereo (rig.seconds (0.6), 512);
                out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());

                const std::string where = label ({ m, v }) + " at " + std::to_string (static_cast<int> (rate));
                ASSERT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return std::isfinite (x) && std::abs (x) < 8.0f; })) << where;
                ASSERT_FALSE (rig.voice->isVoiceActive()) << where;
                ASSERT_EQ (peak (rig.renderMono (512)), 0.0f) << where;
            }
        }
    }
}
