#pragma once

// The probe's editor mode: paints a whole window to a PNG, at 1x or as a 2x
// screen shows it. Needs a display (run it under xvfb-run).
//
//   LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png
//
// --standalone-window: the stand-alone program's main window, title bar
// included, with settings that live only in memory.

#include "standalone/StandaloneApp.h"
#include "support/GuiTestSupport.h"
#include "support/PngWriting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace editorProbe
{
    inline int usage()
    {
        std::fprintf (stderr, "usage: LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png\n");
        return 2;
    }

    inline bool writeWindow (juce::Component& window, int scale, const juce::String& out)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth() * scale, window.getHeight() * scale,
                           true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            window.paintEntireComponent (g, false);
        }

        return writePngFile (juce::File::getCurrentWorkingDirectory().getChildFile (out), image);
    }

    inline int run (int argc, const char* const* argv)
    {
        juce::String out;
        bool standaloneWindow = false;
        int scale = 1;

        for (int i = 2; i < argc; ++i)
        {
            const juce::String key (argv[i]);

            if (key == "--standalone-window") { standaloneWindow = true; continue; }

            if (i + 1 >= argc)
                return usage();

            const juce::String value (juce::CharPointer_UTF8 (argv[++i]));

            if (key == "--out")        out = value;
            else if (key == "--scale") scale = value.getIntValue();
            else return usage();
        }

        if (! standaloneWindow || out.isEmpty() || (scale != 1 && scale != 2))
            return usage();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::fprintf (stderr, "LirrabelRenderProbe: the editor mode needs a display\n");
            return 1;
        }

        juce::PropertySet settings;
        auto window = createStandaloneWindow (settings);
        window->setVisible (true);
        window->toFront (true);
        pumpMessages (300);

        if (! writeWindow (*window, scale, out))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", out.toRawUTF8());
            return 1;
        }

        std::printf ("standalone-window %dx%d title bar %d scale %d active %d\n", window->getWidth(),
                     window->getHeight(), window->getTitleBarHeight(), scale, window->isActiveWindow() ? 1 : 0);
        return 0;
    }
}
