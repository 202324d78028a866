// The pattern rename field in a real window: it takes the keyboard focus when
// it opens and hands it to the piano roll when it closes, stored or not.

#include "editor/EditorFixture.h"

class EditorPatternsDesktop : public EditorFixture
{
protected:
    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();

        EditorFixture::TearDown();
    }

    bool openWindow()
    {
        openEditor();
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);

        // Until the editor lays itself out, the test places the row and the roll.
        access->patternRowBounds() = { 10, 700, 600, 40 };
        access->patternPad (4).setBounds (210, 705, 40, 30);
        access->pianoRoll().setBounds (10, 200, 900, 400);

        for (int i = 0; i < 50; ++i)
        {
            if (auto* peer = editor->getPeer(); peer != nullptr && peer->isFocused())
                return true;

            editor->toFront (true);
            pumpMessages (20);
        }

        return false;
    }
};

TEST_F (EditorPatternsDesktop, RenameFieldTakesTheFocusAndTheRollGetsItBack)
{
    if (! requireDisplay())
        return;

    ASSERT_TRUE (openWindow());

    for (bool store : { true, false })
    {
        access->beginPatternRename (4);
        auto* field = access->renameEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (field->hasKeyboardFocus (false)) << store;

        field->setText (store ? "Chorus" : "Dropped");
        access->commitPatternRename (store);
        EXPECT_TRUE (access->pianoRoll().hasKeyboardFocus (true)) << store;
        EXPECT_EQ (processor->getPatternName (4), "Chorus") << store;
    }
}
