// The editor as its constructor leaves it: children, IDs, tooltips, focus,
// items, attachments, size and the piano roll's hooks.

#include "editor/EditorFixture.h"

#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The expected texts hold raw UTF-8 bytes, such as \xe2\x80\x94 for a dash. A plain
    // juce::String (const char*) expects ASCII, so those rows would not match without this
    // conversion.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // Tooltips belong to the separate TooltipClient interface, not to Component. A child without
    // that interface gives an empty string, so a row with "" accepts both a missing and an empty
    // tooltip.
    juce::String tooltipOf (juce::Component& c)
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();

        return {};
    }

    // One expected direct child of the editor. Rows marked nullptr for the tooltip have a text
    // that this table leaves unchecked, which differs from "", where the text must be empty.
    struct ChildRow
    {
        // The editor's member name as access->child() looks it up. Array members carry their index
        // from 0, so "panKnobs[1]" belongs to track 2.
        const char* name;
        const char* className;
        const char* componentId;
        const char* tooltip; // nullptr: not checked
        // The child's own flag, which does not depend on whether the editor is on screen.
        bool visible;
    };

    // A new stand-alone project: one enabled track, keyboard panel closed.
    const ChildRow childRows[] = {
        { "transportButtons[0]", "TarvikTransportButton", "", "Play / Pause", true },
        { "transportButtons[1]", "TarvikTransportButton", "", "Stop & Rewind", true },
        { "transportButtons[2]", "TarvikTransportButton", "", "Rewind & Restart Syllables", true },
        { "transportButtons[3]", "TarvikTransportButton", "", "Record Live MIDI / Keys to Active Track Piano-Roll", true },
        { "syncButton", "juce::TextButton", "ivoryLed", nullptr, true },
        { "metronome", "TarvikMetronomeControl", "", nullptr, true },
        { "bpmSlider", "juce::Slider", "", "", true },
        { "fileButton", "juce::TextButton", "ivory", "Export WAV, Song/Project, Demos, Clear/Reset & Routing Options", true },
        { "masterGainKnob", "juce::Slider", "retroSilver", "Master Output Gain (dB) \xe2\x80\x94 Double-click to reset to 0 dB", true },
        { "masterMeter", "TarvikTrackMeter", "", nullptr, true },
        { "limitButton", "juce::TextButton", "", "Master Brickwall Safety Limiter (-0.3 dBFS ceiling, prevents multi-track clipping)", true },
        { "clipButton", "juce::TextButton", "", "Master Clip Indicator (Click to reset)", true },
        { "presetsBox", "juce::ComboBox", "", "", true },
        { "keysToggle", "juce::ToggleButton", "", "", true },
        { "muteButtons[0]", "juce::TextButton", "ivoryMixer", "", true },
        { "soloButtons[0]", "juce::TextButton", "ivoryMixer", "", true },
        { "muteButtons[1]", "juce::TextButton", "ivoryMixer", "", false },
        { "gainFaders[0]", "juce::Slider", "", "", true },
        { "gainFaders[2]", "juce::Slider", "", "", false },
        { "panKnobs[1]", "juce::Slider", "pan", "Track 2 Pan (L / Center / R)", false },
        { "widthKnobs[0]", "juce::Slider", "width", "Track 1 Width (Mono-compatible)", true },
        { "trackMeters[0]", "TarvikTrackMeter", "", nullptr, true },
        { "eqButtons[2]", "TarvikEqButton", "", "Track 3 Parametric EQ", false },
        { "trackCards[0]", "TarvikTrackCard", "", "", true },
        { "trackCards[1]", "TarvikTrackCard", "", "", false },
        { "addTrackButton", "juce::TextButton", "ivory", "Add Track (up to 3)", true },
        { "removeTrackButton", "juce::TextButton", "ivory", "Remove Last Track", false },
        { "lyricLabel", "juce::Label", "", nullptr, true },
        { "lyricEditor", "juce::TextEditor", "", "", true },
        { "historyButton", "juce::TextButton", "modernTool", "Browse previously entered text lines for this track (click to recall into text box)", true },
        { "fillButton", "juce::TextButton", "modernTool", nullptr, true },
        { "helpButton", "juce::TextButton", "modernTool", "Quick Start, Shortcuts & Full User Guide (?)", true },
        { "languageBox", "juce::ComboBox", "modernTool", "", true },
        { "midiChannelBox", "juce::ComboBox", "modernTool", "MIDI Input Channel Routing for Active Track", true },
        { "liveModeSwitch", "TarvikLiveModeSwitch", "", "Live MIDI & Keys Mode: 'Syl' steps through track syllables, 'Ah' sings pure sustained vowel", true },
        { "snapButton", "juce::TextButton", "modernTool", "Toggle Snap to Grid ON/OFF [S]", true },
        { "gridBox", "juce::ComboBox", "modernTool", "Snap Grid Resolution (Grid / Bar / 1/2 .. 1/128 + Triplets)", true },
        { "barsBox", "juce::ComboBox", "modernTool", "", true },
        { "swingPill", "TarvikValuePill", "", nullptr, true },
        { "pitchPill", "TarvikValuePill", "", nullptr, true },
        { "wavHandle", "TarvikDragWavHandle", "", "Drag directly onto a DAW audio track to bounce 24-bit WAV (hold Shift + Drag for active track solo; Click for Save menu)", true },
        { "midiHandle", "TarvikDragWavHandle", "", "Drag directly onto a DAW MIDI track to drop swung MIDI + lyrics (hold Shift + Drag for active track only; Click for Save / Import menu)", true },
        { "undoButton", "juce::TextButton", "modernTool", "Undo last edit \xe2\x80\x94 Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Z)", true },
        { "redoButton", "juce::TextButton", "modernTool", "Redo last edit \xe2\x80\x94 Piano Roll, Lyrics, EQ, FX, Synth & Mixer (Ctrl+Y / Ctrl+Shift+Z)", true },
        { "clearButton", "juce::TextButton", "modernTool", nullptr, true },
        { "toolButtons[2]", "TarvikToolButton", "", "Eraser Tool [3] (Click or sweep over notes to erase)", true },
        { "selectAllButton", "juce::TextButton", "modernTool", "Select All Notes on Active Track (Ctrl+A)", true },
        { "deleteButton", "juce::TextButton", "modernTool", "Delete Selected Notes (Del / Backspace)", true },
        { "scaleButton", "juce::TextButton", "modernTool", "Scale Highlighting (Key & Scale)", true },
        { "foldButton", "juce::TextButton", "modernTool", nullptr, true },
        { "followButton", "juce::TextButton", "modernTool", "Auto-Follow Playhead while playing", true },
        { "quantizeButton", "juce::TextButton", "modernTool", "Quantize Notes to Snap Grid [Q]", true },
        { "legatoButton", "juce::TextButton", "modernTool", nullptr, true },
        { "bindButton", "juce::TextButton", "modernTool", nullptr, true },
        { "harmonyButton", "juce::TextButton", "modernTool", "Auto-Harmony & Humanize Tools", true },
        { "rollInfoLabel", "juce::Label", "", nullptr, true },
        { "pianoRoll", "TarvikPianoRoll", "", nullptr, true },
        { "chainButton", "juce::TextButton", "", "Song Chain Mode \xe2\x80\x94 Plays all patterns with a lit circular LED sequentially (including empty silent Intro/Break blocks!)", true },
        { "patternPads[11]", "TarvikPatternPad", "", "Pattern 12 \xe2\x80\x94 Click to edit | Click circle LED to enable/disable in CHAIN (works on empty silence patterns!) | Double-click to rename | Drag left/right to reorder", true },
        { "pitchWheel", "TarvikMidiWheel", "", nullptr, true },
        { "modWheel", "TarvikMidiWheel", "", nullptr, true },
        { "machineDisplay", "juce::Label", "", nullptr, true },
        { "fxRack", "TarvikFxRack", "", nullptr, true },
        { "machineKnob", "juce::Slider", "machine", "", true },
        { "voiceKnob", "juce::Slider", "voice", "", true },
        { "formantKnob", "juce::Slider", "bipolar", "", true },
        { "gritKnob", "juce::Slider", "retroSilver", "", true },
        { "harmonizeKnob", "juce::Slider", "retroSilver", "", true },
        { "whisperKnob", "juce::Slider", "retroSilver", "", true },
        { "vibratoKnob", "juce::Slider", "retroSilver", "", true },
        { "glideKnob", "juce::Slider", "retroSilver", "", true },
        { "harmonizeModeButton", "juce::TextButton", "", "Choose Harmonize Interval / Choir Unison Mode", true },
        { "keyboard", "juce::MidiKeyboardComponent", "", nullptr, false },
    };

    /** The focus rule: no button or selector outside the roll, the lyric line and the keyboard takes the focus. */
    void expectNoFocusTakers (juce::Component& parent, const std::vector<juce::Component*>& skipped, const juce::String& path)
    {
        // Walks the whole tree below parent, so buttons nested in composite controls such as the
        // metronome are covered too. The path grows with each level and tells a failure message
        // where the child sits.
        for (auto* child : parent.getChildren())
        {
            // Text and toggle buttons both derive from juce::Button, so one cast catches them.
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            {
                // The two flags are independent: the first allows keyboard focus at all, the
                // second lets a mouse click take it. Either one left on could draw key presses
                // away from the editor's shortcuts.
                EXPECT_FALSE (child->getWantsKeyboardFocus()) << path << "/" << EditorTestAccess::className (*child);
                EXPECT_FALSE (child->getMouseClickGrabsKeyboardFocus()) << path << "/" << EditorTestAccess::className (*child);
            }

            // A selector's text label takes its clicks.
            if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
                for (auto* part : child->getChildren())
                    EXPECT_FALSE (part->getMouseClickGrabsKeyboardFocus()) << path << "/ComboBox label";

            // A skipped component's children are not visited, because the roll, the lyric line and
            // the keyboard handle the focus themselves.
            if (std::find (skipped.begin(), skipped.end(), child) == skipped.end())
                expectNoFocusTakers (*child, skipped, path + "/" + EditorTestAccess::className (*child));
        }
    }
}

// Adds nothing to the fixture, which leaves the editor closed: each test prepares the processor
// first and then calls openEditor(), so the constructor sees that state.
class EditorConstruction : public EditorFixture {};

TEST_F (EditorConstruction, ChildrenCarryTheirClassIdTooltipAndVisibility)
{
    // The same table must hold for both wrapper types. What differs between them, the sync
    // button's state, has a test of its own below.
    for (auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        makeProcessor (type);
        openEditor();
        SCOPED_TRACE (type == juce::AudioProcessor::wrapperType_VST3 ? "VST3" : "stand-alone");

        for (const auto& row : childRows)
        {
            SCOPED_TRACE (row.name);
            auto* c = access->child (row.name);
            // Ends the test at the first unknown name, since the checks below use the pointer.
            ASSERT_NE (c, nullptr);
            // Children must hang directly on the editor, not on a panel in between.
            EXPECT_EQ (c->getParentComponent(), editor.get());
            EXPECT_EQ (EditorTestAccess::className (*c), juce::String (row.className));
            EXPECT_EQ (c->getComponentID(), juce::String (row.componentId));
            EXPECT_EQ (c->isVisible(), row.visible);

            if (row.tooltip != nullptr)
                EXPECT_EQ (tooltipOf (*c), utf8 (row.tooltip));
        }

        // Buttons and selectors leave the focus where it is; the lyric line takes it.
        expectNoFocusTakers (*editor, { &access->pianoRoll(), &access->lyricEditor(), &access->keyboard() }, "editor");
        // The editor itself does take the focus, so key presses reach it when no text field has
        // it.
        EXPECT_TRUE (editor->getWantsKeyboardFocus());
        EXPECT_TRUE (access->lyricEditor().getWantsKeyboardFocus());
        EXPECT_TRUE (access->lyricEditor().getMouseClickGrabsKeyboardFocus());

        EXPECT_TRUE (access->isConstructed());
        EXPECT_TRUE (access->isTimerRunning());
        // In milliseconds, about 30 ticks a second.
        EXPECT_EQ (access->timerInterval(), 33);
        EXPECT_EQ (access->tooltipWindow().getParentComponent(), editor.get());
        // getLookAndFeel() searches up the parents and ends at the global default; comparing
        // addresses shows that the editor uses its own object.
        EXPECT_EQ (&editor->getLookAndFeel(), &access->lookAndFeel());
    }
}

TEST_F (EditorConstruction, SyncButtonFollowsTheWrapperType)
{
    // Outside a plug-in host there is no transport to follow, so the button is disabled and dimmed
    // but keeps a tooltip that tells why.
    struct Case { juce::AudioProcessor::WrapperType type; bool enabled; float alpha; const char* tooltip; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, false, 0.8f,
          "DAW Transport Sync (only active inside a VST3 DAW host)" },
        { juce::AudioProcessor::wrapperType_VST3, true, 1.0f,
          "DAW Transport Sync ON/OFF \xe2\x80\x94 When OFF, DAW Play/Stop won't auto-start Lirrabel's sequencer "
          "(live MIDI & manual Play still work)" },
    };

    for (const auto& c : cases)
    {
        makeProcessor (c.type);
        openEditor();
        auto& sync = *access->child ("syncButton");
        EXPECT_EQ (sync.isEnabled(), c.enabled);
        // Component stores its alpha in 8 bits. 0.8 survives that exactly as 204/255, so the
        // strict comparison works here.
        EXPECT_FLOAT_EQ (sync.getAlpha(), c.alpha);
        EXPECT_EQ (tooltipOf (sync), utf8 (c.tooltip));
    }
}

TEST_F (EditorConstruction, SelectorsHoldTheirItemsAndIds)
{
    openEditor();

    // Joins each item as "id:text" in display order, so a single comparison covers order, IDs and
    // wording. An item out of place or with a changed ID shows up in the failure text.
    const auto items = [] (juce::Component* c)
    {
        juce::StringArray texts;
        auto& box = *dynamic_cast<juce::ComboBox*> (c);

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));

        return texts.joinIntoString (",");
    };

    EXPECT_EQ (items (access->child ("languageBox")), "1:Auto (EN/SV),2:English,3:Svenska");
    // The automatic choice is listed first but has ID 100, as 1 to 16 stand for the channels
    // themselves and 17 for all of them. ComboBox reserves ID 0 for "nothing selected".
    EXPECT_EQ (items (access->child ("midiChannelBox")),
               "100:MIDI: Auto,1:MIDI: Ch 1,2:MIDI: Ch 2,3:MIDI: Ch 3,4:MIDI: Ch 4,5:MIDI: Ch 5,6:MIDI: Ch 6,"
               "7:MIDI: Ch 7,8:MIDI: Ch 8,9:MIDI: Ch 9,10:MIDI: Ch 10,11:MIDI: Ch 11,12:MIDI: Ch 12,13:MIDI: Ch 13,"
               "14:MIDI: Ch 14,15:MIDI: Ch 15,16:MIDI: Ch 16,17:MIDI: All");
    EXPECT_EQ (items (access->child ("gridBox")),
               "1:Grid,2:Bar,3:1/2,4:1/4,5:1/8,6:1/8T,7:1/16,8:1/16T,9:1/32,10:1/32T,11:1/64,12:1/128");
    // Each ID equals its number of bars, the same numbers barsItemForLoopBeats() returns.
    EXPECT_EQ (items (access->child ("barsBox")), "1:1 Bar,2:2 Bars,4:4 Bars,8:8 Bars,12:12 Bars,16:16 Bars,32:32 Bars,64:64 Bars");
    // The presets selector's whole list has its own tests.
    EXPECT_TRUE (items (access->child ("presetsBox")).startsWith ("1:Presets...,50:Kit: Electro Saw Stack,"));
    // getNumItems() leaves out headings and separators, so this counts the 22 entries that can be
    // chosen, "Presets..." included.
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (access->child ("presetsBox"))->getNumItems(), 1 + 8 + 9 + 4);

    // Snap modes and languages count from 0 while item IDs start at 1, hence the + 1 here and
    // below.
    EXPECT_EQ (access->gridBox().getSelectedId(), access->pianoRoll().getSnapMode() + 1);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (access->child ("languageBox"))->getSelectedId(),
               (int) processor->getTrackLanguage (0) + 1);
    // The selector rests on its first entry, "Presets...", until a preset is chosen.
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (access->child ("presetsBox"))->getSelectedId(), 1);
}

TEST_F (EditorConstruction, InitialBarsFollowTheLoopLength)
{
    struct Case { double beats; const char* shown; };
    // Four beats make a bar. The length is rounded to whole bars and then raised to the next item
    // on offer: 5 beats are 1.25 bars and show 1, 10 beats are 2.5, round to 3 and show 4, and 100
    // beats are 25 and show 32.
    const Case cases[] = { { 5.0, "1 Bar" }, { 8.0, "2 Bars" }, { 10.0, "4 Bars" }, { 100.0, "32 Bars" },
                           { 192.0, "64 Bars" }, { 256.0, "64 Bars" } };

    for (const auto& c : cases)
    {
        auto song = processor->getCurrentPatternSong();
        song.loopLengthBeats = c.beats;
        // Stored before the editor opens, because the test is about the value the constructor
        // picks; each row opens an editor anew.
        processor->setCurrentPatternSong (song);
        openEditor();
        EXPECT_EQ (access->barsBox().getText(), juce::String (c.shown)) << c.beats;
    }

    // Rounded halves go up; what cannot be a length reads as one bar.
    EXPECT_EQ (TarvikAudioProcessorEditor::barsItemForLoopBeats (22.0), 8);  // 5.5 -> 6
    EXPECT_EQ (TarvikAudioProcessorEditor::barsItemForLoopBeats (54.0), 16); // 13.5 -> 14
    // NaN fails every comparison and has no defined conversion to int, so it needs an answer of
    // its own.
    EXPECT_EQ (TarvikAudioProcessorEditor::barsItemForLoopBeats (std::nan ("")), 1);
    EXPECT_EQ (TarvikAudioProcessorEditor::barsItemForLoopBeats (-8.0), 1);
}

TEST_F (EditorConstruction, SizeIsClampedAndTheKeyboardPanelOpensAtOnce)
{
    // height is the full window height; minHeight and maxHeight are the limits the constrainer
    // must hold, with the keyboard panel included when it is open.
    struct Case { bool stored; bool keyboard; int width, height, minHeight, maxHeight; };
    const Case cases[] = {
        { false, false, 1336, 860, 720, 1600 },
        { true, false, 2400, 720, 720, 1600 },
        { true, true, 2400, 802, 802, 1682 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row, so a size or keyboard setting stored by the previous row
        // cannot leak into this one.
        makeProcessor();
        auto& state = processor->getValueTreeState().state;

        if (c.stored)
        {
            // Both values lie outside the limits on purpose: 3000 must come back as 2400 and 500
            // as 720. A null undo manager keeps the change out of any undo history.
            state.setProperty (StateIds::editorWidth, 3000, nullptr);
            state.setProperty (StateIds::editorHeight, 500, nullptr);
        }

        auto view = processor->getPianoRollViewState();
        view.showTestKeyboard = c.keyboard;
        processor->setPianoRollViewState (view);

        openEditor();
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // The base height leaves out the keyboard panel: with it open, 802 - 82 = 720. Both height
        // limits move by the same 82, from 720 and 1600 to 802 and 1682.
        EXPECT_EQ (access->baseHeight(), c.stored ? 720 : 860);
        EXPECT_FLOAT_EQ (access->keyboardPanelHeight(), c.keyboard ? 82.0f : 0.0f);
        EXPECT_EQ (access->keyboard().isVisible(), c.keyboard);
        EXPECT_TRUE (editor->isResizable());

        auto* constrainer = editor->getConstrainer();
        // A resizable editor might have no constrainer, so this stops before the limits are read
        // through the pointer.
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 1336);
        EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
    }
}

TEST_F (EditorConstruction, KeyboardCoversItsRange)
{
    openEditor();
    auto& keyboard = access->keyboard();
    // 36 to 96 spans five octaves and a closing C. With middle C, note 60, shown as C4, the keys
    // run from C2 to C7.
    EXPECT_EQ (keyboard.getRangeStart(), 36);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 24.0f);
    EXPECT_FALSE (keyboard.isVisible());
}

TEST_F (EditorConstruction, AttachmentsMoveTheirControls)
{
    // Set before the editor exists: the attachment must bring the fader to the parameter's present
    // value when it is made, not just on the next change.
    setParameter ("track2GainDb", -12.0f);
    openEditor();
    EXPECT_NEAR (access->gainFader (1).getValue(), -12.0, 1.0e-3);

    setParameter ("track2GainDb", 3.5f);
    EXPECT_NEAR (access->gainFader (1).getValue(), 3.5, 1.0e-3);
    // Moving track 2 must not move its neighbour, which would point to a mixed-up index.
    EXPECT_NEAR (access->gainFader (0).getValue(), parameterValue ("track1GainDb"), 1.0e-3);

    // On and then off, so a button that stays in either state fails one of the rounds.
    for (bool on : { true, false })
    {
        setParameter ("masterLim", on ? 1.0f : 0.0f);
        EXPECT_EQ (access->limitButton().getToggleState(), on);
        setParameter ("countIn", on ? 1.0f : 0.0f);
        EXPECT_EQ (access->metronome().preButton.getToggleState(), on);
    }

    // The control writes back.
    access->gainFader (2).setValue (-6.0, juce::sendNotificationSync);
    // The synchronous notification is what tells the attachment about the move, so the parameter
    // can be read right after it.
    EXPECT_NEAR (parameterValue ("track3GainDb"), -6.0f, 1.0e-3f);

    // The metronome knob keeps its percent text; the faders reset to 0 dB.
    setParameter ("metroVol", 0.25f);
    // A JUCE slider attachment installs its own text conversion on the slider, so the percent
    // format has to be put in place after attaching. Here 0.25 must read "25%".
    EXPECT_EQ (access->metronome().volumeSlider.getTextFromValue (0.25), "25%");
    EXPECT_DOUBLE_EQ (access->gainFader (0).getDoubleClickReturnValue(), 0.0);
}

TEST_F (EditorConstruction, SoundKnobsBindToTheActiveTrack)
{
    // Two tracks are enabled first, so that index 1 names a track that exists when it is made
    // active.
    processor->setEnabledTrackCount (2);
    processor->setActiveTrack (1);
    openEditor();
    EXPECT_EQ (access->activeTrack(), 1);

    // The two tracks get clearly different values, 0.4 and -0.3, so a knob bound to the wrong one
    // is noticed. The first track's parameters have no track prefix: "formant" against
    // "track2Formant".
    setParameter ("track2Formant", 0.4f);
    setParameter ("formant", -0.3f);
    EXPECT_NEAR (access->soundKnob (2).getValue(), parameterValue ("track2Formant"), 1.0e-4);

    setParameter ("track2Machine", 7.0f);
    EXPECT_NEAR (access->soundKnob (0).getValue(), 7.0, 1.0e-6);
    // The machine knob resets to 4 on a double-click; the other seven sound knobs reset to 0.
    EXPECT_DOUBLE_EQ (access->soundKnob (0).getDoubleClickReturnValue(), 4.0);

    for (int k = 1; k < 8; ++k)
        EXPECT_DOUBLE_EQ (access->soundKnob (k).getDoubleClickReturnValue(), 0.0) << k;

    // The roll asks for another track: the knobs follow.
    access->pianoRoll().onActiveTrackRequest (0);
    EXPECT_EQ (access->activeTrack(), 0);
    EXPECT_EQ (processor->getActiveTrack(), 0);
    // The knob must now read the -0.3 set above on track 1, without that parameter changing again.
    EXPECT_NEAR (access->soundKnob (2).getValue(), parameterValue ("formant"), 1.0e-4);
}

TEST_F (EditorConstruction, TypedNonNumbersChangeNothing)
{
    openEditor();

    // A slider's text box is a Label among its children. Setting its text with a synchronous
    // notification runs the slider's own parsing, as confirming a typed value does.
    const auto typeInto = [] (juce::Slider& slider, const juce::String& text)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                box->setText (text, juce::sendNotificationSync);
    };

    // A known value away from both the rejected texts and the later 96, so any unwanted change is
    // visible.
    setParameter ("bpm", 128.0f);

    for (auto* text : { "nan", "inf", "-inf", "NaN BPM" })
    {
        typeInto (access->bpmSlider(), text);
        EXPECT_FLOAT_EQ (parameterValue ("bpm"), 128.0f) << text;
        // The slider is checked apart from the parameter, since it could show a bad value that the
        // parameter refused.
        EXPECT_TRUE (std::isfinite (access->bpmSlider().getValue())) << text;
    }

    // Shows that typing does reach the parameter; without it the refusals above would also pass if
    // typeInto() did nothing.
    typeInto (access->bpmSlider(), "96");
    EXPECT_FLOAT_EQ (parameterValue ("bpm"), 96.0f);

    const float grit = parameterValue ("grit");
    typeInto (access->soundKnob (3), "inf");
    EXPECT_FLOAT_EQ (parameterValue ("grit"), grit);
}

TEST_F (EditorConstruction, RollHooksDriveTheToolbarLook)
{
    openEditor();
    auto& roll = access->pianoRoll();
    // An empty std::function converts to false, so this fails as soon as one hook has been left
    // unset.
    EXPECT_TRUE (roll.onToolChanged && roll.onSnapChanged && roll.onTrackSettingsChanged
                 && roll.onActiveTrackRequest && roll.onUndoRequest && roll.onRedoRequest);

    // Comparing all seven buttons checks that the current tool is lit and that no other is.
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ (access->toolButton (t).isSelected(), t == (int) roll.getTool()) << t;

    roll.setTool (TarvikPianoRoll::Tool::PitchCurve);

    // PitchCurve is the last tool, index 6. The toolbar must follow a change made in the roll, not
    // just a click on its own button.
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ (access->toolButton (t).isSelected(), t == 6) << t;

    // Both values are worked out before the loop starts, so the first round flips the current
    // state and the second restores it. Each round is therefore a real change that fires the hook.
    for (bool on : { ! roll.isSnapEnabled(), roll.isSnapEnabled() })
    {
        roll.setSnapEnabled (on);
        EXPECT_EQ (access->snapButton().findColour (juce::TextButton::buttonColourId),
                   juce::Colour (on ? 0xffe3964a : 0xff1c222d));
        EXPECT_EQ (access->snapButton().findColour (juce::TextButton::textColourOffId),
                   juce::Colour (on ? 0xff12151b : 0xff8a96aa));
        EXPECT_FLOAT_EQ (access->snapButton().getAlpha(), 1.0f);
        // The tolerance is there for the 8-bit alpha: 0.62 is stored as 158/255 and reads back as
        // about 0.6196.
        EXPECT_NEAR (access->gridBox().getAlpha(), on ? 1.0f : 0.62f, 0.005f);
    }
}

TEST_F (EditorConstruction, RepeatedEditorsLeaveTheProcessorAsItWas)
{
    // Opening and closing an editor may store its size and the roll's view, so those entries are
    // taken out before comparing. copyState() returns a separate tree, and the removals do not
    // touch the live project.
    const auto projectWithoutView = [this]
    {
        auto state = processor->getValueTreeState().copyState();
        state.removeProperty (StateIds::editorWidth, nullptr);
        state.removeProperty (StateIds::editorHeight, nullptr);
        state.removeChild (state.getChildWithName (StateIds::pianoRollView), nullptr);
        return state.toXmlString();
    };

    // Non-default track count, active track and sound value, so an editor that reset them to
    // defaults would be caught.
    processor->setEnabledTrackCount (3);
    processor->setActiveTrack (2);
    setParameter ("track3Whisper", 0.4f);
    const auto before = projectWithoutView();
    const auto parameters = processor->captureParameterValues();
    const auto undoDepth = processor->getUndoStack().size();
    // Counts top-level windows, so a popup or tooltip window that outlived its editor would raise
    // it.
    const int desktopComponents = juce::Desktop::getInstance().getNumComponents();

    // Twenty rounds let a small change or leak add up.
    for (int i = 0; i < 20; ++i)
    {
        openEditor();
        closeEditor();
    }

    EXPECT_EQ (projectWithoutView(), before);
    EXPECT_EQ (processor->captureParameterValues(), parameters);
    // Merely opening the editor must not add an undo step, which a control writing its value back
    // while it is attached could cause.
    EXPECT_EQ (processor->getUndoStack().size(), undoDepth);
    EXPECT_EQ (processor->getActiveTrack(), 2);
    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);

    // What the editor keeps of itself travels through the processor.
    EXPECT_EQ (processor->getEditorSize(), (std::pair<int, int> (1336, 860)));
    // The keyboard panel was closed throughout, so the stored view must still say so.
    EXPECT_FALSE (processor->getPianoRollViewState().showTestKeyboard);
}

TEST_F (EditorConstruction, CreateEditorReturnsTheEditorWindow)
{
    // createEditor() hands ownership to its caller. The unique_ptr deletes the editor at the end
    // of the test body, before the fixture is torn down with the processor.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    auto* window = dynamic_cast<TarvikAudioProcessorEditor*> (created.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1336);
    EXPECT_EQ (window->getHeight(), 860);
}
