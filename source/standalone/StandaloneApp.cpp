/*
 * Builds the desktop program around JUCE's stand-alone plugin holder, which owns the processor and
 * the device manager. The holder belongs to the main window, or directly to the application when
 * there is no display, and getPluginHolder() hides that difference. Both ways run
 * setupAudioDevices() before initialise() attaches the follower, and change messages of the device
 * manager are passed on to it. On the way out the follower goes before the holder, and the
 * settings are written last.
 */
#include "standalone/StandaloneApp.h"

#include "standalone/DefaultOutputDeviceType.h"
#include "standalone/DefaultOutputFollower.h"
#include "standalone/OrderlyQuit.h"
#include "standalone/SettingsFileGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

class LirrabelStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    // The first false leaves the settings with the caller, so closing the window does not delete
    // them.
    LirrabelStandaloneWindow (const juce::String& title, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title,
                                        juce::LookAndFeel::getDefaultLookAndFeel()
                                            .findColour (juce::ResizableWindow::backgroundColourId),
                                        settings, false, {}, nullptr, {}, false)
    {
        // JUCE's holder has opened a device with its built-in types by now.
        TarvikStandaloneApp::setupAudioDevices (*getPluginHolder());

        // JUCE keeps its options button private: find it among the children.
        for (auto* child : getChildren())
        {
            // The caption is the only mark that tells this button from other text buttons. If none
            // matches, audioMidiButton stays null and the window keeps JUCE's layout.
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr
                && button->getButtonText() == "Options")
            {
                audioMidiButton = button;
                audioMidiButton->setButtonText ("Audio / MIDI");
                audioMidiButton->setTooltip ("Configure Audio Output & MIDI Input devices");
                break;
            }
        }

        // A resize during the base constructor cannot reach the override below, so the layout is
        // repeated now that the button is known.
        resized();
    }

    void resized() override
    {
        // The base class lays out its own button here, so the wider bounds must be set afterwards.
        juce::StandaloneFilterWindow::resized();

        if (audioMidiButton != nullptr)
            audioMidiButton->setBounds (8, 6, 86, getTitleBarHeight() - 8);
    }

private:
    // Replaces JUCE's options menu (state files, reset) with the settings dialog alone.
    void buttonClicked (juce::Button* button) override
    {
        if (button == audioMidiButton && audioMidiButton != nullptr)
            if (auto* holder = getPluginHolder())
                holder->showAudioSettingsDialog();
    }

    // Not owned: the button belongs to the base class and lives as long as the window.
    juce::TextButton* audioMidiButton = nullptr;
};

std::unique_ptr<juce::DocumentWindow> createStandaloneWindow (juce::PropertySet& settings)
{
    return std::make_unique<LirrabelStandaloneWindow> ("Lirrabel", &settings);
}

void saveStandaloneState (juce::DocumentWindow& window)
{
    // A window of another type, or one without a holder, is passed over silently.
    if (auto* standalone = dynamic_cast<juce::StandaloneFilterWindow*> (&window))
        if (auto* holder = standalone->getPluginHolder())
            holder->savePluginState();
}

TarvikStandaloneApp::TarvikStandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lirrabel";
    options.filenameSuffix = ".settings";
    // An empty folder name would put the file at ~/.Lirrabel on Linux; this keeps
    // it beside the other settings and presets.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Lirrabel").getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are written three seconds after they are made; shutdown() writes what is still
    // waiting then.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    appProperties.setStorageParameters (options);

    // The settings file is first read by getUserSettings() in initialise(), so the check has to be
    // done by now.
    setAsideUnsafeSettingsFile (options.getDefaultFile());
}

TarvikStandaloneApp::~TarvikStandaloneApp()
{
    // Same order as in shutdown(), after which these are already null. The follower refers to the
    // holder's device manager, and the holder uses the settings, so each goes before what it
    // depends on.
    follower = nullptr;
    pluginHolder = nullptr;
    mainWindow = nullptr;
    appProperties.closeFiles();
}

void TarvikStandaloneApp::initialise (const juce::String&)
{
    // Without a display no window can be made, so the holder alone runs the processor and the
    // audio.
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        mainWindow = std::make_unique<LirrabelStandaloneWindow> (getApplicationName(),
                                                                 appProperties.getUserSettings());
        mainWindow->setVisible (true);
    }
    else
    {
        pluginHolder = createPluginHolder();
    }

    if (auto* holder = getPluginHolder())
    {
        DefaultOutputFollower::Hooks hooks;
        hooks.nowMs = [] { return juce::Time::getMillisecondCounter(); };
        hooks.callAfterDelay = timerDelayedCalls();
        // A retry that fires once this object is no longer the running application is dropped.
        hooks.ownerStillRunning = [this] { return juce::JUCEApplicationBase::getInstance() == this; };
        hooks.saveDeviceState = [this]
        {
            // Looked up at each call instead of captured, so no pointer to a deleted holder is
            // kept.
            if (auto* h = getPluginHolder())
                h->saveAudioDeviceState();
        };

        follower = std::make_unique<DefaultOutputFollower> (holder->deviceManager, std::move (hooks));
        holder->deviceManager.addChangeListener (this);
    }
}

void TarvikStandaloneApp::shutdown()
{
    // The listener must be removed while the holder, and with it the device manager, still exists.
    if (auto* holder = getPluginHolder())
        holder->deviceManager.removeChangeListener (this);

    follower = nullptr;
    pluginHolder = nullptr;
    mainWindow = nullptr;   // stores "windowX" and "windowY", deletes its holder
    appProperties.saveIfNeeded();
}

void TarvikStandaloneApp::systemRequestedQuit()
{
    // At most one of pluginHolder and mainWindow is set, so the state is saved once for each
    // request.
    runQuitRequest ([this]
                    {
                        if (pluginHolder != nullptr)
                            pluginHolder->savePluginState();

                        if (mainWindow != nullptr)
                            saveStandaloneState (*mainWindow);
                    },
                    timerDelayedCalls(),
                    []
                    {
                        // The delayed call captures nothing and asks for the current application,
                        // so it does nothing if that is gone by then.
                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                            app->systemRequestedQuit();
                    },
                    [] { quit(); });
}

void TarvikStandaloneApp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* holder = getPluginHolder();

    if (holder == nullptr || follower == nullptr || source != &holder->deviceManager)
        return;

    follower->deviceManagerChanged();
}

juce::StandalonePluginHolder* TarvikStandaloneApp::getPluginHolder() const
{
    return mainWindow != nullptr ? mainWindow->getPluginHolder() : pluginHolder.get();
}

std::unique_ptr<juce::StandalonePluginHolder> TarvikStandaloneApp::createPluginHolder()
{
    auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false,
                                                                  juce::String(), nullptr,
                                                                  juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                  false);
    setupAudioDevices (*holder);
    return holder;
}

void TarvikStandaloneApp::setupAudioDevices (juce::StandalonePluginHolder& holder)
{
    auto& manager = holder.deviceManager;

    // Takes the processor off the player while the devices are exchanged; startPlaying() at the
    // end puts it back.
    holder.stopPlaying();
    // The open device came from one of the types removed next, so it is closed first.
    manager.closeAudioDevice();
    removeAllDeviceTypes (manager);

   #if JUCE_WINDOWS
    using Mode = juce::WASAPIDeviceMode;
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_WASAPI (Mode::shared), true);
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_WASAPI (Mode::exclusive), false);
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_WASAPI (Mode::sharedLowLatency), true);
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_DirectSound(), false);
   #else
    // The sound server's "default" PCM and the JACK server's ports.
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_ALSA(), true);
    addDeviceTypeToManager (manager, juce::AudioIODeviceType::createAudioIODeviceType_JACK(), true);
   #endif

    // JUCE requires a scan before a type can be asked for its devices, and the reload below looks
    // up the saved device by name.
    for (auto* type : manager.getAvailableDeviceTypes())
        type->scanForDevices();

    // The false means that no audio input is opened.
    holder.reloadAudioDeviceState (false, windowsDefaultOutputName, nullptr);

    // Saved only when the pseudo output was newly applied, so a setup restored from the settings
    // is not written again.
    if (openWindowsDefaultWhenNoOutput (manager))
        holder.saveAudioDeviceState();

    holder.startPlaying();
}
