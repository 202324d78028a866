#pragma once

// A count of parameter changes the audio thread compares with the one it last
// built its settings from, instead of reading every parameter every block.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

class ParameterChangeStamp : private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Counts every change of every parameter of the tree from now on. */
    void listenTo (juce::AudioProcessorValueTreeState& tree)
    {
        for (auto* parameter : tree.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                tree.addParameterListener (withId->paramID, this);
    }

    void stopListening (juce::AudioProcessorValueTreeState& tree)
    {
        for (auto* parameter : tree.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                tree.removeParameterListener (withId->paramID, this);
    }

    /** Read before the values: a count seen means every value stored before it is seen too. */
    std::uint32_t current() const noexcept { return count.load (std::memory_order_acquire); }

private:
    // The tree calls its own listeners only after it has stored the new raw
    // value (a processor's parameter listener runs before that store).
    void parameterChanged (const juce::String&, float) override
    {
        count.fetch_add (1, std::memory_order_release);
    }

    std::atomic<std::uint32_t> count { 1 };
};
