#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one-line field the roll opens over a note's lyric tag. */
class LyricTabTextEditor : public juce::TextEditor
{
public:
    LyricTabTextEditor() : juce::TextEditor (juce::String()) {}

    /** Tab (+1) or Shift+Tab (-1): move the edit to the neighbouring note. */
    std::function<void (int)> onTab;

    /** Tab never moves the focus away; every other key is the base class's. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricTabTextEditor)
};
