// The shared drawing helpers, the clamped colour maths and the area-averaging
// resampler with its cache of reductions.

#include "widgets/AreaResample.h"
#include "widgets/ColourMath.h"
#include "widgets/LookAndFeelTestAccess.h"

#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <functional>

using Access = TarvikDialLookAndFeelTestAccess;

namespace
{
    // Starts fully transparent, so a pixel with any alpha was painted by the code under test. The
    // software image type keeps that independent of the platform's native images.
    juce::Image canvas (int w = 64, int h = 48)
    {
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    /** Vertical stripes two pixels wide, black and white. */
    juce::Image stripes (int w, int h)
    {
        auto image = canvas (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, (x / 2) % 2 == 0 ? juce::Colours::black : juce::Colours::white);
        return image;
    }

    using Helper = std::function<void (TarvikDialLookAndFeel&, juce::Graphics&)>;

    struct HelperRow
    {
        const char* name;
        Helper draw;
    };

    // The lambdas copy the area, centre and radius, so the rows stay usable after the function
    // returns.
    std::vector<HelperRow> everyHelper (juce::Rectangle<float> area)
    {
        const auto c = area.getCentre();
        // A third of the shorter side: 10 for a 40 x 30 area, 0 when one side is 0 and about -1.7
        // for -5 x -5. The screw and LED rows thus get a zero or negative radius from an empty
        // area.
        const float r = juce::jmin (area.getWidth(), area.getHeight()) / 3.0f;
        return {
            { "keycap", [=] (auto& laf, auto& g) { laf.drawKeycap (g, area, false, juce::Colours::red.withAlpha (0.3f), false); } },
            { "keycap down grey", [=] (auto& laf, auto& g) { laf.drawKeycap (g, area, true, {}, true); } },
            { "screw", [=] (auto& laf, auto& g) { laf.drawRackScrew (g, c.x, c.y, r); } },
            { "frame", [=] (auto& laf, auto& g) { laf.drawModuleFrame (g, area, juce::Colour (0xff39424b), juce::Colour (0xff22282e), 6.0f); } },
            { "panel", [=] (auto&, auto& g) { TarvikDialLookAndFeel::drawPanel (g, area, 4.0f); } },
            { "led lit", [=] (auto&, auto& g) { TarvikDialLookAndFeel::drawLed (g, c.x, c.y, r, true, juce::Colours::lime, juce::Colours::darkgreen); } },
            { "led dark", [=] (auto&, auto& g) { TarvikDialLookAndFeel::drawLed (g, c.x, c.y, r, false, juce::Colours::lime, juce::Colours::darkgreen); } },
            { "lcd", [=] (auto&, auto& g) { TarvikDialLookAndFeel::drawLcdScreen (g, area, 3.0f); } },
        };
    }
}

// Paints over a helper's drawing and expects the canvas to be one flat colour. A clip region left
// narrowed by the helper would keep fillAll from reaching the outer pixels, and the old content
// would show there.
TEST (DrawingHelpers, EveryHelperRestoresTheGraphicsState)
{
    auto skinned = std::make_unique<TarvikDialLookAndFeel>();
    auto bare = Access::makeWithoutImages();
    const juce::Colour probe (0xff123456);

    for (auto* laf : { skinned.get(), bare.get() })
        for (const auto& helper : everyHelper ({ 6.3f, 5.2f, 40.0f, 30.0f }))
        {
            SCOPED_TRACE (helper.name);
            auto image = canvas();
            juce::Graphics g (image);
            g.setColour (juce::Colours::green);
            helper.draw (*laf, g);
            g.setColour (probe);
            g.fillAll();

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_TRUE (imageprobe::pixelNear (image, x, y, probe, 0));
        }
}

TEST (DrawingHelpers, EmptyAreasAndMissingImagesDrawNothing)
{
    auto skinned = std::make_unique<TarvikDialLookAndFeel>();
    auto bare = Access::makeWithoutImages();

    for (auto area : { juce::Rectangle<float> (10, 10, 0, 20), juce::Rectangle<float> (10, 10, 20, 0),
                       juce::Rectangle<float> (10, 10, -5, -5) })
        for (const auto& helper : everyHelper (area))
        {
            SCOPED_TRACE (juce::String (helper.name) + " " + area.toString());
            auto image = canvas();
            juce::Graphics g (image);
            helper.draw (*skinned, g);
            EXPECT_TRUE (imageprobe::isClear (image));
        }

    // No keycap image: not even the well; no cache entry either.
    auto image = canvas();
    {
        juce::Graphics g (image);
        bare->drawKeycap (g, { 4, 4, 40, 20 }, false, juce::Colours::red, false);
    }
    EXPECT_TRUE (imageprobe::isClear (image));
    EXPECT_EQ (Access::keycapCacheNext (*bare), 0u);

    // No screw image: the vector screw, head lit from the upper left.
    {
        juce::Graphics g (image);
        bare->drawRackScrew (g, 32, 24, 10);
    }
    // Radius 10 around (32, 24): the first probe lies 9 px above the centre, just inside the rim.
    // The next two compare a point up and left of the centre with one down and right of it.
    EXPECT_GT (image.getPixelAt (32, 15).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (27, 18).getBrightness(), image.getPixelAt (38, 31).getBrightness());
}

// Follows the write index through a full round of the cache. A miss renders a face into the next
// slot and moves the index on; a hit leaves both index and image alone.
TEST (DrawingHelpers, KeycapCacheFillsSlotsInTurnAndReusesThem)
{
    TarvikDialLookAndFeel laf;
    auto image = canvas (200, 100);
    juce::Graphics g (image);
    const auto& cache = Access::keycapCache (laf);

    laf.drawKeycap (g, { 2, 2, 40, 20 }, false, {}, false);
    laf.drawKeycap (g, { 2, 2, 40, 20 }, true, {}, false);
    EXPECT_EQ (Access::keycapCacheNext (laf), 2u);
    EXPECT_EQ (cache[0].width, 75);   // twice the 37.6 px face, rounded
    EXPECT_EQ (cache[0].height, 35);
    EXPECT_FALSE (cache[0].down);
    EXPECT_TRUE (cache[1].down);

    const auto first = cache[0].image.getPixelData();
    laf.drawKeycap (g, { 50, 50, 40, 20 }, false, {}, false);   // same size elsewhere: a hit
    laf.drawKeycap (g, { 2, 2, 40, 20 }, true, {}, false);
    EXPECT_EQ (Access::keycapCacheNext (laf), 2u);
    EXPECT_EQ (cache[0].image.getPixelData(), first);

    // 23 more sizes: the 25th rendering replaces slot 0.
    for (int i = 0; i < 23; ++i)
        laf.drawKeycap (g, { 2, 2, 20.0f + (float) i, 12 }, false, {}, i % 2 == 0);

    // Two faces are cached already, so the loop's first 22 fill slots 2 to 23 and the index wraps
    // to 0. The last one, i = 22, is 42 px wide and grey; it lands in slot 0 and leaves the index
    // at 1.
    EXPECT_EQ (Access::keycapCacheNext (laf), 1u);
    EXPECT_EQ (cache[0].width, juce::roundToInt (2.0f * (42.0f - 2.4f)));
    EXPECT_TRUE (cache[0].grey);
    EXPECT_TRUE (cache[1].down);   // untouched until the next miss

    TarvikDialLookAndFeel small;
    {
        juce::Graphics g2 (image);
        small.drawKeycap (g2, { 5, 5, 3, 3 }, false, {}, false);
    }
    // A 3 px key leaves a 0.6 px face, which doubled would be about 1 px. The cached size stops at
    // 8 x 8 instead, so the image stays valid.
    const auto& tiny = Access::keycapCache (small)[0];
    EXPECT_EQ (tiny.width, 8);
    EXPECT_EQ (tiny.height, 8);
    EXPECT_EQ (tiny.image.getWidth(), 8);
    EXPECT_EQ (tiny.image.getHeight(), 8);
}

TEST (DrawingHelpers, KeycapShowsWellFaceAndTint)
{
    TarvikDialLookAndFeel laf;
    auto plain = canvas (80, 40), tinted = canvas (80, 40);
    {
        juce::Graphics g (plain);
        laf.drawKeycap (g, { 0, 0, 80, 30 }, false, {}, false);
    }
    {
        juce::Graphics g (tinted);
        laf.drawKeycap (g, { 0, 0, 80, 30 }, false, juce::Colour (0xb8ff0000), false);
    }

    const auto face = plain.getPixelAt (40, 12);
    EXPECT_LT (imageprobe::channelDistance (face, juce::Colour (0xffe3dfd2)), 14) << imageprobe::hex (face);
    // The plain face is a near-neutral cream whose red and green differ by about 4, so a lead of
    // 80 has to come from the tint, drawn at roughly 72 % alpha.
    EXPECT_GT (tinted.getPixelAt (40, 12).getRed(), tinted.getPixelAt (40, 12).getGreen() + 80);
    EXPECT_EQ (plain.getPixelAt (40, 35).getAlpha(), 0);   // below the well and its lip
}

TEST (DrawingHelpers, LedShowsOnlyTheColourOfItsState)
{
    const juce::Colour on (0xffff0000), off (0xff0000ff);

    for (bool lit : { false, true })
    {
        auto image = canvas (40, 40);
        {
            juce::Graphics g (image);
            // Mid grey has equal red and blue, so the background adds to neither count, and black
            // or white shading over it stays neutral.
            g.fillAll (juce::Colour (0xff808080));
            TarvikDialLookAndFeel::drawLed (g, 20, 20, 6, lit, on, off);
        }

        int reddish = 0, bluish = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                reddish += c.getRed() > c.getBlue() + 24 ? 1 : 0;
                bluish += c.getBlue() > c.getRed() + 24 ? 1 : 0;
            }

        EXPECT_EQ (lit ? bluish : reddish, 0) << (lit ? "lit" : "dark");
        EXPECT_GT (lit ? reddish : bluish, 40) << (lit ? "lit" : "dark");
    }
}

TEST (DrawingHelpers, ModuleFrameClipsPlainOrRounded)
{
    TarvikDialLookAndFeel laf;

    for (float corner : { 0.0f, 0.5f, 6.0f })
    {
        auto image = canvas (40, 30);
        {
            juce::Graphics g (image);
            laf.drawModuleFrame (g, { 0, 0, 40, 30 }, juce::Colour (0xff39424b), juce::Colour (0xff22282e), corner);
        }

        const bool rounded = corner > 0.5f;
        // With radius 6 even the nearest point of pixel (0, 0) is about 7.1 px from the arc's
        // centre at (6, 6), so the pixel gets no partial coverage and its alpha is exactly 0.
        for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (39, 29) })
        {
            if (rounded)
                EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << corner;
            else
                EXPECT_GE (image.getPixelAt (p.x, p.y).getAlpha(), 250) << corner;
        }
        EXPECT_EQ (image.getPixelAt (20, 15).getAlpha(), 255);
    }
}

TEST (DrawingHelpers, ColourMathClampsWhereJuceWouldWrap)
{
    struct Case
    {
        juce::uint32 in;
        float amount;
        bool brighter;
        juce::uint32 out;
    };

    // Brighter computes 255 - (255 - c) / (1 + amount) and darker c / (1 + amount), with fractions
    // dropped. Red 200 brightened by 0.5 gives 255 - 55 / 1.5 = 218.3, so 0xda; darkened by 0.25
    // it gives 160, so 0xa0. Alpha passes through unchanged.
    const Case cases[] = {
        { 0x80000000, -0.04f, true, 0x80000000 },    // 255 - 255 / 0.96 < 0: clamped, not wrapped
        { 0xffc86432, -0.04f, true, 0xffc55d29 },
        { 0xffc86432, 0.5f, true, 0xffda9776 },
        { 0xffc86432, 0.25f, false, 0xffa05028 },
        { 0xffffffff, 0.0f, false, 0xffffffff },
        { 0x40102030, -0.5f, false, 0x40204060 },
    };

    for (const auto& c : cases)
    {
        const auto result = c.brighter ? colourmath::brighter (juce::Colour (c.in), c.amount)
                                       : colourmath::darker (juce::Colour (c.in), c.amount);
        EXPECT_EQ (result.getARGB(), c.out) << std::hex << c.in << " " << c.amount;
    }

    // Positive amounts agree with JUCE's own.
    const juce::Colour sample (0xff3a7bd5);
    EXPECT_EQ (colourmath::brighter (sample, 0.3f).getARGB(), sample.brighter (0.3f).getARGB());
    EXPECT_EQ (colourmath::darker (sample, 0.3f).getARGB(), sample.darker (0.3f).getARGB());
}

TEST (DrawingHelpers, ResamplerAveragesCoveredAreasInPremultipliedColour)
{
    // Three pixels into two: each output takes one and a half inputs.
    auto row = canvas (3, 1);
    row.setPixelAt (0, 0, juce::Colour (0xff000000));
    row.setPixelAt (1, 0, juce::Colour (0xff969696));
    row.setPixelAt (2, 0, juce::Colour (0xffffffff));
    const auto two = resampleArea (row, row.getBounds(), 2, 1);
    // The first output takes the whole black pixel and half of the 150 one: (0 + 75) / 1.5 = 50,
    // or 0x32. The second takes the other half and the white: (75 + 255) / 1.5 = 220, or 0xdc.
    EXPECT_TRUE (imageprobe::pixelNear (two, 0, 0, juce::Colour (0xff323232), 1));
    EXPECT_TRUE (imageprobe::pixelNear (two, 1, 0, juce::Colour (0xffdcdcdc), 1));

    // Stripes average to grey instead of aliasing.
    const auto grey = resampleArea (stripes (144, 144), { 0, 0, 144, 144 }, 36, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
            ASSERT_TRUE (imageprobe::pixelNear (grey, x, y, juce::Colour (0xff808080), 1));

    // Half clear, half red: half-transparent red, no dark fringe.
    auto half = canvas (2, 1);
    half.setPixelAt (1, 0, juce::Colours::red);
    const auto one = resampleArea (half, half.getBounds(), 1, 1);
    // Alpha averages to 127.5. Premultiplied red averages to the same value, so dividing by alpha
    // restores 255; averaging plain red values would have halved it.
    EXPECT_NEAR (one.getPixelAt (0, 0).getAlpha(), 128, 1);
    EXPECT_EQ (one.getPixelAt (0, 0).getRed(), 255);
    EXPECT_EQ (one.getPixelAt (0, 0).getGreen(), 0);

    // Growing interpolates; a source outside the image gives a clear result; no size gives null.
    const auto grown = resampleArea (row, row.getBounds(), 6, 1);
    EXPECT_LT (grown.getPixelAt (1, 0).getRed(), grown.getPixelAt (2, 0).getRed());
    EXPECT_TRUE (imageprobe::isClear (resampleArea (row, { 10, 10, 4, 4 }, 3, 3)));
    EXPECT_FALSE (resampleArea (row, row.getBounds(), 0, 3).isValid());
}

// Follows the reduction cache through drawSkinArea. Source areas more than twice the destination
// size get a cached, averaged copy; the key uses the size in device pixels, after the transform.
TEST (DrawingHelpers, SkinAreasAreReducedAtThePhysicalSizeAndCached)
{
    TarvikDialLookAndFeel laf;
    auto& skins = Access::skins (laf);
    const auto source = stripes (144, 144 * 3);
    const int before = skins.cachedReductionCount();

    auto image = canvas (80, 80);
    {
        juce::Graphics g (image);
        laf.drawSkinArea (g, source, { 0, 144, 144, 144 }, { 2, 2, 35, 35 });
    }
    EXPECT_EQ (skins.cachedReductionCount(), before + 1);

    // Stays 2 px inside the drawn square to avoid its edges. One output pixel spans 144 / 35 =
    // 4.11 source columns, not a whole stripe period, so the grey can lean by about 3.5 levels;
    // hence the wider tolerance.
    for (int y = 4; y < 35; ++y)
        for (int x = 4; x < 35; ++x)
            ASSERT_TRUE (imageprobe::pixelNear (image, x, y, juce::Colour (0xff808080), 6));

    {
        juce::Graphics g (image);
        laf.drawSkinArea (g, source, { 0, 144, 144, 144 }, { 2, 2, 35, 35 });   // a hit
        // Scaling by 2 turns 35 units into 70 device pixels. 144 / 70 = 2.06 is still above 2, so
        // a second reduction is made.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        laf.drawSkinArea (g, source, { 0, 144, 144, 144 }, { 2, 2, 35, 35 });   // 70 physical pixels
    }
    EXPECT_EQ (skins.cachedReductionCount(), before + 2);
    // Asking for 70 x 70 directly finds the entry made by the scaled draw, as the unchanged count
    // on the next line confirms.
    EXPECT_EQ (skins.reduction (source, { 0, 144, 144, 144 }, 70, 70).getWidth(), 70);
    EXPECT_EQ (skins.cachedReductionCount(), before + 2);

    // Up to twice the destination is drawn directly.
    {
        juce::Graphics g (image);
        laf.drawSkinArea (g, source, { 0, 0, 144, 144 }, { 0, 0, 72, 72 });
    }
    // 144 / 72 is exactly 2, the limit at which no reduction is needed, so nothing is added.
    EXPECT_EQ (skins.cachedReductionCount(), before + 2);
}

TEST (DrawingHelpers, ReductionCacheStaysWithinItsBounds)
{
    TarvikDialLookAndFeel laf;
    auto& skins = Access::skins (laf);
    const auto source = stripes (96, 96);

    for (int w = 1; w <= 30; ++w)
        for (int h = 1; h <= 20; ++h)
            skins.reduction (source, source.getBounds(), w, h);

    EXPECT_LE (skins.cachedReductionCount(), SkinImages::maxReductions);
    EXPECT_LE (skins.cachedReductionBytes(), SkinImages::maxReductionBytes);

    // The most recent ones survive.
    const int count = skins.cachedReductionCount();
    // 30 x 20 was the last size requested, so it should still be cached; a hit adds no entry.
    skins.reduction (source, source.getBounds(), 30, 20);
    EXPECT_EQ (skins.cachedReductionCount(), count);
}
