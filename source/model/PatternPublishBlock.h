#pragma once

#include "model/SongModel.h"
#include "model/TripleBuffer.h"

/** Everything that crosses from the message thread to the audio thread for the
    pattern bank. The audio thread reads its versions in place: a republish of
    the whole bank then costs it no copy. Several tens of MB: one heap
    allocation, never on a stack. */
struct PatternPublishBlock
{
    TripleBuffer<SequencerSong> songBuffers[numPatterns];
    TripleBuffer<SyllablePlan> planBuffers[numPatterns][numTracks];

    /** Audio thread: the versions taken last. */
    const SequencerSong& audioSong (int pattern) const noexcept { return songBuffers[pattern].reading(); }
    const SyllablePlan& audioPlan (int pattern, int track) const noexcept { return planBuffers[pattern][track].reading(); }
};
