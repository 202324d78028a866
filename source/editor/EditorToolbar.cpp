// What the piano roll's toolbar and the roll's own notifications do: tools,
// snap and grid, bar length, the swing and pitch pills, the note commands.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorSongRules.h"
#include "editor/EditorStyling.h"

#include <cmath>
#include <memory>

using editorstyle::swingPillLabel;

void setLoopLengthKeepingRegion (SequencerSong& song, double newLengthBeats) noexcept
{
    // Read before the song is overwritten, because the test for a region that ended at the old
    // loop end needs it.
    const double oldLength = song.loopLengthBeats;
    const double length = newLengthBeats;
    song.loopLengthBeats = length;

    double& s = song.regStart;
    double& e = song.regEnd;

    // Tested first, so a region at the old end cannot turn inside out: 12 to 16 in a loop cut from
    // 16 to 8 beats becomes 0 to 8, not 12 to 8.
    if (s >= length - 0.5)
    {
        s = 0.0;
        e = length;
    }
    else if (std::abs (e - oldLength) < 0.25)
    {
        // Within a quarter beat counts as the old end: 4 to 16 in a 16-beat loop set to 32 becomes
        // 4 to 32.
        e = length;
    }
    else
    {
        // The start is already below length - 0.5 here, so this only lifts a negative one to 0.
        // That leaves room for the half-beat minimum on the next line: with length 8, a region 2
        // to 10 ends at 8, and 2 to 2.1 ends at 2.5.
        s = juce::jlimit (0.0, juce::jmax (length - 0.5, 0.0), s);
        e = e > length ? length : juce::jmax (e, s + 0.5);
    }
}

FillRequest fillRequestFor (juce::ModifierKeys modifiers) noexcept
{
    // Alt sets both flags, Shift only the first; a plain click leaves both false.
    return { modifiers.isShiftDown() || modifiers.isAltDown(), modifiers.isAltDown() };
}

//==============================================================================
void TarvikAudioProcessorEditor::toolClicked (int tool)
{
    // Clamped before the cast to the enum, and the same index goes to the roll and the buttons so
    // they agree.
    const int t = juce::jlimit (0, 6, tool);
    pianoRoll.setTool ((TarvikPianoRoll::Tool) t);
    updateToolButtons (t);
}

void TarvikAudioProcessorEditor::snapClicked()
{
    const bool on = ! pianoRoll.isSnapEnabled();
    pianoRoll.setSnapEnabled (on);
    updateSnapButtonLook (on);
}

void TarvikAudioProcessorEditor::gridChosen()
{
    // Combo box ids start at 1 because 0 means no selection, so id 1 is mode 0 and id 12 is mode
    // 11. No selection gives -1, which is clamped to 0.
    pianoRoll.setSnapMode (juce::jlimit (0, 11, gridBox.getSelectedId() - 1));
}

void TarvikAudioProcessorEditor::barsChosen()
{
    // The item id is the bar count itself; with nothing selected, 0 becomes one bar.
    const int bars = juce::jlimit (1, 64, barsBox.getSelectedId());

    // Taken before the song changes, so that undo brings back the old length and region.
    pianoRoll.pushUndoSnapshot();

    auto song = std::make_unique<SequencerSong> (processor.getCurrentPatternSong());
    // Four beats to the bar: 16 bars make 64 beats. The edit is made on a copy, which the next
    // line hands back whole.
    setLoopLengthKeepingRegion (*song, 4.0 * bars);
    processor.setCurrentPatternSong (*song);

    // The roll has to take in the new length before zoomToFit can fit it.
    pianoRoll.refreshFromProcessor();
    pianoRoll.zoomToFit();
    timerCallback();
}

//==============================================================================
void TarvikAudioProcessorEditor::swingChanged (float percent)
{
    pianoRoll.setSwing (percent);
}

void TarvikAudioProcessorEditor::autoPitchChanged (float percent)
{
    pianoRoll.setAutoPitch (percent);
}

void TarvikAudioProcessorEditor::showSwingMenu()
{
    const auto& track = pianoRoll.workingSong.tracks[juce::jlimit (0, 2, pianoRoll.activeTrack)];
    const int division = track.swingDiv;
    const float x = swingPill.getValue();

    juce::PopupMenu menu;
    menu.addSectionHeader ("TRACK " + juce::String (activeTrack + 1) + " SWING DIVISION");
    addMenuItem (menu, 1, "1/8 Swing (8th-Note Vocals & Groove)", division == 1);
    addMenuItem (menu, 2, "1/16 Swing (16th-Note Shuffle)", division == 0);
    menu.addSeparator();
    menu.addSectionHeader ("SWING AMOUNT (OR DRAG / SCROLL)");
    // The ticks allow for values set by dragging: 24.2 still ticks 25%, while 30 ticks no amount.
    addMenuItem (menu, 10, "0%  (Straight / Off)", std::abs (x) < 1.0f);
    addMenuItem (menu, 11, "25% (Subtle Groove)", std::abs (x - 25.0f) < 1.5f);
    addMenuItem (menu, 12, "50% (Medium Swing)", std::abs (x - 50.0f) < 1.5f);
    addMenuItem (menu, 13, "66% (Classic Triplet Shuffle)", std::abs (x - 66.0f) < 1.5f);

    showMenu (std::move (menu), swingPill, [this] (int result)
    {
        static constexpr float amounts[4] = { 0.0f, 25.0f, 50.0f, 66.0f };

        // Ids 1 and 2 stand for divisions 1 and 0, and 10 to 13 index the amounts, so 12 gives 50.
        // A dismissed menu returns 0 and changes nothing.
        if (result == 1 || result == 2)
        {
            const int division = result == 1 ? 1 : 0;
            pianoRoll.setSwingDivision (division);
            swingPill.setLabel (swingPillLabel (division));
        }
        else if (result >= 10 && result <= 13)
        {
            swingPill.setValue (amounts[result - 10], true);
        }
    });
}

void TarvikAudioProcessorEditor::toggleSwingDivision()
{
    const auto& track = pianoRoll.workingSong.tracks[juce::jlimit (0, 2, pianoRoll.activeTrack)];
    // Anything other than 1 counts as 1/16 and switches to 1/8. The label has to be set along with
    // the division.
    const int division = track.swingDiv == 1 ? 0 : 1;
    pianoRoll.setSwingDivision (division);
    swingPill.setLabel (swingPillLabel (division));
}

void TarvikAudioProcessorEditor::trackSettingsChanged()
{
    // The refresh brings the bars, the pills and their labels in line with the song.
    lyricTextCache = processor.getLyricText (juce::jlimit (0, 2, activeTrack));
    lyricEditor.setText (lyricTextCache, false);
    timerCallback();
}

//==============================================================================
void TarvikAudioProcessorEditor::fillClicked()
{
    // Reads the keys held at the time of the click, so this must run directly from it.
    const auto request = fillRequestFor (juce::ModifierKeys::currentModifiers);
    rebuildNotesFromText (request.force, request.flatRoot);
}

void TarvikAudioProcessorEditor::clearTrackClicked()
{
    pianoRoll.clearActiveTrack();
    timerCallback();
}

void TarvikAudioProcessorEditor::updateDeleteButton()
{
    deleteButton.setEnabled (pianoRoll.hasSelection());
}

void TarvikAudioProcessorEditor::runEditCommand (EditCommand command)
{
    // The two selection commands update the delete button and return; the others break and reach
    // the full refresh at the end.
    switch (command)
    {
        case EditCommand::selectAll:
            // The tool is changed before the notes are selected, and button 0 is lit to match.
            pianoRoll.setTool (TarvikPianoRoll::Tool::Select);
            updateToolButtons (0);
            pianoRoll.selectAll();
            // Ctrl+A, Del and the arrows act on the selection next.
            if (pianoRoll.isShowing())
                pianoRoll.grabKeyboardFocus();

            updateDeleteButton();
            return;

        case EditCommand::deleteNotes:
            pianoRoll.deleteSelectedNotes();
            updateDeleteButton();
            return;

        case EditCommand::quantize: pianoRoll.quantizeNotes(); break;
        case EditCommand::legato:   pianoRoll.legatoNotes(); break;
        case EditCommand::bind:     pianoRoll.toggleBindPhrase(); break;
        // Fold and follow have no state here; each inverts the flag read from the roll.
        case EditCommand::fold:     pianoRoll.setFoldMode (! pianoRoll.foldMode); break;
        case EditCommand::follow:   pianoRoll.setFollowPlayhead (! pianoRoll.followPlayhead); break;
    }

    timerCallback();
}
