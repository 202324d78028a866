// skinart --out DIR: draws the eleven skin images into DIR as PNG files.

#include "SkinArt.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <vector>

namespace
{
    /** libpng jumps back here on an error; nothing local changes after setjmp. */
    bool encode (png_structp png, png_infop info, FILE* out, png_bytepp rows, int w, int h)
    {
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        png_init_io (png, out);
        png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level (png, 6);
        png_write_info (png, info);
        png_write_image (png, rows);
        png_write_end (png, nullptr);
        return true;
    }

    /** RGBA, 8 bits, every row "up"-filtered: the instrument decodes about 40 MB
        of these when its first editor opens, and the up filter is the
        cheapest to undo and compresses nearly as well as the adaptive choice. */
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        const int w = image.getWidth(), h = image.getHeight();
        std::vector<png_byte> rgba ((size_t) w * (size_t) h * 4);
        {
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto c = data.getPixelColour (x, y);   // unpremultiplied
                    auto* p = rgba.data() + ((size_t) y * (size_t) w + (size_t) x) * 4;
                    p[0] = c.getRed();
                    p[1] = c.getGreen();
                    p[2] = c.getBlue();
                    p[3] = c.getAlpha();
                }
        }

        std::vector<png_bytep> rows ((size_t) h);
        for (int y = 0; y < h; ++y)
            rows[(size_t) y] = rgba.data() + (size_t) y * (size_t) w * 4;

        file.deleteFile();
        FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
        if (out == nullptr)
            return false;

        png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
        const bool ok = info != nullptr && encode (png, info, out, rows.data(), w, h);
        png_destroy_write_struct (&png, &info);
        return std::fclose (out) == 0 && ok;
    }
}

int main (int argc, char* argv[])
{
    juce::String outDir;

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            outDir = argv[i + 1];

    if (outDir.isEmpty())
    {
        std::cerr << "usage: skinart --out DIR\n";
        return 2;
    }

    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (outDir);

    if (! dir.createDirectory())
    {
        std::cerr << "skinart: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& file : skinart::skinFiles())
    {
        const auto target = dir.getChildFile (file.name);

        if (! writePng (file.draw(), target))
        {
            std::cerr << "skinart: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
