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

    /** A click as the window system delivers it: through the peer, at the centre of a child.
        Returns the component that holds the focus right after the click, before
        the X server's own focus events of any menu window can move it. */
    juce::Component* clickThroughPeer (juce::Component& window, juce::Component& target)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return nullptr;

        const auto position = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;

        peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f,
                                0.0f, time + 10);
        peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, time + 60);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        // A selector opens its menu from the message loop; close it again.
        pumpMessages (20);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        return focused;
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

    ASSERT_TRUE (waitForWindowFocus (*window));
    auto& lyric = child ("lyricEditor");
    EXPECT_EQ (clickThroughPeer (*window, lyric), &lyric) << "the lyric line takes the focus";

    const char* const clicked[] = { "snapButton", "gridBox", "undoButton", "toolButtons[1]" };

    for (juce::Component* holder : { (juce::Component*) &lyric, (juce::Component*) window.get() })
    {
        for (auto* name : clicked)
        {
            ASSERT_TRUE (waitForWindowFocus (*window));
            holder->grabKeyboardFocus();
            ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), holder);
            EXPECT_EQ (clickThroughPeer (*window, child (name)), holder) << name;
        }
    }

    // With the focus on the window after a click on a button, Space reaches the editor's keys.
    ASSERT_TRUE (waitForWindowFocus (*window));
    window->grabKeyboardFocus();
    clickThroughPeer (*window, child ("snapButton"));
    window->grabKeyboardFocus();
    window->keys.clear();
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    ASSERT_EQ (window->keys.size(), 1u);
    EXPECT_EQ (window->keys[0].getKeyCode(), juce::KeyPress::spaceKey);

    // Typing in the lyric line stays there.
    ASSERT_TRUE (waitForWindowFocus (*window));
    lyric.grabKeyboardFocus();
    auto& line = dynamic_cast<juce::TextEditor&> (lyric);
    const int length = line.getText().length();
    window->keys.clear();
    window->getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    EXPECT_TRUE (window->keys.empty());
    EXPECT_EQ (line.getText().length(), length + 1);
}
