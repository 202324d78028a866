// The reverb's four-comb vector kernel against its sample-by-sample form.

#include "engine/ReverbCombs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST (ReverbCombs, VectorKernelMatchesTheScalarFormBitForBit)
{
    using reverbcombs::combs;
    std::mt19937 random (45);
    std::uniform_real_distribution<float> wide (-3.0f, 3.0f);

    // Lengths around the four-sample steps, and stretches as long as the reverb runs.
    for (int n : { 0, 1, 3, 4, 5, 7, 8, 63, 64, 129, 256 })
    {
        SCOPED_TRACE (n);
        std::vector<float> rows (static_cast<std::size_t> (combs * n + 1)), input (static_cast<std::size_t> (n + 1));

        for (float& v : rows)
            v = wide (random);
        for (float& v : input)
            v = wide (random);

        if (n > 2)
        {
            // Signed zeros must come out as the scalar form makes them: all four reads -0 sum to +0.
            for (int i = 0; i < combs; ++i)
                rows[static_cast<std::size_t> (i * n + 2)] = -0.0f;
            input[2] = -0.0f;
        }

        const float* const reads[combs] = { rows.data(), rows.data() + n, rows.data() + 2 * n, rows.data() + 3 * n };
        const float keep = 0.37f, take = 1.0f - keep;
        const float feedback[combs] = { 0.81f, 0.77f, 0.9f, 0.62f };
        const float* const feedbackOf[combs] = { feedback, feedback + 1, feedback + 2, feedback + 3 };
        float vectorStates[combs] = { 0.1f, -0.2f, 0.0f, 1.5f };
        float scalarStates[combs] = { 0.1f, -0.2f, 0.0f, 1.5f };
        std::vector<float> vectorFed (static_cast<std::size_t> (combs * n + 1), 7.0f), scalarFed = vectorFed;
        std::vector<float> vectorSum (static_cast<std::size_t> (n + 1), 5.0f), scalarSum = vectorSum;

        reverbcombs::feed (reads, vectorStates, keep, take, feedback, input.data(), vectorSum.data(), vectorFed.data(), n);
        reverbcombs::feedScalar (reads, scalarStates, &keep, &take, feedbackOf, 0, input.data(), scalarSum.data(),
                                 scalarFed.data(), n, n);

        EXPECT_EQ (std::memcmp (vectorFed.data(), scalarFed.data(), vectorFed.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (vectorSum.data(), scalarSum.data(), vectorSum.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (vectorStates, scalarStates, sizeof (vectorStates)), 0);
    }
}
