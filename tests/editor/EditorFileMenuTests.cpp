/*
 * Drives the editor's file menu the way a user would and checks what it shows and what a choice
 * does. Tests put the processor and editor into a known state, open the menu and read the newest
 * recording in shownMenus through the helpers below. Calling answer with an item id then plays the
 * user's choice, and the result is read back from the processor, its undo stack or the editor's
 * child components. History is cleared after setup where undo steps are counted, so that the count
 * belongs to the menu command alone.
 */
#include "editor/FileMenuFixture.h"

#include "model/ParameterWrite.h"

#include <memory>

namespace
{
    using EditorFileMenu = FileMenuFixture;

    // Returns the first exact, case-sensitive match. The pointer leads into the caller's vector,
    // so the vector must outlive it; null means no entry has that text.
    const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& text)
    {
        for (const auto& e : entries)
            if (e.text == text)
                return &e;

        return nullptr;
    }

    /** Text of the entry whose text starts with the prefix, empty when none. */
    juce::String entryStartingWith (const std::vector<MenuEntry>& entries, const juce::String& prefix)
    {
        for (const auto& e : entries)
            if (e.text.startsWith (prefix))
                return e.text;

        return {};
    }

    // A missing entry and an entry without a sub-menu both give an empty list, so callers check
    // the size before they index the result.
    std::vector<MenuEntry> subMenuEntries (const std::vector<MenuEntry>& entries, const juce::String& text)
    {
        const auto* e = findEntry (entries, text);
        return e != nullptr && e->subMenu != nullptr ? menuEntries (*e->subMenu) : std::vector<MenuEntry> {};
    }

    // Saves from a separate processor, so the fixture's own processor keeps its state. The failing
    // assertion would leave only this function, not the calling test, and it needs the void return
    // type.
    void writeSong (const juce::File& file, int enabledTracks)
    {
        TarvikAudioProcessor p;
        p.setEnabledTrackCount (enabledTracks);
        juce::MemoryBlock block;
        p.getStateInformation (block);
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    }
}

TEST_F (EditorFileMenu, ShowsItsSectionsInOrderNamingTheActiveTrack)
{
    // Track indexes count from zero and menu texts from one, so active index 1 must appear as
    // \"Track 2\" in both export entries.
    processor->setEnabledTrackCount (2);
    access->setActiveTrack (1);
    access->showFileMenu();
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0].options.getTargetComponent(), access->child ("fileButton"));

    std::vector<std::pair<int, juce::String>> items;

    // Separators are dropped and headers are recorded with id 0, so one flat list checks the
    // order, ids and texts together.
    for (const auto& e : menuEntries (shownMenus[0].menu))
        if (! e.separator)
            items.push_back ({ e.header ? 0 : e.id, e.text });

    // An id of -1 marks an entry that opens a sub-menu, such as the demo songs; what can be chosen
    // there has ids of its own.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 0, "EXPORT AUDIO & MIDI" },
        { 1, "Export Full Mix Loop (.wav)..." },
        { 2, "Export Active Track 2 Loop (.wav)..." },
        { 3, "Export All Tracks MIDI (.mid)..." },
        { 4, "Export Active Track 2 MIDI (.mid)..." },
        { 0, "SONG & PROJECT" },
        { 10, "Save Song / Project (.lirrabel)..." },
        { 11, "Load Song / Project (.lirrabel)..." },
        { -1, "Load Demo Song" },
        { 0, "TRACKS & RESET" },
        { 30, "Clear Active Track Notes" },
        { 31, "Clear All Tracks" },
        { 32, "Reset to Default State" },
        { 0, "OPTIONS" },
        { 40, "Mute Aux-Routed Tracks on Main Out" },
        { -1, "UI Scale (100%)" },
    };
    EXPECT_EQ (items, expected) << "no saved-songs sub-menu without a presets folder";

    const auto demos = subMenuEntries (menuEntries (shownMenus[0].menu), "Load Demo Song");
    ASSERT_EQ (demos.size(), 2u);
    EXPECT_EQ (demos[0].id, 20);
    EXPECT_EQ (demos[1].id, 21);
    // CharPointer_UTF8 is needed because the literal holds non-ASCII bytes, which a plain const
    // char* constructor doesn't take as UTF-8. Both escape sequences are followed by the letter r,
    // which is no hex digit, so they end where intended.
    EXPECT_EQ (demos[1].text, juce::String (juce::CharPointer_UTF8 ("Demo SV: 3-Sp\xc3\xa5rsk\xc3\xb6r")));
}

TEST_F (EditorFileMenu, ListsSavedSongsOfThePresetsFolderSortedIgnoringCase)
{
    // The folder mixes files that belong in the list with ones that don't: a text file, a song
    // inside a subfolder, and a directory whose name ends like a song's. Just the direct song
    // files may be listed.
    ASSERT_TRUE (presetsFolder().createDirectory());
    writeSong (presetsFolder().getChildFile ("b.lirrabel"), 2);
    writeSong (presetsFolder().getChildFile ("A.tarvik"), 1);
    writeSong (presetsFolder().getChildFile ("c.belk64"), 3);
    // Has two dots in its name, so the listed text shows that only the last extension is removed,
    // giving \"song.take\".
    writeSong (presetsFolder().getChildFile ("song.take.lirrabel"), 3);
    ASSERT_TRUE (presetsFolder().getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (presetsFolder().getChildFile ("inner").createDirectory());
    writeSong (presetsFolder().getChildFile ("inner/deep.lirrabel"), 3);
    ASSERT_TRUE (presetsFolder().getChildFile ("folder.lirrabel").createDirectory());

    access->showFileMenu();
    const auto saved = subMenuEntries (menuEntries (shownMenus.back().menu), "Saved Songs / Projects");

    std::vector<std::pair<int, juce::String>> listed;
    for (const auto& e : saved)
        listed.push_back ({ e.id, e.text });

    // Ids count up from 100 in the sorted order, so 101 stands for b.lirrabel, wherever it was
    // created in the sequence above.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 100, "A" }, { 101, "b" }, { 102, "c" }, { 103, "song.take" }
    };
    EXPECT_EQ (listed, expected);

    // Choosing an entry loads that file, with the editor following its track count.
    shownMenus.back().answer (101);
    // The file b was written with two enabled tracks, so the card at index 2, which belongs to the
    // third track, must be hidden.
    EXPECT_EQ (processor->getEnabledTrackCount(), 2);
    EXPECT_FALSE (access->child ("trackCards[2]")->isVisible());

    // An id past the list does nothing; neither does an entry deleted after the menu opened.
    access->showFileMenu();
    ASSERT_TRUE (presetsFolder().getChildFile ("A.tarvik").deleteFile());
    // A.tarvik held one track, so a load that still took place would change the count from 2 to 1.
    // The four entries end at id 103, which makes 104 the first id past the list.
    shownMenus.back().answer (100);
    shownMenus.back().answer (104);
    EXPECT_EQ (processor->getEnabledTrackCount(), 2);
}

TEST_F (EditorFileMenu, ListsAtMostOneHundredSavedSongs)
{
    ASSERT_TRUE (presetsFolder().createDirectory());

    // Makes one file more than the limit. Padding to three digits keeps text order equal to number
    // order, so the entry at index 99 is s099 with id 100 + 99 = 199, and s100 is left out. The
    // contents are no valid song, which listing must not mind.
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE (presetsFolder().getChildFile ("s" + juce::String (i).paddedLeft ('0', 3) + ".lirrabel")
                         .replaceWithText ("x"));

    access->showFileMenu();
    const auto saved = subMenuEntries (menuEntries (shownMenus.back().menu), "Saved Songs / Projects");
    ASSERT_EQ (saved.size(), 100u);
    EXPECT_EQ (saved.back().id, 199);
    EXPECT_EQ (saved.back().text, "s099");
}

TEST_F (EditorFileMenu, AuxSplitItemIsTickedTogglesAndUndoesInOneStep)
{
    setParameter ("auxSplit", 1.0f);
    // Cleared after the parameter is set, so the single undo step expected below can come only
    // from the menu choice.
    processor->clearUndoHistory();

    access->showFileMenu();
    const auto entries = menuEntries (shownMenus.back().menu);
    const auto* item = findEntry (entries, "Mute Aux-Routed Tracks on Main Out");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->ticked);

    shownMenus.back().answer (40);
    EXPECT_EQ (parameterValue ("auxSplit"), 0.0f);
    ASSERT_EQ (processor->getUndoStack().size(), 1u);

    ASSERT_TRUE (globalUndo());
    EXPECT_EQ (parameterValue ("auxSplit"), 1.0f);

    access->showFileMenu();
    EXPECT_TRUE (findEntry (menuEntries (shownMenus.back().menu), "Mute Aux-Routed Tracks on Main Out")->ticked);
    // Answers the same open menu twice. The value must go from 1 to 0 and back to 1, so each
    // choice has to flip the current value, not the tick recorded when the menu was built.
    shownMenus.back().answer (40);
    shownMenus.back().answer (40);
    EXPECT_EQ (parameterValue ("auxSplit"), 1.0f);
}

TEST_F (EditorFileMenu, ScaleSubMenuTicksTheNearScaleAndShowsThePercent)
{
    struct Case
    {
        float scale;
        const char* title;
        // Ids of the scales expected to carry a tick; empty when the current scale is not close
        // enough to a listed one.
        std::vector<int> ticked;
    };

    // The tick allows a small distance: 1.14 is 0.01 from 1.15 and ticks id 53, while 1.125 is
    // 0.025 away and ticks nothing. 1.125 has an exact float value, so 112.5 percent is a true
    // half and tests the rounding rule.
    const Case cases[] = {
        { 1.15f, "UI Scale (115%)", { 53 } },
        { 1.10f, "UI Scale (110%)", {} },
        { 1.14f, "UI Scale (114%)", { 53 } },
        { 1.0f, "UI Scale (100%)", { 52 } },
        { 1.125f, "UI Scale (112%)", {} }, // halves round to even
        { 0.86f, "UI Scale (86%)", { 51 } },
    };

    for (const auto& c : cases)
    {
        access->userScale() = c.scale;
        access->showFileMenu();
        const auto top = menuEntries (shownMenus.back().menu);
        EXPECT_EQ (entryStartingWith (top, "UI Scale"), juce::String (c.title)) << c.scale;

        // The title is also the lookup key, so a wrong percent yields an empty list and the size
        // assertion stops the test before the indexing below.
        const auto scales = subMenuEntries (top, c.title);
        ASSERT_EQ (scales.size(), 6u) << c.scale;
        EXPECT_EQ (scales[0].text, "85%  (Compact Laptop)");
        EXPECT_EQ (scales[5].text, "150% (4K Large)");

        std::vector<int> ticked;
        for (const auto& e : scales)
            if (e.ticked)
                ticked.push_back (e.id);

        EXPECT_EQ (ticked, c.ticked) << c.scale;
    }
}

TEST_F (EditorFileMenu, ClearActiveTrackEmptiesOnlyItsNotesAndUndoesInOneStep)
{
    // The edits go to a copy on the heap and reach the processor only when setCurrentPatternSong
    // hands it over.
    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());

    for (int t = 0; t < 3; ++t)
    {
        auto& track = song->tracks[t];
        // Gives the tracks 3, 4 and 5 notes, so clearing the wrong track would show in the counts.
        track.count = 3 + t;

        for (int i = 0; i < track.count; ++i)
        {
            track.notes[i] = Note {};
            track.notes[i].start = i;
            track.notes[i].midi = (std::uint8_t) (60 + i);
        }
    }

    // Lane point, swing and lyric belong to the track about to be cleared and must survive, since
    // the command removes notes alone.
    song->tracks[1].lanes[LaneIndex::vibrato].count = 1;
    song->tracks[1].lanes[LaneIndex::vibrato].points[0] = { 1.0, 0.5f, 0.0f };
    song->tracks[1].swing = 30.0f;
    processor->setEnabledTrackCount (3);
    processor->setCurrentPatternSong (*song);
    processor->setLyricText (processor->getCurrentPatternIndex(), 1, "keep this line", true);
    access->setActiveTrack (1);
    // The song was set directly on the processor, so the roll is reloaded before the command runs.
    access->pianoRoll().reloadFromProcessor();
    processor->clearUndoHistory();

    chooseFromFileMenu (30);

    const auto& after = processor->getCurrentPatternSong();
    EXPECT_EQ (after.tracks[0].count, 3);
    EXPECT_EQ (after.tracks[1].count, 0);
    EXPECT_EQ (after.tracks[2].count, 5);
    EXPECT_EQ (after.tracks[1].lanes[LaneIndex::vibrato].count, 1);
    EXPECT_FLOAT_EQ (after.tracks[1].swing, 30.0f);
    EXPECT_EQ (processor->getLyricText (1), "keep this line");

    ASSERT_EQ (processor->getUndoStack().size(), 1u);
    ASSERT_TRUE (globalUndo());
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count, 4);

    // Runs after the undo brought back the four notes, so all three tracks hold notes when they
    // are cleared.
    chooseFromFileMenu (31);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ (processor->getCurrentPatternSong().tracks[t].count, 0) << t;
}

TEST_F (EditorFileMenu, ResetMakesTrackOneActiveWithoutRollHistory)
{
    // Moves the active track, roll history, tempo and a machine away from their starting state, so
    // that the reset has something to change in each check below.
    processor->setEnabledTrackCount (3);
    access->setActiveTrack (2);
    access->pianoRoll().pushUndoSnapshot();
    setParameter ("bpm", 180.0f);
    setParameter ("track3Machine", 9.0f);
    // Shown machines count from zero and the parameter from one, so 8 matches machine 9 of track
    // 3. Without a refresh after the reset this value would remain.
    access->setLastShownMachine (8);

    chooseFromFileMenu (32);

    EXPECT_EQ (access->activeTrack(), 0);
    EXPECT_EQ (processor->getActiveTrack(), 0);
    EXPECT_FALSE (access->pianoRoll().canUndo());
    EXPECT_FALSE (access->pianoRoll().canRedo());
    EXPECT_NE (parameterValue ("bpm"), 180.0f);
    EXPECT_EQ (access->lastShownMachine(), (int) parameterValue ("machine") - 1) << "the refresh showed track 1's machine";

    // The count is read back, not assumed, so the test holds for whatever default the reset
    // restores: cards below the count are visible and the others hidden.
    const int tracks = processor->getEnabledTrackCount();
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ (access->child ("trackCards[" + juce::String (t) + "]")->isVisible(), t < tracks) << t;
}
