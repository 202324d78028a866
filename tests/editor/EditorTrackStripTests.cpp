// The track rows and the active track's selectors: track count, MIDI channel,
// lyric language and the harmonize-interval menu.

#include "editor/EditorClicks.h"
#include "editor/EditorFixture.h"

#include "widgets/TarvikTrackMeter.h"

namespace
{
    // The cast result is dereferenced unchecked, so member must name an existing combo box.
    juce::ComboBox& box (const EditorTestAccess& access, const char* member)
    {
        return *dynamic_cast<juce::ComboBox*> (access.child (member));
    }

    // Given to both performUndo and performRedo. It changes nothing itself, so the values checked
    // afterwards were put back by the processor.
    bool noPianoRollStep (int) { return false; }
}

class EditorTrackStrip : public EditorFixture
{
protected:
    int tracks() const { return processor->getEnabledTrackCount(); }
};

TEST_F (EditorTrackStrip, AddAndRemoveTracks)
{
    openEditor();
    ASSERT_EQ (tracks(), 1);

    // The last track cannot be removed: the click gets through, but the count stays at one.
    ASSERT_TRUE (clickEditorChild (*access, "removeTrackButton"));
    EXPECT_EQ (tracks(), 1);

    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));
    EXPECT_EQ (tracks(), 2);
    // Adding a track also makes it the active one, in the editor and in the processor alike.
    EXPECT_EQ (access->activeTrack(), 1);
    EXPECT_EQ (processor->getActiveTrack(), 1);

    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));
    EXPECT_EQ (tracks(), 3);
    EXPECT_EQ (access->activeTrack(), 2);

    // The button is hidden at three; a click that still arrives changes nothing.
    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));
    EXPECT_EQ (tracks(), 3);
    EXPECT_EQ (access->activeTrack(), 2);

    ASSERT_TRUE (clickEditorChild (*access, "removeTrackButton"));
    EXPECT_EQ (tracks(), 2);
    // The removed track was the active one, so the one below it takes over.
    EXPECT_EQ (access->activeTrack(), 1);

    // A meter click selects its track.
    auto& meter = *dynamic_cast<TarvikTrackMeter*> (access->child ("trackMeters[0]"));
    // Calling an unset callback would end the test, so it is asserted first.
    ASSERT_TRUE (meter.onClick != nullptr);
    meter.onClick();
    EXPECT_EQ (access->activeTrack(), 0);
}

TEST_F (EditorTrackStrip, MidiChannelChoicesAreOneUndoStepEach)
{
    openEditor();
    auto& midi = box (*access, "midiChannelBox");

    struct ChannelCase
    {
        int id;
        float value;
    };

    // The box id is the channel value itself, except for 100, which stands for 0 because a combo
    // box uses id 0 for no selection. Neighbouring ids differ, since choosing the id already
    // selected sends no notification.
    const ChannelCase cases[] = { { 16, 16.0f }, { 100, 0.0f }, { 17, 17.0f }, { 1, 1.0f } };

    for (const auto& c : cases)
    {
        // From the second round on this is the previous case's value, left there by the redo at
        // the end of the loop.
        const float before = parameterValue ("t1MidiCh");
        const auto steps = processor->getUndoStack().size();

        midi.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameterValue ("t1MidiCh"), c.value) << c.id;
        // Read before the undo below, which would change the stack again.
        EXPECT_EQ (processor->getUndoStack().size(), steps + 1) << c.id;

        ASSERT_TRUE (processor->performUndo (noPianoRollStep)) << c.id;
        EXPECT_FLOAT_EQ (parameterValue ("t1MidiCh"), before) << c.id;
        ASSERT_TRUE (processor->performRedo (noPianoRollStep)) << c.id;
    }

    // The active track's own parameter.
    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));
    // The same box now writes to the second track. Track 1 must keep 1.0, the value of the last
    // case after its redo.
    midi.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue ("t2MidiCh"), 5.0f);
    EXPECT_FLOAT_EQ (parameterValue ("t1MidiCh"), 1.0f);
}

TEST_F (EditorTrackStrip, LanguageGoesToTheCurrentPatternOnly)
{
    openEditor();
    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));

    // Id 3 is Swedish and id 2 English. The added track, index 1, is active, so the first track
    // must stay on automatic.
    box (*access, "languageBox").setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor->getTrackLanguage (1), Language::swedish);
    EXPECT_EQ (processor->getTrackLanguage (0), Language::automatic);

    // The second pattern was never given a language, so the same track reads automatic there;
    // going back must bring the Swedish setting back.
    processor->setCurrentPattern (1, false);
    EXPECT_EQ (processor->getTrackLanguage (1), Language::automatic);
    processor->setCurrentPattern (0, false);
    EXPECT_EQ (processor->getTrackLanguage (1), Language::swedish);

    box (*access, "languageBox").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->getTrackLanguage (1), Language::english);
}

TEST_F (EditorTrackStrip, HarmonizeMenuTicksTheModeAndKeepsItsTrack)
{
    openEditor();
    // Set before the menu opens, because the tick is decided when the menu is built.
    setParameter ("t1HarmMode", 3.0f);

    ASSERT_TRUE (clickEditorChild (*access, "harmonizeModeButton"));
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0].options.getTargetComponent(), access->child ("harmonizeModeButton"));

    const char* const expected[] = { "+5th (Fifth)", "-12 Oct (Sub Octave)", "+3rd Maj (Major Third)",
                                     "+3rd Min (Minor Third)", "+12 Oct (High Octave)", "Choir Unison (Stereo)" };
    const auto entries = menuEntries (shownMenus[0].menu);
    ASSERT_EQ (entries.size(), 6u);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (entries[(size_t) i].id, i + 1);
        EXPECT_EQ (entries[(size_t) i].text, expected[i]);
        // Modes count from zero and item ids from one, so mode 3 is the entry at index 3, with id
        // 4.
        EXPECT_EQ (entries[(size_t) i].ticked, i == 3) << i;
    }

    // Another track becomes active while the menu is open.
    ASSERT_TRUE (clickEditorChild (*access, "addTrackButton"));
    ASSERT_EQ (access->activeTrack(), 1);
    const float secondTrack = parameterValue ("t2HarmMode");
    // Read after the track was added, so only the menu's answer is counted.
    const auto steps = processor->getUndoStack().size();

    // Id 5 means mode 4. It must go to the track the menu was opened for, although the second
    // track is active by now.
    shownMenus[0].answer (5);
    EXPECT_FLOAT_EQ (parameterValue ("t1HarmMode"), 4.0f);
    EXPECT_FLOAT_EQ (parameterValue ("t2HarmMode"), secondTrack);
    EXPECT_EQ (processor->getUndoStack().size(), steps + 1);
}

TEST_F (EditorTrackStrip, DismissedHarmonizeMenuChangesNothing)
{
    openEditor();
    ASSERT_TRUE (clickEditorChild (*access, "harmonizeModeButton"));
    ASSERT_EQ (shownMenus.size(), 1u);

    // The default mode is the one ticked.
    int ticked = 0;
    // Adds up the ids of the ticked entries. Ids start at 1, so a total of 1 means that the first
    // item is ticked and no other.
    for (const auto& entry : menuEntries (shownMenus[0].menu))
        ticked += entry.ticked ? entry.id : 0;
    EXPECT_EQ (ticked, 1);

    const auto steps = processor->getUndoStack().size();
    const float before = parameterValue ("t1HarmMode");

    // 0 is what a popup menu returns when dismissed, 7 is one past the last item and -1 lies below
    // the range. None may write the parameter or add an undo step.
    for (int result : { 0, 7, -1 })
        shownMenus[0].answer (result);

    EXPECT_FLOAT_EQ (parameterValue ("t1HarmMode"), before);
    EXPECT_EQ (processor->getUndoStack().size(), steps);

    // A result after the editor closed.
    auto answer = shownMenus[0].answer;
    shownMenus.clear();
    closeEditor();
    // While the editor was open, 2 would have chosen mode 1, so an unchanged value shows that the
    // answer was ignored.
    answer (2);
    EXPECT_FLOAT_EQ (parameterValue ("t1HarmMode"), before);
}

TEST_F (EditorTrackStrip, MuteAndSoloGoThroughTheirAttachments)
{
    openEditor();

    // The clicks run mute, solo, mute, so the last check also shows that solo in between did not
    // disturb the mute toggle.
    ASSERT_TRUE (clickEditorChild (*access, "muteButtons[0]"));
    EXPECT_FLOAT_EQ (parameterValue ("track1Mute"), 1.0f);
    ASSERT_TRUE (clickEditorChild (*access, "soloButtons[0]"));
    EXPECT_FLOAT_EQ (parameterValue ("track1Solo"), 1.0f);
    ASSERT_TRUE (clickEditorChild (*access, "muteButtons[0]"));
    EXPECT_FLOAT_EQ (parameterValue ("track1Mute"), 0.0f);
}
