// The piano roll's toolbar: what each control asks of the roll and what the
// toolbar shows back, and the bar-length rule for the L-R region.

#include "editor/EditorClicks.h"
#include "editor/EditorFixture.h"
#include "editor/EditorSongRules.h"

#include "widgets/TarvikValuePill.h"

#include <memory>

namespace
{
    // One change of the bar length, with the L-R region before and after it. Region positions are
    // in beats, four to a bar.
    struct BarsCase
    {
        int fromBars;
        double start, end;
        int toBars;
        double expectStart, expectEnd;
    };

    // An end within a quarter beat of the old loop end moves with it: 16.1 against 16 becomes 32.
    // Otherwise the region is cut at the new end. With two bars the new end is 8, so a start of
    // 7.5 or more resets the region to the whole loop, while 7.4 stays and its end is pushed to
    // 7.9 to keep half a beat.
    const BarsCase barsCases[] = {
        { 4, 4.0, 16.0, 2, 4.0, 8.0 },    // the end followed the loop end
        { 4, 12.0, 14.0, 2, 0.0, 8.0 },   // starts at or past the new end less half a beat
        { 8, 2.0, 20.0, 4, 2.0, 16.0 },   // clamped to the new end
        { 8, 2.0, 2.2, 4, 2.0, 2.5 },     // kept at least half a beat long
        { 4, 4.0, 16.1, 8, 4.0, 32.0 },   // within a quarter beat of the old end
        { 4, 7.4, 7.6, 2, 7.4, 7.9 },     // just before the limit, then lengthened
        { 2, 0.0, 4.0, 1, 0.0, 4.0 },     // a region ending at the new end stays
    };

    // Makes a song with the region switched on and the loop length given in bars.
    SequencerSong songOfBars (int bars, double start, double end)
    {
        SequencerSong song;
        song.loopLengthBeats = 4.0 * bars;
        song.regEn = 1;
        song.regStart = start;
        song.regEnd = end;
        return song;
    }

    // Pill labels contain a character outside ASCII, which juce::String must be told to read as
    // UTF-8.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}

class EditorToolbar : public EditorFixture
{
protected:
    TarvikValuePill& pill (const char* member) { return *dynamic_cast<TarvikValuePill*> (access->child (member)); }
    TarvikPianoRoll& roll() { return access->pianoRoll(); }
    // Reads the processor's song, not the roll's working copy, so a check through it proves that
    // an edit was really stored.
    const TrackNotes& track (int t) { return processor->getCurrentPatternSong().tracks[t]; }

    // Replaces track 1 with notes on successive beats, each half a beat long and a semitone above
    // the last, starting at 60. A count of 0 empties the track.
    void putNotes (int count)
    {
        auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());

        for (int i = 0; i < count; ++i)
        {
            song->tracks[0].notes[i].start = i;
            song->tracks[0].notes[i].len = 0.5;
            song->tracks[0].notes[i].midi = (std::uint8_t) (60 + i);
        }

        song->tracks[0].count = count;
        processor->setCurrentPatternSong (*song);
        // The roll edits its own working copy, so it has to load the new song before any command
        // is sent to it.
        roll().reloadFromProcessor();
    }

    bool click (const char* member) { return clickEditorChild (*access, member); }
};

TEST_F (EditorToolbar, BarLengthRegionRule)
{
    for (const auto& c : barsCases)
    {
        // Tests the rule as a plain function, without a window. The selector test further down
        // runs the same table through the user interface.
        auto song = std::make_unique<SequencerSong> (songOfBars (c.fromBars, c.start, c.end));
        setLoopLengthKeepingRegion (*song, 4.0 * c.toBars);
        EXPECT_DOUBLE_EQ (song->loopLengthBeats, 4.0 * c.toBars) << c.fromBars << " [" << c.start << ", " << c.end << "]";
        EXPECT_DOUBLE_EQ (song->regStart, c.expectStart) << c.fromBars << " [" << c.start << ", " << c.end << "]";
        EXPECT_DOUBLE_EQ (song->regEnd, c.expectEnd) << c.fromBars << " [" << c.start << ", " << c.end << "]";
    }
}

TEST_F (EditorToolbar, FillModifiers)
{
    using MK = juce::ModifierKeys;

    struct FillCase
    {
        int flags;
        bool force, flatRoot;
    };

    // Shift forces the fill. Alt forces it as well and also asks for the flat root, with or
    // without Shift. Ctrl changes nothing compared with a plain click.
    const FillCase cases[] = {
        { MK::leftButtonModifier, false, false },
        { MK::shiftModifier, true, false },
        { MK::altModifier, true, true },
        { MK::altModifier | MK::shiftModifier, true, true },
        { MK::ctrlModifier, false, false },
    };

    for (const auto& c : cases)
    {
        const auto request = fillRequestFor (MK (c.flags));
        EXPECT_EQ (request.force, c.force) << c.flags;
        EXPECT_EQ (request.flatRoot, c.flatRoot) << c.flags;
    }
}

TEST_F (EditorToolbar, BarLengthSelectorOneUndoStepAway)
{
    openEditor();
    auto& bars = access->barsBox();

    for (const auto& c : barsCases)
    {
        processor->setCurrentPatternSong (songOfBars (c.fromBars, c.start, c.end));
        roll().reloadFromProcessor();
        // Sets the selector to the old length silently. Otherwise it could already stand on the
        // new one from the row before, and choosing it again would send no change.
        bars.setSelectedId (c.fromBars, juce::dontSendNotification);

        // The synchronous notification runs the selector's handler before the call returns, so the
        // song can be read straight away.
        bars.setSelectedId (c.toBars, juce::sendNotificationSync);

        const auto& song = processor->getCurrentPatternSong();
        EXPECT_DOUBLE_EQ (song.loopLengthBeats, 4.0 * c.toBars) << c.fromBars;
        EXPECT_DOUBLE_EQ (song.regStart, c.expectStart) << c.fromBars;
        EXPECT_DOUBLE_EQ (song.regEnd, c.expectEnd) << c.fromBars;
        EXPECT_DOUBLE_EQ (roll().workingSong.loopLengthBeats, 4.0 * c.toBars) << c.fromBars;

        // One global undo step brings the old length and region back.
        ASSERT_TRUE (processor->performUndo ([this] (int) { return roll().undo(); })) << c.fromBars;
        // Reading the end of the region as well shows that length and region were stored as one
        // step, not two.
        EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().loopLengthBeats, 4.0 * c.fromBars) << c.fromBars;
        EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().regEnd, c.end) << c.fromBars;
    }
}

TEST_F (EditorToolbar, GridSelectorSetsCodeAndStep)
{
    openEditor();
    auto& grid = access->gridBox();

    // Item ids are one above the roll's snap codes, since JUCE keeps id 0 for no choice: item 6 is
    // code 5. Three eighth triplets fill a beat, hence a step of 1/3.
    grid.setSelectedId (6, juce::sendNotificationSync); // "1/8T"
    EXPECT_EQ (grid.getText(), "1/8T");
    EXPECT_EQ (roll().getSnapMode(), 5);
    EXPECT_DOUBLE_EQ (roll().snapBeats, 1.0 / 3.0);

    grid.setSelectedId (1, juce::sendNotificationSync); // "Grid"
    EXPECT_EQ (roll().getSnapMode(), 0);
    // The Grid item has no fixed step and takes the one the roll's grid currently has.
    EXPECT_DOUBLE_EQ (roll().snapBeats, roll().gridBeats());
}

TEST_F (EditorToolbar, SnapLookFollowsButtonAndRoll)
{
    openEditor();
    auto& snap = access->snapButton();
    ASSERT_TRUE (roll().isSnapEnabled());

    // Checks the button colours and the dimmed grid selector together, since both must follow the
    // same switch whether it was changed by a click or by a key.
    const auto expectLook = [&] (bool on)
    {
        EXPECT_EQ (snap.findColour (juce::TextButton::buttonColourId).getARGB(), on ? 0xffe3964au : 0xff1c222du);
        EXPECT_EQ (snap.findColour (juce::TextButton::textColourOffId).getARGB(), on ? 0xff12151bu : 0xff8a96aau);
        EXPECT_NEAR (access->gridBox().getAlpha(), on ? 1.0f : 0.62f, 0.005f); // stored in 8 bits
    };

    ASSERT_TRUE (click ("snapButton"));
    EXPECT_FALSE (roll().isSnapEnabled());
    expectLook (false);

    ASSERT_TRUE (click ("snapButton"));
    EXPECT_TRUE (roll().isSnapEnabled());
    expectLook (true);

    // The roll's S key goes the same way.
    EXPECT_TRUE (ComponentEvents (roll()).key ('S', {}, 's'));
    EXPECT_FALSE (roll().isSnapEnabled());
    expectLook (false);
}

TEST_F (EditorToolbar, ToolButtonsAndTheRollAgree)
{
    openEditor();

    ASSERT_TRUE (click ("toolButtons[1]"));
    EXPECT_EQ (roll().getTool(), TarvikPianoRoll::Tool::Draw);

    // Looks at all seven buttons, so a previous tool that stayed lit would fail too.
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ (access->toolButton (t).isSelected(), t == 1) << t;

    // A tool chosen in the roll (its number keys) lights its button.
    roll().setTool (TarvikPianoRoll::Tool::PitchCurve);

    for (int t = 0; t < 7; ++t)
        EXPECT_EQ (access->toolButton (t).isSelected(), t == 6) << t;
}

TEST_F (EditorToolbar, SelectAllAndDelete)
{
    openEditor();
    auto& del = *dynamic_cast<juce::Button*> (access->child ("deleteButton"));
    putNotes (0); // a new project's track 1 has notes

    // Moves away from the Select tool first, so that Select All has to switch back to it.
    ASSERT_TRUE (click ("toolButtons[2]"));
    ASSERT_TRUE (click ("selectAllButton"));
    EXPECT_EQ (roll().getTool(), TarvikPianoRoll::Tool::Select);
    EXPECT_TRUE (access->toolButton (0).isSelected());
    EXPECT_FALSE (access->toolButton (2).isSelected());
    // On an empty track Select All still changes the tool, but nothing is selected and Delete
    // stays disabled.
    EXPECT_FALSE (del.isEnabled());

    putNotes (3);
    ASSERT_TRUE (click ("selectAllButton"));
    EXPECT_TRUE (roll().hasSelection());
    EXPECT_TRUE (del.isEnabled());

    ASSERT_TRUE (click ("deleteButton"));
    EXPECT_EQ (track (0).count, 0);
    // Deleting the notes also removes the selection, and the button has to follow.
    EXPECT_FALSE (del.isEnabled());
}

TEST_F (EditorToolbar, NoteAndViewCommandsReachTheRoll)
{
    openEditor();
    putNotes (2);

    // Leg stretches the first note to meet the second.
    ASSERT_TRUE (click ("legatoButton"));
    // The notes start at beats 0 and 1 and are half a beat long, so the first grows from 0.5 to
    // 1.0.
    EXPECT_DOUBLE_EQ (track (0).notes[0].len, 1.0);

    ASSERT_TRUE (click ("bindButton"));
    EXPECT_NE (track (0).notes[0].lnk, 0);

    // The starting states are read rather than assumed, so the test holds whatever the defaults
    // are.
    const bool fold = roll().foldMode, follow = roll().followPlayhead;
    ASSERT_TRUE (click ("foldButton"));
    ASSERT_TRUE (click ("followButton"));
    EXPECT_NE (roll().foldMode, fold);
    EXPECT_NE (roll().followPlayhead, follow);
    ASSERT_TRUE (click ("foldButton"));
    EXPECT_EQ (roll().foldMode, fold);
}

TEST_F (EditorToolbar, ClearEmptiesTheTrackAndResetsItsPills)
{
    openEditor();
    putNotes (4);
    roll().setSwing (40.0f);
    ASSERT_FLOAT_EQ (track (0).swing, 40.0f);
    // Sets the pill to 40 without a notification, so it shows the value the track has before
    // clearing.
    pill ("swingPill").setValue (40.0f, false);

    ASSERT_TRUE (click ("clearButton"));
    EXPECT_EQ (track (0).count, 0);
    // Compared with the track itself, so the check covers the pill following the reset, not a
    // particular default.
    EXPECT_FLOAT_EQ (pill ("swingPill").getValue(), track (0).swing);
    EXPECT_FLOAT_EQ (pill ("pitchPill").getValue(), track (0).autoPitch);
}

TEST_F (EditorToolbar, TrackSettingsChangedShowsTheSong)
{
    openEditor();

    auto song = std::make_unique<SequencerSong> (processor->getCurrentPatternSong());
    // The selector has no entry for 20 bars and shows 16 instead. The song must keep its 80 beats:
    // had the selector's handler run, the length would have dropped to 64.
    song->loopLengthBeats = 80.0; // 20 bars, not a listed length
    song->tracks[0].swingDiv = 0;
    song->tracks[0].swing = 30.0f;
    song->tracks[0].autoPitch = 70.0f;
    processor->setCurrentPatternSong (*song);
    processor->setLyricText (processor->getCurrentPatternIndex(), 0, "la li lo", true);

    ASSERT_TRUE (roll().onTrackSettingsChanged != nullptr);
    // Calls the roll's callback by hand, because the song was changed behind the roll's back.
    roll().onTrackSettingsChanged();

    EXPECT_EQ (access->barsBox().getSelectedId(), 16);
    EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().loopLengthBeats, 80.0);
    EXPECT_EQ (pill ("swingPill").getLabel(), utf8 ("Swg 1/16 \xc2\xb7"));
    EXPECT_FLOAT_EQ (pill ("swingPill").getValue(), 30.0f);
    EXPECT_FLOAT_EQ (pill ("pitchPill").getValue(), 70.0f);
    EXPECT_EQ (access->lyricEditor().getText(), "la li lo");

    // Nothing went back through the selector's own handler.
    EXPECT_DOUBLE_EQ (processor->getCurrentPatternSong().loopLengthBeats, 80.0);
}

TEST_F (EditorToolbar, SwingMenuTicksAndChoices)
{
    openEditor();
    auto& swing = pill ("swingPill");

    struct TickCase
    {
        float value;
        int tickedAmount; // 0: none
    };

    // Amount items start at id 10 and are ticked when the pill's value is close to theirs. Item 12
    // is 50, and 51.6 is already too far from it, while 65 and 67 both tick item 13. A value such
    // as 60 lies between two items and ticks none.
    const TickCase ticks[] = { { 65.0f, 13 }, { 67.0f, 13 }, { 60.0f, 0 }, { 0.5f, 10 }, { 26.4f, 11 }, { 51.6f, 0 } };

    for (const auto& c : ticks)
    {
        swing.setValue (c.value, false);
        shownMenus.clear();
        ASSERT_TRUE (swing.onClick != nullptr);
        swing.onClick();
        ASSERT_EQ (shownMenus.size(), 1u);

        for (const auto& entry : menuEntries (shownMenus[0].menu))
            if (entry.id >= 10)
                EXPECT_EQ (entry.ticked, entry.id == c.tickedAmount) << c.value << " item " << entry.id;
    }

    const auto entries = menuEntries (shownMenus[0].menu);
    ASSERT_GE (entries.size(), 4u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "TRACK 1 SWING DIVISION");
    EXPECT_EQ (entries[1].id, 1);
    EXPECT_TRUE (entries[1].ticked);
    EXPECT_EQ (entries[2].id, 2);
    EXPECT_FALSE (entries[2].ticked);
    EXPECT_EQ (shownMenus[0].options.getTargetComponent(), &swing);

    // An amount goes through the pill to the roll.
    shownMenus[0].answer (12);
    // Checked in the pill and in the track, as the choice has to reach both.
    EXPECT_FLOAT_EQ (swing.getValue(), 50.0f);
    EXPECT_FLOAT_EQ (track (0).swing, 50.0f);

    shownMenus[0].answer (2);
    EXPECT_EQ (track (0).swingDiv, 0);
    EXPECT_EQ (swing.getLabel(), utf8 ("Swg 1/16 \xc2\xb7"));

    // The ticks are set when the menu is built, so a new menu is needed to see the changed
    // division.
    shownMenus.clear();
    swing.onClick();
    ASSERT_EQ (shownMenus.size(), 1u);
    const auto after = menuEntries (shownMenus[0].menu);
    EXPECT_FALSE (after[1].ticked);
    EXPECT_TRUE (after[2].ticked);

    // A header or a dismissed menu does nothing.
    shownMenus[0].answer (0);
    shownMenus[0].answer (-1);
    EXPECT_EQ (track (0).swingDiv, 0);
    EXPECT_FLOAT_EQ (track (0).swing, 50.0f);

    shownMenus[0].answer (1);
    EXPECT_EQ (track (0).swingDiv, 1);
    EXPECT_EQ (swing.getLabel(), utf8 ("Swg 1/8 \xc2\xb7"));
}

TEST_F (EditorToolbar, SwingPillDragAndDivisionToggle)
{
    openEditor();
    auto& swing = pill ("swingPill");
    // The pill needs a known size, because the drag below is given in its own coordinates.
    swing.setBounds (0, 0, 80, 24);

    const auto undoSteps = processor->getUndoStack().size();
    ComponentEvents events (swing);
    events.press (10.0f, 12.0f);
    events.dragTo (60.0f, 12.0f);
    events.release (60.0f, 12.0f);

    EXPECT_GT (swing.getValue(), 0.0f);
    // The drag writes through to the processor's song and to the roll's working copy, but adds no
    // entry to the undo stack.
    EXPECT_FLOAT_EQ (track (0).swing, swing.getValue());
    EXPECT_FLOAT_EQ (roll().workingSong.tracks[0].swing, swing.getValue());
    EXPECT_EQ (processor->getUndoStack().size(), undoSteps);

    // Right click flips the division and the label.
    ASSERT_TRUE (swing.onRightClick != nullptr);
    // The first flip goes from division 1 (1/8) to 0 (1/16), and the second one back again.
    swing.onRightClick();
    EXPECT_EQ (track (0).swingDiv, 0);
    EXPECT_EQ (swing.getLabel(), utf8 ("Swg 1/16 \xc2\xb7"));
    swing.onRightClick();
    EXPECT_EQ (track (0).swingDiv, 1);
    EXPECT_EQ (swing.getLabel(), utf8 ("Swg 1/8 \xc2\xb7"));

    // The pitch pill is the track's automatic pitch.
    auto& pitch = pill ("pitchPill");
    ASSERT_TRUE (pitch.onValueChange != nullptr);
    // The true asks for a notification. Without it the pill would change only its own display, and
    // the track would not hear of it.
    pitch.setValue (85.0f, true);
    EXPECT_FLOAT_EQ (track (0).autoPitch, 85.0f);
}
