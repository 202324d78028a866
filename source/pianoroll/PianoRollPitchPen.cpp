// The pitch-curve pen: draws, smooths or writes vibrato into a note's 24
// cents points. The curve lives in the working song until the release commits.

#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

namespace
{
    constexpr int lastCurvePoint = pitchCurvePoints - 1;

    // Limits the value before narrowing it, so a large one cannot wrap in 16 bits.
    std::int16_t clampCents (long cents) noexcept
    {
        return (std::int16_t) juce::jlimit (-1200L, 1200L, cents);
    }
}

// Performs one step of a stroke: x picks the curve point, y the cents. penNote, penIndex and
// penValue carry the last step over to the next call; pressGrid resets the first two so that a new
// stroke does not join the old one.
void TarvikPianoRoll::applyPitchPen (juce::Point<float> p, bool smooth, bool vibrato)
{
    const int k = noteNearestAt (p);

    if (k < 0)
        return;

    auto& track = workingSong.tracks[activeTrack];
    float unit = juce::jmax (4.0f, gridRect().getHeight() / (float) juce::jmax (1, visibleRowCount()));

    if (isFoldRowMode())
        unit *= 0.65f;

    // The pen edits what the note sings now: its automatic curve becomes its own first.
    bakeNotePitchCurve (track, k, track.autoPitch);

    auto& note = track.notes[k];
    const auto r = noteRect (note);

    if (r.isEmpty())
        return;

    // The 0.01 floor avoids dividing by a zero length. Halfway along the note, 0.5 * 23 = 11.5
    // rounds to point 12.
    const double fraction = juce::jlimit (0.0, 1.0, (xToGridBeat (p.x, false) - note.start) / juce::jmax (note.len, 0.01));
    const int i = juce::jlimit (0, lastCurvePoint, (int) lroundf ((float) fraction * (float) lastCurvePoint));
    // One unit above the note's centre is 100 cents: with a unit of 20, a pointer 30 pixels higher
    // gives 150.
    const float t = (r.getCentreY() - p.y) / juce::jmax (unit, 2.0f);
    const auto c = clampCents (lroundf (100.0f * t));
    const bool continuing = penNote == k && penIndex >= 0 && penIndex <= lastCurvePoint;

    if (vibrato)
    {
        const float depth = juce::jlimit (22.0f, 130.0f, 85.0f * std::abs (t) + 22.0f);
        const float cycles = (float) juce::jlimit (1.5, 7.0, 2.8 * note.len);
        int from = i - 1, to = i + 1;

        if (continuing)
        {
            from = juce::jmin (i, penIndex) - 1;
            to = juce::jmax (i, penIndex) + 1;
        }

        // The phase depends only on the point's index, so overlapping steps of a stroke stay on
        // one wave, though their depth may differ.
        for (int j = juce::jmax (0, from); j <= juce::jmin (lastCurvePoint, to); ++j)
            note.pc[j] = clampCents (lroundf (std::sin (juce::MathConstants<float>::twoPi * cycles * (float) j
                                                        / (float) lastCurvePoint) * depth));
    }
    else if (smooth)
    {
        // Averages read this copy; otherwise points already smoothed would leak into their
        // right-hand neighbours. The 0.72 also shrinks the curve: three equal points of 100 become
        // 72.
        std::int16_t old[pitchCurvePoints];
        std::copy (std::begin (note.pc), std::end (note.pc), old);

        for (int j = juce::jmax (0, i - 2); j <= juce::jmin (lastCurvePoint, i + 2); ++j)
        {
            const float before = old[juce::jmax (0, j - 1)];
            const float after = old[juce::jmin (lastCurvePoint, j + 1)];
            note.pc[j] = clampCents (lroundf (0.72f * (0.25f * before + 0.5f * (float) old[j] + 0.25f * after)));
        }
    }
    else if (! continuing || i == penIndex)
    {
        note.pc[i] = c;
    }
    else
    {
        // A fast stroke skips points: the line from the previous step fills them.
        const int from = juce::jmin (penIndex, i);
        // The branch above has ruled out i == penIndex, so the division below is by a nonzero
        // number. From 0 at point 4 to 100 at point 8, point 6 gets 50.
        const int to = juce::jmax (penIndex, i);

        for (int j = from; j <= to; ++j)
            note.pc[j] = clampCents (lroundf ((float) penValue + (float) (c - penValue) * (float) (j - penIndex)
                                                                   / (float) (i - penIndex)));
    }

    penNote = k;
    penIndex = i;
    // Read back from the note because smoothing and vibrato store something other than c.
    penValue = note.pc[i];
    dragChanged = true;
    repaint();
}
