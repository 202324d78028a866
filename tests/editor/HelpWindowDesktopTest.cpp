// The user guide in its call-out box and pinned beside the editor, and the
// editor closing with every floating part open.

#include "editor/EditorOnDesktop.h"

class HelpWindowDesktop : public EditorOnDesktop
{
protected:
    static TarvikLyricsHelpPopover* guideIn (juce::Component* holder) { return panelIn<TarvikLyricsHelpPopover> (holder); }
};

TEST_F (HelpWindowDesktop, QuestionMarkReplacesTheBoxAndPinOpensAResizableWindow)
{
    if (! requireDisplay())
        return;

    click (access->helpButton());
    juce::Component::SafePointer<juce::CallOutBox> first (access->helpCallout());
    ASSERT_NE (guideIn (first), nullptr);
    EXPECT_FALSE (guideIn (first)->isPinned());

    click (access->helpButton());
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (guideIn (access->helpCallout()), nullptr);

    // Help and EQ boxes are tracked apart: neither closes the other.
    access->eqButton (0).triggerClick();
    pumpMessages (60);
    ASSERT_NE (access->eqCallout().getComponent(), nullptr);
    EXPECT_NE (access->helpCallout(), nullptr);
    click (access->helpButton());
    EXPECT_NE (access->eqCallout().getComponent(), nullptr);

    click (guideIn (access->helpCallout())->getPinButton());
    EXPECT_EQ (access->helpCallout(), nullptr);
    auto* window = access->pinnedHelpWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), juce::String (juce::CharPointer_UTF8 ("Lirrabel \xe2\x80\x94 Quick Start & User Guide")));
    EXPECT_TRUE (window->isVisible() && window->isAlwaysOnTop() && window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    ASSERT_NE (guideIn (window), nullptr);
    EXPECT_TRUE (guideIn (window)->isPinned());
    EXPECT_EQ (guideIn (window)->getPinButton().getButtonText(), "Pinned");

    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };

    for (auto c : { Case { 300, 200, 540, 420 }, Case { 2000, 2000, 1100, 960 }, Case { 800, 700, 800, 700 } })
    {
        window->setBoundsConstrained (window->getBounds().withSize (c.width, c.height));
        pumpMessages (20);
        EXPECT_EQ (window->getWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ (window->getHeight(), c.expectedHeight) << c.height;
    }

    // The text follows the window's width.
    auto& text = guideIn (window)->getGuideText();
    window->setBoundsConstrained (window->getBounds().withSize (600, 600));
    const int narrow = text.getWidth();
    window->setBoundsConstrained (window->getBounds().withSize (1000, 600));
    EXPECT_GT (text.getWidth(), narrow);

    // "?" fronts the pinned guide; unpinning closes it and opens no box.
    click (access->helpButton());
    EXPECT_EQ (access->helpCallout(), nullptr);
    EXPECT_EQ (access->pinnedHelpWindow(), window);

    click (guideIn (window)->getPinButton());
    EXPECT_EQ (access->pinnedHelpWindow(), nullptr);
    EXPECT_EQ (access->helpCallout(), nullptr);
}

TEST_F (HelpWindowDesktop, CloseButtonDeletesTheGuideWindowLater)
{
    if (! requireDisplay())
        return;

    click (access->helpButton());
    click (guideIn (access->helpCallout())->getPinButton());
    auto* window = access->pinnedHelpWindow();
    ASSERT_NE (window, nullptr);

    window->closeButtonPressed();
    EXPECT_EQ (access->pinnedHelpWindow(), window);
    pumpMessages (30);
    EXPECT_EQ (access->pinnedHelpWindow(), nullptr);
}

TEST_F (HelpWindowDesktop, EditorClosesWithEveryFloatingPartOpenAndLateMessagesDoNothing)
{
    if (! requireDisplay())
        return;

    for (int t = 1; t < 3; ++t)
        access->openPinnedEqWindow (t, { 100 + 60 * t, 100 });

    // A call-out box closes itself when X focus passes between two of our
    // windows and its timer sees no active window in between; open again
    // until both boxes stand.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (access->eqCallout().getComponent() == nullptr)
            access->openTrackEqPopover (0);

        if (access->helpCallout() == nullptr)
            click (access->helpButton());

        pumpMessages (30);

        if (access->eqCallout().getComponent() != nullptr && access->helpCallout() != nullptr)
            break;
    }

    ASSERT_NE (access->eqCallout().getComponent(), nullptr);
    ASSERT_NE (access->helpCallout(), nullptr);

    // A close posted by a window, a pin posted by a panel, both arriving after the editor went.
    access->pinnedEqWindow (1)->closeButtonPressed();
    guideIn (access->helpCallout())->getPinButton().triggerClick();
    pumpMessages (0);

    closeEditor();
    pumpMessages (80);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
