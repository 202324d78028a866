#include "widgets/TarvikTrackMeter.h"

#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** Where the segment centres of a 14 px wide meter lie, per layout. */
    struct Layout
    {
        int height;
        int count;
        float innerBottom;
        float pitch;
        int leftX, rightX;
    };

    // Tall at 52: panel from 8, 12 segments of 3.3 px up from 49.8, columns 2..6.2 and 7.8..12.
    // Short at 51: 12 segments of 46/12 px up from 48.5, columns 2.5..6 and 8..11.5.
    constexpr Layout tall { 52, 12, 49.8f, 3.3f, 4, 10 };
    constexpr Layout shortLayout { 51, 12, 48.5f, 46.0f / 12.0f, 4, 9 };

    /** The lit segments of one column, bottom first, as a string of 1 and 0. */
    juce::String litColumn (const juce::Image& image, const Layout& layout, int x)
    {
        juce::String lit;
        for (int i = 0; i < layout.count; ++i)
        {
            const int y = (int) std::floor (layout.innerBottom - ((float) i + 0.5f) * layout.pitch);
            const auto c = image.getPixelAt (x, y);
            lit << (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > 0x90 ? "1" : "0");
        }
        return lit;
    }

    struct MeterFixture
    {
        explicit MeterFixture (const Layout& l) : layout (l) { meter.setSize (14, layout.height); }

        juce::String left() { return litColumn (imageprobe::paint (meter), layout, layout.leftX); }
        juce::String right() { return litColumn (imageprobe::paint (meter), layout, layout.rightX); }

        bool clipLampLit()
        {
            const auto image = imageprobe::paint (meter);
            return imageprobe::pixelNear (image, 7, 3, juce::Colour (0xfff2483e), 24);
        }

        Layout layout;
        TarvikTrackMeter meter;
    };
}

TEST (Meter, GainsLightSegmentsFromTheBottomInBothLayouts)
{
    struct Case { float left, right; const char* litLeft; const char* litRight; };
    // 0.5 is -6 dB: 0.875 of the scale. 0.75 (0.948) would reach the top
    // segment by the rule of the others; only 0.871 (0.975) lights it.
    const Case cases[] = {
        { 0.0f,   1.0e-5f, "000000000000", "000000000000" },
        { 0.004f, 0.5f,    "000000000000", "111111111110" },
        { 0.871f, 1.0f,    "111111111111", "111111111111" },
        { 1.5f,   0.25f,   "111111111111", "111111111000" },
        { 0.75f,  0.871f,  "111111111110", "111111111111" },
    };

    for (const auto* layout : { &tall, &shortLayout })
        for (const auto& c : cases)
        {
            MeterFixture f (*layout);
            f.meter.setLevels (c.left, c.right);
            SCOPED_TRACE (juce::String ("height ") + juce::String (layout->height) + " gains " + juce::String (c.left)
                          + ", " + juce::String (c.right));
            EXPECT_EQ (f.left(), c.litLeft);
            EXPECT_EQ (f.right(), c.litRight);
        }
}

TEST (Meter, FiftyTwoPixelsHighIsTheTallLayoutWithAClipLamp)
{
    MeterFixture t (tall);
    t.meter.setLevels (1.0f, 0.0f);
    EXPECT_TRUE (t.clipLampLit());

    // The short layout has no lamp: its top rows are the frame and the top segment.
    MeterFixture s (shortLayout);
    s.meter.setLevels (1.0f, 0.0f);
    EXPECT_FALSE (s.clipLampLit());
    EXPECT_EQ (s.left(), "111111111111");
}

TEST (Meter, HeldPeakFallsByTheDecayAndShowsAsOneSegment)
{
    MeterFixture f (tall);
    f.meter.setLevels (1.0f, 1.0f);
    EXPECT_TRUE (f.meter.isClipping());
    EXPECT_TRUE (f.clipLampLit());

    // Silence now: the peak decays to 0.965, out of the top segment, so the
    // lamp goes out with the first decay; the peak shows one segment lower.
    f.meter.setLevels (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.meter.getPeakLeft(), 0.965f);
    EXPECT_FALSE (f.meter.isClipping());
    EXPECT_FALSE (f.clipLampLit());
    EXPECT_EQ (f.left(), "000000000010");

    // A level above the decayed peak takes over; one below only slows the fall.
    f.meter.setLevels (0.5f, 0.1f);
    EXPECT_NEAR (f.meter.getPeakLeft(), 0.965f * 0.965f, 1.0e-6);
    EXPECT_NEAR (f.meter.getPeakRight(), 0.965f * 0.965f, 1.0e-6);
    f.meter.setLevels (1.0f, 0.1f);
    EXPECT_FLOAT_EQ (f.meter.getPeakLeft(), 1.0f);

    for (int i = 0; i < 200; ++i)
        f.meter.setLevels (0.0f, 0.0f);
    EXPECT_EQ (f.left(), "000000000000") << "a peak below 0.02 shows nothing";
}

TEST (Meter, ClickClearsThePeaksAtOnceAndReports)
{
    MeterFixture f (tall);
    int clicks = 0;
    f.meter.onClick = [&] { ++clicks; };
    f.meter.setLevels (1.0f, 0.7f);
    f.meter.setLevels (0.0f, 0.0f);
    ASSERT_EQ (f.left(), "000000000010");

    ComponentEvents (f.meter).click (7.0f, 30.0f);

    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (f.meter.getPeakLeft(), 0.0f);
    EXPECT_EQ (f.meter.getPeakRight(), 0.0f);
    EXPECT_EQ (f.left(), "000000000000");
    EXPECT_EQ (f.right(), "000000000000");
}

TEST (Meter, EveryCallRepaintsAndNonFiniteGainsCountAsSilence)
{
    TarvikTrackMeter meter;
    meter.setSize (10, 80);
    auto& repaints = countRepaints (meter);

    meter.setLevels (0.5f, 0.5f);
    meter.setLevels (0.5f, 0.5f);
    EXPECT_EQ (repaints.wholeRepaints, 2);

    meter.setLevels (std::nanf (""), INFINITY);
    EXPECT_EQ (meter.getLevelLeft(), 0.0f);
    EXPECT_EQ (meter.getLevelRight(), 0.0f);
    EXPECT_TRUE (std::isfinite (meter.getPeakLeft()));
    EXPECT_NEAR (meter.getPeakLeft(), TarvikTrackMeter::normalise (0.5f) * 0.965f, 1.0e-6);
    EXPECT_NEAR (meter.getPeakRight(), TarvikTrackMeter::normalise (0.5f) * 0.965f, 1.0e-6);

    meter.setLevels (-1.0f, 0.00001f);
    EXPECT_EQ (meter.getLevelLeft(), 0.0f);
    EXPECT_EQ (meter.getLevelRight(), 0.0f);
}
