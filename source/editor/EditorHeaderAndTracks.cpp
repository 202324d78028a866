// The header row and the three track strips of the editor window.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "pianoroll/PianoRollHelpers.h"
#include "widgets/WidgetFonts.h"

using namespace editorstyle;

//==============================================================================
void TarvikAudioProcessorEditor::setUpHeaderRow()
{
    // The index is the kind that the loop below hands to transportClicked, so these texts,
    // transportButtons and that handler have to keep one order. Index 4 is the loop toggle, which
    // gets its lit state after the loop.
    static const char* const transportTooltips[5] = {
        "Play / Pause",
        "Stop & Rewind",
        "Rewind & Restart Syllables",
        "Record Live MIDI / Keys to Active Track Piano-Roll",
        "Toggle L-R Loop (ON: loops amber L-R region; OFF: loops all active patterns; DAW transport takes priority when host plays)"
    };

    for (int kind = 0; kind < 5; ++kind)
    {
        auto& button = transportButtons[kind];
        button.setTooltip (transportTooltips[kind]);
        // A click leaves the keyboard focus where it was, so the shortcuts in keyPressed go on
        // working; a focused JUCE button would take Return as a click on itself.
        button.setWantsKeyboardFocus (false);
        // kind is captured by value because the loop variable is gone by the time a click arrives.
        button.onClick = [this, kind] { transportClicked (kind); };
        addAndMakeVisible (button);
    }

    const auto& song = processor.getCurrentPatternSong();
    // The loop button lights up only when both flags are set: loopEnabled 1 with regEn 0 leaves it
    // dark.
    transportButtons[4].setActive (song.loopEnabled != 0 && song.regEn != 0);

    // Host transport sync means nothing without a host.
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    syncButton.setComponentID ("ivoryLed");
    syncButton.setWantsKeyboardFocus (false);
    syncButton.setLookAndFeel (&lookAndFeel);
    // A disabled button takes no clicks, so syncClicked, though assigned below, is not reached by
    // the mouse in the standalone build. The button stays visible, slightly faded, and its tooltip
    // gives the reason.
    syncButton.setEnabled (! standalone);
    syncButton.setAlpha (standalone ? 0.8f : 1.0f);
    syncButton.setTooltip (standalone
        ? utf8 ("DAW Transport Sync (only active inside a VST3 DAW host)")
        : utf8 ("DAW Transport Sync ON/OFF — When OFF, DAW Play/Stop won't auto-start Lirrabel's sequencer (live MIDI & manual Play still work)"));
    syncButton.onClick = [this] { syncClicked(); };
    addAndMakeVisible (syncButton);

    // This button gets no attachment below, unlike preButton and the volume slider, so its state
    // is copied from the processor by hand. Nobody is notified, as this shows a state and does not
    // change it.
    metronome.clickButton.setToggleState (processor.isMetronomeEnabled(), juce::dontSendNotification);
    metronome.clickButton.onClick = [this] { metronomeClicked(); };
    metronome.preButton.onClick = [this] { countInClicked(); };
    metronome.volumeSlider.setComponentID ("retroSilver");
    metronome.volumeSlider.setLookAndFeel (&lookAndFeel);
    setUpPopupDisplay (metronome.volumeSlider, true);
    metronome.installVolumeText();
    addAndMakeVisible (metronome);

    bpmSlider.setSliderStyle (juce::Slider::LinearBar);
    // The text box is editable (the false is JUCE's read-only flag), so typed tempos go through
    // the slider's text parser, which guardFiniteText wraps further down.
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 68, 24);
    bpmSlider.setTextValueSuffix (" BPM");
    bpmSlider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    bpmSlider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    bpmSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    bpmSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    bpmSlider.setColour (juce::Slider::textBoxTextColourId, argb (0xff7ef2e0));
    addAndMakeVisible (bpmSlider);

    transportDisplay.setJustificationType (juce::Justification::centred);
    transportDisplay.setColour (juce::Label::textColourId, argb (0xff7ef2e0));
    transportDisplay.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    transportDisplay.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    transportDisplay.setFont (widgetFont (12.8f, true, true));
    addAndMakeVisible (transportDisplay);

    fileButton.setComponentID ("ivory");
    fileButton.setTooltip ("Export WAV, Song/Project, Demos, Clear/Reset & Routing Options");
    fileButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (fileButton, 0xffd5d1c3, 0xff1d2226);
    fileButton.onClick = [this] { showFileMenu(); };
    addAndMakeVisible (fileButton);

    masterGainKnob.setComponentID ("retroSilver");
    masterGainKnob.setTooltip (utf8 ("Master Output Gain (dB) — Double-click to reset to 0 dB"));
    masterGainKnob.setLookAndFeel (&lookAndFeel);
    masterGainKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterGainKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterGainKnob.setTextValueSuffix (" dB");
    setUpPopupDisplay (masterGainKnob, true);
    masterGainKnob.setColour (juce::Slider::rotarySliderFillColourId, argb (0xff64d672));
    masterGainKnob.setColour (juce::Slider::thumbColourId, argb (0xffffffff));
    masterGainKnob.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff2b3137));
    addAndMakeVisible (masterGainKnob);

    addAndMakeVisible (masterMeter);

    limitButton.setTooltip ("Master Brickwall Safety Limiter (-0.3 dBFS ceiling, prevents multi-track clipping)");
    limitButton.setLookAndFeel (&lookAndFeel);
    // The attachment made below sends the button's toggle state to the parameter on a click.
    // Without this line a click would not flip that state, and the parameter would never follow
    // the button.
    limitButton.setClickingTogglesState (true);
    setButtonColours (limitButton, 0xff1a2029, 0xff8a949c);
    limitButton.setColour (juce::TextButton::buttonOnColourId, argb (0xff2d6d6c));
    limitButton.setColour (juce::TextButton::textColourOnId, argb (0xffffffff));
    addAndMakeVisible (limitButton);

    clipButton.setTooltip ("Master Clip Indicator (Click to reset)");
    clipButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (clipButton, 0xff272d33, 0xff8a949c);
    // The clip button neither toggles nor has an attachment; a click is just an event for
    // clipClicked.
    clipButton.onClick = [this] { clipClicked(); };
    addAndMakeVisible (clipButton);

    presetsBox.setLookAndFeel (&lookAndFeel);
    presetsBox.setColour (juce::ComboBox::backgroundColourId, argb (0xff162328));
    presetsBox.setColour (juce::ComboBox::textColourId, argb (0xff85efe0));
    presetsBox.setColour (juce::ComboBox::outlineColourId, argb (0xff242b30));
    // The menu is filled before onChange is set, so a change reported synchronously during this
    // first fill does not reach presetsChosen as if the user had picked something.
    rebuildPresetsMenu();
    presetsBox.onChange = [this] { presetsChosen(); };
    addAndMakeVisible (presetsBox);

    auto& state = processor.getValueTreeState();
    // Attachments come after the styling because each one moves its control to the parameter's
    // present value, sets the slider's range and replaces its text functions. For an ID the tree
    // lacks, the member stays null and the control works unbound.
    bpmAttachment = makeSliderAttachment (state, "bpm", bpmSlider);
    // This has to follow the attachment: it wraps the parser found at that moment, and an
    // attachment made later would drop the wrapper.
    guardFiniteText (bpmSlider);
    masterGainAttachment = makeSliderAttachment (state, "masterGainDb", masterGainKnob);
    // The attachment has just set the parameter's default as the reset value, so 0 dB must be put
    // in after it. The modifier makes a single Alt-click reset the knob too.
    masterGainKnob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    masterLimitAttachment = makeButtonAttachment (state, "masterLim", limitButton);
    countInAttachment = makeButtonAttachment (state, "countIn", metronome.preButton);
    metronomeVolumeAttachment = makeSliderAttachment (state, "metroVol", metronome.volumeSlider);
    // Second call on purpose: the attachment made on the line above has put its own text functions
    // on the volume slider, replacing those of the slider it was given.
    metronome.installVolumeText();
}

void TarvikAudioProcessorEditor::setUpPopupDisplay (juce::Slider& slider, bool onHover)
{
    // The value bubble shows while dragging, and on hover as well when asked, for 2000 ms. Passing
    // the editor as parent makes the bubble its child instead of a desktop window, so it shares
    // the editor's transform and is clipped to its area.
    slider.setPopupDisplayEnabled (true, onHover, this, 2000);
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpTrackStrips()
{
    auto& state = processor.getValueTreeState();

    // All three strips are built and bound whatever the number of enabled tracks.
    // layoutTrackStrips later gives the unused ones empty bounds, so enabling a track needs a new
    // layout but no new controls or attachments.
    for (int i = 0; i < 3; ++i)
    {
        const auto c = trackColour (i);
        // Tracks count from 0 in the code and from 1 on screen: i = 0 gives "Track 1".
        const auto n = juce::String (i + 1);

        auto& mute = muteButtons[i];
        mute.setComponentID ("ivoryMixer");
        mute.setLookAndFeel (&lookAndFeel);
        // Needed by the mute attachment below, which passes on the toggle state; the solo button
        // relies on the same setting.
        mute.setClickingTogglesState (true);
        setButtonColours (mute, 0xffe2ded1, 0xff181c20);
        mute.setColour (juce::TextButton::buttonOnColourId, argb (0xffd6453d));
        mute.setColour (juce::TextButton::textColourOnId, argb (0xff5c1210));
        // JUCE tells a button's listeners, the attachment among them, before it calls onClick.
        // With the attachment in place, muteClicked therefore runs after the parameter has taken
        // the new state; soloClicked works the same way.
        mute.onClick = [this, i] { muteClicked (i); };
        addAndMakeVisible (mute);

        auto& solo = soloButtons[i];
        solo.setComponentID ("ivoryMixer");
        solo.setLookAndFeel (&lookAndFeel);
        solo.setClickingTogglesState (true);
        setButtonColours (solo, 0xffe2ded1, 0xff181c20);
        solo.setColour (juce::TextButton::buttonOnColourId, argb (0xffe59b2c));
        solo.setColour (juce::TextButton::textColourOnId, argb (0xff523104));
        solo.onClick = [this, i] { soloClicked (i); };
        addAndMakeVisible (solo);

        auto& fader = gainFaders[i];
        fader.setLookAndFeel (&lookAndFeel);
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setTextValueSuffix (" dB");
        setUpPopupDisplay (fader, true);
        fader.setColour (juce::Slider::trackColourId, c);
        fader.setColour (juce::Slider::thumbColourId, argb (0xffeceff4));
        fader.setColour (juce::Slider::backgroundColourId, argb (0xff12151b));
        addAndMakeVisible (fader);

        auto& width = widthKnobs[i];
        width.setComponentID ("width");
        width.setTooltip ("Track " + n + " Width (Mono-compatible)");
        width.setLookAndFeel (&lookAndFeel);
        width.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        width.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Unlike the fader, the width and pan knobs show their value only while dragged, not on
        // hover.
        setUpPopupDisplay (width, false);
        width.setColour (juce::Slider::rotarySliderFillColourId, argb (0xff5c94e8));
        width.setColour (juce::Slider::thumbColourId, argb (0xffffffff));
        width.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff313742));
        addAndMakeVisible (width);

        auto& pan = panKnobs[i];
        pan.setComponentID ("pan");
        pan.setTooltip ("Track " + n + " Pan (L / Center / R)");
        pan.setLookAndFeel (&lookAndFeel);
        pan.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        pan.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setUpPopupDisplay (pan, false);
        pan.setColour (juce::Slider::rotarySliderFillColourId, c);
        pan.setColour (juce::Slider::thumbColourId, argb (0xffeceff4));
        pan.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff313742));
        addAndMakeVisible (pan);

        addAndMakeVisible (trackMeters[i]);

        eqButtons[i].setTooltip ("Track " + n + " Parametric EQ");
        eqButtons[i].setLookAndFeel (&lookAndFeel);
        eqButtons[i].onClick = [this, i] { openTrackEqPopover (i); };
        addAndMakeVisible (eqButtons[i]);

        // toRawUTF8 points into a temporary string that lives until the end of this statement.
        // That is long enough, because the helper copies the ID into a string of its own; do not
        // store the pointer. The attachments must come before the reset values set below, which
        // they would otherwise overwrite.
        mixerAttachments.gain[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::gainDb).toRawUTF8(), fader);
        mixerAttachments.pan[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::pan).toRawUTF8(), pan);
        mixerAttachments.width[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::width).toRawUTF8(), width);
        mixerAttachments.mute[i] = makeButtonAttachment (state, trackParameterId (i, TrackParam::mute).toRawUTF8(), mute);
        mixerAttachments.solo[i] = makeButtonAttachment (state, trackParameterId (i, TrackParam::solo).toRawUTF8(), solo);

        // The attachments put in the parameters' defaults; these controls reset to 0.
        for (auto* slider : { &fader, &pan, &width })
            slider->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

        trackMeters[i].onClick = [this, i] { trackMeterClicked (i); };
        // The card is a child component and receives its own clicks, so it repeats what the
        // editor's mouseDown does for the row's background: a left click selects the track, a
        // right click opens its menu. Change both together.
        trackCards[i].onClick = [this, i] { setActiveTrack (i); };
        trackCards[i].onRightClick = [this, i] { showTrackContextMenu (i); };
        addAndMakeVisible (trackCards[i]);
    }
}
