// The reverb's block path against its one-sample form.

#include "engine/ReverbStage.h"

#include "engine/TrackFxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace fxtest;

namespace
{
    // A parameter edit made at the start of the first block that begins at or after its time. It
    // works on the running parameters, so edits add up: in "knobs move" the last one leaves
    // revSize at 1.0.
    struct Change
    {
        double at; // seconds
        std::function<void (TrackFxParams&)> apply;
    };

    // One run of the comparison. The changes must be in time order, because a single index walks
    // through them.
    struct StretchCase
    {
        const char* name;
        double sampleRate;
        int block;
        float tail;        // the chain's tail reading, held for the run
        bool duckVaries;   // a duck factor that changes every sample, or none
        std::vector<Change> changes;
    };

    // The starting point of every case; a case's changes are applied on top of it.
    TrackFxParams hall()
    {
        TrackFxParams p;
        p.revOn = 1;
        p.revMode = 1;
        p.revAmount = 0.8f;
        p.revEarly = 0.6f;
        return p;
    }

    /** Loud noise (deep enough into the combs' soft clip), a tone, then silence for the tail. */
    Stereo program (double sr)
    {
        Stereo s = noise (1.6, 0.25, 3, sr);
        s.append (sine (220.0, -6.0, 0.35, sr));
        s.append (silence (1.0, sr));
        return s;
    }
}

TEST (ReverbStage, BlockPathMatchesTheSampleBySampleFormBitForBit)
{
    const std::vector<StretchCase> cases {
        { "settled hall", 48000.0, 512, 0.0f, false, {} },
        { "knobs move", 44100.0, 256, 0.0f, true,
          { { 0.2, [] (TrackFxParams& p) { p.revSize = 0.05f; } },
            { 0.45, [] (TrackFxParams& p) { p.revSize = 1.0f; p.revDecay = 0.9f; p.revDamp = 0.9f; } },
            { 0.8, [] (TrackFxParams& p) { p.revAmount = 0.3f; p.revEarly = 0.1f; } } } },
        { "every mode in turn", 48000.0, 100, 0.0f, false,
          { { 0.2, [] (TrackFxParams& p) { p.revMode = 0; } },
            { 0.45, [] (TrackFxParams& p) { p.revMode = 2; } },
            { 0.7, [] (TrackFxParams& p) { p.revMode = 3; } },
            { 0.95, [] (TrackFxParams& p) { p.revMode = 4; } } } },
        { "switched off, fading to rest, one sample a block", 48000.0, 1, 0.0f, false,
          { { 0.5, [] (TrackFxParams& p) { p.revOn = 0; } } } },
        { "switched off, tail still ringing", 48000.0, 64, 0.01f, true,
          { { 0.5, [] (TrackFxParams& p) { p.revOn = 0; } } } },
        { "low rate, small room: short lines bound the stretch", 8000.0, 400, 0.0f, true,
          { { 0.3, [] (TrackFxParams& p) { p.revSize = 0.0f; p.revMode = 0; } } } },
        { "high rate, long blocks", 96000.0, 1000, 0.0f, true,
          { { 0.3, [] (TrackFxParams& p) { p.revAmount = 0.0f; } },
            { 0.6, [] (TrackFxParams& p) { p.revAmount = 1.0f; } } } },
        { "cathedral at full size", 48000.0, 333, 0.0f, false,
          { { 0.0, [] (TrackFxParams& p) { p.revMode = 2; p.revSize = 1.0f; p.revDecay = 1.0f; p.revDamp = 0.0f; } } } },
    };

    for (const StretchCase& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbStage one, block;
        // Both stages get the same preparation, input, duck factors and parameters, so any
        // difference comes from the path taken.
        one.prepare (c.sampleRate);
        block.prepare (c.sampleRate);
        one.reset();
        block.reset();

        Stereo a = program (c.sampleRate);
        Stereo b = a;
        std::vector<float> duck (a.size(), 1.0f);

        // Swings between 0 and 1 over roughly 2094 samples, so a block path that held one factor
        // for a whole block would differ.
        if (c.duckVaries)
            for (std::size_t i = 0; i < duck.size(); ++i)
                duck[i] = 0.5f + 0.5f * static_cast<float> (std::sin (static_cast<double> (i) * 0.003));

        TrackFxParams p = hall();
        std::size_t nextChange = 0;
        // The wet peaks carry over from block to block, one for each path.
        float peakOne = 0.0f, peakBlock = 0.0f;

        for (std::size_t start = 0; start < a.size(); start += static_cast<std::size_t> (c.block))
        {
            const std::size_t end = std::min (a.size(), start + static_cast<std::size_t> (c.block));

            // A loop, so several changes due by the same block are all applied. At 44100 Hz a
            // change at 0.2 s is due at sample 8820; with blocks of 256 it takes effect in the
            // block starting at 8960.
            while (nextChange < c.changes.size()
                   && samplesFor (c.changes[nextChange].at, c.sampleRate) <= static_cast<int> (start))
                c.changes[nextChange++].apply (p);

            const FxBlock fx { true, 120.0, c.tail };

            one.setMixTarget (p, true);
            one.beginBlock (p, fx);
            FxSample sample;
            sample.wetPeak = peakOne;

            for (std::size_t k = start; k < end; ++k)
            {
                // The stage advances on every sample, and whether it runs is asked afterwards, so
                // it can come to rest in the middle of a block. Samples it does not process stay
                // as they were.
                one.advance();
                if (one.isRunning (fx))
                {
                    sample.reverbDuck = duck[k];
                    one.process (a.left[k], a.right[k], sample);
                }
            }

            peakOne = sample.wetPeak;

            block.setMixTarget (p, true);
            block.beginBlock (p, fx);
            // Read after beginBlock and before processing: one answer covers the whole block.
            const bool moves = ! block.atRest();
            block.processBlock (b.left.data() + start, b.right.data() + start, duck.data() + start,
                                static_cast<int> (end - start), fx, moves, peakBlock);

            // Comparing bytes tells -0.0 from 0.0, which == would not. Checking after each block
            // makes a failure name the first block that differs.
            ASSERT_EQ (std::memcmp (a.left.data() + start, b.left.data() + start, (end - start) * sizeof (float)), 0)
                << "left, block at " << start;
            ASSERT_EQ (std::memcmp (a.right.data() + start, b.right.data() + start, (end - start) * sizeof (float)), 0)
                << "right, block at " << start;
            ASSERT_EQ (peakOne, peakBlock) << "block at " << start;
        }

        EXPECT_EQ (one.level(), block.level());
        // Matching bits alone would also accept the same NaN from both paths.
        EXPECT_TRUE (block.stateIsFinite());
        // Shows that the program was long enough to reach every listed change; one timed past its
        // end would otherwise go untested unnoticed.
        ASSERT_EQ (nextChange, c.changes.size());
    }
}
