/*
 * Carries live input to the audio thread and recorded notes back from it through two lock-free
 * rings. The queue methods reduce their arguments to a LiveMidiEvent in liveRing, and
 * handleLiveMidiEvents drains that ring. Wheel moves and directed notes go straight to the
 * synthesiser, while plain keys are merged with the incoming MIDI in mergedMidi. In the other
 * direction flushHeldRecordedNotes closes notes still held and pushes them into recordRing, which
 * popRecordedNotes empties. A full ring drops new entries instead of blocking.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/BlockSupport.h"
#include "engine/TarvikSynthesiser.h"

#include <cmath>

namespace
{
    std::uint8_t velocityByte (float velocity) noexcept
    {
        // NaN and infinity are replaced before lround, whose result for them is unspecified.
        const auto v = std::isfinite (velocity) ? std::lround (velocity * 127.0f) : 1L;
        return (std::uint8_t) juce::jlimit (1L, 127L, v);
    }
}

void TarvikAudioProcessor::pushLiveEvent (const LiveMidiEvent& event) noexcept
{
    // One requested slot lands in either the first or the second block; if both are empty the ring
    // is full and the event is lost. The write is published when scope is destroyed, after the
    // copy.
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
    // Zero sends the key down the merge path of handleLiveMidiEvents, where the track and index
    // fields are not read.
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
    // Any one given target makes the note directed. With track -1 and syllable 3 it is directed,
    // and the handler falls back to the active track.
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
    // The scale of 8191 keeps both ends in 14 bits: 0.5 gives 12287.5, which rounds to 12288.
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
    // Holding the lock over both writes keeps the flag and the stored property in step for other
    // holders of projectLock.
    const juce::ScopedLock lock (projectLock);

    synthesiser.liveAhMode = on;
    // The null undo manager keeps this switch out of the undo history.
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

    const auto scope = recordFifo.read (juce::jmin (maxCount, recordFifo.getNumReady()));
    int n = 0;

    // Entries up to the end of the ring come first, then those that wrapped to its start, so the
    // oldest note stays first.
    for (int i = 0; i < scope.blockSize1; ++i)
        out[n++] = recordRing[(std::size_t) (scope.startIndex1 + i)];

    for (int i = 0; i < scope.blockSize2; ++i)
        out[n++] = recordRing[(std::size_t) (scope.startIndex2 + i)];

    return n;
}

// Audio thread ----------------------------------------------------------------

void TarvikAudioProcessor::flushHeldRecordedNotes (double beat) noexcept
{
    if (! recordHeldAny)
        return;

    // The flag spares later calls the scan over 128 notes when nothing is held.
    recordHeldAny = false;
    const auto track = juce::jlimit (0, 2, getActiveTrack());

    for (int note = 0; note < 128; ++note)
    {
        // A negative start means the note is not held, so beat 0 is a valid start.
        auto& start = recordHeldStart[(size_t) note];

        if (start >= 0.0)
        {
            // A note begun at beat 3.9 and flushed at 4.0 gets 0.125, not 0.1; a beat that jumped
            // back behind the start gives 0.125 too.
            pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (beat - start, 0.125));
            start = -1.0;
        }
    }
}

// Leaves source alone unless a plain key arrives. The incoming buffer must not be mergedMidi
// itself, which is cleared before incoming is copied.
void TarvikAudioProcessor::handleLiveMidiEvents (const juce::MidiBuffer& incoming, const juce::MidiBuffer*& source) noexcept
{
    // The count is taken once, so events queued during the drain wait for the next call.
    const auto ready = liveFifo.getNumReady();

    if (ready <= 0)
        return;

    const auto scope = liveFifo.read (ready);
    bool merged = false;

    auto handle = [&] (const LiveMidiEvent& e)
    {
        switch (e.kind)
        {
            case LiveMidiEvent::pitchWheel:
                synthesiser.sendPitchWheelToAllChannels (juce::jlimit (0, 16383, (int) e.value));
                return;

            case LiveMidiEvent::modWheel:
                synthesiser.setModWheel (juce::jlimit (0, 127, (int) e.value));
                return;

            default:
                break;
        }

        const bool on = e.kind == LiveMidiEvent::noteOn;

        if (e.directed != 0)
        {
            const auto t = e.track >= 0 ? juce::jlimit (0, 2, (int) e.track) : juce::jlimit (0, 2, getActiveTrack());

            if (! on)
            {
                synthesiser.stopTrackNote (t, e.note);
                return;
            }

            NoteExpression expression;
            const auto& song = publishBlock->audioSong (getCurrentPatternIndex());
            const auto& notes = song.tracks[t];

            // The index may be older than the pattern now playing, so it is checked against the
            // current count; a stale one plays with default expression.
            if (e.noteIndex >= 0 && e.noteIndex < juce::jlimit (0, maxNotesPerTrack, notes.count))
            {
                const auto& note = notes.notes[e.noteIndex];
                expression = blockSupport::expressionFromNote (note);
                const auto bpm = juce::jlimit (40.0, 240.0, std::isfinite (displayBpm.load()) ? displayBpm.load() : 120.0);
                // Beats become seconds at the limited tempo: a length of 0.5 at 120 bpm gives 0.25
                // s, and nothing goes below 0.05 s.
                expression.lengthSeconds = (float) juce::jmax (0.05, note.len * 60.0 / bpm);

                if (note.hasPitchCurve != 0 || notes.autoPitch > 0.1f)
                {
                    computeNotePitchCurve (notes, e.noteIndex, notes.autoPitch, expression.pitchCurve);
                    expression.hasPitchCurve = 1;
                }
            }

            // A missing syllable (-1) becomes 0, but the override is passed on with its -1 intact.
            synthesiser.startTrackNote (t, e.note, (float) e.velocity / 127.0f, juce::jmax ((int) e.syllable, 0),
                                        e.overrideSyllable, expression);
            return;
        }

        // The copy is made once, at the first plain key; repeating it would erase the keys merged
        // before.
        if (! merged)
        {
            // Long messages are left out here too: they could outgrow the
            // buffer's reserved space, and nothing downstream plays them.
            mergedMidi.clear();
            blockSupport::addShortMessages (mergedMidi, incoming);

            merged = true;
        }

        // The bytes form a channel 1 note message at sample 0, placed after incoming events at
        // that same position.
        const juce::uint8 bytes[3] = { (juce::uint8) (on ? 0x90 : 0x80), e.note, (juce::uint8) (on ? e.velocity : 0) };
        mergedMidi.addEvent (bytes, 3, 0);
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        handle (liveRing[(size_t) (scope.startIndex1 + i)]);

    for (int i = 0; i < scope.blockSize2; ++i)
        handle (liveRing[(size_t) (scope.startIndex2 + i)]);

    // The caller's source now points at a member buffer, so mergedMidi must stay unchanged until
    // the block has been rendered.
    if (merged)
        source = &mergedMidi;
}
