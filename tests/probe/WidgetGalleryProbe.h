/*
 * Turns command-line options into one picture of a component. run() reads key and value pairs,
 * finds the page's row by name, calls the row's factory and paints the result into a software
 * image that becomes a PNG. The component fixes the image size in its constructor, so a page has
 * to size itself there. Exit codes are 0 for a written file, 1 for a failed write and 2 for bad
 * options or an unknown page. The last two checks come before a component is built.
 */
#pragma once

// The probe's widgets mode: builds one gallery page, paints it headless and
// writes it to a PNG, at 1x or as a 2x screen shows it.
//
//   LirrabelRenderProbe widgets --page NAME [--scale 2] --out FILE.png
//
// A page is a component of its own size, made by one function of the table
// below. --scale 2 writes an image of twice that size with the drawing scaled
// by 2. An unknown page lists the pages.

#include "probe/ControlPages.h"
#include "probe/ControlsKeysPage.h"
#include "probe/EqPage.h"
#include "probe/FxRackProbePage.h"
#include "probe/LiveControlsPage.h"
#include "probe/PopoverPages.h"
#include "probe/SkinPages.h"
#include "support/PngWriting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace widgetGallery
{
    /** Text in the default sans-serif and monospaced faces, at the sizes the
        controls use, with the names of the faces they resolve to. */
    class SelftestPage : public juce::Component
    {
    public:
        // paint() starts at y = 10 and its rows end at 178 with the font heights used below, so
        // they fit in 196. The page does not grow; a new row needs a larger height here.
        SelftestPage() { setSize (520, 196); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff171a20));
            g.setColour (juce::Colour (0xff3eb8bc));
            g.drawRect (getLocalBounds(), 1);

            int y = 10;
            // Draws one row and moves the captured y below it, so call order is the order on the
            // page. An 11 px font gives ceil(11) + 4 = 15, taking y from 10 to 25.
            const auto line = [&] (const juce::Font& font, const juce::String& text, juce::Colour colour)
            {
                g.setFont (font);
                g.setColour (colour);
                const int height = (int) std::ceil (font.getHeight()) + 4;
                g.drawText (text, 12, y, getWidth() - 24, height, juce::Justification::centredLeft, false);
                y += height;
            };

            // The default font names are JUCE placeholders, so the typeface is asked for the name
            // of the face really in use.
            const auto sansName = juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, 0).getTypefacePtr()->getName();
            const auto monoName = juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, 0).getTypefacePtr()->getName();
            // The escapes are UTF-8 bytes, which a plain char pointer constructor would not
            // decode. A hex escape takes in every hex digit after it, so a letter a to f must not
            // directly follow one.
            const juce::String lyric (juce::CharPointer_UTF8 ("H\xc3\xa4r \xc3\xa4r s\xc3\xa5ngen, \xc3\xb6ver \xc3\x85ngen"));
            const auto white = juce::Colours::white;
            const auto grey = juce::Colour (0xffb0b4bc);
            const auto amber = juce::Colour (0xffe3964a);

            line (juce::Font (11.0f), "Sans-serif: " + sansName, grey);
            for (float size : { 10.0f, 13.0f, 16.0f })
                line (juce::Font (size), juce::String (size, 0) + " px  Pattern 12  Track 3  M5: Narrator 85", white);
            line (juce::Font (16.0f, juce::Font::bold), "16 px bold  " + lyric, white);
            line (juce::Font (24.0f), lyric, amber);

            y += 6;
            line (juce::Font (11.0f), "Monospaced: " + monoName, grey);
            for (float size : { 11.0f, 14.0f })
                line (juce::Font (juce::Font::getDefaultMonospacedFontName(), size, 0),
                      "120.0 BPM  0123456789  -60.0 dB  " + lyric, white);
        }
    };

    struct Page
    {
        const char* name;
        // Builds the page and hands over ownership. run() uses the result without a null test.
        std::unique_ptr<juce::Component> (*make)();
    };

    template <typename PageComponent>
    std::unique_ptr<juce::Component> makePage() { return std::make_unique<PageComponent>(); }

    /** One row a page. */
    inline const Page pages[] = {
        { "selftest", makePage<SelftestPage> },
        { "skins", makePage<SkinsPage> },
        { "helpers", makePage<HelpersPage> },
        { "knobs", makePage<KnobsPage> },
        { "buttons", makePage<ButtonsPage> },
        { "controls-keys", makePage<ControlsKeysPage> },
        { "controls-live", makePage<LiveControlsPage> },
        { "fxrack", makePage<FxRackPage> },
        { "eq", makePage<EqPage> },
        { "guide", makePage<GuidePage> },
        { "pinned-eq", makePage<PinnedEqPage> },
    };

    // Exact, case-sensitive search. The pointer refers to the static table, so it stays valid; an
    // unknown name gives nullptr, which run() answers with the page list.
    inline const Page* findPage (const juce::String& name)
    {
        for (const auto& page : pages)
            if (name == page.name)
                return &page;

        return nullptr;
    }

    inline int usage()
    {
        std::fprintf (stderr, "usage: LirrabelRenderProbe widgets --page NAME [--scale 2] --out FILE.png\n");
        return 2;
    }

    inline int listPages (const juce::String& name)
    {
        std::fprintf (stderr, "unknown page: %s\npages:", name.toRawUTF8());
        for (const auto& page : pages)
            std::fprintf (stderr, " %s", page.name);
        std::fprintf (stderr, "\n");
        return 2;
    }

    inline int run (int argc, const char* const* argv)
    {
        juce::String pageName, out;
        int scale = 1;

        for (int i = 2; i < argc; ++i)
        {
            const juce::String key (argv[i]);

            // Each option here takes a value, so a key in last place is an error whatever it is:
            // "--page eq --out" ends in the usage text.
            if (i + 1 >= argc)
                return usage();

            const juce::String value (juce::CharPointer_UTF8 (argv[++i]));

            if (key == "--page")       pageName = value;
            else if (key == "--out")   out = value;
            else if (key == "--scale") scale = value.getIntValue();
            else return usage();
        }

        // getIntValue() gives 0 for text that does not start with a number, so "--scale big" is
        // turned away here too.
        if (pageName.isEmpty() || out.isEmpty() || (scale != 1 && scale != 2))
            return usage();

        const auto* page = findPage (pageName);

        if (page == nullptr)
            return listPages (pageName);

        auto component = page->make();
        const auto width = juce::jmax (1, component->getWidth());
        const auto height = juce::jmax (1, component->getHeight());

        // Starts out transparent. The selftest page at scale 2 gets 1040 x 392 pixels.
        juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
        {
            // The inner scope ends the drawing context before the image is written.
            juce::Graphics g (image);
            // Scaling the context makes text and lines come out at the higher resolution, while
            // the page still draws in its own coordinates.
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            component->paintEntireComponent (g, false);
        }

        if (! writePngFile (juce::File::getCurrentWorkingDirectory().getChildFile (out), image))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", out.toRawUTF8());
            return 1;
        }

        std::printf ("page %s %dx%d scale %d\n", page->name, width, height, scale);
        return 0;
    }
}
