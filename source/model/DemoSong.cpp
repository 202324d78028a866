#include "model/SongModel.h"

#include "engine/DefaultLyricText.h"

#include <cstring>

namespace
{
    struct DemoNote
    {
        double start;
        double len;
        int midi;
        int vel;
        bool breath; // last note of its phrase
    };

    // A tune in B-flat for the demo line, in four breath phrases: a rising call,
    // a falling answer, a low valley and a climb home to the tonic. Notes within a
    // phrase sit close together; each phrase ends on a breath rest.
    constexpr DemoNote demoNotes[defaultLyricSyllableCount] = {
        // Hel lo
        { 0.0,   0.45, 53, 108, false },
        { 0.5,   0.9,  58, 104, true  },
        // sun on the wa ter
        { 2.5,   0.45, 57, 110, false },
        { 3.0,   0.35, 55, 103, false },
        { 3.5,   0.45, 53, 102, false },
        { 4.0,   0.7,  55, 108, false },
        { 4.75,  0.9,  53, 104, true  },
        // wind in the wil lows
        { 6.5,   0.45, 55, 110, false },
        { 7.0,   0.35, 53, 103, false },
        { 7.375, 0.35, 51, 102, false },
        { 7.75,  0.7,  53, 108, false },
        { 8.5,   0.9,  55, 104, true  },
        // I sing for you
        { 10.5,  0.45, 53, 106, false },
        { 11.0,  0.9,  55, 112, false },
        { 12.0,  0.7,  57, 103, false },
        { 12.75, 0.9,  58, 106, true  },
    };
}

void resetSongToDefault (SequencerSong& song) noexcept
{
    initSequencerSong (song);

    song.loopLengthBeats = 16.0;
    song.loopEnabled = 1;
    song.regEn = 1;
    song.regStart = 0.0;
    song.regEnd = 16.0;
    song.chainAct = 1;
    song.scRoot = 10;
    song.scType = 0;
    song.revision = 1;

    auto& track = song.tracks[0];

    for (int i = 0; i < defaultLyricSyllableCount; ++i)
    {
        const auto& demo = demoNotes[i];
        auto& note = track.notes[i];

        note = Note {};
        note.start = demo.start;
        note.len = demo.len;
        note.midi = static_cast<std::uint8_t> (demo.midi);
        note.vel = static_cast<std::uint8_t> (demo.vel);
        note.syllableIndex = static_cast<std::int16_t> (i);
        note.noteTextIndex = -1;
        note.brt = demo.breath ? 1 : 0;
        note.lnk = demo.breath ? 0 : 1;

        const char* syllable = defaultLyricSyllable (i);
        copySyllableText (note.txt, syllable, std::strlen (syllable));
    }

    track.count = defaultLyricSyllableCount;
    song.tracks[1].count = 0;
    song.tracks[2].count = 0;
}
