#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The piano roll's view settings, kept by the processor so they outlive the editor. */
struct PianoRollViewState
{
    bool initialized = false;
    double visibleBeats = 16.0;
    double viewStartBeat = 0.0;
    int lowestMidiNote = 48;
    int visibleNotesCount = 13;
    double snapBeats = 0.25;
    bool snapEnabled = true;
    int snapMode = 6;
    bool showExprLane = false;
    int exprMode = 0;
    bool foldMode = false;
    bool followPlayhead = false;
    bool showTestKeyboard = false;
};

/** The "PianoRollView" tree of a view, all 13 fields in order. */
juce::ValueTree pianoRollViewToTree (const PianoRollViewState& view);

/** Reads a "PianoRollView" tree with the restore defaults and clamps
    (visible beats up to 256). */
PianoRollViewState pianoRollViewFromTree (const juce::ValueTree& tree);

/** The clamps applied when the roll stores its view (visible beats up to 128). */
PianoRollViewState clampStoredPianoRollView (PianoRollViewState view);
