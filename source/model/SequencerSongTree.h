#pragma once

// The saved form of one pattern's song: a "SequencerSong" value tree whose
// nodes mirror the record's tracks, notes and automation lanes.

#include "model/SongModel.h"

#include <juce_data_structures/juce_data_structures.h>

/** Builds a "SequencerSong" tree from a sanitised song. Never fails; revision
    and the derived syllable indices are not written. */
juce::ValueTree saveSequencerSong (const SequencerSong& song);

/** Overwrites song from a "SequencerSong" tree, clamping every value into the
    record's ranges. Returns false, leaving song untouched, when the tree is
    invalid or of another type. Notes stay in tree order and their syllable
    indices are not assigned: the caller sanitises before publishing. */
bool loadSequencerSong (const juce::ValueTree& tree, SequencerSong& song);
