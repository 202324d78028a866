/*
 * Decides which voice sings which syllable on up to three tracks and mixes the sounding voices
 * into per-track buffers. Live notes enter through noteOn, which picks tracks by MIDI channel and
 * steps through each track's plan; scheduled notes enter through startTrackNote, which is told the
 * syllable. Both must fill the voice's track and pendingSyllable before startVoice, because the
 * voice's startNote reads them. renderVoices advances sampleClock, against which noteOn measures
 * whether notes belong to one chord. The start and stop calls for tracks take no lock of their
 * own, so the caller must keep them from overlapping a render.
 */
#include "engine/TarvikSynthesiser.h"

#include "engine/TarvikVoice.h"
#include "lyrics/SyllablePlanBuilder.h"

#include <algorithm>

namespace
{
    // Both values lie outside 1 to 16, so neither can equal a real channel when noteOn compares
    // them.
    constexpr int autoChannel = 0;
    constexpr int allChannels = 17;

    int clampTrack (int track) noexcept
    {
        return track < 0 ? 0 : (track > 2 ? 2 : track);
    }

    /** A plan's syllable counts as the audio thread may index them. */
    int usableCount (std::int32_t count) noexcept
    {
        return count < 0 ? 0 : (count > SyllablePlan::maxSyllables ? SyllablePlan::maxSyllables : count);
    }

    // Centre 8192 gives 0 and value 0 gives -1, while the top value 16383 gives 8191 / 8192, just
    // short of 1.
    float wheelPosition (int value) noexcept
    {
        const int v = juce::jlimit (0, 16383, value);
        return juce::jlimit (-1.0f, 1.0f, static_cast<float> (v - 8192) / 8192.0f);
    }

    std::uint64_t chordWindowFor (double sampleRate) noexcept
    {
        // 18 ms; scaled as r x 18 / 1000 so that whole rates give whole windows
        // (48000 x 0.018 is 863.999... in binary floating point).
        const double r = sampleRate > 1000.0 ? sampleRate : 44100.0;
        // The cast drops the fraction: 44100 Hz gives 793.8 and so 793 samples, 48000 Hz gives
        // 864.
        return static_cast<std::uint64_t> (std::max (1.0, r * 18.0 / 1000.0));
    }
}

TarvikSynthesiser::TarvikSynthesiser()
    : fallbackPlans (std::make_unique<SyllablePlan[]> (3))
{
    // Filled before any note can arrive, so that getTrackPlan has something to refer to while a
    // track has no plan.
    for (int t = 0; t < 3; ++t)
        sustainedVowelPlan (fallbackPlans[static_cast<std::size_t> (t)]);

    liveAhSyllable = fallbackPlans[0].lyric[0];
}

TarvikSynthesiser::~TarvikSynthesiser() = default;

//==============================================================================
void TarvikSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    // JUCE's lock is re-entrant, so this also works when the base already holds it while handling
    // a block's MIDI.
    const juce::ScopedLock sl (lock);

    if (sounds.isEmpty())
        return;

    auto* sound = sounds.getUnchecked (0).get();
    const int tracks = juce::jlimit (1, 3, trackCount);

    bool selected[3] = {};
    bool any = false;

    // Every matching track sings the note. With channels 3, 17 and 0 on three tracks, a note on
    // channel 3 selects tracks 0 and 1; track 2 stays out because the note has been claimed.
    for (int t = 0; t < tracks; ++t)
    {
        const int channel = trackMidiChannel[static_cast<std::size_t> (t)];

        if (channel == midiChannel || channel == allChannels)
            selected[t] = any = true;
    }

    // Notes nobody claims go to an Auto track: the active one first, else the lowest.
    if (! any)
    {
        // activeTrack may point past the tracks in use, so it is limited before it serves as an
        // index.
        const int active = juce::jlimit (0, tracks - 1, activeTrack);

        if (trackMidiChannel[static_cast<std::size_t> (active)] == autoChannel)
        {
            selected[active] = true;
        }
        else
        {
            for (int t = 0; t < tracks; ++t)
            {
                if (trackMidiChannel[static_cast<std::size_t> (t)] == autoChannel)
                {
                    selected[t] = true;
                    // One Auto track takes the note, not all of them; if there is none, nothing is
                    // selected and the note is dropped.
                    break;
                }
            }
        }
    }

    for (int t = 0; t < tracks; ++t)
    {
        if (! selected[t])
            continue;

        const auto ti = static_cast<std::size_t> (t);
        const Syllable* syllable = &liveAhSyllable;

        if (! liveAhMode.load (std::memory_order_relaxed))
        {
            const auto& plan = getTrackPlan (t);
            const int count = usableCount (plan.lyricCount);

            if (count <= 0)
                continue;

            // Notes inside the chord window share the syllable the first one took.
            const bool reuse = hasCurrentLiveSyllable[ti] && sampleClock >= lastAdvanceClock[ti]
                               && sampleClock - lastAdvanceClock[ti] <= chordWindowSamples
                               && currentLiveSyllable[ti] >= 0 && currentLiveSyllable[ti] < count;

            // The window runs from the note that advanced, as reuse does not renew
            // lastAdvanceClock. With 864 samples and an advance at 1000, a note at 1800 shares the
            // syllable and one at 1900 takes the next. Testing that the clock is not behind comes
            // first because the unsigned difference would otherwise wrap.
            if (! reuse)
            {
                // The double remainder keeps the index in 0 to count - 1 for any stored value.
                // With three syllables and 2 stored, this note takes 2 and the next wraps to 0.
                const int f = ((nextLiveSyllable[ti] % count) + count) % count;
                nextLiveSyllable[ti] = (f + 1) % count;
                lastAdvanceClock[ti] = sampleClock;
                currentLiveSyllable[ti] = f;
                hasCurrentLiveSyllable[ti] = true;
            }

            syllable = &plan.lyric[currentLiveSyllable[ti]];
        }

        // The last argument permits stealing, which leads to findVoiceToSteal when all voices are
        // busy.
        auto* voice = dynamic_cast<TarvikVoice*> (findFreeVoice (sound, midiChannel, midiNoteNumber, true));

        if (voice == nullptr)
            continue;

        // The track comes first because startNote uses it to find the glide's starting pitch. On a
        // stolen voice a change of track also zeroes the last output, so the cut note's remainder
        // is not carried into the new track. The expression needs no setting: startNote resets the
        // pending one after each use.
        voice->setTrackIndex (t);
        voice->pendingSyllable = *syllable;
        startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
    }
}

void TarvikSynthesiser::handlePitchWheel (int midiChannel, int wheelValue)
{
    const int value = juce::jlimit (0, 16383, wheelValue);
    pitchBend.store (wheelPosition (value), std::memory_order_relaxed);

    const juce::ScopedLock sl (lock);

    // The qualified name reaches the base's list, which this class's own voices array hides. A
    // channel of 0 or less addresses all voices.
    for (auto* voice : juce::Synthesiser::voices)
        if (midiChannel <= 0 || voice->isPlayingChannel (midiChannel))
            voice->pitchWheelMoved (value);
}

void TarvikSynthesiser::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    if (controllerNumber == 1)
    {
        modWheel = juce::jlimit (0.0f, 1.0f, static_cast<float> (controllerValue) / 127.0f);
        modWheelDisplay.store (modWheel, std::memory_order_relaxed);
    }

    switch (controllerNumber)
    {
        case 64: handleSustainPedal (midiChannel, controllerValue >= 64); break;
        case 66: handleSostenutoPedal (midiChannel, controllerValue >= 64); break;
        case 67: handleSoftPedal (midiChannel, controllerValue >= 64); break;
        default: break;
    }

    const juce::ScopedLock sl (lock);

    // Each voice keeps its own copy of the sound, so controller 1 must reach it here too; voices
    // on other channels keep their value.
    for (auto* voice : juce::Synthesiser::voices)
        if (midiChannel <= 0 || voice->isPlayingChannel (midiChannel))
            voice->controllerMoved (controllerNumber, controllerValue);
}

void TarvikSynthesiser::setCurrentPlaybackSampleRate (double sampleRate)
{
    // The base stops every note without tail, stores the rate and passes it on, under the lock.
    if (! juce::approximatelyEqual (getSampleRate(), sampleRate))
        juce::Synthesiser::setCurrentPlaybackSampleRate (sampleRate);

    // Done even when the rate is unchanged, since the window starts from its own default and not
    // from the base's rate.
    chordWindowSamples = chordWindowFor (sampleRate);
}

juce::SynthesiserVoice* TarvikSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                             int midiNoteNumber) const
{
    // JUCE's choice, made in a fixed array: its own version empties and refills
    // a juce::Array, which frees and reallocates the storage on every steal.
    constexpr int capacity = 32;
    juce::SynthesiserVoice* usable[capacity] {};
    int count = 0;
    juce::SynthesiserVoice* low = nullptr; // lowest sounding note not in release
    juce::SynthesiserVoice* top = nullptr; // highest sounding note not in release

    for (auto* voice : juce::Synthesiser::voices)
    {
        if (count == capacity || ! voice->canPlaySound (soundToPlay))
            continue;

        // Oldest first.
        int at = count++;
        // Insertion sort: later starters move up one place until the voice meets one that began
        // before it. The searches below therefore return the oldest match.
        while (at > 0 && voice->wasStartedBefore (*usable[at - 1]))
        {
            usable[at] = usable[at - 1];
            --at;
        }
        usable[at] = voice;

        // The outer notes of what is held are protected, as their loss is heard most. With 48, 60
        // and 72 held and 65 arriving, the last search gives up 60.
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // A single held note is both lowest and highest; it then counts as the lowest alone.
    if (top == low)
        top = nullptr;

    // A voice already on this pitch goes first, even if it is the lowest or highest.
    for (int i = 0; i < count; ++i)
        if (usable[i]->getCurrentlyPlayingNote() == midiNoteNumber)
            return usable[i];

    for (int i = 0; i < count; ++i)
        if (usable[i] != low && usable[i] != top && usable[i]->isPlayingButReleased())
            return usable[i];

    // These keys are up but a pedal still holds the note, so they go before keys that are down.
    for (int i = 0; i < count; ++i)
        if (usable[i] != low && usable[i] != top && ! usable[i]->isKeyDown())
            return usable[i];

    for (int i = 0; i < count; ++i)
        if (usable[i] != low && usable[i] != top)
            return usable[i];

    // Only the protected notes are left: the highest goes before the bass. The result is null when
    // no voice can play the sound.
    return top != nullptr ? top : low;
}

//==============================================================================
void TarvikSynthesiser::startTrackNote (int track, int pitch, float velocity, int syllable, int overrideSyllable,
                                        const NoteExpression& expression)
{
    const int t = clampTrack (track);

    if (sounds.isEmpty())
        return;

    const auto& plan = getTrackPlan (t);
    const int count = usableCount (plan.lyricCount);

    if (count < 1)
        return;

    // A continuation glides the voice already singing on the track.
    if (expression.continuation != 0)
    {
        // If no voice is active on the track, the note falls through to a normal start, where the
        // continuation flag makes startNote drop the onset consonants.
        for (auto* voice : voices)
        {
            if (voice != nullptr && voice->isVoiceActive() && voice->trackIndex == t)
            {
                voice->retriggerLegato (pitch, velocity, expression);
                return;
            }
        }
    }

    auto* sound = sounds.getUnchecked (0).get();
    // The track poses as MIDI channel t + 1, so JUCE hands startNote the wheel position last
    // recorded for that channel.
    auto* voice = dynamic_cast<TarvikVoice*> (findFreeVoice (sound, t + 1, pitch, true));

    if (voice == nullptr)
        return;

    // Wraps in both directions: with four syllables, 9 becomes 1 and -1 becomes 3.
    const int s = ((syllable % count) + count) % count;
    currentLiveSyllable[static_cast<std::size_t> (t)] = s;

    voice->setTrackIndex (t);
    voice->pendingExpression = expression;

    const int noteTexts = usableCount (plan.noteTextCount);
    // An override outside the note texts, such as -1, falls back to the lyric syllable.
    voice->pendingSyllable = (overrideSyllable >= 0 && overrideSyllable < noteTexts) ? plan.noteText[overrideSyllable]
                                                                                     : plan.lyric[s];

    startVoice (voice, sound, t + 1, pitch, velocity);
}

void TarvikSynthesiser::stopTrackNote (int track, int pitch)
{
    const int t = clampTrack (track);

    for (auto* voice : voices)
    {
        if (voice == nullptr || ! voice->isVoiceActive() || voice->trackIndex != t)
            continue;

        // A legato glide changes sungPitch but not the base's note number. A voice started at 60
        // and glided to 64 must stop for 64, not for 60.
        const int sung = voice->sungPitch >= 0 ? voice->sungPitch : voice->getCurrentlyPlayingNote();

        // Calling the voice directly bypasses the base's noteOff, so a held pedal does not keep
        // the note sounding.
        if (sung == pitch)
            voice->stopNote (0.0f, true);
    }
}

void TarvikSynthesiser::stopTrackNotes (int track)
{
    const int t = clampTrack (track);

    for (auto* voice : voices)
        if (voice != nullptr && voice->isVoiceActive() && voice->trackIndex == t)
            voice->stopNote (0.0f, true);
}

void TarvikSynthesiser::setTrackPlan (int track, const SyllablePlan* plan) noexcept
{
    const auto t = static_cast<std::size_t> (clampTrack (track));
    // Only the pointer is kept: the plan must outlive its use here, and null selects the fallback.
    trackPlans[t] = plan;

    const int lyrics = plan != nullptr ? usableCount (plan->lyricCount) : 0;
    // At least 1, so that index 0 stays acceptable with an empty or null plan.
    const int c = lyrics > 0 ? lyrics : 1;

    // The lyric position survives a change of plan where it still fits: 5 stays 5 with eight
    // syllables and becomes 0 with four.
    if (nextLiveSyllable[t] >= c)
        nextLiveSyllable[t] = 0;

    // -1 fails noteOn's reuse test, so the next live note takes a fresh syllable.
    if (currentLiveSyllable[t] >= c)
        currentLiveSyllable[t] = -1;
}

const SyllablePlan& TarvikSynthesiser::getTrackPlan (int track) const noexcept
{
    const auto t = static_cast<std::size_t> (clampTrack (track));
    return trackPlans[t] != nullptr ? *trackPlans[t] : fallbackPlans[t];
}

int TarvikSynthesiser::getTrackSyllableCount (int track) const noexcept
{
    return usableCount (getTrackPlan (track).lyricCount);
}

void TarvikSynthesiser::resetLiveSyllables() noexcept
{
    nextLiveSyllable.fill (0);
    currentLiveSyllable.fill (-1);
    // Without this a note soon after the reset could still count as part of the previous chord; it
    // also makes the old lastAdvanceClock harmless.
    hasCurrentLiveSyllable.fill (false);
}

void TarvikSynthesiser::setModWheel (int value)
{
    modWheel = static_cast<float> (juce::jlimit (0, 127, value)) / 127.0f;
    modWheelDisplay.store (modWheel, std::memory_order_relaxed);

    // Unlike handleController, this reaches voices on every channel.
    for (auto* voice : voices)
    {
        if (voice == nullptr)
            continue;

        TrackSound sound = voice->getTrackSound();
        sound.modWheel = juce::jlimit (0.0f, 1.0f, modWheel);
        voice->applyTrackSound (sound);
    }
}

void TarvikSynthesiser::sendPitchWheelToAllChannels (int value)
{
    const int v = juce::jlimit (0, 16383, value);
    pitchBend.store (wheelPosition (v), std::memory_order_relaxed);

    // Going through handleMidiEvent makes JUCE record the wheel position per channel, so notes
    // started later begin with the same bend.
    for (int channel = 1; channel <= 16; ++channel)
        handleMidiEvent (juce::MidiMessage::pitchWheel (channel, v));
}

//==============================================================================
void TarvikSynthesiser::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (numSamples < 1)
        return;

    for (auto* voice : voices)
    {
        // A voice without a note renders nothing.
        if (voice == nullptr || voice->getCurrentlyPlayingNote() < 0)
            continue;

        // The index is limited because it selects both the buffer and its rendered flag.
        const auto t = static_cast<std::size_t> (clampTrack (voice->trackIndex));
        auto* target = trackBuffers[t];

        // A track buffer too short for this segment would be written past its end.
        if (target == nullptr || target->getNumSamples() < startSample + numSamples || target->getNumChannels() < 1)
            target = &output;

        (target == &output ? outputRendered : trackRendered[t]) = true;
        voice->renderNextBlock (*target, startSample, numSamples);
    }

    // Advances once per segment, after the voices and even in silence, so the chord window
    // measures elapsed time.
    sampleClock += static_cast<std::uint64_t> (numSamples);
}

void TarvikSynthesiser::renderVoices (juce::AudioBuffer<double>& output, int startSample, int numSamples)
{
    // The track buffers hold floats, so here all voices go into the buffer passed in and no
    // rendered flag is set.
    for (auto* voice : voices)
        if (voice != nullptr)
            voice->renderNextBlock (output, startSample, numSamples);

    // A negative length cast to unsigned would throw the clock far ahead.
    if (numSamples > 0)
        sampleClock += static_cast<std::uint64_t> (numSamples);
}
