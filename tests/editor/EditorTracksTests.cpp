// The active track and the track count as the editor shows them, the machine
// and voice knobs' texts, and the play/stop toggle.

#include "editor/EditorFixture.h"

#include "engine/MachineTable.h"
#include "pianoroll/PianoRollHelpers.h"
#include "support/ProcessorTestAccess.h"

namespace
{
    // A JUCE slider keeps its text box as a child label, so it can be found by type. The result is
    // null for a slider without one.
    juce::Label* textBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return box;

        return nullptr;
    }

    // The synchronous notification makes the label act as if the user had finished typing, so the
    // slider has parsed the text when this returns. Without a box nothing happens, and the
    // caller's next check shows it.
    void typeInto (juce::Slider& slider, const juce::String& text)
    {
        if (auto* box = textBoxOf (slider))
            box->setText (text, juce::sendNotificationSync);
    }

    juce::String boxText (juce::Slider& slider)
    {
        auto* box = textBoxOf (slider);
        return box != nullptr ? box->getText() : juce::String ("<no box>");
    }

    // Takes the index in machineTable, from zero. The machine parameter and knob count from one,
    // so parameter value 3 belongs to index 2.
    juce::String shortName (int machine) { return machineTable[machine].shortName; }
    juce::String voiceName (int machine, int voice) { return machineTable[machine].voices[voice].name; }

    // Positions passed to soundKnob.
    constexpr int machineKnob = 0, voiceKnob = 1, formantKnob = 2;
}

class EditorTracks : public EditorFixture
{
protected:
    // The component is dereferenced unchecked, so the name must exist.
    juce::Component& child (const juce::String& name) { return *access->child (name); }
};

//==============================================================================
TEST_F (EditorTracks, MachineTextReadsNamesThenNumbers)
{
    openEditor();
    auto& knob = access->soundKnob (machineKnob);

    // A machine name found anywhere in the text wins, whatever its case, so "M6: KLATT 84" gives
    // 6. Otherwise leading digits are read and clamped to 1 to 10, and text with neither gives 1.
    // The twenty nines exceed a 64-bit integer and must still end at 10, not wrap round.
    const struct { const char* text; double machine; } cases[] = {
        { "klatt 84", 6 },
        { "M6: KLATT 84", 6 },
        { "klatt", 1 },       // no name matches and no digits lead
        { "7", 7 },
        { "  3 voices", 3 },
        { "99", 10 },
        { "-4", 1 },
        { "99999999999999999999", 10 },
        { "", 1 },
        { "Vocoder", 10 },
        { "m10: analog vocoder", 10 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (knob.getValueFromText (c.text), c.machine) << c.text;

    // Knob value m belongs to table entry m - 1.
    for (int m = 1; m <= 10; ++m)
        EXPECT_EQ (knob.getTextFromValue (m), shortName (m - 1)) << m;

    // Values outside the range show the nearest machine instead of reading past the table: 0 gives
    // the first entry and 42 the tenth.
    EXPECT_EQ (knob.getTextFromValue (0.0), shortName (0));
    EXPECT_EQ (knob.getTextFromValue (42.0), shortName (9));

    // Typed into the box, the name reaches the parameter.
    typeInto (knob, "klatt 84");
    EXPECT_FLOAT_EQ (parameterValue ("machine"), 6.0f);
    // The box shows the table's spelling and not the lower-case text typed, so it was written
    // again from the value.
    EXPECT_EQ (boxText (knob), "Klatt 84");

    typeInto (knob, "inf");
    // Still the machine set by name above: typing "inf" must not move the parameter.
    EXPECT_FLOAT_EQ (parameterValue ("machine"), 6.0f);
}

TEST_F (EditorTracks, VoiceTextFollowsTheMachineOfTheActiveTrack)
{
    // Set before the editor opens, so the voice knob starts out with this machine's six names.
    setParameter ("machine", 3.0f); // six voices
    openEditor();
    auto& knob = access->soundKnob (voiceKnob);

    // The knob spreads the voices evenly over 0 to 1, so voice n of six lies at (n - 1) / 5 and
    // "3" gives 0.4. Names are found inside longer text and in any case. Numbers past the last
    // voice give 1.0, and unknown text gives the first voice.
    const struct { const char* text; double value; } sixVoices[] = {
        { "elf", 0.2 },
        { "STAR VISITOR", 1.0 },
        { "my little robot", 0.4 },
        { "3", 0.4 },
        { "1", 0.0 },
        { "99", 1.0 },
        { "99999999999999999999", 1.0 },
        { "whoever", 0.0 },
        { "", 0.0 },
    };

    for (const auto& c : sixVoices)
        EXPECT_NEAR (knob.getValueFromText (c.text), c.value, 1.0e-9) << c.text;

    EXPECT_EQ (knob.getTextFromValue (0.0), voiceName (2, 0));
    // The way back: 0.4 times 5 is 2, the third voice.
    EXPECT_EQ (knob.getTextFromValue (0.4), voiceName (2, 2));
    EXPECT_EQ (knob.getTextFromValue (1.0), voiceName (2, 5));

    // One voice: every text is voice 1.
    setParameter ("machine", 2.0f);
    // The track is active already; selecting it again brings the voice knob to the machine just
    // set.
    access->setActiveTrack (0);

    // With one voice the spacing would be a division by zero, as the voice count minus one is 0,
    // so each text has to give 0 without it.
    for (auto* text : { "AlloChip 81", "5", "elf", "" })
        EXPECT_DOUBLE_EQ (knob.getValueFromText (text), 0.0) << text;

    // Any position shows the only voice there is, even 0.7.
    EXPECT_EQ (knob.getTextFromValue (0.7), voiceName (1, 0));

    // A machine turned after the track became active: the shown voice is the new machine's.
    access->soundKnob (machineKnob).setValue (8.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getTextFromValue (0.0), voiceName (7, 0));
    // A slider renders its text when its value changes. Turning another knob does not do that, so
    // the machine change itself has to refresh this box.
    EXPECT_EQ (sliderBoxText (knob), voiceName (7, 0)) << "the box re-rendered when the machine changed";
}

TEST_F (EditorTracks, VoiceKnobFollowsTheVoiceCount)
{
    openEditor();
    auto& knob = access->soundKnob (voiceKnob);

    // The machine is a table index here. The step is 1 / (voices - 1): six voices give 0.2, nine
    // give 0.125 and two give 1.0. A single voice gets interval 0 and a knob that takes no clicks.
    const struct { int machine; const char* caption; double interval; bool clickable; } cases[] = {
        { 1, "T1 VOICE (Fixed)", 0.0, false },
        { 2, "T1 VOICE (1-6)", 0.2, true },
        { 5, "T1 VOICE (1-9)", 0.125, true },
        { 0, "T1 VOICE (1-2)", 1.0, true },
    };

    for (const auto& c : cases)
    {
        // The parameter counts from one and updateVoiceControlForMachine from zero, hence the
        // added 1.
        setParameter ("machine", (float) c.machine + 1.0f);
        access->updateVoiceControlForMachine (c.machine);

        EXPECT_EQ (access->voiceCaption().getText(), c.caption);
        EXPECT_NEAR (knob.getInterval(), c.interval, 1.0e-12) << c.caption;
        EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), 1.0);
        // A fixed voice only stops the mouse. The knob stays enabled, so it must not be greyed
        // out.
        EXPECT_TRUE (knob.isEnabled()) << c.caption;

        bool self = false, children = false;
        // Fills both flags through references. The children count as well, because the text box is
        // a child and would otherwise still take clicks.
        knob.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, c.clickable) << c.caption;
        EXPECT_EQ (children, c.clickable) << c.caption;
        EXPECT_EQ (access->lastShownMachine(), c.machine);
    }

    // Track 3's caption carries its number.
    processor->setEnabledTrackCount (3);
    // Must follow the track count, or the request for track index 2 would be clamped to an enabled
    // track.
    access->setActiveTrack (2);
    access->updateVoiceControlForMachine (1);
    EXPECT_EQ (access->voiceCaption().getText(), "T3 VOICE (Fixed)");
}

TEST_F (EditorTracks, SwitchingTracksMidDragLeavesTheOldTrackAlone)
{
    processor->setEnabledTrackCount (2);
    // The two tracks start far apart, at 10 and -20, so a value written to the wrong one stands
    // out.
    setParameter ("formant", 10.0f);
    setParameter ("track2Formant", -20.0f);
    setParameter ("track2Machine", 6.0f);
    openEditor();

    auto& knob = access->soundKnob (formantKnob);
    // Gives the knob a known size, with the press at its centre.
    knob.setBounds (0, 0, 80, 80);
    ComponentEvents mouse (knob);

    mouse.press (40.0f, 40.0f);
    // Upwards raises the value. How far is left open; the result is kept in draggedFormant, and
    // the later checks compare against that.
    mouse.dragTo (40.0f, 20.0f);
    const float draggedFormant = parameterValue ("formant");
    EXPECT_GT (draggedFormant, 10.0f);

    // The button is still held. The switch must write neither parameter and only move the knob to
    // the new track's -20.
    access->setActiveTrack (1);
    EXPECT_FLOAT_EQ (parameterValue ("formant"), draggedFormant);
    EXPECT_FLOAT_EQ (parameterValue ("track2Formant"), -20.0f);
    EXPECT_NEAR (knob.getValue(), -20.0, 1.0e-4);

    // The rest of the drag moves track 2's knob and only that.
    mouse.dragTo (40.0f, 0.0f);
    mouse.release (40.0f, 0.0f);
    EXPECT_FLOAT_EQ (parameterValue ("formant"), draggedFormant);
    EXPECT_GT (parameterValue ("track2Formant"), -20.0f);

    // Every switch leaves the knobs on the new track with the names as texts.
    setParameter ("machine", 3.0f);

    // Goes back and forth twice, so each direction is also checked after an earlier switch has
    // rebound the knobs.
    for (int track : { 0, 1, 0, 1 })
    {
        access->setActiveTrack (track);
        // Table indices for the parameter values set above: 3 for track 1 and 6 for track 2.
        const int machine = track == 0 ? 2 : 5;
        EXPECT_EQ (boxText (access->soundKnob (machineKnob)), shortName (machine)) << track;
        // The expected name is worked out from the track's own voice parameter, so the check holds
        // wherever the drag and switches left it.
        EXPECT_EQ (boxText (access->soundKnob (voiceKnob)),
                   voiceName (machine, voiceIndexForValue (machine, parameterValue (track == 0 ? "voice" : "track2Voice"))))
            << track;
        EXPECT_EQ (access->machineCaption().getText(), "T" + juce::String (track + 1) + " MACHINE");
    }

    // Track 2 is active after the loop, so its parameter moves the knob while track 1's machine
    // stays at 3.
    setParameter ("track2Machine", 9.0f);
    EXPECT_NEAR (access->soundKnob (machineKnob).getValue(), 9.0, 1.0e-6);
    EXPECT_FLOAT_EQ (parameterValue ("machine"), 3.0f);

    typeInto (access->soundKnob (voiceKnob), "nan");
    // A value that is not a number must not get into the parameter.
    EXPECT_TRUE (std::isfinite (parameterValue ("track2Voice")));
}

TEST_F (EditorTracks, ActiveTrackCarriesItsTextsSelectorsAndColour)
{
    // The tracks are given their state before the editor opens, so what it shows was read from the
    // processor and not typed into it.
    processor->setEnabledTrackCount (3);
    processor->setLyricText (0, 1, "second line", true);
    processor->setLyricText (0, 2, "third line", true);
    processor->setTrackLanguage (2, Language::swedish);
    setParameter ("t2MidiCh", 5.0f);
    setParameter ("t3MidiCh", 17.0f);

    // A copy is edited and handed back whole. Only the fields set here differ between the tracks
    // by the test's own doing.
    auto song = processor->getCurrentPatternSong();
    song.tracks[1].swingDiv = 0;
    song.tracks[1].swing = 33.0f;
    song.tracks[2].autoPitch = 70.0f;
    processor->setCurrentPatternSong (song);
    openEditor();

    auto& label = dynamic_cast<juce::Label&> (child ("lyricLabel"));
    auto& lyric = dynamic_cast<juce::TextEditor&> (child ("lyricEditor"));
    auto& language = dynamic_cast<juce::ComboBox&> (child ("languageBox"));
    auto& midi = dynamic_cast<juce::ComboBox&> (child ("midiChannelBox"));
    auto& swing = dynamic_cast<TarvikValuePill&> (child ("swingPill"));
    auto& pitch = dynamic_cast<TarvikValuePill&> (child ("pitchPill"));

    // Values the test did not set are read from the song, so no defaults are written down here.
    // Language id 1 is automatic and 3 Swedish, and MIDI id 100 stands for channel value 0. Track
    // 2 shows 1/16 because its swingDiv was set to 0. The order 1, 2, 0 makes each row a real
    // switch.
    const struct { int track; const char* text; int languageId; int midiId; const char* swingLabel; float swing; float pitch; } cases[] = {
        { 1, "second line", 1, 5, "Swg 1/16 \xc2\xb7", 33.0f, processor->getCurrentPatternSong().tracks[1].autoPitch },
        { 2, "third line", 3, 17, "Swg 1/8 \xc2\xb7", processor->getCurrentPatternSong().tracks[2].swing, 70.0f },
        { 0, "", 1, 100, "Swg 1/8 \xc2\xb7", processor->getCurrentPatternSong().tracks[0].swing,
          processor->getCurrentPatternSong().tracks[0].autoPitch },
    };

    for (const auto& c : cases)
    {
        // One call has to bring everything below into step: the processor, the piano roll, the
        // texts, the colours, the selectors and the pills.
        access->setActiveTrack (c.track);
        const auto colour = trackColour (c.track);
        const juce::String n (c.track + 1);

        EXPECT_EQ (access->activeTrack(), c.track);
        EXPECT_EQ (processor->getActiveTrack(), c.track);
        EXPECT_EQ (access->pianoRoll().activeTrack, c.track);
        EXPECT_EQ (label.getText(), "Track " + n + " Text:");
        EXPECT_EQ (label.findColour (juce::Label::textColourId), colour);
        EXPECT_EQ (lyric.findColour (juce::TextEditor::focusedOutlineColourId), colour);
        // The first track was given no lyric above, so the row's empty text is not used and the
        // processor's own text is compared.
        EXPECT_EQ (lyric.getText(), c.track == 0 ? processor->getLyricText (0) : juce::String (c.text));
        EXPECT_EQ (language.getSelectedId(), c.languageId) << c.track;
        EXPECT_EQ (midi.getSelectedId(), c.midiId) << c.track;
        // The label ends in a middle dot written as two UTF-8 bytes, so it has to be decoded
        // explicitly; a plain juce::String from char data expects ASCII.
        EXPECT_EQ (swing.getLabel(), juce::String (juce::CharPointer_UTF8 (c.swingLabel))) << c.track;
        EXPECT_NEAR (swing.getValue(), c.swing, 0.06f) << c.track;
        EXPECT_NEAR (pitch.getValue(), c.pitch, 0.06f) << c.track;
        EXPECT_EQ (access->machineCaption().getText(), "T" + n + " MACHINE");

        // Every track has the same machine: the voice caption is rebuilt all the same.
        const int machine = access->lastShownMachine();
        // The caption check needs this: with the same machine on each track, a caption rebuilt
        // only on a machine change would keep the old track number.
        ASSERT_EQ (machine, 3);
        EXPECT_EQ (access->voiceCaption().getText(),
                   "T" + n + " VOICE (1-" + juce::String (machineTable[machine].voiceCount) + ")");
    }

    // Out of range: clamped to the enabled tracks, never refused.
    processor->setEnabledTrackCount (2);

    // With two tracks enabled the valid indices are 0 and 1, so 7 and 2 both end at 1 and -3 ends
    // at 0.
    for (auto [asked, shown] : { std::pair { 7, 1 }, std::pair { -3, 0 }, std::pair { 2, 1 } })
    {
        access->setActiveTrack (asked);
        EXPECT_EQ (access->activeTrack(), shown) << asked;
        EXPECT_EQ (processor->getActiveTrack(), shown) << asked;
    }
}

TEST_F (EditorTracks, TrackCountShowsRowsAndPullsTheActiveTrackDown)
{
    openEditor();

    // Gives 1 when all eight parts of the row are visible, 0 when none is and -1 for a mix. The
    // mix matches neither expected value, so one forgotten part fails the test.
    const auto rowShown = [this] (int track)
    {
        bool all = true, none = true;

        for (const char* member : { "muteButtons", "soloButtons", "gainFaders", "panKnobs", "widthKnobs",
                                    "trackMeters", "eqButtons", "trackCards" })
        {
            // isVisible reads the component's own flag, so this works without the editor being on
            // the screen.
            const bool visible = child (juce::String (member) + "[" + juce::String (track) + "]").isVisible();
            all = all && visible;
            none = none && ! visible;
        }

        return all ? 1 : (none ? 0 : -1);
    };

    // The count is clamped to 1 to 3, so 0 gives one track and 9 gives three. Add is hidden at the
    // upper end and remove at the lower, where they could do nothing.
    const struct { int asked, count; bool plus, minus; } cases[] = {
        { 3, 3, false, true },
        { 2, 2, true, true },
        { 1, 1, true, false },
        { 0, 1, true, false },
        { 9, 3, false, true },
    };

    for (const auto& c : cases)
    {
        // Each case goes on from the count the one before it left, so rows are both shown and
        // hidden along the way.
        access->setNumTracks (c.asked);
        EXPECT_EQ (processor->getEnabledTrackCount(), c.count) << c.asked;
        EXPECT_EQ (child ("addTrackButton").isVisible(), c.plus) << c.asked;
        EXPECT_EQ (child ("removeTrackButton").isVisible(), c.minus) << c.asked;

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (rowShown (t), t < c.count ? 1 : 0) << c.asked << " row " << t;
    }

    // Track 3 active, down to two tracks: track 2 takes over, knobs included.
    setParameter ("track2Grit", 0.7f);
    // Relies on the last case, which left three tracks enabled; with fewer, the request would be
    // clamped.
    access->setActiveTrack (2);
    access->setNumTracks (2);
    EXPECT_EQ (access->activeTrack(), 1);
    EXPECT_EQ (processor->getActiveTrack(), 1);
    EXPECT_EQ (access->pianoRoll().activeTrack, 1);
    // Shows that the knobs moved along with the selection: this is the 0.7 set on track 2, read
    // from the knob that showed track 3 until now.
    EXPECT_NEAR (access->soundKnob (3).getValue(), 0.7, 1.0e-4);
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("lyricLabel")).getText(), "Track 2 Text:");

    // Removing a track that is not active keeps the active one.
    access->setNumTracks (3);
    access->setActiveTrack (0);
    access->setNumTracks (2);
    EXPECT_EQ (access->activeTrack(), 0);
}

TEST_F (EditorTracks, PlaybackToggleStartsStopsAndYieldsToTheHost)
{
    openEditor();
    using Access = TarvikAudioProcessorTestAccess;

    // Stopped: starts.
    EXPECT_TRUE (access->togglePlayback());
    EXPECT_TRUE (Access::isTransportRunning (*processor));

    // Running (as the audio side reports it): stops, and the live syllables restart.
    processor->transportActive = true;
    // Any value other than -1 would do; it makes the reset below visible.
    processor->liveSyllableCursor[0] = 4;
    EXPECT_TRUE (access->togglePlayback());
    EXPECT_FALSE (Access::isTransportRunning (*processor));
    EXPECT_EQ (processor->liveSyllableCursor[0].load(), -1);

    // Stopped again: a second press starts it again.
    processor->transportActive = false;
    EXPECT_TRUE (access->togglePlayback());
    EXPECT_TRUE (Access::isTransportRunning (*processor));

    // The host plays: the key is left to it, and the run switch is cleared.
    processor->hostReportsPlaying = true;
    processor->transportActive = true;
    EXPECT_FALSE (access->togglePlayback());
    EXPECT_FALSE (Access::isTransportRunning (*processor));
    // Pressed again with the switch already off: while the host plays, the key must not start the
    // editor's own transport.
    EXPECT_FALSE (access->togglePlayback());
    EXPECT_FALSE (Access::isTransportRunning (*processor));
}
