#pragma once

// Builds the look-and-feel on chosen images (or none) and reads its grain and
// keycap cache, which tests, the bench and the render probe need and the
// product never touches from outside.

#include "widgets/TarvikDialLookAndFeel.h"

#include <memory>

struct TarvikDialLookAndFeelTestAccess
{
    /** An instance whose images are exactly those of chosen (null ones stay null). */
    static std::unique_ptr<TarvikDialLookAndFeel> make (const SkinImageSet& chosen)
    {
        return std::unique_ptr<TarvikDialLookAndFeel> (new TarvikDialLookAndFeel (&chosen));
    }

    /** An instance without any skin image. */
    static std::unique_ptr<TarvikDialLookAndFeel> makeWithoutImages() { return make (SkinImageSet {}); }

    static const juce::Image& grainTexture (const TarvikDialLookAndFeel& laf) { return laf.grainTexture; }

    static const std::array<TarvikDialLookAndFeel::KeycapCacheEntry, TarvikDialLookAndFeel::keycapCacheSize>&
        keycapCache (const TarvikDialLookAndFeel& laf)
    {
        return laf.keycapCache;
    }

    static juce::uint64 keycapCacheNext (const TarvikDialLookAndFeel& laf) { return laf.keycapCacheNext; }

    /** The images in member order, as the instance holds them. */
    static SkinImageSet images (const TarvikDialLookAndFeel& laf)
    {
        SkinImageSet s;
        s.knobAmberStrip = laf.knobAmberStrip;
        s.knobCyanStrip = laf.knobCyanStrip;
        s.knobSilverStrip = laf.knobSilverStrip;
        s.knobFxBlackStrip = laf.knobFxBlackStrip;
        s.faderCap = laf.faderCap;
        s.rackScrew = laf.rackScrew;
        s.keycapCreamUp = laf.keycapCreamUp;
        s.keycapCreamDown = laf.keycapCreamDown;
        s.keycapGreyUp = laf.keycapGreyUp;
        s.keycapGreyDown = laf.keycapGreyDown;
        return s;
    }

    static SkinImages& skins (TarvikDialLookAndFeel& laf) { return *laf.skins; }
};
