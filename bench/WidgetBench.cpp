#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <array>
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

namespace
{
    /** The editor's row of twelve pads at 64 x 34 in mixed states, on the look-and-feel. */
    struct PadRowBench
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TarvikDialLookAndFeel laf;
        juce::Component row;
        std::array<TarvikPatternPad, 12> pads;

        PadRowBench()
        {
            row.setLookAndFeel (&laf);
            row.setBounds (0, 0, 12 * 66, 34);

            for (int i = 0; i < 12; ++i)
            {
                auto& pad = pads[(size_t) i];
                row.addAndMakeVisible (pad);
                pad.setBounds (66 * i, 0, 64, 34);
                pad.setState (i + 1, i == 5 ? "Chorus 2" : juce::String (i + 1), 4 * (i % 4 + 1), i < 4, i == 2, i == 1,
                              i < 8, juce::Colour (0xff3eb8bc));
            }
        }

        ~PadRowBench() { row.setLookAndFeel (nullptr); }
    };
}

// Budget: 1.5 ms for all twelve pads, their keycaps cached after the first paint.
static void patternPadRowPaint (benchmark::State& state)
{
    PadRowBench bench;
    juce::Image image (juce::Image::ARGB, bench.row.getWidth(), bench.row.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    bench.row.paintEntireComponent (g, false);

    for (auto _ : state)
        bench.row.paintEntireComponent (g, false);
}
BENCHMARK (patternPadRowPaint)->Unit (benchmark::kMicrosecond);

// Budget: 300 us for one active, soloed track card with every badge.
static void trackCardPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TarvikDialLookAndFeel laf;
    TarvikTrackCard card;
    card.setLookAndFeel (&laf);
    card.setBounds (0, 0, 240, 40);
    card.setInfo (2, juce::Colour (0xffe38a3e), "M8: Physical Waveguide", "Choir Boy", "EN", "Ch 2", "sing (3/12)", true,
                  false, true, false);

    juce::Image image (juce::Image::ARGB, 240, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (auto _ : state)
        card.paintEntireComponent (g, false);

    card.setLookAndFeel (nullptr);
}
BENCHMARK (trackCardPaint)->Unit (benchmark::kMicrosecond);
