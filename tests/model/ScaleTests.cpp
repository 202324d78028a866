#include "model/SongModel.h"

#include <gtest/gtest.h>

#include <climits>

TEST (Scales, MasksAndNames)
{
    const int masks[] = { 0x0FFF, 0x0AB5, 0x05AD, 0x06AD, 0x04A9, 0x09AD };
    const char* names[] = { "Off", "Major", "Minor", "Dorian", "Pent Min", "Harm Min" };

    for (int t = 0; t < numScaleTypes; ++t)
    {
        EXPECT_EQ (scaleMask (t), masks[t]);
        EXPECT_STREQ (scaleTypeName (t), names[t]);
    }

    EXPECT_STREQ (scaleTypeName (9), "Harm Min");
    EXPECT_STREQ (scaleTypeName (-3), "Off");
    EXPECT_EQ (scaleMask (-1), 0x0FFF);
    EXPECT_EQ (scaleMask (6), 0x09AD);

    struct Name { int n; const char* name; };
    const Name noteNames[] = { { 0, "C" }, { 1, "C#" }, { 6, "F#" }, { 10, "A#" }, { 11, "B" }, { 12, "C" },
                               { 25, "C#" }, { -1, "B" }, { -12, "C" }, { -13, "B" }, { INT_MIN, "E" }, { INT_MAX, "G" } };

    for (const auto& n : noteNames)
        EXPECT_STREQ (noteNameForPitchClass (n.n), n.name) << n.n;
}

TEST (Scales, MembershipTable)
{
    struct Case { int midi; int root; int type; bool in; };
    const Case cases[] = {
        { 60, 0, 1, true }, { 62, 0, 1, true }, { 64, 0, 1, true }, { 65, 0, 1, true },
        { 67, 0, 1, true }, { 69, 0, 1, true }, { 71, 0, 1, true }, { 72, 0, 1, true },
        { 61, 0, 1, false }, { 63, 0, 1, false }, { 66, 0, 1, false }, { 68, 0, 1, false }, { 70, 0, 1, false },
        { 66, 2, 1, true }, { 65, 2, 1, false },      // D major: F# in, F out
        { -1, 0, 1, true }, { -2, 0, 1, false },      // negative notes wrap
        { 58, 10, 1, true }, { 59, 10, 1, false },    // B-flat major
        { 63, 0, 2, true }, { 64, 0, 2, false },      // minor third, not major
        { 71, 0, 5, true }, { 70, 0, 5, false },      // harmonic minor's raised seventh
        { 62, 0, 4, false }, { 63, 0, 4, true },      // minor pentatonic
        { 61, 0, 0, true }, { 61, 0, -4, true },      // Off: every note
        { 70, 0, 9, false }, { 71, 0, 9, true },      // type limited to Harm Min
        { INT_MIN, INT_MAX, 1, true },                // the difference does not overflow (degree 9)
    };

    for (const auto& c : cases)
        EXPECT_EQ (isInScale (c.midi, c.root, c.type), c.in) << c.midi << " root " << c.root << " type " << c.type;
}

TEST (Scales, TransposeTable)
{
    struct Case { int midi; int steps; int root; int type; int expected; };
    const Case cases[] = {
        // Off: fixed intervals, other counts are semitones.
        { 60, 2, 0, 0, 64 }, { 60, -2, 0, 0, 57 }, { 60, 4, 0, 0, 67 }, { 60, -4, 0, 0, 55 },
        { 60, 7, 0, 0, 72 }, { 60, -7, 0, 0, 48 }, { 60, 1, 0, 0, 61 }, { 60, 3, 0, 0, 63 },
        { 60, -5, 0, 0, 55 }, { 60, 0, 0, 0, 60 }, { 107, 5, 0, 0, 108 }, { 26, -4, 0, 0, 24 },
        { 60, 2, 0, -3, 64 },                                   // type below 0 reads as Off
        // In a scale: count scale notes reached.
        { 60, 2, 0, 1, 64 },                                    // C to E in C major
        { 60, -7, 0, 1, 48 }, { 60, 7, 0, 2, 72 }, { 61, -7, 0, 3, 49 },
        { 60, 0, 0, 1, 60 }, { 61, 0, 0, 1, 61 },
        { 60, 1, 0, 1, 62 }, { 60, -1, 0, 1, 59 }, { 60, 3, 0, 1, 65 }, { 60, 8, 0, 1, 74 },
        { 61, 1, 0, 1, 62 }, { 61, -1, 0, 1, 60 },              // the start need not be in the scale
        { 58, 2, 10, 1, 62 }, { 58, -2, 10, 1, 55 },            // B-flat major
        { 60, 1, 0, 4, 63 }, { 60, 2, 0, 4, 65 },               // minor pentatonic
        { 60, 2, 0, 9, 63 },                                    // type limited to Harm Min
        { 68, 1, 0, 5, 71 },                                    // the augmented second
        // The walk stops at the bounds.
        { 106, 5, 0, 1, 108 }, { 25, -5, 0, 1, 24 }, { 108, 1, 0, 1, 108 }, { 24, -1, 0, 1, 24 },
        { 100, 7, 0, 1, 108 }, { 30, -7, 0, 2, 24 },
        { 60, INT_MAX, 0, 1, 108 }, { 60, INT_MIN, 0, 1, 24 }, { 60, INT_MIN, 0, 0, 24 },
        { 10, 2, 0, 1, 24 }, { 500, -2, 0, 1, 108 },            // outside the range: still limited to it
    };

    for (const auto& c : cases)
        EXPECT_EQ (transposeInScale (c.midi, c.steps, c.root, c.type), c.expected)
            << c.midi << " by " << c.steps << " root " << c.root << " type " << c.type;
}
