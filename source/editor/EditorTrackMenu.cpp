// The sound menu of a track: copy and paste of the track's sound, track
// patches and the factory sound presets.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/SoundPresets.h"

namespace
{
    // Offers the sound actions for one track in a popup menu and carries out the chosen one. The
    // ids tie the building of the menu to the handler that reads the result: fixed actions use low
    // numbers and presets run upwards from firstPreset, so a new action needs an id below 20. The
    // menu opens asynchronously through showMenu.
    enum TrackMenuItem
    {
        copySound = 1,
        pasteSound = 2,
        savePatch = 3,
        loadPatch = 4,
        firstPreset = 20
    };
}

void TarvikAudioProcessorEditor::showTrackContextMenu (int track)
{
    // The menu always acts on the track the window shows.
    setActiveTrack (track);
    // Read back after the switch and copied into the handler, so the choice applies to the track
    // the menu was opened for.
    const int t = activeTrack;

    juce::PopupMenu menu;
    menu.addSectionHeader ("TRACK " + juce::String (t + 1) + " SOUND PATCH");
    addMenuItem (menu, copySound, "Copy Track Sound", false);
    menu.addItem (pasteSound, "Paste Track Sound", processor.hasTrackSoundClipboard(), false);
    menu.addSeparator();
    addMenuItem (menu, savePatch, "Save Track Patch (.lirtrk)...", false);
    addMenuItem (menu, loadPatch, "Load Track Patch (.lirtrk)...", false);
    menu.addSeparator();

    juce::PopupMenu presets;
    int id = firstPreset;

    // Ids are consecutive, so the handler gets the preset by subtraction: result 22 is preset 2.
    for (int p = 0; p < numSoundPresets; ++p)
        addMenuItem (presets, id++, soundPreset (p).name, false);

    addSubMenuItem (menu, "Apply Sound Preset", std::move (presets));

    showMenu (std::move (menu), trackCards[t], [this, t] (int result)
    {
        if (result == copySound)
        {
            processor.copyTrackSound (t);
        }
        else if (result == pasteSound)
        {
            pasteTrackSoundTo (t);
        }
        else if (result == savePatch)
        {
            saveTrackPatchAsync (t);
        }
        else if (result == loadPatch)
        {
            loadTrackPatchAsync (t);
        }
        else if (result >= firstPreset && result < firstPreset + numSoundPresets)
        {
            applySoundPreset (t, result - firstPreset);
        }
    });
}

void TarvikAudioProcessorEditor::pasteTrackSoundTo (int track)
{
    processor.pasteTrackSound (track);
    // No machine has index -1, so the pasted machine cannot pass for the one already shown.
    lastShownMachine = -1;
    timerCallback();
}
