#include "widgets/LookAndFeelTestAccess.h"
#include "widgets/MidiWheelTestAccess.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"
#include "widgets/TarvikMidiWheel.h"
#include "widgets/TarvikTrackMeter.h"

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
// Budget: 1 ms for what the refresh repaints of the live block: three track
// meters (10 x 80, tall layout) and both wheels with their selector strips.
static void liveMetersAndWheelsPaint (benchmark::State& state)
{
    TarvikDialLookAndFeel laf;
    TarvikTrackMeter meters[3];
    TarvikMidiWheel pitch (TarvikMidiWheel::pitchWheel), mod (TarvikMidiWheel::modWheel);
    pitch.setOptions ({ { 2, "+/-2", "+/- 2 Semitones" } }, 2);
    mod.setOptions ({ { 0, "VIB", "Vibrato Depth" } }, 0);
    pitch.setBounds (0, 0, 55, 170);
    mod.setBounds (60, 0, 55, 170);
    pitch.setValue (0.3f);
    mod.setValue (0.6f);

    for (int i = 0; i < 3; ++i)
    {
        meters[i].setBounds (120 + 14 * i, 0, 10, 80);
        meters[i].setLevels (0.5f, 0.871f);
    }

    juce::Image image (juce::Image::ARGB, 170, 170, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto paintAll = [&]
    {
        for (juce::Component* c : { (juce::Component*) &pitch, (juce::Component*) &mod,
                                    (juce::Component*) &meters[0], (juce::Component*) &meters[1],
                                    (juce::Component*) &meters[2] })
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (c->getPosition());
            c->paintEntireComponent (g, false);
        }
    };

    paintAll();  // the strip frame's reduction is made once, on the first paint

    for (auto _ : state)
        paintAll();
}
BENCHMARK (liveMetersAndWheelsPaint)->Unit (benchmark::kMicrosecond);

// Budget: 20 us for one spring-back tick of the pitch wheel: the new value,
// its report and the repaint request up to a visible parent.
static void pitchWheelSpringTick (benchmark::State& state)
{
    // Declared before the wheel: its destructor reports 0 while springing.
    double now = 0.0;
    float reported = 0.0f;

    juce::Component parent;
    parent.setSize (100, 200);
    parent.setVisible (true);
    TarvikMidiWheel wheel (TarvikMidiWheel::pitchWheel);
    parent.addAndMakeVisible (wheel);
    wheel.setBounds (0, 0, 55, 170);
    TarvikMidiWheelTestAccess::setClock (wheel, [&now] { return now; });
    wheel.onValueChange = [&reported] (float v) { reported = v; };

    // Released at 0.8 and held a third into the spring, so every tick computes a value.
    wheel.setValue (0.8f);
    const auto centre = wheel.wheelArea().getCentre();
    const auto event = [&] (juce::Point<float> at)
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &wheel, &wheel, time, at, time, 1, false);
    };
    wheel.mouseDown (event (centre));
    wheel.mouseUp (event (centre));
    now = 15.0;

    for (auto _ : state)
    {
        TarvikMidiWheelTestAccess::tick (wheel);
        benchmark::DoNotOptimize (reported);
    }

    wheel.stopTimer();
}
BENCHMARK (pitchWheelSpringTick)->Unit (benchmark::kMicrosecond);

//==============================================================================
// Knobs, keycap buttons and faders drawn by component ID.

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
