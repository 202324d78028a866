// Real windows on the X server: the test bed's own check that windows and
// call-out boxes open and close under a bare server (no window manager), with
// posted work run through pumpMessages.

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** A floating window as the editor opens them: native title bar, only a
        close button, closing through a posted message. */
    class ClosingWindow : public juce::DocumentWindow
    {
    public:
        ClosingWindow()
            : juce::DocumentWindow ("Test bed", juce::Colour (0xff171a20), juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            setAlwaysOnTop (true);
            setBounds (40, 40, 320, 200);
        }

        void closeButtonPressed() override
        {
            juce::MessageManager::callAsync ([this, safe = SafePointer<ClosingWindow> (this)]
            {
                if (safe != nullptr && onClose)
                    onClose();
            });
        }

        std::function<void()> onClose;
    };

    struct Panel : public juce::Component
    {
        Panel() { setSize (200, 120); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };
}

TEST (TestBedDesktop, DocumentWindowShownAndClosedThroughAPostedMessage)
{
    if (! requireDisplay())
        return;

    auto window = std::make_unique<ClosingWindow>();
    window->onClose = [&window] { window.reset(); };

    window->setVisible (true);
    pumpMessages (50);

    ASSERT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isShowing());
    EXPECT_NE (window->getPeer(), nullptr);

    // What the peer does when the window manager's close arrives.
    window->userTriedToCloseWindow();
    EXPECT_NE (window, nullptr) << "the close waits for the message loop";

    pumpMessages (50);
    EXPECT_EQ (window, nullptr);
}

TEST (TestBedDesktop, CallOutBoxLaunchedAndDismissed)
{
    if (! requireDisplay())
        return;

    auto content = std::make_unique<Panel>();
    juce::Component::SafePointer<juce::Component> shownContent (content.get());

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 300, 40, 20 }, nullptr);
    juce::Component::SafePointer<juce::CallOutBox> shownBox (&box);

    pumpMessages (20);

    ASSERT_NE (shownBox, nullptr);
    EXPECT_TRUE (shownBox->isOnDesktop());
    EXPECT_TRUE (shownBox->isVisible());
    EXPECT_TRUE (shownBox->isCurrentlyModal());
    ASSERT_NE (shownContent, nullptr);
    EXPECT_EQ (shownContent->getParentComponent(), shownBox.getComponent());

    shownBox->dismiss();
    pumpMessages (50);

    // Dismissing deletes the box and the panel it owns.
    EXPECT_EQ (shownBox, nullptr);
    EXPECT_EQ (shownContent, nullptr);
}
