/*
 * Builds the plug-in's editor window and brings it to a first consistent state. The constructor
 * creates the child controls, selects the track, sizes the window, adjusts keyboard focus,
 * restores the user's scale and only then starts the timer that keeps the display fresh. The order
 * matters, because later steps read what earlier ones set, such as keyboardShown for the size.
 */
#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorStyling.h"

#include <cmath>

using namespace editorstyle;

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
    // Walks only the children that exist now, so it has to follow every set-up step that adds
    // buttons or selectors.
    removeButtonKeyboardFocus (*this);

    userScale = loadUiScale();

    // The base class's own scaling: the override would multiply by userScale again.
    if (std::abs (userScale - 1.0f) > 0.01f)
        juce::AudioProcessorEditor::setScaleFactor (userScale * hostScale);

    // The setSize call in applyInitialSize already ran resized with this flag still false; the
    // explicit call below repeats the layout with it true.
    isConstructed = true;

    refreshBarLengthAndTrackControls();
    resized();
    timerCallback();
    startTimer (33);
}

//==============================================================================
void TarvikAudioProcessorEditor::applyInitialSize()
{
    const auto [storedWidth, storedHeight] = processor.getEditorSize();
    const int width = juce::jlimit (minimumWidth, maximumWidth, storedWidth);
    const int height = juce::jlimit (minimumHeight, maximumHeight, storedHeight);

    // Height without the keyboard panel, which is added on top. A stored height of 700 is clamped
    // to 720 and, with the keyboard shown, the window opens at 720 + 82 = 802.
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

        // These three are not descended into, so anything inside them keeps its own focus
        // settings.
        if (child != &pianoRoll && child != &lyricEditor && child != &keyboard)
            removeButtonKeyboardFocus (*child);
    }
}
