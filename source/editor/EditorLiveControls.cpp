// The live-playing controls: the pitch and mod wheels with their option
// menus, the Syl/Ah switch, the on-screen keyboard toggle and the two
// drag-out handles.

#include "editor/TarvikAudioProcessorEditor.h"

#include "model/ParameterWrite.h"

#include <cmath>

void TarvikAudioProcessorEditor::pitchWheelMoved (float position)
{
    processor.queueLivePitchWheel (position);
}

void TarvikAudioProcessorEditor::modWheelMoved (float amount)
{
    processor.queueLiveModWheel (amount);
}

void TarvikAudioProcessorEditor::bendRangeChosen (int range)
{
    {
        // Choosing the range already set leaves no step: the transaction drops an unchanged snapshot.
        TarvikAudioProcessor::UndoTransaction transaction (processor);
        setPlainParameterValue (processor.getValueTreeState(), "bendRange", (float) range);
    }

    timerCallback();
}

void TarvikAudioProcessorEditor::modWheelTargetChosen (int target)
{
    {
        TarvikAudioProcessor::UndoTransaction transaction (processor);
        setPlainParameterValue (processor.getValueTreeState(), "modWheelTarget", (float) juce::jlimit (0, 3, target));
    }

    timerCallback();
}

void TarvikAudioProcessorEditor::liveModeChanged (bool ahMode)
{
    processor.setLiveKeysAhMode (ahMode);
    timerCallback();
}

void TarvikAudioProcessorEditor::keysToggled()
{
    keyboardShown = keysToggle.getToggleState();

    // Saved with the project, so the panel comes back as it was left.
    auto view = processor.getPianoRollViewState();
    view.showTestKeyboard = keyboardShown;
    processor.setPianoRollViewState (view);

    keyboardPanelTarget = keyboardShown ? (float) keyboardPanelFullHeight : 0.0f;

    // Hiding waits for the slide to end; showing cannot.
    if (keyboardShown)
        keyboard.setVisible (true);

    // Shut again before the first slide step: there is nothing to slide, so the
    // slide would never arrive to hide the keys and slow the timer down.
    if (std::abs (keyboardPanelTarget - keyboardPanelHeight) < 0.05f)
    {
        finishKeyboardSlide();
        return;
    }

    // Both panel states must fit while the panel slides.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight + keyboardPanelFullHeight);

    // The refresh timer runs the slide and goes back to its usual pace when it arrives.
    startTimer (16);
}

juce::File TarvikAudioProcessorEditor::makeDragFile (int kind, bool activeTrackOnly)
{
    return kind == 0 ? bounceWavForDrag (activeTrackOnly) : bounceMidiForDrag (activeTrackOnly);
}

void TarvikAudioProcessorEditor::dragHandleClicked (int kind)
{
    if (kind == 0)
        showWavHandleMenu();
    else
        showMidiHandleMenu();
}
