// What the editor does on its own input, for the controls' callbacks and the
// component overrides. Handlers without a body yet leave everything as it is.

#include "editor/TarvikAudioProcessorEditor.h"

//==============================================================================
void TarvikAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}
bool TarvikAudioProcessorEditor::keyPressed (const juce::KeyPress&) { return false; }

void TarvikAudioProcessorEditor::handleNoteOn (juce::MidiKeyboardState*, int, int midiNoteNumber, float velocity)
{
    processor.queueLiveKey (true, midiNoteNumber, velocity);
}

void TarvikAudioProcessorEditor::handleNoteOff (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    processor.queueLiveKey (false, midiNoteNumber, 0.0f);
}

void TarvikAudioProcessorEditor::textEditorTextChanged (juce::TextEditor&) {}
void TarvikAudioProcessorEditor::textEditorReturnKeyPressed (juce::TextEditor&) {}
void TarvikAudioProcessorEditor::textEditorEscapeKeyPressed (juce::TextEditor&) {}
void TarvikAudioProcessorEditor::textEditorFocusLost (juce::TextEditor&) {}

//==============================================================================
void TarvikAudioProcessorEditor::openTrackEqPopover (int) {}
void TarvikAudioProcessorEditor::showLyricsHelpPopover() {}
void TarvikAudioProcessorEditor::setUiScale (float) {}

void TarvikAudioProcessorEditor::transportClicked (int) {}
void TarvikAudioProcessorEditor::syncClicked() {}
void TarvikAudioProcessorEditor::metronomeClicked() {}
void TarvikAudioProcessorEditor::countInClicked() {}
void TarvikAudioProcessorEditor::clipClicked() {}
void TarvikAudioProcessorEditor::presetsChosen() {}
void TarvikAudioProcessorEditor::handlePresetsMenuResult (int) {}
void TarvikAudioProcessorEditor::keysToggled() {}

void TarvikAudioProcessorEditor::muteClicked (int) {}
void TarvikAudioProcessorEditor::soloClicked (int) {}
void TarvikAudioProcessorEditor::trackMeterClicked (int) {}
void TarvikAudioProcessorEditor::showTrackContextMenu (int) {}
void TarvikAudioProcessorEditor::addTrack() {}
void TarvikAudioProcessorEditor::removeTrack() {}
void TarvikAudioProcessorEditor::machineChanged() {}
void TarvikAudioProcessorEditor::showHarmonizeModeMenu() {}

void TarvikAudioProcessorEditor::showTextHistoryMenu() {}
void TarvikAudioProcessorEditor::fillClicked() {}
void TarvikAudioProcessorEditor::languageChosen() {}
void TarvikAudioProcessorEditor::midiChannelChosen() {}
void TarvikAudioProcessorEditor::barsChosen() {}
void TarvikAudioProcessorEditor::gridChosen() {}
void TarvikAudioProcessorEditor::snapClicked() {}
void TarvikAudioProcessorEditor::swingChanged (float) {}
void TarvikAudioProcessorEditor::showSwingMenu() {}
void TarvikAudioProcessorEditor::toggleSwingDivision() {}
void TarvikAudioProcessorEditor::autoPitchChanged (float) {}
void TarvikAudioProcessorEditor::liveModeChanged (bool) {}
juce::File TarvikAudioProcessorEditor::makeDragFile (int, bool) { return {}; }
void TarvikAudioProcessorEditor::dragHandleClicked (int) {}
bool TarvikAudioProcessorEditor::performGlobalUndo() { return false; }
bool TarvikAudioProcessorEditor::performGlobalRedo() { return false; }
void TarvikAudioProcessorEditor::clearTrackClicked() {}
void TarvikAudioProcessorEditor::toolClicked (int) {}
void TarvikAudioProcessorEditor::runEditCommand (EditCommand) {}
void TarvikAudioProcessorEditor::showScaleMenu() {}
void TarvikAudioProcessorEditor::showHarmonyMenu() {}
void TarvikAudioProcessorEditor::trackSettingsChanged() {}

void TarvikAudioProcessorEditor::chainClicked() {}
void TarvikAudioProcessorEditor::padClicked (int) {}
void TarvikAudioProcessorEditor::padRightClicked (int) {}
void TarvikAudioProcessorEditor::padLedClicked (int) {}
void TarvikAudioProcessorEditor::padDoubleClicked (int) {}
void TarvikAudioProcessorEditor::padDragMoved (int, int) {}
void TarvikAudioProcessorEditor::padDragEnded (int, int) {}

// Closes the rename and stores the name; the refresh and the roll's focus
// after it come with the pad handlers.
void TarvikAudioProcessorEditor::commitPatternRename (bool store)
{
    if (renameEditor == nullptr || renamingPattern < 0)
        return;

    const auto text = renameEditor->getText().trim();
    const int pattern = renamingPattern;
    renameEditor->removeListener (this);
    renameEditor.reset();
    renamingPattern = -1;

    if (store)
        processor.setPatternName (pattern, text == juce::String (pattern + 1) ? juce::String()
                                                                             : text.substring (0, 14).trim());
}

void TarvikAudioProcessorEditor::pitchWheelMoved (float) {}
void TarvikAudioProcessorEditor::modWheelMoved (float) {}
void TarvikAudioProcessorEditor::bendRangeChosen (int) {}
void TarvikAudioProcessorEditor::modWheelTargetChosen (int) {}

void TarvikAudioProcessorEditor::updateVoiceControlForMachine (int machine) { lastShownMachine = machine; }
