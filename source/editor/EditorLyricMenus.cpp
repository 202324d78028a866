// The scale, harmony and text-history menus, and the lyric line's way onto
// the notes.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"

namespace
{
    // Longer history lines are cut in the menu; lengths count characters, not bytes.
    constexpr int longestShownHistoryLine = 54;
    constexpr int historyLineCut = 51;

    juce::String historyItemText (const juce::String& line)
    {
        return line.length() > longestShownHistoryLine ? line.substring (0, historyLineCut) + "..." : line;
    }
}

void TarvikAudioProcessorEditor::rebuildNotesFromText (bool force, bool flatRoot)
{
    const auto text = lyricEditor.getText().trim();

    if (text.isEmpty())
    {
        pianoRoll.grabKeyboardFocus();
        return;
    }

    processor.addLyricHistoryEntry (activeTrack, text);
    processor.setLyricText (processor.getCurrentPatternIndex(), activeTrack, text, true);

    // The roll's undo step keeps the line as it stood before this commit.
    pianoRoll.distributeLyricText (force, &lyricTextCache, flatRoot);
    lyricTextCache = text;
    pianoRoll.grabKeyboardFocus();
    timerCallback();
}

//==============================================================================
void TarvikAudioProcessorEditor::showScaleMenu()
{
    const int root = pianoRoll.workingSong.scRoot;
    const int type = pianoRoll.workingSong.scType;

    juce::PopupMenu menu;
    addMenuItem (menu, 1, "Scale Highlight: Off", type == 0);
    menu.addSeparator();

    for (int t = 1; t <= 5; ++t)
    {
        const juce::String scaleName (scaleTypeName (t));
        juce::PopupMenu roots;

        for (int r = 0; r < 12; ++r)
            addMenuItem (roots, 100 + 16 * t + r, juce::String (noteNameForPitchClass (r)) + " " + scaleName,
                         type == t && root == r);

        addSubMenuItem (menu, scaleName, std::move (roots));
    }

    showMenu (std::move (menu), scaleButton, [this] (int id)
    {
        if (id == 1)
        {
            pianoRoll.setScale (pianoRoll.workingSong.scRoot, 0);
            timerCallback();
        }
        else if (id >= 100)
        {
            pianoRoll.setScale (juce::jlimit (0, 11, (id - 100) % 16), juce::jlimit (1, 5, (id - 100) / 16));
            timerCallback();
        }
    });
}

void TarvikAudioProcessorEditor::showHarmonyMenu()
{
    // Tracks are counted from 0 here, from 1 in the texts.
    const bool toSecond = activeTrack != 1;
    const bool toThird = activeTrack != 2;

    juce::PopupMenu menu;
    menu.addSectionHeader ("1-CLICK VOCAL STACK (NOTES + LYRICS)");
    addMenuItem (menu, 20, "Build 3-Track Octave Stack (+1 Oct & -1 Oct)", false);

    if (toSecond)
    {
        addMenuItem (menu, 21, "Stack +1 Octave -> Track 2 (Copy Lyrics)", false);
        addMenuItem (menu, 22, "Stack Unison Double -> Track 2 (Copy Lyrics)", false);
    }

    if (toThird)
    {
        addMenuItem (menu, 23, "Stack -1 Octave -> Track 3 (Copy Lyrics)", false);
        addMenuItem (menu, 24, "Stack Unison Double -> Track 3 (Copy Lyrics)", false);
    }

    menu.addSeparator();
    menu.addSectionHeader ("AUTO-HARMONY (DIATONIC IN SCALE)");

    if (toSecond)
    {
        addMenuItem (menu, 1, "Copy Harmony +3rd -> Track 2", false);
        addMenuItem (menu, 2, "Copy Harmony +5th -> Track 2", false);
        addMenuItem (menu, 3, "Copy Harmony +1 Octave -> Track 2", false);
        addMenuItem (menu, 4, "Copy Harmony -3rd -> Track 2", false);
    }

    if (toThird)
    {
        addMenuItem (menu, 5, "Copy Harmony -1 Octave (Bass) -> Track 3", false);
        addMenuItem (menu, 6, "Copy Harmony -5th -> Track 3", false);
    }

    menu.addSeparator();
    addMenuItem (menu, 10, "Humanize Active Track (Timing & Velocity)", false);

    showMenu (std::move (menu), harmonyButton, [this] (int id)
    {
        switch (id)
        {
            case 20: pianoRoll.buildOctaveStack(); break;
            case 21: pianoRoll.stackToTrack (1, 12); break;
            case 22: pianoRoll.stackToTrack (1, 0); break;
            case 23: pianoRoll.stackToTrack (2, -12); break;
            case 24: pianoRoll.stackToTrack (2, 0); break;
            case 1:  pianoRoll.harmonizeToTrack (1, 2); break;
            case 2:  pianoRoll.harmonizeToTrack (1, 4); break;
            case 3:  pianoRoll.harmonizeToTrack (1, 7); break;
            case 4:  pianoRoll.harmonizeToTrack (1, -2); break;
            case 5:  pianoRoll.harmonizeToTrack (2, -7); break;
            case 6:  pianoRoll.harmonizeToTrack (2, -4); break;
            case 10: pianoRoll.humanizeNotes(); break;
            default: break;
        }

        // A copy into another track may have enabled it.
        if ((id >= 1 && id <= 6) || (id >= 20 && id <= 24))
            setNumTracks (processor.getEnabledTrackCount());

        timerCallback();
    });
}

void TarvikAudioProcessorEditor::showTextHistoryMenu()
{
    const auto history = processor.getLyricHistory (activeTrack);
    const auto current = lyricEditor.getText().trim();

    juce::PopupMenu menu;
    menu.addSectionHeader ("TRACK " + juce::String (activeTrack + 1) + " TEXT HISTORY");

    if (history.isEmpty())
        menu.addItem (999, editorstyle::utf8 ("(No phrases saved yet \xe2\x80\x94 type & press Enter)"), false, false);

    for (int i = 0; i < history.size(); ++i)
        addMenuItem (menu, 100 + i, historyItemText (history[i]), history[i].equalsIgnoreCase (current));

    menu.addSeparator();
    addMenuItem (menu, 1, "Clear Text Box (Type New Phrase)", false);
    addMenuItem (menu, 2, "Force Rebuild Notes in L-R (Speech Prosody)", false);
    addMenuItem (menu, 4, "Force Rebuild Notes in L-R (Flat Root)", false);

    if (! history.isEmpty())
        addMenuItem (menu, 3, "Clear History List", false);

    // The list the menu showed decides what an item means, whatever happens meanwhile.
    showMenu (std::move (menu), historyButton, [this, history] (int id)
    {
        const auto putInLine = [this] (const juce::String& text)
        {
            lyricEditor.setText (text, false);
            processor.setLyricText (processor.getCurrentPatternIndex(), activeTrack, text, true);
            lyricEditor.grabKeyboardFocus();
            timerCallback();
        };

        if (id == 1)
            putInLine ({});
        else if (id == 2)
            rebuildNotesFromText (true, false);
        else if (id == 4)
            rebuildNotesFromText (true, true);
        else if (id == 3)
            processor.clearLyricHistory (activeTrack);
        else if (id >= 100 && id - 100 < history.size())
            putInLine (history[id - 100]);
    });
}
