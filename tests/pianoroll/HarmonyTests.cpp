/*
 * Tests the commands that copy the active track's notes to another track at an interval:
 * harmonizeToTrack() moves them by scale steps, stackToTrack() by semitones, and
 * buildOctaveStack() fills the two other tracks an octave up and down. Notes, texts and languages
 * are set on the processor, the roll runs the command, and the results are read back from the
 * processor's song. The roll and the processor must agree on the active track, which useTrack()
 * sees to. The tests also follow what travels with the notes, the effect of a selection, refusals,
 * the enabled track count and undo as one step.
 */
#include "pianoroll/RollFixture.h"

#include <cstring>

namespace
{
    // Compares the whole song as raw bytes, so a refused copy that changed a setting, or a note
    // past a track's count, would show too.
    bool sameBytes (const SequencerSong& a, const SequencerSong& b)
    {
        return std::memcmp (&a, &b, sizeof (SequencerSong)) == 0;
    }
}

// Starts with one enabled track and empty notes and texts on each track, so a test can see the
// track count rise and knows that what it finds in a destination came from the copy.
class Harmony : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        processor->setEnabledTrackCount (1);

        for (int t = 0; t < numTracks; ++t)
        {
            setTrackNotes (t, {});
            setText (t, {});
        }

        roll->clearUndoHistory();
    }

    void setText (int track, const juce::String& text)
    {
        processor->setLyricText (processor->getCurrentPatternIndex(), track, text, true);
        tick();
    }

    void setScale (int root, int type)
    {
        editCurrentSong ([=] (SequencerSong& s) { s.scRoot = root; s.scType = type; });
        tick();
    }

    // Enables three tracks before choosing one, since SetUp() leaves just track 1 enabled. The
    // processor and the roll have separate setters for the active track, so both are told.
    void useTrack (int track)
    {
        processor->setEnabledTrackCount (3);
        processor->setActiveTrack (track);
        roll->setActiveTrack (track);
    }

    // Reads the processor's song and not the roll's working copy, so a command that changed its
    // notes without committing them would fail the tests.
    const TrackNotes& stored (int track) const
    {
        return processor->getCurrentPatternSong().tracks[track];
    }
};

//==============================================================================
TEST_F (Harmony, HarmonizeWalksTheScaleAndSoftensTheVelocity)
{
    // A step is one scale degree, and without a scale the steps map to fixed semitone intervals.
    // Velocity drops by 6 but not below 40: 100 gives 94, 47 gives 41, while 46 and 45 both give
    // 40. In the last row 106 plus an octave is 118, held at 108.
    const struct { int type; int midi; int vel; int steps; int wantMidi; int wantVel; } cases[] = {
        { 1, 60, 100, 2, 64, 94 },    // C major: a third above C is E
        { 1, 59, 40, 2, 62, 40 },     // B to D; a soft note stays at 40
        { 1, 60, 45, 2, 64, 40 },
        { 1, 60, 46, 2, 64, 40 },
        { 1, 60, 47, 2, 64, 41 },
        { 1, 60, 100, 7, 72, 94 },    // an octave is seven degrees
        { 0, 60, 100, 2, 64, 94 },    // no scale: +3rd is four semitones
        { 0, 60, 100, -2, 57, 94 },   // -3rd three down
        { 0, 60, 100, -4, 55, 94 },   // -5th five down
        { 0, 106, 127, 7, 108, 121 }, // clamped to the note range
    };

    for (const auto& c : cases)
    {
        setScale (0, c.type);
        setTrackNotes (0, { plainNote (1.0, 0.5, c.midi, c.vel) });
        ASSERT_TRUE (roll->harmonizeToTrack (1, c.steps)) << c.midi;

        // After the first case, track 2 still held the previous case's note, so a count of 1 shows
        // that the copy replaces notes and does not append them.
        ASSERT_EQ (stored (1).count, 1);
        EXPECT_EQ (stored (1).notes[0].midi, c.wantMidi) << c.type << " " << c.midi << " " << c.steps;
        EXPECT_EQ (stored (1).notes[0].vel, c.wantVel) << c.vel;
        EXPECT_NEAR (stored (1).notes[0].start, 1.0, 1.0e-12);
        EXPECT_EQ (stored (0).notes[0].midi, c.midi);
    }

    EXPECT_GE (processor->getEnabledTrackCount(), 2);
}

TEST_F (Harmony, HarmonizeReplacesTheNotesButKeepsTheDestinationsSettings)
{
    editCurrentSong ([] (SequencerSong& s)
    {
        s.tracks[2].swing = 33.0f;
        s.tracks[2].lanes[1].count = 1;
        s.tracks[0].swing = 10.0f;
    });
    setTrackNotes (2, { plainNote (0.0, 1.0, 50), plainNote (1.0, 1.0, 52) });
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 62), plainNote (2.0, 1.0, 64) });

    // Only the selection goes over.
    roll->selected[1] = true;
    const int refreshes = editor.trackSettingsRefreshes;
    // Seven steps down is an octave, so the selected 62 arrives as 50. Note 0 of the old track was
    // 50 as well, which is why the count is checked first.
    ASSERT_TRUE (roll->harmonizeToTrack (2, -7));

    ASSERT_EQ (stored (2).count, 1);
    EXPECT_EQ (stored (2).notes[0].midi, 50);
    EXPECT_FLOAT_EQ (stored (2).swing, 33.0f);
    EXPECT_EQ (stored (2).lanes[1].count, 1);
    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    EXPECT_EQ (editor.trackSettingsRefreshes, refreshes);

    // One undo step brings the old track back.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (stored (2).count, 2);
}

TEST_F (Harmony, CopiesIntoTheActiveTrackOrFromAnEmptyOneAreRefused)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
    setTrackNotes (1, { plainNote (1.0, 1.0, 62) });

    // There are two reasons for refusal here: the destination is the active track, or the active
    // track has no notes. The source is chosen through useTrack(), and both commands must leave
    // the song unchanged.
    const struct { int active; int dest; } cases[] = {
        { 0, 0 }, { 0, -5 },   // -5 is track 1 after the clamp
        { 1, 1 }, { 2, 2 },
        { 2, 0 }, { 2, 1 },    // track 3 is empty
    };

    for (const auto& c : cases)
    {
        useTrack (c.active);
        const auto before = processor->getCurrentPatternSong();

        EXPECT_FALSE (roll->stackToTrack (c.dest, 12)) << c.active << " " << c.dest;
        EXPECT_FALSE (roll->harmonizeToTrack (c.dest, 2)) << c.active << " " << c.dest;
        EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), before));
    }

    EXPECT_FALSE (roll->buildOctaveStack());
    EXPECT_FALSE (roll->canUndo());
}

TEST_F (Harmony, StackCopiesNotesSettingsTextAndLanguageAndRaisesTheTrackCount)
{
    editCurrentSong ([] (SequencerSong& s)
    {
        s.tracks[0].swing = 25.0f;
        s.tracks[0].swingDiv = 0;
        s.tracks[0].autoPitch = 70.0f;
        // Marks a lane of the destination. The copy takes swing, swingDiv and autoPitch from the
        // source but not the lanes, so this count must still be 2 afterwards.
        s.tracks[2].lanes[0].count = 2;
    });

    auto texted = plainNote (0.0, 1.0, 100);
    copySyllableText (texted.txt, juce::String ("hej"));
    texted.lnk = 1;
    setTrackNotes (0, { texted, plainNote (1.0, 1.0, 60) });
    setTrackNotes (2, { plainNote (3.0, 1.0, 40), plainNote (4.0, 1.0, 41), plainNote (5.0, 1.0, 42) });
    processor->setTrackLanguage (0, (LanguageMode) 2);
    setText (0, "hej du");

    const int refreshes = editor.trackSettingsRefreshes;
    ASSERT_TRUE (roll->stackToTrack (2, 12));

    const auto& dest = stored (2);
    ASSERT_EQ (dest.count, 2);
    EXPECT_EQ (dest.notes[0].midi, 108);   // 112 clamped
    EXPECT_STREQ (dest.notes[0].txt, "hej");
    EXPECT_EQ (dest.notes[0].lnk, 1);
    EXPECT_EQ (dest.notes[1].midi, 72);
    EXPECT_FLOAT_EQ (dest.swing, 25.0f);
    EXPECT_EQ (dest.swingDiv, 0);
    EXPECT_FLOAT_EQ (dest.autoPitch, 70.0f);
    EXPECT_EQ (dest.lanes[0].count, 2);

    EXPECT_EQ (processor->getLyricText (2), "hej du");
    EXPECT_EQ ((int) processor->getTrackLanguage (2), 2);
    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    // Stacking changes the destination's settings, so the editor is asked to refresh them once;
    // harmonizing keeps them and asks for no refresh.
    EXPECT_EQ (editor.trackSettingsRefreshes, refreshes + 1);

    // Undo restores the notes and the text in one step.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (stored (2).count, 3);
    EXPECT_TRUE (processor->getLyricText (2).isEmpty());
}

TEST_F (Harmony, HarmonizeCopiesTheTextOnlyOverAnEmptyOrDefaultText)
{
    // The comparison with the default text is case-sensitive: "Ah" is overwritten, but "ah" is
    // kept like any other text. The language goes with the text, so a track that keeps its text
    // also stays English.
    const struct { const char* destText; bool copied; } cases[] = {
        { "", true }, { "Ah", true }, { "ah", false }, { "la la", false },
    };

    for (const auto& c : cases)
    {
        setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
        processor->setTrackLanguage (0, Language::swedish);
        processor->setTrackLanguage (1, Language::english);
        setText (0, "sing it");
        setText (1, c.destText);
        ASSERT_TRUE (roll->harmonizeToTrack (1, 2));
        EXPECT_EQ (processor->getLyricText (1), c.copied ? juce::String ("sing it") : juce::String (c.destText)) << c.destText;
        EXPECT_EQ (processor->getTrackLanguage (1), c.copied ? Language::swedish : Language::english) << c.destText;
    }

    // An empty source text leaves the destination's alone.
    setText (0, {});
    setText (1, "Ah");
    ASSERT_TRUE (roll->harmonizeToTrack (1, 2));
    EXPECT_EQ (processor->getLyricText (1), "Ah");
}

TEST_F (Harmony, OctaveStackFillsTheTwoOtherTracksFromEachActiveTrack)
{
    const struct { int active; int up; int down; } table[] = {
        { 0, 1, 2 }, { 1, 0, 2 }, { 2, 1, 0 },
    };

    for (const auto& row : table)
    {
        for (int t = 0; t < numTracks; ++t)
            setTrackNotes (t, {});

        useTrack (row.active);
        // Lowers the count that useTrack() raised to 3, so with track 1 or 2 active the stack
        // itself must enable the rest. Notes 30 and 60 go up to 42 and 72; going down, 60 gives
        // 48, while 30 would give 18 and is held at the lowest note, 24.
        processor->setEnabledTrackCount (row.active + 1);
        setTrackNotes (row.active, { plainNote (0.0, 1.0, 30), plainNote (1.0, 1.0, 60) });

        const int refreshes = editor.trackSettingsRefreshes;
        ASSERT_TRUE (roll->buildOctaveStack()) << row.active;

        ASSERT_EQ (stored (row.up).count, 2);
        ASSERT_EQ (stored (row.down).count, 2);
        EXPECT_EQ (stored (row.up).notes[0].midi, 42) << row.active;
        EXPECT_EQ (stored (row.up).notes[1].midi, 72) << row.active;
        EXPECT_EQ (stored (row.down).notes[0].midi, 24) << row.active;   // 18 clamped
        EXPECT_EQ (stored (row.down).notes[1].midi, 48) << row.active;
        EXPECT_EQ (stored (row.active).notes[0].midi, 30);
        EXPECT_EQ (processor->getEnabledTrackCount(), 3);
        EXPECT_EQ (editor.trackSettingsRefreshes, refreshes + 1);
    }

    // One undo step for both copies.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (stored (1).count, 0);
    EXPECT_EQ (stored (0).count, 0);
}

TEST_F (Harmony, StacksCopyOnlyTheSelectionAndTheTextAndLanguageIntoEachDestination)
{
    struct Copy { int track; int midi; };
    // The selected note is 62, so the octave stack gives 74 and 50. A stack interval is in plain
    // semitones: 7 gives 69, where seven harmony steps would be an octave.
    const struct { const char* name; std::function<bool()> run; std::vector<Copy> copies; } cases[] = {
        { "octave stack", [this] { return roll->buildOctaveStack(); }, { { 1, 74 }, { 2, 50 } } },
        { "stack to track 3", [this] { return roll->stackToTrack (2, 7); }, { { 2, 69 } } },
        { "stack to track 2", [this] { return roll->stackToTrack (1, -12); }, { { 1, 50 } } },
    };

    for (const auto& c : cases)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            setTrackNotes (t, {});
            setText (t, {});
            processor->setTrackLanguage (t, Language::english);
        }

        useTrack (0);
        auto texted = plainNote (1.0, 1.0, 62);
        copySyllableText (texted.txt, juce::String ("du"));
        setTrackNotes (0, { plainNote (0.0, 1.0, 60), texted, plainNote (2.0, 1.0, 64) });
        processor->setTrackLanguage (0, Language::swedish);
        setText (0, "hej du");

        // Cleared so that note 1 is the only one selected, whatever the previous case left.
        roll->clearSelection();
        roll->selected[1] = true;
        ASSERT_TRUE (c.run()) << c.name;

        for (const auto& copy : c.copies)
        {
            ASSERT_EQ (stored (copy.track).count, 1) << c.name << " " << copy.track;
            EXPECT_EQ (stored (copy.track).notes[0].midi, copy.midi) << c.name << " " << copy.track;
            EXPECT_NEAR (stored (copy.track).notes[0].start, 1.0, 1.0e-12) << c.name;
            EXPECT_STREQ (stored (copy.track).notes[0].txt, "du") << c.name;
            EXPECT_EQ (processor->getLyricText (copy.track), "hej du") << c.name << " " << copy.track;
            EXPECT_EQ (processor->getTrackLanguage (copy.track), Language::swedish) << c.name << " " << copy.track;
        }

        EXPECT_EQ (stored (0).count, 3) << c.name;

        // A track that is no destination stays as it was.
        for (int t = 1; t < numTracks; ++t)
        {
            bool destination = false;

            for (const auto& copy : c.copies)
                destination = destination || copy.track == t;

            if (! destination)
            {
                EXPECT_EQ (stored (t).count, 0) << c.name << " " << t;
                EXPECT_TRUE (processor->getLyricText (t).isEmpty()) << c.name << " " << t;
            }
        }
    }
}
