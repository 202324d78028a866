// What the transport row and the top bar do when clicked.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorSongRules.h"

#include <memory>

// Answers clicks on the transport buttons, sync, metronome, clip light and presets box, mostly by
// changing the processor and then refreshing the view. The loop button edits the song through
// toggleLoopRegion, which treats the loop as on only when both flags are set, so a song with just
// one of them is switched on, not off. Switching on replaces a region of half a beat or less by
// the full loop: 4 to 4.25 in a 16-beat loop becomes 0 to 16.
bool toggleLoopRegion (SequencerSong& song) noexcept
{
    if (song.loopEnabled != 0 && song.regEn != 0)
    {
        song.loopEnabled = 0;
        song.regEn = 0;
        return false;
    }

    song.loopEnabled = 1;
    song.regEn = 1;

    // Also a region that was never drawn.
    if (! (song.regEnd > song.regStart + 0.5))
    {
        song.regStart = 0.0;
        song.regEnd = song.loopLengthBeats;
    }

    return true;
}

//==============================================================================
void TarvikAudioProcessorEditor::transportClicked (int kind)
{
    switch (kind)
    {
        case 0:
            // The published state, not the host's: Space is the key that defers to the host.
            processor.setTransportRunning (! processor.isTransportActive());
            break;

        case 1:
            processor.setTransportRunning (false);
            processor.requestTransportReset();
            break;

        case 2:
            // Rewinds and restarts the syllables without setting the running state, unlike the
            // case above.
            processor.resetLiveSyllableCursors();
            processor.requestTransportReset();
            break;

        case 3:
        {
            const bool armed = ! processor.recordEnabled.load();
            processor.recordEnabled = armed;
            transportButtons[3].setActive (armed);
            break;
        }

        case 4:
        {
            // The change is made on a heap copy and handed back in one call; the roll is refreshed
            // afterwards, so it reads the new region.
            auto song = std::make_unique<SequencerSong> (processor.getCurrentPatternSong());
            const bool on = toggleLoopRegion (*song);
            processor.setCurrentPatternSong (*song);
            transportButtons[4].setActive (on);
            pianoRoll.refreshFromProcessor();
            pianoRoll.repaint();
            break;
        }

        default:
            break;
    }
}

void TarvikAudioProcessorEditor::syncClicked()
{
    processor.setDawSyncEnabled (! processor.isDawSyncEnabled(), true);
    timerCallback();
}

void TarvikAudioProcessorEditor::metronomeClicked()
{
    // The toggle has flipped itself already.
    processor.metronomeEnabled = metronome.clickButton.getToggleState();
    metronome.repaint();
}

void TarvikAudioProcessorEditor::countInClicked()
{
    metronome.repaint();
}

void TarvikAudioProcessorEditor::clipClicked()
{
    processor.clipLatch = false;
    timerCallback();
}

void TarvikAudioProcessorEditor::presetsChosen()
{
    const int id = presetsBox.getSelectedId();

    // Id 0 means no selection and 1 is the resting entry restored below. Returning to it lets the
    // same item be chosen twice in a row, as a combo box reports only changes.
    if (id < 2)
        return;

    handlePresetsMenuResult (id);
    presetsBox.setSelectedId (1, juce::dontSendNotification);
}
