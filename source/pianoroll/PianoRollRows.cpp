// The three row modes of the piano roll. Rows are numbered from the top;
// higher pitches sit higher. Fold rows show the pitches the active track uses,
// scale rows the in-scale notes 24..108 through a window, chromatic rows every
// semitone from lowestMidiNote up.

#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>
#include <cstdlib>

void TarvikPianoRoll::rebuildRowMaps()
{
    scaleRows.clear();

    if (workingSong.scType != 0)
        for (int midi = minNoteMidi; midi <= maxNoteMidi; ++midi)
            if (isInScale (midi, workingSong.scRoot, workingSong.scType))
                scaleRows.push_back (midi);

    foldRows.clear();

    if (! foldMode)
        return;

    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    bool used[256] = {};

    for (int i = 0; i < count; ++i)
        used[track.notes[i].midi] = true;

    for (int midi = 0; midi < 256; ++midi)
        if (used[midi])
            foldRows.push_back (midi);

    if (foldRows.empty())
        for (int midi = 60; midi <= 67; ++midi)
            foldRows.push_back (midi);
}

bool TarvikPianoRoll::isFoldRowMode() const noexcept
{
    return foldMode && ! foldRows.empty();
}

bool TarvikPianoRoll::isScaleRowMode() const noexcept
{
    return ! foldMode && workingSong.scType != 0 && ! scaleRows.empty();
}

int TarvikPianoRoll::visibleRowCount() const noexcept
{
    if (isFoldRowMode())
        return (int) foldRows.size();

    if (isScaleRowMode())
        return juce::jmin ((int) scaleRows.size(), visibleNotesCount);

    return visibleNotesCount;
}

int TarvikPianoRoll::scaleWindowStart() const noexcept
{
    const int n = (int) scaleRows.size();

    if (n == 0)
        return 0;

    const int shown = juce::jmin (n, visibleNotesCount);
    int first = n - 1;

    for (int i = 0; i < n; ++i)
    {
        if (scaleRows[(size_t) i] >= lowestMidiNote)
        {
            first = i;
            break;
        }
    }

    return juce::jmin (juce::jmax (0, n - shown), first);
}

void TarvikPianoRoll::showScaleRowsFrom (int scaleRowIndex) noexcept
{
    const int n = (int) scaleRows.size();

    if (n > 0)
        lowestMidiNote = scaleRows[(size_t) juce::jlimit (0, juce::jmax (0, n - juce::jmin (n, visibleNotesCount)), scaleRowIndex)];
}

void TarvikPianoRoll::showChromaticRowsFrom (int lowestNote) noexcept
{
    lowestMidiNote = juce::jlimit (minNoteMidi, maxNoteMidi - visibleNotesCount, lowestNote);
}

int TarvikPianoRoll::nearestScaleRowIndex (int midi) const noexcept
{
    int best = 0;
    int bestDistance = -1;

    for (int i = 0; i < (int) scaleRows.size(); ++i)
    {
        const int distance = std::abs (scaleRows[(size_t) i] - midi);

        if (bestDistance < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

int TarvikPianoRoll::rowToPitch (int row) const noexcept
{
    if (isFoldRowMode())
    {
        const int count = (int) foldRows.size();
        return foldRows[(size_t) juce::jlimit (0, count - 1, count - 1 - row)];
    }

    if (isScaleRowMode())
    {
        const int n = (int) scaleRows.size();
        const int shown = juce::jmin (n, visibleNotesCount);
        const int index = scaleWindowStart() + shown - 1 - row;
        return scaleRows[(size_t) juce::jlimit (0, n - 1, index)];
    }

    return juce::jlimit (minNoteMidi, maxNoteMidi, lowestMidiNote + visibleNotesCount - 1 - row);
}

int TarvikPianoRoll::pitchToRow (int midi) const noexcept
{
    if (isFoldRowMode())
    {
        const int count = (int) foldRows.size();

        for (int i = 0; i < count; ++i)
            if (foldRows[(size_t) i] == midi)
                return count - 1 - i;

        return -1;
    }

    if (isScaleRowMode())
    {
        const int n = (int) scaleRows.size();
        const int shown = juce::jmin (n, visibleNotesCount);
        const int start = scaleWindowStart();

        for (int i = start; i < start + shown && i < n; ++i)
            if (scaleRows[(size_t) i] == midi)
                return start + shown - 1 - i;

        return -1;
    }

    // Callers treat rows outside 0..rows - 1 as off screen.
    return lowestMidiNote + visibleNotesCount - 1 - midi;
}

float TarvikPianoRoll::rowHeight() const noexcept
{
    return gridRect().getHeight() / (float) juce::jmax (1, visibleRowCount());
}

int TarvikPianoRoll::yToPitch (float y) const noexcept
{
    const int rows = visibleRowCount();
    const int row = (int) std::floor ((y - gridRect().getY()) / juce::jmax (1.0f, rowHeight()));
    return rowToPitch (juce::jlimit (0, juce::jmax (0, rows - 1), row));
}
