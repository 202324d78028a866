// What closing the editor leaves behind in the processor, what it takes with
// it, and the refresh of the bars selector and the track rows.

#include "editor/EditorFixture.h"
#include "support/ProcessorTestAccess.h"

// Adds no helpers to the fixture. The tests here close the editor and then read the processor,
// which outlives it, or call the track refresh directly without a tick.
class EditorTeardown : public EditorFixture
{
};

TEST_F (EditorTeardown, AnOpenEqPopoverGoesWithTheEditor)
{
    openEditor();
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 120);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 100, 100, 20, 20 }, editor.get());
    // The box deletes itself later, so the test watches it through a pointer that turns null by
    // itself when that happens.
    juce::Component::SafePointer<juce::CallOutBox> watched (&box);
    // Registers the box as the editor's open EQ popover, which is how closing the editor finds it.
    access->eqCallout() = &box;

    closeEditor();
    // The box must still exist at this point, only hidden, detached and no longer modal. Its
    // deletion waits for the message loop.
    ASSERT_NE (watched.getComponent(), nullptr);
    EXPECT_FALSE (watched->isVisible());
    EXPECT_EQ (watched->getParentComponent(), nullptr);
    EXPECT_FALSE (watched->isCurrentlyModal (false));

    // Its launcher deletes it, with its content, on the next turn of the message loop.
    pumpMessages (20);
    EXPECT_EQ (watched.getComponent(), nullptr);

    // Nothing of it is left for a new editor either.
    openEditor();
    EXPECT_EQ (access->eqCallout().getComponent(), nullptr);
}

TEST_F (EditorTeardown, KeyboardPanelAndSizeTravelThroughTheProcessor)
{
    openEditor();
    editor->setSize (1500, 900);
    access->setKeyboardPanel (82.0f, true);
    closeEditor();

    // The stored height is the one without the keyboard panel. Reopening adds the panel again, so
    // 900 comes back as a window of 982, and repeated closing and opening does not make it grow.
    EXPECT_TRUE (processor->getPianoRollViewState().showTestKeyboard);
    EXPECT_EQ (processor->getEditorSize(), (std::pair { 1500, 900 }));

    openEditor();
    EXPECT_TRUE (access->keyboardShown());
    EXPECT_EQ (access->baseHeight(), 900);
    EXPECT_EQ (editor->getHeight(), 900 + 82);
    EXPECT_EQ (editor->getWidth(), 1500);

    // Closed with the panel shut, a window below the limits keeps the stored size.
    access->setKeyboardPanel (0.0f, false);
    // The limits are lifted only to allow a size the editor would normally refuse. 1200 is under
    // the minimum width of 1336, so closing must not store it.
    editor->setResizeLimits (1, 1, 10000, 10000);
    editor->setSize (1200, 800);
    closeEditor();

    EXPECT_FALSE (processor->getPianoRollViewState().showTestKeyboard);
    EXPECT_EQ (processor->getEditorSize(), (std::pair { 1500, 900 }));
}

TEST_F (EditorTeardown, ATypedPatternNameIsDiscarded)
{
    const auto before = processor->getPatternName (4);
    openEditor();
    // The name is typed but never confirmed, so closing must drop it rather than write it to
    // pattern 4.
    access->openRename (4, "Bridge");
    closeEditor();

    EXPECT_EQ (processor->getPatternName (4), before);
}

TEST_F (EditorTeardown, OnlyParameterSnapshotsStayInTheHistory)
{
    openEditor();

    // Builds one history entry of the given kind. Only parameter snapshots carry values, which
    // lets the end of the test check that the survivors kept their contents.
    const auto entry = [] (std::uint8_t kind, int pattern)
    {
        UndoEntry e;
        e.kind = kind;
        e.pattern = pattern;

        if (kind == UndoEntry::parameterSnapshot)
            e.values.assign (4, 0.5f);

        return e;
    };

    // Roll steps stand at the start, in the middle and at the end, with snapshots between them, so
    // a removal that skips a neighbour or stops early leaves the wrong count. Both stacks get the
    // same five entries.
    for (auto* stack : { &processor->getUndoStack(), &processor->getRedoStack() })
    {
        stack->clear();
        stack->push_back (entry (UndoEntry::pianoRollStep, 0));
        stack->push_back (entry (UndoEntry::parameterSnapshot, -1));
        stack->push_back (entry (UndoEntry::pianoRollStep, 3));
        stack->push_back (entry (UndoEntry::parameterSnapshot, -1));
        stack->push_back (entry (UndoEntry::pianoRollStep, 11));
    }

    closeEditor();

    for (auto* stack : { &processor->getUndoStack(), &processor->getRedoStack() })
    {
        // Two of five entries remain. The roll steps go because the roll that could replay them
        // closes with the editor.
        ASSERT_EQ (stack->size(), 2u);

        for (const auto& e : *stack)
        {
            EXPECT_EQ (e.kind, UndoEntry::parameterSnapshot);
            EXPECT_EQ (e.values.size(), 4u);
        }
    }
}

TEST_F (EditorTeardown, AHeldOnScreenKeyIsReleased)
{
    openEditor();
    access->keyboardState().noteOn (1, 64, 0.8f);

    LiveMidiEvent events[16];
    // Empties the FIFO of the note-on, so whatever is found after closing was sent by the closing
    // itself.
    ASSERT_EQ (TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, events, 16), 1);
    EXPECT_EQ (events[0].kind, LiveMidiEvent::noteOn);

    closeEditor();

    const int n = TarvikAudioProcessorTestAccess::drainLiveFifo (*processor, events, 16);
    // Exactly one event is expected: the release of key 64, without which the note would go on
    // sounding with no key left to lift.
    ASSERT_EQ (n, 1);
    EXPECT_EQ (events[0].kind, LiveMidiEvent::noteOff);
    EXPECT_EQ (events[0].note, 64);
}

TEST_F (EditorTeardown, TrackRowsShowTheEnabledTracks)
{
    struct Case
    {
        int tracks;
        bool addShown, removeShown;
    };

    // The add button disappears at three tracks and the remove button at one, so both show only in
    // the middle case.
    const Case cases[] = { { 1, true, false }, { 2, true, true }, { 3, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tracks);
        openEditor();
        processor->setEnabledTrackCount (c.tracks);
        // The refresh is called directly, so the result does not depend on a timer tick.
        access->refreshTrackControls();

        for (int t = 0; t < 3; ++t)
            for (const char* member : { "muteButtons", "soloButtons", "gainFaders", "panKnobs", "widthKnobs",
                                        "trackMeters", "eqButtons", "trackCards" })
            {
                // Children of arrays are looked up as member name plus index, for example
                // "muteButtons[0]".
                auto* control = access->child (juce::String (member) + "[" + juce::String (t) + "]");
                EXPECT_EQ (control->isVisible(), t < c.tracks) << member << " " << t;
                EXPECT_EQ (control->getAlpha(), 1.0f) << member << " " << t;
            }

        EXPECT_EQ (access->child ("addTrackButton")->isVisible(), c.addShown);
        EXPECT_EQ (access->child ("removeTrackButton")->isVisible(), c.removeShown);

        // The layout followed: the rows of hidden tracks have no frame.
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (access->trackRowBounds (t).isEmpty(), t >= c.tracks) << t;
    }
}

TEST_F (EditorTeardown, FewerTracksMoveTheActiveTrackInside)
{
    processor->setEnabledTrackCount (3);
    processor->setActiveTrack (2);
    openEditor();
    ASSERT_EQ (access->activeTrack(), 2);

    processor->setEnabledTrackCount (2);
    access->refreshTrackControls();

    // Track index 2 no longer exists with two tracks, so the last valid one, 1, takes over in the
    // editor and in the processor alike.
    EXPECT_EQ (access->activeTrack(), 1);
    EXPECT_EQ (processor->getActiveTrack(), 1);
}

TEST_F (EditorTeardown, BarsSelectorKeepsItsChoiceThroughARefresh)
{
    openEditor();
    auto& bars = access->barsBox();
    // Chosen without a notification, so the pattern keeps its own length and the selector differs
    // from it during the refresh.
    bars.setSelectedId (16, juce::dontSendNotification);
    access->refreshTrackControls();

    // Still eight items: a refresh must not add the list a second time.
    EXPECT_EQ (bars.getNumItems(), 8);
    EXPECT_EQ (bars.getSelectedId(), 16);

    // With nothing chosen it falls back to the pattern's own length.
    bars.setSelectedId (0, juce::dontSendNotification);
    // Id 0 is JUCE's "nothing chosen", and that is the state in which the refresh consults the
    // pattern.
    access->refreshTrackControls();
    EXPECT_EQ (bars.getSelectedId(),
               TarvikAudioProcessorEditor::barsItemForLoopBeats (processor->getCurrentPatternSong().loopLengthBeats));
}
