#pragma once

// The windows that float beside the editor: a track's EQ panel pinned out of
// its popover, and the pinned user guide. Native title bar with only a close
// button, always on top.

#include <juce_gui_basics/juce_gui_basics.h>

class PinnedEqWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;
};

class PinnedHelpWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;
};
