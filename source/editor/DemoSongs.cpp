/*
 * Keeps two demo songs as constant note tables and writes either into a song in place. The Swedish
 * one starts from an initialised song and fills three tracks from tables; the English one starts
 * from the default song, keeps its first track as the melody, derives the second from it and takes
 * a table for the bass alone. Sounds and lyric lines are separate lookups, so the caller applies
 * them beside the notes.
 */
#include "editor/DemoSongs.h"

#include "engine/DefaultLyricText.h"

namespace
{
    struct DemoNote
    {
        // In beats, four to a bar: the last melody note starts at 12 and lasts 3.5, so it ends at
        // 15.5, inside the fourth bar.
        double start;
        double len;
        int midi;
    };

    // Four bars in A minor: a melody, a slower upper line and a bass under both.
    constexpr DemoNote swedishMelody[] = { { 0, 0.9, 57 }, { 1, 0.9, 60 }, { 2, 0.9, 64 }, { 3, 0.9, 62 },
                                           { 4, 0.9, 60 }, { 5, 0.9, 59 }, { 6, 0.9, 57 }, { 7, 0.9, 55 },
                                           { 8, 1.8, 57 }, { 10, 1.8, 60 }, { 12, 3.5, 57 } };
    constexpr DemoNote swedishUpper[] = { { 0, 1.8, 64 }, { 2, 1.8, 67 }, { 4, 1.8, 65 }, { 6, 1.8, 64 },
                                          { 8, 1.8, 62 }, { 10, 1.8, 64 }, { 12, 3.5, 64 } };
    constexpr DemoNote swedishBass[] = { { 0, 1.9, 45 }, { 2, 1.9, 45 }, { 4, 1.9, 41 }, { 6, 1.9, 41 },
                                         { 8, 1.9, 43 }, { 10, 1.9, 43 }, { 12, 3.6, 45 } };
    constexpr DemoNote englishBass[] = { { 0, 1.8, 45 }, { 2, 1.8, 45 }, { 4, 1.8, 43 }, { 6, 1.8, 43 },
                                         { 8, 1.8, 41 }, { 10, 1.8, 41 }, { 12, 1.8, 40 }, { 14, 1.8, 45 } };

    constexpr int rootA = 9;
    constexpr int minorScale = 2;

    // N is deduced from the table, so the count always matches it; the table must fit into
    // track.notes.
    template <std::size_t N>
    void fillTrack (TrackNotes& track, const DemoNote (&notes)[N], int velocity) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            auto& note = track.notes[i];
            // Clears what an earlier note left in the slot, since the four assignments below do
            // not have to cover every field.
            note = Note {};
            note.start = notes[i].start;
            note.len = notes[i].len;
            note.midi = static_cast<std::uint8_t> (notes[i].midi);
            note.vel = static_cast<std::uint8_t> (velocity);
        }

        track.count = static_cast<std::int32_t> (N);
    }
}

const DemoTrackSound demoTrackSounds[numTracks] = { { 4, 0.0f, 0.0f }, { 3, 0.2f, 0.35f }, { 6, 0.25f, -0.35f } };

juce::String demoLyricLine (bool swedish, int track)
{
    const int t = juce::jlimit (0, numTracks - 1, track);

    if (swedish)
    {
        static const char* const lines[numTracks] = { "Hej v\xc3\xa4rl-den jag sjun-ger en s\xc3\xa5ng f\xc3\xb6r dig",
                                                      "Lju-sa to-ner sv\xc3\xa4-var h\xc3\xa4r",
                                                      "Dju-pa ba-sen b\xc3\xa4r oss fram" };
        // The literals spell their accented letters as UTF-8 bytes, which juce::String decodes
        // correctly only through CharPointer_UTF8.
        return juce::String (juce::CharPointer_UTF8 (lines[t]));
    }

    // The bass sings a shortened line, one syllable for each of its eight notes.
    return t < 2 ? defaultLyricText (0) : juce::String ("Hel-lo sun, wa-ter, wil-lows, sing");
}

void buildDemoSong (bool swedish, SequencerSong& song) noexcept
{
    if (swedish)
    {
        initSequencerSong (song);
        song.scRoot = rootA;
        song.scType = minorScale;
        fillTrack (song.tracks[0], swedishMelody, 110);
        fillTrack (song.tracks[1], swedishUpper, 96);
        fillTrack (song.tracks[2], swedishBass, 104);
        return;
    }

    resetSongToDefault (song);
    song.scRoot = rootA;
    song.scType = minorScale;

    // The second voice doubles the melody two scale steps higher.
    const auto& melody = song.tracks[0];
    auto& upper = song.tracks[1];

    // Copying the whole note keeps the melody's timing, then pitch and velocity are replaced. The
    // pitch is clamped to the note range before it is narrowed to eight bits.
    for (int i = 0; i < melody.count; ++i)
    {
        upper.notes[i] = melody.notes[i];
        upper.notes[i].midi = static_cast<std::uint8_t> (
            juce::jlimit (minNoteMidi, maxNoteMidi, transposeInScale (melody.notes[i].midi, 2, rootA, minorScale)));
        upper.notes[i].vel = 94;
    }

    upper.count = melody.count;
    fillTrack (song.tracks[2], englishBass, 106);
}
