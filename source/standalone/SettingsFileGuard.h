#pragma once

#include <juce_core/juce_core.h>

/** JUCE reads the program's settings file with its own XML parser, which hangs
    on some damaged files. A file that our XML check refuses is moved aside to
    "<name>.refused" (replacing an older one), so the program starts with fresh
    settings and the user's file is kept. Files in JUCE's binary settings format
    and files that do not exist are left alone. Returns true when it moved the file. */
bool setAsideUnsafeSettingsFile (const juce::File& file);
