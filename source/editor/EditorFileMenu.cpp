// The File menu: exports, song files, the saved songs, the demo songs,
// clearing and resetting, the aux-split option and the interface scale.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/DemoSongs.h"
#include "editor/EditorHelpers.h"
#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"

#include <cmath>

namespace
{
    // Ids 100..199 load a saved song, so the list stops at 100.
    constexpr int savedSongItemBase = 100;
    constexpr int maxSavedSongs = 100;

    // One interface size in the submenu. The ids share the File menu's number space and are
    // matched before handleFileMenuCommand is called, so they must stay clear of the command ids
    // and of 100..199.
    struct ScaleItem
    {
        int id;
        const char* text;
        float scale;
    };

    constexpr ScaleItem scaleItems[] = { { 51, "85%  (Compact Laptop)", 0.85f }, { 52, "100% (Default)", 1.0f },
                                         { 53, "115% (Large)", 1.15f },          { 54, "125% (1440p / HiDPI)", 1.25f },
                                         { 55, "140% (4K)", 1.4f },              { 56, "150% (4K Large)", 1.5f } };

    // Sorts before cutting, so with 130 songs the first 100 by path are listed and the other 30
    // are left out.
    juce::Array<juce::File> findSavedSongs (const juce::File& folder)
    {
        auto files = findFilesSortedByPath (folder, songFilePatterns);

        if (files.size() > maxSavedSongs)
            files.removeRange (maxSavedSongs, files.size() - maxSavedSongs);

        return files;
    }
}

void TarvikAudioProcessorEditor::showFileMenu()
{
    // Kept in a member because the choice arrives after this method has returned:
    // handleFileMenuCommand turns the id back into an index into this same list, so list and menu
    // must be built together.
    savedSongFiles = findSavedSongs (getPresetsDirectory());
    const juce::String n (activeTrack + 1);

    juce::PopupMenu menu;
    menu.addSectionHeader ("EXPORT AUDIO & MIDI");
    addMenuItem (menu, 1, "Export Full Mix Loop (.wav)...", false);
    addMenuItem (menu, 2, "Export Active Track " + n + " Loop (.wav)...", false);
    addMenuItem (menu, 3, "Export All Tracks MIDI (.mid)...", false);
    addMenuItem (menu, 4, "Export Active Track " + n + " MIDI (.mid)...", false);
    menu.addSeparator();

    menu.addSectionHeader ("SONG & PROJECT");
    addMenuItem (menu, 10, "Save Song / Project (.lirrabel)...", false);
    addMenuItem (menu, 11, "Load Song / Project (.lirrabel)...", false);

    if (! savedSongFiles.isEmpty())
    {
        juce::PopupMenu saved;

        for (int i = 0; i < savedSongFiles.size(); ++i)
            addMenuItem (saved, savedSongItemBase + i, savedSongFiles.getReference (i).getFileNameWithoutExtension(), false);

        addSubMenuItem (menu, "Saved Songs / Projects", std::move (saved));
    }

    juce::PopupMenu demos;
    addMenuItem (demos, 20, "Demo EN: 3-Machine Choir", false);
    addMenuItem (demos, 21, juce::String (juce::CharPointer_UTF8 ("Demo SV: 3-Sp\xc3\xa5rsk\xc3\xb6r")), false);
    addSubMenuItem (menu, "Load Demo Song", std::move (demos));
    menu.addSeparator();

    menu.addSectionHeader ("TRACKS & RESET");
    addMenuItem (menu, 30, "Clear Active Track Notes", false);
    addMenuItem (menu, 31, "Clear All Tracks", false);
    addMenuItem (menu, 32, "Reset to Default State", false);
    menu.addSeparator();

    menu.addSectionHeader ("OPTIONS");
    // The lookup may give null, in which case the item is shown without a tick. The 0.5 threshold
    // matches the one the toggle uses.
    const auto* auxSplit = processor.getValueTreeState().getParameter (globalParameterId (GlobalParam::auxSplit));
    addMenuItem (menu, 40, "Mute Aux-Routed Tracks on Main Out", auxSplit != nullptr && auxSplit->getValue() >= 0.5f);

    juce::PopupMenu scales;

    // Compares with a tolerance because userScale is a float. The sizes lie at least 0.1 apart, so
    // 0.02 can never tick two of them.
    for (const auto& item : scaleItems)
        addMenuItem (scales, item.id, item.text, std::abs (userScale - item.scale) < 0.02f);

    // Rounds instead of truncating, so a scale of 1.126 reads 113%, not 112%.
    const auto percent = (int) std::nearbyint (userScale * 100.0f); // ties to even
    addSubMenuItem (menu, "UI Scale (" + juce::String (percent) + "%)", std::move (scales));

    showMenu (std::move (menu), fileButton, [this] (int id)
    {
        // Exports return from the switch and interface sizes from the loop after it; what remains
        // goes to handleFileMenuCommand.
        switch (id)
        {
            case 1: exportWavAsync (-1); return;
            case 2: exportWavAsync (activeTrack); return;
            case 3: exportMidiAsync (-1); return;
            case 4: exportMidiAsync (activeTrack); return;
            default: break;
        }

        for (const auto& item : scaleItems)
        {
            if (item.id == id)
            {
                setUiScale (item.scale);
                return;
            }
        }

        // Drops leftover ids below 10, including the 0 that JUCE reports for a dismissed menu.
        if (id >= 10)
            handleFileMenuCommand (id);
    });
}

// Runs the fixed commands from the switch and treats any other id as a saved song.
void TarvikAudioProcessorEditor::handleFileMenuCommand (int id)
{
    switch (id)
    {
        case 10: saveUserPresetAsync(); return;
        case 11: loadUserPresetAsync(); return;
        case 20: applyDemoSong (false); return;
        case 21: applyDemoSong (true); return;
        case 30: clearNotes (false); return;
        case 31: clearNotes (true); return;

        case 32:
            // The processor is reset first, because the track count and the notes read below must
            // already be those of the new project.
            processor.resetToNewProject();
            pianoRoll.clearUndoHistory();
            setNumTracks (processor.getEnabledTrackCount());
            setActiveTrack (0);
            // No machine has the number -1, so the remembered machine cannot match the current one
            // when timerCallback runs.
            lastShownMachine = -1;
            pianoRoll.reloadFromProcessor();
            timerCallback();
            return;

        case 40:
            if (auto* auxSplit = processor.getValueTreeState().getParameter (globalParameterId (GlobalParam::auxSplit)))
            {
                // Lives until the end of this block, so the parameter write happens inside the
                // transaction.
                const TarvikAudioProcessor::UndoTransaction transaction (processor);
                auxSplit->setValueNotifyingHost (auxSplit->getValue() < 0.5f ? 1.0f : 0.0f);
            }
            return;

        default: break;
    }

    // Id 103 gives index 3. An unknown id below 100 gives a negative index and is rejected by the
    // range check, as is one past the end of the list.
    const int index = id - savedSongItemBase;

    if (index >= 0 && index < savedSongFiles.size())
        loadSongFile (savedSongFiles.getReference (index));
}

void TarvikAudioProcessorEditor::clearNotes (bool allTracks)
{
    // Must come before the song is changed, or the snapshot would already lack the notes it is
    // meant to bring back.
    pianoRoll.pushUndoSnapshot();

    // A song is large; the copy lives on the heap.
    auto song = std::make_unique<SequencerSong> (processor.getCurrentPatternSong());

    for (int t = 0; t < numTracks; ++t)
        if (allTracks || t == activeTrack)
            song->tracks[t].count = 0; // lanes, swing, pitch and text stay

    // The edit was made on a copy, so it takes effect only here; the piano roll is refreshed
    // afterwards to read the stored result.
    processor.setCurrentPatternSong (*song);
    pianoRoll.refreshFromProcessor();
}

// Sets up the tracks, sounds, languages, lyrics and notes in the processor, then brings the
// controls in line. Unlike clearNotes it discards the undo history, so the roll cannot step back
// to the notes the demo replaced.
void TarvikAudioProcessorEditor::applyDemoSong (bool swedish)
{
    setNumTracks (3);

    auto& state = processor.getValueTreeState();

    for (int t = 0; t < numTracks; ++t)
    {
        const auto& sound = demoTrackSounds[t];
        // Values are passed in the parameter's own units, such as 4.0 for machine 4 or -0.35 for
        // pan, not in the 0..1 form that setValueNotifyingHost takes.
        setPlainParameterValue (state, trackParameterId (t, TrackParam::machine), (float) sound.machine);
        setPlainParameterValue (state, trackParameterId (t, TrackParam::voice), sound.voice);
        setPlainParameterValue (state, trackParameterId (t, TrackParam::pan), sound.pan);
    }

    // The lyric lines go into the current pattern, the same one that receives the notes below.
    const int pattern = processor.getCurrentPatternIndex();

    for (int t = 0; t < numTracks; ++t)
    {
        processor.setTrackLanguage (t, swedish ? Language::swedish : Language::automatic);
        processor.setLyricText (pattern, t, demoLyricLine (swedish, t), true);
    }

    auto song = std::make_unique<SequencerSong>();
    buildDemoSong (swedish, *song);
    processor.setCurrentPatternSong (*song);
    pianoRoll.clearUndoHistory();

    // Item ids are bar counts: a loop of 16 beats selects id 4. The box is set without a
    // notification because the song already holds this loop length.
    barsBox.setSelectedId (juce::jlimit (2, 32, (int) std::lround (song->loopLengthBeats / 4.0)),
                           juce::dontSendNotification);

    // Lit even when the demo's region is off; the next refresh shows the real state.
    transportButtons[4].setActive (true);
    transportButtons[4].repaint();

    // The cache and the text box get the same string, read back from the processor for the track
    // on show, and the box sends no change message for it.
    lyricTextCache = processor.getLyricText (activeTrack);
    lyricEditor.setText (lyricTextCache, false);
    languageBox.setSelectedId (swedish ? 3 : 1, juce::dontSendNotification);

    lastShownMachine = -1;
    pianoRoll.reloadFromProcessor();
    timerCallback();
}
