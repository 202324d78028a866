#include "pianoroll/LyricTabTextEditor.h"

bool LyricTabTextEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Consumed even without a handler, so Tab cannot leave the field.
        if (onTab)
            onTab (key.getModifiers().isShiftDown() ? -1 : 1);

        return true;
    }

    return juce::TextEditor::keyPressed (key);
}
