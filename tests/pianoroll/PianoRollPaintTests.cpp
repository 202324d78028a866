// The roll painted headless into an image and probed at points its geometry
// fixes: 648 x 336 gives a grid of 600 x 260 at (48, 24), 13 rows of 20 px
// (MIDI 60 at the top down to 48) and 37.5 px per beat over 16 beats. Notes
// carry a blank text of their own, so no glyph covers a probe.

#include "pianoroll/RollFixture.h"
#include "pianoroll/PianoRollPaintText.h"
#include "support/ImageProbe.h"

#include <cmath>
#include <cstring>

using imageprobe::over;
using imageprobe::pixelNear;

namespace
{
    juce::Colour argb (juce::uint32 v) { return juce::Colour (v); }

    /** Each channel c moved to 255 - (255 - c) * keep, as selected notes are lit. */
    juce::Colour lifted (juce::Colour c, float keep)
    {
        // Keep 1 returns the channel unchanged and keep 0 gives 255. With 0.78125, a channel of
        // 100 becomes 255 - 155 * 0.78125 = 133.9, rounded to 134.
        auto ch = [keep] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) * keep); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()));
    }

    /** A note whose label is a single space: plans never run empty (a line
        without words sings "Ah"), and a glyph must not cover a probe. */
    Note makeNote (double start, double len, int midi)
    {
        Note n;
        n.start = start;
        n.len = len;
        n.midi = (std::uint8_t) midi;
        copySyllableText (n.txt, " ");
        return n;
    }

    // Chromatic row colours.
    const juce::Colour blackRow = argb (0xff0e1218);
    // C rows have a lighter fill of their own, so a probe on MIDI 60 needs this colour and not
    // whiteRow.
    const juce::Colour cRow = argb (0xff232b3a);
    const juce::Colour whiteRow = argb (0xff191f2a);

    /** Clear of every grid line: beat 4 is at 198, the quarter after it at 207. */
    constexpr int clearX = 202;

    // Holds for the default chromatic view only, with MIDI 60 on top and rows of 20 px: MIDI 55
    // gives 24 + 5 * 20 + 10 = 134. Fold and scale rows need their y worked out separately.
    int rowCentreY (int midi) { return 24 + (60 - midi) * 20 + 10; }
}

// Gives each test a blank song and a controllable playhead on top of RollFixture. A test changes
// the song through setSong, or view state through access, and then calls paint and probes the
// image.
class RollPaint : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();

        // Empties the lyric line of every track in the current pattern, so the only words in a
        // painted image are those a test puts there.
        for (int t = 0; t < numTracks; ++t)
            processor->setLyricText (processor->getCurrentPatternIndex(), t, {}, false);

        setSong ([] (SequencerSong&) {});
        // The lambda reads the member at each call, so a test moves the playhead by assigning the
        // field before it paints.
        access->playheadSource = [this] { return playhead; };
    }

    /** A blank 16-beat song without auto pitch, changed as asked and adopted by the roll. */
    void setSong (const std::function<void (SequencerSong&)>& change)
    {
        editCurrentSong ([&] (SequencerSong& song)
        {
            // The revision is carried across the reset, because assigning a fresh SequencerSong
            // would otherwise set it back to its default. Everything else from the previous call
            // is dropped, so songs do not add up over several setSong calls.
            const int revision = song.revision;
            song = SequencerSong {};
            song.revision = revision;
            song.loopLengthBeats = 16.0;
            song.regEn = 0;

            // A non-zero auto pitch changes the opacity of note fills (0.78 instead of 0.9 in the
            // fill table below), so it is off unless a test asks for it.
            for (auto& track : song.tracks)
                track.autoPitch = 0.0f;

            // Runs after the defaults, so a test can override any of them, such as a loop of 32
            // beats.
            change (song);
        });
        // The edit is made on the processor's side; the roll takes it over in this tick, so
        // painting before it would still show the previous song.
        tick();
    }

    // Appends in call order without sorting, so the first note added to a blank track has index 0,
    // which tests use for selection and hover. The caller keeps the count within the notes array.
    void addNote (SequencerSong& song, int track, const Note& note)
    {
        auto& t = song.tracks[track];
        t.notes[t.count++] = note;
    }

    juce::Image paint() { return imageprobe::paint (*roll); }

    // Beat reported to the roll. The default lies left of a view that starts at beat 0, so no
    // playhead line crosses the probes of other tests.
    double playhead = -1.0;
};

//==============================================================================
TEST_F (RollPaint, BackgroundCornerRulerAndOutline)
{
    const auto image = paint();

    EXPECT_TRUE (pixelNear (image, 3, 3, argb (0xff171c25)));      // corner box
    // x 116 lies between the lines of beat 1 (85.5) and beat 2 (123).
    EXPECT_TRUE (pixelNear (image, 116, 5, argb (0xff141922)));    // ruler, upper band
    EXPECT_TRUE (pixelNear (image, clearX, 18, argb (0xff0f131b)));  // ruler, lower band
    EXPECT_TRUE (pixelNear (image, 0, 100, argb (0xff2d3543)));    // outline over the keys
    // 647 is the last column of the 648 px wide roll, so this checks that the outline is not cut
    // off on the right.
    EXPECT_TRUE (pixelNear (image, 647, 100, argb (0xff2d3543)));
    EXPECT_TRUE (pixelNear (image, 300, 0, argb (0xff2d3543)));
    // The grid ends at y 24 + 260 = 284, so y 292 is already in the strip below it.
    EXPECT_TRUE (pixelNear (image, 60, 292, argb (0xff0e1218)));   // lyric strip
    EXPECT_TRUE (pixelNear (image, 300, 309, argb (0xff0c1016)));  // collapsed lane, right of its text
}

TEST_F (RollPaint, ChromaticRowsAndTheirHighlights)
{
    struct Case { int midi; int hover; int preview; juce::Colour expected; };
    // -1 means no hovered or previewed pitch. The last case hovers the neighbouring row 59 and
    // expects row 60 to stay plain, so a highlight that spills over would fail.
    const Case cases[] = {
        { 60, -1, -1, cRow },
        { 59, -1, -1, whiteRow },
        { 58, -1, -1, blackRow },
        { 59, 59, -1, whiteRow.brighter (0.14f) },
        { 58, -1, 58, blackRow.brighter (0.14f) },
        { 60, 59, -1, cRow },
    };

    for (const auto& c : cases)
    {
        // Both fields are written for every case, so the highlight of one case cannot leak into
        // the next.
        access->hoverPitch = c.hover;
        access->previewPitch = c.preview;
        EXPECT_TRUE (pixelNear (paint(), clearX, rowCentreY (c.midi), c.expected)) << c.midi;
    }
}

TEST_F (RollPaint, ScaleRowsMixTowardTheTrackColour)
{
    setSong ([] (SequencerSong& s) { s.scRoot = 2; s.scType = 1; });   // D major
    ASSERT_TRUE (roll->isScaleRowMode());

    const auto tc = trackColour (0);
    // The tonic takes 36 % of the track colour and other scale rows 6 %. F# starts from the darker
    // black-key base, so the two kinds of key stay apart in scale mode too.
    const struct { int midi; juce::Colour expected; } cases[] = {
        { 62, argb (0xff233346).interpolatedWith (tc, 0.36f) },  // tonic
        { 66, argb (0xff0e1218).interpolatedWith (tc, 0.06f) },  // F#, black
        { 64, argb (0xff1b2230).interpolatedWith (tc, 0.06f) },
    };

    const auto image = paint();
    // Scale mode leaves out pitches, so neither the fixed 20 px height nor rowCentreY applies;
    // height and row index are asked from the roll.
    const float h = access->rowHeight();

    for (const auto& c : cases)
    {
        const int row = access->pitchToRow (c.midi);
        // A pitch without a row must stop the test here, as a negative index would put the probe
        // above the grid.
        ASSERT_GE (row, 0) << c.midi;
        // The half row leads to the centre: row 2 at a height of 20 would give 24 + 2.5 * 20 = 74.
        const int y = (int) (24.0f + (row + 0.5f) * h);
        EXPECT_TRUE (pixelNear (image, clearX, y, c.expected)) << c.midi;
    }
}

TEST_F (RollPaint, TonicRowsOutsideScaleModeMixByAThird)
{
    // Fold rows are not scale rows, so the tonic takes the chromatic mix.
    setSong ([this] (SequencerSong& s)
    {
        s.scRoot = 2;
        s.scType = 1;
        addNote (s, 0, makeNote (0.0, 1.0, 62));
        addNote (s, 0, makeNote (1.0, 1.0, 64));
    });
    roll->setFoldMode (true);
    // The song still has a scale set, but fold mode takes precedence. Without this check the test
    // could pass or fail on the wrong set of row colours.
    ASSERT_FALSE (roll->isScaleRowMode());

    const auto image = paint();
    const auto tc = trackColour (0);
    // Two pitches share the 260 px, so each row is 130 high, with 64 centred at y 89 and 62 at y
    // 219. x 500 is just past beat 12, well to the right of both notes, which end at beat 2.
    EXPECT_TRUE (pixelNear (image, 500, 24 + 130 + 65, whiteRow.interpolatedWith (tc, 0.3f)));   // 62, lower row
    EXPECT_TRUE (pixelNear (image, 500, 24 + 65, whiteRow));                                      // 64
}

//==============================================================================
TEST_F (RollPaint, NoteFillsBlendOverTheirRow)
{
    // A note at G (row 5) from beat 2 to 4: x 123..198, y 125..143.
    const auto tc = trackColour (0);
    const auto row = whiteRow;
    using Tool = TarvikPianoRoll::Tool;

    struct Case
    {
        const char* name;
        bool muted, select;
        Tool tool;
        float autoPitch;
        juce::Colour expected;
    };

    // The combined cases fix which state wins. Muting keeps its 0.28 opacity when the note is
    // selected, although the colour is still lifted; selection alone is opaque; selection over a
    // pitch curve is 0.88, between the plain curved 0.78 and opaque.
    const Case cases[] = {
        { "plain", false, false, Tool::Select, 0.0f, over (tc, 0.9f, row) },
        { "muted", true, false, Tool::Select, 0.0f, over (tc, 0.28f, row) },
        { "muted selected", true, true, Tool::Select, 0.0f, over (lifted (tc, 0.78125f), 0.28f, row) },
        { "selected", false, true, Tool::Select, 0.0f, lifted (tc, 0.78125f) },
        { "pitch pen", false, false, Tool::PitchCurve, 0.0f, over (tc, 0.62f, row) },
        { "curved", false, false, Tool::Select, 40.0f, over (tc, 0.78f, row) },
        { "selected curved", false, true, Tool::Select, 40.0f, over (lifted (tc, 0.78125f), 0.88f, row) },
        { "erasing", false, false, Tool::Erase, 0.0f, over (argb (0xffd94e4e), 0.9f, row) },
    };

    for (const auto& c : cases)
    {
        setSong ([&] (SequencerSong& s)
        {
            auto n = makeNote (2.0, 2.0, 55);
            n.mut = c.muted ? 1 : 0;
            addNote (s, 0, n);
            s.tracks[0].autoPitch = c.autoPitch;
        });
        roll->setTool (c.tool);
        // Index 0 is the only note in the song. Tool, selection and hover are assigned in every
        // round, so no case depends on the one before it.
        roll->selected[0] = c.select;
        // The red fill belongs to the note under the eraser, so the erase case needs a hovered
        // note as well as the tool.
        access->hoverNote = c.tool == Tool::Erase ? 0 : -1;

        // The probe is about 23 px inside the note's left edge and 3 px below its top.
        EXPECT_TRUE (pixelNear (paint(), 146, 128, c.expected)) << c.name;
    }
}

TEST_F (RollPaint, GhostNotesAndTheClampedActiveTrack)
{
    const auto row = whiteRow;

    // Track 1's notes behind the active track 0.
    processor->setEnabledTrackCount (2);
    // The three notes start 4 beats apart, which is 150 px each, so the same probe moved by 150
    // and 300 px lands at the same spot in each of them.
    setSong ([this] (SequencerSong& s)
    {
        addNote (s, 1, makeNote (2.0, 2.0, 55));
        auto muted = makeNote (6.0, 2.0, 55);
        muted.mut = 1;
        addNote (s, 1, muted);
        addNote (s, 2, makeNote (10.0, 2.0, 55));   // track 3 is not enabled
    });

    auto image = paint();
    EXPECT_TRUE (pixelNear (image, 146, 128, over (trackColour (1), 0.28f, row)));
    // A muted ghost is fainter still, 0.12 against 0.28, so muting stays visible behind the active
    // track.
    EXPECT_TRUE (pixelNear (image, 146 + 150, 128, over (trackColour (1), 0.12f, row)));
    EXPECT_TRUE (pixelNear (image, 146 + 300, 128, row));

    // An active track beyond the enabled count is drawn as the last enabled one.
    processor->setEnabledTrackCount (1);
    // Written straight to the field, leaving index 2 in place while only track 0 is enabled.
    // Painting has to cope with that index.
    roll->activeTrack = 2;
    setSong ([this] (SequencerSong& s)
    {
        addNote (s, 0, makeNote (2.0, 2.0, 55));
        addNote (s, 2, makeNote (10.0, 2.0, 55));
    });

    image = paint();
    // 0.9 is the opacity of an active note, not the 0.28 of a ghost, so this proves that track 0
    // is drawn as the active track.
    EXPECT_TRUE (pixelNear (image, 146, 128, over (trackColour (0), 0.9f, row)));
    EXPECT_TRUE (pixelNear (image, 146 + 300, 128, row));
}

TEST_F (RollPaint, NotesOffTheRowsOrTheGridDrawNothing)
{
    // Reference image of the empty song, taken before any note is added.
    const auto blank = paint();

    setSong ([this] (SequencerSong& s)
    {
        addNote (s, 0, makeNote (2.0, 2.0, 80));      // above the shown rows
        addNote (s, 0, makeNote (2.0, 2.0, 30));      // below them
        // The longer loop keeps beat 20 inside the song, so the note is left out because it is
        // outside the 16 shown beats and not because it is past the loop end.
        s.loopLengthBeats = 32.0;
        addNote (s, 0, makeNote (20.0, 2.0, 55));     // right of the shown beats
    });

    const auto image = paint();

    // The steps of 3 and 5 px are much finer than a note of 75 by 18 px, so none could slip
    // between the samples. x stops before 647 to leave out the outline.
    for (int y = 24; y < 284; y += 3)
        for (int x = 48; x < 647; x += 5)
            ASSERT_EQ (image.getPixelAt (x, y), blank.getPixelAt (x, y)) << x << "," << y;
}

//==============================================================================
TEST_F (RollPaint, RegionBandAndHandlesFollowTheLoopSwitches)
{
    // The band needs both switches; either one alone leaves the ruler bare.
    const struct { bool regEn, loopOn; bool band; } cases[] = {
        { true, true, true }, { true, false, false }, { false, true, false },
    };

    for (const auto& c : cases)
    {
        setSong ([&] (SequencerSong& s)
        {
            s.regEn = c.regEn ? 1 : 0;
            s.loopEnabled = c.loopOn ? 1 : 0;
            s.regStart = 0.0;
            // The region ends at x 48 + 8 * 37.5 = 348, so clearX is inside it and the probe at
            // 400 is outside.
            s.regEnd = 8.0;
        });

        const auto image = paint();
        const auto lower = argb (0xff0f131b);
        EXPECT_TRUE (pixelNear (image, clearX, 18, c.band ? over (argb (0xffe3964a), 0.38f, lower) : lower))
            << c.regEn << c.loopOn;
        // Probes the handle near the region's start. It is drawn in both states, bright with the
        // band and grey without it.
        EXPECT_TRUE (pixelNear (image, 58, 13, argb (c.band ? 0xffe8eef6 : 0xff3c4557))) << c.regEn << c.loopOn;
        // Right of the region's end the lower band is bare either way.
        EXPECT_TRUE (pixelNear (image, 400, 18, lower));
    }
}

TEST_F (RollPaint, PlayheadShowsOnlyInsideTheShownSpan)
{
    // 8 beats from beat 4: 75 px per beat, beat 4 at x 48.
    access->visibleBeats = 8.0;
    access->viewStartBeat = 4.0;
    const auto row = whiteRow;

    // At 75 px per beat, 4.02 falls at x 49.5, in the probed column 49, while 3.98 falls at 46.5,
    // over the keys, where the line must not appear.
    const struct { double beat; bool shown; } cases[] = { { 4.02, true }, { 3.98, false } };

    for (const auto& c : cases)
    {
        playhead = c.beat;
        const auto image = paint();
        EXPECT_TRUE (pixelNear (image, 49, rowCentreY (55), c.shown ? over (argb (0xffe8f4f5), 0.88f, row) : row))
            << c.beat;
        // The playhead also has an opaque mark in the ruler, checked one column beside the line;
        // it must vanish together with the line.
        EXPECT_TRUE (pixelNear (image, 50, 1, c.shown ? argb (0xffe8f4f5) : argb (0xff141922))) << c.beat;
    }
}

TEST_F (RollPaint, DropOverlayTintsTheGridAndNamesTheTrack)
{
    // Track 1 has to be enabled before it can be the active track whose colour tints the overlay.
    processor->setEnabledTrackCount (2);
    roll->setActiveTrack (1);
    access->fileDragOver = true;
    const auto tc = trackColour (1);
    const auto image = paint();

    // y 40 is in the top row, 24 to 44, so the tint lies over the C colour.
    EXPECT_TRUE (pixelNear (image, 60, 40, over (tc, 0.16f, cRow)));
    // The message box, left of its centred text.
    EXPECT_TRUE (pixelNear (image, 222, 168, over (argb (0xee121720), over (tc, 0.16f, whiteRow))));
    // The index counts from 0 and the text from 1.
    EXPECT_EQ (dropOverlayText (1), "Drop MIDI (.mid) onto Track 2");
}

//==============================================================================
TEST_F (RollPaint, EmptyLaneDrawsItsDashedDefaultLine)
{
    roll->setExprLaneExpanded (true);

    // Mode 0 is a unipolar lane with its default at 0.85; modes 1 and 4 stand for the bipolar
    // lanes, whose default is 0 in the middle.
    for (const int mode : { 0, 1, 4 })
    {
        roll->setExprMode (mode);
        const bool bipolar = mode > 0;
        // Read after the lane is expanded and its mode set, since the rectangle has to match what
        // is painted.
        const auto lane = access->laneRect();
        const float expectedY = roll->laneValueToY (bipolar ? 0.0f : 0.85f, bipolar, lane);
        const auto image = paint();

        // The dash row is the greenest of a column inside the first dash.
        int bestY = -1, bestGreen = -1;

        // The 2 px inset keeps the lane's own edges out of the search.
        for (int y = (int) lane.getY() + 2; y < (int) lane.getBottom() - 2; ++y)
        {
            const int green = image.getPixelAt (50, y).getGreen();

            if (green > bestGreen)
            {
                bestGreen = green;
                bestY = y;
            }
        }

        // A pixel row y covers y to y + 1, so its centre is compared with the exact line position.
        EXPECT_NEAR (bestY + 0.5f, expectedY, 1.0f) << mode;
        // The search always returns some row, even in an empty lane; this makes sure that it found
        // a bright one.
        EXPECT_GT (bestGreen, 0x30) << mode;
        // The gap after the first dash leaves the row dark.
        EXPECT_LT (image.getPixelAt (55, bestY).getGreen(), 0x40) << mode;
    }
}

TEST_F (RollPaint, LanePointsSitAtTheirValuesAndTheCurveBends)
{
    roll->setExprLaneExpanded (true);
    roll->setExprMode (1);
    setSong ([] (SequencerSong& s)
    {
        auto& lane = s.tracks[0].lanes[1];
        // Lane 1 is the one shown by setExprMode (1). The 0.6 on the first point bends the segment
        // that runs from it to the second.
        lane.count = 2;
        lane.points[0] = { 2.0, 0.5f, 0.6f };
        lane.points[1] = { 10.0, -0.5f, 0.0f };
    });
    access->laneHoverPoint = 1;

    const auto lane = access->laneRect();
    const auto image = paint();
    const int y0 = (int) roll->laneValueToY (0.5f, true, lane);
    const int y1 = (int) roll->laneValueToY (-0.5f, true, lane);

    // Beats 2 and 10 lie at x 48 + 75 = 123 and 48 + 375 = 423. The wider tolerance of 8 allows
    // for smoothed edges on such small dots.
    EXPECT_TRUE (pixelNear (image, 123, y0, argb (0xfff2f6fc), 8));              // plain point
    EXPECT_TRUE (pixelNear (image, 423, y1, trackColour (0).brighter (0.4f), 8)); // hovered point

    // Halfway the line runs at the curved value, well away from the straight one.
    const int midX = 48 + (int) (6.0 * 37.5);
    const float curvedY = roll->laneValueToY (curvedInterpolate (0.5f, -0.5f, 0.6f, 0.5f), true, lane);
    int brightest = -1, bestSum = -1;

    for (int y = (int) lane.getY() + 1; y < (int) lane.getBottom() - 1; ++y)
    {
        const auto c = image.getPixelAt (midX + 1, y);
        const int sum = c.getRed() + c.getGreen() + c.getBlue();

        if (sum > bestSum)
        {
            bestSum = sum;
            brightest = y;
        }
    }

    EXPECT_NEAR (brightest + 0.5f, curvedY, 1.5f);
    // A straight line would pass through 0 here. Demanding more than 6 px of distance, against the
    // 1.5 px tolerance above, means an unbent line cannot pass.
    EXPECT_GT (std::abs (curvedY - roll->laneValueToY (0.0f, true, lane)), 6.0f);
}

//==============================================================================
TEST_F (RollPaint, ZoomAndLaneButtonsDrawTheirGlyphs)
{
    // Fill of a zoom button away from its glyph.
    const auto face = argb (0xe61c222e);

    for (const int kind : { 0, 1 })
    {
        TarvikPianoRoll::ZoomGlyphButton button (kind);
        button.setSize (23, 15);
        const auto image = imageprobe::paint (button);
        // Centre (11.5, 7.5): the bar is always there, the upright only on a plus.
        EXPECT_TRUE (pixelNear (image, 11, 7, argb (0xffdde4f0), 8)) << kind;
        // Two pixels above the bar: lit for the plus (kind 1), plain face for the minus (kind 0).
        EXPECT_TRUE (pixelNear (image, 11, 5, kind == 1 ? argb (0xffdde4f0) : face, 8)) << kind;
        EXPECT_TRUE (pixelNear (image, 5, 9, face)) << kind;
    }

    // Around the centre (7.5, 7.5) a right-pointing chevron crosses the middle column
    // above and below the centre; a down-pointing one crosses the middle row.
    TarvikPianoRoll::ExprCornerButton chevron (1);
    chevron.setSize (15, 15);

    for (const bool expanded : { false, true })
    {
        chevron.expanded = expanded;
        const auto image = imageprobe::paint (chevron);
        // Compares against a threshold instead of an exact colour, because the slanted strokes
        // have smoothed edges.
        auto lit = [&] (int x, int y) { return image.getPixelAt (x, y).getGreen() > 0x90; };

        EXPECT_EQ (lit (7, 5) && lit (7, 9), ! expanded) << expanded;
        EXPECT_EQ (lit (5, 7) && lit (9, 7), expanded) << expanded;
        // The first check also passes for an expanded chevron when just one of its two pixels is
        // dark; this one requires the upper pixel itself to be dark.
        EXPECT_EQ (lit (7, 5), ! expanded) << expanded;
    }
}

//==============================================================================
namespace
{
    /** Every mark at once on every track: texts, links, breaths, slides, curves, vibrato. */
    void fillBusySong (SequencerSong& s)
    {
        s.loopLengthBeats = 32.0;
        s.regEn = 1;
        s.regStart = 2.0;
        s.regEnd = 30.0;

        for (int t = 0; t < numTracks; ++t)
        {
            auto& track = s.tracks[t];
            // Track 1 goes without auto pitch, so both ways of drawing notes occur.
            track.autoPitch = t == 1 ? 0.0f : 60.0f;

            for (int i = 0; i < 64; ++i)
            {
                // Starts run from beat -1 in half beats, so some notes begin before the grid.
                // Every fifth note is only 0.05 beats long, and pitches cover 36 to 83: i = 10 on
                // track 1 gives 36 + 71 % 48 = 59.
                auto n = makeNote (i * 0.5 - 1.0 + t * 0.1, i % 5 == 0 ? 0.05 : 0.45, 36 + (i * 7 + t) % 48);
                n.lnk = (std::uint8_t) (i % 3 != 2);
                n.mut = (std::uint8_t) (i % 11 == 4);
                n.brt = (std::uint8_t) (i % 4 == 1);
                n.sld = (std::uint8_t) (i % 6 == 0);
                n.psl = (std::int8_t) ((i % 7) - 3);
                n.vib = (std::int8_t) (i % 9 * 5);
                n.hasPitchCurve = (std::uint8_t) (i % 8 == 3);

                for (int l = 0; l < pitchCurvePoints; ++l)
                    n.pc[l] = (std::int16_t) ((l - 12) * 40);

                // Four texts take turns: an unterminated field, an empty one, a dash, and for i %
                // 4 == 3 the blank from makeNote.
                if (i % 4 == 0)
                    std::memset (n.txt, 'x', 16);   // no terminator inside the field
                else if (i % 4 == 2)
                    copySyllableText (n.txt, "-");
                else if (i % 4 == 1)
                    n.txt[0] = 0;   // sings the lyric line

                track.notes[track.count++] = n;
            }

            // Each track fills a different lane: track 0 uses lane 1, track 1 lane 2, and so on,
            // wrapping at the last. Track 2's lane is left empty so that this case is painted too.
            auto& lane = track.lanes[(t + 1) % numAutomationLanes];
            lane.count = t == 2 ? 0 : 12;

            for (int p = 0; p < lane.count; ++p)
                lane.points[p] = { p * 2.5, (p % 2 == 0) ? -0.8f : 0.9f, p % 3 == 0 ? 0.7f : 0.0f };
        }
    }
}

TEST_F (RollPaint, EveryToolLaneAndRowModePaintsAtEverySizeWithoutChangingState)
{
    processor->setEnabledTrackCount (3);
    processor->setLyricText (processor->getCurrentPatternIndex(), 0, "la li lo lu", false);
    setSong ([] (SequencerSong& s) { fillBusySong (s); s.scRoot = 4; s.scType = 2; });
    playhead = 3.3;

    using Tool = TarvikPianoRoll::Tool;
    const Tool tools[] = { Tool::Select, Tool::Draw, Tool::Erase, Tool::Split, Tool::Zoom, Tool::Pan, Tool::PitchCurve };
    // Includes an empty roll and one of 40 x 30, narrower than the 48 px left of the grid, where a
    // computed grid width would go negative.
    const juce::Point<int> sizes[] = { { 0, 0 }, { 40, 30 }, { 648, 336 }, { 1600, 800 } };
    const int dragModes[] = { 0, 3, 4, 7, 12, 13, 14 };

    // Counts every combination, 4 * 7 * 5 * 3 = 420 paints. The remainders below use it to vary
    // the other state without nesting more loops.
    int step = 0;

    for (const auto size : sizes)
    {
        roll->setBounds (0, 0, size.x, size.y);

        for (const auto t : tools)
        {
            roll->setTool (t);

            for (int mode = 0; mode < 5; ++mode)
            {
                roll->setExprMode (mode);

                for (int rowMode = 0; rowMode < 3; ++rowMode, ++step)
                {
                    // Chromatic (fold off, scale type kept but fold decides), fold, and scale rows.
                    roll->setFoldMode (rowMode == 1);
                    // The scale type is changed directly in the roll's working copy, so the row
                    // maps have to be rebuilt by hand before painting.
                    roll->workingSong.scType = rowMode == 0 ? 0 : 2;
                    roll->rebuildRowMaps();
                    roll->setExprLaneExpanded (step % 2 == 0);
                    // The remainder runs in step with rowMode: chromatic rows go with track 0,
                    // fold rows with track 1 and scale rows with track 2.
                    roll->setActiveTrack (step % 3);

                    access->dragMode = dragModes[step % 7];
                    access->stretchActive = true;
                    access->stretchFactor = 1.2345;
                    // The start lies below and to the right of the end, so painting must handle a
                    // marquee dragged backwards.
                    access->marqueeStart = { 300.0f, 200.0f };
                    access->marqueeEnd = { 100.0f, 50.0f };
                    access->laneHover = step % 4 == 1;
                    // Runs from -1, no point, to 11, the last of the 12 points in a filled lane.
                    access->laneHoverPoint = step % 13 - 1;
                    access->laneHoverSegment = step % 5 - 1;
                    // 300 here and 100 for the segment lie far beyond the 12 points, so painting
                    // must check a stale drag index before using it.
                    access->laneDragPoint = step % 3 == 0 ? 300 : 1;
                    access->laneDragSegment = step % 2 == 0 ? 1 : 100;
                    access->hoverNote = step % 7;
                    access->hoverPitch = step % 2 == 0 ? 60 : -1;
                    access->hoverBeat = 5.5;
                    access->splitHoverBeat = 2.7;
                    access->fileDragOver = step % 5 == 0;
                    roll->selected[step % 64] = true;

                    // The snapshots are taken after all the setters, so a difference afterwards
                    // can only come from painting.
                    const auto songBefore = std::make_unique<SequencerSong> (roll->workingSong);
                    const int revision = access->lastRevision;
                    const double start = access->viewStartBeat;
                    const double shown = access->visibleBeats;

                    // An image needs at least one pixel each way, so the 0 x 0 roll is painted
                    // into a 1 x 1 image.
                    juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true,
                                       juce::SoftwareImageType());
                    juce::Graphics g (image);
                    roll->paintEntireComponent (g, false);

                    // Comparing whole objects byte by byte covers every field of the song,
                    // including any added later.
                    ASSERT_EQ (std::memcmp (songBefore.get(), &roll->workingSong, sizeof (SequencerSong)), 0) << step;
                    // Painting must not adopt a new song or move the view either.
                    ASSERT_EQ (access->lastRevision, revision);
                    ASSERT_EQ (access->viewStartBeat, start);
                    ASSERT_EQ (access->visibleBeats, shown);
                }
            }
        }
    }
}
