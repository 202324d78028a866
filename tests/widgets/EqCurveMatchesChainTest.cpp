// The curve the EQ graph draws is the response the track chain applies.

#include "widgets/TrackEqGraphCanvas.h"

#include "engine/TrackFxChain.h"
#include "engine/TrackFxTestSupport.h"
#include "model/TarvikAudioProcessor.h"

#include <gtest/gtest.h>

using namespace fxtest;

// Gives one set of values to the graph and to a real chain, then measures sines through the chain
// and compares their gain with the drawn curve.
TEST (EqCurveMatchesChain, PostEqSineGainsMatchTheDrawnCurve)
{
    struct Setting
    {
        const char* name;
        eqgraph::Values values;
    };

    // The last row puts the cuts at 22 Hz and 19.5 kHz, where the curve treats them as off, so the
    // chain has to agree with it at those limits.
    const Setting settings[] {
        { "every band", { true, 90, 200, -4, 1500, 7, 2.0f, 5000, 5, 9000 } },
        { "cuts only", { true, 250, 160, 0, 1200, 0, 1.1f, 2800, 0, 4000 } },
        { "narrow cut, wide boosts", { true, 20, 400, 9, 700, -12, 6.0f, 1800, 6, 20000 } },
        { "sections at the edges of use", { true, 22, 60, 0.04f, 3000, 18, 0.5f, 12000, -24, 19500 } },
    };
    const double frequencies[] { 40, 90, 180, 400, 800, 1500, 3000, 6000, 11000, 16000 };

    TarvikAudioProcessor processor;
    // Filter shapes depend on the sample rate, so the graph must be given the rate the chain is
    // prepared with.
    processor.displaySampleRate = rate;
    TrackEqGraphCanvas graph (processor, 0, juce::Colours::orange);

    TrackFxChain chain;
    chain.prepare (rate);

    for (const auto& s : settings)
    {
        const auto& v = s.values;
        graph.setControlValues (v.active, v.loCut, v.loFreq, v.loGain, v.midFreq, v.midGain, v.midQ, v.hiFreq, v.hiGain,
                                v.hiCut);
        const auto drawn = graph.currentResponse();

        // Starts from defaults for each setting, so that nothing but the post EQ differs from
        // them.
        TrackFxParams p;
        p.postEqOn = 1;
        p.postEqHp = v.loCut;
        p.postEqLowHz = v.loFreq;
        p.postEqLow = v.loGain;
        p.postEqMidHz = v.midFreq;
        p.postEqMid = v.midGain;
        p.postEqMidQ = v.midQ;
        p.postEqHighHz = v.hiFreq;
        p.postEqHigh = v.hiGain;
        p.postEqLp = v.hiCut;

        for (double hz : frequencies)
        {
            const double expected = drawn.gainDbAt ((float) hz);
            if (expected < -40.0)
                continue; // below the measurement's noise
            EXPECT_NEAR (sineGainDb (chain, p, hz), expected, 0.3) << s.name << " at " << hz << " Hz";
        }
    }
}
