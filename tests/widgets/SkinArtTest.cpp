// The embedded skin images: sizes, frames, pixel format, transparent margins,
// knob sweep and fixed light, keycap slices, wheel frames.

#include "widgets/SkinImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // For a strip, frameHeight is the height of one frame; for a single image it equals the full
    // height.
    struct ImageRow
    {
        const char* file;
        int width, height, frameHeight;
    };

    // The heights are whole numbers of frames: 14016 / 192 and 10512 / 144 are both 73, and 13858
    // / 338 is 41.
    const ImageRow imageTable[] = {
        { "knob_main_amber_strip.png", 192, 14016, 192 },
        { "knob_main_cyan_strip.png", 192, 14016, 192 },
        { "knob_small_silver_strip.png", 144, 10512, 144 },
        { "knob_fx_black_strip.png", 144, 10512, 144 },
        { "fader_cap_3d.png", 144, 112, 112 },
        { "rack_screw_3d.png", 128, 128, 128 },
        { "keycap_cream_up_3d.png", 256, 192, 192 },
        { "keycap_cream_down_3d.png", 256, 192, 192 },
        { "keycap_grey_up_3d.png", 256, 192, 192 },
        { "keycap_grey_down_3d.png", 256, 192, 192 },
        { "wheel_rubber_strip.png", 128, 13858, 338 },
    };

    // Decodes on each call, so tests keep the result in a local. The data pointer is not checked
    // here; the first test does that for every file in the table.
    juce::Image decodedFile (const char* file)
    {
        int size = 0;
        const char* data = SkinImages::embeddedFile (file, size);
        return SkinImages::decode (data, (std::size_t) size);
    }

    // Weighted brightness from 0 to 1, taken from the stored channel values without linearising
    // them. Alpha is ignored, so callers must pick opaque pixels themselves.
    float luminance (juce::Colour c)
    {
        return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
    }

    // The largest difference in a single channel, not the sum, so a tolerance of 12 holds for red,
    // green and blue separately. Alpha does not count.
    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    /** Angle in JUCE's convention (0 up, clockwise) of a point seen from the centre. */
    double juceAngle (double dx, double dy) { return std::atan2 (dx, -dy); }

    // The shorter way round between two angles, from 0 to pi. fmod leaves less than one full turn
    // in either direction, so one correction is enough: 3.1 and -3.1 differ by 6.2, which wraps to
    // -0.083 and returns 0.083.
    double angleDifference (double a, double b)
    {
        const double twoPi = juce::MathConstants<double>::twoPi;
        double d = std::fmod (a - b, twoPi);
        if (d > juce::MathConstants<double>::pi) d -= twoPi;
        if (d < -juce::MathConstants<double>::pi) d += twoPi;
        return std::abs (d);
    }
}

TEST (SkinArt, EveryFileIsAnRgbaPngOfItsSizeWithinTheSizeLimits)
{
    std::size_t total = 0;

    for (const auto& row : imageTable)
    {
        SCOPED_TRACE (row.file);
        int size = 0;
        const auto* bytes = reinterpret_cast<const juce::uint8*> (SkinImages::embeddedFile (row.file, size));
        ASSERT_NE (bytes, nullptr);
        // A PNG begins with 8 signature bytes and a 25-byte IHDR chunk, 33 in all. More than that
        // must exist before the header bytes below may be read.
        ASSERT_GT (size, 33);
        total += (std::size_t) size;

        EXPECT_LE (size, 3 << 20);
        EXPECT_EQ (juce::String ((const char*) bytes + 1, 3), "PNG");
        // IHDR data starts at byte 16 with width and height, 4 bytes each, which puts the bit
        // depth at 24 and the colour type at 25.
        EXPECT_EQ (bytes[24], 8) << "bit depth";
        EXPECT_EQ (bytes[25], 6) << "colour type RGBA";

        const auto image = SkinImages::decode (bytes, (std::size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);
        EXPECT_EQ (image.getHeight() % row.frameHeight, 0);
    }

    // The cast applies before the shift, giving 12 MiB. Eleven files at their own limit of 3 MiB
    // would reach 33, so the total is a separate, tighter bound.
    EXPECT_LE (total, (std::size_t) 12 << 20);
}

TEST (SkinArt, MarginsAreTransparentAndTheWheelIsOpaque)
{
    // Knob frames: nothing opaque beyond 0.98 of half the frame.
    for (const auto* file : { "knob_main_amber_strip.png", "knob_small_silver_strip.png", "knob_fx_black_strip.png" })
    {
        SCOPED_TRACE (file);
        const auto strip = decodedFile (file);
        const int w = strip.getWidth();

        // The first, middle and last frames. Frames are square, so the width also serves as the
        // frame height.
        for (int frame : { 0, 36, 72 })
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Measured from pixel centres, hence the 0.5. For a frame of 192 px alpha must
                    // be 0 beyond 94.08 and 255 within 86.4; the ring in between is left open for
                    // the soft edge.
                    const double r = std::hypot (x + 0.5 - w / 2.0, y + 0.5 - w / 2.0);
                    if (r > 0.98 * w / 2.0)
                        ASSERT_EQ (strip.getPixelAt (x, frame * w + y).getAlpha(), 0) << x << "," << y;
                    else if (r < 0.9 * w / 2.0)
                        ASSERT_EQ (strip.getPixelAt (x, frame * w + y).getAlpha(), 255) << x << "," << y;
                }
    }

    // Keycaps: only the cap rectangle is drawn.
    for (const auto* file : { "keycap_cream_up_3d.png", "keycap_grey_down_3d.png" })
    {
        SCOPED_TRACE (file);
        const auto cap = decodedFile (file);

        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
            {
                // The cap fills columns 9 to 246 and rows 10 to 181. Inside it only the centre
                // pixel is checked.
                const bool outside = x < 9 || x >= 247 || y < 10 || y >= 182;
                if (outside)
                    ASSERT_EQ (cap.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
            }

        EXPECT_EQ (cap.getPixelAt (128, 96).getAlpha(), 255);
    }

    const auto wheel = decodedFile ("wheel_rubber_strip.png");

    // Every seventh row is enough. 338 is not a multiple of 7, so the sampled rows shift from one
    // frame to the next.
    for (int y = 0; y < wheel.getHeight(); y += 7)
        for (int x = 0; x < wheel.getWidth(); ++x)
            ASSERT_EQ (wheel.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
}

TEST (SkinArt, KnobPointersFollowTheSweepWhileTheLightStaysPut)
{
    struct StripRow
    {
        const char* file;
        juce::uint32 indicator;
    };

    const StripRow strips[] = {
        { "knob_main_amber_strip.png", 0xfff69d34 },
        { "knob_main_cyan_strip.png", 0xff26e0f5 },
        { "knob_small_silver_strip.png", 0xff15191d },
        { "knob_fx_black_strip.png", 0xfff5f1e6 },
    };

    for (const auto& row : strips)
    {
        SCOPED_TRACE (row.file);
        const auto strip = decodedFile (row.file);
        const int w = strip.getWidth();
        ASSERT_EQ (strip.getHeight(), 73 * w);
        const juce::Colour indicator (row.indicator);
        std::vector<juce::Point<double>> highlights;

        for (int frame = 0; frame < 73; ++frame)
        {
            // Marks the pointer and 3 px around it in this frame, so that its blended edge pixels
            // cannot pass for highlights later.
            std::vector<bool> nearPointer ((size_t) (w * w), false);
            double sx = 0, sy = 0;
            int count = 0;

            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto c = strip.getPixelAt (x, frame * w + y);
                    if (c.getAlpha() >= 250 && colourDistance (c, indicator) <= 12)
                    {
                        sx += x + 0.5;
                        sy += y + 0.5;
                        ++count;

                        for (int dy = -3; dy <= 3; ++dy)
                            for (int dx = -3; dx <= 3; ++dx)
                                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < w)
                                    nearPointer[(size_t) ((y + dy) * w + x + dx)] = true;
                    }
                }

            // Enough matching pixels for a reliable centre, and a guard against dividing by zero
            // below.
            ASSERT_GT (count, w / 4) << "frame " << frame;
            // The sweep runs from 216 degrees over 288 degrees in 72 steps of 4. Frame 36 comes to
            // 360, straight up, and frame 72 to 504, the same as 144. The tolerance of 1.5 degrees
            // is under half a step, so a pointer that is one frame off fails.
            const double expected = 1.2 * juce::MathConstants<double>::pi
                                    + 1.6 * juce::MathConstants<double>::pi * frame / 72.0;
            const double measured = juceAngle (sx / count - w / 2.0, sy / count - w / 2.0);
            EXPECT_LT (juce::radiansToDegrees (angleDifference (measured, expected)), 1.5) << "frame " << frame;

            // The brightest pixels away from the pointer: the fixed highlights.
            std::vector<std::pair<float, int>> bright;

            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto c = strip.getPixelAt (x, frame * w + y);
                    if (c.getAlpha() >= 250 && ! nearPointer[(size_t) (y * w + x)])
                        bright.push_back ({ luminance (c), y * w + x });
                }

            // The brightest half percent of the frame's area: 184 pixels at 192 px, 103 at 144 px.
            const size_t top = (size_t) (w * w / 200);
            // Only the leading entries are needed in order. There must be at least that many
            // candidates, or the middle iterator would lie past the end.
            std::partial_sort (bright.begin(), bright.begin() + (long) top, bright.end(),
                               [] (auto a, auto b) { return a.first > b.first; });
            double hx = 0, hy = 0;

            for (size_t i = 0; i < top; ++i)
            {
                // The index was stored as y * w + x, so the remainder is the column and the
                // quotient the row.
                hx += bright[i].second % w + 0.5;
                hy += bright[i].second / w + 0.5;
            }

            highlights.push_back ({ hx / (double) top, hy / (double) top });
        }

        // Compares all pairs, not just neighbours, so a slow drift is caught too: 0.1 px per frame
        // would add up to 7.2 px.
        for (const auto& a : highlights)
            for (const auto& b : highlights)
                ASSERT_LT (a.getDistanceFrom (b), 2.0);

        // Upper left: the light's side.
        EXPECT_LT (highlights[36].x, w / 2.0);
        EXPECT_LT (highlights[36].y, w / 2.0);
    }
}

TEST (SkinArt, KeycapSlicesStretchWithoutSmearing)
{
    // Levels along the axis a cell is stretched in, per channel and alpha.
    auto spread = [] (const juce::Image& image, int x0, int x1, int y0, int y1, bool alongX) {
        // Finds the range of values along each line in the stretch direction and returns the
        // widest. An empty area returns 0.
        int worst = 0;
        const int outer0 = alongX ? y0 : x0, outer1 = alongX ? y1 : x1;
        const int inner0 = alongX ? x0 : y0, inner1 = alongX ? x1 : y1;

        for (int o = outer0; o < outer1; ++o)
        {
            // Starts afresh for each line. Lines may differ from one another, as the shading of a
            // bevel does; only change along the stretch would smear.
            int lo[4] = { 255, 255, 255, 255 }, hi[4] = { 0, 0, 0, 0 };

            for (int i = inner0; i < inner1; ++i)
            {
                const auto c = alongX ? image.getPixelAt (i, o) : image.getPixelAt (o, i);
                const int v[4] = { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() };
                for (int k = 0; k < 4; ++k)
                {
                    lo[k] = juce::jmin (lo[k], v[k]);
                    hi[k] = juce::jmax (hi[k], v[k]);
                }
            }

            for (int k = 0; k < 4; ++k)
                worst = juce::jmax (worst, hi[k] - lo[k]);
        }

        return worst;
    };

    struct Pair
    {
        const char* up;
        const char* down;
    };

    for (const auto& pair : { Pair { "keycap_cream_up_3d.png", "keycap_cream_down_3d.png" },
                              Pair { "keycap_grey_up_3d.png", "keycap_grey_down_3d.png" } })
    {
        for (const auto* file : { pair.up, pair.down })
        {
            SCOPED_TRACE (file);
            const auto cap = decodedFile (file);
            // The cuts at 37 and 219 across and 38 and 154 down leave corners of 28 px. Edges are
            // measured in the one direction they stretch, the centre in both, and the corners not
            // at all.
            EXPECT_LE (spread (cap, 37, 219, 10, 38, true), 3) << "top";
            EXPECT_LE (spread (cap, 37, 219, 154, 182, true), 3) << "bottom";
            EXPECT_LE (spread (cap, 37, 219, 38, 154, true), 3) << "centre across";
            EXPECT_LE (spread (cap, 9, 37, 38, 154, false), 3) << "left";
            EXPECT_LE (spread (cap, 219, 247, 38, 154, false), 3) << "right";
            EXPECT_LE (spread (cap, 37, 219, 38, 154, false), 3) << "centre down";
        }

        // Pressed: a darker face over a thinner front bevel.
        const auto up = decodedFile (pair.up), down = decodedFile (pair.down);
        EXPECT_LT (luminance (down.getPixelAt (128, 96)), luminance (up.getPixelAt (128, 96)) - 0.02f);

        // Counts upwards from the cap's lowest row, 181, while the pixels are darker than 93 % of
        // the face. The stop at row 100 bounds the loop if the whole column is dark.
        auto frontRows = [] (const juce::Image& cap) {
            const float face = luminance (cap.getPixelAt (128, 120));
            int rows = 0;
            for (int y = 181; y > 100 && luminance (cap.getPixelAt (128, y)) < 0.93f * face; --y)
                ++rows;
            return rows;
        };

        // The pressed bevel must be at least 5 rows shorter.
        EXPECT_LT (frontRows (down) + 4, frontRows (up));
    }
}

TEST (SkinArt, WheelRestsOnItsCentreMarkAndItsRibsTravelUp)
{
    const auto wheel = decodedFile ("wheel_rubber_strip.png");
    ASSERT_EQ (wheel.getHeight(), 41 * 338);

    // A profile down the middle of frame k, averaged over the central columns.
    auto profile = [&] (int k) {
        // Averaging 48 columns evens out fine texture, while the ribs and the mark, which run
        // across the wheel, remain.
        std::vector<float> p (338, 0.0f);
        for (int y = 0; y < 338; ++y)
            for (int x = 40; x < 88; ++x)
                p[(size_t) y] += luminance (wheel.getPixelAt (x, k * 338 + y)) / 48.0f;
        return p;
    };

    // At rest the light mark is centred on row 169.
    const auto rest = profile (20);
    // The search is limited to the rows around the middle, so a bright spot near the ends of the
    // frame cannot set the threshold.
    const float peak = *std::max_element (rest.begin() + 100, rest.begin() + 238);
    double rows = 0, sum = 0;
    for (int y = 100; y < 238; ++y)
        if (rest[(size_t) y] > 0.7f * peak)
        {
            rows += 1;
            sum += y + 0.5;
        }
    // The mean of the pixel centres, so a mark on rows 167 to 171 gives 169.5. The peak row itself
    // passes the threshold, which keeps the divisor above zero for any visible mark.
    EXPECT_NEAR (sum / rows, 169.5, 1.0);
    EXPECT_LT (rows, 8);

    std::vector<int> shifts;
    auto previous = profile (0);

    for (int k = 1; k <= 40; ++k)
    {
        const auto current = profile (k);
        int best = 0;
        double bestError = 1.0e9;

        // current (y) == previous (y + d) when the rubber moved up by d.
        for (int d = -13; d <= 13; ++d)
        {
            // The sum of squared differences over 118 rows. With d between -13 and 13, y + d stays
            // within 97 to 240, inside the frame.
            double error = 0;
            for (int y = 110; y < 228; ++y)
            {
                const double e = current[(size_t) y] - previous[(size_t) (y + d)];
                error += e * e;
            }
            // On a tie the earlier, more negative d stays. Two featureless frames would therefore
            // yield -13 and fail the check for upward movement.
            if (error < bestError)
            {
                bestError = error;
                best = d;
            }
        }

        shifts.push_back (best);
        previous = current;
    }

    // Checked pair by pair, so one frame that stands still or runs backwards is named instead of
    // vanishing in an average.
    for (size_t i = 0; i < shifts.size(); ++i)
        EXPECT_GT (shifts[i], 0) << "frames " << i << " to " << i + 1;
}

TEST (SkinArt, FaderCapAndScrewHaveTheirShapes)
{
    const auto cap = decodedFile ("fader_cap_3d.png");

    // These points lie just inside the four edges and the next ones just outside, which pins each
    // edge to within about 5 px.
    for (auto p : { juce::Point<int> (72, 9), juce::Point<int> (8, 56), juce::Point<int> (135, 56), juce::Point<int> (72, 103) })
        EXPECT_EQ (cap.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();

    for (auto p : { juce::Point<int> (3, 56), juce::Point<int> (140, 56), juce::Point<int> (72, 4), juce::Point<int> (72, 107) })
        EXPECT_EQ (cap.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

    // Looks for the dark line across the cap in its middle column. It should be at row 56, half of
    // the height of 112.
    int darkest = 10;
    for (int y = 10; y < 102; ++y)
        if (luminance (cap.getPixelAt (72, y)) < luminance (cap.getPixelAt (72, darkest)))
            darkest = y;
    EXPECT_NEAR (darkest, 56, 1);
    EXPECT_LT (luminance (cap.getPixelAt (72, 56)), 0.15f);

    const auto screw = decodedFile ("rack_screw_3d.png");
    // If no pixel is opaque enough, both stay at -1 and the width comes out as 1, which fails the
    // check.
    int first = -1, last = -1;
    for (int x = 0; x < 128; ++x)
        if (screw.getPixelAt (x, 64).getAlpha() >= 128)
        {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_NEAR (last - first + 1, 118, 1);
    EXPECT_EQ (screw.getPixelAt (2, 2).getAlpha(), 0);

    // The cross runs along the diagonals, not the axes.
    for (auto d : { juce::Point<int> (1, 1), juce::Point<int> (1, -1), juce::Point<int> (-1, 1), juce::Point<int> (-1, -1) })
    {
        // 22 px along both axes is 31.1 px from the centre, so the point 31 px out on the
        // horizontal axis lies at the same radius and only the direction differs.
        const float onSlot = luminance (screw.getPixelAt (64 + 22 * d.x, 64 + 22 * d.y));
        const float offSlot = luminance (screw.getPixelAt (64 + 31 * d.x, 64));
        EXPECT_LT (onSlot, offSlot - 0.15f) << d.toString();
    }
}
