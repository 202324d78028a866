// A developer's probe: builds a processor and a piano roll of a given size
// headless, applies view and song settings, and prints the roll's layout.
//
//   LirrabelRenderProbe roll --width W --height H [--pattern 1..12] [--track T]
//                            [--set name=value]... --print

#include "pianoroll/RollFixture.h"

#include "model/TarvikAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: LirrabelRenderProbe roll --width W --height H [--pattern 1..12] [--track T]"
                     " [--set name=value]... --print\n";
        return 2;
    }

    juce::String rect (juce::Rectangle<float> r)
    {
        return juce::String (r.getX(), 1) + " " + juce::String (r.getY(), 1) + " "
             + juce::String (r.getWidth(), 1) + " " + juce::String (r.getHeight(), 1);
    }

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

    bool applySongField (SequencerSong& song, int track, const juce::String& name, const juce::String& value)
    {
        auto& t = song.tracks[juce::jlimit (0, 2, track)];
        if (name == "loop")      { song.loopLengthBeats = value.getDoubleValue(); return true; }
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

    void printView (const char* who, const PianoRollViewState& v)
    {
        std::cout << who << ": initialized " << v.initialized << " visibleBeats " << v.visibleBeats
                  << " viewStartBeat " << v.viewStartBeat << " lowestMidiNote " << v.lowestMidiNote
                  << " visibleNotesCount " << v.visibleNotesCount << " snapBeats " << v.snapBeats
                  << " snapEnabled " << v.snapEnabled << " snapMode " << v.snapMode
                  << " showExprLane " << v.showExprLane << " exprMode " << v.exprMode
                  << " foldMode " << v.foldMode << " followPlayhead " << v.followPlayhead << "\n";
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 2 || juce::String (argv[1]) != "roll")
        return usage();

    int width = 648, height = 336, pattern = 1, track = 0;
    bool print = false;
    juce::StringArray sets;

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
        else return usage();
    }

    auto processor = std::make_unique<TarvikAudioProcessor>();
    processor->setEnabledTrackCount (3);
    processor->setCurrentPattern (juce::jlimit (1, 12, pattern) - 1, false);
    processor->setActiveTrack (track);

    auto view = processor->getPianoRollViewState();
    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    bool viewChanged = false, songChanged = false;

    for (const auto& s : sets)
    {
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

    if (songChanged)
        processor->setCurrentPatternSong (*song);

    if (viewChanged)
        processor->setPianoRollViewState (view);

    TarvikPianoRoll roll (*processor);
    roll.setActiveTrack (track);
    roll.setBounds (0, 0, juce::jmax (1, width), juce::jmax (1, height));

    if (print)
    {
        PianoRollTestAccess access (roll);
        printView ("roll view", { true, access.visibleBeats, access.viewStartBeat, access.lowestMidiNote,
                                  access.visibleNotesCount, roll.snapBeats, roll.snapEnabled, roll.snapMode,
                                  access.showExprLane, access.exprMode, roll.foldMode, roll.followPlayhead, false });
        printView ("stored view", processor->getPianoRollViewState());
        std::cout << "header " << rect (access.headerRect()) << "\n"
                  << "grid " << rect (access.gridRect()) << "\n"
                  << "lyricStrip " << rect (access.lyricStripRect()) << "\n"
                  << "lane " << rect (access.laneRect()) << "\n"
                  << "regionStartHandle " << rect (access.regionStartHandleRect()) << "\n"
                  << "regionEndHandle " << rect (access.regionEndHandleRect()) << "\n"
                  << "rowHeight " << access.rowHeight() << " rows " << access.visibleRowCount() << ":";

        for (int row = 0; row < access.visibleRowCount(); ++row)
            std::cout << " " << access.rowToPitch (row);

        std::cout << "\ngridBeats " << roll.gridBeats() << "\n";
    }

    return 0;
}
