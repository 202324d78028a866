#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Writes a value in the parameter's own units: clamped to its range, snapped to
    its legal values and set with host notification. A non-finite value is
    refused and changes nothing. */
bool setPlainParameterValue (juce::RangedAudioParameter& parameter, float value);

/** The same by parameter ID; an ID the tree does not hold changes nothing. */
bool setPlainParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value);
