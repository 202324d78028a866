/*
 * Packs live keys, preview notes and wheel moves into small range-limited events, and passes
 * recorded notes on through a second ring. Each queue method fills one LiveMidiEvent and hands it
 * to pushLiveEvent, which stores it in liveRing at the slot liveFifo grants. Recorded notes take
 * the same kind of path through recordFifo and recordRing until popRecordedNotes copies them out
 * in order. Neither ring waits for space: when one is full, the new entry is dropped.
 */
#include "model/TarvikAudioProcessor.h"

#include <cmath>

namespace
{
    // Rounds to the nearest MIDI step with 1 as the floor, because MIDI reads a note-on of
    // velocity 0 as a note-off. For example 0.5 gives 63.5 and so 64, while 0 and NaN both give 1.
    std::uint8_t velocityByte (float velocity) noexcept
    {
        const auto v = std::isfinite (velocity) ? std::lround (velocity * 127.0f) : 1L;
        return (std::uint8_t) juce::jlimit (1L, 127L, v);
    }
}

void TarvikAudioProcessor::pushLiveEvent (const LiveMidiEvent& event) noexcept
{
    const auto scope = liveFifo.write (1);

    if (scope.blockSize1 > 0)
        liveRing[(std::size_t) scope.startIndex1] = event;
    else if (scope.blockSize2 > 0)
        liveRing[(std::size_t) scope.startIndex2] = event;
}

void TarvikAudioProcessor::queueLiveKey (bool isNoteOn, int note, float velocity)
{
    LiveMidiEvent event;
    event.kind = isNoteOn ? LiveMidiEvent::noteOn : LiveMidiEvent::noteOff;
    event.directed = 0;
    event.note = (std::uint8_t) juce::jlimit (0, 127, note);
    event.velocity = velocityByte (velocity);
    event.track = -1;
    event.syllable = -1;
    event.overrideSyllable = -1;
    event.noteIndex = -1;
    event.value = 8192;
    pushLiveEvent (event);
}

void TarvikAudioProcessor::queuePreviewNote (bool isNoteOn, int track, int note, float velocity,
                                             int syllable, int overrideSyllable, int noteIndex)
{
    LiveMidiEvent event;
    event.kind = isNoteOn ? LiveMidiEvent::noteOn : LiveMidiEvent::noteOff;
    // The test reads the raw arguments, before the limits below, so track 5 counts as directed and
    // is then stored as 2.
    event.directed = (track >= 0 || syllable >= 0 || overrideSyllable >= 0 || noteIndex >= 0) ? 1 : 0;
    event.note = (std::uint8_t) juce::jlimit (0, 127, note);
    event.velocity = velocityByte (velocity);
    event.track = (std::int8_t) juce::jlimit (-1, 2, track);
    event.syllable = (std::int16_t) juce::jlimit (-1, 32767, syllable);
    event.overrideSyllable = (std::int16_t) juce::jlimit (-1, 32767, overrideSyllable);
    event.noteIndex = (std::int16_t) juce::jlimit (-1, 32767, noteIndex);
    event.value = 8192;
    pushLiveEvent (event);
}

void TarvikAudioProcessor::queueLivePitchWheel (float position)
{
    const auto p = std::isfinite (position) ? juce::jlimit (-1.0f, 1.0f, position) : 0.0f;
    LiveMidiEvent event;
    event.kind = LiveMidiEvent::pitchWheel;
    // Position -1 maps to 1, 0 to exactly 8192 and 1 to 16383, the top of the 14-bit range.
    event.value = (std::int16_t) juce::jlimit (0L, 16383L, std::lround (p * 8191.0f + 8192.0f));
    pushLiveEvent (event);
}

void TarvikAudioProcessor::queueLiveModWheel (float amount)
{
    const auto a = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;
    LiveMidiEvent event;
    event.kind = LiveMidiEvent::modWheel;
    event.value = (std::int16_t) juce::jlimit (0L, 127L, std::lround (a * 127.0f));
    pushLiveEvent (event);
}

void TarvikAudioProcessor::setLiveKeysAhMode (bool on)
{
    synthesiser.liveAhMode = on;
    parameters.state.setProperty (StateIds::liveKeysAhMode, on, nullptr);
}

void TarvikAudioProcessor::pushRecordedNote (int track, int pitch, float velocity,
                                             double startBeat, double lengthBeats) noexcept
{
    RecordedNoteEvent event;
    event.track = juce::jlimit (0, 2, track);
    event.pitch = juce::jlimit (24, 108, pitch);
    event.velocity = std::isfinite (velocity) ? juce::jlimit (0.05f, 1.0f, velocity) : 1.0f;
    event.startBeat = std::isfinite (startBeat) ? juce::jmax (0.0, startBeat) : 0.0;
    // NaN, negative and very short lengths all become an eighth of a beat, so 0.05 is stored as
    // 0.125.
    event.lengthBeats = (std::isfinite (lengthBeats) && lengthBeats > 0.125) ? lengthBeats : 0.125;

    const auto scope = recordFifo.write (1);

    if (scope.blockSize1 > 0)
        recordRing[(std::size_t) scope.startIndex1] = event;
    else if (scope.blockSize2 > 0)
        recordRing[(std::size_t) scope.startIndex2] = event;
}

int TarvikAudioProcessor::popRecordedNotes (RecordedNoteEvent* out, int maxCount) noexcept
{
    if (out == nullptr || maxCount <= 0)
        return 0;

    // The slots are released when scope is destroyed, after both loops, so a writer cannot reuse
    // them during the copy.
    const auto scope = recordFifo.read (juce::jmin (maxCount, recordFifo.getNumReady()));
    int n = 0;

    for (int i = 0; i < scope.blockSize1; ++i)
        out[n++] = recordRing[(std::size_t) (scope.startIndex1 + i)];

    for (int i = 0; i < scope.blockSize2; ++i)
        out[n++] = recordRing[(std::size_t) (scope.startIndex2 + i)];

    return n;
}
