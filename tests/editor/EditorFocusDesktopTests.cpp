// The editor in a real window: clicks on its buttons and selectors leave the
// keyboard focus where it was, so the window's keys keep working, and the
// lyric line still takes the focus when clicked.

#include "editor/EditorFixture.h"

namespace
{
    /** Counts the keys that reach the editor's own key handling. */
    class KeyRecordingEditor : public TarvikAudioProcessorEditor
    {
    public:
        using TarvikAudioProcessorEditor::TarvikAudioProcessorEditor;

        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.push_back (key);
            return TarvikAudioProcessorEditor::keyPressed (key);
        }

        std::vector<juce::KeyPress> keys;
    };

    /** A click as the window system delivers it: through the peer, at the centre of a child. */
    void clickThroughPeer (juce::Component& window, juce::Component& target)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        const auto position = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;

        peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f,
                                0.0f, time + 10);
        peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, time + 60);
        pumpMessages (30);
        auto* f = juce::Component::getCurrentlyFocusedComponent();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (30);
        f = juce::Component::getCurrentlyFocusedComponent();
    }
}

class EditorFocusDesktop : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();

        if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            openWindow();
    }

    void TearDown() override
    {
        window.reset();
        EditorFixture::TearDown();
    }

    void openWindow()
    {
        window = std::make_unique<KeyRecordingEditor> (*processor);
        window->setTopLeftPosition (20, 20);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        window->toFront (true);
        pumpMessages (100);

        // Until the editor lays itself out, the test places what it clicks.
        EditorTestAccess a (*window);
        a.child ("snapButton")->setBounds (20, 60, 60, 24);
        a.child ("gridBox")->setBounds (100, 60, 90, 24);
        a.child ("undoButton")->setBounds (200, 60, 60, 24);
        a.child ("toolButtons[1]")->setBounds (280, 60, 30, 24);
        a.child ("lyricEditor")->setBounds (20, 100, 400, 24);
    }

    juce::Component& child (const char* name) { return *EditorTestAccess (*window).child (name); }

    std::unique_ptr<KeyRecordingEditor> window;
};

TEST_F (EditorFocusDesktop, ClicksOnButtonsAndSelectorsKeepTheFocus)
{
    if (! requireDisplay())
        return;

    auto& lyric = child ("lyricEditor");
    clickThroughPeer (*window, lyric);
    ASSERT_TRUE (lyric.hasKeyboardFocus (true)) << "the lyric line takes the focus";

    for (auto* name : { "snapButton", "gridBox", "undoButton", "toolButtons[1]" })
    {
        clickThroughPeer (*window, child (name));
        EXPECT_TRUE (lyric.hasKeyboardFocus (true)) << name;
    }

    // With the focus on the window, a click on a button leaves it there and Space reaches the editor.
    window->grabKeyboardFocus();
    pumpMessages (30);
    ASSERT_TRUE (window->hasKeyboardFocus (false));

    for (auto* name : { "snapButton", "gridBox" })
    {
        clickThroughPeer (*window, child (name));
        EXPECT_TRUE (window->hasKeyboardFocus (false)) << name;
    }

    window->keys.clear();
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    ASSERT_EQ (window->keys.size(), 1u);
    EXPECT_EQ (window->keys[0].getKeyCode(), juce::KeyPress::spaceKey);

    // Typing in the lyric line stays there.
    clickThroughPeer (*window, lyric);
    ASSERT_TRUE (lyric.hasKeyboardFocus (true));
    auto& line = dynamic_cast<juce::TextEditor&> (lyric);
    const int length = line.getText().length();
    window->keys.clear();
    window->getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    EXPECT_TRUE (window->keys.empty());
    EXPECT_EQ (line.getText().length(), length + 1);
}
