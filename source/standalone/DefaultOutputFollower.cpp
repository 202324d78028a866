/*
 * Moves the audio output to the system's new default while the pseudo output is the chosen one. A
 * change message first updates followingDefault from the open device, then may start an attempt,
 * and a failed attempt schedules another with one try fewer. The flag reopening and the time of
 * the last reopening hold back messages that an attempt itself brings about.
 */
#include "standalone/DefaultOutputFollower.h"

namespace
{
    juce::String applyWindowsDefault (juce::AudioDeviceManager& manager)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = windowsDefaultOutputName;
        setup.useDefaultOutputChannels = true;
        return manager.setAudioDeviceSetup (setup, true);
    }
}

DefaultOutputFollower::DefaultOutputFollower (juce::AudioDeviceManager& m, Hooks h)
    : manager (m), hooks (std::move (h))
{
    if (auto* wrapped = currentWrappedType())
        followingDefault = wrapped->isTrackingDefault();
}

WindowsDefaultAudioDeviceType* DefaultOutputFollower::currentWrappedType() const
{
    return dynamic_cast<WindowsDefaultAudioDeviceType*> (manager.getCurrentDeviceTypeObject());
}

void DefaultOutputFollower::noteOpenDevice()
{
    // Only an open device tells what was chosen; a failed opening keeps the choice.
    if (manager.getCurrentAudioDevice() == nullptr)
        return;

    const auto* wrapped = currentWrappedType();
    followingDefault = wrapped != nullptr && wrapped->isTrackingDefault();
}

void DefaultOutputFollower::deviceManagerChanged()
{
    if (reopening)
        return;

    noteOpenDevice();

    // Unsigned difference: the millisecond counter may wrap.
    const juce::uint32 sinceReopen = hooks.nowMs() - lastReopenMs;

    // If the counter wraps 100 ms after a reopening and now reads 50, the difference is still 150,
    // which is below 200, so an open device is left alone.
    if (sinceReopen >= minimumReopenGapMs || manager.getCurrentAudioDevice() == nullptr)
        attemptReopenWindowsDefault (retries);
}

void DefaultOutputFollower::attemptReopenWindowsDefault (int attemptsLeft)
{
    auto* wrapped = currentWrappedType();

    if (wrapped == nullptr || ! followingDefault)
        return;

    // JUCE's device types report the names of their last scan, so a fresh scan has to come before
    // the name is resolved.
    wrapped->getInnerType().scanForDevices();
    const auto name = wrapped->resolveDefaultOutputName();

    if (name.isEmpty()
        || (manager.getCurrentAudioDevice() != nullptr && name == wrapped->getRememberedDefaultName()))
        return;

    const juce::ScopedValueSetter<bool> inReopening (reopening, true);
    lastReopenMs = hooks.nowMs();
    // JUCE ignores a setup equal to the current one while a device is open, and the pseudo name
    // stays the same when the default moves. Closing first forces a real opening.
    manager.closeAudioDevice();
    const auto error = applyWindowsDefault (manager);

    if (error.isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
    {
        wrapped->forgetRememberedDefaultName();

        if (attemptsLeft > 0)
        {
            // The follower may be deleted before the timer fires, hence the weak reference.
            hooks.callAfterDelay (retryDelayMs,
                                  [self = juce::WeakReference<DefaultOutputFollower> (this), attemptsLeft]
                                  {
                                      if (self != nullptr && self->hooks.ownerStillRunning())
                                          self->attemptReopenWindowsDefault (attemptsLeft - 1);
                                  });
        }

        return;
    }

    hooks.saveDeviceState();
}

bool openWindowsDefaultWhenNoOutput (juce::AudioDeviceManager& manager)
{
    if (manager.getAudioDeviceSetup().outputDeviceName.isNotEmpty())
        return false;

    return applyWindowsDefault (manager).isEmpty();
}
