/*
 * Checks the plain functions that make the piano roll's painted texts and small layout decisions,
 * calling them directly with notes, syllable plans and numbers, so no roll component is built.
 * Tables hold the inputs beside the expected result, with values chosen on both sides of each
 * limit, and a failure prints something from its row to identify it. The three helpers at the top
 * build the inputs: notes from a text and flags, plans from a list of syllables, and strings from
 * UTF-8 bytes. The tests share no state and can run in any order.
 */
#include "pianoroll/PianoRollPaintText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // The const char* constructor of juce::String is meant for ASCII, so expected texts that may
    // hold multi-byte characters are decoded as UTF-8 here.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // An empty text leaves the note without words of its own, so its label then comes from the
    // plan through the syllable index. That index is narrowed to 16 bits and may be negative.
    Note noteWith (const char* text, bool muted = false, bool slide = false, int syllable = 0)
    {
        Note n;
        copySyllableText (n.txt, text);
        n.mut = muted ? 1 : 0;
        n.sld = slide ? 1 : 0;
        n.syllableIndex = (std::int16_t) syllable;
        return n;
    }

    /** A plan whose lyric syllables are the given texts. */
    std::unique_ptr<SyllablePlan> planOf (std::vector<const char*> texts)
    {
        // An empty list leaves the count at 0, which stands for a plan without syllables. The loop
        // does not check the plan's room, so keep the lists short.
        auto plan = std::make_unique<SyllablePlan>();
        plan->lyricCount = (std::int32_t) texts.size();

        for (size_t i = 0; i < texts.size(); ++i)
            copySyllableText (plan->lyric[i].text, texts[i]);

        return plan;
    }
}

TEST (PaintText, CornerShowsPitchAndBarBeatElseTheMode)
{
    // Bars have four beats and both numbers count from 1: beat 5.0 is one full bar plus one beat,
    // hence 2.2, and 6.99 is cut down to beat 6, hence 2.3. A negative pitch or beat alone is
    // enough to show the mode instead, and fold has no effect while both are valid.
    const struct { int pitch; double beat; bool fold; const char* text; } cases[] = {
        { 60, 5.0, false, "C3 2.2" },
        { 60, 6.99, true, "C3 2.3" },
        { 61, 0.0, false, "C#3 1.1" },
        { 48, 15.5, false, "C2 4.4" },
        { 60, -1.0, true, "FOLD" },
        { -1, 3.0, true, "FOLD" },
        { -1, 3.0, false, "TIME" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rollCornerText (c.pitch, c.beat, c.fold), juce::String (c.text)) << c.text;
}

TEST (PaintText, NoteLabelsAndStripTagsPickHoldTextOrSyllable)
{
    const auto plan = planOf ({ "la", "li", "lo" });
    const auto empty = planOf ({});

    // The label carries the prefixes while the strip tag never does. Only a lone "-" or "_" is a
    // hold; "--" is ordinary text. Indices wrap in both directions over the three syllables: 4
    // gives 1 (li) and -1 gives 2 (lo).
    const struct
    {
        Note note;
        const SyllablePlan* plan;
        const char* label;
        const char* strip;
    } cases[] = {
        { noteWith ("-"), plan.get(), "~ hold", "~" },
        { noteWith ("_"), plan.get(), "~ hold", "~" },
        { noteWith ("--"), plan.get(), "--", "--" },
        { noteWith ("la", true), plan.get(), "[M] la", "la" },
        { noteWith ("", true, true, 1), plan.get(), "[M] li", "li" },   // muted wins over the slide
        { noteWith ("", false, true, 2), plan.get(), "S lo", "lo" },
        { noteWith ("", false, false, 4), plan.get(), "li", "li" },      // wraps round the plan
        { noteWith ("", false, false, -1), plan.get(), "lo", "lo" },     // from the end
        { noteWith ("", false, false, 0), empty.get(), "", "" },
        { noteWith ("", true, true, 0), empty.get(), "", "" },          // no text, no prefix
        { noteWith ("-", true), empty.get(), "[M] ~ hold", "~" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (noteLabelText (c.note, *c.plan), utf8 (c.label)) << c.label;
        EXPECT_EQ (lyricStripText (c.note, *c.plan), utf8 (c.strip)) << c.label;
    }
}

TEST (PaintText, FullTextFieldsAreReadToFifteenBytesWithoutSplittingACharacter)
{
    // All sixteen bytes are filled, so there is no terminator and the reader has to stop by its
    // own limit.
    Note n;
    std::memset (n.txt, 'a', 16);
    EXPECT_EQ (noteOwnText (n), juce::String (std::string (15, 'a')));

    // Fourteen bytes then a two-byte character across the fifteen-byte limit.
    std::memset (n.txt, 'b', 14);
    // These two bytes are one UTF-8 character. Its first byte is the fifteenth and its second the
    // sixteenth, so a plain cut at fifteen would leave half a character; the reader drops it whole
    // and keeps fourteen letters.
    n.txt[14] = (char) 0xc3;
    n.txt[15] = (char) 0xa9;
    EXPECT_EQ (noteOwnText (n), juce::String (std::string (14, 'b')));

    // A plan syllable with a full field reads the same way.
    SyllablePlan plan;
    // With a count of 1 the note without text can only resolve to syllable 0.
    plan.lyricCount = 1;
    std::memset (plan.lyric[0].text, 'c', 16);
    EXPECT_EQ (noteLyricSyllable (Note {}, plan), juce::String (std::string (15, 'c')));
}

TEST (PaintText, LaneTexts)
{
    // The literals are split after \xb1 because a hex escape takes in every hex digit that
    // follows, so "\xb150%" would be read as one oversized escape.
    const char* ranges[] = { "0..127", "\xc2\xb1" "50%", "\xc2\xb1" "5.0", "\xc2\xb1" "50%", "\xc2\xb1" "12 st" };

    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ (laneRangeText (mode), utf8 (ranges[mode])) << mode;

    // The lane's own count goes first: 3 of 7 points reads "3 pts". The total appears only when
    // the lane itself has none, and with both at 0 the brackets are left out.
    const struct { int mode, modePoints, total; const char* text; } collapsed[] = {
        { 0, 0, 0, "Velocity Automation  \xc2\xb7  Click to expand" },
        { 1, 3, 7, "Formant Automation (3 pts)  \xc2\xb7  Click to expand" },
        { 2, 0, 7, "Vibrato Automation (7 pts across lanes)  \xc2\xb7  Click to expand" },
        { 3, 1, 1, "Whisper Automation (1 pts)  \xc2\xb7  Click to expand" },
        { 4, 0, 0, "Pitch Slide Automation  \xc2\xb7  Click to expand" },
    };

    for (const auto& c : collapsed)
        EXPECT_EQ (collapsedLaneText (c.mode, c.modePoints, c.total), utf8 (c.text)) << c.mode;

    // The sign depends on the rounded percentage: 0.004 is 0.4 %, which rounds to 0 and so loses
    // its plus.
    const struct { float curve; const char* text; } badges[] = {
        { 0.35f, "Arc +35%" }, { -0.5f, "Arc -50%" }, { 0.0f, "Arc 0%" }, { 0.004f, "Arc 0%" }, { 1.0f, "Arc +100%" },
    };

    for (const auto& b : badges)
        EXPECT_EQ (bendBadgeText (b.curve), juce::String (b.text)) << b.text;

    EXPECT_EQ (stretchBadgeText (1.0), "STRETCH  x1.00");
    EXPECT_EQ (stretchBadgeText (1.2345), "STRETCH  x1.23");
    // Track indices count from 0 while the text counts from 1. An index with no track, such as 7,
    // is shown as the third track.
    EXPECT_EQ (dropOverlayText (0), "Drop MIDI (.mid) onto Track 1");
    EXPECT_EQ (dropOverlayText (7), "Drop MIDI (.mid) onto Track 3");
}

TEST (PaintText, CurvesShownAndWhereLabelsGo)
{
    auto track = std::make_unique<TrackNotes>();
    track->count = 2;
    track->autoPitch = 0.0f;

    EXPECT_FALSE (pitchCurvesShown (*track, false));
    EXPECT_TRUE (pitchCurvesShown (*track, true));
    track->autoPitch = 0.11f;
    EXPECT_TRUE (pitchCurvesShown (*track, false));
    // The limit itself does not count: 0.1 hides the curves where 0.11 shows them. The value stays
    // at 0.1 below, so the next results depend on the stored curves alone.
    track->autoPitch = 0.1f;
    EXPECT_FALSE (pitchCurvesShown (*track, false));

    // A stored curve counts only on a note in use.
    track->notes[5].hasPitchCurve = 1;
    EXPECT_FALSE (pitchCurvesShown (*track, false));
    // The count is 2, so note 1 is the last one in use, while note 5 above lies past it and was
    // ignored.
    track->notes[1].hasPitchCurve = 1;
    EXPECT_TRUE (pitchCurvesShown (*track, false));

    // No curves (auto pitch 0, Select): inside from 28 px, above below it; curves shown: always above.
    const struct { bool curves; float width; bool above; } cases[] = {
        { false, 28.0f, false }, { false, 27.9f, true }, { false, 200.0f, false }, { false, 5.0f, true },
        { true, 28.0f, true }, { true, 200.0f, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteLabelAbove (c.curves, c.width), c.above) << c.curves << " " << c.width;
}

TEST (PaintText, ConnectorsJoinCloseNotesAndGlideOnPitchChanges)
{
    // The gap is in beats and negative for an overlap. An overlap of up to 0.05 joins, and a link
    // does not stretch that side: -0.06 fails even when linked. On the other side the link raises
    // the limit from 0.4 to 2.25, both included.
    const struct { double gap; bool linked; bool joins; } gaps[] = {
        { -0.05, false, true }, { -0.06, true, false }, { 0.0, false, true }, { 0.4, false, true },
        { 0.41, false, false }, { 0.41, true, true }, { 2.25, true, true }, { 2.26, true, false },
    };

    for (const auto& c : gaps)
        EXPECT_EQ (notesConnect (c.gap, c.linked), c.joins) << c.gap << " " << c.linked;

    Note plain;
    plain.midi = 62;
    Note sliding = plain;
    sliding.sld = 1;
    Note held = plain;
    copySyllableText (held.txt, "-");

    // Coming from pitch 60 to 62, any one of three things makes a glide: a speed above 0.05, the
    // slide flag or a hold text. An unchanged pitch overrules even a speed of 5.
    const struct { float speedGlide; const Note* note; int previousMidi; bool glide; } glides[] = {
        { 0.0f, &plain, 60, false },
        { 0.06f, &plain, 60, true },
        { 0.05f, &plain, 60, false },
        { 0.0f, &sliding, 60, true },
        { 0.0f, &held, 60, true },
        { 5.0f, &plain, 62, false },   // same pitch: no glide
    };

    for (const auto& c : glides)
        EXPECT_EQ (connectorIsGlide (c.speedGlide, *c.note, c.previousMidi), c.glide) << c.speedGlide;
}

// A run opens at a linked, unmuted note and lasts until a note that is unlinked, muted or last,
// which becomes its end. In "lml." note 0 opens, the muted note 1 closes at 0-1 and cannot open
// another in spite of its link, so note 2 opens 2-3.
TEST (PaintText, BindArcRunsFollowTheLinkFlags)
{
    // One character per note: 'l' linked, 'm' muted and linked, 'x' muted, '.' plain.
    const struct { const char* flags; std::vector<std::pair<int, int>> runs; } cases[] = {
        { "l.", { { 0, 1 } } },
        { "ll.", { { 0, 2 } } },
        { "lll", { { 0, 2 } } },                 // the last note ends it
        { "l", {} },                             // the last note starts nothing
        { "..", {} },
        { "lml.", { { 0, 1 }, { 2, 3 } } },      // a muted note ends the run and belongs to it
        { "mll.", { { 1, 3 } } },                // a muted note starts nothing
        { "l.l.", { { 0, 1 }, { 2, 3 } } },
        { "lx.", { { 0, 1 } } },
        { "l..ll", { { 0, 1 }, { 3, 4 } } },
    };

    for (const auto& c : cases)
    {
        Note notes[8] {};
        const int count = (int) std::strlen (c.flags);

        for (int i = 0; i < count; ++i)
        {
            notes[i].lnk = (c.flags[i] == 'l' || c.flags[i] == 'm') ? 1 : 0;
            notes[i].mut = (c.flags[i] == 'm' || c.flags[i] == 'x') ? 1 : 0;
        }

        BindArcRun runs[8];
        const int n = collectBindArcRuns (notes, count, runs, 8);
        std::vector<std::pair<int, int>> got;

        for (int i = 0; i < n; ++i)
            got.emplace_back (runs[i].first, runs[i].last);

        EXPECT_EQ (got, c.runs) << c.flags;
    }

    // The output never overruns its room.
    Note linked[6] {};

    for (auto& note : linked)
        note.lnk = 0;

    // Links at 0, 2 and 4 make three runs, but there is room for one. The return value counts the
    // runs written, not the runs found, so callers can use it as a loop bound.
    linked[0].lnk = linked[2].lnk = linked[4].lnk = 1;
    BindArcRun one[1];
    EXPECT_EQ (collectBindArcRuns (linked, 6, one, 1), 1);
}

TEST (PaintText, FineGridAndVibratoMark)
{
    // The step doubles until its lines lie far enough apart: 0.0625 at 37.5 px per beat gives 2.3
    // px, then 4.7, then 9.4 at a step of 0.25. A step of 0 means no fine lines, which is also the
    // answer for a scale of 0, where doubling would never reach a usable width.
    const struct { double grid, ppb, step; } grids[] = {
        { 0.25, 37.5, 0.25 },   // 9.4 px
        { 0.25, 20.0, 0.5 },    // 5 px doubles to 10
        { 0.0625, 37.5, 0.25 },
        { 0.25, 10.0, 0.0 },    // doubles to a whole beat: no fine lines
        { 4.0, 37.5, 0.25 },    // coarse grids fall back to a quarter
        { 1.0, 100.0, 0.0 },
        { 1.0 / 3.0, 37.5, 1.0 / 3.0 },
        { 0.25, 0.0, 0.0 },
    };

    for (const auto& c : grids)
        EXPECT_DOUBLE_EQ (fineGridStep (c.grid, c.ppb), c.step) << c.grid << " " << c.ppb;

    // The results fit a tenth of the first argument plus the second, held to 0..10: 50 and 9 would
    // make 14 and give 10. NaN needs its own case because comparisons with it are false, so an
    // ordinary clamp can let it through.
    EXPECT_FLOAT_EQ (vibratoMarkDepth (5, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (vibratoMarkDepth (-50, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (vibratoMarkDepth (50, 9.0f), 10.0f);
    EXPECT_FLOAT_EQ (vibratoMarkDepth (0, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}
