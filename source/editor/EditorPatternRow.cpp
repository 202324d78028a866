// The pattern row: reordering the bank by dragging a pad, a pad's chain LED
// and the CHAIN switch.

#include "editor/TarvikAudioProcessorEditor.h"

void TarvikAudioProcessorEditor::padDragMoved (int pad, int parentX)
{
    // The name typed so far survives the drag.
    commitPatternRename (true);

    dragSourcePattern = pad;
    dropTargetPattern = patternPadAt (parentX);
    repaint();
}

void TarvikAudioProcessorEditor::padDragEnded (int pad, int parentX)
{
    commitPatternRename (true);

    const int target = patternPadAt (parentX);
    dragSourcePattern = -1;
    dropTargetPattern = -1;

    if (target != pad)
    {
        // The processor also moves the global history's roll steps with their patterns.
        processor.movePattern (pad, target);
        pianoRoll.movePatternHistory (pad, target);

        lyricTextCache = processor.getLyricText (activeTrack);
        lyricEditor.setText (lyricTextCache, false);
        languageBox.setSelectedId ((int) processor.getTrackLanguage (activeTrack) + 1, juce::dontSendNotification);
        pianoRoll.reloadFromProcessor();
    }

    timerCallback();
    repaint();
}

void TarvikAudioProcessorEditor::padClicked (int pad) { selectPattern (pad); }
void TarvikAudioProcessorEditor::padRightClicked (int pad) { showPatternContextMenu (pad); }
void TarvikAudioProcessorEditor::padDoubleClicked (int pad) { beginPatternRename (pad); }

void TarvikAudioProcessorEditor::padLedClicked (int pad)
{
    const int p = juce::jlimit (0, 11, pad);
    processor.setPatternInChain (p, ! processor.isPatternInChain (p));
    timerCallback();
}

void TarvikAudioProcessorEditor::chainClicked()
{
    processor.setPatternChainEnabled (! processor.isPatternChainEnabled(), true);
    timerCallback();
}
