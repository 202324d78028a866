// The lyric line, the roll's toolbar rows, the piano roll and the pattern row.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"
#include "editor/EditorStyling.h"
#include "pianoroll/PianoRollHelpers.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

using namespace editorstyle;

namespace
{
    // Builds the controls of the editor's lyric line, toolbar, piano roll and pattern pads. Each
    // set-up method gives its controls their texts, colours and callbacks and makes them visible;
    // starting values come from the processor, its current pattern song or the piano roll. The
    // combo boxes take their first selection without notification, so building the window does not
    // run their handlers. The callbacks are short lambdas that capture the editor and forward to
    // one of its members, which is where the effect of a click is found. The piano roll reports
    // back through hooks set here, so that the buttons follow changes of snap, tool and track.
    const char* const toolTooltips[7] = {
        "Select / Pointer Tool [1] (Click ghost note to focus track; Double-click empty cell to create or note to delete; Drag left/right edge to resize)",
        "Pencil / Draw Tool [2] (Click empty cell to add note, drag left/right edge to resize, double-click to delete)",
        "Eraser Tool [3] (Click or sweep over notes to erase)",
        "Razor / Split Tool [4] (Click note to split at Snap grid, or hold Alt / turn Snap OFF for free cut)",
        "Magnifying Glass / Zoom Tool [5] (Left-Click = Zoom In, Right-Click = Zoom Out, Drag = Zoom Box, Scroll = Vertical Row Height)",
        "Hand / Pan Tool [6] (Drag horizontally & vertically; Middle-mouse drags in any mode)",
        "Pitch Curve Pen [7] (Drag = Draw  |  Shift+Drag = Smooth  |  Ctrl+Drag = Vibrato  |  Alt/Right-Click = Reset to Auto)"
    };

    // The position in this list is the roll's snap mode, and the box uses position + 1 as the item
    // id. Snap mode 3, for example, is item 4, "1/4". Reordering or inserting an entry would make
    // the box name a different mode from the one the roll uses.
    const char* const gridItems[12] = { "Grid", "Bar", "1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T",
                                        "1/32", "1/32T", "1/64", "1/128" };

    // Each number serves both as the item's text and as its id in the bars box.
    // barsItemForLoopBeats returns ids from this list, so a value removed here must go there too,
    // or the box would be asked to select an item it does not have.
    constexpr int barItems[8] = { 1, 2, 4, 8, 12, 16, 32, 64 };
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpLyricRow()
{
    addTrackButton.setComponentID ("ivory");
    addTrackButton.setTooltip ("Add Track (up to 3)");
    // The component refers to the look-and-feel without owning it, so lookAndFeel has to live at
    // least as long as the controls of this file that use it.
    addTrackButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (addTrackButton, 0xffe0dcd0, 0xff184b2c);
    addTrackButton.onClick = [this] { addTrack(); };
    addAndMakeVisible (addTrackButton);

    removeTrackButton.setComponentID ("ivory");
    removeTrackButton.setTooltip ("Remove Last Track");
    removeTrackButton.setLookAndFeel (&lookAndFeel);
    setButtonColours (removeTrackButton, 0xffe0dcd0, 0xff992b27);
    removeTrackButton.onClick = [this] { removeTrack(); };
    addAndMakeVisible (removeTrackButton);

    // The active track's colour goes to four controls: this label, the focused outline of the
    // lyric box and the two pills. setActiveTrack recolours the same four on a track change; a
    // further control coloured here needs a line there as well, or it would keep the colour of the
    // old track.
    const auto active = trackColour (activeTrack);
    lyricLabel.setColour (juce::Label::textColourId, active);
    lyricLabel.setFont (widgetFont (12.5f, true));
    addAndMakeVisible (lyricLabel);

    lyricEditor.setMultiLine (false, false);
    lyricEditor.setReturnKeyStartsNewLine (false);
    lyricEditor.setColour (juce::TextEditor::backgroundColourId, argb (0xff12151b));
    lyricEditor.setColour (juce::TextEditor::textColourId, argb (0xffeceff4));
    lyricEditor.setColour (juce::TextEditor::outlineColourId, argb (0xff3a4252));
    lyricEditor.setColour (juce::TextEditor::focusedOutlineColourId, active);
    lyricEditor.setFont (widgetFont (14.0f));
    // The cache receives exactly the text that the box shows. The false in setText suppresses the
    // change message and the listener is added afterwards, so filling the box is not taken for
    // typing by the user.
    lyricTextCache = processor.getLyricText (activeTrack);
    lyricEditor.setText (lyricTextCache, false);
    lyricEditor.addListener (this);
    addAndMakeVisible (lyricEditor);

    historyButton.setComponentID ("modernTool");
    historyButton.setTooltip ("Browse previously entered text lines for this track (click to recall into text box)");
    // A JUCE button with keyboard focus treats Return as a click. Refusing the focus keeps a
    // Return pressed after a mouse click from opening the menu again.
    historyButton.setWantsKeyboardFocus (false);
    setButtonColours (historyButton, 0xff1d242f, 0xffb8c2d2);
    historyButton.onClick = [this] { showTextHistoryMenu(); };
    addAndMakeVisible (historyButton);

    fillButton.setComponentID ("modernTool");
    fillButton.setTooltip ("Smart Fill [Enter]: empty L-R creates natural Speech Prosody notes (. , ? ! & CAPS emphasis); "
                           "over existing notes replaces only their lyrics. Shift+Click rebuilds Speech Prosody in L-R; "
                           "Alt+Click builds Flat Root notes.");
    fillButton.setWantsKeyboardFocus (false);
    setButtonColours (fillButton, 0xff1d2b33, 0xff9fd8d2);
    fillButton.onClick = [this] { fillClicked(); };
    addAndMakeVisible (fillButton);

    helpButton.setComponentID ("modernTool");
    helpButton.setTooltip ("Quick Start, Shortcuts & Full User Guide (?)");
    helpButton.setWantsKeyboardFocus (false);
    setButtonColours (helpButton, 0xff1d242f, 0xff8de0dc);
    helpButton.onClick = [this] { showLyricsHelpPopover(); };
    addAndMakeVisible (helpButton);

    languageBox.setComponentID ("modernTool");
    languageBox.setLookAndFeel (&lookAndFeel);
    languageBox.addItem ("Auto (EN/SV)", 1);
    languageBox.addItem ("English", 2);
    languageBox.addItem ("Svenska", 3);
    // Item ids are the LanguageMode value plus one, because a combo box reserves id 0 for "nothing
    // selected". languageChosen subtracts the one again, so id 2, "English", stands for mode 1.
    // The order of the items must therefore follow the enum.
    languageBox.setSelectedId ((int) processor.getTrackLanguage (activeTrack) + 1, juce::dontSendNotification);
    setSelectorColours (languageBox);
    languageBox.onChange = [this] { languageChosen(); };
    addAndMakeVisible (languageBox);

    midiChannelBox.setComponentID ("modernTool");
    midiChannelBox.setTooltip ("MIDI Input Channel Routing for Active Track");
    midiChannelBox.setLookAndFeel (&lookAndFeel);
    // The parameter stores Auto as 0, which cannot be an item id, so the item borrows 100. Ids 1
    // to 17 equal the stored value. midiChannelChosen and setActiveTrack translate between the
    // two, and all three places must agree. No item is selected here; setActiveTrack does that
    // from the track's parameter.
    midiChannelBox.addItem ("MIDI: Auto", 100);

    for (int n = 1; n <= 16; ++n)
        midiChannelBox.addItem ("MIDI: Ch " + juce::String (n), n);

    midiChannelBox.addItem ("MIDI: All", 17);
    setSelectorColours (midiChannelBox);
    midiChannelBox.onChange = [this] { midiChannelChosen(); };
    addAndMakeVisible (midiChannelBox);

    barsBox.setComponentID ("modernTool");
    barsBox.setLookAndFeel (&lookAndFeel);

    // The order matters: the items must exist before one can be selected, and onChange is assigned
    // only after the selection.
    fillBarsItems();
    selectInitialBars();
    setSelectorColours (barsBox);
    barsBox.onChange = [this] { barsChosen(); };
    addAndMakeVisible (barsBox);

    // The index is clamped because it goes straight into the three-element range of tracks used
    // here. The reference serves only to read starting values; the lambdas below capture the
    // editor instead and look the track up when they run.
    const auto& track = processor.getCurrentPatternSong().tracks[juce::jlimit (0, 2, activeTrack)];

    pitchPill.setTooltip ("Per-Track Auto-Pitch Speech/Vocal Prosody (0-100%). Generates natural pitch scoops & phrase "
                          "drops for the active track; edit per-note curves with Pitch tool [7].");
    pitchPill.setAccentColour (active);
    pitchPill.setValue (track.autoPitch, false);
    // Assigned after setValue, so showing the stored amount cannot reach autoPitchChanged as if
    // the user had moved the pill. The swing pill keeps the same order.
    pitchPill.onValueChange = [this] (float v) { autoPitchChanged (v); };
    addAndMakeVisible (pitchPill);

    swingPill.setTooltip ("Per-Track Groove Swing (0-75%; 66% = classic triplet shuffle). Click for menu, drag/scroll "
                          "to adjust, right-click to toggle 1/8 vs 1/16.");
    swingPill.setAccentColour (active);
    swingPill.setLabel (swingPillLabel (track.swingDiv));
    swingPill.setValue (track.swing, false);
    swingPill.onValueChange = [this] (float v) { swingChanged (v); };
    swingPill.onClick = [this] { showSwingMenu(); };
    swingPill.onRightClick = [this] { toggleSwingDivision(); };
    addAndMakeVisible (swingPill);

    pianoRoll.onTrackSettingsChanged = [this] { trackSettingsChanged(); };
}

// Empties the box first, so a second call does not add duplicate ids. The id of an item is the bar
// count itself, so it needs no table to turn a selection into bars.
void TarvikAudioProcessorEditor::fillBarsItems()
{
    barsBox.clear (juce::dontSendNotification);

    for (int bars : barItems)
        barsBox.addItem (juce::String (bars) + (bars == 1 ? " Bar" : " Bars"), bars);
}

// Needs the items from fillBarsItems. The selection is only the nearest offer and is made
// silently, so the song keeps its own length: a loop of 20 beats is five bars and shows as "4
// Bars", but stays at 20 beats.
void TarvikAudioProcessorEditor::selectInitialBars()
{
    barsBox.setSelectedId (barsItemForLoopBeats (processor.getCurrentPatternSong().loopLengthBeats),
                           juce::dontSendNotification);
}

// Turns a loop length into the id of the nearest entry of barItems, counting four beats to a bar.
// 36 beats are nine bars and give 8; 40 beats are ten bars and give 12.
int TarvikAudioProcessorEditor::barsItemForLoopBeats (double loopBeats) noexcept
{
    // An infinite or NaN length becomes zero and ends up as one bar. The limit is applied while
    // the number is still a double, because converting a value too large for an int, or a NaN, is
    // undefined.
    const double quarter = std::isfinite (loopBeats) ? loopBeats / 4.0 : 0.0;
    const int n = (int) juce::jlimit (1.0, 64.0, std::round (quarter));

    // Each threshold is the midpoint between two neighbouring items, such as 48 between 32 and 64
    // or 14 between 12 and 16, and the midpoint itself goes to the larger one. The tests run from
    // the top down, so the first that holds decides; in another order a long loop would stop at a
    // small item.
    if (n >= 48) return 64;
    if (n >= 24) return 32;
    if (n >= 14) return 16;
    if (n >= 10) return 12;
    if (n >= 6)  return 8;
    if (n >= 3)  return 4;
    if (n == 2)  return 2;
    return 1;
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpToolbarRow()
{
    snapButton.setComponentID ("modernTool");
    snapButton.setTooltip ("Toggle Snap to Grid ON/OFF [S]");
    snapButton.setWantsKeyboardFocus (false);
    snapButton.onClick = [this] { snapClicked(); };
    // Through this hook a snap change reported by the roll also reaches the button and the dimming
    // of the grid box.
    pianoRoll.onSnapChanged = [this] (bool on) { updateSnapButtonLook (on); };
    addAndMakeVisible (snapButton);

    gridBox.setComponentID ("modernTool");
    gridBox.setTooltip ("Snap Grid Resolution (Grid / Bar / 1/2 .. 1/128 + Triplets)");
    gridBox.setLookAndFeel (&lookAndFeel);

    for (int i = 0; i < 12; ++i)
        gridBox.addItem (gridItems[i], i + 1);

    gridBox.setSelectedId (pianoRoll.getSnapMode() + 1, juce::dontSendNotification);
    setSelectorColours (gridBox);
    gridBox.onChange = [this] { gridChosen(); };
    addAndMakeVisible (gridBox);
    // The hook above covers later changes, so the first look has to be set by hand. It also sets
    // the opacity of gridBox.
    updateSnapButtonLook (pianoRoll.isSnapEnabled());

    liveModeSwitch.setTooltip ("Live MIDI & Keys Mode: 'Syl' steps through track syllables, 'Ah' sings pure sustained vowel");
    liveModeSwitch.setAhMode (processor.isLiveKeysAhMode());
    liveModeSwitch.onModeChanged = [this] (bool ah) { liveModeChanged (ah); };
    addAndMakeVisible (liveModeSwitch);

    // Both drag handles run the same code and are told apart by their kind. It is captured by
    // value, since the loop's variables are gone by the time a drag or click calls the lambda.
    for (auto* handle : { &wavHandle, &midiHandle })
    {
        const int kind = handle->getKind();
        handle->makeDragFile = [this, kind] (bool shift) { return makeDragFile (kind, shift); };
        handle->onClick = [this, kind] { dragHandleClicked (kind); };
        addAndMakeVisible (*handle);
    }

    midiHandle.setAccentColour (argb (0xffe3964a));

    undoButton.setComponentID ("modernTool");
    // The text holds a dash outside ASCII, which juce::String does not accept from a plain char
    // pointer, so it passes through utf8.
    undoButton.setTooltip (utf8 ("Undo last edit — Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Z)"));
    undoButton.setWantsKeyboardFocus (false);
    setButtonColours (undoButton, 0xff1c222d, 0xffc2cad8);
    undoButton.onClick = [this] { performGlobalUndo(); };
    addAndMakeVisible (undoButton);

    redoButton.setComponentID ("modernTool");
    redoButton.setTooltip (utf8 ("Redo last edit — Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Y / Ctrl+Shift+Z)"));
    redoButton.setWantsKeyboardFocus (false);
    setButtonColours (redoButton, 0xff1c222d, 0xffc2cad8);
    redoButton.onClick = [this] { performGlobalRedo(); };
    addAndMakeVisible (redoButton);

    clearButton.setComponentID ("modernTool");
    clearButton.setTooltip ("Clear active track (removes all notes, automation, Pitch/Swing & lyric text; Undoable with Ctrl+Z)");
    clearButton.setWantsKeyboardFocus (false);
    setButtonColours (clearButton, 0xff2b1d22, 0xffe89595);
    clearButton.onClick = [this] { clearTrackClicked(); };
    addAndMakeVisible (clearButton);

    // The loop index is the numeric value of TarvikPianoRoll::Tool, since updateToolButtons
    // compares it with the tool the roll reports. Tooltips and buttons must keep the enum's order.
    // The keys named in the tooltips are one higher: index 2 is the eraser, shown as [3].
    for (int tool = 0; tool < 7; ++tool)
    {
        toolButtons[tool].setTooltip (toolTooltips[tool]);
        toolButtons[tool].onClick = [this, tool] { toolClicked (tool); };
    }

    pianoRoll.onToolChanged = [this] (TarvikPianoRoll::Tool tool) { updateToolButtons ((int) tool); };
    pianoRoll.onActiveTrackRequest = [this] (int track) { setActiveTrack (track); };
    // Marks the tool the roll starts with, because onToolChanged has had nothing to report yet.
    updateToolButtons ((int) pianoRoll.getTool());

    for (auto& button : toolButtons)
        addAndMakeVisible (button);
}

//==============================================================================
void TarvikAudioProcessorEditor::setUpRollAndPatterns()
{
    // One row of the table below. The button is held by reference, so the loop works on the
    // editor's own member, and the table itself can vanish when the method returns.
    struct EditButton
    {
        juce::TextButton& button;
        const char* tooltip;
        juce::uint32 colour, text;
        std::function<void()> onClick;
    };

    // Makes a click handler for an edit command. The inner lambda copies both the editor pointer
    // and the command, so it stays valid after this helper has gone out of scope. The two entries
    // that open a menu use their own lambdas instead.
    const auto command = [this] (EditCommand c) { return [this, c] { runEditCommand (c); }; };

    const EditButton editButtons[] = {
        { selectAllButton, "Select All Notes on Active Track (Ctrl+A)", 0xff1c222d, 0xffc8d0de, command (EditCommand::selectAll) },
        { deleteButton, "Delete Selected Notes (Del / Backspace)", 0xff2a1e23, 0xffe08a8a, command (EditCommand::deleteNotes) },
        { scaleButton, "Scale Highlighting (Key & Scale)", 0xff1c222d, 0xffc2cad8, [this] { showScaleMenu(); } },
        { foldButton, "Fold Piano-Roll Rows [F] (Show only pitches used on this track)", 0xff1c222d, 0xffc2cad8, command (EditCommand::fold) },
        { followButton, "Auto-Follow Playhead while playing", 0xff1c222d, 0xffc2cad8, command (EditCommand::follow) },
        { quantizeButton, "Quantize Notes to Snap Grid [Q]", 0xff1c222d, 0xffc8d0de, command (EditCommand::quantize) },
        { legatoButton, "Legato Notes [L] (Extend notes smoothly to meet next note)", 0xff1c222d, 0xffc8d0de, command (EditCommand::legato) },
        { bindButton, "Bind / Unbind Selected Notes into One Breath Phrase [B] (Links prosody & phrase-end exhale "
                      "without stretching syllables)", 0xff1c222d, 0xff9fd8d2, command (EditCommand::bind) },
        { harmonyButton, "Auto-Harmony & Humanize Tools", 0xff1c2730, 0xff9fd8d2, [this] { showHarmonyMenu(); } },
    };

    for (const auto& entry : editButtons)
    {
        auto& button = entry.button;
        button.setComponentID ("modernTool");
        button.setTooltip (entry.tooltip);
        button.setWantsKeyboardFocus (false);
        setButtonColours (button, entry.colour, entry.text);
        // Copies the handler out of the constant table; the button then holds its own and does not
        // depend on the entry.
        button.onClick = entry.onClick;
        addAndMakeVisible (button);
    }

    rollInfoLabel.setJustificationType (juce::Justification::centredLeft);
    rollInfoLabel.setColour (juce::Label::textColourId, argb (0xff88a6b0));
    rollInfoLabel.setColour (juce::Label::backgroundColourId, argb (0xff10151c));
    rollInfoLabel.setColour (juce::Label::outlineColourId, argb (0xff1d2531));
    rollInfoLabel.setFont (widgetFont (10.5f));
    addAndMakeVisible (rollInfoLabel);

    addAndMakeVisible (pianoRoll);

    chainButton.setTooltip (utf8 (chainTooltip));
    chainButton.setWantsKeyboardFocus (false);
    chainButton.setLookAndFeel (&lookAndFeel);
    chainButton.onClick = [this] { chainClicked(); };
    addAndMakeVisible (chainButton);

    // Pads are counted from 0 in the handlers and from 1 in the tooltip: j = 0 is "Pattern 1".
    // Each lambda keeps its own copy of j, which ties the callback to the pad's position.
    for (int j = 0; j < 12; ++j)
    {
        auto& pad = patternPads[j];
        pad.setTooltip ("Pattern " + juce::String (j + 1)
                        + utf8 (" — Click to edit | Click circle LED to enable/disable in CHAIN (works on empty "
                                "silence patterns!) | Double-click to rename | Drag left/right to reorder"));
        pad.onClick = [this, j] { padClicked (j); };
        pad.onRightClick = [this, j] { padRightClicked (j); };
        pad.onLedClick = [this, j] { padLedClicked (j); };
        pad.onDoubleClick = [this, j] { padDoubleClicked (j); };
        pad.onDragMove = [this, j] (int x) { padDragMoved (j, x); };
        pad.onDragEnd = [this, j] (int x) { padDragEnded (j, x); };
        addAndMakeVisible (pad);
    }
}
