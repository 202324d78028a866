/*
 * Turns track numbers, pitches and grid codes into colours, names and beat lengths, and edits
 * automation lanes and the per-pattern history lists by index. The functions keep no state and
 * work only on their arguments. Both lane edits take their size from lanePointCount, so a stored
 * count outside the array's range never becomes an index.
 */
#include "pianoroll/PianoRollHelpers.h"

#include <algorithm>
#include <cmath>

juce::Colour trackColour (int track) noexcept
{
    if (track == 0)
        return juce::Colour (0xff3eb8bcu);

    if (track == 1)
        return juce::Colour (0xffe38a3eu);

    return juce::Colour (0xff9a6de0u);
}

juce::String midiNoteName (int midi)
{
    const int note = juce::jlimit (0, 127, midi);
    // Integer division gives the octave: 60 / 12 - 2 is 3, pitch 0 lies in octave -2 and 127 in
    // octave 8.
    return juce::String (noteNameForPitchClass (note % 12)) + juce::String (note / 12 - 2);
}

bool isBlackKey (int pitchClass) noexcept
{
    switch (pitchClass)
    {
        case 1: case 3: case 6: case 8: case 10:
            return true;
        default:
            return false;
    }
}

double snapCodeToBeats (int code) noexcept
{
    switch (code)
    {
        case 1:  return 4.0;
        case 2:  return 2.0;
        case 3:  return 1.0;
        case 4:  return 1.0 / 2.0;
        case 5:  return 1.0 / 3.0;
        case 6:  return 1.0 / 4.0;
        case 7:  return 1.0 / 6.0;
        case 8:  return 1.0 / 8.0;
        case 9:  return 1.0 / 12.0;
        case 10: return 1.0 / 16.0;
        case 11: return 1.0 / 32.0;
        default: return 1.0 / 4.0;
    }
}

void moveHistorySlot (int from, int to, PianoRollHistorySlots& lists)
{
    const int n = (int) lists.size();

    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;

    const auto first = lists.begin();

    // Rotating just the span between the two places moves one list and shifts the rest. With A B C
    // D E, from 1 to 3 gives A C D B E, and from 3 to 1 gives A D B C E.
    if (from < to)
        std::rotate (first + from, first + from + 1, first + to + 1);
    else
        std::rotate (first + to, first + from, first + from + 1);
}

bool isMidiFilePath (const juce::String& path)
{
    // Only the last path component may carry the extension: a dotted folder name must not count.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (! name.containsChar ('.'))
        return false;

    // Only the last dot counts, so "song.mid.txt" yields ".txt" and is refused.
    const auto extension = name.fromLastOccurrenceOf (".", true, false).toLowerCase();
    return extension == ".mid" || extension == ".midi";
}

bool matchesNoteIdentity (const Note& note, const NoteIdentity& identity) noexcept
{
    constexpr double tolerance = 1.0e-4;
    return (int) note.midi == identity.midi
        && std::abs (note.start - identity.start) < tolerance
        && std::abs (note.len - identity.len) < tolerance;
}

int lanePointCount (const AutomationLane& lane) noexcept
{
    return juce::jlimit (0, maxAutomationPoints, (int) lane.count);
}

void removeLanePoint (AutomationLane& lane, int index) noexcept
{
    const int count = lanePointCount (lane);

    if (index < 0 || index >= count)
        return;

    // Copies upwards from the gap: with four points and index 1, points 2 and 3 move to 1 and 2.
    // The old last slot keeps its value but lies beyond the new count.
    for (int i = index; i + 1 < count; ++i)
        lane.points[i] = lane.points[i + 1];

    lane.count = count - 1;
}

bool insertLanePoint (AutomationLane& lane, int index, AutomationPoint point) noexcept
{
    const int count = lanePointCount (lane);

    if (count >= maxAutomationPoints)
        return false;

    const int at = juce::jlimit (0, count, index);

    // Runs from the top down, so each point is moved before its slot is overwritten. Beats are not
    // compared here; keeping the points in beat order is up to the caller.
    for (int i = count; i > at; --i)
        lane.points[i] = lane.points[i - 1];

    lane.points[at] = point;
    lane.count = count + 1;
    return true;
}
