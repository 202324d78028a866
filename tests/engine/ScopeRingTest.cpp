/*
 * Pushes a rising ramp through a ring in spans of several lengths, keeps its own list of the
 * expected mono mix, and compares the ring's copy with the tail of that list.
 */
#include "engine/ScopeRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Spans that do not divide the ring cross its end inside one push; the copy
// must still read oldest first, and a missing right channel counts as zero.
TEST (ScopeRing, SpansAcrossTheEndReadOldestFirst)
{
    struct Case { int span; bool stereo; };

    for (const auto c : { Case { 1, true }, Case { 37, true }, Case { 300, false }, Case { 4095, true }, Case { 5000, true } })
    {
        auto ring = std::make_unique<ScopeRing>();
        ring->reset();
        std::vector<float> written;
        float next = 1.0f;

        // The two extra pushes make up for the rounded-down division, so more than two ring
        // lengths go in and old samples must be overwritten.
        for (int block = 0; block < 2 * ScopeRing::size / c.span + 2; ++block)
        {
            std::vector<float> left ((size_t) c.span), right ((size_t) c.span);

            for (int i = 0; i < c.span; ++i)
            {
                left[(size_t) i] = next;
                right[(size_t) i] = c.stereo ? -0.5f * next : 0.0f;
                // With a right channel, left 4 and right -2 mix to 1; without one, left 4 mixes to
                // 2.
                written.push_back (0.5f * (left[(size_t) i] + right[(size_t) i]));
                next += 1.0f;
            }

            ring->push (left.data(), c.stereo ? right.data() : nullptr, c.span);
        }

        std::vector<float> out (ScopeRing::size);
        ring->copyTo (out.data());
        ASSERT_GE (written.size(), (size_t) ScopeRing::size);

        const auto first = written.size() - ScopeRing::size;

        for (int i = 0; i < ScopeRing::size; ++i)
            ASSERT_EQ (out[(size_t) i], written[first + (size_t) i]) << "span " << c.span << " at " << i;

        // This holds only if reset puts the write position at zero.
        EXPECT_EQ (ring->getWritePosition(), (int) (written.size() % ScopeRing::size)) << "span " << c.span;
    }
}
