/*
 * Turns hexadecimal ARGB values and UTF-8 literals into JUCE objects and applies fixed colours to
 * buttons, combo boxes and sliders. The functions keep no state and are inline, so several source
 * files can include them. Colours set this way belong to the component itself and take precedence
 * over those of its look-and-feel.
 */
#pragma once

// The colour and text helpers of the editor's construction files.

#include <juce_gui_basics/juce_gui_basics.h>

namespace editorstyle
{
    // Eight hex digits with alpha first: 0xff1c222d is opaque, 0x559fd8d2 about one third opaque.
    // A six-digit literal would have alpha 0 and draw nothing.
    inline juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

    // Tooltips and captions carry dashes, dots and triangles.
    inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    inline juce::String swingPillLabel (int division)
    {
        // Only 1 gives the 1/8 label; 0 and every other value give 1/16.
        return utf8 (division == 1 ? "Swg 1/8 \xc2\xb7" : "Swg 1/16 \xc2\xb7");
    }

    inline void setButtonColours (juce::TextButton& button, juce::uint32 buttonColour, juce::uint32 textOff)
    {
        button.setColour (juce::TextButton::buttonColourId, argb (buttonColour));
        button.setColour (juce::TextButton::textColourOffId, argb (textOff));
    }

    inline void setSelectorColours (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::backgroundColourId, argb (0xff1c222d));
        box.setColour (juce::ComboBox::textColourId, argb (0xffdfe5ef));
        box.setColour (juce::ComboBox::outlineColourId, argb (0xff27303e));
    }

    inline void setSoundKnobColours (juce::Slider& slider)
    {
        slider.setColour (juce::Slider::rotarySliderFillColourId, argb (0xffe88234));
        slider.setColour (juce::Slider::thumbColourId, argb (0xfff2efe6));
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff2b3137));
        slider.setColour (juce::Slider::textBoxBackgroundColourId, argb (0xff101c20));
        slider.setColour (juce::Slider::textBoxTextColourId, argb (0xff7ee8da));
        slider.setColour (juce::Slider::textBoxOutlineColourId, argb (0xff232a2f));
    }

    // Set at construction and again by every refresh of the track rows.
    inline const char* const chainTooltip = "Song Chain Mode \xe2\x80\x94 Plays all patterns with a lit circular LED "
                                            "sequentially (including empty silent Intro/Break blocks!)";
}
