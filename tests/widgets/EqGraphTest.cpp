/*
 * Exercises the EQ graph from scope samples through analysis and painting to mouse reports. The
 * fixture builds a fresh graph for each test on a shared processor, feeds it from preRing or
 * postRing through a fake scope source that logs the reads, and records the drag callbacks as
 * reports. Analysis tests fill a ring, run one or more steps and read the smoothed levels.
 * Painting tests set values first, then render into an image and probe pixels at places worked out
 * from the plot geometry. Mouse tests send events at node positions and compare the reports with
 * expected lists.
 */
#include "widgets/TrackEqGraphCanvas.h"

#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"
#include "support/RealtimeGuard.h"
#include "widgets/EqGraphTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Access = TrackEqGraphCanvasTestAccess;
using namespace eqgraph;

// One processor for the suite: the graph only reads its sample rate.
class EqGraph : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = std::make_unique<TarvikAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    // Also called by hand inside tests to start over with a new graph. It resets the sample rate,
    // because tests change it on the shared processor, but leaves rings, reads and reports as they
    // are.
    void SetUp() override
    {
        processor->displaySampleRate = 44100.0;
        graph = std::make_unique<TrackEqGraphCanvas> (*processor, 0, juce::Colour (0xff3eb8bc));
        graph->setSize (728, 190);
        // Ignores the track number and copies a whole ring, so the graph's buffer must hold 4096
        // samples.
        Access::setScopeSource (*graph, [this] (int, bool post, float* out)
        {
            reads.push_back (post);
            const auto& ring = post ? postRing : preRing;
            std::copy (ring.begin(), ring.end(), out);
        });
        graph->onNodeDragged = [this] (int index, float value, int gesture) { reports.push_back ({ index, value, gesture }); };
        events.setTarget (graph.get());
    }

    // One callback. The index numbers the parameters: 0 low cut, 1 and 2 low frequency and gain, 3
    // to 5 mid frequency, gain and Q, 6 and 7 high frequency and gain, 8 high cut. The gesture is
    // -1 at the start, 0 while dragging and 1 at the end.
    struct Report
    {
        int index;
        float value;
        int gesture;
    };

    // A whole bin number gives whole cycles in the ring, so the ends join without a jump. Bin 93
    // at 44100 Hz is about 1001 Hz; -20 dBFS gives an amplitude of 0.1.
    static std::vector<float> sineRing (double bin, double dBFS, double sampleRate = 44100.0)
    {
        std::vector<float> ring (4096);
        const double hz = bin * sampleRate / 4096.0;
        const double a = std::pow (10.0, dBFS / 20.0);
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sampleRate));
        return ring;
    }

    Plot plot() const { return Plot::forSize ((float) graph->getWidth(), (float) graph->getHeight()); }
    // Depends on the graph's current size and values, so ask again after changing either.
    juce::Point<float> nodeAt (int node) const { return nodePositions (plot(), graph->getValues())[(size_t) node]; }

    // A count mismatch ends this function but not the calling test. The tolerance is 0.01 for
    // small values and grows with large ones, so 20000 Hz may be off by 0.4.
    void expectReports (const std::vector<Report>& expected, const char* what)
    {
        ASSERT_EQ (reports.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (reports[i].index, expected[i].index) << what << " #" << i;
            EXPECT_NEAR (reports[i].value, expected[i].value, std::max (0.01f, 2.0e-5f * std::abs (expected[i].value)))
                << what << " #" << i;
            EXPECT_EQ (reports[i].gesture, expected[i].gesture) << what << " #" << i;
        }
    }

    static std::unique_ptr<TarvikAudioProcessor> processor;
    std::unique_ptr<TrackEqGraphCanvas> graph;
    std::vector<float> preRing = std::vector<float> (4096, 0.0f);
    std::vector<float> postRing = std::vector<float> (4096, 0.0f);
    std::vector<bool> reads;
    std::vector<Report> reports;
    // Declared last and therefore destroyed before the graph it targets.
    ComponentEvents events;
};

std::unique_ptr<TarvikAudioProcessor> EqGraph::processor;

//==============================================================================
// Spectrum analysis

TEST_F (EqGraph, SineLevelsReadInDecibelsOfFullScale)
{
    struct Case { double dBFS, low, high; };

    for (const auto& c : { Case { 0.0, -0.5, 0.3 }, Case { -20.0, -20.5, -19.5 } })
    {
        // A fresh graph drops the levels the previous tone left behind.
        SetUp();
        preRing = sineRing (93.0, c.dBFS);

        // One step closes 62 % of the gap to a louder level. After 12 steps less than a thousandth
        // of a percent of it remains, so the reading has settled.
        for (int step = 0; step < 12; ++step)
            graph->updateAnalysis();

        const auto* spectrum = graph->getPreSpectrum();
        const float loudest = *std::max_element (spectrum, spectrum + spectrumPoints);
        EXPECT_GE (loudest, c.low) << c.dBFS << " dBFS";
        EXPECT_LE (loudest, c.high) << c.dBFS << " dBFS";

        // Far from the tone only the window's leakage shows.
        EXPECT_LT (spectrum[spectrumPoints - 1], c.dBFS - 60.0) << c.dBFS << " dBFS";
    }
}

// Passes the previous levels in through the caller's buffer, so a single analysis step can be
// checked from a chosen start without relying on the graph's own spectra.
TEST_F (EqGraph, LevelsRiseBy62PercentAndFall24DbPerStep)
{
    const auto tone = sineRing (93.0, 0.0);
    // The display point that takes bin 93 (about 1 kHz).
    int point = 0;
    // The 360 points run from 20 Hz to 20 kHz in equal ratios. Only point 203 qualifies: 994 Hz
    // falls at bin 92.3, while the next point, 1013 Hz, falls at 94.1.
    for (int i = 0; i < spectrumPoints; ++i)
        if (std::abs (20.0 * std::pow (1000.0, i / 359.0) * 4096.0 / 44100.0 - 93.0) < 1.0)
            point = i;
    ASSERT_GT (point, 0);

    struct Case { const char* name; float start; bool loud; float expected; };
    // A louder input moves the level 62 % of the way: -84 + 0.62 x 84 = -31.92 and -20 + 0.62 x 20
    // = -7.6. A quieter one lowers it by 2.4 dB, from 5 to 2.6, but not below -84; a start of -90
    // is lifted to that floor.
    const Case cases[] {
        { "silence from the start value", -90.0f, false, -84.0f },
        { "silence stays on the floor", -84.0f, false, -84.0f },
        { "silence falls", 0.0f, false, -2.4f },
        { "silence falls to the floor", -83.0f, false, -84.0f },
        { "a tone rises from the floor", -84.0f, true, -31.92f },
        { "a tone rises from -20", -20.0f, true, -7.6f },
        { "a level above the tone falls", 5.0f, true, 2.6f },
    };

    for (const auto& c : cases)
    {
        preRing = c.loud ? tone : std::vector<float> (4096, 0.0f);
        std::vector<float> spectrum (spectrumPoints, c.start);
        graph->analyseScopeRing (false, spectrum.data());
        EXPECT_NEAR (spectrum[(size_t) point], c.expected, 0.08f) << c.name;
    }
}

TEST_F (EqGraph, SilenceReachesTheFloorAtTheFirstStepAndStays)
{
    for (int step = 1; step <= 4; ++step)
    {
        graph->updateAnalysis();
        const auto* spectrum = graph->getPreSpectrum();
        for (int i = 0; i < spectrumPoints; ++i)
            ASSERT_EQ (spectrum[i], -84.0f) << "step " << step << " point " << i;
    }

    // A ring below the peak threshold counts as silence too.
    preRing.assign (4096, 0.000009f);
    graph->updateAnalysis();
    EXPECT_EQ (graph->getPreSpectrum()[100], -84.0f);
}

// Switches the overlay on, off and on again. While it is off the post levels fade without the ring
// being read, and the next switch-on starts from the faded levels.
TEST_F (EqGraph, PostRingIsReadOnlyWithTheOverlay)
{
    postRing = sineRing (93.0, 0.0);

    graph->updateAnalysis();
    EXPECT_EQ (reads, std::vector<bool> { false }) << "overlay off: the post ring is never read";
    EXPECT_EQ (graph->getPostSpectrum()[0], -84.0f) << "the -90 start falls to the floor";

    graph->setPostOverlay (true);
    for (int step = 0; step < 12; ++step)
        graph->updateAnalysis();
    EXPECT_EQ (std::count (reads.begin(), reads.end(), true), 12);

    // Read again after later steps, so the test relies on the post spectrum keeping its storage.
    const auto* post = graph->getPostSpectrum();
    const auto loudest = std::max_element (post, post + spectrumPoints) - post;
    const float before = post[loudest];
    EXPECT_GT (before, -1.0f);

    graph->setPostOverlay (false);
    reads.clear();
    graph->updateAnalysis();
    EXPECT_EQ (reads, std::vector<bool> { false });
    EXPECT_NEAR (post[loudest], before - 3.5f, 1e-4f);

    // Falling 3.5 dB a step from about 0 dB takes 24 steps to reach -84, so 30 more are plenty.
    for (int step = 0; step < 30; ++step)
        graph->updateAnalysis();
    EXPECT_EQ (post[loudest], -84.0f);

    graph->setPostOverlay (true);
    reads.clear();
    graph->updateAnalysis();
    EXPECT_EQ (reads, (std::vector<bool> { false, true }));
    EXPECT_NEAR (post[loudest], -84.0f + 0.62f * 84.0f, 0.3f);
}

// At 8000 Hz the spectrum ends at 4000 Hz and at 1000 Hz it ends at 500 Hz, so display points
// above 4 kHz have no bin of their own. They have to share the last bin's level instead of reading
// past the end.
TEST_F (EqGraph, LowSampleRatesReadTheLastBinAboveFourKilohertz)
{
    // Noise gives every bin a different level.
    juce::Random random (7);

    for (double rate : { 8000.0, 1000.0 })
    {
        SetUp();
        for (auto& s : preRing)
            s = random.nextFloat() * 2.0f - 1.0f;
        // Comes after SetUp, which puts the rate back to 44100.
        processor->displaySampleRate = rate;
        graph->updateAnalysis();

        const auto* spectrum = graph->getPreSpectrum();
        int above = 0;
        float level = 0.0f;
        for (int i = 0; i < spectrumPoints; ++i)
        {
            if (20.0 * std::pow (1000.0, i / 359.0) <= 4000.0)
                continue;
            if (above++ == 0)
                level = spectrum[i];
            EXPECT_EQ (spectrum[i], level) << rate << " Hz, point " << i;
        }
        // Points 276 to 359 lie above 4 kHz, 84 of them. A level above the floor rules out that
        // they agree merely because they are silent.
        EXPECT_GT (above, 50) << rate;
        EXPECT_GT (level, -84.0f) << rate;
    }
}

TEST_F (EqGraph, AnalysisAllocatesNothing)
{
    preRing = sineRing (93.0, -6.0);
    std::vector<float> spectrum (spectrumPoints, -90.0f);
    // Does one-time work before the guard is armed. That includes the storage of reads: the flags
    // pushed by the two guarded calls normally fit in the word the first push reserved.
    graph->analyseScopeRing (false, spectrum.data());

    RealtimeGuard guard;
    graph->analyseScopeRing (false, spectrum.data());
    graph->analyseScopeRing (true, spectrum.data());
    // Ends the count before the expectations, which may allocate themselves.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.mutexLocks(), 0);
}

//==============================================================================
// Geometry, curve and painting

TEST_F (EqGraph, PlotGeometryAndAxes)
{
    // At 728 x 190 the margins are 28 px left and right, 12 above and 22 below.
    const auto p = plot();
    EXPECT_EQ (p.x, 28.0f);
    EXPECT_EQ (p.y, 12.0f);
    EXPECT_EQ (p.width, 672.0f);
    EXPECT_EQ (p.height, 156.0f);

    EXPECT_FLOAT_EQ (p.frequencyToX (20.0f), 28.0f);
    EXPECT_FLOAT_EQ (p.frequencyToX (20000.0f), 700.0f);
    EXPECT_FLOAT_EQ (p.frequencyToX (632.456f), 364.0f); // the geometric middle
    EXPECT_FLOAT_EQ (p.frequencyToX (5.0f), 28.0f);
    EXPECT_NEAR (p.xToFrequency (p.frequencyToX (1234.0f)), 1234.0f, 0.1f);
    EXPECT_FLOAT_EQ (p.xToFrequency (-50.0f), 20.0f);

    EXPECT_FLOAT_EQ (p.gainToY (18.0f), 12.0f);
    EXPECT_FLOAT_EQ (p.gainToY (-24.0f), 168.0f);
    // The 42 dB range from -24 to 18 fills the height, so 0 dB sits 24/42 up from the bottom, near
    // y = 78.9.
    EXPECT_FLOAT_EQ (p.gainToY (0.0f), 168.0f - 156.0f * 24.0f / 42.0f);
    EXPECT_FLOAT_EQ (p.gainToY (40.0f), 12.0f);
    EXPECT_NEAR (p.yToGain (p.gainToY (-7.5f)), -7.5f, 1e-4f);

    const auto empty = Plot::forSize (20.0f, 10.0f);
    EXPECT_EQ (empty.width, 0.0f);
    EXPECT_EQ (empty.height, 0.0f);

    // The limit applies to the component, not the plot: 96 x 64 leaves a plot of 40 x 30 and is
    // just large enough.
    EXPECT_TRUE (Plot::forSize (95.0f, 64.0f).tooSmall());
    EXPECT_TRUE (Plot::forSize (96.0f, 63.0f).tooSmall());
    EXPECT_FALSE (Plot::forSize (96.0f, 64.0f).tooSmall());
}

TEST_F (EqGraph, CurveIsFlatWhenOffAndWhereTheCutsReadOff)
{
    struct Case
    {
        const char* name;
        Values values;
        float hz;
        bool bent;
    };

    // Strong cuts and a boost stay set, so a flat curve can come from nothing but the switch.
    Values off;
    off.active = false;
    off.loCut = 300.0f;
    off.midGain = 12.0f;
    off.hiCut = 2000.0f;
    Values lowCut22, lowCut23, highCut19500, highCut19499, midBoost;
    lowCut22.loCut = 22.0f;
    lowCut23.loCut = 23.0f;
    highCut19500.hiCut = 19500.0f;
    highCut19499.hiCut = 19499.0f;
    midBoost.midGain = 0.05f;

    const Case cases[] {
        { "switched off", off, 1200.0f, false },
        { "switched off, low end", off, 40.0f, false },
        { "low cut at 22 Hz", lowCut22, 20.0f, false },
        { "low cut at 23 Hz", lowCut23, 20.0f, true },
        { "high cut at 19.5 kHz", highCut19500, 19000.0f, false },
        { "high cut at 19499 Hz", highCut19499, 19000.0f, true },
        { "mid gain of 0.05 dB", midBoost, 1200.0f, false },
    };

    for (const auto& c : cases)
    {
        // Flat cases compare with exactly 0, so a section that is off must add nothing at all, not
        // even a rounding error.
        const Response r (c.values, 44100.0);
        if (c.bent)
            EXPECT_LT (r.gainDbAt (c.hz), -0.5f) << c.name;
        else
            EXPECT_EQ (r.gainDbAt (c.hz), 0.0f) << c.name;
    }

    Values boost;
    boost.midGain = 9.0f;
    EXPECT_NEAR (Response (boost, 44100.0).gainDbAt (1200.0f), 9.0f, 0.01f);
}

TEST_F (EqGraph, NodesAndCurveTurnGreyWhenOff)
{
    graph->setControlValues (true, 20, 160, 0, 1200, 12, 1.1f, 2800, 0, 20000);
    const auto mid = nodeAt (midNode);
    const auto lowCut = nodeAt (lowCutNode);
    const auto bandFill = juce::Colour (0xff3eb8bc).brighter (0.25f);

    // 900 Hz lies about 28 px left of the mid node at 1200 Hz, clear of its circle. The row is
    // where the curve passes the centre of that pixel column.
    const int curveX = (int) plot().frequencyToX (900.0f);
    const int curveY = (int) std::lround (plot().gainToY (graph->currentResponse().gainDbAt (plot().xToFrequency ((float) curveX + 0.5f))));
    const int zeroY = (int) plot().gainToY (0.0f);

    auto image = imageprobe::paint (*graph);
    // Above the label, inside the circle.
    EXPECT_TRUE (imageprobe::pixelNear (image, (int) mid.x, (int) mid.y - 4, bandFill, 12));
    EXPECT_TRUE (imageprobe::pixelNear (image, (int) lowCut.x, (int) lowCut.y - 4, juce::Colour (0xffe3964a), 12));
    // The boosted curve in the stage colour, well above the 0 dB line.
    ASSERT_LT (curveY, zeroY - 20);
    EXPECT_TRUE (imageprobe::pixelNear (image, curveX, curveY, juce::Colour (0xff3eb8bc).brighter (0.35f), 24));

    graph->setControlValues (false, 20, 160, 0, 1200, 12, 1.1f, 2800, 0, 20000);
    image = imageprobe::paint (*graph);
    EXPECT_TRUE (imageprobe::pixelNear (image, (int) mid.x, (int) mid.y - 4, juce::Colour (0xff566070), 12));
    EXPECT_TRUE (imageprobe::pixelNear (image, (int) lowCut.x, (int) lowCut.y - 4, juce::Colour (0xff566070), 12));
    // A flat grey line on the 0 dB bar instead.
    EXPECT_TRUE (imageprobe::pixelNear (image, curveX, zeroY, juce::Colour (0xff6b7485), 20));
    EXPECT_FALSE (imageprobe::pixelNear (image, curveX, curveY, juce::Colour (0xff3eb8bc).brighter (0.35f), 40));
}

TEST_F (EqGraph, SmallGraphDrawsOnlyItsBackground)
{
    // The first size is too narrow by 1 px, the second too low by 1 px.
    for (auto size : { juce::Point<int> (95, 80), juce::Point<int> (200, 63) })
    {
        graph->setSize (size.x, size.y);
        // Full-scale levels would show at once if the spectrum were drawn.
        Access::preSpectrum (*graph).fill (0.0f);
        const auto image = imageprobe::paint (*graph);

        for (int y = 2; y < size.y - 2; y += 3)
            for (int x = 2; x < size.x - 2; x += 3)
                ASSERT_TRUE (imageprobe::pixelNear (image, x, y, juce::Colour (0xff0c1016), 0)) << size.x << "x" << size.y;
    }
}

TEST_F (EqGraph, SpectraAndLegendShowWithTheOverlay)
{
    // A pre spectrum at 0 dB fills the plot; the post one shows behind it only with the overlay.
    Access::preSpectrum (*graph).fill (-76.0f);
    // Pre levels near the floor stay below the probed pixel, while post levels at full scale cover
    // it, so the pixel tells whether the post spectrum is drawn.
    Access::postSpectrum (*graph).fill (0.0f);
    const int x = (int) plot().frequencyToX (300.0f) + 3;
    const int y = (int) plot().gainToY (-20.0f);

    auto image = imageprobe::paint (*graph);
    const auto plain = image.getPixelAt (x, y);
    EXPECT_TRUE (imageprobe::pixelNear (image, x, y, juce::Colour (0xff0c1016), 2));

    graph->setPostOverlay (true);
    image = imageprobe::paint (*graph);
    EXPECT_TRUE (imageprobe::pixelNear (image, x, y, imageprobe::over (juce::Colour (0xffe3964a), 0.22f, plain), 4));
    // The legend box sits in the plot's top left corner.
    EXPECT_TRUE (imageprobe::pixelNear (image, (int) plot().x + 6, (int) plot().y + 4,
                                        imageprobe::over (juce::Colour (0xff121720), 0.82f,
                                                          imageprobe::over (juce::Colour (0xffe3964a), 0.22f, plain)),
                                        6));
}

//==============================================================================
// Mouse

TEST_F (EqGraph, HitTestTakesTheNearestNodeCloserThan14Pixels)
{
    const auto p = plot();
    Values v;
    const auto nodes = nodePositions (p, v);
    const auto m = nodes[midNode];

    // The reach is a circle and 14 itself misses: (9.8, 9.8) is 13.86 px away and hits, (10, 10)
    // is 14.14 and misses.
    struct Case { float dx, dy; int expected; };
    for (const auto& c : { Case { 0, 13.9f, midNode }, Case { 0, 14.0f, -1 }, Case { -13.9f, 0, midNode },
                           Case { 9.8f, 9.8f, midNode }, Case { 10, 10, -1 } })
        EXPECT_EQ (hitTestNode (p, v, m + juce::Point<float> (c.dx, c.dy)), c.expected) << c.dx << "," << c.dy;

    // Nodes on one spot: the lower number wins.
    Values stacked;
    stacked.loCut = stacked.loFreq = 200.0f;
    EXPECT_EQ (hitTestNode (p, stacked, nodePositions (p, stacked)[lowNode]), lowCutNode);
    stacked.midFreq = 200.0f;
    stacked.loCut = 20.0f;
    EXPECT_EQ (hitTestNode (p, stacked, nodePositions (p, stacked)[midNode]), lowNode);
    // The nearer one wins over the lower number.
    Values close;
    // At 1100 Hz the low node sits about 8.5 px left of the mid node, so the point probed is
    // within reach of both.
    close.loFreq = 1100.0f;
    const auto midPoint = nodePositions (p, close)[midNode];
    EXPECT_EQ (hitTestNode (p, close, midPoint + juce::Point<float> (1.0f, 0.0f)), midNode);
}

TEST_F (EqGraph, DraggedNodesReportTheirParametersInOrder)
{
    struct Case
    {
        int node;
        float x, y;
        std::vector<Report> step;
    };

    // Far outside the 728 x 190 graph, so a drag ends at the limits of the parameter's own range:
    // the low node stops at 50 and 600 Hz, the high node at 1200 and 12000.
    const float top = -100.0f, bottom = 500.0f, left = -100.0f, right = 2000.0f;
    const float yMinus6 = plot().gainToY (-6.0f);
    // The two cuts report a frequency alone, whatever the height; the bands report frequency, then
    // gain.
    const Case cases[] {
        { lowCutNode, right, top, { { 0, 400.0f, 0 } } },
        { lowCutNode, left, top, { { 0, 20.0f, 0 } } },
        { lowNode, right, top, { { 1, 600.0f, 0 }, { 2, 18.0f, 0 } } },
        { lowNode, left, bottom, { { 1, 50.0f, 0 }, { 2, -24.0f, 0 } } },
        { midNode, left, yMinus6, { { 3, 200.0f, 0 }, { 4, -6.0f, 0 } } },
        { midNode, plot().frequencyToX (3000.0f), top, { { 3, 3000.0f, 0 }, { 4, 18.0f, 0 } } },
        { highNode, left, bottom, { { 6, 1200.0f, 0 }, { 7, -24.0f, 0 } } },
        { highNode, right, yMinus6, { { 6, 12000.0f, 0 }, { 7, -6.0f, 0 } } },
        { highCutNode, left, top, { { 8, 1500.0f, 0 } } },
    };

    for (const auto& c : cases)
    {
        graph->setControlValues (true, 20, 160, 0, 1200, 0, 1.1f, 2800, 0, 20000);
        reports.clear();
        const auto at = nodeAt (c.node);
        events.press (at.x, at.y);
        ASSERT_EQ (graph->getDragNode(), c.node);
        ASSERT_FALSE (reports.empty());
        for (const auto& r : reports)
            EXPECT_EQ (r.gesture, -1);

        reports.clear();
        events.dragTo (c.x, c.y);
        expectReports (c.step, "drag");

        reports.clear();
        events.release (c.x, c.y);
        auto last = c.step;
        // Release repeats the last drag values, now marked as the end of the gesture.
        for (auto& r : last)
            r.gesture = 1;
        expectReports (last, "release");
        EXPECT_EQ (graph->getDragNode(), -1);
    }
}

TEST_F (EqGraph, PressAwayFromNodesReportsNothing)
{
    events.press (400.0f, 40.0f);
    events.dragTo (500.0f, 60.0f);
    events.release (500.0f, 60.0f);
    EXPECT_TRUE (reports.empty());

    // Without a callback a press on a node changes nothing, and hovering still highlights.
    graph->onNodeDragged = nullptr;
    const auto mid = nodeAt (midNode);
    events.moveTo (mid.x, mid.y);
    EXPECT_EQ (graph->getHoverNode(), midNode);
    events.press (mid.x, mid.y);
    events.dragTo (mid.x + 50, mid.y);
    events.release (mid.x + 50, mid.y);
    events.wheel (mid.x, mid.y, 0.0f, 1.0f);
    EXPECT_EQ (graph->getDragNode(), -1);
    EXPECT_TRUE (reports.empty());

    events.exitAt (-5.0f, -5.0f);
    EXPECT_EQ (graph->getHoverNode(), -1);
}

// Each parameter gets a complete start and end pair before the next one begins. The mid node also
// resets its Q, which dragging leaves alone.
TEST_F (EqGraph, DoubleClickReportsTheNodeDefaultsAsGestures)
{
    struct Case { int node; std::vector<Report> expected; };
    const Case cases[] {
        { lowCutNode, { { 0, 20, -1 }, { 0, 20, 1 } } },
        { lowNode, { { 1, 160, -1 }, { 1, 160, 1 }, { 2, 0, -1 }, { 2, 0, 1 } } },
        { midNode, { { 3, 1200, -1 }, { 3, 1200, 1 }, { 4, 0, -1 }, { 4, 0, 1 }, { 5, 1.1f, -1 }, { 5, 1.1f, 1 } } },
        { highNode, { { 6, 2800, -1 }, { 6, 2800, 1 }, { 7, 0, -1 }, { 7, 0, 1 } } },
        { highCutNode, { { 8, 20000, -1 }, { 8, 20000, 1 } } },
    };

    // Values away from the defaults, so the reports cannot be echoes of the current state.
    graph->setControlValues (true, 100, 300, 6, 2000, -5, 3.0f, 5000, 4, 9000);

    for (const auto& c : cases)
    {
        reports.clear();
        const auto at = nodeAt (c.node);
        graph->mouseDoubleClick (events.mouseEvent (at, ComponentEvents::leftButton(), 2, false));
        expectReports (c.expected, "double-click");
    }

    reports.clear();
    graph->mouseDoubleClick (events.mouseEvent ({ 400.0f, 20.0f }, ComponentEvents::leftButton(), 2, false));
    EXPECT_TRUE (reports.empty());
}

TEST_F (EqGraph, WheelChangesOnlyTheMidQ)
{
    struct Case { const char* name; int node; float deltaY; std::vector<Report> expected; };
    // Q moves by 1.4 for one unit of wheel and is held between 0.5 and 6: 1.1 + 0.5 x 1.4 = 1.8.
    // The second case again starts from 1.1, giving 0.75, since reporting a value does not change
    // the graph's own.
    const Case cases[] {
        { "up a little", midNode, 0.5f, { { 5, 1.8f, -1 }, { 5, 1.8f, 1 } } },
        { "down a little", midNode, -0.25f, { { 5, 0.75f, -1 }, { 5, 0.75f, 1 } } },
        { "far up", midNode, 10.0f, { { 5, 6.0f, -1 }, { 5, 6.0f, 1 } } },
        { "far down", midNode, -10.0f, { { 5, 0.5f, -1 }, { 5, 0.5f, 1 } } },
        { "on the low node", lowNode, 0.5f, {} },
        { "on the high cut", highCutNode, 0.5f, {} },
    };

    for (const auto& c : cases)
    {
        reports.clear();
        const auto at = nodeAt (c.node);
        events.wheel (at.x, at.y, 0.0f, c.deltaY);
        expectReports (c.expected, c.name);
    }

    reports.clear();
    events.wheel (400.0f, 20.0f, 0.0f, 1.0f);
    EXPECT_TRUE (reports.empty()) << "away from every node";

    // While a node is dragged the wheel belongs to it, wherever the mouse is.
    const auto low = nodeAt (lowNode);
    const auto mid = nodeAt (midNode);
    events.press (low.x, low.y);
    reports.clear();
    events.wheel (mid.x, mid.y, 0.0f, 0.5f);
    EXPECT_TRUE (reports.empty()) << "the dragged low node takes the wheel";
    events.release (low.x, low.y);
}

TEST_F (EqGraph, ReadoutTexts)
{
    struct Case { const char* name; int node; void (*change) (Values&); const char* expected; };
    // Hertz are rounded half up, but limits and units are chosen from the unrounded value: 19499.5
    // prints as 19500 Hz and not Off, and 999.5 as 1000Hz and not 1.0kHz.
    const Case cases[] {
        { "low cut at 22", lowCutNode, [] (Values& v) { v.loCut = 22.0f; }, "LO CUT: Off" },
        { "low cut rounds half up", lowCutNode, [] (Values& v) { v.loCut = 22.5f; }, "LO CUT: 23 Hz" },
        { "low shelf", lowNode, [] (Values&) {}, "LO (160 Hz): +0.0 dB" },
        { "low shelf cut", lowNode, [] (Values& v) { v.loFreq = 99.5f; v.loGain = -6.0f; }, "LO (100 Hz): -6.0 dB" },
        { "mid", midNode, [] (Values&) {}, "MID: 1200 Hz  +0.0 dB  Q 1.10" },
        { "mid boost", midNode, [] (Values& v) { v.midFreq = 250.4f; v.midGain = 4.5f; v.midQ = 0.5f; }, "MID: 250 Hz  +4.5 dB  Q 0.50" },
        { "high shelf", highNode, [] (Values&) {}, "HI (2.8kHz): +0.0 dB" },
        { "high shelf in hertz", highNode, [] (Values& v) { v.hiFreq = 999.5f; v.hiGain = 18.0f; }, "HI (1000Hz): +18.0 dB" },
        { "high cut at 19500", highCutNode, [] (Values& v) { v.hiCut = 19500.0f; }, "HI CUT: Off" },
        { "high cut just below", highCutNode, [] (Values& v) { v.hiCut = 19499.5f; }, "HI CUT: 19500 Hz" },
        { "no node", 5, [] (Values&) {}, "" },
        { "no node below", -1, [] (Values&) {}, "" },
    };

    for (const auto& c : cases)
    {
        Values v;
        c.change (v);
        EXPECT_EQ (readoutText (c.node, v), juce::String (c.expected)) << c.name;
    }
}

TEST_F (EqGraph, HoverShowsTheReadoutOfTheDraggedNodeFirst)
{
    const auto mid = nodeAt (midNode);
    // Paints afresh on each call and samples (500, 20), a spot the readout box covers when shown.
    const auto readoutPixel = [this] { return imageprobe::paint (*graph).getPixelAt ((int) plot().right() - 200, (int) plot().y + 8); };

    const auto without = readoutPixel();
    events.moveTo (mid.x, mid.y);
    EXPECT_EQ (graph->getHoverNode(), midNode);
    const auto with = readoutPixel();
    EXPECT_GT (imageprobe::channelDistance (with, without), 4) << "the readout box appears";

    events.moveTo (10.0f, 10.0f);
    EXPECT_EQ (graph->getHoverNode(), -1);
    EXPECT_EQ (readoutPixel(), without);
}
