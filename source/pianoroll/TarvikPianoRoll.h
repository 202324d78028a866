#pragma once

// The note editor of the current pattern. It edits a working copy of the
// processor's current SequencerSong and hands it back whole after each edit;
// between edits it adopts the processor's song whenever its revision changes.
// It has no timer: the editor's refresh calls refreshFromProcessor every tick.
// Message thread only.

#include "model/TarvikAudioProcessor.h"
#include "pianoroll/LyricTabTextEditor.h"
#include "pianoroll/PianoRollHelpers.h"
#include "pianoroll/PianoRollMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

struct PianoRollTestAccess;

class TarvikPianoRoll : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::ScrollBar::Listener,
                        public juce::TextEditor::Listener
{
public:
    enum class Tool
    {
        Select = 0,
        Draw = 1,
        Erase = 2,
        Split = 3,
        Zoom = 4,
        Pan = 5,
        PitchCurve = 6
    };

    /** The four zoom buttons beside the scroll bar and the grid. */
    class ZoomGlyphButton : public juce::Button
    {
    public:
        explicit ZoomGlyphButton (int kind);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        int glyphKind = 0; // 0 minus, 1 plus
    };

    /** The two buttons in the lane's label column. */
    class ExprCornerButton : public juce::Button
    {
    public:
        explicit ExprCornerButton (int kind);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        int cornerKind = 0; // 0 lane mode, 1 collapse/expand
        bool expanded = false;
        juce::String label { "VEL" };
    };

    explicit TarvikPianoRoll (TarvikAudioProcessor& processorToEdit);
    ~TarvikPianoRoll() override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::ScrollBar::Listener
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    // Mouse and keys
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** True when the roll consumed the key; the editor handles the rest. */
    bool keyPressed (const juce::KeyPress& key) override;

    // Refresh: the editor's timer calls these
    void refreshFromProcessor();
    void reloadFromProcessor();

    // View state and grid
    void storeViewState();
    double gridBeats() const noexcept;
    Tool getTool() const noexcept { return tool; }
    int getSnapMode() const noexcept { return snapMode; }
    bool isSnapEnabled() const noexcept { return snapEnabled; }
    bool isScaleRowMode() const noexcept;
    int getLaneMode() const noexcept;
    void rebuildRowMaps();
    void updateScrollBar();
    /** A negative anchor zooms about the centre of the view. */
    void zoomHorizontally (double factor, double anchorBeat);
    /** A positive delta shows more, shorter rows; a negative anchor keeps the middle row. */
    void zoomVertically (int rowDelta, float anchorY);
    void setExprLaneExpanded (bool shouldBeExpanded);
    void setExprMode (int mode);

    // Setters the editor and the keys use
    void setTool (Tool newTool);
    void setActiveTrack (int track);
    void setSnapEnabled (bool on);
    void setSnapMode (int code);
    void setFollowPlayhead (bool on);
    void setFoldMode (bool on);
    void zoomToFit();

    /** Reads a standard MIDI file into the active track; false and no change when it cannot. */
    bool importMidiFile (const juce::File& file);
    /** Notes the record FIFO delivered; one undo step and one commit per batch. */
    void addRecordedNotes (const RecordedNoteEvent* events, int count);

    // Hit tests and selection
    /** The active-track note under a point, or -1, with the edge the point is on. */
    int hitTestNote (juce::Point<float> p, bool& leftEdge, bool& rightEdge) const noexcept;
    /** The unmuted note the pitch pen works on at a point, or -1. */
    int noteNearestAt (juce::Point<float> p) const noexcept;
    /** The note of another enabled track under a point. */
    bool otherTrackNoteAt (juce::Point<float> p, int& track, int& index) const noexcept;
    /** After a commit re-sorted the notes: selects the note of each record in turn. */
    void reselectNotes (const std::vector<NoteIdentity>& notes);
    void clearSelection();
    bool isNoteSelected (int index) const noexcept;
    bool hasSelection() const noexcept;
    void selectAll();

    /** How far the selected notes of an array can move and keep their beats in the
        pattern, their pitches in 24..108 and their scale rows in the scale. */
    struct SelectionLimits
    {
        double lowestShift = -1.0e300, highestShift = 1.0e300;
        int lowestPitchStep = -1000000, highestPitchStep = 1000000;
        int lowestRowStep = -1000000, highestRowStep = 1000000;
    };

    SelectionLimits selectionLimits (const Note* notes, int count) const noexcept;

    // Edits of the active track; each returns true when something changed
    bool moveSelectedNotes (double beats);
    bool transposeSelectedNotes (int steps);
    bool splitNoteAt (int index, double beat);
    void applyPitchPen (juce::Point<float> p, bool smooth, bool vibrato);
    bool quantizeNotes();
    bool legatoNotes();
    bool humanizeNotes();
    bool toggleBindPhrase();
    bool deleteSelectedNotes();
    bool clearActiveTrack();
    bool copySelectedNotes();
    bool pasteNotes();
    bool duplicateSelectedNotes();

    // Harmony into the other tracks
    bool buildOctaveStack();
    bool stackToTrack (int destTrack, int semitones);
    bool harmonizeToTrack (int destTrack, int scaleSteps);

    /** The note menu at a roll position; -1 for no note. Returns at once. */
    void showNoteContextMenu (int noteIndex, juce::Point<float> position);

    // Committing and the per-pattern history; the lists in use are always
    // those of the processor's current pattern
    /** Hands the working song to the processor and continues with its sanitised copy. */
    void commitNotes();
    /** The processor's committed state of the current pattern, never the working copy. */
    PianoRollSnapshot captureSnapshot() const;
    /** Records the state before an edit, with a piano-roll step in the global history. */
    void pushUndoSnapshot();
    /** Records a snapshot without a global step, as a mouse gesture does. */
    void pushUnmarkedSnapshot (PianoRollSnapshot snapshot);
    bool undo();
    bool redo();
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    void clearUndoHistory();
    /** Lets both histories of a pattern follow it when the bank is reordered. */
    void movePatternHistory (int from, int to);

    // Track and pattern settings that commit at once
    void setScale (int root, int type);
    void setSwing (float percent);
    void setSwingDivision (int division);
    void setAutoPitch (float percent);

    // Expression lane: the active track's automation lane of the lane mode
    float laneValueToY (float value, bool bipolar, juce::Rectangle<float> r) const noexcept;
    float laneYToValue (float y, bool bipolar, juce::Rectangle<float> r) const noexcept;
    /** The value as the current mode shows it; empty for a mode outside 0..4. */
    juce::String laneValueText (float value) const;
    /** The automation point under a roll position, or -1. */
    int lanePointAt (juce::Point<float> p) const noexcept;
    /** The first point of the curved segment under a roll position, or -1. */
    int laneSegmentAt (juce::Point<float> p) const noexcept;
    void showExprModeMenu();
    /** -1 stands for no point or no segment. */
    void showAutoLaneContextMenu (juce::Point<float> p, int pointIndex, int segmentIndex);

    // Lyrics onto notes
    /** Right after the editor stored a lyric line: its syllables go into the
        region's singable notes, or (forced, or none there) new notes with a
        speech-like contour, or a flat line on the root, replace the region's. */
    void distributeLyricText (bool force, const juce::String* previousText, bool flatRoot);
    /** Opens the inline field over the lyric tag of an active-track note. */
    void beginInlineLyricEdit (int note);
    /** Stores the open field's text; a step of +1 or -1 then opens the neighbour. */
    void commitInlineLyricEdit (int step);
    /** The active-track note whose lyric tag holds the point, or -1. */
    int lyricTagAt (float x, float y) const noexcept;

    // juce::TextEditor::Listener: the inline field; each acts from a posted message
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    // Callbacks the editor installs; empty ones fall back to the roll's own handling
    std::function<void (Tool)> onToolChanged;
    std::function<void (int)> onActiveTrackRequest;
    std::function<bool()> onUndoRequest;
    std::function<bool()> onRedoRequest;
    std::function<void (bool)> onSnapChanged;
    std::function<void()> onTrackSettingsChanged;

private:
    TarvikAudioProcessor& processor;

public:
    SequencerSong workingSong;
    int activeTrack = 0;

private:
    Tool tool = Tool::Select;
    double lastOtherTrackClickMs = -1.0e9;
    int lowestMidiNote = 48;
    int visibleNotesCount = 13;
    int dragMode = 0;
    int dragNote = -1;
    double dragPressBeat = 0.0;
    int dragPressPitch = 60;
    int previewPitch = -1;
    int previewTrack = 0;
    int previewSyllable = -1;
    int previewOverrideSyllable = -1;
    juce::Point<float> marqueeStart;
    juce::Point<float> marqueeEnd;
    bool marqueeAdditive = false;
    bool selectionAtPress[maxNotesPerTrack] {};

public:
    bool selected[maxNotesPerTrack] {};

private:
    Note dragOrigin[maxNotesPerTrack] {};
    int dragOriginCount = 0;
    int hoverNote = -1;
    int hoverPitch = -1;
    double hoverBeat = -1.0;
    double splitHoverBeat = -1.0;

public:
    bool foldMode = false;
    bool followPlayhead = false;

private:
    bool showExprLane = false;
    int exprMode = 0;
    std::vector<int> foldRows;
    std::vector<int> scaleRows;
    std::vector<Note> noteClipboard;
    double pastePosition = -1.0;
    float exprLaneHeight = 82.0f;

public:
    double snapBeats = 0.25;
    bool snapEnabled = true;
    int snapMode = 6;

private:
    double viewStartBeat = 0.0;
    double visibleBeats = 16.0;
    bool fitWholePattern = false;
    bool stretchActive = false;
    double stretchFactor = 1.0;
    double stretchAnchorBeat = 0.0;
    double regionAnchorBeat = 0.0;
    float panPressX = 0.0f;
    float panPressY = 0.0f;
    double panPressStartBeat = 0.0;
    int panPressLowestNote = 40;
    int panPressScaleStart = 0;
    juce::ScrollBar scrollBar { false };
    ZoomGlyphButton zoomOutHorizontalButton { 0 };
    ZoomGlyphButton zoomInHorizontalButton { 1 };
    ZoomGlyphButton zoomInVerticalButton { 1 };
    ZoomGlyphButton zoomOutVerticalButton { 0 };
    ExprCornerButton laneModeButton { 0 };
    ExprCornerButton laneCollapseButton { 1 };
    std::unique_ptr<LyricTabTextEditor> inlineEditor;
    int inlineEditNote = -1;
    // The edited note as it was at opening: commits while the field is open
    // re-sort the notes, so the index alone could name another note.
    double inlineEditStart = 0.0;
    double inlineEditLen = 0.0;
    int inlineEditMidi = -1;
    PianoRollSnapshot dragSnapshot;
    bool dragSnapshotPending = false;
    bool dragChanged = false;
    PianoRollHistorySlots undoSnapshots;
    PianoRollHistorySlots redoSnapshots;
    int lastPattern = -1;
    int lastRevision = 0;
    double lastPlayheadBeat = -1.0;
    bool fileDragOver = false;
    int penNote = -1;
    int penIndex = -1;
    int penValue = 0;
    int laneHoverPoint = -1;
    int laneHoverSegment = -1;
    bool laneHover = false;
    int laneDragPoint = -1;
    int laneDragSegment = -1;
    float laneDragPressY = 0.0f;
    float laneDragPressCurve = 0.0f;
    float laneResizePressY = 0.0f;
    float laneResizePressHeight = 82.0f;

    // Tests replace these; empty means the processor's own playhead and live queue.
    std::function<double()> playheadSource;
    std::function<void (bool isNoteOn, int track, int note, float velocity,
                        int syllable, int overrideSyllable, int noteIndex)> previewSink;
    // Tests replace this; empty means JUCE's asynchronous popup.
    PianoRollMenuPresenter menuPresenter;

    // The pattern the working song came from. The host may switch "patternSelect"
    // between two refresh ticks; an edit must never land in the other pattern.
    int workingPattern = 0;

    // Mouse tools -------------------------------------------------------------
    // Tests replace the clock; empty means Time::getMillisecondCounterHiRes.
    std::function<double()> clockSource;
    // What the first press of a click run created (0 nothing, 1 a note, 2 a lane
    // point): the double-click that follows must not delete it again.
    int pressCreatedKind = 0;
    NoteIdentity pressCreatedNote;
    double pressCreatedPointBeat = 0.0;
    // Only the first press of a run may record what it created; a later press
    // that creates something is a click of its own.
    bool firstPressOfRun = true;
    // The press's gesture drags what the first press created: the release
    // records where it went, so the double-click still recognises it.
    bool dragOnPressCreated = false;
    // The pattern the run's first press worked on: a double-click whose presses
    // acted on another pattern does nothing.
    int clickRunPattern = -1;

    double nowMilliseconds() const;
    /** A new note at a grid position, committed and selected; its index, or -1. */
    int createNoteAt (juce::Point<float> p, bool noSnap);
    /** Removes a note, moving the later notes and their selection flags down. */
    void deleteNoteInPlace (int index) noexcept;
    void pressRuler (juce::Point<float> p, const juce::ModifierKeys& mods);
    void pressLane (juce::Point<float> p, const juce::ModifierKeys& mods);
    void pressGrid (juce::Point<float> p, const juce::ModifierKeys& mods);
    void beginNoteGesture (int index);
    void dragNotes (juce::Point<float> p, const juce::ModifierKeys& mods);
    void dragRegion (juce::Point<float> p);
    void dragLane (juce::Point<float> p, const juce::ModifierKeys& mods);
    void dragPan (juce::Point<float> p);
    void dragMarquee (juce::Point<float> p);
    void finishZoomBox();
    bool isPressCreatedNote (const Note& note) const noexcept;
    /** After a drag of what the run's first press created: where it is now. */
    void followPressCreated() noexcept;
    void updateHover (juce::Point<float> p, const juce::ModifierKeys& mods);
    bool onRegionHandle (juce::Point<float> p, bool& onStart, bool& onEnd) const noexcept;
    double shortestRegion() const noexcept;

    friend struct PianoRollTestAccess;

    // Span and scale -------------------------------------------------------
    /** max(4, loop length): the beats the roll can show. */
    double patternSpan() const noexcept;
    /** The beats across the grid. */
    double shownBeats() const noexcept;
    float gridWidth() const noexcept;
    double pixelsPerBeat() const noexcept;

    // Geometry (roll pixels) -------------------------------------------------
    juce::Rectangle<float> headerRect() const noexcept;
    juce::Rectangle<float> gridRect() const noexcept;
    juce::Rectangle<float> lyricStripRect() const noexcept;
    juce::Rectangle<float> laneRect() const noexcept;
    juce::Rectangle<float> regionStartHandleRect() const noexcept;
    juce::Rectangle<float> regionEndHandleRect() const noexcept;
    float laneHeightShown() const noexcept;
    void layoutChildren();

    // Coordinates and rows --------------------------------------------------
    double xToBeat (float x, bool noSnap) const noexcept;
    double xToGridBeat (float x, bool snap) const noexcept;
    float rowHeight() const noexcept;
    int yToPitch (float y) const noexcept;
    int rowToPitch (int row) const noexcept;
    int pitchToRow (int midi) const noexcept;
    int visibleRowCount() const noexcept;
    int nearestScaleRowIndex (int midi) const noexcept;
    int scaleWindowStart() const noexcept;
    /** Scale rows: the view starts at this scale row, limited so the rows stay filled. */
    void showScaleRowsFrom (int scaleRowIndex) noexcept;
    /** Chromatic rows: the lowest shown note, limited to 24..108 less the shown rows. */
    void showChromaticRowsFrom (int lowestNote) noexcept;
    juce::Rectangle<float> noteRect (const Note& note) const noexcept;
    bool isFoldRowMode() const noexcept;

    // Painting: every paint draws from the working song and the fields anew --
    struct PaintFrame;
    PaintFrame makePaintFrame() const;
    /** The notes of one track: another track's as ghosts, or the active track's. */
    void drawTrackNotes (juce::Graphics& g, int track, bool active) const;
    void drawTrackNotes (juce::Graphics& g, const PaintFrame& f, int track, bool active) const;
    void paintCorner (juce::Graphics& g) const;
    void paintRuler (juce::Graphics& g, const PaintFrame& f) const;
    void paintRowsAndKeys (juce::Graphics& g, const PaintFrame& f) const;
    void paintGridLines (juce::Graphics& g, const PaintFrame& f) const;
    void paintPitchCurves (juce::Graphics& g, const PaintFrame& f) const;
    void paintBindArcsAndBreaths (juce::Graphics& g, const PaintFrame& f) const;
    void paintOverlays (juce::Graphics& g, const PaintFrame& f) const;
    void paintLyricStrip (juce::Graphics& g, const PaintFrame& f) const;
    void paintExprLane (juce::Graphics& g, const PaintFrame& f) const;
    void paintExpandedLane (juce::Graphics& g, const PaintFrame& f) const;
    void paintCollapsedLane (juce::Graphics& g, const PaintFrame& f) const;

    // Voice range, preview, inline editor -------------------------------------
    void getVoiceRange (int track, int& lowest, int& highest) const;
    void startPreviewNote (int pitch, int syllable, int overrideSyllable, int noteIndex);
    void stopPreviewNote();
    void sendPreviewNote (bool isNoteOn, int track, int note, float velocity,
                          int syllable, int overrideSyllable, int noteIndex);
    void closeInlineLyricEditor();
    /** Sets the edited note's index and remembers the note itself. */
    void rememberInlineEditNote (int note) noexcept;
    /** The active-track note the open field belongs to, or -1 when it is gone. */
    int findInlineEditNote() const noexcept;
    void storeInlineLyricEdit (int step, const juce::String* activeTextForUndo);

    // History and menus -----------------------------------------------------------
    /** The current pattern clamped to the bank. */
    int historySlot() const noexcept;
    /** Reloads when the processor's current pattern is not the working song's; true then. */
    bool reloadIfPatternChanged();
    void restoreSnapshot (const PianoRollSnapshot& snapshot);
    /** A finished gesture's snapshot goes onto the roll's own list only. */
    void pushDragSnapshot();
    bool stepHistory (PianoRollHistorySlots& from, PianoRollHistorySlots& to);
    AutomationLane& activeLane() noexcept;
    const AutomationLane& activeLane() const noexcept;
    void presentMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                      PianoRollMenuCallback onResult);
    juce::PopupMenu buildExprModeMenu() const;
    void handleExprModeMenuResult (int id, int patternAtOpen);
    juce::PopupMenu buildAutoLaneContextMenu (int track, int lane, int pointIndex, int segmentIndex) const;
    void handleAutoLaneMenuResult (int id, int patternAtOpen, int track, int lane,
                                   juce::Point<float> p, int pointIndex, int segmentIndex);

    // Note commands and the note menu --------------------------------------------
    /** (start, len, midi) of the selected notes in index order, for reselectNotes. */
    std::vector<NoteIdentity> selectedNoteIdentities() const;
    /** Snapshot, edit of each target note with its index and the pattern span,
        commit, reselect; false on an empty track. */
    bool editTargetNotes (const std::function<void (Note&, int index, double span)>& edit);
    /** The shared start of stacks and harmony: false when there is nothing to copy, else a snapshot. */
    bool beginCopyToTrack (int destTrack, int& dest, bool& selectionOnly);
    /** Raises the enabled track count to tracksNeeded, commits and repaints. */
    void finishCopyToTracks (int tracksNeeded, bool settingsChanged);
    /** Replaces destTrack's notes by copies of sourceTrack's (the selected ones with
        selectionOnly), each changed on the way. */
    void fillTrackFrom (int sourceTrack, int destTrack, bool selectionOnly, const std::function<void (Note&)>& change);
    /** Gives destTrack sourceTrack's lyric line and language; keepOwnText spares a text
        of the destination's own (anything but empty or "Ah"). */
    void copyLyricLine (int sourceTrack, int destTrack, bool keepOwnText);
    /** Fills destTrack from sourceTrack (settings, notes shifted and clamped, text and language). */
    void copyNotesToTrack (int sourceTrack, bool selectionOnly, int destTrack, int semitones);
    juce::PopupMenu buildNoteContextMenu (int noteIndex) const;
    /** The note is found again by its identity at opening; a stale one makes note items do nothing. */
    void handleNoteMenuResult (int id, int noteIndex, double beat, NoteIdentity noteAtOpen,
                               int patternAtOpen, int trackAtOpen);

    // Refresh helpers -----------------------------------------------------------
    double readPlayheadBeat() const;
    bool readTransportActive() const noexcept;
    void adoptStoredViewState();
    static juce::String firstMidiFile (const juce::StringArray& files);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikPianoRoll)
};
