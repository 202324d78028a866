// The scale, harmony and text-history menus, and the lyric line's way onto
// the notes.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"

namespace
{
    // Longer history lines are cut in the menu; lengths count characters, not bytes.
    constexpr int longestShownHistoryLine = 54;
    // 51 characters and the three dots make 54, so a cut line comes out exactly as long as the
    // longest line shown whole.
    constexpr int historyLineCut = 51;

    // A line of 54 characters is returned as it is, and one of 55 becomes its first 51 and the
    // dots. Only the menu text is shortened: choosing the item puts the full line from the history
    // back.
    juce::String historyItemText (const juce::String& line)
    {
        return line.length() > longestShownHistoryLine ? line.substring (0, historyLineCut) + "..." : line;
    }

    // The kind decides which call of the piano roll carries an item out, and with it the unit of
    // the amount. The octave stack takes neither destination nor amount.
    enum class HarmonyKind { octaveStack, semitones, scaleSteps };

    /** A copy of the active track into another one; tracks count from 0, the texts from 1. */
    struct HarmonyItem
    {
        // Must be unique across both tables, because the lookup returns the first match, and must
        // not be 10, which the menu handler tests first for humanizing.
        int id;
        const char* text;
        HarmonyKind kind;
        int destination; // -1: the other two tracks
        // Semitones or scale steps, depending on the kind; negative goes down. An octave is 12 in
        // the first unit and 7 in the second, counted in a seven-note scale.
        int amount;
    };

    const HarmonyItem stackItems[] = {
        { 20, "Build 3-Track Octave Stack (+1 Oct & -1 Oct)", HarmonyKind::octaveStack, -1, 0 },
        { 21, "Stack +1 Octave -> Track 2 (Copy Lyrics)", HarmonyKind::semitones, 1, 12 },
        { 22, "Stack Unison Double -> Track 2 (Copy Lyrics)", HarmonyKind::semitones, 1, 0 },
        { 23, "Stack -1 Octave -> Track 3 (Copy Lyrics)", HarmonyKind::semitones, 2, -12 },
        { 24, "Stack Unison Double -> Track 3 (Copy Lyrics)", HarmonyKind::semitones, 2, 0 },
    };

    // Steps are one less than the interval's name, since the name counts the starting note: a
    // third is 2 steps, a fifth 4.
    const HarmonyItem harmonyItems[] = {
        { 1, "Copy Harmony +3rd -> Track 2", HarmonyKind::scaleSteps, 1, 2 },
        { 2, "Copy Harmony +5th -> Track 2", HarmonyKind::scaleSteps, 1, 4 },
        { 3, "Copy Harmony +1 Octave -> Track 2", HarmonyKind::scaleSteps, 1, 7 },
        { 4, "Copy Harmony -3rd -> Track 2", HarmonyKind::scaleSteps, 1, -2 },
        { 5, "Copy Harmony -1 Octave (Bass) -> Track 3", HarmonyKind::scaleSteps, 2, -7 },
        { 6, "Copy Harmony -5th -> Track 3", HarmonyKind::scaleSteps, 2, -4 },
    };

    // Returns null for an id in neither table, which the menu handler relies on to leave the notes
    // alone. The pointer refers to a constant table, so it stays valid.
    const HarmonyItem* findHarmonyItem (int id)
    {
        for (const auto& item : stackItems)
            if (item.id == id)
                return &item;

        for (const auto& item : harmonyItems)
            if (item.id == id)
                return &item;

        return nullptr;
    }
}

// Commits the lyric line in order: history, stored text, notes. An empty line changes none of them
// and only hands the focus to the roll. Both flags go to the roll unchanged.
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
    // Has to follow the distribute call, which is given the address of this cache and needs the
    // earlier line there for its undo step.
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

    // Each scale type gets a block of 16 ids, enough for its 12 roots. Type 2 with root 9 is 100 +
    // 32 + 9 = 141; the ids run from 116 to 191 and so stay clear of id 1.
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
            // The current root is passed back, so switching the highlight off changes the type
            // alone.
            pianoRoll.setScale (pianoRoll.workingSong.scRoot, 0);
            timerCallback();
        }
        else if (id >= 100)
        {
            // Undoes the packing of the ids: 141 gives 41, whose remainder by 16 is root 9 and
            // whose quotient is type 2.
            pianoRoll.setScale (juce::jlimit (0, 11, (id - 100) % 16), juce::jlimit (1, 5, (id - 100) / 16));
            timerCallback();
        }
    });
}

void TarvikAudioProcessorEditor::showHarmonyMenu()
{
    juce::PopupMenu menu;
    // With the second track active (index 1), every item aimed at Track 2 drops out. The octave
    // stack has destination -1, which matches no track index, so it is offered from each of them.
    const auto addItems = [this, &menu] (const auto& items)
    {
        // No copy into the track it comes from.
        for (const auto& item : items)
            if (item.destination != activeTrack)
                addMenuItem (menu, item.id, item.text, false);
    };

    menu.addSectionHeader ("1-CLICK VOCAL STACK (NOTES + LYRICS)");
    addItems (stackItems);
    menu.addSeparator();
    menu.addSectionHeader ("AUTO-HARMONY (DIATONIC IN SCALE)");
    addItems (harmonyItems);
    menu.addSeparator();
    addMenuItem (menu, 10, "Humanize Active Track (Timing & Velocity)", false);

    showMenu (std::move (menu), harmonyButton, [this] (int id)
    {
        if (id == 10)
        {
            pianoRoll.humanizeNotes();
        }
        else if (const auto* item = findHarmonyItem (id))
        {
            if (item->kind == HarmonyKind::octaveStack)
                pianoRoll.buildOctaveStack();
            else if (item->kind == HarmonyKind::semitones)
                pianoRoll.stackToTrack (item->destination, item->amount);
            else
                pianoRoll.harmonizeToTrack (item->destination, item->amount);

            // A copy into another track may have enabled it.
            setNumTracks (processor.getEnabledTrackCount());
        }

        timerCallback();
    });
}

void TarvikAudioProcessorEditor::showTextHistoryMenu()
{
    const auto history = processor.getLyricHistory (activeTrack);
    const auto current = lyricEditor.getText().trim();

    juce::PopupMenu menu;
    menu.addSectionHeader ("TRACK " + juce::String (activeTrack + 1) + " TEXT HISTORY");

    // The placeholder is disabled, and its id would do nothing anyway: 999 - 100 is not below the
    // size of an empty list.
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
        // The editor is told not to report the change, so the processor is given the text
        // directly. No notes are placed by this call; that is the work of rebuildNotesFromText.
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
