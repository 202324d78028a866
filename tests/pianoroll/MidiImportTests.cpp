/*
 * Builds small MIDI files on disk, imports them through the piano roll and checks the song, view,
 * region, selection and undo state that result. Note lists go through write(), which serialises
 * them into a folder that lasts for one test; importMidiFile() then replaces the notes of the
 * active track, which active() reads back. Times in the cases are mostly beats, turned into ticks
 * at 480 per quarter note, while the song stores beats. An import also moves notes to drop leading
 * empty bars, so a note's start in the song can differ from its start in the file.
 */
#include "pianoroll/RollFixture.h"

#include <cstdint>
#include <cstring>

namespace
{
    // Stricter than comparing notes field by field: padding and note slots beyond a track's count
    // take part too, so even a stray write to an unused slot shows up as a difference.
    bool sameBytes (const SequencerSong& a, const SequencerSong& b)
    {
        return std::memcmp (&a, &b, sizeof (SequencerSong)) == 0;
    }

    /** One note of a fixture file, in ticks; a negative off tick writes no note-off. */
    struct TickNote
    {
        double on;
        double off;
        int note;
        int channel = 1;
        int velocity = 100;
    };

    using TickTrack = std::vector<TickNote>;

    /** The SMPTE time-format word of a file header: minus the frame rate in the high byte, ticks per frame in the low one. */
    short smpteTimeFormat (int framesPerSecond, int ticksPerFrame)
    {
        // 256 minus the rate is the two's complement of the negative rate in eight bits. For 25
        // fps and 40 ticks this gives 231, or 0xE7, so the word is 0xE728, which is negative as a
        // short; the set top bit is what marks SMPTE time.
        const auto highByte = (std::uint16_t) (256 - framesPerSecond);
        return (short) (std::uint16_t) ((highByte << 8) | (std::uint16_t) ticksPerFrame);
    }
}

class MidiImport : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        // Tests run in parallel processes: a unique name, never a "nonexistent" one two could pick.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("LirrabelMidiImport-" + juce::Uuid().toString());
        folder.createDirectory();
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed ASSERT, so the files go away in that case
        // too. The base class is torn down last, mirroring SetUp.
        folder.deleteRecursively();
        RollFixture::TearDown();
    }

    /** A format-1 file written by juce::MidiFile; the time format as MidiFile stores it. */
    juce::File write (const juce::String& name, const std::vector<TickTrack>& tracks, short timeFormat)
    {
        juce::MidiFile midi;

        for (const auto& track : tracks)
        {
            juce::MidiMessageSequence sequence;

            for (const auto& n : track)
            {
                // The cast selects JUCE's integer velocity overload; the float one expects 0 to 1.
                // Velocity 0 is written as a note-on status byte, which MIDI readers treat as a
                // note-off.
                sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity), n.on);

                if (n.off >= 0.0)
                    sequence.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), n.off);
            }

            // An empty track has end time 0 and so holds nothing but this event, which gives the
            // tests a valid track without notes.
            sequence.addEvent (juce::MidiMessage::endOfTrack(), sequence.getEndTime());
            sequence.updateMatchedPairs();
            midi.addTrack (sequence);
        }

        // The header's time-format word goes in as bytes: JUCE's SMPTE setter
        // shifts a negative value.
        midi.setTicksPerQuarterNote (timeFormat >= 0 ? timeFormat : 480);
        juce::MemoryOutputStream out;
        // Writing rounds event times to whole ticks, so beat 8.04 is stored as tick 3859 rather
        // than 3859.2. The time format does not scale the events, which is why the header can be
        // patched afterwards.
        midi.writeTo (out, 1);
        auto bytes = out.getMemoryBlock();
        // The word sits at offset 12, after the 4-byte tag, 4-byte length, format and track count,
        // and is big-endian: 480 becomes 0x01, 0xE0.
        bytes[12] = (char) (((std::uint16_t) timeFormat) >> 8);
        bytes[13] = (char) (((std::uint16_t) timeFormat) & 0xff);

        const auto file = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns a File. An existing file of that name is replaced, so loops
        // can reuse one name.
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    /** Ticks of a 480 PPQ file for a beat. */
    static double beats (double b) { return b * 480.0; }

    static TickNote at (double startBeat, double lengthBeats, int note, int channel = 1)
    {
        return { beats (startBeat), beats (startBeat + lengthBeats), note, channel };
    }

    // Looks the track up afresh on each call, so it follows a change of pattern or active track.
    const TrackNotes& active() const { return processor->getCurrentPatternSong().tracks[roll->activeTrack]; }

    juce::File folder;
};

//==============================================================================
TEST_F (MidiImport, TheFirstMelodicTrackWinsOverDrumsBeforeIt)
{
    const TickTrack drums { at (0.0, 0.5, 36, 10), at (1.0, 0.5, 38, 10) };
    const TickTrack melody { at (0.0, 1.0, 60), at (1.0, 1.0, 62, 10), at (2.0, 2.0, 64) };
    const TickTrack later { at (0.0, 1.0, 72) };

    // One track is chosen and tracks are never merged: "later" stays out of the first case. A
    // track counts as drums only if all its notes are on channel 10; if there is no other kind,
    // the first track with notes is taken.
    const struct { const char* name; std::vector<TickTrack> tracks; std::vector<int> want; } cases[] = {
        { "drums then melody", { drums, melody, later }, { 60, 62, 64 } },   // its channel-10 note comes along
        { "drums only", { drums }, { 36, 38 } },
        { "two drum tracks", { drums, TickTrack { at (0.0, 1.0, 42, 10) } }, { 36, 38 } },
        { "empty track first", { TickTrack {}, later, melody }, { 72 } },
    };

    for (const auto& c : cases)
    {
        const auto file = write ("song.mid", c.tracks, 480);
        ASSERT_TRUE (roll->importMidiFile (file)) << c.name;

        std::vector<int> got;

        for (int i = 0; i < active().count; ++i)
            got.push_back (active().notes[i].midi);

        EXPECT_EQ (got, c.want) << c.name;
    }
}

TEST_F (MidiImport, LeadingBarsGoAndThePatternLengthFitsTheNotes)
{
    // A bar is four beats. In the first case the note at 17 lies in the fifth bar, so 16 beats go
    // and the end at 18 becomes 2. In the last, one bar goes and the end at 70 becomes 66, just
    // too long for 64, hence 128.
    const struct { double first; double lastEnd; double wantFirst; double wantLoop; } cases[] = {
        { 17.0, 18.0, 1.0, 8.0 },      // four empty bars removed
        { 3.5, 40.0, 3.5, 48.0 },      // nothing shifted; 12 bars
        { 0.0, 2.0, 0.0, 8.0 },        // never shorter than two bars
        { 0.0, 8.04, 0.0, 8.0 },       // within 0.05 of two bars
        { 0.0, 8.1, 0.0, 16.0 },
        { 0.0, 60.0, 0.0, 64.0 },
        { 4.0, 70.0, 0.0, 128.0 },
    };

    for (const auto& c : cases)
    {
        // The second note lasts one beat and starts one beat before lastEnd, so it is the one that
        // sets the pattern length.
        const auto file = write ("fit.mid", { TickTrack { at (c.first, 1.0, 60), at (c.lastEnd - 1.0, 1.0, 62) } }, 480);
        ASSERT_TRUE (roll->importMidiFile (file)) << c.first << " " << c.lastEnd;

        const auto& song = processor->getCurrentPatternSong();
        EXPECT_NEAR (active().notes[0].start, c.wantFirst, 1.0e-9) << c.first;
        EXPECT_DOUBLE_EQ (song.loopLengthBeats, c.wantLoop) << c.lastEnd;
        EXPECT_DOUBLE_EQ (access->visibleBeats, c.wantLoop);
        EXPECT_DOUBLE_EQ (access->viewStartBeat, 0.0);
        EXPECT_FALSE (access->fitWholePattern);
    }

    // A note running past beat 128 is cut there.
    ASSERT_TRUE (roll->importMidiFile (write ("long.mid", { TickTrack { at (0.0, 1.0, 60), at (100.0, 100.0, 62) } }, 480)));
    // The note would end at beat 200; 128 - 100 leaves 28.
    EXPECT_NEAR (active().notes[1].len, 28.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().loopLengthBeats, 128.0);
}

TEST_F (MidiImport, AtMost256NotesAndNoneThatStartsAtTheLastThirtySecond)
{
    TickTrack many;

    // 300 quarter-beat notes end at beat 75, well before 128, so the note limit alone can drop
    // any. Those kept are the earliest, the last of them starting at 63.75.
    for (int i = 0; i < 300; ++i)
        many.push_back (at (i * 0.25, 0.25, 48 + i % 24));

    ASSERT_TRUE (roll->importMidiFile (write ("many.mid", { many }, 480)));
    EXPECT_EQ (active().count, maxNotesPerTrack);
    EXPECT_NEAR (active().notes[maxNotesPerTrack - 1].start, 255 * 0.25, 1.0e-9);

    // 127.96875 is exactly 128 - 1/32 and is already too late, while 127.9 is kept and cut to 0.1.
    // The list is out of time order, but addEvent sorts by time.
    const TickTrack late { at (0.0, 1.0, 60), at (127.96875, 1.0, 62), at (127.9, 1.0, 64) };
    ASSERT_TRUE (roll->importMidiFile (write ("late.mid", { late }, 480)));
    ASSERT_EQ (active().count, 2);
    EXPECT_EQ (active().notes[1].midi, 64);
    EXPECT_NEAR (active().notes[1].len, 0.1, 1.0e-9);
}

TEST_F (MidiImport, NotesTakeTheirTimesPitchesAndVelocitiesWithDefaultsForTheRest)
{
    // One tick is 1/480 beat, below the minimum length of 1/32, which is 15 ticks. Pitches are
    // clamped to 24 and 108 rather than dropped, and the channel 2 note stays with the others.
    const TickTrack track {
        { 0.0, beats (1.5), 60, 1, 90 },
        { beats (2.0), -1.0, 62, 1, 127 },            // no note-off: a quarter beat
        { beats (3.0), beats (3.0) + 1.0, 12, 2, 1 },  // one tick long: 1/32; pitch clamped
        { beats (4.0), beats (5.0), 120, 1, 64 },
    };

    ASSERT_TRUE (roll->importMidiFile (write ("fields.mid", { track }, 480)));
    ASSERT_EQ (active().count, 4);

    const struct { double start, len; int midi, vel; } want[] = {
        { 0.0, 1.5, 60, 90 }, { 2.0, 0.25, 62, 127 }, { 3.0, 1.0 / 32.0, 24, 1 }, { 4.0, 1.0, 108, 64 },
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto& n = active().notes[i];
        EXPECT_NEAR (n.start, want[i].start, 1.0e-9) << i;
        EXPECT_NEAR (n.len, want[i].len, 1.0e-9) << i;
        EXPECT_EQ (n.midi, want[i].midi) << i;
        EXPECT_EQ (n.vel, want[i].vel) << i;
        EXPECT_STREQ (n.txt, "");
        EXPECT_EQ (n.noteTextIndex, -1);
        EXPECT_EQ (n.lnk + n.brt + n.sld + n.mut + n.hasPitchCurve, 0);
    }
}

TEST_F (MidiImport, SmpteTimesBecomeBeatsAtTheProjectTempo)
{
    // 25 fps x 40 ticks: 1000 ticks a second, two beats at 120 BPM.
    const short smpte = smpteTimeFormat (25, 40);
    const TickTrack track { { 1000.0, 1500.0, 60 }, { 3000.0, 5000.0, 62 } };

    // No tempo is set before this import, so it relies on the project starting at 120 BPM. Ticks
    // 3000 to 5000 are seconds 3 to 5, thus beats 6 to 10.
    ASSERT_TRUE (roll->importMidiFile (write ("smpte.mid", { track }, smpte)));
    ASSERT_EQ (active().count, 2);
    EXPECT_NEAR (active().notes[0].start, 2.0, 1.0e-9);
    EXPECT_NEAR (active().notes[0].len, 1.0, 1.0e-9);
    EXPECT_NEAR (active().notes[1].start, 6.0, 1.0e-9);
    EXPECT_NEAR (active().notes[1].len, 4.0, 1.0e-9);

    // At 60 BPM a second is one beat.
    auto* bpm = processor->getValueTreeState().getParameter ("bpm");
    ASSERT_NE (bpm, nullptr);
    // The parameter takes a normalised value from 0 to 1, hence the conversion.
    bpm->setValueNotifyingHost (bpm->convertTo0to1 (60.0f));
    ASSERT_TRUE (roll->importMidiFile (write ("smpte.mid", { track }, smpte)));
    EXPECT_NEAR (active().notes[0].start, 1.0, 1.0e-9);
    EXPECT_NEAR (active().notes[1].len, 2.0, 1.0e-9);
    // Importing reads the tempo but must not alter it.
    EXPECT_NEAR (bpm->convertFrom0to1 (bpm->getValue()), 60.0f, 1.0e-3);
}

TEST_F (MidiImport, UnreadableFilesChangeNothing)
{
    // Gives the track a note to lose, so an import that clears it before failing would be caught.
    setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
    // auto without a reference makes a copy, which later changes to the live song cannot touch.
    const auto before = processor->getCurrentPatternSong();
    const auto view = processor->getPianoRollViewState();

    const auto textFile = folder.getChildFile ("notes.mid");
    textFile.replaceWithText ("this is not a MIDI file");

    const auto fileCases = std::vector<std::pair<const char*, juce::File>> {
        { "empty path", juce::File() },
        { "missing", folder.getChildFile ("missing.mid") },
        { "a folder", folder },
        { "text named .mid", textFile },
        { "no note-on", write ("silent.mid", { TickTrack {} }, 480) },
        { "only zero-velocity note-ons", write ("zero.mid", { TickTrack { { 0.0, 100.0, 60, 1, 0 } } }, 480) },
        { "time format 0", write ("ppq0.mid", { TickTrack { { 0.0, 100.0, 60 } } }, 0) },
        { "SMPTE with 0 ticks per frame", write ("tpf0.mid", { TickTrack { { 0.0, 100.0, 60 } } },
                                                smpteTimeFormat (25, 0)) },
    };

    const int refreshes = editor.trackSettingsRefreshes;

    for (const auto& [name, file] : fileCases)
    {
        EXPECT_FALSE (roll->importMidiFile (file)) << name;
        EXPECT_TRUE (sameBytes (processor->getCurrentPatternSong(), before)) << name;
        // The roll's workingSong is checked as well as the processor's, since a failed import must
        // leave neither half changed.
        EXPECT_TRUE (sameBytes (roll->workingSong, before)) << name;
    }

    // Checked after all the cases: none of the failures may leave an undo step behind.
    EXPECT_FALSE (roll->canUndo());
    EXPECT_EQ (editor.trackSettingsRefreshes, refreshes);
    EXPECT_DOUBLE_EQ (processor->getPianoRollViewState().visibleBeats, view.visibleBeats);
}

TEST_F (MidiImport, TheRegionFollowsTheNewLengthAndTheViewCentresTheNotes)
{
    // The imported notes end at beat 2, so the new length is 8 each time. A region starting at 7.5
    // would have only half a beat left, so it is reset to the whole pattern.
    const struct { double regStart, regEnd, wantStart, wantEnd; } cases[] = {
        { 30.0, 40.0, 0.0, 8.0 },     // starts past the end: the whole pattern
        { 7.5, 9.0, 0.0, 8.0 },       // within half a beat of the end
        { 2.0, 20.0, 2.0, 8.0 },      // its end comes down
        { 1.0, 3.0, 1.0, 3.0 },       // inside: kept
    };

    for (const auto& c : cases)
    {
        // A length of 64 makes each region fit the old pattern, so it is the import's shortening
        // that forces the adjustment. It must be set again per case because the previous import
        // left 8.
        editCurrentSong ([&] (SequencerSong& s) { s.regStart = c.regStart; s.regEnd = c.regEnd; s.loopLengthBeats = 64.0; });
        tick();
        ASSERT_TRUE (roll->importMidiFile (write ("region.mid", { TickTrack { at (0.0, 1.0, 50), at (1.0, 1.0, 70) } }, 480)));

        const auto& song = processor->getCurrentPatternSong();
        EXPECT_DOUBLE_EQ (song.regStart, c.wantStart) << c.regStart;
        EXPECT_DOUBLE_EQ (song.regEnd, c.wantEnd) << c.regStart;
    }

    // (50 + 70) / 2 - 13 / 2 = 54, stored with the view.
    EXPECT_EQ (access->lowestMidiNote, 54);
    EXPECT_EQ (processor->getPianoRollViewState().lowestMidiNote, 54);
    EXPECT_DOUBLE_EQ (processor->getPianoRollViewState().visibleBeats, 8.0);

    // With folded rows the note range is left alone; high notes clamp the window.
    roll->setFoldMode (true);
    // Centring on the note at 100 would move this value far from 40, so an unwanted change would
    // be plain.
    access->lowestMidiNote = 40;
    ASSERT_TRUE (roll->importMidiFile (write ("fold.mid", { TickTrack { at (0.0, 1.0, 100) } }, 480)));
    EXPECT_EQ (access->lowestMidiNote, 40);

    roll->setFoldMode (false);
    ASSERT_TRUE (roll->importMidiFile (write ("high.mid", { TickTrack { at (0.0, 1.0, 108) } }, 480)));
    // Centring alone would give 108 - 6 = 102 and reach above the top pitch; with 13 rows the
    // clamp gives 95.
    EXPECT_EQ (access->lowestMidiNote, 108 - access->visibleNotesCount);
}

TEST_F (MidiImport, OnlyTheActiveTrackChangesInOneUndoStep)
{
    // Track 1 is made active in both the processor and the roll, with a track on either side to
    // reveal writes to the wrong one.
    processor->setEnabledTrackCount (3);
    processor->setActiveTrack (1);
    roll->setActiveTrack (1);
    setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
    setTrackNotes (1, { plainNote (0.0, 1.0, 62), plainNote (1.0, 1.0, 64) });
    processor->setLyricText (processor->getCurrentPatternIndex(), 1, "keep me", true);
    tick();
    // The selection is kept by note index, so a flag left over from the old notes would mark an
    // unrelated new one.
    roll->selected[0] = true;
    // Drops steps left by the setup, so the count of one below belongs to the import alone.
    roll->clearUndoHistory();

    const auto before = processor->getCurrentPatternSong();
    const int refreshes = editor.trackSettingsRefreshes;
    ASSERT_TRUE (roll->importMidiFile (write ("one.mid", { TickTrack { at (0.5, 1.0, 67) } }, 480)));

    const auto& song = processor->getCurrentPatternSong();
    EXPECT_EQ (song.tracks[1].count, 1);
    EXPECT_EQ (song.tracks[1].notes[0].midi, 67);
    // Compares tracks and not whole songs, because the import may also change song-wide values
    // such as the loop length.
    EXPECT_EQ (std::memcmp (&song.tracks[0], &before.tracks[0], sizeof (TrackNotes)), 0);
    EXPECT_EQ (std::memcmp (&song.tracks[2], &before.tracks[2], sizeof (TrackNotes)), 0);
    EXPECT_EQ (processor->getLyricText (1), "keep me");
    EXPECT_FALSE (roll->hasSelection());
    EXPECT_EQ (editor.trackSettingsRefreshes, refreshes + 1);
    EXPECT_EQ (access->undoSnapshots[(size_t) processor->getCurrentPatternIndex()].size(), 1u);

    // One undo has to bring back both the two old notes and the old length, which shows that they
    // share a snapshot.
    ASSERT_TRUE (roll->undo());
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count, 2);
    EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().loopLengthBeats, before.loopLengthBeats);
}

TEST_F (MidiImport, ADroppedFileIsImported)
{
    const auto file = write ("drop.mid", { TickTrack { at (0.0, 1.0, 65) } }, 480);
    // The drop handler is given full paths and its result is not used here, so success is read
    // from the active track.
    roll->filesDropped ({ file.getFullPathName() }, 10, 10);

    ASSERT_EQ (active().count, 1);
    EXPECT_EQ (active().notes[0].midi, 65);
}
