// The active track and the track count, the machine and voice knobs' texts,
// and the play/stop toggle of the internal transport.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "engine/MachineTable.h"
#include "model/LeadingInteger.h"
#include "model/ParameterIds.h"
#include "pianoroll/PianoRollHelpers.h"

#include <cmath>

namespace
{
    // Switches the editor between tracks, changes how many there are and translates the machine
    // and voice knobs to and from text. setActiveTrack is the centre: it rebinds the sound knobs,
    // installs the formatters and reloads the lyric, pill and menu values, and setNumTracks calls
    // it when the active track is about to disappear. Machines are numbered from 1 in the
    // parameter and from 0 in machineTable, so value 4 is index 3; a value that is not finite
    // gives index 0.
    int machineForValue (double value) noexcept
    {
        return std::isfinite (value) ? juce::jlimit (0, numMachines - 1, (int) std::lround (value) - 1) : 0;
    }

    // Limits both the machine index and the count, so the result is at least 1 and loops up to it
    // stay within maxVoicesPerMachine.
    int voiceCountOf (int machine) noexcept
    {
        return juce::jlimit (1, maxVoicesPerMachine, machineTable[juce::jlimit (0, numMachines - 1, machine)].voiceCount);
    }

    // True when the typed text contains the name, ignoring case. A null name never matches, so
    // gaps in the table do no harm.
    bool containsName (const juce::String& text, const char* name)
    {
        return name != nullptr && text.containsIgnoreCase (juce::String (juce::CharPointer_UTF8 (name)));
    }

    // Returns the knob's value, counted from 1, not the table index. Names are tried first, in
    // table order, and the first one found in the text wins; otherwise the leading number counts,
    // limited to the valid range, so 0 becomes 1.
    double machineValueFromText (const juce::String& text)
    {
        for (int i = 0; i < numMachines; ++i)
            if (containsName (text, machineTable[i].shortName) || containsName (text, machineTable[i].displayName))
                return i + 1;

        return juce::jlimit (1, numMachines, parseLeadingInteger (text.getCharPointer()));
    }

    // Spreads the voices evenly over the knob's range of 0 to 1. With five voices the third has
    // index 2 and lies at 2 / 4 = 0.5, whether it was typed by name or as "3".
    double voiceValueFromText (int machine, const juce::String& text)
    {
        const int k = voiceCountOf (machine);

        // With a single voice, k - 1 would be zero and the divisions below would fail.
        if (k <= 1)
            return 0.0;

        const auto& voices = machineTable[juce::jlimit (0, numMachines - 1, machine)].voices;

        for (int i = 0; i < k; ++i)
            if (containsName (text, voices[i].name))
                return (double) i / (k - 1);

        return (double) (juce::jlimit (1, k, parseLeadingInteger (text.getCharPointer())) - 1) / (k - 1);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::setActiveTrack (int track)
{
    // The processor has the last word on the index, so the member is read back from it instead of
    // taking the argument. The clamped t is what indexes arrays and parameters from here on.
    processor.setActiveTrack (track);
    activeTrack = processor.getActiveTrack();
    const int t = juce::jlimit (0, 2, activeTrack);
    pianoRoll.setActiveTrack (t);

    // Every knob lets go of the old track before any is bound to the new one,
    // so a knob held mid-drag never writes into the track it is leaving.
    for (auto& attachment : soundAttachments)
        attachment.reset();

    struct SoundKnob
    {
        juce::Slider& knob;
        int parameter;
        double doubleClickValue;
    };

    // The order matches the slots of soundAttachments. The last column is a value on the knob's
    // own scale, so 4.0 on the machine knob is the machine at index 3.
    const SoundKnob knobs[8] = {
        { machineKnob, TrackParam::machine, 4.0 },
        { voiceKnob, TrackParam::voice, 0.0 },
        { formantKnob, TrackParam::formant, 0.0 },
        { gritKnob, TrackParam::grit, 0.0 },
        { harmonizeKnob, TrackParam::harmonize, 0.0 },
        { glideKnob, TrackParam::speedGlide, 0.0 },
        { vibratoKnob, TrackParam::jitterFlutter, 0.0 },
        { whisperKnob, TrackParam::whisper, 0.0 },
    };

    auto& state = processor.getValueTreeState();

    for (int k = 0; k < 8; ++k)
    {
        auto& knob = knobs[k].knob;
        soundAttachments[k] = makeSliderAttachment (state, trackParameterId (t, knobs[k].parameter).toRawUTF8(), knob);

        // The attachment put in the parameter's own texts and default; the
        // machine and voice knobs get theirs with the formatters below.
        if (&knob != &machineKnob && &knob != &voiceKnob)
            guardFiniteText (knob);

        // Set after the attachment, which installs a default of its own that would otherwise
        // replace this one. The modifier makes a single click with Alt held reset the knob too.
        knob.setDoubleClickReturnValue (true, knobs[k].doubleClickValue, juce::ModifierKeys::altModifier);
    }

    fxRack.bindTrack (t);
    // Must follow the loop, because each new attachment overwrites the text functions of its
    // slider.
    installMachineAndVoiceFormatters();

    const auto colour = trackColour (t);
    lyricLabel.setText ("Track " + juce::String (t + 1) + " Text:", juce::dontSendNotification);
    lyricLabel.setColour (juce::Label::textColourId, colour);
    swingPill.setAccentColour (colour);
    pitchPill.setAccentColour (colour);

    const auto& song = processor.getCurrentPatternSong().tracks[t];
    swingPill.setLabel (editorstyle::utf8 (song.swingDiv == 1 ? "Swg 1/8 \xc2\xb7" : "Swg 1/16 \xc2\xb7"));
    swingPill.setValue (song.swing, false);
    pitchPill.setValue (song.autoPitch, false);

    lyricEditor.setColour (juce::TextEditor::focusedOutlineColourId, colour);
    // Cache and box change together and without a change message, so showing another track's lyric
    // does not count as an edit.
    lyricTextCache = processor.getLyricText (t);
    lyricEditor.setText (lyricTextCache, false);

    languageBox.setSelectedId ((int) processor.getTrackLanguage (t) + 1, juce::dontSendNotification);
    const float channel = processor.getTrackParameterValue (t, TrackParam::midiCh);
    // The stored channel is a float: 3.0 selects item 3, while 0 or a value that is not finite
    // selects item 100, Auto.
    const int midiChannel = std::isfinite (channel) ? juce::jlimit (0, 17, (int) std::lround (channel)) : 0;
    midiChannelBox.setSelectedId (midiChannel == 0 ? 100 : midiChannel, juce::dontSendNotification);

    machineCaption.setText ("T" + juce::String (t + 1) + " MACHINE", juce::dontSendNotification);
    // Matches no machine index, so the voice controls of the previous track cannot pass for
    // current.
    lastShownMachine = -1;
    repaint();
    timerCallback();
}

void TarvikAudioProcessorEditor::setNumTracks (int count)
{
    processor.setEnabledTrackCount (count);
    // The count is read back because the processor may settle on another one than was asked for.
    // Going from three tracks to one with the last active, setActiveTrack (0) runs before the rows
    // change.
    const int n = processor.getEnabledTrackCount();

    // Before the rows hide: the knobs must not stay bound to a hidden track.
    if (activeTrack >= n)
        setActiveTrack (n - 1);

    showTrackRows (n);
    resized();
    repaint();
    pianoRoll.refreshFromProcessor();
}

//==============================================================================
void TarvikAudioProcessorEditor::installMachineAndVoiceFormatters()
{
    // Read when the text is made: the machine can change after the formatters went in.
    const auto machineInUse = [this]
    {
        return machineForValue (processor.getTrackParameterValue (juce::jlimit (0, 2, activeTrack), TrackParam::machine));
    };

    machineKnob.textFromValueFunction = [] (double value)
    {
        return juce::String (juce::CharPointer_UTF8 (machineTable[machineForValue (value)].shortName));
    };
    machineKnob.valueFromTextFunction = [] (const juce::String& text) { return machineValueFromText (text); };

    voiceKnob.textFromValueFunction = [machineInUse] (double value)
    {
        const int machine = machineInUse();
        // The parameter may have been set for a machine with more voices, so the index is limited
        // to those of the machine in use before the name is looked up.
        const int voice = juce::jlimit (0, voiceCountOf (machine) - 1, voiceIndexForValue (machine, (float) value));
        return juce::String (juce::CharPointer_UTF8 (machineTable[machine].voices[voice].name));
    };
    voiceKnob.valueFromTextFunction = [machineInUse] (const juce::String& text)
    {
        return voiceValueFromText (machineInUse(), text);
    };

    // "inf" or "nan" typed into the box leaves the knob where it is.
    guardFiniteText (machineKnob);
    guardFiniteText (voiceKnob);

    // Redraws both texts at once; until then the boxes hold what the attachments' own formatters
    // produced.
    machineKnob.updateText();
    voiceKnob.updateText();
}

// Fits the voice knob and its caption to a machine. The index is limited before it reaches the
// table, and lastShownMachine records it at the end, which marks the controls as up to date.
void TarvikAudioProcessorEditor::updateVoiceControlForMachine (int machine)
{
    const int m = juce::jlimit (0, numMachines - 1, machine);
    // The count sets the knob's step: five voices give 1 / 4 = 0.25, the same positions
    // voiceValueFromText computes. One voice gives a step of 0 and avoids dividing by zero.
    const int k = juce::jmax (1, (int) machineTable[m].voiceCount);

    voiceCaption.setText ("T" + juce::String (activeTrack + 1) + " VOICE"
                              + (k > 1 ? " (1-" + juce::String (k) + ")" : juce::String (" (Fixed)")),
                          juce::dontSendNotification);

    // A single voice: the knob stays lit but cannot be turned.
    voiceKnob.setRange (0.0, 1.0, k > 1 ? 1.0 / (k - 1) : 0.0);
    // The second argument covers the child components, so the text box of a fixed voice does not
    // take clicks either.
    voiceKnob.setInterceptsMouseClicks (k > 1, k > 1);
    voiceKnob.setEnabled (true);

    machineKnob.updateText();
    voiceKnob.updateText();
    machineKnob.repaint();
    voiceKnob.repaint();
    lastShownMachine = m;
}

//==============================================================================
bool TarvikAudioProcessorEditor::togglePlayback()
{
    // Stopping also restarts the live syllables.
    if (processor.hostReportsPlaying.load())
    {
        // While the host plays, the internal transport is stopped, not toggled, and false tells
        // the caller that no toggle took place here.
        processor.setTransportRunning (false);
        return false;
    }

    // Toggles on the same published state as the play button, so both agree on whether the next
    // press starts or stops.
    processor.setTransportRunning (! processor.isTransportActive());
    return true;
}
