#include "standalone/OrderlyQuit.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

TEST (OrderlyQuit, ExitsEveryModalComponentInOnePassOldestFirst)
{
    juce::Component older, newer;
    older.enterModalState (false);
    newer.enterModalState (false);
    ASSERT_TRUE (newer.isCurrentlyModal (true));

    EXPECT_EQ (exitAllModalComponents(), juce::Array<juce::Component*> ({ &older, &newer }));
    EXPECT_FALSE (older.isCurrentlyModal (false));
    EXPECT_FALSE (newer.isCurrentlyModal (false));
    EXPECT_TRUE (exitAllModalComponents().isEmpty());
    // JUCE finishes ending a modal state asynchronously, so the queue runs while both components
    // still exist.
    pumpMessages();
}

TEST (OrderlyQuit, QuitsOnlyOnceTheDialogsAreGone)
{
    juce::Component older, newer;
    older.enterModalState (false);
    newer.enterModalState (false);

    int savedStates = 0, quits = 0;
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    const DelayedCallScheduler record = [&] (int delayMs, std::function<void()> call)
    {
        scheduled.push_back ({ delayMs, std::move (call) });
    };
    std::function<void()> request = [&] { runQuitRequest ([&] { ++savedStates; }, record, request, [&] { ++quits; }); };

    request();
    EXPECT_EQ (savedStates, 1);
    EXPECT_FALSE (older.isCurrentlyModal (false));
    EXPECT_FALSE (newer.isCurrentlyModal (false));
    EXPECT_EQ (quits, 0);
    ASSERT_EQ (scheduled.size(), 1u);
    EXPECT_EQ (scheduled[0].first, 100);

    // Moved out first, because clear() destroys the stored functions; afterwards an empty list
    // proves the second pass scheduled nothing.
    auto again = std::move (scheduled[0].second);
    scheduled.clear();
    again();
    EXPECT_EQ (savedStates, 2);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (scheduled.empty());
    pumpMessages();
}
