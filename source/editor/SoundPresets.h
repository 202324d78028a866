#pragma once

// The nine built-in track sounds: a base sound that every preset starts from
// and the values each preset writes over it, as constant tables of per-track
// parameter indices and plain values.

#include <juce_audio_processors/juce_audio_processors.h>

/** One plain value for the per-track parameter of that index (TrackParam). */
struct SoundValue
{
    int parameter;
    float value;
};

struct SoundPreset
{
    const char* name;
    const SoundValue* values;
    int count;
};

constexpr int numSoundPresets = 9;
constexpr int numBaseSoundValues = 64;

/** Everything of a track's sound but machine, voice, gain, pan and the limiter, in writing order. */
extern const SoundValue baseSoundValues[numBaseSoundValues];

/** Preset 0..8; any other number gives the last one. */
const SoundPreset& soundPreset (int preset) noexcept;

/** Writes the values to a track (0..2) as plain values; an ID the tree does not hold is skipped. */
void writeSoundValues (juce::AudioProcessorValueTreeState& state, int track, const SoundValue* values, int count);

/** Writes the base sound and then the preset's values to a track (clamped 0..2)
    as plain values; an ID the tree does not hold is skipped. Open the undo
    transaction around it. */
void writeSoundPreset (juce::AudioProcessorValueTreeState& state, int track, int preset);
