// The refresh in a real window: a lyric line that is being typed keeps its
// text through ticks and a pattern switch; once the line lets go of the focus
// the processor's text shows again.

#include "editor/EditorFixture.h"

class EditorRefreshDesktop : public EditorFixture
{
protected:
    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();

        EditorFixture::TearDown();
    }
};

TEST_F (EditorRefreshDesktop, TypedLyricLineSurvivesTicksAndPatternSwitch)
{
    if (! requireDisplay())
        return;

    processor->setLyricText (1, 0, "second pattern words", false);
    openEditor();
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    pumpMessages (100);

    auto& line = access->lyricEditor();
    line.setBounds (20, 100, 400, 24);
    ASSERT_TRUE (waitForWindowFocus (*editor));
    line.grabKeyboardFocus();
    ASSERT_TRUE (line.hasKeyboardFocus (true));

    line.setText ("half a typed li", false);
    editor->timerCallback();
    EXPECT_EQ (line.getText(), "half a typed li");

    processor->setCurrentPattern (1, false);
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (line.getText(), "half a typed li") << "the pattern switch leaves the line being typed";

    // Without the focus the line follows the processor again.
    editor->grabKeyboardFocus();
    ASSERT_FALSE (line.hasKeyboardFocus (true));
    processor->setLyricText (1, 0, "words from elsewhere", false);
    editor->timerCallback();
    EXPECT_EQ (line.getText(), "words from elsewhere");
}
