#pragma once

// The processors the block benchmarks and the full-path render dump share.

#include "../tests/support/ProcessorTestAccess.h"

#include <memory>

/** Three tracks of three-note chords (nine voices) on M6, M8 and M9 with
    every effect on, as a busy project would run. Prepared and playing; the
    chords last noteBeats of a loop of loopBeats. */
inline std::unique_ptr<TarvikAudioProcessor> busyProcessor (int blockSize, double rate = 48000.0,
                                                            double noteBeats = 4.0, double loopBeats = 4.0)
{
    auto p = std::make_unique<TarvikAudioProcessor>();
    p->setEnabledTrackCount (3);

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = loopBeats;
    song->regEn = 0;

    for (int t = 0; t < 3; ++t)
    {
        auto& track = song->tracks[t];
        track.count = 3;

        for (int k = 0; k < 3; ++k)
        {
            track.notes[k] = Note {};
            track.notes[k].start = 0.0;
            track.notes[k].len = noteBeats;
            track.notes[k].midi = (std::uint8_t) (55 + 4 * k + t);
        }
    }

    p->setCurrentPatternSong (*song);

    auto set = [&] (const juce::String& id, float v) { setParameterValue (*p, id, v); };

    const float machines[3] = { 6.0f, 8.0f, 9.0f };

    for (int t = 0; t < 3; ++t)
    {
        set (trackParameterId (t, TrackParam::machine), machines[t]);

        for (auto index : { TrackParam::distOn, TrackParam::compOn, TrackParam::limOn, TrackParam::modOn,
                            TrackParam::dlyOn, TrackParam::revOn })
            set (trackParameterId (t, index), 1.0f);
    }

    p->setPlayConfigDetails (0, 2, rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    p->setTransportRunning (true);
    return p;
}

/** The transport running over three full tracks (3 x 256 notes) while a
    short region keeps every note out of the window: no voice ever sounds. */
inline std::unique_ptr<TarvikAudioProcessor> idleProcessor (int blockSize, double rate = 48000.0)
{
    auto p = std::make_unique<TarvikAudioProcessor>();
    p->setEnabledTrackCount (3);

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->loopLengthBeats = 64.0;
    song->regEn = 1;
    song->regStart = 0.0;
    song->regEnd = 1.0;

    for (int t = 0; t < 3; ++t)
    {
        auto& track = song->tracks[t];
        track.count = maxNotesPerTrack;

        for (int k = 0; k < maxNotesPerTrack; ++k)
        {
            track.notes[k] = Note {};
            track.notes[k].start = 2.0 + 0.2 * k;
            track.notes[k].len = 0.15;
            track.notes[k].midi = (std::uint8_t) (48 + (k + 5 * t) % 24);
        }
    }

    p->setCurrentPatternSong (*song);
    p->setPlayConfigDetails (0, 2, rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    p->setTransportRunning (true);
    return p;
}
