/*
 * Drives the window from createStandaloneWindow on a real desktop and examines it from outside:
 * buttons are found by their text, the settings dialog by its title. Each test first asks
 * requireDisplay and returns when there is no display. The settings are declared before the
 * window, so they outlive it and can be read once it is gone.
 */
#include "standalone/StandaloneApp.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::TextButton* titleBarButton (juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    // Looks only at components placed directly on the desktop, so null means that no dialog with
    // this title is open.
    juce::DialogWindow* openDialog (const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); dialog != nullptr && dialog->getName() == title)
                return dialog;

        return nullptr;
    }
}

TEST (StandaloneWindowDesktop, TitleBarButtonOpensTheAudioSettingsDirectly)
{
    if (! requireDisplay())
        return;

    juce::PropertySet settings;
    auto window = createStandaloneWindow (settings);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Lirrabel");

    auto* button = titleBarButton (*window, "Audio / MIDI");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (titleBarButton (*window, "Options"), nullptr);
    EXPECT_EQ (button->getTooltip(), "Configure Audio Output & MIDI Input devices");
    // Starting at y = 6, the button ends 2 pixels short of the title bar height: a height of 40
    // gives a button 32 high, ending at 38.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (8, 6, 86, window->getTitleBarHeight() - 8));

    // A new size lays the title bar out again; the button keeps its width.
    window->setSize (window->getWidth() + 40, window->getHeight());
    EXPECT_EQ (button->getWidth(), 86);

    window->setVisible (true);
    // triggerClick only posts the click, so nothing opens until the queue runs.
    button->triggerClick();
    pumpMessages (200);

    auto* dialog = openDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);
    // The call returns true when it had a menu to dismiss, so false shows the button opened no
    // menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    dialog->exitModalState (0);
    pumpMessages (100);
    EXPECT_EQ (openDialog ("Audio/MIDI Settings"), nullptr);
}

TEST (StandaloneWindowDesktop, ClosingKeepsTheProjectAndThePosition)
{
    if (! requireDisplay())
        return;

    juce::PropertySet settings;
    auto window = createStandaloneWindow (settings);
    window->setTopLeftPosition (140, 90);

    saveStandaloneState (*window);
    window.reset();

    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    EXPECT_GT (state.getSize(), 100u);
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ (settings.getIntValue ("windowX", -1), 140);
    EXPECT_EQ (settings.getIntValue ("windowY", -1), 90);
}
