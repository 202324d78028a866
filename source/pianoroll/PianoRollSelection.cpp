#include "pianoroll/TarvikPianoRoll.h"

// The selection of the active track's notes.

void TarvikPianoRoll::reselectNotes (const std::vector<NoteIdentity>& notes)
{
    std::fill (std::begin (selected), std::end (selected), false);
    const auto& track = workingSong.tracks[activeTrack];

    for (const auto& identity : notes)
    {
        for (int i = 0; i < track.count; ++i)
        {
            if (! selected[i] && matchesNoteIdentity (track.notes[i], identity))
            {
                selected[i] = true;
                break;
            }
        }
    }

    repaint();
}

bool TarvikPianoRoll::isNoteSelected (int index) const noexcept
{
    return index >= 0 && index < workingSong.tracks[activeTrack].count && selected[index];
}

bool TarvikPianoRoll::hasSelection() const noexcept
{
    const int count = workingSong.tracks[activeTrack].count;
    return std::any_of (selected, selected + count, [] (bool s) { return s; });
}

void TarvikPianoRoll::selectAll()
{
    const int count = workingSong.tracks[activeTrack].count;
    std::fill (std::begin (selected), std::end (selected), false);
    std::fill (selected, selected + count, true);
    repaint();
}

std::vector<NoteIdentity> TarvikPianoRoll::selectedNoteIdentities() const
{
    std::vector<NoteIdentity> result;
    const auto& track = workingSong.tracks[activeTrack];

    for (int i = 0; i < track.count; ++i)
        if (selected[i])
            result.push_back ({ track.notes[i].start, track.notes[i].len, (int) track.notes[i].midi });

    return result;
}

TarvikPianoRoll::SelectionLimits TarvikPianoRoll::selectionLimits (const Note* notes, int count) const noexcept
{
    SelectionLimits limits;
    const double span = patternSpan();
    const int rows = (int) scaleRows.size();

    for (int i = 0; i < count; ++i)
    {
        if (! selected[i])
            continue;

        const auto& n = notes[i];
        limits.lowestShift = juce::jmax (limits.lowestShift, -n.start);
        limits.highestShift = juce::jmin (limits.highestShift, juce::jmax (0.0, span - n.len) - n.start);
        limits.lowestPitchStep = juce::jmax (limits.lowestPitchStep, minNoteMidi - (int) n.midi);
        limits.highestPitchStep = juce::jmin (limits.highestPitchStep, maxNoteMidi - (int) n.midi);

        if (rows > 0)
        {
            const int k = nearestScaleRowIndex (n.midi);
            limits.lowestRowStep = juce::jmax (limits.lowestRowStep, -k);
            limits.highestRowStep = juce::jmin (limits.highestRowStep, rows - 1 - k);
        }
    }

    return limits;
}
