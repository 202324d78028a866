/*
 * Feeds lyric lines to the piano roll and checks the notes, texts, undo steps and view that come
 * out. A test first writes a song into track 0 of the current pattern, then enters a line, which
 * the processor stores and the roll spreads over existing notes or turns into new ones. Expected
 * texts come from the processor's syllable plan, so the checks don't depend on where a language
 * splits a word. The plan must therefore be read after the line is entered. The fixture remembers
 * the last line entered, because the roll needs it to make undo restore the old one.
 */
#include "pianoroll/RollFixture.h"

#include "pianoroll/LyricProsody.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Start and length are in beats, like the loop and region bounds. The pitch is narrowed to
    // eight bits without a check, so callers must pass a valid one. The default empty text stands
    // for a note that has no syllable yet.
    Note makeNote (double start, double len, int midi, const char* text = "", bool muted = false)
    {
        Note note;
        note.start = start;
        note.len = len;
        note.midi = (std::uint8_t) midi;
        copySyllableText (note.txt, juce::String::fromUTF8 (text));
        note.mut = muted ? 1 : 0;
        return note;
    }

    // Uses the same conversion as planTexts(), so a note's text and a planned syllable can be
    // compared directly.
    juce::String textOf (const Note& note)
    {
        return syllableTextToString (note.txt);
    }

    /** The notes of the test region 4..8: three singable ones, and a muted and two
        held ones that only a rebuild touches; two more outside the region. */
    const std::vector<Note>& regionNotes()
    {
        // Built once and shared, in order of start; tests compare track notes with it by index, so
        // a change of order or number here changes their expected lists. The singable notes in the
        // region are those at 4.0, 6.0 and 7.0. The note at 8.0 is outside, since the region's end
        // does not belong to it.
        static const std::vector<Note> notes {
            makeNote (1.0, 1.0, 60, "out"),
            makeNote (4.0, 0.5, 62),
            makeNote (5.0, 0.5, 64, "mm", true),
            makeNote (5.5, 0.5, 64, "-"),
            makeNote (6.0, 0.5, 65, "old"),
            makeNote (6.5, 0.5, 65, "_"),
            makeNote (7.0, 0.5, 67),
            makeNote (8.0, 1.0, 60, "after"),
        };
        return notes;
    }
}

class RollDistribute : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        // Needs the processor from the base set-up. Without this, the first enterLine() would hand
        // the roll an empty previous line instead of the one really stored, and the undo checks
        // would compare with the wrong text.
        lastLine = processor->getLyricText (0);
    }

    // The tick lets the roll take up the new song before a line is entered. A test that needs the
    // roll to lag behind the processor calls writeSong() instead.
    void setSong (const std::vector<Note>& notes, bool regionOn = true, double regionStart = 4.0,
                  double regionEnd = 8.0, double loop = 16.0, int scaleRoot = 0, int scaleType = 0)
    {
        writeSong (notes, regionOn, regionStart, regionEnd, loop, scaleRoot, scaleType);
        tick();
    }

    /** Stores a song in the current pattern without the roll's refresh tick. */
    void writeSong (const std::vector<Note>& notes, bool regionOn = true, double regionStart = 4.0,
                    double regionEnd = 8.0, double loop = 16.0, int scaleRoot = 0, int scaleType = 0)
    {
        // Changes the song in place: tracks other than the first stay as they are, and so do note
        // slots past the new count. The size is not checked against the track's capacity, so
        // callers must stay within maxNotesPerTrack.
        editCurrentSong ([&] (SequencerSong& s)
        {
            s.loopLengthBeats = loop;
            s.regEn = regionOn ? 1 : 0;
            s.regStart = regionStart;
            s.regEnd = regionEnd;
            s.scRoot = scaleRoot;
            s.scType = scaleType;
            auto& track = s.tracks[0];
            track.count = (int) notes.size();

            for (std::size_t i = 0; i < notes.size(); ++i)
                track.notes[i] = notes[i];
        });
    }

    /** What the editor's lyric line does on Enter or "Fill": store the line, then
        distribute it with the line of its previous rebuild. */
    void enterLine (const juce::String& text, bool force = false, bool flat = false)
    {
        processor->setLyricText (processor->getCurrentPatternIndex(), roll->activeTrack, text, true);
        // By now the processor already holds the new line, so this copy is the roll's source for
        // the old one. It is passed by pointer and lives until enterLine() returns. lastLine may
        // change only after the call, or undo would bring back the new text.
        const auto previous = lastLine;
        roll->distributeLyricText (force, &previous, flat);
        lastLine = text;
        tick();
    }

    // Returns copies, so a list taken after one line stays as it was when a later line rebuilds
    // the plan. The plan is that of the roll's active track, while track() reads track 0; the
    // tests rely on both being the same.
    std::vector<juce::String> planTexts() const
    {
        std::vector<juce::String> texts;
        const auto& plan = processor->getSyllablePlan (roll->activeTrack);

        for (int i = 0; i < plan.lyricCount; ++i)
            texts.push_back (syllableTextToString (plan.lyric[i].text));

        return texts;
    }

    // Looks up the current pattern on each call, so after a pattern switch the same call reads
    // another pattern's notes.
    const TrackNotes& track() const { return processor->getCurrentPatternSong().tracks[0]; }

    // Counts the roll's own undo steps, which are kept per pattern. The processor's undo stack is
    // separate and is checked through getUndoStack().
    std::size_t rollUndoSize() const { return access->undoSnapshots[(size_t) processor->getCurrentPatternIndex()].size(); }

    // One value for all patterns, and undo does not set it back. Tests that check the restored
    // line therefore copy it before they enter a new one.
    juce::String lastLine;
};

//==============================================================================
TEST_F (RollDistribute, TheLineGoesIntoTheSingableNotesOfTheRegionAndUndoBringsBackTheOldLine)
{
    setSong (regionNotes());
    // A copy, not a reference, so it still shows the old notes after the line has changed the
    // pattern.
    const auto songBefore = processor->getCurrentPatternSong();
    const auto lineBefore = lastLine;
    const auto globalBefore = processor->getUndoStack().size();

    enterLine ("one two three four five");
    const auto texts = planTexts();
    ASSERT_EQ (texts.size(), 5u);

    // Five syllables meet three singable notes: syllables 0, 1 and 2 land on the notes at 4.0, 6.0
    // and 7.0, and the last two are left out. The muted note and the held ones keep their texts
    // and use up no syllable.
    const std::vector<juce::String> expected { "out", texts[0], "mm", "-", texts[1], "_", texts[2], "after" };
    ASSERT_EQ (track().count, (int) expected.size());

    for (int i = 0; i < track().count; ++i)
    {
        EXPECT_EQ (textOf (track().notes[i]), expected[(size_t) i]) << i;
        EXPECT_EQ (track().notes[i].start, regionNotes()[(size_t) i].start) << i;
    }

    // Storing the line and changing the notes must count as one step in both undo stacks;
    // otherwise a single undo would leave the line and the note texts out of step.
    EXPECT_EQ (rollUndoSize(), 1u);
    EXPECT_EQ (processor->getUndoStack().size(), globalBefore + 1);

    ASSERT_TRUE (roll->undo());
    tick();
    ASSERT_EQ (track().count, songBefore.tracks[0].count);

    for (int i = 0; i < track().count; ++i)
        EXPECT_EQ (textOf (track().notes[i]), textOf (songBefore.tracks[0].notes[i])) << i;

    EXPECT_EQ (processor->getLyricText (0), lineBefore);
}

TEST_F (RollDistribute, SyllablesWrapAroundWhenThereAreMoreNotesThanSyllables)
{
    std::vector<Note> notes;

    for (int i = 0; i < 5; ++i)
        notes.push_back (makeNote (i * 1.0, 0.5, 60));

    // With the region off, all five notes take part. Two syllables then repeat over them as 0, 1,
    // 0, 1, 0.
    setSong (notes, false);
    enterLine ("hello");
    const auto texts = planTexts();
    ASSERT_EQ (texts.size(), 2u);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (textOf (track().notes[i]), texts[(size_t) (i % 2)]) << i;
}

TEST_F (RollDistribute, TheRegionDecidesWhichNotesTakeTheLine)
{
    struct Case
    {
        const char* name;
        bool regionOn;
        double regionStart, regionEnd;
        std::vector<int> targets;
    };

    // Notes at these starts; a target gets the line's one syllable.
    const double starts[] = { 0.0, 0.99995, 1.5, 3.0, 3.99995, 5.0, 7.9 };
    // Starts are compared with a tolerance of 0.0001 beat at both ends. For the region 1..4,
    // 0.99995 counts as 1.0 and is in, while 3.99995 counts as 4.0 and is out, which leaves notes
    // 1, 2 and 3. The region 3.0..3.05 is not longer than a tenth of a beat, so it is ignored. In
    // the last case the start is held at 7.5 in the 8-beat loop.
    const Case cases[] = {
        { "region off: the whole loop", false, 1.0, 4.0, { 0, 1, 2, 3, 4, 5, 6 } },
        { "region on, starts within a tenth of a millibeat count", true, 1.0, 4.0, { 1, 2, 3 } },
        { "region past the loop ends with the loop", true, 5.0, 20.0, { 5, 6 } },
        { "region too short: the whole loop", true, 3.0, 3.05, { 0, 1, 2, 3, 4, 5, 6 } },
        { "region start held half a beat before the loop end", true, 7.8, 7.95, { 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Note> notes;

        for (const double s : starts)
            notes.push_back (makeNote (s, 0.05, 60));

        // Writes fresh notes without text for each case, so a syllable from the case before cannot
        // pass for a hit.
        setSong (notes, c.regionOn, c.regionStart, c.regionEnd, 8.0);
        enterLine ("la");
        const auto texts = planTexts();
        ASSERT_EQ (texts.size(), 1u);

        for (int i = 0; i < (int) std::size (starts); ++i)
        {
            const bool target = std::find (c.targets.begin(), c.targets.end(), i) != c.targets.end();
            EXPECT_EQ (textOf (track().notes[i]), target ? texts[0] : juce::String()) << i;
        }
    }
}

TEST_F (RollDistribute, ForceReplacesEveryNoteOfTheRegionAndUndoRestoresThem)
{
    setSong (regionNotes());
    const auto songBefore = processor->getCurrentPatternSong();
    const auto lineBefore = lastLine;

    enterLine ("one two three four five", true);
    const auto texts = planTexts();
    ASSERT_EQ (texts.size(), 5u);

    // These point into the live track, so they must be used before undo changes it.
    std::vector<const Note*> inside;
    int outside = 0;

    for (int i = 0; i < track().count; ++i)
    {
        const auto& note = track().notes[i];

        // The same tolerance as in the distribution: a note at 3.99995 belongs to the region, one
        // at 7.99995 does not.
        if (note.start >= 4.0 - 1.0e-4 && note.start < 8.0 - 1.0e-4)
            inside.push_back (&note);
        else
            ++outside;
    }

    // The muted and held notes went with the others; the outer two stay.
    EXPECT_EQ (outside, 2);
    EXPECT_EQ (textOf (track().notes[0]), "out");
    EXPECT_EQ (textOf (track().notes[track().count - 1]), "after");
    // Six notes stood in the region and five syllables replace them, so the count follows the line
    // and not the old notes.
    ASSERT_EQ (inside.size(), 5u);

    for (std::size_t k = 0; k < inside.size(); ++k)
    {
        EXPECT_EQ (textOf (*inside[k]), texts[k]) << k;
        EXPECT_EQ (inside[k]->mut, 0);
        EXPECT_LE (inside[k]->start + inside[k]->len, 8.0 + 1.0e-9);
    }

    EXPECT_EQ (inside.back()->brt, 1);
    EXPECT_EQ (rollUndoSize(), 1u);

    ASSERT_TRUE (roll->undo());
    tick();
    const auto& restored = processor->getCurrentPatternSong().tracks[0];
    ASSERT_EQ (restored.count, songBefore.tracks[0].count);

    // Start, mute flag and text are compared because the rebuild removed the old notes altogether;
    // a restored text alone would not show that the muted note came back muted.
    for (int i = 0; i < restored.count; ++i)
    {
        EXPECT_EQ (restored.notes[i].start, songBefore.tracks[0].notes[i].start) << i;
        EXPECT_EQ (restored.notes[i].mut, songBefore.tracks[0].notes[i].mut) << i;
        EXPECT_EQ (textOf (restored.notes[i]), textOf (songBefore.tracks[0].notes[i])) << i;
    }

    EXPECT_EQ (processor->getLyricText (0), lineBefore);
}

TEST_F (RollDistribute, ARegionWithoutSingableNotesGetsNewNotesUnforced)
{
    // The region holds one muted and one held note, so there is nothing to put the line on, and it
    // is rebuilt even without force. Three new notes replace those two, which with the outer note
    // makes four.
    setSong ({ makeNote (1.0, 1.0, 60, "out"), makeNote (5.0, 0.5, 62, "mm", true), makeNote (6.0, 0.5, 62, "-") });
    enterLine ("la la la");

    ASSERT_EQ (planTexts().size(), 3u);
    ASSERT_EQ (track().count, 4);
    EXPECT_EQ (textOf (track().notes[0]), "out");

    for (int i = 1; i < 4; ++i)
    {
        EXPECT_GE (track().notes[i].start, 4.0);
        EXPECT_EQ (track().notes[i].mut, 0);
    }
}

//==============================================================================
TEST_F (RollDistribute, GeneratedLinesHaveASpeechLikeContour)
{
    struct Case
    {
        const char* line;
        int scaleRoot, scaleType;
        bool question;
    };

    // The Swedish literal is split before "d" because a hex escape takes in all hex digits that
    // follow it, and d is one.
    const Case cases[] = {
        { "Hello world.", 0, 0, false },
        { "Why are you here?", 2, 2, true },
        { "The quick brown fox jumps over the lazy dog and sleeps all day", 0, 1, false },
        { "Jag har en r\xC3\xB6" "d bil, och den \xC3\xA4r fin!", 7, 1, false },
        { "Is it *true* that you LOVE the TV?", 9, 4, true },
        { "Call 555 now", 5, 5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        setSong ({}, true, 0.0, 16.0, 16.0, c.scaleRoot, c.scaleType);
        // Puts the view far below the roots used here, which run from 53 to 62, so the check at
        // the end passes only if the roll moves it.
        access->lowestMidiNote = 24;
        enterLine (juce::String::fromUTF8 (c.line), true);

        const auto texts = planTexts();
        ASSERT_GE (texts.size(), 2u);
        const auto& notes = track();
        ASSERT_EQ (notes.count, (int) texts.size());

        // Without a scale the line is centred on 57. With one, roots 0 to 4 count up from 60 and
        // the others from 48, which keeps the root between 52 and 64: root 2 gives 62, root 7
        // gives 55 and root 9 gives 57.
        const int root = c.scaleType == 0 ? 57 : (c.scaleRoot % 12 < 5 ? 60 : 48) + c.scaleRoot % 12;
        int lo = 127, hi = 0;

        for (int k = 0; k < notes.count; ++k)
        {
            const auto& note = notes.notes[k];
            EXPECT_EQ (textOf (note), texts[(size_t) k]) << k;
            EXPECT_TRUE (isInScale (note.midi, c.scaleRoot, c.scaleType)) << k;
            EXPECT_GE (note.midi, root - 3) << k;
            EXPECT_LE (note.midi, root + 7) << k;
            EXPECT_GE (note.vel, 48);
            EXPECT_GE (note.start, 0.0);
            EXPECT_LE (note.start + note.len, 16.0 + 1.0e-9);

            // Notes must follow one another without overlap; the small margin allows for rounding
            // in start plus length.
            if (k > 0)
                EXPECT_GE (note.start, notes.notes[k - 1].start + notes.notes[k - 1].len - 1.0e-9) << k;

            // A note with lnk set needs its successor less than 0.3 beat after its own end. The
            // last note is expected to have lnk at 0, so it has no successor to look at.
            if (note.lnk)
                EXPECT_LT (notes.notes[k + 1].start - (note.start + note.len), 0.3) << k;

            lo = juce::jmin (lo, (int) note.midi);
            hi = juce::jmax (hi, (int) note.midi);
        }

        const auto& first = notes.notes[0];
        const auto& last = notes.notes[notes.count - 1];
        EXPECT_EQ (last.brt, 1);
        EXPECT_EQ (last.lnk, 0);

        if (c.question)
        {
            // A question rises to its highest note at the end.
            EXPECT_EQ ((int) last.midi, hi);
            EXPECT_GT (last.midi, first.midi);
        }
        else
        {
            // A statement does not end above where it began.
            EXPECT_LE (last.midi, juce::jmax (first.midi, notes.notes[1].midi));
        }

        // The view moved to show the new line.
        EXPECT_GE (lo, access->lowestMidiNote);
        // The lowest row counts as one of the visible rows, hence the minus one: 13 rows from 51
        // show 51 to 63.
        EXPECT_LE (hi, access->lowestMidiNote + access->visibleNotesCount - 1);
    }
}

TEST_F (RollDistribute, ALongStatementEndsBelowItsStart)
{
    // Root 0 with a scale on puts the root at 60, the limit used in the checks below.
    setSong ({}, true, 0.0, 16.0, 16.0, 0, 1);
    enterLine ("la la la la la la la la la la", true);

    const auto& notes = track();
    ASSERT_EQ (notes.count, 10);
    EXPECT_LT (notes.notes[9].midi, notes.notes[0].midi);
    EXPECT_LT (notes.notes[9].midi, 60);

    // Syllables before the last third keep at least the root.
    for (int k = 1; k < 6; ++k)
        EXPECT_GE (notes.notes[k].midi, 60) << k;
}

TEST_F (RollDistribute, AFlatLineSitsOnTheRootWithOneVelocityAndEvenSlots)
{
    struct Case { int scaleRoot, scaleType, pitch; };
    // The pitches follow the same root rule as the contoured lines: no scale gives 57, root 4
    // gives 60 + 4, root 5 gives 48 + 5 and root 11 gives 48 + 11.
    const Case cases[] = { { 0, 0, 57 }, { 4, 1, 64 }, { 5, 2, 53 }, { 11, 3, 59 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        setSong ({}, true, 0.0, 8.0, 16.0, c.scaleRoot, c.scaleType);
        roll->setSnapEnabled (false);
        // The punctuation would call for pauses in a spoken contour. Flat mode has to ignore it,
        // so four syllables in 8 beats start at 0, 2, 4 and 6.
        enterLine ("la, la. la! la", true, true);

        const auto& notes = track();
        ASSERT_EQ (notes.count, 4);

        for (int k = 0; k < notes.count; ++k)
        {
            EXPECT_EQ (notes.notes[k].midi, c.pitch) << k;
            EXPECT_EQ (notes.notes[k].vel, 108) << k;
            // No pauses: like syllables share the region evenly.
            EXPECT_NEAR (notes.notes[k].start, 2.0 * k, 1.0e-9) << k;
        }
    }
}

TEST_F (RollDistribute, SnappedBoundariesFollowTheGridUpToHalfABeat)
{
    struct Case { int snapCode; double grid; };
    const Case cases[] = { { 6, 0.25 }, { 3, 0.5 }, { 11, 1.0 / 32.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.snapCode);
        // The region starts off the beat on purpose: the grid is counted from the region's start,
        // not from beat 0. With a step of 0.25 the allowed starts are 1.3, 1.55, 1.8 and so on.
        setSong ({}, true, 1.3, 9.3, 16.0);
        roll->setSnapEnabled (true);
        roll->setSnapMode (c.snapCode);
        enterLine ("Say something, anything at all.", true);

        const auto& notes = track();
        ASSERT_GE (notes.count, 4);

        for (int k = 0; k < notes.count; ++k)
        {
            // The distance from the region's start in grid steps, which must be a whole number
            // apart from rounding.
            const double q = (notes.notes[k].start - 1.3) / c.grid;
            EXPECT_NEAR (q, std::round (q), 1.0e-6) << k;
        }
    }
}

TEST_F (RollDistribute, AFullTrackTakesOnlyWhatFits)
{
    std::vector<Note> notes;

    // These notes run from 8.0 to 15.8125, outside the region 0..8, so a forced line may not clear
    // them to make room. They leave fewer free slots than the line has syllables.
    for (int i = 0; i < 250; ++i)
        notes.push_back (makeNote (8.0 + i * 0.03125, 0.03125, 60));

    setSong (notes, true, 0.0, 8.0, 16.0);
    enterLine ("one two three four five six seven eight nine ten", true);

    ASSERT_GE (planTexts().size(), 10u);
    // The track is filled to its limit and no further. The notes that do fit carry the first
    // syllables in order, and the end of the line is dropped.
    ASSERT_EQ (track().count, maxNotesPerTrack);
    const auto texts = planTexts();

    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (textOf (track().notes[k]), texts[(size_t) k]) << k;

    // A region too short for all: the rest of the syllables get no notes.
    setSong ({}, true, 0.0, 0.5, 16.0);
    roll->setSnapEnabled (false);
    enterLine (juce::String::repeatedString ("la ", 40).trim(), true);
    EXPECT_GT (track().count, 0);
    EXPECT_LT (track().count, 40);

    // A note may start only while at least 1/32 beat is left in the region, here up to 0.46875.
    for (int k = 0; k < track().count; ++k)
        EXPECT_LT (track().notes[k].start, 0.5 - 1.0 / 32.0 + 1.0e-9);
}

TEST_F (RollDistribute, AnOpenInlineEditIsStoredFirstAndUndoesToTheOldLine)
{
    setSong (regionNotes());
    const auto lineBefore = lastLine;
    // Note 0 lies outside the region, so the line cannot overwrite the text typed into it and both
    // changes can be told apart.
    roll->beginInlineLyricEdit (0);
    ASSERT_NE (access->inlineEditor, nullptr);
    access->inlineEditor->setText ("mine");

    // The new line is stored before the roll closes the open edit. The undo step for that edit
    // must therefore also take the previous line from enterLine(), since the processor's own line
    // is already the new one.
    enterLine ("one two three four five");

    EXPECT_EQ (access->inlineEditor, nullptr);
    EXPECT_EQ (textOf (track().notes[0]), "mine");
    EXPECT_EQ (rollUndoSize(), 2u);

    // Each step back keeps the line that stood before the new one.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (textOf (processor->getCurrentPatternSong().tracks[0].notes[0]), "mine");
    EXPECT_EQ (processor->getLyricText (0), lineBefore);
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (textOf (processor->getCurrentPatternSong().tracks[0].notes[0]), "out");
    EXPECT_EQ (processor->getLyricText (0), lineBefore);
}

//==============================================================================
TEST_F (RollDistribute, NewNotesFillTheRegionAsLimitedByTheLoop)
{
    struct Case
    {
        const char* name;
        double loop;
        bool regionOn;
        double regionStart, regionEnd;
        double rs, re;
    };

    // The loop counts as at least two beats. A region is used if its end lies more than 0.1 beyond
    // its start; its start is then held between 0 and half a beat before the loop end, and its end
    // between start + 0.5 and the loop end. So 9..12 in 8 beats becomes 7.5..8. The limit case is
    // written 3.0 + 0.1 to equal start + 0.1 exactly; in doubles, end minus start comes out
    // slightly above 0.1.
    const Case cases[] = {
        { "region off: the whole loop", 8.0, false, 2.0, 6.0, 0.0, 8.0 },
        { "plain region", 8.0, true, 2.0, 6.0, 2.0, 6.0 },
        { "start before the loop", 8.0, true, -3.0, 2.0, 0.0, 2.0 },
        { "end past the loop stops at the loop", 8.0, true, 5.0, 20.0, 5.0, 8.0 },
        { "start past the loop: half a beat before its end", 8.0, true, 9.0, 12.0, 7.5, 8.0 },
        { "start in the last half beat", 8.0, true, 7.8, 7.95, 7.5, 8.0 },
        { "short region grows to half a beat", 8.0, true, 3.0, 3.2, 3.0, 3.5 },
        { "a tenth of a beat: the whole loop", 8.0, true, 3.0, 3.0 + 0.1, 0.0, 8.0 },
        { "just over a tenth of a beat", 8.0, true, 3.0, 3.0 + 0.1 + 1.0e-9, 3.0, 3.5 },
        { "backwards region: the whole loop", 8.0, true, 6.0, 2.0, 0.0, 8.0 },
        { "a loop shorter than two beats counts as two", 1.0, false, 0.0, 0.0, 0.0, 2.0 },
        { "region limits use the two-beat span", 1.0, true, 1.8, 5.0, 1.5, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setSong ({}, c.regionOn, c.regionStart, c.regionEnd, c.loop);
        roll->setSnapEnabled (false);
        // A flat line of like syllables shares the region evenly.
        enterLine ("la la la la", true, true);

        const auto& notes = track();
        ASSERT_EQ (notes.count, 4);
        // Even shares make the bounds visible in the starts: 2..6 gives slots of 1 beat, and
        // 3.0..3.5 gives slots of 0.125.
        const double slot = (c.re - c.rs) / 4.0;

        for (int k = 0; k < notes.count; ++k)
        {
            EXPECT_NEAR (notes.notes[k].start, c.rs + k * slot, 1.0e-9) << k;
            EXPECT_LE (notes.notes[k].start + notes.notes[k].len, c.re + 1.0e-9) << k;
        }
    }
}

TEST_F (RollDistribute, TheViewFollowsTheNewLineUnlessFolded)
{
    // A flat line with the scale off sits on 57 alone.
    constexpr int pitch = 57;

    struct Case
    {
        const char* name;
        bool folded;
        int lowestBefore;
        bool recentred;
    };

    // A pitch on the bottom or top row counts as out of view. With 13 rows, 57 is on the bottom
    // row when the lowest is 57 and on the top row when it is 45; both recentre, while 56 and 46
    // stay. A folded roll keeps its position in either case.
    const Case cases[] = {
        { "far below the view", false, 24, true },
        { "on the bottom row", false, pitch, true },
        { "one row above the bottom", false, pitch - 1, false },
        { "one row below the top", false, pitch - 11, false },
        { "on the top row", false, pitch - 12, true },
        { "folded: the view stays", true, 24, false },
        { "folded, on the bottom row", true, pitch, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        roll->setFoldMode (c.folded);
        setSong ({}, true, 0.0, 4.0, 16.0);
        ASSERT_EQ (access->visibleNotesCount, 13);
        // Set after the song and its tick, so this is the position the line finds and the one
        // compared below.
        access->lowestMidiNote = c.lowestBefore;

        enterLine ("la la", true, true);
        ASSERT_EQ (track().count, 2);
        ASSERT_EQ (track().notes[0].midi, pitch);

        // Half of 13 rows is 6 in whole numbers, so pitch 57 gives a lowest row of 51, well inside
        // the limits 24 and 95.
        const int centred = juce::jlimit (24, 108 - access->visibleNotesCount, pitch - access->visibleNotesCount / 2);
        EXPECT_EQ (access->lowestMidiNote, c.recentred ? centred : c.lowestBefore);
    }

    roll->setFoldMode (false);
}

TEST_F (RollDistribute, AfterAHostPatternSwitchTheLineLandsInThePatternNowCurrent)
{
    constexpr int other = 2;

    struct Case
    {
        const char* name;
        bool force;
        bool inlineEditOpen;
    };

    const Case cases[] = {
        { "onto the notes", false, false },
        { "rebuilt", true, false },
        { "with a note text still open", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->setCurrentPattern (0, false);
        setSong (regionNotes());
        // Both patterns start each case without undo steps, so the counts below belong to this
        // case alone.
        access->undoSnapshots[0].clear();
        access->undoSnapshots[(size_t) other].clear();
        const auto shownBefore = processor->getCurrentPatternSong();

        if (c.inlineEditOpen)
        {
            // Note 1 is a singable note of the first pattern. Its unfinished text must reach
            // neither pattern, because the pattern it was typed for is no longer current when the
            // line arrives.
            roll->beginInlineLyricEdit (1);
            ASSERT_NE (access->inlineEditor, nullptr);
            access->inlineEditor->setText ("lost");
        }

        // The host switches between the roll's last tick and the line's Enter.
        processor->setCurrentPattern (other, false);
        // Written without a tick, since a tick would let the roll notice the switch before the
        // line comes in.
        writeSong ({ makeNote (4.5, 0.5, 60, "x"), makeNote (12.0, 1.0, 62, "late") });
        enterLine ("one two three four five", c.force);

        EXPECT_EQ (processor->getCurrentPatternIndex(), other);
        const auto texts = planTexts();
        ASSERT_EQ (texts.size(), 5u);
        const auto& now = track();

        if (c.force)
        {
            // Five new notes take the place of "x" in the region, and "late" at beat 12 stays,
            // which makes six. Unforced, "x" is the one singable note there, so it takes the first
            // syllable and the other four are left out.
            ASSERT_EQ (now.count, 6);

            for (int k = 0; k < 5; ++k)
            {
                EXPECT_EQ (textOf (now.notes[k]), texts[(size_t) k]) << k;
                EXPECT_GE (now.notes[k].start, 4.0 - 1.0e-9) << k;
                EXPECT_LT (now.notes[k].start, 8.0) << k;
            }

            EXPECT_EQ (textOf (now.notes[5]), "late");
        }
        else
        {
            ASSERT_EQ (now.count, 2);
            EXPECT_EQ (textOf (now.notes[0]), texts[0]);
            EXPECT_EQ (textOf (now.notes[1]), "late");
        }

        EXPECT_EQ (access->inlineEditor, nullptr);
        // One step, filed under the pattern that was changed. An open edit adds none, because its
        // text is dropped rather than stored.
        EXPECT_EQ (rollUndoSize(), 1u);
        EXPECT_TRUE (access->undoSnapshots[0].empty());

        // The pattern shown before keeps its notes and texts.
        processor->setCurrentPattern (0, false);
        const auto& before = track();
        ASSERT_EQ (before.count, shownBefore.tracks[0].count);

        for (int i = 0; i < before.count; ++i)
        {
            EXPECT_EQ (before.notes[i].start, shownBefore.tracks[0].notes[i].start) << i;
            EXPECT_EQ (textOf (before.notes[i]), textOf (shownBefore.tracks[0].notes[i])) << i;
        }

        // Undo in the other pattern gives it its own notes back.
        processor->setCurrentPattern (other, false);
        // Lets the roll take up the switch first, so that undo works on this pattern's steps.
        tick();
        ASSERT_TRUE (roll->undo());
        ASSERT_EQ (track().count, 2);
        EXPECT_EQ (textOf (track().notes[0]), "x");
        processor->setCurrentPattern (0, false);
        tick();
    }
}

TEST_F (RollDistribute, ADigitIsOneWordOfItsSungSyllables)
{
    struct Case
    {
        const char* line;
        LanguageMode language;
        std::vector<int> words, positions, sizes;
        bool lastStressed;
    };

    // Each digit is sung as a two-syllable word ("seven", "åtta"), then one more word.
    const Case cases[] = {
        { "7 go", Language::english, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 1 }, false },
        { "8 hej", Language::swedish, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 1 }, false },
        { "7 GO", Language::english, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 1 }, true },
        { "8 HEJ", Language::swedish, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 1 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::fromUTF8 (c.line));
        // The language is set before the line is entered, because the plan's syllables for the
        // digit depend on it.
        processor->setTrackLanguage (0, c.language);
        setSong ({}, true, 0.0, 8.0, 16.0);
        enterLine (juce::String::fromUTF8 (c.line), true);

        const auto& plan = processor->getSyllablePlan (0);
        ASSERT_EQ (plan.language, c.language);
        ASSERT_EQ ((int) plan.lyricCount, (int) c.words.size());

        // Checks the mapping directly before its effect on the notes. In "7 go" the digit is one
        // written word but two sung syllables, so the word indices are 0, 0, 1, the positions 0,
        // 1, 0 and the word sizes 2, 2, 1.
        const auto prosody = mapSyllablesToWords (splitProsodyWords (processor->getLyricText (0),
                                                                     c.language == Language::swedish),
                                                  plan.lyric, plan.lyricCount);
        ASSERT_EQ (prosody.size(), c.words.size());

        for (std::size_t j = 0; j < prosody.size(); ++j)
        {
            EXPECT_EQ (prosody[j].wordIndex, c.words[j]) << j;
            EXPECT_EQ (prosody[j].positionInWord, c.positions[j]) << j;
            EXPECT_EQ (prosody[j].syllablesInWord, c.sizes[j]) << j;
        }

        // Through the roll: the word after the digit is a word of its own, so a
        // capitalised one is stressed and peaks; glued to the digit it would not.
        const auto texts = planTexts();
        ASSERT_EQ (track().count, (int) texts.size());

        for (int k = 0; k < track().count; ++k)
            EXPECT_EQ (textOf (track().notes[k]), texts[(size_t) k]) << k;

        const auto& last = track().notes[track().count - 1];
        // Stress adds 10 to the velocity and 2 semitones to the pitch of the last note, which
        // otherwise sits on the root 57 used without a scale.
        EXPECT_EQ ((int) last.vel, c.lastStressed ? 118 : 108);
        EXPECT_EQ ((int) last.midi, c.lastStressed ? 57 + 2 : 57);
    }

    processor->setTrackLanguage (0, Language::automatic);
}
