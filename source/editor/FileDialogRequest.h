#pragma once

// What one file dialog of the editor asks: title, start file or folder,
// patterns and mode, plus the extension a save puts on the chosen file. Plain
// values, so the editor builds the chooser from them and tests read them back.

#include <juce_gui_basics/juce_gui_basics.h>

struct FileDialogRequest
{
    juce::String title;
    juce::File start;
    juce::String patterns;
    int flags = 0;
    /** ".lirrabel", ".lirtrk", ".wav" or ".mid" for saves; empty for opens. */
    juce::String saveExtension;
};

/** The file with the extension, unless it already has it (any case). */
juce::File withSaveExtension (const juce::File& file, const juce::String& extension);

/** The user's desktop, or the home folder when there is none. */
juce::File desktopFolder();
/** Where open dialogs start: the presets folder when it exists, else home. */
juce::File openDialogStart (const juce::File& presetsFolder);

FileDialogRequest songSaveRequest (const juce::File& presetsFolder);
FileDialogRequest songLoadRequest (const juce::File& presetsFolder);
FileDialogRequest patchSaveRequest (const juce::File& presetsFolder, int track);
FileDialogRequest patchLoadRequest (const juce::File& presetsFolder);
/** track -1: the whole mix. */
FileDialogRequest wavExportRequest (const juce::File& folder, int track);
/** track -1: every enabled track; the drag handle's form names the pattern 0..11 too. */
FileDialogRequest midiExportRequest (const juce::File& folder, int track);
FileDialogRequest handleMidiExportRequest (const juce::File& folder, int track, int pattern);

/** Song files that the load dialog and the saved-songs list accept. */
constexpr const char* songFilePatterns = "*.lirrabel;*.tarvik;*.belk64";
/** Track patches that the load dialog and the presets selector accept. */
constexpr const char* patchFilePatterns = "*.lirtrk;*.tvtrk";
/** Songs above this size are not read: a project stays far below it. */
constexpr juce::int64 maxSongFileBytes = 64 * 1024 * 1024;
