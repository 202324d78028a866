/*
 * Replaces the active track's notes with those of one track from a MIDI file. The time format
 * gives a factor from ticks to beats, each track's note-ons are collected with it, and one track
 * is chosen. Until then the song is not touched, so a file that cannot be used returns false and
 * changes nothing. After that the order matters: a switched pattern is reloaded, the undo snapshot
 * is taken, and only then are the notes, pattern length, region and view rewritten and committed.
 */
#include "pianoroll/TarvikPianoRoll.h"

#include "model/ParameterIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A standard MIDI file read into the active track: one track of the file,
// its leading empty bars removed, the pattern length fitted around it.

namespace
{
    // Start and end are in beats, counted from the beginning of the file. Pitch and velocity are
    // already limited by collectNotes(), before they are narrowed to bytes.
    struct ImportedNote
    {
        double start;
        double end;
        int midi;
        int vel;
    };

    constexpr int drumChannel = 10;
    // This is 1/32 beat before importSpan, so a note that is accepted always has at least that
    // much room.
    constexpr double lastImportStart = 127.96875;
    constexpr double importSpan = 128.0;

    /** Beats per tick, or 0 for a header no timestamp can be read through. */
    double beatsPerTick (short timeFormat, double bpm) noexcept
    {
        // A positive format counts ticks per quarter note: 480 gives 1/480 beat per tick, whatever
        // the tempo.
        if (timeFormat > 0)
            return 1.0 / (double) timeFormat;

        if (timeFormat == 0)
            return 0.0;

        // SMPTE: ticks / (frames per second x ticks per frame) seconds.
        const int framesPerSecond = -(timeFormat >> 8);
        // The high byte holds the negative frame rate, the low byte the ticks per frame. With 25
        // frames of 40 ticks there are 1000 ticks a second, which at 120 bpm is 0.002 beats per
        // tick.
        const int ticksPerFrame = timeFormat & 0xff;

        if (framesPerSecond <= 0 || ticksPerFrame <= 0)
            return 0.0;

        return bpm / (60.0 * framesPerSecond * ticksPerFrame);
    }

    /** The note-ons of one track; sets onlyDrums when every one is on channel 10. */
    std::vector<ImportedNote> collectNotes (const juce::MidiMessageSequence& sequence, double scale, bool& onlyDrums)
    {
        std::vector<ImportedNote> notes;
        // A track without notes also ends with true, so the caller has to test for an empty list
        // first.
        onlyDrums = true;

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* holder = sequence.getEventPointer (i);
            const auto& m = holder->message;

            if (! m.isNoteOn())
                continue;

            const double on = m.getTimeStamp() * scale;

            if (! std::isfinite (on))
                continue;

            if (m.getChannel() != drumChannel)
                onlyDrums = false;

            const double start = juce::jmax (on, 0.0);
            // A note-on without a matching note-off gets a quarter of a beat.
            double end = start + 0.25;

            if (holder->noteOffObject != nullptr)
            {
                const double off = holder->noteOffObject->message.getTimeStamp() * scale;

                if (std::isfinite (off))
                    end = juce::jmax (off, start + minNoteLengthBeats);
            }

            notes.push_back ({ start, end,
                               juce::jlimit (minNoteMidi, maxNoteMidi, m.getNoteNumber()),
                               juce::jlimit (1, 127, (int) m.getVelocity()) });
        }

        return notes;
    }
}

bool TarvikPianoRoll::importMidiFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::MidiFile midi;

    // The second argument makes JUCE pair the note-ons with their note-offs; collectNotes() needs
    // these links for the lengths.
    if (! midi.readFrom (stream, true))
        return false;

    double bpm = (double) processor.getGlobalParameterValue (GlobalParam::bpm);
    bpm = std::isfinite (bpm) ? juce::jlimit (40.0, 240.0, bpm) : 120.0;

    const double scale = beatsPerTick (midi.getTimeFormat(), bpm);

    if (scale <= 0.0)
        return false;

    // The first track with a melodic note wins; a drums-only track is taken
    // only when nothing earlier offered notes.
    std::vector<ImportedNote> chosen;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        bool onlyDrums = true;
        auto notes = collectNotes (*midi.getTrack (t), scale, onlyDrums);

        if (notes.empty())
            continue;

        // One note outside channel 10 is enough to end the search, even if a drum track was
        // already held as a fallback.
        if (! onlyDrums)
        {
            chosen = std::move (notes);
            break;
        }

        if (chosen.empty())
            chosen = std::move (notes);
    }

    if (chosen.empty())
        return false;

    reloadIfPatternChanged();

    double first = chosen.front().start;

    for (const auto& n : chosen)
        first = juce::jmin (first, n.start);

    // Whole bars of leading silence go.
    const double shift = first >= 4.0 ? 4.0 * std::floor (first / 4.0) : 0.0;

    pushUndoSnapshot();

    auto& track = workingSong.tracks[activeTrack];
    track.count = 0;
    double lastEnd = 0.0;
    int lowest = maxNoteMidi, highest = minNoteMidi;

    for (const auto& source : chosen)
    {
        if (track.count >= maxNotesPerTrack)
            break;

        // If the first note is at 9.5, the shift is 8 and it lands on 1.5, so it keeps its place
        // in the bar.
        const double s = juce::jmax (source.start - shift, 0.0);

        if (s >= lastImportStart)
            continue;

        const double len = juce::jmax (source.end - source.start, minNoteLengthBeats);

        Note n;
        n.start = s;
        // Notes are cut at beat 128: a start of 127 with a length of 4 leaves 1.
        n.len = importSpan - s < len ? importSpan - s : juce::jmax (len, minNoteLengthBeats);
        n.midi = (std::uint8_t) source.midi;
        n.vel = (std::uint8_t) source.vel;
        track.notes[track.count++] = n;

        lastEnd = juce::jmax (lastEnd, n.start + n.len);
        lowest = juce::jmin (lowest, source.midi);
        highest = juce::jmax (highest, source.midi);
    }

    // The 0.05 forgives a slight overhang: an end at 16.03 still fits 4 bars, while 16.1 needs 8.
    // Shorter material gets at least 2 bars.
    const double needed = juce::jmax (8.0, lastEnd) - 0.05;
    int bars = 32;

    for (const int b : { 2, 4, 8, 12, 16, 32 })
    {
        if (4.0 * b >= needed)
        {
            bars = b;
            break;
        }
    }

    workingSong.loopLengthBeats = 4.0 * bars;

    // A region that would start in the last half beat or later is reset to the whole pattern;
    // otherwise only its end is pulled in. In 8 beats, 10 to 14 becomes 0 to 8, and 4 to 14
    // becomes 4 to 8.
    if (workingSong.regStart >= workingSong.loopLengthBeats - 0.5)
    {
        workingSong.regStart = 0.0;
        workingSong.regEnd = workingSong.loopLengthBeats;
    }
    else if (workingSong.regEnd > workingSong.loopLengthBeats)
    {
        workingSong.regEnd = workingSong.loopLengthBeats;
    }

    visibleBeats = workingSong.loopLengthBeats;
    viewStartBeat = 0.0;
    fitWholePattern = false;

    if (! foldMode && track.count > 0)
        lowestMidiNote = juce::jlimit (minNoteMidi, maxNoteMidi - visibleNotesCount,
                                       (lowest + highest) / 2 - visibleNotesCount / 2);

    // The selection refers to the notes just replaced, so it is cleared before the commit.
    clearSelection();
    commitNotes();
    repaint();
    updateScrollBar();
    storeViewState();

    if (onTrackSettingsChanged)
        onTrackSettingsChanged();

    return true;
}
