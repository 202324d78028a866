#include "model/TarvikAudioProcessor.h"

#include "engine/BlockSupport.h"

#include "support/BlockRendererFixture.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

using namespace blockTest;

namespace
{
    class SchedulerTest : public BlockRendererTest
    {
    protected:
        // The first note-on and note-off of a pitch in the log.
        static const RenderEvent* find (const RenderEventLog& log, int pitch, bool on)
        {
            for (const auto& e : log.entries)
                if (e.event.pitch == pitch && (e.event.isNoteOn != 0) == on)
                    return &e.event;
            return nullptr;
        }
    };
}

TEST_F (SchedulerTest, BeyondSixtyFourEventsTheFirstInCreationOrderStay)
{
    // Track 1 creates 40 note-ons late in the first block, track 2 another 40
    // at its very start: the list keeps track 1's forty and track 2's first
    // 24, although track 2's start earlier in the block.
    processor->setEnabledTrackCount (3);
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->regEn = 0;
    for (int k = 0; k < 40; ++k)
    {
        auto& a = song->tracks[0].notes[k];
        a = Note {};
        a.start = 0.005 + 0.0002 * k;
        a.midi = (std::uint8_t) (40 + k);

        auto& b = song->tracks[1].notes[k];
        b = Note {};
        b.start = 0.0;
        b.midi = (std::uint8_t) (40 + k);
    }
    song->tracks[0].count = song->tracks[1].count = 40;
    processor->setCurrentPatternSong (*song);

    RenderEventLog log (*processor);
    processor->setTransportRunning (true);
    render (blockSize / rate);

    ASSERT_EQ (log.entries.size(), (size_t) maxRenderEvents);
    int fromFirst = 0, fromSecond = 0;
    for (const auto& e : log.entries)
    {
        EXPECT_EQ (e.event.isNoteOn, 1);
        if (e.event.track == 0)
            ++fromFirst;
        else
        {
            ASSERT_EQ (e.event.track, 1);
            EXPECT_LT (e.event.noteIndex, 24);
            ++fromSecond;
        }
    }
    EXPECT_EQ (fromFirst, 40);
    EXPECT_EQ (fromSecond, 24);

    // Dispatched in block order all the same.
    for (size_t i = 1; i < log.entries.size(); ++i)
        EXPECT_LE (log.entries[i - 1].event.sampleOffset, log.entries[i].event.sampleOffset);
}

TEST_F (SchedulerTest, ANoteOnAndOffInOneBlockLandAtLeastOneSampleApart)
{
    struct Case
    {
        const char* what;
        double sampleRate, bpm, seekBeat, noteStart, noteLength;
        int expectedGap;
    };

    // Near the loop end the note is cut at beat 16, a quarter of a sample after
    // it starts: the off is pushed one sample later. The shortest note (1/32
    // beat) at 240 BPM and 44.1 kHz fits a block with room to spare.
    const Case cases[] {
        { "cut at the loop end", 48000.0, 120.0, 15.99, 15.99999, 1.0, 1 },
        { "shortest note", 44100.0, 240.0, 0.0, 0.01, 0.03125, 345 },
    };

    for (const auto& c : cases)
    {
        SetUp();
        reprepare (c.sampleRate, 512);
        set ("bpm", (float) c.bpm);
        useSong (16.0, { { 0, c.noteStart, c.noteLength, 60 } });
        RenderEventLog log (*processor);
        processor->requestSeek (c.seekBeat);
        processor->setTransportRunning (true);
        render (512 / c.sampleRate, [&] (int b) { log.currentBlock = b; });

        const auto* on = find (log, 60, true);
        const auto* off = find (log, 60, false);
        ASSERT_NE (on, nullptr) << c.what;
        ASSERT_NE (off, nullptr) << c.what;

        const auto beatsPerSample = c.bpm / 60.0 / c.sampleRate;
        EXPECT_EQ (on->sampleOffset, (int) std::lround ((c.noteStart - c.seekBeat) / beatsPerSample)) << c.what;
        EXPECT_EQ (off->sampleOffset - on->sampleOffset, c.expectedGap) << c.what;
    }
}

TEST_F (SchedulerTest, TheFirstVoiceSampleLandsAtTheNoteOnOffset)
{
    // Silence before the note (no effects tails), so the first non-zero output
    // sample shows where the voice started.
    for (const double start : { 1.005, 1.01, 1.0173 })
    {
        SetUp();
        useSong (16.0, { { 0, start, 1.0, 60 } });
        RenderEventLog log (*processor);
        processor->requestSeek (1.0);
        processor->setTransportRunning (true);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        const auto expected = (int) std::lround ((start - 1.0) / (2.0 / rate));
        ASSERT_EQ (log.entries.size(), 1u) << start;
        EXPECT_EQ (log.entries[0].event.sampleOffset, expected) << start;

        int firstSound = -1;
        for (int i = 0; i < blockSize && firstSound < 0; ++i)
            if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
                firstSound = i;

        // The voice's own onset starts from silence: its first two samples are 0.
        EXPECT_GE (firstSound, expected) << start;
        EXPECT_LE (firstSound, expected + 2) << start;
    }
}

TEST_F (SchedulerTest, AContinuationTakesOverTheEntryOfTheVoiceItGlides)
{
    // A live key holds the track's first voice; a two-note chord follows on the
    // next voices, and a held-vowel note glides that first voice. The chord's
    // notes keep their entries and end on time.
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = 16.0;
    song->regEn = 0;
    const double starts[] { 0.0, 0.1, 1.0 };
    const double lengths[] { 3.0, 3.0, 1.0 };
    const int pitches[] { 55, 60, 62 };
    auto& track = song->tracks[0];
    for (int k = 0; k < 3; ++k)
    {
        auto& note = track.notes[track.count++];
        note = Note {};
        note.start = starts[k];
        note.len = lengths[k];
        note.midi = (std::uint8_t) pitches[k];
    }
    track.notes[2].txt[0] = '-';
    processor->setCurrentPatternSong (*song);

    processor->queueLiveKey (true, 72, 0.8f);
    render (0.05);
    ASSERT_EQ (voicesSinging (0, 72), 1);

    processor->setTransportRunning (true);
    render (0.25); // beat 0.5: the chord sings
    ASSERT_EQ (voicesSinging (0, 55), 1);
    ASSERT_EQ (voicesSinging (0, 60), 1);

    render (0.5); // beat 1.5: the first voice now sings 62
    EXPECT_EQ (voicesSinging (0, 72), 0);
    EXPECT_EQ (voicesSinging (0, 62), 1);
    EXPECT_EQ (voicesSinging (0, 55), 1);

    render (2.5); // beat 6.5: every scheduled note has ended and faded
    EXPECT_EQ (voicesSinging (0, 55), 0);
    EXPECT_EQ (voicesSinging (0, 60), 0);
    EXPECT_EQ (voicesSinging (0, 62), 0);
}

TEST_F (SchedulerTest, ANoteAcrossTheLoopEndSoundsIntoTheNextPass)
{
    // The held note's end wraps to the next pass; it is released there, not in
    // the block after its note-on. At 120 BPM and 48 kHz a beat is 24000 samples.
    struct Case
    {
        const char* what;
        double loop, regStart, regEnd; // regEnd < 0: no region
        double noteStart, noteLength;
        double beatsToOff; // from the first block's (region-caught) position
        int blockSamples = blockSize;
    };

    const Case cases[] {
        { "whole pattern", 8.0, 0.0, -1.0, 7.0, 2.0, 9.0 },
        { "odd loop length", 7.3, 0.0, -1.0, 6.5, 1.5, 8.0 },
        { "region", 8.0, 2.0, 6.0, 5.0, 2.0, 5.0 },
        // 1500 samples are exactly 1/16 beat: the loop end falls on a block edge.
        { "loop end on a block edge", 8.0, 0.0, -1.0, 7.0, 2.0, 9.0, 1500 },
    };

    for (const auto& c : cases)
    {
        SetUp();
        reprepare (rate, c.blockSamples);
        useSong (c.loop, { { 0, c.noteStart, c.noteLength, 60 } });
        if (c.regEnd >= 0.0)
        {
            auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
            song->regEn = 1;
            song->regStart = c.regStart;
            song->regEnd = c.regEnd;
            processor->setCurrentPatternSong (*song);
        }

        RenderEventLog log (*processor);
        processor->setTransportRunning (true);
        const auto offSample = c.beatsToOff * 24000.0;
        render ((offSample + 4 * c.blockSamples) / rate, [&] (int b) { log.currentBlock = b; });

        int ons = 0;
        long firstOff = -1;
        for (const auto& e : log.entries)
        {
            if (e.event.pitch != 60)
                continue;
            if (e.event.isNoteOn != 0 && firstOff < 0)
                ++ons;
            if (e.event.isNoteOn == 0 && firstOff < 0)
                firstOff = (long) e.block * c.blockSamples + e.event.sampleOffset;
        }

        EXPECT_EQ (ons, 1) << c.what;
        EXPECT_NEAR ((double) firstOff, offSample, 2.0) << c.what;
    }
}

TEST_F (SchedulerTest, LoopStartNotesSoundEveryPassWhateverTheBlockEdges)
{
    // 1500 samples are exactly 1/16 beat, so every loop end falls on a block
    // edge; 512 never lines up exactly. Either way the note at beat 0 sounds
    // once per pass, on the pass's first sample.
    for (const int blockSamples : { 1500, 512 })
    {
        SCOPED_TRACE (blockSamples);
        SetUp();
        reprepare (rate, blockSamples);
        useSong (4.0, { { 0, 0.0, 1.0, 60 }, { 0, 3.0, 2.0, 64 } });

        RenderEventLog log (*processor);
        processor->setTransportRunning (true);
        render (3.5 * 4.0 * 24000.0 / rate, [&] (int b) { log.currentBlock = b; });

        std::vector<long> ons;
        for (const auto& e : log.entries)
            if (e.event.pitch == 60 && e.event.isNoteOn != 0)
                ons.push_back ((long) e.block * blockSamples + e.event.sampleOffset);

        ASSERT_EQ (ons.size(), 4u);
        for (size_t k = 0; k < ons.size(); ++k)
            EXPECT_NEAR ((double) ons[k], k * 4.0 * 24000.0, 2.0) << k;
    }
}

TEST_F (SchedulerTest, EventsAtOneOffsetKeepTheirCreationOrder)
{
    // Sixty notes on one beat: their note-ons tie on offset and kind, and are
    // dispatched in note order all the same.
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->regEn = 0;
    auto& track = song->tracks[0];
    for (int k = 0; k < 60; ++k)
    {
        auto& note = track.notes[track.count++];
        note = Note {};
        note.start = 1.0;
        note.len = 0.5;
        note.midi = (std::uint8_t) (30 + (k * 37) % 60);
    }
    processor->setCurrentPatternSong (*song);

    RenderEventLog log (*processor);
    processor->setTransportRunning (true);
    render (0.6);

    std::vector<int> order;
    for (const auto& e : log.entries)
        if (e.event.isNoteOn != 0)
            order.push_back (e.event.noteIndex);

    std::vector<int> inNoteOrder (60);
    for (int k = 0; k < 60; ++k)
        inNoteOrder[(size_t) k] = k;
    EXPECT_EQ (order, inNoteOrder);
}

TEST_F (SchedulerTest, AContinuationThatCannotSingKeepsTheVoicesEntry)
{
    // A plan without syllables reaches the synthesiser while a note sings: the
    // continuation after it has nothing to sing, and the sounding note still
    // ends on time.
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = 16.0;
    song->regEn = 0;
    auto& track = song->tracks[0];
    track.count = 2;
    track.notes[0] = Note {};
    track.notes[0].start = 0.0;
    track.notes[0].len = 2.0;
    track.notes[0].midi = 55;
    track.notes[1] = Note {};
    track.notes[1].start = 1.0;
    track.notes[1].len = 0.5;
    track.notes[1].midi = 62;
    track.notes[1].txt[0] = '-';
    processor->setCurrentPatternSong (*song);

    processor->setTransportRunning (true);
    render (0.25); // beat 0.5
    ASSERT_EQ (voicesSinging (0, 55), 1);

    const auto silentPlan = std::make_unique<SyllablePlan>();
    ASSERT_EQ (silentPlan->lyricCount, 0);
    processor->getSynthesiser().setTrackPlan (0, silentPlan.get());

    render (2.2); // beat 4.9: the note ended at beat 2 and faded
    EXPECT_EQ (voicesSinging (0, 62), 0);
    EXPECT_EQ (voicesSinging (0, 55), 0);
    processor->getSynthesiser().setTrackPlan (0, nullptr);
}

TEST (SchedulerNoteSearch, EveryNoteThatCanSoundInTheWindowStartsInTheSearchedRange)
{
    // The scheduler searches the sorted notes for starts in noteStartRange
    // instead of reading them all; a note that its own test would let sound
    // must never fall outside. Checked against that test on a fine grid of
    // starts, with and without swing, in windows at every place of the segment.
    struct Window
    {
        double segStart, segEnd, from, to;
    };

    const Window windows[] {
        { 0.0, 16.0, 0.0, 0.05 },       // the first block
        { 0.0, 16.0, 7.3, 7.35 },       // mid-segment
        { 0.0, 16.0, 15.97, 16.02 },    // across the loop end: wraps
        { 4.0, 4.5, 4.0, 4.6 },         // a window longer than a short region
        { 2.0, 10.0, 9.99999, 10.004 }, // right at the region end
        { 2.0, 10.0, 1.9, 2.01 },       // starting before the region
        { 0.0, 1.0, 0.2, 0.2133 },
    };

    const struct { float swing; int division; } swings[] { { 0.0f, 1 }, { 30.0f, 0 }, { 75.0f, 1 }, { 75.0f, 0 } };

    for (const auto& w : windows)
        for (const bool wraps : { false, true })
            for (const auto& sw : swings)
            {
                const double overflow = w.to - w.segEnd;
                const double eps = w.from <= w.segStart + 0.000001 ? 0.000001 : 0.0;
                const auto range = blockSupport::noteStartRange (w.from - eps, w.to, wraps, overflow, w.segStart, w.segEnd);

                for (double x = w.segStart - 0.000001; x < w.segEnd; x += 0.0004)
                    for (const double start : { x, std::nextafter (x, -1.0), std::nextafter (x, 100.0) })
                    {
                        if (! (start >= w.segStart - 0.000001 && start < w.segEnd - 0.000001))
                            continue;

                        const double s = juce::jlimit (w.segStart, w.segEnd - 0.00001, swingOffset (start, sw.swing, sw.division));
                        const bool inWindow = w.from - eps <= s && s < w.to;
                        const bool inWrap = wraps && w.segStart <= s && s < w.segStart + overflow;

                        if (inWindow || inWrap)
                            ASSERT_TRUE (range.first <= start && start < range.second)
                                << "start " << start << " swing " << sw.swing << " window " << w.from << ".." << w.to
                                << (wraps ? " wrapping" : "");
                    }
            }
}

TEST (SchedulerNoteSearch, TheHintedSearchFindsWhatAFullSearchFinds)
{
    // Starts in order with repeats; every beat around them, from every place,
    // with every hint, stale ones beyond either end included.
    const double starts[] { 0.0, 0.5, 0.5, 0.5, 1.25, 2.0, 2.0, 3.75, 8.0 };
    constexpr int count = (int) std::size (starts);
    Note notes[count];

    for (int k = 0; k < count; ++k)
        notes[k].start = starts[k];

    for (int from = 0; from <= count; ++from)
        for (double beat = -0.5; beat <= 8.5; beat += 0.125)
            for (int hint = -2; hint <= count + 2; ++hint)
            {
                const auto expected = (int) (std::lower_bound (notes + from, notes + count, beat,
                                                               [] (const Note& n, double b) { return n.start < b; }) - notes);
                int held = hint;
                ASSERT_EQ (blockSupport::firstStartAtOrAfter (notes, from, count, beat, held), expected)
                    << "from " << from << " beat " << beat << " hint " << hint;
                EXPECT_EQ (held, expected);
            }
}
