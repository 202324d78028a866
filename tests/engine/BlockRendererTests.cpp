/*
 * Runs a real processor block by block and reads back what its voices, effects, meters and
 * playhead actually used. The fixture supplies the processor, a parameter setter and a render call
 * measured in seconds. A parameter or song changed on another thread is handed over either before
 * a block starts or while blocks are running, and the value written last must be in use one block
 * later. Tests that need live sound or a moving playhead start the transport first, while the
 * offline render works with it stopped.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "support/BlockRendererFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace blockTest;

TEST_F (BlockRendererTest, AStoppedTransportIsSilent)
{
    const auto levels = render (1.0);
    EXPECT_TRUE (levels.finite);
    // Exact zero, not merely quiet: a leftover tail or a tiny offset would fail here.
    EXPECT_EQ (levels.peak, 0.0f);
    EXPECT_FALSE (processor->isTransportActive());
}

TEST (BlockRendererPrepare, AHostRateOfAThousandOrLessStoresTheFallbackAndTheTempoWaitsForABlock)
{
    TarvikAudioProcessor p;
    EXPECT_EQ (p.getDisplayBpm(), 120.0);

    // 1000 itself falls on the fallback side, while 22050 is kept, so the limit is about unusable
    // rates and not about rates under 44100.
    const struct { double rate; double stored; } cases[] { { 500.0, 44100.0 }, { 1000.0, 44100.0 }, { 0.0, 44100.0 },
                                                           { 96000.0, 96000.0 }, { 22050.0, 22050.0 } };

    for (const auto& c : cases)
    {
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.displaySampleRate.load(), c.stored) << c.rate;
    }

    // Only a block publishes the tempo.
    EXPECT_EQ (p.getDisplayBpm(), 120.0);
}

TEST_F (BlockRendererTest, TheDemoPatternSingsAtAHealthyLevel)
{
    processor->setTransportRunning (true);
    // At 120 BPM four seconds are eight beats, so the playhead bound of 7 below leaves one beat of
    // slack.
    const auto levels = render (4.0);

    EXPECT_TRUE (levels.finite);
    EXPECT_FALSE (levels.denormal);
    EXPECT_GT (levels.rms(), 0.005);
    // 0.96605 is -0.3 dB as a linear gain, 10^(-0.3 / 20).
    EXPECT_LE (levels.peak, 0.96605f); // the master limiter holds
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_GT (processor->getPlayheadBeat(), 7.0);
    EXPECT_GT (processor->trackMeterLeft[0].load(), 0.0f);
}

TEST_F (BlockRendererTest, AnOfflineRenderSingsTheMixIntoTheFile)
{
    const auto file = juce::File::createTempFile (".wav");
    // Pins the tempo that the expected length rests on: 16 beats at half a second each are 8 s,
    // and 8 * 48000 gives 384000 samples.
    processor->displayBpm = 120.0;
    ASSERT_TRUE (processor->renderWavFile (file, -1));

    juce::WavAudioFormat wav;
    // The reader owns the stream once it opens, and the true flag makes JUCE delete the stream if
    // opening fails, so the bare new does not leak on either path.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 384000); // 16 beats at 120 BPM, 48 kHz

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.005f);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 0.97f);
    file.deleteFile();

    // The live processor's transport is untouched.
    EXPECT_FALSE (processor->isTransportActive());
}

namespace
{
    // Reads the settings a synth voice holds, not the parameter values, so a change that stops
    // short of the voices shows up. One voice is enough because its sound carries the records of
    // several tracks.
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
    // Lets blocks settle on the starting values first, so that each case below has to be picked up
    // through its own change.
    render (0.05);

    const struct
    {
        juce::String id;
        float value;
        // Reports the setting in the parameter's own terms: a muted track has gain 0, which the
        // mute case turns back into 1.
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
        // Joining before the render rules out a race: if a case fails, the block did not notice
        // the change.
        std::thread writer ([&] { set (c.id, c.value); });
        writer.join();
        render (1.0 / sampleRate);
        EXPECT_FLOAT_EQ (c.inUse (*processor), c.value) << c.id;
    }

    // Changes racing the blocks: the last one written is the one the next block uses.
    const auto panId = trackParameterId (1, TrackParam::pan);
    std::atomic<bool> writing { true };
    std::thread writer ([&]
    {
        // Sweeps -1.0 to 1.0 in steps of 0.1. The final 0.25 is off that grid, so no earlier write
        // can pass for it.
        for (int i = 0; i < 4000; ++i)
            set (panId, (float) (i % 21 - 10) * 0.1f);

        set (panId, 0.25f);
        writing = false;
    });

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    while (writing)
        processor->processBlock (buffer, midi);

    writer.join();
    // The loop may have ended on a block that began before the last write, so one more is needed
    // to show 0.25.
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

    // Starts below the lowest allowed formant, 10 - 40 = -30, so the first comparison passes for a
    // value in range.
    float last = -100.0f;

    // Eight quarter seconds cover four of the ramp's eight beats, so the lane is still rising at
    // each check and the 16-beat loop does not wrap.
    for (int b = 0; b < 8; ++b)
    {
        render (0.25);
        const auto formant = voiceSound (*processor).tracks[0].formant;
        EXPECT_GT (formant, last) << b;
        EXPECT_GE (formant, 10.0f - 40.0f);
        EXPECT_LE (formant, 10.0f + 40.0f);
        last = formant;
    }

    // The two points stay in the array, so the count alone has to end the lane.
    lane.count = 0;
    processor->setCurrentPatternSong (*song);
    render (1.0 / sampleRate);
    EXPECT_FLOAT_EQ (voiceSound (*processor).tracks[0].formant, 10.0f);
}

// The block looks for freshly published songs only once the publication count
// moved: a song published on another thread, racing the blocks or not, is the
// one the next block plays.
TEST_F (BlockRendererTest, ASongPublishedFromAnotherThreadIsTheOneTheNextBlockPlays)
{
    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->regEn = 0;

    // Edits the one shared song in place, so two threads must not call it at once: the main thread
    // calls it only before the writers start.
    auto publish = [&] (double loopBeats)
    {
        song->loopLengthBeats = loopBeats;
        processor->setCurrentPatternSong (*song);
    };

    publish (64.0);
    processor->setTransportRunning (true);
    render (1.5); // three beats in

    // The playhead is near beat 3 under the 64-beat loop, a place the new two-beat loop does not
    // contain, so a reading under 2 shows the new song took over.
    std::thread ([&] { publish (2.0); }).join();
    render (1.0 / sampleRate);
    EXPECT_LT (processor->getPlayheadBeat(), 2.0);

    std::atomic<bool> writing { true };
    std::thread writer ([&]
    {
        for (int i = 0; i < 300; ++i)
            publish (i % 2 == 0 ? 64.0 : 32.0);

        // A one-beat loop comes from this call alone, after the 64s and 32s, which is what the
        // last check looks for.
        publish (1.0);
        writing = false;
    });

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    while (writing)
        processor->processBlock (buffer, midi);

    writer.join();
    processor->processBlock (buffer, midi);
    EXPECT_LT (processor->getPlayheadBeat(), 1.0);
}
