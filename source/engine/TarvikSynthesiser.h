#pragma once

// The processor's synthesiser: nine voices shared by three vocal tracks.
// Live notes reach it through JUCE's MIDI handling and sing each track's lyric
// syllables in turn; scheduled notes and previews are started and stopped by
// the block renderer with their own syllable and expression.

#include "engine/EngineRecords.h"
#include "lyrics/SyllableRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class TarvikVoice;

class TarvikSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 9;

    TarvikSynthesiser();
    ~TarvikSynthesiser() override;

    // juce::Synthesiser
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void setCurrentPlaybackSampleRate (double sampleRate) override;

    // Track operations (audio thread, between rendered segments)
    void startTrackNote (int track, int pitch, float velocity, int syllable, int overrideSyllable,
                         const NoteExpression& expression);
    void stopTrackNote (int track, int pitch);
    void stopTrackNotes (int track);
    void setTrackPlan (int track, const SyllablePlan* plan) noexcept;
    const SyllablePlan& getTrackPlan (int track) const noexcept;
    int getTrackSyllableCount (int track) const noexcept;
    void resetLiveSyllables() noexcept;
    void setModWheel (int value);
    void sendPitchWheelToAllChannels (int value);

    /** The voices in creation order (owned by the juce::Synthesiser base). */
    std::array<TarvikVoice*, numVoices> voices {};
    /** Render target of each track; null renders into the buffer passed in. */
    std::array<juce::AudioBuffer<float>*, 3> trackBuffers {};
    /** Set once a sounding voice renders into a track's buffer or into the
        buffer passed in; the block renderer clears them with the buffers. */
    std::array<bool, 3> trackRendered {};
    bool outputRendered = false;

    // Written by the block renderer at the start of every block
    int activeTrack = 0;
    int trackCount = 1;
    std::array<int, 3> trackMidiChannel {}; // 0 auto, 1..16, 17 all

    float modWheel = 0.0f;
    // Read by the editor's refresh on the message thread; relaxed, display only.
    std::atomic<float> pitchBend { 0.0f };
    std::atomic<float> modWheelDisplay { 0.0f };
    std::atomic<bool> liveAhMode { false };

    std::array<int, 3> currentLiveSyllable { { -1, -1, -1 } };

protected:
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    void renderVoices (juce::AudioBuffer<double>& output, int startSample, int numSamples) override;

private:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    std::unique_ptr<SyllablePlan[]> fallbackPlans; // the sustained "Ah", one per track
    std::array<const SyllablePlan*, 3> trackPlans {};
    Syllable liveAhSyllable;
    std::array<int, 3> nextLiveSyllable {};
    std::array<std::uint64_t, 3> lastAdvanceClock {};
    std::array<bool, 3> hasCurrentLiveSyllable {};
    std::uint64_t sampleClock = 0;
    std::uint64_t chordWindowSamples = 794;
};
