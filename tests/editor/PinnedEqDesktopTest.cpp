// A track's EQ panel in its call-out box and pinned in a window of its own,
// with a real editor on the desktop: which box or window exists after each
// click, what the new panel shows, and the keys of a pinned window.

#include "editor/EditorOnDesktop.h"

#include "support/ProcessorTestAccess.h"
#include "support/SongBuilding.h"

namespace
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
}

class PinnedEqDesktop : public EditorOnDesktop
{
protected:
    void clickEq (int t) { click (access->eqButton (t)); }

    juce::CallOutBox* callout() const { return access->eqCallout().getComponent(); }
    TrackEqPopoverComponent* calloutPanel() const { return panelIn<TrackEqPopoverComponent> (callout()); }
    TrackEqPopoverComponent* windowPanel (int t) const { return panelIn<TrackEqPopoverComponent> (access->pinnedEqWindow (t)); }
};

TEST_F (PinnedEqDesktop, CalloutAndPinnedWindowHandOver)
{
    if (! requireDisplay())
        return;

    clickEq (0);
    juce::Component::SafePointer<juce::CallOutBox> first (callout());
    ASSERT_NE (calloutPanel(), nullptr);
    EXPECT_EQ (calloutPanel()->getTrack(), 0);
    EXPECT_FALSE (calloutPanel()->isPinned());
    EXPECT_FALSE (calloutPanel()->isPostStage());
    EXPECT_EQ (calloutPanel()->getAccent(), juce::Colour (0xff3eb8bc));

    // One EQ box for all tracks: the second click replaces the first.
    clickEq (1);
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (calloutPanel(), nullptr);
    EXPECT_EQ (calloutPanel()->getTrack(), 1);
    EXPECT_EQ (calloutPanel()->getAccent(), juce::Colour (0xffe38a3e));

    // Overlay on, the Post stage shown, then Pin: the window opens on Pre with the overlay.
    click (calloutPanel()->getPostFxButton());
    EXPECT_TRUE (access->eqPostOverlay (1));
    calloutPanel()->selectEqStage (true);
    click (calloutPanel()->getPinButton());

    EXPECT_EQ (callout(), nullptr);
    auto* window = access->pinnedEqWindow (1);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Lirrabel - Track 2 EQ");
    EXPECT_TRUE (window->isOnDesktop() && window->isVisible() && window->isAlwaysOnTop());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 748);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 356);
    ASSERT_NE (windowPanel (1), nullptr);
    EXPECT_TRUE (windowPanel (1)->isPinned());
    EXPECT_FALSE (windowPanel (1)->isPostStage());
    EXPECT_TRUE (windowPanel (1)->isPostOverlayOn());

    // The track's EQ button now only fronts its window.
    clickEq (1);
    EXPECT_EQ (callout(), nullptr);
    EXPECT_EQ (access->pinnedEqWindow (1), window);

    // Overlay off in the window, then unpin: the window goes, no box opens, the overlay is kept.
    click (windowPanel (1)->getPostFxButton());
    click (windowPanel (1)->getPinButton());
    EXPECT_EQ (access->pinnedEqWindow (1), nullptr);
    EXPECT_EQ (callout(), nullptr);
    EXPECT_FALSE (access->eqPostOverlay (1));

    clickEq (1);
    ASSERT_NE (calloutPanel(), nullptr);
    EXPECT_FALSE (calloutPanel()->isPostOverlayOn());
    EXPECT_FALSE (calloutPanel()->isPostStage());
}

TEST_F (PinnedEqDesktop, CloseButtonDeletesTheWindowLaterAndTheButtonOpensABoxAgain)
{
    if (! requireDisplay())
        return;

    access->openPinnedEqWindow (2, { 300, 400 });
    auto* window = access->pinnedEqWindow (2);
    ASSERT_NE (window, nullptr);

    window->closeButtonPressed();
    EXPECT_EQ (access->pinnedEqWindow (2), window) << "nothing is deleted in its own handler";
    pumpMessages (30);
    EXPECT_EQ (access->pinnedEqWindow (2), nullptr);

    clickEq (2);
    ASSERT_NE (calloutPanel(), nullptr);
    EXPECT_EQ (calloutPanel()->getTrack(), 2);
    EXPECT_EQ (access->pinnedEqWindow (2), nullptr);
}

TEST_F (PinnedEqDesktop, TracksAreClampedAndWindowsKeptOffTheDisplayEdge)
{
    if (! requireDisplay())
        return;

    access->openTrackEqPopover (7);
    ASSERT_NE (calloutPanel(), nullptr);
    EXPECT_EQ (calloutPanel()->getTrack(), 2);

    access->openPinnedEqWindow (-3, { 5, 5 });
    access->openPinnedEqWindow (1, { 300, 400 });
    ASSERT_NE (access->pinnedEqWindow (0), nullptr);
    ASSERT_NE (access->pinnedEqWindow (1), nullptr);
    EXPECT_NE (callout(), nullptr) << "a pinned window leaves another track's box alone";

    // Exact only without a window manager, which would add its frame.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    if (area.getPosition() == juce::Point<int>())
    {
        EXPECT_EQ (access->pinnedEqWindow (0)->getScreenPosition(), juce::Point<int> (20, 20));
        EXPECT_EQ (access->pinnedEqWindow (1)->getScreenPosition(), juce::Point<int> (300, 400));
    }

    // A second pin of the same track fronts the window it has.
    auto* window = access->pinnedEqWindow (1);
    access->openPinnedEqWindow (1, { 600, 600 });
    EXPECT_EQ (access->pinnedEqWindow (1), window);
}

TEST_F (PinnedEqDesktop, KeysOfAPinnedWindowReachTheGlobalHistoryAndTransport)
{
    if (! requireDisplay())
        return;

    processor->clearUndoHistory();
    auto& roll = access->pianoRoll();
    const int before = processor->getCurrentPatternSong().tracks[0].count;
    roll.pushUndoSnapshot();
    addNote (roll.workingSong, roll.activeTrack, 2.0, 60);
    roll.commitNotes();
    ASSERT_EQ (processor->getCurrentPatternSong().tracks[0].count, before + 1);

    access->openPinnedEqWindow (0, { 300, 300 });
    auto* window = access->pinnedEqWindow (0);
    ASSERT_NE (window, nullptr);
    window->grabKeyboardFocus();

    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, before) << "the roll's note is undone";

    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('y', ctrl, 0)));
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, before + 1);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('z', ctrl | shift, 0)));
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, before + 1) << "nothing left to redo";
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, before);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('y', ctrl | shift, 0)));
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, before + 1);

    ASSERT_FALSE (TarvikAudioProcessorTestAccess::isTransportRunning (*processor));
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (TarvikAudioProcessorTestAccess::isTransportRunning (*processor));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('q')));

    // Typing in a text field keeps its keys.
    juce::TextEditor field;
    window->getContentComponent()->addAndMakeVisible (field);
    field.setBounds (0, 0, 60, 20);
    field.grabKeyboardFocus();
    if (field.hasKeyboardFocus (false))
        EXPECT_FALSE (window->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    window->getContentComponent()->removeChildComponent (&field);
}

TEST_F (PinnedEqDesktop, UnsetCallbacksStillConsumeUndoKeys)
{
    if (! requireDisplay())
        return;

    PinnedEqWindow window ("w", nullptr, nullptr, nullptr);
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('y', ctrl, 0)));
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    window.closeButtonPressed();
    pumpMessages (10);
}

TEST_F (PinnedEqDesktop, AnOpenBoxLetsGoOfTheProcessorWhenTheEditorCloses)
{
    if (! requireDisplay())
        return;

    clickEq (0);
    auto* panel = calloutPanel();
    ASSERT_NE (panel, nullptr);

    // A knob drag under way holds a gesture on the processor's parameter.
    auto& knob = panel->getKnob (1);
    ComponentEvents events (knob);
    events.press ((float) knob.getWidth() / 2.0f, (float) knob.getHeight() / 2.0f);
    events.dragTo ((float) knob.getWidth() / 2.0f, (float) knob.getHeight() / 2.0f - 20.0f);
    ASSERT_GT (TarvikAudioProcessorTestAccess::gestureDepth (*processor), 0);

    // The box goes with a later message; a host may delete the processor first.
    closeEditor();
    EXPECT_EQ (TarvikAudioProcessorTestAccess::gestureDepth (*processor), 0);
    processor.reset();
    pumpMessages (30);
}
