#pragma once

// The texts and small decisions of the piano roll's painting, as pure
// functions: what the corner, the note labels, the lyric strip and the lane
// say, and which marks, connectors and arcs are drawn.

#include "model/SongModel.h"

#include <juce_core/juce_core.h>

/** "C3 2.3" while a pitch and a beat are hovered, else "FOLD" in fold mode, else "TIME". */
juce::String rollCornerText (int hoverPitch, double hoverBeat, bool foldMode);

/** A note's text field as a string, read to 15 bytes at most without splitting a character. */
juce::String noteOwnText (const Note& note);

/** The lyric syllable a note sings: plan syllable ((P + index mod P) mod P); empty when P < 1. */
juce::String noteLyricSyllable (const Note& note, const SyllablePlan& plan);

/** The lyric strip's tag: "~" for a continuation, else the note's text, else its syllable. */
juce::String lyricStripText (const Note& note, const SyllablePlan& plan);

/** The label on a note: "~ hold", the note's text or its syllable, with
    "[M] " for a muted note, else "S " for a sliding one; empty stays empty. */
juce::String noteLabelText (const Note& note, const SyllablePlan& plan);

/** The lane's value range in the label column, by mode 0..4. */
juce::String laneRangeText (int mode);

/** The lane mode's name, "Velocity" .. "Pitch Slide". */
juce::String laneModeName (int mode);

/** The collapsed lane's line, with the mode's point count or the total over all lanes. */
juce::String collapsedLaneText (int mode, int modePoints, int totalPoints);

/** "Arc +35%": the badge while a segment is bent. */
juce::String bendBadgeText (float curve);

/** The file-drop overlay's line for the track 0..2 the notes go to. */
juce::String dropOverlayText (int track);

/** "STRETCH  x1.25". */
juce::String stretchBadgeText (double factor);

/** Pitch curves are shown for audible auto pitch, the pitch pen or any stored curve. */
bool pitchCurvesShown (const TrackNotes& track, bool pitchCurveTool) noexcept;

/** Labels of the active track move above the note when curves are shown or it is narrow. */
bool noteLabelAbove (bool curvesShown, float noteWidth) noexcept;

/** Two notes gap beats apart are joined when they touch or nearly so, or
    when the first binds to the next and the gap is short. */
bool notesConnect (double gap, bool previousLinked) noexcept;

/** A join is a glide when the track glides, the note slides or continues,
    and the pitch changes. */
bool connectorIsGlide (float speedGlide, const Note& note, int previousMidi) noexcept;

/** The vibrato mark's depth: vib tenths plus the track's vibrato, clamped to 0..10. */
float vibratoMarkDepth (int vibTenths, float jitterFlutter) noexcept;

/** The fine grid step for a grid step and zoom; 0 when no fine lines are drawn. */
double fineGridStep (double gridBeats, double pixelsPerBeat) noexcept;

/** One bind arc: the notes first..last (inclusive) of a track. */
struct BindArcRun
{
    int first = 0;
    int last = 0;
};

/** The bind-arc runs of the first count notes, in order; at most capacity are written.
    Returns the number written. */
int collectBindArcRuns (const Note* notes, int count, BindArcRun* out, int capacity) noexcept;
