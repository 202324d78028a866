#pragma once

// The headless test bed of the piano roll: a new-project processor, a roll of
// 648 x 336 that is never put on the desktop (grid 600 x 260, 13 rows of 20 px),
// an editor stand-in that installs the callbacks and runs the refresh ticks,
// and helpers that build JUCE events and call the roll's handlers directly.

#include "pianoroll/TarvikPianoRoll.h"
#include "support/GuiTestSupport.h"
#include "support/MidiFileWriting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

/** The roll's private state, for tests only. */
struct PianoRollTestAccess
{
    explicit PianoRollTestAccess (TarvikPianoRoll& r);

    TarvikPianoRoll& roll;

    int& lowestMidiNote;
    int& visibleNotesCount;
    int& dragMode;
    int& dragNote;
    int& previewPitch;
    int& previewTrack;
    int& previewSyllable;
    int& previewOverrideSyllable;
    int& hoverNote;
    double& splitHoverBeat;
    bool& showExprLane;
    int& exprMode;
    std::vector<int>& foldRows;
    std::vector<int>& scaleRows;
    double& pastePosition;
    float& exprLaneHeight;
    double& viewStartBeat;
    double& visibleBeats;
    bool& fitWholePattern;
    juce::ScrollBar& scrollBar;
    TarvikPianoRoll::ZoomGlyphButton& zoomOutHorizontalButton;
    TarvikPianoRoll::ZoomGlyphButton& zoomInHorizontalButton;
    TarvikPianoRoll::ZoomGlyphButton& zoomInVerticalButton;
    TarvikPianoRoll::ZoomGlyphButton& zoomOutVerticalButton;
    TarvikPianoRoll::ExprCornerButton& laneModeButton;
    TarvikPianoRoll::ExprCornerButton& laneCollapseButton;
    std::unique_ptr<LyricTabTextEditor>& inlineEditor;
    int& inlineEditNote;
    int& lastPattern;
    int& lastRevision;
    double& lastPlayheadBeat;
    bool& fileDragOver;
    std::function<double()>& playheadSource;
    std::function<void (bool, int, int, float, int, int, int)>& previewSink;
    PianoRollSnapshot& dragSnapshot;
    bool& dragSnapshotPending;
    bool& dragChanged;
    PianoRollHistorySlots& undoSnapshots;
    PianoRollHistorySlots& redoSnapshots;
    PianoRollMenuPresenter& menuPresenter;
    int& workingPattern;
    // What the painting shows of the pointer and the gestures
    int& hoverPitch;
    double& hoverBeat;
    juce::Point<float>& marqueeStart;
    juce::Point<float>& marqueeEnd;
    bool& stretchActive;
    double& stretchFactor;
    bool& laneHover;
    int& laneHoverPoint;
    int& laneHoverSegment;
    int& laneDragPoint;
    int& laneDragSegment;
    // The mouse tools' clock and the last click on another track's note
    std::function<double()>& clockSource;
    double& lastOtherTrackClickMs;

    double patternSpan() const;
    double shownBeats() const;
    double pixelsPerBeat() const;
    juce::Rectangle<float> headerRect() const;
    juce::Rectangle<float> gridRect() const;
    juce::Rectangle<float> lyricStripRect() const;
    juce::Rectangle<float> laneRect() const;
    juce::Rectangle<float> regionStartHandleRect() const;
    juce::Rectangle<float> regionEndHandleRect() const;
    float laneHeightShown() const;
    double xToBeat (float x, bool noSnap) const;
    double xToGridBeat (float x, bool snap) const;
    float rowHeight() const;
    int yToPitch (float y) const;
    int rowToPitch (int row) const;
    int pitchToRow (int midi) const;
    int visibleRowCount() const;
    int nearestScaleRowIndex (int midi) const;
    int scaleWindowStart() const;
    juce::Rectangle<float> noteRect (const Note& note) const;
    void getVoiceRange (int track, int& lowest, int& highest) const;
    void startPreviewNote (int pitch, int syllable, int overrideSyllable, int noteIndex);
    void stopPreviewNote();
    static juce::String firstMidiFile (const juce::StringArray& files);
    /** Opens a bare inline field on a note, as the lyric editing opens one. */
    LyricTabTextEditor& openInlineEditor (int note);
    void pushDragSnapshot();
};

/** One preview event as the roll hands it to the processor's live queue. */
struct PreviewEvent
{
    bool isNoteOn;
    int track;
    int note;
    float velocity;
    int syllable;
    int overrideSyllable;
    int noteIndex;
};

/** A menu the roll asked to show, kept instead of shown; answer with an item id. */
struct ShownMenu
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    PianoRollMenuCallback answer;
};

/** What the editor does with the roll, as far as the roll relies on it. */
struct EditorStandIn
{
    void install (TarvikPianoRoll& roll, TarvikAudioProcessor& processor);
    /** One refresh tick: reload on a pattern switch, then the per-tick refresh. */
    void tick();
    /** The editor's teardown: no piano-roll step outlives the roll's histories. */
    void removeRollSteps();

    TarvikPianoRoll* roll = nullptr;
    TarvikAudioProcessor* processor = nullptr;
    int shownPattern = -1;

    std::vector<TarvikPianoRoll::Tool> toolsLit;
    std::vector<bool> snapStates;
    std::vector<int> trackRequests;
    int undoRequests = 0;
    int redoRequests = 0;
    int trackSettingsRefreshes = 0;

    /** The roll's own step for a piano-roll marker of the global history;
        install sets the roll's undo and redo unless a test put in its own. */
    std::function<bool (bool undo)> rollHistoryStep;
};

class RollFixture : public ::testing::Test, protected ComponentEvents
{
protected:
    static constexpr int rollWidth = 648;
    static constexpr int rollHeight = 336;

    void SetUp() override;
    void TearDown() override;

    /** Destroys the roll (it stores its view) and builds a fresh one of the given size. */
    void rebuildRoll (int width = rollWidth, int height = rollHeight);
    void destroyRoll();
    /** A new roll on a default stored view, so no earlier roll's view carries over. */
    void freshRoll (int width = rollWidth, int height = rollHeight);

    /** Edits the processor's current song and publishes it, as a menu of the editor would. */
    void editCurrentSong (const std::function<void (SequencerSong&)>& change);

    void tick() { editor.tick(); }

    /** Installs a repaint counter on the roll; the roll must be visible to count. */
    RepaintCounter& countRepaints();

    // Events (press, dragTo, release, click, doubleClick, moveTo, exitAt, wheel,
    // key, mouseEvent) come from ComponentEvents, aimed at the roll.

    /** A key sent to the open inline lyric field; false when none is open. */
    bool fieldKey (int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0);

    /** A format-1 file of one track holding the given (start beat, length, note) triples, in the test's folder. */
    juce::File writeMidiFile (const juce::String& name, const std::vector<MidiNoteEntry>& notes,
                              int ticksPerQuarter = 960);

    // Note commands
    /** A note of velocity 100 with every other field at its default. */
    static Note plainNote (double start, double len, int midi, int vel = 100);
    /** Replaces a track's notes in the current pattern (sorted as any commit sorts them) and lets the roll adopt them. */
    void setTrackNotes (int track, const std::vector<Note>& notes);

    std::unique_ptr<TarvikAudioProcessor> processor;
    std::unique_ptr<TarvikPianoRoll> roll;
    std::unique_ptr<PianoRollTestAccess> access;
    EditorStandIn editor;
    std::vector<PreviewEvent> previews;
    /** Every menu the roll presented, oldest first. */
    std::vector<ShownMenu> shownMenus;
    juce::File tempFolder;
};
