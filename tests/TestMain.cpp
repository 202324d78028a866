#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

#include "editor/ApplicationDataFolder.h"
#include "support/WindowManagerAtoms.h"

int main (int argc, char** argv)
{
    // JUCE's message queue closes its socket pair one end at a time when the
    // message manager goes; a timer thread posting in between would kill a
    // passing test process with SIGPIPE at exit. The write may fail instead.
    std::signal (SIGPIPE, SIG_IGN);

    const WindowManagerAtoms atoms;

    // A message manager on the test thread: the parameter tree's timers and the
    // message-thread checks need one. Only the Desktop suites open windows.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Editors built by the tests read and write presets and settings here, never
    // in the user's own application data; its parent stands in for the
    // application data itself, where the settings of the program's earlier name live.
    const juce::TemporaryFile dataFolder ("LirrabelTestData");
    setApplicationDataFolder (dataFolder.getFile().getChildFile ("Lirrabel"));

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    setApplicationDataFolder ({});
    dataFolder.getFile().deleteRecursively();
    return result;
}
