// The delay's paired feedback followers against the plain loop.

#include "engine/FxFollowPair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// Both versions start from identical inputs and states, and memcmp compares the outputs and final
// states as bytes, so a result that is merely close fails.
TEST (FxFollowPair, PairedFollowersMatchThePlainLoopBitForBit)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> wide (-2.0f, 2.0f);

    // Zero covers the empty run; the others fall below, on and just past four, up to 256.
    for (int n : { 0, 1, 3, 4, 5, 8, 63, 256 })
    {
        SCOPED_TRACE (n);
        std::vector<float> xa (static_cast<std::size_t> (n)), xb (static_cast<std::size_t> (n));

        for (std::size_t i = 0; i < xa.size(); ++i)
        {
            xa[i] = wide (random);
            // A float comparison would treat -0.0 and 0.0 as equal, but the byte comparison
            // catches a lost sign.
            xb[i] = i % 5 == 0 ? -0.0f : wide (random);
        }

        float a = 0.3f, b = -0.7f, refA = a, refB = b;
        // The extra element keeps its 9.0 unless something writes past n.
        std::vector<float> outA (xa.size() + 1, 9.0f), outB = outA, refOutA = outA, refOutB = outA;
        fxfollow::followPair (xa.data(), xb.data(), a, b, 0.46f, outA.data(), outB.data(), n);
        fxfollow::followPairScalar (xa.data(), xb.data(), refA, refB, 0.46f, refOutA.data(), refOutB.data(), n);

        EXPECT_EQ (std::memcmp (outA.data(), refOutA.data(), outA.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (outB.data(), refOutB.data(), outB.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (&a, &refA, sizeof (a)), 0);
        EXPECT_EQ (std::memcmp (&b, &refB, sizeof (b)), 0);
    }
}
