#pragma once

// A track's stereo level meter: two columns of lamp segments on a 48 dB scale
// with a slowly falling held peak and a clip lamp. A click clears the peaks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikTrackMeter : public juce::Component
{
public:
    TarvikTrackMeter() = default;

    /** Called after a click cleared the peaks. */
    std::function<void()> onClick;

    /** Linear gains of both channels; repaints on every call, so a held peak
        falls by 0.965 a call. A non-finite gain counts as silence. */
    void setLevels (float left, float right);

    float getLevelLeft() const noexcept { return levelLeft; }
    float getLevelRight() const noexcept { return levelRight; }
    float getPeakLeft() const noexcept { return peakLeft; }
    float getPeakRight() const noexcept { return peakRight; }

    /** 0 at or below 0.00001, else 0 dBFS at 1 on a 48 dB scale, clamped to 0..1. */
    static float normalise (float gain) noexcept;

    /** Whether segment i (0 at the bottom) of n shows a level or a held peak. */
    static bool segmentLit (int i, int n, float level, float peak) noexcept;

    static constexpr int tallLayoutHeight = 52;
    static constexpr float clipThreshold = 0.975f;

    bool isClipping() const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void paintTall (juce::Graphics&);
    void paintShort (juce::Graphics&);

    float levelLeft = 0.0f, levelRight = 0.0f;
    float peakLeft = 0.0f, peakRight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikTrackMeter)
};
