#pragma once

// The decoded skin images, one set for every look-and-feel and wheel of the
// process (about 40 MB decoded), and the bounded cache of their area-averaged
// reductions. Held through juce::SharedResourcePointer<SkinImages>: the set is
// decoded by the first holder and freed with the last. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/** The eleven skin images; a null image stands for missing or undecodable data. */
struct SkinImageSet
{
    juce::Image knobAmberStrip, knobCyanStrip, knobSilverStrip, knobFxBlackStrip;
    juce::Image faderCap, rackScrew;
    juce::Image keycapCreamUp, keycapCreamDown, keycapGreyUp, keycapGreyDown;
    juce::Image wheelStrip;
};

class SkinImages
{
public:
    /** Decodes the embedded images, in member order. */
    SkinImages();
    ~SkinImages();

    const SkinImageSet& images() const noexcept { return set; }

    /** A PNG file from memory; null when data is absent, not a PNG or damaged anywhere. */
    static juce::Image decode (const void* data, std::size_t size);

    /** The embedded file of that name ("rack_screw_3d.png"); nullptr and 0 when absent. */
    static const char* embeddedFile (const char* fileName, int& size);

    /** Draws the source rectangle of image into destination. When the source is
        more than twice the destination's physical pixel size, a cached
        area-averaged reduction to that size is drawn instead. Restores the
        Graphics state. */
    void drawArea (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                   juce::Rectangle<float> destination);

    /** The reduction drawArea uses for that physical size, made on a miss. */
    juce::Image reduction (const juce::Image& image, juce::Rectangle<int> source, int width, int height);

    int cachedReductionCount() const noexcept { return (int) reductions.size(); }
    std::size_t cachedReductionBytes() const noexcept { return reductionBytes; }

    /** How many sets exist now, and how many were ever built (tests watch sharing). */
    static int liveSets() noexcept;
    static int setsBuilt() noexcept;

    static constexpr int maxReductions = 512;
    static constexpr std::size_t maxReductionBytes = 16u << 20;

private:
    struct Reduction
    {
        juce::Image source;           // held, so its pixel data cannot be reused by another image
        const juce::ImagePixelData* key = nullptr;
        juce::Rectangle<int> area;
        int width = 0, height = 0;
        juce::Image image;
        std::uint64_t lastUse = 0;
    };

    void evictFor (std::size_t bytes);

    SkinImageSet set;
    std::vector<Reduction> reductions;
    std::size_t reductionBytes = 0;
    std::uint64_t useClock = 0;
};
