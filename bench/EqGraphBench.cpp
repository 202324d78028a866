#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"
#include "support/ProcessorTestAccess.h"
#include "widgets/EqGraphTestAccess.h"
#include "widgets/TrackEqPopoverComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    /** Noise and a few tones: every bin has a level, so no step takes the silent path. */
    std::vector<float> busyRing()
    {
        std::vector<float> ring (4096);
        juce::Random random (11);
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = 0.3f * std::sin (0.031f * (float) i) + 0.2f * std::sin (0.41f * (float) i)
                    + 0.05f * (random.nextFloat() * 2.0f - 1.0f);
        return ring;
    }

    void feed (TrackEqGraphCanvas& graph, const std::vector<float>& ring)
    {
        TrackEqGraphCanvasTestAccess::setScopeSource (graph, [&ring] (int, bool, float* out)
                                                      { std::copy (ring.begin(), ring.end(), out); });
    }
}

// Budget: 0.4 ms for one analysis step of the pre-effects spectrum.
static void EqGraphUpdateAnalysis (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TarvikAudioProcessor processor;
    TrackEqGraphCanvas graph (processor, 0, juce::Colour (0xff3eb8bc));
    const auto ring = busyRing();
    feed (graph, ring);

    for (auto _ : state)
        graph.updateAnalysis();
}
BENCHMARK (EqGraphUpdateAnalysis)->Unit (benchmark::kMicrosecond);

// Budget: 4 ms for a timer tick with the overlay on (two analyses and the
// knob values copied in) plus the graph's paint at its panel size.
static void EqGraphOverlayTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TarvikAudioProcessor processor;

    const float stage[eqpanel::knobCount] { 90, 200, -4, 1500, 7, 2.0f, 5000, 5, 9000 };
    for (int k = 0; k < eqpanel::knobCount; ++k)
        setParameterValue (processor, trackParameterId (0, eqpanel::knobParameter (false, k)), stage[k]);

    TrackEqPopoverComponent panel (processor, 0, juce::Colour (0xff3eb8bc), false, true, nullptr, nullptr, nullptr,
                                   nullptr);
    panel.stopTimer();
    auto& graph = panel.getGraph();
    const auto ring = busyRing();
    feed (graph, ring);

    juce::Image image (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        panel.timerCallback();
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
    }
}
BENCHMARK (EqGraphOverlayTick)->Unit (benchmark::kMicrosecond);
