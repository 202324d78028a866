#pragma once

// The editor of one track's two EQ stages: nine knobs and an on switch bound
// to the shown stage (Pre, before the track effects, or Post, after them), the
// response graph with its nodes, a Flat reset, a post-effects spectrum overlay
// and a Pin button. Lives in a call-out box or in a pinned window.

#include "widgets/ParameterGestureGuard.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TrackEqGraphCanvas.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class TarvikAudioProcessor;

namespace eqpanel
{
    constexpr int knobCount = 9;

    enum Knob { loCut, loFreq, loGain, midFreq, midGain, midQ, hiFreq, hiGain, hiCut };

    /** The per-track parameter (TrackParam index) of a knob in a stage; -1 for a knob outside 0..8. */
    int knobParameter (bool postStage, int knob) noexcept;
    /** The stage's on switch (TrackParam index). */
    int activeParameter (bool postStage) noexcept;
    /** What Flat writes, in knob order. */
    float flatValue (int knob) noexcept;

    // The texts of the three knobs whose ends read "Off" or whose values run into kilohertz.
    juce::String loCutText (double hz);
    juce::String hiFreqText (double hz);
    juce::String hiCutText (double hz);
    double parseLoCut (const juce::String& text);
    double parseHiFreq (const juce::String& text);
    double parseHiCut (const juce::String& text);
}

class TrackEqPopoverComponent : public juce::Component,
                                public juce::Timer
{
public:
    using PinCallback = std::function<void (bool pinned, bool postOverlay, juce::Point<int> screenPosition)>;

    TrackEqPopoverComponent (TarvikAudioProcessor& processor, int track, juce::Colour accent, bool pinned,
                             bool postOverlay, PinCallback onPinToggled,
                             std::function<void (bool postOverlay)> onPostOverlayChanged,
                             std::function<bool (bool redo)> onUndoRedo, std::function<bool()> onTogglePlayback);
    ~TrackEqPopoverComponent() override;

    /** Binds the switch and the knobs to the Pre (false) or Post (true) stage. */
    void selectEqStage (bool post);
    /** Copies the switch and the knob values into the graph. */
    void updateGraphFromControls();
    void updatePostFxButton();

    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getTrack() const noexcept { return track; }
    bool isPostStage() const noexcept { return postStage; }
    bool isPostOverlayOn() const noexcept { return postOverlay; }
    bool isPinned() const noexcept { return pinned; }
    juce::Colour getAccent() const noexcept { return accent; }

    TrackEqGraphCanvas& getGraph() noexcept { return graph; }
    juce::Slider& getKnob (int k) noexcept { return knobs[(size_t) juce::jlimit (0, eqpanel::knobCount - 1, k)]; }
    juce::Label& getCaption (int k) noexcept { return captions[(size_t) juce::jlimit (0, eqpanel::knobCount - 1, k)]; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getPreButton() noexcept { return preButton; }
    juce::TextButton& getPostButton() noexcept { return postButton; }
    juce::TextButton& getPostFxButton() noexcept { return postFxButton; }
    juce::TextButton& getPinButton() noexcept { return pinButton; }
    juce::TextButton& getFlatButton() noexcept { return flatButton; }
    juce::ToggleButton& getActiveToggle() noexcept { return activeToggle; }
    juce::Rectangle<int> getGroupArea (int group) const noexcept;
    TarvikDialLookAndFeel& getKnobLookAndFeel() noexcept { return lookAndFeel; }

    /** Lets go of the processor at once (open gestures, the timer, the
        attachments): a panel in a call-out box that its editor closes is
        deleted by a later message, possibly after the processor has gone. */
    void detachFromProcessor();

private:
    void makeKnob (int knob, const char* caption, const char* suffix, bool bipolar);
    void togglePostOverlay();
    void setFlat();
    void pinClicked();
    void nodeDragged (int index, float value, int gesture);
    void releaseAttachments();

    TarvikAudioProcessor& processor;
    int track;
    bool postStage = false;
    TarvikDialLookAndFeel lookAndFeel;
    juce::Rectangle<int> lowGroupArea, midGroupArea, highGroupArea;
    juce::Label titleLabel;
    juce::TextButton preButton, postButton, postFxButton, pinButton;
    juce::ToggleButton activeToggle;
    juce::TextButton flatButton;
    juce::Colour accent;
    TrackEqGraphCanvas graph;
    bool pinned;
    bool postOverlay;

public:
    PinCallback onPinToggled;
    std::function<void (bool postOverlay)> onPostOverlayChanged;
    std::function<bool (bool redo)> onUndoRedo;
    std::function<bool()> onTogglePlayback;

private:
    std::array<juce::Slider, eqpanel::knobCount> knobs;
    std::array<juce::Label, eqpanel::knobCount> captions;
    ParameterGestureGuard gestures;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> activeAttachment;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, eqpanel::knobCount> knobAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackEqPopoverComponent)
};
