/*
 * Turns key presses into note edits, selection changes and tool switches. Ctrl or Cmd combinations
 * are tried first, then the delete, escape and arrow keys, which work with any modifier, and last
 * the plain digits and letters. The result tells JUCE whether the key was used; many commands pass
 * on their own result, so one that reports false lets the key travel on.
 */
#include "pianoroll/TarvikPianoRoll.h"

// The roll's own shortcuts; the editor handles whatever this leaves.

bool TarvikPianoRoll::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCommandDown() || mods.isCtrlDown();
    const bool shift = mods.isShiftDown();
    const bool alt = mods.isAltDown();
    const bool plain = ! ctrl && ! shift && ! alt;

    int code = key.getKeyCode();

    // Letters match in either case.
    if (code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';

    if (ctrl)
    {
        switch (code)
        {
            case 'Z':
                // A callback that is set replaces the roll's own undo entirely, and its result
                // becomes the answer.
                if (! shift)
                    return onUndoRequest ? onUndoRequest() : undo();
                return onRedoRequest ? onRedoRequest() : redo();
            case 'Y':
                return onRedoRequest ? onRedoRequest() : redo();
            case 'A':
                selectAll();
                return true;
            case 'C':
                return copySelectedNotes();
            case 'V':
                return pasteNotes();
            case 'D':
                return duplicateSelectedNotes();
            default:
                break;   // another letter falls to the rows below
        }
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        return deleteSelectedNotes();

    if (code == juce::KeyPress::escapeKey)
    {
        // Escape counts as used even when nothing was selected.
        clearSelection();
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return moveSelectedNotes (code == juce::KeyPress::leftKey ? -gridBeats() : gridBeats());

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int step = shift ? 12 : 1;
        return transposeSelectedNotes (code == juce::KeyPress::upKey ? step : -step);
    }

    // From here on a modifier means that the key is not the roll's: Ctrl+S must not toggle the
    // snap.
    if (! plain)
        return false;

    if (code >= '1' && code <= '7')
    {
        // Key 1 is the enumerator with value 0, so reordering Tool changes which key picks which
        // tool.
        setTool ((Tool) (code - '1'));
        return true;
    }

    switch (code)
    {
        case 'S': setSnapEnabled (! snapEnabled); return true;
        case 'Q': return quantizeNotes();
        case 'L': return legatoNotes();
        case 'B': return toggleBindPhrase();
        case 'F': setFoldMode (! foldMode); return true;
        default:  return false;
    }
}
