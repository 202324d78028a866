// Transport, tool and EQ keys: what each state paints, which keycap picture
// is used, and which setters repaint.

#include "widgets/KeycapTestSupport.h"
#include "widgets/ColourMath.h"
#include "widgets/TarvikKeyButtons.h"

#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

using imageprobe::pixelNear;
using namespace keycaptest;

namespace
{
    // Without the look-and-feel the transport key's face is this flat cream.
    const juce::Colour fallbackFace (0xffe0dcd0);
    const juce::Colour idleGlyph (0xff1d2125);

    // A 40 x 30 transport key: glyph centre x 20, unit 6.5, centre y 15 (17.4 with an LED).
    constexpr int keyW = 40, keyH = 30;
    constexpr int ledX = 20, ledY = 7;   // inside the LED disc, clear of its highlight and outline

    // Counts a pixel as glyph when it is far from the fallback cream. That holds only for keys
    // painted without the flat keycaps; under those even the bare face would count, since creamUp
    // is 176 away in red alone.
    bool isGlyph (const juce::Image& image, int x, int y)
    {
        return imageprobe::channelDistance (image.getPixelAt (x, y), fallbackFace) > 100;
    }
}

TEST (KeyButtons, PlayKeyChangesGlyphAndLedOnlyThroughSetPlaying)
{
    auto laf = makeFlatKeycaps();
    TarvikTransportButton play (0);
    play.setLookAndFeel (laf.get());
    play.setBounds (0, 0, keyW, keyH);
    // A JUCE button takes the over and down states from the mouse only while it is visible, and
    // components start hidden, so without this the press below would leave isDown() false.
    play.setVisible (true);

    const auto idle = paintOver (play);
    EXPECT_TRUE (pixelNear (idle, ledX, ledY, juce::Colour (0xff585e62)));
    EXPECT_TRUE (pixelNear (idle, 20, 17, idleGlyph)) << "triangle across the centre";
    EXPECT_TRUE (pixelNear (idle, 5, 22, creamUp));

    // Pressing shows the keycap down (the mouse is over it too) and nothing else.
    ComponentEvents events (play);
    events.press (5.0f, 22.0f);
    ASSERT_TRUE (play.isDown());
    const auto pressed = paintOver (play);
    // Hover white has alpha 0x18, about 9.4 %. Over creamDown (192, 48, 32) it gives roughly (198,
    // 67, 53), so this one pixel proves both the down picture and the tint.
    EXPECT_TRUE (pixelNear (pressed, 5, 22, imageprobe::over (juce::Colour (0x18ffffff), creamDown)));
    EXPECT_TRUE (pixelNear (pressed, ledX, ledY, juce::Colour (0xff585e62)));
    EXPECT_TRUE (pixelNear (pressed, 20, 17, idleGlyph));
    events.release (5.0f, 22.0f);
    // A full click leaves the playing state alone; whoever owns the key has to call setPlaying().
    EXPECT_FALSE (play.isPlaying());

    play.setPlaying (true);
    const auto playing = paintOver (play);
    EXPECT_TRUE (pixelNear (playing, ledX, ledY, juce::Colour (0xff4ee872)));
    EXPECT_TRUE (pixelNear (playing, 20, 17, creamUp)) << "gap between the pause bars";
    EXPECT_TRUE (pixelNear (playing, 17, 17, juce::Colour (0xff165e2e))) << "left pause bar";

    // The key only refers to the look-and-feel and does not own it, so the two are parted before
    // either is destroyed.
    play.setLookAndFeel (nullptr);
}

TEST (KeyButtons, OnlyPlayRecordAndLoopCarryAnLedAndSitLower)
{
    struct Row
    {
        int kind;
        bool hasLed;
        int x, rowAbove, rowBelow;   // two rows that tell the glyph's height
    };

    // Stop (square 9.9..20.1) and return (bar 9.5..20.5) are centred on 15;
    // the record dot (11.8..23.0) sits 2.4 lower.
    const Row rows[] = {
        { 1, false, 20, 10, 21 },
        { 2, false, 15, 10, 21 },
        { 3, true, 20, 11, 22 },
    };

    // Each glyph is probed just inside and just outside one edge. The stop square spans 9.9..20.1,
    // so row 10 hits and row 21 misses; the record dot spans 11.8..23.0, so row 11 misses and row
    // 22 hits. A glyph at the wrong height fails one of the two.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        TarvikTransportButton key (row.kind);
        key.setBounds (0, 0, keyW, keyH);
        const auto image = paintOver (key);

        // isGlyph() serves as LED detector here, because an LED also differs strongly from the
        // face: the unlit colour 0xff585e62 is at least 110 away in each channel.
        EXPECT_EQ (! isGlyph (image, ledX, ledY), ! row.hasLed);
        if (row.hasLed)
        {
            EXPECT_FALSE (isGlyph (image, row.x, row.rowAbove));
            EXPECT_TRUE (isGlyph (image, row.x, row.rowBelow));
        }
        else
        {
            EXPECT_TRUE (isGlyph (image, row.x, row.rowAbove));
            EXPECT_FALSE (isGlyph (image, row.x, row.rowBelow));
        }
    }
}

TEST (KeyButtons, UnknownTransportKindShowsABareKey)
{
    // Both states are switched on so that an LED or glyph drawn for either of them would show up
    // in the scan.
    TarvikTransportButton key (7);
    key.setBounds (0, 0, keyW, keyH);
    key.setPlaying (true);
    key.setActive (true);
    const auto image = paintOver (key);

    // The scan covers columns 3 to 36 and rows 3 to 26, leaving a 3-pixel margin so that whatever
    // is drawn at the key's edge does not count.
    for (int y = 3; y < keyH - 3; ++y)
        for (int x = 3; x < keyW - 3; ++x)
            ASSERT_FALSE (isGlyph (image, x, y)) << x << "," << y;
}

TEST (KeyButtons, ArmedRecordAndActiveLoopLightTheirLeds)
{
    TarvikTransportButton record (3), loop (4);

    for (auto* key : { &record, &loop })
        key->setBounds (0, 0, keyW, keyH);

    EXPECT_TRUE (pixelNear (paintOver (record), 20, 17, juce::Colour (0xffa83834)));

    // For the record key, active changes two things: the dot at (20, 17) turns a brighter red and
    // the LED lights.
    record.setActive (true);
    loop.setActive (true);
    const auto armed = paintOver (record);
    EXPECT_TRUE (pixelNear (armed, 20, 17, juce::Colour (0xffd9302a)));
    EXPECT_TRUE (pixelNear (armed, ledX, ledY, juce::Colour (0xfff04842)));
    EXPECT_TRUE (pixelNear (paintOver (loop), ledX, ledY, juce::Colour (0xff40d4cf)));

    // Active means nothing to the play key.
    TarvikTransportButton play (0);
    play.setBounds (0, 0, keyW, keyH);
    play.setActive (true);
    EXPECT_TRUE (pixelNear (paintOver (play), ledX, ledY, juce::Colour (0xff585e62)));
}

TEST (KeyButtons, HoverTintLiesOnTheKeycapOnlyUnderTheMouse)
{
    auto laf = makeFlatKeycaps();
    TarvikTransportButton stop (1);
    stop.setLookAndFeel (laf.get());
    stop.setBounds (0, 0, keyW, keyH);
    stop.setVisible (true);

    EXPECT_TRUE (pixelNear (paintInState (stop, juce::Button::buttonNormal), 5, 22, creamUp));
    // paintInState() sets the state directly and restores it afterwards, so no mouse is involved.
    // The tint over creamUp (48, 96, 192) comes to about (67, 111, 198).
    EXPECT_TRUE (pixelNear (paintInState (stop, juce::Button::buttonOver), 5, 22,
                            imageprobe::over (juce::Colour (0x18ffffff), creamUp)));

    stop.setLookAndFeel (nullptr);
}

TEST (KeyButtons, ToolTileIsInvisibleUntilSelectedAndFollowsTheAccent)
{
    // 30 x 30 select key: the arrow covers (11, 13); (4, 15) is bare tile.
    TarvikToolButton select (0);
    select.setBounds (0, 0, 30, 30);
    EXPECT_FALSE (select.getWantsKeyboardFocus());

    const auto idle = paintOver (select);
    EXPECT_TRUE (pixelNear (idle, 4, 15, backdrop));
    EXPECT_TRUE (pixelNear (idle, 11, 13, juce::Colour (0xffc4ccd9)));

    select.setSelected (true);

    for (const juce::uint32 accent : { 0xff3eb8bcu, 0xffe38a3eu, 0xff9a6de0u })
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) accent));
        const juce::Colour colour (accent);
        // The accent changes while the key stays selected, so each pass shows that painting uses
        // the current accent and not the one held when the key was selected.
        select.setAccentColour (colour);
        const auto image = paintOver (select);

        // For the first accent (62, 184, 188) at 0.24 over the backdrop (16, 20, 24) this is about
        // (27, 59, 63). In the top row the tile covers only half of each pixel, so the outline
        // check below uses 0.12 instead.
        EXPECT_TRUE (pixelNear (image, 4, 15, imageprobe::over (colour, 0.24f, backdrop)));
        EXPECT_TRUE (pixelNear (image, 11, 13, colourmath::brighter (colour, 0.45f)));
        // The 1.15 px outline covers the top row fully, over half a pixel of tile.
        EXPECT_TRUE (pixelNear (image, 15, 0, imageprobe::over (colour, 0.85f, imageprobe::over (colour, 0.12f, backdrop)), 8));
    }

    const auto hovered = paintInState (select, juce::Button::buttonOver);
    EXPECT_TRUE (pixelNear (hovered, 11, 13, colourmath::brighter (select.getAccentColour(), 0.45f)))
        << "selection wins over hover";

    // Unselected, the hover and down fills are fixed colours, although the accent is still the
    // purple left by the loop.
    select.setSelected (false);
    const auto over = paintInState (select, juce::Button::buttonOver);
    EXPECT_TRUE (pixelNear (over, 4, 15, juce::Colour (0xff222936)));
    EXPECT_TRUE (pixelNear (over, 11, 13, juce::Colours::white));
    EXPECT_TRUE (pixelNear (paintInState (select, juce::Button::buttonDown), 4, 15, juce::Colour (0xff262e3c)));
}

TEST (KeyButtons, EveryToolDrawsItsOwnIconAndUnknownOnesDrawNone)
{
    std::vector<juce::Image> icons;

    // Tools 0 to 6 are the known ones; -1 and 7 lie just outside on either side. The picture of a
    // tool is stored at index tool + 1, hence the "- 1" in the messages below.
    for (int tool = -1; tool <= 7; ++tool)
    {
        TarvikToolButton key (tool);
        key.setBounds (0, 0, 30, 30);
        icons.push_back (paintOver (key));
    }

    // An idle tile paints nothing but its icon, so each pixel that stands out from the backdrop is
    // ink.
    const auto inkCount = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += imageprobe::channelDistance (image.getPixelAt (x, y), backdrop) > 60 ? 1 : 0;
        return n;
    };

    EXPECT_EQ (inkCount (icons.front()), 0);
    EXPECT_EQ (inkCount (icons.back()), 0);

    for (size_t i = 1; i + 1 < icons.size(); ++i)
    {
        SCOPED_TRACE ((int) i - 1);
        EXPECT_GT (inkCount (icons[i]), 20);

        // Comparing with earlier tools only still covers each pair once, 21 pairs for seven tools.
        for (size_t j = 1; j < i; ++j)
        {
            int differing = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    differing += imageprobe::channelDistance (icons[i].getPixelAt (x, y), icons[j].getPixelAt (x, y)) > 60;
            EXPECT_GT (differing, 10) << "same picture as tool " << (int) j - 1;
        }
    }
}

TEST (KeyButtons, LitEqKeyStaysDownAndTintedWithTheMouseAway)
{
    auto laf = makeFlatKeycaps();
    TarvikEqButton eq;
    eq.setLookAndFeel (laf.get());
    eq.setBounds (0, 0, 40, 20);
    eq.setVisible (true);

    const juce::Colour green (0x244ce072), hover (0x18ffffff);

    EXPECT_TRUE (pixelNear (paintInState (eq, juce::Button::buttonNormal), 5, 4, greyUp));
    EXPECT_TRUE (pixelNear (paintInState (eq, juce::Button::buttonOver), 5, 4, imageprobe::over (hover, greyUp)));

    eq.setLit (true);
    EXPECT_TRUE (eq.isLit());

    // One expected colour for all three states: lit overrides the mouse, and the white hover tint
    // is not added on top. Green at alpha 0x24, about 14 %, over greyDown (160, 128, 32) gives
    // about (148, 142, 44).
    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        EXPECT_TRUE (pixelNear (paintInState (eq, state), 5, 4, imageprobe::over (green, greyDown))) << (int) state;

    // Lit or not, the key still clicks.
    int clicks = 0;
    eq.onClick = [&] { ++clicks; };
    ComponentEvents (eq).click (20.0f, 10.0f);
    EXPECT_EQ (clicks, 1);

    eq.setLookAndFeel (nullptr);
}

TEST (KeyButtons, SettersRepaintAsTheRefreshTimerNeeds)
{
    TarvikTransportButton play (0);
    TarvikToolButton tool (2);
    TarvikEqButton eq;
    auto& playRepaints = countRepaints (play);
    auto& toolRepaints = countRepaints (tool);
    auto& eqRepaints = countRepaints (eq);

    // The key already starts as not playing, yet this counts as a repaint. A caller that polls
    // must therefore compare for itself if it wants to avoid needless painting.
    play.setPlaying (false);
    EXPECT_EQ (playRepaints.wholeRepaints, 1) << "transport setters never compare";
    play.setActive (false);
    EXPECT_EQ (playRepaints.wholeRepaints, 2);

    tool.setAccentColour (juce::Colour (0xffe38a3e));
    EXPECT_EQ (toolRepaints.wholeRepaints, 1);

    // The EQ key does compare: setting the state it already has costs nothing, so of these three
    // calls only the change to lit repaints.
    eq.setLit (false);
    EXPECT_EQ (eqRepaints.wholeRepaints, 0);
    eq.setLit (true);
    eq.setLit (true);
    EXPECT_EQ (eqRepaints.wholeRepaints, 1);
}

TEST (KeyButtons, TinyKeysPaintWithoutFailing)
{
    auto laf = makeFlatKeycaps();

    // Nothing is compared; the test passes when painting gets through. Zero sizes still reach the
    // paint code, since paintOver() makes its image at least 1 x 1.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 0, 30 }, { 40, 1 } })
    {
        TarvikTransportButton transport (4);
        TarvikToolButton tool (5);
        TarvikEqButton eq;
        eq.setLit (true);
        transport.setPlaying (true);
        tool.setSelected (true);

        for (juce::Button* b : std::initializer_list<juce::Button*> { &transport, &tool, &eq })
        {
            // With the flat keycaps and then without them, so both the picture and the fallback
            // face meet each size.
            for (auto* look : { static_cast<juce::LookAndFeel*> (laf.get()), static_cast<juce::LookAndFeel*> (nullptr) })
            {
                b->setLookAndFeel (look);
                b->setBounds (0, 0, w, h);
                paintOver (*b);
                b->setLookAndFeel (nullptr);
            }
        }
    }
}
