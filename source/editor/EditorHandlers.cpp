// What the editor does on its own input, for the controls' callbacks and the
// component overrides. Handlers without a body yet leave everything as it is.

#include "editor/TarvikAudioProcessorEditor.h"

#include <cstdlib>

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

void TarvikAudioProcessorEditor::transportClicked (int) {}
void TarvikAudioProcessorEditor::syncClicked() {}
void TarvikAudioProcessorEditor::metronomeClicked() {}
void TarvikAudioProcessorEditor::countInClicked() {}
void TarvikAudioProcessorEditor::clipClicked() {}
void TarvikAudioProcessorEditor::showFileMenu() {}
void TarvikAudioProcessorEditor::presetsChosen() {}
void TarvikAudioProcessorEditor::handlePresetsMenuResult (int) {}

void TarvikAudioProcessorEditor::muteClicked (int) {}
void TarvikAudioProcessorEditor::soloClicked (int) {}
void TarvikAudioProcessorEditor::trackMeterClicked (int) {}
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
bool TarvikAudioProcessorEditor::performGlobalUndo() { return false; }
bool TarvikAudioProcessorEditor::performGlobalRedo() { return false; }
void TarvikAudioProcessorEditor::clearTrackClicked() {}
void TarvikAudioProcessorEditor::toolClicked (int) {}
void TarvikAudioProcessorEditor::runEditCommand (EditCommand) {}
void TarvikAudioProcessorEditor::showScaleMenu() {}
void TarvikAudioProcessorEditor::showHarmonyMenu() {}
void TarvikAudioProcessorEditor::trackSettingsChanged() {}

void TarvikAudioProcessorEditor::padClicked (int) {}
void TarvikAudioProcessorEditor::padRightClicked (int) {}
void TarvikAudioProcessorEditor::padDoubleClicked (int) {}

// What the pad drag calls: the pad nearest to an x, until the pads' own
// handlers land.
int TarvikAudioProcessorEditor::patternPadAt (int x) const
{
    int nearest = 0;

    for (int j = 1; j < 12; ++j)
        if (std::abs (patternPads[j].getBounds().getCentreX() - x) < std::abs (patternPads[nearest].getBounds().getCentreX() - x))
            nearest = j;

    return nearest;
}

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

// Filled with the song files, the sound presets and the drag-out bounces.
void TarvikAudioProcessorEditor::saveTrackPatchAsync (int) {}
void TarvikAudioProcessorEditor::loadTrackPatchAsync (int) {}
void TarvikAudioProcessorEditor::applySoundPreset (int, int) {}
juce::File TarvikAudioProcessorEditor::bounceWavForDrag (bool) { return {}; }
juce::File TarvikAudioProcessorEditor::bounceMidiForDrag (bool) { return {}; }
void TarvikAudioProcessorEditor::showWavHandleMenu() {}
void TarvikAudioProcessorEditor::showMidiHandleMenu() {}

void TarvikAudioProcessorEditor::updateVoiceControlForMachine (int machine) { lastShownMachine = machine; }
