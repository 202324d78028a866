#pragma once

// The on-screen pitch-bend and modulation wheels beside the keyboard: a rubber
// wheel from the shared skin strip, dragged vertically, with a caption above
// and a selector strip below that opens a small list of settings. The pitch
// wheel springs back to the centre on release; the modulation wheel stays and
// follows the mouse wheel. Reports only through its callbacks.

#include "widgets/SkinImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TarvikMidiWheel : public juce::Component,
                        public juce::SettableTooltipClient,
                        public juce::Timer
{
public:
    /** One entry of the selector list. */
    struct Option
    {
        int id = 0;
        juce::String label;   // shown in the selector strip
        juce::String detail;  // shown in the popup row
    };

    /** The list the selector strip opens while it is pressed; the wheel drives it. */
    class SelectorPopup : public juce::Component
    {
    public:
        SelectorPopup (juce::String title, std::vector<Option> options, int selectedId, juce::Colour accentColour);

        /** The row under a point in popup coordinates, -1 when none; repaints on a change. */
        void updateHover (juce::Point<float> position);
        int getHoverIndex() const noexcept { return hoverIndex; }
        /** The row under the pointer as the popup shows it; null when none. */
        const Option* getHoveredOption() const noexcept
        {
            return hoverIndex >= 0 && hoverIndex < (int) options.size() ? &options[(size_t) hoverIndex] : nullptr;
        }

        static constexpr int rowTop = 22;
        static constexpr int rowHeight = 22;
        static constexpr int width = 144;
        static int heightFor (int optionCount) noexcept { return rowHeight * optionCount + 26; }

        void paint (juce::Graphics&) override;

    private:
        juce::String title;
        std::vector<Option> options;
        int selectedId = 0;
        int hoverIndex = -1;
        juce::Colour accentColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorPopup)
    };

    enum Kind { pitchWheel = 0, modWheel = 1 };

    explicit TarvikMidiWheel (int kind);
    ~TarvikMidiWheel() override;

    /** Also called with 0 by the destructor of a springing pitch wheel, which
        runs while its owner is being torn down: a handler may touch only what
        outlives the owner (the processor). */
    std::function<void (float)> onValueChange;
    std::function<void (int)> onOptionChosen;

    /** Clamped to the kind's range; changes of 0.002 or less, and non-finite
        values, are ignored. Never reports. */
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    void setOptions (std::vector<Option> newOptions, int selectedId);
    void setSelectedOption (int id);
    int getSelectedId() const noexcept { return selectedId; }
    const juce::String& getOptionText() const noexcept { return optionText; }

    void setAccentColour (juce::Colour colour);

    void showSelectorPopup();
    void closeSelectorPopup();
    bool isSelectorPopupOpen() const noexcept { return popup != nullptr; }

    /** The refresh mirrors the processor's value only while neither holds. */
    bool isDragging() const noexcept { return dragging; }
    bool isSpringing() const noexcept { return springing; }

    /** Where the wheel, the caption and the selector strip lie. */
    juce::Rectangle<float> wheelArea() const noexcept;
    juce::Rectangle<float> captionArea() const noexcept;
    juce::Rectangle<float> selectorArea() const noexcept;

    /** The strip frame 0..40 that the current value shows. */
    int frameIndex() const noexcept;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int frameCount = 41;
    static constexpr float frameAspect = 2.640625f;
    static constexpr double springMs = 45.0;

private:
    friend struct TarvikMidiWheelTestAccess;

    void timerCallback() override;
    double nowMilliseconds() const;
    float clampToRange (float v) const noexcept;
    float position() const noexcept;
    void report (float v);

    void paintCaption (juce::Graphics&);
    void paintSelector (juce::Graphics&);
    void paintRails (juce::Graphics&, juce::Rectangle<float> area);
    void paintSkinnedWheel (juce::Graphics&, juce::Rectangle<float> area);
    void paintFlatWheel (juce::Graphics&, juce::Rectangle<float> area);

    int kind;
    float value = 0.0f;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
    bool dragging = false;
    bool springing = false;
    float springStartValue = 0.0f;
    double springStartMs = 0.0;
    bool selectorPressed = false;
    bool selectorHover = false;
    std::vector<Option> options;
    int selectedId = 0;
    juce::String caption;
    juce::String optionText;
    juce::Colour accentColour;
    juce::SharedResourcePointer<SkinImages> skins;
    juce::Image wheelStrip;
    std::unique_ptr<SelectorPopup> popup;

    // Tests replace the clock; empty means Time::getMillisecondCounterHiRes.
    std::function<double()> clockSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikMidiWheel)
};
