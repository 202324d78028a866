/*
 * Writes the patterns as a standard MIDI file: a tempo track first, then one track of notes and
 * lyrics per exported voice. exportMidiFile takes the tempo and the pattern order from its two
 * helpers, lays the patterns end to end on a running beat offset, and touches the disk once the
 * whole file is built in memory.
 */
#include "model/TarvikAudioProcessor.h"

#include <cmath>

namespace
{
    constexpr double ticksPerBeat = 960.0;
}

double TarvikAudioProcessor::exportTempo() const noexcept
{
    // A published tempo of 20 or less, or one that is not finite, gives way to the parameter. A
    // published 30 is accepted here but leaves as 40 through the clamp below.
    const auto published = displayBpm.load();
    const auto tempo = (std::isfinite (published) && published > 20.0)
                           ? published
                           : (double) getGlobalParameterValue (GlobalParam::bpm);
    return juce::jlimit (40.0, 240.0, std::isfinite (tempo) ? tempo : 120.0);
}

std::vector<int> TarvikAudioProcessor::exportPatternSequence() const
{
    std::vector<int> sequence;

    if (isPatternChainEnabled())
        for (int p = 0; p < numPatterns; ++p)
            if (bank[(size_t) p].song.chainAct != 0)
                sequence.push_back (p);

    // Keeps the result from ever being empty, even when the chain is on with no pattern in it.
    if (sequence.empty())
        sequence.push_back (getCurrentPatternIndex());

    return sequence;
}

bool TarvikAudioProcessor::exportMidiFile (const juce::File& file, int track)
{
    const auto tempo = exportTempo();
    const auto sequence = exportPatternSequence();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote ((int) ticksPerBeat);

    juce::MidiMessageSequence tempoTrack;
    // The tempo event holds microseconds per quarter note: 120 BPM gives 500000.
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::llround (60000000.0 / tempo)), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::endOfTrack(), 0.0);
    midi.addTrack (tempoTrack);

    const auto n = getEnabledTrackCount();
    int vocalTracksAdded = 0;

    for (int t = 0; t < n; ++t)
    {
        if (track >= 0 && track != t)
            continue;

        juce::MidiMessageSequence events;
        events.addEvent (juce::MidiMessage::textMetaEvent (3, "Lirrabel Track " + juce::String (t + 1)), 0.0);

        double offset = 0.0;
        int notesWritten = 0;

        for (const auto p : sequence)
        {
            const auto& slot = bank[(size_t) p];
            const auto& notes = slot.song.tracks[t];
            const auto& plan = slot.plans[t];
            const auto loop = slot.song.loopLengthBeats;
            const auto L = std::isfinite (loop) ? juce::jmax (loop, 1.0) : 1.0;

            for (int i = 0; i < juce::jlimit (0, maxNotesPerTrack, notes.count); ++i)
            {
                const auto& note = notes.notes[i];

                // The comparisons are negated so that a NaN start fails them and is skipped.
                if (note.mut != 0 || ! (note.start >= -0.000001) || ! (note.start < L - 0.000001))
                    continue;

                // Swing may push a note past the pattern, so the start stays at least 1/32 beat
                // before the loop end and the end never crosses it.
                const auto s = juce::jlimit (0.0, juce::jmax (L - 1.0 / 32.0, 0.0), swingOffset (note.start, notes.swing, notes.swingDiv));
                const auto e = juce::jlimit (juce::jmin (s + 0.001, L), L, swingOffset (note.start + note.len, notes.swing, notes.swingDiv));
                const int key = note.midi >= 128 ? 127 : note.midi;
                const int velocity = note.vel == 0 ? 1 : (note.vel >= 128 ? 127 : note.vel);

                events.addEvent (juce::MidiMessage::noteOn (t + 1, key, (juce::uint8) velocity), (offset + s) * ticksPerBeat);
                events.addEvent (juce::MidiMessage::noteOff (t + 1, key, (juce::uint8) 0), (offset + e) * ticksPerBeat);
                ++notesWritten;

                juce::String lyric;

                if (! isContinuationSyllable (note))
                {
                    if (hasSyllableText (note))
                        lyric = syllableTextToString (note.txt);
                    else if (plan.lyricCount >= 1)
                    {
                        const auto q = juce::jmin (plan.lyricCount, SyllablePlan::maxSyllables);
                        // Wraps any index into 0..q-1, negative ones too: with q = 4, -1 gives (4
                        // - 1) % 4 = 3.
                        const auto k = ((q + note.syllableIndex % q) % q + q) % q;
                        lyric = syllableTextToString (plan.lyric[k].text);
                    }
                }

                if (lyric.isNotEmpty())
                    events.addEvent (juce::MidiMessage::textMetaEvent (5, lyric), (offset + s) * ticksPerBeat);
            }

            // Advances for patterns without notes as well, which keeps the tracks aligned.
            offset += L;
        }

        // Silent tracks are left out, unless the track was asked for or none has been added yet.
        if (notesWritten > 0 || track == t || vocalTracksAdded == 0)
        {
            events.addEvent (juce::MidiMessage::endOfTrack(), offset * ticksPerBeat);
            midi.addTrack (events);
            ++vocalTracksAdded;
        }
    }

    // A JUCE file stream opens an existing file at its end, so the old content has to go first.
    if (file.existsAsFile() && ! file.deleteFile())
        return false;

    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    if (! midi.writeTo (stream, 1))
        return false;

    // Buffered bytes can still fail to write; flushing first lets the status show it.
    stream.flush();
    return stream.getStatus().wasOk();
}
