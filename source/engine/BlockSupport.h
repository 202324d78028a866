#pragma once

// Small helpers the block renderer, the scheduler and the live input share.

#include "model/SongModel.h"
#include "engine/EngineRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace blockSupport
{
    constexpr double tiny = 0.000001;

    // Nearest integer, halves away from zero, as every rounding of the block uses.
    inline long nearest (double v) noexcept { return std::lround (v); }

    inline double positiveModulo (double a, double m) noexcept
    {
        const auto r = std::fmod (a, m);
        return r < 0.0 ? r + m : r;
    }

    /**
        Start beats [first, second) outside which no note of the segment
        [segStart, segEnd) can start in the window [windowFrom, windowEnd) or,
        when the block wraps, in the first overflow beats of the segment. A
        note sounds at its swung start, which swing delays by at most 3/16 of
        a beat and which is clamped to segStart .. segEnd - 0.00001.
    */
    inline std::pair<double, double> noteStartRange (double windowFrom, double windowEnd, bool wraps, double overflow,
                                                     double segStart, double segEnd) noexcept
    {
        constexpr double margin = 0.001; // far beyond any rounding of the swing
        constexpr double swingReach = 0.1875 + margin;
        constexpr double none = std::numeric_limits<double>::infinity();
        const double lastStart = segEnd - 0.00001;

        double first = segStart >= windowFrom ? -none : windowFrom - swingReach;
        double second = lastStart < windowEnd ? none : windowEnd + margin;

        if (wraps)
        {
            first = -none;
            second = std::max (second, lastStart < segStart + overflow ? none : segStart + overflow + margin);
        }

        return { first, second };
    }

    /** std::lower_bound by start over notes[from, count), which are in start
        order; tried first at the hint (the last search's result), which it
        then holds. */
    inline int firstStartAtOrAfter (const Note* notes, int from, int count, double beat, int& hint) noexcept
    {
        const auto h = juce::jlimit (from, count, hint);

        if ((h == from || notes[h - 1].start < beat) && (h == count || ! (notes[h].start < beat)))
            return hint = h;

        hint = (int) (std::lower_bound (notes + from, notes + count, beat,
                                        [] (const Note& n, double b) { return n.start < b; }) - notes);
        return hint;
    }

    inline double clampedLength (const SequencerSong& song) noexcept
    {
        const auto l = song.loopLengthBeats;
        return std::isfinite (l) ? juce::jlimit (1.0, 1024.0, l) : 1.0;
    }

    // Channel and real-time messages. JUCE allocates to hand anything longer
    // (SysEx) to the synthesiser, which has no use for it, so it is left out.
    inline bool isShortMessage (int numBytes) noexcept { return numBytes >= 1 && numBytes <= 3; }

    /** Appends from's channel and real-time messages to to, at their own positions. */
    inline void addShortMessages (juce::MidiBuffer& to, const juce::MidiBuffer& from) noexcept
    {
        for (const auto metadata : from)
            if (isShortMessage (metadata.numBytes))
                to.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }

    inline bool isStopMessage (const juce::uint8* data, int numBytes) noexcept
    {
        if (numBytes >= 1 && data[0] == 0xfc)
            return true;

        return numBytes >= 2 && (data[0] & 0xf0) == 0xb0 && (data[1] == 123 || data[1] == 120);
    }

    inline NoteExpression expressionFromNote (const Note& note) noexcept
    {
        NoteExpression e;
        e.formant = (float) note.frm;
        e.vibrato = (float) note.vib / 10.0f;
        e.whisper = (float) note.whs / 100.0f;
        e.slide = (float) note.psl;
        e.fromNote = 1;
        return e;
    }
}
