// The floating parts: a track's EQ panel in a call-out box or pinned in a
// window of its own, and the user guide in the same two forms. Pin, unpin and
// close arrive as posted calls, so nothing is deleted inside its own handler;
// each call holds a safe pointer and does nothing once the editor is gone.

#include "editor/TarvikAudioProcessorEditor.h"

// Every EQ panel is built here, and the pinned flag it is built with decides what its pin button
// leads to: a panel in a call-out opens a window, a panel in a window resets that window's entry.
// Each track has at most one pinned window, held in pinnedEqWindows, and both open methods bring
// an existing one to the front instead of making another. eqPostOverlay carries the overlay choice
// from one panel of a track to the next. The user guide follows the same path with helpCallout and
// pinnedHelpWindow.
std::unique_ptr<TrackEqPopoverComponent> TarvikAudioProcessorEditor::makeEqPanel (int t, bool pinned)
{
    juce::Component::SafePointer<TarvikAudioProcessorEditor> safe (this);

    // pinned is how this panel was built, nowPinned what it asks for; only a difference between
    // the two opens or closes anything.
    auto onPinToggled = [safe, t, pinned] (bool nowPinned, bool overlay, juce::Point<int> position)
    {
        if (safe == nullptr)
            return;

        // Saved before a window is opened, because makeEqPanel reads this entry for the new panel.
        safe->eqPostOverlay[t] = overlay;

        if (nowPinned && ! pinned)
            safe->openPinnedEqWindow (t, position);
        else if (! nowPinned && pinned)
            safe->pinnedEqWindows[t].reset();
    };

    auto onOverlay = [safe, t] (bool overlay)
    {
        if (safe != nullptr)
            safe->eqPostOverlay[t] = overlay;
    };

    // The result tells the panel whether a step was taken; with the editor gone it is false.
    auto onUndoRedo = [safe] (bool redo)
    {
        if (safe == nullptr)
            return false;

        return redo ? safe->performGlobalRedo() : safe->performGlobalUndo();
    };

    auto onPlayback = [safe] { return safe != nullptr && safe->togglePlayback(); };

    return std::make_unique<TrackEqPopoverComponent> (processor, t, trackColour (t), pinned, eqPostOverlay[t],
                                                      std::move (onPinToggled), std::move (onOverlay),
                                                      std::move (onUndoRedo), std::move (onPlayback));
}

void TarvikAudioProcessorEditor::openTrackEqPopover (int track)
{
    const int t = juce::jlimit (0, 2, track);

    // A pinned window takes precedence, so the track does not get a call-out beside it.
    if (auto& window = pinnedEqWindows[t])
    {
        window->toFront (true);
        return;
    }

    const auto anchor = eqButtons[t].getScreenBounds();
    auto panel = makeEqPanel (t, false);

    // One pointer serves all three tracks, so opening track 2's panel dismisses track 1's
    // call-out. It has to happen before the pointer is overwritten below.
    if (auto* box = eqCallout.getComponent())
        box->dismiss();

    // The box owns the panel and deletes itself after it is dismissed, so only a safe pointer to
    // it is kept. Without a parent component it sits on the desktop, which is why the anchor is in
    // screen coordinates.
    eqCallout = &juce::CallOutBox::launchAsynchronously (std::move (panel), anchor, nullptr);
}

void TarvikAudioProcessorEditor::openPinnedEqWindow (int track, juce::Point<int> screenPosition)
{
    const int t = juce::jlimit (0, 2, track);

    if (auto& existing = pinnedEqWindows[t])
    {
        existing->toFront (true);
        return;
    }

    // The panel's own callbacks reach undo, redo and Space from the window too.
    auto panel = makeEqPanel (t, true);
    juce::Component::SafePointer<TarvikAudioProcessorEditor> safe (this);

    auto window = std::make_unique<PinnedEqWindow> (
        "Lirrabel - Track " + juce::String (t + 1) + " EQ",
        [safe, t]
        {
            if (safe != nullptr)
                safe->pinnedEqWindows[t].reset();
        },
        panel->onUndoRedo, panel->onTogglePlayback);

    // From here the window owns the panel and sizes itself to it. The two callbacks were read from
    // the panel above, while the pointer still held it.
    window->setContentOwned (panel.release(), true);
    window->setTopLeftPosition (floatingWindowPosition (screenPosition));
    window->setVisible (true);
    // The array entry is the window's only owner: resetting it closes the window and deletes the
    // panel inside.
    pinnedEqWindows[t] = std::move (window);
}

//==============================================================================
void TarvikAudioProcessorEditor::showLyricsHelpPopover()
{
    if (pinnedHelpWindow != nullptr)
    {
        pinnedHelpWindow->toFront (true);
        return;
    }

    const auto anchor = getScreenBounds();
    juce::Component::SafePointer<TarvikAudioProcessorEditor> safe (this);

    // Built unpinned, so only a request to pin needs an answer here.
    auto panel = std::make_unique<TarvikLyricsHelpPopover> (false, [safe] (bool pinned, juce::Point<int> position)
    {
        if (safe != nullptr && pinned)
            safe->openPinnedHelpWindow (position);
    });

    if (auto* box = helpCallout.getComponent())
        box->dismiss();

    helpCallout = &juce::CallOutBox::launchAsynchronously (std::move (panel), anchor, nullptr);
}

void TarvikAudioProcessorEditor::openPinnedHelpWindow (juce::Point<int> screenPosition)
{
    if (pinnedHelpWindow != nullptr)
    {
        pinnedHelpWindow->toFront (true);
        return;
    }

    juce::Component::SafePointer<TarvikAudioProcessorEditor> safe (this);
    // Shared by the window's own close callback and the panel's unpin, so both end in the same
    // reset.
    const auto close = [safe]
    {
        if (safe != nullptr)
            safe->pinnedHelpWindow.reset();
    };

    // The dash in the title is three UTF-8 bytes, which juce::String decodes properly only through
    // CharPointer_UTF8.
    auto window = std::make_unique<PinnedHelpWindow> (juce::String (juce::CharPointer_UTF8 (
                                                          "Lirrabel \xe2\x80\x94 Quick Start & User Guide")),
                                                      close);
    auto panel = std::make_unique<TarvikLyricsHelpPopover> (true, [close] (bool pinned, juce::Point<int>)
    {
        if (! pinned)
            close();
    });

    window->setContentOwned (panel.release(), true);
    window->setTopLeftPosition (floatingWindowPosition (screenPosition));
    window->setVisible (true);
    pinnedHelpWindow = std::move (window);
}
