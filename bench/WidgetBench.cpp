#include "widgets/TarvikDialLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    juce::Image benchCanvas() { return juce::Image (juce::Image::ARGB, 256, 128, true, juce::SoftwareImageType()); }
}

// Budget: 250 ms. No other instance lives, so every construction decodes the
// whole shared set and every destruction frees it.
static void lookAndFeelFirstConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto laf = std::make_unique<TarvikDialLookAndFeel>();
        benchmark::DoNotOptimize (laf.get());
    }
}
BENCHMARK (lookAndFeelFirstConstruction)->Unit (benchmark::kMillisecond)->Iterations (8);

// Budget: 5 ms with the set already decoded (an EQ popover's own instance).
static void lookAndFeelLaterConstruction (benchmark::State& state)
{
    TarvikDialLookAndFeel editorInstance;

    for (auto _ : state)
    {
        auto laf = std::make_unique<TarvikDialLookAndFeel>();
        benchmark::DoNotOptimize (laf.get());
    }
}
BENCHMARK (lookAndFeelLaterConstruction)->Unit (benchmark::kMillisecond);

// Budget: 40 us for a keycap whose rendering is cached.
static void keycapCached (benchmark::State& state)
{
    TarvikDialLookAndFeel laf;
    auto image = benchCanvas();
    juce::Graphics g (image);

    for (auto _ : state)
        laf.drawKeycap (g, { 4, 4, 60, 24 }, false, {}, false);
}
BENCHMARK (keycapCached)->Unit (benchmark::kMicrosecond);

// Budget: 2 ms for a keycap that must be sliced: 25 sizes in turn never hit
// the 24 slots.
static void keycapMiss (benchmark::State& state)
{
    TarvikDialLookAndFeel laf;
    auto image = benchCanvas();
    juce::Graphics g (image);
    int i = 0;

    for (auto _ : state)
    {
        laf.drawKeycap (g, { 4, 4, 60.0f + (float) (i % 25), 24 }, (i / 25) % 2 == 1, {}, false);
        ++i;
    }
}
BENCHMARK (keycapMiss)->Unit (benchmark::kMicrosecond);

// Budget: 60 us for one frame of a large knob drawn at 35 px (its reduction cached).
static void knobBlit35 (benchmark::State& state)
{
    TarvikDialLookAndFeel laf;
    juce::SharedResourcePointer<SkinImages> skins;
    const auto& strip = skins->images().knobAmberStrip;
    auto image = benchCanvas();
    juce::Graphics g (image);
    const int w = strip.getWidth();

    for (auto _ : state)
        laf.drawSkinArea (g, strip, { 0, 36 * w, w, w }, { 10, 10, 35, 35 });
}
BENCHMARK (knobBlit35)->Unit (benchmark::kMicrosecond);
