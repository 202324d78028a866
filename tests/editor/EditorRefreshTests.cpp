// The refresh pass: its texts as pure functions, and what one tick pushes into
// the window from the processor's published values, parameters and FIFO.

#include "editor/EditorFixture.h"
#include "editor/EditorRefresh.h"

#include "model/ParameterIds.h"

#include <vector>

namespace
{
    // One note as the test tables write it, with times in beats. The last two values may be left
    // out, so { "la", 0, 1 } is an unmuted note from beat 0 to beat 1 with syllable number 0.
    struct NoteSpec
    {
        const char* text;
        double start;
        double length;
        int syllable = 0;
        bool muted = false;
    };

    // Builds a track by appending the specs in order, so a spec's position in the list is the
    // note's index in the track. ReadoutPicksTheSungNote relies on that when it names the last
    // started note. Muted notes take an index as well.
    TrackNotes makeTrack (const std::vector<NoteSpec>& specs)
    {
        TrackNotes track;

        for (const auto& spec : specs)
        {
            // Takes the next slot and counts it in one step, so count matches the number of filled
            // slots after each pass.
            auto& note = track.notes[track.count++];
            copySyllableText (note.txt, juce::String (spec.text));
            note.start = spec.start;
            note.len = spec.length;
            note.syllableIndex = (std::int16_t) spec.syllable;
            note.mut = spec.muted ? 1 : 0;
        }

        return track;
    }

    // Builds a syllable plan the same way. An empty list gives a plan without syllables, which the
    // readout and the strip show differently from a filled one.
    SyllablePlan makePlan (const std::vector<const char*>& syllables)
    {
        SyllablePlan plan;

        for (const auto* text : syllables)
            copySyllableText (plan.lyric[plan.lyricCount++].text, juce::String (text));

        return plan;
    }

    // Finds a child by the editor's member name and casts it to the type the test needs. A failed
    // cast is reported under the name that was asked for.
    template <typename Type>
    Type& childAs (EditorTestAccess& access, const char* name)
    {
        auto* typed = dynamic_cast<Type*> (access.child (name));
        EXPECT_NE (typed, nullptr) << name;
        return *typed;
    }

    juce::Colour labelColour (juce::Label& label) { return label.findColour (juce::Label::textColourId); }
}

//==============================================================================
TEST (EditorRefreshText, TransportTimeText)
{
    struct Row { double seconds, beat; bool daw; const char* expected; };

    // Bars and beats both count from 1, with four beats to a bar: beat 5.0 is one full bar plus
    // one beat, so 2.2, and 16.0 gives 5.1. Tenths are cut off, not rounded, so 3599.95 s stays at
    // 59:59.9. Huge values stop at 1440 minutes and at bar 1000001.
    const Row rows[] = {
        { 0.0, 0.0, false, "00:00.0  |  1.1" },
        { 0.0, 5.0, false, "00:00.0  |  2.2" },
        { 75.35, 3.99, false, "01:15.3  |  1.4" },
        { 75.35, 16.0, true, "01:15.3  |  5.1 (DAW)" },
        { 3599.95, 7.5, false, "59:59.9  |  2.4" },
        // Damaged values show the start, never a garbage field.
        { -3.0, -1.0, false, "00:00.0  |  1.1" },
        { std::nan (""), HUGE_VAL, false, "00:00.0  |  1.1" },
        { 1.0e12, 1.0e12, false, "1440:00.0  |  1000001.1" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (transportTimeText (row.seconds, row.beat, row.daw), juce::String (row.expected)) << row.seconds << " " << row.beat;

    // The processor counts the beat up 1..4; the display counts the beats left.
    EXPECT_EQ (countInText (1), "COUNT-IN: 4 / 4");
    EXPECT_EQ (countInText (4), "COUNT-IN: 1 / 4");
    // A count past the fourth beat is held at 4, so the display never goes below 1 / 4.
    EXPECT_EQ (countInText (9), "COUNT-IN: 1 / 4");
}

TEST (EditorRefreshText, ReadoutPicksTheSungNote)
{
    const auto abc = makePlan ({ "a", "b", "c" });
    const auto none = makePlan ({});

    // The rows point at the two plans above, so the plans have to be declared first. lastStarted
    // is an index into all notes of the track, muted ones included, and -1 means that no note has
    // started. The numbers in the expected text count unmuted notes only.
    struct Row
    {
        const char* name;
        std::vector<NoteSpec> notes;
        const SyllablePlan* plan;
        int lastStarted;
        double playhead;
        const char* expected;
    };

    // With no started note and nothing under a playhead at -1, the first unmuted note shows. Where
    // notes overlap, the later one wins: at 1.5 both la (0 to 4) and li (1 to 3) sound, and li is
    // shown. Syllable numbers wrap around the plan's three entries: 4 gives index 1 (b), while -1
    // and -7 both give index 2 (c). A leading ~ marks a hold, which borrows the text of an earlier
    // note.
    const Row rows[] = {
        { "muted notes are not counted", { { "la", 0, 1, 0, true }, { "li", 1, 1 }, { "lo", 2, 1 } }, &abc, -1, -1.0, "li (1/2)" },
        { "all muted", { { "la", 0, 1, 0, true } }, &abc, 0, 0.0, "-- (0/0)" },
        { "no notes", {}, &abc, -1, 0.0, "-- (0/0)" },
        { "a hold shows what it holds", { { "la", 0, 1 }, { "-", 1, 1 } }, &abc, 1, 0.0, "~la (2/2)" },
        { "underscore holds too", { { "", 0, 1, 1 }, { "_", 1, 1 } }, &abc, -1, 1.5, "~b (2/2)" },
        { "a hold keeps the last text past another hold", { { "la", 0, 1 }, { "-", 1, 1 }, { "_", 2, 1 } }, &abc, 2, 0.0, "~la (3/3)" },
        { "a hold with nothing before it", { { "-", 0, 1 }, { "la", 1, 1 } }, &abc, -1, 0.5, "~ (1/2)" },
        { "a hold skips a note without syllables", { { "", 0, 1 }, { "-", 1, 1 } }, &none, 1, 0.0, "~ (2/2)" },
        { "a hold skips a muted note", { { "la", 0, 1 }, { "lu", 1, 1, 0, true }, { "-", 2, 1 } }, &abc, 2, 0.0, "~la (2/2)" },
        { "the started note wins over the playhead", { { "la", 0, 1 }, { "li", 1, 1 } }, &abc, 1, 0.5, "li (2/2)" },
        { "a started muted note falls back to the playhead", { { "la", 0, 1 }, { "li", 1, 1, 0, true }, { "lo", 2, 1 } }, &abc, 1, 2.5, "lo (2/2)" },
        { "the last note under the playhead", { { "la", 0, 4 }, { "li", 1, 2 }, { "lo", 3, 2 } }, &abc, -1, 1.5, "li (2/3)" },
        { "a note starting just after the playhead counts", { { "la", 0, 1 }, { "li", 1.000005, 1 } }, &abc, -1, 1.0, "li (2/2)" },
        { "a note's end is outside it", { { "la", 0, 1 }, { "li", 2, 1 } }, &abc, -1, 1.0, "la (1/2)" },
        { "plan syllable by number", { { "", 0, 1, 4 } }, &abc, -1, 0.0, "b (1/1)" },
        { "negative numbers wrap", { { "", 0, 1, -1 } }, &abc, -1, 0.0, "c (1/1)" },
        { "far negative numbers wrap", { { "", 0, 1, -7 } }, &abc, -1, 0.0, "c (1/1)" },
        { "an empty plan shows dashes", { { "", 0, 1, 2 } }, &none, -1, 0.0, "-- (1/1)" },
    };

    for (const auto& row : rows)
    {
        const auto track = makeTrack (row.notes);
        EXPECT_EQ (syllableReadoutText (readTrackSyllable (track, *row.plan, row.lastStarted, row.playhead)),
                   juce::String (row.expected)) << row.name;
    }
}

TEST (EditorRefreshText, SyllableStripAndLcd)
{
    // Track and cursor are zero-based here, so track 1 prints as T2 and cursor 1 puts the brackets
    // around the second syllable.
    EXPECT_EQ (buildSyllableStripText (1, makePlan ({ "a", "b", "c" }), 5, 1),
               "  T2 Syllables (3 syl / 5 notes):  a  |  [b]  |  c");
    // A cursor of -1 brackets nothing.
    EXPECT_EQ (buildSyllableStripText (0, makePlan ({ "a", "b" }), 0, -1), "  T1 Syllables (2 syl / 0 notes):  a  |  b");
    // An empty plan has its own wording, and cursor 0 has no syllable to mark.
    EXPECT_EQ (buildSyllableStripText (2, makePlan ({}), 4, 0), "  T3 Syllables (0/4 notes): (empty)");

    SyllableReadout readout;
    readout.text = "la";
    // The readout's index already counts from 1 and is printed unchanged as 2/5.
    readout.index = 2;
    readout.count = 5;

    // M4's first voice sings an octave down; its eighth does not.
    EXPECT_EQ (lcdText (0, 3, 0, false, 0, readout),
               "  TRACK 1  |  M4: Desktop 84 (1984-94 Desktop Speech)\n"
               "  Dict: EN  |  Voice: Classic 84 [-1 oct] (1/8)\n"
               "  Active: 0/9  |  Syl: la (2/5)");
    // Voice 99 is past the end of the machine's list and is held at the last one, shown as 8/8. A
    // default readout prints dashes and 0/0.
    EXPECT_EQ (lcdText (2, 3, 99, true, 9, SyllableReadout {}),
               "  TRACK 3  |  M4: Desktop 84 (1984-94 Desktop Speech)\n"
               "  Dict: SV  |  Voice: TriChord [-1 oct] (8/8)\n"
               "  Active: 9/9  |  Syl: -- (0/0)");
}

TEST (EditorRefreshText, EqStageShapesTheSound)
{
    struct Row { const char* name; EqStageValues stage; bool lit; };

    // The values are the on switch, the high-pass and low-pass in Hz, then low, mid and high gain
    // in dB. The second row sits on the limits that still count as flat: 22 Hz, 19,500 Hz and 0.05
    // dB either way. The five rows after it each move a single value beyond its limit, so each
    // condition is proved alone.
    const Row rows[] = {
        { "flat", { true, 20.0f, 20000.0f, 0.0f, 0.0f, 0.0f }, false },
        { "edges of flat", { true, 22.0f, 19500.0f, 0.05f, -0.05f, 0.05f }, false },
        { "high-pass 23 Hz", { true, 23.0f, 20000.0f, 0.0f, 0.0f, 0.0f }, true },
        { "low-pass 19,499 Hz", { true, 20.0f, 19499.0f, 0.0f, 0.0f, 0.0f }, true },
        { "low +0.06 dB", { true, 20.0f, 20000.0f, 0.06f, 0.0f, 0.0f }, true },
        { "mid -0.06 dB", { true, 20.0f, 20000.0f, 0.0f, -0.06f, 0.0f }, true },
        { "high +3 dB", { true, 20.0f, 20000.0f, 0.0f, 0.0f, 3.0f }, true },
        { "stage off", { false, 200.0f, 2000.0f, 6.0f, 6.0f, 6.0f }, false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (eqStageShapes (row.stage), row.lit) << row.name;
}

TEST (EditorRefreshText, SelectorsAndWheels)
{
    const char* const harmony[] = { "Harm: +5th", "Harm: -Oct", "Harm: +3M", "Harm: +3m", "Harm: +Oct", "Harm: Uni" };

    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ (harmonyModeText (mode), harmony[mode]);

    // Modes outside 0 to 5 are held at the nearest end.
    EXPECT_EQ (harmonyModeText (-3), "Harm: +5th");
    EXPECT_EQ (harmonyModeText (40), "Harm: Uni");

    struct Channel { int channel; const char* card; int item; };

    // Channel 0 has an empty card text and uses item 100, because JUCE reserves item id 0 for
    // "nothing chosen". Values above 16 count as 17, which is All, and negative ones count as 0.
    for (const auto& c : { Channel { 0, "", 100 }, Channel { 1, "Ch1", 1 }, Channel { 16, "Ch16", 16 },
                           Channel { 17, "All", 17 }, Channel { 99, "All", 17 }, Channel { -4, "", 100 } })
    {
        EXPECT_EQ (midiChannelCardText (c.channel), c.card) << c.channel;
        EXPECT_EQ (midiChannelItemId (c.channel), c.item) << c.channel;
    }

    struct Bend { float range; int option; };

    // The range is mapped to one of four options, but not always to the nearest: 19 is closer to
    // 24 and still gives 12, and 20 is the first tested value that gives 24. The step from 2 to 7
    // lies at 4.5. NaN gives the smallest option.
    for (const auto& b : { Bend { 1.0f, 2 }, Bend { 4.4f, 2 }, Bend { 4.5f, 7 }, Bend { 9.0f, 7 }, Bend { 10.0f, 12 },
                           Bend { 19.0f, 12 }, Bend { 20.0f, 24 }, Bend { 24.0f, 24 }, Bend { std::nanf (""), 2 } })
        EXPECT_EQ (pitchWheelOptionForBendRange (b.range), b.option) << b.range;

    EXPECT_EQ (pitchWheelTooltip (12), "Pitch Bend Wheel (Range: +/-12 st; press & drag bottom box to change)");
    // The wheel position is rounded to a whole percent, so 0.426 reads 43%.
    EXPECT_EQ (modWheelTooltip (0.426f, 2),
               "Mod Wheel / CC1: 43% -> Vocal Grit (press & drag bottom box to change, double-click wheel to reset)");
    // Target 9 is out of range and shows the last target's name. The hint in parentheses is cut
    // off before comparing.
    EXPECT_EQ (modWheelTooltip (1.0f, 9).upToFirstOccurrenceOf (" (", false, false), "Mod Wheel / CC1: 100% -> Whisper Mix");

    struct Machine { float raw; int machine; };

    // The parameter counts machines from 1 and the result counts from 0. The value is rounded
    // first: 4.49 becomes machine 4, index 3. Values outside 1 to 10 go to the nearest end, and
    // NaN gives the first machine.
    for (const auto& m : { Machine { 1.0f, 0 }, Machine { 10.0f, 9 }, Machine { 0.0f, 0 }, Machine { 14.0f, 9 },
                           Machine { 4.49f, 3 }, Machine { std::nanf (""), 0 } })
        EXPECT_EQ (machineIndexForValue (m.raw), m.machine) << m.raw;

    // The second argument is a position from 0 to 1 across the machine's voices. The top position
    // picks index 7 of the eight voices on machine 3.
    EXPECT_EQ (voiceIndexOnMachine (3, 1.0f), 7);
    EXPECT_EQ (voiceIndexOnMachine (1, 1.0f), 0); // one voice only
}

//==============================================================================
class EditorRefresh : public EditorFixture
{
protected:
    // Runs one refresh directly instead of waiting for the timer, so a test knows exactly how many
    // passes have happened.
    void tick() { editor->timerCallback(); }
};

TEST_F (EditorRefresh, TransportDisplayAndCountIn)
{
    openEditor();
    auto& display = childAs<juce::Label> (*access, "transportDisplay");

    processor->displaySeconds = 75.35;
    processor->dawSynced = true;
    tick();
    EXPECT_EQ (display.getText(), "01:15.3  |  1.1 (DAW)");
    EXPECT_EQ (labelColour (display), juce::Colour (0xff78ebd9));
    // While the host leads the transport, the tempo slider is locked. It opens again once
    // dawSynced is false.
    EXPECT_FALSE (access->bpmSlider().isEnabled());

    processor->dawSynced = false;

    // The count-in takes over both the text and the colour of the transport display. The shown
    // number is 5 minus the processor's beat, so beat 1 reads 4 / 4.
    for (int beat = 1; beat <= 4; ++beat)
    {
        processor->countInDisplay = beat;
        tick();
        EXPECT_EQ (display.getText(), "COUNT-IN: " + juce::String (5 - beat) + " / 4");
        EXPECT_EQ (labelColour (display), juce::Colour (0xfff2a24e));
    }

    processor->countInDisplay = 0;
    tick();
    // The time from before the count-in is back, because displaySeconds was left at 75.35 all
    // along.
    EXPECT_EQ (display.getText(), "01:15.3  |  1.1");
    EXPECT_EQ (labelColour (display), juce::Colour (0xff78ebd9));
    EXPECT_TRUE (access->bpmSlider().isEnabled());
}

TEST_F (EditorRefresh, RecordedNotesArriveAtMostThirtyTwoPerTick)
{
    openEditor();
    auto& roll = access->pianoRoll();
    roll.snapEnabled = false;
    const int before = roll.workingSong.tracks[1].count;

    // The notes lie end to end, an eighth of a beat each. A pitch returns only after 40 notes,
    // which is 5 beats later, so no two notes of the same pitch overlap.
    for (int i = 0; i < 100; ++i)
        processor->pushRecordedNote (1, 40 + i % 40, 0.8f, i * 0.125, 0.125);

    // A hundred notes need three full batches of 32 and one of 4. The fifth tick finds the FIFO
    // empty and must add nothing.
    for (const int expected : { 32, 64, 96, 100, 100 })
    {
        tick();
        EXPECT_EQ (roll.workingSong.tracks[1].count - before, expected);
    }

    // The processor's own song has to receive the notes too, not just the roll's working copy.
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[1].count - before, 100);
}

TEST_F (EditorRefresh, ALoadedSongsTrackCountShowsOnTheNextTick)
{
    // A second processor with three tracks serves only to write the state that is loaded below.
    TarvikAudioProcessor other;
    other.setEnabledTrackCount (3);
    juce::MemoryBlock song;
    other.getStateInformation (song);

    // The stand-alone holder's first restore is skipped on purpose; a host's is not.
    makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The editor has to open after makeProcessor, so that it shows the new processor, whose third
    // track is still hidden.
    openEditor();
    EXPECT_FALSE (access->child ("trackCards[2]")->isVisible());

    // The state arrives while the window is open, and the rows are expected to catch up on the
    // next tick.
    processor->setStateInformation (song.getData(), (int) song.getSize());
    tick();

    for (const char* name : { "trackCards[1]", "trackCards[2]", "muteButtons[2]", "eqButtons[2]", "removeTrackButton" })
        EXPECT_TRUE (access->child (name)->isVisible()) << name;

    // Three tracks are the most there can be, so the add button gives way to the remove button.
    EXPECT_FALSE (access->child ("addTrackButton")->isVisible());
}

// Helpers for the sliding keyboard panel. One starts a slide, the test then ticks it along, and
// the other checks the size limits and the timer once the panel has arrived.
class EditorRefreshSlide : public EditorRefresh
{
protected:
    /** What the Keys toggle does before a slide. */
    void startSlide (float target)
    {
        access->setKeyboardPanelTarget (target);

        // Only an opening slide touches the visibility. When closing, the keyboard stays visible
        // until a tick brings the panel to zero and hides it.
        if (target > 0.0f)
            access->keyboard().setVisible (true);

        // While the panel moves, the window must be free to take heights from both states. The
        // upper limit is therefore that of the open panel, 1600 + 82 = 1682, while the lower one
        // stays at the plain minimum.
        editor->setResizeLimits (TarvikAudioProcessorEditor::minimumWidth, TarvikAudioProcessorEditor::minimumHeight,
                                 TarvikAudioProcessorEditor::maximumWidth, 1682);
        // A slide runs on a 16 ms timer, and the tick that ends it goes back to 33 ms.
        editor->startTimer (16);
    }

    // Both height limits move with the panel: 720 and 1600 when it is closed, 802 and 1682 when it
    // is open by 82. The width limits do not change.
    void expectSettled (int height, int minimumHeight, int maximumHeight)
    {
        const auto* limits = editor->getConstrainer();
        EXPECT_EQ (editor->getHeight(), height);
        EXPECT_EQ (limits->getMinimumHeight(), minimumHeight);
        EXPECT_EQ (limits->getMaximumHeight(), maximumHeight);
        EXPECT_EQ (limits->getMinimumWidth(), 1336);
        EXPECT_EQ (limits->getMaximumWidth(), 2400);
        EXPECT_EQ (access->timerInterval(), 33);
    }
};

TEST_F (EditorRefreshSlide, OpensInAFewTicksAndSettles)
{
    openEditor();
    const int base = access->baseHeight();
    startSlide (82.0f);
    float previous = 0.0f;
    int ticks = 0;

    // The exact comparison works because the last tick lands on the target itself rather than
    // close to it. The cap of 40 keeps a slide that never arrives from hanging the test.
    while (access->keyboardPanelHeight() != 82.0f && ticks < 40)
    {
        tick();
        ++ticks;
        EXPECT_GT (access->keyboardPanelHeight(), previous);
        EXPECT_EQ (editor->getHeight(), base + juce::roundToInt (access->keyboardPanelHeight()));
        previous = access->keyboardPanelHeight();

        // The tick that reaches the target has already restored the normal interval, so it is left
        // out of this check.
        if (access->keyboardPanelHeight() != 82.0f)
            EXPECT_EQ (access->timerInterval(), 16) << "still sliding";
    }

    // At 16 ms a tick, fewer than 15 ticks keep the whole slide under about a quarter of a second.
    EXPECT_LT (ticks, 15);
    expectSettled (base + 82, 802, 1682);
    EXPECT_TRUE (access->keyboard().isVisible());

    // A settled panel leaves size and timer alone.
    editor->startTimer (40);
    tick();
    EXPECT_EQ (editor->getHeight(), base + 82);
    // 40 is neither the sliding nor the resting interval, so a tick that restarted the timer would
    // show here.
    EXPECT_EQ (access->timerInterval(), 40);
}

TEST_F (EditorRefreshSlide, OpenedAndClosedQuicklyEndsHidden)
{
    openEditor();
    const int base = access->baseHeight();
    startSlide (82.0f);
    tick();
    tick();
    // The panel is only part of the way up after two ticks, so the closing slide starts from there
    // with the opening one unfinished.
    startSlide (0.0f);

    for (int i = 0; i < 40 && access->keyboardPanelHeight() != 0.0f; ++i)
        tick();

    EXPECT_EQ (access->keyboardPanelHeight(), 0.0f);
    // startSlide (0) leaves the keyboard visible, so it must have been hidden by the tick that
    // closed the panel.
    EXPECT_FALSE (access->keyboard().isVisible());
    expectSettled (base, 720, 1600);
}

TEST_F (EditorRefresh, EqButtonLightsOnlyForAShapingStage)
{
    setParameter ("t1PostEqOn", 1.0f);
    openEditor();
    auto& eq = access->eqButton (0);
    tick();
    // Two stages feed one button, the track's own EQ and the post EQ. Either can light it, but
    // only when it is switched on and also changes the sound.
    EXPECT_FALSE (eq.isLit()) << "a flat stage that is on";

    setParameter ("track1EqOn", 1.0f);
    setParameter ("track1EqHp", 23.0f);
    tick();
    EXPECT_TRUE (eq.isLit());

    // The high-pass stays at 23 Hz and the post stage is still on but flat, so neither stage has
    // both conditions.
    setParameter ("track1EqOn", 0.0f);
    tick();
    EXPECT_FALSE (eq.isLit()) << "the shaped stage is off";

    // -0.1 dB is beyond the 0.05 dB that still counts as flat, and the post stage has been on
    // since the start.
    setParameter ("t1PostEqMid", -0.1f);
    tick();
    EXPECT_TRUE (eq.isLit()) << "the post stage";

    // Rows beyond the enabled count are left as they are.
    setParameter ("track2EqOn", 1.0f);
    setParameter ("track2EqLp", 5000.0f);
    tick();
    EXPECT_FALSE (access->eqButton (1).isLit());
}

TEST_F (EditorRefresh, MasterSectionAndHarmonyCaption)
{
    openEditor();
    auto& clip = childAs<juce::TextButton> (*access, "clipButton");
    auto& lim = access->limitButton();
    auto& harmony = childAs<juce::TextButton> (*access, "harmonizeModeButton");

    processor->clipLatch = true;
    setParameter ("masterLim", 1.0f);
    processor->limiterActive = true;
    setParameter ("t1HarmMode", 3.0f);
    tick();
    EXPECT_EQ (clip.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffc94242));
    EXPECT_EQ (clip.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffffffff));
    EXPECT_EQ (lim.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xfff08b3a));
    EXPECT_EQ (harmony.getButtonText(), "Harm: +3m");

    // limiterActive is left true on purpose: the orange colour needs both the switch and the
    // activity, and here only the switch has gone off.
    processor->clipLatch = false;
    setParameter ("masterLim", 0.0f);
    setParameter ("t1HarmMode", 5.0f);
    tick();
    EXPECT_EQ (clip.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1a2029));
    EXPECT_EQ (clip.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff636d7f));
    EXPECT_EQ (lim.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff2d6d6c)) << "limiting but off";
    EXPECT_EQ (harmony.getButtonText(), "Harm: Uni");
}

TEST_F (EditorRefresh, LcdAndRollLineFollowTheActiveTrack)
{
    processor->setLyricText (0, 0, "la li lo", true);
    openEditor();
    auto& lcd = childAs<juce::Label> (*access, "machineDisplay");
    auto& line = childAs<juce::Label> (*access, "rollInfoLabel");

    processor->activeVoiceCount = 4;
    // The cursor is zero-based, so 1 is the second syllable and the strip shows [li].
    processor->liveSyllableCursor[0] = 1;
    tick();

    const auto& plan = processor->getSyllablePlan (0);
    const int notes = processor->getCurrentPatternSong().tracks[0].count;
    EXPECT_EQ (line.getText(), buildSyllableStripText (0, plan, notes, 1));
    EXPECT_TRUE (line.getText().contains ("[li]")) << line.getText();
    // The text colour lies halfway between a teal and a grey.
    EXPECT_EQ (labelColour (line), juce::Colour (0xff3eb8bc).interpolatedWith (juce::Colour (0xff8c99ad), 0.5f));

    const auto lines = juce::StringArray::fromLines (lcd.getText());
    // An assertion that stops the test, because the lines are read by index below.
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("  TRACK 1  |  M")) << lines[0];
    EXPECT_TRUE (lines[2].startsWith ("  Active: 4/9  |  Syl: ")) << lines[2];

    // The LCD's readout is the first card's: the same note, the same count.
    const auto readout = readTrackSyllable (processor->getCurrentPatternSong().tracks[0], plan, -1,
                                            processor->getPlayheadBeat());
    // The expected line is built from the same functions as the track's readout, with -1 because
    // no note has been started.
    EXPECT_EQ (lines[2], "  Active: 4/9  |  Syl: " + syllableReadoutText (readout));
    EXPECT_EQ (labelColour (lcd), juce::Colour (0xff0a221d));
}

TEST_F (EditorRefresh, LcdGlowRisesAtOnceAndFades)
{
    openEditor();
    processor->trackMeterLeft[0] = 0.5f;
    tick();
    // The glow is the meter level times 1.35: 0.5 gives 0.675 in a single tick, without any ramp
    // upwards.
    EXPECT_FLOAT_EQ (access->lcdGlow(), 0.675f);

    processor->trackMeterRight[0] = 2.0f;
    tick();
    // The louder side counts: 2.0 on the right would give 2.7 and is held at 1.
    EXPECT_FLOAT_EQ (access->lcdGlow(), 1.0f) << "clamped";

    processor->trackMeterLeft[0] = 0.0f;
    processor->trackMeterRight[0] = 0.0f;
    tick();
    // Falling takes a fifth of the remaining distance per tick, so 1.0 becomes 0.8.
    EXPECT_FLOAT_EQ (access->lcdGlow(), 0.8f);

    for (int i = 0; i < 40; ++i)
        tick();

    // Stops once a step would move it by no more than 0.015.
    EXPECT_LE (access->lcdGlow(), 0.075f);
    EXPECT_GT (access->lcdGlow(), 0.0f);
}

TEST_F (EditorRefresh, WheelsFollowTheParameters)
{
    openEditor();
    setParameter ("bendRange", 12.0f);
    setParameter ("modWheelTarget", 3.0f);
    tick();

    // The item ids of the pitch wheel are the ranges in semitones themselves.
    EXPECT_EQ (access->pitchWheel().getSelectedId(), 12);
    EXPECT_EQ (access->pitchWheel().getTooltip(), pitchWheelTooltip (12));
    EXPECT_EQ (access->modWheel().getSelectedId(), 3);
    EXPECT_TRUE (access->modWheel().getTooltip().startsWith ("Mod Wheel / CC1: 0% -> Whisper Mix")) << access->modWheel().getTooltip();
}

TEST_F (EditorRefresh, PadsRepaintOnlyOnChange)
{
    openEditor();
    // This tick brings the pad up to date before counting begins, so that only later changes are
    // counted.
    tick();
    auto& repaints = countRepaints (access->patternPad (4));
    tick();
    tick();
    EXPECT_EQ (repaints.wholeRepaints, 0);

    processor->setPatternName (4, "Verse");
    tick();
    EXPECT_EQ (repaints.wholeRepaints, 1);

    processor->transportActive = true;
    processor->displayPattern = 4;
    tick();
    tick();
    // The count runs on from the name change. The transport and the pattern changed together and
    // cost one repaint, and the second tick added none.
    EXPECT_EQ (repaints.wholeRepaints, 2);
}

TEST_F (EditorRefresh, UndoAndRedoFollowBothHistories)
{
    openEditor();
    auto& undo = childAs<juce::TextButton> (*access, "undoButton");
    auto& redo = childAs<juce::TextButton> (*access, "redoButton");
    processor->clearUndoHistory();
    tick();
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    {
        // The inner block ends the transaction before the next tick looks at the history.
        TarvikAudioProcessor::UndoTransaction transaction (*processor);
        setParameter ("track1GainDb", -6.0f);
    }

    tick();
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
}
