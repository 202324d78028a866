#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/ApplicationDataFolder.h"
#include "editor/UiScaleSettings.h"

float TarvikAudioProcessorEditor::loadUiScale()
{
    return ::loadUiScale (getApplicationDataFolder());
}

void TarvikAudioProcessorEditor::setUiScale (float scale)
{
    userScale = juce::jlimit (minimumUserScale, maximumUserScale, scale);
    saveUiScale (getApplicationDataFolder(), userScale);
    juce::AudioProcessorEditor::setScaleFactor (appliedUiScale (userScale, hostScale));

    if (isConstructed)
    {
        // One pixel wider and back lays every child out again at the new scale;
        // resized keeps these sizes out of the processor.
        const auto bounds = getBounds();
        scaleChangeInProgress = true;
        setBounds (bounds.withWidth (bounds.getWidth() + 1));
        setBounds (bounds);
        scaleChangeInProgress = false;
    }

    repaint();
}

void TarvikAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = juce::jlimit (minimumHostScale, maximumHostScale, newScale);
    juce::AudioProcessorEditor::setScaleFactor (appliedUiScale (userScale, hostScale));
}
