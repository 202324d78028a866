/*
 * Wraps another audio device type and forwards its work to it, while output lists gain one extra
 * entry at index 0. Real outputs therefore sit one place higher here than in the inner type;
 * inputs keep their indexes. createDevice turns the extra entry into a real name and records that
 * choice, which getIndexOfDevice later reads to report the right entry. As with other JUCE device
 * types, scan before asking for names or indexes.
 */
#include "standalone/DefaultOutputDeviceType.h"

// The base class is initialised first, so the name is read from inner before the move empties it.
WindowsDefaultAudioDeviceType::WindowsDefaultAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> inner)
    : juce::AudioIODeviceType (inner->getTypeName()),
      innerType (std::move (inner))
{
    innerType->addListener (this);
}

WindowsDefaultAudioDeviceType::~WindowsDefaultAudioDeviceType()
{
    innerType->removeListener (this);
}

void WindowsDefaultAudioDeviceType::scanForDevices()
{
    innerType->scanForDevices();
}

juce::StringArray WindowsDefaultAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    auto names = innerType->getDeviceNames (wantInputNames);

    // With no real outputs the list stays empty, so the extra entry is never offered alone.
    if (! wantInputNames && ! names.isEmpty())
        names.insert (0, windowsDefaultOutputName);

    return names;
}

int WindowsDefaultAudioDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    if (! forInput && ! innerType->getDeviceNames (false).isEmpty())
        return 0;

    return innerType->getDefaultDeviceIndex (forInput);
}

int WindowsDefaultAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (asInput)
        return innerType->getIndexOfDevice (device, true);

    // The open device carries its real name, so only the remembered name can map it back to entry
    // 0.
    if (trackingDefault && device != nullptr && rememberedDefaultName.isNotEmpty()
        && rememberedDefaultName == device->getName())
        return 0;

    const auto index = innerType->getIndexOfDevice (device, false);
    // Inner index 2 becomes 3; a negative result stays -1 rather than turning into entry 0.
    return index < 0 ? -1 : index + 1;
}

bool WindowsDefaultAudioDeviceType::hasSeparateInputsAndOutputs() const
{
    return innerType->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* WindowsDefaultAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                                  const juce::String& inputDeviceName)
{
    auto name = outputDeviceName;
    trackingDefault = outputDeviceName == windowsDefaultOutputName;

    if (trackingDefault)
        name = resolveDefaultOutputName();

    // An explicitly chosen output clears the name, even if it is the current default.
    rememberedDefaultName = trackingDefault ? name : juce::String();
    return innerType->createDevice (name, inputDeviceName);
}

juce::String WindowsDefaultAudioDeviceType::resolveDefaultOutputName() const
{
    const auto names = innerType->getDeviceNames (false);
    const auto index = innerType->getDefaultDeviceIndex (false);
    // An index outside the list, such as -1, gives an empty name.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

void WindowsDefaultAudioDeviceType::audioDeviceListChanged()
{
    callDeviceChangeListeners();
}

void addDeviceTypeToManager (juce::AudioDeviceManager& manager, juce::AudioIODeviceType* type, bool wrap)
{
    if (type == nullptr)
        return;

    // Owning the pointer from here on lets either path hand it over by move.
    std::unique_ptr<juce::AudioIODeviceType> owned (type);

    if (wrap)
        owned = std::make_unique<WindowsDefaultAudioDeviceType> (std::move (owned));

    manager.addAudioDeviceType (std::move (owned));
}

void removeAllDeviceTypes (juce::AudioDeviceManager& manager)
{
    juce::Array<juce::AudioIODeviceType*> types;

    for (auto* type : manager.getAvailableDeviceTypes())
        types.add (type);

    for (int i = types.size(); --i >= 0;)
        manager.removeAudioDeviceType (types.getUnchecked (i));
}
