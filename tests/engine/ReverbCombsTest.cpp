// The reverb's four-comb vector kernel against the taps read one by one and its sample-by-sample form.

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

    struct Case
    {
        int n;
        int writeIndex[combs]; // where each comb's read pairs start relative to the ends of the rings
    };

    // Lengths around the four-sample steps and as long as the reverb runs, with
    // reads that start clear of the wrap, straddle it or run into it.
    const int lengths[combs] = { 331, 347, 359, 373 };
    const FxTap taps[combs] = { { 300, 0.25f }, { 17, 0.0f }, { 357, 0.75f }, { 9, 0.4f } };
    const std::vector<Case> cases {
        { 0, { 0, 0, 0, 0 } },      { 1, { 0, 16, 0, 0 } },      { 3, { 299, 17, 1, 9 } },
        { 4, { 300, 17, 358, 9 } }, { 5, { 150, 20, 200, 300 } }, { 7, { 298, 15, 355, 6 } },
        { 64, { 310, 30, 10, 372 } }, { 129, { 2, 200, 357, 12 } }, { 256, { 330, 346, 358, 372 } },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.n);
        const int n = c.n;
        std::vector<std::vector<float>> lines (combs);

        for (int i = 0; i < combs; ++i)
        {
            lines[(std::size_t) i].resize ((std::size_t) lengths[i]);
            for (float& v : lines[(std::size_t) i])
                v = wide (random);
            lines[(std::size_t) i][5] = -0.0f; // signed zeros must come out as the scalar form makes them
        }

        std::vector<float> input ((std::size_t) n + 1);
        for (float& v : input)
            v = wide (random);

        const float* const linePointers[combs] = { lines[0].data(), lines[1].data(), lines[2].data(), lines[3].data() };
        const float keep = 0.37f, take = 1.0f - keep;
        const float feedback[combs] = { 0.81f, 0.77f, 0.9f, 0.62f };
        const float* const feedbackOf[combs] = { feedback, feedback + 1, feedback + 2, feedback + 3 };
        float vectorStates[combs] = { 0.1f, -0.2f, 0.0f, 1.5f };
        float scalarStates[combs] = { 0.1f, -0.2f, 0.0f, 1.5f };
        std::vector<float> vectorFed ((std::size_t) (combs * n + 1), 7.0f), scalarFed = vectorFed;
        std::vector<float> vectorSum ((std::size_t) n + 1, 5.0f), scalarSum = vectorSum;

        reverbcombs::feedFromLines (linePointers, lengths, c.writeIndex, taps, vectorStates, keep, take, feedback,
                                    input.data(), vectorSum.data(), vectorFed.data(), n);

        std::vector<float> rows ((std::size_t) (combs * n + 1));
        const float* reads[combs];

        for (int i = 0; i < combs; ++i)
        {
            float* row = rows.data() + i * n;
            fxReadTapSpan (linePointers[i], lengths[i], c.writeIndex[i], taps[i].back, taps[i].fraction, n,
                           [row] (int k, float v) { row[k] = v; });
            reads[i] = row;
        }

        reverbcombs::feedScalar (reads, scalarStates, &keep, &take, feedbackOf, 0, input.data(), scalarSum.data(),
                                 scalarFed.data(), n, n);

        EXPECT_EQ (std::memcmp (vectorFed.data(), scalarFed.data(), vectorFed.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (vectorSum.data(), scalarSum.data(), vectorSum.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (vectorStates, scalarStates, sizeof (vectorStates)), 0);
    }
}
