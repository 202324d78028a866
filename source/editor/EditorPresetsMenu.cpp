// The presets selector of the header row: starter kits, the nine sound
// presets for the active track, the track-sound clipboard, patch files and
// the user's own patches from the presets folder.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/SoundPresets.h"
#include "editor/StarterKits.h"

namespace
{
    // Ids handed out by rebuildPresetsMenu and turned back into commands by
    // handlePresetsMenuResult, mostly as a range start plus an index. The ranges must not overlap:
    // sounds have room for ten ids before copySound, kits for 150 before the user patches. User
    // patches come last because their number depends on the folder.
    enum PresetsItem
    {
        title = 1,
        firstSound = 20,
        copySound = 30,
        pasteSound = 31,
        savePatch = 32,
        loadPatch = 33,
        firstKit = 50,
        firstUserPatch = 200
    };
}

void TarvikAudioProcessorEditor::rebuildPresetsMenu()
{
    presetsBox.clear (juce::dontSendNotification);
    // Items go in through the root menu and headings through the box, but both end up in the same
    // menu, so the order of the calls is the order shown.
    auto& menu = *presetsBox.getRootMenu();

    addMenuItem (menu, title, "Presets...", false);
    presetsBox.addSectionHeading ("STARTER KITS (FULL SONG + VOICES)");

    for (int k = 0; k < numStarterKits; ++k)
        addMenuItem (menu, firstKit + k, starterKit (k).name, false);

    presetsBox.addSeparator();
    presetsBox.addSectionHeading ("TRACK SOUND PATCHES (ACTIVE TRACK)");

    for (int p = 0; p < numSoundPresets; ++p)
        addMenuItem (menu, firstSound + p, "Sound: " + juce::String (soundPreset (p).name) + " (Active Track)", false);

    presetsBox.addSeparator();
    addMenuItem (menu, savePatch, "Save Track Preset (.lirtrk)...", false);
    addMenuItem (menu, loadPatch, "Load Track Preset (.lirtrk)...", false);
    addMenuItem (menu, copySound, "Copy Active Track Sound", false);
    addMenuItem (menu, pasteSound, "Paste Sound to Active Track", false);

    // A file's position in this list is its menu id minus firstUserPatch, so list and items have
    // to be rebuilt together: id 203 is the file at index 3.
    userPatchFiles = findFilesSortedByPath (getPresetsDirectory(), patchFilePatterns);

    if (! userPatchFiles.isEmpty())
    {
        presetsBox.addSeparator();

        for (int i = 0; i < userPatchFiles.size(); ++i)
            addMenuItem (menu, firstUserPatch + i, userPatchFiles.getReference (i).getFileNameWithoutExtension(), false);
    }

    // Puts the title back as the box's text without running a command.
    presetsBox.setSelectedId (title, juce::dontSendNotification);
}

// An id outside the known ranges, such as the title's, matches no branch and does nothing.
void TarvikAudioProcessorEditor::handlePresetsMenuResult (int id)
{
    const int t = activeTrack;

    if (id >= firstKit && id < firstKit + numStarterKits)
    {
        applyStarterKit (id - firstKit);
    }
    else if (id >= firstSound && id < firstSound + numSoundPresets)
    {
        applySoundPreset (t, id - firstSound);
    }
    else if (id == copySound)
    {
        processor.copyTrackSound (t);
    }
    else if (id == pasteSound)
    {
        pasteTrackSoundTo (t);
    }
    else if (id == savePatch)
    {
        saveTrackPatchAsync (t);
    }
    else if (id == loadPatch)
    {
        loadTrackPatchAsync (t);
    }
    else if (id >= firstUserPatch && id - firstUserPatch < userPatchFiles.size())
    {
        // The list is as old as the last rebuild: a file gone since then is skipped.
        loadTrackPatchFile (t, userPatchFiles[id - firstUserPatch]);
    }
}

void TarvikAudioProcessorEditor::applySoundPreset (int track, int preset)
{
    // Lives until the method returns, so it spans the preset's writes as well as the refresh.
    TarvikAudioProcessor::UndoTransaction transaction (processor);
    writeSoundPreset (processor.getValueTreeState(), track, preset);
    // No machine has index -1, so the refresh below updates the voice control even if the preset
    // keeps the same machine.
    lastShownMachine = -1;
    timerCallback();
}
