#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "support/BlockRendererFixture.h"
#include "support/FakePlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace blockTest;

TEST_F (BlockRendererTest, AStoppedTransportIsSilent)
{
    const auto levels = render (1.0);
    EXPECT_TRUE (levels.finite);
    EXPECT_EQ (levels.peak, 0.0f);
    EXPECT_FALSE (processor->isTransportActive());
}

TEST_F (BlockRendererTest, TheDemoPatternSingsAtAHealthyLevel)
{
    processor->setTransportRunning (true);
    const auto levels = render (4.0);

    EXPECT_TRUE (levels.finite);
    EXPECT_FALSE (levels.denormal);
    EXPECT_GT (levels.rms(), 0.005);
    EXPECT_LE (levels.peak, 0.96605f + 1.0e-5f); // the master limiter holds
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_GT (processor->getPlayheadBeat(), 7.0);
    EXPECT_GT (processor->trackMeterLeft[0].load(), 0.0f);
}

TEST_F (BlockRendererTest, CountInHoldsThePlayheadForFourBeats)
{
    set ("countIn", 1.0f);
    processor->setTransportRunning (true);

    std::vector<int> shown;
    render (1.9, [&] (int) { shown.push_back (processor->countInDisplay.load()); });

    EXPECT_EQ (processor->getPlayheadBeat(), 0.0);
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_NE (std::find (shown.begin(), shown.end(), 4), shown.end());

    render (0.3);
    EXPECT_EQ (processor->countInDisplay.load(), 0);
    EXPECT_GT (processor->getPlayheadBeat(), 0.0);
}

TEST_F (BlockRendererTest, TheRegionLoopsAndCatchesThePlayhead)
{
    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    song->regEn = 1;
    song->regStart = 4.0;
    song->regEnd = 8.0;
    processor->setCurrentPatternSong (*song);
    processor->setTransportRunning (true);

    double lowest = 1e9, highest = -1e9;
    render (6.0, [&] (int b)
    {
        if (b > 2)
        {
            lowest = std::min (lowest, processor->getPlayheadBeat());
            highest = std::max (highest, processor->getPlayheadBeat());
        }
    });

    EXPECT_GE (lowest, 4.0);
    EXPECT_LT (highest, 8.0);
}

TEST_F (BlockRendererTest, TheChainPlaysFlaggedPatternsInBankOrder)
{
    auto make = [&] (int pattern, double length)
    {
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
    first->regEn = 0;
    processor->setCurrentPatternSong (*first);
    processor->setPatternChainEnabled (true, false);
    processor->setTransportRunning (true);

    // 16 + 8 + 4 beats at 120 BPM: 14 s for the list, then pattern 1 again.
    std::vector<int> order;
    render (15.0, [&] (int)
    {
        const auto p = processor->displayPattern.load();
        if (order.empty() || order.back() != p)
            order.push_back (p);
    });

    EXPECT_EQ (order, (std::vector<int> { 0, 2, 3, 0 }));
}

TEST_F (BlockRendererTest, SeekAndResetRequestsMoveThePlayhead)
{
    processor->setTransportRunning (true);
    render (0.2);
    processor->requestSeek (9.0);
    render (0.02);
    EXPECT_NEAR (processor->getPlayheadBeat(), 9.0, 0.1);

    processor->requestTransportReset();
    render (0.02);
    EXPECT_LT (processor->getPlayheadBeat(), 0.1);
}

TEST_F (BlockRendererTest, LiveKeysSoundWhileStoppedAndRecordWhilePlaying)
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
    render (0.5);
    processor->queueLiveKey (false, 62, 0.0f);
    render (0.1);

    ASSERT_EQ (processor->popRecordedNotes (out, 32), 1);
    EXPECT_EQ (out[0].pitch, 62);
    EXPECT_NEAR (out[0].lengthBeats, 1.0, 0.1);
}

TEST_F (BlockRendererTest, AnOfflineRenderSingsTheMixIntoTheFile)
{
    const auto file = juce::File::createTempFile (".wav");
    processor->displayBpm = 120.0;
    ASSERT_TRUE (processor->renderWavFile (file, -1));

    juce::WavAudioFormat wav;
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

TEST_F (BlockRendererTest, AMonoMainOutputGetsBothSidesOfEachTrack)
{
    auto mono = std::make_unique<TarvikAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    for (int i = 0; i < 3; ++i)
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
    ASSERT_TRUE (mono->setBusesLayout (layout));
    mono->prepareToPlay (rate, blockSize);
    mono->setTransportRunning (true);

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        mono->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
    }
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 0.96605f + 1.0e-5f);
}

TEST_F (BlockRendererTest, ATrackOnItsOwnBusLeavesTheMainMixOnlyWithAuxSplit)
{
    for (const bool split : { false, true })
    {
        auto p = std::make_unique<TarvikAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
        ASSERT_TRUE (p->setBusesLayout (layout));
        p->prepareToPlay (rate, blockSize);

        auto* aux = p->getValueTreeState().getParameter ("auxSplit");
        aux->setValueNotifyingHost (split ? 1.0f : 0.0f);
        p->setTransportRunning (true);

        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        float mainPeak = 0.0f, busPeak = 0.0f;

        for (int b = 0; b < 200; ++b)
        {
            p->processBlock (buffer, midi);
            mainPeak = std::max (mainPeak, buffer.getMagnitude (0, 0, blockSize));
            busPeak = std::max (busPeak, buffer.getMagnitude (2, 0, blockSize));
        }

        EXPECT_GT (busPeak, 0.01f) << split;
        if (split)
            EXPECT_EQ (mainPeak, 0.0f);
        else
            EXPECT_GT (mainPeak, 0.01f);
    }
}

TEST_F (BlockRendererTest, InAHostTheTransportFollowsThePlayHead)
{
    FakePlayHead head;
    processor->setPlayHead (&head);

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
