// Closing the editor, and the refresh of the bars selector and the track rows.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorStyling.h"

namespace
{
    // A box launched asynchronously is owned by the modal manager, which
    // deletes it (and its content) once its modal state ends; deleting it here
    // would free memory it does not own. It leaves the window at once.
    void closeCallout (juce::CallOutBox& box)
    {
        if (auto* parent = box.getParentComponent())
            parent->removeChildComponent (&box);

        // A box on the desktop keeps its window, and a pending repaint would
        // still paint its content, until the box is deleted.
        if (box.isOnDesktop())
            box.removeFromDesktop();

        box.setVisible (false);
        box.exitModalState (0);
    }
}

TarvikAudioProcessorEditor::~TarvikAudioProcessorEditor()
{
    stopTimer();

    if (getWidth() > 1335 && baseHeight > 719)
        processor.setEditorSize (getWidth(), baseHeight);

    auto view = processor.getPianoRollViewState();
    view.showTestKeyboard = keyboardShown;
    processor.setPianoRollViewState (view);

    if (auto* box = eqCallout.getComponent())
    {
        eqCallout = nullptr;

        // The box outlives this editor by a message; its panel must not reach
        // a processor the host may delete right after the editor.
        for (auto* child : box->getChildren())
            if (auto* panel = dynamic_cast<TrackEqPopoverComponent*> (child))
                panel->detachFromProcessor();

        closeCallout (*box);
    }

    for (auto& window : pinnedEqWindows)
        window.reset();

    if (auto* box = helpCallout.getComponent())
    {
        helpCallout = nullptr;
        closeCallout (*box);
    }

    pinnedHelpWindow.reset();
    commitPatternRename (false);

    // The piano roll that those steps' snapshots live in dies with the editor.
    TarvikAudioProcessor::removePatternEditUndoEntries (processor.getUndoStack());
    TarvikAudioProcessor::removePatternEditUndoEntries (processor.getRedoStack());

    setLookAndFeel (nullptr);
    clearLookAndFeel (*this);

    for (auto& attachment : soundAttachments)
        attachment.reset();

    for (int t = 0; t < 3; ++t)
    {
        mixerAttachments.gain[t].reset();
        mixerAttachments.pan[t].reset();
        mixerAttachments.width[t].reset();
        mixerAttachments.mute[t].reset();
        mixerAttachments.solo[t].reset();
    }

    lyricEditor.removeListener (this);

    // Still listening: every held on-screen key reaches the processor as a key-up.
    keyboardState.allNotesOff (1);
    keyboardState.removeListener (this);
}

void TarvikAudioProcessorEditor::clearLookAndFeel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (&child->getLookAndFeel() == &lookAndFeel)
            child->setLookAndFeel (nullptr);

        clearLookAndFeel (*child);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::refreshBarLengthAndTrackControls()
{
    wavHandle.setTooltip ("Drag directly onto a DAW audio track to bounce 24-bit WAV (hold Shift + Drag for active "
                          "track solo; Click for Save menu)");
    midiHandle.setTooltip ("Drag directly onto a DAW MIDI track to drop swung MIDI + lyrics (hold Shift + Drag for "
                           "active track only; Click for Save / Import menu)");

    const int selected = barsBox.getSelectedId();
    fillBarsItems();

    if (selected != 0)
        barsBox.setSelectedId (selected, juce::dontSendNotification);
    else
        selectInitialBars();

    const int count = juce::jlimit (1, 3, processor.getEnabledTrackCount());

    if (activeTrack >= count)
        setActiveTrack (count - 1);

    showTrackRows (count);

    addTrackButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff184b2c));
    addTrackButton.setTooltip ("Add Track (up to 3)");

    chainButton.setAlpha (1.0f);
    chainButton.setTooltip (editorstyle::utf8 (editorstyle::chainTooltip));

    rebuildPresetsMenu();

    if (isConstructed)
    {
        resized();
        repaint();
    }
}
