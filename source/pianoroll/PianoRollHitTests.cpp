// What lies under the pointer: notes, other tracks' notes, the region handles;
// and the clock the double-click rule reads.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using namespace pianoRollGeometry;

// A clockSource that is set replaces JUCE's counter, so callers should rely on differences between
// readings, not on absolute times.
double TarvikPianoRoll::nowMilliseconds() const
{
    return clockSource ? clockSource() : juce::Time::getMillisecondCounterHiRes();
}

double TarvikPianoRoll::shortestRegion() const noexcept
{
    // Follows the grid step but stays within half a beat and one beat: a step of 0.25 gives 0.5, a
    // step of 4 gives 1.
    return juce::jmax (0.5, juce::jmin (gridBeats(), 1.0));
}

bool TarvikPianoRoll::onRegionHandle (juce::Point<float> p, bool& onStart, bool& onEnd) const noexcept
{
    const auto startHandle = regionStartHandleRect().expanded (handleMargin);
    const auto endHandle = regionEndHandleRect().expanded (handleMargin);
    onStart = startHandle.contains (p);
    onEnd = endHandle.contains (p);

    // Handles of a short region overlap: the nearer outer edge decides.
    if (onStart && onEnd)
    {
        // Measured to the end handle's right side and the start handle's left side. An exact tie
        // goes to the start, and the two flags never leave here both set.
        if (std::abs (p.x - endHandle.getRight()) < std::abs (p.x - startHandle.getX()))
            onStart = false;
        else
            onEnd = false;
    }

    return onStart || onEnd;
}

//==============================================================================
int TarvikPianoRoll::hitTestNote (juce::Point<float> p, bool& leftEdge, bool& rightEdge) const noexcept
{
    // Cleared first, because the narrow-note branch and the near-end result never write leftEdge.
    leftEdge = rightEdge = false;
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    const float rowH = rowHeight();

    // Just past a note's end still grabs its end, so short notes can be lengthened.
    int nearEnd = -1;
    float nearEndDistance = 0.0f;

    // The last note is drawn on top; one pass finds both kinds of hit.
    for (int i = count - 1; i >= 0; --i)
    {
        const auto r = noteRect (track.notes[i]);

        if (r.contains (p))
        {
            const float w = r.getWidth();

            // Wide notes have a grab zone at both ends, 26 % of the width within 4.5 to 8 px: 20
            // px gives 5.2, 40 px gives 8. Notes under 16 px only get a right zone, capped at 45 %
            // so that the rest can still be grabbed as the body: 10 px gives 4, 4 px gives 1.8.
            if (w >= 16.0f)
            {
                const float edge = juce::jlimit (4.5f, 8.0f, 0.26f * w);
                rightEdge = p.x >= r.getRight() - edge;
                leftEdge = ! rightEdge && p.x <= r.getX() + edge;
            }
            else
            {
                rightEdge = p.x >= r.getRight() - juce::jmin (juce::jmax (3.0f, 0.4f * w), 0.45f * w);
            }

            // A direct hit ends the search and so beats a near end already remembered from a note
            // higher up.
            return i;
        }

        if (r.isEmpty())
            continue;

        const float rowTop = r.getY() - 1.0f;
        const float distance = p.x - r.getRight();

        // The whole row height counts here, not just the note's rectangle. The strict comparison
        // keeps the note met first, which is the one drawn on top, when distances are equal.
        if (p.y >= rowTop && p.y < rowTop + rowH && distance >= 0.0f && distance <= 5.0f
            && (nearEnd < 0 || distance < nearEndDistance))
        {
            nearEnd = i;
            nearEndDistance = distance;
        }
    }

    // Reached only without a direct hit, so a result here always means the right edge.
    rightEdge = nearEnd >= 0;
    return nearEnd;
}

// Picks by vertical distance alone among the notes that span the pointer's beat, with 0.02 beats
// of slack at both ends. There is no limit on that distance, so a note many rows away can be
// returned. Notes with mut set are skipped, and the lower index wins a tie.
int TarvikPianoRoll::noteNearestAt (juce::Point<float> p) const noexcept
{
    if (! gridRect().contains (p))
        return -1;

    const double beat = xToGridBeat (p.x, false);
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    int best = -1;
    float bestDistance = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& note = track.notes[i];

        if (note.mut != 0 || beat < note.start - 0.02 || beat > note.start + note.len + 0.02)
            continue;

        const auto r = noteRect (note);

        if (r.isEmpty())
            continue;

        const float distance = std::abs (r.getCentreY() - p.y);

        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

bool TarvikPianoRoll::otherTrackNoteAt (juce::Point<float> p, int& track, int& index) const noexcept
{
    track = index = -1;
    const int enabled = juce::jlimit (1, numTracks, processor.getEnabledTrackCount());

    // Tracks that are not enabled are left out. Higher tracks and later notes are tried first, and
    // the first rectangle containing the point decides.
    for (int t = enabled - 1; t >= 0; --t)
    {
        if (t == activeTrack)
            continue;

        const auto& notes = workingSong.tracks[t];

        for (int i = juce::jlimit (0, maxNotesPerTrack, (int) notes.count) - 1; i >= 0; --i)
        {
            if (noteRect (notes.notes[i]).contains (p))
            {
                track = t;
                index = i;
                return true;
            }
        }
    }

    return false;
}
