#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

// Notes played while recording, as the editor drains them from the record
// FIFO: appended to their own tracks, one undo step and one commit per batch.

void TarvikPianoRoll::addRecordedNotes (const RecordedNoteEvent* events, int count)
{
    if (events == nullptr || count < 1)
        return;

    reloadIfPatternChanged();
    pushUndoSnapshot();

    const double g = gridBeats();
    const double f = juce::jmax (workingSong.loopLengthBeats, 1.0);

    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];

        // A damaged event must not reach the song's sort keys or lroundf.
        if (! std::isfinite (e.startBeat) || ! std::isfinite (e.lengthBeats) || ! std::isfinite (e.velocity))
            continue;

        auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, (int) e.track)];

        if (track.count >= maxNotesPerTrack)
            continue;

        double start = e.startBeat;

        if (snapEnabled)
            start = std::round (start / g) * g;

        start = juce::jlimit (0.0, juce::jmax (f - minNoteLengthBeats, 0.0), start);
        const double room = juce::jmax (f - start, minNoteLengthBeats);

        double length = e.lengthBeats;

        if (snapEnabled)
            length = std::round (length / g) * g;

        const double shortest = snapEnabled ? juce::jmin (room, g) : minNoteLengthBeats;

        Note n;
        n.start = start;
        n.len = juce::jlimit (shortest, room, length);
        n.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, (int) e.pitch);
        n.vel = (std::uint8_t) juce::jlimit (1L, 127L, std::lroundf (juce::jlimit (0.0f, 2.0f, e.velocity) * 127.0f));
        track.notes[track.count++] = n;
    }

    commitNotes();
}
