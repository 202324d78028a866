#pragma once

// The desktop program: its application object, and the main window that tests
// and the render probe can make on their own. JUCE's stand-alone header stays
// inside StandaloneApp.cpp (its inline parts depend on the build's format
// flags, which other units do not share).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
    class StandalonePluginHolder;
}

class LirrabelStandaloneWindow;
class DefaultOutputFollower;

/** The main window titled "Lirrabel" around a new processor and its editor, with
    the program's device types; its holder keeps its state in the given settings
    (not owned, must outlive the window). Needs a display. */
std::unique_ptr<juce::DocumentWindow> createStandaloneWindow (juce::PropertySet& settings);

/** Stores the window's processor state in its settings ("filterState"), as a
    quit does. */
void saveStandaloneState (juce::DocumentWindow& window);

class TarvikStandaloneApp : public juce::JUCEApplication,
                            private juce::ChangeListener
{
public:
    TarvikStandaloneApp();
    ~TarvikStandaloneApp() override;

    const juce::String getApplicationName() override { return "Lirrabel"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    /** Replaces the holder's device types with the program's own and reopens
        the saved device, or the pseudo default output when none was saved. */
    static void setupAudioDevices (juce::StandalonePluginHolder& holder);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    juce::StandalonePluginHolder* getPluginHolder() const;
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<LirrabelStandaloneWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<DefaultOutputFollower> follower;
};
