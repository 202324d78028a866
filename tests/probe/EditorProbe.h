#pragma once

// The probe's editor mode: paints a whole window to a PNG, at 1x or as a 2x
// screen shows it, and lists the editor's children.
//
//   LirrabelRenderProbe editor [--width W] [--height H] [--force] [--keyboard] [--tracks N]
//                              [--track T] [--param ID=VALUE]... [--rename P] [--click MEMBER]...
//                              [--published NAME=VALUE ...] [--ticks N] [--pattern P] [--lyric TEXT]
//                              [--drag-pad FROM:TO]
//                              [--scale S] [--out FILE.png] [--print]
//                              [--user-folder DIR] [--print-ui-scale] [--set-ui-scale S]
//                              [--demo sv|en] [--save-song FILE]
//                              [--preset T:P]
//                              [--kit N]
//                              [--bounce wav|midi [--shift]]
//   LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png
//
// Without --standalone-window: a new project's editor, never put on screen, at
// the stored size W x H (the editor clamps it), with the keyboard panel open
// (--keyboard), N enabled tracks and track T (1..3) active, parameters set to
// plain values (--param, repeatable); --force then sets W x H even past the
// resize limits, as a host that ignores them would. Each --click clicks the
// button of that member name ("transportButtons[3]") in order. --print writes
// one line per child: member name, class, component ID, x y w h, visible,
// wants-focus; then one per rectangle that paint draws: "painted", member
// name, x y w h. --published sets a value the audio thread publishes, by its
// member name (arrays by index: trackMeterLeft0 .. trackMeterLeft2; playheadBeat
// too), before N refresh ticks (default 1) run; then the rename field opens on
// pad P (1..12, --rename) and the snapshot is taken. --pattern P opens on
// pattern P (1..12; a new project's 2..12 are empty); --lyric TEXT types TEXT
// into the active track's lyric line and presses Return, before the clicks.
// --drag-pad FROM:TO then holds pad FROM (1..12) dragged over pad TO's centre.
// --user-folder DIR stands in for the user's application data (the editor's
// folder is DIR/Lirrabel); without it the probe uses the real one. The page is
// painted at the editor's own interface scale times --scale; --print-ui-scale
// writes the scale the editor loaded and whether it set a transform, and
// --set-ui-scale S then picks S as the File menu does (and saves it).
// --demo applies a File-menu demo song first and prints "demo tracks T language
// L bars B notes N1 N2 N3"; --save-song writes the song file as the File
// menu's save does.
// --preset T:P applies sound preset P (0..8) to track T (1..3) and prints the
// track's 70 sound values as "ID=value" lines.
// --kit N then applies starter kit N (0..7) and prints "kit N tracks T bpm B
// notes N1 N2 N3".
//
// --bounce drags a file out of that handle (--shift: the active track alone,
// with --tracks and --track to pick it) into the real temporary folder and
// prints the file's path, or an empty line when the bounce failed.
//
// --standalone-window: the stand-alone program's main window, title bar
// included, with settings that live only in memory. Needs a display (run it
// under xvfb-run).

#include "editor/ApplicationDataFolder.h"
#include "editor/EditorClicks.h"
#include "editor/EditorFixture.h"
#include "model/ParameterWrite.h"
#include "standalone/StandaloneApp.h"
#include "support/GuiTestSupport.h"
#include "support/PngWriting.h"
#include "support/ProcessorTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>

namespace editorProbe
{
    inline int usage()
    {
        std::fprintf (stderr, "usage: LirrabelRenderProbe editor [--width W] [--height H] [--keyboard] [--tracks N]"
                              " [--track T] [--param ID=VALUE]... [--rename P] [--force] [--click MEMBER]..."
                              " [--published NAME=VALUE ...] [--ticks N] [--pattern P] [--lyric TEXT] [--drag-pad FROM:TO]"
                              " [--scale S] [--out FILE.png] [--print]"
                              " [--user-folder DIR] [--print-ui-scale] [--set-ui-scale S]\n"
                              "                              [--demo sv|en] [--save-song FILE]\n"
                              "                              [--preset T:P]\n"
                              "                              [--kit N]\n"
                              "                              [--bounce wav|midi [--shift]]\n"
                              "       LirrabelRenderProbe editor --standalone-window [--scale 2] --out FILE.png\n");
        return 2;
    }

    inline bool writeWindow (juce::Component& window, float scale, const juce::String& out)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) window.getWidth() * scale),
                           juce::roundToInt ((float) window.getHeight() * scale), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            window.paintEntireComponent (g, false);
        }

        return writePngFile (juce::File::getCurrentWorkingDirectory().getChildFile (out), image);
    }

    inline int runStandaloneWindow (int scale, const juce::String& out)
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::fprintf (stderr, "LirrabelRenderProbe: the stand-alone window needs a display\n");
            return 1;
        }

        juce::PropertySet settings;
        auto window = createStandaloneWindow (settings);
        window->setVisible (true);
        window->toFront (true);
        pumpMessages (300);

        if (! writeWindow (*window, (float) scale, out))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", out.toRawUTF8());
            return 1;
        }

        std::printf ("standalone-window %dx%d title bar %d scale %d active %d\n", window->getWidth(),
                     window->getHeight(), window->getTitleBarHeight(), scale, window->isActiveWindow() ? 1 : 0);
        return 0;
    }

    /** Stores NAME=VALUE into the processor's published value of that name; false for an unknown name. */
    inline bool setPublished (TarvikAudioProcessor& p, const juce::String& assignment)
    {
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const double v = assignment.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();

        const std::pair<const char*, std::function<void()>> scalars[] = {
            { "displayBpm", [&] { p.displayBpm = v; } },
            { "displaySeconds", [&] { p.displaySeconds = v; } },
            { "displaySampleRate", [&] { p.displaySampleRate = v; } },
            { "transportActive", [&] { p.transportActive = v != 0.0; } },
            { "dawSynced", [&] { p.dawSynced = v != 0.0; } },
            { "hostReportsPlaying", [&] { p.hostReportsPlaying = v != 0.0; } },
            { "countInDisplay", [&] { p.countInDisplay = (int) v; } },
            { "displayPattern", [&] { p.displayPattern = (int) v; } },
            { "masterMeterLeft", [&] { p.masterMeterLeft = (float) v; } },
            { "masterMeterRight", [&] { p.masterMeterRight = (float) v; } },
            { "clipLatch", [&] { p.clipLatch = v != 0.0; } },
            { "limiterActive", [&] { p.limiterActive = v != 0.0; } },
            { "activeVoiceCount", [&] { p.activeVoiceCount = (int) v; } },
            { "recordEnabled", [&] { p.recordEnabled = v != 0.0; } },
            { "metronomeEnabled", [&] { p.metronomeEnabled = v != 0.0; } },
            { "playheadBeat", [&] { TarvikAudioProcessorTestAccess::setPlayheadBeat (p, v); } },
        };

        for (const auto& [key, set] : scalars)
            if (name == key)
            {
                set();
                return true;
            }

        const int t = name.getLastCharacter() - '0';

        if (t < 0 || t > 2)
            return false;

        const auto base = name.dropLastCharacters (1);
        const std::pair<const char*, std::function<void()>> arrays[] = {
            { "lastStartedNote", [&] { p.lastStartedNote[(size_t) t] = (int) v; } },
            { "liveSyllableCursor", [&] { p.liveSyllableCursor[(size_t) t] = (int) v; } },
            { "liveSyllableCount", [&] { p.liveSyllableCount[(size_t) t] = (int) v; } },
            { "trackMeterLeft", [&] { p.trackMeterLeft[(size_t) t] = (float) v; } },
            { "trackMeterRight", [&] { p.trackMeterRight[(size_t) t] = (float) v; } },
            { "trackMeterRms", [&] { p.trackMeterRms[(size_t) t] = (float) v; } },
            { "fxGainReduction", [&] { p.fxGainReduction[(size_t) t] = (float) v; } },
        };

        for (const auto& [key, set] : arrays)
            if (base == key)
            {
                set();
                return true;
            }

        return false;
    }

    struct EditorOptions
    {
        int width = 1336;
        int height = 860;
        bool keyboard = false;
        int tracks = 0; // 0: as a new project has it
        int track = 0;  // 1..3; 0: as a new project has it
        juce::StringPairArray parameters;
        int rename = 0; // 1..12; 0: none
        float scale = 1.0f;
        juce::String out;
        bool print = false;
        bool force = false;
        juce::StringArray clicks;
        juce::StringArray published;
        int ticks = 1;
        juce::String userFolder;
        bool printUiScale = false;
        float setUiScale = 0.0f; // 0: leave the loaded one
        int dragFrom = 0, dragTo = 0; // pads 1..12; 0: no drag
        int pattern = 0; // 0: as a new project has it
        juce::String lyric;
        juce::String demo; // "sv", "en" or empty
        juce::String saveSong;
        int presetTrack = 0, preset = -1; // track 1..3 and preset 0..8; 0 and -1: none
        int kit = -1; // 0..7; -1: none
        juce::String bounce; // "wav", "midi" or empty
        bool shift = false;
    };

    inline int runEditor (const EditorOptions& options)
    {
        if (options.userFolder.isNotEmpty())
            setApplicationDataFolder (juce::File::getCurrentWorkingDirectory().getChildFile (options.userFolder)
                                          .getChildFile ("Lirrabel"));

        TarvikAudioProcessor processor;
        auto& state = processor.getValueTreeState().state;
        state.setProperty (StateIds::editorWidth, options.width, nullptr);
        state.setProperty (StateIds::editorHeight, options.height, nullptr);

        auto view = processor.getPianoRollViewState();
        view.showTestKeyboard = options.keyboard;
        processor.setPianoRollViewState (view);

        if (options.tracks > 0)
            processor.setEnabledTrackCount (options.tracks);

        if (options.track > 0)
            processor.setActiveTrack (options.track - 1);

        for (const auto& id : options.parameters.getAllKeys())
        {
            if (! setPlainParameterValue (processor.getValueTreeState(), id,
                                          options.parameters[id].getFloatValue()))
            {
                std::fprintf (stderr, "LirrabelRenderProbe: no parameter %s\n", id.toRawUTF8());
                return 2;
            }
        }

        if (options.pattern > 0)
            processor.setCurrentPattern (options.pattern - 1, false);

        TarvikAudioProcessorEditor editor (processor);
        EditorTestAccess access (editor);

        if (options.bounce.isNotEmpty())
        {
            const auto file = access.dragHandle (options.bounce == "wav" ? 0 : 1).makeDragFile (options.shift);
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            return file.existsAsFile() ? 0 : 1;
        }

        if (options.printUiScale)
            std::printf ("ui-scale loaded %g transform %d\n", (double) access.userScale(),
                         editor.getTransform().isIdentity() ? 0 : 1);

        if (options.setUiScale > 0.0f)
            access.setUiScale (options.setUiScale);
        if (options.demo.isNotEmpty())
        {
            access.fileMenuCommand (options.demo == "sv" ? 21 : 20);
            const auto& song = processor.getCurrentPatternSong();
            std::printf ("demo tracks %d language %s bars %d notes %d %d %d\n", processor.getEnabledTrackCount(),
                         access.languageBox().getText().toRawUTF8(), access.barsBox().getSelectedId(),
                         (int) song.tracks[0].count, (int) song.tracks[1].count, (int) song.tracks[2].count);
        }

        if (options.presetTrack > 0)
        {
            access.applySoundPreset (options.presetTrack - 1, options.preset);

            for (const auto& id : trackParameterIds (options.presetTrack - 1))
            {
                const auto* parameter = processor.getValueTreeState().getParameter (id);
                std::printf ("%s=%g\n", id.toRawUTF8(), (double) parameter->convertFrom0to1 (parameter->getValue()));
            }
        }

        if (options.saveSong.isNotEmpty())
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.saveSong);
            access.saveSongFile (file);
            std::printf ("song %s %lld bytes\n", file.getFileName().toRawUTF8(), (long long) file.getSize());
        }

        if (options.kit >= 0)
        {
            access.applyStarterKit (options.kit);
            const auto& song = processor.getCurrentPatternSong();
            std::printf ("kit %d tracks %d bpm %g notes %d %d %d\n", options.kit, processor.getEnabledTrackCount(),
                         (double) processor.getGlobalParameterValue (GlobalParam::bpm), (int) song.tracks[0].count,
                         (int) song.tracks[1].count, (int) song.tracks[2].count);
        }

        if (options.force)
        {
            editor.setResizeLimits (1, 1, 10000, 10000);
            editor.setSize (options.width, options.height);
        }

        if (options.lyric.isNotEmpty())
        {
            // Never on screen, the line has no focus: a tick between the keys
            // would put the stored text back.
            editor.stopTimer();
            auto& line = EditorTestAccess (editor).lyricEditor();
            line.setText ({}, false);
            ComponentEvents keys (line);

            for (auto c : options.lyric)
                keys.key ((int) c, {}, c);

            pumpMessages();
            keys.key (juce::KeyPress::returnKey, {}, '\r');
            pumpMessages();
            const int t = processor.getActiveTrack();
            std::printf ("lyric \"%s\" history \"%s\" notes %d\n", processor.getLyricText (t).toRawUTF8(),
                         processor.getLyricHistory (t)[0].toRawUTF8(),
                         processor.getCurrentPatternSong().tracks[t].count);
        }

        for (const auto& member : options.clicks)
        {
            if (! clickEditorChild (EditorTestAccess (editor), member))
            {
                std::fprintf (stderr, "LirrabelRenderProbe: no button named %s\n", member.toRawUTF8());
                return 1;
            }
        }

        for (const auto& assignment : options.published)
            if (! setPublished (processor, assignment))
            {
                std::fprintf (stderr, "LirrabelRenderProbe: no published value %s\n", assignment.toRawUTF8());
                return 2;
            }

        for (int i = 0; i < options.ticks; ++i)
            editor.timerCallback();

        if (options.rename > 0)
            EditorTestAccess (editor).beginPatternRename (options.rename - 1);

        const auto* limits = editor.getConstrainer();
        const float uiScale = editor.getTransform().mat00;
        std::printf ("editor %dx%d limits %d..%d x %d..%d scale %g ui-scale %g\n", editor.getWidth(),
                     editor.getHeight(), limits->getMinimumWidth(), limits->getMaximumWidth(),
                     limits->getMinimumHeight(), limits->getMaximumHeight(), (double) options.scale, (double) uiScale);

        if (options.dragFrom > 0)
        {
            EditorTestAccess access (editor);
            const int x = access.patternPad (options.dragTo - 1).getBounds().getCentreX();
            access.patternPad (options.dragFrom - 1).onDragMove (x);
            std::printf ("drag pad %d over x %d: source %d target %d\n", options.dragFrom, x,
                         access.dragSourcePattern() + 1, access.dropTargetPattern() + 1);
        }

        if (options.print)
        {
            for (const auto& child : access.children())
            {
                const auto& c = *child.component;
                const auto id = c.getComponentID();
                std::printf ("%s %s %s %d %d %d %d visible %d focus %d\n", child.name.toRawUTF8(),
                             EditorTestAccess::className (c).toRawUTF8(), id.isEmpty() ? "-" : id.toRawUTF8(),
                             c.getX(), c.getY(), c.getWidth(), c.getHeight(), c.isVisible() ? 1 : 0,
                             c.getWantsKeyboardFocus() ? 1 : 0);
            }

            for (const auto& [name, r] : access.paintedRectangles())
                std::printf ("painted %s %d %d %d %d\n", name.toRawUTF8(), r.getX(), r.getY(), r.getWidth(),
                             r.getHeight());
        }

        // The transform is the parent's to apply; the page stands in for it.
        if (options.out.isNotEmpty() && ! writeWindow (editor, options.scale * uiScale, options.out))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", options.out.toRawUTF8());
            return 1;
        }

        return 0;
    }

    inline int run (int argc, const char* const* argv)
    {
        EditorOptions options;
        bool standaloneWindow = false;

        for (int i = 2; i < argc; ++i)
        {
            const juce::String key (argv[i]);

            if (key == "--standalone-window") { standaloneWindow = true; continue; }
            if (key == "--keyboard")          { options.keyboard = true; continue; }
            if (key == "--print")             { options.print = true; continue; }
            if (key == "--force")             { options.force = true; continue; }
            if (key == "--print-ui-scale")    { options.printUiScale = true; continue; }
            if (key == "--shift")             { options.shift = true; continue; }

            if (i + 1 >= argc)
                return usage();

            const juce::String value (juce::CharPointer_UTF8 (argv[++i]));

            if (key == "--out")         options.out = value;
            else if (key == "--scale")  options.scale = value.getFloatValue();
            else if (key == "--width")  options.width = value.getIntValue();
            else if (key == "--height") options.height = value.getIntValue();
            else if (key == "--tracks") options.tracks = value.getIntValue();
            else if (key == "--track")  options.track = value.getIntValue();
            else if (key == "--rename") options.rename = value.getIntValue();
            else if (key == "--param" && value.containsChar ('='))
                options.parameters.set (value.upToFirstOccurrenceOf ("=", false, false),
                                        value.fromFirstOccurrenceOf ("=", false, false));
            else if (key == "--click")  options.clicks.add (value);
            else if (key == "--published") options.published.add (value);
            else if (key == "--ticks")  options.ticks = juce::jlimit (0, 1000, value.getIntValue());
            else if (key == "--user-folder") options.userFolder = value;
            else if (key == "--set-ui-scale") options.setUiScale = value.getFloatValue();
            else if (key == "--drag-pad" && value.containsChar (':'))
            {
                options.dragFrom = value.upToFirstOccurrenceOf (":", false, false).getIntValue();
                options.dragTo = value.fromFirstOccurrenceOf (":", false, false).getIntValue();

                if (options.dragFrom < 1 || options.dragFrom > 12 || options.dragTo < 1 || options.dragTo > 12)
                    return usage();
            }
            else if (key == "--pattern") options.pattern = juce::jlimit (1, 12, value.getIntValue());
            else if (key == "--lyric")  options.lyric = value;
            else if (key == "--demo" && (value == "sv" || value == "en")) options.demo = value;
            else if (key == "--save-song") options.saveSong = value;
            else if (key == "--preset" && value.containsChar (':'))
            {
                options.presetTrack = value.upToFirstOccurrenceOf (":", false, false).getIntValue();
                options.preset = value.fromFirstOccurrenceOf (":", false, false).getIntValue();

                if (options.presetTrack < 1 || options.presetTrack > 3 || options.preset < 0 || options.preset > 8)
                    return usage();
            }
            else if (key == "--kit") options.kit = juce::jlimit (0, 7, value.getIntValue());
            else if (key == "--bounce" && (value == "wav" || value == "midi")) options.bounce = value;
            else return usage();
        }

        if (! (options.scale > 0.0f && options.scale <= 4.0f) || options.track < 0 || options.track > 3
            || options.rename < 0 || options.rename > 12)
            return usage();

        if (standaloneWindow)
        {
            if (options.out.isEmpty() || (options.scale != 1.0f && options.scale != 2.0f))
                return usage();

            return runStandaloneWindow ((int) options.scale, options.out);
        }

        if (options.bounce.isNotEmpty())
            return runEditor (options);

        if (options.setUiScale < 0.0f || (options.out.isEmpty() && ! options.print && ! options.printUiScale
                                            && options.setUiScale == 0.0f && options.demo.isEmpty()
                                            && options.saveSong.isEmpty() && options.presetTrack == 0
                                            && options.kit < 0))
            return usage();

        return runEditor (options);
    }
}
