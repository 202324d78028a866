/*
 * Opens one X connection, interns a fixed list of atom names on it and closes it on destruction;
 * when no display can be reached, the object holds no connection and the process runs headless.
 */
#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
    constexpr const char* windowManagerAtoms[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS", "_WIN_HINTS",
        "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
    };
}

WindowManagerAtoms::WindowManagerAtoms()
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

    // False is the only_if_exists argument: a missing name is created, while an existing one just
    // returns its atom, so a second run changes nothing.
    for (const char* atom : windowManagerAtoms)
        XInternAtom (display, atom, False);

    XSync (display, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (display);
}
