#pragma once

// The one editor window of the plug-in and the stand-alone program: the header
// row, the track strips, the lyric line and the roll's toolbar, the piano roll
// with its pattern pads, and the synth section with wheels, knobs and the FX
// rack. Every control reports through a callback to a handler of this class.
// Message thread only.

#include "editor/EditorRefresh.h"
#include "editor/FileDialogRequest.h"
#include "editor/FloatingWindows.h"
#include "model/TarvikAudioProcessor.h"
#include "pianoroll/PianoRollMenus.h"
#include "pianoroll/TarvikPianoRoll.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikDragWavHandle.h"
#include "widgets/TarvikFxRack.h"
#include "widgets/TarvikKeyButtons.h"
#include "widgets/TarvikLiveModeSwitch.h"
#include "widgets/TarvikMetronomeControl.h"
#include "widgets/TarvikMidiWheel.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"
#include "widgets/TarvikTrackMeter.h"
#include "widgets/TarvikValuePill.h"
#include "widgets/TrackEqPopoverComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

struct EditorTestAccess;

class TarvikAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   public juce::MidiKeyboardState::Listener,
                                   public juce::TextEditor::Listener
{
public:
    explicit TarvikAudioProcessorEditor (TarvikAudioProcessor& processor);
    ~TarvikAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void setScaleFactor (float newScale) override;

    void timerCallback() override;

    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    static constexpr int minimumWidth = 1336;
    static constexpr int maximumWidth = 2400;
    static constexpr int minimumHeight = 720;
    static constexpr int maximumHeight = 1600;
    static constexpr int keyboardPanelFullHeight = 82;

    /** The bars selector's item for a loop of that many beats. */
    static int barsItemForLoopBeats (double loopBeats) noexcept;

    /** Height of an LCD level bar: its factor scaled by the glow, within 0.1..1 of the slot. */
    static float lcdBarHeight (float glow, int bar, float slotHeight) noexcept;
    /** Where a fader-scale mark of that level sits beside a meter of those bounds. */
    static float faderMarkY (float decibels, juce::Rectangle<int> meter) noexcept;
    /** The font spaced out or narrowed so the text's glyphs span width; as it was for fewer than two characters. */
    static juce::Font fitFontToWidth (juce::Font font, const juce::String& text, float width);

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    /** Shows a file dialog and calls back with the chosen file (empty when cancelled);
        tests put in one that keeps the request and answers it themselves. */
    using FileDialogLauncher = std::function<void (juce::FileChooser& chooser, const FileDialogRequest& request,
                                                   std::function<void (const juce::File&)> onDone)>;

    // Construction steps
    void setUpHeaderRow();
    void setUpTrackStrips();
    void setUpLyricRow();
    void setUpToolbarRow();
    void setUpRollAndPatterns();
    void setUpSynthSection();
    void setUpKeyboard();
    void applyInitialSize();
    void removeButtonKeyboardFocus (juce::Component& parent);
    void setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text);
    void setupSmallKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text);
    void setUpPopupDisplay (juce::Slider& slider, bool onHover);
    void fillBarsItems();
    void selectInitialBars();
    /** Shows the controls of the first `count` track rows, fully opaque, and hides the others. */
    void showTrackRows (int count);

    // Layout and paint
    void layoutHeader (int width, bool compact);
    void layoutBottomSection (int width, int height, int panel);
    void layoutTrackStrips (int width, int top);
    void layoutRightPanel (int width, int top);
    static void layoutLabelledControl (juce::Component& control, juce::Component& caption,
                                       juce::Rectangle<int> cell, int captionHeight);
    void paintTitleBlock (juce::Graphics& g);
    void paintTrackRow (juce::Graphics& g, int track);
    void paintLcd (juce::Graphics& g);
    void paintBottomGrooves (juce::Graphics& g, int sectionTop, int panel);
    static void drawGroupBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Colour outline, int dividerX);
    static void drawGroove (juce::Graphics& g, int x, int top, int bottom);

    // Teardown
    void clearLookAndFeel (juce::Component& parent);

    // Menus and dialogs: every pop-up and file dialog goes through these.
    /** Shows the menu anchored to the control; the callback runs only for a
        chosen item while the editor still exists. */
    void showMenu (juce::PopupMenu menu, juce::Component& anchor, std::function<void (int)> onChosen);
    /** Replaces fileChooser with a dialog for the request; onChosen runs only for a
        chosen file while the editor exists, with a save's extension put on it. */
    void launchFileDialog (const FileDialogRequest& request, std::function<void (const juce::File&)> onChosen);

    // Track and sound
    void setNumTracks (int count);
    void setActiveTrack (int track);
    void refreshBarLengthAndTrackControls();
    void rebuildPresetsMenu();
    float loadUiScale();
    /** Stores, saves and applies the scale the user picked in the File menu. */
    void setUiScale (float scale);
    /** Space: false while the host's transport plays, so the key is left to the host. */
    bool togglePlayback();
    void installMachineAndVoiceFormatters();
    void updateVoiceControlForMachine (int machine);

    // Pattern pads and the one global history
    void selectPattern (int pattern);
    /** The pad whose centre is nearest to an x in editor coordinates. */
    int patternPadAt (int x) const;
    void beginPatternRename (int pattern);
    /** Closes an open pattern rename, storing the typed name when asked. */
    void commitPatternRename (bool store);
    void showPatternContextMenu (int pattern);
    bool stepGlobalHistory (bool undo);

    // Song files, track patches, exports and the File menu
    static juce::File getPresetsDirectory();
    void saveUserPresetAsync();
    void loadUserPresetAsync();
    void saveTrackPatchAsync (int track);
    void loadTrackPatchAsync (int track);
    /** Loads a patch file into the track and shows the new sound; nothing for a missing or bad file. */
    void loadTrackPatchFile (int track, const juce::File& file);
    void pasteTrackSoundTo (int track);
    void exportWavAsync (int track);
    /** The drag handle's form names the file after the current pattern. */
    void exportMidiAsync (int track, bool dragHandleForm = false);
    void saveSongFile (const juce::File& file);
    void loadSongFile (const juce::File& file);
    void handleFileMenuCommand (int id);
    void clearNotes (bool allTracks);
    void applyDemoSong (bool swedish);

    // Floating parts
    void openTrackEqPopover (int track);
    void openPinnedEqWindow (int track, juce::Point<int> screenPosition);
    void showLyricsHelpPopover();
    void openPinnedHelpWindow (juce::Point<int> screenPosition);
    /** A new EQ panel of track t wired to this editor through a safe pointer. */
    std::unique_ptr<TrackEqPopoverComponent> makeEqPanel (int t, bool pinned);

    // Handlers of the header row
    void transportClicked (int kind);
    void syncClicked();
    void metronomeClicked();
    void countInClicked();
    void clipClicked();
    void showFileMenu();
    void presetsChosen();
    void handlePresetsMenuResult (int id);
    void keysToggled();

    // Handlers of the track strips
    void muteClicked (int track);
    void soloClicked (int track);
    void trackMeterClicked (int track);
    void showTrackContextMenu (int track);
    void addTrack();
    void removeTrack();
    void machineChanged();
    void showHarmonizeModeMenu();

    // Handlers of the lyric line and the roll's toolbar
    enum class EditCommand { selectAll, deleteNotes, fold, follow, quantize, legato, bind };
    void showTextHistoryMenu();
    void fillClicked();
    void languageChosen();
    void midiChannelChosen();
    void barsChosen();
    void gridChosen();
    void snapClicked();
    void swingChanged (float percent);
    void showSwingMenu();
    void toggleSwingDivision();
    void autoPitchChanged (float percent);
    void liveModeChanged (bool ahMode);
    juce::File makeDragFile (int kind, bool activeTrackOnly);
    void dragHandleClicked (int kind);
    bool performGlobalUndo();
    bool performGlobalRedo();
    void clearTrackClicked();
    void toolClicked (int tool);
    void runEditCommand (EditCommand command);
    void showScaleMenu();
    void showHarmonyMenu();
    void trackSettingsChanged();
    void updateToolButtons (int tool);
    void updateSnapButtonLook (bool on);
    void updateDeleteButton();
    /** Puts the lyric line into the track's history and onto the roll's notes. */
    void rebuildNotesFromText (bool force, bool flatRoot);

    // Handlers of the pattern row, the wheels and the live controls
    void chainClicked();
    void padClicked (int pad);
    void padRightClicked (int pad);
    void padLedClicked (int pad);
    void padDoubleClicked (int pad);
    void padDragMoved (int pad, int parentX);
    void padDragEnded (int pad, int parentX);
    void pitchWheelMoved (float position);
    void modWheelMoved (float amount);
    void bendRangeChosen (int range);
    void modWheelTargetChosen (int target);

    // Refresh: the steps of timerCallback
    void slideKeyboardPanel();
    /** The panel arrived: hidden keys go, the limits fit the panel, the timer slows down. */
    void finishKeyboardSlide();
    /** Cards, meters and EQ keys of the enabled rows; returns the active track's readout. */
    SyllableReadout refreshTrackRows (int count);
    void refreshToolbarLooks (juce::Colour active);
    void refreshPatternPads (int current, juce::Colour active);
    void refreshSynthSection (int row, const SyllableReadout& activeReadout);

    // Sound presets, starter kits and the drag handles' bounces
    void applySoundPreset (int track, int preset);
    void applyStarterKit (int kit);
    juce::File bounceWavForDrag (bool activeTrackOnly);
    juce::File bounceMidiForDrag (bool activeTrackOnly);
    void showWavHandleMenu();
    void showMidiHandleMenu();
    // Drag-out bounces: where their folder goes and the clock that names them
    // (tests put in their own), and the MIDI handle's import.
    void importMidiAsync();
    juce::File bounceParent = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::function<juce::Time()> bounceClock = [] { return juce::Time::getCurrentTime(); };
    // Lyric line and rename editor
    /** Ends the rename from the message loop, so the rename editor never dies inside its own callback. */
    void postRenameAction (juce::TextEditor& raisedBy, bool commit);

    //==============================================================================
    // State
    TarvikAudioProcessor& processor;
    TarvikDialLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 550 };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Array<juce::File> savedSongFiles;
    juce::Array<juce::File> userPatchFiles;
    bool eqPostOverlay[3] { false, false, false };
    std::unique_ptr<PinnedEqWindow> pinnedEqWindows[3];
    juce::Component::SafePointer<juce::CallOutBox> eqCallout;
    std::unique_ptr<PinnedHelpWindow> pinnedHelpWindow;
    juce::Component::SafePointer<juce::CallOutBox> helpCallout;
    float hostScale = 1.0f;
    float userScale = 1.0f;
    int lastShownMachine = -1;
    int lastShownPattern = -1;
    int activeTrack = 0;
    int baseHeight = 860;
    float keyboardPanelHeight = 0.0f;
    float keyboardPanelTarget = 0.0f;
    bool scaleChangeInProgress = false;
    bool keyboardShown = false;
    bool isConstructed = false;

    // Where resized puts the dividers and strips that paint draws
    int headerDividerX[3] { 0, 0, 0 };
    int wheelsDividerX = 0;
    int synthDividerX = 0;
    int fxRackDividerY = 0;
    int keyboardTitleY = 0;
    int bottomRightEdge = 0;
    juce::Rectangle<int> masterFrame, outLabelBounds, rightPanelFrame, statusBounds;
    float lcdGlow = 0.0f;

    PianoRollMenuPresenter menuPresenter;
    FileDialogLauncher fileDialogLauncher;

    //==============================================================================
    // Header row
    TarvikTransportButton transportButtons[5] { TarvikTransportButton (0), TarvikTransportButton (1),
                                                TarvikTransportButton (2), TarvikTransportButton (3),
                                                TarvikTransportButton (4) };
    juce::TextButton syncButton { "SYNC" };
    TarvikMetronomeControl metronome;
    juce::Slider bpmSlider;
    juce::Label transportDisplay;
    juce::TextButton fileButton { "File" };
    juce::Slider masterGainKnob;
    TarvikTrackMeter masterMeter;
    juce::TextButton limitButton { "LIM" };
    juce::TextButton clipButton { "CLIP" };
    juce::ComboBox presetsBox;
    juce::ToggleButton keysToggle { "Keys" };

    // Track strips
    juce::Rectangle<int> trackRowBounds[3], widthCaptionBounds[3], panCaptionBounds[3], faderScaleBounds[3];
    juce::TextButton muteButtons[3] { juce::TextButton ("M"), juce::TextButton ("M"), juce::TextButton ("M") };
    juce::TextButton soloButtons[3] { juce::TextButton ("S"), juce::TextButton ("S"), juce::TextButton ("S") };
    juce::Slider gainFaders[3];
    juce::Slider panKnobs[3];
    juce::Slider widthKnobs[3];
    TarvikTrackMeter trackMeters[3];
    TarvikEqButton eqButtons[3];
    TarvikTrackCard trackCards[3];
    juce::TextButton addTrackButton { "+" };
    juce::TextButton removeTrackButton { "-" };

    // Lyric line and toolbar rows
    juce::Label lyricLabel { {}, "Track 1 Text:" };
    juce::TextEditor lyricEditor;
    juce::String lyricTextCache;
    juce::TextButton historyButton { juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe")) };
    juce::TextButton fillButton { "Fill" };
    juce::TextButton helpButton { "?" };
    juce::ComboBox languageBox;
    juce::ComboBox midiChannelBox;
    TarvikLiveModeSwitch liveModeSwitch;
    juce::TextButton snapButton { "SNAP" };
    juce::ComboBox gridBox;
    juce::ComboBox barsBox;
    TarvikValuePill swingPill { juce::String (juce::CharPointer_UTF8 ("Swg 1/8 \xc2\xb7")), 0.0f, 75.0f, 0.0f };
    TarvikValuePill pitchPill { "Pitch", 0.0f, 100.0f, 40.0f };
    TarvikDragWavHandle wavHandle { 0 };
    TarvikDragWavHandle midiHandle { 1 };
    juce::TextButton undoButton { "Undo" };
    juce::TextButton redoButton { "Redo" };
    juce::TextButton clearButton { "Clear" };
    TarvikToolButton toolButtons[7] { TarvikToolButton (0), TarvikToolButton (1), TarvikToolButton (2),
                                      TarvikToolButton (3), TarvikToolButton (4), TarvikToolButton (5),
                                      TarvikToolButton (6) };
    juce::TextButton selectAllButton { "All" };
    juce::TextButton deleteButton { "Del" };
    juce::TextButton scaleButton { "Scale" };
    juce::TextButton foldButton { "Fold" };
    juce::TextButton followButton { "Follow" };
    juce::TextButton quantizeButton { "Q" };
    juce::TextButton legatoButton { "Leg" };
    juce::TextButton bindButton { "Bind" };
    juce::TextButton harmonyButton { "Harm" };

    // Piano roll and pattern row
    juce::Rectangle<int> toolbarLeftBox, toolbarRightBox, toolBox, snapBox, scaleBox, editBox, colourChip;
    int toolbarLeftDividerX = 0, toolbarRightDividerX = 0, toolDividerX = 0;
    juce::Label rollInfoLabel;
    TarvikPianoRoll pianoRoll;
    juce::Rectangle<int> patternRowBounds;
    juce::TextButton chainButton { "CHAIN" };
    TarvikPatternPad patternPads[12];
    std::unique_ptr<juce::TextEditor> renameEditor;
    int renamingPattern = -1;
    int dragSourcePattern = -1;
    int dropTargetPattern = -1;

    // Synth section
    TarvikMidiWheel pitchWheel { TarvikMidiWheel::pitchWheel };
    TarvikMidiWheel modWheel { TarvikMidiWheel::modWheel };
    juce::Label machineDisplay;
    TarvikFxRack fxRack;
    juce::Slider machineKnob, voiceKnob, formantKnob, gritKnob, harmonizeKnob, whisperKnob, vibratoKnob, glideKnob;
    juce::Label machineCaption, voiceCaption, formantCaption, gritCaption;
    juce::TextButton harmonizeModeButton { "Harm: +5th" };
    juce::Label whisperCaption, vibratoCaption, glideCaption;

    // Keyboard and attachments
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard { keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };
    std::unique_ptr<SliderAttachment> bpmAttachment, masterGainAttachment;
    std::unique_ptr<ButtonAttachment> masterLimitAttachment, countInAttachment;
    std::unique_ptr<SliderAttachment> metronomeVolumeAttachment;

    struct MixerAttachments
    {
        std::unique_ptr<SliderAttachment> gain[3], pan[3], width[3];
        std::unique_ptr<ButtonAttachment> mute[3], solo[3];
    } mixerAttachments;

    /** Machine, voice, formant, grit, harmonize, glide, vibrato, whisper of the active track. */
    std::unique_ptr<SliderAttachment> soundAttachments[8];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikAudioProcessorEditor)
};
