/*
 * Gives each test its own processor and rack, and lets it work in plain parameter units instead of
 * the normalised 0 to 1. SetUp makes the processor first because the rack is built on it, and
 * TearDown drops the rack while the processor still lives. The processor reads its time from
 * clock, which stands still until a test moves it.
 */
#pragma once

// A rack on a fresh processor at the size the editor gives it, with parameter
// reads and writes by track and table index.

#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikFxRack.h"

#include <gtest/gtest.h>

#include <memory>

class FxRackFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TarvikAudioProcessor>();
        processor->setMillisecondSource ([this] { return clock; });
        rack = std::make_unique<TarvikFxRack> (*processor, lookAndFeel);
        rack->setSize (900, 210);
    }

    void TearDown() override { rack.reset(); }

    juce::RangedAudioParameter& param (int track, int index)
    {
        // getParameter returns null for an unknown ID, so track and index must name a parameter
        // that exists.
        return *processor->getValueTreeState().getParameter (trackParameterId (track, index));
    }

    float plain (int track, int index)
    {
        auto& p = param (track, index);
        return p.convertFrom0to1 (p.getValue());
    }

    void set (int track, int index, float value)
    {
        auto& p = param (track, index);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    size_t undoSteps() { return processor->getUndoStack().size(); }

    juce::uint32 clock = 1000;
    std::unique_ptr<TarvikAudioProcessor> processor;
    TarvikDialLookAndFeel lookAndFeel;
    std::unique_ptr<TarvikFxRack> rack;
};
