// The synth section: LCD, knobs with their captions, wheels, FX rack and keyboard.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "widgets/WidgetFonts.h"

using namespace editorstyle;

//==============================================================================
void TarvikAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text)
{
    // getLookAndFeel also returns one inherited from a parent, so the pointer is set only where
    // the effective look differs. The slider does not own it; the editor's destructor clears it
    // again through clearLookAndFeel.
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
    // The general setup has to come first: it sets a 68 by 20 text box and an 11.5 point caption,
    // which the smaller sizes below then replace.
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
    // Follows setupKnob, which would otherwise put the box back to 68 pixels wide. The voice and
    // formant knobs below widen theirs in the same order.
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
    // Repeats by hand what setupSmallKnob does for a slider, with the same 54 by 16 text box and
    // colours, since that method also needs a caption label.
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
    // The ids are the bend ranges themselves, the same 2, 7, 12 and 24 that
    // pitchWheelOptionForBendRange returns, and bendRangeChosen receives the chosen one. The
    // labels need utf8 because the plus-minus sign is not ASCII.
    pitchWheel.setOptions ({ { 2, utf8 ("±2"), "+/- 2 Semitones" },
                             { 7, utf8 ("±7"), "+/- 7 Semitones" },
                             { 12, utf8 ("±12"), "+/- 12 Semitones" },
                             { 24, utf8 ("±24"), "+/- 24 Semitones" } }, 2);
    // The stored position is loaded before onValueChange is assigned, so restoring it does not run
    // pitchWheelMoved. The mod wheel below keeps the same order.
    pitchWheel.setValue (processor.getPitchWheelPosition());
    pitchWheel.onValueChange = [this] (float v) { pitchWheelMoved (v); };
    pitchWheel.onOptionChosen = [this] (int id) { bendRangeChosen (id); };
    addAndMakeVisible (pitchWheel);

    modWheel.setAccentColour (argb (0xff3eb8bc));
    // Here the ids are target indices, 0 to 3, the range modWheelTooltip accepts;
    // modWheelTargetChosen receives them unchanged.
    modWheel.setOptions ({ { 0, "VIB", "Vibrato Depth" },
                           { 1, "FRM", "Formant Shift" },
                           { 2, "GRT", "Vocal Grit" },
                           { 3, "WHS", "Whisper Mix" } }, 0);
    modWheel.setValue (processor.getModWheelValue());
    modWheel.onValueChange = [this] (float v) { modWheelMoved (v); };
    modWheel.onOptionChosen = [this] (int id) { modWheelTargetChosen (id); };
    addAndMakeVisible (modWheel);

    addAndMakeVisible (fxRack);

    // Undo and redo asked for in the roll go through the editor's global history, and the result
    // is handed back to the roll.
    pianoRoll.onUndoRequest = [this] { return performGlobalUndo(); };
    pianoRoll.onRedoRequest = [this] { return performGlobalRedo(); };
}

void TarvikAudioProcessorEditor::setUpKeyboard()
{
    // Paired with removeListener in the destructor, which first releases all held keys while the
    // editor is still listening.
    keyboardState.addListener (this);
    // MIDI notes 36 to 96 are 61 keys. With middle C, note 60, shown as C4, they run from C2 to
    // C7.
    keyboard.setAvailableRange (36, 96);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setKeyWidth (24.0f);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, argb (0xffe3964a));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, argb (0x559fd8d2));
    // Added without being shown, so that keyboardShown alone decides visibility. The flag must
    // hold its restored value before this method runs; the destructor writes it back to the view
    // state.
    addChildComponent (keyboard);
    keyboard.setVisible (keyboardShown);
}
