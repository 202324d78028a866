/*
 * Checks the editor's file dialogs from the request they make to the effect of the answer. Tests
 * open a dialog through a menu command or a direct async call, inspect lastDialog().request, then
 * call answer with a file in place of the user. Results are read from disk, from the processor or
 * from the editor's displays. Whole processor states are compared as byte blocks, which is also
 * the form a saved song takes on disk.
 */
#include "editor/FileMenuFixture.h"

#include "model/ParameterWrite.h"

namespace
{
    using Files = FileMenuFixture;

    // Takes a snapshot of the whole state. Comparing two of them shows that nothing saved has
    // changed, which relies on equal states being written as equal bytes.
    juce::MemoryBlock stateOf (TarvikAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Requests are compared with these flags for equality, so a save dialog that lost its
    // overwrite warning would fail.
    constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;
    constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
}

// Whatever follows the last dot counts as the extension and is replaced, so \"my.song.take\"
// becomes \"my.song.lirrabel\". An extension that already matches in another case keeps the
// spelling the user typed.
TEST (EditorFiles, SavesPutTheirExtensionOnUnlessItIsThereInAnyCase)
{
    // Supplies an absolute path to build names on; no file is written here.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    struct Case
    {
        const char* chosen;
        const char* extension;
        const char* expected;
    };

    const Case cases[] = {
        { "mysong", ".lirrabel", "mysong.lirrabel" },     { "mysong.txt", ".lirrabel", "mysong.lirrabel" },
        { "MYSONG.LIRRABEL", ".lirrabel", "MYSONG.LIRRABEL" },
        { "patch", ".lirtrk", "patch.lirtrk" },           { "patch.tvtrk", ".lirtrk", "patch.lirtrk" },
        { "PATCH.LirTrk", ".lirtrk", "PATCH.LirTrk" },
        { "loop", ".wav", "loop.wav" },                   { "loop.mid", ".wav", "loop.wav" },
        { "LOOP.WAV", ".wav", "LOOP.WAV" },
        { "loop", ".mid", "loop.mid" },                   { "loop.wav", ".mid", "loop.mid" },
        { "LOOP.MID", ".mid", "LOOP.MID" },
        { "my.song.take", ".lirrabel", "my.song.lirrabel" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withSaveExtension (folder.getChildFile (c.chosen), c.extension).getFileName(), juce::String (c.expected))
            << c.chosen << " " << c.extension;
}

TEST_F (Files, EveryDialogHasItsTitleStartFilePatternsAndMode)
{
    const auto desktop = desktopFolder();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Loads start in the presets folder once it exists, so the checks for the home folder need it
    // to be absent.
    ASSERT_FALSE (presetsFolder().exists());

    // Loads start at home while there is no presets folder.
    access->fileMenuCommand (11);
    EXPECT_EQ (lastDialog().request.start, home);
    access->loadTrackPatchAsync (0);
    EXPECT_EQ (lastDialog().request.start, home);

    struct Case
    {
        std::function<void()> open;
        const char* title;
        juce::File start;
        const char* patterns;
        int flags;
    };

    // Pattern indexes count from zero, so index 2 appears as P3 in the suggested MIDI names.
    processor->setCurrentPattern (2, false);

    // The order matters: the first case, a song save, creates the presets folder, and the load
    // cases after it expect to start there instead of at home.
    const Case cases[] = {
        { [&] { access->fileMenuCommand (10); }, "Save Lirrabel Preset",
          presetsFolder().getChildFile ("My Lirrabel Preset.lirrabel"), "*.lirrabel", saveFlags },
        { [&] { access->fileMenuCommand (11); }, "Load Lirrabel Project / Song", presetsFolder(),
          "*.lirrabel;*.tarvik;*.belk64", openFlags },
        { [&] { access->saveTrackPatchAsync (1); }, "Save Track Sound Patch",
          presetsFolder().getChildFile ("Track2_Sound.lirtrk"), "*.lirtrk", saveFlags },
        { [&] { access->loadTrackPatchAsync (1); }, "Load Track Sound Patch", presetsFolder(), "*.lirtrk;*.tvtrk",
          openFlags },
        { [&] { chooseFromFileMenu (1); }, "Export Loop to 24-bit WAV", desktop.getChildFile ("Lirrabel_Loop.wav"),
          "*.wav", saveFlags },
        { [&] { access->setActiveTrack (1); chooseFromFileMenu (2); }, "Export Loop to 24-bit WAV",
          desktop.getChildFile ("Lirrabel_Track2.wav"), "*.wav", saveFlags },
        { [&] { chooseFromFileMenu (3); }, "Export Swung MIDI Loop (.mid)", desktop.getChildFile ("Lirrabel_Loop.mid"),
          "*.mid", saveFlags },
        { [&] { access->setActiveTrack (2); chooseFromFileMenu (4); }, "Export Swung MIDI Loop (.mid)",
          desktop.getChildFile ("Lirrabel_Track3.mid"), "*.mid", saveFlags },
        { [&] { access->exportMidiAsync (0, true); }, "Export MIDI Loop (.mid)",
          desktop.getChildFile ("Lirrabel_P3_T1.mid"), "*.mid", saveFlags },
        { [&] { access->exportMidiAsync (-1, true); }, "Export MIDI Loop (.mid)",
          desktop.getChildFile ("Lirrabel_P3.mid"), "*.mid", saveFlags },
    };

    // The case functions run only in the loop below, so three tracks are enabled before one of
    // them makes index 2 active.
    processor->setEnabledTrackCount (3);

    for (const auto& c : cases)
    {
        c.open();
        const auto& request = lastDialog().request;
        EXPECT_EQ (request.title, juce::String (c.title));
        EXPECT_EQ (request.start, c.start) << c.title;
        EXPECT_EQ (request.patterns, juce::String (c.patterns)) << c.title;
        EXPECT_EQ (request.flags, c.flags) << c.title;
        EXPECT_EQ (access->fileChooser(), lastDialog().chooser) << "one chooser, the newest";
    }

    // The song save made the presets folder first.
    EXPECT_TRUE (presetsFolder().isDirectory());

    // Checks a two-digit pattern number: index 11 becomes P12 and track index 2 becomes T3,
    // without padding.
    processor->setCurrentPattern (11, false);
    access->exportMidiAsync (2, true);
    EXPECT_EQ (lastDialog().request.start.getFileName(), "Lirrabel_P12_T3.mid");
}

TEST_F (Files, SavedSongIsTheStateBlockAndLoadsBackWithoutRollHistory)
{
    processor->setEnabledTrackCount (2);
    access->setActiveTrack (1);
    setParameter ("bpm", 97.0f);
    // Taken before the dialog opens, so it is the reference for the bytes the save must write.
    const auto saved = stateOf (*processor);

    access->fileMenuCommand (10);
    // Answers with a foreign extension; the save must replace it and leave no file under the name
    // as typed.
    lastDialog().answer (scratchFile ("mysong.txt"));
    const auto file = scratchFile ("mysong.lirrabel");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (scratchFile ("mysong.txt").exists());

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The song file is the state block byte for byte, with no header or wrapper around it.
    EXPECT_EQ (written, saved);

    // The same bytes under the older extension load the same way.
    const auto older = scratchFile ("old.tarvik");
    ASSERT_TRUE (older.replaceWithData (written.getData(), written.getSize()));

    for (const auto& song : { file, older })
    {
        auto& roll = access->pianoRoll();
        // Each round starts from a reset and then sets track count, active track, tempo and roll
        // history to values other than the saved ones, so a load that did nothing would fail the
        // checks below.
        access->fileMenuCommand (32);
        processor->setEnabledTrackCount (3);
        access->setActiveTrack (2);
        roll.pushUndoSnapshot();
        setParameter ("bpm", 150.0f);
        ASSERT_TRUE (roll.canUndo());

        access->fileMenuCommand (11);
        lastDialog().answer (song);

        EXPECT_FALSE (roll.canUndo()) << song.getFileName();
        EXPECT_TRUE (processor->getUndoStack().empty());
        EXPECT_EQ (processor->getEnabledTrackCount(), 2);
        // The editor and the processor each report an active track, and a load has to bring both
        // to the saved one.
        EXPECT_EQ (access->activeTrack(), 1);
        EXPECT_EQ (processor->getActiveTrack(), 1);
        EXPECT_FLOAT_EQ (parameterValue ("bpm"), 97.0f);
    }
}

TEST_F (Files, CancelledMissingFolderOversizedAndRejectedSongsChangeNothing)
{
    setParameter ("bpm", 88.0f);
    const auto before = stateOf (*processor);

    juce::MemoryBlock good;
    {
        // A second processor makes the valid state, leaving the fixture's alone. Its tempo of 171
        // differs from the 88 set above, so an unwanted load would show in the comparison.
        TarvikAudioProcessor other;
        ASSERT_TRUE (setPlainParameterValue (other.getValueTreeState(), "bpm", 171.0f));
        other.getStateInformation (good);
    }

    // Valid state at the front, padded past the size guard: without the guard it would load.
    const auto huge = scratchFile ("huge.lirrabel");
    {
        // The scope closes the stream, which flushes it, before the size is read. A byte written
        // at position maxSongFileBytes makes the file exactly one byte longer than the limit.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.write (good.getData(), good.getSize());
        ASSERT_TRUE (out.setPosition (maxSongFileBytes));
        out.writeByte (0);
    }
    ASSERT_GT (huge.getSize(), maxSongFileBytes);

    const auto garbage = scratchFile ("garbage.lirrabel");
    ASSERT_TRUE (garbage.replaceWithText ("not a song"));

    // In order: an empty File, which stands for a cancelled dialog, a path that doesn't exist, a
    // folder, a file over the size limit, and text that is no song.
    for (const auto& answer : { juce::File(), scratchFile ("missing.lirrabel"), scratch.getFile(), huge, garbage })
    {
        access->fileMenuCommand (11);
        lastDialog().answer (answer);
        EXPECT_EQ (stateOf (*processor), before) << answer.getFullPathName();
    }

    // A cancelled save writes nothing.
    access->fileMenuCommand (10);
    lastDialog().answer ({});
    // Looks for the suggested file and not for the folder, because opening the save dialog may
    // already have created the folder.
    EXPECT_FALSE (presetsFolder().getChildFile ("My Lirrabel Preset.lirrabel").exists());
}

TEST_F (Files, PatchSavesAndLoadsThroughTheDialogs)
{
    processor->setEnabledTrackCount (2);
    access->setActiveTrack (1);
    setParameter ("track2Machine", 7.0f);
    setParameter ("t2DistDrive", 0.8f);

    access->saveTrackPatchAsync (1);
    // The chosen name has no extension, so .lirtrk must be added. The test doesn't create the
    // presets folder itself, so saving has to provide it.
    lastDialog().answer (presetsFolder().getChildFile ("bright"));
    const auto patch = presetsFolder().getChildFile ("bright.lirtrk");
    ASSERT_TRUE (patch.existsAsFile());

    setParameter ("track2Machine", 2.0f);
    setParameter ("t2DistDrive", 0.1f);
    // Machine 7 is shown as 6 and machine 2 as 1, so 5 matches neither and only a refresh after
    // the load can turn it into 6.
    access->setLastShownMachine (5);

    access->loadTrackPatchAsync (1);
    EXPECT_EQ (lastDialog().request.start, presetsFolder());
    lastDialog().answer (patch);
    EXPECT_EQ (parameterValue ("track2Machine"), 7.0f);
    EXPECT_NEAR (parameterValue ("t2DistDrive"), 0.8f, 1.0e-4f);
    EXPECT_EQ (access->lastShownMachine(), 6) << "the refresh showed the loaded machine";

    // A rejected patch leaves the displays alone too: no refresh ran.
    const auto wrong = scratchFile ("wrong.lirtrk");
    // Well-formed XML with a machine value but the wrong root element, so it must be refused for
    // its root; otherwise the machine would become 3.
    ASSERT_TRUE (wrong.replaceWithText ("<OtherRoot machine=\"3\"/>"));
    // Set away from 6, the value a refresh would show for the machine still loaded, so that an
    // unwanted refresh can be seen.
    access->setLastShownMachine (5);
    access->loadTrackPatchAsync (1);
    lastDialog().answer (wrong);
    EXPECT_EQ (parameterValue ("track2Machine"), 7.0f);
    EXPECT_EQ (access->lastShownMachine(), 5);
}

TEST_F (Files, MidiExportWritesTheChosenFileWithItsExtension)
{
    // Item 3 exports the MIDI of all tracks, and the bare name \"take\" must gain the .mid
    // extension.
    chooseFromFileMenu (3);
    lastDialog().answer (scratchFile ("take"));

    const auto file = scratchFile ("take.mid");
    ASSERT_TRUE (file.existsAsFile());

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // Parsing the file back proves that it is readable MIDI, which its existence alone would not.
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_GE (midi.getNumTracks(), 2); // tempo track and at least the first track
}
