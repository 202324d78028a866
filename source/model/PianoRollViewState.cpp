/*
 * Converts the piano roll's view settings to and from a ValueTree and keeps them within usable
 * limits. Writing copies the fields as they are; reading does the checking, with a default for a
 * missing or non-finite number and a clamp for one out of range. A view held in memory goes
 * through clampStoredPianoRollView instead, which applies nearly the same limits without a tree.
 */
#include "model/PianoRollViewState.h"

#include <cmath>

namespace
{
    namespace Ids
    {
        // These names are the saved format: after a rename, views saved earlier would read as
        // defaults for that field.
        const juce::Identifier type { "PianoRollView" };
        const juce::Identifier initialized { "initialized" };
        const juce::Identifier visibleBeats { "visibleBeats" };
        const juce::Identifier viewStartBeat { "viewStartBeat" };
        const juce::Identifier lowestMidiNote { "lowestMidiNote" };
        const juce::Identifier visibleNotesCount { "visibleNotesCount" };
        const juce::Identifier snapBeats { "snapBeats" };
        const juce::Identifier snapEnabled { "snapEnabled" };
        const juce::Identifier snapMode { "snapMode" };
        const juce::Identifier showExprLane { "showExprLane" };
        const juce::Identifier exprMode { "exprMode" };
        const juce::Identifier foldMode { "foldMode" };
        const juce::Identifier followPlayhead { "followPlayhead" };
        const juce::Identifier showTestKeyboard { "showTestKeyboard" };
    }

    // A non-finite number in a saved view takes the field's default.
    double readDouble (const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
    {
        const auto value = (double) tree.getProperty (id, fallback);
        return std::isfinite (value) ? value : fallback;
    }

    int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int fallback)
    {
        const auto value = tree.getProperty (id, fallback);

        // Converting NaN or infinity to int is undefined in C++, so such a double is caught before
        // the cast.
        if (value.isDouble() && ! std::isfinite ((double) value))
            return fallback;

        return (int) value;
    }

    bool readBool (const juce::ValueTree& tree, const juce::Identifier& id, bool fallback)
    {
        return (bool) tree.getProperty (id, fallback);
    }
}

juce::ValueTree pianoRollViewToTree (const PianoRollViewState& view)
{
    juce::ValueTree tree (Ids::type);
    tree.setProperty (Ids::initialized, view.initialized, nullptr);
    tree.setProperty (Ids::visibleBeats, view.visibleBeats, nullptr);
    tree.setProperty (Ids::viewStartBeat, view.viewStartBeat, nullptr);
    tree.setProperty (Ids::lowestMidiNote, view.lowestMidiNote, nullptr);
    tree.setProperty (Ids::visibleNotesCount, view.visibleNotesCount, nullptr);
    tree.setProperty (Ids::snapBeats, view.snapBeats, nullptr);
    tree.setProperty (Ids::snapEnabled, view.snapEnabled, nullptr);
    tree.setProperty (Ids::snapMode, view.snapMode, nullptr);
    tree.setProperty (Ids::showExprLane, view.showExprLane, nullptr);
    tree.setProperty (Ids::exprMode, view.exprMode, nullptr);
    tree.setProperty (Ids::foldMode, view.foldMode, nullptr);
    tree.setProperty (Ids::followPlayhead, view.followPlayhead, nullptr);
    tree.setProperty (Ids::showTestKeyboard, view.showTestKeyboard, nullptr);
    return tree;
}

// Accepts any tree, without checking its type; one with no properties gives the clamped defaults
// and initialized false.
PianoRollViewState pianoRollViewFromTree (const juce::ValueTree& tree)
{
    const PianoRollViewState defaults;
    PianoRollViewState view;

    view.initialized = readBool (tree, Ids::initialized, false);
    view.visibleBeats = juce::jlimit (0.5, 256.0, readDouble (tree, Ids::visibleBeats, defaults.visibleBeats));
    view.viewStartBeat = juce::jmax (0.0, readDouble (tree, Ids::viewStartBeat, defaults.viewStartBeat));
    // Has to be read before the lowest note, whose upper limit depends on it: the visible range
    // must end at 108 or below. With 24 notes visible, a stored lowest note of 100 becomes 84.
    view.visibleNotesCount = juce::jlimit (6, 48, readInt (tree, Ids::visibleNotesCount, defaults.visibleNotesCount));
    view.lowestMidiNote = juce::jlimit (24, 108 - view.visibleNotesCount, readInt (tree, Ids::lowestMidiNote, defaults.lowestMidiNote));
    view.snapBeats = juce::jlimit (0.03125, 4.0, readDouble (tree, Ids::snapBeats, defaults.snapBeats));
    view.snapEnabled = readBool (tree, Ids::snapEnabled, defaults.snapEnabled);
    view.snapMode = juce::jlimit (0, 11, readInt (tree, Ids::snapMode, defaults.snapMode));
    view.showExprLane = readBool (tree, Ids::showExprLane, defaults.showExprLane);
    view.exprMode = juce::jlimit (0, 4, readInt (tree, Ids::exprMode, defaults.exprMode));
    view.foldMode = readBool (tree, Ids::foldMode, defaults.foldMode);
    view.followPlayhead = readBool (tree, Ids::followPlayhead, defaults.followPlayhead);
    view.showTestKeyboard = readBool (tree, Ids::showTestKeyboard, defaults.showTestKeyboard);
    return view;
}

// Takes the view by value and returns the corrected copy, so the caller's own is unchanged.
PianoRollViewState clampStoredPianoRollView (PianoRollViewState view)
{
    const PianoRollViewState defaults;
    // Set whatever came in: a view that has passed through here counts as initialized.
    view.initialized = true;
    // The upper limit is 128 beats here but 256 when reading a tree, so a loaded view of 200 beats
    // shrinks to 128 once it passes through this function.
    view.visibleBeats = std::isfinite (view.visibleBeats) ? juce::jlimit (0.5, 128.0, view.visibleBeats) : defaults.visibleBeats;
    // The finite test comes first because a clamp does not reliably remove NaN.
    view.viewStartBeat = std::isfinite (view.viewStartBeat) ? juce::jmax (0.0, view.viewStartBeat) : 0.0;
    view.visibleNotesCount = juce::jlimit (6, 48, view.visibleNotesCount);
    // Uses the count clamped just above, so the order of these two lines matters: a count of 60
    // becomes 48 and limits the lowest note to 24..60. With the raw count the upper limit would be
    // 48.
    view.lowestMidiNote = juce::jlimit (24, 108 - view.visibleNotesCount, view.lowestMidiNote);
    view.snapBeats = std::isfinite (view.snapBeats) ? juce::jlimit (0.03125, 4.0, view.snapBeats) : defaults.snapBeats;
    view.snapMode = juce::jlimit (0, 11, view.snapMode);
    view.exprMode = juce::jlimit (0, 4, view.exprMode);
    return view;
}
