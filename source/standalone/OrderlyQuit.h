#pragma once

// The program's answer to a quit request: save, close every modal dialog, and
// quit only once none is left.

#include "standalone/DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Tells every modal component to leave, in one pass, from the one that became
    modal first to the topmost. Returns them in that order. */
juce::Array<juce::Component*> exitAllModalComponents();

/** Saves, closes the modal components, then quits; while any were open it asks
    again after quitRetryDelayMs instead. */
void runQuitRequest (const std::function<void()>& saveState,
                     const DelayedCallScheduler& callAfterDelay,
                     std::function<void()> askAgain,
                     const std::function<void()>& quit);

inline constexpr int quitRetryDelayMs = 100;
