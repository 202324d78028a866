/*
 * Decodes the embedded PNG files into premultiplied images and draws parts of them at any size.
 * The constructor fills the set by passing each file's bytes through decode, which yields a null
 * image on failure. Drawing measures the destination in physical pixels and, for a strong
 * reduction, takes an area-averaged copy from a cache. That cache is bounded by entry count and by
 * bytes, and drops the least recently used entry first.
 */
#include "widgets/SkinImages.h"

#include "widgets/AreaResample.h"

#include "SkinData.h"

#include <png.h>

#include <atomic>

namespace
{
    // The live count falls again in the destructor; the built count only rises, so a set that was
    // freed and decoded again shows up there.
    std::atomic<int> liveSetCount { 0 };
    std::atomic<int> builtSetCount { 0 };

    juce::Image decodeEmbedded (const char* fileName)
    {
        int size = 0;
        const char* data = SkinImages::embeddedFile (fileName, size);
        // A missing file arrives as null with size 0, which decode turns into a null image.
        return SkinImages::decode (data, (std::size_t) juce::jmax (0, size));
    }

    const juce::ImagePixelData* pixelKey (const juce::Image& image) noexcept
    {
        // Copies of a juce::Image share their pixel data, so this pointer matches for every copy
        // of the same image.
        return image.getPixelData();
    }
}

SkinImages::SkinImages()
{
    set.knobAmberStrip   = decodeEmbedded ("knob_main_amber_strip.png");
    set.knobCyanStrip    = decodeEmbedded ("knob_main_cyan_strip.png");
    set.knobSilverStrip  = decodeEmbedded ("knob_small_silver_strip.png");
    set.knobFxBlackStrip = decodeEmbedded ("knob_fx_black_strip.png");
    set.faderCap         = decodeEmbedded ("fader_cap_3d.png");
    set.rackScrew        = decodeEmbedded ("rack_screw_3d.png");
    set.keycapCreamUp    = decodeEmbedded ("keycap_cream_up_3d.png");
    set.keycapCreamDown  = decodeEmbedded ("keycap_cream_down_3d.png");
    set.keycapGreyUp     = decodeEmbedded ("keycap_grey_up_3d.png");
    set.keycapGreyDown   = decodeEmbedded ("keycap_grey_down_3d.png");
    set.wheelStrip       = decodeEmbedded ("wheel_rubber_strip.png");

    ++liveSetCount;
    ++builtSetCount;
}

SkinImages::~SkinImages()
{
    --liveSetCount;
}

int SkinImages::liveSets() noexcept  { return liveSetCount.load(); }
int SkinImages::setsBuilt() noexcept { return builtSetCount.load(); }

juce::Image SkinImages::decode (const void* data, std::size_t size)
{
    // libpng's simplified reader, not JUCE's loader: with the system libpng
    // JUCE's error handler returns into libpng, which then jumps into a dead
    // frame and takes the process down on the first corrupt file.
    if (data == nullptr || size < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_memory (&png, data, size))
        return {};

    // Sides up to 32768 pass. From here on each early return must free the reader's state, because
    // the read has begun but not finished.
    if (png.width == 0 || png.height == 0 || png.width > 1u << 15 || png.height > 1u << 15)
    {
        png_image_free (&png);
        return {};
    }

    // PixelARGB lies in memory as B, G, R, A: libpng writes straight into the image.
    static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1
                   && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexA == 3);
    png.format = PNG_FORMAT_BGRA;

    // The software type keeps the pixels in ordinary memory. Clearing is skipped because the read
    // below fills them, and a failed read discards the image.
    juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // libpng counts the row stride in components; with 8-bit channels that equals JUCE's stride in
    // bytes.
    if (! png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr))
    {
        png_image_free (&png);
        return {};
    }

    const int width = (int) png.width, height = (int) png.height;

    for (int y = 0; y < height; ++y)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        // libpng delivers straight alpha but JUCE's ARGB expects premultiplied colour: white at
        // alpha 128 drops to about 128 per channel. Opaque pixels need no change.
        for (int x = 0; x < width; ++x)
            if (line[x].getAlpha() != 255)
                line[x].premultiply();
    }

    return image;
}

const char* SkinImages::embeddedFile (const char* fileName, int& size)
{
    size = 0;
    // Resource names carry an underscore for the dot: "rack_screw_3d.png" is looked up as
    // "rack_screw_3d_png".
    const auto resourceName = juce::String (fileName).replaceCharacter ('.', '_');
    const char* data = SkinData::getNamedResource (resourceName.toRawUTF8(), size);

    if (data == nullptr)
        size = 0;

    return data;
}

void SkinImages::drawArea (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                           juce::Rectangle<float> destination)
{
    source = source.getIntersection (image.getBounds());

    if (! image.isValid() || source.isEmpty() || destination.isEmpty())
        return;

    // A destination 50 wide at scale factor 2 covers 100 physical pixels. The minimum of 1 keeps a
    // tiny destination from asking for an empty reduction.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pw = juce::jmax (1, juce::roundToInt (destination.getWidth() * scale));
    const int ph = juce::jmax (1, juce::roundToInt (destination.getHeight() * scale));

    juce::Image drawn = image;
    juce::Rectangle<int> from = source;

    // One axis is enough to trigger this. With pw at 100, a source 200 wide is drawn directly and
    // one 201 wide is reduced.
    if (source.getWidth() > 2 * pw || source.getHeight() > 2 * ph)
    {
        drawn = reduction (image, source, pw, ph);
        from = drawn.getBounds();
    }

    if (! drawn.isValid())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The clipped image starts at its own (0, 0), so scaling comes before the move: 200 pixels
    // into a width of 50 at x 10 are scaled by 0.25, then shifted by 10.
    g.drawImageTransformed (drawn.getClippedImage (from),
                            juce::AffineTransform::scale (destination.getWidth() / (float) from.getWidth(),
                                                          destination.getHeight() / (float) from.getHeight())
                                .translated (destination.getX(), destination.getY()));
}

juce::Image SkinImages::reduction (const juce::Image& image, juce::Rectangle<int> source, int width, int height)
{
    const auto* key = pixelKey (image);

    for (auto& r : reductions)
        if (r.key == key && r.area == source && r.width == width && r.height == height)
        {
            // A hit renews the entry's age, which protects it in evictFor.
            r.lastUse = ++useClock;
            return r.image;
        }

    auto reduced = resampleArea (image, source, width, height);

    if (! reduced.isValid())
        return {};

    const auto bytes = (std::size_t) width * (std::size_t) height * 4;

    // A result larger than the whole budget is handed out uncached; storing it would empty the
    // cache and still break the limit.
    if (bytes > maxReductionBytes)
        return reduced;

    // Room is made before the entry is added, so both limits hold afterwards.
    evictFor (bytes);
    reductions.push_back ({ image, key, source, width, height, reduced, ++useClock });
    reductionBytes += bytes;
    return reduced;
}

void SkinImages::evictFor (std::size_t bytes)
{
    while (! reductions.empty()
           && ((int) reductions.size() >= maxReductions || reductionBytes + bytes > maxReductionBytes))
    {
        auto oldest = reductions.begin();

        for (auto it = reductions.begin(); it != reductions.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;

        // The size must be taken off before the slot is overwritten, with the same formula that
        // added it. The last entry then fills the gap, as order in the vector carries no meaning.
        reductionBytes -= (std::size_t) oldest->width * (std::size_t) oldest->height * 4;
        *oldest = std::move (reductions.back());
        reductions.pop_back();
    }
}
