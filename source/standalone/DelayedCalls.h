#pragma once

// A call to run later on the message thread. The program hands over JUCE's
// timer; tests hand over a recorder and run the calls themselves.

#include <juce_events/juce_events.h>

#include <functional>

using DelayedCallScheduler = std::function<void (int delayMs, std::function<void()> call)>;

inline DelayedCallScheduler timerDelayedCalls()
{
    return [] (int delayMs, std::function<void()> call) { juce::Timer::callAfterDelay (delayMs, std::move (call)); };
}
