#pragma once

// Areas and limits the roll's mouse handlers share.

#include <juce_graphics/juce_graphics.h>

namespace pianoRollMouse
{
    constexpr float keyColumnWidth = 48.0f;
    constexpr float rulerHeight = 24.0f;
    constexpr float laneEdgeReach = 4.0f;
    constexpr float handleMargin = 3.0f;
    constexpr double otherTrackClickGuardMs = 450.0;

    inline bool withinGridColumns (juce::Rectangle<float> grid, float x) noexcept
    {
        return x >= grid.getX() && x < grid.getRight();
    }
}
