// The editor's own input: window shortcuts, clicks on the track rows'
// background, the on-screen keys, and the lyric line and rename editor it
// listens to.

#include "editor/TarvikAudioProcessorEditor.h"

bool TarvikAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Text being typed keeps its keys, the roll's inline lyric field included.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    if (mods.isCtrlDown() || mods.isCommandDown())
    {
        // The Linux peer may give a letter in either case while Ctrl is held.
        const bool z = code == 'Z' || code == 'z';

        if (z && ! mods.isShiftDown())
            return performGlobalUndo();

        if (z || code == 'Y' || code == 'y')
            return performGlobalRedo();
    }

    if (code == juce::KeyPress::spaceKey)
        return togglePlayback();

    if (! pianoRoll.keyPressed (key))
        return false;

    timerCallback();
    return true;
}

void TarvikAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    const int count = juce::jlimit (1, 3, processor.getEnabledTrackCount());

    for (int t = 0; t < count; ++t)
    {
        if (! trackRowBounds[t].contains (position))
            continue;

        if (e.mods.isRightButtonDown())
            showTrackContextMenu (t);
        else
            setActiveTrack (t);

        break;
    }

    // So the window's shortcuts work after a click on empty space.
    grabKeyboardFocus();
}

//==============================================================================
void TarvikAudioProcessorEditor::handleNoteOn (juce::MidiKeyboardState*, int, int midiNoteNumber, float velocity)
{
    processor.queueLiveKey (true, midiNoteNumber, velocity);
}

void TarvikAudioProcessorEditor::handleNoteOff (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    processor.queueLiveKey (false, midiNoteNumber, 0.0f);
}

//==============================================================================
void TarvikAudioProcessorEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &lyricEditor)
        return;

    // Every keystroke re-syllabifies the line, so the notes' syllables follow the typing.
    processor.setLyricText (processor.getCurrentPatternIndex(), activeTrack, lyricEditor.getText(), true);
    pianoRoll.refreshFromProcessor();
    timerCallback();
}

void TarvikAudioProcessorEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &lyricEditor)
        rebuildNotesFromText (false, false);
    else if (&editor == renameEditor.get())
        postRenameAction (editor, true);
}

void TarvikAudioProcessorEditor::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &lyricEditor)
        pianoRoll.grabKeyboardFocus();
    else if (&editor == renameEditor.get())
        postRenameAction (editor, false);
}

void TarvikAudioProcessorEditor::textEditorFocusLost (juce::TextEditor& editor)
{
    if (&editor == renameEditor.get())
        postRenameAction (editor, true);
}

void TarvikAudioProcessorEditor::postRenameAction (juce::TextEditor& raisedBy, bool commit)
{
    // A pointer that dies with the rename editor: a later rename editor may be
    // given the same address, and a stale action must not end that one.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TarvikAudioProcessorEditor> (this),
                                      raiser = juce::Component::SafePointer<juce::TextEditor> (&raisedBy), commit]
    {
        // A Return and the focus loss it causes both arrive here; the first ends the rename.
        if (safe == nullptr || raiser == nullptr || safe->renameEditor.get() != raiser.getComponent())
            return;

        safe->commitPatternRename (commit);
    });
}
