#pragma once

// Small helpers that the editor and the panels share to bind controls to
// parameters and to fill menus.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Binds a slider to a parameter of the tree; null, and the slider left alone,
    for an ID the tree does not hold. */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider);

/** Binds a button to a parameter of the tree; null, and the button left alone,
    for an ID the tree does not hold. */
std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Button& button);

/** Appends an enabled item without an image, ticked when asked. */
void addMenuItem (juce::PopupMenu& menu, int itemId, const juce::String& text, bool ticked);

/** Appends an enabled item with id -1 that holds the given sub-menu. */
void addSubMenuItem (juce::PopupMenu& menu, const juce::String& text, juce::PopupMenu&& subMenu);

/** The files matching the patterns ("*.a;*.b") directly in the folder, sorted by
    full path ignoring case; none when the folder is missing. */
juce::Array<juce::File> findFilesSortedByPath (const juce::File& folder, const juce::String& patterns);

/** Makes the slider keep its value when typed or spoken text reads as NaN or
    an infinity, or its parser returns one (JUCE reads "nan" and "inf", and the
    slider's clamp lets NaN through). Wraps the slider's present text parser, so
    install it after the slider's attachment, which replaces that parser. */
void guardFiniteText (juce::Slider& slider);
