#pragma once

// The one place the editor finds its folder in the user's application data
// ("Lirrabel": presets, interface settings). Tests point it elsewhere so that
// they never read or write the user's own files.

#include <juce_core/juce_core.h>

/** The "Lirrabel" folder of the application data, or the folder put in its place. */
juce::File getApplicationDataFolder();

/** Replaces the folder for the rest of the process; an empty file restores the real one. */
void setApplicationDataFolder (const juce::File& folder);
