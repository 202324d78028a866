#pragma once

#include "model/SongModel.h"
#include "model/TripleBuffer.h"

/** Everything that crosses from the message thread to the audio thread for the
    pattern bank, plus the audio thread's private copies. Several tens of MB:
    one heap allocation, never on a stack. */
struct PatternPublishBlock
{
    TripleBuffer<SequencerSong> songBuffers[numPatterns];
    TripleBuffer<SyllablePlan> planBuffers[numPatterns][numTracks];
    SequencerSong audioSongs[numPatterns];
    SyllablePlan audioPlans[numPatterns][numTracks];
};
