/*
 * Builds a static picture of EQ panels from one processor that the page owns. The constructor
 * first writes the stage parameters of tracks 0 to 2, then makes a panel for each of them with a
 * synthetic signal in place of live audio, and last fakes pointer input on the first two. That
 * order matters: the graphs are filled from parameters already set, and the pointer position is
 * worked out from the graph's values. Rows are found by index, so captions and panels must grow
 * together.
 */
#pragma once

// Gallery page of the track EQ panel, fed with synthetic spectra:
//
//   eq: the Pre stage with a voice-like spectrum and the mid node hovered;
//       the Post stage with both spectra, the legend and the high node
//       dragged; a stage switched off (grey curve and nodes), overlay on

#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ProcessorTestAccess.h"
#include "widgets/EqGraphTestAccess.h"
#include "widgets/TrackEqPopoverComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace widgetGallery
{
    class EqPage : public juce::Component
    {
    public:
        EqPage()
        {
            processor.displaySampleRate = 44100.0;
            // A row is a 26 px caption strip plus a 356 px panel, with 10 px left at the bottom: 3
            // * 382 + 10 = 1156.
            setSize (768, 3 * (356 + 26) + 10);

            // Pre: a gentle low cut, a mid dip and an air boost.
            setStage (0, false, { 80, 180, -3, 1600, -6, 1.6f, 6000, 4.5f, 20000 }, true);
            // Post: sub-bass removed, presence lift, harsh top tamed.
            setStage (1, true, { 140, 250, 2, 2500, 5, 2.4f, 4000, -8, 12000 }, true);
            // Switched off.
            setStage (2, false, { 60, 160, 6, 900, -9, 1.1f, 2800, 3, 15000 }, false);

            addPanel (0, false, "Pre stage, mid node hovered (T1 accent)", juce::Colour (0xff3eb8bc));
            addPanel (1, true, "Post stage with the post-effects overlay, HI node dragged", juce::Colour (0xffd87ca0));
            addPanel (2, true, "Pre stage switched off, overlay on", juce::Colour (0xff88c979));

            hover (*panels[0], eqgraph::midNode, false);
            // Switch to Post before hovering, because hover reads the node position from whatever
            // values the graph holds at that moment.
            panels[1]->selectEqStage (true);
            hover (*panels[1], eqgraph::highNode, true);
        }

        // Drops the drag callbacks while the panels still exist, so that nothing a graph reports
        // during teardown can reach a half-destroyed panel. The second panel was pressed and got
        // no release here.
        ~EqPage() override
        {
            for (auto& p : panels)
                p->getGraph().onNodeDragged = nullptr;
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1b1f26));
            g.setColour (juce::Colour (0xffb0b4bc));
            g.setFont (juce::Font (12.0f));

            for (size_t i = 0; i < captions.size(); ++i)
                g.drawText (captions[i], 12, 6 + (int) i * (356 + 26), 740, 16, juce::Justification::centredLeft, false);
        }

    private:
        struct Stage
        {
            // Indexed by the same k that knobParameter takes. A shorter initialiser would still
            // compile and leave the remaining knobs at zero.
            float values[eqpanel::knobCount];
        };

        void setStage (int track, bool post, Stage stage, bool on)
        {
            for (int k = 0; k < eqpanel::knobCount; ++k)
                setParameterValue (processor, trackParameterId (track, eqpanel::knobParameter (post, k)), stage.values[k]);

            setParameterValue (processor, trackParameterId (track, eqpanel::activeParameter (post)), on ? 1.0f : 0.0f);
        }

        /** A sung vowel on 196 Hz: harmonics with two formant humps and a little breath. */
        static void voiceRing (float* out, bool bright)
        {
            // The fixed seed gives the same noise on each call, so the picture can be compared
            // between runs.
            juce::Random random (3);
            const double rate = 44100.0, f0 = 196.0;

            for (int i = 0; i < 4096; ++i)
            {
                double s = 0.0;

                // Stops at h = 81 (15876 Hz), well under half the sample rate, so no harmonic
                // folds back.
                for (int h = 1; h * f0 < 16000.0; ++h)
                {
                    // Two resonance curves: height 1 at 700 Hz and 0.5 at 2400 Hz, falling to half
                    // of that 250 and 500 Hz away.
                    const double f = h * f0;
                    const double formants = 1.0 / (1.0 + std::pow ((f - 700.0) / 250.0, 2.0))
                                          + 0.5 / (1.0 + std::pow ((f - 2400.0) / 500.0, 2.0));
                    // The bright version loses level more slowly: at h = 4 it has 0.11 where the
                    // other has 0.03.
                    const double tilt = bright ? 0.22 / std::sqrt ((double) h) : 0.12 / h;
                    // Adding h to the phase keeps the harmonics from all starting at zero
                    // together.
                    s += (tilt + 0.35 * formants / h) * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate + h);
                }

                out[i] = (float) (0.5 * s + (bright ? 0.01 : 0.003) * (random.nextFloat() * 2.0f - 1.0f));
            }
        }

        void addPanel (int track, bool overlay, const juce::String& caption, juce::Colour accent)
        {
            // Uses the count before this panel is pushed: the third gets 26 + 2 * 382 = 790 and
            // ends at 1146.
            const int y = 26 + (int) panels.size() * (356 + 26);
            auto panel = std::make_unique<TrackEqPopoverComponent> (processor, track, accent, false, overlay, nullptr,
                                                                    nullptr, nullptr, nullptr);
            // With the timer stopped, the graph moves on through the explicit calls below and not
            // at times that depend on the machine.
            panel->stopTimer();
            panel->setTopLeftPosition (10, y);

            auto& graph = panel->getGraph();
            TrackEqGraphCanvasTestAccess::setScopeSource (graph, [] (int, bool post, float* out) { voiceRing (out, post); });

            // Repeated passes over the same signal give any smoothing between frames time to
            // settle.
            for (int step = 0; step < 16; ++step)
                graph.updateAnalysis();

            panel->updateGraphFromControls();
            addAndMakeVisible (*panel);
            captions.add (caption);
            panels.push_back (std::move (panel));
        }

        // Needs a panel that is laid out and has its values in the graph. With press set, the
        // button goes down and no release follows, which leaves the node held.
        static void hover (TrackEqPopoverComponent& panel, int node, bool press)
        {
            auto& graph = panel.getGraph();
            const auto plot = eqgraph::Plot::forSize ((float) graph.getWidth(), (float) graph.getHeight());
            const auto at = eqgraph::nodePositions (plot, graph.getValues())[(size_t) node];
            ComponentEvents events (graph);
            events.moveTo (at.x, at.y);

            if (press)
                events.press (at.x, at.y);
        }

        // Declared before the panels and so destroyed after them, as they are built on it.
        TarvikAudioProcessor processor;
        std::vector<std::unique_ptr<TrackEqPopoverComponent>> panels;
        juce::StringArray captions;
    };
}
