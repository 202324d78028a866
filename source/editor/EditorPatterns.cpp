// The pattern pads' editor side: switching the current pattern, the pad under
// a drag, the inline rename and each pad's menu.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "pianoroll/PianoRollHelpers.h"
#include "widgets/WidgetFonts.h"

#include <cstdlib>

// Selecting a pattern, starting a rename and opening a pad's menu each begin by ending an open
// rename, because renameEditor and renamingPattern are one shared pair and only one name can be
// edited at a time. selectPattern hands the switch to the processor and then reloads what the
// window holds of a pattern: lyric text, language and the roll's notes. Paste, duplicate and clear
// finish in selectPattern for that same reload, even when the slot was already current.
void TarvikAudioProcessorEditor::selectPattern (int pattern)
{
    commitPatternRename (true);
    processor.setCurrentPattern (pattern, true);
    // Read back instead of copied from the argument, so this is the index the processor settled
    // on. With it stored, the refresh below sees no change and does not reload a second time.
    lastShownPattern = processor.getCurrentPatternIndex();

    // The lyric line is replaced even while it has the focus, unlike in timerCallback; the old
    // pattern's text must not stay over the new pattern.
    lyricTextCache = processor.getLyricText (activeTrack);
    lyricEditor.setText (lyricTextCache, false);
    languageBox.setSelectedId ((int) processor.getTrackLanguage (activeTrack) + 1, juce::dontSendNotification);

    pianoRoll.reloadFromProcessor();
    timerCallback();
}

// Compares distances to the pad centres instead of testing bounds, so a drag in a gap or past
// either end still finds a pad. With centres at 20 and 60, x = 45 is 25 and 15 away and gives the
// second pad.
int TarvikAudioProcessorEditor::patternPadAt (int x) const
{
    int nearest = 0;
    int nearestDistance = 1000000;

    for (int i = 0; i < numPatterns; ++i)
    {
        const auto& pad = patternPads[i];
        const int distance = std::abs (x - (pad.getX() + pad.getWidth() / 2));

        // Strictly less, so on a tie the lower pad wins.
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

//==============================================================================
void TarvikAudioProcessorEditor::beginPatternRename (int pattern)
{
    const int p = juce::jlimit (0, numPatterns - 1, pattern);
    // Has to run before renamingPattern changes, or the old field's text would be stored under the
    // new pattern's index.
    commitPatternRename (true);
    renamingPattern = p;

    auto field = std::make_unique<juce::TextEditor>();
    field->setMultiLine (false, false);
    field->setReturnKeyStartsNewLine (false);
    field->setInputRestrictions (maxPatternNameLength);
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff10151e));
    field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field->setColour (juce::TextEditor::outlineColourId, trackColour (activeTrack));
    field->setColour (juce::TextEditor::focusedOutlineColourId, trackColour (activeTrack));
    field->setFont (widgetFont (11.0f, true));
    field->setText (processor.getPatternName (p), false);
    field->applyFontToAllText (widgetFont (11.0f, true));
    field->selectAll();

    // A widened field is shifted so that it stays inside the pattern row.
    const auto pad = patternPads[p].getBounds();
    const auto row = patternRowBounds;
    const int width = juce::jmax (pad.getWidth(), 72);
    const int left = row.getX() + 2;
    // The inner jmax keeps the upper limit from dropping below the lower one when the row is
    // narrower than the field. In a row from 0 to 600 with a width of 72, x may be 2 to 526, so a
    // pad at 550 opens its field at 526.
    const int x = juce::jlimit (left, juce::jmax (left, row.getRight() - width - 2), pad.getX());
    field->setBounds (x, pad.getY() + 1, width, 22);

    if (renameEditor != nullptr)
        renameEditor->removeListener (this);

    renameEditor = std::move (field);
    renameEditor->addListener (this);
    addAndMakeVisible (*renameEditor);

    if (renameEditor->isShowing())
        renameEditor->grabKeyboardFocus();
}

// Takes the field away and, if store is true, keeps its text as the name; with false the text is
// dropped. Does nothing when no rename is open, so callers need not check first.
void TarvikAudioProcessorEditor::commitPatternRename (bool store)
{
    if (renameEditor == nullptr || renamingPattern < 0)
        return;

    // Text and index are copied out first, since both the field and renamingPattern are gone by
    // the time the name is stored.
    const auto text = renameEditor->getText().trim();
    const int p = renamingPattern;

    // Gone before anything else runs, so its focus loss reaches no one.
    renameEditor->removeListener (this);
    renameEditor.reset();
    renamingPattern = -1;

    if (store)
    {
        // A name that is just the pad's own number is stored as no name: "3" typed on index 2
        // gives an empty string.
        processor.setPatternName (p, text == juce::String (p + 1) ? juce::String() : text);
        timerCallback();
    }

    if (pianoRoll.isShowing())
        pianoRoll.grabKeyboardFocus();
}

//==============================================================================
void TarvikAudioProcessorEditor::showPatternContextMenu (int pattern)
{
    const int p = juce::jlimit (0, numPatterns - 1, pattern);
    commitPatternRename (true);

    juce::PopupMenu menu;
    menu.addSectionHeader (processor.getPatternName (p) + "  (" + juce::String (processor.getPatternBars (p)) + " Bars)");
    addMenuItem (menu, 5, "Active in CHAIN (LED)", processor.isPatternInChain (p));
    addMenuItem (menu, 6, "Rename Pattern...", false);
    menu.addSeparator();
    addMenuItem (menu, 1, "Copy Pattern", false);
    menu.addItem (2, "Paste Pattern", processor.isPatternClipboardFilled(), false);

    // The last slot has no neighbour to duplicate into. Labels count from 1, so index 4 offers
    // "Slot 6".
    if (p + 1 < numPatterns)
        addMenuItem (menu, 3, "Duplicate to Slot " + juce::String (p + 2), false);

    menu.addSeparator();
    addMenuItem (menu, 4, "Clear Pattern", false);

    showMenu (std::move (menu), patternPads[p], [this, p] (int result)
    {
        switch (result)
        {
            case 1:
                processor.copyPatternToClipboard (p);
                break;

            case 2:
                if (processor.pastePatternFromClipboard (p))
                    selectPattern (p);
                break;

            case 3:
                if (p + 1 < numPatterns)
                {
                    // Duplicating goes through the pattern clipboard and so replaces whatever was
                    // copied before.
                    processor.copyPatternToClipboard (p);

                    if (processor.pastePatternFromClipboard (p + 1))
                        selectPattern (p + 1);
                }
                break;

            case 4:
                // Notes and lane points only; deliberately not undoable.
                processor.clearPatternNotes (p);
                // Clearing also makes the pattern current, which reloads the roll without the
                // cleared notes.
                selectPattern (p);
                break;

            case 5:
                processor.setPatternInChain (p, ! processor.isPatternInChain (p));
                timerCallback();
                break;

            case 6:
                beginPatternRename (p);
                break;

            default:
                break;
        }
    });
}
