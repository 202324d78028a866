#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include "support/WindowManagerAtoms.h"

int main (int argc, char** argv)
{
    const WindowManagerAtoms atoms;

    // A message manager on the test thread: the parameter tree's timers and the
    // message-thread checks need one. Only the Desktop suites open windows.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
