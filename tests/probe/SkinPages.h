/*
 * Draws fixed test scenes through the look-and-feel, so that a change in the artwork or the
 * drawing code shows up by eye. One page takes source rectangles straight out of the shared image
 * set and also calls the instance's keycap, screw and frame helpers. The other runs a single
 * drawing routine twice, once per look-and-feel instance, so its columns differ only through that
 * instance. Both pages do all their work in paint, from hard-coded coordinates and a size set in
 * the constructor, so moving or enlarging something means checking that it still fits the page.
 */
#pragma once

// Gallery pages of the skin images and the drawing helpers.
//
//   skins:   every knob strip at frames 0/18/36/54/72 at its own size and at
//            35 and 50 px, the wheel at rest and at both ends, the fader cap,
//            keycaps at three sizes and screws at radius 2.7, 4 and 8
//   helpers: keycaps, screws, module frames, panels, LEDs and LCD screens,
//            with the skin images and without any

#include "widgets/LookAndFeelTestAccess.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace widgetGallery
{
    // Leaves its font and colour set on g, so code that draws other text afterwards must set its
    // own. Text wider than w is cut without an ellipsis.
    inline void caption (juce::Graphics& g, const juce::String& text, int x, int y, int w = 400)
    {
        g.setFont (widgetFont (11.0f, true));
        g.setColour (juce::Colour (0xffb0b4bc));
        g.drawText (text, x, y, w, 14, juce::Justification::centredLeft, false);
    }

    class SkinsPage : public juce::Component
    {
    public:
        // The height has to hold a stack that grows with the artwork. Four valid strips use 336 px
        // plus the sum of their widths, and the small parts end 360 px below that, which leaves
        // 764 px for the four widths together.
        SkinsPage() { setSize (1170, 1460); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff2a3036));
            // A reference into the shared set; the strip table below points into it too, which is
            // fine because neither is kept beyond this call.
            const auto& set = skins->images();

            struct StripRow
            {
                const char* name;
                const juce::Image* image;
            };

            const StripRow strips[] = {
                { "knob_main_amber_strip", &set.knobAmberStrip },
                { "knob_main_cyan_strip", &set.knobCyanStrip },
                { "knob_small_silver_strip", &set.knobSilverStrip },
                { "knob_fx_black_strip", &set.knobFxBlackStrip },
            };

            int y = 8;

            for (const auto& strip : strips)
            {
                const auto& image = *strip.image;
                // Frames are square and stacked vertically, so the image width is also the frame
                // height. An invalid image gives 0 here, but w is not used for drawing until the
                // check below has passed.
                const int w = image.getWidth();
                caption (g, juce::String (strip.name) + "  frames 0 18 36 54 72, then at 35 and 50 px", 10, y, 600);
                y += 16;

                // The name is already drawn at this point, so a missing strip is still identified,
                // and the next row moves up into the unused space.
                if (! image.isValid())
                {
                    caption (g, "(missing)", 10, y);
                    y += 20;
                    continue;
                }

                int x = 10;
                for (int frame : { 0, 18, 36, 54, 72 })
                {
                    // The first rectangle is the source, the second the target. With w = 64, frame
                    // 36 would start at source row 2304. Equal sizes mean no scaling on this row.
                    laf.drawSkinArea (g, image, { 0, frame * w, w, w }, juce::Rectangle<int> (x, y, w, w).toFloat());
                    x += w + 12;
                }

                y += w + 6;
                x = 10;
                for (int frame : { 0, 18, 36, 54, 72 })
                {
                    // The 7 px offset centres the 35 px copy against the 50 px one beside it. Each
                    // pair spans 92 px, so the step of 112 leaves a 20 px gap.
                    laf.drawSkinArea (g, image, { 0, frame * w, w, w }, { (float) x, (float) y + 7.0f, 35.0f, 35.0f });
                    laf.drawSkinArea (g, image, { 0, frame * w, w, w }, { (float) x + 42.0f, (float) y, 50.0f, 50.0f });
                    x += 112;
                }

                y += 60;
            }

            paintSmallParts (g, set, y);
        }

    private:
        // y is where the knob rows ended. The wheel fills the left side and everything else starts
        // at x = 600, so the two halves can be laid out independently.
        void paintSmallParts (juce::Graphics& g, const SkinImageSet& set, int y)
        {
            // Wheel: rest and both ends, natively and at the wheel's size on screen.
            caption (g, "wheel_rubber_strip  frames 0 20 40, then at 45 x 119", 10, y, 500);
            caption (g, "fader_cap_3d  native and at 17 px", 600, y);
            const int top = y + 16;

            if (set.wheelStrip.isValid())
            {
                int x = 10;
                for (int frame : { 0, 20, 40 })
                {
                    laf.drawSkinArea (g, set.wheelStrip, { 0, frame * 338, 128, 338 }, juce::Rectangle<int> (x, top, 128, 338).toFloat());
                    x += 136;
                }
                // x carries on from the full-size loop, so the small wheels stand at 418, 471 and
                // 524 and end at 569, short of the right-hand column. 45 x 119 nearly keeps the
                // 128 x 338 proportions.
                for (int frame : { 0, 20, 40 })
                {
                    laf.drawSkinArea (g, set.wheelStrip, { 0, frame * 338, 128, 338 }, { (float) x, (float) top, 45.0f, 119.0f });
                    x += 53;
                }
            }

            if (set.faderCap.isValid())
            {
                laf.drawSkinArea (g, set.faderCap, set.faderCap.getBounds(), { 600.0f, (float) top, 144.0f, 112.0f });
                // Comes to about 17.4 px; the height below follows from the 144:112 proportions,
                // about 13.6 px.
                const float drawW = 16.0f / 0.917f;
                laf.drawSkinArea (g, set.faderCap, set.faderCap.getBounds(),
                                  { 760.0f, (float) top + 40.0f, drawW, drawW * 112.0f / 144.0f });
            }

            // Keycaps at three sizes, then screws, on a module frame as the editor shows them.
            int ky = top + 130;
            caption (g, "keycaps: cream up/down, grey up/down, cream tinted", 600, ky);
            ky += 18;

            for (auto size : { juce::Point<float> (34, 18), juce::Point<float> (60, 24), juce::Point<float> (100, 40) })
            {
                float x = 600.0f;
                for (int k = 0; k < 5; ++k)
                {
                    // k = 0 and 1 are cream up and down, 2 and 3 grey up and down, and 4 is cream,
                    // up and tinted. The widest row ends at x = 1140, inside the page.
                    const bool grey = k == 2 || k == 3, down = k == 1 || k == 3;
                    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be
                    // ambiguous with the float one. A default Colour is fully transparent and
                    // stands for no tint.
                    const auto tint = k == 4 ? juce::Colour (0xff3eb8bc).withAlpha ((juce::uint8) 0xb8) : juce::Colour();
                    laf.drawKeycap (g, { x, (float) ky, size.x, size.y }, down, tint, grey);
                    x += size.x + 10.0f;
                }
                ky += (int) size.y + 12;
            }

            caption (g, "rack screws at radius 2.7, 4 and 8", 600, ky);
            ky += 18;
            laf.drawModuleFrame (g, { 600.0f, (float) ky, 300.0f, 60.0f }, juce::Colour (0xff39424b), juce::Colour (0xff22282e), 6.0f);
            float sx = 630.0f;
            for (float r : { 2.7f, 4.0f, 8.0f })
            {
                laf.drawRackScrew (g, sx, (float) ky + 30.0f, r);
                // The step grows with the radius so that larger screws keep clear of each other:
                // centres fall at 630, 680.8 and 736.8.
                sx += 40.0f + 4.0f * r;
            }
        }

        // Shares one SkinImages object with its other holders and keeps it alive as long as the
        // page exists.
        juce::SharedResourcePointer<SkinImages> skins;
        TarvikDialLookAndFeel laf;
    };

    class HelpersPage : public juce::Component
    {
    public:
        // paint dereferences bare without a check, so the factory must return an object.
        HelpersPage() : bare (TarvikDialLookAndFeelTestAccess::makeWithoutImages()) { setSize (820, 380); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff2a3036));
            paintColumn (g, skinned, "with skin images", 10);
            paintColumn (g, *bare, "without images (fallbacks)", 420);
        }

    private:
        // Being static, it can reach neither member by accident; whatever differs between the
        // columns comes in through laf. Each column is 390 px wide, so starts of 10 and 420 leave
        // 20 px between them.
        static void paintColumn (juce::Graphics& g, TarvikDialLookAndFeel& laf, const juce::String& title, int x0)
        {
            const float x = (float) x0;
            caption (g, title, x0, 6);

            laf.drawModuleFrame (g, { x, 26.0f, 390.0f, 340.0f }, juce::Colour (0xff39424b), juce::Colour (0xff22282e), 6.0f);
            laf.drawModuleFrame (g, { x + 12.0f, 40.0f, 120.0f, 40.0f }, juce::Colour (0xff4a3a2e), juce::Colour (0xff2a2018), 0.0f);

            // Centres lie 10 px in from each edge of the outer frame, so they must move with its
            // rectangle.
            for (auto corner : { juce::Point<float> (x + 10.0f, 36.0f), juce::Point<float> (x + 380.0f, 36.0f),
                                 juce::Point<float> (x + 10.0f, 356.0f), juce::Point<float> (x + 380.0f, 356.0f) })
                laf.drawRackScrew (g, corner.x, corner.y, 4.0f);

            float kx = x + 150.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Gives cream up, cream down, grey up, then cream down with a tint. Grey down
                // appears only in the large pair at the bottom.
                const bool down = k % 2 == 1;
                const auto tint = k == 3 ? juce::Colour (0xffe38a3e).withAlpha ((juce::uint8) 0xb8) : juce::Colour();
                laf.drawKeycap (g, { kx, 44.0f, 50.0f, 24.0f }, down, tint, k == 2);
                kx += 58.0f;
            }

            float sx = x + 160.0f;
            for (float r : { 2.7f, 4.0f, 8.0f })
            {
                laf.drawRackScrew (g, sx, 96.0f, r);
                sx += 30.0f + 3.0f * r;
            }

            // The panel, LCD and LED helpers are static and receive no instance, so both columns
            // make identical calls to them. The text follows its background so that it lies on
            // top.
            TarvikDialLookAndFeel::drawPanel (g, { x + 14.0f, 120.0f, 170.0f, 64.0f }, 4.0f);
            g.setFont (widgetFont (13.0f, true, true));
            g.setColour (juce::Colour (0xff8cf2e4));
            g.drawText ("PATTERN 03", (int) x + 24, 130, 150, 20, juce::Justification::centredLeft, false);

            TarvikDialLookAndFeel::drawLcdScreen (g, { x + 200.0f, 120.0f, 176.0f, 64.0f }, 3.0f);
            g.setFont (widgetFont (18.0f, true, true));
            g.setColour (juce::Colour (0xff10302a));
            g.drawText ("120.0 BPM", (int) x + 212, 138, 150, 28, juce::Justification::centredLeft, false);

            const juce::Colour colours[] = { juce::Colour (0xff52ea76), juce::Colour (0xffff4a3a), juce::Colour (0xffe3964a),
                                             juce::Colour (0xff3eb8bc) };
            float lx = x + 30.0f;
            for (const auto& c : colours)
            {
                TarvikDialLookAndFeel::drawLed (g, lx, 214.0f, 4.0f, true, c, c.darker (0.8f));
                TarvikDialLookAndFeel::drawLed (g, lx, 240.0f, 4.0f, false, c, c.darker (0.8f));
                // The larger LED sits at y = 227, halfway between the two small ones at 214 and
                // 240.
                TarvikDialLookAndFeel::drawLed (g, lx + 30.0f, 227.0f, 7.0f, true, c, c.darker (0.8f));
                lx += 80.0f;
            }

            // Has to come before the two keycaps, which are drawn over it.
            TarvikDialLookAndFeel::drawPanel (g, { x + 14.0f, 264.0f, 362.0f, 90.0f }, 6.0f);
            laf.drawKeycap (g, { x + 30.0f, 284.0f, 140.0f, 50.0f }, false, {}, false);
            laf.drawKeycap (g, { x + 190.0f, 284.0f, 140.0f, 50.0f }, true, {}, true);
        }

        TarvikDialLookAndFeel skinned;
        std::unique_ptr<TarvikDialLookAndFeel> bare;
    };
}
