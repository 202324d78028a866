#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <array>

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
