/*
 * Moves, transposes, splits, creates and removes notes in the working song's active track. Move
 * and transpose first narrow the request to what selectionLimits allows, so the whole selection
 * shifts by one common amount, and they return false when nothing is left to do. The committing
 * edits push an undo snapshot before the first write, commit, and then find their notes again by
 * start, length and pitch, because the commit may reorder them. deleteNoteInPlace takes no
 * snapshot and does not commit; both are left to its caller.
 */
#include "pianoroll/TarvikPianoRoll.h"

// Edits of the selected notes that commit at once.

bool TarvikPianoRoll::moveSelectedNotes (double beats)
{
    if (! hasSelection() || ! std::isfinite (beats) || std::abs (beats) < 1.0e-5)
        return false;

    auto& track = workingSong.tracks[activeTrack];
    const auto limits = selectionLimits (track.notes, track.count);

    // Crossed limits mean that no shift suits all selected notes.
    if (limits.lowestShift > limits.highestShift)
        return false;

    // With limits of -0.5 and 2, a request of -1 becomes -0.5, and the notes keep their distances.
    const double d = juce::jlimit (limits.lowestShift, limits.highestShift, beats);

    if (std::abs (d) < 1.0e-5)
        return false;

    pushUndoSnapshot();

    for (int i = 0; i < track.count; ++i)
        if (selected[i])
            track.notes[i].start += d;

    const auto moved = selectedNoteIdentities();
    commitNotes();
    reselectNotes (moved);
    return true;
}

bool TarvikPianoRoll::transposeSelectedNotes (int steps)
{
    if (! hasSelection() || steps == 0)
        return false;

    auto& track = workingSong.tracks[activeTrack];
    // Only a single step follows the scale; larger steps, such as an octave of 12, stay chromatic
    // even when a scale is set.
    const bool diatonic = ! foldMode && workingSong.scType != 0 && ! scaleRows.empty()
                          && std::abs (steps) == 1;
    const auto limits = selectionLimits (track.notes, track.count);
    const int down = diatonic ? limits.lowestRowStep : limits.lowestPitchStep;
    const int up = diatonic ? limits.highestRowStep : limits.highestPitchStep;
    const int s = down > up ? 0 : juce::jlimit (down, up, steps);

    if (s == 0)
        return false;

    pushUndoSnapshot();

    for (int i = 0; i < track.count; ++i)
    {
        if (! selected[i])
            continue;

        auto& note = track.notes[i];

        // The clamp of s to the row limits keeps this index inside scaleRows. Counting starts at
        // the nearest row, so a note outside the scale lands on a scale pitch.
        if (diatonic)
            note.midi = (std::uint8_t) scaleRows[(size_t) (nearestScaleRowIndex (note.midi) + s)];
        else
            note.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, note.midi + s);
    }

    const auto moved = selectedNoteIdentities();
    commitNotes();
    reselectNotes (moved);
    return true;
}

bool TarvikPianoRoll::splitNoteAt (int index, double beat)
{
    auto& track = workingSong.tracks[activeTrack];

    if (index < 0 || index >= track.count || track.count >= maxNotesPerTrack || ! std::isfinite (beat))
        return false;

    // A copy, because the first half is shortened in place before the second half is built from
    // the old values.
    const Note original = track.notes[index];
    const double end = original.start + original.len;

    // Both halves must be longer than 0.025 beats: a note from 1 to 2 splits only between 1.025
    // and 1.975.
    if (beat <= original.start + 0.025 || beat >= end - 0.025)
        return false;

    pushUndoSnapshot();

    auto& first = track.notes[index];
    first.len = juce::jmax (beat - original.start, minNoteLengthBeats);

    Note second = original;
    second.start = beat;
    second.len = juce::jmax (end - beat, minNoteLengthBeats);
    // The text stays with the first half; the second keeps the other fields of the original.
    std::fill (std::begin (second.txt), std::end (second.txt), '\0');
    track.notes[track.count++] = second;

    // Recorded before the commit, after which the reference to the first half may point at another
    // note.
    const std::vector<NoteIdentity> halves { { first.start, first.len, (int) first.midi },
                                             { second.start, second.len, (int) second.midi } };
    commitNotes();
    reselectNotes (halves);
    return true;
}

//==============================================================================
int TarvikPianoRoll::createNoteAt (juce::Point<float> p, bool noSnap)
{
    auto& track = workingSong.tracks[activeTrack];

    if (track.count >= maxNotesPerTrack)
        return -1;

    pushUndoSnapshot();

    const double span = patternSpan();
    const double g = gridBeats();

    Note note {};
    note.start = xToGridBeat (p.x, ! noSnap);
    // One grid step long, cut at the pattern's end but not below the minimum length.
    note.len = juce::jmin (juce::jmax (g, minNoteLengthBeats), juce::jmax (span - note.start, minNoteLengthBeats));
    note.midi = (std::uint8_t) yToPitch (p.y);
    note.vel = 108;
    note.syllableIndex = 0;
    note.noteTextIndex = -1;

    const auto& plan = processor.getSyllablePlan (activeTrack);
    const int syllables = juce::jlimit (0, SyllablePlan::maxSyllables, (int) plan.lyricCount);

    if (syllables < 1)
    {
        copySyllableText (note.txt, juce::String ("Ah"));
    }
    else
    {
        // The syllable the note sings where it lands among the sung notes before it.
        int before = 0;

        for (int i = 0; i < track.count; ++i)
        {
            const auto& other = track.notes[i];

            // Muted notes and continuations use up no syllable, so they are not counted.
            if (other.mut == 0 && ! isContinuationSyllable (other) && other.start < note.start - 1.0e-5)
                ++before;
        }

        // The lyric repeats when there are more notes than syllables: with 3 syllables and 4 sung
        // notes before, the new note gets index 4 % 3 = 1.
        const auto& text = plan.lyric[before % syllables].text;
        copySyllableText (note.txt, text, syllableTextLength (text));
    }

    std::fill (std::begin (selected), std::end (selected), false);
    selected[track.count] = true;
    track.notes[track.count++] = note;

    commitNotes();
    reselectNotes ({ { note.start, note.len, (int) note.midi } });

    const auto& committed = workingSong.tracks[activeTrack];
    int found = -1;

    // A note already at the same start and pitch may sort before the new one:
    // the new one is the one the reselection picked.
    for (int i = 0; i < committed.count; ++i)
    {
        if (std::abs (committed.notes[i].start - note.start) <= 1.0e-5 && committed.notes[i].midi == note.midi)
        {
            if (selected[i])
                return i;

            // The first match is only a fallback, used when no matching note is selected; -1 is
            // returned when none matches at all.
            if (found < 0)
                found = i;
        }
    }

    return found;
}

void TarvikPianoRoll::deleteNoteInPlace (int index) noexcept
{
    auto& track = workingSong.tracks[activeTrack];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);

    if (index < 0 || index >= count)
        return;

    for (int i = index; i + 1 < count; ++i)
    {
        // Notes and their flags shift together, so each remaining note keeps its selection state
        // and the order stays the same.
        track.notes[i] = track.notes[i + 1];
        selected[i] = selected[i + 1];
    }

    track.count = count - 1;
    // The vacated last slot still holds a copy of its old flag, which would otherwise select the
    // next note added there.
    selected[count - 1] = false;
}
