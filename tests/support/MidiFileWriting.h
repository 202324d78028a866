#pragma once

// Writes a format-1 MIDI file of one track from (start beat, length, note)
// entries, replacing any file of that name: what a user's sequencer would
// hand the roll's import.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

struct MidiNoteEntry
{
    double start;
    double length;
    int note;
    int channel = 1;
};

inline juce::File writeMidiFile (const juce::File& file, const std::vector<MidiNoteEntry>& notes,
                                 int ticksPerQuarter = 960)
{
    juce::MidiMessageSequence sequence;

    for (const auto& n : notes)
    {
        const double on = n.start * ticksPerQuarter;
        const double off = (n.start + n.length) * ticksPerQuarter;
        sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 100), on);
        sequence.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), off);
    }

    sequence.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (sequence);

    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        midi.writeTo (out, 1);

    return file;
}
