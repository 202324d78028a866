#pragma once

// The look-and-feel of every control: skins from the shared image set, a grain
// tile for module frames, and a per-instance cache of sliced keycaps.

#include "widgets/SkinImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TarvikDialLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TarvikDialLookAndFeel();
    ~TarvikDialLookAndFeel() override;

    /** One slot of the keycap cache; width 0 and a null image when empty. */
    struct KeycapCacheEntry
    {
        int width = 0;
        int height = 0;
        bool down = false;
        bool grey = false;
        juce::Image image;
    };

    static constexpr int keycapCacheSize = 24;

    // Drawing helpers shared by widgets, panels and the editor's paint. Each
    // leaves the Graphics state as it found it.

    /** A keycap filling area; nothing at all when the image is null or area empty. */
    void drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, bool down, juce::Colour tint, bool grey);
    void drawRackScrew (juce::Graphics& g, float centreX, float centreY, float radius);
    void drawModuleFrame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                          float cornerRadius);
    static void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);
    static void drawLed (juce::Graphics& g, float centreX, float centreY, float radius, bool lit,
                         juce::Colour onColour, juce::Colour offColour);
    static void drawLcdScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

    // Controls drawn by their component ID; other IDs get the dark defaults.

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool buttonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    /** Target, width, one column and item height only: no item is scrolled to or preselected. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    /** The selector's text label; a click on it leaves the keyboard focus where it is, as the selector does.
        Selectors make a new label whenever their colours or parents change. */
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

    /** The source rectangle of a skin image drawn into destination, through the
        shared cache of reductions when the source is over twice the
        destination's physical size (strip frames, screws, caps). */
    void drawSkinArea (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                       juce::Rectangle<float> destination);

private:
    friend struct TarvikDialLookAndFeelTestAccess;

    /** With chosen, its images stand in for the shared ones. */
    explicit TarvikDialLookAndFeel (const SkinImageSet* chosen);

    juce::Image renderKeycap (const juce::Image& source, int width, int height);

    juce::SharedResourcePointer<SkinImages> skins;

    juce::Image grainTexture;
    juce::Image knobAmberStrip;
    juce::Image knobCyanStrip;
    juce::Image knobSilverStrip;
    juce::Image knobFxBlackStrip;
    juce::Image faderCap;
    juce::Image rackScrew;
    juce::Image keycapCreamUp;
    juce::Image keycapCreamDown;
    juce::Image keycapGreyUp;
    juce::Image keycapGreyDown;
    std::array<KeycapCacheEntry, keycapCacheSize> keycapCache;
    juce::uint64 keycapCacheNext = 0;

public:
    /** Voice presets of the active track's machine (at least 1); the editor writes it. */
    int voiceCount = 8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikDialLookAndFeel)
};

/** The 128 x 128 grain tile: faint white and black specks from a fixed seed. */
juce::Image makeGrainTexture();
