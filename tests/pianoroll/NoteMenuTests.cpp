/*
 * Opens the piano roll's context menu without showing it on screen and plays the user's choice.
 * The presenter stores each menu in shownMenus; a test reads its items or calls answer with an
 * item id, as if that item had been picked. The effects are then read from the committed song, the
 * roll's working copy, the selection and the undo list of the current pattern. Because a choice
 * arrives later than the opening, several tests change notes, selection, track or pattern in
 * between, or destroy the roll.
 */
#include "pianoroll/RollFixture.h"

#include <cstring>

namespace
{
    // JUCE takes a plain char pointer as ASCII, so text with bytes above 127, like the dash in the
    // headers, has to go through CharPointer_UTF8.
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    /** A menu's top level as short lines: "H:text" header, "-" separator, "S:text" submenu, "id:text" item. */
    std::vector<juce::String> outline (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Separators, headers and submenus are sorted out first; only what remains is a choice
            // with an id worth printing.
            if (item.isSeparator)
                lines.push_back ("-");
            else if (item.isSectionHeader)
                lines.push_back ("H:" + item.text);
            else if (item.subMenu != nullptr)
                lines.push_back ("S:" + item.text);
            else
                lines.push_back (juce::String (item.itemID) + ":" + item.text);
        }

        return lines;
    }

    // Looks only at the top level and needs the exact text. The pointer belongs to the menu, so it
    // lasts no longer than the menu does; nullptr means not found.
    const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().subMenu != nullptr && it.getItem().text == text)
                return it.getItem().subMenu.get();

        return nullptr;
    }

    /** The fields the menu's toggles write. */
    bool sameExpression (const Note& a, const Note& b)
    {
        // Compares the whole text buffer, including bytes after the terminator, so leftovers of a
        // longer text count as a difference. Start, length, pitch and velocity are not compared.
        return std::memcmp (a.txt, b.txt, sizeof (a.txt)) == 0 && a.sld == b.sld && a.mut == b.mut
            && a.brt == b.brt && a.lnk == b.lnk && a.psl == b.psl && a.hasPitchCurve == b.hasPitchCurve
            && std::memcmp (a.pc, b.pc, sizeof (a.pc)) == 0;
    }
}

class NoteMenu : public RollFixture
{
protected:
    void SetUp() override
    {
        // The base class has to run first, since the processor and the roll used below come from
        // it.
        RollFixture::SetUp();
        // Three tracks are needed for the harmony items, which write to tracks 2 and 3.
        processor->setEnabledTrackCount (3);

        for (int t = 0; t < numTracks; ++t)
            setTrackNotes (t, {});

        // With the scale type at 0 no scale is active, so the harmony test can expect plain
        // semitone distances.
        editCurrentSong ([] (SequencerSong& song) { song.loopLengthBeats = 16.0; song.scType = 0; });
        tick();
        roll->setSnapMode (6);
        // Done last, so that nothing from the setup counts as an undo step; one test relies on
        // canUndo being false after opening menus.
        roll->clearUndoHistory();
    }

    /** Opens the menu and returns what the presenter was given. */
    ShownMenu& open (int note, juce::Point<float> at = { 120.0f, 100.0f })
    {
        // Clearing first makes the new menu the only one. It also ends the life of a reference
        // returned by an earlier call, so a test must finish with one menu before it opens the
        // next.
        shownMenus.clear();
        roll->showNoteContextMenu (note, at);
        EXPECT_EQ (shownMenus.size(), 1u);
        return shownMenus.back();
    }

    // Counts for the pattern that is current at the time of the call. A test that switches
    // patterns has to take its starting depth after the switch.
    int undoDepth() const
    {
        return (int) access->undoSnapshots[(size_t) processor->getCurrentPatternIndex()].size();
    }

    const Note& noteAt (int i) const { return roll->workingSong.tracks[roll->activeTrack].notes[i]; }
};

//==============================================================================
TEST_F (NoteMenu, ANotesMenuListsItsSectionsInOrder)
{
    auto n = plainNote (0.0, 1.0, 60);
    // An end slide of 5 makes the submenu tick one entry, which is checked below as id 117.
    n.psl = 5;
    setTrackNotes (0, { plainNote (0.0, 0.5, 48), n });

    const auto& shown = open (1);
    const std::vector<juce::String> want {
        utf8 ("H:C3  |  Note #2  \xe2\x80\x94  LYRICS"),
        "1:Edit Lyric Inline...",
        "2:Set Melisma Vowel Hold (\"-\")",
        "3:Revert to Track Text",
        "-",
        "H:EXPRESSION & PHRASING",
        "4:Slide / Glide Into Note",
        "S:End-of-Note Pitch Slide",
        "8:Bind Phrase to Next Note (B)",
        "9:Soft Phrase-End Breath Exhale",
        "7:Reset Pitch Curve to Auto",
        "-",
        "H:TIMING & HARMONY",
        "10:Quantize Notes (Q)",
        "11:Legato Notes (L)",
        "12:Humanize Timing & Velocity",
        "S:Generate Harmony",
        "-",
        "H:NOTE EDIT",
        "6:Split at Beat",
        "5:Mute Note",
        "30:Delete Selected Note(s)",
    };

    EXPECT_EQ (outline (shown.menu), want);

    const auto* slides = subMenu (shown.menu, "End-of-Note Pitch Slide");
    ASSERT_NE (slides, nullptr);
    // The id is 112 plus the semitones: +12 is 124, 0 is 112 and -12 is 100. The slide of 5 set
    // above therefore ticks 117 and no other entry.
    const std::vector<juce::String> wantSlides {
        "124:+12 st", "119:+7 st", "117:+5 st", "114:+2 st", "112:0 st (None)",
        "110:-2 st", "107:-5 st", "105:-7 st", "100:-12 st",
    };
    EXPECT_EQ (outline (*slides), wantSlides);

    for (const auto& e : menuEntries (*slides))
        EXPECT_EQ (e.ticked, e.id == 117) << e.id;

    const auto* harmony = subMenu (shown.menu, "Generate Harmony");
    ASSERT_NE (harmony, nullptr);
    const std::vector<juce::String> wantHarmony {
        "20:To Track 2: +3rd (Diatonic)", "21:To Track 2: +5th (Diatonic)", "22:To Track 2: +1 Octave",
        "23:To Track 2: -3rd (Lower)", "24:To Track 3: -1 Octave (Bass)", "25:To Track 3: -5th",
    };
    EXPECT_EQ (outline (*harmony), wantHarmony);

    // The menu opens at the pointer.
    const auto at = roll->localPointToGlobal (juce::Point<int> (120, 100));
    // The target is a one-pixel rectangle at the screen position of the default point that open
    // passes, 120, 100.
    EXPECT_EQ (shown.options.getTargetScreenArea(), juce::Rectangle<int> (at.x, at.y, 1, 1));
}

TEST_F (NoteMenu, TicksAndEnabledItemsFollowTheNote)
{
    // Each case names one item and the state it must show. Hold is ticked only if the whole text
    // is a dash or underscore, so \"-a\" leaves it off; the two reset items, 3 and 7, are enabled
    // only if there is a text or a curve to remove.
    const struct { const char* name; std::function<void (Note&)> set; int id; bool ticked; bool enabled; } cases[] = {
        { "plain hold", {}, 2, false, true },
        { "dash", [] (Note& n) { copySyllableText (n.txt, juce::String ("-")); }, 2, true, true },
        { "underscore", [] (Note& n) { copySyllableText (n.txt, juce::String ("_")); }, 2, true, true },
        { "dash with more", [] (Note& n) { copySyllableText (n.txt, juce::String ("-a")); }, 2, false, true },
        { "no text", {}, 3, false, false },
        { "own text", [] (Note& n) { copySyllableText (n.txt, juce::String ("la")); }, 3, false, true },
        { "slide", [] (Note& n) { n.sld = 1; }, 4, true, true },
        { "bound", [] (Note& n) { n.lnk = 1; }, 8, true, true },
        { "breath", [] (Note& n) { n.brt = 1; }, 9, true, true },
        { "no curve", {}, 7, false, false },
        { "curve", [] (Note& n) { n.hasPitchCurve = 1; }, 7, false, true },
        { "muted", [] (Note& n) { n.mut = 1; }, 5, true, true },
        { "unmuted", {}, 5, false, true },
        { "no end slide", {}, 112, true, true },
    };

    for (const auto& c : cases)
    {
        auto n = plainNote (0.0, 1.0, 60);

        // Cases without a change have an empty std::function, and calling that would throw.
        if (c.set)
            c.set (n);

        setTrackNotes (0, { n });
        const auto& shown = open (0);
        auto entries = menuEntries (shown.menu);

        // Ids from 100 up are end slides and sit in the submenu, so that list is searched instead
        // of the top level.
        if (c.id >= 100)
            entries = menuEntries (*subMenu (shown.menu, "End-of-Note Pitch Slide"));

        const auto* e = findMenuEntry (entries, c.id);
        ASSERT_NE (e, nullptr) << c.name;
        EXPECT_EQ (e->ticked, c.ticked) << c.name;
        EXPECT_EQ (e->enabled, c.enabled) << c.name;
    }
}

TEST_F (NoteMenu, WithoutANoteOnlyTimingAndHarmonyAndTheActiveTracksItemsHide)
{
    // The harmony items of the active track are left out, as a track cannot be its own target: on
    // track index 1 the items 20 to 23 go, on index 2 the items 24 and 25.
    const struct { int track; std::vector<juce::String> harmony; } cases[] = {
        { 0, { "20:To Track 2: +3rd (Diatonic)", "21:To Track 2: +5th (Diatonic)", "22:To Track 2: +1 Octave",
               "23:To Track 2: -3rd (Lower)", "24:To Track 3: -1 Octave (Bass)", "25:To Track 3: -5th" } },
        { 1, { "24:To Track 3: -1 Octave (Bass)", "25:To Track 3: -5th" } },
        { 2, { "20:To Track 2: +3rd (Diatonic)", "21:To Track 2: +5th (Diatonic)", "22:To Track 2: +1 Octave",
               "23:To Track 2: -3rd (Lower)" } },
    };

    for (const auto& c : cases)
    {
        processor->setActiveTrack (c.track);
        roll->setActiveTrack (c.track);
        setTrackNotes (c.track, { plainNote (0.0, 1.0, 60) });

        // No note, the index just after the only note, and one far beyond it: all three must give
        // the short menu and not read a note that is not there.
        for (const int note : { -1, 1, 256 })
        {
            const auto& shown = open (note);
            const std::vector<juce::String> want {
                utf8 ("H:PIANO-ROLL  \xe2\x80\x94  TIMING & HARMONY"),
                "10:Quantize Notes (Q)", "11:Legato Notes (L)", "12:Humanize Timing & Velocity",
                "S:Generate Harmony",
            };
            EXPECT_EQ (outline (shown.menu), want) << c.track << " " << note;
            EXPECT_EQ (outline (*subMenu (shown.menu, "Generate Harmony")), c.harmony) << c.track;
        }

        // With a note the harmony submenu hides the same items.
        EXPECT_EQ (outline (*subMenu (open (0).menu, "Generate Harmony")), c.harmony) << c.track;
        // Opening a menu, with or without a note, is no edit and leaves nothing to undo.
        EXPECT_FALSE (roll->canUndo());
    }
}

TEST_F (NoteMenu, OpeningOnAnUnselectedNoteSelectsItAlone)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 62), plainNote (2.0, 1.0, 64) });

    // The neighbours on both sides are selected and the clicked note is not, so opening on note 1
    // has to clear two flags and set one.
    roll->selected[0] = roll->selected[2] = true;
    open (1);
    EXPECT_FALSE (roll->isNoteSelected (0));
    EXPECT_TRUE (roll->isNoteSelected (1));
    EXPECT_FALSE (roll->isNoteSelected (2));

    // On a selected note the selection stays.
    roll->selected[0] = true;
    open (1);
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1));

    // Without a note nothing changes.
    open (-1);
    EXPECT_TRUE (roll->isNoteSelected (0) && roll->isNoteSelected (1));
}

//==============================================================================
TEST_F (NoteMenu, TogglesApplyToTheWholeSelectionHoldingTheClickedNote)
{
    using Prepare = std::function<void (Note& clicked, Note& other)>;
    using Check = std::function<bool (const Note&)>;

    // Prepare sets the starting state of the clicked note and of the other selected one; changed
    // is the state that both must reach. In \"mute\" the clicked note is on and the other is
    // already muted: both end muted, while a toggle for each would have switched the other back
    // on.
    const struct { const char* name; int id; Prepare prepare; Check changed; } cases[] = {
        { "hold on", 2, [] (Note&, Note& o) { copySyllableText (o.txt, juce::String ("la")); },
          [] (const Note& n) { return std::strcmp (n.txt, "-") == 0; } },
        { "hold off", 2, [] (Note& c, Note& o) { copySyllableText (c.txt, juce::String ("_")); copySyllableText (o.txt, juce::String ("la")); },
          [] (const Note& n) { return n.txt[0] == 0; } },
        { "revert", 3, [] (Note& c, Note& o) { copySyllableText (c.txt, juce::String ("do")); copySyllableText (o.txt, juce::String ("re")); },
          [] (const Note& n) { return n.txt[0] == 0; } },
        { "slide", 4, [] (Note&, Note& o) { o.sld = 1; }, [] (const Note& n) { return n.sld == 1; } },
        { "unmute", 5, [] (Note& c, Note&) { c.mut = 1; }, [] (const Note& n) { return n.mut == 0; } },
        { "mute", 5, [] (Note&, Note& o) { o.mut = 1; }, [] (const Note& n) { return n.mut == 1; } },
        { "breath", 9, [] (Note&, Note&) {}, [] (const Note& n) { return n.brt == 1; } },
        // A mixed selection takes the opposite of the clicked note's flag, not a toggle each.
        { "breath mixed on", 9, [] (Note&, Note& o) { o.brt = 1; }, [] (const Note& n) { return n.brt == 1; } },
        { "breath mixed off", 9, [] (Note& c, Note&) { c.brt = 1; }, [] (const Note& n) { return n.brt == 0; } },
        { "curve", 7, [] (Note& c, Note& o) { c.hasPitchCurve = o.hasPitchCurve = 1; c.pc[3] = 50; o.pc[20] = -70; },
          [] (const Note& n) { return n.hasPitchCurve == 0 && n.pc[3] == 0 && n.pc[20] == 0; } },
        { "end slide -7", 105, [] (Note&, Note&) {}, [] (const Note& n) { return n.psl == -7; } },
        { "end slide +12", 124, [] (Note& c, Note&) { c.psl = 5; }, [] (const Note& n) { return n.psl == 12; } },
        { "end slide 0", 112, [] (Note& c, Note& o) { c.psl = 5; o.psl = -2; }, [] (const Note& n) { return n.psl == 0; } },
    };

    for (const auto& c : cases)
    {
        for (const bool clickedInSelection : { true, false })
        {
            Note clicked = plainNote (0.0, 1.0, 60);
            Note other = plainNote (2.0, 1.0, 64);
            c.prepare (clicked, other);
            // Lies between the two selected notes and is never selected itself, so a change that
            // ran over a range of notes instead of the flags would show here.
            const Note bystander = plainNote (1.0, 1.0, 62);
            setTrackNotes (0, { clicked, bystander, other });

            roll->clearSelection();
            roll->selected[0] = roll->selected[2] = true;
            auto& shown = open (0);

            // The selection may change while the menu is open.
            if (! clickedInSelection)
            {
                // Now the clicked note is outside the selection. The choice must still act on it,
                // and on it alone, so the selected other note keeps its state.
                roll->clearSelection();
                roll->selected[2] = true;
            }

            const int depth = undoDepth();
            shown.answer (c.id);

            const auto& track = processor->getCurrentPatternSong().tracks[0];
            ASSERT_EQ (track.count, 3);
            EXPECT_TRUE (c.changed (track.notes[0])) << c.name;

            if (clickedInSelection)
                EXPECT_TRUE (c.changed (track.notes[2])) << c.name << " other note";
            else
                EXPECT_TRUE (sameExpression (track.notes[2], other)) << c.name << " other note";

            EXPECT_TRUE (sameExpression (track.notes[1], bystander)) << c.name;
            // The change is one undo step, whether it touched one note or two.
            EXPECT_EQ (undoDepth(), depth + 1) << c.name;
        }
    }
}

TEST_F (NoteMenu, AChoiceFindsItsNoteAgainAfterTheNotesChanged)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.0, 1.0, 62) });

    // A note inserted before it: the note moved to index 2 and is still found.
    {
        auto& shown = open (1);
        setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (1.0, 1.0, 61), plainNote (2.0, 1.0, 62) });
        shown.answer (5);

        const auto& track = processor->getCurrentPatternSong().tracks[0];
        // Index 1, where the clicked note was when the menu opened, now holds the inserted note
        // and must stay unmuted.
        EXPECT_EQ (track.notes[1].mut, 0);
        EXPECT_EQ (track.notes[2].mut, 1);
    }

    // Gone, moved, or another pattern or track: the note items do nothing.
    const struct { const char* name; std::function<void()> change; } cases[] = {
        { "deleted", [this] { setTrackNotes (0, { plainNote (0.0, 1.0, 60) }); } },
        { "moved", [this] { setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.5, 1.0, 62) }); } },
        { "transposed", [this] { setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.0, 1.0, 63) }); } },
        { "other track", [this] { setTrackNotes (1, { plainNote (0.0, 1.0, 60), plainNote (2.0, 1.0, 62) });
                                  processor->setActiveTrack (1); roll->setActiveTrack (1); } },
        { "other pattern", [this] { processor->setCurrentPattern ((processor->getCurrentPatternIndex() + 1) % numPatterns, true);
                                    setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.0, 1.0, 62) }); } },
    };

    for (const auto& c : cases)
    {
        // These are the items that need a note, with the lowest and highest end slide for the
        // rest. The timing and harmony items are left out, since they are offered without a note
        // as well.
        for (const int id : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 100, 124 })
        {
            // Undoes the track or pattern switch of the round before, and so has to come before
            // the notes are set.
            processor->setCurrentPattern (0, true);
            tick();
            processor->setActiveTrack (0);
            roll->setActiveTrack (0);
            setTrackNotes (0, { plainNote (0.0, 1.0, 60), plainNote (2.0, 1.0, 62) });
            setTrackNotes (1, {});

            auto& shown = open (1, { 300.0f, 100.0f });
            c.change();
            // This is a copy, taken after the change, so the comparison below sees only what the
            // answer does.
            const auto before = processor->getCurrentPatternSong();
            const int depth = undoDepth();

            shown.answer (id);

            EXPECT_EQ (std::memcmp (&processor->getCurrentPatternSong(), &before, sizeof (SequencerSong)), 0) << c.name << " " << id;
            EXPECT_EQ (undoDepth(), depth) << c.name << " " << id;
            // Item 1 changes no note by itself, so the missing editor is the sign that it was
            // refused.
            EXPECT_EQ (access->inlineEditor, nullptr) << c.name << " " << id;
        }
    }
}

TEST_F (NoteMenu, TheOtherItemsCallTheirCommands)
{
    // The second note is off the grid at 5.13 and a gap follows the first, which ends at 4.0, so
    // quantize and legato both have something to do. The clear makes each part start without a
    // selection.
    const auto reset = [this]
    {
        setTrackNotes (0, { plainNote (0.0, 4.0, 60, 100), plainNote (5.13, 0.2, 64, 40) });
        setTrackNotes (1, {});
        roll->clearSelection();
    };

    // Split at the beat under the pointer when the menu opened.
    reset();
    const float x = 120.0f;
    const double beat = access->xToBeat (x, false);
    // The pointer has to lie inside the first note, 0 to 4, with room on both sides, or the split
    // would be refused.
    ASSERT_GT (beat, 0.1);
    ASSERT_LT (beat, 3.9);
    open (0, { x, 100.0f }).answer (6);
    ASSERT_EQ (roll->workingSong.tracks[0].count, 3);
    EXPECT_NEAR (noteAt (0).len, beat, 1.0e-9);
    EXPECT_NEAR (noteAt (1).start, beat, 1.0e-9);

    // Delete takes the selection, which opening made the clicked note.
    reset();
    open (1).answer (30);
    ASSERT_EQ (roll->workingSong.tracks[0].count, 1);
    EXPECT_EQ (noteAt (0).midi, 60);

    // Bind works on the selection.
    reset();
    open (0).answer (8);
    EXPECT_EQ (noteAt (0).lnk, 1);

    // Inline lyric on the clicked note.
    reset();
    open (1).answer (1);
    EXPECT_NE (access->inlineEditor, nullptr);
    // Closes the editor and lets the waiting messages run, so it is gone before the next part
    // resets the notes.
    roll->textEditorEscapeKeyPressed (*access->inlineEditor);
    pumpMessages();

    // Quantize and humanize on the selection.
    reset();
    open (1).answer (10);
    // The nearest grid line to 5.13 is 5.25, as 5.125 is the middle between 5.0 and 5.25.
    EXPECT_NEAR (noteAt (1).start, 5.25, 1.0e-9);
    EXPECT_NEAR (noteAt (0).len, 4.0, 1.0e-9);

    reset();
    // Without a note and without a selection the command works on the whole track: the first note
    // grows from 4.0 to 5.13, up to the start of the next.
    open (-1).answer (11);
    EXPECT_NEAR (noteAt (0).len, 5.13, 1.0e-9);

    reset();
    open (-1).answer (12);
    // An exact 99 from 100 can only be expected if humanize gives the same variation on each run.
    EXPECT_EQ (noteAt (0).vel, 99);

    // Harmony from the menu: +3rd into track 2 in the song's scale (off: four semitones).
    reset();
    open (-1).answer (20);
    // Nothing is selected, so both notes are copied: 60 + 4 = 64, and the second keeps its
    // velocity of 40.
    ASSERT_EQ (processor->getCurrentPatternSong().tracks[1].count, 2);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].notes[0].midi, 64);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].notes[1].vel, 40);

    reset();
    // Opening on note 0 selects it, so only that note is copied: 60 - 5 = 55.
    open (0).answer (25);
    ASSERT_EQ (processor->getCurrentPatternSong().tracks[2].count, 1);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[2].notes[0].midi, 55);

    // A dismissed menu does nothing.
    reset();
    const auto before = processor->getCurrentPatternSong();
    const int depth = undoDepth();
    // A popup menu reports 0 when it is closed without a choice.
    open (0).answer (0);
    EXPECT_EQ (std::memcmp (&processor->getCurrentPatternSong(), &before, sizeof (SequencerSong)), 0);
    EXPECT_EQ (undoDepth(), depth);
}

TEST_F (NoteMenu, AnAnswerAfterTheRollIsGoneDoesNothing)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 60) });
    // The callback is copied out so that it can still be called after the roll is destroyed; it
    // has to find out by itself that the roll is gone. The song checked afterwards belongs to the
    // processor, which stays.
    auto answer = open (0).answer;
    destroyRoll();
    answer (5);
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].notes[0].mut, 0);
}

//==============================================================================
TEST_F (NoteMenu, ARightPressInTheGridOpensTheMenuOfTheNoteUnderIt)
{
    setTrackNotes (0, { plainNote (0.0, 1.0, 55), plainNote (2.0, 1.0, 57) });
    // The rectangle comes from the roll's own layout, so the press meets the middle of the second
    // note whatever the zoom is.
    const auto r = access->noteRect (noteAt (1));

    shownMenus.clear();
    press (r.getCentreX(), r.getCentreY(), rightButton());
    release (r.getCentreX(), r.getCentreY(), rightButton());

    ASSERT_EQ (shownMenus.size(), 1u);
    // The header counts notes from 1, so index 1 appears as \"Note #2\".
    EXPECT_TRUE (menuEntries (shownMenus.back().menu).front().text.contains ("Note #2"));
    EXPECT_TRUE (roll->isNoteSelected (1));
    EXPECT_FALSE (roll->isNoteSelected (0));
    EXPECT_EQ (access->dragMode, 0);

    // Empty grid still gets the timing menu; the pan tool never opens one.
    const auto grid = access->gridRect();
    shownMenus.clear();
    // Near the right and top borders of the grid, away from both notes.
    press (grid.getRight() - 10.0f, grid.getY() + 5.0f, rightButton());
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (menuEntries (shownMenus.back().menu).front().text, "PIANO-ROLL  " + utf8 ("\xe2\x80\x94") + "  TIMING & HARMONY");
    release (grid.getRight() - 10.0f, grid.getY() + 5.0f, rightButton());

    roll->setTool (TarvikPianoRoll::Tool::Pan);
    shownMenus.clear();
    // The same point opened a menu a moment ago, so only the tool makes the difference.
    press (r.getCentreX(), r.getCentreY(), rightButton());
    release (r.getCentreX(), r.getCentreY(), rightButton());
    EXPECT_TRUE (shownMenus.empty());
}
