// The editor's file dialogs: songs, track patches and the WAV and MIDI
// exports. The editor only picks and names the files; the processor writes
// and reads their contents.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/ApplicationDataFolder.h"

namespace
{
    constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;
    constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // Derives the filter from the extension, so ".wav" gives "*.wav", and passes the extension on
    // for launchFileDialog to complete the chosen name. The load requests leave that field empty.
    FileDialogRequest saveRequest (const juce::String& title, const juce::File& start, const juce::String& extension)
    {
        return { title, start, "*" + extension, saveFlags, extension };
    }

    // Turns a zero-based track into the number shown to the user: 1 gives "2", and 7 is clamped to
    // "3". Because -1 would come out as "1", the export requests test for a negative track first.
    juce::String trackNumber (int track)
    {
        return juce::String (juce::jlimit (0, 2, track) + 1);
    }
}

// Keeps a matching extension whatever its case, so "Loop.WAV" stays. Otherwise the extension is
// added or replaced: "Loop" and "Loop.mp3" both become "Loop.wav".
juce::File withSaveExtension (const juce::File& file, const juce::String& extension)
{
    return file.hasFileExtension (extension) ? file : file.withFileExtension (extension);
}

juce::File desktopFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The presets folder may not exist before the first save, since only the save methods create it,
// so loading then starts in the home folder.
juce::File openDialogStart (const juce::File& presetsFolder)
{
    return presetsFolder.isDirectory() ? presetsFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

FileDialogRequest songSaveRequest (const juce::File& presetsFolder)
{
    return saveRequest ("Save Lirrabel Preset", presetsFolder.getChildFile ("My Lirrabel Preset.lirrabel"), ".lirrabel");
}

FileDialogRequest songLoadRequest (const juce::File& presetsFolder)
{
    return { "Load Lirrabel Project / Song", openDialogStart (presetsFolder), songFilePatterns, openFlags, {} };
}

FileDialogRequest patchSaveRequest (const juce::File& presetsFolder, int track)
{
    return saveRequest ("Save Track Sound Patch",
                        presetsFolder.getChildFile ("Track" + trackNumber (track) + "_Sound.lirtrk"), ".lirtrk");
}

FileDialogRequest patchLoadRequest (const juce::File& presetsFolder)
{
    return { "Load Track Sound Patch", openDialogStart (presetsFolder), patchFilePatterns, openFlags, {} };
}

// A negative track means the full mix; track 1 suggests "Lirrabel_Track2.wav".
FileDialogRequest wavExportRequest (const juce::File& folder, int track)
{
    const auto name = track < 0 ? juce::String ("Lirrabel_Loop.wav") : "Lirrabel_Track" + trackNumber (track) + ".wav";
    return saveRequest ("Export Loop to 24-bit WAV", folder.getChildFile (name), ".wav");
}

FileDialogRequest midiExportRequest (const juce::File& folder, int track)
{
    const auto name = track < 0 ? juce::String ("Lirrabel_Loop.mid") : "Lirrabel_Track" + trackNumber (track) + ".mid";
    return saveRequest ("Export Swung MIDI Loop (.mid)", folder.getChildFile (name), ".mid");
}

// Suggests a name that carries the pattern: pattern 3 with track 1 gives "Lirrabel_P4_T2.mid", and
// a negative track leaves out the "_T" part. The pattern is clamped to 0..11.
FileDialogRequest handleMidiExportRequest (const juce::File& folder, int track, int pattern)
{
    auto name = "Lirrabel_P" + juce::String (juce::jlimit (0, 11, pattern) + 1);

    if (track >= 0)
        name << "_T" << trackNumber (track);

    return saveRequest ("Export MIDI Loop (.mid)", folder.getChildFile (name + ".mid"), ".mid");
}

//==============================================================================
juce::File TarvikAudioProcessorEditor::getPresetsDirectory()
{
    // Only builds the path; callers that are about to save create the folder themselves.
    return getApplicationDataFolder().getChildFile ("Presets");
}

// The single route for the dialogs here. It returns at once, and onChosen runs later, only if a
// file was picked and the editor still exists.
void TarvikAudioProcessorEditor::launchFileDialog (const FileDialogRequest& request,
                                                   std::function<void (const juce::File&)> onChosen)
{
    // The new chooser frees the previous one together with its callback.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.patterns);

    // The callback can outlive both this call and the editor. It therefore copies the extension
    // out of the request and holds the editor through a SafePointer, which turns null when the
    // editor is deleted.
    auto whenClosed = [safe = juce::Component::SafePointer<TarvikAudioProcessorEditor> (this),
                       extension = request.saveExtension, onChosen = std::move (onChosen)] (const juce::File& result)
    {
        // The null test protects onChosen too, since the callers' lambdas capture a bare this. A
        // cancelled dialog gives an empty file and ends here.
        if (safe == nullptr || result == juce::File() || ! onChosen)
            return;

        onChosen (extension.isEmpty() ? result : withSaveExtension (result, extension));
    };

    // A launcher, when set, replaces the native dialog and receives the same callback, so the
    // checks and the extension handling apply on both routes.
    if (fileDialogLauncher)
        fileDialogLauncher (*fileChooser, request, std::move (whenClosed));
    else
        fileChooser->launchAsync (request.flags, [whenClosed = std::move (whenClosed)] (const juce::FileChooser& closed)
                                  { whenClosed (closed.getResult()); });
}

void TarvikAudioProcessorEditor::saveUserPresetAsync()
{
    const auto folder = getPresetsDirectory();
    // Done before the dialog opens, so that the suggested file normally lies in a folder that
    // exists.
    folder.createDirectory(); // a failure still opens the dialog

    launchFileDialog (songSaveRequest (folder), [this] (const juce::File& file)
    {
        saveSongFile (file);
        rebuildPresetsMenu();
    });
}

// Writes the processor's state block unchanged, the same form loadSongFile hands back to
// setStateInformation. An empty block writes nothing, so an existing file is kept.
void TarvikAudioProcessorEditor::saveSongFile (const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Through a temporary file beside the target, so a failed write keeps the old song.
    if (state.getSize() > 0)
        file.replaceWithData (state.getData(), state.getSize());
}

void TarvikAudioProcessorEditor::loadUserPresetAsync()
{
    launchFileDialog (songLoadRequest (getPresetsDirectory()), [this] (const juce::File& file) { loadSongFile (file); });
}

void TarvikAudioProcessorEditor::loadSongFile (const juce::File& file)
{
    // The size is checked before reading, so an oversized file is never pulled into memory, and
    // again afterwards because the file may have grown in between.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxSongFileBytes)
        return;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() > (size_t) maxSongFileBytes)
        return;

    processor.setStateInformation (data.getData(), (int) data.getSize());

    // A rejected block leaves the project as it was; the displays follow the processor either way.
    pianoRoll.clearUndoHistory();
    // The track count is set before the active track, and both come from the processor, so a
    // loaded song reopens on the track the processor reports.
    setNumTracks (processor.getEnabledTrackCount());
    setActiveTrack (processor.getActiveTrack());
    pianoRoll.reloadFromProcessor();
    timerCallback();
}

// The track is captured when the dialog opens, so changing the active track meanwhile does not
// change whose sound is saved.
void TarvikAudioProcessorEditor::saveTrackPatchAsync (int track)
{
    const auto folder = getPresetsDirectory();
    folder.createDirectory();

    launchFileDialog (patchSaveRequest (folder, track), [this, track] (const juce::File& file)
    {
        processor.saveTrackPatch (track, file);
        rebuildPresetsMenu();
    });
}

void TarvikAudioProcessorEditor::loadTrackPatchAsync (int track)
{
    launchFileDialog (patchLoadRequest (getPresetsDirectory()), [this, track] (const juce::File& file)
    {
        loadTrackPatchFile (track, file);
    });
}

// Leaves the displays untouched when the file is missing or the processor rejects it.
void TarvikAudioProcessorEditor::loadTrackPatchFile (int track, const juce::File& file)
{
    if (! file.existsAsFile() || ! processor.loadTrackPatch (track, file))
        return;

    lastShownMachine = -1;
    // Binds the active track rather than the patched one, because the two can differ by the time
    // the dialog closes.
    fxRack.bindTrack (activeTrack);
    timerCallback();
}

void TarvikAudioProcessorEditor::exportWavAsync (int track)
{
    // The render runs here on the message thread; the window waits until the file is written.
    launchFileDialog (wavExportRequest (desktopFolder(), track),
                      [this, track] (const juce::File& file) { processor.renderWavFile (file, track); });
}

// The flag changes only the dialog's title and suggested name; both forms end in the same
// exportMidiFile call, with -1 standing for all tracks.
void TarvikAudioProcessorEditor::exportMidiAsync (int track, bool dragHandleForm)
{
    const auto folder = desktopFolder();
    const auto request = dragHandleForm ? handleMidiExportRequest (folder, track, processor.getCurrentPatternIndex())
                                        : midiExportRequest (folder, track);

    launchFileDialog (request, [this, track] (const juce::File& file) { processor.exportMidiFile (file, track); });
}
