#pragma once

// Keeps the pseudo output "Windows Default" on the system's default output:
// when the device manager reports a change and the system default moved (or
// the device is gone), the device is closed and opened again, with retries.

#include "standalone/DefaultOutputDeviceType.h"
#include "standalone/DelayedCalls.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

class DefaultOutputFollower
{
public:
    /** What the follower needs from the program; tests inject their own. */
    struct Hooks
    {
        std::function<juce::uint32()> nowMs;
        DelayedCallScheduler callAfterDelay;
        /** Retries run only while this holds. */
        std::function<bool()> ownerStillRunning;
        /** Stores the device setup in the settings ("audioSetup"). */
        std::function<void()> saveDeviceState;
    };

    static constexpr juce::uint32 minimumReopenGapMs = 200;
    static constexpr int retryDelayMs = 650;
    static constexpr int retries = 4;

    DefaultOutputFollower (juce::AudioDeviceManager& manager, Hooks hooks);

    /** A change message of the device manager. Ignored during a reopening, and
        less than minimumReopenGapMs after one while a device is open. */
    void deviceManagerChanged();

    /** Reopens the pseudo output when the system default is not the open device. */
    void attemptReopenWindowsDefault (int attemptsLeft);

    /** True while the pseudo output is the chosen output: our own openings of it
        set this, the user opening any other device clears it. A failed opening
        empties the setup's names, so they cannot tell this afterwards. */
    bool isFollowingDefault() const noexcept { return followingDefault; }
    bool isReopening() const noexcept { return reopening; }

private:
    WindowsDefaultAudioDeviceType* currentWrappedType() const;
    void noteOpenDevice();

    juce::AudioDeviceManager& manager;
    Hooks hooks;
    bool reopening = false;
    juce::uint32 lastReopenMs = 0;
    bool followingDefault = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DefaultOutputFollower)
    JUCE_DECLARE_NON_COPYABLE (DefaultOutputFollower)
};

/** When the manager has no output chosen, applies the pseudo output with its
    default channels as the user's choice. True when that was applied without
    an error (the caller then saves the setup). */
bool openWindowsDefaultWhenNoOutput (juce::AudioDeviceManager& manager);
