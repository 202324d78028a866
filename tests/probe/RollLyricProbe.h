#pragma once

// The render probe's lyric options for its roll mode: enter a lyric line as
// the editor's lyric line does (store it as the active track's text, then let
// the roll distribute it) and print the active track's notes.
//
//   --lyric TEXT [--force] [--flat] [--previous TEXT]  --print-notes

#include "pianoroll/TarvikPianoRoll.h"

#include <iostream>

struct RollLyricOptions
{
    bool hasLyric = false;
    juce::String lyric;
    bool force = false;
    bool flat = false;
    bool hasPrevious = false;
    juce::String previous;
    bool printNotes = false;
};

inline const char* rollLyricUsage()
{
    return " [--lyric TEXT [--force] [--flat] [--previous TEXT]] [--print-notes]";
}

/** Takes one lyric option at argv[i] (and its value); false when argv[i] is none. */
inline bool parseRollLyricOption (int& i, int argc, char** argv, RollLyricOptions& o)
{
    const juce::String arg (argv[i]);
    const bool hasValue = i + 1 < argc;

    if (arg == "--lyric" && hasValue)         { o.hasLyric = true; o.lyric = juce::String::fromUTF8 (argv[++i]); }
    else if (arg == "--previous" && hasValue) { o.hasPrevious = true; o.previous = juce::String::fromUTF8 (argv[++i]); }
    else if (arg == "--force")                o.force = true;
    else if (arg == "--flat")                 o.flat = true;
    else if (arg == "--print-notes")          o.printNotes = true;
    else return false;

    return true;
}

/** Enters the line, when one was given, and prints the notes when asked. */
inline void runRollLyricProbe (TarvikAudioProcessor& processor, TarvikPianoRoll& roll, const RollLyricOptions& o)
{
    if (o.hasLyric)
    {
        processor.setLyricText (processor.getCurrentPatternIndex(), roll.activeTrack, o.lyric.trim(), true);
        roll.refreshFromProcessor();
        roll.distributeLyricText (o.force, o.hasPrevious ? &o.previous : nullptr, o.flat);
    }

    if (! o.printNotes)
        return;

    const auto& track = roll.workingSong.tracks[juce::jlimit (0, numTracks - 1, roll.activeTrack)];
    std::cout << "notes " << track.count << "\n";

    for (int i = 0; i < track.count; ++i)
    {
        const auto& n = track.notes[i];
        std::cout << "note " << i << " start " << juce::String (n.start, 4) << " len " << juce::String (n.len, 4)
                  << " midi " << (int) n.midi << " vel " << (int) n.vel
                  << " txt \"" << syllableTextToString (n.txt) << "\""
                  << " lnk " << (int) n.lnk << " brt " << (int) n.brt << "\n";
    }
}
