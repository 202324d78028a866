#include "model/TarvikAudioProcessor.h"
#include "widgets/SkinImages.h"
#include "widgets/TarvikLyricsHelpPopover.h"
#include "widgets/TrackEqPopoverComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    void paintOnce (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

// Budget: 50 ms to build an EQ panel and paint it once (the skin images are shared).
static void EqPanelBuildAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TarvikAudioProcessor processor;
    // As in the editor, whose look-and-feel keeps the decoded skin images alive.
    juce::SharedResourcePointer<SkinImages> skins;

    for (auto _ : state)
    {
        TrackEqPopoverComponent panel (processor, 1, juce::Colour (0xffe38a3e), false, true, nullptr, nullptr, nullptr,
                                       nullptr);
        panel.stopTimer();
        paintOnce (panel);
    }
}
BENCHMARK (EqPanelBuildAndPaint)->Unit (benchmark::kMillisecond);

// Budget: 30 ms to build the guide panel with its whole text and paint it once.
static void GuidePanelBuildAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    for (auto _ : state)
    {
        TarvikLyricsHelpPopover panel (false, nullptr);
        paintOnce (panel);
    }
}
BENCHMARK (GuidePanelBuildAndPaint)->Unit (benchmark::kMillisecond);
