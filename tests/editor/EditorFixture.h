#pragma once

// The headless test bed of the editor window: a new-project processor, the
// editor built on it and never put on the desktop, its members by name, and
// stand-ins for the pop-up menus and file dialogs that keep them for the test
// to answer.

#include "editor/TarvikAudioProcessorEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** One child of the editor under its member name ("transportButtons[0]"). */
struct NamedChild
{
    juce::String name;
    juce::Component* component;
};

/** The editor's private members, for tests and the probe only. */
struct EditorTestAccess
{
    explicit EditorTestAccess (TarvikAudioProcessorEditor& e) : editor (e) {}

    /** Every child member in declaration order. */
    std::vector<NamedChild> children() const;
    /** The child of that member name; null when there is none. */
    juce::Component* child (const juce::String& name) const;

    /** The class a child is, as a developer reads it ("juce::TextButton"). */
    static juce::String className (const juce::Component& component);

    juce::TooltipWindow& tooltipWindow() const { return editor.tooltipWindow; }
    TarvikDialLookAndFeel& lookAndFeel() const { return editor.lookAndFeel; }
    TarvikPianoRoll& pianoRoll() const { return editor.pianoRoll; }
    TarvikMetronomeControl& metronome() const { return editor.metronome; }
    juce::MidiKeyboardComponent& keyboard() const { return editor.keyboard; }
    juce::Slider& bpmSlider() const { return editor.bpmSlider; }
    juce::Slider& gainFader (int t) const { return editor.gainFaders[t]; }
    juce::TextButton& limitButton() const { return editor.limitButton; }
    juce::TextEditor& lyricEditor() const { return editor.lyricEditor; }
    juce::ComboBox& barsBox() const { return editor.barsBox; }
    juce::ComboBox& gridBox() const { return editor.gridBox; }
    juce::TextButton& snapButton() const { return editor.snapButton; }
    TarvikToolButton& toolButton (int tool) const { return editor.toolButtons[tool]; }
    juce::Slider& soundKnob (int k) const;
    int activeTrack() const { return editor.activeTrack; }
    int baseHeight() const { return editor.baseHeight; }
    float keyboardPanelHeight() const { return editor.keyboardPanelHeight; }
    bool keyboardShown() const { return editor.keyboardShown; }
    bool isConstructed() const { return editor.isConstructed; }
    bool isTimerRunning() const { return editor.isTimerRunning(); }
    int timerInterval() const { return editor.getTimerInterval(); }

    // Layout, paint and teardown
    /** The rectangles resized stores for paint, by member name. */
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> paintedRectangles() const;
    juce::Rectangle<int> masterFrame() const { return editor.masterFrame; }
    juce::Rectangle<int> rightPanelFrame() const { return editor.rightPanelFrame; }
    juce::Rectangle<int> statusBounds() const { return editor.statusBounds; }
    juce::Rectangle<int> trackRowBounds (int t) const { return editor.trackRowBounds[t]; }
    void setStatusBounds (juce::Rectangle<int> r) const { editor.statusBounds = r; }
    void setLcdGlow (float glow) const { editor.lcdGlow = glow; }
    void setPatternDrag (int source, int target) const
    {
        editor.dragSourcePattern = source;
        editor.dropTargetPattern = target;
    }
    void setConstructed (bool constructed) const { editor.isConstructed = constructed; }
    void setScaleChangeInProgress (bool inProgress) const { editor.scaleChangeInProgress = inProgress; }
    void setKeyboardPanel (float height, bool shown) const
    {
        editor.keyboardPanelHeight = height;
        editor.keyboardShown = shown;
    }
    juce::Component::SafePointer<juce::CallOutBox>& eqCallout() const { return editor.eqCallout; }
    /** Opens a rename of that pattern's pad holding text, as a double-click would. */
    void openRename (int pattern, const juce::String& text) const;
    bool renameOpen() const { return editor.renameEditor != nullptr; }
    juce::MidiKeyboardState& keyboardState() const { return editor.keyboardState; }
    void refreshTrackControls() const { editor.refreshBarLengthAndTrackControls(); }
    // The refresh's own state
    void setKeyboardPanelTarget (float height) const { editor.keyboardPanelTarget = height; }
    float lcdGlow() const { return editor.lcdGlow; }
    TarvikEqButton& eqButton (int t) const { return editor.eqButtons[t]; }
    TarvikMidiWheel& pitchWheel() const { return editor.pitchWheel; }
    TarvikMidiWheel& modWheel() const { return editor.modWheel; }
    // Interface scale
    float hostScale() const { return editor.hostScale; }
    void setUiScale (float scale) const { editor.setUiScale (scale); }

    // Active track, track count, pattern pads and the global history
    void setActiveTrack (int track) const { editor.setActiveTrack (track); }
    void setNumTracks (int count) const { editor.setNumTracks (count); }
    bool togglePlayback() const { return editor.togglePlayback(); }
    void updateVoiceControlForMachine (int machine) const { editor.updateVoiceControlForMachine (machine); }
    void selectPattern (int pattern) const { editor.selectPattern (pattern); }
    int patternPadAt (int x) const { return editor.patternPadAt (x); }
    void beginPatternRename (int pattern) const { editor.beginPatternRename (pattern); }
    void commitPatternRename (bool store) const { editor.commitPatternRename (store); }
    void showPatternContextMenu (int pattern) const { editor.showPatternContextMenu (pattern); }
    bool performGlobalUndo() const { return editor.performGlobalUndo(); }
    bool performGlobalRedo() const { return editor.performGlobalRedo(); }
    juce::TextEditor* renameEditor() const { return editor.renameEditor.get(); }
    int renamingPattern() const { return editor.renamingPattern; }
    juce::Rectangle<int>& patternRowBounds() const { return editor.patternRowBounds; }
    TarvikPatternPad& patternPad (int pattern) const { return editor.patternPads[pattern]; }
    juce::Label& voiceCaption() const { return editor.voiceCaption; }
    juce::Label& machineCaption() const { return editor.machineCaption; }
    int lastShownMachine() const { return editor.lastShownMachine; }
    // Pattern row, live controls and track menu
    TarvikTrackCard& trackCard (int t) const { return editor.trackCards[juce::jlimit (0, 2, t)]; }
    TarvikLiveModeSwitch& liveModeSwitch() const { return editor.liveModeSwitch; }
    juce::ToggleButton& keysToggle() const { return editor.keysToggle; }
    juce::TextButton& chainButton() const { return editor.chainButton; }
    juce::ComboBox& languageBox() const { return editor.languageBox; }
    int dragSourcePattern() const { return editor.dragSourcePattern; }
    int dropTargetPattern() const { return editor.dropTargetPattern; }
    float keyboardPanelTarget() const { return editor.keyboardPanelTarget; }

    // Keys, row clicks, the lyric line and its menus
    void setTrackRowBounds (int t, juce::Rectangle<int> r) const { editor.trackRowBounds[t] = r; }
    juce::String lyricTextCache() const { return editor.lyricTextCache; }
    void showScaleMenu() const { editor.showScaleMenu(); }
    void showHarmonyMenu() const { editor.showHarmonyMenu(); }
    void showTextHistoryMenu() const { editor.showTextHistoryMenu(); }
    void showTrackContextMenu (int t) const { editor.showTrackContextMenu (t); }

    // The floating EQ panels and the user guide
    void openTrackEqPopover (int track) const { editor.openTrackEqPopover (track); }
    void openPinnedEqWindow (int track, juce::Point<int> p) const { editor.openPinnedEqWindow (track, p); }
    void showLyricsHelpPopover() const { editor.showLyricsHelpPopover(); }
    PinnedEqWindow* pinnedEqWindow (int t) const { return editor.pinnedEqWindows[t].get(); }
    PinnedHelpWindow* pinnedHelpWindow() const { return editor.pinnedHelpWindow.get(); }
    juce::CallOutBox* helpCallout() const { return editor.helpCallout.getComponent(); }
    bool eqPostOverlay (int t) const { return editor.eqPostOverlay[t]; }
    juce::TextButton& helpButton() const { return editor.helpButton; }

    PianoRollMenuPresenter& menuPresenter() const { return editor.menuPresenter; }
    TarvikAudioProcessorEditor::FileDialogLauncher& fileDialogLauncher() const { return editor.fileDialogLauncher; }
    juce::FileChooser* fileChooser() const { return editor.fileChooser.get(); }

    // File menu and file operations
    void showFileMenu() const { editor.showFileMenu(); }
    void fileMenuCommand (int id) const { editor.handleFileMenuCommand (id); }
    void saveSongFile (const juce::File& file) const { editor.saveSongFile (file); }
    void saveTrackPatchAsync (int track) const { editor.saveTrackPatchAsync (track); }
    void loadTrackPatchAsync (int track) const { editor.loadTrackPatchAsync (track); }
    void exportMidiAsync (int track, bool dragHandleForm) const { editor.exportMidiAsync (track, dragHandleForm); }
    float& userScale() const { return editor.userScale; }
    void setLastShownMachine (int machine) const { editor.lastShownMachine = machine; }
    // Presets selector and sound presets
    juce::ComboBox& presetsBox() const { return editor.presetsBox; }
    void applySoundPreset (int track, int preset) const { editor.applySoundPreset (track, preset); }

    // Starter kits
    void applyStarterKit (int kit) const { editor.applyStarterKit (kit); }

    // Drag-out bounces and the handles' menus
    juce::File& bounceParent() const { return editor.bounceParent; }
    std::function<juce::Time()>& bounceClock() const { return editor.bounceClock; }
    juce::File bounceWavForDrag (bool activeTrackOnly) const { return editor.bounceWavForDrag (activeTrackOnly); }
    juce::File bounceMidiForDrag (bool activeTrackOnly) const { return editor.bounceMidiForDrag (activeTrackOnly); }
    TarvikDragWavHandle& dragHandle (int kind) const { return kind == 0 ? editor.wavHandle : editor.midiHandle; }

    TarvikAudioProcessorEditor& editor;
};

/** What a slider's own text box shows; empty without one. */
inline juce::String sliderBoxText (const juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();

    return {};
}

/** A menu the editor asked to show, kept instead of shown; answer with an item id. */
struct RecordedMenu
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    PianoRollMenuCallback answer;
};

/** A file dialog the editor asked to open, kept instead of shown; answer with
    the chosen file, or an empty one for a cancelled dialog. */
struct RecordedDialog
{
    juce::FileChooser* chooser;
    FileDialogRequest request;
    std::function<void (const juce::File&)> answer;
};

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Builds a processor of the given wrapper type, new project. */
    void makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone);
    /** Builds the editor on the processor and puts in the menu and dialog recorders. */
    void openEditor();
    void closeEditor();

    /** Sets a parameter by ID in its own units, notifying as the host would. */
    void setParameter (const juce::String& id, float plainValue);
    float parameterValue (const juce::String& id) const;
    /** The track's sound parameters (all but mute, solo and MIDI channel) in their own units. */
    std::vector<float> soundOf (int track) const;
    /** Values that went through a parameter's normalised form agree within rounding. */
    static bool sameSound (const std::vector<float>& a, const std::vector<float>& b);

    std::unique_ptr<TarvikAudioProcessor> processor;
    std::unique_ptr<TarvikAudioProcessorEditor> editor;
    std::unique_ptr<EditorTestAccess> access;
    std::vector<RecordedMenu> shownMenus;
    std::vector<RecordedDialog> shownDialogs;
};
