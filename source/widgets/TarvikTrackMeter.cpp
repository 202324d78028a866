/*
 * Turns linear gains into positions on a 0..1 scale and draws them as two columns of segments.
 * setLevels is the input: it normalises both gains, updates the held peaks from the result and
 * repaints. The two paint layouts work out their own segment count and sizes, then share
 * SegmentPaths and segmentLit, so they agree on what is lit. Peaks fall per setLevels call and not
 * by elapsed time, so the caller's rate sets the speed.
 */
#include "widgets/TarvikTrackMeter.h"

#include <cmath>

namespace
{
    juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

    // Infinity becomes silence as well as NaN, so it does not show as clipping.
    float finiteOrSilence (float gain) noexcept { return std::isfinite (gain) ? gain : 0.0f; }

    // Rises at once, falls by 3.5% a call and stops at the current level: 0.8 with a level of 0.5
    // gives 0.772. The fall works on the normalised scale, not on the gain.
    float heldPeak (float oldPeak, float level) noexcept
    {
        return level >= oldPeak ? level : juce::jmax (oldPeak * 0.965f, level);
    }

    struct SegmentColours
    {
        juce::uint32 litGreen, litYellow, litRed, offGreen, offYellow, offRed;
    };

    constexpr SegmentColours tallColours { 0xff52d468, 0xffe8c246, 0xffef5044, 0xff15241a, 0xff2e2616, 0xff2c1515 };
    constexpr SegmentColours shortColours { 0xff5cd472, 0xffe8be4a, 0xffea4e44, 0xff142318, 0xff2e2616, 0xff2b1615 };

    /** The segments of both columns, gathered by colour so that each colour
        is one fill (the segments never touch, so the union draws the same). */
    struct SegmentPaths
    {
        // Indexed by zone: 0 green, 1 yellow, 2 red, the order that the colour arrays in fill()
        // rely on.
        juce::Path glow[3], lit[3], unlit[3];

        void addColumn (float x, float k, float innerBottom, float pitch, float s, int n,
                        float level, float peak, bool tall)
        {
            for (int i = 0; i < n; ++i)
            {
                const float f = (float) (i + 1) / (float) n;
                // The top two segments are red whatever n is. With n at 12, indices 0 to 7 are
                // green, 8 and 9 yellow, 10 and 11 red.
                const int zone = i >= n - 2 ? 2 : (f > 0.72f ? 1 : 0);
                const bool on = TarvikTrackMeter::segmentLit (i, n, level, peak);
                const float y = innerBottom - (float) (i + 1) * pitch + (pitch - s) * 0.5f;

                if (on && tall)
                    glow[zone].addRoundedRectangle (x - 0.6f, y - 0.5f, k + 1.2f, s + 1.0f, 0.8f);

                (on ? lit : unlit)[zone].addRoundedRectangle (x, y, k, s, tall ? 0.6f : 0.8f);
            }
        }

        void fill (juce::Graphics& g, const SegmentColours& colours) const
        {
            const juce::uint32 litColours[] = { colours.litGreen, colours.litYellow, colours.litRed };
            const juce::uint32 offColours[] = { colours.offGreen, colours.offYellow, colours.offRed };

            for (int zone = 0; zone < 3; ++zone)
            {
                // The glow goes first because it is larger and translucent; the solid segment then
                // covers its middle.
                fillIfAny (g, glow[zone], argb (litColours[zone]).withAlpha ((juce::uint8) 0x47));
                fillIfAny (g, lit[zone], argb (litColours[zone]));
                fillIfAny (g, unlit[zone], argb (offColours[zone]));
            }
        }

        static void fillIfAny (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
        {
            if (! path.isEmpty())
            {
                g.setColour (colour);
                g.fillPath (path);
            }
        }
    };
}

float TarvikTrackMeter::normalise (float gain) noexcept
{
    // Written as a negated comparison so that NaN also ends here, and the logarithm never sees
    // zero or less.
    if (! (gain > 0.00001f))
        return 0.0f;

    // A gain of 1 gives 1; 0.5 is about -6 dB and gives 42 / 48, about 0.87; -48 dB and below give
    // 0.
    return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (gain) + 48.0f) / 48.0f);
}

bool TarvikTrackMeter::segmentLit (int i, int n, float level, float peak) noexcept
{
    const float f = (float) (i + 1) / (float) n;
    const bool top = i == n - 1;

    // An ordinary segment lights once the level is 35% of the way into it: for n 12 and i 5, f is
    // 0.5 and the limit about 0.446. The top one waits for clipThreshold, about -1.2 dBFS, so it
    // works as a clip mark.
    const bool showsLevel = top ? level >= clipThreshold : level >= f - 0.65f / (float) n;
    const bool showsPeak = peak > 0.02f && (top ? peak >= clipThreshold : std::abs (peak - f) <= 0.6f / (float) n);
    return showsLevel || showsPeak;
}

void TarvikTrackMeter::setLevels (float left, float right)
{
    // The output stage hands over finite gains already; a NaN here would stick in the held peak.
    levelLeft = normalise (finiteOrSilence (left));
    levelRight = normalise (finiteOrSilence (right));
    peakLeft = heldPeak (peakLeft, levelLeft);
    peakRight = heldPeak (peakRight, levelRight);
    repaint();
}

bool TarvikTrackMeter::isClipping() const noexcept
{
    // The levels are tested too, since a click clears only the peaks. The lamp is not held for
    // long: a peak of 1 falls to 0.965 on the next quieter call, already under the threshold.
    return juce::jmax (levelLeft, levelRight) >= clipThreshold || juce::jmax (peakLeft, peakRight) >= clipThreshold;
}

// The levels stay, so the columns remain lit, and the next setLevels lifts the peaks back to at
// least the current level.
void TarvikTrackMeter::mouseDown (const juce::MouseEvent&)
{
    peakLeft = 0.0f;
    peakRight = 0.0f;
    repaint();

    if (onClick)
        onClick();
}

void TarvikTrackMeter::paint (juce::Graphics& g)
{
    // The short layout has no clip lamp; there the red top segment alone shows clipping.
    if (getHeight() >= tallLayoutHeight)
        paintTall (g);
    else
        paintShort (g);
}

void TarvikTrackMeter::paintTall (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float c = juce::jmin (h, 6.0f);
    const float top = c + juce::jmin (h - c, 2.0f);
    const float b = h - top;

    // Clip lamp
    g.setColour (argb (0x2cffffff));
    g.drawRoundedRectangle (0.0f, 0.7f, w, c, 1.6f, 0.8f);
    g.setColour (argb (0xff0c0f12));
    g.fillRoundedRectangle (0.0f, 0.0f, w, c, 1.6f);

    if (isClipping())
    {
        g.setColour (argb (0x55ff3d36));
        g.fillRoundedRectangle (0.0f, 0.0f, w, c, 1.5f);
        g.setColour (argb (0xfff2483e));
    }
    else
    {
        g.setColour (argb (0xff311414));
    }

    g.fillRoundedRectangle (1.2f, 1.2f, juce::jmax (0.0f, w - 2.4f), juce::jmax (0.0f, c - 2.4f), 1.0f);
    g.setColour (argb (0xff1a2024));
    g.drawRoundedRectangle (0.0f, 0.0f, w, c, 1.6f, 0.9f);

    // Bar panel
    const juce::Rectangle<float> panel (0.0f, top, w, b);
    g.setColour (argb (0x34ffffff));
    g.drawRoundedRectangle (panel.translated (0.0f, 0.8f), 2.4f, 0.9f);
    g.setColour (argb (0xff090c0f));
    g.fillRoundedRectangle (panel, 2.4f);

    const float innerW = w - 4.0f;
    const float innerH = b - 4.4f;

    if (innerW > 0.0f && innerH > 0.0f)
    {
        const int n = juce::jlimit (12, 18, (int) (innerH / 4.4f));
        const float pitch = innerH / (float) n;
        const float s = juce::jmax (pitch - 1.2f, 1.6f);
        // A column keeps at least 2.5 px even if the pair outgrows innerW, and leftX still centres
        // it: at a width of 8, k is 2.5 and leftX 0.7.
        const float k = juce::jmax ((innerW - 1.6f) * 0.5f, 2.5f);
        const float leftX = innerW * 0.5f + 2.0f - (2.0f * k + 1.6f) * 0.5f;
        const float innerBottom = top + 2.2f + innerH;

        SegmentPaths segments;
        segments.addColumn (leftX, k, innerBottom, pitch, s, n, levelLeft, peakLeft, true);
        segments.addColumn (leftX + k + 1.6f, k, innerBottom, pitch, s, n, levelRight, peakRight, true);
        segments.fill (g, tallColours);
    }

    // Glass
    if (w > 1.6f && b > 1.6f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        const auto glassArea = panel.reduced (0.8f);
        juce::Path clip;
        clip.addRoundedRectangle (glassArea, juce::jmin (2.0f, glassArea.getWidth() * 0.5f, glassArea.getHeight() * 0.5f));
        g.reduceClipRegion (clip);

        juce::Path glass;
        glass.startNewSubPath (0.0f, top);
        glass.lineTo (w, top);
        glass.lineTo (w, top + 0.36f * b);
        glass.lineTo (0.0f, top + 0.48f * b);
        glass.closeSubPath();
        g.setGradientFill (juce::ColourGradient::vertical (argb (0x24eef8ff), top, argb (0x08d0e8f4), top + 0.48f * b));
        g.fillPath (glass);
    }

    g.setColour (argb (0xff1e2429));
    g.drawRoundedRectangle (panel, 2.4f, 1.0f);
}

void TarvikTrackMeter::paintShort (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (argb (0x38ffffff));
    g.drawRoundedRectangle (0.0f, 0.9f, w, h, 2.8f, 1.0f);
    g.setColour (argb (0xff0d1114));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.8f);
    g.setColour (argb (0xff20262b));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 2.8f, 1.1f);

    const float innerW = w - 5.0f;
    const float innerH = h - 5.0f;

    if (innerW <= 0.0f || innerH <= 0.0f)
        return;

    const int n = juce::jlimit (8, 12, (int) (innerH / 2.9f));
    const float pitch = innerH / (float) n;
    // Keeps segments from getting too thin: at a height of 25 the pitch is 2.5 and s is 1.6 rather
    // than 1.5.
    const float s = juce::jmax (pitch - 1.0f, 1.6f);
    // Columns stop at 7.5 px, so a wide meter keeps them together in the middle: at a width of 30
    // the pair runs from 6.5 to 23.5.
    const float k = juce::jlimit (3.0f, 7.5f, (innerW - 2.0f) * 0.5f);
    const float leftX = innerW * 0.5f + 2.5f - (2.0f * k + 2.0f) * 0.5f;
    const float innerBottom = 2.5f + innerH;

    SegmentPaths segments;
    segments.addColumn (leftX, k, innerBottom, pitch, s, n, levelLeft, peakLeft, false);
    segments.addColumn (leftX + k + 2.0f, k, innerBottom, pitch, s, n, levelRight, peakRight, false);
    segments.fill (g, shortColours);
}
