#pragma once

// The roll's fixed bands and the reach of its mouse handles.

#include <juce_graphics/juce_graphics.h>

namespace pianoRollGeometry
{
    constexpr float keyColumnWidth = 48.0f; // the keys left of the grid, and the grid's left edge
    constexpr float rulerHeight = 24.0f;    // the beat ruler above the grid
    constexpr float lyricStripHeight = 20.0f;
    constexpr float collapsedLaneHeight = 18.0f;
    constexpr float scrollBarHeight = 14.0f;

    constexpr float laneEdgeReach = 4.0f;
    constexpr float handleMargin = 3.0f;
    constexpr double otherTrackClickGuardMs = 450.0;

    inline bool withinGridColumns (juce::Rectangle<float> grid, float x) noexcept
    {
        return x >= grid.getX() && x < grid.getRight();
    }
}
