/*
 * Binds sliders and buttons to parameters, fills menus, lists files and keeps non-finite numbers
 * out of sliders. Both attachment makers go through one lookup, so an unknown or null ID ends in a
 * null pointer. The text guard wraps whatever parser the slider has when it is called, which is
 * why callers bind first and guard second.
 */
#include "editor/EditorHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
    juce::RangedAudioParameter* findParameter (juce::AudioProcessorValueTreeState& state, const char* parameterId)
    {
        // Looked up first: JUCE's attachments assert on an unknown ID and then hold nothing.
        return parameterId != nullptr ? state.getParameter (juce::String (juce::CharPointer_UTF8 (parameterId))) : nullptr;
    }

    // What the slider parses with when no parser is set.
    double plainSliderParse (const juce::String& text)
    {
        auto t = text;

        // Leading plus signs go first, since the character set below lacks them: "+3.5 dB" becomes
        // "3.5 dB" and then 3.5.
        while (t.startsWithChar ('+'))
            t = t.substring (1).trimStart();

        // Reading stops at the first other character; text that does not start with a number, such
        // as "abc", gives 0.
        return t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
    }
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider)
{
    if (auto* parameter = findParameter (state, parameterId))
        return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameter->paramID, slider);

    return nullptr;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Button& button)
{
    if (auto* parameter = findParameter (state, parameterId))
        return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameter->paramID, button);

    return nullptr;
}

void addMenuItem (juce::PopupMenu& menu, int itemId, const juce::String& text, bool ticked)
{
    menu.addItem (itemId, text, true, ticked);
}

void addSubMenuItem (juce::PopupMenu& menu, const juce::String& text, juce::PopupMenu&& subMenu)
{
    juce::PopupMenu::Item item (text);
    // JUCE lets the parent item of a sub-menu be picked when its id is not 0, so -1 can come back
    // as a menu result.
    item.itemID = -1;
    item.isEnabled = true;
    item.subMenu = std::make_unique<juce::PopupMenu> (std::move (subMenu));
    menu.addItem (std::move (item));
}

juce::Array<juce::File> findFilesSortedByPath (const juce::File& folder, const juce::String& patterns)
{
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, patterns);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

void guardFiniteText (juce::Slider& slider)
{
    // Copied before the member is overwritten, so the new function calls the old parser and not
    // itself.
    auto parse = slider.valueFromTextFunction;

    if (parse == nullptr)
        parse = plainSliderParse;

    // The reference stays valid because the slider owns this function.
    slider.valueFromTextFunction = [&slider, parse = std::move (parse)] (const juce::String& text)
    {
        // The text is read as well: a parameter's parser clamps an infinity to
        // its range's end, which would pass for a typed number.
        if (! std::isfinite (text.getDoubleValue()))
            return slider.getValue();

        // Finite text can still meet a parser that returns NaN or an infinity, so the result is
        // checked too.
        const auto value = parse (text);
        return std::isfinite (value) ? value : slider.getValue();
    };
}
