#pragma once

// The grip from which the current pattern is dragged out of the program as a
// WAV (kind 0) or MIDI (kind 1) file. It renders nothing itself: once a press
// has moved 5 px it asks makeDragFile for a finished file and hands that file
// to the desktop's file drag-and-drop. A press without a drag is a click.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct TarvikDragWavHandleTestAccess;

class TarvikDragWavHandle : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    explicit TarvikDragWavHandle (int kind);

    /** Produces the file to drag; the flag asks for the active track only. */
    std::function<juce::File (bool shiftHeld)> makeDragFile;
    std::function<void()> onClick;

    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }
    int getKind() const noexcept { return kind; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static constexpr float dragDistance = 5.0f;
    /** From this width on the text names what is dragged. */
    static constexpr int longTextWidth = 82;

private:
    friend struct TarvikDragWavHandleTestAccess;

    void paintWithHover (juce::Graphics& g, bool hover);

    using ExternalFileDrag = std::function<bool (const juce::StringArray& files, bool canMoveFiles, juce::Component* source)>;

    // Tests replace this; the default is the desktop's file drag-and-drop.
    ExternalFileDrag externalFileDrag = [] (const juce::StringArray& files, bool canMove, juce::Component* source)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMove, source);
    };

    const int kind;
    juce::Colour accentColour { 0xff3eb8bc };
    juce::Point<float> downPosition;
    bool dragStarted = false;
    bool shiftAtDown = false;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikDragWavHandle)
};
