#pragma once

// The response graph of one track's EQ stage: the track's spectra before and
// after its effects, the stage's magnitude response as the engine designs it,
// five draggable band nodes and a readout of the node under the mouse.

#include "engine/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TarvikAudioProcessor;

namespace eqgraph
{
    constexpr int spectrumPoints = 360;
    constexpr int curvePoints = 160;
    constexpr float spectrumFloorDb = -84.0f;

    enum Node { lowCutNode, lowNode, midNode, highNode, highCutNode, nodeCount };

    /** The stage values the graph shows, in knob order. */
    struct Values
    {
        bool active = true;
        float loCut = 20.0f, loFreq = 160.0f, loGain = 0.0f;
        float midFreq = 1200.0f, midGain = 0.0f, midQ = 1.1f;
        float hiFreq = 2800.0f, hiGain = 0.0f, hiCut = 20000.0f;
    };

    /** The plot inside a component of that size, and the mappings onto it. */
    struct Plot
    {
        float x = 0, y = 0, width = 0, height = 0;

        static Plot forSize (float w, float h) noexcept;

        float bottom() const noexcept { return y + height; }
        float right() const noexcept { return x + width; }
        /** Too small to draw anything but the background. */
        bool tooSmall() const noexcept { return width < 40.0f || height < 30.0f; }

        float frequencyToX (float hz) const noexcept;
        float xToFrequency (float px) const noexcept;
        float gainToY (float dB) const noexcept;
        float yToGain (float py) const noexcept;
    };

    /** Where each node sits. */
    std::array<juce::Point<float>, nodeCount> nodePositions (const Plot& plot, const Values& v) noexcept;
    /** The nearest node strictly closer than 14 px, the lower index on a tie; -1 for none. */
    int hitTestNode (const Plot& plot, const Values& v, juce::Point<float> point) noexcept;
    /** The readout line of a node; empty for an index outside the nodes. */
    juce::String readoutText (int node, const Values& v);

    /** The response of a stage as the engine runs it. */
    class Response
    {
    public:
        Response (const Values& v, double sampleRate) noexcept;
        /** Gain in dB at a frequency, unclamped (-60 dB floor). */
        float gainDbAt (float hz) const noexcept;

    private:
        EqualiserCoefficients coefficients;
        EqualiserSections used;
        double sampleRate;
    };
}

class TrackEqGraphCanvas : public juce::Component
{
public:
    TrackEqGraphCanvas (TarvikAudioProcessor& processor, int track, juce::Colour accent);
    ~TrackEqGraphCanvas() override;

    /** (parameter index in knob order, value, gesture: -1 first, 0 inside, +1 last). */
    std::function<void (int parameterIndex, float value, int gesture)> onNodeDragged;

    void setControlValues (bool active, float loCut, float loFreq, float loGain, float midFreq, float midGain,
                           float midQ, float hiFreq, float hiGain, float hiCut);
    void setCurveColour (juce::Colour colour);
    void setPostOverlay (bool on);

    /** One analysis step: the pre-effects spectrum, and the post-effects one
        with the overlay on (else it decays); repaints. Allocates nothing. */
    void updateAnalysis();
    /** Measures one of the track's scope rings into 360 smoothed levels. */
    void analyseScopeRing (bool postEffects, float* spectrum);

    const eqgraph::Values& getValues() const noexcept { return values; }
    juce::Colour getCurveColour() const noexcept { return curveColour; }
    bool isPostOverlayOn() const noexcept { return postOverlay; }
    int getHoverNode() const noexcept { return hoverNode; }
    int getDragNode() const noexcept { return dragNode; }
    const float* getPreSpectrum() const noexcept { return preSpectrum.data(); }
    const float* getPostSpectrum() const noexcept { return postSpectrum.data(); }
    /** The response now drawn, at the sample rate the engine runs at. */
    eqgraph::Response currentResponse() const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    friend struct TrackEqGraphCanvasTestAccess;

    /** Fills 4096 samples of a ring, oldest first; tests and the probe replace it. */
    using ScopeSource = std::function<void (int track, bool postEffects, float* out)>;

    eqgraph::Plot plot() const noexcept;
    double sampleRate() const noexcept;
    void reportDrag (int node, juce::Point<float> position, int gesture);
    void report (int index, float value, int gesture);
    void paintGrid (juce::Graphics& g, const eqgraph::Plot& p);
    void paintSpectrum (juce::Graphics& g, const eqgraph::Plot& p, const float* levels, juce::Colour fill,
                        juce::Colour line, float lineWidth);
    void paintCurve (juce::Graphics& g, const eqgraph::Plot& p);
    void paintNodes (juce::Graphics& g, const eqgraph::Plot& p);

    TarvikAudioProcessor& processor;
    int track;
    juce::Colour curveColour;
    ScopeSource scopeSource;
    juce::dsp::FFT fft { 12 };
    juce::dsp::WindowingFunction<float> window { 4096, juce::dsp::WindowingFunction<float>::hann, true };
    std::array<float, 8192> fftData {};
    std::array<float, eqgraph::spectrumPoints> preSpectrum;
    std::array<float, eqgraph::spectrumPoints> postSpectrum;
    bool postOverlay = false;
    eqgraph::Values values;
    int hoverNode = -1;
    int dragNode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackEqGraphCanvas)
};
