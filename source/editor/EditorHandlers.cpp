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
void TarvikAudioProcessorEditor::setUiScale (float) {}

void TarvikAudioProcessorEditor::handlePresetsMenuResult (int) {}

void TarvikAudioProcessorEditor::showTextHistoryMenu() {}
void TarvikAudioProcessorEditor::rebuildNotesFromText (bool, bool) {}
void TarvikAudioProcessorEditor::showScaleMenu() {}
void TarvikAudioProcessorEditor::showHarmonyMenu() {}

void TarvikAudioProcessorEditor::padClicked (int) {}
void TarvikAudioProcessorEditor::padRightClicked (int) {}
void TarvikAudioProcessorEditor::padDoubleClicked (int) {}

// Filled with the sound presets and the drag-out bounces.
void TarvikAudioProcessorEditor::applySoundPreset (int, int) {}
juce::File TarvikAudioProcessorEditor::bounceWavForDrag (bool) { return {}; }
juce::File TarvikAudioProcessorEditor::bounceMidiForDrag (bool) { return {}; }
void TarvikAudioProcessorEditor::showWavHandleMenu() {}
void TarvikAudioProcessorEditor::showMidiHandleMenu() {}
