/*
 * Gives tests control over JUCE's message queue, menus, focus and input events. ComponentEvents
 * calls the target's handlers directly, so a handler has finished when the method returns, but
 * whatever it posted still needs pumpMessages. The press position, its time and two flags carry
 * over from press through dragTo to release, which makes those events one gesture. All waiting
 * goes through pumpMessages, including the wait for window focus.
 */
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
    // The message loop's own step; the modal dispatch loop is not compiled in.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

//==============================================================================
RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    component.setVisible (true);
    // The component deletes the counter when it is destroyed or gets another cached image, so the
    // returned reference must not be used after that.
    component.setCachedComponentImage (counter);
    counter->wholeRepaints = 0;   // installing it repaints once
    counter->areaRepaints = 0;
    return *counter;
}

//==============================================================================
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    for (;;)
    {
        // Stops early once the queue is empty. The limit keeps messages that post further messages
        // from holding the loop away from the deadline check below.
        for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        // Checked after dispatching, so a time of 0 still runs what is already queued.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            break;

        juce::Thread::sleep (1);
    }
}

//==============================================================================
std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The values follow the field order of MenuEntry. The submenu pointer still belongs to the
        // menu, so the entries must not be used after the menu is gone.
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked,
                             item.isSeparator, item.isSectionHeader,
                             item.image != nullptr, item.subMenu.get() });
    }

    return entries;
}

const MenuEntry* findMenuEntry (const std::vector<MenuEntry>& entries, int id)
{
    // Separators and headers are passed over because JUCE gives them id 0 by default. The result
    // points into entries, so the vector must outlive it.
    for (const auto& e : entries)
        if (e.id == id && ! e.header && ! e.separator)
            return &e;

    return nullptr;
}

//==============================================================================
void ComponentEvents::setTarget (juce::Component* component)
{
    // Every event method calls through this pointer, so a live component must be set before the
    // first event.
    target = component;
    pressed = false;
    draggedSincePress = false;
}

juce::ModifierKeys ComponentEvents::leftButton (juce::ModifierKeys extra)
{
    // Adds the button to the flags already in extra, so passing shift gives a shift-click.
    return extra.withFlags (juce::ModifierKeys::leftButtonModifier);
}

juce::ModifierKeys ComponentEvents::rightButton (juce::ModifierKeys extra)
{
    return extra.withFlags (juce::ModifierKeys::rightButtonModifier);
}

juce::MouseEvent ComponentEvents::mouseEvent (juce::Point<float> position, juce::ModifierKeys mods,
                                              int clicks, bool dragged) const
{
    const auto now = juce::Time::getCurrentTime();
    // Without a press in progress an event is its own mouse-down. After press (10, 10), dragTo
    // (30, 10) keeps (10, 10) as the mouse-down position, a drag distance of 20.
    const auto downPosition = pressed ? pressPosition : position;
    const auto downTime = pressed ? pressTime : now;

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             target, target, now, downPosition, downTime, clicks, dragged);
}

void ComponentEvents::press (float x, float y, juce::ModifierKeys mods, int clicks)
{
    // Stored before the event is built, so mouseDown already reports this press as its own start.
    pressPosition = { x, y };
    pressTime = juce::Time::getCurrentTime();
    pressed = true;
    draggedSincePress = false;
    target->mouseDown (mouseEvent ({ x, y }, mods, clicks, false));
}

void ComponentEvents::dragTo (float x, float y, juce::ModifierKeys mods)
{
    draggedSincePress = true;
    target->mouseDrag (mouseEvent ({ x, y }, mods, 1, true));
}

void ComponentEvents::release (float x, float y, juce::ModifierKeys mods, int clicks)
{
    // The press is forgotten only after this call, because mouseUp must still report where it
    // began and whether a drag came between.
    target->mouseUp (mouseEvent ({ x, y }, mods, clicks, draggedSincePress));
    pressed = false;
    draggedSincePress = false;
}

void ComponentEvents::click (float x, float y, juce::ModifierKeys mods)
{
    press (x, y, mods);
    release (x, y, mods);
}

void ComponentEvents::doubleClick (float x, float y, juce::ModifierKeys mods)
{
    press (x, y, mods, 1);
    release (x, y, mods, 1);
    // The second pair carries a click count of 2, as handlers that test getNumberOfClicks()
    // expect.
    press (x, y, mods, 2);
    release (x, y, mods, 2);
    target->mouseDoubleClick (mouseEvent ({ x, y }, mods, 2, false));
}

void ComponentEvents::moveTo (float x, float y, juce::ModifierKeys mods)
{
    target->mouseMove (mouseEvent ({ x, y }, mods, 0, false));
}

void ComponentEvents::exitAt (float x, float y)
{
    target->mouseExit (mouseEvent ({ x, y }, {}, 0, false));
}

void ComponentEvents::wheel (float x, float y, float dx, float dy, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details;
    details.deltaX = dx;
    details.deltaY = dy;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    target->mouseWheelMove (mouseEvent ({ x, y }, mods, 0, false), details);
}

bool ComponentEvents::key (int keyCode, juce::ModifierKeys mods, juce::juce_wchar character)
{
    // Asks only the target's own keyPressed; key listeners and parent components are not tried.
    // The result says whether the target used the key.
    return target->keyPressed (juce::KeyPress (keyCode, mods, character));
}

//==============================================================================
bool requireDisplay()
{
    // The variable is tested first, so the Desktop is not touched when DISPLAY is unset or empty.
    const bool hasDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
                            && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

    if (hasDisplay)
        return true;

    if (juce::SystemStats::getEnvironmentVariable ("LIRRABEL_REQUIRE_DISPLAY", {}) == "1")
    {
        ADD_FAILURE() << "no X display, and LIRRABEL_REQUIRE_DISPLAY=1 asks for one";
        return false;
    }

    // GTEST_SKIP returns from the enclosing function without a value, which a bool function cannot
    // do, hence the void lambda.
    [] { GTEST_SKIP() << "no X display"; }();
    return false;
}

bool waitForWindowFocus (juce::Component& window)
{
    // Fifty rounds of 20 ms wait about a second in all, with a raise in rounds 0, 10, 20, 30 and
    // 40.
    for (int i = 0; i < 50; ++i)
    {
        // A window that is not on the desktop has no peer and counts as unfocused.
        if (auto* peer = window.getPeer(); peer != nullptr && peer->isFocused())
            return true;

        // Raised again only now and then: every raise brings focus events of its
        // own, and a late one hands the focus back to the window itself.
        if (i % 10 == 0)
            window.toFront (true);

        pumpMessages (20);
    }

    return false;
}
