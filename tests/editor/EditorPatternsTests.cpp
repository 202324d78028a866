// The pattern pads' editor side: switching patterns, the pad under a drag, the
// inline rename and each pad's menu with its actions.

#include "editor/EditorFixture.h"

#include "pianoroll/PianoRollHelpers.h"
#include "support/SongBuilding.h"

namespace
{
    // Returns a pointer into the caller's vector, so that vector has to outlive its use. A
    // temporary passed in, as in findItem (openPadMenu (0), 2)->enabled, lives until the end of
    // the full expression, which is just long enough. The result is null when no item carries the
    // id, and a test can use that to show that an entry is absent.
    const MenuEntry* findItem (const std::vector<MenuEntry>& entries, int id)
    {
        // Headers and separators are skipped before the id is compared, so whatever id they carry
        // cannot match.
        for (const auto& e : entries)
            if (! e.separator && ! e.header && e.id == id)
                return &e;

        return nullptr;
    }
}

// Drives the pad actions through the editor's access object and reads the results back from the
// processor, the piano roll and the recorded menus. Pattern arguments are zero-based, while the
// texts on screen and the patternSelect parameter count from one, so index 4 is pattern 5 there.
class EditorPatterns : public EditorFixture
{
protected:
    /** Gives pattern p a name, a lyric line, a length, notes on two tracks and an automation point. */
    void fillPattern (int p, const juce::String& name, double loopBeats)
    {
        // The song is read and written through the current pattern, so p has to be selected first.
        // It stays selected afterwards; a test that wants to observe a later switch must select
        // another pattern itself.
        processor->setCurrentPattern (p, false);
        auto song = processor->getCurrentPatternSong();
        song.loopLengthBeats = loopBeats;
        // Emptying both tracks first makes the note counts exact: two on track 0 and one on track
        // 1, which later checks rely on.
        song.tracks[0].count = song.tracks[1].count = 0;
        addNote (song, 0, 0.0, 60);
        addNote (song, 0, 1.0, 62);
        addNote (song, 1, 2.0, 64);
        // Just the count is raised; the point keeps whatever values its slot already holds. That
        // is enough for the clearing test, which looks at lane counts.
        song.tracks[1].lanes[0].count = 1;
        processor->setCurrentPatternSong (song);
        processor->setLyricText (p, 0, name + " words", true);
        processor->setPatternName (p, name);
    }

    /** Opens the pad's menu and returns its entries; the menu stays recorded for answering. */
    std::vector<MenuEntry> openPadMenu (int p)
    {
        // Dropping earlier records makes the size check below mean that this one call opened
        // exactly one menu, and makes back() refer to it.
        shownMenus.clear();
        access->showPatternContextMenu (p);
        EXPECT_EQ (shownMenus.size(), 1u);
        // The menu must be anchored to the pad it belongs to; the clamp keeps the pad lookup
        // within 0 to 11 for any p.
        EXPECT_EQ (shownMenus.back().options.getTargetComponent(), &access->patternPad (juce::jlimit (0, 11, p)));
        return menuEntries (shownMenus.back().menu);
    }

    // Calls the callback of the latest recorded menu directly, so an id can be answered even if
    // its item is disabled or absent. A menu has to have been opened before.
    void answerMenu (int id) { shownMenus.back().answer (id); }

    /** Lays the pads out as a row would: x0 + i * step, each `width` wide. */
    void layPads (int x0, int step, int width, int y = 500)
    {
        for (int i = 0; i < 12; ++i)
            access->patternPad (i).setBounds (x0 + i * step, y, width, 30);
    }
};

//==============================================================================
TEST_F (EditorPatterns, SelectingAPatternShowsItsTrackText)
{
    // The language is set while pattern 4 is still current, then pattern 0 is selected. The lyric
    // text and language seen after selectPattern (4) therefore have to come from the switch
    // itself.
    fillPattern (4, "Verse", 16.0);
    processor->setTrackLanguage (0, Language::swedish);
    processor->setCurrentPattern (0, false);
    openEditor();

    access->selectPattern (4);
    EXPECT_EQ (processor->getCurrentPatternIndex(), 4);
    // The parameter counts patterns from one, so index 4 reads as 5.
    EXPECT_FLOAT_EQ (parameterValue ("patternSelect"), 5.0f);
    EXPECT_EQ (access->lyricEditor().getText(), "Verse words");
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*access->child ("languageBox")).getSelectedId(), 3);
    // Equal revisions and the note count show that the roll reloaded its working copy instead of
    // keeping pattern 0's song.
    EXPECT_EQ (access->pianoRoll().workingSong.revision, processor->getCurrentPatternSong().revision);
    EXPECT_EQ (access->pianoRoll().workingSong.tracks[0].count, 2);

    // Indices outside the row are clamped to its ends: 40 selects 11 and -2 selects 0.
    for (auto [asked, current] : { std::pair { 40, 11 }, std::pair { -2, 0 } })
    {
        access->selectPattern (asked);
        EXPECT_EQ (processor->getCurrentPatternIndex(), current) << asked;
    }

    // An open rename is stored first.
    access->beginPatternRename (7);
    access->renameEditor()->setText ("Bridge");
    // The rename belongs to pad 7 while pad 3 is being selected, so the typed name must reach the
    // pattern it was opened for, not the new selection.
    access->selectPattern (3);
    EXPECT_EQ (access->renameEditor(), nullptr);
    EXPECT_EQ (processor->getPatternName (7), "Bridge");
}

TEST_F (EditorPatterns, PadUnderAPositionIsTheNearestCentre)
{
    openEditor();
    layPads (10, 50, 41); // centres 30, 80, .. 580

    // Neighbouring centres are 50 apart, so the border between pads 0 and 1 lies at 55, equally
    // far from 30 and 80. The tie goes to the lower pad; 56 is already nearer to 80. Positions
    // beyond either end still give the outermost pad.
    const struct { int x, pad; } cases[] = {
        { 30, 0 }, { 55, 0 }, { 56, 1 }, { 80, 1 }, { 579, 11 }, { -400, 0 }, { 5000, 11 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (access->patternPadAt (c.x), c.pad) << c.x;
}

TEST_F (EditorPatterns, RenameFieldOpensOverThePadInsideTheRow)
{
    openEditor();
    access->patternRowBounds() = { 100, 495, 600, 40 };

    // Narrow pads: a 72-px field, kept 2 px inside the row at both ends.
    layPads (100, 50, 40);

    // The row spans x 100 to 700. With the 2-px margin a 72-px field may start no earlier than 102
    // and no later than 700 - 2 - 72 = 626. Pad 5 at 100 + 5 * 50 = 350 fits between these limits,
    // so its field keeps the pad's x.
    const struct { int pattern, x, width; } cases[] = {
        { 0, 102, 72 },   // pad at the row's left edge
        { 5, 350, 72 },
        { 11, 626, 72 },  // pad at 650 would reach past the row
    };

    for (const auto& c : cases)
    {
        // The previous field is still open on the second and third pass, so this also covers
        // moving a rename straight from one pad to another.
        access->beginPatternRename (c.pattern);
        auto* field = access->renameEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (c.x, 501, c.width, 22)) << c.pattern;
        EXPECT_EQ (access->renamingPattern(), c.pattern);
    }

    // A wide pad keeps its own x and width.
    layPads (100, 50, 90);
    access->beginPatternRename (3);
    // Pad 3 starts at 100 + 3 * 50 = 250, and its 90 px exceed the 72-px minimum.
    EXPECT_EQ (access->renameEditor()->getBounds(), juce::Rectangle<int> (250, 501, 90, 22));

    auto& field = *access->renameEditor();
    EXPECT_EQ (field.getParentComponent(), editor.get());
    EXPECT_TRUE (field.isVisible());
    EXPECT_FALSE (field.isMultiLine());
    EXPECT_FALSE (field.getReturnKeyStartsNewLine());
    // Pattern 3 has no name, so the field offers its number, 4. The whole text is selected, so
    // typing replaces it.
    EXPECT_EQ (field.getText(), "4");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 1));
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff10151e));
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), trackColour (0));
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), trackColour (0));
    EXPECT_TRUE (field.getFont().isBold());
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 11.0f);

    // Typing stops at the name's length.
    field.setText ({});
    // Inserting at the caret passes through the field's length restriction as typing does, whereas
    // setText bypasses it. The field is emptied first because existing text counts towards the
    // limit.
    field.insertTextAtCaret ("abcdefghijklmnopqrst");
    EXPECT_EQ (field.getText(), juce::String ("abcdefghijklmnopqrst").substring (0, maxPatternNameLength));

    // On track 2 the outline takes its colour; another rename replaces the field.
    processor->setEnabledTrackCount (2);
    access->setActiveTrack (1);
    access->beginPatternRename (6);
    EXPECT_EQ (access->renameEditor()->findColour (juce::TextEditor::outlineColourId), trackColour (1));
    // Replacing an open field stores its text instead of dropping it: pattern 3 now has the first
    // 14 of the 20 letters.
    EXPECT_EQ (processor->getPatternName (3), "abcdefghijklmn");

    // Counts the text editors directly inside the editor apart from the lyric field. A total of
    // one proves that the replaced rename fields were removed, not merely hidden.
    int fields = 0;
    for (auto* c : editor->getChildren())
        fields += dynamic_cast<juce::TextEditor*> (c) != nullptr && c != &access->lyricEditor() ? 1 : 0;
    EXPECT_EQ (fields, 1);
}

TEST_F (EditorPatterns, CommittedNamesAreTrimmedCutOrCleared)
{
    openEditor();

    // The last column is what getPatternName returns, which is the slot number when no name is
    // stored. Trimming comes before cutting: "The Long Chorus Part" loses its spaces and then
    // keeps 14 characters. Cutting first would spend three of them on the leading spaces and leave
    // "The Long Ch".
    const struct { int pattern; const char* old; const char* typed; bool store; const char* shown; } cases[] = {
        { 2, "Intro", "3", true, "3" },                       // its own number: no name
        { 2, "Intro", "  3 ", true, "3" },
        { 2, "Intro", "4", true, "4" },                       // another number is a name
        { 0, "", "   The Long Chorus Part  ", true, "The Long Choru" },
        { 5, "Outro", "Something else", false, "Outro" },     // Escape
        { 5, "Outro", "   ", true, "6" },
    };

    for (const auto& c : cases)
    {
        processor->setPatternName (c.pattern, c.old);
        access->beginPatternRename (c.pattern);
        access->renameEditor()->setText (c.typed); // unrestricted, as pasted text may be
        access->commitPatternRename (c.store);

        EXPECT_EQ (access->renameEditor(), nullptr) << c.typed;
        EXPECT_EQ (access->renamingPattern(), -1);
        EXPECT_EQ (processor->getPatternName (c.pattern), juce::String (c.shown)) << c.typed;
    }

    // "3" on pattern 3 left no name: moved to slot 8, the pad shows 8.
    processor->setPatternName (2, "Intro");
    access->beginPatternRename (2);
    access->renameEditor()->setText ("3");
    access->commitPatternRename (true);
    // getPatternName gives "3" on this slot both for a stored "3" and for no name at all. Moving
    // the pattern tells them apart, because a stored name would travel with it.
    processor->movePattern (2, 7);
    EXPECT_EQ (processor->getPatternName (7), "8");

    // Nothing open: nothing happens.
    access->commitPatternRename (true);
    EXPECT_EQ (processor->getPatternName (5), "6");
}

TEST_F (EditorPatterns, MenuItemsFollowTheSlotAndTheClipboard)
{
    fillPattern (10, "Hook", 8.0);
    // Set explicitly so that the unticked CHAIN item expected below does not depend on the flag's
    // starting state.
    processor->setPatternInChain (10, false);
    openEditor();

    auto entries = openPadMenu (10);
    // One header plus the eight rows of the table below.
    ASSERT_EQ (entries.size(), 9u);
    EXPECT_TRUE (entries[0].header);
    // The length is 8 beats, shown as 2 bars of four beats.
    EXPECT_EQ (entries[0].text, "Hook  (2 Bars)");

    // A row with a null text stands for a separator. The header is checked separately, which is
    // why row i is compared with entry i + 1.
    const struct { int id; const char* text; bool enabled; bool ticked; } items[] = {
        { 5, "Active in CHAIN (LED)", true, false },
        { 6, "Rename Pattern...", true, false },
        { 0, nullptr, false, false },
        { 1, "Copy Pattern", true, false },
        { 2, "Paste Pattern", false, false },
        { 3, "Duplicate to Slot 12", true, false },
        { 0, nullptr, false, false },
        { 4, "Clear Pattern", true, false },
    };

    for (size_t i = 0; i < std::size (items); ++i)
    {
        const auto& e = entries[i + 1];

        if (items[i].text == nullptr)
        {
            EXPECT_TRUE (e.separator) << i;
            continue;
        }

        EXPECT_EQ (e.id, items[i].id) << i;
        EXPECT_EQ (e.text, items[i].text) << i;
        EXPECT_EQ (e.enabled, items[i].enabled) << items[i].text;
        EXPECT_EQ (e.ticked, items[i].ticked) << items[i].text;
    }

    // The last slot has nowhere to duplicate to; an unnamed pattern shows its number.
    entries = openPadMenu (11);
    EXPECT_EQ (entries.size(), 8u);
    EXPECT_EQ (findItem (entries, 3), nullptr);
    EXPECT_EQ (entries[0].text, "12  (" + juce::String (processor->getPatternBars (11)) + " Bars)");
    EXPECT_TRUE (findItem (entries, 5)->ticked == processor->isPatternInChain (11));

    // Copying fills the clipboard: paste is offered from then on.
    openPadMenu (10);
    answerMenu (1);
    // The menu is opened on another pad, showing that the clipboard is shared by all pads and not
    // tied to the copied one.
    EXPECT_TRUE (findItem (openPadMenu (0), 2)->enabled);

    // 5 toggles the chain flag both ways.
    for (bool expected : { true, false })
    {
        openPadMenu (10);
        answerMenu (5);
        EXPECT_EQ (processor->isPatternInChain (10), expected);
        // The tick is fixed when a menu is built, so the menu has to be opened again to see the
        // new flag.
        EXPECT_EQ (findItem (openPadMenu (10), 5)->ticked, expected);
    }

    // 6 opens the rename over that pad.
    openPadMenu (10);
    answerMenu (6);
    ASSERT_NE (access->renameEditor(), nullptr);
    EXPECT_EQ (access->renamingPattern(), 10);
    EXPECT_EQ (access->renameEditor()->getText(), "Hook");

    // Opening a menu stores the open rename first.
    access->renameEditor()->setText ("Hook 2");
    openPadMenu (3);
    EXPECT_EQ (access->renameEditor(), nullptr);
    EXPECT_EQ (processor->getPatternName (10), "Hook 2");
}

TEST_F (EditorPatterns, PasteAndDuplicateSelectTheirTarget)
{
    fillPattern (10, "Hook", 8.0);
    fillPattern (2, "Verse", 16.0);
    processor->setCurrentPattern (0, false);
    openEditor();

    // Nothing copied yet: a paste changes nothing and selects nothing.
    const auto nameBefore = processor->getPatternName (5);
    openPadMenu (5);
    // The paste item is disabled here, but the answer is sent anyway, so the action itself must
    // cope with an empty clipboard.
    answerMenu (2);
    EXPECT_EQ (processor->getCurrentPatternIndex(), 0);
    EXPECT_EQ (processor->getPatternName (5), nameBefore);
    EXPECT_FALSE (processor->isPatternClipboardFilled());

    // Duplicate 11 to 12: pattern 12 is selected and holds 11's content.
    openPadMenu (10);
    answerMenu (3);
    EXPECT_EQ (processor->getCurrentPatternIndex(), 11);
    EXPECT_EQ (processor->getPatternName (11), "Hook");
    // This reads track 0 of the current pattern, so it gives the duplicate's lyric just because
    // pattern 11 was selected above.
    EXPECT_EQ (processor->getLyricText (0), "Hook words");
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 2);
    EXPECT_EQ (access->lyricEditor().getText(), "Hook words");
    EXPECT_EQ (access->pianoRoll().workingSong.tracks[0].count, 2);

    // The clipboard keeps pattern 11: pasting it into 6 selects 6.
    openPadMenu (5);
    // No copy was chosen in this test, so the content pasted here was put on the clipboard by the
    // duplicate.
    answerMenu (2);
    EXPECT_EQ (processor->getCurrentPatternIndex(), 5);
    EXPECT_EQ (processor->getPatternName (5), "Hook");
}

TEST_F (EditorPatterns, ClearingKeepsEverythingButNotesAndRecordsNoStep)
{
    fillPattern (2, "Verse", 24.0);
    processor->setPatternInChain (2, true);
    processor->setCurrentPattern (0, false);
    // Empties the history left by the setup, so the empty stacks checked at the end say something
    // about clearing alone.
    processor->clearUndoHistory();
    openEditor();

    const int revisionBefore = processor->getCurrentPatternSong().revision;
    openPadMenu (2);
    answerMenu (4);

    // Clearing also selects its pattern. The song and lyric reads below depend on that, since they
    // go through the current pattern.
    EXPECT_EQ (processor->getCurrentPatternIndex(), 2);
    const auto& song = processor->getCurrentPatternSong();

    for (int t = 0; t < 3; ++t)
    {
        EXPECT_EQ (song.tracks[t].count, 0) << t;

        // fillPattern left a point count of one in the first lane of track 1, so this fails if
        // clearing removes just the notes.
        for (const auto& lane : song.tracks[t].lanes)
            EXPECT_EQ (lane.count, 0) << t;
    }

    EXPECT_GT (song.revision, revisionBefore);
    EXPECT_EQ (processor->getPatternName (2), "Verse");
    EXPECT_EQ (processor->getLyricText (0), "Verse words");
    EXPECT_DOUBLE_EQ (song.loopLengthBeats, 24.0);
    EXPECT_TRUE (processor->isPatternInChain (2));
    EXPECT_EQ (access->pianoRoll().workingSong.tracks[0].count, 0);

    EXPECT_TRUE (processor->getUndoStack().empty());
    EXPECT_TRUE (processor->getRedoStack().empty());
    // The roll keeps its own history beside the processor's stacks, so both have to stay empty.
    // The notes are checked once more after the undo attempt, which must not bring them back.
    EXPECT_FALSE (access->pianoRoll().canUndo());
    EXPECT_FALSE (access->performGlobalUndo());
    EXPECT_FALSE (processor->patternHasNotes (2));
}

TEST_F (EditorPatterns, MenuAnswerAfterTheEditorClosedIsIgnored)
{
    fillPattern (2, "Verse", 16.0);
    openEditor();

    openPadMenu (2);
    // The callback is taken out of the record so that the test owns it and can call it once the
    // editor is gone.
    auto answer = std::move (shownMenus.back().answer);
    closeEditor();

    // Id 4 clears the pattern, so notes that are still there show that the late answer did
    // nothing.
    answer (4);
    EXPECT_TRUE (processor->patternHasNotes (2));
}
