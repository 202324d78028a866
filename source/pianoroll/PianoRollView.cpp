// Construction, view state, refresh and reload, zoom and scroll, setters and
// the MIDI-file drop target of the piano roll.

#include "pianoroll/TarvikPianoRoll.h"

#include "engine/MachineTable.h"

#include <cmath>

namespace
{
    const juce::Colour rollBackground { 0xff12161du };

    const char* const laneModeLabels[] = { "VEL", "FRM", "VIB", "WHS", "SLD" };

    const char* laneModeLabel (int mode) noexcept
    {
        return laneModeLabels[juce::jlimit (0, 4, mode)];
    }

    void keepFocusOffButton (juce::Button& button)
    {
        // The roll's shortcuts must keep working after a click on its buttons.
        button.setWantsKeyboardFocus (false);
        button.setMouseClickGrabsKeyboardFocus (false);
    }
}

//==============================================================================
TarvikPianoRoll::ZoomGlyphButton::ZoomGlyphButton (int kind)
    : juce::Button (juce::String()), glyphKind (kind)
{
    keepFocusOffButton (*this);
}

TarvikPianoRoll::ExprCornerButton::ExprCornerButton (int kind)
    : juce::Button (juce::String()), cornerKind (kind)
{
    keepFocusOffButton (*this);
}

//==============================================================================
TarvikPianoRoll::TarvikPianoRoll (TarvikAudioProcessor& processorToEdit)
    : processor (processorToEdit)
{
    // The row maps are rebuilt on every commit and tick that changes the song;
    // keeping their room avoids allocating then.
    foldRows.reserve (128);
    scaleRows.reserve (128);

    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff4c576bu));
    scrollBar.setColour (juce::ScrollBar::trackColourId, rollBackground);
    // Always shown, so the bottom row keeps its look when the whole pattern fits.
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);

    zoomOutHorizontalButton.setTooltip ("Zoom Out Horizontally (Ctrl+Wheel Down)");
    zoomInHorizontalButton.setTooltip ("Zoom In Horizontally (Ctrl+Wheel Up)");
    zoomInVerticalButton.setTooltip ("Zoom In Vertically (Taller Note Rows)");
    zoomOutVerticalButton.setTooltip ("Zoom Out Vertically (Shorter Note Rows)");
    zoomOutHorizontalButton.onClick = [this] { zoomHorizontally (1.35, -1.0); };
    zoomInHorizontalButton.onClick = [this] { zoomHorizontally (1.0 / 1.35, -1.0); };
    zoomInVerticalButton.onClick = [this] { zoomVertically (-3, -1.0f); };
    zoomOutVerticalButton.onClick = [this] { zoomVertically (3, -1.0f); };

    for (auto* button : { &zoomOutHorizontalButton, &zoomInHorizontalButton,
                          &zoomInVerticalButton, &zoomOutVerticalButton })
        addAndMakeVisible (*button);

    workingSong = processor.getCurrentPatternSong();
    workingPattern = historySlot();
    adoptStoredViewState();

    clearSelection();
    setOpaque (true);
    setWantsKeyboardFocus (true);

    laneModeButton.label = laneModeLabel (exprMode);
    laneModeButton.setTooltip ("Expression Lane Mode (Velocity / Formant / Vibrato / Whisper / Pitch Slide)");
    laneModeButton.onClick = [this] { showExprModeMenu(); };
    laneCollapseButton.expanded = showExprLane;
    laneCollapseButton.setTooltip ("Collapse / Expand Expression Lane");
    laneCollapseButton.onClick = [this] { setExprLaneExpanded (! showExprLane); };
    addAndMakeVisible (laneModeButton);
    addAndMakeVisible (laneCollapseButton);

    rebuildRowMaps();
    updateScrollBar();
    storeViewState();
}

TarvikPianoRoll::~TarvikPianoRoll()
{
    storeViewState();
    stopPreviewNote();
    scrollBar.removeListener (this);
    closeInlineLyricEditor();
}

void TarvikPianoRoll::adoptStoredViewState()
{
    const auto stored = processor.getPianoRollViewState();
    const double span = patternSpan();

    if (stored.initialized)
    {
        visibleBeats = juce::jlimit (0.5, span, stored.visibleBeats);
        viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - visibleBeats), stored.viewStartBeat);
        visibleNotesCount = juce::jlimit (6, 48, stored.visibleNotesCount);
        lowestMidiNote = juce::jlimit (24, 108 - visibleNotesCount, stored.lowestMidiNote);
        snapEnabled = stored.snapEnabled;
        snapMode = juce::jlimit (0, 11, stored.snapMode);
        snapBeats = snapMode == 0 ? juce::jlimit (1.0 / 32.0, 4.0, stored.snapBeats)
                                  : snapCodeToBeats (snapMode);
        showExprLane = stored.showExprLane;
        foldMode = stored.foldMode;
        followPlayhead = stored.followPlayhead;
        exprMode = juce::jlimit (0, 4, stored.exprMode);
    }
    else
    {
        visibleBeats = juce::jmin (span, 16.0);
        viewStartBeat = 0.0;
        visibleNotesCount = 13;
        lowestMidiNote = 48;
        snapEnabled = true;
        snapMode = 6;
        snapBeats = 0.25;
        showExprLane = false;
        foldMode = false;
        followPlayhead = false;
        exprMode = 0;
    }
}

void TarvikPianoRoll::resized()
{
    const float limit = juce::jmin (160.0f, juce::jmax (52.0f, 0.42f * (float) getHeight()));
    exprLaneHeight = juce::jlimit (52.0f, limit, exprLaneHeight);

    // A field placed for the old size would float over the wrong note.
    closeInlineLyricEditor();
    layoutChildren();
}

//==============================================================================
void TarvikPianoRoll::storeViewState()
{
    auto view = processor.getPianoRollViewState();
    view.visibleBeats = visibleBeats;
    view.viewStartBeat = viewStartBeat;
    view.lowestMidiNote = lowestMidiNote;
    view.visibleNotesCount = visibleNotesCount;
    view.snapBeats = snapBeats;
    view.snapEnabled = snapEnabled;
    view.snapMode = snapMode;
    view.showExprLane = showExprLane;
    view.exprMode = exprMode;
    view.foldMode = foldMode;
    view.followPlayhead = followPlayhead;
    view.initialized = true;
    processor.setPianoRollViewState (view);
}

int TarvikPianoRoll::getLaneMode() const noexcept
{
    return juce::jlimit (0, 4, exprMode);
}

void TarvikPianoRoll::setExprLaneExpanded (bool shouldBeExpanded)
{
    showExprLane = shouldBeExpanded;
    laneCollapseButton.expanded = shouldBeExpanded;
    laneCollapseButton.repaint();
    resized();
    storeViewState();
    repaint();
}

void TarvikPianoRoll::setExprMode (int mode)
{
    exprMode = mode;
    laneModeButton.label = laneModeLabel (mode);
    laneModeButton.repaint();
    storeViewState();
    repaint();
}

//==============================================================================
void TarvikPianoRoll::refreshFromProcessor()
{
    const int pattern = processor.getCurrentPatternIndex();

    // The pattern test comes first: a switch ends any gesture.
    if (lastPattern >= 0 && lastPattern != pattern)
    {
        reloadFromProcessor();
        return;
    }

    lastPattern = pattern;

    const bool running = readTransportActive();
    const double playhead = readPlayheadBeat();

    if (dragMode != 0)
    {
        // The gesture owns the working copy until it ends.
        if (running || std::abs (playhead - lastPlayheadBeat) > 1.0e-4)
        {
            lastPlayheadBeat = playhead;
            repaint();
        }

        return;
    }

    bool changed = false;

    // Compared through the processor's reference: a copy is made only on change.
    const SequencerSong& current = processor.getCurrentPatternSong();

    if (current.revision != lastRevision || workingPattern != pattern)
    {
        const double spanBefore = patternSpan();
        workingSong = current;
        workingPattern = pattern;
        lastRevision = current.revision;
        rebuildRowMaps();

        const double spanAfter = patternSpan();

        if (std::abs (spanAfter - spanBefore) > 0.05)
        {
            if (visibleBeats > spanAfter)
                visibleBeats = spanAfter;

            updateScrollBar();
            storeViewState();
        }

        changed = true;
    }

    if (running)
    {
        if (followPlayhead)
        {
            const double span = patternSpan();
            const double v = juce::jlimit (0.5, span, visibleBeats);

            if (playhead < viewStartBeat || playhead > viewStartBeat + 0.88 * v)
            {
                viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - v), playhead - 0.14 * v);
                // The follow scroll is not a view choice of the user: it is not stored.
                updateScrollBar();
            }
        }

        lastPlayheadBeat = playhead;
        repaint();
        return;
    }

    if (std::abs (playhead - lastPlayheadBeat) > 1.0e-4)
    {
        lastPlayheadBeat = playhead;
        repaint();
    }
    else if (changed)
    {
        repaint();
    }
}

void TarvikPianoRoll::reloadFromProcessor()
{
    stopPreviewNote();
    closeInlineLyricEditor();

    clearSelection();
    splitHoverBeat = -1.0;
    pastePosition = -1.0;
    dragMode = 0;
    dragNote = -1;
    hoverNote = -1;

    workingSong = processor.getCurrentPatternSong();
    lastPattern = processor.getCurrentPatternIndex();
    workingPattern = historySlot();
    lastRevision = workingSong.revision;

    rebuildRowMaps();
    const double span = patternSpan();
    visibleBeats = juce::jlimit (0.5, span, visibleBeats);
    fitWholePattern = false;
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - visibleBeats), viewStartBeat);

    updateScrollBar();
    storeViewState();
    repaint();
}

double TarvikPianoRoll::readPlayheadBeat() const
{
    return playheadSource ? playheadSource() : processor.getPlayheadBeat();
}

bool TarvikPianoRoll::readTransportActive() const noexcept
{
    return processor.isTransportActive();
}

void TarvikPianoRoll::presentMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                   PianoRollMenuCallback onResult)
{
    if (menuPresenter)
        menuPresenter (std::move (menu), options, std::move (onResult));
    else
        menu.showMenuAsync (options, std::move (onResult));
}

void TarvikPianoRoll::clearSelection()
{
    std::fill (std::begin (selected), std::end (selected), false);
    repaint();
}

//==============================================================================
void TarvikPianoRoll::updateScrollBar()
{
    const double span = patternSpan();
    const double shown = shownBeats();
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - shown), viewStartBeat);

    // Set quietly: a notification would come back through scrollBarMoved and
    // store the view, which the follow scroll must not do.
    const juce::Range<double> limits (0.0, juce::jmax (0.0, span));

    if (scrollBar.getRangeLimit() != limits)
        scrollBar.setRangeLimits (limits, juce::dontSendNotification);

    const juce::Range<double> thumb (viewStartBeat, viewStartBeat + shown);

    if (scrollBar.getCurrentRange() != thumb)
        scrollBar.setCurrentRange (thumb, juce::dontSendNotification);
}

void TarvikPianoRoll::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, patternSpan() - shownBeats()), newRangeStart);
    storeViewState();
    repaint();
}

void TarvikPianoRoll::zoomHorizontally (double factor, double anchorBeat)
{
    const double span = patternSpan();
    const double before = shownBeats();
    const double after = juce::jlimit (0.5, span, before * factor);
    fitWholePattern = false;

    if (anchorBeat < 0.0)
        anchorBeat = viewStartBeat + before / 2.0;

    const double f = before != 0.0 ? (anchorBeat - viewStartBeat) / before : 0.5;
    visibleBeats = after;
    viewStartBeat = juce::jlimit (0.0, juce::jmax (0.0, span - after), anchorBeat - f * after);

    updateScrollBar();
    storeViewState();
    repaint();
}

void TarvikPianoRoll::zoomVertically (int rowDelta, float anchorY)
{
    if (isFoldRowMode() || rowDelta == 0)
        return;

    const auto grid = gridRect();
    const float gridHeight = grid.getHeight();
    double f = 0.5;

    if (anchorY >= grid.getY() && gridHeight > 1.0f && anchorY <= grid.getBottom())
        f = (anchorY - grid.getY()) / gridHeight;

    if (isScaleRowMode())
    {
        const int n = (int) scaleRows.size();
        const int shownBefore = juce::jmin (n, visibleNotesCount);
        const int start = scaleWindowStart();
        const long keep = std::lround (shownBefore * (1.0 - f));
        const int most = juce::jmax (1, juce::jmin (n, 48));
        visibleNotesCount = juce::jlimit (juce::jmin (6, most), most, visibleNotesCount + rowDelta);
        const int shownAfter = juce::jmin (n, visibleNotesCount);
        showScaleRowsFrom ((int) (start + keep - std::lround (shownAfter * (1.0 - f))));
    }
    else
    {
        const long keep = std::lround (visibleNotesCount * (1.0 - f));
        visibleNotesCount = juce::jlimit (6, 48, visibleNotesCount + rowDelta);
        showChromaticRowsFrom ((int) (lowestMidiNote + keep - std::lround (visibleNotesCount * (1.0 - f))));
    }

    storeViewState();
    repaint();
}

void TarvikPianoRoll::zoomToFit()
{
    fitWholePattern = false;
    viewStartBeat = 0.0;
    visibleBeats = juce::jmax (workingSong.loopLengthBeats, 4.0);
    updateScrollBar();
    storeViewState();
    repaint();
}

//==============================================================================
void TarvikPianoRoll::setTool (Tool newTool)
{
    if (newTool == tool)
        return;

    tool = newTool;
    splitHoverBeat = -1.0;
    repaint();

    if (onToolChanged)
        onToolChanged (newTool);
}

void TarvikPianoRoll::setActiveTrack (int track)
{
    const int t = juce::jlimit (0, numTracks - 1, track);

    if (t != activeTrack)
    {
        closeInlineLyricEditor();
        stopPreviewNote();
        clearSelection();
    }

    activeTrack = t;
    dragMode = 0;
    dragNote = -1;
    hoverNote = -1;
    splitHoverBeat = -1.0;
    rebuildRowMaps();
    repaint();
}

void TarvikPianoRoll::setSnapEnabled (bool on)
{
    if (on == snapEnabled)
        return;

    snapEnabled = on;
    storeViewState();
    repaint();

    if (onSnapChanged)
        onSnapChanged (on);
}

void TarvikPianoRoll::setSnapMode (int code)
{
    snapMode = code;
    snapBeats = code != 0 ? snapCodeToBeats (code) : gridBeats();
    storeViewState();
    repaint();
}

void TarvikPianoRoll::setFollowPlayhead (bool on)
{
    followPlayhead = on;
    storeViewState();
    repaint();
}

void TarvikPianoRoll::setFoldMode (bool on)
{
    foldMode = on;
    rebuildRowMaps();
    storeViewState();
    repaint();
}

//==============================================================================
void TarvikPianoRoll::getVoiceRange (int track, int& lowest, int& highest) const
{
    const int t = juce::jlimit (0, numTracks - 1, track);

    const float machineValue = processor.getTrackParameterValue (t, TrackParam::machine);
    const float voiceValue = processor.getTrackParameterValue (t, TrackParam::voice);
    float formantValue = processor.getTrackParameterValue (t, TrackParam::formant);

    const int machine = std::isfinite (machineValue)
                          ? juce::jlimit (0, numMachines - 1, (int) std::lround (machineValue) - 1)
                          : 0;

    if (! std::isfinite (formantValue))
        formantValue = 0.0f;

    const auto& preset = voicePresetFor (machine, voiceIndexForValue (machine, voiceValue));
    const float scale = preset.shape[VoiceShape::formant1Scale];

    int baseLow = 38, baseHigh = 55;

    if (scale >= 1.15f)      { baseLow = 57; baseHigh = 76; }
    else if (scale >= 0.96f) { baseLow = 48; baseHigh = 67; }
    else if (scale >= 0.8f)  { baseLow = 41; baseHigh = 60; }

    const int offset = (int) std::lround (formantValue * 0.12f) - 12 * preset.octaveOffset;
    lowest = juce::jlimit (24, 96, baseLow + offset);
    highest = juce::jlimit (lowest + 5, 108, baseHigh + offset);
}

void TarvikPianoRoll::closeInlineLyricEditor()
{
    if (inlineEditor != nullptr)
    {
        inlineEditor->removeListener (this);
        removeChildComponent (inlineEditor.get());
        inlineEditor.reset();
    }

    inlineEditNote = -1;
}

//==============================================================================
bool TarvikPianoRoll::isInterestedInFileDrag (const juce::StringArray& files)
{
    return firstMidiFile (files).isNotEmpty();
}

void TarvikPianoRoll::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (firstMidiFile (files).isNotEmpty())
    {
        fileDragOver = true;
        repaint();
    }
}

void TarvikPianoRoll::fileDragExit (const juce::StringArray&)
{
    if (fileDragOver)
    {
        fileDragOver = false;
        repaint();
    }
}

void TarvikPianoRoll::filesDropped (const juce::StringArray& files, int, int)
{
    fileDragOver = false;
    const auto path = firstMidiFile (files);

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        importMidiFile (juce::File (path));

    repaint();
}

juce::String TarvikPianoRoll::firstMidiFile (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isMidiFilePath (path))
            return path;

    return {};
}
