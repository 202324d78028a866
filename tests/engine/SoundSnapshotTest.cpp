/*
 * Checks that parameter edits and automation reach the sound the voices use by the next rendered
 * block. Each test changes something through the processor, renders, then reads the value back
 * from a voice's track sound or the effect settings in use, not from the parameter. One test
 * writes from a second thread, first in turn with the blocks and then racing them; the other runs
 * a formant lane and then empties it.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "support/BlockRendererFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace blockTest;

namespace
{
    const TrackSound& voiceSound (TarvikAudioProcessor& p)
    {
        return TarvikAudioProcessorTestAccess::voice (p, 4)->getTrackSound();
    }
}

// The block builds the sound and effect settings again only when a parameter
// moved: a change made on any thread must still reach the very next block.
TEST_F (BlockRendererTest, ParameterChangesFromAnotherThreadReachTheNextBlock)
{
    processor->setEnabledTrackCount (3);
    render (0.05);

    const struct
    {
        juce::String id;
        float value;
        // Reads the value back from the engine side; mute has no field of its own here, so a track
        // gain of exactly zero is reported as 1.
        std::function<float (TarvikAudioProcessor&)> inUse;
    } cases[] {
        { trackParameterId (1, TrackParam::pan), -0.5f, [] (TarvikAudioProcessor& p) { return voiceSound (p).tracks[1].pan; } },
        { trackParameterId (2, TrackParam::formant), 20.0f, [] (TarvikAudioProcessor& p) { return voiceSound (p).tracks[2].formant; } },
        { trackParameterId (0, TrackParam::mute), 1.0f, [] (TarvikAudioProcessor& p) { return voiceSound (p).tracks[0].gain == 0.0f ? 1.0f : 0.0f; } },
        { globalParameterId (GlobalParam::bendRange), 7.0f, [] (TarvikAudioProcessor& p) { return voiceSound (p).bendRange; } },
        { trackParameterId (1, TrackParam::distDrive), 0.8f,
          [] (TarvikAudioProcessor& p) { return TarvikAudioProcessorTestAccess::fxParamsInUse (p, 1).distDrive; } },
        { trackParameterId (2, TrackParam::revMode), 3.0f,
          [] (TarvikAudioProcessor& p) { return (float) TarvikAudioProcessorTestAccess::fxParamsInUse (p, 2).revMode; } },
    };

    for (const auto& c : cases)
    {
        std::thread writer ([&] { set (c.id, c.value); });
        // Joining first guarantees that the write is complete before the block starts, so a single
        // short render must pick it up.
        writer.join();
        render (1.0 / sampleRate);
        EXPECT_FLOAT_EQ (c.inUse (*processor), c.value) << c.id;
    }

    // Changes racing the blocks: the last one written is the one the next block uses.
    const auto panId = trackParameterId (1, TrackParam::pan);
    std::atomic<bool> writing { true };
    std::thread writer ([&]
    {
        for (int i = 0; i < 4000; ++i)
            set (panId, (float) (i % 21 - 10) * 0.1f);

        set (panId, 0.25f);
        // Cleared only after the final pan is set, so once the loop below sees false, 0.25 has
        // been written.
        writing = false;
    });

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    while (writing)
        processor->processBlock (buffer, midi);

    writer.join();
    // The loop's last block may have begun before the final write, so one more block is needed
    // before checking.
    processor->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (voiceSound (*processor).tracks[1].pan, 0.25f);
}

// Automation moves the sound every block without a parameter moving, and the
// sound falls back to the parameters' once the lane is gone.
TEST_F (BlockRendererTest, AutomationReachesTheVoicesEveryBlockAndLeavesWithItsLane)
{
    set (trackParameterId (0, TrackParam::formant), 10.0f);

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = 16.0;
    song->regEn = 0;
    auto& lane = song->tracks[0].lanes[LaneIndex::formant];
    lane.count = 2;
    lane.points[0] = { 0.0, -0.8f, 0.0f };
    lane.points[1] = { 8.0, 0.8f, 0.0f };
    processor->setCurrentPatternSong (*song);
    processor->setTransportRunning (true);

    // Starts below the lowest formant allowed here, 10 - 40 = -30, so the first comparison can
    // pass.
    float last = -100.0f;

    for (int b = 0; b < 8; ++b)
    {
        render (0.25);
        const auto formant = voiceSound (*processor).tracks[0].formant;
        // The strict rise needs all eight renders to stay on the ramp between the points at beats
        // 0 and 8.
        EXPECT_GT (formant, last) << b;
        EXPECT_GE (formant, 10.0f - 40.0f);
        EXPECT_LE (formant, 10.0f + 40.0f);
        last = formant;
    }

    lane.count = 0;
    // The edited song is handed over again while the transport keeps running, so the return to 10
    // comes from the empty lane and not from stopping.
    processor->setCurrentPatternSong (*song);
    render (1.0 / sampleRate);
    EXPECT_FLOAT_EQ (voiceSound (*processor).tracks[0].formant, 10.0f);
}
