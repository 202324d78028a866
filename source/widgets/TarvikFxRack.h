#pragma once

// The effects chain of one track: five modules with tabs and switches, a chain
// bypass, a module reset, and the knobs, selectors and meter of the shown
// module, bound to the shown track's parameters.

#include "widgets/ParameterGestureGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class TarvikAudioProcessor;
class TarvikDialLookAndFeel;

namespace fxrack
{
    constexpr int moduleCount = 5;

    enum Module { distortion, compressor, modulation, delay, reverb };

    /** The toggling buttons in binding order. */
    enum Switch
    {
        bypassSwitch, distortionSwitch, compressorSwitch, modulationSwitch, delaySwitch, reverbSwitch,
        limitSwitch, syncSwitch, pingPongSwitch,
        switchCount
    };

    enum Selector { distortionMode, reverbMode, selectorCount };

    /** The knobs in binding order. */
    enum Knob
    {
        drive, tone, distortionAmount,
        threshold, ratio, attack, release, makeup, deEsser, ceiling,
        depth, rate, spread, modulationFeedback, modulationAmount,
        delayTime, delayFeedback, pan, delayAmount, delayDuck,
        decay, size, damp, earlyReflections, reverbAmount, reverbDuck,
        knobCount
    };

    enum class ControlKind { toggle, selector, knob };

    /** How a knob's value bubble reads its value. */
    enum class ValueText
    {
        none, percent, decibels, ratio, tenthMilliseconds, milliseconds, plusDecibels, hertz,
        signedPercent, pan, delayTime
    };

    /** One bound control: its per-track parameter and, for knobs, the caption,
        the arc colour, the bipolar look and the value text. A knob returns to
        its parameter's default on double-click. */
    struct Binding
    {
        int parameter; // TrackParam index
        ControlKind kind;
        int index;     // Switch, Selector or Knob
        const char* caption;
        juce::uint32 arcColour;
        bool bipolar;
        ValueText text;
    };

    constexpr int bindingCount = 37;

    /** Every bound control in the order attachments are released and made. */
    const std::array<Binding, bindingCount>& bindingTable() noexcept;

    /** The bubble text of a value; synced picks the division names for the delay time. */
    juce::String valueText (ValueText kind, double value, bool synced);

    /** Module colour; any index outside 0..4 takes the compressor's. */
    juce::Colour moduleColour (int module) noexcept;
    /** Tab caption and frame title of a module (clamped). */
    const char* moduleCaption (int module) noexcept;
    const char* moduleTitle (int module) noexcept;
}

class TarvikFxRack : public juce::Component
{
public:
    TarvikFxRack (TarvikAudioProcessor& processor, TarvikDialLookAndFeel& lookAndFeel);
    ~TarvikFxRack() override;

    /** Shows the track (clamped 0..2) and binds every control to its parameters. */
    void bindTrack (int track);
    /** Brings captions, colours and dimming that follow parameter values up to date;
        changes and repaints only what differs. */
    void refreshFromParameters();
    /** Shows one module (clamped 0..4). */
    void selectModule (int module);
    /** Returns the shown module's parameters to their defaults in one undo step,
        leaving its switch and the bypass alone. */
    void resetModuleToDefaults();
    void updateModulationTypeButtons();

    int getTrack() const noexcept { return track; }
    int getModule() const noexcept { return module; }
    float getShownGainReduction() const noexcept { return lastGainReduction; }

    juce::TextButton& getTab (int m) noexcept { return tabs[(size_t) juce::jlimit (0, fxrack::moduleCount - 1, m)]; }
    juce::TextButton& getSwitch (fxrack::Switch s) noexcept { return switches[(size_t) s]; }
    juce::TextButton& getModuleSwitch (int m) noexcept { return switches[(size_t) (fxrack::distortionSwitch + juce::jlimit (0, 4, m))]; }
    juce::TextButton& getModulationTypeButton (int type) noexcept { return modulationTypes[(size_t) juce::jlimit (0, 2, type)]; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::Slider& getSelector (fxrack::Selector s) noexcept { return selectors[(size_t) s]; }
    juce::Slider& getKnob (fxrack::Knob k) noexcept { return knobs[(size_t) k]; }
    juce::Label& getCaption (fxrack::Knob k) noexcept { return captions[(size_t) k]; }
    /** The control of a binding row (a button or a slider). */
    juce::Component& getBoundControl (int row) noexcept;

    juce::Rectangle<int> getPanelArea (int panel) const noexcept { return panelAreas[(size_t) juce::jlimit (0, 2, panel)]; }
    juce::Rectangle<int> getMeterArea() const noexcept { return meterArea; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Mode names keep 9.8 px unless neighbours sit closer; then they shrink to fit (6.5 px at least). */
    static float modeNameHeight (float spacing) noexcept;

private:
    void makeKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text, double doubleClickValue,
                   bool bipolar, juce::Colour arc);
    void makeKnobs (fxrack::Knob first, fxrack::Knob last);
    void addChild (juce::Component& child);
    void setUpSelector (juce::Slider& selector, juce::Colour track, double doubleClickValue);
    void setUpSwitch (juce::TextButton& button, const juce::String& text, juce::uint32 off, juce::uint32 on,
                      juce::uint32 textOff, juce::uint32 textOn);
    void installValueText (juce::Slider& knob, fxrack::ValueText kind);
    void setModulationType (int type);
    bool isModuleLit() const noexcept;
    void releaseAttachments();
    void paintModeNames (juce::Graphics& g, const juce::Slider& selector, const char* const* names, int count,
                         juce::Colour current);
    void paintGainReduction (juce::Graphics& g);

    struct Attachment
    {
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> button;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> slider;
    };

    TarvikAudioProcessor& processor;
    TarvikDialLookAndFeel& lookAndFeel;
    int track = 0;
    int module = 0;
    float lastGainReduction = 0.0f;
    int lastDistortionMode = -1;
    int lastReverbMode = -1;
    juce::Rectangle<int> meterArea;
    std::array<juce::Rectangle<int>, 3> panelAreas;

    std::array<juce::TextButton, fxrack::moduleCount> tabs;
    std::array<juce::TextButton, fxrack::switchCount> switches;
    juce::TextButton resetButton;
    std::array<juce::Slider, fxrack::selectorCount> selectors;
    std::array<juce::TextButton, 3> modulationTypes;
    std::array<juce::Slider, fxrack::knobCount> knobs;
    std::array<juce::Label, fxrack::knobCount> captions;

    ParameterGestureGuard gestures;
    std::array<Attachment, fxrack::bindingCount> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikFxRack)
};
