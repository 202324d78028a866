#pragma once

// The editor put on the desktop for the floating EQ panels and the guide,
// and a way to find the panel a call-out box or a pinned window holds.

#include "editor/EditorFixture.h"

/** The panel of class Panel in a call-out box or as a window's content; null when there is none. */
template <typename Panel>
Panel* panelIn (juce::Component* holder)
{
    if (holder == nullptr)
        return nullptr;

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (holder))
        return dynamic_cast<Panel*> (window->getContentComponent());

    for (auto* child : holder->getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;

    return nullptr;
}

class EditorOnDesktop : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;

        openEditor();
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pumpMessages (50);
    }

    // Boxes the editor let go are deleted by the message loop, before the processor goes.
    void TearDown() override
    {
        closeEditor();
        pumpMessages (20);
        EditorFixture::TearDown();
    }

    /** A click posted as a real one is, and the messages it leads to. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (60);
    }
};
