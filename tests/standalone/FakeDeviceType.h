/*
 * FakeDeviceWorld is the state that a fake device type and the devices it creates share by
 * reference, so it must outlive them all. The type answers JUCE's enumeration calls from the world
 * as it is at that moment, so a test can change the lists between calls. A device reads only
 * failOpen from the world, at each open, and keeps its own opened flag, callback and output mask.
 * No audio thread runs: a started device tells its callback about start and stop but never asks it
 * for a block.
 */
#pragma once

// A device type whose devices exist only in memory: the test decides the
// outputs, the system default and whether opening works, and reads back what
// was asked for.

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

struct FakeDeviceWorld
{
    juce::StringArray outputs { "A", "B" };
    juce::StringArray inputs { "Mic" };
    // An index into outputs, so 1 means "B". It is returned as it stands, so keep it in step when
    // changing outputs.
    int defaultOutput = 1;
    bool failOpen = false;
    /** Every output name a device was created for, in order. */
    juce::StringArray created;
    // Runs inside createDevice before outputs is searched, so a change it makes to outputs decides
    // whether that same call yields a device. May be left empty.
    std::function<void()> onCreate;
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& outputName, const FakeDeviceWorld& w)
        : juce::AudioIODevice (outputName, "Fake"), world (w) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        // JUCE reads a non-empty string as a failed open. The device's own state is left untouched
        // on this path.
        if (world.failOpen)
            return "device busy";

        opened = true;
        activeOutputs = outputs;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;

        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        // Cleared before the notification, so isPlaying() is already false inside
        // audioDeviceStopped and a second stop() notifies nobody.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const FakeDeviceWorld& world;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (FakeDeviceWorld& w) : juce::AudioIODeviceType ("Fake"), world (w) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? world.inputs : world.outputs;
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? 0 : world.defaultOutput; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // A name that has left the list gives -1, like a null device. With the default lists,
        // device "B" is 1 among the outputs and -1 among the inputs.
        return device == nullptr ? -1 : getDeviceNames (asInput).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // Logged before the lookup, so requests that end in null are recorded too.
        world.created.add (outputName);

        if (world.onCreate)
            world.onCreate();

        return world.outputs.contains (outputName) ? new FakeDevice (outputName, world) : nullptr;
    }

    /** As a system reports a plugged or unplugged device. */
    void reportListChange() { callDeviceChangeListeners(); }

private:
    FakeDeviceWorld& world;
};
