// Buttons, toggles and combo boxes as the look-and-feel draws them by
// component ID: which keycap picture and tint shows in which state, the LED,
// label placement and colour, flat and dark keys, and the popup options.

#include "widgets/ColourMath.h"
#include "widgets/KeycapTestSupport.h"
#include "widgets/LookAndFeelTestAccess.h"

#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <functional>

using Access = TarvikDialLookAndFeelTestAccess;
using keycaptest::creamUp;
using keycaptest::creamDown;
using keycaptest::greyUp;
using keycaptest::greyDown;

namespace
{
    // How a button stands when painted. The tests brace-initialise it in this order, so {} is off,
    // enabled and away from the mouse, { true, false } is on but disabled, and { false, true,
    // buttonDown } is off, enabled and pressed.
    struct Look
    {
        bool on = false, enabled = true;
        juce::Button::ButtonState mouse = juce::Button::buttonNormal;
    };

    /** A text button of the given ID in a state; detaches its look-and-feel when done. */
    struct Key
    {
        Key (TarvikDialLookAndFeel& laf, const juce::String& id, int w, int h, const juce::String& text = {})
            : button (text)
        {
            button.setComponentID (id);
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a424b));
            button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffffff));
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff101010));
            button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff101010));
            button.setLookAndFeel (&laf);
            button.setSize (w, h);
        }

        ~Key() { button.setLookAndFeel (nullptr); }

        juce::Image paint (Look look)
        {
            button.setToggleState (look.on, juce::dontSendNotification);
            button.setEnabled (look.enabled);
            // The mouse state goes in last: a change of enablement makes a JUCE button work its
            // state out again from the real mouse, which would undo a forced over or down.
            button.setState (look.mouse);
            return imageprobe::paint (button);
        }

        juce::TextButton button;
    };

    /** The first row that differs between two images, or -1. */
    int firstDifferentRow (const juce::Image& a, const juce::Image& b)
    {
        // The bounds come from a alone, so callers pass two images of one size.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return y;
        return -1;
    }

    // The strongest opacity in the image, 0 when it is blank. Where a glyph covers a whole pixel,
    // that pixel carries the alpha of the text colour itself, so the maximum shows how far a label
    // is faded.
    int highestAlpha (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    }
}

//==============================================================================
TEST (ButtonDrawing, KeycapFamilyPicksPictureAndTintByState)
{
    auto laf = keycaptest::makeFlatKeycaps();
    const auto white = juce::Colours::white;
    const auto down = juce::Button::buttonDown, over = juce::Button::buttonOver;

    struct Case
    {
        const char* id;
        Look look;
        juce::Colour picture, tint;
    };

    // A pressed button is under the mouse too, so it carries the hover tint.
    const juce::Colour none = juce::Colours::transparentBlack;
    // A tint is white laid over the picture: at 0xb8 (184 of 255, about 72 %) a channel of 200
    // becomes 200 + 55 * 0.72, about 240. An ivory key that is on keeps creamUp under that strong
    // tint, a mixer key changes to creamDown, and an LED key goes from grey to cream unless it is
    // disabled.
    const Case cases[] = {
        { "ivoryMixer", {}, creamUp, none },
        { "ivoryMixer", { true, true }, creamDown, white.withAlpha ((juce::uint8) 0x3d) },
        { "ivoryMixer", { false, true, down }, creamDown, white.withAlpha ((juce::uint8) 0x18) },
        { "ivoryMixer", { false, true, over }, creamUp, white.withAlpha ((juce::uint8) 0x18) },
        { "ivory", { true, true }, creamUp, white.withAlpha ((juce::uint8) 0xb8) },
        { "ivory", { false, true, down }, creamDown, white.withAlpha ((juce::uint8) 0x1a) },
        { "ivory", { false, true, over }, creamUp, white.withAlpha ((juce::uint8) 0x1a) },
        { "ivoryLed", {}, greyUp, none },
        { "ivoryLed", { true, true }, creamUp, none },
        { "ivoryLed", { true, false }, greyUp, none },
        { "ivoryLed", { false, true, down }, greyDown, white.withAlpha ((juce::uint8) 0x1a) },
        { "ivoryLed", { false, true, over }, greyUp, white.withAlpha ((juce::uint8) 0x1a) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.look.on ? " on" : "") + (c.look.enabled ? "" : " disabled")
                      + " mouse " + juce::String ((int) c.look.mouse));
        Key key (*laf, c.id, 61, 30);
        const auto image = key.paint (c.look);
        // The key has no text and (30, 20) lies well below the LED near y 6, so this pixel holds
        // just the picture and its tint. A transparent tint leaves the picture's colour as it is.
        EXPECT_TRUE (imageprobe::pixelNear (image, 30, 20, imageprobe::over (c.tint, c.picture)));
    }
}

TEST (ButtonDrawing, LedShowsOnlyWhenOnAndEnabledAndSinksWhenPressed)
{
    auto laf = keycaptest::makeFlatKeycaps();
    Key key (*laf, "ivoryLed", 61, 30);
    const juce::Colour lit (0xff52ea76), dark (0xff494e52);

    // Centre x 30.5; y 5.7 up and 6.5 down; the pixel under the highlight shows the body colour.
    EXPECT_TRUE (imageprobe::pixelNear (key.paint ({ true, true }), 30, 6, lit));
    // Pressing moves the centre down by 0.8 px, so the probe moves one row down to stay on the
    // body.
    EXPECT_TRUE (imageprobe::pixelNear (key.paint ({ true, true, juce::Button::buttonDown }), 30, 7, lit));
    EXPECT_TRUE (imageprobe::pixelNear (key.paint ({ false, true }), 30, 6, dark));
    EXPECT_TRUE (imageprobe::pixelNear (key.paint ({ true, false }), 30, 6, dark));

    // Without keycap images the flat key keeps its LED.
    auto bare = Access::makeWithoutImages();
    Key flat (*bare, "ivoryLed", 61, 30);
    EXPECT_TRUE (imageprobe::pixelNear (flat.paint ({ true, true }), 30, 6, lit));
}

TEST (ButtonDrawing, MixerLabelSinksWhenOnOrDownAndLedLabelSitsLower)
{
    auto laf = keycaptest::makeFlatKeycaps();

    // Finds the top row of the label by painting the same key in the same state with and without
    // its text. Picture, tint and LED are equal in both images and cancel out, so the first
    // differing row belongs to the letter.
    const auto labelTop = [&] (const char* id, Look look, int h = 22)
    {
        Key withText (*laf, id, 30, h, "M");
        Key withoutText (*laf, id, 30, h);
        return firstDifferentRow (withText.paint (look), withoutText.paint (look));
    };

    const int resting = labelTop ("ivoryMixer", {});
    ASSERT_GE (resting, 0);
    // A mixer key shows creamDown both when on and when pressed, so its label drops one row in
    // both cases. An ivory key that is on keeps creamUp, and its label stays put.
    EXPECT_EQ (labelTop ("ivoryMixer", { true, true }), resting + 1);
    EXPECT_EQ (labelTop ("ivoryMixer", { false, true, juce::Button::buttonDown }), resting + 1);
    EXPECT_EQ (labelTop ("ivory", { true, true }), labelTop ("ivory", {}));

    // The LED key's label sits lower in every state.
    EXPECT_EQ (labelTop ("ivoryLed", { true, true }, 30), labelTop ("ivoryLed", {}, 30));
}

TEST (ButtonDrawing, TextColourComesFromTheButtonAndFadesWhenDisabled)
{
    TarvikDialLookAndFeel laf;

    struct Case
    {
        const char* id;
        int height;
        bool enabled;
        // Highest alpha expected in the label: 255 when enabled, 128 for about half strength and
        // 199 for about 0.78 of it, the lighter fading of the LED key.
        int alpha;
    };

    // Bold labels (mixer, LED key, keys of 19 px or less) have fully covered stem pixels.
    const Case cases[] = {
        { "ivoryMixer", 24, true, 255 },
        { "ivoryMixer", 24, false, 128 },
        { "ivoryLed", 24, false, 199 },
        { "", 18, true, 255 },
        { "", 18, false, 128 },
        { "modernTool", 18, false, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.enabled ? "" : " disabled"));
        Key key (laf, c.id, 40, c.height, "MW");
        key.button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff00ff));
        key.button.setEnabled (c.enabled);

        // Starts transparent, and the label is drawn by a direct call with no key behind it, so
        // the alpha of a pixel is that of the text alone.
        juce::Image image (juce::Image::ARGB, 40, c.height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            laf.drawButtonText (g, key.button, false, false);
        }

        EXPECT_NEAR (highestAlpha (image), c.alpha, 2);

        int off = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Faint glyph edges with an alpha of 60 or less are left out: the colour is stored
                // multiplied by alpha, so at 60 one stored step is about 4 levels of the colour
                // read back, and rounding could blur the hue.
                if (p.getAlpha() > 60 && ! (p.getRed() > 200 && p.getBlue() > 200 && p.getGreen() < 40))
                    ++off;
            }
        EXPECT_EQ (off, 0);
    }

    // A colour set on a parent is not taken: the look-and-feel's own applies.
    juce::Component parent;
    parent.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
    juce::TextButton orphan ("MW");
    orphan.setLookAndFeel (&laf);
    orphan.setSize (40, 24);
    parent.addChildComponent (orphan);
    laf.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));

    juce::Image image (juce::Image::ARGB, 40, 24, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        laf.drawButtonText (g, orphan, false, false);
    }

    int red = 0, green = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() > 100)
                (p.getRed() > p.getGreen() ? red : green)++;
        }

    EXPECT_EQ (red, 0);
    // Without this, a label that is not drawn at all would pass the check for red.
    EXPECT_GT (green, 0);
    orphan.setLookAndFeel (nullptr);
}

TEST (ButtonDrawing, FlatTilesAndDarkKeysFollowTheirState)
{
    TarvikDialLookAndFeel laf;
    const juce::Colour bg (0xff3a424b);

    // Flat tile: its colour at the centre.
    {
        Key tile (laf, "modernTool", 60, 24);
        EXPECT_TRUE (imageprobe::pixelNear (tile.paint ({}), 30, 12, bg, 1));
        // Red is 58 here: 255 - 197 / 1.1 gives 75 under the mouse and 255 - 197 / 1.14 gives 82
        // when pressed, both truncated. So a flat tile gets brighter when pressed, while the dark
        // key below gets darker.
        EXPECT_TRUE (imageprobe::pixelNear (tile.paint ({ false, true, juce::Button::buttonOver }), 30, 12,
                                            colourmath::brighter (bg, 0.1f), 1));
        EXPECT_TRUE (imageprobe::pixelNear (tile.paint ({ false, true, juce::Button::buttonDown }), 30, 12,
                                            colourmath::brighter (bg, 0.14f), 1));
        // A disabled tile is drawn see-through, at about 0.55 of full alpha, so alpha is checked
        // here in place of colour.
        const auto faded = tile.paint ({ false, false }).getPixelAt (30, 12);
        EXPECT_NEAR (faded.getAlpha(), 140, 2);
    }

    // Dark key: pressed is darker than resting, resting darker than under the mouse.
    {
        Key key (laf, "", 60, 24);
        const auto brightness = [&] (Look look)
        {
            const auto c = key.paint (look).getPixelAt (30, 8);
            return c.getRed() + c.getGreen() + c.getBlue();
        };

        const int pressed = brightness ({ false, true, juce::Button::buttonDown });
        const int resting = brightness ({});
        const int hovered = brightness ({ false, true, juce::Button::buttonOver });
        EXPECT_LT (pressed, resting);
        EXPECT_LT (resting, hovered);
    }
}

TEST (ButtonDrawing, ClampedBrighterMatchesJuceAndStaysInRange)
{
    // With an amount of 0 or more no channel can leave its range, so JUCE's own result is the
    // reference. The half-transparent white checks that alpha is carried through.
    for (float a : { 0.0f, 0.08f, 0.16f, 0.42f, 1.0f })
        for (juce::uint32 c : { 0xff000000u, 0xff05807fu, 0x80ffffffu, 0xff3a424bu })
            EXPECT_EQ (colourmath::brighter (juce::Colour (c), a).getARGB(), juce::Colour (c).brighter (a).getARGB())
                << std::hex << c << " " << a;

    // 255 - (255 - v) / 0.96, truncated and kept at 0 and above.
    struct Channel { juce::uint8 in, out; };
    // A negative amount darkens: 128 gives 255 - 127 / 0.96 = 122.7, so 122. For 5 the result is
    // 255 - 250 / 0.96 = -5.4, below what a channel can hold, so it has to stop at 0; 255 stays
    // put because nothing is left to scale.
    for (const auto& ch : { Channel { 0, 0 }, Channel { 5, 0 }, Channel { 128, 122 }, Channel { 255, 255 } })
    {
        const auto result = colourmath::brighter (juce::Colour (ch.in, ch.in, ch.in), -0.04f);
        EXPECT_EQ (result.getRed(), ch.out) << (int) ch.in;
        EXPECT_EQ (result.getAlpha(), 255);
    }
}

TEST (ButtonDrawing, ToggleBoxShowsTickAndVanishesWhenTooShort)
{
    TarvikDialLookAndFeel laf;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&laf);
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff3eb8bc));
    toggle.setSize (60, 20);

    // s = 14 at y 3: the tick fills from x 4.6, y 5.6.
    toggle.setToggleState (true, juce::dontSendNotification);
    // The pixel (8, 12) is covered by the tick when on and shows the inside of the box when off,
    // so one probe tells the two apart.
    EXPECT_TRUE (imageprobe::pixelNear (imageprobe::paint (toggle), 8, 12, juce::Colour (0xff3eb8bc)));
    toggle.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (imageprobe::pixelNear (imageprobe::paint (toggle), 8, 12, juce::Colour (0xff161b20)));

    // Below 7 px the box has no size left; nothing of it may be drawn.
    for (int h : { 3, 5, 6 })
    {
        toggle.setSize (60, h);
        toggle.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (imageprobe::isClear (imageprobe::paint (toggle))) << h;
    }

    toggle.setLookAndFeel (nullptr);
}

TEST (ButtonDrawing, ComboBoxPopupOptionsSetOnlyTargetWidthColumnsAndHeight)
{
    TarvikDialLookAndFeel laf;
    juce::ComboBox box;
    box.addItem ("English", 1);
    box.addItem ("Swedish", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setSize (140, 22);

    // The item height follows the label but has a floor of 20: 14 and 20 both give 20, and 26
    // gives 26. The label is 100 wide, which shows that the minimum width of 140 is taken from the
    // box.
    for (int labelHeight : { 14, 20, 26 })
    {
        juce::Label label;
        label.setSize (100, labelHeight);
        const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);

        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getMinimumWidth(), 140);
        EXPECT_EQ (options.getMaximumNumColumns(), 1);
        EXPECT_EQ (options.getStandardItemHeight(), juce::jmax (20, labelHeight));
        // Item 2 is selected in the box, yet both values stay 0, meaning no item: the popup is not
        // told which entry is current.
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    }
}

TEST (ButtonDrawing, TinyControlsDrawNothingAndPaintsLeaveThemAlone)
{
    TarvikDialLookAndFeel skinned;
    auto bare = Access::makeWithoutImages();

    // At 0 x 0 and 1 x 1 the buttons and toggles must leave no mark; at 3 x 3 some ink is allowed,
    // and the test asks just that painting ends and changes no state.
    for (auto* laf : { &skinned, bare.get() })
        for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (3, 3) })
        {
            SCOPED_TRACE (size.toString());
            int notified = 0;

            for (const char* id : { "ivory", "ivoryMixer", "ivoryLed", "modernTool", "" })
            {
                juce::TextButton button ("Text");
                button.setComponentID (id);
                button.setLookAndFeel (laf);
                button.setSize (size.x, size.y);
                button.setToggleState (true, juce::dontSendNotification);
                // One counter serves the buttons, the box and the sliders. It is attached after
                // the set-up, so a count above 0 points to painting or to detaching the
                // look-and-feel.
                button.onClick = button.onStateChange = [&] { ++notified; };

                const auto image = imageprobe::paint (button);
                if (size.x < 3)
                    EXPECT_TRUE (imageprobe::isClear (image)) << id;
                EXPECT_TRUE (button.getToggleState());
                button.setLookAndFeel (nullptr);
            }

            juce::ToggleButton toggle ("x");
            toggle.setLookAndFeel (laf);
            toggle.setSize (size.x, size.y);
            if (size.x < 3)
                EXPECT_TRUE (imageprobe::isClear (imageprobe::paint (toggle)));
            toggle.setLookAndFeel (nullptr);

            juce::ComboBox box;
            box.setLookAndFeel (laf);
            box.setSize (size.x, size.y);
            box.onChange = [&] { ++notified; };
            imageprobe::paint (box);
            box.setLookAndFeel (nullptr);

            for (const char* id : { "machine", "voice", "pan", "fxBlackBipolar", "fxmode", "" })
                for (auto style : { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearVertical })
                {
                    juce::Slider slider (style, juce::Slider::NoTextBox);
                    slider.setComponentID (id);
                    // The range has no step, so 0.3 is not snapped and can be compared exactly;
                    // painting must not write a value back.
                    slider.setRange (-1.0, 1.0);
                    slider.setValue (0.3, juce::dontSendNotification);
                    slider.setLookAndFeel (laf);
                    slider.setSize (size.x, size.y);
                    slider.onValueChange = [&] { ++notified; };
                    imageprobe::paint (slider);
                    EXPECT_EQ (slider.getValue(), 0.3);
                    slider.setLookAndFeel (nullptr);
                }

            EXPECT_EQ (notified, 0);
        }
}
