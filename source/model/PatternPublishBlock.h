#pragma once

#include "model/SongModel.h"
#include "model/TripleBuffer.h"

#include <atomic>
#include <cstdint>

/** Everything that crosses from the message thread to the audio thread for the
    pattern bank. The audio thread reads its versions in place: a republish of
    the whole bank then costs it no copy. Several tens of MB: one heap
    allocation, never on a stack. */
struct PatternPublishBlock
{
    TripleBuffer<SequencerSong> songBuffers[numPatterns];
    TripleBuffer<SyllablePlan> planBuffers[numPatterns][numTracks];

    /** Counts publications, each after its write: the audio thread looks for
        fresh versions only when the count moved. */
    std::atomic<std::uint32_t> publications { 0 };

    /** Writer side. */
    void publishSong (int pattern, const SequencerSong& song) noexcept
    {
        songBuffers[pattern].write (song);
        publications.fetch_add (1, std::memory_order_release);
    }

    void publishPlan (int pattern, int track, const SyllablePlan& plan) noexcept
    {
        planBuffers[pattern][track].write (plan);
        publications.fetch_add (1, std::memory_order_release);
    }

    /** Audio thread: the versions taken last. */
    const SequencerSong& audioSong (int pattern) const noexcept { return songBuffers[pattern].reading(); }
    const SyllablePlan& audioPlan (int pattern, int track) const noexcept { return planBuffers[pattern][track].reading(); }
};
