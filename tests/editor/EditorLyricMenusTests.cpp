// The scale, harmony and text-history menus: what they list for the current
// song, track and history, and what their items do through the roll and the
// processor.

#include "editor/EditorFixture.h"

#include <set>

namespace
{
    // A plain char string passed to juce::String is taken as ASCII, so text with multi-byte
    // characters has to be marked as UTF-8.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** The ids of a menu's items, 0 for a separator, -2 for a header. */
    std::vector<int> idsOf (const std::vector<MenuEntry>& entries)
    {
        std::vector<int> ids;

        for (const auto& e : entries)
            ids.push_back (e.separator ? 0 : e.header ? -2 : e.id);

        return ids;
    }

    /** Every ticked item of a menu and its sub-menus. */
    std::vector<int> tickedIds (const juce::PopupMenu& menu)
    {
        std::vector<int> ticked;

        for (const auto& e : menuEntries (menu))
        {
            if (e.ticked)
                ticked.push_back (e.id);

            // Recurses, so a ticked item inside a sub-menu is found as well; its id follows those
            // of the entries before its parent.
            if (e.subMenu != nullptr)
                for (int id : tickedIds (*e.subMenu))
                    ticked.push_back (id);
        }

        return ticked;
    }
}

// Tests follow one path: openOn prepares the processor and the editor, a show call on access
// records a menu in shownMenus, the entries are read from that record, and answer plays the user's
// choice. The effects are then read from the processor. A test that makes a new processor midway
// and looks at menus again usually clears shownMenus first, since lastMenu takes the newest
// record.
class EditorLyricMenus : public EditorFixture
{
protected:
    void openOn (int tracks, int active, int pattern = 0)
    {
        // The processor is set up before the editor opens, so the editor starts on the wanted
        // track and pattern.
        processor->setEnabledTrackCount (tracks);
        processor->setActiveTrack (active);
        processor->setCurrentPattern (pattern, false);
        openEditor();

        // Without a display the lyric line never holds the focus, so the
        // refresh ticks would put the stored text back over the test's line.
        editor->stopTimer();
    }

    RecordedMenu& lastMenu()
    {
        // This check records a failure but does not leave the function, so a menu must have been
        // shown before the call.
        EXPECT_FALSE (shownMenus.empty());
        return shownMenus.back();
    }

    std::vector<MenuEntry> lastEntries() { return menuEntries (lastMenu().menu); }

    void answer (int id) { lastMenu().answer (id); }

    /** An empty history and line on track 1, then these lines entered oldest first. */
    void setHistory (const juce::StringArray& oldestFirst)
    {
        // Text and history are both emptied first, so the ids from 100 up belong to exactly the
        // lines given here.
        processor->setLyricText (processor->getCurrentPatternIndex(), 0, {}, true);
        processor->clearLyricHistory (0);

        for (const auto& line : oldestFirst)
            processor->addLyricHistoryEntry (0, line);

        // Leaves the box empty without a change message, so no history line matches it until a
        // test types one.
        access->lyricEditor().setText ({}, false);
    }

    // Gives a reference to the processor's own notes, which shows later edits. Tests that compare
    // before and after take a copy with plain auto.
    const TrackNotes& track (int t) const { return processor->getCurrentPatternSong().tracks[t]; }
};

//==============================================================================
TEST_F (EditorLyricMenus, ScaleMenuTicksTheSongsScaleAndSetsIt)
{
    openOn (1, 0);
    // Type 0 is no scale, so the first menu must tick the Off item even though a root is set.
    access->pianoRoll().setScale (10, 0);

    access->showScaleMenu();
    EXPECT_EQ (lastMenu().options.getTargetComponent(), access->child ("scaleButton"));
    const auto entries = lastEntries();
    // The Off item, a separator and five sub-menus, which carry -1 because they can't be chosen
    // themselves.
    ASSERT_EQ (idsOf (entries), (std::vector<int> { 1, 0, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (entries[0].text, "Scale Highlight: Off");

    const char* names[] = { "Major", "Minor", "Dorian", "Pent Min", "Harm Min" };

    for (int t = 1; t <= 5; ++t)
    {
        // The Off item and the separator take the first two places, so type t sits at index t + 1.
        const auto& sub = entries[(size_t) t + 1];
        EXPECT_EQ (sub.text, names[t - 1]);
        ASSERT_NE (sub.subMenu, nullptr);
        const auto roots = menuEntries (*sub.subMenu);
        ASSERT_EQ (roots.size(), 12u);

        for (int r = 0; r < 12; ++r)
        {
            // Types are 16 ids apart and use 12 of them, so their ranges don't overlap: Major has
            // 116 to 127 and Minor 132 to 143.
            EXPECT_EQ (roots[(size_t) r].id, 100 + 16 * t + r);
            EXPECT_TRUE (roots[(size_t) r].enabled);
        }
    }

    // Entry 3 is type 2 and its tenth root is A; entry 6 is type 5 and its second root is C#.
    EXPECT_EQ (menuEntries (*entries[3].subMenu)[9].text, "A Minor");
    EXPECT_EQ (menuEntries (*entries[6].subMenu)[1].text, "C# Harm Min");
    EXPECT_EQ (tickedIds (lastMenu().menu), (std::vector<int> { 1 }));

    // A Minor
    const auto steps = processor->getUndoStack().size();
    // 141 - 100 is 41, which splits into 2 * 16 + 9: type 2, root 9. Both values change in one
    // undo step.
    answer (141);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 9);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 2);
    EXPECT_EQ (processor->getUndoStack().size(), steps + 1);

    access->showScaleMenu();
    EXPECT_EQ (tickedIds (lastMenu().menu), (std::vector<int> { 141 }));

    // Off keeps the root.
    answer (1);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 9);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 0);
    EXPECT_EQ (processor->getUndoStack().size(), steps + 2);

    // Ids no item has: 115 would be root 15 of type 0 -> B Major; 99 does nothing.
    access->showScaleMenu();
    // 15 splits into type 0 and root 15, and each goes to its nearest valid value, 1 and 11. The
    // id 99 lies below the first scale id and is ignored.
    answer (115);
    EXPECT_EQ (processor->getCurrentPatternSong().scRoot, 11);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 1);
    answer (99);
    EXPECT_EQ (processor->getCurrentPatternSong().scType, 1);
}

TEST_F (EditorLyricMenus, HarmonyMenuLeavesOutItemsIntoTheActiveTrack)
{
    struct Row
    {
        int active;
        // Ids 21, 22 and 1 to 4 write to track 2 and are missing when that track is active; 23,
        // 24, 5 and 6 write to track 3 and are missing there. The full stack (20) and humanize
        // (10) stay in the three lists.
        std::vector<int> ids;
    };

    const Row rows[] = {
        { 0, { -2, 20, 21, 22, 23, 24, 0, -2, 1, 2, 3, 4, 5, 6, 0, 10 } },
        { 1, { -2, 20, 23, 24, 0, -2, 5, 6, 0, 10 } },
        { 2, { -2, 20, 21, 22, 0, -2, 1, 2, 3, 4, 0, 10 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.active);
        // A fresh processor and an empty menu record keep one row from seeing the tracks or menus
        // of the row before.
        makeProcessor();
        shownMenus.clear();
        openOn (3, row.active);
        access->showHarmonyMenu();
        EXPECT_EQ (lastMenu().options.getTargetComponent(), access->child ("harmonyButton"));
        const auto entries = lastEntries();
        EXPECT_EQ (idsOf (entries), row.ids);
        EXPECT_TRUE (tickedIds (lastMenu().menu).empty());

        for (const auto& e : entries)
            if (! e.separator && ! e.header)
                EXPECT_TRUE (e.enabled) << e.id;
    }

    makeProcessor();
    // With track 1 active nothing is left out, so the texts of all the items can be checked from
    // one menu. It also shows that the targets needn't be enabled to be offered.
    openOn (1, 0);
    access->showHarmonyMenu();
    const auto entries = lastEntries();
    EXPECT_EQ (entries[0].text, "1-CLICK VOCAL STACK (NOTES + LYRICS)");
    EXPECT_EQ (entries[7].text, "AUTO-HARMONY (DIATONIC IN SCALE)");

    const std::pair<int, const char*> texts[] = {
        { 20, "Build 3-Track Octave Stack (+1 Oct & -1 Oct)" },
        { 21, "Stack +1 Octave -> Track 2 (Copy Lyrics)" },
        { 22, "Stack Unison Double -> Track 2 (Copy Lyrics)" },
        { 23, "Stack -1 Octave -> Track 3 (Copy Lyrics)" },
        { 24, "Stack Unison Double -> Track 3 (Copy Lyrics)" },
        { 1, "Copy Harmony +3rd -> Track 2" },
        { 2, "Copy Harmony +5th -> Track 2" },
        { 3, "Copy Harmony +1 Octave -> Track 2" },
        { 4, "Copy Harmony -3rd -> Track 2" },
        { 5, "Copy Harmony -1 Octave (Bass) -> Track 3" },
        { 6, "Copy Harmony -5th -> Track 3" },
        { 10, "Humanize Active Track (Timing & Velocity)" },
    };

    for (const auto& [id, text] : texts)
    {
        // Looked up by id, as the order of the items is already fixed by the rows above.
        const auto* e = findMenuEntry (entries, id);
        ASSERT_NE (e, nullptr) << id;
        EXPECT_EQ (e->text, text);
    }
}

TEST_F (EditorLyricMenus, HarmonyItemsCopyIntoTheirTrackAndShowItsRow)
{
    struct Row
    {
        int id;
        int destination;
        // Used when scaleSteps is 0. The stack items move by fixed semitones, while the harmony
        // items move along the scale.
        int semitones;
        // Counts steps, not interval names: a third is 2, a fifth is 4, and an octave is 7 in a
        // seven-note scale.
        int scaleSteps;
        // Tracks are enabled up to the destination, so copying into track 3 (index 2) from a
        // one-track song gives 3, with track 2 enabled on the way.
        int tracksAfter;
    };

    // The default song: notes on track 1 only, one track enabled; harmonies move in A minor.
    const Row rows[] = {
        { 21, 1, 12, 0, 2 },
        { 22, 1, 0, 0, 2 },
        { 23, 2, -12, 0, 3 },
        { 24, 2, 0, 0, 3 },
        { 1, 1, 0, 2, 2 },
        { 2, 1, 0, 4, 2 },
        { 3, 1, 0, 7, 2 },
        { 4, 1, 0, -2, 2 },
        { 5, 2, 0, -7, 3 },
        { 6, 2, 0, -4, 3 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        makeProcessor();
        shownMenus.clear();
        openOn (1, 0);
        // Root 9 with type 2 is A Minor, the same pair that the expected pitches are worked out
        // with below.
        access->pianoRoll().setScale (9, 2);
        // A copy taken before the menu acts, so the result is compared with the notes as they
        // were.
        const auto source = track (0);
        ASSERT_GT (source.count, 0);

        access->showHarmonyMenu();
        answer (row.id);

        EXPECT_EQ (processor->getEnabledTrackCount(), row.tracksAfter);
        // The card of the last enabled track must be visible, which shows that the editor followed
        // the processor's new count.
        EXPECT_TRUE (access->child ("trackCards[" + juce::String (row.tracksAfter - 1) + "]")->isVisible());
        const auto& copy = track (row.destination);
        ASSERT_EQ (copy.count, source.count);

        for (int i = 0; i < source.count; ++i)
        {
            const int from = source.notes[i].midi;
            // For id 21 a note 60 must become 72. For scale moves the expected pitch comes from
            // transposeInScale, so this checks the steps, root and type used for an id rather than
            // the scale arithmetic.
            const int expected = row.scaleSteps != 0 ? transposeInScale (from, row.scaleSteps, 9, 2) : from + row.semitones;
            EXPECT_EQ ((int) copy.notes[i].midi, expected) << i;
        }
    }
}

TEST_F (EditorLyricMenus, OctaveStackFillsAllThreeTracksOnlyWhenTheActiveTrackHasNotes)
{
    openOn (1, 0);
    access->showHarmonyMenu();
    answer (20);

    EXPECT_EQ (processor->getEnabledTrackCount(), 3);

    for (int t = 0; t < 3; ++t)
    {
        EXPECT_TRUE (access->child ("trackCards[" + juce::String (t) + "]")->isVisible()) << t;
        EXPECT_EQ (track (t).count, track (0).count) << t;
    }

    // Track 2 takes the upper octave and track 3 the lower one.
    EXPECT_EQ ((int) track (1).notes[0].midi, (int) track (0).notes[0].midi + 12);
    EXPECT_EQ ((int) track (2).notes[0].midi, (int) track (0).notes[0].midi - 12);

    // A new project's second pattern is empty: nothing to stack.
    makeProcessor();
    shownMenus.clear();
    openOn (1, 0, 1);
    // The rest of this part means nothing if the pattern has notes, so the test stops here if it
    // does.
    ASSERT_EQ (track (0).count, 0);
    const auto steps = processor->getUndoStack().size();
    access->showHarmonyMenu();
    answer (20);
    EXPECT_EQ (processor->getEnabledTrackCount(), 1);
    EXPECT_FALSE (access->child ("trackCards[1]")->isVisible());
    // With nothing to copy, the refused stack must leave no undo step behind either.
    EXPECT_EQ (processor->getUndoStack().size(), steps);

    // Humanize moves the notes without enabling tracks.
    makeProcessor();
    shownMenus.clear();
    openOn (1, 0);
    // Must be a copy, since humanize changes the notes in place in the processor's song.
    const auto before = track (0);
    access->showHarmonyMenu();
    answer (10);
    EXPECT_EQ (processor->getEnabledTrackCount(), 1);
    bool moved = false;

    // One changed start or velocity is enough; a note that stays where it was is no failure.
    for (int i = 0; i < before.count; ++i)
        moved = moved || track (0).notes[i].start != before.notes[i].start || track (0).notes[i].vel != before.notes[i].vel;

    EXPECT_TRUE (moved);
}

//==============================================================================
TEST_F (EditorLyricMenus, HistoryMenuShowsLongLinesCutByCharacters)
{
    openOn (1, 0);
    // One character in two bytes, so 55 of them take 110 bytes. A cut made by bytes would give a
    // shorter text or split a character.
    const juce::String ring = utf8 ("\xc3\xa5");
    const auto repeat = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };

    // 54 characters is the longest line shown whole. One of 55 is cut to 51 plus three dots, which
    // makes 54 again.
    const auto of54 = repeat ("b", 54);
    const auto of55 = repeat ("a", 55);
    const auto rings = repeat (ring, 55);
    setHistory ({ rings, of54, of55, "la la" });
    // Differs from the stored line in case and outer spaces, yet that line is expected to be
    // ticked.
    access->lyricEditor().setText ("  LA LA ", false);

    access->showTextHistoryMenu();
    EXPECT_EQ (lastMenu().options.getTargetComponent(), access->child ("historyButton"));
    const auto entries = lastEntries();
    // The newest line gets 100 and the oldest 103. The tools follow in the order 1, 2, 4, 3, so an
    // item must be found by its id and not its place.
    ASSERT_EQ (idsOf (entries), (std::vector<int> { -2, 100, 101, 102, 103, 0, 1, 2, 4, 3 }));
    EXPECT_EQ (entries[0].text, "TRACK 1 TEXT HISTORY");

    struct Shown
    {
        juce::String text;
        bool ticked;
    };

    const Shown shown[] = {
        { "la la", true },
        { repeat ("a", 51) + "...", false },
        { of54, false },
        { repeat (ring, 51) + "...", false },
    };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // Index 0 is the header, hence the + 1; the tools start at 6, after four lines and a
        // separator.
        EXPECT_EQ (entries[(size_t) i + 1].text, shown[i].text);
        EXPECT_EQ (entries[(size_t) i + 1].ticked, shown[i].ticked);
        EXPECT_TRUE (entries[(size_t) i + 1].enabled);
    }

    const char* tools[] = { "Clear Text Box (Type New Phrase)", "Force Rebuild Notes in L-R (Speech Prosody)",
                            "Force Rebuild Notes in L-R (Flat Root)", "Clear History List" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (entries[(size_t) i + 6].text, tools[i]);
}

TEST_F (EditorLyricMenus, EmptyHistoryShowsThePlaceholderAndNoClearItem)
{
    openOn (2, 1);
    processor->setLyricText (processor->getCurrentPatternIndex(), 1, {}, true);
    processor->clearLyricHistory (1);

    access->showTextHistoryMenu();
    const auto entries = lastEntries();
    // The placeholder has its own id, 999, outside the range of the history lines, and Clear
    // History List (3) is missing.
    ASSERT_EQ (idsOf (entries), (std::vector<int> { -2, 999, 0, 1, 2, 4 }));
    EXPECT_EQ (entries[0].text, "TRACK 2 TEXT HISTORY");
    EXPECT_EQ (entries[1].text, utf8 ("(No phrases saved yet \xe2\x80\x94 type & press Enter)"));
    EXPECT_FALSE (entries[1].enabled);
    EXPECT_FALSE (entries[1].ticked);
}

TEST_F (EditorLyricMenus, RecallingALineStoresItWithoutTouchingTheNotes)
{
    openOn (1, 0);
    setHistory ({ "older line", "newest line" });
    // A copy of the whole song, kept to show that recalling a line doesn't rewrite the syllables
    // on the notes.
    const auto song = processor->getCurrentPatternSong();

    access->showTextHistoryMenu();
    // Kept by reference so that the same menu can be answered twice, after the history it was
    // built from is gone.
    auto& menu = lastMenu();

    // The list the menu was built from decides, even after the history changed.
    processor->clearLyricHistory (0);
    // 101 is the second newest of the two lines. 102 would be a third, so the later answer changes
    // nothing.
    menu.answer (101);
    EXPECT_EQ (access->lyricEditor().getText(), "older line");
    EXPECT_EQ (processor->getLyricText (0), "older line");

    for (int i = 0; i < song.tracks[0].count; ++i)
        EXPECT_EQ (syllableTextToString (track (0).notes[i].txt), syllableTextToString (song.tracks[0].notes[i].txt)) << i;

    // Past the captured list: nothing.
    menu.answer (102);
    EXPECT_EQ (processor->getLyricText (0), "older line");

    // Clear Text Box empties the line and the stored text.
    access->showTextHistoryMenu();
    answer (1);
    EXPECT_EQ (access->lyricEditor().getText(), "");
    EXPECT_EQ (processor->getLyricText (0), "");

    // Clear History List
    setHistory ({ "one", "two" });
    access->showTextHistoryMenu();
    answer (3);
    EXPECT_TRUE (processor->getLyricHistory (0).isEmpty());
}

TEST_F (EditorLyricMenus, ForcedRebuildsMakeNewNotesWithAContourOrOnTheRoot)
{
    struct Row
    {
        int id;
        bool flat;
    };

    for (const auto& row : { Row { 2, false }, Row { 4, true } })
    {
        SCOPED_TRACE (row.id);
        makeProcessor();
        shownMenus.clear();
        openOn (1, 0);
        // Typed without a change message and not entered, so the rebuild has to take the line from
        // the box and put it into the history by itself.
        access->lyricEditor().setText ("Where are you going now? I am walking home tonight!", false);

        access->showTextHistoryMenu();
        answer (row.id);

        EXPECT_EQ (processor->getLyricHistory (0)[0], "Where are you going now? I am walking home tonight!");
        // Enough notes for the pitch comparison to mean something; a single note would pass as
        // flat whichever item had run.
        ASSERT_GT (track (0).count, 4);
        // Collects distinct pitches: one left means that the notes share a pitch, more than one
        // means a contour.
        std::set<int> pitches;

        for (int i = 0; i < track (0).count; ++i)
            pitches.insert (track (0).notes[i].midi);

        if (row.flat)
            EXPECT_EQ (pitches.size(), 1u);
        else
            EXPECT_GT (pitches.size(), 1u);
    }
}
