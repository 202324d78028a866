#pragma once

// Small helpers the block renderer, the scheduler and the live input share.

#include "model/SongModel.h"
#include "engine/EngineRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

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
