/*
 * Checks the two built-in demo songs from both ends. The fixture tests choose a demo in the File
 * menu of a real editor, then read the result back from the processor, the song and the controls.
 * The last test calls the song builder directly, with no editor, and checks limits that hold for
 * both demos.
 */
#include "editor/DemoSongs.h"
#include "editor/FileMenuFixture.h"

#include "engine/DefaultLyricText.h"

namespace
{
    using DemoSongs = FileMenuFixture;

    // Both demos must store this pair as the song's scale, and the same pair goes to isInScale
    // when their notes are checked.
    constexpr int rootA = 9;
    constexpr int minor = 2;

    /** In-scale notes strictly between two pitches. */
    int scaleNotesBetween (int low, int high)
    {
        // Both ends are left out: for 57 and 60 only 58 and 59 are tested. When high is not above
        // low, the loop does not run and the count is 0.
        int n = 0;
        for (int m = low + 1; m < high; ++m)
            n += isInScale (m, rootA, minor) ? 1 : 0;
        return n;
    }

    // Both demos must leave the same machine, voice and pan on each track, so the two menu tests
    // share this check.
    void expectDemoSound (TarvikAudioProcessor& p)
    {
        auto plain = [&p] (const juce::String& id)
        {
            // getParameter returns null for an unknown ID and the result is used at once, so the
            // names below must match the parameter tree exactly.
            auto* parameter = p.getValueTreeState().getParameter (id);
            // getValue is normalised to 0..1; converting it back lets the tables below hold plain
            // values such as machine 4 or pan -0.35.
            return parameter->convertFrom0to1 (parameter->getValue());
        };

        // Track 1 has no prefix in its machine and voice IDs but has one in its pan ID, so the
        // names are listed instead of built from the track number.
        const juce::String machines[] = { "machine", "track2Machine", "track3Machine" };
        const juce::String voices[] = { "voice", "track2Voice", "track3Voice" };
        const juce::String pans[] = { "track1Pan", "track2Pan", "track3Pan" };
        const float machine[] = { 4, 3, 6 }, voice[] = { 0.0f, 0.2f, 0.25f }, pan[] = { 0.0f, 0.35f, -0.35f };

        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (plain (machines[t]), machine[t]) << t;
            // The tolerance allows for a parameter that snaps to steps: 0.205 still passes for
            // 0.2, while 0.21 fails.
            EXPECT_NEAR (plain (voices[t]), voice[t], 0.006f) << t;
            EXPECT_NEAR (plain (pans[t]), pan[t], 0.006f) << t;
        }
    }
}

TEST_F (DemoSongs, SwedishDemoSetsTracksLanguageBarsAndItsNotes)
{
    // The starting state differs from what the demo must leave: one track, something to undo, and
    // another machine shown. Without this, the checks after the menu choice could pass although
    // nothing was loaded.
    processor->setEnabledTrackCount (1);
    access->pianoRoll().pushUndoSnapshot();
    access->setLastShownMachine (8);

    chooseFromFileMenu (21);

    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    EXPECT_EQ (access->languageBox().getText(), "Svenska");
    EXPECT_EQ (access->barsBox().getSelectedId(), 4);
    EXPECT_EQ (access->barsBox().getText(), "4 Bars");
    EXPECT_FALSE (access->pianoRoll().canUndo());
    // Track 1's machine parameter reads 4 after loading, while this value is one lower, 3.
    EXPECT_EQ (access->lastShownMachine(), 3) << "the refresh showed track 1's machine";
    expectDemoSound (*processor);

    const auto& song = processor->getCurrentPatternSong();
    EXPECT_EQ (song.scRoot, rootA);
    EXPECT_EQ (song.scType, minor);
    EXPECT_DOUBLE_EQ (song.loopLengthBeats, 16.0);
    EXPECT_FALSE (song.regEn);

    const int counts[] = { 11, 7, 7 };
    const int velocities[] = { 110, 96, 104 };
    const double lastLengths[] = { 3.5, 3.5, 3.6 };

    for (int t = 0; t < 3; ++t)
    {
        const auto& track = song.tracks[t];
        // An assertion that ends the test, because the last note is read at count - 1 below and an
        // empty track would index -1.
        ASSERT_EQ (track.count, counts[t]) << t;
        EXPECT_EQ (processor->getTrackLanguage (t), Language::swedish) << t;
        EXPECT_EQ (processor->getSyllablePlan (t).language, Language::swedish) << t;

        for (int i = 0; i < track.count; ++i)
        {
            const auto& note = track.notes[i];
            EXPECT_EQ (note.vel, velocities[t]) << t << " " << i;
            EXPECT_TRUE (isInScale (note.midi, rootA, minor)) << t << " " << i;
            // The notes carry no text of their own here; the words are in the track's lyric line,
            // checked at the end.
            EXPECT_EQ (syllableTextLength (note.txt), 0u);
            EXPECT_LE (note.start + note.len, 16.0);
        }

        EXPECT_DOUBLE_EQ (track.notes[track.count - 1].start, 12.0) << t;
        // The last notes start at beat 12, so the longest one ends at 12 + 3.6 = 15.6, inside the
        // 16-beat loop.
        EXPECT_DOUBLE_EQ (track.notes[track.count - 1].len, lastLengths[t]) << t;
    }

    EXPECT_EQ (song.tracks[0].notes[2].midi, 64);
    EXPECT_EQ (song.tracks[1].notes[1].midi, 67);
    EXPECT_EQ (song.tracks[2].notes[2].midi, 41);

    // The active track's line is in the lyric editor.
    EXPECT_EQ (access->lyricEditor().getText(), processor->getLyricText (0));
    // The two escaped bytes are one UTF-8 letter. A hex escape runs on through any hex digits
    // after it; the next letter here is r, which is not one.
    EXPECT_TRUE (processor->getLyricText (0).startsWith (juce::String (juce::CharPointer_UTF8 ("Hej v\xc3\xa4rl-den"))));
}

TEST_F (DemoSongs, EnglishDemoDoublesTheMelodyTwoScaleStepsUp)
{
    access->setActiveTrack (0);
    chooseFromFileMenu (20);

    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    EXPECT_EQ (access->languageBox().getSelectedId(), 1);
    EXPECT_EQ (access->barsBox().getSelectedId(), 4);
    EXPECT_FALSE (access->pianoRoll().canUndo());
    expectDemoSound (*processor);

    const auto& song = processor->getCurrentPatternSong();
    EXPECT_EQ (song.scRoot, rootA);
    EXPECT_EQ (song.scType, minor);
    // The loops below use fixed note counts, so a wrong count has to stop the test before they
    // index the notes.
    ASSERT_EQ (song.tracks[0].count, 16);
    ASSERT_EQ (song.tracks[1].count, 16);
    ASSERT_EQ (song.tracks[2].count, 8);

    for (int i = 0; i < 16; ++i)
    {
        const auto& low = song.tracks[0].notes[i];
        const auto& high = song.tracks[1].notes[i];
        EXPECT_DOUBLE_EQ (high.start, low.start) << i;
        EXPECT_DOUBLE_EQ (high.len, low.len) << i;
        EXPECT_EQ (syllableTextToString (high.txt), syllableTextToString (low.txt)) << i;
        EXPECT_EQ (high.vel, 94) << i;
        EXPECT_GT (high.midi, low.midi) << i;
        EXPECT_TRUE (isInScale (high.midi, rootA, minor)) << i;
        // Two scale steps up means exactly one scale note in between; a neighbouring step would
        // give 0 and three steps would give 2. The cast makes the pitch print as a number even if
        // its type is a character type.
        EXPECT_EQ (scaleNotesBetween (low.midi, high.midi), 1) << i << " low " << (int) low.midi;
    }

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (song.tracks[2].notes[i].vel, 106) << i;
        // One bass note every two beats, from 0 to 14, which spans the 16-beat loop.
        EXPECT_DOUBLE_EQ (song.tracks[2].notes[i].start, 2.0 * i) << i;
    }

    for (int t = 0; t < 3; ++t)
        EXPECT_EQ (processor->getTrackLanguage (t), Language::automatic) << t;

    EXPECT_EQ (processor->getLyricText (0), defaultLyricText (0));
    // The upper voice sings the same line as the melody, so it is compared with the default text
    // of track 0, not of track 1.
    EXPECT_EQ (processor->getLyricText (1), defaultLyricText (0));
    EXPECT_EQ (processor->getSyllablePlan (2).lyricCount, 8) << "one syllable per bass note";
}

TEST (DemoSongTables, NotesFitTheRangeAndTheLoop)
{
    auto song = std::make_unique<SequencerSong>();

    for (const bool swedish : { false, true })
    {
        // The same song object is built twice, English first. That pass leaves chainAct set, so
        // the Swedish pass also shows that the builder clears what an earlier build left behind.
        buildDemoSong (swedish, *song);
        EXPECT_EQ ((bool) song->chainAct, ! swedish) << "a fresh song, or the default one";

        for (int t = 0; t < 3; ++t)
        {
            EXPECT_FALSE (demoLyricLine (swedish, t).isEmpty());

            for (int i = 0; i < song->tracks[t].count; ++i)
            {
                const auto& note = song->tracks[t].notes[i];
                EXPECT_GE (note.midi, minNoteMidi);
                EXPECT_LE (note.midi, maxNoteMidi);
                EXPECT_EQ (note.noteTextIndex, -1);
                EXPECT_FALSE (note.hasPitchCurve);
                // The small slack absorbs rounding in the sum of start and length. A failure
                // prints three digits, so 102 means Swedish, track 0, note 2.
                EXPECT_LE (note.start + note.len, song->loopLengthBeats + 1.0e-9) << swedish << t << i;
            }
        }
    }
}
