// The presets selector of the header row: its items, the user patches it
// lists from the presets folder, and what each chosen item does.

#include "editor/FileMenuFixture.h"

#include <algorithm>
#include <cmath>

// Runs the presets selector with three tracks, so tests can act on a track other than the first.
// Choices go through the box's own change notification, and their effect is judged by parameter
// values, undo stack size and recorded dialogs.
class EditorPresetsMenu : public FileMenuFixture
{
protected:
    // The track count is given to both the processor and the editor; tests go on to activate track
    // index 2, which needs three tracks.
    void SetUp() override
    {
        FileMenuFixture::SetUp();
        processor->setEnabledTrackCount (3);
        access->setNumTracks (3);
    }

    juce::ComboBox& box() { return access->presetsBox(); }

    /** Picks the item as the user would; the selector falls back to its title. */
    void choose (int id)
    {
        // The synchronous notification runs the chosen action before this call returns, so the
        // checks below and in the caller see its result. Falling back to id 1 also lets the same
        // item be picked twice in a row, since reselecting the current id would notify nobody.
        box().setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (box().getSelectedId(), 1);
        EXPECT_EQ (box().getText(), "Presets...");
    }

    /** The selector filled afresh, as a track-controls refresh does. */
    std::vector<MenuEntry> rebuiltEntries()
    {
        // The list is rebuilt here, so patch files must be written before this call to appear in
        // it.
        access->refreshTrackControls();
        return menuEntries (*box().getRootMenu());
    }

    void writePatch (const juce::String& name, int track)
    {
        const auto file = presetsFolder().getChildFile (name);
        // Creates the presets folder when it is still absent, and subfolders for names such as
        // "inner/deep.lirtrk".
        file.getParentDirectory().createDirectory();
        // A failed ASSERT leaves just this helper; the calling test records the failure but
        // carries on.
        ASSERT_TRUE (processor->saveTrackPatch (track, file));
    }
};

//==============================================================================
TEST_F (EditorPresetsMenu, OffersKitsSoundsAndTheClipboardInOrderAndReadsPresets)
{
    // The folder must be absent at the start, or the check at the end could not show that building
    // the list leaves the disk alone.
    ASSERT_FALSE (presetsFolder().exists());
    const auto entries = rebuiltEntries();

    struct Row { int id; const char* text; };
    // Negative markers cannot collide with the positive item ids. Rows carrying them are checked
    // for kind and text, but not for id, enabled state or tick.
    constexpr int header = -1, separator = -2;
    const Row expected[] = {
        { 1, "Presets..." },
        { header, "STARTER KITS (FULL SONG + VOICES)" },
        { 50, "Kit: Electro Saw Stack" },
        { 51, "Kit: French Vocoder Funk" },
        { 52, "Kit: 90s Rave Robot" },
        { 53, "Kit: Swedish Synthpop (SV)" },
        { 54, "Kit: Haunted Whisper Choir" },
        { 55, "Kit: 8-Bit Arcade Chiptune" },
        { 56, "Kit: 1998 Formant FM Pad" },
        { 57, "Kit: Cyberpunk Radio Vox" },
        { separator, "" },
        { header, "TRACK SOUND PATCHES (ACTIVE TRACK)" },
        { 20, "Sound: Talkbox Funk (Active Track)" },
        { 21, "Sound: 80s Arcade Robot (Active Track)" },
        { 22, "Sound: Lush Vocoder Choir (Active Track)" },
        { 23, "Sound: Telephone Radio (Active Track)" },
        { 24, "Sound: Deep Demon Monster (Active Track)" },
        { 25, "Sound: Whispering Ghost (Active Track)" },
        { 26, "Sound: Organic Waveguide (Active Track)" },
        { 27, "Sound: 1998 Formant FM Choir (Active Track)" },
        { 28, "Sound: Electro Talkbox (Active Track)" },
        { separator, "" },
        { 32, "Save Track Preset (.lirtrk)..." },
        { 33, "Load Track Preset (.lirtrk)..." },
        { 30, "Copy Active Track Sound" },
        { 31, "Paste Sound to Active Track" },
    };

    // Has to stop the test on a mismatch, because the loop below indexes the table by the position
    // in entries.
    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (entries[i].header, expected[i].id == header);
        EXPECT_EQ (entries[i].separator, expected[i].id == separator);
        EXPECT_EQ (entries[i].text, expected[i].text);

        if (expected[i].id > 0)
        {
            EXPECT_EQ (entries[i].id, expected[i].id);
            EXPECT_TRUE (entries[i].enabled);
            EXPECT_FALSE (entries[i].ticked);
        }
    }

    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getText(), "Presets...");
    EXPECT_FALSE (presetsFolder().exists()) << "listing never creates the folder";
}

TEST_F (EditorPresetsMenu, ListsPatchFilesOfThePresetsFolderSortedIgnoringCase)
{
    // The files are written out of order, so the sorted result cannot come from creation order. A
    // nested patch, a text file and a folder with a patch extension are added as things the list
    // must leave out.
    writePatch ("b.lirtrk", 0);
    writePatch ("A.lirtrk", 0);
    writePatch ("c.tvtrk", 0);
    writePatch ("B2.lirtrk", 0);
    writePatch ("inner/deep.lirtrk", 0);
    ASSERT_TRUE (presetsFolder().getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (presetsFolder().getChildFile ("folder.lirtrk").createDirectory());

    const auto entries = rebuiltEntries();
    // Id 31 is the last of the fixed items, so everything after it comes from the presets folder.
    auto paste = std::find_if (entries.begin(), entries.end(),
                               [] (const MenuEntry& e) { return e.id == 31 && ! e.separator && ! e.header; });
    ASSERT_NE (paste, entries.end());
    const std::vector<MenuEntry> tail (paste + 1, entries.end());

    // One separator and the four patches lying directly in the folder.
    ASSERT_EQ (tail.size(), 5u);
    EXPECT_TRUE (tail[0].separator);
    // Ignoring case puts b before B2; a case-sensitive sort would give A, B2, b, c. Extensions are
    // dropped, and ids count up from 200 in this order.
    const char* names[] = { "A", "b", "B2", "c" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tail[(size_t) i + 1].id, 200 + i);
        EXPECT_EQ (tail[(size_t) i + 1].text, names[i]);
    }
}

TEST_F (EditorPresetsMenu, AUserPatchLoadsIntoTheActiveTrackAndAGoneOrBrokenOneChangesNothing)
{
    // Both values belong to track 1, the track saved into the patch below, and are the ones
    // expected on track 3 after loading.
    setParameter ("grit", 6.5f);
    setParameter ("t1RevMode", 4.0f);
    writePatch ("Mine.lirtrk", 0);
    presetsFolder().getChildFile ("Broken.tvtrk").replaceWithText ("<NotAPatch/>");
    presetsFolder().getChildFile ("Gone.lirtrk").replaceWithText ("<LirrabelTrackPatch version=\"3\"/>");
    rebuiltEntries(); // 200 Broken, 201 Gone, 202 Mine

    access->setActiveTrack (2);
    // Captured after the track switch, so a difference found later can be due to the chosen
    // patches alone.
    const auto before = processor->captureParameterValues();
    const auto undoEntries = processor->getUndoStack().size();

    choose (200);
    // Deleted after the list was built, so id 201 still leads to a file that no longer exists.
    ASSERT_TRUE (presetsFolder().getChildFile ("Gone.lirtrk").deleteFile());
    choose (201);
    EXPECT_TRUE (sameSound (processor->captureParameterValues(), before));
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries);

    choose (202);
    // The patch saved from track 1 lands in track 3's own parameters, because the active track
    // decides the target.
    EXPECT_FLOAT_EQ (parameterValue ("track3Grit"), 6.5f);
    EXPECT_FLOAT_EQ (parameterValue ("t3RevMode"), 4.0f);
    EXPECT_FLOAT_EQ (parameterValue ("t1RevMode"), 4.0f) << "the patch's own track stays";
    // The two failed loads added nothing, so the single new step belongs to this patch.
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries + 1);
}

TEST_F (EditorPresetsMenu, PresetsTitleAndIdsPastTheListDoNothing)
{
    writePatch ("Only.lirtrk", 0);
    rebuiltEntries();
    setParameter ("track2Grit", 4.0f);
    access->setActiveTrack (1);
    const auto before = processor->captureParameterValues();
    const auto undoEntries = processor->getUndoStack().size();

    // These ids sit in the gaps beside the real ranges: 19 and 29 around the sounds 20 to 28, 34
    // after the file and clipboard items, 49 and 58 around the kits 50 to 57, and 199 and 201
    // around the one user patch at 200.
    for (int id : { 1, 2, 19, 29, 34, 49, 58, 199, 201, 250 })
    {
        if (box().indexOfItemId (id) < 0)
            box().addItem ("probe", id); // lets the box select ids the menu lacks

        choose (id);
    }

    EXPECT_TRUE (sameSound (processor->captureParameterValues(), before));
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries);
    EXPECT_TRUE (shownDialogs.empty());
    EXPECT_TRUE (shownMenus.empty());
}

TEST_F (EditorPresetsMenu, SoundsCopyPasteAndPatchDialogsActOnTheActiveTrack)
{
    access->setActiveTrack (2);
    choose (28);
    EXPECT_FLOAT_EQ (parameterValue ("track3Machine"), 10.0f);
    EXPECT_FLOAT_EQ (parameterValue ("t3DistOn"), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue ("machine"), 4.0f) << "track 1 keeps its machine";

    // Paste with an empty clipboard changes nothing.
    access->setActiveTrack (0);
    const auto undoEntries = processor->getUndoStack().size();
    // Serves twice: as proof that the empty paste changed nothing, and as the state the undo must
    // restore.
    const auto track1 = soundOf (0);
    choose (31);
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries);
    EXPECT_TRUE (sameSound (soundOf (0), track1));

    access->setActiveTrack (2);
    choose (30);
    access->setActiveTrack (0);
    choose (31);
    EXPECT_TRUE (sameSound (soundOf (0), soundOf (2)));
    // The count was taken before the copy, so copying a sound adds no undo step of its own.
    EXPECT_EQ (processor->getUndoStack().size(), undoEntries + 1) << "one step for the paste";
    ASSERT_TRUE (globalUndo());
    EXPECT_TRUE (sameSound (soundOf (0), track1));

    access->setActiveTrack (1);
    choose (32);
    ASSERT_EQ (shownDialogs.size(), 1u);
    EXPECT_EQ (lastDialog().request.title, "Save Track Sound Patch");
    // The suggested name counts tracks from one, so active index 1 gives Track2.
    EXPECT_EQ (lastDialog().request.start.getFileName(), "Track2_Sound.lirtrk");

    choose (33);
    // Dialogs accumulate in the record, so the load dialog is the second one.
    ASSERT_EQ (shownDialogs.size(), 2u);
    EXPECT_EQ (lastDialog().request.title, "Load Track Sound Patch");
}
