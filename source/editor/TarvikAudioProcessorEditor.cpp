#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "pianoroll/PianoRollHelpers.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

namespace
{
    juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

    // Tooltips and captions carry dashes, dots and triangles.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    void setButtonColours (juce::TextButton& button, juce::uint32 buttonColour, juce::uint32 textOff)
    {
        button.setColour (juce::TextButton::buttonColourId, argb (buttonColour));
        button.setColour (juce::TextButton::textColourOffId, argb (textOff));
    }

    void setSelectorColours (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::backgroundColourId, argb (0xff1c222d));
        box.setColour (juce::ComboBox::textColourId, argb (0xffdfe5ef));
        box.setColour (juce::ComboBox::outlineColourId, argb (0xff27303e));
    }

    void setSoundKnobColours (juce::Slider& slider)
    {
        slider.setColour (juce::Slider::rotarySliderFillColourId, argb (0xffe88234));
        slider.setColour (juce::Slider::thumbColourId, argb (0xfff2efe6));
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, argb (0xff2b3137));
        slider.setColour (juce::Slider::textBoxBackgroundColourId, argb (0xff101c20));
        slider.setColour (juce::Slider::textBoxTextColourId, argb (0xff7ee8da));
        slider.setColour (juce::Slider::textBoxOutlineColourId, argb (0xff232a2f));
    }

    const char* const toolTooltips[7] = {
        "Select / Pointer Tool [1] (Click ghost note to focus track; Double-click empty cell to create or note to delete; Drag left/right edge to resize)",
        "Pencil / Draw Tool [2] (Click empty cell to add note, drag left/right edge to resize, double-click to delete)",
        "Eraser Tool [3] (Click or sweep over notes to erase)",
        "Razor / Split Tool [4] (Click note to split at Snap grid, or hold Alt / turn Snap OFF for free cut)",
        "Magnifying Glass / Zoom Tool [5] (Left-Click = Zoom In, Right-Click = Zoom Out, Drag = Zoom Box, Scroll = Vertical Row Height)",
        "Hand / Pan Tool [6] (Drag horizontally & vertically; Middle-mouse drags in any mode)",
        "Pitch Curve Pen [7] (Drag = Draw  |  Shift+Drag = Smooth  |  Ctrl+Drag = Vibrato  |  Alt/Right-Click = Reset to Auto)"
    };

    const char* const gridItems[12] = { "Grid", "Bar", "1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T",
                                        "1/32", "1/32T", "1/64", "1/128" };

    constexpr int barItems[8] = { 1, 2, 4, 8, 12, 16, 32, 64 };
}

//==============================================================================
TarvikAudioProcessorEditor::TarvikAudioProcessorEditor (TarvikAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      activeTrack (p.getActiveTrack()),
      pianoRoll (p),
      fxRack (p, lookAndFeel)
{
    setLookAndFeel (&lookAndFeel);

    setUpHeaderRow();

    keyboardShown = processor.getPianoRollViewState().showTestKeyboard;
    keysToggle.setWantsKeyboardFocus (false);
    keysToggle.setColour (juce::ToggleButton::textColourId, argb (0xffe8e4d8));
    keysToggle.setColour (juce::ToggleButton::tickColourId, argb (0xffe88538));
    keysToggle.setToggleState (keyboardShown, juce::dontSendNotification);
    keysToggle.onClick = [this] { keysToggled(); };
    addAndMakeVisible (keysToggle);

    setUpTrackStrips();
    setUpLyricRow();
    setUpToolbarRow();
    setUpRollAndPatterns();
    setUpSynthSection();
    setUpKeyboard();

    setNumTracks (processor.getEnabledTrackCount());
    setActiveTrack (activeTrack);

    applyInitialSize();

    setWantsKeyboardFocus (true);
    removeButtonKeyboardFocus (*this);

    userScale = loadUiScale();

    // The base class's own scaling: the override would multiply by userScale again.
    if (std::abs (userScale - 1.0f) > 0.01f)
        juce::AudioProcessorEditor::setScaleFactor (userScale * hostScale);

    isConstructed = true;

    refreshBarLengthAndTrackControls();
    resized();
    timerCallback();
    startTimer (33);
}

TarvikAudioProcessorEditor::~TarvikAudioProcessorEditor()
{
    stopTimer();

    if (getWidth() > 1335 && baseHeight > 719)
        processor.setEditorSize (getWidth(), baseHeight);

    auto view = processor.getPianoRollViewState();
    view.showTestKeyboard = keyboardShown;
    processor.setPianoRollViewState (view);

    if (auto* box = eqCallout.getComponent())
    {
        eqCallout = nullptr;
        delete box;
    }

    for (auto& window : pinnedEqWindows)
        window.reset();

    if (auto* box = helpCallout.getComponent())
    {
        helpCallout = nullptr;
        delete box;
    }

    pinnedHelpWindow.reset();

    if (renameEditor != nullptr)
    {
        renameEditor->removeListener (this);
        renameEditor.reset();
    }

    // The piano roll that those steps' snapshots live in dies with the editor.
    TarvikAudioProcessor::removePatternEditUndoEntries (processor.getUndoStack());
    TarvikAudioProcessor::removePatternEditUndoEntries (processor.getRedoStack());

    setLookAndFeel (nullptr);
    clearLookAndFeel (*this);

    for (auto& attachment : soundAttachments)
        attachment.reset();

    for (int t = 0; t < 3; ++t)
    {
        mixerAttachments.gain[t].reset();
        mixerAttachments.pan[t].reset();
        mixerAttachments.width[t].reset();
        mixerAttachments.mute[t].reset();
        mixerAttachments.solo[t].reset();
    }

    lyricEditor.removeListener (this);
    keyboardState.allNotesOff (1);
    keyboardState.removeListener (this);
}

void TarvikAudioProcessorEditor::clearLookAndFeel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (&child->getLookAndFeel() == &lookAndFeel)
            child->setLookAndFeel (nullptr);

        clearLookAndFeel (*child);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpHeaderRow()
{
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
        button.setWantsKeyboardFocus (false);
        button.onClick = [this, kind] { transportClicked (kind); };
        addAndMakeVisible (button);
    }

    const auto& song = processor.getCurrentPatternSong();
    transportButtons[4].setActive (song.loopEnabled != 0 && song.regEn != 0);

    // Host transport sync means nothing without a host.
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    syncButton.setComponentID ("ivoryLed");
    syncButton.setWantsKeyboardFocus (false);
    syncButton.setLookAndFeel (&lookAndFeel);
    syncButton.setEnabled (! standalone);
    syncButton.setAlpha (standalone ? 0.8f : 1.0f);
    syncButton.setTooltip (standalone
        ? utf8 ("DAW Transport Sync (only active inside a VST3 DAW host)")
        : utf8 ("DAW Transport Sync ON/OFF — When OFF, DAW Play/Stop won't auto-start Lirrabel's sequencer (live MIDI & manual Play still work)"));
    syncButton.onClick = [this] { syncClicked(); };
    addAndMakeVisible (syncButton);

    metronome.clickButton.setToggleState (processor.isMetronomeEnabled(), juce::dontSendNotification);
    metronome.clickButton.onClick = [this] { metronomeClicked(); };
    metronome.preButton.onClick = [this] { countInClicked(); };
    metronome.volumeSlider.setComponentID ("retroSilver");
    metronome.volumeSlider.setLookAndFeel (&lookAndFeel);
    setUpPopupDisplay (metronome.volumeSlider, true);
    metronome.installVolumeText();
    addAndMakeVisible (metronome);

    bpmSlider.setSliderStyle (juce::Slider::LinearBar);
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
    limitButton.setClickingTogglesState (true);
    setButtonColours (limitButton, 0xff1a2029, 0xff8a949c);
    limitButton.setColour (juce::TextButton::buttonOnColourId, argb (0xff2d6d6c));
    limitButton.setColour (juce::TextButton::textColourOnId, argb (0xffffffff));
    addAndMakeVisible (limitButton);

    clipButton.setTooltip ("Master Clip Indicator (Click to reset)");
    clipButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (clipButton, 0xff272d33, 0xff8a949c);
    clipButton.onClick = [this] { clipClicked(); };
    addAndMakeVisible (clipButton);

    presetsBox.setLookAndFeel (&lookAndFeel);
    presetsBox.setColour (juce::ComboBox::backgroundColourId, argb (0xff162328));
    presetsBox.setColour (juce::ComboBox::textColourId, argb (0xff85efe0));
    presetsBox.setColour (juce::ComboBox::outlineColourId, argb (0xff242b30));
    rebuildPresetsMenu();
    presetsBox.onChange = [this] { presetsChosen(); };
    addAndMakeVisible (presetsBox);

    auto& state = processor.getValueTreeState();
    bpmAttachment = makeSliderAttachment (state, "bpm", bpmSlider);
    guardFiniteText (bpmSlider);
    masterGainAttachment = makeSliderAttachment (state, "masterGainDb", masterGainKnob);
    masterGainKnob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    masterLimitAttachment = makeButtonAttachment (state, "masterLim", limitButton);
    countInAttachment = makeButtonAttachment (state, "countIn", metronome.preButton);
    metronomeVolumeAttachment = makeSliderAttachment (state, "metroVol", metronome.volumeSlider);
    metronome.installVolumeText();
}

void TarvikAudioProcessorEditor::setUpPopupDisplay (juce::Slider& slider, bool onHover)
{
    slider.setPopupDisplayEnabled (true, onHover, this, 2000);
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpTrackStrips()
{
    auto& state = processor.getValueTreeState();

    for (int i = 0; i < 3; ++i)
    {
        const auto c = trackColour (i);
        const auto n = juce::String (i + 1);

        auto& mute = muteButtons[i];
        mute.setComponentID ("ivoryMixer");
        mute.setLookAndFeel (&lookAndFeel);
        mute.setClickingTogglesState (true);
        setButtonColours (mute, 0xffe2ded1, 0xff181c20);
        mute.setColour (juce::TextButton::buttonOnColourId, argb (0xffd6453d));
        mute.setColour (juce::TextButton::textColourOnId, argb (0xff5c1210));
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

        mixerAttachments.gain[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::gainDb).toRawUTF8(), fader);
        mixerAttachments.pan[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::pan).toRawUTF8(), pan);
        mixerAttachments.width[i] = makeSliderAttachment (state, trackParameterId (i, TrackParam::width).toRawUTF8(), width);
        mixerAttachments.mute[i] = makeButtonAttachment (state, trackParameterId (i, TrackParam::mute).toRawUTF8(), mute);
        mixerAttachments.solo[i] = makeButtonAttachment (state, trackParameterId (i, TrackParam::solo).toRawUTF8(), solo);

        // The attachments put in the parameters' defaults; these controls reset to 0.
        for (auto* slider : { &fader, &pan, &width })
            slider->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

        trackMeters[i].onClick = [this, i] { trackMeterClicked (i); };
        trackCards[i].onClick = [this, i] { setActiveTrack (i); };
        trackCards[i].onRightClick = [this, i] { showTrackContextMenu (i); };
        addAndMakeVisible (trackCards[i]);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpLyricRow()
{
    addTrackButton.setComponentID ("ivory");
    addTrackButton.setTooltip ("Add Track (up to 3)");
    addTrackButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (addTrackButton, 0xffe0dcd0, 0xff184b2c);
    addTrackButton.onClick = [this] { addTrack(); };
    addAndMakeVisible (addTrackButton);

    removeTrackButton.setComponentID ("ivory");
    removeTrackButton.setTooltip ("Remove Last Track");
    removeTrackButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (removeTrackButton, 0xffe0dcd0, 0xff992b27);
    removeTrackButton.onClick = [this] { removeTrack(); };
    addAndMakeVisible (removeTrackButton);

    const auto active = trackColour (activeTrack);
    lyricLabel.setColour (juce::Label::textColourId, active);
    lyricLabel.setFont (widgetFont (12.5f, true));
    addAndMakeVisible (lyricLabel);

    lyricEditor.setMultiLine (false, false);
    lyricEditor.setReturnKeyStartsNewLine (false);
    lyricEditor.setColour (juce::TextEditor::backgroundColourId, argb (0xff12151b));
    lyricEditor.setColour (juce::TextEditor::textColourId, argb (0xffeceff4));
    lyricEditor.setColour (juce::TextEditor::outlineColourId, argb (0xff3a4252));
    lyricEditor.setColour (juce::TextEditor::focusedOutlineColourId, active);
    lyricEditor.setFont (widgetFont (14.0f));
    lyricTextCache = processor.getLyricText (activeTrack);
    lyricEditor.setText (lyricTextCache, false);
    lyricEditor.addListener (this);
    addAndMakeVisible (lyricEditor);

    historyButton.setComponentID ("modernTool");
    historyButton.setTooltip ("Browse previously entered text lines for this track (click to recall into text box)");
    historyButton.setWantsKeyboardFocus (false);
    setButtonColours (historyButton, 0xff1d242f, 0xffb8c2d2);
    historyButton.onClick = [this] { showTextHistoryMenu(); };
    addAndMakeVisible (historyButton);

    fillButton.setComponentID ("modernTool");
    fillButton.setTooltip ("Smart Fill [Enter]: empty L-R creates natural Speech Prosody notes (. , ? ! & CAPS emphasis); "
                           "over existing notes replaces only their lyrics. Shift+Click rebuilds Speech Prosody in L-R; "
                           "Alt+Click builds Flat Root notes.");
    fillButton.setWantsKeyboardFocus (false);
    setButtonColours (fillButton, 0xff1d2b33, 0xff9fd8d2);
    fillButton.onClick = [this] { fillClicked(); };
    addAndMakeVisible (fillButton);

    helpButton.setComponentID ("modernTool");
    helpButton.setTooltip ("Quick Start, Shortcuts & Full User Guide (?)");
    helpButton.setWantsKeyboardFocus (false);
    setButtonColours (helpButton, 0xff1d242f, 0xff8de0dc);
    helpButton.onClick = [this] { showLyricsHelpPopover(); };
    addAndMakeVisible (helpButton);

    languageBox.setComponentID ("modernTool");
    languageBox.setLookAndFeel (&lookAndFeel);
    languageBox.addItem ("Auto (EN/SV)", 1);
    languageBox.addItem ("English", 2);
    languageBox.addItem ("Svenska", 3);
    languageBox.setSelectedId ((int) processor.getTrackLanguage (activeTrack) + 1, juce::dontSendNotification);
    setSelectorColours (languageBox);
    languageBox.onChange = [this] { languageChosen(); };
    addAndMakeVisible (languageBox);

    midiChannelBox.setComponentID ("modernTool");
    midiChannelBox.setTooltip ("MIDI Input Channel Routing for Active Track");
    midiChannelBox.setLookAndFeel (&lookAndFeel);
    midiChannelBox.addItem ("MIDI: Auto", 100);

    for (int n = 1; n <= 16; ++n)
        midiChannelBox.addItem ("MIDI: Ch " + juce::String (n), n);

    midiChannelBox.addItem ("MIDI: All", 17);
    setSelectorColours (midiChannelBox);
    midiChannelBox.onChange = [this] { midiChannelChosen(); };
    addAndMakeVisible (midiChannelBox);

    barsBox.setComponentID ("modernTool");
    barsBox.setLookAndFeel (&lookAndFeel);

    fillBarsItems();
    selectInitialBars();
    setSelectorColours (barsBox);
    barsBox.onChange = [this] { barsChosen(); };
    addAndMakeVisible (barsBox);

    const auto& track = processor.getCurrentPatternSong().tracks[juce::jlimit (0, 2, activeTrack)];

    pitchPill.setTooltip ("Per-Track Auto-Pitch Speech/Vocal Prosody (0-100%). Generates natural pitch scoops & phrase "
                          "drops for the active track; edit per-note curves with Pitch tool [7].");
    pitchPill.setAccentColour (active);
    pitchPill.setValue (track.autoPitch, false);
    pitchPill.onValueChange = [this] (float v) { autoPitchChanged (v); };
    addAndMakeVisible (pitchPill);

    swingPill.setTooltip ("Per-Track Groove Swing (0-75%; 66% = classic triplet shuffle). Click for menu, drag/scroll "
                          "to adjust, right-click to toggle 1/8 vs 1/16.");
    swingPill.setAccentColour (active);
    swingPill.setLabel (utf8 (track.swingDiv == 1 ? "Swg 1/8 ·" : "Swg 1/16 ·"));
    swingPill.setValue (track.swing, false);
    swingPill.onValueChange = [this] (float v) { swingChanged (v); };
    swingPill.onClick = [this] { showSwingMenu(); };
    swingPill.onRightClick = [this] { toggleSwingDivision(); };
    addAndMakeVisible (swingPill);

    pianoRoll.onTrackSettingsChanged = [this] { trackSettingsChanged(); };
}

void TarvikAudioProcessorEditor::fillBarsItems()
{
    barsBox.clear (juce::dontSendNotification);

    for (int bars : barItems)
        barsBox.addItem (juce::String (bars) + (bars == 1 ? " Bar" : " Bars"), bars);
}

void TarvikAudioProcessorEditor::selectInitialBars()
{
    barsBox.setSelectedId (barsItemForLoopBeats (processor.getCurrentPatternSong().loopLengthBeats),
                           juce::dontSendNotification);
}

int TarvikAudioProcessorEditor::barsItemForLoopBeats (double loopBeats) noexcept
{
    const double quarter = std::isfinite (loopBeats) ? loopBeats / 4.0 : 0.0;
    const int n = (int) juce::jlimit (1.0, 64.0, std::round (quarter));

    if (n >= 48) return 64;
    if (n >= 24) return 32;
    if (n >= 14) return 16;
    if (n >= 10) return 12;
    if (n >= 6)  return 8;
    if (n >= 3)  return 4;
    if (n == 2)  return 2;
    return 1;
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpToolbarRow()
{
    snapButton.setComponentID ("modernTool");
    snapButton.setTooltip ("Toggle Snap to Grid ON/OFF [S]");
    snapButton.setWantsKeyboardFocus (false);
    snapButton.onClick = [this] { snapClicked(); };
    pianoRoll.onSnapChanged = [this] (bool on) { updateSnapButtonLook (on); };
    addAndMakeVisible (snapButton);

    gridBox.setComponentID ("modernTool");
    gridBox.setTooltip ("Snap Grid Resolution (Grid / Bar / 1/2 .. 1/128 + Triplets)");
    gridBox.setLookAndFeel (&lookAndFeel);

    for (int i = 0; i < 12; ++i)
        gridBox.addItem (gridItems[i], i + 1);

    gridBox.setSelectedId (pianoRoll.getSnapMode() + 1, juce::dontSendNotification);
    setSelectorColours (gridBox);
    gridBox.onChange = [this] { gridChosen(); };
    addAndMakeVisible (gridBox);
    updateSnapButtonLook (pianoRoll.isSnapEnabled());

    liveModeSwitch.setTooltip ("Live MIDI & Keys Mode: 'Syl' steps through track syllables, 'Ah' sings pure sustained vowel");
    liveModeSwitch.setAhMode (processor.isLiveKeysAhMode());
    liveModeSwitch.onModeChanged = [this] (bool ah) { liveModeChanged (ah); };
    addAndMakeVisible (liveModeSwitch);

    for (auto* handle : { &wavHandle, &midiHandle })
    {
        const int kind = handle->getKind();
        handle->makeDragFile = [this, kind] (bool shift) { return makeDragFile (kind, shift); };
        handle->onClick = [this, kind] { dragHandleClicked (kind); };
        addAndMakeVisible (*handle);
    }

    midiHandle.setAccentColour (argb (0xffe3964a));

    undoButton.setComponentID ("modernTool");
    undoButton.setTooltip (utf8 ("Undo last edit — Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Z)"));
    undoButton.setWantsKeyboardFocus (false);
    setButtonColours (undoButton, 0xff1c222d, 0xffc2cad8);
    undoButton.onClick = [this] { performGlobalUndo(); };
    addAndMakeVisible (undoButton);

    redoButton.setComponentID ("modernTool");
    redoButton.setTooltip (utf8 ("Redo last edit — Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Y / Ctrl+Shift+Z)"));
    redoButton.setWantsKeyboardFocus (false);
    setButtonColours (redoButton, 0xff1c222d, 0xffc2cad8);
    redoButton.onClick = [this] { performGlobalRedo(); };
    addAndMakeVisible (redoButton);

    clearButton.setComponentID ("modernTool");
    clearButton.setTooltip ("Clear active track (removes all notes, automation, Pitch/Swing & lyric text; Undoable with Ctrl+Z)");
    clearButton.setWantsKeyboardFocus (false);
    setButtonColours (clearButton, 0xff2b1d22, 0xffe89595);
    clearButton.onClick = [this] { clearTrackClicked(); };
    addAndMakeVisible (clearButton);

    for (int tool = 0; tool < 7; ++tool)
    {
        toolButtons[tool].setTooltip (toolTooltips[tool]);
        toolButtons[tool].onClick = [this, tool] { toolClicked (tool); };
    }

    pianoRoll.onToolChanged = [this] (TarvikPianoRoll::Tool tool) { updateToolButtons ((int) tool); };
    pianoRoll.onActiveTrackRequest = [this] (int track) { setActiveTrack (track); };
    updateToolButtons ((int) pianoRoll.getTool());

    for (auto& button : toolButtons)
        addAndMakeVisible (button);
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpRollAndPatterns()
{
    struct EditButton
    {
        juce::TextButton& button;
        const char* tooltip;
        juce::uint32 colour, text;
        std::function<void()> onClick;
    };

    const auto command = [this] (EditCommand c) { return [this, c] { runEditCommand (c); }; };

    const EditButton editButtons[] = {
        { selectAllButton, "Select All Notes on Active Track (Ctrl+A)", 0xff1c222d, 0xffc8d0de, command (EditCommand::selectAll) },
        { deleteButton, "Delete Selected Notes (Del / Backspace)", 0xff2a1e23, 0xffe08a8a, command (EditCommand::deleteNotes) },
        { scaleButton, "Scale Highlighting (Key & Scale)", 0xff1c222d, 0xffc2cad8, [this] { showScaleMenu(); } },
        { foldButton, "Fold Piano-Roll Rows [F] (Show only pitches used on this track)", 0xff1c222d, 0xffc2cad8, command (EditCommand::fold) },
        { followButton, "Auto-Follow Playhead while playing", 0xff1c222d, 0xffc2cad8, command (EditCommand::follow) },
        { quantizeButton, "Quantize Notes to Snap Grid [Q]", 0xff1c222d, 0xffc8d0de, command (EditCommand::quantize) },
        { legatoButton, "Legato Notes [L] (Extend notes smoothly to meet next note)", 0xff1c222d, 0xffc8d0de, command (EditCommand::legato) },
        { bindButton, "Bind / Unbind Selected Notes into One Breath Phrase [B] (Links prosody & phrase-end exhale "
                      "without stretching syllables)", 0xff1c222d, 0xff9fd8d2, command (EditCommand::bind) },
        { harmonyButton, "Auto-Harmony & Humanize Tools", 0xff1c2730, 0xff9fd8d2, [this] { showHarmonyMenu(); } },
    };

    for (const auto& entry : editButtons)
    {
        auto& button = entry.button;
        button.setComponentID ("modernTool");
        button.setTooltip (entry.tooltip);
        button.setWantsKeyboardFocus (false);
        setButtonColours (button, entry.colour, entry.text);
        button.onClick = entry.onClick;
        addAndMakeVisible (button);
    }

    rollInfoLabel.setJustificationType (juce::Justification::centredLeft);
    rollInfoLabel.setColour (juce::Label::textColourId, argb (0xff88a6b0));
    rollInfoLabel.setColour (juce::Label::backgroundColourId, argb (0xff10151c));
    rollInfoLabel.setColour (juce::Label::outlineColourId, argb (0xff1d2531));
    rollInfoLabel.setFont (widgetFont (10.5f));
    addAndMakeVisible (rollInfoLabel);

    addAndMakeVisible (pianoRoll);

    chainButton.setTooltip (utf8 ("Song Chain Mode — Plays all patterns with a lit circular LED sequentially "
                                  "(including empty silent Intro/Break blocks!)"));
    chainButton.setWantsKeyboardFocus (false);
    chainButton.setLookAndFeel (&lookAndFeel);
    chainButton.onClick = [this] { chainClicked(); };
    addAndMakeVisible (chainButton);

    for (int j = 0; j < 12; ++j)
    {
        auto& pad = patternPads[j];
        pad.setTooltip ("Pattern " + juce::String (j + 1)
                        + utf8 (" — Click to edit | Click circle LED to enable/disable in CHAIN (works on empty "
                                "silence patterns!) | Double-click to rename | Drag left/right to reorder"));
        pad.onClick = [this, j] { padClicked (j); };
        pad.onRightClick = [this, j] { padRightClicked (j); };
        pad.onLedClick = [this, j] { padLedClicked (j); };
        pad.onDoubleClick = [this, j] { padDoubleClicked (j); };
        pad.onDragMove = [this, j] (int x) { padDragMoved (j, x); };
        pad.onDragEnd = [this, j] (int x) { padDragEnded (j, x); };
        addAndMakeVisible (pad);
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text)
{
    if (&slider.getLookAndFeel() != &lookAndFeel)
        slider.setLookAndFeel (&lookAndFeel);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 68, 20);
    setSoundKnobColours (slider);
    addAndMakeVisible (slider);

    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, argb (0xffeae6d9));
    caption.setFont (widgetFont (11.5f, true));
    addAndMakeVisible (caption);
}

void TarvikAudioProcessorEditor::setupSmallKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text)
{
    setupKnob (slider, caption, text);
    slider.setComponentID ("retroSilver");
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 54, 16);
    caption.setFont (widgetFont (10.5f, true));
}

void TarvikAudioProcessorEditor::setUpSynthSection()
{
    machineDisplay.setJustificationType (juce::Justification::centredLeft);
    machineDisplay.setColour (juce::Label::textColourId, argb (0xff0a221d));
    machineDisplay.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    machineDisplay.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    machineDisplay.setFont (widgetFont (10.6f, true, true));
    addAndMakeVisible (machineDisplay);

    machineKnob.setComponentID ("machine");
    setupKnob (machineKnob, machineCaption, "T1 MACHINE");
    machineKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 114, 20);
    machineKnob.onValueChange = [this] { machineChanged(); };

    voiceKnob.setComponentID ("voice");
    setupKnob (voiceKnob, voiceCaption, "T1 VOICE");
    voiceKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 114, 20);

    formantKnob.setComponentID ("bipolar");
    setupKnob (formantKnob, formantCaption, "FORMANT (%)");
    formantKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, 20);
    formantKnob.setTextValueSuffix ("%");

    setupSmallKnob (gritKnob, gritCaption, "GRIT");

    // No caption of its own: the interval button stands above it.
    harmonizeKnob.setComponentID ("retroSilver");
    harmonizeKnob.setLookAndFeel (&lookAndFeel);
    harmonizeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    harmonizeKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 54, 16);
    setSoundKnobColours (harmonizeKnob);
    addAndMakeVisible (harmonizeKnob);

    harmonizeModeButton.setTooltip ("Choose Harmonize Interval / Choir Unison Mode");
    harmonizeModeButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (harmonizeModeButton, 0xff31383e, 0xffeae6d9);
    harmonizeModeButton.onClick = [this] { showHarmonizeModeMenu(); };
    addAndMakeVisible (harmonizeModeButton);

    setupSmallKnob (whisperKnob, whisperCaption, "WHISPER");
    whisperKnob.setTextValueSuffix ("%");
    setupSmallKnob (vibratoKnob, vibratoCaption, "VIBRATO");
    setupSmallKnob (glideKnob, glideCaption, "GLIDE");

    pitchWheel.setAccentColour (argb (0xffe3964a));
    pitchWheel.setOptions ({ { 2, utf8 ("±2"), "+/- 2 Semitones" },
                             { 7, utf8 ("±7"), "+/- 7 Semitones" },
                             { 12, utf8 ("±12"), "+/- 12 Semitones" },
                             { 24, utf8 ("±24"), "+/- 24 Semitones" } }, 2);
    pitchWheel.setValue (processor.getPitchWheelPosition());
    pitchWheel.onValueChange = [this] (float v) { pitchWheelMoved (v); };
    pitchWheel.onOptionChosen = [this] (int id) { bendRangeChosen (id); };
    addAndMakeVisible (pitchWheel);

    modWheel.setAccentColour (argb (0xff3eb8bc));
    modWheel.setOptions ({ { 0, "VIB", "Vibrato Depth" },
                           { 1, "FRM", "Formant Shift" },
                           { 2, "GRT", "Vocal Grit" },
                           { 3, "WHS", "Whisper Mix" } }, 0);
    modWheel.setValue (processor.getModWheelValue());
    modWheel.onValueChange = [this] (float v) { modWheelMoved (v); };
    modWheel.onOptionChosen = [this] (int id) { modWheelTargetChosen (id); };
    addAndMakeVisible (modWheel);

    addAndMakeVisible (fxRack);

    pianoRoll.onUndoRequest = [this] { return performGlobalUndo(); };
    pianoRoll.onRedoRequest = [this] { return performGlobalRedo(); };
}

void TarvikAudioProcessorEditor::setUpKeyboard()
{
    keyboardState.addListener (this);
    keyboard.setAvailableRange (36, 96);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setKeyWidth (24.0f);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, argb (0xffe3964a));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, argb (0x559fd8d2));
    addChildComponent (keyboard);
    keyboard.setVisible (keyboardShown);
}

//==============================================================================
void TarvikAudioProcessorEditor::applyInitialSize()
{
    const auto [storedWidth, storedHeight] = processor.getEditorSize();
    const int width = juce::jlimit (minimumWidth, maximumWidth, storedWidth);
    const int height = juce::jlimit (minimumHeight, maximumHeight, storedHeight);

    baseHeight = height;
    keyboardPanelHeight = keyboardPanelTarget = keyboardShown ? (float) keyboardPanelFullHeight : 0.0f;
    const int panel = juce::roundToInt (keyboardPanelHeight);

    setSize (width, height + panel);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight + panel, maximumWidth, maximumHeight + panel);
}

void TarvikAudioProcessorEditor::removeButtonKeyboardFocus (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // Without the second call a click would still pull the focus to the
        // editor, off the lyric line. A selector is clicked on its text label,
        // which would pass the focus up just the same; the labels it makes
        // later take the selector's setting from the look-and-feel.
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
        {
            child->setWantsKeyboardFocus (false);
            child->setMouseClickGrabsKeyboardFocus (false);

            if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
                for (auto* part : child->getChildren())
                    part->setMouseClickGrabsKeyboardFocus (false);
        }

        if (child != &pianoRoll && child != &lyricEditor && child != &keyboard)
            removeButtonKeyboardFocus (*child);
    }
}
