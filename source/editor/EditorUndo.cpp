// Ctrl+Z and Ctrl+Y: one global order over parameter changes and note edits.
// The processor walks its stacks; a note-edit step goes to the piano roll,
// after switching to the pattern the step was made in.

#include "editor/TarvikAudioProcessorEditor.h"

bool TarvikAudioProcessorEditor::performGlobalUndo()
{
    return stepGlobalHistory (true);
}

bool TarvikAudioProcessorEditor::performGlobalRedo()
{
    return stepGlobalHistory (false);
}

bool TarvikAudioProcessorEditor::stepGlobalHistory (bool undo)
{
    const auto rollStep = [this, undo] (int pattern)
    {
        // -1: the roll's own history of the current pattern.
        if (pattern >= 0 && pattern < numPatterns && pattern != processor.getCurrentPatternIndex())
            selectPattern (pattern);

        return undo ? pianoRoll.undo() : pianoRoll.redo();
    };

    const bool done = undo ? processor.performUndo (rollStep) : processor.performRedo (rollStep);

    if (done)
    {
        lastShownMachine = -1;
        lyricTextCache = processor.getLyricText (activeTrack);
        lyricEditor.setText (lyricTextCache, false);
        fxRack.refreshFromParameters();
        fxRack.repaint();
        timerCallback();
    }

    return done;
}
