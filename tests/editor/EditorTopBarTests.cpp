// The transport row and the top bar: what each click does to the processor's
// switches and the pattern's loop, and the click-volume texts.

#include "editor/EditorClicks.h"
#include "editor/EditorFixture.h"
#include "editor/EditorSongRules.h"

#include "support/ProcessorTestAccess.h"
#include "widgets/TarvikKeyButtons.h"
#include "widgets/TarvikMetronomeControl.h"

#include <memory>

namespace
{
    // One row gives the two switches and the region before a click, then what the click must
    // leave. A single expectOn is enough for the result because the click is expected to leave
    // loopEnabled and regEn equal, even when they start out different.
    struct LoopCase
    {
        const char* what;
        bool loopOn, regionOn;
        double start, end;
        bool expectOn;
        double expectStart, expectEnd;
    };

    // A loop of 16 beats throughout.
    const LoopCase loopCases[] = {
        { "region never drawn", true, false, 0.0, 0.0, true, 0.0, 16.0 },
        { "half a beat is replaced", false, false, 3.0, 3.5, true, 0.0, 16.0 },
        { "0.6 beat is kept", false, false, 3.0, 3.6, true, 3.0, 3.6 },
        { "loop on, region off: both on", true, false, 4.0, 12.0, true, 4.0, 12.0 },
        { "region on, loop off: both on", false, true, 4.0, 12.0, true, 4.0, 12.0 },
        { "both on: both off, region kept", true, true, 4.0, 12.0, false, 4.0, 12.0 },
    };

    // Builds the song a row starts from. The fixed length of 16 beats matters to the first two
    // rows, where the missing or too short region is replaced by the whole loop, 0 to 16.
    SequencerSong songWith (const LoopCase& c)
    {
        SequencerSong song;
        song.loopLengthBeats = 16.0;
        song.loopEnabled = c.loopOn ? 1 : 0;
        song.regEn = c.regionOn ? 1 : 0;
        song.regStart = c.start;
        song.regEnd = c.end;
        return song;
    }
}

class EditorTopBar : public EditorFixture
{
protected:
    // The kinds clicked in these tests are 0 play/pause, 1 stop, 2 rewind, 3 record and 4 loop.
    // The cast result is dereferenced unchecked, so kind must name an existing transport button.
    TarvikTransportButton& transport (int kind)
    {
        return *dynamic_cast<TarvikTransportButton*> (access->child ("transportButtons[" + juce::String (kind) + "]"));
    }

    // ASSERT_TRUE returns from this helper only, so a click that finds no button is reported but
    // the calling test runs on.
    void clickTransport (int kind)
    {
        ASSERT_TRUE (clickEditorChild (*access, "transportButtons[" + juce::String (kind) + "]"));
    }

    // This is the switch the clicks set. It is separate from processor->transportActive, which the
    // tests set by hand to stand for what the audio side reports.
    bool runSwitch() const { return TarvikAudioProcessorTestAccess::isTransportRunning (*processor); }
    // Both counters only gain from requests, so tests compare them before and after a click
    // instead of looking for a rewound position.
    int resets() const { return TarvikAudioProcessorTestAccess::transportResetRequests (*processor); }
    int cursorResets() const { return TarvikAudioProcessorTestAccess::liveCursorResetRequests (*processor); }
};

TEST_F (EditorTopBar, LoopToggleRule)
{
    // The rule is called on a bare song here, without an editor, so a failure in this test points
    // to the rule and not to the button's wiring.
    for (const auto& c : loopCases)
    {
        // toggleLoopRegion edits the song in place, so each row needs a fresh one.
        auto song = std::make_unique<SequencerSong> (songWith (c));
        // The short-region limit lies between two rows: 3.0 to 3.5 is 0.5 beat and becomes 0 to
        // 16, while 3.0 to 3.6 is 0.6 beat and stays.
        EXPECT_EQ (toggleLoopRegion (*song), c.expectOn) << c.what;
        EXPECT_EQ (song->loopEnabled != 0, c.expectOn) << c.what;
        EXPECT_EQ (song->regEn != 0, c.expectOn) << c.what;
        EXPECT_DOUBLE_EQ (song->regStart, c.expectStart) << c.what;
        EXPECT_DOUBLE_EQ (song->regEnd, c.expectEnd) << c.what;
        EXPECT_DOUBLE_EQ (song->loopLengthBeats, 16.0) << c.what;
    }
}

TEST_F (EditorTopBar, LoopButtonHandsTheSongBackAndLights)
{
    openEditor();

    for (const auto& c : loopCases)
    {
        // Replacing the whole song stops a row from starting with what the click of the row before
        // it left behind.
        processor->setCurrentPatternSong (songWith (c));
        // Read after the song is set, so that only a step added by the click itself would show.
        const auto undoSteps = processor->getUndoStack().size();

        clickTransport (4);

        const auto& song = processor->getCurrentPatternSong();
        // For a row that turns off, this passes when either switch is off; LoopToggleRule checks
        // the two one by one.
        EXPECT_EQ (song.loopEnabled != 0 && song.regEn != 0, c.expectOn) << c.what;
        EXPECT_DOUBLE_EQ (song.regStart, c.expectStart) << c.what;
        EXPECT_DOUBLE_EQ (song.regEnd, c.expectEnd) << c.what;
        EXPECT_EQ (transport (4).isActive(), c.expectOn) << c.what;
        // The piano roll works on its own workingSong, so the click has to hand it the changed
        // region too, or the roll would go on with the old one.
        EXPECT_DOUBLE_EQ (access->pianoRoll().workingSong.regEnd, c.expectEnd) << c.what;
        EXPECT_EQ (processor->getUndoStack().size(), undoSteps) << c.what;
    }
}

TEST_F (EditorTopBar, PlayPauseFollowsThePublishedStateNotTheRunSwitch)
{
    // No audio block runs in this test, so transportActive changes only where the test writes it.
    openEditor();

    // Stopped as published: play, nothing else.
    const int cursorsBefore = cursorResets();
    clickTransport (0);
    EXPECT_TRUE (runSwitch());
    EXPECT_EQ (cursorResets(), cursorsBefore);
    EXPECT_EQ (resets(), 0);

    // The audio thread has not published the start yet: a second press plays again.
    clickTransport (0);
    // transportActive is still false, so the click reads as play once more. Had the button flipped
    // the run switch instead, this second press would have turned it off.
    EXPECT_TRUE (runSwitch());

    // Running as published (the host may be the one running): stop, and the
    // live syllables start over.
    processor->transportActive = true;
    clickTransport (0);
    // The switch was on from the two presses before. Pausing asks for one restart of the live
    // syllables but no transport reset, so the position is kept.
    EXPECT_FALSE (runSwitch());
    EXPECT_EQ (cursorResets(), cursorsBefore + 1);
    EXPECT_EQ (resets(), 0);
}

TEST_F (EditorTopBar, StopAndRewindRequestEvenWhenStopped)
{
    openEditor();
    ASSERT_FALSE (runSwitch());

    // The run switch is already off, yet stop must still ask for a reset, as that is what takes a
    // paused song back.
    clickTransport (1);
    EXPECT_FALSE (runSwitch());
    EXPECT_EQ (resets(), 1);
    const int cursorsAfterStop = cursorResets();
    // Only a lower bound is checked, so a stop that asks for the cursor reset more than once
    // passes too.
    EXPECT_GE (cursorsAfterStop, 1);

    // Rewind & restart keeps the run switch as it is.
    processor->setTransportRunning (true);
    // Read after the switch is set, so a cursor reset made by setTransportRunning would not be
    // counted as the click's.
    const int cursors = cursorResets();
    clickTransport (2);
    EXPECT_TRUE (runSwitch());
    // The count runs on through the test: one request from stop and one from rewind.
    EXPECT_EQ (resets(), 2);
    EXPECT_EQ (cursorResets(), cursors + 1);
}

TEST_F (EditorTopBar, RecordArmsAndLights)
{
    openEditor();

    clickTransport (3);
    EXPECT_TRUE (processor->recordEnabled.load());
    EXPECT_TRUE (transport (3).isActive());

    clickTransport (3);
    EXPECT_FALSE (processor->recordEnabled.load());
    EXPECT_FALSE (transport (3).isActive());
}

TEST_F (EditorTopBar, SwitchesOfTheTopBar)
{
    // Must come before openEditor, so that the editor is built on this processor.
    makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    openEditor();

    // The starting state is read and not assumed; two clicks must lead back to it.
    const bool sync = processor->isDawSyncEnabled();
    ASSERT_TRUE (clickEditorChild (*access, "syncButton"));
    EXPECT_NE (processor->isDawSyncEnabled(), sync);
    ASSERT_TRUE (clickEditorChild (*access, "syncButton"));
    EXPECT_EQ (processor->isDawSyncEnabled(), sync);

    // CLICK takes the toggle's own state.
    auto& metronome = access->metronome();
    // triggerClick only posts the click to the message queue, so pumpMessages has to run before
    // the result can be read.
    metronome.clickButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE (metronome.clickButton.getToggleState());
    EXPECT_TRUE (processor->isMetronomeEnabled());
    metronome.clickButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (processor->isMetronomeEnabled());

    // PRE works through its attachment alone.
    metronome.preButton.triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ (parameterValue ("countIn"), 1.0f);

    // The latch is set by hand, since no audio runs here to clip; the click has to clear it.
    processor->clipLatch = true;
    ASSERT_TRUE (clickEditorChild (*access, "clipButton"));
    EXPECT_FALSE (processor->clipLatch.load());
}

TEST_F (EditorTopBar, PresetsSelectorFallsBackToItsTitle)
{
    openEditor();
    auto& box = *dynamic_cast<juce::ComboBox*> (access->child ("presetsBox"));
    // The test adds its own item, so there is something to choose whatever the box was filled
    // with.
    box.addItem ("Some Preset", 2);

    // The synchronous notification runs the box's handler before this call returns, so the next
    // line already sees id 2 replaced by the title's id 1.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), "Presets...");
}

TEST_F (EditorTopBar, ClickVolumeTexts)
{
    struct TextCase
    {
        const char* text;
        double volume;
    };

    // The leading number is read as a percentage, divided by 100 and clamped to 0 to 1, and what
    // follows it is ignored: "12.5" gives 0.125 and "150%" gives 1.0. Text without a finite number
    // gives 0.
    const TextCase readCases[] = {
        { " 45 % ", 0.45 }, { "150%", 1.0 }, { "-5%", 0.0 }, { "abc", 0.0 }, { "50%%", 0.5 },
        { "nan", 0.0 }, { "inf%", 0.0 }, { "", 0.0 }, { "12.5", 0.125 }, { "70 dB", 0.7 },
    };

    for (const auto& c : readCases)
        EXPECT_NEAR (TarvikMetronomeControl::volumeFromText (c.text), c.volume, 1.0e-12) << "'" << c.text << "'";

    // Four hundred nines are beyond the range of a double, yet the sign must still decide which
    // end the value is clamped to.
    const auto huge = juce::String::repeatedString ("9", 400);
    EXPECT_DOUBLE_EQ (TarvikMetronomeControl::volumeFromText (huge + "%"), 1.0);
    EXPECT_DOUBLE_EQ (TarvikMetronomeControl::volumeFromText ("-" + huge), 0.0);

    // 12.5 percent is shown rounded up, so the text loses precision: reading "13%" back gives
    // 0.13, not 0.125.
    EXPECT_EQ (TarvikMetronomeControl::volumeText (0.125), "13%");
    EXPECT_EQ (TarvikMetronomeControl::volumeText (0.7), "70%");
    EXPECT_EQ (TarvikMetronomeControl::volumeText (0.0), "0%");
    EXPECT_EQ (TarvikMetronomeControl::volumeText (1.0), "100%");
}

TEST_F (EditorTopBar, ClickVolumeTextsSurviveTheAttachment)
{
    openEditor();
    // A JUCE slider attachment installs its own text functions on the slider. Asking the knob, and
    // not the static functions, shows that the control's own texts are the ones in force once the
    // editor is open.
    auto& knob = access->metronome().volumeSlider;

    EXPECT_EQ (knob.getTextFromValue (0.125), "13%");
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("50%%"), 0.5);
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("nan"), 0.0);

    // Typed into the knob, the value reaches the parameter.
    knob.setValue (knob.getValueFromText (" 45 % "), juce::sendNotificationSync);
    // The tolerance covers the trip through the parameter's float value.
    EXPECT_NEAR (parameterValue ("metroVol"), 0.45f, 1.0e-4f);
}
