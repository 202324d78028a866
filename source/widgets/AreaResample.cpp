/*
 * Scales a part of an image in two passes, first across and then down. For each axis makeWeights()
 * works out once which source pixels feed each destination pixel and how strongly, so the passes
 * themselves only add up products. The result between the passes is kept as floats, and rounding
 * to bytes happens once, at the end.
 */
#include "widgets/AreaResample.h"

#include <cmath>
#include <vector>

namespace
{
    /** For each destination index: the first source index and its weights. */
    struct AxisWeights
    {
        // The weights of all destination indices lie one after another: index i uses count[i] of
        // them from offset[i] on, for the source pixels from first[i] on.
        std::vector<int> first, count, offset;
        std::vector<float> weights;
    };

    AxisWeights makeWeights (int sourceLength, int destinationLength)
    {
        AxisWeights a;
        a.first.resize ((size_t) destinationLength);
        a.count.resize ((size_t) destinationLength);
        a.offset.resize ((size_t) destinationLength);
        const double scale = (double) sourceLength / (double) destinationLength;

        for (int i = 0; i < destinationLength; ++i)
        {
            a.offset[(size_t) i] = (int) a.weights.size();

            if (scale >= 1.0)
            {
                // Shrinking 5 pixels to 2 gives a scale of 2.5. Index 0 covers 0 to 2.5 and gets
                // the weights 0.4, 0.4 and 0.2; index 1 covers 2.5 to 5 and gets 0.2, 0.4 and 0.4.
                // Pixel 2 is shared by both.
                const double start = i * scale, end = (i + 1) * scale;
                const int j0 = (int) std::floor (start);
                // The limit matters when rounding puts the last end slightly above sourceLength.
                const int j1 = juce::jmin (sourceLength, (int) std::ceil (end));
                a.first[(size_t) i] = j0;

                for (int j = j0; j < j1; ++j)
                {
                    const double covered = juce::jmin (end, (double) j + 1.0) - juce::jmax (start, (double) j);
                    a.weights.push_back ((float) (covered / scale));
                }

                a.count[(size_t) i] = j1 - j0;
            }
            else
            {
                // Pixel centres are matched, hence the two halves. Growing 2 pixels to 4, index 1
                // has its centre at 0.25 and mixes pixels 0 and 1 with 0.75 and 0.25.
                const double centre = (i + 0.5) * scale - 0.5;
                const int j0 = (int) std::floor (centre);
                const float t = (float) (centre - j0);
                const int lo = juce::jlimit (0, sourceLength - 1, j0);
                const int hi = juce::jlimit (0, sourceLength - 1, j0 + 1);
                a.first[(size_t) i] = lo;

                // Beyond the outermost centres both neighbours are the same pixel: in that example
                // index 0 has its centre at -0.25 and takes pixel 0 whole.
                if (hi == lo)
                {
                    a.weights.push_back (1.0f);
                    a.count[(size_t) i] = 1;
                }
                else
                {
                    a.weights.push_back (1.0f - t);
                    a.weights.push_back (t);
                    a.count[(size_t) i] = 2;
                }
            }
        }

        return a;
    }
}

juce::Image resampleArea (const juce::Image& image, juce::Rectangle<int> source, int width, int height)
{
    // Also keeps makeWeights() from dividing by zero.
    if (width < 1 || height < 1)
        return {};

    juce::Image result (juce::Image::ARGB, width, height, true);
    source = source.getIntersection (image.getBounds());

    if (source.isEmpty())
        return result;

    const auto argb = image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat (juce::Image::ARGB);
    const int sw = source.getWidth(), sh = source.getHeight();
    const auto across = makeWeights (sw, width);
    const auto down = makeWeights (sh, height);

    // Horizontal pass into rows of floats, four channels in memory order.
    std::vector<float> rows ((size_t) sh * (size_t) width * 4);
    {
        // The view starts at the source rectangle, so the indices in the weights count from its
        // corner, not from the image's.
        const juce::Image::BitmapData in (argb, source.getX(), source.getY(), sw, sh);

        for (int y = 0; y < sh; ++y)
        {
            const juce::uint8* line = in.getLinePointer (y);
            float* out = rows.data() + (size_t) y * (size_t) width * 4;

            for (int i = 0; i < width; ++i)
            {
                float acc[4] = { 0, 0, 0, 0 };
                const float* w = across.weights.data() + across.offset[(size_t) i];
                const juce::uint8* p = line + across.first[(size_t) i] * in.pixelStride;

                for (int k = 0; k < across.count[(size_t) i]; ++k, p += in.pixelStride)
                    for (int c = 0; c < 4; ++c)
                        acc[c] += w[k] * (float) p[c];

                for (int c = 0; c < 4; ++c)
                    out[i * 4 + c] = acc[c];
            }
        }
    }

    // Vertical pass into the result; colour never exceeds alpha (premultiplied).
    const juce::Image::BitmapData outData (result, juce::Image::BitmapData::writeOnly);
    const int alphaIndex = (int) juce::PixelARGB::indexA;

    for (int j = 0; j < height; ++j)
    {
        juce::uint8* line = outData.getLinePointer (j);
        const float* w = down.weights.data() + down.offset[(size_t) j];
        const int first = down.first[(size_t) j];

        for (int i = 0; i < width; ++i)
        {
            float acc[4] = { 0, 0, 0, 0 };

            for (int k = 0; k < down.count[(size_t) j]; ++k)
            {
                // Row first + k, column i, four floats per pixel: with width 10, row 2 and column
                // 3 start at float 92.
                const float* p = rows.data() + ((size_t) (first + k) * (size_t) width + (size_t) i) * 4;

                for (int c = 0; c < 4; ++c)
                    acc[c] += w[k] * p[c];
            }

            juce::uint8* q = line + i * outData.pixelStride;
            // Alpha is rounded first because it is the upper limit for the other three channels.
            const int alpha = juce::jlimit (0, 255, (int) std::lround (acc[alphaIndex]));

            for (int c = 0; c < 4; ++c)
                q[c] = (juce::uint8) (c == alphaIndex ? alpha
                                                      : juce::jlimit (0, alpha, (int) std::lround (acc[c])));
        }
    }

    return result;
}
