#include "model/SongModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
    constexpr int scaleMasks[numScaleTypes] = { 0x0FFF, 0x0AB5, 0x05AD, 0x06AD, 0x04A9, 0x09AD };

    constexpr const char* scaleNames[numScaleTypes] = { "Off", "Major", "Minor", "Dorian", "Pent Min", "Harm Min" };

    constexpr const char* noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    int clampScaleType (int scaleType) noexcept
    {
        return std::clamp (scaleType, 0, numScaleTypes - 1);
    }

    int clampToNoteRange (std::int64_t note) noexcept
    {
        return static_cast<int> (std::clamp<std::int64_t> (note, minNoteMidi, maxNoteMidi));
    }

    /** Fixed intervals for the chromatic "scale": thirds, fourths/fifths and octaves. */
    int chromaticInterval (int steps) noexcept
    {
        switch (steps)
        {
            case 2:  return 4;
            case -2: return -3;
            case 4:  return 7;
            case -4: return -5;
            case 7:  return 12;
            case -7: return -12;
            default: return steps;
        }
    }
}

int scaleMask (int scaleType) noexcept
{
    return scaleMasks[clampScaleType (scaleType)];
}

bool isInScale (int midiNote, int root, int scaleType) noexcept
{
    const int type = clampScaleType (scaleType);

    if (type == 0)
        return true;

    // 64-bit so that no pair of ints can overflow the difference.
    const auto degree = static_cast<int> (((static_cast<std::int64_t> (midiNote) - root) % 12 + 12) % 12);
    return ((scaleMasks[type] >> degree) & 1) != 0;
}

int transposeInScale (int midiNote, int steps, int root, int scaleType) noexcept
{
    const int type = clampScaleType (scaleType);

    // Notes arrive as MIDI values; limiting them to 0..127 keeps the walk short
    // whatever the caller passes.
    const int start = std::clamp (midiNote, 0, 127);

    if (type == 0)
        return clampToNoteRange (static_cast<std::int64_t> (start) + chromaticInterval (steps));

    if (steps == 0)
        return clampToNoteRange (start);

    if (steps == 7 || steps == -7)
        return clampToNoteRange (start + (steps > 0 ? 12 : -12));

    const int direction = steps > 0 ? 1 : -1;
    const auto wanted = std::llabs (static_cast<long long> (steps));
    long long counted = 0;
    int note = start;

    // Only the notes reached count; the start note need not be in the scale.
    while (counted < wanted)
    {
        if (direction > 0 ? note >= maxNoteMidi : note <= minNoteMidi)
            break;

        note += direction;

        if (isInScale (note, root, type))
            ++counted;
    }

    return clampToNoteRange (note);
}

const char* noteNameForPitchClass (int n) noexcept
{
    return noteNames[((n % 12) + 12) % 12];
}

const char* scaleTypeName (int t) noexcept
{
    return scaleNames[clampScaleType (t)];
}
