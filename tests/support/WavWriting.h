#pragma once

// Writes float channels to a WAV file, replacing any file of that name.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

inline bool writeWavFile (const juce::File& file, const float* const* channels, int numChannels,
                          int numSamples, double rate, int bitsPerSample)
{
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream());

    if (stream == nullptr || stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) numChannels,
                                                                          bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromFloatArrays (channels, numChannels, numSamples);
}
