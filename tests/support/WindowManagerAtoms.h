#pragma once

// JUCE looks some window-manager atoms up without creating them and uses what
// it gets; under a bare X server (no window manager) they do not exist and the
// first window dies with BadAtom. A program that opens windows under Xvfb
// holds one of these for its whole run, before JUCE starts.

struct _XDisplay;

/** Creates those atoms and holds its connection for the whole run: the
    server forgets its atoms when its last client leaves. Without a
    reachable display, DISPLAY is cleared so everything runs headless. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    _XDisplay* display = nullptr;
};
