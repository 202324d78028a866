// Track cards and pattern pads: which presses become clicks, LED clicks,
// right clicks, double clicks or drags; what the refresh may repaint; and the
// pictures of dimmed cards, badges, outlines and name sizes.

#include "widgets/KeycapTestSupport.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"
#include "widgets/WidgetFonts.h"

#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <vector>

using imageprobe::pixelNear;
using keycaptest::paintOver;

namespace
{
    // Counts and positions as the pad's callbacks deliver them. moves and ends hold x in the
    // parent's coordinates, in the order received.
    struct PadRecord
    {
        int clicks = 0, ledClicks = 0, rightClicks = 0, doubleClicks = 0;
        std::vector<int> moves;
        std::vector<int> ends;
    };

    /** A 64 x 34 pad at x 100 in its parent, with every callback recorded. */
    struct PadFixture
    {
        // The pad needs a parent because drags are reported in the parent's coordinates; its
        // offset of 100 makes those easy to tell from the pad's own. The callbacks capture this,
        // so a fixture must stay where it was built.
        PadFixture()
        {
            parent.setBounds (0, 0, 400, 80);
            parent.addAndMakeVisible (pad);
            pad.setBounds (100, 20, 64, 34);
            pad.onClick = [this] { ++record.clicks; };
            pad.onLedClick = [this] { ++record.ledClicks; };
            pad.onRightClick = [this] { ++record.rightClicks; };
            pad.onDoubleClick = [this] { ++record.doubleClicks; };
            pad.onDragMove = [this] (int x) { record.moves.push_back (x); };
            pad.onDragEnd = [this] (int x) { record.ends.push_back (x); };
        }

        juce::Component parent;
        TarvikPatternPad pad;
        PadRecord record;
        // Declared after the pad it is bound to, because members are constructed in order of
        // declaration.
        ComponentEvents events { pad };
    };

    struct CardInfo
    {
        juce::String machine = "M5: Narrator 85", voice = "Soft", language = "EN", midi = "Ch 2", syllable = "la (1/4)";
        bool active = false, muted = false, soloed = false, silenced = false;
    };

    void apply (TarvikTrackCard& card, const CardInfo& i)
    {
        // Track number and colour are fixed, so two calls differ only in what CardInfo holds.
        card.setInfo (1, juce::Colour (0xff3eb8bc), i.machine, i.voice, i.language, i.midi, i.syllable, i.active,
                      i.muted, i.soloed, i.silenced);
    }

    juce::Image paintCard (const CardInfo& info)
    {
        // A new card for each picture keeps state from an earlier one out of the comparison.
        TarvikTrackCard card;
        card.setBounds (0, 0, 240, 40);
        apply (card, info);
        return paintOver (card);
    }

    /** The brightest green above the darkest in the area: how strongly text stands out. */
    int greenContrast (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Both limits start at the wrong end so that the first pixel replaces them; the area must
        // not be empty. Fading a drawing over an unchanged background shrinks this difference by
        // the same factor, which is how the dimming test measures opacity.
        int lo = 255, hi = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const int g = image.getPixelAt (x, y).getGreen();
                lo = juce::jmin (lo, g);
                hi = juce::jmax (hi, g);
            }
        return hi - lo;
    }
}

TEST (TrackCardPad, PadPressSequencesReportTheirOwnCallbacks)
{
    using CE = ComponentEvents;

    struct Move
    {
        float x, y;
    };

    // One gesture and what it must fire. Presses, moves and the release are in the pad's
    // coordinates, unlike the expected drag positions. For a double click only the press position
    // is used.
    struct Row
    {
        const char* name;
        bool right;
        Move press;
        std::vector<Move> moves;
        Move release;
        bool doubleClick;
        // what fires
        int clicks, ledClicks, rightClicks, doubleClicks;
        // Parent x with the fraction dropped: 12.9 + 100 gives 112, not 113, and -30.5 + 100 gives
        // 69. In the row with three moves the first is only 4 px from the press, so it reports
        // nothing; the end comes from the release, -31.9 + 100 = 68.
        std::vector<int> dragMoves;
        std::vector<int> dragEnds;
    };

    // The pad sits at x 100 of its parent; its LED square is x >= 48, y >= 18.
    const Row rows[] = {
        { "click", false, { 20, 10 }, {}, { 20, 10 }, false, 1, 0, 0, 0, {}, {} },
        { "LED press released elsewhere", false, { 56, 26 }, { { 10, 26 }, { 10, 5 } }, { 10, 5 }, false, 0, 1, 0, 0, {}, {} },
        { "7.0 px sideways is still a click", false, { 20, 10 }, { { 27.0f, 10 } }, { 27.0f, 10 }, false, 1, 0, 0, 0, {}, {} },
        { "7.1 px sideways drags", false, { 20, 10 }, { { 27.1f, 10 } }, { 27.1f, 10 }, false, 0, 0, 0, 0, { 127 }, { 127 } },
        { "7.1 px to the left drags", false, { 20, 10 }, { { 12.9f, 12 } }, { 12.9f, 12 }, false, 0, 0, 0, 0, { 112 }, { 112 } },
        { "a drag reports every move", false, { 20, 10 }, { { 24, 10 }, { 40.6f, 11 }, { -30.5f, 30 } }, { -31.9f, 30 }, false,
          0, 0, 0, 0, { 140, 69 }, { 68 } },
        { "40 px down never drags", false, { 20, 10 }, { { 20, 50 } }, { 20, 10 }, false, 1, 0, 0, 0, {}, {} },
        { "right press", true, { 20, 10 }, { { 60, 10 } }, { 60, 10 }, false, 0, 0, 1, 0, {}, {} },
        { "right press on the LED", true, { 56, 26 }, {}, { 56, 26 }, false, 0, 0, 1, 0, {}, {} },
        { "double click off the LED", false, { 20, 10 }, {}, { 20, 10 }, true, 2, 0, 0, 1, {}, {} },
        { "double click on the LED", false, { 56, 26 }, {}, { 56, 26 }, true, 0, 2, 0, 0, {}, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new pad for each row, so a failed gesture cannot spoil the next one.
        PadFixture f;
        const auto mods = row.right ? CE::rightButton() : CE::leftButton();

        if (row.doubleClick)
        {
            // A double click also delivers its two single presses, hence the 2 expected in the
            // click columns. On the LED these are two LED clicks and no double click.
            f.events.doubleClick (row.press.x, row.press.y, mods);
        }
        else
        {
            f.events.press (row.press.x, row.press.y, mods);
            for (const auto& m : row.moves)
                f.events.dragTo (m.x, m.y, mods);
            f.events.release (row.release.x, row.release.y, mods);
        }

        EXPECT_EQ (f.record.clicks, row.clicks);
        EXPECT_EQ (f.record.ledClicks, row.ledClicks);
        EXPECT_EQ (f.record.rightClicks, row.rightClicks);
        EXPECT_EQ (f.record.doubleClicks, row.doubleClicks);
        EXPECT_EQ (f.record.moves, row.dragMoves);
        EXPECT_EQ (f.record.ends, row.dragEnds);

        // Every press ends with the pad up and ready for an ordinary click.
        EXPECT_EQ (f.pad.getState(), juce::Button::buttonNormal);
        EXPECT_FALSE (f.pad.isDragging() || f.pad.isLedPressed());
        // The record is emptied so that the extra click is counted alone. A drag or LED flag left
        // over from the gesture would swallow or redirect that click.
        f.record = {};
        f.events.click (20, 10);
        EXPECT_EQ (f.record.clicks, 1);
    }
}

TEST (TrackCardPad, PadWithoutRightClickHandlerTreatsTheRightButtonAsAPress)
{
    PadFixture f;
    // With no handler to call, the right button has to take the left button's path, including the
    // split between the face and the LED square.
    f.pad.onRightClick = nullptr;
    f.events.click (20, 10, ComponentEvents::rightButton());
    f.events.click (56, 26, ComponentEvents::rightButton());
    EXPECT_EQ (f.record.clicks, 1);
    EXPECT_EQ (f.record.ledClicks, 1);
    // JUCE gives a clicked component the keyboard focus if it wants it, so this keeps pad clicks
    // from taking the focus away from elsewhere.
    EXPECT_FALSE (f.pad.getWantsKeyboardFocus());
}

TEST (TrackCardPad, PadLedHoverFollowsTheSquareAndClearsOnExit)
{
    PadFixture f;
    auto& repaints = countRepaints (f.pad);

    // Only x is outside, by a tenth of a pixel, which pins the left edge of the square. The next
    // move lands exactly on its corner and has to count as inside.
    f.events.moveTo (47.9f, 30);
    EXPECT_FALSE (f.pad.isLedHovered());
    EXPECT_EQ (repaints.wholeRepaints, 0);

    f.events.moveTo (48.0f, 18.0f);
    EXPECT_TRUE (f.pad.isLedHovered());
    f.events.moveTo (63.0f, 33.0f);
    // The single repaint is the one for entering the square; the second position is still inside
    // it.
    EXPECT_EQ (repaints.wholeRepaints, 1) << "moves inside the square change nothing";

    f.events.exitAt (70, 40);
    EXPECT_FALSE (f.pad.isLedHovered());
}

TEST (TrackCardPad, UnchangedStateNeverRepaints)
{
    TarvikTrackCard card;
    TarvikPatternPad pad;
    auto& cardRepaints = countRepaints (card);
    auto& padRepaints = countRepaints (pad);

    // The initial values given back, strings as new objects with the same content.
    card.setInfo (1, juce::Colour (0xff3eb8bc), juce::String(), juce::String(), juce::String ("E") + "N", {},
                  juce::String ("-") + "-", false, false, false, false);
    // Matches the pad's state as constructed. Building the string anew makes sure that the
    // comparison is by content and not by identity.
    pad.setState (1, juce::String ("1"), 4, false, false, false, false, juce::Colour (0xff3eb8bc));
    EXPECT_EQ (cardRepaints.wholeRepaints, 0);
    EXPECT_EQ (padRepaints.wholeRepaints, 0);

    CardInfo info;
    apply (card, info);
    apply (card, info);
    // The first call differs from the initial values and repaints; its repeat must not. From here
    // on the totals are cumulative, so each later check expects one more.
    EXPECT_EQ (cardRepaints.wholeRepaints, 1);

    info.silenced = true;
    apply (card, info);
    EXPECT_EQ (cardRepaints.wholeRepaints, 2);

    pad.setState (3, "Verse", 8, true, false, false, true, juce::Colour (0xffe38a3e));
    pad.setState (3, "Verse", 8, true, false, false, true, juce::Colour (0xffe38a3e));
    EXPECT_EQ (padRepaints.wholeRepaints, 1);
    // Only the accent colour differs from the call before, so a comparison that left it out would
    // keep showing the old colour.
    pad.setState (3, "Verse", 8, true, false, false, true, juce::Colour (0xff9a6de0));
    EXPECT_EQ (padRepaints.wholeRepaints, 2);
}

TEST (TrackCardPad, RightPressOnACardOnlyAsksForTheMenu)
{
    TarvikTrackCard card;
    card.setBounds (0, 0, 240, 40);
    // The card has no parent here and is not made visible by addAndMakeVisible, so the test does
    // it.
    card.setVisible (true);
    int clicks = 0, menus = 0;
    card.onClick = [&] { ++clicks; };
    card.onRightClick = [&] { ++menus; };

    ComponentEvents events (card);
    events.press (50, 20, ComponentEvents::rightButton());
    // If the right press put the button down, the release over the card would count as a click as
    // well as opening the menu.
    EXPECT_FALSE (card.isDown());
    events.release (50, 20, ComponentEvents::rightButton());
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (clicks, 0);

    events.click (50, 20);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (menus, 1);
}

TEST (TrackCardPad, MutedOrSilencedCardsDimAndMuteWinsTheBadge)
{
    struct Row
    {
        const char* name;
        bool muted, soloed, silenced;
        // Serves twice: as the expected ratio of text contrast to the plain card, and as the
        // opacity at which the badge colour is laid over the plain card's pixel.
        float alpha;
        juce::uint32 badge;   // 0 for none
    };

    const Row rows[] = {
        { "plain", false, false, false, 1.0f, 0 },
        { "muted", true, false, false, 0.45f, 0xffd6423a },
        { "silenced", false, false, true, 0.45f, 0 },
        { "muted and soloed", true, true, false, 0.45f, 0xffd6423a },
        { "soloed", false, true, false, 1.0f, 0xffe09a2b },
    };

    // On a 240 x 40 card the "T1" cell is x 5..22, y 4..21, and (203, 30) lies
    // in the MUTE / SOLO badge's fill, left of its text.
    const juce::Rectangle<int> numberCell (5, 4, 17, 17);
    const auto plain = paintCard ({});
    const int plainContrast = greenContrast (plain, numberCell);
    // What shows at the badge's place when there is no badge. It is also the background that a
    // dimmed badge blends with, so the expected colour can be worked out from it.
    const auto underBadge = plain.getPixelAt (203, 30);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CardInfo info;
        info.muted = row.muted;
        info.soloed = row.soloed;
        info.silenced = row.silenced;
        const auto image = paintCard (info);

        // Dividing by the plain card's contrast removes the text and background colours from the
        // result, leaving the opacity. Antialiasing and rounding get 0.08 either way, so 0.45
        // accepts about 0.37 to 0.53 and cannot be confused with 1.
        EXPECT_NEAR ((float) greenContrast (image, numberCell) / (float) plainContrast, row.alpha, 0.08f);

        const auto expected = row.badge == 0 ? underBadge : imageprobe::over (juce::Colour (row.badge), row.alpha, underBadge);
        EXPECT_TRUE (pixelNear (image, 203, 30, expected));
    }
}

TEST (TrackCardPad, EmptyMidiTextGivesItsPlaceToTheSyllable)
{
    // Where the MIDI badge sits on a 240 x 40 card: x 206..234 of the bottom row.
    const juce::Rectangle<int> badgeArea (208, 24, 25, 11);

    const auto count = [&] (const juce::Image& image, auto isInk)
    {
        int n = 0;
        for (int y = badgeArea.getY(); y < badgeArea.getBottom(); ++y)
            for (int x = badgeArea.getX(); x < badgeArea.getRight(); ++x)
                n += isInk (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    // The two inks cannot both match one pixel, since one needs blue above 150 and the other below
    // 140. Each count therefore speaks for one text alone.
    const auto syllableInk = [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 190; };
    const auto midiInk = [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 140; };

    CardInfo info;
    // Long enough to run into the badge's area if allowed to. With a MIDI text it has to stop
    // short of the area; without one it has to fill it.
    info.syllable = "supercalifragilisticexpialidocious (12/40)";
    const auto withMidi = paintCard (info);
    EXPECT_GT (count (withMidi, midiInk), 5);
    EXPECT_EQ (count (withMidi, syllableInk), 0);

    info.midi = {};
    const auto withoutMidi = paintCard (info);
    EXPECT_EQ (count (withoutMidi, midiInk), 0);
    EXPECT_GT (count (withoutMidi, syllableInk), 5);

    // No syllable reads as "--".
    info.syllable = {};
    // MIDI is still empty here, so the comparison takes in the place that the syllable has taken
    // over.
    const auto empty = paintCard (info);
    info.syllable = "--";
    const auto dashes = paintCard (info);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y), dashes.getPixelAt (x, y)) << x << "," << y;
}

TEST (TrackCardPad, PadOutlineShowsDragOverPlayOverCurrent)
{
    PadFixture f;
    // Paints afresh on each call and reads the middle of the top edge, where only the outline
    // decides the colour.
    const auto outline = [&] { return paintOver (f.pad).getPixelAt (32, 0); };
    const juce::Colour accent (0xffe38a3e);

    f.pad.setState (1, "Intro", 4, false, false, false, true, accent);
    EXPECT_LE (imageprobe::channelDistance (outline(), juce::Colour (0xff20252a)), 20);

    f.pad.setState (1, "Intro", 4, false, true, false, true, accent);
    EXPECT_LE (imageprobe::channelDistance (outline(), accent), 3);

    // The pad is now current and playing at once, so the green shows which of the two wins.
    f.pad.setState (1, "Intro", 4, false, true, true, true, accent);
    EXPECT_LE (imageprobe::channelDistance (outline(), juce::Colour (0xff48d969)), 3);

    f.events.press (20, 10);
    // The pointer is 20 px from the press, well past the 7 px that still count as a click.
    f.events.dragTo (40, 10);
    ASSERT_TRUE (f.pad.isDragging());
    EXPECT_LE (imageprobe::channelDistance (outline(), juce::Colour (0xfff09343)), 3);
    f.events.release (40, 10);
    // The play colour comes back without another setState, so dragging covers the stored state and
    // does not overwrite it.
    EXPECT_LE (imageprobe::channelDistance (outline(), juce::Colour (0xff48d969)), 3);
}

TEST (TrackCardPad, PadNameShrinksFromSevenCodePoints)
{
    // Six letters of two bytes each. A limit that counted bytes would see 12 and shrink the name,
    // while one that counts characters leaves it at full size.
    const juce::String six (juce::CharPointer_UTF8 ("\xc3\xa5\xc3\xa4\xc3\xb6\xc3\xa5\xc3\xa4\xc3\xb6"));
    ASSERT_EQ (six.length(), 6);
    ASSERT_EQ (six.getNumBytesAsUTF8(), 12u);

    struct Row
    {
        juce::String name;
        float height;
    };

    const Row rows[] = {
        { six, 11.2f },
        { six + juce::String (juce::CharPointer_UTF8 ("\xc3\xa5")), 9.5f },
        { "abcdef", 11.2f },
        { "abcdefg", 9.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TarvikPatternPad pad;
        pad.setBounds (0, 0, 64, 34);
        pad.setState (1, row.name, 4, false, false, false, false, juce::Colour (0xff3eb8bc));
        const auto image = paintOver (pad);
        // A spot on the pad's face that serves as the background; pixels far enough from this
        // colour count as ink.
        const auto face = image.getPixelAt (58, 3);

        // The name's ink spans about its string width at the size in use.
        int left = 64, right = -1;
        for (int y = 1; y < 19; ++y)
            for (int x = 2; x < 60; ++x)
                if (imageprobe::channelDistance (image.getPixelAt (x, y), face) > 60)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }

        const float inkWidth = (float) (right - left + 1);
        const float otherHeight = row.height > 10.0f ? 9.5f : 11.2f;
        const float widthHere = widgetFont (row.height, true).getStringWidthFloat (row.name);
        const float widthOther = widgetFont (otherHeight, true).getStringWidthFloat (row.name);

        // Ink never fills the string width exactly, so no fixed tolerance is used. The test asks
        // which of the two sizes explains the measured width better, and that has to be the
        // expected one.
        EXPECT_LT (std::abs (inkWidth - widthHere), std::abs (inkWidth - widthOther))
            << "ink " << inkWidth << " vs " << widthHere << " / " << widthOther;
    }
}

TEST (TrackCardPad, TinyCardsAndPadsPaintInEveryState)
{
    auto laf = keycaptest::makeFlatKeycaps();

    // Covers no area at all, a single pixel, and each side shrunk to 1 on its own, where insets
    // and text areas can turn negative. The first entry spells out std::pair so that the plain
    // braces after it get their type.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 1, 34 }, { 64, 1 } })
        for (bool flags : { false, true })
        {
            TarvikTrackCard card;
            TarvikPatternPad pad;
            card.setBounds (0, 0, w, h);
            pad.setBounds (0, 0, w, h);
            card.setInfo (2, juce::Colour (0xffe38a3e), "M1: LPC-78", "Robot", "SV", flags ? "All" : "", "", flags, flags,
                          flags, flags);
            pad.setState (12, "Chorus", 64, flags, flags, flags, flags, juce::Colour (0xff9a6de0));

            // Each widget is painted with the keycap look-and-feel and then with the default one
            // that nullptr selects. That order also leaves both detached from the custom one when
            // they are destroyed. The casts give the list a single element type.
            for (auto* look : { static_cast<juce::LookAndFeel*> (laf.get()), static_cast<juce::LookAndFeel*> (nullptr) })
            {
                card.setLookAndFeel (look);
                pad.setLookAndFeel (look);
                // The picture is thrown away: the test passes if painting finishes without a
                // crash.
                paintOver (card);
                paintOver (pad);
            }
        }
}
