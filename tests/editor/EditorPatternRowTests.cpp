// Reordering the bank by dragging a pad, the pads' chain LEDs and the CHAIN
// switch, driven through the pads' and the button's own callbacks.

#include "editor/EditorFixture.h"
#include "pianoroll/RollFixture.h"

namespace
{
    struct HostChangeCounter : juce::AudioProcessorListener
    {
        explicit HostChangeCounter (int index) : watched (index) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { calls += index == watched ? 1 : 0; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        int watched;
        int calls = 0;
    };
}

class EditorPatternRow : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();

        for (int j = 0; j < 12; ++j)
            processor->setPatternName (j, "P" + juce::String (j));

        openEditor();
        roll = std::make_unique<PianoRollTestAccess> (access->pianoRoll());
    }

    void TearDown() override
    {
        roll.reset();
        EditorFixture::TearDown();
    }

    /** A pad's centre in editor coordinates, where the pads report their drags. */
    int padCentre (int j)
    {
        EXPECT_GT (access->patternPad (j).getWidth(), 0);
        return access->patternPad (j).getBounds().getCentreX();
    }

    void drag (int from, int to)
    {
        auto& pad = access->patternPad (from);
        pad.onDragMove (padCentre (to));
        pad.onDragEnd (padCentre (to));
    }

    /** Makes the pattern current and the roll work on it, as selecting its pad does. */
    void editPattern (int pattern)
    {
        processor->setCurrentPattern (pattern, false);
        access->pianoRoll().reloadFromProcessor();
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> list;
        for (int j = 0; j < 12; ++j)
            list.push_back (processor->getPatternName (j));
        return list;
    }

    std::vector<size_t> historySizes() const
    {
        std::vector<size_t> sizes;
        for (int j = 0; j < 12; ++j)
            sizes.push_back (roll->undoSnapshots[(size_t) j].size() * 100 + roll->redoSnapshots[(size_t) j].size());
        return sizes;
    }

    std::unique_ptr<PianoRollTestAccess> roll;
};

//==============================================================================
TEST_F (EditorPatternRow, DraggingTheFourthPadOntoTheNinthMovesItsContentHistoryAndSelection)
{
    auto& pianoRoll = access->pianoRoll();

    // Pattern 9 gets one roll edit, pattern 4 two edits, a lyric line and a language; 4 stays current.
    editPattern (8);
    pianoRoll.setScale (5, 1);
    editPattern (3);
    processor->setLyricText (3, 0, "moving words", true);
    processor->setTrackLanguage (0, Language::swedish);
    pianoRoll.setScale (2, 1);
    pianoRoll.setScale (7, 2);
    pianoRoll.setScale (9, 3);
    ASSERT_TRUE (pianoRoll.undo());   // pattern 4 holds a redo step as well

    const auto namesBefore = names();
    const auto sizesBefore = historySizes();

    auto& pad = access->patternPad (3);
    pad.onDragMove (padCentre (8));
    EXPECT_EQ (access->dragSourcePattern(), 3);
    EXPECT_EQ (access->dropTargetPattern(), 8);

    pad.onDragEnd (padCentre (8));
    EXPECT_EQ (access->dragSourcePattern(), -1);
    EXPECT_EQ (access->dropTargetPattern(), -1);

    // The pattern lands in slot 9 and the five after it move down one slot each.
    auto expected = namesBefore;
    std::rotate (expected.begin() + 3, expected.begin() + 4, expected.begin() + 9);
    EXPECT_EQ (names(), expected);

    auto expectedSizes = sizesBefore;
    std::rotate (expectedSizes.begin() + 3, expectedSizes.begin() + 4, expectedSizes.begin() + 9);
    EXPECT_EQ (historySizes(), expectedSizes);

    // The selection, the roll, the lyric line and the language selector follow the moved content.
    EXPECT_EQ (processor->getCurrentPatternIndex(), 8);
    EXPECT_EQ (pianoRoll.workingSong.scRoot, 7);
    EXPECT_EQ (access->lyricEditor().getText(), "moving words");
    EXPECT_EQ (access->languageBox().getSelectedId(), (int) Language::swedish + 1);

    // The global undo takes back the moved pattern's last edit in its new slot
    // (the roll's own undo above left the global step of (9, 3) on top).
    int stepPattern = -1;
    ASSERT_TRUE (processor->performUndo ([&] (int pattern)
    {
        stepPattern = pattern;
        editPattern (pattern);
        return pianoRoll.undo();
    }));
    EXPECT_EQ (stepPattern, 8);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 2);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 1);

    // The pattern that moved down one slot keeps its own edit.
    editPattern (7);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 5);
}

TEST_F (EditorPatternRow, ADropOnTheDraggedPadsOwnSlotMovesNothingButStillRepaints)
{
    editPattern (6);
    access->pianoRoll().setScale (4, 2);
    const auto namesBefore = names();
    const auto sizesBefore = historySizes();
    const auto undoSteps = processor->getUndoStack().size();

    auto& repaints = countRepaints (*editor);

    // Right on its centre, and a little off it but still nearest to it.
    for (const int offset : { 0, -20, 20 })
    {
        const int before = repaints.wholeRepaints + repaints.areaRepaints;
        auto& pad = access->patternPad (6);
        pad.onDragMove (padCentre (6) + offset);
        pad.onDragEnd (padCentre (6) + offset);

        EXPECT_EQ (names(), namesBefore) << offset;
        EXPECT_EQ (historySizes(), sizesBefore) << offset;
        EXPECT_EQ (processor->getCurrentPatternIndex(), 6) << offset;
        EXPECT_EQ (processor->getUndoStack().size(), undoSteps) << offset;
        EXPECT_EQ (access->dragSourcePattern(), -1) << offset;
        EXPECT_EQ (access->dropTargetPattern(), -1) << offset;
        EXPECT_GT (repaints.wholeRepaints + repaints.areaRepaints, before) << offset;
    }
}

TEST_F (EditorPatternRow, StartingADragWhileRenamingStoresTheTypedNameFirst)
{
    access->openRename (5, "Bridge");

    access->patternPad (5).onDragMove (padCentre (9));
    EXPECT_FALSE (access->renameOpen());
    EXPECT_EQ (processor->getPatternName (5), "Bridge");

    access->patternPad (5).onDragEnd (padCentre (9));
    EXPECT_EQ (processor->getPatternName (9), "Bridge");
}

TEST_F (EditorPatternRow, TheLedPutsEvenAnEmptyPatternInAndOutOfTheChain)
{
    ASSERT_FALSE (processor->patternHasNotes (6));
    ASSERT_FALSE (processor->isPatternInChain (6));

    access->patternPad (6).onLedClick();
    EXPECT_TRUE (processor->isPatternInChain (6));
    EXPECT_FALSE (processor->isPatternInChain (5));

    access->patternPad (6).onLedClick();
    EXPECT_FALSE (processor->isPatternInChain (6));
}

TEST_F (EditorPatternRow, ChainSwitchesTheSongChainAndTellsTheHost)
{
    auto* parameter = processor->getValueTreeState().getParameter ("patternChain");
    ASSERT_NE (parameter, nullptr);
    HostChangeCounter host (parameter->getParameterIndex());
    processor->addListener (&host);

    ASSERT_FALSE (processor->isPatternChainEnabled());
    access->chainButton().onClick();
    EXPECT_TRUE (processor->isPatternChainEnabled());
    EXPECT_EQ (parameterValue ("patternChain"), 1.0f);
    EXPECT_GE (host.calls, 1);

    access->chainButton().onClick();
    EXPECT_FALSE (processor->isPatternChainEnabled());
    EXPECT_EQ (parameterValue ("patternChain"), 0.0f);

    processor->removeListener (&host);
}

TEST_F (EditorPatternRow, APadsClickSelectsItsRightClickOpensItsMenuAndItsDoubleClickRenamesIt)
{
    access->patternPad (4).onClick();
    EXPECT_EQ (processor->getCurrentPatternIndex(), 4);

    const auto menusBefore = shownMenus.size();
    access->patternPad (7).onRightClick();
    EXPECT_EQ (shownMenus.size(), menusBefore + 1);

    access->patternPad (9).onDoubleClick();
    EXPECT_TRUE (access->renameOpen());
    EXPECT_EQ (access->renamingPattern(), 9);
}
