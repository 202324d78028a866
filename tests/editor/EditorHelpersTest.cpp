/*
 * Checks the editor's small helpers without opening an editor: menu building, parameter
 * attachments and the guard on typed numbers. Menus are built and read back through menuEntries().
 * The fixture tests tie bare JUCE controls to a processor made anew for each test, then change one
 * side and read the other in plain units. The last test needs no processor, because it covers a
 * slider with no attachment.
 */
#include "editor/EditorHelpers.h"
#include "model/TarvikAudioProcessor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    class EditorHelpersTest : public ::testing::Test
    {
    protected:
        void SetUp() override { processor = std::make_unique<TarvikAudioProcessor>(); }

        juce::AudioProcessorValueTreeState& state() { return processor->getValueTreeState(); }

        // Like setPlain(), this dereferences the parameter unchecked, so the ID must exist.
        float plain (const char* id)
        {
            auto& p = *state().getParameter (id);
            return p.convertFrom0to1 (p.getValue());
        }

        void setPlain (const char* id, float value)
        {
            auto& p = *state().getParameter (id);
            // Takes a normalised value and notifies listeners, which is how an attached control
            // follows. On the message thread that happens within the call, so tests read the
            // control on the next line.
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        // JUCE keeps a slider's value box as a Label among its children, so the first Label found
        // is taken.
        static juce::Label& textBoxOf (juce::Slider& slider)
        {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return *label;

            ADD_FAILURE() << "the slider has no text box";
            static juce::Label none;
            return none;
        }

        std::unique_ptr<TarvikAudioProcessor> processor;
    };
}

TEST (EditorMenuHelpers, ItemsAndSubMenusCarryWhatTheyWereGiven)
{
    // Filled before it is added, because the parent menu takes it by move.
    juce::PopupMenu recent;
    addMenuItem (recent, 21, "Verse.lirrabel", false);
    addMenuItem (recent, 22, "Chorus.lirrabel", true);

    juce::PopupMenu menu;
    addMenuItem (menu, 3, "Save Song...", false);
    addMenuItem (menu, 7, "Loop", true);
    // An item with no text must still appear as an entry of its own.
    addMenuItem (menu, 9, {}, false);
    addSubMenuItem (menu, "Recent", std::move (recent));
    addSubMenuItem (menu, "Nothing yet", juce::PopupMenu());

    const auto items = menuEntries (menu);
    // Fatal, because the loop below uses the same index for items and expected.
    ASSERT_EQ (items.size(), 5u);

    struct Expected { int id; const char* text; bool ticked; bool hasSubMenu; };
    // Entries that open a sub-menu are expected to report -1 as their ID.
    const Expected expected[] = {
        { 3, "Save Song...", false, false },
        { 7, "Loop", true, false },
        { 9, "", false, false },
        { -1, "Recent", false, true },
        { -1, "Nothing yet", false, true }, // enabled though empty
    };

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (items[i].id, expected[i].id);
        EXPECT_EQ (items[i].text, expected[i].text);
        EXPECT_TRUE (items[i].enabled);
        EXPECT_EQ (items[i].ticked, expected[i].ticked);
        EXPECT_FALSE (items[i].hasImage);
        EXPECT_EQ (items[i].subMenu != nullptr, expected[i].hasSubMenu);
    }

    // The moved sub-menu must have kept its items, their order and their ticks.
    const auto sub = menuEntries (*items[3].subMenu);
    ASSERT_EQ (sub.size(), 2u);
    EXPECT_EQ (sub[0].id, 21);
    EXPECT_EQ (sub[0].text, "Verse.lirrabel");
    EXPECT_FALSE (sub[0].ticked);
    EXPECT_EQ (sub[1].id, 22);
    EXPECT_EQ (sub[1].text, "Chorus.lirrabel");
    EXPECT_TRUE (sub[1].ticked);
    EXPECT_EQ (items[4].subMenu->getNumItems(), 0);
}

TEST_F (EditorHelpersTest, FactoriesBindKnownIdsAndLeaveControlsAloneForUnknownOnes)
{
    juce::Slider slider;
    juce::ToggleButton button;

    // Attachments are declared after their controls, so they are destroyed first and can still
    // unhook from them.
    auto sliderAttachment = makeSliderAttachment (state(), "track2GainDb", slider);
    auto buttonAttachment = makeButtonAttachment (state(), "t2DistOn", button);
    ASSERT_NE (sliderAttachment, nullptr);
    ASSERT_NE (buttonAttachment, nullptr);
    // An unattached slider runs from 0 to 10, so -60..8 can only have come from the parameter.
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 8.0);

    // First direction: the parameter changes and the control follows.
    setPlain ("track2GainDb", -12.0f);
    setPlain ("t2DistOn", 1.0f);
    EXPECT_NEAR (slider.getValue(), -12.0, 1.0e-4);
    EXPECT_TRUE (button.getToggleState());

    // Second direction: the control changes and the parameter follows. Synchronous notification
    // makes the result readable at once.
    slider.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain ("track2GainDb"), -3.0f, 1.0e-4f);

    // Unknown IDs: no attachment, so nothing rewires the controls (JUCE's own
    // attachment would assert and still replace the slider's text functions).
    juce::Slider loose;
    juce::ToggleButton looseButton;
    // Snapshot of all captured values, compared at the end to show that the unattached button
    // wrote to none of them.
    const auto before = processor->captureParameterValues();

    EXPECT_EQ (makeSliderAttachment (state(), "track4GainDb", loose), nullptr);
    EXPECT_EQ (makeSliderAttachment (state(), nullptr, loose), nullptr);
    EXPECT_EQ (makeButtonAttachment (state(), "t4DistOn", looseButton), nullptr);
    EXPECT_EQ (makeButtonAttachment (state(), "", looseButton), nullptr);
    // An attachment would have set both text functions, so finding them empty shows the slider was
    // left alone. The maximum of 10 below is likewise JUCE's default.
    EXPECT_EQ (loose.valueFromTextFunction, nullptr);
    EXPECT_EQ (loose.textFromValueFunction, nullptr);
    EXPECT_DOUBLE_EQ (loose.getMaximum(), 10.0);

    looseButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor->captureParameterValues(), before);
}

TEST_F (EditorHelpersTest, TypedNonFiniteTextLeavesAnAttachedKnobWhereItIs)
{
    // Compressor make-up gain, 0..18 dB.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    auto attachment = makeSliderAttachment (state(), "t1CompGain", knob);
    ASSERT_NE (attachment, nullptr);
    // Must follow the attachment, which installs its own text parser; guarding first would have
    // the guard replaced.
    guardFiniteText (knob);
    setPlain ("t1CompGain", 5.0f);

    struct Case { const char* text; float expected; };
    // Non-finite text, in either case and with a unit after it, keeps the 5 set beforehand. Finite
    // text is taken without its unit, and 40 is held to the maximum of 18.
    const Case cases[] = {
        { "nan", 5.0f },
        { "inf", 5.0f },
        { "-inf", 5.0f },
        { "NaN dB", 5.0f },
        { "12", 12.0f },
        { "3.5 dB", 3.5f },
        { "40", 18.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Starting each case from 5 keeps the result of the one before, such as 12, from being
        // mistaken for this one's.
        setPlain ("t1CompGain", 5.0f);

        // Typed into the value box.
        textBoxOf (knob).setText (c.text, juce::sendNotificationSync);
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-4);
        EXPECT_NEAR (plain ("t1CompGain"), c.expected, 1.0e-4f);

        // The parser the accessibility value interface hands its text to.
        setPlain ("t1CompGain", 5.0f);
        // getValueFromText() only parses and leaves the knob unchanged, so setValue() applies the
        // result. For "nan" the parser has to hand back the present 5 for the expectation to hold.
        knob.setValue (knob.getValueFromText (c.text), juce::sendNotificationSync);
        EXPECT_NEAR (plain ("t1CompGain"), c.expected, 1.0e-4f);
    }
}

TEST (EditorTextGuard, WithoutAParserTheSlidersOwnParseStays)
{
    juce::Slider slider;
    slider.setRange (0.0, 20.0);
    // Set to 4 so that the 0 expected for "abc" differs from the current value: here unreadable
    // text gives the slider's usual 0 and does not keep the old value.
    slider.setValue (4.0);
    // No attachment has set a parser, so there is none for the guard to work with.
    guardFiniteText (slider);

    EXPECT_DOUBLE_EQ (slider.getValueFromText ("+12"), 12.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("7.25 Hz"), 7.25);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("abc"), 0.0);
}
