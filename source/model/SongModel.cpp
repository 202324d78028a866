/*
 * Puts song records into a known state, repairs them after editing or loading, and reads values
 * out of them at a given beat. Everything works in place on records the caller owns, and no state
 * is kept between calls. Note repair fixes the sort keys, sorts, then hands out syllable indices
 * in the sorted order, so those indices hold only until notes are moved or changed. It leaves
 * automation lanes alone; each lane has its own repair step, which must run before evaluation
 * because the lookup expects points in beat order. The lookup passes the stretch between two
 * points to the curve function.
 */
#include "model/SongModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr float velocityLaneNeutral = 0.85f;
    // Beats no further apart than this count as the same position when a lane is evaluated.
    constexpr double beatTolerance = 1.0e-6;

    // An index outside the table falls to the nearest lane, so -1 reads velocity and 9 reads pitch
    // instead of memory past the array.
    int clampLaneIndex (int lane) noexcept
    {
        return std::clamp (lane, 0, numAutomationLanes - 1);
    }

    /** Bytes a UTF-8 character takes, judged by its lead byte. */
    std::size_t utf8CharacterBytes (unsigned char lead) noexcept
    {
        // A byte that matches no multi-byte lead, such as a stray continuation byte, counts as
        // one, so the copy loop that steps by this size moves forward on malformed text too.
        if ((lead & 0xe0u) == 0xc0u) return 2;
        if ((lead & 0xf0u) == 0xe0u) return 3;
        if ((lead & 0xf8u) == 0xf0u) return 4;
        return 1;
    }

    /** NaN sorts before every number, so the ordering stays a strict weak one
        even on notes nobody has sanitised yet. */
    double sortableStart (double start) noexcept
    {
        return std::isnan (start) ? -std::numeric_limits<double>::infinity() : start;
    }

    template <typename Int>
    Int clampTo (Int value, int low, int high) noexcept
    {
        // The comparison runs in int, so both bounds must fit in Int for the cast back to keep the
        // value: a psl of 40 comes back as 12.
        return static_cast<Int> (std::clamp (static_cast<int> (value), low, high));
    }
}

// Lanes ----------------------------------------------------------------------

float automationLaneNeutralValue (int lane) noexcept
{
    return clampLaneIndex (lane) == LaneIndex::velocity ? velocityLaneNeutral : 0.0f;
}

bool isBipolarAutomationLane (int lane) noexcept
{
    return clampLaneIndex (lane) != LaneIndex::velocity;
}

const char* automationLaneLabel (int lane) noexcept
{
    // Entries follow the LaneIndex order. The literals are split after \xb1 because a hex escape
    // takes in every hex digit that follows, and the 5 or 1 of the text would become part of it.
    static constexpr const char* labels[numAutomationLanes] = {
        "Velocity / Expr (0..127)",
        "Formant Offset (\xc2\xb1" "50%)",
        "Vibrato Depth (\xc2\xb1" "5.0)",
        "Whisper Mix (\xc2\xb1" "50%)",
        "Pitch Bend / Slide (\xc2\xb1" "12 st)"
    };

    return labels[clampLaneIndex (lane)];
}

// Construction ---------------------------------------------------------------

void initNoteArray (Note notes[maxNotesPerTrack]) noexcept
{
    for (int i = 0; i < maxNotesPerTrack; ++i)
        notes[i] = Note {};
}

void clearAutomationLanes (AutomationLane lanes[numAutomationLanes]) noexcept
{
    for (int l = 0; l < numAutomationLanes; ++l)
    {
        // Clears all the slots, not just those below count, so no old point reappears if count
        // later grows.
        for (auto& point : lanes[l].points)
            point = AutomationPoint {};

        lanes[l].count = 0;
    }
}

void initTrackNotesArray (TrackNotes tracks[numTracks]) noexcept
{
    // Field by field: a whole TrackNotes temporary would be large on the stack.
    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = tracks[t];
        initNoteArray (track.notes);
        track.count = 0;
        clearAutomationLanes (track.lanes);
        track.swing = 0.0f;
        track.swingDiv = 1;
        track.autoPitch = 40.0f;
    }
}

void initSequencerSong (SequencerSong& song) noexcept
{
    // These values equal the member initialisers in SongModel.h, so a reset song matches a newly
    // constructed one; change both together.
    initTrackNotesArray (song.tracks);
    song.loopLengthBeats = 16.0;
    song.loopEnabled = 1;
    song.scRoot = 0;
    song.scType = 0;
    song.regEn = 0;
    song.regStart = 0.0;
    song.regEnd = 8.0;
    song.chainAct = 0;
    song.revision = 0;
}

void initSequencerSongArray (SequencerSong* songs, std::size_t n) noexcept
{
    if (songs == nullptr)
        return;

    for (std::size_t i = 0; i < n; ++i)
        initSequencerSong (songs[i]);
}

void initSyllablePlanCopies (SyllablePlan plans[numPatterns][numTracks]) noexcept
{
    for (int p = 0; p < numPatterns; ++p)
        initPatternPlans (plans[p]);
}

void initEmptyPatternSong (SequencerSong& song) noexcept
{
    // The full reset comes first, because it would overwrite the settings below. Those that end up
    // different from the defaults are the 8-beat loop and the enabled region.
    initSequencerSong (song);
    song.loopLengthBeats = 8.0;
    song.loopEnabled = 1;
    song.regEn = 1;
    song.regStart = 0.0;
    song.regEnd = 8.0;
}

Pattern::Pattern() = default;
Pattern::~Pattern() = default;

void initPatternArray (Pattern patterns[numPatterns])
{
    // Reset in place: a Pattern holds three plans and is far too big for a
    // temporary on the message thread's stack.
    for (int p = 0; p < numPatterns; ++p)
    {
        auto& pattern = patterns[p];
        pattern.name = juce::String();
        initSequencerSong (pattern.song);

        for (int t = 0; t < numTracks; ++t)
        {
            pattern.lyricTexts[t] = juce::String();
            pattern.languages[t] = Language::automatic;
            pattern.planRevisions[t] = 0;
        }

        initPatternPlans (pattern.plans);
    }
}

AutomationLane& getAutomationLane (TrackNotes& track, int i) noexcept
{
    return track.lanes[clampLaneIndex (i)];
}

const AutomationLane& getAutomationLane (const TrackNotes& track, int i) noexcept
{
    return track.lanes[clampLaneIndex (i)];
}

// Note text ------------------------------------------------------------------

std::size_t syllableTextLength (const char field[16]) noexcept
{
    // A field with no terminator gives 16, so callers must not use the result as an index into the
    // field without checking.
    std::size_t n = 0;

    while (n < 16 && field[n] != 0)
        ++n;

    return n;
}

bool hasSyllableText (const Note& note) noexcept
{
    return note.txt[0] != 0;
}

bool isContinuationSyllable (const Note& note) noexcept
{
    // Only a lone mark counts: "-" holds the previous syllable, while "--" or "-a" is ordinary
    // text.
    return syllableTextLength (note.txt) == 1 && (note.txt[0] == '-' || note.txt[0] == '_');
}

void copySyllableText (char field[16], const char* utf8, std::size_t numBytes) noexcept
{
    // Zeroing first supplies the terminator, since the loop writes at most 15 bytes. It also means
    // the source must not lie inside field, or it would be erased before being read.
    std::memset (field, 0, 16);

    if (utf8 == nullptr)
        return;

    std::size_t used = 0;

    while (used < numBytes && utf8[used] != 0)
    {
        const auto size = utf8CharacterBytes (static_cast<unsigned char> (utf8[used]));

        // The first character that would not fit ends the copy; a character cut
        // short by the end of the input is not copied either.
        if (used + size > 15 || used + size > numBytes)
            break;

        std::memcpy (field + used, utf8 + used, size);
        used += size;
    }
}

void copySyllableText (char field[16], const juce::String& text) noexcept
{
    copySyllableText (field, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String syllableTextToString (const char field[16])
{
    return juce::String::fromUTF8 (field, static_cast<int> (syllableTextLength (field)));
}

// Ordering and sanitising ----------------------------------------------------

void sortTrackNotes (Note* first, Note* last) noexcept
{
    if (first == nullptr || last == nullptr || last <= first)
        return;

    // std::sort is not stable, so notes equal in both start and MIDI number may end up in either
    // order.
    std::sort (first, last, [] (const Note& a, const Note& b)
    {
        const auto sa = sortableStart (a.start);
        const auto sb = sortableStart (b.start);
        return sa < sb || (sa == sb && a.midi < b.midi);
    });
}

void sanitiseTrackNotes (TrackNotes tracks[numTracks], const int lyricSyllableCounts[numTracks]) noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = tracks[t];
        // At least 1, so the modulo below never divides by zero. With no counts, or a count of 0,
        // every note gets index 0.
        const int n = std::max (1, lyricSyllableCounts != nullptr ? lyricSyllableCounts[t] : 0);

        track.count = std::clamp (track.count, 0, maxNotesPerTrack);
        const int count = track.count;

        // The sort keys are repaired before sorting: a NaN start would break the
        // ordering, and negative starts must land on 0 in MIDI order.
        for (int i = 0; i < count; ++i)
        {
            auto& note = track.notes[i];

            if (! std::isfinite (note.start))
                note.start = 0.0;

            if (! std::isfinite (note.len))
                note.len = 1.0;

            note.start = std::max (note.start, 0.0);
            note.len = std::max (note.len, minNoteLengthBeats);
        }

        sortTrackNotes (track.notes, track.notes + count);

        int j = 0;

        // With three syllables, the notes "la", "-", "ti", a muted one, "do", "re" get indices 0,
        // 0, 1, 1, 2, 0: held and muted notes reuse the last index, and the count wraps at the
        // end. A held or muted note at the very start gets 0.
        for (int i = 0; i < count; ++i)
        {
            auto& note = track.notes[i];
            // Clamping after the sort cannot break the order, because it never reverses two
            // pitches: 10 and 20 both become 24.
            note.midi = clampTo (note.midi, minNoteMidi, maxNoteMidi);
            note.frm = clampTo (note.frm, -50, 50);
            note.vib = clampTo (note.vib, -50, 50);
            note.whs = clampTo (note.whs, -50, 50);
            note.psl = clampTo (note.psl, -12, 12);
            // Must come before the continuation test, and leaves text that filled all 16 bytes
            // with a terminator.
            note.txt[15] = 0;

            if (note.mut != 0 || isContinuationSyllable (note))
            {
                // Held or silent: repeats the previous syllable without using one up.
                note.syllableIndex = static_cast<std::int16_t> (std::max (j - 1, 0) % n);
            }
            else
            {
                note.syllableIndex = static_cast<std::int16_t> (j % n);
                ++j;
            }
        }
    }
}

void sanitiseAutomationLane (AutomationLane& lane, bool bipolar, double maxBeat) noexcept
{
    lane.count = std::clamp (lane.count, 0, maxAutomationPoints);

    // An unusable or very short length still leaves a range of one beat, which keeps the clamp
    // below valid with its low bound of 0.
    if (! std::isfinite (maxBeat))
        maxBeat = 1.0;

    maxBeat = std::max (maxBeat, 1.0);

    const float neutral = bipolar ? 0.0f : velocityLaneNeutral;
    const float lowest = bipolar ? -1.0f : 0.0f;
    const int count = lane.count;

    // NaN passes std::clamp unchanged, so non-finite values are replaced first.
    for (int i = 0; i < count; ++i)
    {
        auto& point = lane.points[i];

        if (! std::isfinite (point.beat))
            point.beat = 0.0;

        if (! std::isfinite (point.value))
            point.value = neutral;

        if (! std::isfinite (point.curve))
            point.curve = 0.0f;

        point.beat = std::clamp (point.beat, 0.0, maxBeat);
        point.value = std::clamp (point.value, lowest, 1.0f);
        point.curve = std::clamp (point.curve, -1.0f, 1.0f);
    }

    // Insertion sort: stable, and at 64 points cheap and free of allocation.
    for (int i = 1; i < count; ++i)
    {
        const auto point = lane.points[i];
        int k = i;

        // The strict comparison leaves points on the same beat in their existing order.
        // automationValueAt depends on this, as it takes the last of them.
        while (k > 0 && lane.points[k - 1].beat > point.beat)
        {
            lane.points[k] = lane.points[k - 1];
            --k;
        }

        lane.points[k] = point;
    }
}

// Evaluation -----------------------------------------------------------------

float automationValueAt (const AutomationLane& lane, double beat, float defaultValue) noexcept
{
    // The count is clamped again here, so a lane that was never repaired cannot cause a read past
    // the array.
    const int n = std::clamp (lane.count, 0, maxAutomationPoints);

    if (n < 1)
        return defaultValue;

    const auto* p = lane.points;

    // Before the lane starts, the first point's value holds. With two points at beat 2 valued 0.2
    // and 0.8, beat 1 gives 0.2 and beat 2 gives 0.8.
    if (beat < p[0].beat - beatTolerance)
        return p[0].value;

    if (beat >= p[n - 1].beat - beatTolerance)
        return p[n - 1].value;

    // Of several points at one beat, the last one wins.
    for (int i = n - 1; i >= 0; --i)
        if (std::abs (p[i].beat - beat) <= beatTolerance)
            return p[i].value;

    for (int i = 0; i + 1 < n; ++i)
    {
        if (p[i].beat <= beat && beat <= p[i + 1].beat)
        {
            const double span = p[i + 1].beat - p[i].beat;

            if (span < beatTolerance)
                return p[i + 1].value;

            const auto t = static_cast<float> ((beat - p[i].beat) / span);
            // The tension comes from the point that opens the segment; the closing point's tension
            // shapes the next one.
            return curvedInterpolate (p[i].value, p[i + 1].value, p[i].curve, t);
        }
    }

    // With points in order, a finite beat has already returned above. A NaN beat fails every
    // comparison and ends here.
    return p[n - 1].value;
}

float curvedInterpolate (float startValue, float endValue, float curve, float t) noexcept
{
    // A NaN fraction or tension reads as the start of a straight segment.
    t = std::isnan (t) ? 0.0f : std::clamp (t, 0.0f, 1.0f);
    curve = std::isnan (curve) ? 0.0f : std::clamp (curve, -1.0f, 1.0f);

    const float a = startValue;
    const float b = endValue;

    if (std::abs (curve) < 1.0e-4f || std::abs (b - a) < 1.0e-5f)
        return a + (b - a) * t;

    // The direction sign keeps a positive curve bowing above the line both ways.
    const float s = b >= a ? 1.0f : -1.0f;
    // Since k is positive, the divisor below never reaches zero, and t of 0 and 1 still give
    // exactly the two end values. Rising from 0 to 1 with curve 1, k is about 0.071 and the
    // midpoint about 0.93; falling from 1 to 0, k is about 14.2 and the midpoint is again about
    // 0.93.
    const float k = std::exp (-2.65f * curve * s);
    return a + (b - a) * t / (k * (1.0f - t) + t);
}

double swingOffset (double beat, float swingPercent, int swingDiv) noexcept
{
    // Written as a negated comparison so that a NaN swing also returns the beat unchanged.
    if (! (swingPercent > 0.01f) || ! std::isfinite (beat))
        return beat;

    const double d = swingDiv == 1 ? 1.0 : 0.5;
    const double g = std::clamp (static_cast<double> (swingPercent), 0.0, 75.0);
    // Position inside the current cell of d beats; floor keeps it from going negative for beats
    // below zero.
    const double h = beat - std::floor (beat / d) * d;
    // Climbs from 0 at the cell's start to 1 at its middle and back to 0, so cell edges stay where
    // they are.
    const double rise = (h < d * 0.5 ? h : d - h) / (d * 0.5);
    // Returns the moved beat, not just the shift. At 50 percent with swingDiv 1, beat 2.5 sits
    // mid-cell and becomes 2.5 + 1 * 0.5 * 0.25 = 2.625. The 75 percent cap keeps the shift's
    // slope under 1, so later beats never overtake earlier ones.
    return beat + rise * (g / 100.0) * (d / 4.0);
}
