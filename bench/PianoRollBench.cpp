#include "BenchSongs.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
    /** A new-project processor and a roll of the editor's usual size, never on screen. */
    struct RollBench
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TarvikAudioProcessor processor;
        TarvikPianoRoll roll { processor };

        RollBench()
        {
            roll.setBounds (0, 0, 648, 336);
            roll.refreshFromProcessor();
        }
    };
}

// Budget: 20 us per tick of a stopped roll whose song did not change.
static void pianoRollRefreshUnchanged (benchmark::State& state)
{
    RollBench bench;

    for (auto _ : state)
        bench.roll.refreshFromProcessor();
}
BENCHMARK (pianoRollRefreshUnchanged)->Unit (benchmark::kMicrosecond);

// Budget: 10 us with scale rows and fold rows both to build.
static void pianoRollRebuildRowMaps (benchmark::State& state)
{
    RollBench bench;
    bench.roll.workingSong.scRoot = 2;
    bench.roll.workingSong.scType = 1;
    bench.roll.foldMode = true;

    for (auto _ : state)
    {
        bench.roll.rebuildRowMaps();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (pianoRollRebuildRowMaps)->Unit (benchmark::kMicrosecond);

// Budget: 50 us per zoom step, view state stored, without painting.
static void pianoRollZoomStep (benchmark::State& state)
{
    RollBench bench;
    bool in = true;

    for (auto _ : state)
    {
        bench.roll.zoomHorizontally (in ? 1.0 / 1.35 : 1.35, 6.0);
        in = ! in;
    }
}
BENCHMARK (pianoRollZoomStep)->Unit (benchmark::kMicrosecond);

// Budget: 50 us per scroll step arriving from the scroll bar.
static void pianoRollScrollStep (benchmark::State& state)
{
    RollBench bench;
    bench.roll.zoomHorizontally (0.5, 0.0);
    double start = 0.0;

    for (auto _ : state)
    {
        start = start > 7.0 ? 0.0 : start + 0.5;
        bench.roll.scrollBarMoved (nullptr, start);
    }
}
BENCHMARK (pianoRollScrollStep)->Unit (benchmark::kMicrosecond);

namespace
{
    /** Three full tracks of notes that each carry a text of their own. */
    void fillTextedSong (TarvikPianoRoll& roll)
    {
        fillFullTracks (roll.workingSong, true, false);
        roll.commitNotes();
    }
}

// Budget: 10 ms for the snapshot, the global marker and the commit that publishes.
static void pianoRollPushUndoAndCommit (benchmark::State& state)
{
    RollBench bench;
    fillTextedSong (bench.roll);

    for (auto _ : state)
    {
        bench.roll.pushUndoSnapshot();
        bench.roll.commitNotes();
    }
}
BENCHMARK (pianoRollPushUndoAndCommit)->Unit (benchmark::kMillisecond);

// Budget: 12 ms per undo of a full song.
static void pianoRollUndo (benchmark::State& state)
{
    RollBench bench;
    fillTextedSong (bench.roll);

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.roll.pushUndoSnapshot();
        state.ResumeTiming();
        benchmark::DoNotOptimize (bench.roll.undo());
    }
}
BENCHMARK (pianoRollUndo)->Unit (benchmark::kMillisecond);

namespace
{
    void fillLaneWithPoints (TarvikPianoRoll& roll)
    {
        roll.setExprLaneExpanded (true);
        roll.setExprMode (1);
        auto& lane = roll.workingSong.tracks[0].lanes[1];
        lane.count = maxAutomationPoints;

        for (int i = 0; i < maxAutomationPoints; ++i)
            lane.points[i] = { i * 0.25, (i % 2 == 0) ? -0.6f : 0.6f, 0.4f };
    }
}

// Budget: 20 us over 64 points, pointer between points so no early answer.
static void pianoRollLanePointAt (benchmark::State& state)
{
    RollBench bench;
    fillLaneWithPoints (bench.roll);
    float x = 50.0f;

    for (auto _ : state)
    {
        x = x > 640.0f ? 50.0f : x + 3.7f;
        benchmark::DoNotOptimize (bench.roll.lanePointAt ({ x, 290.0f }));
    }
}
BENCHMARK (pianoRollLanePointAt)->Unit (benchmark::kMicrosecond);

// Budget: 20 us over 63 segments.
static void pianoRollLaneSegmentAt (benchmark::State& state)
{
    RollBench bench;
    fillLaneWithPoints (bench.roll);
    float x = 50.0f;

    for (auto _ : state)
    {
        x = x > 640.0f ? 50.0f : x + 3.7f;
        benchmark::DoNotOptimize (bench.roll.laneSegmentAt ({ x, 290.0f }));
    }
}
BENCHMARK (pianoRollLaneSegmentAt)->Unit (benchmark::kMicrosecond);

namespace
{
    /** One paint of the whole roll, children included, into a software image of its size. */
    void paintInto (TarvikPianoRoll& roll, juce::Image& image)
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }
}

// Budget: 8 ms for the demo pattern at 1248 x 420, lane expanded, 16 beats shown.
static void pianoRollPaintDemo (benchmark::State& state)
{
    RollBench bench;
    bench.roll.setBounds (0, 0, 1248, 420);
    bench.roll.setExprLaneExpanded (true);
    juce::Image image (juce::Image::ARGB, 1248, 420, true, juce::SoftwareImageType());

    for (auto _ : state)
        paintInto (bench.roll, image);
}
BENCHMARK (pianoRollPaintDemo)->Unit (benchmark::kMillisecond);

// Budget: 40 ms with 3 x 256 notes on screen, curves shown, 64 lane points, at 1600 x 800.
static void pianoRollPaintWorstCase (benchmark::State& state)
{
    RollBench bench;
    bench.processor.setEnabledTrackCount (3);
    bench.roll.setBounds (0, 0, 1600, 800);
    fillTextedSong (bench.roll);

    for (auto& track : bench.roll.workingSong.tracks)
    {
        track.autoPitch = 60.0f;

        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = track.notes[i];
            note.midi = (std::uint8_t) (48 + i % 13);   // all on the 13 shown rows
            note.lnk = (std::uint8_t) (i % 4 != 3);
            note.brt = (std::uint8_t) (i % 8 == 7);
            note.psl = (std::int8_t) (i % 3 - 1);
            note.vib = 20;
        }
    }

    bench.roll.zoomToFit();
    fillLaneWithPoints (bench.roll);
    juce::Image image (juce::Image::ARGB, 1600, 800, true, juce::SoftwareImageType());

    for (auto _ : state)
        paintInto (bench.roll, image);
}
BENCHMARK (pianoRollPaintWorstCase)->Unit (benchmark::kMillisecond);

// Budget: 15 ms to rebuild a 64-syllable line over 32 beats, undo step and commit included.
static void pianoRollDistributeLyricLine (benchmark::State& state)
{
    RollBench bench;
    SequencerSong song = bench.processor.getCurrentPatternSong();
    song.loopLengthBeats = 32.0;
    song.regEn = 1;
    song.regStart = 0.0;
    song.regEnd = 32.0;
    bench.processor.setCurrentPatternSong (song);

    juce::StringArray words;

    for (int i = 0; i < 64; ++i)
        words.add (i % 8 == 7 ? "la," : "la");

    bench.processor.setLyricText (bench.processor.getCurrentPatternIndex(), 0, words.joinIntoString (" "), true);
    bench.roll.refreshFromProcessor();

    for (auto _ : state)
        bench.roll.distributeLyricText (true, nullptr, false);

    state.counters["syllables"] = (double) bench.processor.getSyllablePlan (0).lyricCount;
}
BENCHMARK (pianoRollDistributeLyricLine)->Unit (benchmark::kMillisecond);

namespace
{
    /** 256 notes on the active track spread over a 64-beat pattern. */
    void fillActiveTrack (TarvikPianoRoll& roll)
    {
        roll.workingSong.loopLengthBeats = 64.0;
        auto& track = roll.workingSong.tracks[0];
        track.count = maxNotesPerTrack;

        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = track.notes[i];
            note = Note {};
            note.start = i * 0.25 + 0.013 * (i % 5);
            note.len = 0.2;
            note.midi = (std::uint8_t) (48 + i % 24);
        }

        roll.commitNotes();
    }

    using RollCommand = bool (TarvikPianoRoll::*)();

    void runCommand (benchmark::State& state, RollCommand command)
    {
        RollBench bench;
        fillActiveTrack (bench.roll);

        for (auto _ : state)
            benchmark::DoNotOptimize ((bench.roll.*command)());
    }
}

// Budget: 12 ms each over 256 notes, undo snapshot and commit included.
static void pianoRollQuantize256 (benchmark::State& state) { runCommand (state, &TarvikPianoRoll::quantizeNotes); }
BENCHMARK (pianoRollQuantize256)->Unit (benchmark::kMillisecond);

static void pianoRollLegato256 (benchmark::State& state) { runCommand (state, &TarvikPianoRoll::legatoNotes); }
BENCHMARK (pianoRollLegato256)->Unit (benchmark::kMillisecond);

static void pianoRollHumanize256 (benchmark::State& state) { runCommand (state, &TarvikPianoRoll::humanizeNotes); }
BENCHMARK (pianoRollHumanize256)->Unit (benchmark::kMillisecond);

// Budget: 50 ms to import a file of 10,000 events (5,000 notes, 256 kept).
static void pianoRollImportMidi10k (benchmark::State& state)
{
    RollBench bench;

    juce::MidiMessageSequence sequence;

    for (int i = 0; i < 5000; ++i)
    {
        const int note = 36 + i % 48;
        sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), i * 240.0);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note), i * 240.0 + 200.0);
    }

    sequence.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (sequence);

    const auto file = juce::File::createTempFile (".mid");
    {
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (bench.roll.importMidiFile (file));

    file.deleteFile();
}
BENCHMARK (pianoRollImportMidi10k)->Unit (benchmark::kMillisecond);

namespace
{
    /** A left-button event at a roll position, as JUCE hands it to the roll. */
    juce::MouseEvent rollMouseEvent (TarvikPianoRoll& roll, juce::Point<float> p, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &roll, &roll, now, p, now, 1, dragged);
    }

    /** The active track full: 256 notes over the first 8 of 16 beats on the 13 shown rows. */
    void fillActiveTrackForGestures (TarvikPianoRoll& roll)
    {
        auto& track = roll.workingSong.tracks[0];
        track.count = maxNotesPerTrack;

        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = track.notes[i];
            note = Note {};
            note.start = i * 0.03125;
            note.len = 0.03125;
            note.midi = (std::uint8_t) (48 + i % 13);
        }

        roll.commitNotes();
        roll.zoomToFit();
    }
}

// Budget: 0.2 ms per move step with all 256 notes selected, without painting.
static void pianoRollMoveDragStep (benchmark::State& state)
{
    RollBench bench;
    fillActiveTrackForGestures (bench.roll);
    bench.roll.selectAll();

    const auto r = juce::Rectangle<float> (48.0f, 24.0f, 600.0f, 260.0f);
    // Press inside note 100 (beat 3.125, row of MIDI 57), then move back and forth.
    const juce::Point<float> at { r.getX() + (float) (3.14 / 16.0) * r.getWidth(), 24.0f + 3.5f * 20.0f };
    bench.roll.mouseDown (rollMouseEvent (bench.roll, at, false));
    float dx = 0.0f;

    for (auto _ : state)
    {
        dx = dx > 60.0f ? -60.0f : dx + 7.0f;
        bench.roll.mouseDrag (rollMouseEvent (bench.roll, at.translated (dx, dx * 0.2f), true));
    }

    // Where the first note went: it must have moved for the figure to count.
    state.counters["firstStart"] = bench.roll.workingSong.tracks[0].notes[0].start;
    bench.roll.mouseUp (rollMouseEvent (bench.roll, at, false));
}
BENCHMARK (pianoRollMoveDragStep)->Unit (benchmark::kMicrosecond);

// Budget: 10 us over 256 notes, the pointer mostly between notes so all are tested.
static void pianoRollHitTestNote (benchmark::State& state)
{
    RollBench bench;
    fillActiveTrackForGestures (bench.roll);
    float x = 50.0f;

    for (auto _ : state)
    {
        x = x > 640.0f ? 50.0f : x + 3.7f;
        bool left = false, right = false;
        benchmark::DoNotOptimize (bench.roll.hitTestNote ({ x, 30.0f }, left, right));
    }
}
BENCHMARK (pianoRollHitTestNote)->Unit (benchmark::kMicrosecond);
