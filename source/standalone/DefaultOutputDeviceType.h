#pragma once

// A device type that puts one pseudo output, "Windows Default", in front of
// another type's outputs. Opening it opens whatever output the system names as
// its default right now, and remembers which one that was, so the program can
// reopen the output when the system default moves.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The pseudo output's name, in device lists and in saved setups. */
inline constexpr const char* windowsDefaultOutputName = "Windows Default";

class WindowsDefaultAudioDeviceType : public juce::AudioIODeviceType,
                                      private juce::AudioIODeviceType::Listener
{
public:
    /** Takes the inner type; this type is listed under the inner type's name. */
    explicit WindowsDefaultAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> inner);
    ~WindowsDefaultAudioDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** The inner type's default output by name; empty when it names none. */
    juce::String resolveDefaultOutputName() const;

    juce::AudioIODeviceType& getInnerType() const noexcept { return *innerType; }

    /** True when the latest device was created for the pseudo output. */
    bool isTrackingDefault() const noexcept { return trackingDefault; }

    /** The actual output the pseudo output resolved to at the latest creation. */
    const juce::String& getRememberedDefaultName() const noexcept { return rememberedDefaultName; }

    /** After a failed reopening, so the failed name is not taken for the open one. */
    void forgetRememberedDefaultName() { rememberedDefaultName.clear(); }

private:
    void audioDeviceListChanged() override;

    std::unique_ptr<juce::AudioIODeviceType> innerType;
    bool trackingDefault = false;
    juce::String rememberedDefaultName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsDefaultAudioDeviceType)
};

/** Adds a type to the manager, wrapped in the pseudo-output type when asked;
    a null type is ignored. */
void addDeviceTypeToManager (juce::AudioDeviceManager& manager,
                             juce::AudioIODeviceType* type, bool wrap);

/** Removes every type, last first. The list is copied first: asking the manager
    for its types while the list is empty and a scan is pending makes it create
    its built-in types again. */
void removeAllDeviceTypes (juce::AudioDeviceManager& manager);
