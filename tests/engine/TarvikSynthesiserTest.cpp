#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"
#include "lyrics/SyllablePlanBuilder.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
    /** A plan of n lyric syllables named "s0", "s1", ... on the "Ah" vowel. */
    std::unique_ptr<SyllablePlan> namedPlan (int lyrics, int noteTexts = 0)
    {
        auto plan = std::make_unique<SyllablePlan>();
        sustainedVowelPlan (*plan);
        const Syllable ah = plan->lyric[0];

        plan->lyricCount = lyrics;
        for (int i = 0; i < std::min (lyrics, SyllablePlan::maxSyllables); ++i)
        {
            plan->lyric[i] = ah;
            std::snprintf (plan->lyric[i].text, sizeof (plan->lyric[i].text), "s%d", i);
        }

        plan->noteTextCount = noteTexts;
        for (int i = 0; i < noteTexts; ++i)
        {
            plan->noteText[i] = ah;
            std::snprintf (plan->noteText[i].text, sizeof (plan->noteText[i].text), "n%d", i);
        }

        return plan;
    }

    //==========================================================================
    // The synthesiser with one sound and nine voices, set up the way the
    // processor's constructor and prepareToPlay set it up.
    struct SynthRig
    {
        explicit SynthRig (std::optional<double> rate = 48000.0, bool withSound = true)
        {
            synth.clearVoices();
            synth.clearSounds();

            if (withSound)
                synth.addSound (new TarvikSound());

            for (int i = 0; i < TarvikSynthesiser::numVoices; ++i)
            {
                auto* v = new TarvikVoice (i);
                v->setTrackLastFrequency (lastFrequency);
                v->setCurrentPlaybackSampleRate (synth.getSampleRate());
                synth.addVoice (v);
                synth.voices[static_cast<std::size_t> (i)] = v;
            }

            if (rate.has_value())
            {
                synth.setCurrentPlaybackSampleRate (*rate);
                for (auto* v : synth.voices)
                    v->prepareVoice (*rate, 512);
            }

            synth.trackCount = 3;
        }

        void setPlan (int track, std::unique_ptr<SyllablePlan> plan)
        {
            plans[static_cast<std::size_t> (track)] = std::move (plan);
            synth.setTrackPlan (track, plans[static_cast<std::size_t> (track)].get());
        }

        void render (int samples)
        {
            juce::MidiBuffer none;

            for (int done = 0; done < samples; done += 512)
            {
                const int n = std::min (512, samples - done);
                buffer.clear();
                synth.renderNextBlock (buffer, none, 0, n);
            }
        }

        std::vector<TarvikVoice*> active() const
        {
            std::vector<TarvikVoice*> a;
            for (auto* v : synth.voices)
                if (v->isVoiceActive())
                    a.push_back (v);
            return a;
        }

        /** The newest voice playing a note (JUCE's note), or null. */
        TarvikVoice* playing (int note) const
        {
            TarvikVoice* found = nullptr;
            for (auto* v : synth.voices)
                if (v->getCurrentlyPlayingNote() == note && (found == nullptr || found->wasStartedBefore (*v)))
                    found = v;
            return found;
        }

        std::string sungBy (int note) const
        {
            auto* v = playing (note);
            return v != nullptr ? std::string (v->getCurrentSyllable().text) : std::string ("<none>");
        }

        TarvikSynthesiser synth;
        float lastFrequency[3] = {};
        std::unique_ptr<SyllablePlan> plans[3];
        juce::AudioBuffer<float> buffer { 2, 512 };
    };

    NoteExpression continuation()
    {
        NoteExpression e;
        e.continuation = 1;
        return e;
    }

    float peakOf (const juce::AudioBuffer<float>& b, int samples)
    {
        float p = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            p = std::max (p, b.getMagnitude (c, 0, samples));
        return p;
    }
}

//==============================================================================
// Live-note routing by MIDI channel and Auto.

struct RouteCase
{
    const char* name;
    int channels[3];
    int trackCount;
    int activeTrack;
    int noteChannel;
    std::vector<int> tracks;
};

class SynthRouting : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P (SynthRouting, NoteReachesTheSelectedTracks)
{
    const auto& c = GetParam();
    SynthRig rig;

    for (int t = 0; t < 3; ++t)
        rig.synth.trackMidiChannel[static_cast<std::size_t> (t)] = c.channels[t];

    rig.synth.trackCount = c.trackCount;
    rig.synth.activeTrack = c.activeTrack;
    rig.synth.noteOn (c.noteChannel, 60, 0.8f);

    std::vector<int> tracks;
    for (auto* v : rig.active())
    {
        tracks.push_back (v->trackIndex);
        EXPECT_EQ (v->getCurrentlyPlayingNote(), 60);
        EXPECT_TRUE (v->isPlayingChannel (c.noteChannel));
    }

    std::sort (tracks.begin(), tracks.end());
    EXPECT_EQ (tracks, c.tracks);
}

INSTANTIATE_TEST_SUITE_P (
    Channels, SynthRouting,
    ::testing::Values (RouteCase { "OwnChannelAndAll", { 1, 17, 4 }, 3, 0, 1, { 0, 1 } },
                       RouteCase { "FixedElsewhereIsSilent", { 2, 3, 4 }, 3, 0, 1, {} },
                       RouteCase { "LowestAutoWhenActiveIsFixed", { 5, 0, 0 }, 3, 0, 3, { 1 } },
                       RouteCase { "ActiveTrackWhenItIsAuto", { 5, 0, 0 }, 3, 2, 3, { 2 } },
                       RouteCase { "ClaimedNoteSkipsAuto", { 3, 0, 0 }, 3, 1, 3, { 0 } },
                       RouteCase { "DisabledTracksHearNothing", { 1, 1, 1 }, 1, 2, 1, { 0 } },
                       RouteCase { "ActiveTrackClampedToEnabled", { 0, 0, 0 }, 2, 2, 9, { 1 } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Round-robin syllables with the chord window.

TEST (SynthLiveSyllables, ChordWindowSharesAndCursorWraps)
{
    SynthRig rig;
    rig.setPlan (0, namedPlan (5));

    rig.synth.noteOn (1, 60, 0.8f);
    rig.render (480); // 10 ms: inside the 864-sample window
    rig.synth.noteOn (1, 64, 0.8f);
    rig.render (960); // 30 ms after the first note
    rig.synth.noteOn (1, 67, 0.8f);

    EXPECT_EQ (rig.sungBy (60), "s0");
    EXPECT_EQ (rig.sungBy (64), "s0");
    EXPECT_EQ (rig.sungBy (67), "s1");
    EXPECT_EQ (rig.synth.currentLiveSyllable[0], 1);

    // Past the last syllable the line starts again.
    std::vector<std::string> sung;
    for (int note = 70; note < 74; ++note)
    {
        rig.render (1000);
        rig.synth.noteOn (1, note, 0.8f);
        sung.push_back (rig.sungBy (note));
    }
    EXPECT_EQ (sung, (std::vector<std::string> { "s2", "s3", "s4", "s0" }));

    rig.synth.resetLiveSyllables();
    EXPECT_EQ (rig.synth.currentLiveSyllable[0], -1);
    rig.synth.noteOn (1, 75, 0.8f);
    EXPECT_EQ (rig.sungBy (75), "s0");
}

TEST (SynthLiveSyllables, OneSyllablePlanAndAhMode)
{
    SynthRig rig;
    rig.setPlan (0, namedPlan (1));

    for (int note = 60; note < 64; ++note)
    {
        rig.render (2000);
        rig.synth.noteOn (1, note, 0.8f);
        EXPECT_EQ (rig.sungBy (note), "s0");
    }

    // "Ah" mode leaves the cursor alone.
    rig.setPlan (1, namedPlan (4));
    rig.synth.trackMidiChannel = { 1, 2, 0 };
    rig.synth.liveAhMode = true;
    rig.synth.noteOn (2, 70, 0.8f);
    EXPECT_EQ (rig.sungBy (70), "Ah");
    EXPECT_EQ (rig.synth.currentLiveSyllable[1], -1);

    rig.synth.liveAhMode = false;
    rig.render (2000);
    rig.synth.noteOn (2, 71, 0.8f);
    EXPECT_EQ (rig.sungBy (71), "s0");
}

TEST (SynthLiveSyllables, ChordWindowFollowsTheRate)
{
    struct Case
    {
        std::optional<double> rate;
        int window;
    };

    const Case cases[] = { { std::nullopt, 794 }, { 0.0, 793 }, { 800.0, 793 }, { 44100.0, 793 }, { 48000.0, 864 } };

    for (const auto& c : cases)
    {
        SynthRig rig (std::nullopt);
        if (c.rate.has_value())
            rig.synth.setCurrentPlaybackSampleRate (*c.rate);
        rig.setPlan (0, namedPlan (3));

        rig.synth.noteOn (1, 60, 0.8f);
        rig.render (c.window);
        rig.synth.noteOn (1, 62, 0.8f);
        EXPECT_EQ (rig.sungBy (62), "s0") << c.window;
        rig.render (1);
        rig.synth.noteOn (1, 64, 0.8f);
        EXPECT_EQ (rig.sungBy (64), "s1") << c.window;
    }
}

TEST (SynthLiveSyllables, PlanChangesKeepTheCursorInRange)
{
    SynthRig rig;
    rig.setPlan (0, namedPlan (5));

    for (int note = 60; note < 64; ++note)
    {
        rig.synth.noteOn (1, note, 0.8f);
        rig.render (1000);
    }
    ASSERT_EQ (rig.synth.currentLiveSyllable[0], 3);

    // Three syllables: the next position (4) and the current one (3) fall outside.
    rig.setPlan (0, namedPlan (3));
    EXPECT_EQ (rig.synth.currentLiveSyllable[0], -1);
    rig.synth.noteOn (1, 70, 0.8f);
    EXPECT_EQ (rig.sungBy (70), "s0");

    // No plan: the fallback "Ah".
    rig.synth.setTrackPlan (0, nullptr);
    EXPECT_EQ (rig.synth.getTrackSyllableCount (0), 1);
    EXPECT_STREQ (rig.synth.getTrackPlan (0).lyric[0].text, "Ah");
    EXPECT_STREQ (rig.synth.getTrackPlan (9).lyric[0].text, "Ah");

    // A plan without lyric syllables is skipped by live and scheduled notes.
    rig.synth.allNotesOff (0, false);
    rig.setPlan (0, namedPlan (0));
    rig.synth.noteOn (1, 72, 0.8f);
    rig.synth.startTrackNote (0, 72, 0.8f, 0, -1, NoteExpression {});
    EXPECT_TRUE (rig.active().empty());

    // A count beyond the record is read as its 128 entries.
    rig.setPlan (0, namedPlan (128));
    rig.plans[0]->lyricCount = 100000;
    rig.synth.startTrackNote (0, 72, 0.8f, -1, -1, NoteExpression {});
    EXPECT_EQ (rig.synth.currentLiveSyllable[0], 127);
    EXPECT_EQ (rig.synth.getTrackSyllableCount (0), 128);
}

TEST (SynthLiveSyllables, NothingStartsWithoutASound)
{
    SynthRig rig (48000.0, false);
    rig.synth.noteOn (1, 60, 0.8f);
    rig.synth.startTrackNote (0, 60, 0.8f, 0, -1, NoteExpression {});
    EXPECT_TRUE (rig.active().empty());
}

//==============================================================================
// Scheduled notes.

TEST (SynthTrackNotes, SyllableNumbersAndNoteTextOverrides)
{
    SynthRig rig;
    rig.setPlan (1, namedPlan (5, 2));

    struct Case
    {
        int pitch, syllable, override;
        const char* sung;
        int cursor;
    };

    const Case cases[] = { { 60, -1, -1, "s4", 4 }, { 61, 7, -1, "s2", 2 }, { 62, 3, 1, "n1", 3 },
                           { 63, 0, 2, "s0", 0 },   { 64, -6, 0, "n0", 4 } };

    for (const auto& c : cases)
    {
        NoteExpression e;
        e.lengthSeconds = 0.25f;
        e.fromNote = 1;
        rig.synth.startTrackNote (1, c.pitch, 0.8f, c.syllable, c.override, e);

        auto* v = rig.playing (c.pitch);
        ASSERT_NE (v, nullptr);
        EXPECT_STREQ (v->getCurrentSyllable().text, c.sung) << c.pitch;
        EXPECT_EQ (rig.synth.currentLiveSyllable[1], c.cursor) << c.pitch;
        EXPECT_EQ (v->trackIndex, 1);
        EXPECT_TRUE (v->isPlayingChannel (2));
        EXPECT_FLOAT_EQ (v->getCurrentExpression().lengthSeconds, 0.25f);
        EXPECT_EQ (v->pendingExpression.fromNote, 0); // consumed by the start
    }

    // Out-of-range tracks are clamped.
    rig.setPlan (2, namedPlan (2));
    rig.synth.startTrackNote (9, 70, 0.8f, 1, -1, NoteExpression {});
    ASSERT_NE (rig.playing (70), nullptr);
    EXPECT_EQ (rig.playing (70)->trackIndex, 2);
}

TEST (SynthTrackNotes, StopsByTrackAndPitch)
{
    SynthRig rig;
    rig.synth.startTrackNote (0, 60, 0.8f, 0, -1, NoteExpression {});
    rig.synth.startTrackNote (0, 64, 0.8f, 0, -1, NoteExpression {});
    rig.synth.startTrackNote (1, 60, 0.8f, 0, -1, NoteExpression {});
    rig.synth.startTrackNote (2, 67, 0.8f, 0, -1, NoteExpression {});
    rig.render (4800);

    rig.synth.stopTrackNote (0, 60);
    rig.render (4800);
    std::set<std::pair<int, int>> sounding;
    for (auto* v : rig.active())
        sounding.insert ({ v->trackIndex, v->getCurrentlyPlayingNote() });
    EXPECT_EQ (sounding, (std::set<std::pair<int, int>> { { 0, 64 }, { 1, 60 }, { 2, 67 } }));

    rig.synth.stopTrackNotes (-4); // track 0
    rig.render (4800);
    sounding.clear();
    for (auto* v : rig.active())
        sounding.insert ({ v->trackIndex, v->getCurrentlyPlayingNote() });
    EXPECT_EQ (sounding, (std::set<std::pair<int, int>> { { 1, 60 }, { 2, 67 } }));

    // A scheduled note plays on channel track + 1, so a live note-off there releases it.
    rig.synth.noteOff (3, 67, 0.0f, true);
    rig.render (4800);
    ASSERT_EQ (rig.active().size(), 1u);
    EXPECT_EQ (rig.active()[0]->trackIndex, 1);
}

TEST (SynthTrackNotes, ContinuationGlidesTheSoundingVoice)
{
    SynthRig rig;
    rig.setPlan (0, namedPlan (3));
    rig.synth.startTrackNote (0, 60, 0.8f, 1, -1, NoteExpression {});
    rig.render (4800);
    ASSERT_EQ (rig.active().size(), 1u);
    auto* voice = rig.active()[0];
    const float atStart = voice->getFrequencyCurrent();

    NoteExpression legato = continuation();
    legato.lengthSeconds = 0.4f;
    rig.synth.startTrackNote (0, 64, 0.5f, 2, -1, legato);

    ASSERT_EQ (rig.active().size(), 1u);
    EXPECT_EQ (rig.active()[0], voice);
    EXPECT_EQ (voice->getCurrentlyPlayingNote(), 60); // no new start
    EXPECT_EQ (voice->sungPitch, 64);
    EXPECT_STREQ (voice->getCurrentSyllable().text, "s1");
    EXPECT_NEAR (voice->getFrequencyTarget(), 329.63f, 0.01f);
    EXPECT_FLOAT_EQ (rig.lastFrequency[0], voice->getFrequencyTarget());
    EXPECT_FLOAT_EQ (voice->getFrequencyCurrent(), atStart); // it glides from where it was
    EXPECT_EQ (voice->getCurrentExpression().slideFlag, 1);
    EXPECT_FLOAT_EQ (voice->getCurrentExpression().lengthSeconds, 0.4f);
    EXPECT_FLOAT_EQ (voice->getVelocity(), 0.5f);
    EXPECT_EQ (voice->getNoteTime(), 0.0);

    // The pitch compared by a stop is the sung one.
    rig.synth.stopTrackNote (0, 60);
    rig.render (9600);
    EXPECT_TRUE (voice->isEnvelopeActive());
    rig.synth.stopTrackNote (0, 64);
    rig.render (9600);
    EXPECT_FALSE (voice->isVoiceActive());

    // With nothing sounding on the track a continuation starts a fresh voice.
    rig.synth.startTrackNote (1, 67, 0.8f, 0, -1, continuation());
    ASSERT_EQ (rig.active().size(), 1u);
    EXPECT_EQ (rig.active()[0]->trackIndex, 1);
    EXPECT_EQ (rig.active()[0]->getCurrentlyPlayingNote(), 67);
}

//==============================================================================
// Rendering into track buffers.

TEST (SynthRendering, VoicesRenderIntoTheirTracksBuffers)
{
    SynthRig rig;
    juce::AudioBuffer<float> tracks[3] = { { 2, 512 }, { 2, 512 }, { 2, 512 } };
    for (int t = 0; t < 3; ++t)
        rig.synth.trackBuffers[static_cast<std::size_t> (t)] = &tracks[t];

    rig.synth.startTrackNote (1, 60, 0.8f, 0, -1, NoteExpression {});
    juce::MidiBuffer none;

    for (int block = 0; block < 20; ++block)
    {
        for (auto& b : tracks)
            b.clear();
        rig.buffer.clear();
        rig.synth.renderNextBlock (rig.buffer, none, 0, 512);

        ASSERT_EQ (peakOf (tracks[0], 512), 0.0f);
        ASSERT_EQ (peakOf (tracks[2], 512), 0.0f);
        ASSERT_EQ (peakOf (rig.buffer, 512), 0.0f);
    }
    EXPECT_GT (peakOf (tracks[1], 512), 0.001f);

    // Without track buffers every voice adds into the output.
    rig.synth.startTrackNote (2, 64, 0.8f, 0, -1, NoteExpression {});
    rig.synth.trackBuffers = {};
    rig.render (4800);
    juce::AudioBuffer<float> alone (2, 512);
    alone.clear();
    rig.synth.renderNextBlock (alone, none, 0, 512);
    EXPECT_GT (peakOf (alone, 512), 0.001f);
}

//==============================================================================
// Stealing and repeated notes.

TEST (SynthStealing, TenthNoteStealsAndRepeatedNotesStack)
{
    SynthRig rig;

    for (int i = 0; i < 10; ++i)
        rig.synth.noteOn (1, 60 + i, 0.8f);

    EXPECT_EQ (rig.active().size(), 9u);
    std::set<int> notes;
    for (auto* v : rig.active())
        notes.insert (v->getCurrentlyPlayingNote());

    // JUCE keeps the lowest and highest and takes the oldest of the rest.
    EXPECT_EQ (notes, (std::set<int> { 60, 62, 63, 64, 65, 66, 67, 68, 69 }));

    // A repeated note starts a second voice; its note-off releases both.
    SynthRig again;
    again.synth.noteOn (1, 60, 0.8f);
    again.render (2400);
    again.synth.noteOn (1, 60, 0.8f);
    ASSERT_EQ (again.active().size(), 2u);
    for (auto* v : again.active())
        EXPECT_TRUE (v->isEnvelopeActive());

    again.synth.noteOff (1, 60, 0.0f, true);
    again.render (9600);
    EXPECT_TRUE (again.active().empty());
}

//==============================================================================
// Wheels and controllers.

TEST (SynthControls, PitchWheelModWheelAndPedals)
{
    SynthRig rig;
    rig.synth.trackMidiChannel = { 1, 2, 0 };
    rig.synth.noteOn (1, 60, 0.8f);
    rig.synth.noteOn (2, 62, 0.8f);
    auto* one = rig.playing (60);
    auto* two = rig.playing (62);
    ASSERT_TRUE (one != nullptr && two != nullptr);

    rig.synth.handlePitchWheel (1, 16383);
    EXPECT_FLOAT_EQ (rig.synth.pitchBend.load(), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (one->getWheel(), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (two->getWheel(), 0.0f);

    rig.synth.handlePitchWheel (0, -300);
    EXPECT_FLOAT_EQ (rig.synth.pitchBend.load(), -1.0f);
    EXPECT_FLOAT_EQ (two->getWheel(), -1.0f);

    rig.synth.sendPitchWheelToAllChannels (20000);
    EXPECT_FLOAT_EQ (rig.synth.pitchBend.load(), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (one->getWheel(), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (two->getWheel(), 8191.0f / 8192.0f);

    // The wheel position JUCE kept is what the next note on that channel starts with.
    rig.synth.noteOn (1, 64, 0.8f);
    EXPECT_NEAR (rig.playing (64)->getBendSemitones(), 2.0f * 8191.0f / 8192.0f, 1e-5f);

    rig.synth.handleController (2, 1, 127);
    EXPECT_FLOAT_EQ (rig.synth.modWheel, 1.0f);
    EXPECT_FLOAT_EQ (rig.synth.modWheelDisplay.load(), 1.0f);
    EXPECT_FLOAT_EQ (two->getTrackSound().modWheel, 1.0f);
    EXPECT_FLOAT_EQ (one->getTrackSound().modWheel, 0.0f);

    rig.synth.setModWheel (300);
    EXPECT_FLOAT_EQ (rig.synth.modWheel, 1.0f);
    rig.synth.setModWheel (64);
    for (auto* v : rig.synth.voices)
        EXPECT_FLOAT_EQ (v->getTrackSound().modWheel, 64.0f / 127.0f);

    // Sustain pedal: a note-off while it is down keeps the note sounding.
    rig.synth.handleController (1, 64, 127);
    rig.synth.noteOff (1, 60, 0.0f, true);
    rig.render (9600);
    EXPECT_TRUE (one->isEnvelopeActive());
    rig.synth.handleController (1, 64, 0);
    rig.render (9600);
    EXPECT_FALSE (one->isVoiceActive());
}

TEST (SynthControls, RateChangeStopsEveryNoteAtOnce)
{
    SynthRig rig;
    rig.synth.noteOn (1, 60, 0.8f);
    rig.synth.noteOn (1, 64, 0.8f);

    rig.synth.setCurrentPlaybackSampleRate (48000.0); // unchanged: notes stay
    EXPECT_EQ (rig.active().size(), 2u);

    rig.synth.setCurrentPlaybackSampleRate (96000.0);
    EXPECT_TRUE (rig.active().empty());
    EXPECT_EQ (rig.synth.getSampleRate(), 96000.0);
    EXPECT_EQ (rig.synth.voices[4]->getSampleRate(), 96000.0);
}

//==============================================================================
// Real-time safety of the audio-thread paths.

TEST (SynthRealtime, NoAllocationAndOnlyTheSynthesisersOwnLocks)
{
    SynthRig rig;
    rig.setPlan (0, namedPlan (5, 2));
    rig.setPlan (1, namedPlan (3));
    rig.synth.trackMidiChannel = { 1, 17, 0 };

    juce::AudioBuffer<float> tracks[3] = { { 2, 512 }, { 2, 512 }, { 2, 512 } };
    for (int t = 0; t < 3; ++t)
        rig.synth.trackBuffers[static_cast<std::size_t> (t)] = &tracks[t];

    // Twelve note-ons on two tracks per block: stealing every time.
    juce::MidiBuffer midi;
    for (int i = 0; i < 12; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, 0.7f), 10 + 40 * i);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 100);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 140);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 200);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 66, 127), 210);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 67, 127), 220);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 230);
    for (int i = 0; i < 12; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * i), 300 + 10 * i);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 460);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 66, 0), 470);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 500);

    NoteExpression legato = continuation();

    RealtimeGuard guard;
    for (int block = 0; block < 8; ++block)
    {
        for (auto& b : tracks)
            b.clear();
        rig.synth.renderNextBlock (rig.buffer, midi, 0, 512);

        rig.synth.startTrackNote (2, 50 + block, 0.8f, block, block % 3 - 1, NoteExpression {});
        rig.synth.startTrackNote (2, 60 + block, 0.8f, block, -1, legato);
        rig.synth.stopTrackNote (2, 50 + block - 1);
        rig.synth.handlePitchWheel (0, 3000 + block);
        rig.synth.handleController (0, 1, block * 10);
        rig.synth.setModWheel (block * 8);
        rig.synth.sendPitchWheelToAllChannels (8192);
        rig.synth.setTrackPlan (1, rig.plans[1].get());
        rig.synth.stopTrackNotes (1);
    }
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
    EXPECT_GT (guard.mutexLocks(), 0); // the synthesiser's lock is taken

    const auto* begin = reinterpret_cast<const char*> (&rig.synth);
    const auto* end = begin + sizeof (rig.synth);
    for (int i = 0; i < std::min (guard.mutexLocks(), RealtimeGuard::maxRecordedMutexes); ++i)
    {
        const auto* m = static_cast<const char*> (guard.mutexAddress (i));
        EXPECT_TRUE (m >= begin && m < end) << "lock " << i << " outside the synthesiser";
    }
}
