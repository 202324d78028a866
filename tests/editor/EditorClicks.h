#pragma once

// Clicks an editor child by its member name the way a user's click ends: the
// button's own click handling (toggling included), then the posted messages.

#include "editor/EditorFixture.h"

/** False when there is no button of that name. */
inline bool clickEditorChild (const EditorTestAccess& access, const juce::String& member)
{
    auto* button = dynamic_cast<juce::Button*> (access.child (member));

    if (button == nullptr)
        return false;

    button->triggerClick();
    pumpMessages();
    return true;
}
