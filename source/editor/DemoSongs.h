#pragma once

// The two built-in demo songs of the File menu: one pattern for three tracks,
// each track on its own machine and voice, with its lyric line.

#include "model/SongModel.h"

#include <juce_core/juce_core.h>

/** The sound a demo gives every track. */
struct DemoTrackSound
{
    int machine;  // 1..10
    float voice;  // 0..1
    float pan;    // -1..1
};

extern const DemoTrackSound demoTrackSounds[numTracks];

/** The lyric line of a demo track (clamped 0..2). */
juce::String demoLyricLine (bool swedish, int track);

/** Replaces the song with the demo's notes, scale and loop. */
void buildDemoSong (bool swedish, SequencerSong& song) noexcept;
