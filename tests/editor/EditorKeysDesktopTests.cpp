// The editor's keys and focus in a real window: keys typed into a text box
// stay there, Escape and Return hand the focus to the roll, and a click on the
// window's background takes it for the shortcuts.

#include "editor/EditorFixture.h"

namespace
{
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

    /** Waits until the X server has given the window the input focus. */
    bool waitForWindowFocus (juce::Component& window)
    {
        for (int i = 0; i < 50; ++i)
        {
            if (auto* peer = window.getPeer(); peer != nullptr && peer->isFocused())
                return true;

            window.toFront (true);
            pumpMessages (20);
        }

        return false;
    }
}

class EditorKeysDesktop : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;

        openEditor();
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        editor->toFront (true);
        pumpMessages (100);

        // Until the editor lays itself out, the test places what it types into.
        access->lyricEditor().setBounds (20, 100, 400, 24);
        access->pianoRoll().setBounds (20, 300, 800, 300);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();

        EditorFixture::TearDown();
    }

    /** A key as the window system delivers it, to whatever holds the focus. */
    void press (const juce::KeyPress& key)
    {
        editor->getPeer()->handleKeyPress (key);
        pumpMessages (20);
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }
};

TEST_F (EditorKeysDesktop, CtrlZInATextBoxUndoesTheTextNotTheSong)
{
    if (! requireDisplay())
        return;

    ASSERT_TRUE (waitForWindowFocus (*editor));
    auto& roll = access->pianoRoll();
    roll.setScale (3, 2);
    const auto undoSteps = processor->getUndoStack().size();

    auto& line = access->lyricEditor();
    line.setText ("la", false);
    line.grabKeyboardFocus();
    ASSERT_EQ (focused(), &line);
    line.moveCaretToEnd();
    press (juce::KeyPress ('x', {}, 'x'));
    ASSERT_EQ (line.getText(), "lax");
    EXPECT_EQ (processor->getLyricText (0), "lax");

    press (juce::KeyPress ('z', ctrl, 0));
    EXPECT_EQ (line.getText(), "la") << "the line's own undo";
    EXPECT_EQ (roll.workingSong.scType, 2);
    EXPECT_EQ (processor->getUndoStack().size(), undoSteps);

    // Whatever text box holds the focus, the window's keys leave the song alone.
    juce::TextEditor other;
    editor->addAndMakeVisible (other);
    other.setBounds (20, 140, 100, 24);

    for (juce::Component* box : { (juce::Component*) &line, (juce::Component*) &other })
    {
        box->grabKeyboardFocus();
        ASSERT_EQ (focused(), box);
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('2', {}, '2')));
        EXPECT_EQ (roll.workingSong.scType, 2);
        EXPECT_EQ (roll.getTool(), TarvikPianoRoll::Tool::Select);
    }

    editor->removeChildComponent (&other);
}

TEST_F (EditorKeysDesktop, EscapeAndABlankReturnHandTheFocusToTheRoll)
{
    if (! requireDisplay())
        return;

    ASSERT_TRUE (waitForWindowFocus (*editor));
    auto& line = access->lyricEditor();
    const auto history = processor->getLyricHistory (0);

    line.setText ("la la la", false);
    line.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (focused(), &access->pianoRoll());
    EXPECT_EQ (line.getText(), "la la la") << "the text stays as typed";

    line.setText ("   ", false);
    line.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::returnKey, {}, '\r'));
    EXPECT_EQ (focused(), &access->pianoRoll());
    EXPECT_EQ (processor->getLyricHistory (0), history);

    // A click on the window's background takes the focus, so the shortcuts work.
    line.grabKeyboardFocus();
    ComponentEvents (*editor).click (5.0f, 5.0f);
    EXPECT_EQ (focused(), editor.get());
}
