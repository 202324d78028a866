/*
 * Works out how far a note's pitch strays, in semitones, at evenly spaced points from its start to
 * its end. A stored curve is returned as it is; otherwise the shape is built from the gaps and
 * intervals to the neighbouring unmuted notes and from the note's place in its phrase. Baking
 * writes that result into the note, and from then on the stored curve answers and neighbours no
 * longer matter. The searches walk by index, so they find the nearest neighbours only while the
 * notes are sorted by start.
 */
#include "model/SongModel.h"

#include <algorithm>
#include <cmath>

namespace
{
    // In beats: notes whose starts differ by no more than this count as one chord, not as
    // neighbours.
    constexpr double sameStartTolerance = 1.0e-4;
    constexpr double breathGap = 0.3;  // a shorter gap keeps the phrase going
    constexpr double finalGap = 0.75;  // a longer one ends it for good
    // Stands in for the gap where there is no neighbour; it exceeds finalGap, so it reads as a
    // long rest.
    constexpr double noNeighbourGap = 4.0;
    constexpr float twoPi = 6.28318530717958647692f;
    constexpr float pi = 3.14159265358979323846f;

    // The stored count bounds array accesses, so it is limited to the array's size before use.
    int validCount (const TrackNotes& track) noexcept
    {
        return std::clamp (track.count, 0, maxNotesPerTrack);
    }

    /** The nearest unmuted note before index that does not share its start, or -1. */
    int previousSungNote (const TrackNotes& track, int index) noexcept
    {
        const double start = track.notes[index].start;

        // With starts 1.0, 2.0 and 2.0, index 2 skips its chord partner at index 1 and returns 0.
        for (int k = index - 1; k >= 0; --k)
            if (track.notes[k].mut == 0 && start - track.notes[k].start > sameStartTolerance)
                return k;

        return -1;
    }

    /** The nearest unmuted note after index that does not share its start, or -1. */
    int nextSungNote (const TrackNotes& track, int index, int count) noexcept
    {
        const double start = track.notes[index].start;

        for (int k = index + 1; k < count; ++k)
            if (track.notes[k].mut == 0 && track.notes[k].start - start > sameStartTolerance)
                return k;

        return -1;
    }

    /** Whether the phrase runs on from note a into the note b after it (chord
        notes included); the callers check for muted notes. */
    bool phraseContinues (const Note& a, const Note& b) noexcept
    {
        // Overlaps and chord notes give a negative gap, which is below breathGap and so continues
        // the phrase.
        return a.lnk != 0 || b.start - (a.start + a.len) < breathGap;
    }

    enum class EndKind { final, joined, rest };
}

// Returns true when a rest follows the note; isFinal then tells a long rest from a breath. For a
// note at 0 of length 1, a next start of 1.2 gives false, 1.5 a breath and 1.75 a final end.
bool classifyPhraseEnd (const TrackNotes& track, int index, bool& isFinal) noexcept
{
    isFinal = false;
    const int count = validCount (track);

    if (index < 0 || index >= count)
        return false;

    const auto& note = track.notes[index];

    if (note.mut != 0)
        return false;

    const int next = nextSungNote (track, index, count);

    if (next < 0)
    {
        isFinal = true;
        return true;
    }

    const double gap = track.notes[next].start - (note.start + note.len);

    // A link outweighs even a long gap, but only when a later note exists; the last note has
    // already returned as final.
    if (note.lnk != 0 || gap < breathGap)
        return false;

    if (gap >= finalGap)
    {
        isFinal = true;
        return true;
    }

    return true; // a short breath rest
}

void computeNotePitchCurve (const TrackNotes& track, int index, float autoPitchPercent, float out[pitchCurvePoints]) noexcept
{
    // Zeroed first, so the early returns below leave a flat curve instead of unset values.
    std::fill (out, out + pitchCurvePoints, 0.0f);

    const int count = validCount (track);

    if (index < 0 || index >= count)
        return;

    const auto& note = track.notes[index];

    // Tested before the strength and the mute flag, so a stored curve applies even at 0 percent.
    if (note.hasPitchCurve != 0)
    {
        for (int i = 0; i < pitchCurvePoints; ++i)
            out[i] = std::clamp (static_cast<float> (note.pc[i]) / 100.0f, -12.0f, 12.0f);

        return;
    }

    // NaN needs its own test because std::clamp would pass it through.
    const float A = std::isnan (autoPitchPercent) ? 0.0f : std::clamp (autoPitchPercent / 100.0f, 0.0f, 1.0f);

    if (A <= 0.001f || note.mut != 0)
        return;

    // Neighbours and gaps, in beats.
    const int prev = previousSungNote (track, index);
    const int next = nextSungNote (track, index, count);
    const Note* prevNote = prev >= 0 ? &track.notes[prev] : nullptr;
    const Note* nextNote = next >= 0 ? &track.notes[next] : nullptr;

    const double gapBefore = prevNote != nullptr ? note.start - (prevNote->start + prevNote->len) : noNeighbourGap;
    const double gapAfter = nextNote != nullptr ? nextNote->start - (note.start + note.len) : noNeighbourGap;

    const bool phraseStart = prevNote == nullptr || (prevNote->lnk == 0 && gapBefore >= breathGap);

    EndKind endKind = EndKind::rest;

    if (nextNote == nullptr || (note.lnk == 0 && gapAfter >= finalGap))
        endKind = EndKind::final;
    else if (note.lnk != 0 || gapAfter < breathGap)
        endKind = EndKind::joined;

    const int intervalIn = prevNote != nullptr ? static_cast<int> (note.midi) - static_cast<int> (prevNote->midi) : 0;
    const int intervalOut = nextNote != nullptr ? static_cast<int> (nextNote->midi) - static_cast<int> (note.midi) : 0;

    // Where the note sits in its phrase, counted by index; muted notes end it.
    int s = index;
    // Unlike the neighbour searches, this walk also counts chord notes as steps of the phrase.
    while (s > 0 && track.notes[s - 1].mut == 0 && phraseContinues (track.notes[s - 1], track.notes[s]))
        --s;

    int e = index;
    while (e + 1 < count && track.notes[e + 1].mut == 0 && phraseContinues (track.notes[e], track.notes[e + 1]))
        ++e;

    // 0 for the first note of the phrase, 1 for the last, and 0.5 for a note on its own.
    const float pos = e > s ? static_cast<float> (index - s) / static_cast<float> (e - s) : 0.5f;

    // Onset: a scoop from below that settles with a small overshoot.
    float tau, D, O;

    if (phraseStart)
    {
        tau = 0.05f;
        D = -1.35f;
        O = 0.26f;
    }
    else if (intervalIn == 0)
    {
        tau = 0.044f;
        D = -0.38f;
        O = 0.14f;
    }
    else
    {
        tau = 0.056f;
        // Starts the note on the side of the previous pitch: a rise of 2 gives -0.84, a rise of 7
        // is held at -2.15, and a fall gives a positive offset.
        D = std::clamp (-0.42f * static_cast<float> (intervalIn), -2.15f, 2.15f);
        O = intervalIn > 0 ? 0.24f : -0.18f;
    }

    // Tail: a fall at a phrase end, a lean toward the next note when joined.
    float E;

    switch (endKind)
    {
        case EndKind::final:  E = -1.6f * A; break;
        case EndKind::joined: E = intervalOut == 0 ? 0.0f : A * std::clamp (0.22f * static_cast<float> (intervalOut), -0.95f, 0.95f); break;
        case EndKind::rest:
        default:              E = -0.68f * A; break;
    }

    const float T = endKind == EndKind::joined ? 0.82f : 0.78f;

    // A slow wobble, stronger on longer notes; the phases vary from note to note.
    const float W = (std::clamp ((static_cast<float> (note.len) - 0.28f) * 1.15f, 0.0f, 1.0f) * 0.036f + 0.048f) * A;
    // Built from pitch and index instead of random numbers, so computing the same note again gives
    // the same curve.
    const float phi1 = static_cast<float> (note.midi) * 0.37f + static_cast<float> (index) * 1.97f;
    const float phi2 = 1.7f * phi1;

    // At full strength the offset sinks from +0.08 on the phrase's first note to -0.06 on its
    // last.
    const float declination = (0.08f - 0.14f * pos) * A;

    for (int i = 0; i < pitchCurvePoints; ++i)
    {
        const float x = static_cast<float> (i) / static_cast<float> (pitchCurvePoints - 1);

        const float onset = D * A * std::exp (-x / tau);
        // A bump that peaks near x = 0.088 at about O * A and is zero at both ends of the note.
        const float overshoot = O * A * (x / 0.088f) * std::exp (1.0f - x / 0.088f) * (1.0f - x);
        // Zero up to x = 0.12 and from 0.84 on, so the wobble stays out of the onset and the tail.
        const float window = std::sin (pi * std::clamp ((x - 0.12f) / 0.72f, 0.0f, 1.0f));
        const float drift = (0.65f * std::sin (twoPi * 1.65f * x + phi1) + 0.35f * std::sin (twoPi * 3.1f * x + phi2)) * window * W;

        float tail = 0.0f;

        if (x > T)
        {
            const float u = std::clamp ((x - T) / (1.0f - T), 0.0f, 1.0f);
            // Squaring u lets the tail set in without a step at T and reach E in full at the last
            // point.
            tail = E * u * u;
        }

        out[i] = std::clamp (onset + overshoot + declination + drift + tail, -12.0f, 12.0f);
    }
}

void bakeNotePitchCurve (TrackNotes& track, int index, float autoPitchPercent) noexcept
{
    if (index < 0 || index >= validCount (track))
        return;

    auto& note = track.notes[index];

    // An existing curve is kept, so baking twice changes nothing.
    if (note.hasPitchCurve != 0)
        return;

    float curve[pitchCurvePoints];
    computeNotePitchCurve (track, index, autoPitchPercent, curve);

    // Stored as whole cents. A muted note or a strength of 0 bakes a flat curve, which then hides
    // automatic pitch until the flag is cleared.
    for (int i = 0; i < pitchCurvePoints; ++i)
        note.pc[i] = static_cast<std::int16_t> (std::clamp (std::lround (curve[i] * 100.0f), -1200L, 1200L));

    note.hasPitchCurve = 1;
}
