// The editor's keys and focus in a real window: keys typed into a text box
// stay there, Escape and Return hand the focus to the roll, and a click on the
// window's background takes it for the shortcuts.

#include "editor/EditorFixture.h"

namespace
{
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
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

        // Xvfb may take the window's focus away for a moment; a refresh tick
        // then would put the stored lyric text over the line being typed.
        editor->stopTimer();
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

    /** A key as the window system delivers it, with the focus on the component. */
    bool pressIn (juce::Component& component, const juce::KeyPress& key)
    {
        if (! focusOn (component))
            return false;

        editor->getPeer()->handleKeyPress (key);
        pumpMessages (20);
        return true;
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    /** Gives the component the focus once the window has the input focus; the
        window system's late focus events of earlier windows may take it back once. */
    bool focusOn (juce::Component& component)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            if (! waitForWindowFocus (*editor))
                return false;

            pumpMessages (60);
            component.grabKeyboardFocus();
            pumpMessages (60);

            if (focused() == &component && editor->getPeer()->isFocused())
                return true;
        }

        return false;
    }
};

TEST_F (EditorKeysDesktop, CtrlZInATextBoxUndoesTheTextNotTheSong)
{
    if (! requireDisplay())
        return;

    auto& roll = access->pianoRoll();
    roll.setScale (3, 2);
    const auto undoSteps = processor->getUndoStack().size();

    // Typed into while it holds the focus, as the refresh leaves the line alone then.
    auto& line = access->lyricEditor();
    ASSERT_TRUE (focusOn (line));
    line.setText ("la", false);
    line.moveCaretToEnd();
    ASSERT_TRUE (pressIn (line, juce::KeyPress ('x', {}, 'x')));
    ASSERT_EQ (line.getText(), "lax");
    EXPECT_EQ (processor->getLyricText (0), "lax");

    ASSERT_TRUE (pressIn (line, juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (line.getText(), "la") << "the line's own undo";
    EXPECT_EQ (roll.workingSong.scType, 2);
    EXPECT_EQ (processor->getUndoStack().size(), undoSteps);

    // Whatever text box holds the focus, the window's keys leave the song alone.
    juce::TextEditor other;
    editor->addAndMakeVisible (other);
    other.setBounds (20, 140, 100, 24);

    for (juce::Component* box : { (juce::Component*) &line, (juce::Component*) &other })
    {
        ASSERT_TRUE (focusOn (*box));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('2', {}, '2')));
        EXPECT_EQ (roll.workingSong.scType, 2);
        EXPECT_EQ (roll.getTool(), TarvikPianoRoll::Tool::Select);
    }

    editor->removeChildComponent (&other);
}

TEST_F (EditorKeysDesktop, ReturnCommitsTheTypedLineAndItsUndoBringsBackTheOldOne)
{
    if (! requireDisplay())
        return;

    auto& line = access->lyricEditor();
    const auto oldLine = processor->getLyricText (0);
    ASSERT_TRUE (focusOn (line));
    line.selectAll();
    line.insertTextAtCaret ("la la");
    pumpMessages (20);

    EXPECT_EQ (processor->getLyricText (0), "la la") << "sung while typed";
    ASSERT_TRUE (pressIn (line, juce::KeyPress (juce::KeyPress::returnKey, {}, '\r')));
    EXPECT_EQ (processor->getLyricHistory (0)[0], "la la");

    ASSERT_TRUE (access->pianoRoll().undo());
    EXPECT_EQ (processor->getLyricText (0), oldLine);
}

TEST_F (EditorKeysDesktop, EscapeAndABlankReturnHandTheFocusToTheRoll)
{
    if (! requireDisplay())
        return;

    auto& line = access->lyricEditor();
    auto& roll = access->pianoRoll();

    // Xvfb sometimes delivers a focus event of its own right after a grab;
    // a hand-over that never happens fails every attempt.
    const auto handsOver = [this] (std::function<bool()> attempt)
    {
        for (int i = 0; i < 3; ++i)
            if (attempt())
                return true;

        return false;
    };

    EXPECT_TRUE (handsOver ([&]
    {
        if (! focusOn (line))
            return false;

        line.selectAll();
        line.insertTextAtCaret ("la la la");
        return pressIn (line, juce::KeyPress (juce::KeyPress::escapeKey)) && focused() == &roll;
    })) << "Escape";
    EXPECT_EQ (line.getText(), "la la la") << "the text stays as typed";
    const auto history = processor->getLyricHistory (0);

    EXPECT_TRUE (handsOver ([&]
    {
        if (! focusOn (line))
            return false;

        line.setText ("   ", false);
        return pressIn (line, juce::KeyPress (juce::KeyPress::returnKey, {}, '\r')) && focused() == &roll;
    })) << "Return on a blank line";
    EXPECT_EQ (processor->getLyricHistory (0), history);

    // A click on the window's background takes the focus, so the shortcuts work.
    EXPECT_TRUE (handsOver ([&]
    {
        if (! focusOn (line))
            return false;

        ComponentEvents (*editor).click (5.0f, 5.0f);
        return focused() == editor.get();
    })) << "click on the background";
}
