#include "pianoroll/TarvikPianoRoll.h"

// Mouse gestures of the roll.

void TarvikPianoRoll::mouseDown (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseDrag (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseUp (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseDoubleClick (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseMove (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseExit (const juce::MouseEvent&) {}
void TarvikPianoRoll::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

int TarvikPianoRoll::hitTestNote (juce::Point<float>, bool& leftEdge, bool& rightEdge) const noexcept
{
    leftEdge = rightEdge = false;
    return -1;
}

int TarvikPianoRoll::noteNearestAt (juce::Point<float>) const noexcept { return -1; }

bool TarvikPianoRoll::otherTrackNoteAt (juce::Point<float>, int& track, int& index) const noexcept
{
    track = index = -1;
    return false;
}

void TarvikPianoRoll::applyPitchPen (juce::Point<float>, bool, bool) {}
