// The guide's text as the reader scans it, and the guide panel's fixed layout.

#include "widgets/PinnedEqWindow.h"
#include "widgets/TarvikLyricsHelpPopover.h"
#include "widgets/UserGuideText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The literals below hold bytes above 127, so they are decoded as UTF-8 explicitly; e2 80 94
    // becomes one dash character, and comparisons and length() then count characters rather than
    // bytes.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    struct Section
    {
        juce::String title;
        juce::StringArray bullets;
    };

    // Splits the guide at empty lines: the first line of each block is the title, the lines after
    // it are its bullets. Several empty lines in a row only leave the flag set and make no empty
    // section, so extra spacing has to be caught by a separate check on the text.
    std::vector<Section> sections()
    {
        std::vector<Section> result;
        auto blocks = juce::StringArray::fromLines (userguide::text());
        // Starting as true makes the first non-empty line open a section, so back() is never
        // called on an empty vector.
        bool startNew = true;

        for (const auto& line : blocks)
        {
            if (line.isEmpty())
            {
                startNew = true;
                continue;
            }

            if (startNew)
                result.push_back ({ line, {} });
            else
                result.back().bullets.add (line);

            startNew = false;
        }

        return result;
    }
}

TEST (UserGuideText, SectionsTitlesAndBulletsAsTheReaderExpects)
{
    ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (userguide::guideUtf8, (int) std::strlen (userguide::guideUtf8)));

    const auto text = userguide::text();
    EXPECT_FALSE (text.containsChar ('\t'));
    EXPECT_FALSE (text.containsIgnoreCase ("http"));
    // Three line feeds in a row are two empty lines, which sections() would silently accept.
    EXPECT_FALSE (text.contains ("\n\n\n")) << "sections are apart by exactly one empty line";
    EXPECT_FALSE (text.startsWith ("\n") || text.endsWith ("\n"));

    struct Expected
    {
        // Null means the wording is free: only the number prefix, the capitals and the bullet
        // count are checked.
        const char* title;
        int bullets;
    };

    const Expected expected[] = {
        { "1. QUICK START \xe2\x80\x94 LYRICS, SYLLABLES & SMART FILL", 7 },
        { "2. PIANO ROLL, EXPRESSION & HARMONY", 7 },
        { "3. SPEECH MACHINES, VOICES & OCTAVE ALIGNMENT", 4 },
        { "4. MULTI-TRACK MIXER, DUAL EQ, FX RACK & MASTER LIM", 4 },
        { "5. PATTERNS, CHAIN, DAW SYNC & EXPORT", 3 },
        { "6. KEYBOARD SHORTCUTS", 4 },
        { nullptr, 5 },
    };

    const auto found = sections();
    // Must stop the test on a mismatch: the loop indexes expected by the position in found, and
    // found[5] and found[6] are read further down.
    ASSERT_EQ (found.size(), std::size (expected));
    // Two spaces, the bullet sign and a space: four characters once decoded, so a line needs more
    // than 14 characters to pass below.
    const auto bullet = utf8 ("  \xe2\x80\xa2 ");

    for (size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (found[i].title);

        // Titles are numbered from 1, so the entry at index 6 must start with "7. ".
        if (expected[i].title != nullptr)
            EXPECT_EQ (found[i].title, utf8 (expected[i].title));
        else
            EXPECT_TRUE (found[i].title.startsWith (juce::String ((int) i + 1) + ". "));

        EXPECT_EQ (found[i].title, found[i].title.toUpperCase()) << "titles are in capitals";
        EXPECT_EQ (found[i].bullets.size(), expected[i].bullets);

        for (const auto& line : found[i].bullets)
            EXPECT_TRUE (line.startsWith (bullet) && line.length() > bullet.length() + 10) << line;
    }

    // Some literals are split right after a hex escape because the escape would otherwise swallow
    // the following digit: \x93 and 7 would be read as \x937. Commas, not quotes, separate the
    // entries.
    const char* const shortcuts[] = {
        "Ctrl+Z / Ctrl+Y (or Ctrl+Shift+Z): Global Undo / Redo \xe2\x80\x94 works everywhere (Piano Roll, Lyrics, EQ, "
        "FX, Synth & Mixer!)",
        "Space: Play / Stop  |  Enter: Smart Fill  |  1\xe2\x80\x93" "7: Piano Roll Tools  |  S: Snap  |  F: Scale Fold",
        "Q: Quantize  |  L: Legato  |  B: Bind Phrase  |  Ctrl+A/C/V/D: Select All / Copy / Paste / Duplicate",
        "Arrows: Nudge / Transpose (\xc2\xb1" "1 st, Shift+Up/Down = \xc2\xb1" "1 Oct)  |  Del / Backspace: Delete "
        "Selected Notes",
    };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (found[5].bullets[i], bullet + utf8 (shortcuts[i]));

    // The closing section names the real licence and the real sources of the lexicons.
    const auto closing = found[6].bullets.joinIntoString ("\n");
    // The bullets are joined with line feeds, so a needle may sit in any bullet but cannot match
    // across two. The search is case-sensitive.
    for (const char* needle : { "GNU General Public License, version 3 or", "as is", "VST",
                                "CMU Pronouncing Dictionary", "3.0.0", "wswedish", "espeak-ng" })
        EXPECT_TRUE (closing.contains (needle)) << needle;
    EXPECT_FALSE (text.contains ("CC0"));
    EXPECT_TRUE (found[2].bullets[0].contains ("up to nine voice"));
}

// Both modes go through the same geometry checks, so pinning may change the button's label, colour
// and tooltip but not the layout.
TEST (UserGuidePanel, TitlePinTextAndFooterWhereTheLayoutPutsThem)
{
    for (bool pinned : { false, true })
    {
        SCOPED_TRACE (pinned ? "pinned" : "call-out");
        TarvikLyricsHelpPopover panel (pinned, nullptr);
        ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 720, 600));

        EXPECT_EQ (panel.getTitleLabel().getText(),
                   utf8 ("Lirrabel v1.0  \xe2\x80\x94  QUICK START & USER GUIDE"));
        EXPECT_EQ (panel.getTitleLabel().getBounds(), juce::Rectangle<int> (14, 12, 622, 24));
        EXPECT_EQ (panel.getPinButton().getBounds(), juce::Rectangle<int> (643, 13, 62, 22));
        // The text spans 14 to 706 of the 720 pixels, leaving equal side margins. It ends at y
        // 556, eight pixels above the footer row.
        EXPECT_EQ (panel.getGuideText().getBounds(), juce::Rectangle<int> (14, 44, 692, 512));

        EXPECT_EQ (panel.getPinButton().getButtonText(), pinned ? "Pinned" : "Pin");
        EXPECT_EQ (panel.getPinButton().findColour (juce::TextButton::buttonColourId),
                   juce::Colour (pinned ? 0xff48c9c2 : 0xff2a313e));
        EXPECT_TRUE (panel.getPinButton().getTooltip().contains (pinned ? "Unpin" : "Detach"));

        auto& text = panel.getGuideText();
        EXPECT_TRUE (text.isReadOnly() && text.isMultiLine() && ! text.isCaretVisible());
        // Ties the panel to the very string whose sections are checked above.
        EXPECT_EQ (text.getText(), userguide::text());

        // No web address: no link, the credit line takes the row.
        EXPECT_FALSE (panel.getLinkButton().isVisible());
        EXPECT_EQ (panel.getFooterLabel().getBounds(), juce::Rectangle<int> (14, 564, 692, 24));
        EXPECT_TRUE (panel.getFooterLabel().getText().isNotEmpty());
    }
}

// Each coordinate is raised on its own to the display's left or top plus 20, and is kept if
// already there or beyond.
TEST (FloatingWindowPosition, KeepsTwentyPixelsFromTheDisplaysLeftAndTopEdge)
{
    struct Case
    {
        juce::Point<int> p;
        juce::Rectangle<int> display;
        juce::Point<int> expected;
    };

    // Displays are x, y, width, height. For one starting at -1920, -1080 the limits are -1900 and
    // -1060, so -1915, -1075 moves to them, while x -1900 sits exactly on its limit and stays.
    const Case cases[] = {
        { { 5, 5 }, { 0, 0, 1920, 1080 }, { 20, 20 } },
        { { 300, 400 }, { 0, 0, 1920, 1080 }, { 300, 400 } },
        { { -40, 300 }, { 0, 0, 1920, 1080 }, { 20, 300 } },
        { { 800, 19 }, { 0, 0, 1920, 1080 }, { 800, 20 } },
        // A display left of and above the main one keeps its own windows.
        { { -1900, -1000 }, { -1920, -1080, 1920, 1080 }, { -1900, -1000 } },
        { { -1915, -1075 }, { -1920, -1080, 1920, 1080 }, { -1900, -1060 } },
        { { 1925, 10 }, { 1920, 0, 1280, 1024 }, { 1940, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (floatingWindowPosition (c.p, c.display), c.expected) << c.p.toString() << " on " << c.display.toString();
}
