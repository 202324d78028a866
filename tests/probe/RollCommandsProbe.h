#pragma once

// The render probe's command options for its roll mode: import a MIDI file,
// run note commands, answer the note menu and press the roll's keys, in the
// order given on the command line; each step prints its return value and the
// active track's note count.
//
//   --import FILE
//   --command quantize|legato|humanize|bind|delete|all|copy|paste|clear|octave|stack:D:S|harm:D:S
//             (D the destination track index 0..2, S semitones or scale steps)
//   --menu NOTE:ID     opens the note menu on note NOTE (-1 none) and chooses item ID
//   --key SPEC         e.g. ctrl+z, ctrl+shift+z, shift+up, delete, escape, q, 3

#include "pianoroll/RollFixture.h"

#include <iostream>
#include <vector>

struct RollCommandStep
{
    juce::String option;   // "import", "command", "menu" or "key"
    juce::String value;
};

struct RollCommandOptions
{
    std::vector<RollCommandStep> steps;
};

inline const char* rollCommandsUsage()
{
    return " [--import FILE] [--command NAME] [--menu NOTE:ID] [--key SPEC]...";
}

/** Takes one command option at argv[i] and its value; false when argv[i] is none. */
inline bool parseRollCommandOption (int& i, int argc, char** argv, RollCommandOptions& o)
{
    const juce::String arg (argv[i]);

    if (i + 1 >= argc)
        return false;

    for (const char* name : { "import", "command", "menu", "key" })
    {
        if (arg == juce::String ("--") + name)
        {
            o.steps.push_back ({ name, juce::String::fromUTF8 (argv[++i]) });
            return true;
        }
    }

    return false;
}

/** A key from its spelling: modifiers joined by '+', then a named key or one character. */
inline bool parseRollKeySpec (const juce::String& spec, juce::KeyPress& key)
{
    auto parts = juce::StringArray::fromTokens (spec.toLowerCase(), "+", "");
    parts.removeEmptyStrings();

    if (parts.isEmpty())
        return false;

    int mods = 0;

    for (int i = 0; i < parts.size() - 1; ++i)
    {
        if (parts[i] == "ctrl" || parts[i] == "cmd")  mods |= juce::ModifierKeys::commandModifier;
        else if (parts[i] == "shift")                 mods |= juce::ModifierKeys::shiftModifier;
        else if (parts[i] == "alt")                   mods |= juce::ModifierKeys::altModifier;
        else return false;
    }

    const auto name = parts[parts.size() - 1];
    const struct { const char* name; int code; } named[] = {
        { "up", juce::KeyPress::upKey }, { "down", juce::KeyPress::downKey },
        { "left", juce::KeyPress::leftKey }, { "right", juce::KeyPress::rightKey },
        { "delete", juce::KeyPress::deleteKey }, { "backspace", juce::KeyPress::backspaceKey },
        { "escape", juce::KeyPress::escapeKey }, { "space", juce::KeyPress::spaceKey },
    };

    int code = 0;

    for (const auto& n : named)
        if (name == n.name)
            code = n.code;

    if (code == 0 && name.length() == 1)
        code = (int) name[0];

    if (code == 0)
        return false;

    key = juce::KeyPress (code, juce::ModifierKeys (mods), 0);
    return true;
}

/** One --command; false with a message for an unknown name. */
inline bool runRollCommand (TarvikPianoRoll& roll, const juce::String& name, bool& result)
{
    const auto fields = juce::StringArray::fromTokens (name, ":", "");
    const auto verb = fields[0];

    if (verb == "quantize")       result = roll.quantizeNotes();
    else if (verb == "legato")    result = roll.legatoNotes();
    else if (verb == "humanize")  result = roll.humanizeNotes();
    else if (verb == "bind")      result = roll.toggleBindPhrase();
    else if (verb == "delete")    result = roll.deleteSelectedNotes();
    else if (verb == "all")       { roll.selectAll(); result = true; }
    else if (verb == "copy")      result = roll.copySelectedNotes();
    else if (verb == "paste")     result = roll.pasteNotes();
    else if (verb == "clear")     result = roll.clearActiveTrack();
    else if (verb == "octave")    result = roll.buildOctaveStack();
    else if ((verb == "stack" || verb == "harm") && fields.size() == 3)
    {
        const int dest = fields[1].getIntValue();
        const int steps = fields[2].getIntValue();
        result = verb == "stack" ? roll.stackToTrack (dest, steps) : roll.harmonizeToTrack (dest, steps);
    }
    else
    {
        return false;
    }

    return true;
}

/** Applies the steps in order; false when a step could not be understood. */
inline bool runRollCommandsProbe (TarvikPianoRoll& roll, const RollCommandOptions& o)
{
    if (o.steps.empty())
        return true;

    PianoRollTestAccess access (roll);
    std::vector<std::pair<juce::PopupMenu, PianoRollMenuCallback>> menus;

    // Menus are kept and answered here instead of shown.
    access.menuPresenter = [&menus] (juce::PopupMenu menu, const juce::PopupMenu::Options&, PianoRollMenuCallback answer)
    {
        menus.emplace_back (std::move (menu), std::move (answer));
    };

    const auto noteCount = [&roll] { return roll.workingSong.tracks[juce::jlimit (0, numTracks - 1, roll.activeTrack)].count; };
    bool ok = true;

    for (const auto& step : o.steps)
    {
        juce::String printed;

        if (step.option == "import")
        {
            printed = roll.importMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (step.value)) ? "true" : "false";
        }
        else if (step.option == "command")
        {
            bool result = false;

            if (! runRollCommand (roll, step.value, result))
            {
                std::cerr << "unknown command: " << step.value << "\n";
                ok = false;
                break;
            }

            printed = result ? "true" : "false";
        }
        else if (step.option == "menu")
        {
            const int note = step.value.upToFirstOccurrenceOf (":", false, false).getIntValue();
            const int id = step.value.fromFirstOccurrenceOf (":", false, false).getIntValue();
            const auto& track = roll.workingSong.tracks[juce::jlimit (0, numTracks - 1, roll.activeTrack)];

            // The pointer at the note's middle, or at the middle of the grid.
            auto at = access.gridRect().getCentre();

            if (note >= 0 && note < track.count)
            {
                const auto r = access.noteRect (track.notes[note]);

                if (! r.isEmpty())
                    at = r.getCentre();
            }

            menus.clear();
            roll.showNoteContextMenu (note, at);

            if (menus.empty())
            {
                printed = "no menu";
            }
            else
            {
                int items = 0;

                for (juce::PopupMenu::MenuItemIterator it (menus.back().first, true); it.next();)
                    if (it.getItem().itemID != 0)
                        ++items;

                menus.back().second (id);
                printed = "answered (" + juce::String (items) + " items)";
            }
        }
        else
        {
            juce::KeyPress key;

            if (! parseRollKeySpec (step.value, key))
            {
                std::cerr << "unknown key: " << step.value << "\n";
                ok = false;
                break;
            }

            printed = roll.keyPressed (key) ? "true" : "false";
        }

        std::cout << step.option << " " << step.value << " -> " << printed << "  notes " << noteCount() << "\n";
    }

    access.menuPresenter = nullptr;
    return ok;
}
