#pragma once

// The render probe's mouse options for its roll mode: a script of pointer
// events sent to the roll as real JUCE events, in JUCE's order for clicks, and
// the history sizes for --print.
//
//   --events "down X Y [mods]; drag X Y [mods]; up X Y [mods]; dbl X Y [mods];
//             move X Y [mods]; wheel X Y DX DY [mods]"
//
// mods: shift, ctrl, alt, right, middle (a press without right or middle is
// a left press). "dbl" runs the whole double-click: down, up, down, up and
// the double-click itself. The events run first, before the lyric options,
// --print-notes and --out; of the painting options only --tool applies before them.

#include "pianoroll/RollFixture.h"
#include "probe/RollPaintProbe.h"

#include <iostream>

struct RollEventsOptions
{
    juce::String script;
};

inline const char* rollEventsUsage()
{
    return " [--events \"down X Y [mods]; drag X Y; up X Y; dbl X Y; move X Y; wheel X Y DX DY [mods]\"]";
}

inline bool parseRollEventsOption (int& i, int argc, char** argv, RollEventsOptions& o)
{
    if (juce::String (argv[i]) != "--events" || i + 1 >= argc)
        return false;

    o.script = juce::String::fromUTF8 (argv[++i]);
    return true;
}

namespace RollEventsDetail
{
    inline juce::ModifierKeys modifiersFrom (const juce::StringArray& words, int first, bool pressed)
    {
        int flags = 0;

        for (int w = first; w < words.size(); ++w)
        {
            const auto& m = words[w];

            if (m == "shift")       flags |= juce::ModifierKeys::shiftModifier;
            else if (m == "ctrl")   flags |= juce::ModifierKeys::commandModifier;
            else if (m == "alt")    flags |= juce::ModifierKeys::altModifier;
            else if (m == "right")  flags |= juce::ModifierKeys::rightButtonModifier;
            else if (m == "middle") flags |= juce::ModifierKeys::middleButtonModifier;
        }

        if (pressed && (flags & juce::ModifierKeys::allMouseButtonModifiers) == 0)
            flags |= juce::ModifierKeys::leftButtonModifier;

        return juce::ModifierKeys (flags);
    }
}

/** Runs the script with the tool named as --tool names it; false (with a message) on a step it cannot read. */
inline bool runRollEventsProbe (TarvikPianoRoll& roll, const RollEventsOptions& o, const juce::String& toolName)
{
    using namespace RollEventsDetail;

    if (o.script.isEmpty())
        return true;

    if (const int tool = probeToolIndex (toolName); tool >= 0)
        roll.setTool ((TarvikPianoRoll::Tool) tool);

    ComponentEvents events (roll);

    for (const auto& step : juce::StringArray::fromTokens (o.script, ";", ""))
    {
        auto words = juce::StringArray::fromTokens (step.trim(), " \t", "");
        words.removeEmptyStrings();

        if (words.isEmpty())
            continue;

        const auto kind = words[0];
        const int numbers = kind == "wheel" ? 4 : 2;

        if (words.size() < 1 + numbers)
        {
            std::cerr << "bad event: " << step.trim() << "\n";
            return false;
        }

        const juce::Point<float> p { words[1].getFloatValue(), words[2].getFloatValue() };
        const bool pressedNow = kind == "down" || kind == "drag" || kind == "up" || kind == "dbl";
        const auto mods = modifiersFrom (words, 1 + numbers, pressedNow);

        if (kind == "down")       events.press (p.x, p.y, mods, 1);
        else if (kind == "drag")  events.dragTo (p.x, p.y, mods);
        else if (kind == "up")    events.release (p.x, p.y, mods, 1);
        else if (kind == "dbl")   events.doubleClick (p.x, p.y, mods);
        else if (kind == "move")  events.moveTo (p.x, p.y, mods);
        else if (kind == "wheel") events.wheel (p.x, p.y, words[3].getFloatValue(), words[4].getFloatValue(), mods);
        else
        {
            std::cerr << "unknown event: " << kind << "\n";
            return false;
        }
    }

    return true;
}

/** The roll's undo and redo sizes for the current pattern and the global stacks. */
inline void printRollHistorySizes (TarvikAudioProcessor& processor, PianoRollTestAccess& access)
{
    const auto slot = (std::size_t) juce::jlimit (0, numPatterns - 1, processor.getCurrentPatternIndex());
    std::cout << "rollUndo " << access.undoSnapshots[slot].size() << " rollRedo " << access.redoSnapshots[slot].size()
              << " globalUndo " << processor.getUndoStack().size()
              << " globalRedo " << processor.getRedoStack().size() << "\n";
}
