#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "support/BlockRendererFixture.h"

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

TEST (BlockRendererPrepare, AHostRateOfAThousandOrLessStoresTheFallbackAndTheTempoWaitsForABlock)
{
    TarvikAudioProcessor p;
    EXPECT_EQ (p.getDisplayBpm(), 120.0);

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
    const auto levels = render (4.0);

    EXPECT_TRUE (levels.finite);
    EXPECT_FALSE (levels.denormal);
    EXPECT_GT (levels.rms(), 0.005);
    EXPECT_LE (levels.peak, 0.96605f); // the master limiter holds
    EXPECT_TRUE (processor->isTransportActive());
    EXPECT_GT (processor->getPlayheadBeat(), 7.0);
    EXPECT_GT (processor->trackMeterLeft[0].load(), 0.0f);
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
