#pragma once

// The "Syl" / "Ah" switch: whether live keys sing the lyric's syllables or a
// sustained vowel. Every press flips it, whichever half is hit.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikLiveModeSwitch : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    TarvikLiveModeSwitch();

    std::function<void (bool ahMode)> onModeChanged;

    /** Never calls back. */
    void setAhMode (bool shouldBeAh);
    bool isAhMode() const noexcept { return ahMode; }

    /** The colour of the "Syl" half. */
    void setAccentColour (juce::Colour colour);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    bool ahMode = false;
    juce::Colour accentColour { 0xff3eb8bc };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikLiveModeSwitch)
};
