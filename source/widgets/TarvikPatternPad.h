#pragma once

// One of the twelve pattern pads: name, length in bars, current / playing /
// chained marks and a chain LED in the bottom-right corner. A press is one of
// three things, chosen at mouse-down: an LED press, a horizontal drag (after
// more than 7 px; reorders pads) or an ordinary click.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikPatternPad : public juce::Button
{
public:
    TarvikPatternPad();

    std::function<void()> onRightClick;
    std::function<void()> onLedClick;
    std::function<void()> onDoubleClick;
    /** The mouse x in the parent's coordinates, truncated. */
    std::function<void (int parentX)> onDragMove;
    std::function<void (int parentX)> onDragEnd;

    /** Stores and repaints once, unless every value equals the stored one. */
    void setState (int patternNumber, const juce::String& name, int bars, bool chained, bool current, bool playing,
                   bool hasNotes, juce::Colour padColour);

    int getPatternNumber() const noexcept { return patternNumber; }
    bool isDragging() const noexcept { return dragging; }
    bool isLedHovered() const noexcept { return ledHover; }
    bool isLedPressed() const noexcept { return ledPressed; }

    /** The LED square: the 16 x 16 px in the bottom-right corner. */
    bool isInLedSquare (juce::Point<float> position) const noexcept;

    static constexpr float dragThreshold = 7.0f;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    /** The parent's x of the event, or nothing without a parent. */
    void reportParentX (const juce::MouseEvent& e, const std::function<void (int)>& callback);

    int patternNumber = 1;
    juce::String name { "1" };
    int bars = 4;
    bool chained = false;
    bool current = false;
    bool playing = false;
    bool hasNotes = false;
    bool ledHover = false;
    bool ledPressed = false;
    bool dragging = false;
    juce::Point<float> downPosition;
    juce::Colour padColour { 0xff3eb8bc };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikPatternPad)
};
