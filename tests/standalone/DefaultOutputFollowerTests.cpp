/*
 * Runs DefaultOutputFollower on a real juce::AudioDeviceManager with fake devices and a clock that
 * moves only when told to. A test changes the world's default output, calls deviceManagerChanged()
 * itself and then looks at the open device, the list of created devices and the number of saves.
 * Delayed calls wait in a queue until runScheduled() works through them, so retries take no real
 * time. Index 0 is output "A" and index 1 is "B".
 */
#include "standalone/FakeDeviceType.h"

#include "standalone/DefaultOutputFollower.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
    /** A real device manager over the fake type, a clock the test moves and a
        scheduler whose calls the test runs. The pseudo default output is open
        at the start, on "B". */
    struct Rig
    {
        explicit Rig (bool wrap = true)
        {
            addDeviceTypeToManager (manager, new FakeDeviceType (world), wrap);
            manager.setCurrentAudioDeviceType ("Fake", true);

            // An unwrapped type has no pseudo output, so "B" is opened by name to give both kinds
            // of rig the same start.
            if (! wrap)
            {
                auto setup = manager.getAudioDeviceSetup();
                setup.outputDeviceName = "B";
                manager.setAudioDeviceSetup (setup, true);
            }

            DefaultOutputFollower::Hooks hooks;
            // The hooks capture this, so a Rig has to stay where it was constructed.
            hooks.nowMs = [this] { return now; };
            hooks.callAfterDelay = [this] (int delayMs, std::function<void()> call)
            {
                scheduled.push_back ({ delayMs, std::move (call) });
            };
            hooks.ownerStillRunning = [this] { return running; };
            hooks.saveDeviceState = [this] { ++saves; };
            follower = std::make_unique<DefaultOutputFollower> (manager, std::move (hooks));
            // Forgets the openings made during set-up; tests count their own from zero.
            world.created.clear();
        }

        ~Rig()
        {
            // The follower refers to the manager, so it goes first; the device is then closed
            // while its world still exists.
            follower.reset();
            manager.closeAudioDevice();
        }

        juce::String openOutput() const
        {
            auto* device = manager.getCurrentAudioDevice();
            return device != nullptr ? device->getName() : juce::String();
        }

        /** Runs the scheduled calls in order, moving the clock by each delay. */
        std::vector<int> runScheduled()
        {
            std::vector<int> delays;

            // Tested afresh each round, since a failed retry may queue the next one while it runs.
            while (! scheduled.empty())
            {
                // Moved out and removed before it is called, because the call itself may add to
                // the queue.
                auto [delay, call] = std::move (scheduled.front());
                scheduled.pop_front();
                delays.push_back (delay);
                // The clock moves first, so the call sees the time at which it was due.
                now += (juce::uint32) delay;
                call();
            }

            return delays;
        }

        // Declared before the manager and so destroyed after it, as the fake devices refer to it.
        FakeDeviceWorld world;
        juce::AudioDeviceManager manager;
        juce::uint32 now = 50000;
        std::deque<std::pair<int, std::function<void()>>> scheduled;
        bool running = true;
        int saves = 0;
        std::unique_ptr<DefaultOutputFollower> follower;
    };
}

TEST (DefaultOutputFollower, FollowsAMovedDefaultButNotTwiceWithin200Ms)
{
    Rig rig;
    ASSERT_EQ (rig.openOutput(), "B");
    EXPECT_TRUE (rig.follower->isFollowingDefault());

    rig.world.defaultOutput = 0;
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "A");
    EXPECT_EQ (rig.saves, 1);
    // The saved state keeps the pseudo name rather than "A", so the choice to follow survives a
    // restart.
    EXPECT_EQ (rig.manager.createStateXml()->getStringAttribute ("audioOutputDeviceName"), "Windows Default");

    rig.world.defaultOutput = 1;
    // 150 ms after the first switch is too early, and "A" stays open.
    rig.now += 150;
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "A");

    // 150 + 50 = 200 ms: the gap is over at exactly 200.
    rig.now += 50;
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "B");
    EXPECT_EQ (rig.world.created, juce::StringArray ({ "A", "B" }));
}

TEST (DefaultOutputFollower, TheGapCountsAcrossTheCounterWrapping)
{
    Rig rig;
    // 256 ms before the 32-bit counter wraps. Unsigned subtraction still gives 100 - 0xffffff00 =
    // 356, whereas comparing the two readings directly would put the later one first.
    rig.now = 0xffffff00u;
    rig.world.defaultOutput = 0;
    rig.follower->deviceManagerChanged();
    ASSERT_EQ (rig.openOutput(), "A");

    rig.world.defaultOutput = 1;
    rig.now += 0x100 + 100;   // wrapped to 100: 356 ms later
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "B");
}

TEST (DefaultOutputFollower, LeavesAnOpenDeviceAloneWhileTheDefaultStays)
{
    Rig rig;
    auto* device = rig.manager.getCurrentAudioDevice();

    rig.follower->deviceManagerChanged();
    // Well past the 200 ms gap, so it is the unchanged default that prevents a reopening here.
    rig.now += 1000;
    rig.follower->deviceManagerChanged();

    // Comparing the pointer also catches a reopening under the same name.
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), device);
    EXPECT_TRUE (rig.world.created.isEmpty());
    EXPECT_EQ (rig.saves, 0);
}

TEST (DefaultOutputFollower, IgnoresAChangeArrivingDuringAReopening)
{
    Rig rig;
    int nestedCalls = 0;
    // Runs while the device is being created, which puts the nested change in the middle of the
    // reopening.
    rig.world.onCreate = [&]
    {
        ++nestedCalls;
        EXPECT_TRUE (rig.follower->isReopening());
        rig.follower->deviceManagerChanged();
    };

    rig.world.defaultOutput = 0;
    rig.follower->deviceManagerChanged();

    // A nested reopening would have created a second device and raised this to 2.
    EXPECT_EQ (nestedCalls, 1);
    EXPECT_EQ (rig.openOutput(), "A");
    EXPECT_FALSE (rig.follower->isReopening());
}

TEST (DefaultOutputFollower, FailingOpensAreRetriedFourTimes650MsApartThenAgainOnTheNextChange)
{
    Rig rig;
    rig.world.failOpen = true;
    rig.world.defaultOutput = 0;
    rig.follower->deviceManagerChanged();

    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rig.runScheduled(), std::vector<int> ({ 650, 650, 650, 650 }));
    // One attempt at once and four retries make five.
    EXPECT_EQ (rig.world.created, juce::StringArray ({ "A", "A", "A", "A", "A" }));
    EXPECT_EQ (rig.saves, 0);
    // Giving up on the retries does not end the following, which is why the next change can try
    // again.
    EXPECT_TRUE (rig.follower->isFollowingDefault());

    // The device comes back: the next change opens it straight away.
    rig.world.failOpen = false;
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "A");
    EXPECT_EQ (rig.saves, 1);
    EXPECT_EQ (rig.manager.createStateXml()->getStringAttribute ("audioOutputDeviceName"), "Windows Default");
}

TEST (DefaultOutputFollower, RetriesEndWithTheirOwner)
{
    Rig rig;
    rig.world.failOpen = true;
    rig.world.defaultOutput = 0;

    rig.follower->deviceManagerChanged();
    // The retry is already queued; when it runs, it finds the owner stopped and opens nothing.
    rig.running = false;
    rig.runScheduled();
    EXPECT_EQ (rig.world.created.size(), 1);

    rig.running = true;
    rig.follower->deviceManagerChanged();
    // Here the follower itself is gone while its retry is still queued. The call must notice that
    // and leave the destroyed object alone, so the count rises by the first attempt only.
    rig.follower.reset();
    rig.runScheduled();
    EXPECT_EQ (rig.world.created.size(), 2);
}

TEST (DefaultOutputFollower, AnotherChosenOutputStopsTheFollowing)
{
    Rig rig;
    auto setup = rig.manager.getAudioDeviceSetup();
    // The same device that is already open, but now chosen by name instead of through the pseudo
    // output.
    setup.outputDeviceName = "B";
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (setup, true).isEmpty());
    rig.follower->deviceManagerChanged();
    EXPECT_FALSE (rig.follower->isFollowingDefault());

    rig.world.defaultOutput = 0;
    rig.now += 1000;
    rig.follower->deviceManagerChanged();
    EXPECT_EQ (rig.openOutput(), "B");
    // The one creation is the choice itself; the moved default adds none.
    EXPECT_EQ (rig.world.created, juce::StringArray ({ "B" }));
}

TEST (DefaultOutputFollower, AnUnwrappedTypeNeverReopens)
{
    Rig rig (false);
    ASSERT_EQ (rig.openOutput(), "B");
    EXPECT_FALSE (rig.follower->isFollowingDefault());

    // Moves the default away and back, each time beyond the 200 ms gap.
    for (int output : { 0, 1 })
    {
        rig.world.defaultOutput = output;
        rig.now += 1000;
        rig.follower->deviceManagerChanged();
    }

    // Even with no device open, a change does not make the follower open one.
    rig.manager.closeAudioDevice();
    rig.follower->deviceManagerChanged();
    EXPECT_TRUE (rig.world.created.isEmpty());
}

TEST (DefaultOutputFollower, NoChosenOutputGetsThePseudoDefault)
{
    FakeDeviceWorld world;
    juce::AudioDeviceManager manager;
    addDeviceTypeToManager (manager, new FakeDeviceType (world), true);
    // Called for the scan that JUCE makes on first access; the result is not needed.
    manager.getAvailableDeviceTypes();
    manager.setCurrentAudioDeviceType ("Fake", false);
    manager.closeAudioDevice();

    // Leaves the manager with its type chosen but no output name and no open device, the state the
    // helper is meant for.
    auto cleared = manager.getAudioDeviceSetup();
    cleared.outputDeviceName.clear();
    manager.setAudioDeviceSetup (cleared, false);
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    EXPECT_TRUE (openWindowsDefaultWhenNoOutput (manager));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "B");
    EXPECT_EQ (manager.createStateXml()->getStringAttribute ("audioOutputDeviceName"), "Windows Default");

    // A chosen output stays.
    EXPECT_FALSE (openWindowsDefaultWhenNoOutput (manager));
    // The set-up made one creation and the first helper call the other; the refused second call
    // adds none.
    EXPECT_EQ (world.created.size(), 2);
    manager.closeAudioDevice();
}
