#pragma once

// Helpers for tests of any component: repaint counting without a display,
// running the message queue, JUCE events handed straight to a component's
// handlers, the items of a pop-up menu, and a guard for tests that need a
// real window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Counts a component's repaint requests without a display: JUCE invalidates a
    component's cached image on every repaint of a visible component. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++wholeRepaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++areaRepaints; return true; }
    void releaseResources() override {}

    int wholeRepaints = 0;
    int areaRepaints = 0;
};

/** Makes the component visible and installs a counter on it (the component owns it). */
RepaintCounter& countRepaints (juce::Component& component);

/** Runs whatever the message queue holds (posted clicks, async updates),
    and keeps running it for the given time. */
void pumpMessages (int milliseconds = 0);

/** One item of a menu as a test reads it. */
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
    bool separator;
    bool header;
    bool hasImage;
    const juce::PopupMenu* subMenu;
};

/** The items of a menu's top level in order. */
std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu);

/** The item (not a separator or header) with that id; null when there is none. */
const MenuEntry* findMenuEntry (const std::vector<MenuEntry>& entries, int id);

/** Builds mouse events from the main mouse source in the target's coordinates
    (the target is event and originator component) and hands them, and key
    presses, straight to the target's handlers. A press is remembered as the
    mouse-down of the events that follow it until the release. */
class ComponentEvents
{
public:
    ComponentEvents() = default;
    explicit ComponentEvents (juce::Component& component) : target (&component) {}

    /** A new target forgets any press in progress. */
    void setTarget (juce::Component* component);
    juce::Component* getTarget() const noexcept { return target; }

    static juce::ModifierKeys leftButton (juce::ModifierKeys extra = {});
    static juce::ModifierKeys rightButton (juce::ModifierKeys extra = {});

    juce::MouseEvent mouseEvent (juce::Point<float> position, juce::ModifierKeys mods,
                                 int clicks, bool dragged) const;

    void press (float x, float y, juce::ModifierKeys mods = leftButton(), int clicks = 1);
    void dragTo (float x, float y, juce::ModifierKeys mods = leftButton());
    void release (float x, float y, juce::ModifierKeys mods = leftButton(), int clicks = 1);
    void click (float x, float y, juce::ModifierKeys mods = leftButton());
    /** JUCE's order: down, up, down, up, double-click. */
    void doubleClick (float x, float y, juce::ModifierKeys mods = leftButton());
    void moveTo (float x, float y, juce::ModifierKeys mods = {});
    void exitAt (float x, float y);
    void wheel (float x, float y, float dx, float dy, juce::ModifierKeys mods = {});
    bool key (int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0);

private:
    juce::Component* target = nullptr;
    juce::Point<float> pressPosition;
    juce::Time pressTime;
    bool pressed = false;
    bool draggedSincePress = false;
};

/** For tests that open real windows: true when an X display is there. Without
    one the test is skipped, or fails when LIRRABEL_REQUIRE_DISPLAY=1 (CI).
    Skipping leaves only this function, so call it as
    `if (! requireDisplay()) return;`. */
bool requireDisplay();

/** Brings a window on the desktop to the front until the X server has given
    it the input focus (components of an unfocused window cannot take it). */
bool waitForWindowFocus (juce::Component& window);
