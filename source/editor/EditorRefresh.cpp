// The editor's refresh: the one pass that brings the window up to date with the
// processor, every 33 ms and at the end of almost every command. Apart from the
// keyboard panel's slide and the recorded notes it hands to the roll it only
// reads and displays; the setters it goes through repaint only on a change.

#include "editor/EditorRefresh.h"

#include "editor/EditorStyling.h"
#include "editor/TarvikAudioProcessorEditor.h"
#include "engine/MachineTable.h"
#include "pianoroll/PianoRollHelpers.h"
#include "pianoroll/PianoRollPaintText.h"

#include <cmath>

using editorstyle::swingPillLabel;
using editorstyle::utf8;

namespace
{
    /** lround of a value into lo..hi; a non-finite value gives lo. */
    int roundedInto (double value, int lo, int hi) noexcept
    {
        // Tested first because jlimit lets a NaN through and lround has no defined result for it.
        if (! std::isfinite (value))
            return lo;

        // Limiting before rounding keeps a huge value out of lround. The limits are whole numbers,
        // so rounding cannot leave the range: 5.4 into 0..5 gives 5.
        return (int) std::lround (juce::jlimit ((double) lo, (double) hi, value));
    }

    /** A held note shows the text of the last non-hold note before it. */
    struct ReadoutPick
    {
        int note = -1;       // index in the track
        int position = 0;    // 1-based among counted notes
        int textSource = -1; // the last non-hold note with a text at that point
    };

    /** What a counted note that is not a hold shows: its own text, else its plan syllable, "--" without syllables. */
    juce::String plainReadoutText (const Note& note, const SyllablePlan& plan)
    {
        if (hasSyllableText (note))
            return noteOwnText (note);

        return plan.lyricCount < 1 ? juce::String ("--") : noteLyricSyllable (note, plan);
    }

    // True when plainReadoutText has something better than its "--" fallback. Both must use the
    // same tests, or a held note would repeat a placeholder instead of an earlier text.
    bool showsText (const Note& note, const SyllablePlan& plan) noexcept
    {
        return hasSyllableText (note) || plan.lyricCount >= 1;
    }
}

//==============================================================================
SyllableReadout readTrackSyllable (const TrackNotes& track, const SyllablePlan& plan,
                                   int lastStartedNote, double playheadBeat)
{
    // One walk collects three candidates and the choice between them is made afterwards. The count
    // is limited to the array's size before it is used as a bound.
    const int n = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    ReadoutPick started, underPlayhead, first;
    int counted = 0;
    int lastText = -1;

    // Texts are built for the chosen note only, so the walk allocates nothing.
    for (int i = 0; i < n; ++i)
    {
        const auto& note = track.notes[i];

        // Skipped before counting, so such a note neither takes a position in the readout nor
        // lends its text to a hold.
        if (note.mut != 0)
            continue;

        // lastText does not include this note yet, so a hold points at the text before it.
        const ReadoutPick pick { i, ++counted, lastText };

        if (counted == 1)
            first = pick;

        // lastStartedNote is an index into the track's array, not a counted position. If that note
        // was skipped above, or the index is negative, started stays empty.
        if (i == lastStartedNote)
            started = pick;

        // The start belongs to the note and the end does not, so of two touching notes the later
        // one has the shared beat. The small slack takes in a playhead that rounding left just
        // short of the start. If several notes match, the last in the array wins.
        if (note.start - 1.0e-5 <= playheadBeat && playheadBeat < note.start + note.len)
            underPlayhead = pick;

        // A hold never becomes a source itself, so in a run of holds each one reaches back to the
        // same sung note.
        if (! isContinuationSyllable (note) && showsText (note, plan))
            lastText = i;
    }

    SyllableReadout readout;
    readout.count = counted;

    // The note that last started comes first, then the one under the playhead, then the first
    // counted note.
    const auto& pick = started.note >= 0 ? started : underPlayhead.note >= 0 ? underPlayhead : first;

    // Nothing was counted: count and index stay at 0, which syllableReadoutText prints as "--
    // (0/0)".
    if (pick.note < 0)
        return readout;

    readout.index = pick.position;
    const auto& note = track.notes[pick.note];

    // After a note with the text "la" a hold shows "~la"; a hold with no text before it shows only
    // "~".
    if (isContinuationSyllable (note))
        readout.text = "~" + (pick.textSource >= 0 ? plainReadoutText (track.notes[pick.textSource], plan) : juce::String());
    else
        readout.text = plainReadoutText (note, plan);

    return readout;
}

juce::String syllableReadoutText (const SyllableReadout& readout)
{
    if (readout.count < 1)
        return "-- (0/0)";

    return readout.text + " (" + juce::String (readout.index) + "/" + juce::String (readout.count) + ")";
}

juce::String buildSyllableStripText (int track, const SyllablePlan& plan, int noteCount, int currentSyllable)
{
    juce::String text;
    // Reserved once, so that a long strip does not grow the string piece by piece.
    text.preallocateBytes (2048);
    text << "  T" << (juce::jlimit (0, 2, track) + 1) << " Syllables";

    const int count = juce::jlimit (0, SyllablePlan::maxSyllables, (int) plan.lyricCount);

    if (count < 1)
        return text << " (0/" << noteCount << " notes): (empty)";

    text << " (" << count << " syl / " << noteCount << " notes):  ";

    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text << "  |  ";

        const auto syllable = syllableTextToString (plan.lyric[i].text);

        // Syllables "la" and "lo" with currentSyllable 1 give "la  |  [lo]". An index outside the
        // list, such as -1, brackets nothing.
        if (i == currentSyllable)
            text << "[" << syllable << "]";
        else
            text << syllable;
    }

    return text;
}

juce::String transportTimeText (double seconds, double playheadBeat, bool dawSynced)
{
    // A day and a million bars keep every field inside an int.
    const double s = std::isfinite (seconds) ? juce::jlimit (0.0, 86400.0, seconds) : 0.0;
    const double beat = std::isfinite (playheadBeat) ? juce::jlimit (0.0, 4.0e6, playheadBeat) : 0.0;

    // Every field is cut off, not rounded, so no field can show 60 seconds or a tenth too many:
    // 75.38 s gives "01:15.3". Bar and beat count from 1 with four beats to a bar, so beat 6.5
    // gives "2.3".
    auto text = juce::String::formatted ("%02d:%02d.%d  |  %d.%d", (int) (s / 60.0), (int) std::fmod (s, 60.0),
                                         (int) std::fmod (s * 10.0, 10.0), 1 + (int) (beat / 4.0),
                                         ((int) beat) % 4 + 1);
    return dawSynced ? text + " (DAW)" : text;
}

juce::String countInText (int countInBeat)
{
    // The argument counts down while the text counts up: 4 gives "1 / 4" and 1 gives "4 / 4".
    return "COUNT-IN: " + juce::String (5 - juce::jlimit (1, 4, countInBeat)) + " / 4";
}

// A stage that is on but flat counts as doing nothing. The margins keep nearly neutral values from
// lighting the button: 0.03 dB on the low band alone gives false.
bool eqStageShapes (const EqStageValues& stage) noexcept
{
    return stage.on
        && (stage.highPassHz > 22.0f || stage.lowPassHz < 19500.0f || std::abs (stage.lowDb) > 0.05f
            || std::abs (stage.midDb) > 0.05f || std::abs (stage.highDb) > 0.05f);
}

juce::String harmonyModeText (int mode)
{
    static const char* const texts[6] = { "Harm: +5th", "Harm: -Oct", "Harm: +3M",
                                          "Harm: +3m",  "Harm: +Oct", "Harm: Uni" };
    return texts[juce::jlimit (0, 5, mode)];
}

juce::String midiChannelCardText (int channel)
{
    // 0 gives an empty text, 1 to 16 give "Ch1" to "Ch16" and 17 gives "All".
    const int c = juce::jlimit (0, 17, channel);

    if (c == 0)
        return {};

    return c == 17 ? juce::String ("All") : "Ch" + juce::String (c);
}

int midiChannelItemId (int channel) noexcept
{
    const int c = juce::jlimit (0, 17, channel);
    // A JUCE combo box uses id 0 for "nothing selected", so channel 0 gets 100; the other channels
    // are their own ids.
    return c == 0 ? 100 : c;
}

int pitchWheelOptionForBendRange (float bendRange) noexcept
{
    // Rounding comes before the thresholds: 9.6 becomes 10 and gives 12, while 4 gives 2. The
    // result is always one of 2, 7, 12 and 24, whatever range is stored.
    const int r = roundedInto (bendRange, 0, 1000);
    return r >= 20 ? 24 : r >= 10 ? 12 : r >= 5 ? 7 : 2;
}

juce::String pitchWheelTooltip (int option)
{
    return "Pitch Bend Wheel (Range: +/-" + juce::String (option) + " st; press & drag bottom box to change)";
}

juce::String modWheelTooltip (float amount, int target)
{
    static const char* const targets[4] = { "Vibrato Depth", "Formant Shift", "Vocal Grit", "Whisper Mix" };
    // The amount is shown as a whole percentage, 0.456 as 46%. The wide limits only guard the
    // conversion to int.
    return "Mod Wheel / CC1: " + juce::String (roundedInto (amount * 100.0, -1000, 1000)) + "% -> "
         + targets[juce::jlimit (0, 3, target)] + " (press & drag bottom box to change, double-click wheel to reset)";
}

int machineIndexForValue (float rawMachine) noexcept
{
    // The parameter counts machines from 1 and the table from 0, so a raw 3 gives index 2. Values
    // below 1 and non-finite ones end at index 0.
    return juce::jlimit (0, numMachines - 1, roundedInto (rawMachine, -1000, 1000) - 1);
}

int voiceIndexOnMachine (int machine, float rawVoice) noexcept
{
    // The machine is limited first because the number of voices depends on it. At least one voice
    // is assumed, so that k - 1 is never negative and the limits below stay in order.
    const int m = juce::jlimit (0, numMachines - 1, machine);
    const int k = juce::jlimit (1, maxVoicesPerMachine, (int) machineTable[m].voiceCount);
    return juce::jlimit (0, k - 1, voiceIndexForValue (m, rawVoice));
}

juce::String lcdText (int activeTrack, int machine, int voice, bool swedish, int activeVoices,
                      const SyllableReadout& readout)
{
    const auto& info = machineTable[juce::jlimit (0, numMachines - 1, machine)];
    const int k = juce::jlimit (1, maxVoicesPerMachine, (int) info.voiceCount);
    const int v = juce::jlimit (0, k - 1, voice);
    const auto& preset = voicePresetFor (info.machineId, v);

    // Three lines. Track and voice come in counted from 0 and are printed from 1, so voice 2 of 5
    // reads "(3/5)".
    juce::String text;
    text << "  TRACK " << (activeTrack + 1) << "  |  " << utf8 (info.displayName) << " (" << utf8 (info.eraText) << ")\n"
         << "  Dict: " << (swedish ? "SV" : "EN") << "  |  Voice: " << utf8 (preset.name != nullptr ? preset.name : "")
         << (preset.octaveOffset < 0 ? " [-1 oct]" : "") << " (" << (v + 1) << "/" << k << ")\n"
         << "  Active: " << activeVoices << "/9  |  Syl: " << syllableReadoutText (readout);
    return text;
}

//==============================================================================
void TarvikAudioProcessorEditor::timerCallback()
{
    // Every pass moves the slide one step, including those that commands run directly.
    slideKeyboardPanel();

    // A song, a kit or the host may have changed the track count.
    const int count = juce::jlimit (1, 3, processor.getEnabledTrackCount());

    // The two buttons serve as the memory of the count last laid out: only add shows at 1, both at
    // 2, only remove at 3. A mismatch therefore means the count changed.
    if (addTrackButton.isVisible() != (count < 3) || removeTrackButton.isVisible() != (count > 1))
        setNumTracks (count);

    // row is kept within the enabled tracks and is used to read parameters, while texts and notes
    // go by activeTrack. With two tracks enabled and activeTrack at 2, row is 1.
    const int row = juce::jlimit (0, count - 1, activeTrack);
    const auto active = trackColour (activeTrack);
    const auto& song = processor.getCurrentPatternSong();

    // Whatever is being typed stays until the line lets go of the focus.
    if (! lyricEditor.hasKeyboardFocus (true))
    {
        lyricTextCache = processor.getLyricText (activeTrack);

        // Compared first, so an unchanged line is not set again on every tick.
        if (lyricEditor.getText() != lyricTextCache)
            lyricEditor.setText (lyricTextCache, false);
    }

    // Combo box ids start at 1, so the language value is shifted by one here and wherever else the
    // box is set.
    const int languageId = (int) processor.getTrackLanguage (activeTrack) + 1;

    if (languageBox.getSelectedId() != languageId)
        languageBox.setSelectedId (languageId, juce::dontSendNotification);

    const bool loopLit = song.loopEnabled != 0 && song.regEn != 0;

    if (transportButtons[4].isActive() != loopLit)
        transportButtons[4].setActive (loopLit);

    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    // The standalone program has no host to follow, so the button shows as off there whatever the
    // setting says.
    syncButton.setToggleState (! standalone && processor.isDawSyncEnabled(), juce::dontSendNotification);
    syncButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffaba89d));
    syncButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffeae6d8));
    syncButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff161a1e));
    syncButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0e4b2e));
    metronome.repaint();

    const int barsId = barsItemForLoopBeats (song.loopLengthBeats);

    if (barsBox.getSelectedId() != barsId)
        barsBox.setSelectedId (barsId, juce::dontSendNotification);

    const auto& rowNotes = song.tracks[juce::jlimit (0, 2, activeTrack)];
    swingPill.setAccentColour (active);
    pitchPill.setAccentColour (active);
    swingPill.setLabel (swingPillLabel (rowNotes.swingDiv));
    swingPill.setValue (rowNotes.swing, false);
    pitchPill.setValue (rowNotes.autoPitch, false);

    const int machine = machineIndexForValue (processor.getTrackParameterValue (row, TrackParam::machine));

    // The voice control is touched only when the machine changed. Code that needs it updated
    // regardless sets lastShownMachine to -1 first.
    if (machine != lastShownMachine)
        updateVoiceControlForMachine (machine);

    // The active track's readout is kept for the display at the end of this pass, so its notes are
    // walked only once.
    const auto activeReadout = refreshTrackRows (count);
    fxRack.refreshFromParameters();

    harmonizeModeButton.setButtonText (
        harmonyModeText (roundedInto (processor.getTrackParameterValue (row, TrackParam::harmMode), 0, 5)));
    masterMeter.setLevels (processor.masterMeterLeft.load(), processor.masterMeterRight.load());

    // The warning colour needs both the switch on and the limiter at work, so a flag left set does
    // not show while the switch is off.
    const bool limiting = limitButton.getToggleState() && processor.limiterActive.load();
    limitButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (limiting ? 0xfff08b3a : 0xff2d6d6c));

    const bool clipped = processor.clipLatch.load();
    clipButton.setColour (juce::TextButton::buttonColourId, juce::Colour (clipped ? 0xffc94242 : 0xff1a2029));
    clipButton.setColour (juce::TextButton::textColourOffId, juce::Colour (clipped ? 0xffffffff : 0xff636d7f));

    const int midiId = midiChannelItemId (roundedInto (processor.getTrackParameterValue (row, TrackParam::midiCh), 0, 17));

    if (midiChannelBox.getSelectedId() != midiId)
        midiChannelBox.setSelectedId (midiId, juce::dontSendNotification);

    transportButtons[0].setPlaying (processor.transportActive.load());
    const bool recording = processor.recordEnabled.load();

    if (transportButtons[3].isActive() != recording)
        transportButtons[3].setActive (recording);

    bpmSlider.setEnabled (! processor.dawSynced.load());

    // At most a tick's worth: the rest waits in the FIFO for the next one.
    RecordedNoteEvent recorded[32];
    const int taken = processor.popRecordedNotes (recorded, 32);

    if (taken > 0)
        pianoRoll.addRecordedNotes (recorded, taken);

    // The roll keeps an undo state of its own, so its answer goes into the processor's.
    undoButton.setEnabled (processor.canUndo (pianoRoll.canUndo()));
    redoButton.setEnabled (processor.canRedo (pianoRoll.canRedo()));
    updateDeleteButton();

    refreshToolbarLooks (active);

    const int pattern = processor.getCurrentPatternIndex();

    // Reached when the pattern changed without selectPattern, which stores the index itself before
    // it calls this. Unlike there, a lyric line in use keeps its text.
    if (pattern != lastShownPattern)
    {
        lastShownPattern = pattern;

        if (! lyricEditor.hasKeyboardFocus (true))
        {
            lyricTextCache = processor.getLyricText (activeTrack);
            lyricEditor.setText (lyricTextCache, false);
        }

        languageBox.setSelectedId ((int) processor.getTrackLanguage (activeTrack) + 1, juce::dontSendNotification);
        pianoRoll.reloadFromProcessor();
    }

    refreshPatternPads (pattern, active);

    // Above 0 only while a count-in is shown; it then takes the place of the time and the
    // position.
    if (processor.countInDisplay.load() > 0)
    {
        transportDisplay.setColour (juce::Label::textColourId, juce::Colour (0xfff2a24e));
        transportDisplay.setText (countInText (processor.countInDisplay.load()), juce::dontSendNotification);
    }
    else
    {
        transportDisplay.setColour (juce::Label::textColourId, juce::Colour (0xff78ebd9));
        transportDisplay.setText (transportTimeText (processor.displaySeconds.load(), processor.getPlayheadBeat(),
                                                     processor.dawSynced.load()),
                                  juce::dontSendNotification);
    }

    const int meterTrack = juce::jlimit (0, 2, activeTrack);
    const float peak = juce::jmax (processor.trackMeterRight[(size_t) meterTrack].load(),
                                   processor.trackMeterLeft[(size_t) meterTrack].load());
    // The peak is scaled up, so anything from about 0.74 gives the full glow: 0.8 * 1.35 is 1.08,
    // limited to 1. A non-finite peak counts as silence.
    float glow = std::isfinite (peak) ? juce::jlimit (0.0f, 1.0f, peak * 1.35f) : 0.0f;

    // Rises at once, fades by a fifth per tick.
    if (glow <= lcdGlow)
        glow = lcdGlow * 0.8f;

    // Smaller steps are dropped, which ends the repaints after a sound. A fade step is a fifth of
    // the glow, so the fade stops once the glow is at 0.075 or below.
    if (std::abs (glow - lcdGlow) > 0.015f)
    {
        lcdGlow = glow;

        if (! statusBounds.isEmpty())
            repaint (statusBounds);
    }

    const int stripTrack = juce::jlimit (0, 2, activeTrack);
    rollInfoLabel.setText (buildSyllableStripText (stripTrack, processor.getSyllablePlan (stripTrack),
                                                   (int) song.tracks[stripTrack].count,
                                                   processor.liveSyllableCursor[(size_t) stripTrack].load()),
                           juce::dontSendNotification);
    rollInfoLabel.setColour (juce::Label::textColourId, active.interpolatedWith (juce::Colour (0xff8c99ad), 0.5f));

    pianoRoll.refreshFromProcessor();

    refreshSynthSection (row, activeReadout);
}

// Each step covers 42 percent of the way left, so the slide starts fast and ends softly: from 0
// towards 100 it goes to 42, then to about 66.4.
void TarvikAudioProcessorEditor::slideKeyboardPanel()
{
    // Within a quarter of a pixel the panel counts as arrived, and the resize and repaint below
    // are spared.
    if (std::abs (keyboardPanelTarget - keyboardPanelHeight) <= 0.25f)
        return;

    keyboardPanelHeight += (keyboardPanelTarget - keyboardPanelHeight) * 0.42f;

    // The shrinking steps would only creep up on the target, so the last 0.8 is taken at once.
    // That makes the arrival test below true, and the next pass returns early.
    if (std::abs (keyboardPanelTarget - keyboardPanelHeight) <= 0.8f)
        keyboardPanelHeight = keyboardPanelTarget;

    // setSize calls resized() before it returns, so the flag is up for exactly that call.
    scaleChangeInProgress = true;
    setSize (getWidth(), baseHeight + (int) std::lround (keyboardPanelHeight));
    scaleChangeInProgress = false;

    if (std::abs (keyboardPanelTarget - keyboardPanelHeight) < 0.05f)
        finishKeyboardSlide();

    repaint();
}

// Runs on arrival at either end of the slide, when the final height is known.
void TarvikAudioProcessorEditor::finishKeyboardSlide()
{
    const bool open = keyboardPanelTarget > 0.0f;

    // Hidden only now, so the keys stay in view while the panel closes.
    if (! open)
        keyboard.setVisible (false);

    const int panel = open ? keyboardPanelFullHeight : 0;
    // Both height limits move by the same amount, so the part above the panel keeps its range
    // whether the panel is open or closed.
    setResizeLimits (minimumWidth, minimumHeight + panel, maximumWidth, maximumHeight + panel);
    // Starting a running timer only changes its interval; this sets the usual tick.
    startTimer (33);
}

// Brings the cards, meters and EQ buttons of the enabled tracks up to date. The readout returned
// is the active track's, or an empty one if that track lies beyond count.
SyllableReadout TarvikAudioProcessorEditor::refreshTrackRows (int count)
{
    const auto& song = processor.getCurrentPatternSong();
    bool anySolo = false;

    // Needs a loop of its own, because a card depends on the other tracks' solo switches: with
    // only track 3 soloed, cards 1 and 2 already need to know.
    for (int t = 0; t < count; ++t)
        anySolo = anySolo || processor.getTrackParameterValue (t, TrackParam::solo) >= 0.5f;

    SyllableReadout activeReadout;

    for (int t = 0; t < count; ++t)
    {
        const auto value = [this, t] (int parameter) { return processor.getTrackParameterValue (t, parameter); };
        // The voice is looked up on the limited machine index, so a raw voice value that this
        // machine does not have still gives one of its voices.
        const int machine = machineIndexForValue (value (TrackParam::machine));
        const auto& info = machineTable[machine];
        const auto& preset = voicePresetFor (machine, voiceIndexOnMachine (machine, value (TrackParam::voice)));
        const auto& plan = processor.getSyllablePlan (t);

        const auto readout = readTrackSyllable (song.tracks[t], plan, processor.lastStartedNote[(size_t) t].load(),
                                                processor.getPlayheadBeat());

        if (t == juce::jlimit (0, 2, activeTrack))
            activeReadout = readout;

        const bool soloed = value (TrackParam::solo) >= 0.5f;
        trackCards[t].setInfo (t + 1, trackColour (t), utf8 (info.shortName),
                               utf8 (preset.name != nullptr ? preset.name : ""),
                               plan.language == Language::swedish ? "SV" : "EN",
                               midiChannelCardText (roundedInto (value (TrackParam::midiCh), 0, 17)),
                               syllableReadoutText (readout), t == activeTrack, value (TrackParam::mute) >= 0.5f,
                               soloed, anySolo && ! soloed);

        trackMeters[t].setLevels (processor.trackMeterLeft[(size_t) t].load(),
                                  processor.trackMeterRight[(size_t) t].load());

        // The values are positional: switch, high-pass, low-pass, then the low, mid and high
        // gains. Both stages must keep this order for eqStageShapes to test the right limits.
        const EqStageValues pre { value (TrackParam::eqOn) >= 0.5f, value (TrackParam::eqHp), value (TrackParam::eqLp),
                                  value (TrackParam::eqLow), value (TrackParam::eqMid), value (TrackParam::eqHigh) };
        const EqStageValues post { value (TrackParam::postEqOn) >= 0.5f, value (TrackParam::postEqHp),
                                   value (TrackParam::postEqLp), value (TrackParam::postEqLow),
                                   value (TrackParam::postEqMid), value (TrackParam::postEqHigh) };
        // One button stands for both stages and lights if either of them changes the sound.
        const bool lit = eqStageShapes (pre) || eqStageShapes (post);

        if (eqButtons[t].isLit() != lit)
        {
            eqButtons[t].setLit (lit);

            // The whole row is painted again, not just the button, and an empty area means it has
            // no place in the layout yet.
            if (! trackRowBounds[t].isEmpty())
                repaint (trackRowBounds[t]);
        }
    }

    return activeReadout;
}

// Colours that follow the active track or a mode are set on each pass, so switching tracks needs
// no code of its own for these controls.
void TarvikAudioProcessorEditor::refreshToolbarLooks (juce::Colour active)
{
    for (auto& button : toolButtons)
        if (button.getAccentColour() != active)
            button.setAccentColour (active);

    const auto& working = pianoRoll.workingSong;
    const auto brightText = active.brighter (0.45f);
    const auto plainButton = juce::Colour (0xff1c222d);
    const auto plainText = juce::Colour (0xffc2cad8);

    // Type 0 stands for no scale: the button then shows the plain word in plain colours, otherwise
    // the root and the type in the track's colour.
    const auto scaleText = working.scType == 0
                             ? juce::String ("Scale")
                             : juce::String (noteNameForPitchClass (working.scRoot)) + " " + scaleTypeName (working.scType);
    scaleButton.setButtonText (scaleText);
    scaleButton.setColour (juce::TextButton::buttonColourId, working.scType != 0 ? active.withAlpha (0.28f) : plainButton);
    scaleButton.setColour (juce::TextButton::textColourOffId, working.scType != 0 ? brightText : plainText);

    foldButton.setColour (juce::TextButton::buttonColourId, pianoRoll.foldMode ? active.withAlpha (0.30f) : plainButton);
    foldButton.setColour (juce::TextButton::textColourOffId, pianoRoll.foldMode ? brightText : plainText);

    const bool following = pianoRoll.followPlayhead;
    followButton.setColour (juce::TextButton::buttonColourId, following ? juce::Colour (0xff2c423a) : plainButton);
    followButton.setColour (juce::TextButton::textColourOffId, following ? juce::Colour (0xff8ce09b) : plainText);

    liveModeSwitch.setAccentColour (active);
    liveModeSwitch.setAhMode (processor.isLiveKeysAhMode());
    wavHandle.setAccentColour (active);
    pitchPill.setAccentColour (active);

    // Read as a parameter, where 0.5 and above means on.
    const bool chained = processor.getGlobalParameterValue (GlobalParam::patternChain) >= 0.5f;
    chainButton.setColour (juce::TextButton::buttonColourId, juce::Colour (chained ? 0xffe5e0d0 : 0xff495158));
    chainButton.setColour (juce::TextButton::textColourOffId, juce::Colour (chained ? 0xff161a1e : 0xffd5d8d4));
}

// The current pattern and the playing one can be two different pads. The playing mark also needs a
// running transport, so a stale displayPattern does not show after a stop.
void TarvikAudioProcessorEditor::refreshPatternPads (int current, juce::Colour active)
{
    const bool running = processor.transportActive.load();
    const int playing = processor.displayPattern.load();

    for (int i = 0; i < 12; ++i)
        patternPads[i].setState (i + 1, processor.getPatternName (i), processor.getPatternBars (i),
                                 processor.isPatternInChain (i), i == current, running && i == playing,
                                 processor.patternHasNotes (i), active);
}

void TarvikAudioProcessorEditor::refreshSynthSection (int row, const SyllableReadout& activeReadout)
{
    const int machine = machineIndexForValue (processor.getTrackParameterValue (row, TrackParam::machine));
    const int voice = voiceIndexOnMachine (machine, processor.getTrackParameterValue (row, TrackParam::voice));
    const int planTrack = juce::jlimit (0, 2, activeTrack);

    machineDisplay.setText (lcdText (activeTrack, machine, voice,
                                     processor.getSyllablePlan (planTrack).language == Language::swedish,
                                     processor.activeVoiceCount.load(), activeReadout),
                            juce::dontSendNotification);
    machineDisplay.setColour (juce::Label::textColourId, juce::Colour (0xff0a221d));

    // A wheel that is held or springing back sets its own value; writing the processor's into it
    // would pull against the hand or the movement. The modulation wheel below follows the same
    // rule.
    if (! pitchWheel.isDragging() && ! pitchWheel.isSpringing())
        pitchWheel.setValue (processor.getPitchWheelPosition());

    if (! modWheel.isDragging() && ! modWheel.isSpringing())
        modWheel.setValue (processor.getModWheelValue());

    // A stored range between the offered ones still selects an option: 9 semitones show as 7.
    const int option = pitchWheelOptionForBendRange (processor.getGlobalParameterValue (GlobalParam::bendRange));
    pitchWheel.setSelectedOption (option);
    pitchWheel.setTooltip (pitchWheelTooltip (option));

    const float rawTarget = processor.getGlobalParameterValue (GlobalParam::modWheelTarget);
    // The same index picks the wheel's option and the tooltip's target name, so both lists have to
    // keep the same order.
    const int target = roundedInto (rawTarget, 0, 3);
    modWheel.setSelectedOption (target);
    // Takes the amount from the wheel itself, so the tooltip is right during a drag too, when the
    // processor's value is not copied in.
    modWheel.setTooltip (modWheelTooltip (modWheel.getValue(), target));
}
