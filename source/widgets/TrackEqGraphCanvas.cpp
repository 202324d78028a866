/*
 * Draws a set of EQ values as a draggable graph and turns pointer gestures back into value
 * reports. Values arrive through setControlValues, and node positions, hit tests, curve and
 * readout are computed from that one stored copy. A drag does not write to the copy: it leaves
 * through onNodeDragged and shows only once the owner sends new values back. The spectra take a
 * separate path, where updateAnalysis turns scope samples into smoothed levels that paint later
 * reads. Those levels persist between calls, so how fast they rise and fall depends on how often
 * updateAnalysis runs.
 */
#include "widgets/TrackEqGraphCanvas.h"

#include "engine/ScopeRing.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/WidgetFonts.h"

#include <algorithm>
#include <cmath>

using namespace eqgraph;

namespace
{
    constexpr float minGainDb = -24.0f;
    constexpr float maxGainDb = 18.0f;
    constexpr float gainSpanDb = maxGainDb - minGainDb;
    constexpr float hitRadius = 14.0f;
    // The header fixes the transform at order 12, the window at 4096 and fftData at 8192 floats,
    // so this has to stay 4096 for them to fit together.
    constexpr int fftSize = ScopeRing::size;
    constexpr int lastBin = fftSize / 2 - 2; // 2046: its upper neighbour 2047 is the last read
    // A full-scale sine gives a magnitude of half the transform size, 2048, because the window is
    // normalised to keep the average gain at 1. Dividing by this puts such a sine at 0 dB.
    constexpr float fullScale = 0.5f * (float) fftSize;

    constexpr juce::uint32 cutColour = 0xffe3964a;

    const char* const nodeLabels[nodeCount] { "LC", "LO", "M", "HI", "HC" };

    /** 20 Hz .. 20 kHz over fraction 0..1 of the axis. */
    double axisFrequency (double fraction) noexcept
    {
        // 1000 is the ratio of 20 kHz to 20 Hz, so equal steps of fraction are equal musical
        // intervals: 0.5 gives 20 * 31.6, about 632 Hz.
        return 20.0 * std::pow (1000.0, fraction);
    }

    juce::String roundedHz (float hz)
    {
        return juce::String (std::lround (hz));
    }

    juce::Rectangle<int> truncated (float x, float y, float w, float h)
    {
        // Whole-pixel boxes keep small text steady. The casts cut towards zero rather than
        // rounding.
        return { (int) x, (int) y, (int) w, (int) h };
    }
}

//==============================================================================
Plot Plot::forSize (float w, float h) noexcept
{
    Plot p;
    p.x = 28.0f;
    p.y = 12.0f;
    // The margins leave room for gain labels on the left and frequency labels below. A 728 x 190
    // component gives a 672 x 156 plot whose bottom edge is at y = 168. A component smaller than
    // its margins gets a size of 0, never a negative one.
    p.width = std::max (0.0f, w - 56.0f);
    p.height = std::max (0.0f, std::max (0.0f, h - 24.0f) - 10.0f);
    return p;
}

float Plot::frequencyToX (float hz) const noexcept
{
    // Clamping first keeps zero and negative frequencies away from the logarithm. 200 Hz lands a
    // third of the way across, as log(10) / log(1000) = 1/3.
    const float f = juce::jlimit (20.0f, 20000.0f, hz);
    return x + width * std::log (f / 20.0f) / std::log (1000.0f);
}

float Plot::xToFrequency (float px) const noexcept
{
    // The divisor is at least 1, so a plot of zero width cannot divide by zero. Positions outside
    // the plot read as 20 Hz or 20 kHz.
    const float t = juce::jlimit (0.0f, 1.0f, (px - x) / std::max (width, 1.0f));
    return 20.0f * std::pow (1000.0f, t);
}

float Plot::gainToY (float dB) const noexcept
{
    // 0 dB is not in the middle: it sits (0 + 24) / 42 = 0.57 of the height above the bottom.
    // Gains outside -24 to 18 dB stay on the nearest edge.
    return bottom() - height * juce::jlimit (0.0f, 1.0f, (dB - minGainDb) / gainSpanDb);
}

float Plot::yToGain (float py) const noexcept
{
    return juce::jlimit (0.0f, 1.0f, (bottom() - py) / std::max (height, 1.0f)) * gainSpanDb + minGainDb;
}

std::array<juce::Point<float>, nodeCount> eqgraph::nodePositions (const Plot& p, const Values& v) noexcept
{
    // The order must follow the Node enum, since hitTestNode returns the array index as the node.
    // The cuts have no gain of their own, so both sit on the 0 dB line.
    return { { { p.frequencyToX (v.loCut), p.gainToY (0.0f) },
               { p.frequencyToX (v.loFreq), p.gainToY (v.loGain) },
               { p.frequencyToX (v.midFreq), p.gainToY (v.midGain) },
               { p.frequencyToX (v.hiFreq), p.gainToY (v.hiGain) },
               { p.frequencyToX (v.hiCut), p.gainToY (0.0f) } } };
}

int eqgraph::hitTestNode (const Plot& p, const Values& v, juce::Point<float> point) noexcept
{
    const auto nodes = nodePositions (p, v);
    int best = -1;
    // Starting from the radius lets one comparison do two jobs, limiting the reach and finding the
    // nearest. With nodes 9 and 6 px away, the first sets the bound to 9 and the second then
    // replaces it.
    float bestDistance = hitRadius;

    for (int i = 0; i < nodeCount; ++i)
    {
        const float d = nodes[(size_t) i].getDistanceFrom (point);

        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

juce::String eqgraph::readoutText (int node, const Values& v)
{
    switch (node)
    {
        case lowCutNode:
            // The cut reads "Off" slightly above its 20 Hz end stop, so a node does not have to
            // sit exactly on the limit.
            return "LO CUT: " + (v.loCut <= 22.0f ? juce::String ("Off") : roundedHz (v.loCut) + " Hz");
        case lowNode:
            return "LO (" + roundedHz (v.loFreq) + " Hz): " + juce::String::formatted ("%+.1f dB", (double) v.loGain);
        case midNode:
            return "MID: " + roundedHz (v.midFreq) + " Hz  "
                 + juce::String::formatted ("%+.1f dB  Q %.2f", (double) v.midGain, (double) v.midQ);
        case highNode:
            return "HI ("
                 + (v.hiFreq >= 1000.0f ? juce::String::formatted ("%.1fkHz", (double) v.hiFreq / 1000.0)
                                        : roundedHz (v.hiFreq) + "Hz")
                 + "): " + juce::String::formatted ("%+.1f dB", (double) v.hiGain);
        case highCutNode:
            return "HI CUT: " + (v.hiCut >= 19500.0f ? juce::String ("Off") : roundedHz (v.hiCut) + " Hz");
        default:
            break;
    }

    return {};
}

Response::Response (const Values& v, double rate) noexcept
    : sampleRate (rate)
{
    // The knob names and the design names run opposite ways for the cuts: loCut is the high-pass
    // frequency and hiCut the low-pass one.
    EqualiserSettings s;
    s.highPassHz = v.loCut;
    s.lowShelfHz = v.loFreq;
    s.lowShelfDb = v.loGain;
    s.peakHz = v.midFreq;
    s.peakQ = v.midQ;
    s.peakDb = v.midGain;
    s.highShelfHz = v.hiFreq;
    s.highShelfDb = v.hiGain;
    s.lowPassHz = v.hiCut;

    designEqualiser (coefficients, s, sampleRate);

    // Coefficients are designed either way, but an inactive stage leaves the section choice at its
    // default, not taken from these values.
    if (v.active)
        used = equaliserSectionsInUse (s);
}

float Response::gainDbAt (float hz) const noexcept
{
    const auto& c = coefficients;
    // Sections in series multiply, so the squared magnitudes are collected in one product starting
    // at 1, which is 0 dB.
    float m = 1.0f;

    // The cuts run as two identical sections each.
    if (used.highPass)
    {
        // h is already a squared magnitude; squaring it again accounts for the second section. One
        // section at 0.5 (-3 dB) becomes 0.25 (-6 dB) for the pair.
        const float h = biquadMagnitudeSquared (c.highPass, hz, sampleRate);
        m *= h * h;
    }
    if (used.lowShelf)
        m *= biquadMagnitudeSquared (c.lowShelf, hz, sampleRate);
    if (used.peak)
        m *= biquadMagnitudeSquared (c.peak, hz, sampleRate);
    if (used.highShelf)
        m *= biquadMagnitudeSquared (c.highShelf, hz, sampleRate);
    if (used.lowPass)
    {
        const float l = biquadMagnitudeSquared (c.lowPass, hz, sampleRate);
        m *= l * l;
    }

    // The factor is 10, not 20, because m is a squared magnitude. The lower bound of 1e-6 gives
    // the -60 dB floor and keeps log10 away from zero.
    return 10.0f * std::log10 (std::max (m, 1.0e-6f));
}

//==============================================================================
TrackEqGraphCanvas::TrackEqGraphCanvas (TarvikAudioProcessor& p, int t, juce::Colour accent)
    : processor (p), track (t), curveColour (accent)
{
    // The default source reads through the processor reference, so the processor must outlive the
    // canvas.
    scopeSource = [this] (int ring, bool post, float* out) { processor.copyScopeRing (ring, post, out); };
    // -90 lies under the -84 dB floor, and the first analysis step clamps it into range. Until
    // then the trace draws flat along the bottom edge.
    preSpectrum.fill (-90.0f);
    postSpectrum.fill (-90.0f);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

TrackEqGraphCanvas::~TrackEqGraphCanvas() = default;

void TrackEqGraphCanvas::setControlValues (bool active, float loCut, float loFreq, float loGain, float midFreq,
                                           float midGain, float midQ, float hiFreq, float hiGain, float hiCut)
{
    // The list fills Values by position. Nine of the ten arguments are floats, so a swapped pair
    // would still compile; argument order and field order must change together.
    values = { active, loCut, loFreq, loGain, midFreq, midGain, midQ, hiFreq, hiGain, hiCut };
    repaint();
}

void TrackEqGraphCanvas::setCurveColour (juce::Colour colour)
{
    curveColour = colour;
    repaint();
}

void TrackEqGraphCanvas::setPostOverlay (bool on)
{
    // The post levels are kept when the overlay goes off. They stop being painted and fade in
    // updateAnalysis, so switching it on again soon starts from what is left of them.
    postOverlay = on;
    repaint();
}

Plot TrackEqGraphCanvas::plot() const noexcept
{
    return Plot::forSize ((float) getWidth(), (float) getHeight());
}

double TrackEqGraphCanvas::sampleRate() const noexcept
{
    // The lower limit keeps the rate usable as a divisor even when 0 is stored. A relaxed load is
    // enough because only the number itself is needed, with no ordering against other data.
    return std::max (8000.0, processor.displaySampleRate.load (std::memory_order_relaxed));
}

Response TrackEqGraphCanvas::currentResponse() const noexcept
{
    return Response (values, sampleRate());
}

//==============================================================================
void TrackEqGraphCanvas::updateAnalysis()
{
    analyseScopeRing (false, preSpectrum.data());

    // With the overlay off the post ring is not read; the levels only fall by 3.5 dB a step, so
    // one at 0 dB reaches the -84 dB floor after 24 steps.
    if (postOverlay)
        analyseScopeRing (true, postSpectrum.data());
    else
        for (auto& v : postSpectrum)
            v = std::max (spectrumFloorDb, v - 3.5f);

    repaint();
}

// Windows and transforms the latest samples, picks a level for each of 360 log-spaced points, then
// smooths it against the level already in spectrum. The array is therefore input as well as output
// and must hold 360 valid levels on entry.
void TrackEqGraphCanvas::analyseScopeRing (bool postEffects, float* spectrum)
{
    if (spectrum == nullptr)
        return;

    float samples[fftSize];
    // A source that writes nothing, or only part of the block, leaves silence in the rest instead
    // of stack contents.
    std::fill (samples, samples + fftSize, 0.0f);
    // The constructor stores the track as given, so it is limited here before it selects a ring: 5
    // would read ring 2.
    scopeSource (juce::jlimit (0, 2, track), postEffects, samples);

    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));

    // The transform works in place and needs twice its size as room, so the whole array is
    // cleared, including what the last call left behind.
    std::fill (fftData.begin(), fftData.end(), 0.0f);
    // Below a peak of 0.00001 (-100 dB) the transform is skipped and each point aims for the
    // floor.
    const bool heard = peak > 0.00001f;

    if (heard)
    {
        std::copy (samples, samples + fftSize, fftData.begin());
        window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
        fft.performFrequencyOnlyForwardTransform (fftData.data(), false);
    }

    const double sr = sampleRate();
    const float* m = fftData.data();
    const auto binPosition = [sr] (int point)
    {
        // Converts a point to a fractional bin: frequency times transform size over sample rate.
        // At 48 kHz, 1 kHz falls at bin 85.3.
        return axisFrequency ((double) point / (spectrumPoints - 1)) * fftSize / sr;
    };

    for (int i = 0; i < spectrumPoints; ++i)
    {
        const double p = binPosition (i);
        // Bin 0, the constant offset, is left out. The upper limit keeps the read of lo + 1 within
        // the measured bins.
        const int lo = (int) juce::jlimit (1.0, (double) lastBin, std::floor (p));
        const double next = std::floor (binPosition (std::min (i + 1, spectrumPoints - 1)));
        // The comparison happens before the cast, and hi never drops below lo, so the range always
        // holds a bin. At 8 kHz the last point asks for bin 10240, and both ends become 2046.
        const int hi = next >= (double) (lastBin + 1) ? lastBin : std::max ((int) next, lo);

        float level = spectrumFloorDb;

        if (heard)
        {
            float t;

            // At the low end several points share one bin; blending it with its upper neighbour
            // avoids a staircase.
            if (lo == hi)
            {
                // The clamp matters when lo was moved: at 96 kHz, 20 Hz is bin 0.85 but lo is 1,
                // and the fraction would be negative.
                const float frac = (float) juce::jlimit (0.0, 1.0, p - lo);
                t = (m[lo] + (m[lo + 1] - m[lo]) * frac) / fullScale;
            }
            else
            {
                // Where a point spans several bins the loudest one counts, so a narrow peak
                // between two points still shows. hi is inclusive, hence the + 1.
                t = *std::max_element (m + lo, m + hi + 1) / fullScale;
            }

            if (t > 0.000001f)
                level = juce::jlimit (spectrumFloorDb, 6.0f, 20.0f * std::log10 (t));
        }

        float v = spectrum[i];
        // Rises quickly and falls slowly. A jump from -84 to 0 dB covers 62 % of the gap in one
        // step and reaches -31.9, while a fall loses a fixed 2.4 dB per step, 35 steps from 0 dB
        // to the floor.
        v = level > v ? v + 0.62f * (level - v) : v - 2.4f;
        spectrum[i] = juce::jlimit (spectrumFloorDb, 6.0f, v);
    }
}

//==============================================================================
void TrackEqGraphCanvas::report (int index, float value, int gesture)
{
    if (onNodeDragged)
        onNodeDragged (index, value, gesture);
}

void TrackEqGraphCanvas::reportDrag (int node, juce::Point<float> position, int gesture)
{
    const auto p = plot();
    const float f = p.xToFrequency (position.x);
    const float g = juce::jlimit (minGainDb, maxGainDb, p.yToGain (position.y));

    // Each band node reports frequency and then gain under the same gesture mark, so both
    // parameters get their own start and end. Index 5, the Q, has no drag direction and is left to
    // the wheel. A low node pulled to 5 kHz reports 600 Hz.
    switch (node)
    {
        case lowCutNode:  report (0, juce::jlimit (20.0f, 400.0f, f), gesture); break;
        case lowNode:     report (1, juce::jlimit (50.0f, 600.0f, f), gesture); report (2, g, gesture); break;
        case midNode:     report (3, juce::jlimit (200.0f, 5000.0f, f), gesture); report (4, g, gesture); break;
        case highNode:    report (6, juce::jlimit (1200.0f, 12000.0f, f), gesture); report (7, g, gesture); break;
        case highCutNode: report (8, juce::jlimit (1500.0f, 20000.0f, f), gesture); break;
        default: break;
    }
}

void TrackEqGraphCanvas::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitTestNode (plot(), values, e.position);

    // Repaints only when the node under the pointer changes, not for each movement.
    if (hit != hoverNode)
    {
        hoverNode = hit;
        setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::CrosshairCursor);
        repaint();
    }
}

void TrackEqGraphCanvas::mouseExit (const juce::MouseEvent&)
{
    if (hoverNode != -1)
    {
        hoverNode = -1;
        repaint();
    }
}

void TrackEqGraphCanvas::mouseDown (const juce::MouseEvent& e)
{
    // The panel's keys (undo, playback) keep working after a click here.
    if (auto* parent = getParentComponent())
        parent->grabKeyboardFocus();

    // The node is chosen once, at the press, so a fast drag cannot lose it or pick up a neighbour
    // on the way.
    dragNode = hitTestNode (plot(), values, e.position);

    if (dragNode >= 0 && onNodeDragged)
    {
        // The press already reports the pointer's position, so a node grabbed off centre moves to
        // the pointer at once, by less than 14 px.
        reportDrag (dragNode, e.position, -1);
        repaint();
    }
}

void TrackEqGraphCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (dragNode >= 0 && onNodeDragged)
        reportDrag (dragNode, e.position, 0);
}

void TrackEqGraphCanvas::mouseUp (const juce::MouseEvent& e)
{
    // A press on empty space started no gesture, so its release must not report an end.
    if (dragNode < 0)
        return;

    if (onNodeDragged)
        reportDrag (dragNode, e.position, 1);

    // Also without a callback: a press must not leave the readout stuck on its node.
    dragNode = -1;
    repaint();
}

void TrackEqGraphCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int hit = hitTestNode (plot(), values, e.position);

    // JUCE sends the double click after the second release, so the gestures opened by that press
    // are closed before the resets open their own.
    if (hit < 0 || ! onNodeDragged)
        return;

    struct Default { int index; float value; };
    static constexpr Default lowCut[] { { 0, 20.0f } };
    static constexpr Default low[] { { 1, 160.0f }, { 2, 0.0f } };
    static constexpr Default mid[] { { 3, 1200.0f }, { 4, 0.0f }, { 5, 1.1f } };
    static constexpr Default high[] { { 6, 2800.0f }, { 7, 0.0f } };
    static constexpr Default highCut[] { { 8, 20000.0f } };

    const auto resetAll = [this] (const auto& defaults)
    {
        for (const auto& d : defaults)
        {
            // The same value goes out twice, as the start and the end of a gesture, so each reset
            // is a complete edit.
            report (d.index, d.value, -1);
            report (d.index, d.value, 1);
        }
    };

    // The mid node also resets its Q. Since hit is known to be a node here, the default branch can
    // only be the high cut.
    switch (hit)
    {
        case lowCutNode:  resetAll (lowCut); break;
        case lowNode:     resetAll (low); break;
        case midNode:     resetAll (mid); break;
        case highNode:    resetAll (high); break;
        default:          resetAll (highCut); break;
    }

    repaint();
}

void TrackEqGraphCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag the wheel belongs to the dragged node, even if the pointer has left its 14 px
    // radius.
    const int node = dragNode >= 0 ? dragNode : hitTestNode (plot(), values, e.position);

    if (node != midNode || ! onNodeDragged)
        return;

    // Steps build on the stored Q, so they add up only as the owner sends each new value back. A
    // deltaY of 0.25 takes 1.1 to 1.45.
    const float q = juce::jlimit (0.5f, 6.0f, values.midQ + 1.4f * wheel.deltaY);
    report (5, q, -1);
    report (5, q, 1);
}

//==============================================================================
void TrackEqGraphCanvas::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (juce::Colour (0xff0c1016));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const auto p = plot();

    // The limits of 40 and 30 px are for the plot; with its margins the component needs at least
    // 96 x 64 before more than the background appears.
    if (p.tooSmall())
        return;

    paintGrid (g, p);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        // Stroke width would otherwise spill over the plot's edge. The nodes are painted after
        // this scope ends, so one on the edge stays a full circle.
        g.reduceClipRegion (juce::Rectangle<float> (p.x, p.y, p.width, p.height).toNearestInt());

        // The post spectrum goes first so that the pre spectrum lies over it, and the response
        // curve over both.
        if (postOverlay)
            paintSpectrum (g, p, postSpectrum.data(), juce::Colour (0xffe3964a).withAlpha (0.22f),
                           juce::Colour (0xfff2aa5c).withAlpha (0.76f), 1.1f);

        paintSpectrum (g, p, preSpectrum.data(), juce::Colour (0xff4ea649).withAlpha (postOverlay ? 0.28f : 0.36f),
                       juce::Colour (0xff76d468).withAlpha (0.78f), 1.15f);

        if (postOverlay)
        {
            g.setColour (juce::Colour (0xff121720).withAlpha (0.82f));
            g.fillRoundedRectangle (p.x + 4.0f, p.y + 2.0f, 114.0f, 15.0f, 2.5f);
            g.setFont (widgetFont (8.5f, true));
            g.setColour (juce::Colour (0xff76d468));
            g.drawText ("PRE", juce::Rectangle<float> (p.x + 4.0f, p.y + 2.0f, 56.0f, 15.0f),
                        juce::Justification::centred, true);
            g.setColour (juce::Colour (0xfff2aa5c));
            g.drawText ("POST", juce::Rectangle<float> (p.x + 60.0f, p.y + 2.0f, 58.0f, 15.0f),
                        juce::Justification::centred, true);
        }

        paintCurve (g, p);
    }

    paintNodes (g, p);

    // A dragged node takes the readout even when the pointer rests on another one.
    const int shown = dragNode >= 0 ? dragNode : hoverNode;

    if (shown >= 0)
    {
        const juce::Rectangle<float> box (p.right() - 2.0f - 206.0f, p.y, 206.0f, std::min (16.0f, p.height));
        // The cast selects the byte overload of withAlpha, where 0xd9 is about 85 % opaque; the
        // float overload expects 0 to 1.
        g.setColour (juce::Colour (0xff121720).withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (0xffeceff4));
        g.setFont (widgetFont (9.5f, true));
        g.drawText (readoutText (shown, values), box.reduced (4.0f, 0.0f), juce::Justification::centredRight, true);
    }

    g.setColour (juce::Colour (0xff2b3443));
    // The half-pixel inset puts the one-pixel outline on whole pixels instead of blurring it over
    // two.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f, 1.0f);
}

void TrackEqGraphCanvas::paintGrid (juce::Graphics& g, const Plot& p)
{
    // Each frequency doubles the last, which spaces the lines evenly, about a tenth of the width
    // apart. The two arrays are read by the same index and must keep the same length.
    static constexpr float frequencies[] { 25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800 };
    static const char* const frequencyLabels[] { "25", "50", "100", "200", "400", "800", "1.6k", "3.2k", "6.4k", "12.8k" };

    g.setFont (widgetFont (8.5f));

    for (size_t i = 0; i < std::size (frequencies); ++i)
    {
        const float x = (float) (int) p.frequencyToX (frequencies[i]);
        g.setColour (juce::Colour (0xff1b222d));
        g.drawVerticalLine ((int) x, p.y, p.bottom());
        g.setColour (juce::Colour (0xff788498));
        g.drawText (frequencyLabels[i], truncated (x - 16.0f, p.bottom() + 1.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    for (int dB = 18; dB >= -24; dB -= 6)
    {
        const bool zero = dB == 0;
        const int y = (int) p.gainToY ((float) dB);
        g.setColour (juce::Colour (zero ? 0xff374354 : 0xff1a202a));
        g.fillRect (juce::Rectangle<float> (p.x, (float) y, p.width, 1.0f));
        g.setColour (juce::Colour (zero ? 0xffbcc7d8 : 0xff6e7a8e));
        g.drawText (juce::String (dB), juce::Rectangle<int> (2, y - 6, 24, 12), juce::Justification::centredRight, true);
    }
}

void TrackEqGraphCanvas::paintSpectrum (juce::Graphics& g, const Plot& p, const float* levels, juce::Colour fill,
                                        juce::Colour line, float lineWidth)
{
    // Two paths are built: area runs down to the baseline and is filled, while trace stays open so
    // that no line is stroked along the sides or bottom.
    juce::Path area, trace;
    area.startNewSubPath (p.x, p.bottom());

    for (int i = 0; i < spectrumPoints; ++i)
    {
        const float x = p.x + p.width * (float) i / (spectrumPoints - 1);
        // The spectrum has its own scale, not the gain axis: -76 dB is the bottom edge, 0 dB the
        // top and -38 dB half way. Levels beyond either end stay on the edge.
        const float y = p.bottom() - p.height * juce::jlimit (0.0f, 1.0f, (levels[i] + 76.0f) / 76.0f);
        area.lineTo (x, y);

        if (i == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }

    area.lineTo (p.right(), p.bottom());
    area.closeSubPath();

    g.setColour (fill);
    g.fillPath (area);
    g.setColour (line);
    g.strokePath (trace, juce::PathStrokeType (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void TrackEqGraphCanvas::paintCurve (juce::Graphics& g, const Plot& p)
{
    // Built once per paint, because constructing it designs all the filter sections; the points
    // then only evaluate it.
    const Response response = currentResponse();
    const float zeroY = p.gainToY (0.0f);
    juce::Path area, trace;
    // The fill starts and ends on the 0 dB line, so boosts fill upwards and cuts downwards.
    area.startNewSubPath (p.x, zeroY);

    for (int j = 0; j < curvePoints; ++j)
    {
        const double fraction = (double) j / (curvePoints - 1);
        // A deep cut at -60 dB becomes -32 here, and gainToY then holds it on the bottom edge at
        // -24.
        const float dB = juce::jlimit (-32.0f, 22.0f, response.gainDbAt ((float) axisFrequency (fraction)));
        const float x = p.x + p.width * (float) fraction;
        const float y = p.gainToY (dB);
        area.lineTo (x, y);

        if (j == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }

    area.lineTo (p.right(), zeroY);
    area.closeSubPath();

    const auto c = values.active ? curveColour.brighter (0.35f) : juce::Colour (0xff6b7485);
    g.setColour (c.withAlpha ((juce::uint8) 0x24));
    g.fillPath (area);
    g.setColour (c);
    g.strokePath (trace, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TrackEqGraphCanvas::paintNodes (juce::Graphics& g, const Plot& p)
{
    // Uses the same positions as hitTestNode, so a circle is drawn exactly where it can be
    // grabbed.
    const auto nodes = nodePositions (p, values);
    const auto bandColour = curveColour.brighter (0.25f);

    for (int i = 0; i < nodeCount; ++i)
    {
        const auto centre = nodes[(size_t) i];
        const bool hot = i == hoverNode || i == dragNode;
        const float r = hot ? 7.5f : 6.0f;
        const bool cut = i == lowCutNode || i == highCutNode;
        // The inactive grey wins over both other colours; the cuts keep theirs whichever curve
        // colour is set.
        const auto fill = ! values.active ? juce::Colour (0xff566070) : (cut ? juce::Colour (cutColour) : bandColour);
        const auto circle = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);

        g.setColour (fill);
        g.fillEllipse (circle);
        g.setColour (juce::Colour (hot ? 0xffffffff : 0xff12151b));
        g.drawEllipse (circle, hot ? 1.6f : 1.1f);

        g.setColour (juce::Colours::white);
        g.setFont (widgetFont (7.5f, true));
        g.drawText (nodeLabels[i], truncated (centre.x - 8.0f, centre.y - 6.0f, 16.0f, 12.0f),
                    juce::Justification::centred, true);
    }
}
