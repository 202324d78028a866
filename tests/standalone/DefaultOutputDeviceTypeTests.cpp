/*
 * Tests a device type that wraps another and offers a pseudo output, "Windows Default", ahead of
 * the real ones. The inner type is a fake driven by a FakeDeviceWorld: a test changes the world's
 * outputs or default index and reads the effect through the wrapper. With outputs present, the
 * wrapper's output indices are the inner ones plus one, while inputs keep theirs. The last test
 * goes through a juce::AudioDeviceManager.
 */
#include "standalone/FakeDeviceType.h"

#include "standalone/DefaultOutputDeviceType.h"

#include <gtest/gtest.h>

namespace
{
    struct Wrapped
    {
        explicit Wrapped (FakeDeviceWorld& world)
        {
            auto fake = std::make_unique<FakeDeviceType> (world);
            // Taken before the move, which leaves the local pointer empty.
            inner = fake.get();
            type = std::make_unique<WindowsDefaultAudioDeviceType> (std::move (fake));
        }

        // Not owned; valid for as long as the wrapper in type lives.
        FakeDeviceType* inner = nullptr;
        std::unique_ptr<WindowsDefaultAudioDeviceType> type;
    };
}

TEST (DefaultOutputDeviceType, PutsThePseudoOutputFirstAndMapsItsDeviceBackToIt)
{
    FakeDeviceWorld world;   // outputs "A", "B"; the system default is "B"
    Wrapped wrapped (world);
    auto& type = *wrapped.type;

    EXPECT_EQ (type.getTypeName(), "Fake");
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "Windows Default", "A", "B" }));
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ({ "Mic" }));
    // The pseudo entry, although the inner type's default is index 1, "B".
    EXPECT_EQ (type.getDefaultDeviceIndex (false), 0);
    EXPECT_EQ (type.getDefaultDeviceIndex (true), 0);

    std::unique_ptr<juce::AudioIODevice> followed (type.createDevice ("Windows Default", "Mic"));
    ASSERT_NE (followed, nullptr);
    EXPECT_EQ (followed->getName(), "B");
    EXPECT_EQ (type.getIndexOfDevice (followed.get(), false), 0);
    EXPECT_TRUE (type.isTrackingDefault());

    // The system default moving does not rename what was opened.
    world.defaultOutput = 0;
    // The remembered name dates from the opening, whereas resolving asks for the present default.
    EXPECT_EQ (type.getRememberedDefaultName(), "B");
    EXPECT_EQ (type.resolveDefaultOutputName(), "A");

    // Opened by name, "B" is the inner index plus one, even while it is the default.
    world.defaultOutput = 1;
    std::unique_ptr<juce::AudioIODevice> named (type.createDevice ("B", {}));
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (type.getIndexOfDevice (named.get(), false), 2);
    EXPECT_FALSE (type.isTrackingDefault());
    EXPECT_TRUE (type.getRememberedDefaultName().isEmpty());
    // Opening by name ended the tracking, so the earlier device also counts as plain "B": inner
    // index 1 plus 1.
    EXPECT_EQ (type.getIndexOfDevice (followed.get(), false), 2);

    FakeDevice stranger ("Z", world);
    // Not found has to stay -1; with one added it would point at the pseudo entry.
    EXPECT_EQ (type.getIndexOfDevice (&stranger, false), -1);
    EXPECT_EQ (type.getIndexOfDevice (nullptr, false), -1);
}

TEST (DefaultOutputDeviceType, WithoutOutputsOffersNothingAndPassesTheEmptyNameOn)
{
    // The list is empty in each case, so 0 and 5 are indices without an output, just like -1.
    const struct { int defaultOutput; } cases[] = { { -1 }, { 0 }, { 5 } };

    for (const auto& c : cases)
    {
        FakeDeviceWorld world;
        world.outputs.clear();
        world.defaultOutput = c.defaultOutput;
        Wrapped wrapped (world);

        EXPECT_TRUE (wrapped.type->getDeviceNames (false).isEmpty());
        // With no pseudo entry there is no shift, and the inner index comes through unchanged.
        EXPECT_EQ (wrapped.type->getDefaultDeviceIndex (false), c.defaultOutput);
        EXPECT_TRUE (wrapped.type->resolveDefaultOutputName().isEmpty());

        std::unique_ptr<juce::AudioIODevice> device (wrapped.type->createDevice ("Windows Default", {}));
        EXPECT_EQ (device, nullptr);
        // The request did reach the inner type, once and with an empty name.
        EXPECT_EQ (world.created, juce::StringArray ({ "" }));
    }

    // A default index past the list names no output either.
    FakeDeviceWorld world;
    // "A" and "B" have indices 0 and 1, so 2 is the first one past the end.
    world.defaultOutput = 2;
    Wrapped wrapped (world);
    EXPECT_TRUE (wrapped.type->resolveDefaultOutputName().isEmpty());
}

TEST (DefaultOutputDeviceType, InnerListChangesReachTheWrappersListeners)
{
    struct Counter : juce::AudioIODeviceType::Listener
    {
        void audioDeviceListChanged() override { ++changes; }
        int changes = 0;
    } counter;

    FakeDeviceWorld world;
    Wrapped wrapped (world);
    wrapped.type->addListener (&counter);

    wrapped.inner->reportListChange();
    wrapped.inner->reportListChange();
    // One call for each report, neither lost nor doubled.
    EXPECT_EQ (counter.changes, 2);

    wrapped.type->removeListener (&counter);
}

TEST (DefaultOutputDeviceType, TypesAreAddedWrappedOrNotAndAllRemoved)
{
    FakeDeviceWorld world;
    juce::AudioDeviceManager manager;

    addDeviceTypeToManager (manager, nullptr, true);
    addDeviceTypeToManager (manager, new FakeDeviceType (world), true);
    addDeviceTypeToManager (manager, new FakeDeviceType (world), false);

    const auto& types = manager.getAvailableDeviceTypes();
    // Three calls leave two types, because the null one is skipped.
    ASSERT_EQ (types.size(), 2);
    EXPECT_NE (dynamic_cast<WindowsDefaultAudioDeviceType*> (types[0]), nullptr);
    EXPECT_EQ (dynamic_cast<WindowsDefaultAudioDeviceType*> (types[1]), nullptr);

    // The manager has scanned already, so an empty list stays empty.
    removeAllDeviceTypes (manager);
    EXPECT_EQ (manager.getAvailableDeviceTypes().size(), 0);
}
