#pragma once

// How the piano roll shows its popup menus. A menu never blocks: the presenter
// shows it and later answers with the chosen item id, 0 when it was dismissed.
// The roll's default presenter is JUCE's asynchronous popup; headless tests put
// in one that keeps the menu for inspection and answers with an id of their own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Receives the chosen item id; 0 for a dismissed menu. */
using PianoRollMenuCallback = std::function<void (int)>;

using PianoRollMenuPresenter = std::function<void (juce::PopupMenu menu,
                                                   const juce::PopupMenu::Options& options,
                                                   PianoRollMenuCallback onResult)>;
