// The audible preview of a pressed note or key. One preview sounds at a time;
// it goes out through the processor's live queue, which drops it when full.

#include "pianoroll/TarvikPianoRoll.h"

void TarvikPianoRoll::startPreviewNote (int pitch, int syllable, int overrideSyllable, int noteIndex)
{
    // Dragging over the same note must not retrigger it.
    if (pitch == previewPitch && activeTrack == previewTrack
        && syllable == previewSyllable && overrideSyllable == previewOverrideSyllable)
        return;

    stopPreviewNote();

    previewPitch = pitch;
    previewTrack = activeTrack;
    previewSyllable = syllable;
    previewOverrideSyllable = overrideSyllable;
    sendPreviewNote (true, activeTrack, pitch, 0.85f, syllable, overrideSyllable, noteIndex);
}

void TarvikPianoRoll::stopPreviewNote()
{
    if (previewPitch >= 0)
        sendPreviewNote (false, previewTrack, previewPitch, 0.0f,
                         previewSyllable, previewOverrideSyllable, -1);

    previewPitch = -1;
    previewSyllable = -1;
    previewOverrideSyllable = -1;
}

void TarvikPianoRoll::sendPreviewNote (bool isNoteOn, int track, int note, float velocity,
                                       int syllable, int overrideSyllable, int noteIndex)
{
    if (previewSink)
        previewSink (isNoteOn, track, note, velocity, syllable, overrideSyllable, noteIndex);
    else
        processor.queuePreviewNote (isNoteOn, track, note, velocity, syllable, overrideSyllable, noteIndex);
}
