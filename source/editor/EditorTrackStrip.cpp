// What the track rows, the add and remove buttons and the active track's
// language, MIDI-channel and harmonize controls do.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"

#include <cmath>

namespace
{
    // Handles track adding and removing, mute, solo and meter clicks, and the active track's
    // language, MIDI channel and harmonize mode. Changes go to the processor first and the view is
    // refreshed after. Parameter writes made here are wrapped in an undo transaction. The order of
    // this list is the value of the harmMode parameter, so "+5th (Fifth)" is 0.
    const char* const harmonizeModeItems[6] = {
        "+5th (Fifth)",
        "-12 Oct (Sub Octave)",
        "+3rd Maj (Major Third)",
        "+3rd Min (Minor Third)",
        "+12 Oct (High Octave)",
        "Choir Unison (Stereo)"
    };
}

//==============================================================================
void TarvikAudioProcessorEditor::muteClicked (int)
{
    // The attachment has set the parameter; the rows' shading follows it.
    repaint();
}

void TarvikAudioProcessorEditor::soloClicked (int)
{
    repaint();
}

void TarvikAudioProcessorEditor::trackMeterClicked (int track)
{
    setActiveTrack (track);
}

void TarvikAudioProcessorEditor::addTrack()
{
    const int count = processor.getEnabledTrackCount();

    if (count >= 3)
        return;

    // The track must be enabled before it can be made active. The old count is the index of the
    // new track: going from two tracks to three activates index 2.
    setNumTracks (count + 1);
    setActiveTrack (count);
}

void TarvikAudioProcessorEditor::removeTrack()
{
    const int count = processor.getEnabledTrackCount();

    // One track has to remain. setNumTracks moves the active track if it was the one removed.
    if (count > 1)
        setNumTracks (count - 1);
}

void TarvikAudioProcessorEditor::machineChanged()
{
    timerCallback();
}

//==============================================================================
void TarvikAudioProcessorEditor::languageChosen()
{
    const int mode = juce::jlimit (0, 2, languageBox.getSelectedId() - 1);
    processor.setTrackLanguage (juce::jlimit (0, 2, activeTrack), (LanguageMode) mode);
    pianoRoll.refreshFromProcessor();
    timerCallback();
}

void TarvikAudioProcessorEditor::midiChannelChosen()
{
    const int id = midiChannelBox.getSelectedId();
    // Reverses the ids set in setUpLyricRow: 100 becomes 0 for Auto, while 1 to 16 and 17 for All
    // pass unchanged.
    const int channel = id == 100 ? 0 : juce::jlimit (1, 17, id);

    {
        // The inner block ends the transaction before the view is refreshed, so it covers the
        // parameter write alone.
        TarvikAudioProcessor::UndoTransaction transaction (processor);
        setPlainParameterValue (processor.getValueTreeState(),
                                trackParameterId (juce::jlimit (0, 2, activeTrack), TrackParam::midiCh),
                                (float) channel);
    }

    timerCallback();
}

void TarvikAudioProcessorEditor::showHarmonizeModeMenu()
{
    const int track = juce::jlimit (0, 2, activeTrack);
    const auto id = trackParameterId (track, TrackParam::harmMode);
    const float value = processor.getTrackParameterValue (track, TrackParam::harmMode);
    // Rounding a NaN to an integer is undefined, so a value that is not finite counts as mode 0.
    const int current = std::isfinite (value) ? juce::jlimit (0, 5, (int) std::lround (value)) : 0;

    juce::PopupMenu menu;

    for (int mode = 0; mode < 6; ++mode)
        addMenuItem (menu, mode + 1, harmonizeModeItems[mode], mode == current);

    // The track of the opening, even if another becomes active meanwhile.
    showMenu (std::move (menu), harmonizeModeButton, [this, id] (int result)
    {
        // Menu ids are the mode plus one, since 0 means dismissed. The range is checked before the
        // transaction opens, so a stray result creates none.
        if (result < 1 || result > 6)
            return;

        TarvikAudioProcessor::UndoTransaction transaction (processor);
        setPlainParameterValue (processor.getValueTreeState(), id, (float) (result - 1));
        timerCallback();
    });
}
