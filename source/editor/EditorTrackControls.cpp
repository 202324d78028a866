// The editor's active track and track count, the track-row refresh, and the
// hook every menu goes through.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "pianoroll/PianoRollHelpers.h"

void TarvikAudioProcessorEditor::setNumTracks (int count)
{
    const int n = juce::jlimit (1, 3, count);
    processor.setEnabledTrackCount (n);

    if (activeTrack >= n)
        setActiveTrack (n - 1);

    showTrackRows (n);
}

void TarvikAudioProcessorEditor::showTrackRows (int count)
{
    for (int t = 0; t < 3; ++t)
    {
        const bool shown = t < count;

        for (juce::Component* c : { (juce::Component*) &muteButtons[t], (juce::Component*) &soloButtons[t],
                                    (juce::Component*) &gainFaders[t], (juce::Component*) &panKnobs[t],
                                    (juce::Component*) &widthKnobs[t], (juce::Component*) &trackMeters[t],
                                    (juce::Component*) &eqButtons[t], (juce::Component*) &trackCards[t] })
        {
            c->setVisible (shown);
            c->setAlpha (1.0f);
        }
    }

    addTrackButton.setVisible (count < 3);
    removeTrackButton.setVisible (count > 1);
}

void TarvikAudioProcessorEditor::setActiveTrack (int track)
{
    const int n = juce::jlimit (1, 3, processor.getEnabledTrackCount());
    activeTrack = juce::jlimit (0, n - 1, track);
    processor.setActiveTrack (activeTrack);
    pianoRoll.setActiveTrack (activeTrack);

    // Every knob lets go of the old track before any is bound to the new one.
    for (auto& attachment : soundAttachments)
        attachment.reset();

    struct SoundKnob
    {
        juce::Slider& knob;
        int parameter;
        double doubleClickValue;
    };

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
        soundAttachments[k] = makeSliderAttachment (state, trackParameterId (activeTrack, knobs[k].parameter).toRawUTF8(), knob);

        // The attachment put in the parameter's own parser and default.
        guardFiniteText (knob);
        knob.setDoubleClickReturnValue (true, knobs[k].doubleClickValue, juce::ModifierKeys::altModifier);
    }

    fxRack.bindTrack (activeTrack);

    const auto colour = trackColour (activeTrack);
    lyricLabel.setText ("Track " + juce::String (activeTrack + 1) + " Text:", juce::dontSendNotification);
    lyricLabel.setColour (juce::Label::textColourId, colour);
    machineCaption.setText ("T" + juce::String (activeTrack + 1) + " MACHINE", juce::dontSendNotification);
    lastShownMachine = -1;
}

void TarvikAudioProcessorEditor::rebuildPresetsMenu()
{
    presetsBox.clear (juce::dontSendNotification);
    presetsBox.addItem ("Presets...", 1);
    presetsBox.setSelectedId (1, juce::dontSendNotification);
}

float TarvikAudioProcessorEditor::loadUiScale()
{
    return 1.0f;
}

void TarvikAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor (hostScale * userScale);
}

void TarvikAudioProcessorEditor::updateToolButtons (int tool)
{
    for (int i = 0; i < 7; ++i)
        toolButtons[i].setSelected (i == tool);
}

void TarvikAudioProcessorEditor::updateSnapButtonLook (bool on)
{
    snapButton.setColour (juce::TextButton::buttonColourId, juce::Colour (on ? 0xffe3964a : 0xff1c222d));
    snapButton.setColour (juce::TextButton::textColourOffId, juce::Colour (on ? 0xff12151b : 0xff8a96aa));
    gridBox.setAlpha (on ? 1.0f : 0.62f);
}

//==============================================================================
void TarvikAudioProcessorEditor::showMenu (juce::PopupMenu menu, juce::Component& anchor,
                                           std::function<void (int)> onChosen)
{
    auto onResult = [safe = juce::Component::SafePointer<TarvikAudioProcessorEditor> (this),
                     onChosen = std::move (onChosen)] (int result)
    {
        if (result != 0 && safe != nullptr && onChosen)
            onChosen (result);
    };

    const auto options = juce::PopupMenu::Options().withTargetComponent (&anchor);

    if (menuPresenter)
        menuPresenter (std::move (menu), options, std::move (onResult));
    else
        menu.showMenuAsync (options, std::move (onResult));
}
