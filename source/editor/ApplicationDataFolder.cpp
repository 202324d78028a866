/*
 * Looks the folder up afresh on each call: a replacement kept in one function-local static wins,
 * otherwise the path is built without creating the directory.
 */
#include "editor/ApplicationDataFolder.h"

namespace
{
    juce::File& replacementFolder()
    {
        static juce::File folder;
        return folder;
    }
}

juce::File getApplicationDataFolder()
{
    if (replacementFolder() != juce::File())
        return replacementFolder();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Lirrabel");
}

void setApplicationDataFolder (const juce::File& folder)
{
    replacementFolder() = folder;
}
