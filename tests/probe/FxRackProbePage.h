/*
 * Lays out a grid of racks that share one processor and one look and feel. The constructor uses
 * the state number as the track number: it first fills tracks 0, 1 and 2 with their parameters,
 * then stacks a rack for each pair of module and state, bound to that track. The running y gives
 * the positions, the captions that paint draws later and, at the end, the page height.
 */
#pragma once

// Gallery page "fxrack": every module of the rack at 900 x 210 as it shows
// when its switch is on, off, and on under the chain bypass. Each state is a
// track of its own, so the three rows of a module differ only in that.

#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikFxRack.h"
#include "widgets/WidgetFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace widgetGallery
{
    class FxRackPage : public juce::Component
    {
    public:
        static constexpr int rackWidth = 900, rackHeight = 210, labelHeight = 20, gap = 8;

        FxRackPage()
        {
            const char* const stateNames[] { "on", "off", "bypassed" };

            for (int state = 0; state < 3; ++state)
            {
                // State 0 is on, 1 is off, and 2 has its switches on as well but with fxBypass
                // set.
                const bool on = state != 1;
                set (state, TrackParam::fxBypass, state == 2 ? 1.0f : 0.0f);

                for (int index : { TrackParam::distOn, TrackParam::compOn, TrackParam::modOn, TrackParam::dlyOn,
                                   TrackParam::revOn })
                    set (state, index, on ? 1.0f : 0.0f);

                // Values away from the defaults so that each state shows something of its own.
                set (state, TrackParam::distMode, (float) (2 + state));
                // Runs against distMode: states 0, 1, 2 give distMode 2, 3, 4 and revMode 3, 2, 1.
                set (state, TrackParam::revMode, (float) (3 - state));
                set (state, TrackParam::limOn, on ? 1.0f : 0.0f);
                set (state, TrackParam::dlySync, state == 1 ? 0.0f : 1.0f);
                set (state, TrackParam::modMode, (float) state);
                set (state, TrackParam::dlyPan, -0.35f);
                set (state, TrackParam::modFb, -0.5f);
                // Not a parameter but a field of the processor, filled by hand since the page
                // plays no audio. The bypassed track keeps the same 6.4 as the one that is on.
                processor.fxGainReduction[(size_t) state] = state == 1 ? 0.0f : 6.4f;
            }

            int y = gap;

            // A rack takes 20 + 210 + 8 = 238 px, so a module's three states take 714.
            for (int m = 0; m < fxrack::moduleCount; ++m)
            {
                for (int state = 0; state < 3; ++state)
                {
                    auto rack = std::make_unique<TarvikFxRack> (processor, lookAndFeel);
                    rack->setBounds (gap, y + labelHeight, rackWidth, rackHeight);
                    rack->bindTrack (state);
                    rack->selectModule (m);
                    addAndMakeVisible (*rack);
                    labels.push_back ({ juce::String (fxrack::moduleCaption (m)) + "  " + stateNames[state], y });
                    racks.push_back (std::move (rack));
                    y += labelHeight + rackHeight + gap;
                }
            }

            // Comes last because the height is known once the racks are stacked; y already
            // includes the bottom gap.
            setSize (rackWidth + 2 * gap, y);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff171a20));
            g.setColour (juce::Colour (0xffb0b4bc));
            g.setFont (widgetFont (12.0f, true));

            for (const auto& label : labels)
                g.drawText (label.text, gap, label.y, rackWidth, labelHeight, juce::Justification::centredLeft, false);
        }

    private:
        // Takes the value in the parameter's own range, such as -0.35 for dlyPan, not scaled to
        // 0..1.
        void set (int track, int index, float value)
        {
            setPlainParameterValue (processor.getValueTreeState(), trackParameterId (track, index), value);
        }

        struct Caption
        {
            juce::String text;
            // Top of the caption strip; the rack itself starts labelHeight below it.
            int y;
        };

        // The processor and look and feel come before the racks, so they outlive the racks that
        // were constructed with them.
        TarvikAudioProcessor processor;
        TarvikDialLookAndFeel lookAndFeel;
        std::vector<std::unique_ptr<TarvikFxRack>> racks;
        std::vector<Caption> labels;
    };
}
