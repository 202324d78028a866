// What the editor does on its own input, for the controls' callbacks and the
// component overrides. Handlers without a body yet leave everything as it is.

#include "editor/TarvikAudioProcessorEditor.h"

//==============================================================================
// Filled with the drag-out bounces.
juce::File TarvikAudioProcessorEditor::bounceWavForDrag (bool) { return {}; }
juce::File TarvikAudioProcessorEditor::bounceMidiForDrag (bool) { return {}; }
void TarvikAudioProcessorEditor::showWavHandleMenu() {}
void TarvikAudioProcessorEditor::showMidiHandleMenu() {}
