#pragma once

// Small free helpers of the piano roll that the editor uses as well.

#include "model/SongModel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** One entry of a pattern's piano-roll history: the whole song and the three lyric texts. */
struct PianoRollSnapshot
{
    SequencerSong song;
    juce::String lyricTexts[numTracks];
};

/** One history list per pattern. */
using PianoRollHistorySlots = std::array<std::vector<PianoRollSnapshot>, numPatterns>;

/** A note as a commit may move it: found again by start, length and pitch. */
struct NoteIdentity
{
    double start = 0.0;
    double len = 0.0;
    int midi = -1;
};

/** True when the note has this pitch and its start and length lie within 1e-4. */
bool matchesNoteIdentity (const Note& note, const NoteIdentity& identity) noexcept;

/** The points in use, whatever the stored count says. */
int lanePointCount (const AutomationLane& lane) noexcept;

/** Removes point index; the later points move down. Nothing for an index outside the points. */
void removeLanePoint (AutomationLane& lane, int index) noexcept;

/** Inserts a point at index (limited to 0..count), the later points moving up;
    false, and nothing changed, when the lane is full. */
bool insertLanePoint (AutomationLane& lane, int index, AutomationPoint point) noexcept;

/** Track 0 teal, track 1 orange, anything else violet. */
juce::Colour trackColour (int track) noexcept;

/** "C3" for MIDI 60; the note is clamped to 0..127 first. */
juce::String midiNoteName (int midi);

/** True for the pitch classes of the black keys (1, 3, 6, 8, 10). */
bool isBlackKey (int pitchClass) noexcept;

/** Grid step in beats of a grid selector code 1..11; any other code gives a quarter beat. */
double snapCodeToBeats (int code) noexcept;

/** Moves the list at `from` to `to`, shifting the lists in between one place towards
    `from`; the others stay. Indices outside 0..11 or equal indices change nothing. */
void moveHistorySlot (int from, int to, PianoRollHistorySlots& lists);

/** True when the path names a ".mid" or ".midi" file, in any case. */
bool isMidiFilePath (const juce::String& path);
