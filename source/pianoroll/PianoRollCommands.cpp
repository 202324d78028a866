#include "pianoroll/TarvikPianoRoll.h"

// Note commands of the menu, the keys and the editor.

bool TarvikPianoRoll::quantizeNotes() { return false; }
bool TarvikPianoRoll::legatoNotes() { return false; }
bool TarvikPianoRoll::humanizeNotes() { return false; }
bool TarvikPianoRoll::toggleBindPhrase() { return false; }
bool TarvikPianoRoll::deleteSelectedNotes() { return false; }
bool TarvikPianoRoll::clearActiveTrack() { return false; }
bool TarvikPianoRoll::copySelectedNotes() { return false; }
bool TarvikPianoRoll::pasteNotes() { return false; }
bool TarvikPianoRoll::duplicateSelectedNotes() { return false; }
bool TarvikPianoRoll::buildOctaveStack() { return false; }
bool TarvikPianoRoll::stackToTrack (int, int) { return false; }
bool TarvikPianoRoll::harmonizeToTrack (int, int) { return false; }
void TarvikPianoRoll::showNoteContextMenu (int, juce::Point<float>) {}
void TarvikPianoRoll::addRecordedNotes (const RecordedNoteEvent*, int) {}
bool TarvikPianoRoll::keyPressed (const juce::KeyPress&) { return false; }
bool TarvikPianoRoll::importMidiFile (const juce::File&) { return false; }
