/*
 * Checks the automatic pitch contour that computeNotePitchCurve draws over one note, how
 * bakeNotePitchCurve freezes it into the note, and the phrase ends that classifyPhraseEnd finds.
 * The tests append notes to one TrackNotes, run a function on an index and compare the points with
 * depths in semitones. Where parts of a contour overlap, two runs that differ in one neighbour are
 * subtracted to leave a single part. The track keeps its notes between calls, so a test that loops
 * over cases sets the count back to zero first.
 */
#include "model/SongModel.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{
    constexpr float autoPitch = 40.0f;
    // The fraction that autoPitch stands for, 40 / 100: expected values are full-depth semitones
    // times A. Change the two together.
    constexpr float A = 0.4f;

    struct PitchCurveFixture : ::testing::Test
    {
        std::unique_ptr<TrackNotes> track = std::make_unique<TrackNotes>();
        float curve[pitchCurvePoints] {};
        float reference[pitchCurvePoints] {};

        // Returns a reference into the array so a caller can set further fields such as mut.
        // Nothing here checks the end of the array.
        Note& add (double start, double len, int midi, bool bound = false)
        {
            auto& note = track->notes[track->count++];
            note = Note {};
            note.start = start;
            note.len = len;
            note.midi = static_cast<std::uint8_t> (midi);
            note.lnk = bound ? 1 : 0;
            return note;
        }

        void compute (int index, float amount, float* out)
        {
            // 99 lies far from any expected value, so a point the function fails to write, or a
            // call that returns without clearing out, shows up in the comparison.
            std::fill (out, out + pitchCurvePoints, 99.0f);
            computeNotePitchCurve (*track, index, amount, out);
        }

        bool allZero (const float* out) const
        {
            return std::all_of (out, out + pitchCurvePoints, [] (float v) { return v == 0.0f; });
        }

        static float x (int i) { return static_cast<float> (i) / 23.0f; }

        // Zero up to tailStart, then u squared, reaching 1 at the last point. With tailStart 0.82,
        // point 18 lies at 0.783 and gives 0, while point 19 lies at 0.826, so u is 0.034 and the
        // result about 0.0011.
        static float tailShape (int i, float tailStart)
        {
            const float u = std::clamp ((x (i) - tailStart) / (1.0f - tailStart), 0.0f, 1.0f);
            return x (i) > tailStart ? u * u : 0.0f;
        }
    };

    using PhraseEnds = PitchCurveFixture;
}

TEST_F (PitchCurveFixture, LoneNoteScoopsInAndFallsAtTheEnd)
{
    add (0.0, 1.0, 60);
    compute (0, autoPitch, curve);

    // Phrase start, final end, pos 0.5: declination (0.08 - 0.07) x A.
    EXPECT_NEAR (curve[0], (-1.35f + 0.01f) * A, 1.0e-3f);
    EXPECT_NEAR (curve[23], (0.01f - 1.6f) * A, 0.01f);

    for (int i = 2; i <= 18; ++i)
        EXPECT_NEAR (curve[i], 0.0f, 0.05f) << "point " << i;

    // The amount scales the whole contour.
    float full[pitchCurvePoints];
    compute (0, 100.0f, full);
    EXPECT_NEAR (full[0], -1.34f, 1.0e-3f);

    compute (0, 250.0f, reference); // limited to 100 %
    for (int i = 0; i < pitchCurvePoints; ++i)
        EXPECT_EQ (reference[i], full[i]);
}

TEST_F (PitchCurveFixture, NothingForNoAmountMutedOrOutOfRange)
{
    add (0.0, 1.0, 60);
    add (2.0, 1.0, 62).mut = 1;

    // NaN fails every ordered comparison, so a plain test for a small amount could let it through.
    // 0.1 shows that a tiny positive amount also counts as none.
    for (float amount : { 0.0f, 0.1f, -50.0f, std::nanf ("") })
    {
        compute (0, amount, curve);
        EXPECT_TRUE (allZero (curve)) << amount;
    }

    compute (1, autoPitch, curve);
    EXPECT_TRUE (allZero (curve)) << "muted";

    for (int index : { -1, 2, 255, 256, 1000 })
    {
        compute (index, autoPitch, curve);
        EXPECT_TRUE (allZero (curve)) << index;
    }

    // A corrupt count is limited to the array.
    track->count = 100000;
    compute (300, autoPitch, curve);
    EXPECT_TRUE (allZero (curve));
    track->count = -3;
    compute (0, autoPitch, curve);
    EXPECT_TRUE (allZero (curve));
}

TEST_F (PitchCurveFixture, StoredCurveWinsEvenWhenMutedOrOff)
{
    auto& note = add (0.0, 1.0, 60);
    note.hasPitchCurve = 1;
    for (int i = 0; i < pitchCurvePoints; ++i)
        note.pc[i] = static_cast<std::int16_t> (i * 10 - 50);

    note.pc[3] = 1300;
    note.pc[4] = -2000;

    // Variant 0 is a plain note, 1 is muted and 2 asks for amount 0. Either of the last two would
    // give a flat curve if the note had no stored one.
    for (int variant = 0; variant < 3; ++variant)
    {
        note.mut = variant == 1 ? 1 : 0;
        compute (0, variant == 2 ? 0.0f : autoPitch, curve);

        for (int i = 0; i < pitchCurvePoints; ++i)
        {
            const float expected = i == 3 ? 12.0f : (i == 4 ? -12.0f : static_cast<float> (i * 10 - 50) / 100.0f);
            EXPECT_FLOAT_EQ (curve[i], expected) << "variant " << variant << " point " << i;
        }
    }
}

TEST_F (PitchCurveFixture, BoundNoteLeansTowardTheNextOverItsLastEighteenPercent)
{
    // Only the next note's pitch differs between the two runs, so the difference
    // is the tail alone: E x u^2 from x = 0.82.
    struct Case { int intervalOut; float lean; };
    // The lean is 0.22 per semitone, limited to 0.95 either way: 2 gives 0.44, while 10 would give
    // 2.2 and is cut.
    const Case cases[] = { { 2, 0.44f }, { -3, -0.66f }, { 10, 0.95f }, { -12, -0.95f }, { 1, 0.22f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.intervalOut);
        track->count = 0;
        add (0.0, 1.0, 60, true);
        add (1.6, 1.0, 60); // bound across a gap: still joined
        compute (0, autoPitch, reference);

        // Changing the pitch in place keeps start, length and binding equal in both runs. For +2
        // the last point then differs by 0.44 x 0.4 = 0.176.
        track->notes[1].midi = static_cast<std::uint8_t> (60 + c.intervalOut);
        compute (0, autoPitch, curve);

        for (int i = 0; i < pitchCurvePoints; ++i)
            EXPECT_NEAR (curve[i] - reference[i], c.lean * A * tailShape (i, 0.82f), 1.0e-5f) << "point " << i;

        EXPECT_EQ (curve[18], reference[18]);
        EXPECT_NE (curve[19], reference[19]);
    }
}

TEST_F (PitchCurveFixture, ShortRestFallsOverTheLastTwentyTwoPercent)
{
    add (0.0, 1.0, 60);
    add (1.5, 1.0, 64); // a rest of 0.5 beat
    compute (0, autoPitch, curve);

    // The same note before a long rest ends final (-1.6 x A); everything else
    // about it stays the same.
    track->notes[1].start = 1.8;
    // The first note ends at 1.0, so the rest grows from 0.5 to 0.8 beat. The difference is
    // positive because the shorter rest falls less: (1.6 - 0.68) x 0.4 = 0.368 at the last point.
    compute (0, autoPitch, reference);

    for (int i = 0; i < pitchCurvePoints; ++i)
        EXPECT_NEAR (curve[i] - reference[i], (1.6f - 0.68f) * A * tailShape (i, 0.78f), 1.0e-5f) << "point " << i;

    EXPECT_EQ (curve[17], reference[17]);
    EXPECT_NEAR (curve[23], (0.01f - 0.68f) * A, 0.01f);
}

TEST_F (PitchCurveFixture, OnsetFollowsTheIntervalIntoTheNote)
{
    // out[0] is the onset depth plus the declination: nothing else has started.
    struct Case { const char* name; double gap; bool bound; int intervalIn; float depth; float pos; };
    // The depth is -0.42 per semitone, limited to 2.15 either way: +2 gives -0.84, and +7 would
    // give -2.94. A repeated pitch has its own depth of -0.38. pos is 1 when both notes share a
    // phrase, as the second then stands at its end, and 0.5 when a breath leaves the second note
    // alone; the interval of 4 is then ignored.
    const Case cases[] = {
        { "repeated pitch", 0.0, true, 0, -0.38f, 1.0f },
        { "step up", 0.0, true, 2, -0.84f, 1.0f },
        { "leap down", 0.1, false, -3, 1.26f, 1.0f },
        { "large leap up is limited", 0.0, true, 7, -2.15f, 1.0f },
        { "large leap down is limited", 0.0, true, -7, 2.15f, 1.0f },
        { "bound across a long gap", 2.0, true, 5, -2.1f, 1.0f },
        { "breath before: phrase start", 0.3, false, 4, -1.35f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track->count = 0;
        add (0.0, 1.0, 60, c.bound);
        add (1.0 + c.gap, 1.0, 60 + c.intervalIn);
        compute (1, autoPitch, curve);

        EXPECT_NEAR (curve[0], c.depth * A + (0.08f - 0.14f * c.pos) * A, 1.0e-4f);
    }
}

TEST_F (PitchCurveFixture, MutedAndChordNeighboursAreSkipped)
{
    add (0.0, 1.0, 60);
    compute (0, autoPitch, reference);

    // A muted note right after changes nothing: the note still ends final.
    add (1.0, 1.0, 67).mut = 1;
    compute (0, autoPitch, curve);
    for (int i = 0; i < pitchCurvePoints; ++i)
        EXPECT_EQ (curve[i], reference[i]) << i;

    // A chord partner at the same start is no neighbour, but it belongs to the
    // phrase span, so the note sits at its start (pos 0).
    track->count = 0;
    add (0.0, 1.0, 60);
    add (0.0, 1.0, 64);
    compute (0, autoPitch, curve);
    EXPECT_NEAR (curve[0], (-1.35f + 0.08f) * A, 1.0e-4f);
    EXPECT_NEAR (curve[23], (0.08f - 1.6f) * A, 0.01f);
}

TEST_F (PitchCurveFixture, ComputesWithoutAllocatingOrLocking)
{
    // Each gap is 0.05 beat, too short for a breath, so the whole track is one phrase, the longest
    // span a search for its ends can meet. Every fourth note is unbound, which mixes both kinds of
    // join.
    for (int i = 0; i < maxNotesPerTrack; ++i)
        add (i * 0.5, 0.45, 48 + (i * 7) % 24, i % 4 != 3);

    float sum = 0.0f;
    RealtimeGuard guard;

    for (int i = 0; i < maxNotesPerTrack; ++i)
    {
        computeNotePitchCurve (*track, i, autoPitch, curve);
        sum += curve[12];
    }

    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST_F (PitchCurveFixture, BakeStoresRoundedCentsOnce)
{
    add (0.0, 1.0, 60);
    add (2.0, 1.0, 62).mut = 1;
    compute (0, autoPitch, reference);

    // Baking turns semitones into whole cents: point 0 is -0.536, so -53.6 rounds to -54.
    bakeNotePitchCurve (*track, 0, autoPitch);
    const auto& note = track->notes[0];
    ASSERT_EQ (note.hasPitchCurve, 1);

    for (int i = 0; i < pitchCurvePoints; ++i)
        EXPECT_EQ (note.pc[i], static_cast<std::int16_t> (std::lround (reference[i] * 100.0f))) << i;

    // Already curved: left alone, whatever the amount.
    track->notes[0].pc[7] = 555;
    bakeNotePitchCurve (*track, 0, 100.0f);
    EXPECT_EQ (note.pc[7], 555);

    // The stored curve now reads back in semitones.
    compute (0, 0.0f, curve);
    EXPECT_FLOAT_EQ (curve[7], 5.55f);

    // A muted note, or no amount, bakes flat.
    bakeNotePitchCurve (*track, 1, autoPitch);
    EXPECT_EQ (track->notes[1].hasPitchCurve, 1);
    EXPECT_TRUE (std::all_of (std::begin (track->notes[1].pc), std::end (track->notes[1].pc), [] (auto v) { return v == 0; }));

    // An amount of 0.05 counts as none, yet the flag is still set: a baked note has a curve of its
    // own even when that curve is flat.
    add (4.0, 1.0, 64);
    bakeNotePitchCurve (*track, 2, 0.05f);
    EXPECT_EQ (track->notes[2].hasPitchCurve, 1);
    EXPECT_EQ (track->notes[2].pc[0], 0);

    // Out of range: nothing changes.
    const auto before = track->notes[255];
    bakeNotePitchCurve (*track, 255, autoPitch);
    bakeNotePitchCurve (*track, -1, autoPitch);
    EXPECT_EQ (track->notes[255].hasPitchCurve, before.hasPitchCurve);
}

TEST_F (PhraseEnds, GapTable)
{
    struct Case { const char* name; double gap; bool bound; bool ends; bool final; };
    // A breath starts at a rest of 0.3 beat; 0.5 ends the phrase without being final, and 0.75 is
    // final. The bound note does not end its phrase even over 0.8 beat, and a negative gap is an
    // overlap.
    const Case cases[] = {
        { "short gap", 0.2, false, false, false },
        { "just under a breath", 0.2999, false, false, false },
        { "breath", 0.3, false, true, false },
        { "short breath rest", 0.5, false, true, false },
        { "long rest", 0.75, false, true, true },
        { "longer rest", 0.8, false, true, true },
        { "bound", 0.8, true, false, false },
        { "overlap", -0.5, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track->count = 0;
        add (0.0, 1.0, 60, c.bound);
        add (1.0 + c.gap, 1.0, 62);

        // Starts as the opposite of the expected value, so the function has to write it in each
        // case.
        bool isFinal = ! c.final;
        EXPECT_EQ (classifyPhraseEnd (*track, 0, isFinal), c.ends);
        EXPECT_EQ (isFinal, c.final);
    }
}

TEST_F (PhraseEnds, ChordsMutesAndRange)
{
    // Only chord partners follow: the phrase ends for good.
    add (0.0, 1.0, 60);
    add (0.00005, 1.0, 64);
    add (0.0, 1.0, 67);

    bool isFinal = false;
    EXPECT_TRUE (classifyPhraseEnd (*track, 0, isFinal));
    EXPECT_TRUE (isFinal);

    // A muted follower is skipped, so the next sung note decides.
    track->count = 0;
    add (0.0, 1.0, 60);
    add (1.0, 1.0, 62).mut = 1;
    add (1.1, 1.0, 64);
    EXPECT_FALSE (classifyPhraseEnd (*track, 0, isFinal));
    EXPECT_FALSE (isFinal);

    // A muted note itself, and indices out of range, end nothing.
    for (int index : { 1, -1, 3, 256, 5000 })
    {
        isFinal = true;
        EXPECT_FALSE (classifyPhraseEnd (*track, index, isFinal)) << index;
        EXPECT_FALSE (isFinal) << index;
    }

    // The last note is always a final end.
    EXPECT_TRUE (classifyPhraseEnd (*track, 2, isFinal));
    EXPECT_TRUE (isFinal);
}
