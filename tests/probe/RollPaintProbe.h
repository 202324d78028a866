#pragma once

// The render probe's painting options for its roll mode: set the roll up as
// a user would see it (tool, lane, fold, scale, selection, pointer, a played
// stretch), paint it headless, write it to a PNG and print chosen pixels.
//
//   --out FILE.png  --pixel x,y (repeatable)  --tool select|draw|erase|split|zoom|pan|pitch
//   --lane VEL|FRM|VIB|WHS|SLD  --expand-lane  --fold  --scale ROOT:TYPE  --select all
//   --hover x,y  --play BEATS

#include "pianoroll/RollFixture.h"
#include "support/PngWriting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>
#include <vector>

struct RollPaintOptions
{
    juce::String out;
    std::vector<juce::Point<int>> pixels;
    juce::String tool;
    juce::String lane;
    bool expandLane = false;
    bool fold = false;
    juce::String scale;
    bool selectAll = false;
    bool hover = false;
    juce::Point<float> hoverAt;
    double play = -1.0;

    bool wantsPaint() const { return out.isNotEmpty() || ! pixels.empty(); }
};

inline const char* rollPaintUsage()
{
    return " [--out FILE.png] [--pixel x,y]... [--tool select|draw|erase|split|zoom|pan|pitch]"
           " [--lane VEL|FRM|VIB|WHS|SLD] [--expand-lane] [--fold] [--scale ROOT:TYPE]"
           " [--select all] [--hover x,y] [--play BEATS]";
}

inline bool parsePointArgument (const juce::String& text, float& x, float& y)
{
    if (! text.containsChar (','))
        return false;

    x = text.upToFirstOccurrenceOf (",", false, false).trim().getFloatValue();
    y = text.fromFirstOccurrenceOf (",", false, false).trim().getFloatValue();
    return true;
}

/** Takes one painting option at argv[i] (and its value); false when it is none of them. */
inline bool parseRollPaintOption (int& i, int argc, char** argv, RollPaintOptions& options)
{
    const juce::String arg (argv[i]);
    const bool hasValue = i + 1 < argc;

    if (arg == "--expand-lane") { options.expandLane = true; return true; }
    if (arg == "--fold")        { options.fold = true; return true; }

    if (! hasValue)
        return false;

    const juce::String value (argv[i + 1]);
    float x = 0.0f, y = 0.0f;

    if (arg == "--out")         options.out = value;
    else if (arg == "--tool")   options.tool = value;
    else if (arg == "--lane")   options.lane = value;
    else if (arg == "--scale")  options.scale = value;
    else if (arg == "--select" && value == "all") options.selectAll = true;
    else if (arg == "--play")   options.play = value.getDoubleValue();
    else if (arg == "--pixel" && parsePointArgument (value, x, y)) options.pixels.push_back ({ (int) x, (int) y });
    else if (arg == "--hover" && parsePointArgument (value, x, y)) { options.hover = true; options.hoverAt = { x, y }; }
    else return false;

    ++i;
    return true;
}

/** The roll tool a probe option names ("select" .. "pitch"), or -1. */
inline int probeToolIndex (const juce::String& name)
{
    return juce::StringArray { "select", "draw", "erase", "split", "zoom", "pan", "pitch" }.indexOf (name, true);
}

/** Applies the options, paints the roll and writes or prints what was asked; false on an error. */
inline bool paintRollForProbe (TarvikAudioProcessor& processor, TarvikPianoRoll& roll, const RollPaintOptions& options)
{
    using Tool = TarvikPianoRoll::Tool;
    PianoRollTestAccess access (roll);

    if (options.tool.isNotEmpty())
    {
        const int index = probeToolIndex (options.tool);

        if (index < 0)
        {
            std::cerr << "unknown tool: " << options.tool << "\n";
            return false;
        }

        roll.setTool ((Tool) index);
    }

    if (options.lane.isNotEmpty())
    {
        const juce::StringArray names { "VEL", "FRM", "VIB", "WHS", "SLD" };
        const int index = names.indexOf (options.lane, true);

        if (index < 0)
        {
            std::cerr << "unknown lane: " << options.lane << "\n";
            return false;
        }

        roll.setExprMode (index);
    }

    if (options.expandLane)
        roll.setExprLaneExpanded (true);

    if (options.scale.isNotEmpty())
        roll.setScale (options.scale.upToFirstOccurrenceOf (":", false, false).getIntValue(),
                       options.scale.fromFirstOccurrenceOf (":", false, false).getIntValue());

    if (options.fold)
        roll.setFoldMode (true);

    if (options.selectAll)
        for (int i = 0; i < juce::jlimit (0, maxNotesPerTrack, (int) roll.workingSong.tracks[roll.activeTrack].count); ++i)
            roll.selected[i] = true;

    if (options.play >= 0.0)
    {
        // Blocks of 512 at 48 kHz with the transport on, at most a minute of them.
        processor.setPlayConfigDetails (0, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.setTransportRunning (true);
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 48000 * 60 / 512 && processor.getPlayheadBeat() <= options.play; ++block)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }

        if (processor.getPlayheadBeat() <= options.play)
            std::cerr << "playhead stayed at " << processor.getPlayheadBeat() << "\n";

        roll.refreshFromProcessor();
    }

    if (options.hover)
    {
        // What the pointer shows as it rests there: its row and beat, and the note under it.
        const auto p = options.hoverAt;
        const auto grid = access.gridRect();
        const bool inRows = p.y >= grid.getY() && p.y < grid.getBottom() && p.x >= 0.0f && p.x < grid.getRight();
        access.hoverPitch = inRows ? access.yToPitch (p.y) : -1;
        access.hoverBeat = inRows && p.x >= grid.getX() ? access.xToBeat (p.x, true) : -1.0;
        access.hoverNote = -1;

        const auto& track = roll.workingSong.tracks[roll.activeTrack];

        for (int i = 0; i < juce::jlimit (0, maxNotesPerTrack, (int) track.count); ++i)
            if (access.noteRect (track.notes[i]).contains (p))
                access.hoverNote = i;

        access.splitHoverBeat = access.hoverNote >= 0 ? access.xToBeat (p.x, false) : -1.0;
    }

    if (! options.wantsPaint())
        return true;

    juce::Image image (juce::Image::ARGB, juce::jmax (1, roll.getWidth()), juce::jmax (1, roll.getHeight()), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }

    for (const auto& p : options.pixels)
    {
        const auto c = image.getPixelAt (p.x, p.y);
        std::printf ("pixel %d,%d %02X%02X%02X%02X\n", p.x, p.y, c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
    }

    if (options.out.isNotEmpty())
    {
        if (! writePngFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.out), image))
        {
            std::cerr << "cannot write " << options.out << "\n";
            return false;
        }
    }

    return true;
}
