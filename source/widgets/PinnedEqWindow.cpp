/*
 * Turns key presses and the close button of a small always-on-top window into calls on three
 * callbacks, and works out where such a window may be placed. Key handling runs at once and
 * reports whether the key was used, while closing is posted to the message loop. An empty callback
 * is allowed everywhere.
 */
#include "widgets/PinnedEqWindow.h"

PinnedEqWindow::PinnedEqWindow (juce::String title, std::function<void()> close,
                                std::function<bool (bool redo)> undoRedo, std::function<bool()> togglePlayback)
    : juce::DocumentWindow (title, juce::Colour (0xff171a20), juce::DocumentWindow::closeButton, true),
      onClose (std::move (close)),
      onUndoRedo (std::move (undoRedo)),
      onTogglePlayback (std::move (togglePlayback))
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setResizable (false, false);
}

PinnedEqWindow::~PinnedEqWindow() = default;

bool PinnedEqWindow::keyPressed (const juce::KeyPress& key)
{
    // Space and the undo keys belong to a text editor while it has the focus, so nothing is
    // handled here.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrl = mods.isCommandDown() || mods.isCtrlDown();
    const bool isZ = code == 'z' || code == 'Z';
    const bool isY = code == 'y' || code == 'Y';

    // Redo is tested first because Ctrl+Shift+Z would also pass the plain Ctrl+Z test below.
    if (ctrl && ((isZ && mods.isShiftDown()) || isY))
    {
        if (onUndoRedo)
            onUndoRedo (true);

        // The key counts as used whatever the callback returned, even when there is none; Space
        // below passes its callback's answer on.
        return true;
    }

    if (ctrl && isZ)
    {
        if (onUndoRedo)
            onUndoRedo (false);

        return true;
    }

    if (code == juce::KeyPress::spaceKey)
        return onTogglePlayback ? onTogglePlayback() : false;

    return false;
}

void PinnedEqWindow::closeButtonPressed()
{
    // A copy is posted, so the queued call does not depend on this window still existing when it
    // runs.
    if (auto close = onClose)
        juce::MessageManager::callAsync (std::move (close));
}

//==============================================================================
juce::Point<int> floatingWindowPosition (juce::Point<int> p, juce::Rectangle<int> displayArea) noexcept
{
    // Only the left and top are bounded: in an area at (0, 0), p (5, 300) becomes (20, 300).
    return { juce::jmax (displayArea.getX() + 20, p.x), juce::jmax (displayArea.getY() + 20, p.y) };
}

juce::Point<int> floatingWindowPosition (juce::Point<int> p)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForPoint (p))
        return floatingWindowPosition (p, display->totalArea);

    // An empty area has its origin at (0, 0), so the result is at least (20, 20).
    return floatingWindowPosition (p, {});
}
