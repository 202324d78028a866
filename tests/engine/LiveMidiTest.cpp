/*
 * Follows live keys, wheel moves and preview notes from the processor's queue calls to what they
 * cause: sound, synthesiser state or recorded notes. A queued event waits in a FIFO until a block
 * is rendered, so the tests render after queueing and before looking at the result. Where the raw
 * event matters, they drain the FIFO through the test access class instead, with no render in
 * between. A held key becomes a recorded note once it closes, which is why the recording tests
 * render past that point before popping.
 */
#include "model/TarvikAudioProcessor.h"

#include "support/BlockRendererFixture.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace blockTest;

namespace
{
    class LiveMidiTest : public BlockRendererTest {};
}

// The same key path runs with the transport stopped and then running: the first key must be heard
// yet leave nothing to pop, and the second must be recorded.
TEST_F (LiveMidiTest, LiveKeysSoundWhileStoppedAndRecordWhilePlaying)
{
    processor->queueLiveKey (true, 60, 0.9f);
    const auto live = render (0.5);
    EXPECT_GT (live.rms(), 0.001);
    processor->queueLiveKey (false, 60, 0.0f);
    render (0.5);

    RecordedNoteEvent out[32];
    EXPECT_EQ (processor->popRecordedNotes (out, 32), 0); // not recorded while stopped

    processor->recordEnabled = true;
    processor->setTransportRunning (true);
    render (0.25);
    processor->queueLiveKey (true, 62, 0.8f);
    // Half a second at 120 BPM is one beat, the length expected below within a tenth of a beat.
    render (0.5);
    processor->queueLiveKey (false, 62, 0.0f);
    // The key-up is only queued at this point; these further blocks take it in and close the note.
    render (0.1);

    ASSERT_EQ (processor->popRecordedNotes (out, 32), 1);
    EXPECT_EQ (out[0].pitch, 62);
    EXPECT_NEAR (out[0].lengthBeats, 1.0, 0.1);
}

// Nothing is rendered here, so both FIFOs change only through the pushes and the drains. Each
// event carries its own index, which shows which events survived as well as how many.
TEST_F (LiveMidiTest, EachFifoHolds127EventsDropsTheNewestAndWrapsAround)
{
    auto& p = *processor;
    LiveMidiEvent live[200];
    RecordedNoteEvent recorded[200];

    for (int round = 0; round < 2; ++round)
    {
        // The first round fills the empty rings; the second starts near their end.
        const int count = round == 0 ? 130 : 100;
        for (int i = 0; i < count; ++i)
        {
            // In the first round indexes 0 to 126 stay and 127 to 129 are dropped, so the note
            // values compared below never reach the clamp at 127.
            p.queueLiveKey (true, i, 0.5f);
            p.pushRecordedNote (0, 60, 0.8f, (double) i, 1.0);
        }

        const auto keptLive = TarvikAudioProcessorTestAccess::drainLiveFifo (p, live, 200);
        const auto keptRecorded = p.popRecordedNotes (recorded, 200);
        // This gives 127 for the round of 130 and 100 for the round of 100, which must come back
        // whole after the wrap.
        const auto expected = std::min (count, 127);
        ASSERT_EQ (keptLive, expected) << round;
        ASSERT_EQ (keptRecorded, expected) << round;

        for (int i = 0; i < expected; ++i)
        {
            EXPECT_EQ (live[i].note, i) << round;
            EXPECT_DOUBLE_EQ (recorded[i].startBeat, (double) i) << round;
        }
    }
}

// Each position is checked twice, first as the queued event's integer value and then as what the
// synthesiser holds after a block.
TEST_F (LiveMidiTest, WheelPositionsMapOntoTheirMidiRanges)
{
    struct Case
    {
        bool pitch;
        float input;
        int value;
    };

    // The pitch values fit 8192 plus the rounded product of input and 8191: 0.5 gives 4095.5,
    // rounded to 4096, hence 12288, and -1 gives 1 rather than 0. Inputs beyond the range stop at
    // its ends, and NaN lands on the centre.
    const Case cases[] {
        { true, -1.0f, 1 }, { true, 1.0f, 16383 }, { true, 0.0f, 8192 }, { true, 0.5f, 12288 },
        { true, -3.0f, 1 }, { true, 7.0f, 16383 }, { true, std::nanf (""), 8192 },
        { false, 0.0f, 0 }, { false, 1.0f, 127 }, { false, 0.5f, 64 }, { false, -1.0f, 0 }, { false, 2.0f, 127 },
    };

    for (const auto& c : cases)
    {
        if (c.pitch)
            processor->queueLivePitchWheel (c.input);
        else
            processor->queueLiveModWheel (c.input);

        LiveMidiEvent event;
        ASSERT_EQ (TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, &event, 1), 1);
        EXPECT_EQ (event.kind, c.pitch ? LiveMidiEvent::pitchWheel : LiveMidiEvent::modWheel) << c.input;
        EXPECT_EQ (event.value, c.value) << c.input;

        // Through a block into the synthesiser.
        if (c.pitch)
            processor->queueLivePitchWheel (c.input);
        else
            processor->queueLiveModWheel (c.input);
        // The drain above emptied the FIFO, so the position was queued again; this renders a
        // single block to deliver it.
        render (blockSize / rate);

        const auto& synth = processor->getSynthesiser();
        // The bend is divided by 8192 although the value reaches only 8191 either side of centre,
        // so a full bend reads 8191/8192, slightly under 1.
        if (c.pitch)
            EXPECT_FLOAT_EQ (synth.pitchBend.load(), (float) (c.value - 8192) / 8192.0f) << c.input;
        else
            EXPECT_FLOAT_EQ (synth.modWheel, (float) c.value / 127.0f) << c.input;
    }
}

// A velocity of 0.5 becomes 63.5 and rounds to 64. Zero, negative and NaN velocities all become 1,
// because a MIDI note-on with velocity 0 means note-off. Notes are held to 0 to 127, so 200
// becomes 127 and -5 becomes 0.
TEST_F (LiveMidiTest, LiveKeysCarryAPlainVelocityByteAndAClampedNote)
{
    const struct { float velocity; int note; int expectedVelocity; int expectedNote; } cases[] {
        { 0.5f, 60, 64, 60 }, { 0.0f, 60, 1, 60 }, { std::nanf (""), 60, 1, 60 }, { 1.0f, 60, 127, 60 },
        { 3.0f, 200, 127, 127 }, { -1.0f, -5, 1, 0 },
    };

    for (const auto& c : cases)
    {
        processor->queueLiveKey (true, c.note, c.velocity);

        LiveMidiEvent event;
        ASSERT_EQ (TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, &event, 1), 1);
        EXPECT_EQ (event.kind, LiveMidiEvent::noteOn) << c.velocity;
        EXPECT_EQ ((int) event.velocity, c.expectedVelocity) << c.velocity;
        EXPECT_EQ ((int) event.note, c.expectedNote) << c.note;
        EXPECT_EQ (event.directed, 0);
        EXPECT_EQ (event.track, -1);
        EXPECT_EQ (event.syllable, -1);
        EXPECT_EQ (event.overrideSyllable, -1);
    }
}

// A note that is still held when the loop wraps ends at the loop end, not at the later key-up.
// With a loop of 7.3 beats, block 300 starts at beat 6.4, so the length is 0.9 even though the key
// rises in block 360, in the next pass.
TEST_F (LiveMidiTest, HeldRecordedNotesCloseAtTheLoopEndOrWhereRecordingStopped)
{
    // A key goes down at the start of one block and the case's action comes at
    // the start of a later one. At 120 BPM and 48 kHz a block is 512/24000 beat.
    enum Action { keyUp, recordOff, transportOff };

    struct Case
    {
        const char* what;
        double loop;
        int downBlock, actionBlock;
        Action action;
        double expectedEnd; // in the pass where the key went down
    };

    // At 48 kHz and 120 BPM one beat lasts 24000 samples.
    const double blockBeats = blockSize / 24000.0;
    // A loop of 7.3 beats ends about 342.19 blocks in, inside a block, while 8.0 beats is exactly
    // 375 blocks and wraps on an edge. The 16-beat cases finish long before any wrap.
    const Case cases[] {
        { "key up after an in-block wrap", 7.3, 300, 360, keyUp, 7.3 },
        { "key up after a wrap at a block edge", 8.0, 328, 422, keyUp, 8.0 },
        { "key up in the same pass", 16.0, 50, 120, keyUp, 120 * blockBeats },
        { "recording switched off", 16.0, 50, 120, recordOff, 120 * blockBeats },
        { "transport stopped", 16.0, 50, 120, transportOff, 120 * blockBeats },
    };

    for (const auto& c : cases)
    {
        // Expected starts count blocks from beat zero, so the setup is repeated for each case on
        // top of the framework's own call.
        SetUp();
        useSong (c.loop, {});
        processor->recordEnabled = true;
        processor->setTransportRunning (true);

        // The three blocks from the action block onwards let the action be processed before the
        // notes are popped.
        render ((c.actionBlock + 3) * blockSize / rate, [&] (int b)
        {
            if (b == c.downBlock)
                processor->queueLiveKey (true, 62, 0.8f);
            if (b == c.actionBlock)
            {
                if (c.action == keyUp)
                    processor->queueLiveKey (false, 62, 0.0f);
                else if (c.action == recordOff)
                    processor->recordEnabled = false;
                else
                    processor->setTransportRunning (false);
            }
        });

        RecordedNoteEvent out[8];
        // One press must give exactly one note, even across a wrap.
        ASSERT_EQ (processor->popRecordedNotes (out, 8), 1) << c.what;
        const auto start = c.downBlock * blockBeats;
        EXPECT_EQ (out[0].pitch, 62) << c.what;
        EXPECT_NEAR (out[0].startBeat, start, 1e-6) << c.what;
        EXPECT_NEAR (out[0].lengthBeats, c.expectedEnd - start, 1e-6) << c.what;
        // 0.8 times 127 is 101.6, stored as 102, so the velocity comes back as 102/127 and not
        // exactly 0.8.
        EXPECT_NEAR (out[0].velocity, 102.0f / 127.0f, 1e-6f) << c.what;
    }
}

// The transport is not started here, so the note's settings can reach the voice only through the
// index passed with the preview.
TEST_F (LiveMidiTest, ADirectedPreviewTakesItsExpressionFromTheNote)
{
    processor->setEnabledTrackCount (2);
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->regEn = 0;
    auto& note = song->tracks[1].notes[0];
    note = Note {};
    note.start = 4.0;
    note.len = 2.0;
    note.midi = 64;
    note.frm = 20;
    note.vib = 30;
    note.whs = 40;
    note.psl = -5;
    // With a count of 1 only index 0 names a note; -1 and 1 must both fall back to the default
    // expression.
    song->tracks[1].count = 1;
    processor->setCurrentPatternSong (*song);
    render (0.05);

    struct Case
    {
        int noteIndex;
        bool fromNote;
    };

    for (const auto& c : { Case { 0, true }, Case { -1, false }, Case { 1, false } })
    {
        processor->queuePreviewNote (true, 1, 64, 0.85f, 0, -1, c.noteIndex);
        render (blockSize / rate);

        const TarvikVoice* singer = nullptr;
        // The voice is found by activity, track and pitch together, and empty slots are skipped.
        for (auto* v : processor->getSynthesiser().voices)
            if (v != nullptr && v->isVoiceActive() && v->trackIndex == 1 && v->sungPitch == 64)
                singer = v;
        ASSERT_NE (singer, nullptr) << c.noteIndex;

        const auto& e = singer->getCurrentExpression();
        // A default-built expression supplies the fallback values, so the test does not repeat
        // them as numbers.
        const NoteExpression plain;
        EXPECT_EQ (e.fromNote, c.fromNote ? 1 : 0) << c.noteIndex;
        EXPECT_FLOAT_EQ (e.formant, c.fromNote ? 20.0f : plain.formant) << c.noteIndex;
        // Vibrato is a tenth of the stored 30 and whisper a hundredth of the stored 40, while
        // formant and slide keep their numbers.
        EXPECT_FLOAT_EQ (e.vibrato, c.fromNote ? 3.0f : plain.vibrato) << c.noteIndex;
        EXPECT_FLOAT_EQ (e.whisper, c.fromNote ? 0.4f : plain.whisper) << c.noteIndex;
        EXPECT_FLOAT_EQ (e.slide, c.fromNote ? -5.0f : plain.slide) << c.noteIndex;
        EXPECT_FLOAT_EQ (e.lengthSeconds, c.fromNote ? 1.0f : plain.lengthSeconds) << c.noteIndex; // 2 beats at 120 BPM
        EXPECT_EQ (e.continuation, 0) << c.noteIndex;

        processor->queuePreviewNote (false, 1, 64, 0.0f, 0, -1, c.noteIndex);
        // A full second lets the release die away; a voice still sounding could be mistaken for
        // the next case's singer, which has the same track and pitch.
        render (1.0);
        EXPECT_EQ (voicesSinging (1, 64), 0) << c.noteIndex;
    }
}
