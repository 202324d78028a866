#pragma once

// What the loop button and the bar-length selector do to a pattern's song,
// kept apart from the controls so that the rules can be checked on plain
// records.

#include "model/SongModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Flips loop and L-R region together: both on -> both off, else both on, and
    a region of half a beat or less becomes the whole loop. Returns the new state. */
bool toggleLoopRegion (SequencerSong& song) noexcept;

/** Sets the loop length and moves the L-R region along: a region that ended at
    the old loop end follows it, one that would start at or past the new end
    becomes the whole loop, any other is clamped inside it. */
void setLoopLengthKeepingRegion (SequencerSong& song, double newLengthBeats) noexcept;

/** What a click on "Fill" asks for: Shift or Alt rebuilds the notes, Alt on the root. */
struct FillRequest
{
    bool force = false;
    bool flatRoot = false;
};

FillRequest fillRequestFor (juce::ModifierKeys modifiers) noexcept;
