/*
 * Lays out pages of live JUCE controls with fixed values and states, so that drawing with and
 * without skin images can be compared on one page. ControlPage owns the look-and-feel instances,
 * the controls and the captions; the derived pages fill it in their constructors through add and
 * caption. Layout runs downwards: each block method takes a top y and returns the y below what it
 * placed, and the constructor sets the page size from the last one. Control positions are computed
 * once, so nothing moves if the page is resized later.
 */
#pragma once

// Gallery pages of the controls the look-and-feel draws by component ID:
// `knobs` (every knob ID at five positions and three radii, faders and mode
// selectors) and `buttons` (every button ID in each state, toggles, combo
// boxes). Each shows the skinned drawing and, below it, the drawing without
// any skin image.

#include "widgets/LookAndFeelTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace widgetGallery
{
    /** A page of captioned controls on the editor's background colour. */
    class ControlPage : public juce::Component
    {
    public:
        // Detaches the controls while the look-and-feel objects still exist, as JUCE requires that
        // no component uses one when it is deleted.
        ~ControlPage() override
        {
            for (auto& control : controls)
                control->setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            // Captions are painted by the page itself and therefore lie beneath the child controls
            // where the two overlap.
            g.fillAll (juce::Colour (0xff171a20));

            for (const auto& c : captions)
            {
                g.setColour (c.heading ? juce::Colour (0xff72dfd0) : juce::Colour (0xffb0b4bc));
                g.setFont (juce::Font (c.heading ? 14.0f : 11.0f, c.heading ? juce::Font::bold : juce::Font::plain));
                g.drawText (c.text, c.area, juce::Justification::centredLeft, true);
            }
        }

    protected:
        // Takes ownership and returns a reference that stays valid after the move, because the
        // vector holds the pointer and the control itself does not move. The look-and-feel must be
        // one that outlives the control, such as this class's members. Callers use the reference
        // for settings that have to follow showing.
        template <typename ControlType>
        ControlType& add (std::unique_ptr<ControlType> control, TarvikDialLookAndFeel& laf, juce::Rectangle<int> bounds)
        {
            auto& ref = *control;
            control->setLookAndFeel (&laf);
            control->setBounds (bounds);
            addAndMakeVisible (*control);
            controls.push_back (std::move (control));
            return ref;
        }

        void caption (const juce::String& text, juce::Rectangle<int> area, bool heading = false)
        {
            captions.push_back ({ text, area, heading });
        }

        /** The shared skins, and an instance without images, each with a one-voice twin. */
        std::unique_ptr<TarvikDialLookAndFeel> skinned = std::make_unique<TarvikDialLookAndFeel>();
        // voiceCount belongs to the look-and-feel, not to a knob, so knobs for one voice and for
        // more voices can share a page only through separate instances.
        std::unique_ptr<TarvikDialLookAndFeel> skinnedOneVoice = std::make_unique<TarvikDialLookAndFeel>();
        std::unique_ptr<TarvikDialLookAndFeel> bare = TarvikDialLookAndFeelTestAccess::makeWithoutImages();
        std::unique_ptr<TarvikDialLookAndFeel> bareOneVoice = TarvikDialLookAndFeelTestAccess::makeWithoutImages();

    private:
        struct Caption
        {
            juce::String text;
            juce::Rectangle<int> area;
            bool heading;
        };

        std::vector<Caption> captions;
        // Declared after the look-and-feel members, so it is destroyed before them.
        // addAndMakeVisible by reference does not own the child; this vector does.
        std::vector<std::unique_ptr<juce::Component>> controls;
    };

    //==========================================================================
    class KnobsPage : public ControlPage
    {
    public:
        // The first block starts at 8 and is 1380 px high, the second starts at 1398, and the
        // slider block ends at 3012, so the page becomes 1578 by 3020.
        KnobsPage()
        {
            skinnedOneVoice->voiceCount = 1;
            bareOneVoice->voiceCount = 1;

            int y = 8;
            y = knobBlock ("With skin images", *skinned, *skinnedOneVoice, y);
            y = knobBlock ("Without images (vector knobs)", *bare, *bareOneVoice, y + 10);
            y = sliderBlock (y + 10);
            setSize (pageWidth, y + 8);
        }

    private:
        static constexpr int labelWidth = 118;
        static constexpr int rowHeight = 122;
        static constexpr int radii[] = { 20, 26, 40 };
        static constexpr float positions[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
        static constexpr int cellPad = 34;
        // The widths 46, 58 and 86 are 2 * r + 6 for the radii 20, 26 and 40, and each 5 stands
        // for the five positions: 118 + 400 + 460 + 600 = 1578. Changing radii or positions means
        // changing this sum by hand.
        static constexpr int pageWidth = labelWidth + 5 * (46 + cellPad) + 5 * (58 + cellPad) + 5 * (86 + cellPad);

        struct KnobRow
        {
            const char* id;
            const char* text;
            double minimum, maximum;
            bool oneVoice;
        };

        // Draws one table with a given pair of look-and-feels, so both blocks have the same rows
        // and columns and differ only in the images.
        int knobBlock (const juce::String& title, TarvikDialLookAndFeel& laf, TarvikDialLookAndFeel& oneVoice, int y)
        {
            caption (title, { 8, y, 600, 20 }, true);
            y += 22;

            int x = labelWidth;
            for (int r : radii)
            {
                // Must match the cell size used for the knobs below, or the headings drift away
                // from their columns.
                const int cell = 2 * r + 6 + cellPad;
                caption ("R " + juce::String (r) + "   p 0 / .25 / .5 / .75 / 1", { x, y, 5 * cell, 16 });
                x += 5 * cell;
            }
            y += 16;

            // The "voice" ID appears twice with the same range; only oneVoice, which picks the
            // other look-and-feel, tells the rows apart. The two "bipolar" rows differ in range,
            // one centred on 0 and one on 3.
            const KnobRow rows[] = {
                { "machine", "machine", 0.0, 1.0, false },
                { "voice", "voice (8)", 0.0, 1.0, false },
                { "voice", "voice (1)", 0.0, 1.0, true },
                { "bipolar", "bipolar -1..1", -1.0, 1.0, false },
                { "bipolar", "bipolar 1..5", 1.0, 5.0, false },
                { "width", "width", 0.0, 2.0, false },
                { "pan", "pan", -1.0, 1.0, false },
                { "retroSilver", "retroSilver", 0.0, 1.0, false },
                { "fxBlack", "fxBlack", 0.0, 1.0, false },
                { "fxBlackBipolar", "fxBlackBipolar", -24.0, 24.0, false },
                { "", "(no ID)", 0.0, 1.0, false },
            };

            for (const auto& row : rows)
            {
                caption (row.text, { 8, y, labelWidth - 12, rowHeight });
                x = labelWidth;

                for (int r : radii)
                {
                    // Three pixels are added around the radius on each side. For r = 20 the knob
                    // is 46 px in a cell of 80, which leaves 17 px left and right; with r = 40 it
                    // is 86 in 120, again 17.
                    const int side = 2 * r + 6, cell = side + cellPad;

                    for (float p : positions)
                    {
                        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                                    juce::Slider::NoTextBox);
                        knob->setComponentID (row.id);
                        knob->setRange (row.minimum, row.maximum);
                        // Turns a position into a value of the row's range: p = 0.25 gives 0.5 for
                        // "width", 2 for the 1..5 row and -12 for -24..24. The range has to be set
                        // first, because a slider limits its value to the current range.
                        knob->setValue (row.minimum + p * (row.maximum - row.minimum), juce::dontSendNotification);
                        knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3eb8bc));
                        // The rings and the machine's numbers reach past the knob's own bounds.
                        knob->setPaintingIsUnclipped (true);
                        // Centred in the cell: the largest knob, 86 px in a row of 122, keeps 18
                        // px free above and below.
                        add (std::move (knob), row.oneVoice ? oneVoice : laf,
                             { x + cell / 2 - side / 2, y + rowHeight / 2 - side / 2, side, side });
                        x += cell;
                    }
                }

                y += rowHeight;
            }

            return y;
        }

        // Places both variants side by side in one row instead of stacking them: each half takes 4
        // * 46 + 4 * 40 + 150 = 494 px, so the second begins at x = 502.
        int sliderBlock (int y)
        {
            caption ("Faders (-60..8 dB, skewed at -10) and mode selectors (0..3)", { 8, y, 700, 20 }, true);
            y += 24;
            int x = 8;

            for (auto* laf : { skinned.get(), bare.get() })
            {
                caption (laf == skinned.get() ? "skinned" : "no images", { x, y, 200, 16 });

                for (double db : { -60.0, -10.0, 0.0, 8.0 })
                {
                    auto fader = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
                    fader->setRange (-60.0, 8.0, 0.1);
                    // Needs the range set above. It puts -10 dB at mid-travel, so the four values
                    // show the bottom, the middle, about three quarters (0 dB) and the top.
                    fader->setSkewFactorFromMidPoint (-10.0);
                    fader->setValue (db, juce::dontSendNotification);
                    // Faders, selectors and the horizontal slider have different heights but share
                    // the centre line y + 100: 20 + 160 / 2, 60 + 80 / 2 and 90 + 20 / 2.
                    add (std::move (fader), *laf, { x, y + 20, 30, 160 });
                    caption (juce::String (db, 0) + " dB", { x, y + 184, 40, 14 });
                    x += 46;
                }

                for (int mode = 0; mode < 4; ++mode)
                {
                    auto selector = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
                    selector->setComponentID ("fxmode");
                    // The step of 1 limits the selector to the four whole values 0 to 3 that the
                    // loop shows.
                    selector->setRange (0.0, 3.0, 1.0);
                    selector->setValue (mode, juce::dontSendNotification);
                    selector->setColour (juce::Slider::trackColourId, juce::Colour (0xff5ca7a4));
                    add (std::move (selector), *laf, { x, y + 60, 22, 80 });
                    caption ("mode " + juce::String (mode), { x - 4, y + 184, 44, 14 });
                    x += 40;
                }

                auto plain = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                plain->setValue (0.4, juce::dontSendNotification);
                add (std::move (plain), *laf, { x, y + 90, 110, 20 });
                caption ("horizontal", { x, y + 184, 110, 14 });
                x += 150;
            }

            // The captions end at y + 198, so 200 just clears them.
            return y + 200;
        }
    };

    //==========================================================================
    class ButtonsPage : public ControlPage
    {
    public:
        // The width is 150 + 7 * 96 + 8 = 830. Each block is 454 px high, so the second starts at
        // 472 and the page height is 934.
        ButtonsPage()
        {
            int y = 8;
            y = buttonBlock ("With skin images", *skinned, y);
            y = buttonBlock ("Without images", *bare, y + 10);
            setSize (labelWidth + 7 * columnWidth + 8, y + 8);
        }

    private:
        static constexpr int labelWidth = 150;
        static constexpr int columnWidth = 96;

        struct State
        {
            const char* name;
            bool on, enabled;
            juce::Button::ButtonState mouse;
        };

        // The order gives the column order. The number 7 is written out in the loops and in the
        // page width, so a new state needs those changed too.
        static constexpr State states[] = {
            { "normal", false, true, juce::Button::buttonNormal },
            { "hover", false, true, juce::Button::buttonOver },
            { "down", false, true, juce::Button::buttonDown },
            { "on", true, true, juce::Button::buttonNormal },
            { "on + hover", true, true, juce::Button::buttonOver },
            { "disabled", false, false, juce::Button::buttonNormal },
            { "on, disabled", true, false, juce::Button::buttonNormal },
        };

        struct ButtonRow
        {
            const char* id;
            const char* text;
            const char* label;
            int width, height;
            // ARGB values with full alpha, passed to juce::Colour in setState's callers; rows with
            // the same ID can differ in them, as the two "ivory" rows do in onColour.
            juce::uint32 background, onColour, textOff, textOn;
        };

        /** After the button is shown: showing it resets the mouse state. */
        void setState (juce::Button& b, const State& s)
        {
            b.setToggleState (s.on, juce::dontSendNotification);
            b.setEnabled (s.enabled);
            // Comes last because a change of the enabled flag makes a JUCE button work out its
            // mouse state again, which would undo a forced hover or down.
            b.setState (s.mouse);
        }

        // Places ten rows of text buttons, two of toggles and two of combo boxes, and returns the
        // y below them. Only the button and toggle rows use the state columns.
        int buttonBlock (const juce::String& title, TarvikDialLookAndFeel& laf, int y)
        {
            caption (title, { 8, y, 600, 20 }, true);
            y += 22;

            for (int i = 0; i < 7; ++i)
                caption (states[i].name, { labelWidth + i * columnWidth, y, columnWidth, 16 });
            y += 18;

            const ButtonRow rows[] = {
                { "ivory", "File", "ivory", 64, 26, 0xffe3dfd2, 0xff3eb8bc, 0xff23282d, 0xff0d1114 },
                { "ivory", "+", "ivory (track 2)", 26, 22, 0xffe3dfd2, 0xffe38a3e, 0xff23282d, 0xff0d1114 },
                { "ivoryMixer", "M", "ivoryMixer", 26, 20, 0xffe3dfd2, 0xffe38a3e, 0xff23282d, 0xff0d1114 },
                { "ivoryMixer", "S", "ivoryMixer (track 3)", 26, 20, 0xffe3dfd2, 0xff9a6de0, 0xff23282d, 0xff0d1114 },
                { "ivoryLed", "DAW SYNC", "ivoryLed", 76, 30, 0xffe3dfd2, 0xffe3dfd2, 0xff23282d, 0xff0d1114 },
                { "modernTool", "Undo", "modernTool", 64, 22, 0xff29313b, 0xff3c7d7c, 0xffd8dde3, 0xffffffff },
                { "modernTool", "Snap", "modernTool vivid", 64, 22, 0xff3c9ea0, 0xff3eb8bc, 0xffffffff, 0xffffffff },
                { "", "Play", "(no ID) 26 px", 72, 26, 0xff3a424b, 0xff3e8f92, 0xffe8e4d8, 0xffffffff },
                { "", "Loop", "(no ID) 18 px", 72, 18, 0xff3a424b, 0xff3e8f92, 0xffe8e4d8, 0xffffffff },
                { "fxBlack2", "Reset", "fxBlack2 (no rule)", 72, 20, 0xff3a424b, 0xff3e8f92, 0xffe8e4d8, 0xffffffff },
            };

            for (const auto& row : rows)
            {
                // Leaves 4 px above and below the button but at least 28 px in all: a height of 26
                // gives a row of 34, while 18 gives 28 and a margin of 5.
                const int rowHeight = juce::jmax (28, row.height + 8);
                caption (row.label, { 8, y, labelWidth - 12, rowHeight });

                for (int i = 0; i < 7; ++i)
                {
                    auto button = std::make_unique<juce::TextButton> (row.text);
                    button->setComponentID (row.id);
                    button->setClickingTogglesState (true);
                    button->setColour (juce::TextButton::buttonColourId, juce::Colour (row.background));
                    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (row.onColour));
                    button->setColour (juce::TextButton::textColourOffId, juce::Colour (row.textOff));
                    button->setColour (juce::TextButton::textColourOnId, juce::Colour (row.textOn));
                    // add is evaluated before setState begins, so the button is already visible
                    // when its state is forced. Setting the state before adding would lose the
                    // hover and down looks.
                    setState (add (std::move (button), laf,
                                   { labelWidth + i * columnWidth + 6, y + (rowHeight - row.height) / 2, row.width,
                                     row.height }),
                              states[i]);
                }

                y += rowHeight;
            }

            caption ("toggle 20 px", { 8, y, labelWidth - 12, 28 });
            for (int i = 0; i < 7; ++i)
            {
                auto toggle = std::make_unique<juce::ToggleButton> ("Chain");
                toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff3eb8bc));
                toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffe8e4d8));
                setState (add (std::move (toggle), laf, { labelWidth + i * columnWidth + 2, y + 4, columnWidth - 6, 20 }),
                          states[i]);
            }
            y += 28;

            caption ("toggle 5 px", { 8, y, labelWidth - 12, 16 });
            for (int i = 0; i < 7; ++i)
            {
                auto toggle = std::make_unique<juce::ToggleButton> ("x");
                // An extreme case: the toggle is only 5 px high, so the drawing has to cope with
                // bounds far smaller than the 20 px row above. It sets no colours of its own.
                setState (add (std::move (toggle), laf, { labelWidth + i * columnWidth + 2, y + 5, 40, 5 }), states[i]);
            }
            y += 18;

            for (const char* id : { "modernTool", "" })
            {
                // Tests the first character, so the row without an ID gets a readable caption.
                caption (juce::String ("combo ") + (*id != 0 ? id : "(no ID)"), { 8, y, labelWidth - 12, 30 });

                // Each box spans two state columns, 172 px wide from x = 156, 348 and 540, so
                // three boxes fit within the seven columns.
                for (int i = 0; i < 3; ++i)
                {
                    auto box = std::make_unique<juce::ComboBox>();
                    box->setComponentID (id);
                    box->addItem ("English", 1);
                    box->addItem ("Swedish", 2);
                    box->addItem ("Auto", 3);
                    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff222930));
                    box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff3a4654));
                    box->setColour (juce::ComboBox::textColourId, juce::Colour (0xffe8e4d8));
                    // Item IDs start at 1 because JUCE reserves 0 for no selection. The items must
                    // exist before this call; the boxes then show English, Swedish and Auto, with
                    // the third disabled.
                    box->setSelectedId (i + 1, juce::dontSendNotification);
                    box->setEnabled (i != 2);
                    add (std::move (box), laf, { labelWidth + i * 2 * columnWidth + 6, y + 3, 2 * columnWidth - 20, 24 });
                }

                y += 30;
            }

            return y;
        }
    };
}
