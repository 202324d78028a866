/*
 * Drives the processor through short songs and checks where the playhead goes, which notes start
 * or stop, and which pattern is shown. Most tests set up a song, start the internal transport or
 * attach a FakePlayHead, then render for a given time while a callback labels, moves or samples
 * things block by block. RenderEventLog entries carry the block number that the callback stored,
 * which lets a test tie a note to one block. Unless a test sets another tempo or its play head
 * dictates one, time converts at 120 BPM, two beats a second. A play head is a local object, so it
 * is detached before it goes out of scope.
 */
#include "model/TarvikAudioProcessor.h"

#include "support/BlockRendererFixture.h"
#include "support/FakePlayHead.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace blockTest;

namespace
{
    class TransportTest : public BlockRendererTest
    {
    protected:
        // Keeps the log's order, which the wrap test relies on to see the release before the new
        // note.
        static std::vector<RenderEvent> eventsOf (const RenderEventLog& log, int block)
        {
            std::vector<RenderEvent> found;
            for (const auto& e : log.entries)
                if (e.block == block)
                    found.push_back (e.event);
            return found;
        }

        // Both block bounds are inclusive, and releases are not counted. Tests pass an upper bound
        // far beyond the last block to cover the whole run.
        static int noteOnsOf (const RenderEventLog& log, int pitch, int fromBlock, int toBlock)
        {
            int count = 0;
            for (const auto& e : log.entries)
                if (e.event.isNoteOn != 0 && e.event.pitch == pitch && e.block >= fromBlock && e.block <= toBlock)
                    ++count;
            return count;
        }
    };
}

TEST_F (TransportTest, TheLoopStartNotePlaysThoughTheFirstBlockStartsPastIt)
{
    // 120 BPM, 512 samples: 0.0213 beat per block, so the tolerance is 0.06 beat.
    struct Case { double startBeat; bool plays; };

    // The last two values sit on either side of the tolerance: at 0.059 beat the note at 0 is
    // still caught up, at 0.07 it counts as missed.
    for (const auto& c : { Case { 0.0, true }, Case { 0.03, true }, Case { 0.059, true }, Case { 0.07, false } })
    {
        // Set-up is repeated for each case so that the seek and the running transport of the
        // previous one do not affect the next.
        SetUp();
        useSong (16.0, { { 0, 0.0, 2.0, 60 } });
        RenderEventLog log (*processor);
        // The seek is requested before the start, so block 0 already begins at this beat.
        processor->requestSeek (c.startBeat);
        processor->setTransportRunning (true);
        render (0.1, [&] (int b) { log.currentBlock = b; });

        const auto first = eventsOf (log, 0);
        if (c.plays)
        {
            ASSERT_EQ (first.size(), 1u) << c.startBeat;
            EXPECT_EQ (first[0].isNoteOn, 1);
            EXPECT_EQ (first[0].sampleOffset, 0);
        }
        else
            EXPECT_TRUE (first.empty()) << c.startBeat;

        // The run lasts 0.2 beat, far short of the 16-beat loop, so a second note-on could only be
        // a repeat of the catch-up, and a late one for the 0.07 case would show here too.
        EXPECT_EQ (noteOnsOf (log, 60, 0, 1000), c.plays ? 1 : 0) << c.startBeat;
    }
}

// The loop end falls inside a block, so one block has to hold the tail of one pass and the head of
// the next. The note at 15 ends exactly at 16, which puts its release and the new start at the
// same sample.
TEST_F (TransportTest, ASixteenBeatLoopAtFortyFourKiloHertzWrapsInsideABlock)
{
    reprepare (44100.0, 512);
    useSong (16.0, { { 0, 0.0, 1.0, 60 }, { 0, 15.0, 1.0, 67 } });
    RenderEventLog log (*processor);
    processor->setTransportRunning (true);

    // 16 beats are 352800 samples: block 689 starts 32 samples before the end.
    const auto beatsPerSample = 2.0 / 44100.0;
    // Integer division gives the block containing the loop end: 352800 / 512 is 689, and 689 * 512
    // is 352768.
    const int wrapBlock = 352800 / 512;
    const auto wrapPos = wrapBlock * 512 * beatsPerSample;
    const auto wrapOffset = (int) std::lround ((16.0 - wrapPos) / beatsPerSample);
    // Guards the arithmetic of the test itself; with an offset of 0 the wrap would fall on a block
    // boundary and the case would not be exercised.
    ASSERT_EQ (wrapOffset, 32);

    render ((wrapBlock + 12) * 512 / 44100.0, [&] (int b) { log.currentBlock = b; });

    // The note ending at beat 16 is released at the wrap, and the loop-start
    // note starts in the same block where the wrap lands.
    const auto atWrap = eventsOf (log, wrapBlock);
    // The release has to come first. The offsets may be one sample off, to allow for rounding of
    // beat positions.
    ASSERT_EQ (atWrap.size(), 2u);
    EXPECT_EQ (atWrap[0].isNoteOn, 0);
    EXPECT_EQ (atWrap[0].pitch, 67);
    EXPECT_NEAR (atWrap[0].sampleOffset, wrapOffset, 1);
    EXPECT_EQ (atWrap[1].isNoteOn, 1);
    EXPECT_EQ (atWrap[1].pitch, 60);
    EXPECT_NEAR (atWrap[1].sampleOffset, wrapOffset, 1);

    // Exactly once per pass, and it is sounding after the wrap.
    EXPECT_EQ (noteOnsOf (log, 60, 0, 0), 1);
    // Counting from block 1 leaves out the start in block 0, so this is the second pass alone.
    EXPECT_EQ (noteOnsOf (log, 60, 1, wrapBlock + 12), 1);
    // The run ends 6112 samples after the wrap, about 0.28 beat, so the one-beat note must still
    // be held.
    EXPECT_EQ (voicesSinging (0, 60), 1);
    EXPECT_LT (processor->getPlayheadBeat(), 1.0);
}

// The held note runs from 0 to 32 and the jumps stay inside it without reaching its start. Any
// silence therefore comes from the jump itself, and the note is not started again.
TEST_F (TransportTest, AHostJumpBackBeyondATenthOfABeatReleasesHeldNotes)
{
    struct Case { double jumpBack; bool released; };

    for (const auto& c : { Case { 0.5, true }, Case { 0.15, true }, Case { 0.01, false } })
    {
        SetUp();
        useSong (64.0, { { 0, 0.0, 32.0, 60 } });
        FakePlayHead head;
        head.bpm = 120.0;
        processor->setPlayHead (&head);

        // Beats per block at 120 BPM, 0.0213. The callback adds it before each block but the
        // first, so the host position moves on as a real one would.
        const auto advance = blockSize * 2.0 / rate;
        head.playing = true;
        render (60 * blockSize / rate, [&] (int b) { if (b > 0) head.ppq += advance; });
        ASSERT_EQ (voicesSinging (0, 60), 1);

        // The next block does not advance first, so the host lands one block further back than the
        // case says: 0.01 becomes about 0.031 and 0.15 about 0.171 beat behind the expected
        // position, on either side of the 0.1 limit.
        head.ppq -= c.jumpBack;
        // A second of rendering leaves time for a released voice to fade out before it is counted.
        render (1.0, [&] (int b) { if (b > 0) head.ppq += advance; });

        EXPECT_EQ (voicesSinging (0, 60), c.released ? 0 : 1) << c.jumpBack;
        EXPECT_TRUE (processor->isTransportActive());
        // The processor holds only a pointer to the head, which is destroyed at the end of this
        // loop pass.
        processor->setPlayHead (nullptr);
    }
}

// The host reports that it is playing but gives no position, so the processor has to count beats
// itself from the tempo.
TEST_F (TransportTest, AHostWithoutAPositionStillMovesThePlayhead)
{
    useSong (16.0, { { 0, 0.0, 0.25, 60 } });
    RenderEventLog log (*processor);
    FakePlayHead head;
    head.bpm = 120.0;
    head.hasPosition = false;
    head.playing = true;
    processor->setPlayHead (&head);

    // Nine seconds are 18 beats: the pattern wraps once and the note starts twice.
    render (9.0, [&] (int b) { log.currentBlock = b; });
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_EQ (noteOnsOf (log, 60, 0, 100000), 2);
    // 18 beats minus one pass of 16. The margin is a little over two blocks of 0.0213 beat.
    EXPECT_NEAR (processor->getPlayheadBeat(), 2.0, 0.05);
    processor->setPlayHead (nullptr);
}

// The playhead starts outside the region and must be inside it after the first block. The second
// region is only 0.2 beat long and is expected to loop over half a beat, from 10.0 to 10.5.
TEST_F (TransportTest, ARegionCatchesThePlayheadAndLoopsAndAShortOneWidens)
{
    struct Case { double regStart, regEnd, expectedEnd; };

    for (const auto& c : { Case { 4.0, 8.0, 8.0 }, Case { 10.0, 10.2, 10.5 } })
    {
        SetUp();
        auto song = std::make_unique<SequencerSong>();
        initEmptyPatternSong (*song);
        song->loopLengthBeats = 16.0;
        song->regEn = 1;
        song->regStart = c.regStart;
        song->regEnd = c.regEnd;
        processor->setCurrentPatternSong (*song);
        processor->setTransportRunning (true);

        // The extremes start out of reach so that the first reading replaces both, and -1 keeps
        // that reading from counting as a wrap.
        double lowest = 1e9, highest = -1e9, previous = -1.0;
        int wraps = 0;
        render (5.0, [&] (int b)
        {
            // The callback comes before its block, so at block 0 the playhead has not yet been
            // moved into the region.
            if (b == 0)
                return;
            const auto beat = processor->getPlayheadBeat();
            lowest = std::min (lowest, beat);
            highest = std::max (highest, beat);
            wraps += beat < previous ? 1 : 0;
            previous = beat;
        });

        // Ten beats of playing: the whole region is crossed, then again from its start.
        EXPECT_GE (lowest, c.regStart) << c.regStart;
        EXPECT_LT (highest, c.expectedEnd) << c.regStart;
        // Reaching within 0.05 beat of the end proves the region is crossed whole. For the short
        // one the peak must pass 10.45, which a loop ending at 10.2 never would.
        EXPECT_GT (highest, c.expectedEnd - 0.05) << c.regStart;
        // Ten beats cross the four-beat region two and a half times, giving two wraps; the
        // half-beat one wraps far more often.
        EXPECT_GE (wraps, 2) << c.regStart;
    }
}

TEST_F (TransportTest, CountInHoldsThePlayheadForFourBeats)
{
    set ("countIn", 1.0f);
    processor->setTransportRunning (true);

    std::vector<int> shown;
    // 1.9 s are 3.8 beats, just short of the four counted in. The display is collected in each
    // block because the 4 shows only for part of that time.
    render (1.9, [&] (int) { shown.push_back (processor->countInDisplay.load()); });

    // Exact equality is intended: the playhead must not creep during the count, even though the
    // transport already reports itself active.
    EXPECT_EQ (processor->getPlayheadBeat(), 0.0);
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_NE (std::find (shown.begin(), shown.end(), 4), shown.end());

    // This brings the total to 4.4 beats, so the count is over and the song has begun to move.
    render (0.3);
    EXPECT_EQ (processor->countInDisplay.load(), 0);
    EXPECT_GT (processor->getPlayheadBeat(), 0.0);
}

TEST_F (TransportTest, TheRegionLoopsAndCatchesThePlayhead)
{
    // Starts from a copy of the current song, so the region is tried on the processor's initial
    // pattern instead of an empty one.
    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    song->regEn = 1;
    song->regStart = 4.0;
    song->regEnd = 8.0;
    processor->setCurrentPatternSong (*song);
    processor->setTransportRunning (true);

    double lowest = 1e9, highest = -1e9;
    render (6.0, [&] (int b)
    {
        // The first three readings are skipped to let the playhead settle in the region. The 12
        // beats rendered then cover its four beats about three times.
        if (b > 2)
        {
            lowest = std::min (lowest, processor->getPlayheadBeat());
            highest = std::max (highest, processor->getPlayheadBeat());
        }
    });

    EXPECT_GE (lowest, 4.0);
    EXPECT_LT (highest, 8.0);
}

// Pattern indexes count from 0, so the list expected is 0, 2, 3 and then 0 again. Pattern 1 gets
// no flag and must be passed over.
TEST_F (TransportTest, TheChainPlaysFlaggedPatternsInBankOrder)
{
    auto make = [&] (int pattern, double length)
    {
        // Selecting comes first because setCurrentPatternSong takes no index and writes to
        // whichever pattern is current.
        processor->setCurrentPattern (pattern, false);
        auto song = std::make_unique<SequencerSong>();
        initEmptyPatternSong (*song);
        song->loopLengthBeats = length;
        song->regEn = 0;
        song->chainAct = 1;
        processor->setCurrentPatternSong (*song);
        processor->setPatternInChain (pattern, true);
    };

    make (2, 8.0);
    make (3, 4.0);
    processor->setCurrentPattern (0, false);
    auto first = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    // Pattern 0 keeps its contents and its chain flag; only its region is turned off, so that its
    // full 16 beats are played.
    first->regEn = 0;
    processor->setCurrentPatternSong (*first);
    processor->setPatternChainEnabled (true, false);
    processor->setTransportRunning (true);

    // 16 + 8 + 4 beats at 120 BPM: 14 s for the list, then pattern 1 again.
    std::vector<int> order;
    render (15.0, [&] (int)
    {
        const auto p = processor->displayPattern.load();
        // Stores changes only, so a pattern shown over many blocks appears once. 15 s are 30
        // beats, two more than the list, which is enough to see it restart.
        if (order.empty() || order.back() != p)
            order.push_back (p);
    });

    EXPECT_EQ (order, (std::vector<int> { 0, 2, 3, 0 }));
}

TEST_F (TransportTest, SeekAndResetRequestsMoveThePlayhead)
{
    processor->setTransportRunning (true);
    render (0.2);
    // The request is taken up during rendering, which is why a short render follows. 0.02 s is
    // about 0.04 beat, so the margin of 0.1 covers the movement after the jump.
    processor->requestSeek (9.0);
    render (0.02);
    EXPECT_NEAR (processor->getPlayheadBeat(), 9.0, 0.1);

    processor->requestTransportReset();
    render (0.02);
    EXPECT_LT (processor->getPlayheadBeat(), 0.1);
}

TEST_F (TransportTest, InAHostTheTransportFollowsThePlayHead)
{
    FakePlayHead head;
    processor->setPlayHead (&head);

    // The head moves after each block here, so a block is processed at the position set before the
    // call.
    auto blocks = [&] (int count, double advance)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            processor->processBlock (buffer, midi);
            if (head.playing)
                head.ppq += advance;
        }
    };

    // Stopped host: the playhead follows its locate.
    head.ppq = 3.0;
    blocks (2, 0.0);
    EXPECT_NEAR (processor->getPlayheadBeat(), 3.0, 1e-9);
    EXPECT_TRUE (processor->dawSynced.load());

    // Playing: notes are scheduled at the host's position with its tempo.
    head.playing = true;
    head.ppq = 0.0;
    // One block at 100 BPM, 0.0178 beat. The step has to agree with the tempo checked below, or
    // the host would appear to drift.
    blocks (40, 512.0 / 48000.0 * 100.0 / 60.0);
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_NEAR (processor->getDisplayBpm(), 100.0, 1e-9);
    EXPECT_GT (processor->activeVoiceCount.load(), 0);

    // The host stops: the playhead moves to its position and the run switch is off.
    processor->setTransportRunning (true);
    head.playing = false;
    head.ppq = 6.0;
    blocks (2, 0.0);
    EXPECT_FALSE (processor->isTransportActive());
    EXPECT_NEAR (processor->getPlayheadBeat(), 6.0, 1e-9);
    EXPECT_FALSE (processor->transportActive.load());

    // With sync off the internal transport runs whatever the host says.
    processor->setDawSyncEnabled (false, false);
    processor->setTransportRunning (true);
    blocks (4, 0.0);
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_FALSE (processor->dawSynced.load());

    processor->setPlayHead (nullptr);
}

TEST_F (TransportTest, FlaggedPatternsWithTheirOwnRegionsStillPlayInTurn)
{
    // Patterns 1, 3 and 4 (16, 8 and 32 beats) are flagged and have their
    // L-R regions on; pattern 0 is not flagged. Whenever the current pattern's
    // region is off, or the chain is on, the list is the three patterns played
    // whole, whichever pattern is current.
    struct Case
    {
        const char* what;
        bool chainOn;
        // In the middle case the current pattern is itself on the list; in the others pattern 5 is
        // current and unflagged, so it must not be played.
        int current;
        bool currentRegion;
    };

    const Case cases[] {
        { "chain off, current not flagged", false, 5, false },
        { "chain off, current flagged", false, 3, false },
        { "chain on, current region on", true, 5, true },
    };

    for (const auto& c : cases)
    {
        SetUp();
        // The higher tempo fits the 56 beats of the list into 14 s.
        set ("bpm", 240.0f); // 4 beats a second

        auto make = [&] (int pattern, double length, bool region, bool flagged)
        {
            processor->setCurrentPattern (pattern, false);
            auto song = std::make_unique<SequencerSong>();
            initEmptyPatternSong (*song);
            song->loopLengthBeats = length;
            song->regEn = region ? 1 : 0;
            song->regStart = 2.0;
            song->regEnd = 6.0;
            song->chainAct = flagged ? 1 : 0;
            processor->setCurrentPatternSong (*song);
            processor->setPatternInChain (pattern, flagged);
        };

        make (0, 16.0, false, false);
        make (1, 16.0, true, true);
        // When pattern 3 is current its region follows the case; otherwise it is on like those of
        // its neighbours, to show that listed patterns ignore their regions.
        make (3, 8.0, c.current == 3 ? c.currentRegion : true, true);
        make (4, 32.0, true, true);
        if (c.current != 3)
            make (c.current, 8.0, c.currentRegion, false);
        // Must follow the calls to make, since each of them changes the current pattern.
        processor->setCurrentPattern (c.current, false);
        processor->setPatternChainEnabled (c.chainOn, false);
        processor->setTransportRunning (true);

        // 56 beats are 14 s; a second more starts pattern 1 again.
        std::vector<int> order;
        double highest = 0.0;
        render (15.0, [&] (int b)
        {
            // At block 0 the display may still name the current pattern, which would put a 5 in
            // front of the expected order.
            if (b == 0)
                return; // nothing played yet
            const auto p = processor->displayPattern.load();
            if (order.empty() || order.back() != p)
                order.push_back (p);
            highest = std::max (highest, processor->getPlayheadBeat());
        });

        EXPECT_EQ (order, (std::vector<int> { 1, 3, 4, 1 })) << c.what;
        // Only pattern 4 is longer than 16 beats, so a reading above 31 must come from it, and its
        // region would have stopped it at 6.
        EXPECT_GT (highest, 31.0) << c.what; // pattern 4 ran past its region
    }
}

TEST_F (TransportTest, StopMessagesStopASyncedStoppedHostsRunOnly)
{
    // The host is stopped at beat 3 and the run switch is on: a stop message
    // switches it off and puts the playhead back at the host's position. In
    // the stand-alone program, and for other messages, the transport runs on.
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        bool standalone;
        bool stops;
    };

    // The two controller messages use channels 3 and 16, so stopping cannot depend on a single
    // channel.
    const Case cases[] {
        { "real-time Stop", juce::MidiMessage::midiStop(), false, true },
        { "all notes off", juce::MidiMessage::allNotesOff (3), false, true },
        { "all sound off", juce::MidiMessage::allSoundOff (16), false, true },
        { "a note", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), false, false },
        { "Stop in the stand-alone program", juce::MidiMessage::midiStop(), true, false },
    };

    for (const auto& c : cases)
    {
        // JUCE reads this type in the AudioProcessor constructor, so it is set before the
        // processor is made and put back right after, or later processors would count as
        // stand-alone too.
        if (c.standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<TarvikAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        prepare (*processor);
        useSong (16.0, { { 0, 0.0, 16.0, 60 } });

        FakePlayHead head;
        head.bpm = 120.0;
        head.ppq = 3.0;
        processor->setPlayHead (&head);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 2; ++b)
            processor->processBlock (buffer, midi); // the playhead follows the stopped host

        processor->setTransportRunning (true);
        // 20 blocks move the playhead about 0.43 beat, enough to tell a return to beat 3 from a
        // playhead that merely halted.
        for (int b = 0; b < 20; ++b)
            processor->processBlock (buffer, midi);
        ASSERT_TRUE (processor->isTransportActive()) << c.what;
        const auto before = processor->getPlayheadBeat();

        // Sample 100 lies inside the block, so the message arrives part-way through it.
        midi.addEvent (c.message, 100);
        processor->processBlock (buffer, midi);
        // Cleared so that the message is delivered once; the following block shows that its effect
        // lasts.
        midi.clear();
        processor->processBlock (buffer, midi);

        EXPECT_EQ (processor->isTransportActive(), ! c.stops) << c.what;
        // The run switch is checked apart from the reported activity, since a transport that is
        // quiet for one block could still have its switch on.
        EXPECT_EQ (TarvikAudioProcessorTestAccess::isTransportRunning (*processor), ! c.stops) << c.what;
        if (c.stops)
            EXPECT_DOUBLE_EQ (processor->getPlayheadBeat(), 3.0) << c.what;
        else
            EXPECT_GT (processor->getPlayheadBeat(), before) << c.what;

        processor->setPlayHead (nullptr);
    }
}

TEST_F (TransportTest, AHostStopReleasesTheNotesAndShowsTheNewPositionAtOnce)
{
    struct Case
    {
        bool hasPosition;
        double stopAt, shown;
    };

    // With a position the stop shows the host's new beat; without one the playhead goes back to 0.
    for (const auto& c : { Case { true, 6.0, 6.0 }, Case { false, 0.0, 0.0 } })
    {
        SetUp();
        useSong (64.0, { { 0, 0.0, 32.0, 60 } });
        FakePlayHead head;
        head.bpm = 120.0;
        head.hasPosition = c.hasPosition;
        head.playing = true;
        processor->setPlayHead (&head);

        const auto advance = blockSize * 2.0 / rate;
        render (1.0, [&] (int b) { if (b > 0) head.ppq += advance; });
        ASSERT_EQ (voicesSinging (0, 60), 1) << c.hasPosition;
        // A second is two beats, so the playhead is well away from 0 and the return to it in the
        // second case is visible.
        ASSERT_GT (processor->getPlayheadBeat(), 1.5) << c.hasPosition;

        head.playing = false;
        head.ppq = c.stopAt;
        // Exactly one block: the new position has to show in the first block after the stop.
        render (blockSize / rate);
        EXPECT_DOUBLE_EQ (processor->getPlayheadBeat(), c.shown) << c.hasPosition;
        EXPECT_FALSE (processor->isTransportActive()) << c.hasPosition;

        // The voice is counted only after another second, because a released note may still be
        // fading out.
        render (1.0);
        EXPECT_EQ (voicesSinging (0, 60), 0) << c.hasPosition;
        processor->setPlayHead (nullptr);
    }
}
