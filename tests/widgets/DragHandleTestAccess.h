#pragma once

// Reaches the drag handle's desktop drag seam and its hover and busy pictures,
// which tests and the render probe need and the product never touches.

#include "widgets/TarvikDragWavHandle.h"

struct TarvikDragWavHandleTestAccess
{
    using ExternalFileDrag = TarvikDragWavHandle::ExternalFileDrag;

    static void setExternalFileDrag (TarvikDragWavHandle& handle, ExternalFileDrag drag)
    {
        handle.externalFileDrag = std::move (drag);
    }

    static void setBusy (TarvikDragWavHandle& handle, bool busy) { handle.busy = busy; }

    static void paintWithHover (TarvikDragWavHandle& handle, juce::Graphics& g, bool hover)
    {
        handle.paintWithHover (g, hover);
    }
};
