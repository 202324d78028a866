#pragma once

// Reaches the EQ graph's scope source and its spectra, which tests, the bench
// and the render probe feed with signals of their own.

#include "widgets/TrackEqGraphCanvas.h"

#include <array>
#include <functional>

struct TrackEqGraphCanvasTestAccess
{
    using ScopeSource = TrackEqGraphCanvas::ScopeSource;

    static void setScopeSource (TrackEqGraphCanvas& graph, ScopeSource source) { graph.scopeSource = std::move (source); }

    static std::array<float, eqgraph::spectrumPoints>& preSpectrum (TrackEqGraphCanvas& graph) { return graph.preSpectrum; }
    static std::array<float, eqgraph::spectrumPoints>& postSpectrum (TrackEqGraphCanvas& graph) { return graph.postSpectrum; }
};
