#pragma once

// The eight starter kits: little songs of two or three tracks, each with its
// tempo, scale, lyric lines and a sound for every track. The tables are
// constant; the editor installs a kit with applyStarterKit.

#include "editor/SoundPresets.h"
#include "model/SongModel.h"

#include <juce_core/juce_core.h>

constexpr int numStarterKits = 8;
constexpr int maxKitPlanNotes = 16;
constexpr int maxKitPhraseEnds = 4;
constexpr int maxKitSoundChanges = 5;

/** How a kit track sets "lnk" and "brt" on its notes. */
enum class KitPhrasing
{
    linkedBreathAtEnds, // "lnk" on, at a phrase end "lnk" off and "brt" on
    linkedPlainEnds,    // "lnk" on, at a phrase end "lnk" off; "brt" always off
    breathOnLastOnly,   // "lnk" off; "brt" on the last note only
    unlinked            // both off
};

/** One track of a kit: which plan notes it plays and how, its line and sound. */
struct KitTrack
{
    int velocity;
    int transpose;            // semitones onto the kit's pitches
    const int* ownPitches;    // null: the kit's pitches
    bool evenNotesOnly;
    double length;            // 0: the kit's phrase-end and inner lengths
    KitPhrasing phrasing;
    float swing;
    int swingDivision;
    float autoPitch;
    const char* lyric;        // UTF-8; null: the default song's line
    int soundPreset;
    SoundValue changes[maxKitSoundChanges]; // written after the preset
    int changeCount;
};

/** A kit: its menu text, tempo, scale and note plan S/P/E, and its tracks.
    Kit 0 plays the default song instead of a plan. */
struct StarterKit
{
    const char* name;
    int trackCount;
    float tempo;
    int scaleRoot;
    int scaleType;
    double starts[maxKitPlanNotes];
    int pitches[maxKitPlanNotes];
    int noteCount;
    int phraseEnds[maxKitPhraseEnds];
    int phraseEndCount;
    double phraseEndLength;
    double innerLength;
    LanguageMode language;
    KitTrack tracks[numTracks];
};

/** The kit of that index; below 0 kit 0, above 7 kit 7. */
const StarterKit& starterKit (int kit) noexcept;

/** The lyric line kit track t sings. */
juce::String starterKitLyric (int kit, int track);

/** Appends a kit note: MIDI clamped 24..108, velocity 1..127, the length as
    given, no text, no expression, no curve; nothing when the track is full. */
void addKitNote (TrackNotes& track, double start, double length, int midi, int velocity, bool link,
                 bool breath) noexcept;

/** The kit's song: a fresh 16-beat song (or kit 0's default song) with the
    kit's scale, swing, automatic pitch and notes; the note texts stay empty
    except those the default song carries. */
void buildStarterKitSong (int kit, SequencerSong& song) noexcept;

/** Gives the notes in added order the plan's lyric syllables, over and over:
    muted notes and notes with a text of their own are skipped. */
void dealKitSyllables (TrackNotes& track, const SyllablePlan& plan) noexcept;
