#include "BenchSongs.h"
#include "editor/ApplicationDataFolder.h"
#include "editor/EditorFixture.h"
#include "editor/TarvikAudioProcessorEditor.h"
#include "widgets/SkinImages.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <optional>
#include <string>

namespace
{
    /** Builds and takes down the window on a new project, its first refresh included;
        with warm skins another holder keeps the decoded skin images alive meanwhile. */
    void constructAndDestroy (benchmark::State& state, bool warmSkins)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const juce::TemporaryFile dataFolder ("LirrabelBenchData");
        setApplicationDataFolder (dataFolder.getFile());
        TarvikAudioProcessor processor;
        std::optional<juce::SharedResourcePointer<SkinImages>> skins;

        if (warmSkins)
            skins.emplace();

        for (auto _ : state)
        {
            auto editor = std::make_unique<TarvikAudioProcessorEditor> (processor);
            benchmark::DoNotOptimize (editor.get());
            editor.reset();
        }

        skins.reset();
        setApplicationDataFolder ({});
        dataFolder.getFile().deleteRecursively();
    }

    /** Three enabled tracks of 256 notes each, every lyric line long enough for a full plan. */
    void fillThreeFullTracks (TarvikAudioProcessor& processor)
    {
        processor.setEnabledTrackCount (3);
        std::string words;

        for (int i = 0; i < 140; ++i)
            words += "la ";

        for (int t = 0; t < 3; ++t)
            processor.setLyricText (processor.getCurrentPatternIndex(), t, juce::String (words), false);

        auto song = processor.getCurrentPatternSong();
        fillFullTracks (song, false, true);
        processor.setCurrentPatternSong (song);
    }
}

// Budget: 1 ms per tick with nothing changed since the last one (the period is 33 ms).
static void editorRefreshTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::TemporaryFile dataFolder ("LirrabelBenchData");
    setApplicationDataFolder (dataFolder.getFile());

    {
        TarvikAudioProcessor processor;
        fillThreeFullTracks (processor);
        processor.lastStartedNote[1] = 200;
        TarvikAudioProcessorEditor editor (processor);
        editor.timerCallback();

        for (auto _ : state)
            editor.timerCallback();

        state.counters["syllables"] = (double) processor.getSyllablePlan (0).lyricCount;
        state.counters["notes"] = (double) processor.getCurrentPatternSong().tracks[2].count;
    }

    setApplicationDataFolder ({});
    dataFolder.getFile().deleteRecursively();
}
BENCHMARK (editorRefreshTick)->Unit (benchmark::kMicrosecond);

// Budget: 300 ms on one core, the skin images decoded afresh as when a host opens the window.
static void editorConstructAndDestroy (benchmark::State& state) { constructAndDestroy (state, false); }
BENCHMARK (editorConstructAndDestroy)->Unit (benchmark::kMillisecond);

static void editorConstructAndDestroyWarmSkins (benchmark::State& state) { constructAndDestroy (state, true); }
BENCHMARK (editorConstructAndDestroyWarmSkins)->Unit (benchmark::kMillisecond);

namespace
{
    /** A new project's editor at its default size, 1336 x 860, with the data folder kept aside. */
    struct OpenEditor
    {
        OpenEditor() { setApplicationDataFolder (dataFolder.getFile()); }

        ~OpenEditor()
        {
            editor.reset();
            setApplicationDataFolder ({});
            dataFolder.getFile().deleteRecursively();
        }

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const juce::TemporaryFile dataFolder { "LirrabelBenchData" };
        TarvikAudioProcessor processor;
        std::unique_ptr<TarvikAudioProcessorEditor> editor = std::make_unique<TarvikAudioProcessorEditor> (processor);
    };

    void paintInto (juce::Component& component, juce::Image& canvas, juce::Rectangle<int> clip)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (clip);
        component.paintEntireComponent (g, false);
    }
}

// Budget: 20 ms for the whole window, children included.
static void editorFullPaint (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
        paintInto (editor, canvas, editor.getLocalBounds());
}
BENCHMARK (editorFullPaint)->Unit (benchmark::kMillisecond);

// Budget: 2 ms for what the refresh timer repaints as the LCD glows: the LCD
// area at the default size (16, 589, 610 x 46).
static void editorLcdPaint (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
        paintInto (editor, canvas, { 16, 589, 610, 46 });
}
BENCHMARK (editorLcdPaint)->Unit (benchmark::kMillisecond);

// Budget: 0.3 ms to lay out every child again. The window switches between
// two sizes so that every child really moves (and lays out its own parts).
static void editorLayout (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    bool wide = false;

    for (auto _ : state)
    {
        wide = ! wide;
        editor.setSize (wide ? 1400 : 1336, wide ? 900 : 860);
    }
}
BENCHMARK (editorLayout)->Unit (benchmark::kMicrosecond);

// Budget: 5 ms for one sound preset on the active track, chosen in the
// selector: base sound, preset values, undo step and the refresh. The presets
// take turns so every pick really changes the sound.
static void editorApplySoundPreset (benchmark::State& state)
{
    OpenEditor open;
    auto& box = EditorTestAccess (*open.editor).presetsBox();
    int preset = 0;

    for (auto _ : state)
    {
        box.setSelectedId (20 + preset, juce::sendNotificationSync);
        preset = (preset + 1) % 9;
    }

    state.counters["undoSteps"] = (double) open.processor.getUndoStack().size();
}
BENCHMARK (editorApplySoundPreset)->Unit (benchmark::kMicrosecond);

// Budget: 50 ms for each starter kit once the dictionaries are loaded: a first
// Swedish line loads its dictionary, so a Swedish kit runs before the timing.
static void editorApplyStarterKit (benchmark::State& state)
{
    OpenEditor open;
    EditorTestAccess access (*open.editor);
    const int kit = (int) state.range (0);
    access.applyStarterKit (3);
    access.applyStarterKit (kit);

    for (auto _ : state)
        access.applyStarterKit (kit);
}
BENCHMARK (editorApplyStarterKit)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);
//==============================================================================
// Drag-out bounces
namespace
{
    /** A new project's editor whose bounces go to a folder of the benchmark's own. */
    struct BouncingEditor : OpenEditor
    {
        BouncingEditor()
        {
            bounceParent.getFile().createDirectory();
            EditorTestAccess (*editor).bounceParent() = bounceParent.getFile();
        }

        ~BouncingEditor() { bounceParent.getFile().deleteRecursively(); }

        const juce::TemporaryFile bounceParent { "LirrabelBenchBounces" };
    };
}

// Budget: 20 ms for the MIDI file of a full pattern (three tracks of 256 notes),
// written when the handle's drag starts.
static void editorBounceMidiFullPattern (benchmark::State& state)
{
    BouncingEditor open;
    fillThreeFullTracks (open.processor);
    open.editor->timerCallback();
    const EditorTestAccess access (*open.editor);

    for (auto _ : state)
        benchmark::DoNotOptimize (access.bounceMidiForDrag (false));
}
BENCHMARK (editorBounceMidiFullPattern)->Unit (benchmark::kMillisecond);

// No budget of its own: one offline render of the demo song's pattern, which
// the drag waits for.
static void editorBounceWavDemoPattern (benchmark::State& state)
{
    BouncingEditor open;
    const EditorTestAccess access (*open.editor);
    access.fileMenuCommand (20);

    for (auto _ : state)
        benchmark::DoNotOptimize (access.bounceWavForDrag (false));

    state.counters["audioSeconds"] = (double) open.processor.getCurrentPatternSong().loopLengthBeats * 60.0
                                     / open.processor.getDisplayBpm();
}
BENCHMARK (editorBounceWavDemoPattern)->Unit (benchmark::kMillisecond)->Iterations (3);
