/*
 * Checks that a track's sound, its notes and its audio survive the trip through files: patches are
 * saved and loaded across tracks, patterns are exported as MIDI, and songs are rendered to WAV.
 * The tests built on the fixture start from a fresh processor and an empty temporary folder, set
 * parameters or notes, write a file and read it back through JUCE's own readers or through the
 * processor. Track and pattern arguments count from zero while parameter ids count from one, so
 * track 2 in a call appears as "track3" or "t3" in an id. Export and render calls work on the
 * current pattern unless the chain is enabled, so the order of pattern selection matters.
 */
#include "model/TarvikAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
    // Holds the processor and scratch folder for one test. GoogleTest builds a new fixture object
    // per test, so parameters, undo history and the sound clipboard don't leak from one test to
    // the next.
    class TrackFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = std::make_unique<TarvikAudioProcessor>();
            // createTempFile only picks an unused name, so the directory has to be created before
            // files can be written into it.
            folder = juce::File::createTempFile ("lirrabel-tests");
            folder.createDirectory();
        }

        // GoogleTest runs this even after a failed ASSERT, so the files are removed in that case
        // too.
        void TearDown() override { folder.deleteRecursively(); }

        // The result of getParameter is dereferenced unchecked, so the id must exist; a misspelt
        // one gives a null pointer rather than a test failure.
        juce::RangedAudioParameter& param (const juce::String& id) { return *processor->getValueTreeState().getParameter (id); }
        // Parameters store a normalised 0..1 value; this converts it to the parameter's own units,
        // such as dB or a choice index.
        float plain (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
        void set (const juce::String& id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }

        // Returns null when the file can't be opened or parsed, so callers should test the pointer
        // before using it. A wrong MIDI file type is reported as a failure but the parsed file is
        // still returned.
        std::unique_ptr<juce::MidiFile> readMidi (const juce::File& file)
        {
            juce::FileInputStream in (file);
            auto midi = std::make_unique<juce::MidiFile>();
            int format = 0;
            // The second argument makes JUCE add matching note-offs where a note-on lacks one;
            // format receives the file type.
            if (! in.openedOk() || ! midi->readFrom (in, true, &format))
                return nullptr;
            EXPECT_EQ (format, 1);
            return midi;
        }

        // Edits a heap copy of the song and hands it back to the processor. The chosen pattern
        // stays current afterwards, so a test that sets up several patterns must select the one it
        // wants to export.
        void setSong (int pattern, std::function<void (SequencerSong&)> edit)
        {
            processor->setCurrentPattern (pattern, false);
            auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
            edit (*song);
            processor->setCurrentPatternSong (*song);
        }

        // Fills slot i with a fresh note, so fields not passed here return to their defaults;
        // change velocity or mute after the call. Times are in beats.
        static void putNote (SequencerSong& song, int track, int i, double start, double len, int midi, const char* text = "")
        {
            auto& n = song.tracks[track].notes[i];
            n = Note {};
            n.start = start;
            n.len = len;
            n.midi = (std::uint8_t) midi;
            copySyllableText (n.txt, text);
            // The count only grows: writing slot 4 makes it at least 5, and rewriting slot 0 later
            // leaves it there. Slots should be filled without gaps, since a skipped one would be
            // counted as well.
            song.tracks[track].count = juce::jmax (song.tracks[track].count, i + 1);
        }

        std::unique_ptr<TarvikAudioProcessor> processor;
        juce::File folder;
    };
}

TEST (TrackSoundKeys, PatchOrderAndGenericKeys)
{
    // Positions matter as well as names, because old patches address values by index, as "p0" does
    // for the machine.
    const auto ids = trackParameterIds (2);
    ASSERT_EQ (ids.size(), 70u);
    EXPECT_EQ (ids[0], "track3Machine");
    EXPECT_EQ (ids[5], "t3HarmMode");
    EXPECT_EQ (ids[9], "track3GainDb");
    EXPECT_EQ (ids[32], "t3FxBypass");
    EXPECT_EQ (ids[69], "t3RevDuck");

    for (const auto& id : ids)
    {
        EXPECT_FALSE (id.endsWith ("Mute") || id.endsWith ("Solo") || id.endsWith ("MidiCh")) << id;
        // The index is recovered from the element's address, which works because id is a reference
        // into the vector; a by-value loop variable would break it. Equal keys at equal positions
        // are what let a patch move between tracks.
        EXPECT_EQ (genericParameterKey (id), genericParameterKey (trackParameterIds (0)[(size_t) (&id - ids.data())]));
    }

    // Covers ids with no track prefix, both prefix styles, and bare prefixes: "t1" stays as it is,
    // while "track1" leaves an empty key.
    struct Row { const char* id; const char* key; };
    for (const auto& r : { Row { "machine", "machine" }, Row { "track2Machine", "machine" }, Row { "track1GainDb", "gainDb" },
                           Row { "t3PostEqMidQ", "postEqMidQ" }, Row { "t1", "t1" }, Row { "track1", "" } })
        EXPECT_EQ (genericParameterKey (r.id), r.key) << r.id;
}

TEST_F (TrackFileTest, APatchFromTrackOneLoadsOntoTrackThreeAsOneUndoStep)
{
    set ("machine", 9.0f);
    set ("t1DistOn", 1.0f);
    set ("t1RevDecay", 0.8f);
    set ("track1GainDb", -6.0f);
    const auto file = folder.getChildFile ("voice.lirtrk");
    ASSERT_TRUE (processor->saveTrackPatch (0, file));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "LirrabelTrackPatch");
    EXPECT_EQ (xml->getIntAttribute ("version"), 3);
    // 70 parameter values plus the version attribute.
    EXPECT_EQ (xml->getNumAttributes(), 71);

    // Drops the steps left by the set calls, so the stack size below counts the load alone.
    processor->clearUndoHistory();
    ASSERT_TRUE (processor->loadTrackPatch (2, file));
    EXPECT_EQ (plain ("track3Machine"), 9.0f);
    EXPECT_EQ (plain ("t3DistOn"), 1.0f);
    EXPECT_NEAR (plain ("t3RevDecay"), 0.8f, 1e-4f);
    EXPECT_NEAR (plain ("track3GainDb"), -6.0f, 1e-3f);

    EXPECT_EQ (processor->getUndoStack().size(), 1u);
    processor->performUndo (nullptr);
    // 4 is the machine track 3 had before the load, so undo has to bring back the old value and
    // not zero.
    EXPECT_EQ (plain ("track3Machine"), 4.0f);
    EXPECT_EQ (plain ("t3DistOn"), 0.0f);
}

TEST_F (TrackFileTest, OlderPatchFormsAndForeignFiles)
{
    const auto old = folder.getChildFile ("old.tvtrk");
    // Mixes the forms an old patch may hold: a capitalised key, positional keys, and a full id.
    // "p37" lands on DistAmt, while "track1Pan" isn't taken as a pan value and pan stays at 0.
    old.replaceWithText ("<?xml version=\"1.0\"?><TARVIKTRACKPATCH version=\"2\" DistOn=\"1\" p37=\"0.25\" machine=\"2\" p0=\"7\" track1Pan=\"0.3\"/>");
    ASSERT_TRUE (processor->loadTrackPatch (1, old));
    EXPECT_EQ (plain ("t2DistOn"), 1.0f);
    EXPECT_NEAR (plain ("t2DistAmt"), 0.25f, 1e-4f);
    EXPECT_EQ (plain ("track2Machine"), 2.0f); // the generic key wins over "p0"
    EXPECT_NEAR (plain ("track2Pan"), 0.0f, 1e-4f);

    const auto outOfRange = folder.getChildFile ("wild.lirtrk");
    // One bad value of each kind: 99 dB is limited to the 8 dB maximum, "nan" leaves pan at 0, and
    // 3.4 snaps to machine 3. The load as a whole still succeeds.
    outOfRange.replaceWithText ("<LirrabelTrackPatch gainDb=\"99\" pan=\"nan\" machine=\"3.4\"/>");
    ASSERT_TRUE (processor->loadTrackPatch (0, outOfRange));
    EXPECT_NEAR (plain ("track1GainDb"), 8.0f, 1e-3f);
    EXPECT_NEAR (plain ("track1Pan"), 0.0f, 1e-4f);
    EXPECT_EQ (plain ("machine"), 3.0f);

    // Snapshot taken so that both a wrong root tag and a missing file can be shown to change no
    // parameter.
    const auto before = processor->captureParameterValues();
    const auto foreign = folder.getChildFile ("foreign.xml");
    foreign.replaceWithText ("<SomethingElse machine=\"9\"/>");
    EXPECT_FALSE (processor->loadTrackPatch (0, foreign));
    EXPECT_FALSE (processor->loadTrackPatch (0, folder.getChildFile ("missing.lirtrk")));
    EXPECT_EQ (processor->captureParameterValues(), before);
}

TEST_F (TrackFileTest, CopyAndPasteTrackSounds)
{
    EXPECT_FALSE (processor->pasteTrackSound (1));
    // One value short of the 70 a track sound has, so it's refused.
    EXPECT_FALSE (processor->applyTrackSoundValues (1, std::vector<float> (69, 0.0f)));

    set ("track1Width", 0.6f);
    set ("t1ModMode", 2.0f);
    set ("track1Mute", 1.0f);
    EXPECT_FALSE (processor->hasTrackSoundClipboard());
    processor->copyTrackSound (0);
    EXPECT_TRUE (processor->hasTrackSoundClipboard());
    // The undo count at the end should cover the paste alone.
    processor->clearUndoHistory();
    ASSERT_TRUE (processor->pasteTrackSound (1));

    EXPECT_NEAR (plain ("track2Width"), 0.6f, 1e-4f);
    EXPECT_EQ (plain ("t2ModMode"), 2.0f);
    EXPECT_EQ (plain ("track2Mute"), 0.0f); // mute is not part of a sound
    EXPECT_EQ (processor->getUndoStack().size(), 1u);
}

TEST_F (TrackFileTest, MidiExportOfTheCurrentPatternAndTheChain)
{
    // Each note exercises one export rule within an 8-beat loop: a lyric, a note cut at the loop
    // end, a muted note, a note starting too late, and one with zero velocity.
    setSong (1, [] (SequencerSong& s)
    {
        s.loopLengthBeats = 8.0;
        putNote (s, 0, 0, 0.0, 1.0, 60, "la");
        putNote (s, 0, 1, 1.0, 20.0, 62, "-");   // ends after the loop end
        putNote (s, 0, 2, 2.0, 1.0, 64);         // mute
        s.tracks[0].notes[2].mut = 1;
        putNote (s, 0, 3, 9.0, 1.0, 65);         // after the loop end
        putNote (s, 0, 4, 3.0, 1.0, 67, "da");
        // In MIDI a note-on with velocity 0 means note-off, so the export has to raise this to 1
        // for the note to survive.
        s.tracks[0].notes[4].vel = 0;
    });
    setSong (4, [] (SequencerSong& s)
    {
        s.loopLengthBeats = 4.0;
        putNote (s, 0, 0, 0.5, 1.0, 70, "mi");
    });

    // Setting up pattern 4 left it current, so pattern 1 is selected again before the export.
    processor->setCurrentPattern (1, false);
    const auto single = folder.getChildFile ("single.mid");
    // A track argument of -1 exports the enabled tracks together; zero or above picks a single
    // track.
    ASSERT_TRUE (processor->exportMidiFile (single, -1));
    auto midi = readMidi (single);
    ASSERT_NE (midi, nullptr);
    // 960 ticks per quarter note, so the tick of an event is its beat times 960.
    EXPECT_EQ (midi->getTimeFormat(), 960);
    ASSERT_EQ (midi->getNumTracks(), 2);

    const auto* tempoTrack = midi->getTrack (0);
    ASSERT_TRUE (tempoTrack->getEventPointer (0)->message.isTempoMetaEvent());
    // Half a second per quarter note is 120 BPM.
    EXPECT_NEAR (tempoTrack->getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5, 1e-9);

    const auto* voice = midi->getTrack (1);
    std::vector<std::pair<int, int>> ons, offs;
    juce::StringArray lyrics, names;

    for (const auto* e : *voice)
    {
        const auto& m = e->message;
        // isNoteOn is false for velocity 0 by default, so the zero-velocity note is counted here
        // only if its velocity was raised.
        if (m.isNoteOn()) { ons.emplace_back (m.getNoteNumber(), (int) m.getTimeStamp()); EXPECT_EQ (m.getChannel(), 1); }
        else if (m.isNoteOff()) offs.emplace_back (m.getNoteNumber(), (int) m.getTimeStamp());
        else if (m.isTextMetaEvent() && m.getMetaEventType() == 5) lyrics.add (m.getTextFromTextMetaEvent());
        else if (m.isTrackNameEvent()) names.add (m.getTextFromTextMetaEvent());
    }

    EXPECT_EQ (names, juce::StringArray ("Lirrabel Track 1"));
    ASSERT_EQ (ons.size(), 3u);
    // Beats 0, 1 and 3 become ticks 0, 960 and 2880. The muted note at beat 2 and the one at beat
    // 9 are absent.
    EXPECT_EQ (ons[0], std::make_pair (60, 0));
    EXPECT_EQ (ons[1], std::make_pair (62, 960));
    EXPECT_EQ (ons[2], std::make_pair (67, 2880));
    EXPECT_NE (std::find (offs.begin(), offs.end(), std::make_pair (62, 8 * 960)), offs.end()); // cut at the loop end
    // The "-" of the second note produces no lyric event.
    EXPECT_EQ (lyrics, juce::StringArray ({ "la", "da" }));

    for (const auto* e : *voice)
        if (e->message.isNoteOn() && e->message.getNoteNumber() == 67)
            EXPECT_EQ (e->message.getVelocity(), 1);

    // Chain: patterns 2 and 5, the second shifted by the first's length.
    processor->setPatternInChain (0, false);
    processor->setPatternInChain (1, true);
    processor->setPatternInChain (4, true);
    processor->setPatternChainEnabled (true, false);
    const auto chained = folder.getChildFile ("chain.mid");
    ASSERT_TRUE (processor->exportMidiFile (chained, 0));
    midi = readMidi (chained);
    ASSERT_NE (midi, nullptr);
    int lastOn = -1;
    for (const auto* e : *midi->getTrack (1))
        if (e->message.isNoteOn())
            lastOn = (int) e->message.getTimeStamp();
    // The second pattern's note at beat 0.5 follows 8 beats of the first: 8.5 * 960 = 8160.
    EXPECT_EQ (lastOn, (8 + 0.5) * 960);
}

TEST_F (TrackFileTest, MidiExportWritesEmptyTracksOnlyWhenNeeded)
{
    processor->setEnabledTrackCount (3);

    setSong (2, [] (SequencerSong& s) { putNote (s, 0, 0, 0.0, 1.0, 60); putNote (s, 2, 0, 1.0, 1.0, 64); });
    const auto all = folder.getChildFile ("all.mid");
    ASSERT_TRUE (processor->exportMidiFile (all, -1));
    EXPECT_EQ (readMidi (all)->getNumTracks(), 3); // tempo, track 1, track 3

    const auto only2 = folder.getChildFile ("only2.mid");
    // Track index 1 has no notes here, yet asking for it by itself still writes it beside the
    // tempo track.
    ASSERT_TRUE (processor->exportMidiFile (only2, 1));
    EXPECT_EQ (readMidi (only2)->getNumTracks(), 2);

    setSong (3, [] (SequencerSong& s) { putNote (s, 1, 0, 0.0, 1.0, 60); });
    const auto firstEmpty = folder.getChildFile ("first-empty.mid");
    ASSERT_TRUE (processor->exportMidiFile (firstEmpty, -1));
    EXPECT_EQ (readMidi (firstEmpty)->getNumTracks(), 3); // tempo, empty track 1, track 2

    // Missing parent directories make the export fail.
    EXPECT_FALSE (processor->exportMidiFile (folder.getChildFile ("no/such/dir/x.mid"), -1));
}

TEST_F (TrackFileTest, MidiExportTempoFallsBackAndClamps)
{
    const auto file = folder.getChildFile ("tempo.mid");

    struct Case { double published; float bpm; double expected; };
    // A published tempo above zero wins over the parameter and is limited to 240; at zero the bpm
    // parameter is used instead.
    for (const auto& c : { Case { 400.0, 100.0f, 240.0 }, Case { 0.0, 100.0f, 100.0 }, Case { 90.0, 150.0f, 90.0 } })
    {
        processor->displayBpm = c.published;
        set ("bpm", c.bpm);
        ASSERT_TRUE (processor->exportMidiFile (file, -1));
        const auto midi = readMidi (file);
        ASSERT_NE (midi, nullptr);
        const auto& m = midi->getTrack (0)->getEventPointer (0)->message;
        // MIDI stores tempo as whole microseconds per quarter note, so 90 BPM comes back slightly
        // rounded and needs the tolerance.
        EXPECT_NEAR (60.0 / m.getTempoSecondsPerQuarterNote(), c.expected, 1e-3) << c.published;
    }
}

TEST_F (TrackFileTest, WavRenderLengthFollowsTempoPatternAndTails)
{
    juce::WavAudioFormat wav;

    // Renders, reopens the file and returns its length in samples. It uses EXPECT because ASSERT
    // returns void, which a lambda with a result can't do; the cast on -1 keeps both return types
    // equal.
    auto renderedLength = [&] (const char* name, int track)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (processor->renderWavFile (file, track));
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        EXPECT_NE (reader, nullptr);
        if (reader == nullptr)
            return (juce::int64) -1;
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->numChannels, 2u);
        return reader->lengthInSamples;
    };

    processor->prepareToPlay (48000.0, 512);
    processor->setCurrentPattern (1, false);
    setSong (1, [] (SequencerSong& s) { s.loopLengthBeats = 4.0; });
    processor->displayBpm = 120.0;
    // 4 beats at 120 BPM last 2 s, which is 96000 samples at 48 kHz. No effect tail is added yet.
    EXPECT_EQ (renderedLength ("bar.wav", -1), 96000);

    set ("t1RevOn", 1.0f);
    // The reverb tail adds another 96000 samples, or 2 s.
    EXPECT_EQ (renderedLength ("bar-reverb.wav", -1), 192000);
    EXPECT_EQ (renderedLength ("track2.wav", 1), 96000); // track 2 is not enabled: no tail
    set ("t1RevOn", 0.0f);

    processor->setCurrentPatternSong ([] { SequencerSong s; initEmptyPatternSong (s); s.loopLengthBeats = 1.0; return s; }());
    processor->displayBpm = 240.0;
    // One beat at 240 BPM is 0.25 s, or 12000 samples.
    EXPECT_EQ (renderedLength ("beat.wav", -1), 12000);

    processor->prepareToPlay (8000.0, 512); // outside 22050..192000: 44100
    // The same 0.25 s at the 44100 Hz fallback rate gives 11025 samples.
    EXPECT_EQ (renderedLength ("fallback.wav", -1), 11025);

    // The live project's solo and mute stay as they were.
    EXPECT_EQ (plain ("track2Solo"), 0.0f);
}

TEST_F (TrackFileTest, AWavRenderLetsTheLastNoteReleaseInsteadOfCuttingIt)
{
    processor->prepareToPlay (48000.0, 512);
    processor->displayBpm = 120.0;
    setSong (1, [] (SequencerSong& s)
    {
        s.loopLengthBeats = 4.0;
        putNote (s, 0, 0, 2.0, 2.0, 60, "la"); // sounds up to the pattern end
    });
    // With delay and reverb off, the length beyond the pattern comes from the note's release.
    set ("t1DlyOn", 0.0f);
    set ("t1RevOn", 0.0f);

    const auto file = folder.getChildFile ("release.wav");
    ASSERT_TRUE (processor->renderWavFile (file, -1));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);

    const auto length = (int) reader->lengthInSamples;
    EXPECT_GT (length, 96000);
    // 12000 samples are 0.25 s at 48 kHz.
    EXPECT_LE (length, 96000 + 12000); // at most the reported tail
    juce::AudioBuffer<float> audio (2, length);
    ASSERT_TRUE (reader->read (&audio, 0, length, 0, true, true));

    const int window = 480; // 10 ms
    // Measures from 40 to 20 ms before the pattern end. Without this check a silent file would
    // pass the smoothness tests below.
    ASSERT_GT (audio.getMagnitude (0, 96000 - 4 * window, 2 * window), 0.01f) << "the note sounds before the end";

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* x = audio.getReadPointer (ch);
        EXPECT_EQ (x[length - 1], 0.0f);

        // The end is no jump: the last 10 ms move no faster than the 10 ms before them.
        auto largestStep = [x] (int from, int to)
        {
            float step = 0.0f;
            for (int i = from + 1; i < to; ++i)
                step = std::max (step, std::abs (x[i] - x[i - 1]));
            return step;
        };

        // Compares the largest sample-to-sample change in the final two windows; a cut-off
        // waveform would show a bigger step at the end. The small margin absorbs rounding when
        // both windows are nearly silent.
        EXPECT_LE (largestStep (length - window, length), largestStep (length - 2 * window, length - window) + 1.0e-6f);
    }
}
