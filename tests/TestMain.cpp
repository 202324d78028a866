#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
    // JUCE looks these window-manager atoms up without creating them and uses
    // what it gets; under a bare X server (no window manager) they do not exist
    // and the first window dies with BadAtom.
    constexpr const char* windowManagerAtoms[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS", "_WIN_HINTS",
        "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
    };

    /** Creates those atoms and holds its connection for the whole run: the
        server forgets its atoms when its last client leaves. Without a
        reachable display, DISPLAY is cleared so every test runs headless. */
    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            const char* name = std::getenv ("DISPLAY");

            if (name == nullptr || *name == 0)
                return;

            display = XOpenDisplay (name);

            if (display == nullptr)
            {
                unsetenv ("DISPLAY");
                return;
            }

            for (const char* atom : windowManagerAtoms)
                XInternAtom (display, atom, False);

            XSync (display, False);
        }

        ~WindowManagerAtoms()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Display* display = nullptr;
    };
}

int main (int argc, char** argv)
{
    const WindowManagerAtoms atoms;

    // A message manager on the test thread: the parameter tree's timers and the
    // message-thread checks need one. Only the Desktop suites open windows.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
