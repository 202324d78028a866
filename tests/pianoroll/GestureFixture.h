#pragma once

// A roll set up for mouse gestures: a 16-beat pattern of its own notes on
// track 1, 8 beats across the 600 px grid (75 px per beat), chromatic rows
// 48..60 of 20 px, snapping to quarter beats, and an injectable clock.

#include "pianoroll/RollFixture.h"

#include <vector>

inline Note gestureNote (double start, double len, int midi, const char* text = "")
{
    Note note;
    note.start = start;
    note.len = len;
    note.midi = (std::uint8_t) midi;
    copySyllableText (note.txt, juce::String::fromUTF8 (text));
    return note;
}

class GestureFixture : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        access->clockSource = [this] { return clockMs; };
        setNotes ({});
        access->visibleBeats = 8.0;
        access->viewStartBeat = 0.0;
        access->lowestMidiNote = 48;
        access->visibleNotesCount = 13;
        roll->setSnapMode (6);
        roll->setSnapEnabled (true);
    }

    /** Track 1 gets these notes (sorted by the commit); the other tracks are emptied. */
    void setNotes (const std::vector<Note>& notes, double loopLength = 16.0)
    {
        editCurrentSong ([&] (SequencerSong& s)
        {
            s.loopLengthBeats = loopLength;

            for (auto& t : s.tracks)
                t.count = 0;

            fill (s.tracks[0], notes);
        });
        tick();
    }

    /** Only this track's notes change. */
    void setTrackNotes (int track, const std::vector<Note>& notes)
    {
        editCurrentSong ([&] (SequencerSong& s) { fill (s.tracks[track], notes); });
        tick();
    }

    static void fill (TrackNotes& track, const std::vector<Note>& notes)
    {
        track.count = (int) notes.size();

        for (std::size_t i = 0; i < notes.size(); ++i)
            track.notes[i] = notes[i];
    }

    const TrackNotes& notesOf (int track = 0) const { return roll->workingSong.tracks[track]; }
    const Note& note (int i, int track = 0) const { return notesOf (track).notes[i]; }

    float xOf (double beat) const
    {
        return (float) (48.0 + (beat - access->viewStartBeat) * access->pixelsPerBeat());
    }

    /** The middle of a pitch's row. */
    float yOf (int midi) const
    {
        return 24.0f + ((float) access->pitchToRow (midi) + 0.5f) * access->rowHeight();
    }

    juce::Point<float> middleOf (int i, int track = 0) const
    {
        return access->noteRect (note (i, track)).getCentre();
    }

    size_t rollUndoSize() const { return access->undoSnapshots[(size_t) processor->getCurrentPatternIndex()].size(); }
    size_t globalUndoSize() const { return processor->getUndoStack().size(); }
    int songRevision() const { return processor->getCurrentPatternSong().revision; }

    static juce::ModifierKeys with (int flags) { return leftButton (juce::ModifierKeys (flags)); }

    /** A double-click whose second press lands `nudge` px right of the first and
        drags `nudge` px further before its release, as a shaky hand does. */
    void doubleClickNudged (float x, float y, float nudge, juce::ModifierKeys mods = leftButton())
    {
        press (x, y, mods, 1);
        release (x, y, mods, 1);
        press (x + nudge, y, mods, 2);
        dragTo (x + 2.0f * nudge, y, mods);
        release (x + 2.0f * nudge, y, mods, 2);
        roll->mouseDoubleClick (mouseEvent ({ x + 2.0f * nudge, y }, mods, 2, false));
    }

    /** Gives another pattern these track-1 notes, then shows the first one again. */
    void setPatternNotes (int pattern, const std::vector<Note>& notes)
    {
        const int shown = processor->getCurrentPatternIndex();
        processor->setCurrentPattern (pattern, false);
        setNotes (notes);
        processor->setCurrentPattern (shown, false);
        tick();
    }

    size_t rollUndoSizeOf (int pattern) const { return access->undoSnapshots[(size_t) pattern].size(); }
    /** Track 1's notes as a pattern stores them; the shown pattern stays current. */
    TrackNotes committedNotesOf (int pattern)
    {
        const int shown = processor->getCurrentPatternIndex();
        processor->setCurrentPattern (pattern, false);
        const TrackNotes notes = processor->getCurrentPatternSong().tracks[0];
        processor->setCurrentPattern (shown, false);
        return notes;
    }

    double clockMs = 100000.0;
};
