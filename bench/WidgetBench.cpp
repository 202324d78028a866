#include "widgets/LookAndFeelTestAccess.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** One control drawn by a look-and-feel into an image of its size, never on screen. */
    struct ControlBench
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        std::unique_ptr<TarvikDialLookAndFeel> laf;

        explicit ControlBench (bool withImages)
            : laf (withImages ? std::make_unique<TarvikDialLookAndFeel>()
                              : TarvikDialLookAndFeelTestAccess::makeWithoutImages())
        {
        }

        template <typename Body>
        void run (benchmark::State& state, juce::Component& control, Body&& beforeEachPaint)
        {
            control.setLookAndFeel (laf.get());
            juce::Image image (juce::Image::ARGB, control.getWidth(), control.getHeight(), true,
                               juce::SoftwareImageType());
            juce::Graphics g (image);
            control.paintEntireComponent (g, false);   // fills the caches once

            for (auto _ : state)
            {
                beforeEachPaint();
                control.paintEntireComponent (g, false);
            }

            control.setLookAndFeel (nullptr);
        }
    };

    /** A 52 px knob (radius 26) of the large bipolar kind, with its 25-tick ring. */
    std::unique_ptr<juce::Slider> largeBipolarKnob()
    {
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob->setComponentID ("bipolar");
        knob->setRange (-1.0, 1.0);
        knob->setSize (58, 58);
        return knob;
    }

    void knobBench (benchmark::State& state, bool withImages)
    {
        ControlBench bench (withImages);
        auto knob = largeBipolarKnob();
        double value = -1.0;
        bench.run (state, *knob, [&]
        {
            value = value >= 1.0 ? -1.0 : value + 0.05;
            knob->setValue (value, juce::dontSendNotification);
        });
    }
}

// Budget: 80 us for a strip knob with its ring.
static void stripKnobWithRing (benchmark::State& state) { knobBench (state, true); }
BENCHMARK (stripKnobWithRing)->Unit (benchmark::kMicrosecond);

// Budget: 400 us for the vector knob that stands in without images.
static void vectorKnobWithRing (benchmark::State& state) { knobBench (state, false); }
BENCHMARK (vectorKnobWithRing)->Unit (benchmark::kMicrosecond);

// Budget: 80 us for a keycap button whose slicing is cached, with its label.
static void cachedKeycapButton (benchmark::State& state)
{
    ControlBench bench (true);
    juce::TextButton button ("File");
    button.setComponentID ("ivory");
    button.setSize (64, 26);
    bench.run (state, button, [] {});
}
BENCHMARK (cachedKeycapButton)->Unit (benchmark::kMicrosecond);

// Budget: 100 us for a mixer fader: scale, screws, slot and cap.
static void mixerFader (benchmark::State& state)
{
    ControlBench bench (true);
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setRange (-60.0, 8.0, 0.1);
    fader.setSkewFactorFromMidPoint (-10.0);
    fader.setSize (30, 160);
    double value = -60.0;
    bench.run (state, fader, [&]
    {
        value = value >= 8.0 ? -60.0 : value + 1.7;
        fader.setValue (value, juce::dontSendNotification);
    });
}
BENCHMARK (mixerFader)->Unit (benchmark::kMicrosecond);
