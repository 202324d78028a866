// The one road from the working copy back to the processor, and the roll's
// own history: one undo and one redo list per pattern, each entry the whole
// committed song with the three lyric texts. Message thread only.

#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

namespace
{
    constexpr std::size_t maxUndoSnapshots = 40;

    void appendCapped (std::vector<PianoRollSnapshot>& list, PianoRollSnapshot snapshot)
    {
        // One spare place for the entry that is appended before the oldest goes,
        // so a full list never reallocates.
        if (list.capacity() < maxUndoSnapshots + 1)
            list.reserve (maxUndoSnapshots + 1);

        list.push_back (std::move (snapshot));

        if (list.size() > maxUndoSnapshots)
            list.erase (list.begin(), list.begin() + (std::ptrdiff_t) (list.size() - maxUndoSnapshots));
    }
}

int TarvikPianoRoll::historySlot() const noexcept
{
    return juce::jlimit (0, numPatterns - 1, processor.getCurrentPatternIndex());
}

bool TarvikPianoRoll::reloadIfPatternChanged()
{
    if (historySlot() == workingPattern)
        return false;

    reloadFromProcessor();
    return true;
}

//==============================================================================
void TarvikPianoRoll::commitNotes()
{
    // A working copy of another pattern must not overwrite the current one.
    if (reloadIfPatternChanged())
        return;

    processor.setCurrentPatternSong (workingSong);
    workingSong = processor.getCurrentPatternSong();
    lastRevision = workingSong.revision;
    rebuildRowMaps();
    repaint();
}

PianoRollSnapshot TarvikPianoRoll::captureSnapshot() const
{
    PianoRollSnapshot snapshot;
    snapshot.song = processor.getCurrentPatternSong();

    for (int t = 0; t < numTracks; ++t)
        snapshot.lyricTexts[t] = processor.getLyricText (t);

    return snapshot;
}

void TarvikPianoRoll::pushUnmarkedSnapshot (PianoRollSnapshot snapshot)
{
    const int slot = historySlot();
    appendCapped (undoSnapshots[(size_t) slot], std::move (snapshot));
    redoSnapshots[(size_t) slot].clear();
}

void TarvikPianoRoll::pushUndoSnapshot()
{
    pushUnmarkedSnapshot (captureSnapshot());
    processor.pushPatternEditUndoMarker (historySlot());
}

void TarvikPianoRoll::pushDragSnapshot()
{
    if (! dragSnapshotPending)
        return;

    dragSnapshotPending = false;
    pushUnmarkedSnapshot (dragSnapshot);
}

bool TarvikPianoRoll::stepHistory (PianoRollHistorySlots& from, PianoRollHistorySlots& to)
{
    const auto slot = (size_t) historySlot();
    auto& source = from[slot];

    if (source.empty())
        return false;

    closeInlineLyricEditor();
    clearSelection();

    // The opposite list has no cap of its own: together the two lists never
    // hold more than one list's limit.
    to[slot].push_back (captureSnapshot());

    const PianoRollSnapshot snapshot = std::move (source.back());
    source.pop_back();
    restoreSnapshot (snapshot);
    return true;
}

bool TarvikPianoRoll::undo()
{
    return stepHistory (undoSnapshots, redoSnapshots);
}

bool TarvikPianoRoll::redo()
{
    return stepHistory (redoSnapshots, undoSnapshots);
}

void TarvikPianoRoll::restoreSnapshot (const PianoRollSnapshot& snapshot)
{
    // The snapshot belongs to the current pattern's list, so the working song
    // is the current pattern's from here on, whatever was loaded before.
    workingSong = snapshot.song;
    workingPattern = historySlot();

    for (int t = 0; t < numTracks; ++t)
        if (snapshot.lyricTexts[t] != processor.getLyricText (t))
            processor.setLyricText (workingPattern, t, snapshot.lyricTexts[t], true);

    commitNotes();

    if (onTrackSettingsChanged)
        onTrackSettingsChanged();
}

bool TarvikPianoRoll::canUndo() const noexcept
{
    return ! undoSnapshots[(size_t) historySlot()].empty();
}

bool TarvikPianoRoll::canRedo() const noexcept
{
    return ! redoSnapshots[(size_t) historySlot()].empty();
}

void TarvikPianoRoll::clearUndoHistory()
{
    for (auto& list : undoSnapshots)
        list.clear();

    for (auto& list : redoSnapshots)
        list.clear();

    dragSnapshotPending = false;
    dragChanged = false;
}

void TarvikPianoRoll::movePatternHistory (int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= numPatterns || to >= numPatterns)
        return;

    moveHistorySlot (from, to, undoSnapshots);
    moveHistorySlot (from, to, redoSnapshots);
}

//==============================================================================
void TarvikPianoRoll::setScale (int root, int type)
{
    reloadIfPatternChanged();
    pushUndoSnapshot();
    workingSong.scRoot = ((root % 12) + 12) % 12;
    workingSong.scType = juce::jlimit (0, numScaleTypes - 1, type);
    commitNotes();
}

void TarvikPianoRoll::setSwing (float percent)
{
    // A NaN would pass the clamp and the closeness test alike.
    if (! std::isfinite (percent))
        return;

    reloadIfPatternChanged();
    auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const float value = juce::jlimit (0.0f, 75.0f, percent);

    if (std::abs (value - track.swing) <= 0.05f)
        return;

    track.swing = value;
    commitNotes();
    repaint();
}

void TarvikPianoRoll::setSwingDivision (int division)
{
    reloadIfPatternChanged();
    auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const int value = division != 0 ? 1 : 0;

    if (track.swingDiv == value)
        return;

    track.swingDiv = value;
    commitNotes();
    repaint();
}

void TarvikPianoRoll::setAutoPitch (float percent)
{
    if (! std::isfinite (percent))
        return;

    reloadIfPatternChanged();
    auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];
    const float value = juce::jlimit (0.0f, 100.0f, percent);

    if (std::abs (value - track.autoPitch) <= 0.05f)
        return;

    track.autoPitch = value;
    commitNotes();
    repaint();
}
