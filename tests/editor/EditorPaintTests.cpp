// What paint draws around the children: bands, boxes, the track rows' LEDs,
// the LCD's level bars and the pad insertion marker, read back as pixels.

#include "editor/EditorFixture.h"
#include "pianoroll/PianoRollHelpers.h"
#include "support/ImageProbe.h"

#include <cmath>

namespace
{
    // Comes to 578. The checks below expect two dark rows there, 578 and 579, and the track's
    // colour line at 580.
    constexpr int sectionTop = 860 - 282; // top of the bottom section without the keyboard panel

    bool greyish (juce::Colour c)
    {
        // Compares neighbouring channels, so red and blue may be up to 30 apart and still count as
        // grey.
        return std::abs ((int) c.getRed() - (int) c.getGreen()) < 16 && std::abs ((int) c.getGreen() - (int) c.getBlue()) < 16;
    }
}

// Two kinds of tests: some paint the editor into an image and sample pixels at fixed places,
// others call the editor's static layout functions and check the numbers. An image is a snapshot,
// so the editor has to be painted again after a state change.
class EditorPaint : public EditorFixture
{
protected:
    juce::Image paintEditor() { return imageprobe::paint (*editor); }
};

TEST_F (EditorPaint, BandsAndBoxesHaveTheirFills)
{
    openEditor();
    const auto image = paintEditor();

    // From the first to the last column of the 1336 px width, so a band that stops short of an
    // edge is caught.
    for (int x : { 0, 120, 668, 1200, 1335 })
    {
        EXPECT_TRUE (imageprobe::pixelNear (image, x, 49, juce::Colour (0xff1d2226)));
        EXPECT_TRUE (imageprobe::pixelNear (image, x, 50, juce::Colour (0xff1d2226)));
        EXPECT_TRUE (imageprobe::pixelNear (image, x, sectionTop, juce::Colour (0xff1b2024)));
        EXPECT_TRUE (imageprobe::pixelNear (image, x, sectionTop + 1, juce::Colour (0xff1b2024)));
    }

    // The active track's colour line under the dark one, nearly opaque.
    EXPECT_TRUE (imageprobe::pixelNear (image, 668, sectionTop + 2, trackColour (0), 40));

    // Between CHAIN and the first pad; between the last tool and the divider.
    EXPECT_TRUE (imageprobe::pixelNear (image, 337, 547, juce::Colour (0xff21282e)));
    // This and the next sample are two pixels apart with different colours, which pins down where
    // the divider begins.
    EXPECT_TRUE (imageprobe::pixelNear (image, 449, 162, juce::Colour (0xff12171e)));
    EXPECT_TRUE (imageprobe::pixelNear (image, 451, 162, juce::Colour (0xff232c38), 6));
}

TEST_F (EditorPaint, MuteLedFollowsTheMuteButton)
{
    openEditor();
    auto& mute = dynamic_cast<juce::TextButton&> (*access->child ("muteButtons[0]"));
    // The pixel just below and right of the centre, clear of the LED's highlight.
    const auto centre = mute.getBounds().toFloat().getCentre().withY ((float) mute.getY() - 7.5f).toInt() + juce::Point<int> (1, 1);

    // Set without a notification, so the LED has to take its colour from the button's own toggle
    // state when it is painted.
    mute.setToggleState (false, juce::dontSendNotification);
    const auto off = paintEditor().getPixelAt (centre.x, centre.y);
    mute.setToggleState (true, juce::dontSendNotification);
    const auto on = paintEditor().getPixelAt (centre.x, centre.y);

    EXPECT_LT (imageprobe::channelDistance (off, juce::Colour (0xff4c2422)), 40) << imageprobe::hex (off);
    EXPECT_LT (imageprobe::channelDistance (on, juce::Colour (0xfff04a42)), 40) << imageprobe::hex (on);
    // The two tolerances of 40 alone don't say how far the states differ; the red channels of the
    // expected colours are 164 apart, and more than 80 is asked for.
    EXPECT_GT (on.getRed(), off.getRed() + 80);
}

TEST_F (EditorPaint, HiddenTrackRowsLeaveOnlyBackground)
{
    // Where the second row's colour strip would be, and far below every row.
    const auto stripPixel = [this] (int tracks)
    {
        makeProcessor();
        processor->setEnabledTrackCount (tracks);
        openEditor();
        const auto image = paintEditor();
        // The second pixel lies below the rows and serves as the background to compare with.
        return std::pair { image.getPixelAt (14, 240), image.getPixelAt (14, 470) };
    };

    const auto [oneTrack, background] = stripPixel (1);
    EXPECT_LE (imageprobe::channelDistance (oneTrack, background), 8) << imageprobe::hex (oneTrack);

    const auto [twoTracks, unused] = stripPixel (2);
    // Compared with the background of the one-track image, so the second image's own sample isn't
    // needed.
    EXPECT_GT (imageprobe::channelDistance (twoTracks, background), 60) << imageprobe::hex (twoTracks);
    juce::ignoreUnused (unused);
}

TEST_F (EditorPaint, LcdBarsStandOnTheBottomAndGrowWithTheGlow)
{
    openEditor();
    const auto lcd = access->statusBounds();
    // The coordinates below are worked out from this rectangle, so the test stops if the LCD has
    // moved.
    ASSERT_EQ (lcd, juce::Rectangle<int> (16, 589, 610, 46));

    // Bar 2 (factor 1.0) of the ten in the 56-px area at the right: x 576.2 to 580.
    const float hb = 36.0f, barsBottom = 594.0f + hb;
    const int x = 578;
    const auto dark = juce::Colour (0xff0d2823);

    access->setLcdGlow (0.0f);
    auto image = paintEditor();
    // Without glow the bar is 0.18 * 36 = 6.48 px high, so its top is at 623.52 and lowTop is 624.
    // Rows 625 and 629 must be dark and row 622 must not.
    const int lowTop = (int) std::ceil (barsBottom - 0.18f * hb);
    EXPECT_TRUE (imageprobe::pixelNear (image, x, lowTop + 1, dark));
    EXPECT_TRUE (imageprobe::pixelNear (image, x, (int) barsBottom - 1, dark));
    EXPECT_FALSE (imageprobe::pixelNear (image, x, lowTop - 2, dark, 20));

    access->setLcdGlow (1.0f);
    image = paintEditor();
    // At full glow the bar fills the 36 px from 594 to 630, so 595 is just inside its top.
    EXPECT_TRUE (imageprobe::pixelNear (image, x, 595, dark));
    EXPECT_TRUE (imageprobe::pixelNear (image, x, 612, dark));
}

TEST_F (EditorPaint, EmptyStatusBoundsSkipTheLcd)
{
    openEditor();
    // A point inside the LCD, whose screen has a colour cast; it must be seen first, or the grey
    // found later would prove nothing.
    const auto screen = paintEditor().getPixelAt (300, 612);
    EXPECT_FALSE (greyish (screen)) << imageprobe::hex (screen);

    access->setStatusBounds ({});
    const auto image = paintEditor();
    EXPECT_TRUE (greyish (image.getPixelAt (300, 612))) << imageprobe::hex (image.getPixelAt (300, 612));
    // This point was inside a level bar, so grey here shows that the bars are skipped along with
    // the screen.
    EXPECT_TRUE (greyish (image.getPixelAt (578, 627))) << imageprobe::hex (image.getPixelAt (578, 627));
}

TEST_F (EditorPaint, LevelBarHeightsFollowTheirFactors)
{
    struct Case
    {
        float glow;
        int bar;
        // Part of the full height, fitting (0.18 + 0.82 * glow) * factor with a floor of 0.1. Glow
        // 0.5 on bar 1 gives 0.59 * 0.86 = 0.5074, or 50.74 of 100 px.
        float share;
    };

    const Case cases[] = {
        { 0.0f, 2, 0.18f },        // factor 1.0
        { 0.0f, 9, 0.1f },         // 0.18 x 0.18 is below the floor
        { 1.0f, 2, 1.0f },
        { 1.0f, 0, 0.52f },
        { 0.5f, 1, 0.59f * 0.86f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (TarvikAudioProcessorEditor::lcdBarHeight (c.glow, c.bar, 100.0f), 100.0f * c.share, 1.0e-3f)
            << c.glow << " " << c.bar;
}

TEST_F (EditorPaint, FaderMarksFollowTheMeterScale)
{
    const juce::Rectangle<int> meter (0, 200, 16, 100);

    // 0 dB lies at 210.2 and -48 dB at 297.8, a span of 87.6 px. -6 dB is an eighth of the way
    // down: 210.2 + 10.95 = 221.15.
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (-6.0f, meter), 221.15f, 1.0e-3f);
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (0.0f, meter), 210.2f, 1.0e-3f);
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (-48.0f, meter), 297.8f, 1.0e-3f);
    // Levels beyond either end of the scale stay on the end mark.
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (-90.0f, meter), 297.8f, 1.0e-3f);
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (6.0f, meter), 210.2f, 1.0e-3f);

    // A meter too short for the scale still spreads the marks over 12 px.
    EXPECT_NEAR (TarvikAudioProcessorEditor::faderMarkY (0.0f, { 0, 0, 16, 10 }), 7.8f - 12.0f, 1.0e-3f);
}

TEST_F (EditorPaint, InsertionMarkerSitsBesideTheTargetPad)
{
    openEditor();
    const auto marker = trackColour (0).brighter (0.4f);
    const auto padBounds = [this] (int j) { return access->child ("patternPads[" + juce::String (j) + "]")->getBounds(); };

    struct Case
    {
        int source, target;
        // One pixel outside the target pad: on its right when the pad is dragged to a higher
        // index, on its left when dragged to a lower one. A drop on itself, a missing source or a
        // target of 12 gives no marker.
        int markerX; // -1: no marker
    };

    const Case cases[] = {
        { 3, 7, padBounds (7).getRight() + 1 },
        { 7, 3, padBounds (3).getX() - 1 },
        { 5, 5, -1 },
        { -1, 4, -1 },
        { 2, 12, -1 },
    };

    // Painted with no drag set, as the reference for the cases that must leave the picture
    // unchanged.
    access->setPatternDrag (-1, -1);
    const auto plain = paintEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + juce::String (c.target));
        access->setPatternDrag (c.source, c.target);
        const auto image = paintEditor();
        // One height serves for the pads sampled here, taken from pad 0.
        const int y = padBounds (0).getCentreY();

        if (c.markerX >= 0)
        {
            EXPECT_TRUE (imageprobe::pixelNear (image, c.markerX, y, marker, 6));
            EXPECT_TRUE (imageprobe::pixelNear (image, c.markerX, padBounds (0).getY() - 2, juce::Colours::white, 40));
        }
        else
        {
            // Checks both sides of pads around the cases' sources and targets, up to index 11, for
            // exact equality with the undragged picture.
            for (int j : { 2, 3, 4, 5, 6, 11 })
                for (int x : { padBounds (j).getX() - 1, padBounds (j).getRight() + 1 })
                    EXPECT_EQ (image.getPixelAt (x, y), plain.getPixelAt (x, y)) << "pad " << j << " x " << x;
        }
    }
}

TEST_F (EditorPaint, SubtitleFittingSpansTheTitleWidth)
{
    const auto font = juce::Font (juce::Font::getDefaultSansSerifFontName(), 9.0f, juce::Font::bold);
    const auto width = [] (const juce::Font& f, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f, text, 0.0f, 0.0f);
        // Measures the laid-out glyphs including white space, from the first to the last, so it
        // sees the effect of kerning and horizontal scale.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };

    // A long text for a narrow target and a short one for a wide target, each to land within 0.45
    // px.
    for (const auto& [text, target] : { std::pair { "RETRO SPEECH SINGER", 60.0f }, std::pair { "SING", 90.0f } })
    {
        SCOPED_TRACE (text);
        EXPECT_NEAR (width (TarvikAudioProcessorEditor::fitFontToWidth (font, text, target), text), target, 0.45f);
    }

    // One character has no gaps to spread: the font stays as it was.
    for (const char* text : { "X", "" })
    {
        const auto fitted = TarvikAudioProcessorEditor::fitFontToWidth (font, text, 90.0f);
        EXPECT_EQ (fitted.getExtraKerningFactor(), font.getExtraKerningFactor()) << text;
        EXPECT_EQ (fitted.getHorizontalScale(), font.getHorizontalScale()) << text;
    }
}
