#include "pianoroll/RollFixture.h"

//==============================================================================
PianoRollTestAccess::PianoRollTestAccess (TarvikPianoRoll& r)
    : roll (r),
      lowestMidiNote (r.lowestMidiNote),
      visibleNotesCount (r.visibleNotesCount),
      dragMode (r.dragMode),
      dragNote (r.dragNote),
      previewPitch (r.previewPitch),
      previewTrack (r.previewTrack),
      previewSyllable (r.previewSyllable),
      previewOverrideSyllable (r.previewOverrideSyllable),
      hoverNote (r.hoverNote),
      splitHoverBeat (r.splitHoverBeat),
      showExprLane (r.showExprLane),
      exprMode (r.exprMode),
      foldRows (r.foldRows),
      scaleRows (r.scaleRows),
      pastePosition (r.pastePosition),
      exprLaneHeight (r.exprLaneHeight),
      viewStartBeat (r.viewStartBeat),
      visibleBeats (r.visibleBeats),
      fitWholePattern (r.fitWholePattern),
      scrollBar (r.scrollBar),
      zoomOutHorizontalButton (r.zoomOutHorizontalButton),
      zoomInHorizontalButton (r.zoomInHorizontalButton),
      zoomInVerticalButton (r.zoomInVerticalButton),
      zoomOutVerticalButton (r.zoomOutVerticalButton),
      laneModeButton (r.laneModeButton),
      laneCollapseButton (r.laneCollapseButton),
      inlineEditor (r.inlineEditor),
      inlineEditNote (r.inlineEditNote),
      lastPattern (r.lastPattern),
      lastRevision (r.lastRevision),
      lastPlayheadBeat (r.lastPlayheadBeat),
      fileDragOver (r.fileDragOver),
      playheadSource (r.playheadSource),
      previewSink (r.previewSink),
      dragSnapshot (r.dragSnapshot),
      dragSnapshotPending (r.dragSnapshotPending),
      dragChanged (r.dragChanged),
      undoSnapshots (r.undoSnapshots),
      redoSnapshots (r.redoSnapshots),
      menuPresenter (r.menuPresenter),
      workingPattern (r.workingPattern),
      hoverPitch (r.hoverPitch),
      hoverBeat (r.hoverBeat),
      marqueeStart (r.marqueeStart),
      marqueeEnd (r.marqueeEnd),
      stretchActive (r.stretchActive),
      stretchFactor (r.stretchFactor),
      laneHover (r.laneHover),
      laneHoverPoint (r.laneHoverPoint),
      laneHoverSegment (r.laneHoverSegment),
      laneDragPoint (r.laneDragPoint),
      laneDragSegment (r.laneDragSegment),
      clockSource (r.clockSource),
      lastOtherTrackClickMs (r.lastOtherTrackClickMs)
{
}

// These calls are answered by the roll at the moment of asking and return values, not references.
// A rectangle or scale kept in a local does not follow a later resize, zoom or scroll.
double PianoRollTestAccess::patternSpan() const { return roll.patternSpan(); }
double PianoRollTestAccess::shownBeats() const { return roll.shownBeats(); }
double PianoRollTestAccess::pixelsPerBeat() const { return roll.pixelsPerBeat(); }
juce::Rectangle<float> PianoRollTestAccess::headerRect() const { return roll.headerRect(); }
juce::Rectangle<float> PianoRollTestAccess::gridRect() const { return roll.gridRect(); }
juce::Rectangle<float> PianoRollTestAccess::lyricStripRect() const { return roll.lyricStripRect(); }
juce::Rectangle<float> PianoRollTestAccess::laneRect() const { return roll.laneRect(); }
juce::Rectangle<float> PianoRollTestAccess::regionStartHandleRect() const { return roll.regionStartHandleRect(); }
juce::Rectangle<float> PianoRollTestAccess::regionEndHandleRect() const { return roll.regionEndHandleRect(); }
float PianoRollTestAccess::laneHeightShown() const { return roll.laneHeightShown(); }
double PianoRollTestAccess::xToBeat (float x, bool noSnap) const { return roll.xToBeat (x, noSnap); }
double PianoRollTestAccess::xToGridBeat (float x, bool snap) const { return roll.xToGridBeat (x, snap); }
float PianoRollTestAccess::rowHeight() const { return roll.rowHeight(); }
int PianoRollTestAccess::yToPitch (float y) const { return roll.yToPitch (y); }
int PianoRollTestAccess::rowToPitch (int row) const { return roll.rowToPitch (row); }
int PianoRollTestAccess::pitchToRow (int midi) const { return roll.pitchToRow (midi); }
int PianoRollTestAccess::visibleRowCount() const { return roll.visibleRowCount(); }
int PianoRollTestAccess::nearestScaleRowIndex (int midi) const { return roll.nearestScaleRowIndex (midi); }
int PianoRollTestAccess::scaleWindowStart() const { return roll.scaleWindowStart(); }
juce::Rectangle<float> PianoRollTestAccess::noteRect (const Note& note) const { return roll.noteRect (note); }

void PianoRollTestAccess::getVoiceRange (int track, int& lowest, int& highest) const
{
    roll.getVoiceRange (track, lowest, highest);
}

void PianoRollTestAccess::startPreviewNote (int pitch, int syllable, int overrideSyllable, int noteIndex)
{
    roll.startPreviewNote (pitch, syllable, overrideSyllable, noteIndex);
}

void PianoRollTestAccess::stopPreviewNote() { roll.stopPreviewNote(); }

juce::String PianoRollTestAccess::firstMidiFile (const juce::StringArray& files)
{
    return TarvikPianoRoll::firstMidiFile (files);
}

LyricTabTextEditor& PianoRollTestAccess::openInlineEditor (int note)
{
    // An open field is closed through the roll before the pointer is overwritten, so the roll can
    // finish with the old note first.
    roll.closeInlineLyricEditor();
    roll.inlineEditor = std::make_unique<LyricTabTextEditor>();
    roll.inlineEditor->addListener (&roll);
    // The roll becomes the parent component only; ownership stays with the inlineEditor pointer.
    // The returned reference is therefore valid until that pointer is reset or replaced.
    roll.addAndMakeVisible (*roll.inlineEditor);
    roll.rememberInlineEditNote (note);
    return *roll.inlineEditor;
}

void PianoRollTestAccess::pushDragSnapshot() { roll.pushDragSnapshot(); }

//==============================================================================
void EditorStandIn::install (TarvikPianoRoll& r, TarvikAudioProcessor& p)
{
    roll = &r;
    processor = &p;
    // Starting from the current pattern keeps the first tick from treating it as a pattern switch
    // and reloading.
    shownPattern = p.getCurrentPatternIndex();

    r.onToolChanged = [this] (TarvikPianoRoll::Tool t) { toolsLit.push_back (t); };
    r.onSnapChanged = [this] (bool on) { snapStates.push_back (on); };
    r.onTrackSettingsChanged = [this] { ++trackSettingsRefreshes; };

    r.onActiveTrackRequest = [this] (int track)
    {
        trackRequests.push_back (track);
        processor->setActiveTrack (track);
        roll->setActiveTrack (track);
    };

    // The global history hands each piano-roll marker to the roll, after
    // switching to the marker's pattern.
    auto historyStep = [this] (bool undo)
    {
        // The direction is captured by value because the returned function is used after
        // historyStep itself has returned.
        return [this, undo] (int pattern)
        {
            // A marker with a pattern outside 0 to numPatterns - 1 causes no switch, yet the step
            // below is still asked for.
            if (pattern >= 0 && pattern < numPatterns && pattern != processor->getCurrentPatternIndex())
            {
                processor->setCurrentPattern (pattern, true);
                // The tick sees the changed pattern index and reloads the roll, so the step that
                // follows acts on the marker's pattern and not on the one shown before.
                tick();
            }

            return rollHistoryStep ? rollHistoryStep (undo) : false;
        };
    };

    r.onUndoRequest = [this, historyStep]
    {
        // The request counts even when there is nothing to undo; the returned flag tells whether a
        // step was made.
        ++undoRequests;
        const bool done = processor->performUndo (historyStep (true));
        // An undo may have changed the processor's song, and the roll takes that over here, before
        // the caller gets its answer.
        tick();
        return done;
    };

    r.onRedoRequest = [this, historyStep]
    {
        ++redoRequests;
        const bool done = processor->performRedo (historyStep (false));
        tick();
        return done;
    };

    // A step put in by a test survives this check, also when the roll is rebuilt. The default
    // looks up the roll pointer when it runs, so it serves a later roll too and returns false
    // while there is none.
    if (! rollHistoryStep)
        rollHistoryStep = [this] (bool undo)
        {
            return roll != nullptr && (undo ? roll->undo() : roll->redo());
        };
}

void EditorStandIn::tick()
{
    // Without a roll, as before install or after destroyRoll, a tick does nothing.
    if (roll == nullptr || processor == nullptr)
        return;

    const int pattern = processor->getCurrentPatternIndex();

    if (pattern != shownPattern)
    {
        shownPattern = pattern;
        roll->reloadFromProcessor();
    }

    // This runs after a reload as well, so the refresh works on the pattern now shown.
    roll->refreshFromProcessor();
}

void EditorStandIn::removeRollSteps()
{
    if (processor == nullptr)
        return;

    // Only the processor is needed here, which lets TearDown call this after the roll has gone.
    // Both stacks are cleaned, since an undone roll step waits in the redo stack.
    TarvikAudioProcessor::removePatternEditUndoEntries (processor->getUndoStack());
    TarvikAudioProcessor::removePatternEditUndoEntries (processor->getRedoStack());
}

//==============================================================================
void RollFixture::SetUp()
{
    processor = std::make_unique<TarvikAudioProcessor>();
    rebuildRoll();
}

void RollFixture::TearDown()
{
    // The roll was built on a reference to the processor and has to go first. The history entries
    // are then removed while the processor still exists.
    destroyRoll();
    editor.removeRollSteps();
    processor.reset();

    // The folder is set only once a test has written a MIDI file; a default File must not reach
    // the recursive delete.
    if (tempFolder != juce::File())
        tempFolder.deleteRecursively();
}

void RollFixture::destroyRoll()
{
    // A custom cached image is taken off while the roll is still complete, so that it receives no
    // calls during the roll's destruction.
    if (roll != nullptr)
        roll->setCachedComponentImage (nullptr);

    // The event target and the access object both point into the roll, so they are let go before
    // it is destroyed.
    setTarget (nullptr);
    access.reset();
    roll.reset();
    editor.roll = nullptr;
}

void RollFixture::rebuildRoll (int width, int height)
{
    // Assigning straight over the pointer would construct the new roll while the old one still
    // lived, and the old one's stored view would come too late for it.
    destroyRoll();

    roll = std::make_unique<TarvikPianoRoll> (*processor);
    access = std::make_unique<PianoRollTestAccess> (*roll);
    // Writing through the access reference sets the roll's private hook, so preview notes land in
    // the list in the order they were sent.
    access->previewSink = [this] (bool on, int track, int note, float velocity,
                                  int syllable, int overrideSyllable, int noteIndex)
    {
        previews.push_back ({ on, track, note, velocity, syllable, overrideSyllable, noteIndex });
    };
    access->menuPresenter = [this] (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                    PianoRollMenuCallback answer)
    {
        shownMenus.push_back ({ std::move (menu), options, std::move (answer) });
    };

    editor.install (*roll, *processor);
    setTarget (roll.get());
    // The size comes last, so the layout it triggers already finds the hooks and callbacks in
    // place.
    roll->setBounds (0, 0, width, height);
}

void RollFixture::freshRoll (int width, int height)
{
    // The order matters: the dying roll stores its view, the default then overwrites it, and the
    // new roll starts from that. Resetting first would let the old view return.
    destroyRoll();
    processor->setPianoRollViewState (PianoRollViewState {});
    rebuildRoll (width, height);
}

void RollFixture::editCurrentSong (const std::function<void (SequencerSong&)>& change)
{
    // The change is made on a copy and published as a whole. The roll learns of it at the next
    // tick, which the caller has to run.
    SequencerSong song = processor->getCurrentPatternSong();
    change (song);
    processor->setCurrentPatternSong (song);
}

// The leading colons pick the free function; without them the name would find this member.
RepaintCounter& RollFixture::countRepaints() { return ::countRepaints (*roll); }

//==============================================================================
bool RollFixture::fieldKey (int keyCode, juce::ModifierKeys mods, juce::juce_wchar character)
{
    auto& field = access->inlineEditor;
    return field != nullptr && field->keyPressed (juce::KeyPress (keyCode, mods, character));
}

//==============================================================================
juce::File RollFixture::writeMidiFile (const juce::String& name, const std::vector<MidiNoteEntry>& notes,
                                       int ticksPerQuarter)
{
    // The folder is made on first use and shared by the test's later files. The random name keeps
    // parallel runs apart.
    if (tempFolder == juce::File())
    {
        tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("LirrabelRollTests-" + juce::Uuid().toString());
        tempFolder.createDirectory();
    }

    return ::writeMidiFile (tempFolder.getChildFile (name), notes, ticksPerQuarter);
}

//==============================================================================
Note RollFixture::plainNote (double start, double len, int midi, int vel)
{
    Note n;
    n.start = start;
    n.len = len;
    // The cast keeps the low eight bits, so 300 would become 44; callers pass values that fit.
    n.midi = (std::uint8_t) midi;
    n.vel = (std::uint8_t) vel;
    return n;
}

void RollFixture::setTrackNotes (int track, const std::vector<Note>& notes)
{
    editCurrentSong ([&] (SequencerSong& song)
    {
        auto& t = song.tracks[track];
        // Filling restarts at index 0, and an empty list leaves the track empty. Notes beyond
        // maxNotesPerTrack are dropped silently.
        t.count = 0;

        for (const auto& n : notes)
            if (t.count < maxNotesPerTrack)
                t.notes[t.count++] = n;
    });

    tick();
}
