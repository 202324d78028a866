/*
 * Runs the processor's audio callback while a RealtimeGuard counts allocations and records which
 * mutexes are locked, under live input, scripted song changes, SysEx and a processor that was
 * never prepared. The setup, from songs and parameters to MIDI buffers with reserved space, comes
 * before a guard exists, so its own allocations do not count. Input is queued between blocks, the
 * guard spans processBlock, and the counts are read after disarm(). The fixture tests accept the
 * synthesiser's lock and no other among the recorded addresses; the unprepared case checks
 * allocations alone.
 */
#include "model/TarvikAudioProcessor.h"

#include "support/BlockRendererFixture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace blockTest;

namespace
{
    class RealtimeSafetyTest : public BlockRendererTest
    {
    protected:
        // Guards one block; returns false (after reporting) on an allocation or a
        // lock other than the synthesiser's.
        bool guardedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int b)
        {
            const auto* synthLock = LockPeek::of (processor->getSynthesiser());

            RealtimeGuard guard;
            processor->processBlock (buffer, midi);
            // Disarm before the checks: a failing gtest assertion builds its message on the heap,
            // which must not count against the block.
            guard.disarm();

            EXPECT_EQ (guard.allocations(), 0) << "block " << b;
            // A gtest ASSERT needs a void function, so this one uses EXPECT and carries the
            // verdict in ok; the caller stops the test with ASSERT_TRUE.
            bool ok = guard.allocations() == 0;
            // The clamp keeps the index within the addresses the guard has room to record, however
            // many locks it counted.
            for (int i = 0; i < std::min (guard.mutexLocks(), RealtimeGuard::maxRecordedMutexes); ++i)
            {
                EXPECT_EQ (guard.mutexAddress (i), (const void*) synthLock) << "block " << b;
                ok = ok && guard.mutexAddress (i) == (const void*) synthLock;
            }
            return ok;
        }
    };
}

TEST_F (RealtimeSafetyTest, ProcessBlockAllocatesNothingAndTakesOnlyTheSynthesiserLock)
{
    processor->setTransportRunning (true);
    processor->metronomeEnabled = true;
    processor->recordEnabled = true;
    render (0.5); // warm up: notes under way

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // MidiBuffer::clear keeps its storage, so one reservation serves all 200 blocks.
    midi.ensureSize (1024);
    const auto* synthLock = LockPeek::of (processor->getSynthesiser());

    for (int b = 0; b < 200; ++b)
    {
        midi.clear();
        // A note pressed in block 0 is released in block 10, the next one starts in block 20, and
        // so on.
        if (b % 20 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
        if (b % 20 == 10)
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 30);

        // The live key goes down in even blocks and up in odd ones, so the callback meets a key
        // change in every block.
        processor->queueLiveKey (b % 2 == 0, 67, 0.8f);
        processor->queueLivePitchWheel (0.1f * (float) (b % 5));

        RealtimeGuard guard;
        processor->processBlock (buffer, midi);
        guard.disarm();

        ASSERT_EQ (guard.allocations(), 0) << "block " << b;
        for (int i = 0; i < std::min (guard.mutexLocks(), RealtimeGuard::maxRecordedMutexes); ++i)
            ASSERT_EQ (guard.mutexAddress (i), (const void*) synthLock) << "block " << b;
    }
}

TEST_F (RealtimeSafetyTest, AScriptedRunWithEverythingOnStaysRealTimeSafe)
{
    // Every track, own bus and effect on; count-in, click, recording, a region,
    // the chain, seeks, republished songs, live input and more chord notes than
    // voices, each block under the guard.
    juce::AudioProcessor::BusesLayout layout;
    for (int i = 0; i < 4; ++i)
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setEnabledTrackCount (3);

    for (int t = 0; t < 3; ++t)
        for (auto index : { TrackParam::eqOn, TrackParam::postEqOn, TrackParam::distOn, TrackParam::compOn,
                            TrackParam::limOn, TrackParam::modOn, TrackParam::dlyOn, TrackParam::revOn })
            set (trackParameterId (t, index), 1.0f);

    set ("auxSplit", 1.0f);
    set ("countIn", 1.0f);
    processor->metronomeEnabled = true;
    processor->recordEnabled = true;
    // Prepare after the bus layout, track count and parameters are set, so that this work is done
    // for the final setup and before any guarded block.
    processor->prepareToPlay (rate, blockSize);

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = 4.0;
    song->regEn = 0;
    song->chainAct = 1;
    for (int t = 0; t < 3; ++t)
    {
        auto& track = song->tracks[t];
        for (int k = 0; k < 8; ++k)
        {
            auto& note = track.notes[track.count++];
            note = Note {};
            // Integer division makes two four-note chords, at beats 0 and 2, each track 0.01 beat
            // after the previous one. Track 2's last note starts at 2.02 and ends at 5.02, past
            // the loop end at 4.
            note.start = (k / 4) * 2.0 + 0.01 * t;
            note.len = k == 7 ? 3.0 : 1.5; // the last one crosses the loop end
            note.midi = (std::uint8_t) (48 + 3 * k + t);
        }
        track.autoPitch = 50.0f;
    }
    processor->setCurrentPatternSong (*song);

    // A second pattern for the chain.
    processor->setCurrentPattern (1, false);
    // The same notes under a loop of half the length: those with k from 4 to 7 now start at or
    // after its end.
    song->loopLengthBeats = 2.0;
    processor->setCurrentPatternSong (*song);
    processor->setCurrentPattern (0, false);
    processor->setPatternInChain (0, true);
    processor->setPatternInChain (1, true);

    processor->setTransportRunning (true);

    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    int voicesSeen = 0;

    for (int b = 0; b < 900; ++b)
    {
        midi.clear();
        if (b % 30 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 5);
        if (b % 30 == 15)
            midi.addEvent (juce::MidiMessage::noteOff (1, 72), 400);

        // The periods 7, 11, 13 and 30 share no common factor, so the inputs keep meeting in new
        // combinations. Each on/off pair alternates: this key goes down in block 0, up in block 7
        // and down again in block 14.
        if (b % 7 == 0)
            processor->queueLiveKey (b % 14 == 0, 65, 0.7f);
        if (b % 11 == 0)
            processor->queuePreviewNote (b % 22 == 0, 1, 62, 0.85f, 0, -1, 0);
        if (b % 13 == 0)
            processor->queueLiveModWheel ((float) (b % 5) / 4.0f);
        processor->queueLivePitchWheel ((float) (b % 9) / 4.0f - 1.0f);

        if (b % 60 == 0)
            processor->setCurrentPatternSong (processor->getCurrentPatternSong()); // republish
        if (b == 300)
        {
            auto region = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
            region->regEn = 1;
            region->regStart = 1.0;
            region->regEnd = 2.0;
            processor->setCurrentPatternSong (*region);
        }
        if (b == 450)
            processor->setPatternChainEnabled (true, false);
        // Beat 3.5 lies outside the region from 1 to 2 that was published at block 300.
        if (b == 600)
            processor->requestSeek (3.5);
        if (b == 700)
            processor->requestTransportReset();
        if (b == 800)
            processor->recordEnabled = false;

        ASSERT_TRUE (guardedBlock (buffer, midi, b));
        // The count is sampled after each block and the highest value kept, since voices may have
        // ended by the last block.
        voicesSeen = std::max (voicesSeen, processor->activeVoiceCount.load());

        // Draining into a stack array after the guard has gone takes up to 32 recorded notes per
        // block, so they do not pile up over the run.
        RecordedNoteEvent recorded[32];
        processor->popRecordedNotes (recorded, 32);
    }

    EXPECT_EQ (voicesSeen, TarvikSynthesiser::numVoices); // stealing was exercised
    EXPECT_GT (processor->trackMeterLeft[2].load() + processor->trackMeterLeft[1].load(), 0.0f);
}

TEST_F (RealtimeSafetyTest, SysExInTheBlocksMidiAllocatesNothing)
{
    // A message over eight bytes would make JUCE allocate when it is handed to
    // the synthesiser; a long one would outgrow the reserved MIDI buffers.
    struct Case
    {
        const char* what;
        bool running;
        bool liveKeys;
        int sysExBytes;
    };

    const Case cases[] {
        { "stopped", false, false, 20 },
        { "playing", true, false, 20 },
        { "stopped with live keys, long", false, true, 5000 },
        { "playing with live keys, long", true, true, 5000 },
    };

    for (const auto& c : cases)
    {
        // gtest runs SetUp once per test, so each case calls it again to start from the fixture's
        // initial state.
        SetUp();
        processor->recordEnabled = true;
        processor->setTransportRunning (c.running);
        render (0.2);

        // createSysExMessage adds the F0 and F7 bytes around the body: 18 body bytes make a
        // 20-byte message, 4998 make 5000.
        std::vector<juce::uint8> body ((size_t) c.sysExBytes - 2, 0x11);
        const auto sysEx = juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
        ASSERT_EQ (sysEx.getRawDataSize(), c.sysExBytes);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Room for the two SysEx messages, a note-on and the buffer's per-event headers, with
        // about one more message to spare.
        midi.ensureSize (3 * (size_t) c.sysExBytes + 256);

        for (int b = 0; b < 40; ++b)
        {
            midi.clear();
            // The first message moves seven samples later each block, and the modulo keeps it
            // inside the block; the second stays on the last sample.
            midi.addEvent (sysEx, 7 * b % blockSize);
            midi.addEvent (sysEx, blockSize - 1);
            if (b % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
            if (c.liveKeys)
                processor->queueLiveKey (b % 2 == 0, 67, 0.8f);

            ASSERT_TRUE (guardedBlock (buffer, midi, b)) << c.what;
        }
    }
}

TEST (RealtimeSafetyBeforePrepare, TheFirstBlockOfAnUnpreparedProcessorAllocatesNothing)
{
    // A plain TEST without the fixture, so nothing calls prepareToPlay. The constructor runs
    // before the guard and may allocate.
    TarvikAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 200);

    RealtimeGuard guard;
    processor.processBlock (buffer, midi);
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
}
