#pragma once

// What the editor's refresh shows, as pure functions of the values it reads:
// the transport display, a track's syllable readout, the line above the roll,
// the LCD, the EQ-lit test and the wheels' options and tooltips.

#include "model/SongModel.h"

#include <juce_core/juce_core.h>

/** The syllable a track sings now, among its unmuted notes. */
struct SyllableReadout
{
    juce::String text { "--" };
    int index = 0; // 1-based among the counted notes, 0: none
    int count = 0; // unmuted notes
};

/** One walk over the track's notes: the note whose index is lastStartedNote,
    else the last one under the playhead, else the first. */
SyllableReadout readTrackSyllable (const TrackNotes& track, const SyllablePlan& plan,
                                   int lastStartedNote, double playheadBeat);

/** "la (2/5)"; "-- (0/0)" without counted notes. */
juce::String syllableReadoutText (const SyllableReadout& readout);

/** "  T1 Syllables (3 syl / 4 notes):  a  |  [b]  |  c", or "(empty)" without syllables. */
juce::String buildSyllableStripText (int track, const SyllablePlan& plan, int noteCount, int currentSyllable);

/** "01:15.3  |  2.2", with " (DAW)" while following the host. */
juce::String transportTimeText (double seconds, double playheadBeat, bool dawSynced);

/** "COUNT-IN: 3 / 4" for the count-in beat 1..4 the processor publishes (beats still to play). */
juce::String countInText (int countInBeat);

/** One EQ stage's values in their own units. */
struct EqStageValues
{
    bool on = false;
    float highPassHz = 20.0f;
    float lowPassHz = 20000.0f;
    float lowDb = 0.0f;
    float midDb = 0.0f;
    float highDb = 0.0f;
};

/** True when the stage is on and shapes the sound at all. */
bool eqStageShapes (const EqStageValues& stage) noexcept;

/** "Harm: +5th" .. "Harm: Uni" for mode 0..5 (clamped). */
juce::String harmonyModeText (int mode);

/** A track card's MIDI text for channel 0..17 (clamped): "", "Ch5", "All". */
juce::String midiChannelCardText (int channel);

/** The MIDI selector's item for channel 0..17 (clamped): 100 for automatic. */
int midiChannelItemId (int channel) noexcept;

/** The pitch wheel's option 2, 7, 12 or 24 for a bend range. */
int pitchWheelOptionForBendRange (float bendRange) noexcept;

juce::String pitchWheelTooltip (int option);

/** The mod wheel's tooltip for the shown amount 0..1 and target 0..3 (clamped). */
juce::String modWheelTooltip (float amount, int target);

/** The machine index 0..9 of a raw machine parameter value (1..10). */
int machineIndexForValue (float rawMachine) noexcept;

/** The voice index of a raw voice value on a machine, within its voices. */
int voiceIndexOnMachine (int machine, float rawVoice) noexcept;

/** The LCD's three lines for the active track's machine and voice. */
juce::String lcdText (int activeTrack, int machine, int voice, bool swedish, int activeVoices,
                      const SyllableReadout& readout);
