// A developer's probe: builds a processor and a piano roll of a given size
// headless, applies view and song settings, and prints the roll's layout;
// it can also paint the roll to a PNG and print pixels (probe/RollPaintProbe.h).
//
//   LirrabelRenderProbe roll --width W --height H [--pattern 1..12] [--track T]
//                            [--set name=value]... [--print] [--out FILE.png] ...
//
// Its machine mode renders one speech machine core to a WAV file:
//
//   LirrabelRenderProbe machine --machine 1..10 --voice V --phoneme AA --f0 HZ
//                               --seconds S --rate R --out FILE [--float]
//
// The core plays a constant phoneme frame with the preset's formant scales
// and source shape applied as a voice applies them, and writes the raw
// machine sample (after the device colour filters, before the colour gain and
// the voice's output chain): 24-bit PCM, or 32-bit float with --float (raw
// samples can exceed full scale). It prints peak=, rms=, nonfinite= and
// subnormal= for the rendered samples.
//
// Its block mode renders a new project through processBlock (probe/BlockProbe.h).
//
// Its widgets mode paints one gallery page to a PNG (probe/WidgetGalleryProbe.h):
//
//   LirrabelRenderProbe widgets --page NAME [--scale 2] --out FILE.png
//
// Its editor mode paints the editor window, or under a display the stand-alone
// window, to a PNG and lists the editor's children (probe/EditorProbe.h):
//
//   LirrabelRenderProbe editor [--width W] [--height H] [--force] [--keyboard] [--tracks N]
//                              [--track T] [--param ID=VALUE]... [--rename P]
//                              [--scale S] [--out FILE.png] [--print]
//                              [--demo sv|en] [--save-song FILE]
//   LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png

#include "pianoroll/RollFixture.h"
#include "probe/RollCommandsProbe.h"
#include "probe/RollLyricProbe.h"
#include "probe/RollPaintProbe.h"
#include "probe/RollEventsProbe.h"
#include "probe/BlockProbe.h"
#include "probe/WidgetGalleryProbe.h"
#include "probe/EditorProbe.h"
#include "support/SpeechMachineDriver.h"
#include "support/SpeechSignalMeasures.h"
#include "support/WavWriting.h"
#include "support/WindowManagerAtoms.h"

#include "model/TarvikAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Returns the exit code 2 so that callers can write "return usage()".
    int usage()
    {
        std::cerr << "usage: LirrabelRenderProbe roll --width W --height H [--pattern 1..12] [--track T]"
                     " [--set name=value]... [--print]" << rollPaintUsage() << rollLyricUsage() << rollCommandsUsage() << rollEventsUsage() << "\n"
                     "       LirrabelRenderProbe machine --machine 1..10 --voice V --phoneme NAME --f0 HZ"
                     " --seconds S --rate R --out FILE [--float]\n"
                     "       LirrabelRenderProbe widgets --page NAME [--scale 2] --out FILE.png\n"
                     "       LirrabelRenderProbe editor [--width W] [--height H] [--force] [--keyboard] [--tracks N]"
                     " [--track T] [--param ID=VALUE]... [--rename P] [--scale S] [--out FILE.png] [--print]"
                     " [--demo sv|en] [--save-song FILE]\n"
                     "       LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png\n";
        return 2;
    }

    // Gives x, y, width and height with one decimal each, for example "0.0 24.0 648.0 200.5".
    juce::String rect (juce::Rectangle<float> r)
    {
        return juce::String (r.getX(), 1) + " " + juce::String (r.getY(), 1) + " "
             + juce::String (r.getWidth(), 1) + " " + juce::String (r.getHeight(), 1);
    }

    // Writes one named field into the caller's copy of the view. False means the name is no view
    // field, which lets main() try the song fields next. Values are not range-checked here. On/off
    // fields are read as integers, so "1" is on, while "0" and a word such as "true" are off.
    bool applyViewField (PianoRollViewState& view, const juce::String& name, const juce::String& value)
    {
        if (name == "visibleBeats")      { view.visibleBeats = value.getDoubleValue(); return true; }
        if (name == "viewStartBeat")     { view.viewStartBeat = value.getDoubleValue(); return true; }
        if (name == "lowestMidiNote")    { view.lowestMidiNote = value.getIntValue(); return true; }
        if (name == "visibleNotesCount") { view.visibleNotesCount = value.getIntValue(); return true; }
        if (name == "snapBeats")         { view.snapBeats = value.getDoubleValue(); return true; }
        if (name == "snapEnabled")       { view.snapEnabled = value.getIntValue() != 0; return true; }
        if (name == "snapMode")          { view.snapMode = value.getIntValue(); return true; }
        if (name == "showExprLane")      { view.showExprLane = value.getIntValue() != 0; return true; }
        if (name == "exprMode")          { view.exprMode = value.getIntValue(); return true; }
        if (name == "foldMode")          { view.foldMode = value.getIntValue() != 0; return true; }
        if (name == "followPlayhead")    { view.followPlayhead = value.getIntValue() != 0; return true; }
        return false;
    }

    // Same contract as applyViewField(), for the song. The swing, swingDiv and autoPitch fields go
    // to one track, the others to the whole song. The track index is held to 0..2, so track 5
    // writes to index 2.
    bool applySongField (SequencerSong& song, int track, const juce::String& name, const juce::String& value)
    {
        auto& t = song.tracks[juce::jlimit (0, 2, track)];
        if (name == "loop")      { song.loopLengthBeats = value.getDoubleValue(); return true; }
        // Stored as 0 or 1: the comparison turns "regEn=7" into 1.
        if (name == "regEn")     { song.regEn = (std::uint8_t) (value.getIntValue() != 0); return true; }
        if (name == "regStart")  { song.regStart = value.getDoubleValue(); return true; }
        if (name == "regEnd")    { song.regEnd = value.getDoubleValue(); return true; }
        if (name == "scRoot")    { song.scRoot = value.getIntValue(); return true; }
        if (name == "scType")    { song.scType = value.getIntValue(); return true; }
        if (name == "swing")     { t.swing = (float) value.getDoubleValue(); return true; }
        if (name == "swingDiv")  { t.swingDiv = value.getIntValue(); return true; }
        if (name == "autoPitch") { t.autoPitch = (float) value.getDoubleValue(); return true; }
        return false;
    }

    // Prints one line headed by the given label, so that two states can be compared field by
    // field. On/off fields come out as 0 or 1.
    void printView (const char* who, const PianoRollViewState& v)
    {
        std::cout << who << ": initialized " << v.initialized << " visibleBeats " << v.visibleBeats
                  << " viewStartBeat " << v.viewStartBeat << " lowestMidiNote " << v.lowestMidiNote
                  << " visibleNotesCount " << v.visibleNotesCount << " snapBeats " << v.snapBeats
                  << " snapEnabled " << v.snapEnabled << " snapMode " << v.snapMode
                  << " showExprLane " << v.showExprLane << " exprMode " << v.exprMode
                  << " foldMode " << v.foldMode << " followPlayhead " << v.followPlayhead << "\n";
    }

    // Machine mode.

    struct ProbeOptions
    {
        int machine = 6;        // 1..10
        // Counted from 0, unlike the machine; the upper limit is the chosen machine's voiceCount.
        int voice = 0;
        // Must be a name that speechFrames::byName() finds; printUsage() lists the names.
        std::string phoneme = "AA";
        double f0 = 150.0;
        double seconds = 1.0;
        double rate = 48000.0;
        // Empty means that no --out was given, which parse() rejects.
        std::string out;
        bool floatOutput = false;
    };

    // Usage for the machine mode alone. The phoneme names are read from speechFrames::all, so the
    // list follows that table.
    void printUsage()
    {
        std::fprintf (stderr,
                      "usage: LirrabelRenderProbe machine --machine 1..10 --voice V --phoneme NAME --f0 HZ\n"
                      "                           --seconds S --rate R --out FILE [--float]\n"
                      "phonemes:");
        for (const auto& n : speechFrames::all)
            std::fprintf (stderr, " %s", n.name);
        std::fprintf (stderr, "\n");
    }

    // Accepts the text only if strtod() reads it to the end and the result is finite. "48k" stops
    // at the k, an empty text converts nothing, and "nan", "inf" or an overflowing "1e999" fail
    // the last test. The value is overwritten even when the result is false.
    bool parseNumber (const char* text, double& value)
    {
        char* end = nullptr;
        value = std::strtod (text, &end);
        return end != text && *end == '\0' && std::isfinite (value);
    }

    // Fills the options from argv and checks them as a whole at the end. Options are stored as
    // they are met, so after a false result they may be half changed and should not be used.
    bool parse (int argc, const char* const* argv, ProbeOptions& o)
    {
        if (argc < 2 || std::string (argv[1]) != "machine")
            return false;

        for (int i = 2; i < argc; ++i)
        {
            const std::string key = argv[i];

            // The one option without a value, so it is handled before the test that a value
            // follows.
            if (key == "--float")
            {
                o.floatOutput = true;
                continue;
            }

            if (i + 1 >= argc)
                return false;

            const char* value = argv[++i];
            double number = 0.0;

            // The order of this chain matters. The two text options come first, because whatever
            // passes them must parse as a number: "--phoneme AA" would fail there. The parse also
            // fills the number that the branches after it store. An unknown key ends in false,
            // with or without a numeric value.
            if (key == "--phoneme")
                o.phoneme = value;
            else if (key == "--out")
                o.out = value;
            else if (! parseNumber (value, number))
                return false;
            else if (key == "--machine")
                o.machine = static_cast<int> (number);
            else if (key == "--voice")
                o.voice = static_cast<int> (number);
            else if (key == "--f0")
                o.f0 = number;
            else if (key == "--seconds")
                o.seconds = number;
            else if (key == "--rate")
                o.rate = number;
            else
                return false;
        }

        // The tests run left to right, so the machine is known to be in range before it indexes
        // the table for the voice limit. The limits on seconds and rate also bound the length: 600
        // s at 384000 Hz is 230,400,000 samples, which fits the int that renderMachine() casts to.
        return ! o.out.empty() && o.machine >= 1 && o.machine <= numMachines && o.voice >= 0
               && o.voice < machineTable[o.machine - 1].voiceCount && speechFrames::byName (o.phoneme) != nullptr
               && o.f0 >= 20.0 && o.f0 <= 4000.0 && o.seconds > 0.0 && o.seconds <= 600.0 && o.rate >= 8000.0
               && o.rate <= 384000.0;
    }

    // Writes one channel at 32 bits for float or 24 bits otherwise. A relative path is taken from
    // the working directory. False means the file could not be written.
    bool writeWav (const std::string& path, const std::vector<float>& samples, double rate, bool asFloat)
    {
        const float* channels[] = { samples.data() };
        return writeWavFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), channels, 1,
                             static_cast<int> (samples.size()), rate, asFloat ? 32 : 24);
    }

    // Renders one note, prints its measures and writes the file. Returns 2 for bad options, 1 for
    // a failed write and 0 otherwise.
    int renderMachine (int argc, const char* const* argv)
    {
        ProbeOptions o;

        if (! parse (argc, argv, o))
        {
            printUsage();
            return 2;
        }

        SpeechMachineDriver driver;
        driver.prepare (o.rate);
        // Options count machines from 1, the driver from 0: machine 6 becomes index 5.
        driver.setVoice (o.machine - 1, o.voice);
        // The lookup can be dereferenced directly, as parse() has refused names that give a null
        // pointer.
        driver.setFrame (*speechFrames::byName (o.phoneme));
        driver.f0 = static_cast<float> (o.f0);
        driver.startNote();

        // Rounding keeps a product that lands just below a whole number from losing its last
        // sample. One second at 48000 Hz gives 48000 samples.
        const auto samples = driver.render (static_cast<int> (std::round (o.seconds * o.rate)));

        double peak = 0.0;
        int nonFinite = 0, subnormal = 0;
        for (float x : samples)
        {
            // NaN and infinite samples are counted but kept out of the peak, which therefore stays
            // finite and covers the remaining samples.
            if (! std::isfinite (x))
                ++nonFinite;
            else
                peak = std::max (peak, static_cast<double> (std::abs (x)));
            subnormal += speechMeasure::isSubnormal (x) ? 1 : 0;
        }

        // Printed before the file is written, so the measures appear even if the write fails.
        std::printf ("peak=%.6f rms=%.6f nonfinite=%d subnormal=%d\n", peak, speechMeasure::rms (samples), nonFinite, subnormal);

        if (! writeWav (o.out, samples, o.rate, o.floatOutput))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", o.out.c_str());
            return 1;
        }

        return 0;
    }
}

// Picks the mode from the first argument. The machine, block, widgets and editor modes hand argv
// on and return the exit code of their function; the roll mode is carried out in the rest of this
// function.
int main (int argc, char** argv)
{
    // Declared ahead of the JUCE initialiser, so it is constructed first and destroyed last.
    const WindowManagerAtoms atoms;
    // Keeps JUCE's GUI and message system up until main() returns. The processor and the roll are
    // declared later and so are destroyed before it shuts down.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc >= 2 && juce::String (argv[1]) == "machine")
        return renderMachine (argc, argv);

    if (argc >= 2 && juce::String (argv[1]) == "block")
        return blockProbe::run (argc, argv);

    if (argc >= 2 && juce::String (argv[1]) == "widgets")
        return widgetGallery::run (argc, argv);

    if (argc >= 2 && juce::String (argv[1]) == "editor")
        return editorProbe::run (argc, argv);

    // A missing mode and an unknown one both end here.
    if (argc < 2 || juce::String (argv[1]) != "roll")
        return usage();

    // The pattern counts from 1 as on the command line, the track from 0.
    int width = 648, height = 336, pattern = 1, track = 0;
    bool print = false;
    RollPaintOptions paintOptions;
    RollLyricOptions lyricOptions;
    RollCommandOptions commandOptions;
    RollEventsOptions eventOptions;
    // The name=value texts wait here until the processor exists, because they change copies of its
    // state.
    juce::StringArray sets;

    // Own options are tried first, then the four roll parsers in turn until one accepts the
    // argument. An option of this list that lacks its value fails its hasValue test and falls
    // through the chain, ending in usage() unless a parser takes it.
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (arg == "--width" && hasValue)        width = juce::String (argv[++i]).getIntValue();
        else if (arg == "--height" && hasValue)  height = juce::String (argv[++i]).getIntValue();
        else if (arg == "--pattern" && hasValue) pattern = juce::String (argv[++i]).getIntValue();
        else if (arg == "--track" && hasValue)   track = juce::String (argv[++i]).getIntValue();
        else if (arg == "--set" && hasValue)     sets.add (argv[++i]);
        else if (arg == "--print")               print = true;
        else if (parseRollPaintOption (i, argc, argv, paintOptions)) {}
        else if (parseRollLyricOption (i, argc, argv, lyricOptions)) {}
        else if (parseRollCommandOption (i, argc, argv, commandOptions)) {}
        else if (parseRollEventsOption (i, argc, argv, eventOptions)) {}
        else return usage();
    }

    auto processor = std::make_unique<TarvikAudioProcessor>();
    processor->setEnabledTrackCount (3);
    // Held to 1..12 and then made zero-based: 1 gives 0, 12 gives 11, and 40 also gives 11.
    processor->setCurrentPattern (juce::jlimit (1, 12, pattern) - 1, false);
    processor->setActiveTrack (track);

    // Both the view and the song are copies. Edits to them reach the processor only through the
    // setters after the loop.
    auto view = processor->getPianoRollViewState();
    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    bool viewChanged = false, songChanged = false;

    // Settings apply in the order given, so a later one for the same field wins. An unknown name
    // ends the run before any of them is stored in the processor.
    for (const auto& s : sets)
    {
        // Split at the first "=" and trimmed: "swing = 0.25" gives "swing" and "0.25". Without an
        // "=" the whole text is the name and the value is empty, which reads as 0.
        const auto name = s.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = s.fromFirstOccurrenceOf ("=", false, false).trim();

        if (applyViewField (view, name, value))
            viewChanged = true;
        else if (applySongField (*song, track, name, value))
            songChanged = true;
        else
        {
            std::cerr << "unknown field: " << name << "\n";
            return 2;
        }
    }

    // The song and the view are stored only if one of their fields was set, so a run without --set
    // keeps the processor's own state.
    if (songChanged)
        processor->setCurrentPatternSong (*song);

    if (viewChanged)
        processor->setPianoRollViewState (view);

    // Created once the settings are stored, so it starts on a processor that already has them. It
    // refers to the processor, which is declared earlier and thus outlives it.
    TarvikPianoRoll roll (*processor);
    roll.setActiveTrack (track);
    // A width or height of zero or less, or one that is not a number, becomes 1.
    roll.setBounds (0, 0, juce::jmax (1, width), juce::jmax (1, height));
    // Commands, events and lyrics act on the same roll in this order, so each finds what the one
    // before left. A failure in the commands exits with 2, one in the events with 1.
    if (! runRollCommandsProbe (roll, commandOptions))
        return 2;
    if (! runRollEventsProbe (roll, eventOptions, paintOptions.tool))
        return 1;

    runRollLyricProbe (*processor, roll, lyricOptions);

    // Comes after the probes, so the printed layout includes what they changed.
    if (print)
    {
        PianoRollTestAccess access (roll);
        // The values fill PianoRollViewState by position. Moving or inserting a field in that
        // struct means changing this list as well.
        printView ("roll view", { true, access.visibleBeats, access.viewStartBeat, access.lowestMidiNote,
                                  access.visibleNotesCount, roll.snapBeats, roll.snapEnabled, roll.snapMode,
                                  access.showExprLane, access.exprMode, roll.foldMode, roll.followPlayhead, false });
        // The processor's copy, printed in the same form so that it can be set against the roll's
        // live values above.
        printView ("stored view", processor->getPianoRollViewState());
        std::cout << "header " << rect (access.headerRect()) << "\n"
                  << "grid " << rect (access.gridRect()) << "\n"
                  << "lyricStrip " << rect (access.lyricStripRect()) << "\n"
                  << "lane " << rect (access.laneRect()) << "\n"
                  << "regionStartHandle " << rect (access.regionStartHandleRect()) << "\n"
                  << "regionEndHandle " << rect (access.regionEndHandleRect()) << "\n"
                  << "rowHeight " << access.rowHeight() << " rows " << access.visibleRowCount() << ":";

        // Continues the line begun above with one pitch for each row, from row 0 on.
        for (int row = 0; row < access.visibleRowCount(); ++row)
            std::cout << " " << access.rowToPitch (row);

        std::cout << "\ngridBeats " << roll.gridBeats() << "\n";
        printRollHistorySizes (*processor, access);
    }

    // Painting is last, so the printed layout is out even when it fails and the exit code is 1.
    if (! paintRollForProbe (*processor, roll, paintOptions))
        return 1;

    return 0;
}
