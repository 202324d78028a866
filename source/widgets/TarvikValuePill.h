#pragma once

// A rounded percentage pill (swing, automatic pitch): dragged up or right to
// raise it, stepped by the mouse wheel, reset by a right press or a double
// click. Reports only through its callbacks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikValuePill : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    TarvikValuePill (juce::String label, float minimum, float maximum, float defaultValue);

    std::function<void (float)> onValueChange;
    /** A left click without a drag; when set, a double click no longer resets. */
    std::function<void()> onClick;
    /** A right press; when empty a right press resets to the default. */
    std::function<void()> onRightClick;

    /** Clamped to the range; changes of 0.05 or less, and non-finite values, are ignored. */
    void setValue (float newValue, bool notify);
    float getValue() const noexcept { return value; }

    void setLabel (const juce::String& newLabel);
    const juce::String& getLabel() const noexcept { return label; }
    void setAccentColour (juce::Colour colour);

    /** What the pill reads: the label, a space, the rounded value and "%". */
    juce::String getText() const;
    /** A value above the minimum draws the pill lit. */
    bool isActive() const noexcept { return value > minimum + 0.5f; }

    static constexpr float dragThreshold = 3.5f;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    juce::String label;
    float minimum, maximum, defaultValue;
    float value;
    juce::Colour accentColour { 0xffe3964a };
    bool pressed = false, moved = false;
    juce::Point<float> downPosition;
    float downValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikValuePill)
};
