// The meter's paired sums of squares against the plain loop.

#include "engine/MeterSums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST (MeterSums, PairedSumsMatchThePlainLoopBitForBit)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wide (-4.0f, 4.0f);

    for (int n : { 0, 1, 2, 3, 64, 511, 512 })
    {
        SCOPED_TRACE (n);
        // One past the end, so that an odd length starts its pairs on any alignment.
        std::vector<float> left (static_cast<std::size_t> (n + 1)), right (static_cast<std::size_t> (n + 1));

        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = wide (random) * (i % 7 == 0 ? 1.0e-20f : 1.0f);
            right[i] = wide (random);
        }

        for (int offset : { 0, 1 })
        {
            const int m = n - offset < 0 ? 0 : n - offset;
            double a = -1.0, b = -1.0, refA = -2.0, refB = -2.0;
            metersums::sumSquares (left.data() + offset, right.data() + offset, m, a, b);
            metersums::sumSquaresScalar (left.data() + offset, right.data() + offset, m, refA, refB);
            EXPECT_EQ (std::memcmp (&a, &refA, sizeof (a)), 0);
            EXPECT_EQ (std::memcmp (&b, &refB, sizeof (b)), 0);
        }
    }
}
