// The eight starter kits: what each one puts into the current pattern, the
// tempo, the lyric lines and the sounds, and that none of it can be undone.

#include "editor/EditorFixture.h"
#include "editor/StarterKits.h"

#include "engine/DefaultLyricText.h"
#include "engine/MachineTable.h"
#include "model/ParameterWrite.h"
#include "support/SongBuilding.h"

#include <cstring>
#include <memory>
#include <tuple>

namespace
{
    /** One kit as the user meets it. Flags per note: 'L' "lnk" alone, 'B' "brt" alone, '-' neither. */
    struct KitRow
    {
        int kit;
        int tracks;
        float bpm;
        int scaleRoot;
        int scaleType;
        LanguageMode language;
        // One character per note in the track's order, so the length of the string is also the
        // note count. An empty string stands for a track the kit leaves without notes.
        const char* flags[3];
        int firstPitch[3];
        int firstVelocity[3]; // the notes on beat 0, which every track of a kit shares
    };

    constexpr LanguageMode en = Language::english;
    constexpr LanguageMode sv = Language::swedish;

    // In kit 4, for example, each of the three tracks has eight notes, and the third one's fourth
    // and eighth notes carry neither flag. The zeros in the third column of the two-track kits are
    // fillers the test doesn't compare.
    const KitRow kitRows[] = {
        { 0, 3, 128.0f, 10, 0, en, { "LBLLLLBLLLLBLLLB", "LBLLLLBLLLLBLLLB", "LBLLLLBLLLLBLLLB" },
          { 53, 53, 41 }, { 108, 108, 108 } },
        { 1, 2, 122.0f, 6, 2, en, { "LLLBLLLBLLLBLLLB", "--------", "" }, { 54, 61, 0 }, { 112, 94, 0 } },
        { 2, 2, 138.0f, 9, 2, en, { "LLLLBLLLLBLLLLLB", "LLLL-LLLL-LLLLL-", "" }, { 57, 45, 0 }, { 114, 104, 0 } },
        { 3, 2, 124.0f, 0, 2, sv, { "LLLLLLLBLLLLLLLB", "LLLLLLL-LLLLLLL-", "" }, { 55, 62, 0 }, { 108, 92, 0 } },
        { 4, 3, 100.0f, 2, 2, en, { "LLLBLLLB", "LLLBLLLB", "LLL-LLL-" }, { 50, 69, 50 }, { 102, 94, 98 } },
        { 5, 2, 134.0f, 0, 1, en, { "---------------B", "--------", "" }, { 60, 48, 0 }, { 112, 100, 0 } },
        { 6, 2, 136.0f, 9, 2, en, { "LLLLBLLLLB", "LLLL-LLLL-", "" }, { 69, 64, 0 }, { 106, 90, 0 } },
        { 7, 2, 116.0f, 4, 2, en, { "LLLBLLLBLLLB", "LLL-LLL-LLL-", "" }, { 52, 40, 0 }, { 112, 98, 0 } },
    };

    // Spells the track's notes in the letters of KitRow. A note with both flags gives 'X', which
    // no row contains, so it shows up as a mismatch at its own position.
    juce::String flagsOf (const TrackNotes& track)
    {
        juce::String flags;

        for (int i = 0; i < track.count; ++i)
        {
            const auto& n = track.notes[i];
            flags << (n.lnk != 0 && n.brt != 0 ? "X" : n.lnk != 0 ? "L" : n.brt != 0 ? "B" : "-");
        }

        return flags;
    }

    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}

// The editor tests open the window themselves; the note helpers need none.
class StarterKits : public EditorFixture
{
protected:
    /** A parameter edit and a roll step, so both histories hold something to undo. */
    void makeUndoableEdits()
    {
        {
            // The transaction ends with this inner block, before the roll is touched, so the
            // formant edit and the roll step stay separate.
            const TarvikAudioProcessor::UndoTransaction transaction (*processor);
            setPlainParameterValue (processor->getValueTreeState(), "formant", 7.0f);
        }

        auto& roll = access->pianoRoll();
        // The snapshot comes before the note is added, so that it holds the state an undo would go
        // back to.
        roll.pushUndoSnapshot();
        addNote (roll.workingSong, roll.activeTrack, 15.0, 70);
        roll.commitNotes();
        // Without something to undo here, the later checks that a kit can't be undone would pass
        // for no reason.
        ASSERT_TRUE (processor->canUndo (roll.canUndo()));
    }

    const SequencerSong& song() const { return processor->getCurrentPatternSong(); }
};

//==============================================================================
TEST_F (StarterKits, EachKitBuildsItsSongTempoAndLinesAndCannotBeUndone)
{
    openEditor();
    for (const auto& row : kitRows)
    {
        SCOPED_TRACE ("kit " + juce::String (row.kit));
        // One editor runs all eight kits in turn. Each pass begins with fresh undo entries, three
        // tracks and track 3 active, so a two-track kit must lower the track count itself and
        // every kit must return to track 1.
        makeUndoableEdits();
        access->setNumTracks (3);
        access->setActiveTrack (2);

        access->applyStarterKit (row.kit);

        EXPECT_EQ (processor->getEnabledTrackCount(), row.tracks);
        EXPECT_EQ (access->activeTrack(), 0);
        EXPECT_NEAR (parameterValue ("bpm"), row.bpm, 1.0e-3);
        EXPECT_EQ (song().scRoot, row.scaleRoot);
        EXPECT_EQ (song().scType, row.scaleType);
        EXPECT_DOUBLE_EQ (song().loopLengthBeats, 16.0);
        EXPECT_EQ (song().regEn, 1);
        EXPECT_DOUBLE_EQ (song().regEnd, 16.0);

        // All three tracks are compared, also for two-track kits, where the empty flag string
        // proves that no notes are left on track 3 from the kit before.
        for (int t = 0; t < 3; ++t)
        {
            SCOPED_TRACE ("track " + juce::String (t + 1));
            const auto& track = song().tracks[t];
            EXPECT_EQ (flagsOf (track), juce::String (row.flags[t]));

            if (t >= row.tracks || track.count == 0)
                continue;

            EXPECT_DOUBLE_EQ (track.notes[0].start, 0.0);
            EXPECT_EQ ((int) track.notes[0].midi, row.firstPitch[t]);
            EXPECT_EQ ((int) track.notes[0].vel, row.firstVelocity[t]);
            EXPECT_EQ (processor->getTrackLanguage (t), row.language);
            EXPECT_EQ (processor->getLyricText (t), starterKitLyric (row.kit, t));
            EXPECT_EQ (processor->getLyricHistory (t)[0], starterKitLyric (row.kit, t));

            // Every note sings: the kit's line dealt out, or the default song's own texts.
            const auto& plan = processor->getSyllablePlan (t);
            // The loop below takes the index modulo lyricCount, so an empty plan must stop the
            // test first. The line starts over when the notes outnumber the syllables: with four
            // syllables, note 5 carries lyric 1.
            ASSERT_GT (plan.lyricCount, 0);

            for (int i = 0; i < track.count; ++i)
                EXPECT_STREQ (track.notes[i].txt, plan.lyric[i % plan.lyricCount].text) << "note " << i;
        }

        EXPECT_EQ (access->lyricEditor().getText(), starterKitLyric (row.kit, 0));
        EXPECT_EQ (access->pianoRoll().workingSong.tracks[0].count, song().tracks[0].count);

        const float bpm = parameterValue ("bpm");
        EXPECT_FALSE (access->performGlobalUndo());
        EXPECT_FALSE (access->performGlobalRedo());
        EXPECT_FALSE (processor->canUndo (access->pianoRoll().canUndo()));
        EXPECT_EQ (parameterValue ("bpm"), bpm);
        EXPECT_EQ (flagsOf (song().tracks[0]), juce::String (row.flags[0]));
    }
}

TEST_F (StarterKits, WritesTheKitsSoundChangesAndResetsEveryMixer)
{
    openEditor();
    struct Change
    {
        int kit;
        // Track 1's ids come both ways: machine, voice and grit stand without a prefix, while
        // track1GainDb and t1DlyOn carry one. Tracks 2 and 3 are prefixed throughout this table.
        const char* id;
        float value;
    };

    // Every change a kit makes after its tracks' presets, and a value from each preset under them.
    const Change changes[] = {
        { 0, "machine", 4 }, { 0, "voice", 0 }, { 0, "grit", 1.2f }, { 0, "track1GainDb", 0 },
        { 0, "speedGlide", 2.8f }, { 0, "track2Machine", 4 }, { 0, "track2Voice", 0.29f },
        { 0, "track2Pan", -0.28f }, { 0, "track2Width", 0.55f }, { 0, "track2GainDb", -4.5f },
        { 0, "track2Formant", 12 }, { 0, "track3Machine", 1 }, { 0, "track3Voice", 0 }, { 0, "track3Pan", 0.24f },
        { 0, "track3GainDb", -5 }, { 0, "track3Grit", 2.5f },
        { 1, "t1DistMode", 2 }, { 1, "track2GainDb", -5.5f }, { 1, "track2Harmonize", 7 },
        { 2, "machine", 3 }, { 2, "voice", 0 }, { 2, "t1DlyOn", 1 }, { 2, "t1DlyPp", 1 }, { 2, "t1DlyAmt", 0.34f },
        { 2, "t1DlyDuck", 0.45f }, { 2, "track2Machine", 1 }, { 2, "track2Voice", 0 }, { 2, "track2GainDb", -4 },
        { 2, "track2Formant", -38 },
        { 3, "t1RevOn", 1 }, { 3, "t1RevAmt", 0.42f }, { 3, "t1RevMode", 3 }, { 3, "track2Width", 0.75f },
        { 3, "track2GainDb", -5 }, { 3, "track2SpeedGlide", 2.6f },
        { 4, "whisper", 85 }, { 4, "track2Pan", -0.35f }, { 4, "track2GainDb", -4.5f }, { 4, "track3Pan", 0.3f },
        { 4, "track3GainDb", -5.5f }, { 4, "track3Formant", -38 },
        { 5, "machine", 1 }, { 5, "voice", 1 }, { 5, "grit", 2.5f }, { 5, "track2Machine", 2 },
        { 5, "track2GainDb", -4 }, { 5, "t2ModOn", 1 },
        { 6, "t1DlyOn", 1 }, { 6, "t1DlyPp", 1 }, { 6, "t1DlyAmt", 0.38f }, { 6, "harmonize", 7 },
        { 6, "track2GainDb", -5 }, { 6, "t2RevDecay", 0.65f },
        { 7, "t1DlyOn", 1 }, { 7, "t1DlyAmt", 0.3f }, { 7, "track1EqLp", 3200 }, { 7, "track2GainDb", -4.5f },
        { 7, "t2CompRat", 5 },
    };

    for (int kit = 0; kit < numStarterKits; ++kit)
    {
        SCOPED_TRACE ("kit " + juce::String (kit));

        // These values differ from what the kits should leave, so a strip the kit forgets to write
        // is caught. They are set again for each kit, because the kit before has just changed the
        // strips.
        for (const char* track : { "track1", "track2", "track3" })
        {
            setParameter (juce::String (track) + "GainDb", -9.0f);
            setParameter (juce::String (track) + "Pan", 0.6f);
            setParameter (juce::String (track) + "Width", 0.7f);
            setParameter (juce::String (track) + "Mute", 1.0f);
            setParameter (juce::String (track) + "Solo", 1.0f);
        }

        access->applyStarterKit (kit);

        for (const auto& c : changes)
            if (c.kit == kit)
                EXPECT_NEAR (parameterValue (c.id), c.value, 1.0e-3) << c.id;

        // Mute and solo are never part of a sound; the third strip of a
        // two-track kit is back at its defaults too.
        for (const char* track : { "track1", "track2", "track3" })
        {
            EXPECT_EQ (parameterValue (juce::String (track) + "Mute"), 0.0f) << track;
            EXPECT_EQ (parameterValue (juce::String (track) + "Solo"), 0.0f) << track;
        }

        // Kits with three tracks are left out because they set this strip themselves: kit 0 puts
        // it at pan 0.24 and gain -5.
        if (starterKit (kit).trackCount == 2)
            for (const char* id : { "track3GainDb", "track3Pan", "track3Width" })
                EXPECT_EQ (parameterValue (id), 0.0f) << id;
    }
}

TEST_F (StarterKits, GivesEveryTrackItsMachineAndVoice)
{
    struct Sound
    {
        int kit;
        const char* voices[3]; // the voice each track ends on, of the machine its number names
        int machines[3];
    };

    // The two-track rows leave the third name null. It is not read, because the loop stops at the
    // kit's own track count.
    const Sound sounds[] = {
        { 0, { "Classic 84", "Nora", "SpellBox" }, { 4, 4, 1 } },
        { 1, { "Electro Talkbox", "Formant Choir" }, { 10, 9 } },
        { 2, { "Default 82", "SpellBox" }, { 3, 1 } },
        { 3, { "Studio Female", "Organic Lead" }, { 7, 8 } },
        { 4, { "Soft Whisper", "Formant Choir", "Monster" }, { 6, 9, 7 } },
        { 5, { "Arcade 79", "AlloChip 81" }, { 1, 2 } },
        { 6, { "Formant Choir", "Studio Female" }, { 9, 7 } },
        { 7, { "Marcus", "Electro Talkbox" }, { 4, 10 } },
    };

    openEditor();

    for (const auto& sound : sounds)
    {
        access->applyStarterKit (sound.kit);

        for (int t = 0; t < starterKit (sound.kit).trackCount; ++t)
        {
            SCOPED_TRACE ("kit " + juce::String (sound.kit) + " track " + juce::String (t + 1));
            // The machine is asserted before it is used to index machineTable, which counts from
            // 0. On kit 0's track 2, machine 4 with voice value 0.29 gives the entry at index 3
            // and its voice "Nora".
            const int machine = (int) processor->getTrackParameterValue (t, TrackParam::machine);
            ASSERT_EQ (machine, sound.machines[t]);
            const float voice = processor->getTrackParameterValue (t, TrackParam::voice);
            EXPECT_EQ (utf8 (machineTable[machine - 1].voices[voiceIndexForValue (machine - 1, voice)].name),
                       utf8 (sound.voices[t]));
        }
    }
}

TEST_F (StarterKits, TwoTrackKitOnThreeTracksDropsTheThirdTracksNotesButKeepsItsLine)
{
    openEditor();
    access->setNumTracks (3);
    processor->setLyricText (processor->getCurrentPatternIndex(), 2, "Keep this line", true);
    auto notes = std::make_unique<SequencerSong> (song());
    addNote (*notes, 2, 1.0, 60);
    addNote (*notes, 2, 2.0, 62);
    processor->setCurrentPatternSong (*notes);
    ASSERT_EQ (song().tracks[2].count, 2);

    access->applyStarterKit (1);

    EXPECT_EQ (processor->getEnabledTrackCount(), 2);
    EXPECT_EQ (song().tracks[2].count, 0);
    // Track 3 lies outside the kit, which takes its notes but not its line. Track 2 belongs to the
    // kit and gets the kit's line.
    EXPECT_EQ (processor->getLyricText (2), "Keep this line");
    EXPECT_EQ (processor->getLyricText (1), starterKitLyric (1, 1));
}

TEST_F (StarterKits, ElectroSawStackDoublesTheDefaultSongWithTheThirdTrackAnOctaveDown)
{
    openEditor();
    // The expected notes come from a default song built here, not from a written-out list, so the
    // test follows the default melody if that changes.
    auto reference = std::make_unique<SequencerSong>();
    resetSongToDefault (*reference);
    const auto& melody = reference->tracks[0];

    access->applyStarterKit (0);

    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE ("track " + juce::String (t + 1));
        const auto& track = song().tracks[t];
        ASSERT_EQ (track.count, melody.count);
        EXPECT_EQ (track.autoPitch, 45.0f);
        EXPECT_EQ (processor->getLyricText (t), defaultLyricText (0));

        for (int i = 0; i < track.count; ++i)
        {
            // Twelve semitones down, but no lower than 24, the lowest pitch addKitNote allows. The
            // first note goes from 53 to 41; a melody note of 30 would give 24, not 18.
            const int expected = t == 2 ? juce::jmax (24, melody.notes[i].midi - 12) : melody.notes[i].midi;
            EXPECT_EQ ((int) track.notes[i].midi, expected) << "note " << i;
            EXPECT_DOUBLE_EQ (track.notes[i].start, melody.notes[i].start);
            EXPECT_STREQ (track.notes[i].txt, melody.notes[i].txt);
        }
    }
}

TEST_F (StarterKits, ChosenInThePresetsSelectorBuildsThatKit)
{
    openEditor();

    for (const auto& [id, bpm, language] : { std::tuple { 53, 124.0f, Language::swedish },
                                             std::tuple { 57, 116.0f, Language::english } })
    {
        // The synchronous notification runs the box's handler before the call returns, so the kit
        // is in place for the checks. Ids 53 and 57 lead to kits 3 and 7, as their tempo and
        // language show.
        access->presetsBox().setSelectedId (id, juce::sendNotificationSync);

        EXPECT_NEAR (parameterValue ("bpm"), bpm, 1.0e-3) << id;
        EXPECT_EQ (processor->getTrackLanguage (0), language) << id;
        EXPECT_EQ (access->presetsBox().getText(), "Presets...") << id;
    }
}

TEST_F (StarterKits, OutOfRangeIndicesBuildTheNearestKit)
{
    openEditor();
    // 12 becomes kit 7, with 116 bpm and 12 notes; -3 becomes kit 0, with 128 bpm and three tracks
    // of 16. Unlike applySoundPreset, a number below the range goes to the first entry.
    access->applyStarterKit (12);
    EXPECT_NEAR (parameterValue ("bpm"), 116.0f, 1.0e-3);
    EXPECT_EQ (song().tracks[0].count, 12);

    access->applyStarterKit (-3);
    EXPECT_NEAR (parameterValue ("bpm"), 128.0f, 1.0e-3);
    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    EXPECT_EQ (song().tracks[2].count, 16);
}

//==============================================================================
TEST_F (StarterKits, DealsTheLineAgainFromItsFirstSyllableAndSkipsMutedAndTextedNotes)
{
    auto plan = std::make_unique<SyllablePlan>();
    const char* syllables[] = { "Sha", "dows", "\xc3\xa5ng" };

    for (const char* s : syllables)
        copySyllableText (plan->lyric[plan->lyricCount++].text, s, std::strlen (s));

    auto track = std::make_unique<TrackNotes>();

    for (int i = 0; i < 8; ++i)
        addKitNote (*track, i, 0.5, 60, 100, true, false);

    track->notes[2].mut = 1;
    copySyllableText (track->notes[4].txt, "-", 1);
    copySyllableText (track->notes[5].txt, "own", 3);

    // Copied before anything is dealt, so both tracks start alike. The empty plan has no syllables
    // to give and must leave the texts as they stand.
    auto unsung = std::make_unique<TrackNotes> (*track);
    dealKitSyllables (*unsung, SyllablePlan {});
    dealKitSyllables (*track, *plan);

    // A skipped note uses up no syllable. Notes 0 and 1 take "Sha" and "dows", note 2 is muted,
    // note 3 takes the third syllable, notes 4 and 5 keep their own text, and note 6 starts over
    // with "Sha".
    const char* expected[] = { "Sha", "dows", "", "\xc3\xa5ng", "-", "own", "Sha", "dows" };

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (syllableTextToString (track->notes[i].txt), utf8 (expected[i])) << "note " << i;
        EXPECT_EQ (syllableTextToString (unsung->notes[i].txt), utf8 (i == 4 ? "-" : i == 5 ? "own" : ""));
    }
}

TEST_F (StarterKits, AddKitNoteClampsPitchAndVelocityKeepsTheLengthAndStopsAtTheCap)
{
    struct Case
    {
        int midi, velocity;
        double length;
        bool link, breath;
        int wantMidi, wantVelocity;
    };

    // The first two cases lie outside both ranges and show the limits, 24 to 108 for pitch and 1
    // to 127 for velocity. Their lengths, 0.001 and 40, come through unchanged.
    const Case cases[] = {
        { 10, 0, 0.001, true, false, 24, 1 },
        { 200, 300, 40.0, false, true, 108, 127 },
        { 60, 100, 1.5, true, true, 60, 100 },
    };

    auto track = std::make_unique<TrackNotes>();

    for (const auto& c : cases)
    {
        // With the count at 0 the next note goes into slot 0, which is filled with leftovers
        // first. addKitNote therefore has to reset the old text, mute and curve flags itself and
        // can't rely on a blank slot.
        track->count = 0;
        track->notes[0].frm = 9;
        track->notes[0].mut = 1;
        track->notes[0].hasPitchCurve = 1;
        copySyllableText (track->notes[0].txt, "old", 3);

        addKitNote (*track, 2.5, c.length, c.midi, c.velocity, c.link, c.breath);

        ASSERT_EQ (track->count, 1);
        const auto& n = track->notes[0];
        EXPECT_DOUBLE_EQ (n.start, 2.5);
        EXPECT_DOUBLE_EQ (n.len, c.length);
        EXPECT_EQ (n.midi, c.wantMidi);
        EXPECT_EQ (n.vel, c.wantVelocity);
        EXPECT_EQ (n.lnk, c.link ? 1 : 0);
        EXPECT_EQ (n.brt, c.breath ? 1 : 0);
        EXPECT_EQ (n.syllableIndex, 0);
        EXPECT_EQ (n.noteTextIndex, -1);
        EXPECT_EQ (n.txt[0], 0);
        EXPECT_EQ (n.frm + n.vib + n.whs + n.psl, 0);
        EXPECT_EQ (n.sld + n.mut + n.hasPitchCurve, 0);
    }

    track->count = 0;

    // Offers three notes more than the cap. They must be dropped without overwriting the last
    // slot, which still holds the note that filled it.
    for (int i = 0; i < maxNotesPerTrack + 3; ++i)
        addKitNote (*track, i * 0.25, 0.25, 60 + i % 12, 100, false, false);

    EXPECT_EQ (track->count, maxNotesPerTrack);
    EXPECT_DOUBLE_EQ (track->notes[maxNotesPerTrack - 1].start, (maxNotesPerTrack - 1) * 0.25);
}
