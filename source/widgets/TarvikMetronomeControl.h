#pragma once

// The metronome block of the top bar: an icon that toggles the click, the
// CLICK and PRE (one-bar count-in) toggles and the click-volume knob. The
// editor reaches the three children directly to attach parameters and assign
// their callbacks; the look of the keys and the knob comes from the editor's
// look-and-feel.

#include <juce_gui_basics/juce_gui_basics.h>

class TarvikMetronomeControl : public juce::Component
{
public:
    TarvikMetronomeControl();

    juce::TextButton clickButton { "CLICK" };
    juce::TextButton preButton { "PRE" };
    juce::Slider volumeSlider;

    static constexpr double defaultVolume = 0.7;

    /** The knob's percent texts ("70%", and "70%" or "70" read back). A slider
        attachment replaces them with the parameter's own, so call this again
        after attaching. */
    void installVolumeText();

    /** 0..1 as a whole percent, halves away from zero: 0.125 -> "13%". */
    static juce::String volumeText (double volume);
    /** The leading decimal number of the text (trailing "%" signs allowed) in
        percent, clamped to 0..1; a text without one, "nan" and "inf" read 0. */
    static double volumeFromText (const juce::String& text);

    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Rectangle<int> iconArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikMetronomeControl)
};
