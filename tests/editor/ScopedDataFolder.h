#pragma once

// A fresh application-data folder of the test's own for the editor's files,
// with the folder before it put back afterwards.

#include "editor/ApplicationDataFolder.h"
#include "editor/UiScaleSettings.h"

#include <juce_core/juce_core.h>

struct ScopedDataFolder
{
    ScopedDataFolder()
    {
        root.createDirectory();
        setApplicationDataFolder (folder());
    }

    ~ScopedDataFolder()
    {
        setApplicationDataFolder (previous);
        root.deleteRecursively();
    }

    /** The program's own folder, as getApplicationDataFolder names it. */
    juce::File folder() const { return root.getChildFile ("Lirrabel"); }
    juce::File settingsFile() const { return getUiSettingsFile (folder()); }
    juce::File legacyFile() const { return getLegacyUiSettingsFile (folder()); }

    /** Writes the bytes into the file as they are, creating its folder. */
    static void write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    const juce::File previous = getApplicationDataFolder();
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("LirrabelUiScale-" + juce::Uuid().toString());
};
