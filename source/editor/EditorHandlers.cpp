// What the editor does on its own input, for the controls' callbacks and the
// component overrides. Handlers without a body yet leave everything as it is.

#include "editor/TarvikAudioProcessorEditor.h"

//==============================================================================
void TarvikAudioProcessorEditor::handlePresetsMenuResult (int) {}

// Filled with the sound presets and the drag-out bounces.
void TarvikAudioProcessorEditor::applySoundPreset (int, int) {}
void TarvikAudioProcessorEditor::applyStarterKit (int) {}
