#pragma once

// Small builders for the songs tests set up.

#include "model/SongModel.h"

/** Appends a default note at that start and pitch to a track of the song. */
inline void addNote (SequencerSong& song, int track, double start, int midi)
{
    auto& t = song.tracks[track];
    t.notes[t.count] = Note {};
    t.notes[t.count].start = start;
    t.notes[t.count].midi = (std::uint8_t) midi;
    ++t.count;
}
