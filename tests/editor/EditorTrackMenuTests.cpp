// The sound menu of a track card: which track it acts on, what it offers
// and what copy, paste and its other items do.

#include "editor/EditorFixture.h"

#include <cmath>

// Starts with three enabled tracks and the first one active. Menus land in shownMenus instead of
// on the screen, and a test plays the user's choice by calling answer with an item id.
class EditorTrackMenu : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base class must run first because the lines below use its processor. The track
        // count, active track and editor follow in that order, so the editor opens on the finished
        // state.
        EditorFixture::SetUp();
        processor->setEnabledTrackCount (3);
        processor->setActiveTrack (0);
        openEditor();
    }

    /** Right-clicks the card and hands back the menu it opened. */
    RecordedMenu& openMenu (int track)
    {
        const auto before = shownMenus.size();
        // Calls the card's handler directly, so no mouse position is involved. Exactly one menu
        // must result, and the reference returned is to that last entry.
        access->trackCard (track).onRightClick();
        EXPECT_EQ (shownMenus.size(), before + 1);
        return shownMenus.back();
    }

    // The callback answers false and changes nothing itself, so whatever an undo restores was
    // restored by the processor.
    bool undoOnce() { return processor->performUndo ([] (int) { return false; }); }
};

//==============================================================================
TEST_F (EditorTrackMenu, ARightClickOnACardMakesItsTrackActiveFirstAndAnchorsTheMenuThere)
{
    ASSERT_EQ (access->activeTrack(), 0);

    // Track 0 is active beforehand, so the change to 1 can only come from this click.
    auto& menu = openMenu (1);
    EXPECT_EQ (access->activeTrack(), 1);
    EXPECT_EQ (processor->getActiveTrack(), 1);
    EXPECT_EQ (menu.options.getTargetComponent(), &access->trackCard (1));
    // The title counts from one: track index 1 is shown as "TRACK 2".
    EXPECT_EQ (menuEntries (menu.menu).front().text, "TRACK 2 SOUND PATCH");
}

TEST_F (EditorTrackMenu, TheMenuOffersCopyPastePatchesAndTheNineSoundPresets)
{
    const auto entries = menuEntries (openMenu (2).menu);

    // Separators and headers have no id to choose, so their 0 is only a filler that the loop below
    // skips.
    struct Row { int id; const char* text; bool separator; bool header; };
    const Row expected[] = {
        { 0, "TRACK 3 SOUND PATCH", false, true },
        { 1, "Copy Track Sound", false, false },
        { 2, "Paste Track Sound", false, false },
        { 0, "", true, false },
        { 3, "Save Track Patch (.lirtrk)...", false, false },
        { 4, "Load Track Patch (.lirtrk)...", false, false },
        { 0, "", true, false },
        { -1, "Apply Sound Preset", false, false },
    };

    // Asserted, not just expected, because the loop indexes both lists by the same counter.
    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].separator, expected[i].separator) << i;
        EXPECT_EQ (entries[i].header, expected[i].header) << i;
        EXPECT_EQ (entries[i].text, expected[i].text) << i;

        if (! expected[i].separator && ! expected[i].header)
            EXPECT_EQ (entries[i].id, expected[i].id) << i;
    }

    ASSERT_NE (entries.back().subMenu, nullptr);
    const auto presets = menuEntries (*entries.back().subMenu);
    const char* names[] = { "Talkbox Funk", "80s Arcade Robot", "Lush Vocoder Choir", "Telephone Radio",
                            "Deep Demon Monster", "Whispering Ghost", "Organic Waveguide",
                            "1998 Formant FM Choir", "Electro Talkbox" };
    ASSERT_EQ (presets.size(), std::size (names));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The preset ids run from 20 to 28. A popup menu returns one result for itself and its
        // submenus, so they must stay clear of the main items' 1 to 4.
        EXPECT_EQ (presets[i].id, 20 + (int) i);
        EXPECT_EQ (presets[i].text, names[i]);
        EXPECT_TRUE (presets[i].enabled);
    }
}

TEST_F (EditorTrackMenu, PasteIsGreyedUntilACopyAndOneUndoTakesThePasteBack)
{
    // Looks the item up by its id, 2, so the answer does not depend on its place in the menu. A
    // menu without the item is recorded as a failure and does not pass as a greyed one.
    const auto pasteEnabled = [] (const RecordedMenu& menu)
    {
        for (const auto& entry : menuEntries (menu.menu))
            if (entry.id == 2)
                return entry.enabled;
        ADD_FAILURE() << "no paste item";
        return false;
    };

    EXPECT_FALSE (pasteEnabled (openMenu (0)));

    // Track 1 gets a sound of its own; track 3 keeps its mixer switches.
    auto& state = processor->getValueTreeState();
    const auto ids1 = trackParameterIds (0);
    // Every seventh parameter is enough to give the track a sound that differs from the others.
    for (size_t i = 0; i < ids1.size(); i += 7)
    {
        auto* parameter = state.getParameter (ids1[i]);
        ASSERT_NE (parameter, nullptr) << ids1[i];
        // Moves the normalised value into the other half of its range: 0.3 goes to 0.8 and 0.5
        // goes to 0.2, a change of at least 0.3 wherever it stood.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.8f : 0.2f);
    }
    setParameter ("track3Mute", 1.0f);
    setParameter ("track3Solo", 1.0f);

    const auto sound1 = soundOf (0);
    const auto sound3 = soundOf (2);
    // If the two sounds were equal, the checks on paste and undo below would pass without anything
    // being copied.
    ASSERT_FALSE (sameSound (sound1, sound3));

    openMenu (0).answer (1);
    // Opened after the copy, since paste is enabled or greyed when the menu is built.
    auto& menu3 = openMenu (2);
    EXPECT_TRUE (pasteEnabled (menu3));

    const auto steps = processor->getUndoStack().size();
    menu3.answer (2);
    EXPECT_TRUE (sameSound (soundOf (2), sound1));
    // Track 1 was never muted or soloed here, so a paste that took these switches along would turn
    // them off.
    EXPECT_EQ (parameterValue ("track3Mute"), 1.0f);
    EXPECT_EQ (parameterValue ("track3Solo"), 1.0f);
    // A paste writes many parameters but must count as one step, or the single undo below would
    // restore only part of the sound.
    EXPECT_EQ (processor->getUndoStack().size(), steps + 1);

    ASSERT_TRUE (undoOnce());
    EXPECT_TRUE (sameSound (soundOf (2), sound3));
    EXPECT_TRUE (sameSound (soundOf (0), sound1));
}

TEST_F (EditorTrackMenu, AChoiceMadeAfterTheEditorClosedDoesNothing)
{
    // The callback is copied out first so that it can be called once the editor is gone.
    auto answer = openMenu (1).answer;
    closeEditor();

    // Id 1 is the copy item. Handled, it would fill the clipboard, so an empty clipboard shows
    // that the late answer was dropped.
    answer (1);
    EXPECT_FALSE (processor->hasTrackSoundClipboard());
}
