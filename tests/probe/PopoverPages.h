#pragma once

// Gallery pages of the floating panels:
//
//   guide:     the user guide as its call-out shows it (Pin) and as the pinned
//              window shows it (Pinned), text scrolled to the shortcuts
//   pinned-eq: the EQ panel as a pinned window holds it (Pinned, overlay on)

#include "model/TarvikAudioProcessor.h"
#include "widgets/TarvikLyricsHelpPopover.h"
#include "widgets/TrackEqPopoverComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace widgetGallery
{
    class GuidePage : public juce::Component
    {
    public:
        GuidePage()
        {
            setSize (2 * 720 + 30, 600 + 20);
            callout.setTopLeftPosition (10, 10);
            pinned.setTopLeftPosition (720 + 20, 10);
            addAndMakeVisible (callout);
            addAndMakeVisible (pinned);

            // The second panel shows the end of the text: the shortcuts and the credits.
            for (auto* child : pinned.getGuideText().getChildren())
                if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                    viewport->setViewPosition (0, 1 << 20);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff101318)); }

    private:
        TarvikLyricsHelpPopover callout { false, nullptr };
        TarvikLyricsHelpPopover pinned { true, nullptr };
    };

    class PinnedEqPage : public juce::Component
    {
    public:
        PinnedEqPage()
        {
            processor.displaySampleRate = 44100.0;
            panel = std::make_unique<TrackEqPopoverComponent> (processor, 2, juce::Colour (0xff9a6de0), true, true,
                                                               nullptr, nullptr, nullptr, nullptr);
            panel->stopTimer();
            panel->setTopLeftPosition (10, 10);
            addAndMakeVisible (*panel);
            setSize (panel->getWidth() + 20, panel->getHeight() + 20);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171a20)); }

    private:
        TarvikAudioProcessor processor;
        std::unique_ptr<TrackEqPopoverComponent> panel;
    };
}
