#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A host play head whose position a test sets block by block. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);

        if (hasPosition)
        {
            info.setPpqPosition (ppq);
            info.setTimeInSeconds (ppq * 60.0 / bpm);
        }

        return info;
    }

    bool playing = false;
    double bpm = 100.0;
    double ppq = 0.0;
    bool hasPosition = true; // false: a host that gives no quarter-note position
};
