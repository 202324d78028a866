/*
 * Normalises a plain value for the host; the ID overload finds the parameter and defers to the
 * reference overload, so both share one set of checks.
 */
#include "model/ParameterWrite.h"

#include <cmath>

bool setPlainParameterValue (juce::RangedAudioParameter& parameter, float value)
{
    // Clamping cannot repair NaN, so it has to stop here.
    if (! std::isfinite (value))
        return false;

    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, value))));
    return true;
}

bool setPlainParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr && setPlainParameterValue (*parameter, value);
}
