// Where resized puts the children and the painted boxes, for window sizes in
// and out of the limits, and when it writes the size into the processor.

#include "editor/EditorFixture.h"
#include "support/ImageProbe.h"

namespace
{
    // The name is that of a child component or of a painted rectangle; boundsOf finds out which. A
    // child's bounds are relative to its parent.
    struct Expected
    {
        const char* member;
        juce::Rectangle<int> bounds;
    };

    // One window to open and the boxes to check in it. A case lists only the members of interest,
    // so one missing from its rows is simply not compared.
    struct LayoutCase
    {
        const char* name;
        int width, height, tracks;
        // The first opens the keyboard panel through the stored view state, the second widens the
        // resize limits so that a smaller window can be tested.
        bool keyboard, forced;
        std::vector<Expected> rows;
    };

    // Finds a painted box by name. An unknown name is reported as a failure, because the empty
    // rectangle returned would otherwise match a row that expects an empty one, such as
    // trackRowBounds[1] with one track.
    juce::Rectangle<int> painted (const EditorTestAccess& access, const juce::String& member)
    {
        for (const auto& [name, r] : access.paintedRectangles())
            if (name == member)
                return r;

        ADD_FAILURE() << "no painted rectangle " << member;
        return {};
    }

    const std::vector<LayoutCase>& layoutCases()
    {
        // The cases share their distances from the window's edges. The keysToggle starts 76 px
        // from the right edge, at 1260 of 1336 and 2324 of 2400, and statusBounds 271 px above the
        // bottom, at 589 of 860 and 1329 of 1600. The open keyboard panel takes 82 px off the
        // height first, so at 942 the rest sits as at 860. Track rows repeat every 120 px: 58,
        // 178, 298.
        static const std::vector<LayoutCase> cases {
            { "1336x860, one track", 1336, 860, 1, false, false, {
                { "transportButtons[0]", { 126, 8, 34, 34 } },
                { "syncButton", { 317, 8, 42, 34 } },
                { "metronome", { 370, 4, 132, 42 } },
                { "bpmSlider", { 551, 10, 88, 30 } },
                { "transportDisplay", { 644, 10, 140, 30 } },
                { "masterFrame", { 859, 4, 192, 42 } },
                { "masterGainKnob", { 891, 5, 40, 40 } },
                { "clipButton", { 1001, 11, 44, 28 } },
                { "presetsBox", { 1067, 10, 124, 30 } },
                { "fileButton", { 1196, 10, 52, 30 } },
                { "keysToggle", { 1260, 10, 60, 30 } },
                { "statusBounds", { 16, 589, 610, 46 } },
                { "machineDisplay", { 21, 591, 532, 42 } },
                { "pitchWheel", { 14, 642, 55, 208 } },
                { "formantKnob", { 472, 660, 152, 190 } },
                { "harmonizeModeButton", { 795, 588, 121, 16 } },
                { "glideKnob", { 1192, 604, 126, 75 } },
                { "fxRack", { 657, 707, 664, 143 } },
                { "trackRowBounds[0]", { 10, 58, 250, 114 } },
                { "muteButtons[0]", { 24, 133, 25, 25 } },
                { "eqButtons[0]", { 80, 133, 25, 25 } },
                { "panKnobs[0]", { 152, 124, 43, 43 } },
                { "gainFaders[0]", { 201, 66, 22, 101 } },
                { "trackMeters[0]", { 239, 65, 16, 96 } },
                { "trackCards[0]", { 24, 63, 169, 46 } },
                { "addTrackButton", { 232, 178, 28, 22 } },
                { "trackRowBounds[1]", {} },
                { "rightPanelFrame", { 270, 58, 1056, 512 } },
                { "toolbarLeftBox", { 277, 64, 516, 28 } },
                { "swingPill", { 694, 66, 99, 24 } },
                { "toolbarRightBox", { 960, 64, 359, 28 } },
                { "clearButton", { 1272, 66, 47, 24 } },
                { "lyricEditor", { 367, 96, 852, 26 } },
                { "helpButton", { 1293, 97, 24, 24 } },
                { "selectAllButton", { 455, 151, 32, 22 } },
                { "harmonyButton", { 963, 151, 44, 22 } },
                { "pianoRoll", { 277, 179, 1042, 345 } },
                { "patternRowBounds", { 277, 528, 1042, 38 } },
                { "chainButton", { 281, 531, 54, 32 } },
                { "patternPads[0]", { 340, 530, 79, 34 } },
                { "patternPads[11]", { 1231, 530, 85, 34 } },
            } },
            { "1336x860, three tracks", 1336, 860, 3, false, false, {
                { "trackRowBounds[1]", { 10, 178, 250, 114 } },
                { "trackRowBounds[2]", { 10, 298, 250, 114 } },
                { "muteButtons[2]", { 24, 373, 25, 25 } },
                { "removeTrackButton", { 232, 418, 28, 22 } },
                { "statusBounds", { 16, 589, 610, 46 } },
            } },
            { "1336x942, keyboard panel open", 1336, 942, 1, true, false, {
                { "statusBounds", { 16, 589, 610, 46 } },
                { "fxRack", { 657, 707, 664, 143 } },
                { "keyboard", { 16, 878, 1304, 54 } },
                { "trackRowBounds[0]", { 10, 58, 250, 114 } },
                { "patternRowBounds", { 277, 528, 1042, 38 } },
            } },
            { "2400x1600, one track", 2400, 1600, 1, false, false, {
                { "keysToggle", { 2324, 10, 60, 30 } },
                { "presetsBox", { 2131, 10, 124, 30 } },
                { "masterFrame", { 1923, 4, 192, 42 } },
                { "bpmSlider", { 1083, 10, 88, 30 } },
                { "statusBounds", { 16, 1329, 610, 46 } },
                { "fxRack", { 657, 1447, 664, 143 } },
                { "rightPanelFrame", { 270, 58, 2120, 1252 } },
                { "pianoRoll", { 277, 179, 2106, 1085 } },
                { "patternPads[0]", { 340, 1270, 168, 34 } },
                { "patternPads[11]", { 2210, 1270, 170, 34 } },
            } },
            { "1100x700 forced, compact header and narrow panel", 1100, 700, 1, false, true, {
                { "transportButtons[0]", { 116, 8, 29, 34 } },
                { "syncButton", { 282, 8, 38, 34 } },
                { "metronome", { 331, 4, 120, 42 } },
                { "presetsBox", { 851, 10, 104, 30 } },
                { "masterFrame", { 643, 4, 192, 42 } },
                // Kept clear of the metronome, cut short before the master box.
                { "bpmSlider", { 457, 10, 76, 30 } },
                { "transportDisplay", { 538, 10, 99, 30 } },
                { "statusBounds", { 16, 429, 499, 46 } },
                { "fxRack", { 546, 547, 539, 143 } },
                { "rightPanelFrame", { 270, 58, 820, 352 } },
                { "toolbarLeftBox", { 277, 64, 470, 28 } },
                { "toolbarRightBox", { 747, 64, 336, 28 } },
                { "languageBox", { 310, 66, 104, 24 } },
                { "pianoRoll", { 277, 179, 806, 185 } },
                { "patternPads[0]", { 340, 370, 59, 34 } },
            } },
        };

        return cases;
    }
}

// Opens an editor for a layout case and looks up bounds by name, whether the member is a component
// or only a painted box.
class EditorLayout : public EditorFixture
{
protected:
    void openAt (const LayoutCase& c)
    {
        processor->setEnabledTrackCount (c.tracks);

        if (c.keyboard)
        {
            // Changes one flag in a copy of the view state and stores it whole, so the other view
            // settings stay. This comes before openEditor, so that the editor starts with the
            // panel open.
            auto view = processor->getPianoRollViewState();
            view.showTestKeyboard = true;
            processor->setPianoRollViewState (view);
        }

        openEditor();

        // The limits are widened before the size is set, since a size outside them might otherwise
        // be refused or adjusted.
        if (c.forced)
            editor->setResizeLimits (1, 1, 10000, 10000);

        editor->setSize (c.width, c.height);
    }

    // Asks for a child first and falls back to the painted boxes, where a name unknown to both is
    // reported as a failure.
    juce::Rectangle<int> boundsOf (const juce::String& member) const
    {
        if (auto* c = access->child (member))
            return c->getBounds();

        return painted (*access, member);
    }
};

TEST_F (EditorLayout, ChildrenAndPaintedBoxesSitWhereTheRulesPutThem)
{
    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own processor, as the track count, view state and window size are
        // kept there and would carry over.
        makeProcessor();
        openAt (c);
        // If the window did not take the size, every row would fail for that one reason, so the
        // test stops here.
        ASSERT_EQ (editor->getWidth(), c.width);
        ASSERT_EQ (editor->getHeight(), c.height);

        for (const auto& row : c.rows)
            EXPECT_EQ (boundsOf (row.member), row.bounds) << row.member;
    }
}

// At the default size pad j starts at 340 + 81 * j, from a width of 79 and a gap of 2. The last
// starts at 1231 and runs to 1316, so it is 85 wide and takes up what the division left over.
TEST_F (EditorLayout, PadsAreEvenlySpacedAndTheLastTakesTheRest)
{
    openEditor();

    // Stops at 10 because each round also reads the pad after it; the wider last pad is checked on
    // its own below.
    for (int j = 0; j < 11; ++j)
    {
        const auto pad = boundsOf ("patternPads[" + juce::String (j) + "]");
        EXPECT_EQ (pad.getWidth(), 79) << j;
        EXPECT_EQ (boundsOf ("patternPads[" + juce::String (j + 1) + "]").getX(), pad.getRight() + 2) << j;
    }

    // 3 px short of the panel's inner right edge.
    EXPECT_EQ (boundsOf ("patternPads[11]").getRight(), 277 + 1042 - 3);
}

// The buttons sit below the last enabled row, at y 58 + 120 * tracks: 178, 298 and 418. With two
// tracks both are shown and remove stands 4 px left of add; with three, remove moves to the place
// of add.
TEST_F (EditorLayout, TrackButtonsFollowTheTrackCount)
{
    struct Case
    {
        int tracks;
        bool addShown, removeShown;
        // An x of 0 belongs to a hidden button and is not compared.
        int addX, removeX, y;
    };

    const Case cases[] = {
        { 1, true, false, 232, 0, 178 },
        { 2, true, true, 232, 200, 298 },
        { 3, false, true, 0, 232, 418 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tracks);
        makeProcessor();
        processor->setEnabledTrackCount (c.tracks);
        openEditor();

        auto* add = access->child ("addTrackButton");
        auto* remove = access->child ("removeTrackButton");
        EXPECT_EQ (add->isVisible(), c.addShown);
        EXPECT_EQ (remove->isVisible(), c.removeShown);

        if (c.addShown)
            EXPECT_EQ (add->getBounds(), juce::Rectangle<int> (c.addX, c.y, 28, 22));

        if (c.removeShown)
            EXPECT_EQ (remove->getBounds(), juce::Rectangle<int> (c.removeX, c.y, 28, 22));

        // A row exists only for an enabled track: with two tracks, rows 0 and 1 have bounds and
        // row 2 is empty.
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (access->trackRowBounds (t).isEmpty(), t >= c.tracks) << t;
    }
}

TEST_F (EditorLayout, KeyboardOnlyOnceThePanelPassesItsTitle)
{
    openEditor();
    auto& keyboard = access->keyboard();
    // Taken at the default size with the panel closed, as the positions that every step below must
    // keep.
    const auto fxRack = boundsOf ("fxRack");
    const auto status = access->statusBounds();

    // A slide step grows the window by the panel height; nothing above it moves.
    for (int panel : { 20, 28, 29, 82 })
    {
        SCOPED_TRACE (panel);
        // Emptied first, so that bounds found after the resize come from this step and not from an
        // earlier one.
        keyboard.setBounds ({});
        // While this flag is set, resized does not store the window size, so the steps do not
        // count as sizes chosen by the user.
        access->setScaleChangeInProgress (true);
        // Set before the size, because the layout takes the panel off the window height: 889 less
        // 29 leaves the same 860 as without a panel.
        access->setKeyboardPanel ((float) panel, true);
        editor->setResizeLimits (1336, 720, 2400, 1682);
        editor->setSize (1336, 860 + panel);
        access->setScaleChangeInProgress (false);

        EXPECT_EQ (boundsOf ("fxRack"), fxRack);
        EXPECT_EQ (access->statusBounds(), status);
        // At 28 px the panel has room for its title only, so the keyboard stays empty; from 29 on
        // it gets bounds.
        EXPECT_EQ (keyboard.getBounds().isEmpty(), panel <= 28);
    }

    // From the last step, with the full panel of 82: the keyboard starts 18 px below the 860 line
    // and ends 10 px above the window's bottom at 942.
    EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (16, 878, 1304, 54));
    // The key width follows the keyboard's width, so that 36 white keys fill the 1304 px.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1304.0f / 36.0f);
}

// Distances taken off a small window can turn negative: the right panel is the window width less
// 280, which at 120 would be -160. Bounds must stop at zero instead, so empty boxes are accepted.
TEST_F (EditorLayout, SizesPastTheLimitsNeverGiveNegativeBounds)
{
    openEditor();
    editor->setResizeLimits (1, 1, 10000, 10000);

    for (const auto& [w, h] : { std::pair { 1100, 700 }, std::pair { 600, 300 }, std::pair { 120, 60 }, std::pair { 1, 1 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        editor->setSize (w, h);

        for (const auto& child : access->children())
        {
            const auto b = child.component->getBounds();
            EXPECT_TRUE (b.getWidth() >= 0 && b.getHeight() >= 0) << child.name << " " << b.toString();
        }

        for (const auto& [name, b] : access->paintedRectangles())
            EXPECT_TRUE (b.getWidth() >= 0 && b.getHeight() >= 0) << name << " " << b.toString();

        // Painting such a window draws nothing out of place and does not fail.
        imageprobe::paint (*editor);
    }
}

// Drives resized with the flags, panel and sizes that decide whether the processor stores the
// size. Where it must not, the default 1336x860 is expected to remain.
TEST_F (EditorLayout, SizeIsRememberedOnlyForTheEditorsOwnUserSizes)
{
    struct Case
    {
        const char* name;
        bool constructed, scaleChange;
        // The height includes the panel, while the stored height does not: 982 with a panel of 82
        // is stored as 900.
        int width, height, panel;
        std::pair<int, int> stored;
        int baseHeight;
    };

    // A width or base height below the minimum drops the whole size, so 1335x900 does not store
    // its valid height either. A base height above the maximum is cut instead: 1700 is stored as
    // 1600.
    const Case cases[] = {
        { "a user size", true, false, 1500, 900, 0, { 1500, 900 }, 900 },
        { "with the keyboard panel", true, false, 1500, 982, 82, { 1500, 900 }, 900 },
        { "during construction", false, false, 1500, 900, 0, { 1336, 860 }, 860 },
        { "during a scale change", true, true, 1500, 900, 0, { 1336, 860 }, 860 },
        { "width 1335", true, false, 1335, 900, 0, { 1336, 860 }, 860 },
        { "base height 719", true, false, 1500, 719, 0, { 1336, 860 }, 860 },
        { "base height 1700", true, false, 1500, 1700, 0, { 1500, 1600 }, 1600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeProcessor();
        openEditor();
        // Without the wider limits, the sizes that are too small or too large might not reach
        // resized as given.
        editor->setResizeLimits (1, 1, 10000, 10000);
        // The flags and the panel are set before setSize, since resized reads them during that
        // call.
        access->setConstructed (c.constructed);
        access->setScaleChangeInProgress (c.scaleChange);
        access->setKeyboardPanel ((float) c.panel, c.panel > 0);
        editor->setSize (c.width, c.height);

        EXPECT_EQ (processor->getEditorSize(), c.stored);
        EXPECT_EQ (access->baseHeight(), c.baseHeight);

        // Both flags go back to their normal values before the editor is replaced or closed.
        access->setConstructed (true);
        access->setScaleChangeInProgress (false);
    }
}

// A resize ends an open rename by committing it, with the spaces around the name trimmed. No
// messages are pumped before the checks, so this has to happen within setSize and not through a
// posted action as with Return.
TEST_F (EditorLayout, ResizingKeepsATypedPatternName)
{
    openEditor();
    access->openRename (2, "  Verse  ");
    editor->setSize (1400, 900);

    EXPECT_FALSE (access->renameOpen());
    EXPECT_EQ (processor->getPatternName (2), "Verse");
}
