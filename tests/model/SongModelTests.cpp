/*
 * Pins down the song model with tables of expected results: defaults, the 16-byte syllable text,
 * the repair of notes and automation lanes, curve and swing math, and the demo song. The note
 * repair tests share a fixture: they append notes to track 0, set that track's syllable count,
 * sanitise all three tracks in place and read the slots back in their new order. Much of the input
 * is corrupt on purpose (NaN, infinities, counts outside the arrays, text without a terminator),
 * since the repair has to yield finite values in range from it.
 */
#include "model/SongModel.h"

#include "engine/DefaultLyricText.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // NaN and infinity serve as corrupt input in the tables below. No expected value is NaN,
    // because NaN is unequal even to itself and EXPECT_EQ would fail.
    constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
    constexpr double infD = std::numeric_limits<double>::infinity();
    constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
    constexpr float infF = std::numeric_limits<float>::infinity();

    std::string textOf (const char field[16])
    {
        return std::string (field, syllableTextLength (field));
    }

    /** A song on the heap (it is too big for a test's stack) and its three tracks'
        syllable counts. */
    struct SanitiseFixture : ::testing::Test
    {
        std::unique_ptr<SequencerSong> song = std::make_unique<SequencerSong>();
        int counts[numTracks] = { 0, 0, 0 };

        TrackNotes& track() { return song->tracks[0]; }

        // Appends to track 0 and returns the stored note, so a test can edit more fields before
        // sanitising. Afterwards the reference still names the slot, which may hold another note
        // because the sort moves notes between slots. The caller keeps count below the array's
        // size.
        Note& add (double start, int midi, double len = 0.5)
        {
            auto& note = track().notes[track().count++];
            note = Note {};
            note.start = start;
            note.midi = static_cast<std::uint8_t> (midi);
            note.len = len;
            return note;
        }

        void sanitise() { sanitiseTrackNotes (song->tracks, counts); }

        std::vector<int> midis()
        {
            std::vector<int> result;
            for (int i = 0; i < track().count; ++i)
                result.push_back (track().notes[i].midi);
            return result;
        }
    };
}

// Construction ---------------------------------------------------------------

TEST (SongModelInit, InitRestoresEveryDefaultAfterEdits)
{
    auto song = std::make_unique<SequencerSong>();
    // The edits reach slots that are unused once the counts are back to 0, such as note 3 and lane
    // point 1. Resetting the counts alone would therefore not pass.
    song->tracks[1].count = 7;
    song->tracks[1].notes[3].midi = 90;
    song->tracks[1].notes[3].txt[0] = 'x';
    song->tracks[2].lanes[4].count = 3;
    song->tracks[2].lanes[4].points[1].value = 0.5f;
    song->tracks[0].swing = 30.0f;
    song->tracks[0].swingDiv = 0;
    song->tracks[0].autoPitch = 90.0f;
    song->loopLengthBeats = 64.0;
    song->scType = 3;
    song->regEn = 1;
    song->regEnd = 12.0;
    song->chainAct = 1;
    song->revision = 44;

    initSequencerSong (*song);

    for (const auto& track : song->tracks)
    {
        EXPECT_EQ (track.count, 0);
        EXPECT_EQ (track.swing, 0.0f);
        EXPECT_EQ (track.swingDiv, 1);
        EXPECT_EQ (track.autoPitch, 40.0f);

        for (const auto& lane : track.lanes)
        {
            EXPECT_EQ (lane.count, 0);
            EXPECT_EQ (lane.points[1].value, 0.0f);
        }
    }

    const auto& note = song->tracks[1].notes[3];
    EXPECT_EQ (note.midi, 60);
    EXPECT_EQ (note.vel, 105);
    EXPECT_EQ (note.len, 1.0);
    EXPECT_EQ (note.noteTextIndex, -1);
    EXPECT_EQ (syllableTextLength (note.txt), 0u);

    EXPECT_EQ (song->loopLengthBeats, 16.0);
    EXPECT_EQ (song->loopEnabled, 1);
    EXPECT_EQ (song->scType, 0);
    EXPECT_EQ (song->regEn, 0);
    EXPECT_EQ (song->regEnd, 8.0);
    EXPECT_EQ (song->chainAct, 0);
    EXPECT_EQ (song->revision, 0);

    initEmptyPatternSong (*song);
    EXPECT_EQ (song->loopLengthBeats, 8.0);
    EXPECT_EQ (song->loopEnabled, 1);
    EXPECT_EQ (song->regEn, 1);
    EXPECT_EQ (song->regStart, 0.0);
    EXPECT_EQ (song->regEnd, 8.0);
}

TEST (SongModelInit, PatternCopiesAndResetsEveryField)
{
    auto bank = std::make_unique<Pattern[]> (numPatterns);
    auto& source = bank[2];
    source.name = "Verse";
    source.lyricTexts[1] = "la la";
    source.languages[1] = Language::swedish;
    source.planRevisions[1] = 5;
    source.plans[1].lyricCount = 2;
    source.song.tracks[1].count = 1;

    auto copy = std::make_unique<Pattern> (source);
    EXPECT_EQ (copy->name, "Verse");
    EXPECT_EQ (copy->lyricTexts[1], "la la");
    EXPECT_EQ (copy->languages[1], Language::swedish);
    EXPECT_EQ (copy->planRevisions[1], 5);
    EXPECT_EQ (copy->plans[1].lyricCount, 2);
    EXPECT_EQ (copy->song.tracks[1].count, 1);

    // Resets the patterns in place, which is why source still names bank[2] in the checks that
    // follow. The function gets no length, so the array must hold numPatterns elements.
    initPatternArray (bank.get());

    EXPECT_TRUE (source.name.isEmpty());
    EXPECT_TRUE (source.lyricTexts[1].isEmpty());
    EXPECT_EQ (source.languages[1], Language::automatic);
    EXPECT_EQ (source.planRevisions[1], 0);
    EXPECT_EQ (source.plans[1].lyricCount, 0);
    EXPECT_EQ (source.song.tracks[1].count, 0);
    EXPECT_EQ (copy->name, "Verse"); // the copy is independent
}

// Lanes ----------------------------------------------------------------------

TEST (AutomationLanes, LabelsNeutralValuesAndIndexClamp)
{
    // The literals are split after \xb1 because a hex escape takes every hex digit that follows:
    // unsplit, the 5 and 0 of 50% would become part of the escape.
    const char* labels[] = {
        "Velocity / Expr (0..127)",
        "Formant Offset (\xc2\xb1" "50%)",
        "Vibrato Depth (\xc2\xb1" "5.0)",
        "Whisper Mix (\xc2\xb1" "50%)",
        "Pitch Bend / Slide (\xc2\xb1" "12 st)"
    };

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        EXPECT_STREQ (automationLaneLabel (lane), labels[lane]);
        EXPECT_EQ (automationLaneNeutralValue (lane), lane == 0 ? 0.85f : 0.0f);
        EXPECT_EQ (isBipolarAutomationLane (lane), lane != 0);
    }

    auto track = std::make_unique<TrackNotes>();
    // Comparing addresses shows that the lane itself comes back and not a copy. Indices are
    // limited to 0..4, so -1 gives lane 0 and 5 gives lane 4.
    EXPECT_EQ (&getAutomationLane (*track, -1), &track->lanes[0]);
    EXPECT_EQ (&getAutomationLane (*track, 3), &track->lanes[3]);
    EXPECT_EQ (&getAutomationLane (*track, 5), &track->lanes[4]);
    EXPECT_EQ (&getAutomationLane (*track, 1000), &track->lanes[4]);
    const TrackNotes& constTrack = *track;
    EXPECT_EQ (&getAutomationLane (constTrack, 99), &track->lanes[4]);
}

// Note text ------------------------------------------------------------------

TEST (SyllableText, CopiesWholeCharactersWithinFifteenBytes)
{
    struct Case { const char* name; const char* input; const char* expected; };
    // The copy keeps the longest run of whole characters that fits in 15 bytes, which leaves byte
    // 15 for the terminator. Nine two-byte letters need 18 bytes: seven take 14 and an eighth
    // would need 16, so seven stay. In the mixed row that fits, 2 + 2 + 3 + 4 + 4 bytes make
    // exactly 15.
    const Case cases[] = {
        { "ascii", "Hello", "Hello" },
        { "empty", "", "" },
        { "fifteen ascii", "abcdefghijklmno", "abcdefghijklmno" },
        { "sixteen ascii", "abcdefghijklmnop", "abcdefghijklmno" },
        { "nine two-byte letters",
          "\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5",
          "\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5\xc3\xa5" },
        { "five three-byte characters fill it", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
          "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac" },
        { "a letter then five three-byte", "a\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
          "a\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac" },
        { "four four-byte", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
          "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80" },
        { "mixed widths to exactly fifteen", "ab\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80xyzw",
          "ab\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80xyzw" },
        { "mixed widths, last one too wide", "abcdefghijk\xe2\x82\xac\xf0\x9f\x98\x80",
          "abcdefghijk\xe2\x82\xac" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        char field[16];
        // Filled with a byte that is not zero, so a tail the copy failed to clear shows up in the
        // loop below.
        std::memset (field, 0x7f, sizeof (field));
        copySyllableText (field, juce::String::fromUTF8 (c.input));

        EXPECT_EQ (textOf (field), std::string (c.expected));
        EXPECT_EQ (field[15], 0);

        for (auto i = std::strlen (c.expected); i < 16; ++i)
            EXPECT_EQ (field[i], 0) << "byte " << i << " not zero-filled";
    }
}

TEST (SyllableText, RawBytesStopAtTheirLengthWithoutSplitting)
{
    char field[16];

    copySyllableText (field, "Hello", 3);
    EXPECT_EQ (textOf (field), "Hel");

    copySyllableText (field, "a\xc3\xa5", 2); // the length cuts the second letter in half
    EXPECT_EQ (textOf (field), "a");

    copySyllableText (field, nullptr, 5);
    EXPECT_EQ (textOf (field), "");
}

TEST (SyllableText, ReadersNeverPassSixteenBytes)
{
    // A note's txt is followed by other fields; an unterminated text must not run
    // into them.
    Note note;
    std::memset (note.txt, 'x', sizeof (note.txt));
    note.frm = 'Q';
    note.vib = 'Q';

    EXPECT_EQ (syllableTextLength (note.txt), 16u);
    EXPECT_EQ (syllableTextToString (note.txt), juce::String (std::string (16, 'x')));
    EXPECT_TRUE (hasSyllableText (note));
    EXPECT_FALSE (isContinuationSyllable (note));

    // A continuation is a text of exactly one dash or underscore, so a field full of dashes is
    // ordinary text although it starts with one.
    std::memset (note.txt, '-', sizeof (note.txt));
    EXPECT_FALSE (isContinuationSyllable (note));

    struct Case { const char* text; bool has; bool continuation; };
    const Case cases[] = {
        { "", false, false }, { "-", true, true }, { "_", true, true },
        { "--", true, false }, { "-a", true, false }, { "a", true, false },
    };

    for (const auto& c : cases)
    {
        copySyllableText (note.txt, c.text, std::strlen (c.text));
        EXPECT_EQ (hasSyllableText (note), c.has) << c.text;
        EXPECT_EQ (isContinuationSyllable (note), c.continuation) << c.text;
    }

    copySyllableText (note.txt, juce::String::fromUTF8 ("\xc3\xa5ra"));
    EXPECT_EQ (syllableTextToString (note.txt), juce::String::fromUTF8 ("\xc3\xa5ra"));
}

// Sanitising notes -----------------------------------------------------------

TEST_F (SanitiseFixture, SyllableAssignmentTable)
{
    enum Kind { plain, muted, dash, underscore };
    // The index moves on for a plain note and repeats for a dash, an underscore or a muted note,
    // wrapping at the syllable count. With 5 syllables, the notes plain, dash, plain, muted,
    // underscore, plain get 0, 0, 1, 1, 1, 2. A held note ahead of the first plain one gets 0
    // without using it up, so that plain note gets 0 as well.
    struct Case { const char* name; int syllables; std::vector<Kind> notes; std::vector<int> expected; };
    const Case cases[] = {
        { "melisma first does not advance", 3, { dash, plain, plain }, { 0, 0, 1 } },
        { "three syllables wrap over five notes", 3, { plain, plain, plain, plain, plain }, { 0, 1, 2, 0, 1 } },
        { "no syllables", 0, { plain, plain, dash, plain }, { 0, 0, 0, 0 } },
        { "negative count reads as none", -4, { plain, plain }, { 0, 0 } },
        { "held and muted notes repeat", 5, { plain, dash, plain, muted, underscore, plain }, { 0, 0, 1, 1, 1, 2 } },
        { "repeat at the wrap", 2, { plain, plain, dash, plain }, { 0, 1, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        initSequencerSong (*song);

        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            // Rising starts keep the notes in table order through the sort, so slot i still
            // matches entry i of the row.
            auto& note = add (static_cast<double> (i), 60);
            // A stale index, so that an expected 0 proves the field was written.
            note.syllableIndex = 99;
            note.mut = c.notes[i] == muted ? 1 : 0;

            if (c.notes[i] == dash) copySyllableText (note.txt, "-", 1);
            if (c.notes[i] == underscore) copySyllableText (note.txt, "_", 1);
        }

        counts[0] = c.syllables;
        sanitise();

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (track().notes[i].syllableIndex, c.expected[i]) << "note " << i;
    }
}

TEST_F (SanitiseFixture, OrdersByStartThenMidiAndAssignsInThatOrder)
{
    // A chord entered G, C, E and a note before it that was entered last.
    add (1.0, 67);
    add (1.0, 60);
    add (1.0, 64);
    add (0.0, 72);
    // More syllables than notes, so the index does not wrap and equals the note's place in the
    // sorted order.
    counts[0] = 8;
    sanitise();

    EXPECT_EQ (midis(), (std::vector<int> { 72, 60, 64, 67 }));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track().notes[i].syllableIndex, i);
}

TEST_F (SanitiseFixture, NegativeStartsLandOnZeroInMidiOrder)
{
    // Sorting before clamping would put 64 (at -3) ahead of 60 (at -1).
    add (-1.0, 60);
    add (-3.0, 64);
    add (0.0, 67);
    add (-0.5, 62).start = -infD;
    add (0.25, 50);
    sanitise();

    // Four notes share start 0 after the repair and are ordered by pitch. 50 is the lowest but
    // starts at 0.25, so it comes last.
    EXPECT_EQ (midis(), (std::vector<int> { 60, 62, 64, 67, 50 }));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track().notes[i].start, 0.0);
}

TEST_F (SanitiseFixture, NonFiniteStartsAndLengthsAreRepaired)
{
    add (2.0, 70);
    add (nanD, 65);
    add (1.0, 62, nanD);
    add (infD, 61, infD);
    add (0.5, 66, -infD);
    counts[0] = 16;
    sanitise();

    // A start that is not finite becomes 0, even positive infinity, and a length that is not
    // finite becomes 1. The repair has to come before the sort: comparisons with NaN give no
    // usable order, and 61 at infinity would otherwise end up last instead of first.
    EXPECT_EQ (midis(), (std::vector<int> { 61, 65, 66, 62, 70 }));

    const double starts[] = { 0.0, 0.0, 0.5, 1.0, 2.0 };
    const double lens[] = { 1.0, 0.5, 1.0, 1.0, 0.5 };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (track().notes[i].start, starts[i]) << i;
        EXPECT_EQ (track().notes[i].len, lens[i]) << i;
        EXPECT_EQ (track().notes[i].syllableIndex, i);
    }
}

TEST_F (SanitiseFixture, ClampsFieldsAndLeavesTheRestAlone)
{
    auto& a = add (0.0, 12, 0.0);
    a.psl = 20;
    a.frm = 80;
    a.vib = -90;
    a.whs = 51;
    a.vel = 0;
    a.sld = 1;
    a.brt = 7;
    a.hasPitchCurve = 1;
    a.pc[5] = 3000;
    std::memset (a.txt, 'z', sizeof (a.txt));

    auto& b = add (1.0, 120, 0.01);
    b.psl = -20;
    b.frm = -51;
    b.vel = 127;

    auto& c = add (2.0, 200, 2.5);
    c.psl = 12;
    c.whs = -50;
    c.len = 2.5;

    sanitise();

    const auto& n = track().notes;
    // Lengths have a floor of 1/32 beat, which a double holds exactly, so EXPECT_EQ works. Pitches
    // are limited to 24..108, psl to -12..12, and frm, vib and whs to -50..50.
    EXPECT_EQ (n[0].len, 0.03125);
    EXPECT_EQ (n[0].midi, 24);
    EXPECT_EQ (n[0].psl, 12);
    EXPECT_EQ (n[0].frm, 50);
    EXPECT_EQ (n[0].vib, -50);
    EXPECT_EQ (n[0].whs, 50);
    EXPECT_EQ (textOf (n[0].txt), std::string (15, 'z'));
    // These fields pass through untouched: a vel of 0 is not raised, and the pitch curve value
    // 3000 is not limited here.
    EXPECT_EQ (n[0].vel, 0);
    EXPECT_EQ (n[0].sld, 1);
    EXPECT_EQ (n[0].brt, 7);
    EXPECT_EQ (n[0].hasPitchCurve, 1);
    EXPECT_EQ (n[0].pc[5], 3000);

    EXPECT_EQ (n[1].len, 0.03125);
    EXPECT_EQ (n[1].midi, 108);
    EXPECT_EQ (n[1].psl, -12);
    EXPECT_EQ (n[1].frm, -50);
    EXPECT_EQ (n[1].vel, 127);

    EXPECT_EQ (n[2].len, 2.5);
    EXPECT_EQ (n[2].midi, 108);
    EXPECT_EQ (n[2].psl, 12);
    EXPECT_EQ (n[2].whs, -50);
}

TEST_F (SanitiseFixture, CountIsClampedAndTracksAreIndependent)
{
    struct Case { int count; int expected; };
    // The count has to be limited before the notes are sorted, since it sets how many slots are
    // visited. Track 1 is used, which shows that the repair goes beyond the first track.
    const Case cases[] = { { 300, 256 }, { 257, 256 }, { -5, 0 }, { 0, 0 }, { 17, 17 } };

    for (const auto& c : cases)
    {
        initSequencerSong (*song);
        song->tracks[1].count = c.count;
        sanitise();
        EXPECT_EQ (song->tracks[1].count, c.expected) << c.count;
    }

    // Syllable counts are per track, and notes past the count are not touched.
    initSequencerSong (*song);
    for (int t = 0; t < numTracks; ++t)
    {
        for (int i = 0; i < 3; ++i)
            song->tracks[t].notes[i].start = 3.0 - i;

        song->tracks[t].notes[3].start = -7.0;
        song->tracks[t].notes[3].midi = 5;
        song->tracks[t].count = 3;
    }

    // The index is the sorted place modulo the track's own count: 0, 0, 0 on the first track, 0,
    // 1, 0 on the second and 0, 1, 2 on the third.
    const int perTrack[numTracks] = { 1, 2, 3 };
    sanitiseTrackNotes (song->tracks, perTrack);

    for (int t = 0; t < numTracks; ++t)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (song->tracks[t].notes[i].start, 1.0 + i);
            EXPECT_EQ (song->tracks[t].notes[i].syllableIndex, i % perTrack[t]) << t;
        }

        EXPECT_EQ (song->tracks[t].notes[3].start, -7.0);
        EXPECT_EQ (song->tracks[t].notes[3].midi, 5);
    }
}

// Sanitising lanes -----------------------------------------------------------

TEST (SanitiseLane, ClampsAndRepairsEveryPoint)
{
    // Beats are limited to 0..maxBeat, curves to -1..1 and values to 0..1, or -1..1 in a bipolar
    // lane. Input that is not finite is replaced, not limited: the beat and curve become 0 and the
    // value becomes the lane's neutral 0.85 or 0, so an infinite value does not turn into 1. A
    // maxBeat that is NaN or under 1 counts as 1, which is why beat 5 ends at 1 with a maxBeat of
    // 0.25.
    struct Case { bool bipolar; double maxBeat; AutomationPoint in; AutomationPoint out; };
    const Case cases[] = {
        { false, 16.0, { 2.0, 2.0f, 3.0f }, { 2.0, 1.0f, 1.0f } },
        { false, 16.0, { -1.0, -2.0f, -3.0f }, { 0.0, 0.0f, -1.0f } },
        { true, 16.0, { 100.0, -2.0f, 0.5f }, { 16.0, -1.0f, 0.5f } },
        { false, 16.0, { nanD, nanF, nanF }, { 0.0, 0.85f, 0.0f } },
        { true, 16.0, { infD, nanF, infF }, { 0.0, 0.0f, 0.0f } },
        { false, 16.0, { 1.0, infF, 0.0f }, { 1.0, 0.85f, 0.0f } },
        { true, 16.0, { 1.0, -infF, 0.0f }, { 1.0, 0.0f, 0.0f } },
        { true, nanD, { 5.0, 0.5f, 0.0f }, { 1.0, 0.5f, 0.0f } },
        { true, 0.25, { 5.0, 0.5f, 0.0f }, { 1.0, 0.5f, 0.0f } },
        { true, -infD, { 0.5, 0.5f, 0.0f }, { 0.5, 0.5f, 0.0f } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        AutomationLane lane;
        lane.points[0] = c.in;
        lane.count = 1;
        sanitiseAutomationLane (lane, c.bipolar, c.maxBeat);

        EXPECT_EQ (lane.points[0].beat, c.out.beat) << "case " << i;
        EXPECT_EQ (lane.points[0].value, c.out.value) << "case " << i;
        EXPECT_EQ (lane.points[0].curve, c.out.curve) << "case " << i;
    }
}

TEST (SanitiseLane, StableSortAndCountClamp)
{
    AutomationLane lane;
    // The values tell the points apart. Points on the same beat must keep the order they were
    // entered in, because automationValueAt takes the later one when it reads exactly on that
    // beat; swapping them would change its result.
    const AutomationPoint points[] = { { 2.0, 0.1f, 0.0f }, { 1.0, 0.5f, 0.0f }, { 2.0, 0.2f, 0.0f },
                                       { 1.0, 0.6f, 0.0f }, { 0.0, 0.9f, 0.0f }, { 2.0, 0.3f, 0.0f } };
    for (size_t i = 0; i < std::size (points); ++i)
        lane.points[i] = points[i];

    lane.count = 6;
    sanitiseAutomationLane (lane, true, 16.0);

    const float expected[] = { 0.9f, 0.5f, 0.6f, 0.1f, 0.2f, 0.3f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (lane.points[i].value, expected[i]) << i;

    lane.count = 100;
    sanitiseAutomationLane (lane, true, 16.0);
    EXPECT_EQ (lane.count, 64);

    lane.count = -3;
    sanitiseAutomationLane (lane, true, 16.0);
    EXPECT_EQ (lane.count, 0);
}

// Evaluation -----------------------------------------------------------------

TEST (AutomationValue, LaneTable)
{
    struct Case
    {
        const char* name;
        std::vector<AutomationPoint> points;
        int count; // allPoints: the number of points
        double beat;
        float fallback;
        float expected;
    };

    // Marks rows that use the whole list. It differs from -2 so that a small negative count can
    // still be tested as such.
    constexpr int allPoints = -1000;
    // A jump inside the lane: two points on beat 1. On that beat the later one counts, 0.7. Before
    // it the line runs from 0 to 0.2, giving 0.1 at beat 0.5; after it from 0.7 to 1, giving 0.85
    // at beat 1.5.
    const std::vector<AutomationPoint> dup = { { 0.0, 0.0f, 0.0f }, { 1.0, 0.2f, 0.0f }, { 1.0, 0.7f, 0.0f }, { 2.0, 1.0f, 0.0f } };

    // A lane without points gives the fallback, and beats outside the points hold the nearest end
    // value. The curved row works out t / (k (1 - t) + t) with k = exp(-2.65), about 0.0707: at t
    // = 0.1 that is 0.1 / 0.1636, or 0.611, far above the 0.1 of a straight line.
    const Case cases[] = {
        { "empty lane", {}, allPoints, 3.0, 0.85f, 0.85f },
        { "empty lane, other default", {}, allPoints, 3.0, -0.3f, -0.3f },
        { "negative count", { { 1.0, 0.5f, 0.0f } }, -2, 1.0, 0.25f, 0.25f },
        { "one point before", { { 2.0, 0.4f, 1.0f } }, allPoints, -1.0, 0.0f, 0.4f },
        { "one point at", { { 2.0, 0.4f, 1.0f } }, allPoints, 2.0, 0.0f, 0.4f },
        { "one point after", { { 2.0, 0.4f, 1.0f } }, allPoints, 100.0, 0.0f, 0.4f },
        { "two at one beat, at it", { { 1.0, 0.2f, 0.0f }, { 1.0, 0.7f, 0.0f } }, allPoints, 1.0, 0.0f, 0.7f },
        { "two at one beat, before", { { 1.0, 0.2f, 0.0f }, { 1.0, 0.7f, 0.0f } }, allPoints, 0.5, 0.0f, 0.2f },
        { "inner duplicate, at it", dup, allPoints, 1.0, 0.0f, 0.7f },
        { "inner duplicate, within tolerance", dup, allPoints, 1.0 + 5.0e-7, 0.0f, 0.7f },
        { "inner duplicate, after it", dup, allPoints, 1.5, 0.0f, 0.85f },
        { "inner duplicate, before it", dup, allPoints, 0.5, 0.0f, 0.1f },
        { "last point", dup, allPoints, 2.0, 0.0f, 1.0f },
        { "linear segment", { { 0.0, -1.0f, 0.0f }, { 4.0, 1.0f, 0.0f } }, allPoints, 1.0, 0.0f, -0.5f },
        { "curved segment", { { 0.0, 0.0f, 1.0f }, { 1.0, 1.0f, 0.0f } }, allPoints, 0.1, 0.0f,
          0.1f / (std::exp (-2.65f) * 0.9f + 0.1f) },
        { "count limited to the points", { { 0.0, 0.0f, 0.0f }, { 1.0, 1.0f, 0.0f } }, 1, 0.5, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutomationLane lane;
        for (size_t i = 0; i < c.points.size(); ++i)
            lane.points[i] = c.points[i];

        lane.count = c.count == allPoints ? static_cast<int> (c.points.size()) : c.count;
        EXPECT_NEAR (automationValueAt (lane, c.beat, c.fallback), c.expected, 1.0e-5f);
    }
}

TEST (AutomationValue, CorruptCountReadsSixtyFourPointsWithoutAllocating)
{
    AutomationLane lane;
    for (int i = 0; i < maxAutomationPoints; ++i)
        lane.points[i] = { static_cast<double> (i), static_cast<float> (i) / 64.0f, 0.0f };

    // Far above the 64 points filled in. The reader must limit the count itself, since this lane
    // has not been sanitised.
    lane.count = 1000;

    float values[3];
    // The results go into a plain array and are compared after disarm, because the expectation
    // macros may allocate and would be counted.
    RealtimeGuard guard;
    values[0] = automationValueAt (lane, 63.0, 0.0f);
    values[1] = automationValueAt (lane, 500.0, 0.0f);
    values[2] = automationValueAt (lane, 10.5, 0.0f);
    guard.disarm();

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
    EXPECT_FLOAT_EQ (values[0], 63.0f / 64.0f);
    EXPECT_FLOAT_EQ (values[1], 63.0f / 64.0f);
    EXPECT_FLOAT_EQ (values[2], 10.5f / 64.0f);
}

TEST (CurvedInterpolate, EndsCurvesAndDirections)
{
    // The ends are exact for every tension.
    for (float curve : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 4.0f })
    {
        EXPECT_EQ (curvedInterpolate (0.2f, 0.9f, curve, 0.0f), 0.2f) << curve;
        EXPECT_FLOAT_EQ (curvedInterpolate (0.2f, 0.9f, curve, 1.0f), 0.9f) << curve;
        // Fractions outside 0..1 are limited: -2 gives the start value and 3 the end value.
        // Tension 4 is in the list to show that an excessive tension does not disturb the ends.
        EXPECT_EQ (curvedInterpolate (0.9f, -0.4f, curve, -2.0f), 0.9f) << curve;
        EXPECT_FLOAT_EQ (curvedInterpolate (0.9f, -0.4f, curve, 3.0f), -0.4f) << curve;
    }

    struct Case { float a, b, curve, t, expected; };
    // The numbers follow a + (b - a) t / (k (1 - t) + t), with k = exp(-2.65 curve) on a rising
    // segment and exp(2.65 curve) on a falling one. Falling from 1 with curve 1, k is about 14.15,
    // so t = 0.1 gives 1 - 0.1 / 12.84 = 0.992. The flipped sign makes the same tension bow the
    // same way in both directions.
    const Case cases[] = {
        { 0.0f, 2.0f, 0.0f, 0.25f, 0.5f },         // no tension: straight
        { 0.0f, 2.0f, 5.0e-5f, 0.25f, 0.5f },      // below the threshold: straight
        { 0.3f, 0.3f, 1.0f, 0.5f, 0.3f },          // equal ends: flat
        { 0.0f, 1.0f, 1.0f, 0.1f, 0.61130f },       // rising +1 is most of the way up early
        { 0.0f, 1.0f, 7.0f, 0.1f, 0.61130f },       // tension clamped to 1
        { 1.0f, 0.0f, 1.0f, 0.1f, 0.99221f },      // falling +1 stays high
        { 0.0f, 1.0f, -1.0f, 0.9f, 0.38870f },     // rising -1 stays low
        { 0.0f, 1.0f, nanF, 0.5f, 0.5f },          // NaN tension: straight
        { 0.0f, 1.0f, 1.0f, nanF, 0.0f },          // NaN fraction: the start
    };

    for (const auto& c : cases)
        EXPECT_NEAR (curvedInterpolate (c.a, c.b, c.curve, c.t), c.expected, 2.0e-4f)
            << c.a << " -> " << c.b << " curve " << c.curve << " t " << c.t;

    // A positive tension bows above the straight line whichever way the segment
    // runs, a negative one below it.
    for (float t = 0.1f; t < 0.95f; t += 0.1f)
    {
        // The straight line is t when rising and 1 - t when falling. The loop keeps away from 0
        // and 1, where curve and line meet and these strict comparisons would fail.
        EXPECT_GT (curvedInterpolate (0.0f, 1.0f, 1.0f, t), t);
        EXPECT_GT (curvedInterpolate (1.0f, 0.0f, 1.0f, t), 1.0f - t);
        EXPECT_LT (curvedInterpolate (0.0f, 1.0f, -1.0f, t), t);
        EXPECT_LT (curvedInterpolate (1.0f, 0.0f, -1.0f, t), 1.0f - t);
    }
}

TEST (Swing, OffsetTable)
{
    // The function returns the swung beat, not just the shift. A pair lasts one beat with division
    // 1 and half a beat otherwise. Its edges stay put, and the shift grows linearly to the middle,
    // then shrinks again. At the middle it is swing/100 times a quarter of the pair, so 50 % with
    // division 1 moves 0.5 by 0.125 to 0.625. Beat 0.25 is halfway up and moves by half that, to
    // 0.3125. Beat -0.5 is the middle of the pair from -1 to 0 and also moves later.
    struct Case { double beat; float swing; int div; double expected; };
    const Case cases[] = {
        { 0.5, 50.0f, 1, 0.625 },     // eighth pairs: the off-beat moves by 1/8
        { 0.5, 75.0f, 1, 0.6875 },
        { 0.5, 100.0f, 1, 0.6875 },   // limited to 75 %
        { 4.5, 50.0f, 1, 4.625 },
        { 0.25, 50.0f, 1, 0.3125 },   // halfway up the rise
        { 0.75, 50.0f, 1, 0.8125 },   // halfway down again
        { 0.25, 50.0f, 0, 0.3125 },   // sixteenth pairs: off-beat moves by 1/16
        { 0.5, 50.0f, 0, 0.5 },       // sixteenth pair edge
        { 0.25, 50.0f, 7, 0.3125 },   // any other division reads as sixteenths
        { 0.0, 75.0f, 1, 0.0 },       // pair edges stay
        { 1.0, 75.0f, 1, 1.0 },
        { 3.0, 50.0f, 0, 3.0 },
        { -0.5, 50.0f, 1, -0.375 },
        { 0.5, 0.01f, 1, 0.5 },       // no swing at or below 0.01 %
        { 0.5, 0.0f, 1, 0.5 },
        { 0.5, -20.0f, 1, 0.5 },
        { 0.5, nanF, 1, 0.5 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (swingOffset (c.beat, c.swing, c.div), c.expected, 1.0e-9)
            << "beat " << c.beat << " swing " << c.swing << " div " << c.div;
}

// Demo content ---------------------------------------------------------------

TEST (DemoSong, HoldsTheDemoLineInFourBreathPhrases)
{
    auto song = std::make_unique<SequencerSong>();
    // Leftovers on other tracks and past the demo's 16 notes, which the reset has to clear as
    // well.
    song->tracks[1].count = 5;
    song->tracks[0].notes[20].midi = 99;
    song->tracks[2].lanes[0].count = 3;
    resetSongToDefault (*song);

    EXPECT_EQ (song->loopLengthBeats, 16.0);
    EXPECT_EQ (song->loopEnabled, 1);
    EXPECT_EQ (song->regEn, 1);
    EXPECT_EQ (song->regStart, 0.0);
    EXPECT_EQ (song->regEnd, 16.0);
    EXPECT_EQ (song->chainAct, 1);
    EXPECT_EQ (song->scRoot, 10);
    EXPECT_EQ (song->scType, 0);
    EXPECT_EQ (song->revision, 1);
    EXPECT_EQ (song->tracks[1].count, 0);
    EXPECT_EQ (song->tracks[2].count, 0);
    EXPECT_EQ (song->tracks[2].lanes[0].count, 0);
    EXPECT_EQ (song->tracks[0].notes[20].midi, 60);

    const auto& track = song->tracks[0];
    // Stops the test here on a wrong count, as the loop below reads 16 notes.
    ASSERT_EQ (track.count, 16);
    EXPECT_EQ (track.notes[0].start, 0.0);
    EXPECT_EQ (track.notes[15].start, 12.75);

    int offBeat = 0;

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        const auto& note = track.notes[i];
        // The last notes of four phrases with 2, 5, 5 and 4 notes.
        const bool phraseEnd = i == 1 || i == 6 || i == 11 || i == 15;

        EXPECT_GE (note.start, 0.0);
        EXPECT_LE (note.start, 12.75);
        EXPECT_EQ (note.start * 8.0, std::floor (note.start * 8.0));
        offBeat += note.start != std::floor (note.start) ? 1 : 0;

        EXPECT_GE (note.len, 0.35);
        EXPECT_LE (note.len, 0.9);
        EXPECT_GE (note.midi, 51);
        EXPECT_LE (note.midi, 59);
        EXPECT_GE (note.vel, 102);
        EXPECT_LE (note.vel, 112);
        EXPECT_EQ (note.syllableIndex, i);
        EXPECT_EQ (note.noteTextIndex, -1);
        EXPECT_EQ (syllableTextToString (note.txt), juce::String (defaultLyricSyllable (i)));
        // A phrase end carries brt and the other notes carry lnk, so a note has one of the two and
        // not both.
        EXPECT_EQ (note.brt, phraseEnd ? 1 : 0);
        EXPECT_EQ (note.lnk, phraseEnd ? 0 : 1);
        EXPECT_EQ (note.hasPitchCurve, 0);
        EXPECT_EQ (note.frm | note.vib | note.whs | note.psl | note.sld | note.mut, 0);

        // The melody's own phrasing agrees with the breath flags.
        bool isFinal = false;
        EXPECT_EQ (classifyPhraseEnd (track, i, isFinal), phraseEnd);

        if (i + 1 < 16)
            EXPECT_LE (note.start + note.len, track.notes[i + 1].start); // no overlaps
    }

    EXPECT_GE (offBeat, 3);
}

TEST (DemoSong, SanitisingKeepsOrderAndSyllables)
{
    auto song = std::make_unique<SequencerSong>();
    resetSongToDefault (*song);
    auto before = std::make_unique<SequencerSong> (*song);

    // The notes keep indices 0 to 15 only if the lyric has at least 16 syllables; with fewer, the
    // later ones would wrap to 0.
    const int counts[numTracks] = { defaultLyricSyllableCount, 0, 0 };
    sanitiseTrackNotes (song->tracks, counts);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (song->tracks[0].notes[i].start, before->tracks[0].notes[i].start);
        EXPECT_EQ (song->tracks[0].notes[i].midi, before->tracks[0].notes[i].midi);
        EXPECT_EQ (song->tracks[0].notes[i].syllableIndex, i);
    }
}
