#pragma once

// Songs the benchmarks share.

#include "model/SongModel.h"

/** Every track full: 256 sixteenth notes over two octaves, each with a text of
    its own when asked, every seventh one muted when asked. */
inline void fillFullTracks (SequencerSong& song, bool ownTexts, bool muteEverySeventh)
{
    for (auto& track : song.tracks)
    {
        track.count = maxNotesPerTrack;

        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = track.notes[i];
            note = Note {};
            note.start = i * 0.0625;
            note.len = 0.0625;
            note.midi = (std::uint8_t) (48 + i % 24);
            note.mut = (std::uint8_t) (muteEverySeventh && i % 7 == 0 ? 1 : 0);

            if (ownTexts)
                copySyllableText (note.txt, juce::String ("la") + juce::String (i % 10));
        }
    }
}
