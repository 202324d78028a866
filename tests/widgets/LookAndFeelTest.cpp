// Construction of the look-and-feel: menu colours, the grain tile, the shared
// image set and what happens when images are missing.

#include "widgets/LookAndFeelTestAccess.h"
#include "widgets/WidgetFonts.h"

#include <gtest/gtest.h>

#include <vector>

using Access = TarvikDialLookAndFeelTestAccess;

TEST (LookAndFeel, ConstructionSetsMenuColoursCacheAndVoiceCount)
{
    // A fresh keycap cache has to be empty: zero sizes, null images, and the next slot to fill at
    // index 0.
    TarvikDialLookAndFeel laf;

    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::backgroundColourId, 0xff2c333a },
        { juce::PopupMenu::textColourId, 0xffe8e4d8 },
        { juce::PopupMenu::headerTextColourId, 0xff72dfd0 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff3c7d7c },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
    };

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (laf.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (laf.voiceCount, 8);
    EXPECT_EQ (Access::keycapCacheNext (laf), 0u);

    for (const auto& slot : Access::keycapCache (laf))
    {
        EXPECT_EQ (slot.width, 0);
        EXPECT_EQ (slot.height, 0);
        EXPECT_FALSE (slot.down || slot.grey);
        EXPECT_FALSE (slot.image.isValid());
    }
}

// Look-and-feels share one image set that lives as long as any of them does. A set is built when
// the first one appears, freed with the last, and built anew for the next.
TEST (LookAndFeel, InstancesShareOneDecodedSetFreedWithTheLast)
{
    ASSERT_EQ (SkinImages::liveSets(), 0) << "another test left a look-and-feel alive";
    // The build counter keeps running across tests in the same process, so only differences from
    // this value are meaningful.
    const int builtBefore = SkinImages::setsBuilt();

    {
        TarvikDialLookAndFeel a, b;
        EXPECT_EQ (SkinImages::liveSets(), 1);
        EXPECT_EQ (SkinImages::setsBuilt(), builtBefore + 1);

        const auto ia = Access::images (a), ib = Access::images (b);
        const auto& shared = Access::skins (a).images();

        const juce::Image SkinImageSet::* members[] = {
            &SkinImageSet::knobAmberStrip, &SkinImageSet::knobCyanStrip, &SkinImageSet::knobSilverStrip,
            &SkinImageSet::knobFxBlackStrip, &SkinImageSet::faderCap, &SkinImageSet::rackScrew,
            &SkinImageSet::keycapCreamUp, &SkinImageSet::keycapCreamDown, &SkinImageSet::keycapGreyUp,
            &SkinImageSet::keycapGreyDown,
        };

        for (auto m : members)
        {
            ASSERT_TRUE ((ia.*m).isValid());
            // Equal pixel data pointers mean the very same pixels in memory, not just equal
            // pictures, so a second instance costs no second decode.
            EXPECT_EQ ((ia.*m).getPixelData(), (ib.*m).getPixelData());
            EXPECT_EQ ((ia.*m).getPixelData(), (shared.*m).getPixelData());
        }

        EXPECT_TRUE (shared.wheelStrip.isValid());
    }

    EXPECT_EQ (SkinImages::liveSets(), 0);

    TarvikDialLookAndFeel again;
    EXPECT_EQ (SkinImages::liveSets(), 1);
    // Two builds in all: one for a and b together, one for this instance after the first set was
    // freed.
    EXPECT_EQ (SkinImages::setsBuilt(), builtBefore + 2);
}

TEST (LookAndFeel, GrainTileFollowsItsSeedInEveryInstance)
{
    TarvikDialLookAndFeel a, b;
    const auto& tile = Access::grainTexture (a);
    ASSERT_EQ (tile.getWidth(), 128);
    ASSERT_EQ (tile.getHeight(), 128);
    ASSERT_EQ (tile.getFormat(), juce::Image::ARGB);

    struct Speck
    {
        int x, y;
        char kind;   // 'w' white, 'b' black, '-' clear
        int alpha;
    };

    // Fixed samples of the generated tile, including both ends of the first row and the start of
    // the second. A change to the seed, or to the order in which pixels are drawn from it, shows
    // up here. For clear specks only the alpha is checked, as their colour has no meaning.
    const Speck specks[] = {
        { 0, 0, '-', 0 }, { 1, 0, 'w', 1 }, { 4, 0, 'w', 11 }, { 5, 0, 'b', 5 },
        { 6, 0, 'b', 2 }, { 127, 0, 'w', 4 }, { 0, 1, 'b', 4 },
    };

    for (const auto& s : specks)
    {
        const auto c = tile.getPixelAt (s.x, s.y);
        EXPECT_EQ (c.getAlpha(), s.alpha) << s.x << "," << s.y;

        if (s.kind == 'w')
            EXPECT_EQ (c.getARGB() & 0xffffff, 0xffffffu) << s.x << "," << s.y;
        else if (s.kind == 'b')
            EXPECT_EQ (c.getARGB() & 0xffffff, 0u) << s.x << "," << s.y;
    }

    const auto& other = Access::grainTexture (b);
    // Unlike the skin images, each instance owns its tile, yet the contents must match pixel for
    // pixel.
    EXPECT_NE (tile.getPixelData(), other.getPixelData());

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ (tile.getPixelAt (x, y).getARGB(), other.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST (LookAndFeel, MissingOrCorruptDataLeavesImagesNull)
{
    EXPECT_FALSE (SkinImages::decode (nullptr, 0).isValid());

    // Starts with the real PNG signature, so the data passes for a PNG and has to fail on what
    // follows.
    const char garbage[] = "\x89PNG\r\n\x1a\n this is not an image at all";
    EXPECT_FALSE (SkinImages::decode (garbage, sizeof (garbage)).isValid());

    // Starts at -1 so that the 0 expected below must have been written by the call.
    int size = -1;
    EXPECT_EQ (SkinImages::embeddedFile ("no_such_skin.png", size), nullptr);
    EXPECT_EQ (size, 0);

    // Cut short, or damaged inside its pixel data.
    const char* screw = SkinImages::embeddedFile ("rack_screw_3d.png", size);
    ASSERT_NE (screw, nullptr);
    // Proves the intact file decodes, so the failures below come from the damage alone.
    EXPECT_TRUE (SkinImages::decode (screw, (std::size_t) size).isValid());
    EXPECT_FALSE (SkinImages::decode (screw, 40).isValid());
    EXPECT_FALSE (SkinImages::decode (screw, (std::size_t) size / 2).isValid());

    std::vector<char> damaged (screw, screw + size);
    // Inverting the bits changes each of the 16 bytes for certain, while the length and the start
    // of the file stay intact.
    for (int i = size / 2; i < size / 2 + 16; ++i)
        damaged[(size_t) i] = (char) ~damaged[(size_t) i];
    EXPECT_FALSE (SkinImages::decode (damaged.data(), damaged.size()).isValid());

    // Without images the skins are null, but the grain tile and the menu colours must still be
    // there, since neither comes from a picture.
    auto bare = Access::makeWithoutImages();
    const auto held = Access::images (*bare);
    EXPECT_FALSE (held.knobAmberStrip.isValid());
    EXPECT_FALSE (held.rackScrew.isValid());
    EXPECT_FALSE (held.keycapGreyDown.isValid());
    EXPECT_TRUE (Access::grainTexture (*bare).isValid());
    EXPECT_EQ (bare->findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff2c333au);
}

TEST (LookAndFeel, WidgetFontTakesHeightStyleAndFamily)
{
    const auto plain = widgetFont (11.5f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 11.5f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    // The second argument selects bold, the third the monospaced family; left out, as above, they
    // give a plain sans-serif font.
    const auto boldMono = widgetFont (10.4f, true, true);
    EXPECT_FLOAT_EQ (boldMono.getHeight(), 10.4f);
    EXPECT_TRUE (boldMono.isBold());
    EXPECT_EQ (boldMono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
}
