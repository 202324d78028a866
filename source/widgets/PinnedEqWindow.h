#pragma once

// A track's EQ panel pinned out of its call-out box: a small always-on-top
// window beside the editor. Undo, redo and Space reach the editor from here.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PinnedEqWindow : public juce::DocumentWindow
{
public:
    PinnedEqWindow (juce::String title, std::function<void()> onClose, std::function<bool (bool redo)> onUndoRedo,
                    std::function<bool()> onTogglePlayback);
    ~PinnedEqWindow() override;

    bool keyPressed (const juce::KeyPress& key) override;
    /** Posts onClose; the owner deletes the window outside this handler. */
    void closeButtonPressed() override;

    std::function<void()> onClose;
    std::function<bool (bool redo)> onUndoRedo;
    std::function<bool()> onTogglePlayback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinnedEqWindow)
};

/** Where a floating window opened for screen position p goes: at least 20 px
    from the left and top edges of the display area that holds p. */
juce::Point<int> floatingWindowPosition (juce::Point<int> p, juce::Rectangle<int> displayArea) noexcept;
/** The same on the display nearest to p (any position when there is none). */
juce::Point<int> floatingWindowPosition (juce::Point<int> p);
