// The track rows' visibility, and the hook every menu goes through.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "pianoroll/PianoRollHelpers.h"

// Brings the track rows, tool buttons and snap button into line with a count, tool or state passed
// in by the caller; nothing here reads the processor. With a count of 1 the remove button
// disappears, and with 3 the add button does. Menus take a shared path through showMenu, which
// wraps the caller's handler before the menu is shown.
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
    // The menu returns at once and answers later, when the editor may already be gone. The
    // handlers usually hold a bare editor pointer, so the SafePointer is checked before onChosen
    // runs. Result 0 means the menu was dismissed.
    auto onResult = [safe = juce::Component::SafePointer<TarvikAudioProcessorEditor> (this),
                     onChosen = std::move (onChosen)] (int result)
    {
        if (result != 0 && safe != nullptr && onChosen)
            onChosen (result);
    };

    const auto options = juce::PopupMenu::Options().withTargetComponent (&anchor);

    // A presenter, when set, receives the menu in place of the popup, with the same guarded result
    // function.
    if (menuPresenter)
        menuPresenter (std::move (menu), options, std::move (onResult));
    else
        menu.showMenuAsync (options, std::move (onResult));
}
