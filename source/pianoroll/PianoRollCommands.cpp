/*
 * Runs whole-selection commands on the active track: quantize, legato, humanize, bind, delete,
 * clear, copy and paste. The first three hand a per-note function to editTargetNotes, which picks
 * the targets and wraps the loop in undo, commit and reselection; the other editing commands do
 * their own bookkeeping. The undo snapshot comes after the checks that can refuse the command and
 * before the first change to a note. Selection is kept as flags by index, so notes that must stay
 * selected are remembered by start, length and pitch across the commit. Copy fills the clipboard
 * and resets the paste position, which each paste then advances.
 */
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>
#include <cstdint>
#include <functional>

// Note commands of the menu, the keys and the editor. Each one works on the
// working song of the current pattern, then commits it whole.

namespace
{
    /** round() rounds halves away from zero, which the grid wants. */
    double snapToStep (double value, double step) noexcept
    {
        // With a step of 0.25, 0.3 gives 0.25 and the halfway value 0.375 gives 0.5. The step must
        // not be zero.
        return std::round (value / step) * step;
    }
}

//==============================================================================
bool TarvikPianoRoll::editTargetNotes (const std::function<void (Note&, int index, double span)>& edit)
{
    reloadIfPatternChanged();
    auto& track = workingSong.tracks[activeTrack];

    if (track.count <= 0)
        return false;

    pushUndoSnapshot();
    // Without a selection the edit goes to every note of the track.
    const bool all = ! hasSelection();
    const double span = patternSpan();

    for (int i = 0; i < track.count; ++i)
        if (all || selected[i])
            edit (track.notes[i], i, span);

    // Taken after the edit, which may have changed start or length, and before the commit, which
    // may reorder the notes and so make the index flags stale.
    const auto kept = selectedNoteIdentities();
    commitNotes();
    reselectNotes (kept);
    return true;
}

bool TarvikPianoRoll::quantizeNotes()
{
    const double g = gridBeats();

    return editTargetNotes ([g] (Note& n, int, double span)
    {
        // A start that rounds to the pattern's end is pulled back so the shortest note still fits:
        // with a span of 8 and a grid of 0.25, 7.95 rounds to 8 and then becomes 8 minus the
        // minimum length.
        n.start = juce::jlimit (0.0, juce::jmax (span - minNoteLengthBeats, 0.0), snapToStep (n.start, g));
        // A short note grows to one grid step instead of rounding to nothing: 0.1 on a 0.25 grid
        // becomes 0.25.
        const double h = juce::jmax (snapToStep (n.len, g), g);
        n.len = span - n.start < h ? span - n.start : juce::jmax (h, minNoteLengthBeats);
    });
}

bool TarvikPianoRoll::legatoNotes()
{
    const auto& track = workingSong.tracks[activeTrack];

    return editTargetNotes ([&track] (Note& n, int i, double span)
    {
        // The last note, or a chord with nothing after it, is held to the end of the pattern. The
        // search takes the first later index that starts clearly after this note, so it relies on
        // start order; unselected and muted notes count too.
        double next = span;

        // Chord tones starting with this note are not the next note.
        for (int j = i + 1; j < track.count; ++j)
        {
            if (track.notes[j].start > n.start + 0.02)
            {
                next = track.notes[j].start;
                break;
            }
        }

        // This shortens as well as lengthens: a note at 1 with length 2 and a next start at 2 ends
        // up with length 1.
        n.len = juce::jlimit (minNoteLengthBeats, juce::jmax (span - n.start, minNoteLengthBeats), next - n.start);
    });
}

bool TarvikPianoRoll::humanizeNotes()
{
    return editTargetNotes ([] (Note& n, int j, double span)
    {
        // A hash of index and pitch: the same notes always get the same offsets.
        const std::uint32_t c = (std::uint32_t) j * 2654435761u - (std::uint32_t) n.midi * 2048144777u;
        const std::uint32_t h = ((c >> 13) ^ c) * 1597334677u;

        // The low byte 0..255 maps to -9..+9 velocity steps, added to the present value and then
        // held within 35..127.
        const long dv = std::lround (((double) (h & 255u) / 255.0 - 0.5) * 18.0);
        n.vel = (std::uint8_t) juce::jlimit (35L, 127L, (long) n.vel + dv);

        // The same mapping gives a shift of at most 0.03 beats either way.
        const double ds = ((double) (c & 255u) / 255.0 - 0.5) * 0.06;
        n.start = juce::jlimit (0.0, juce::jmax (0.0, span - n.len), n.start + ds);
    });
}

bool TarvikPianoRoll::toggleBindPhrase()
{
    reloadIfPatternChanged();
    auto& track = workingSong.tracks[activeTrack];
    std::vector<int> phrase;

    // Muted notes are left out, so a bind reaches across them.
    for (int i = 0; i < track.count; ++i)
        if (selected[i] && track.notes[i].mut == 0)
            phrase.push_back (i);

    if (phrase.empty())
        return false;

    pushUndoSnapshot();

    if (phrase.size() == 1)
    {
        // A single note just flips its own lnk; turning it on clears brt, so the two are not both
        // set.
        auto& n = track.notes[phrase.front()];
        n.lnk = n.lnk != 0 ? 0 : 1;

        if (n.lnk != 0)
            n.brt = 0;
    }
    else
    {
        const auto last = phrase.back();
        // One unset lnk before the last note is enough to bind the whole phrase; only a fully
        // bound phrase is released. Flags 1, 0 and a last note become 1, 1, 0 with brt on the
        // last, and the next call clears them again.
        bool anyOpen = false;

        for (size_t k = 0; k + 1 < phrase.size(); ++k)
            anyOpen = anyOpen || track.notes[phrase[k]].lnk == 0;

        for (size_t k = 0; k + 1 < phrase.size(); ++k)
        {
            auto& n = track.notes[phrase[k]];
            n.lnk = anyOpen ? 1 : 0;

            if (anyOpen)
                n.brt = 0;
        }

        if (anyOpen)
        {
            track.notes[last].lnk = 0;
            track.notes[last].brt = 1;
        }
        else
        {
            track.notes[last].brt = 0;
        }
    }

    commitNotes();
    repaint();
    return true;
}

bool TarvikPianoRoll::deleteSelectedNotes()
{
    reloadIfPatternChanged();

    if (! hasSelection())
        return false;

    pushUndoSnapshot();

    auto& track = workingSong.tracks[activeTrack];
    int kept = 0;

    // Closes the gaps in place and keeps the order; kept never passes i, so no note is overwritten
    // before it is read.
    for (int i = 0; i < track.count; ++i)
        if (! selected[i])
            track.notes[kept++] = track.notes[i];

    track.count = kept;
    // The flags still describe the old positions, so they are cleared before the commit.
    clearSelection();
    commitNotes();
    return true;
}

bool TarvikPianoRoll::clearActiveTrack()
{
    reloadIfPatternChanged();
    const auto& track = workingSong.tracks[activeTrack];

    bool anyPoints = false;

    for (const auto& lane : track.lanes)
        anyPoints = anyPoints || lane.count > 0;

    // A track without notes, lyric or lane points still counts as filled when a setting is off
    // these values, for example an autoPitch of 40.2.
    const bool nothingToClear = track.count == 0 && processor.getLyricText (activeTrack).isEmpty()
                                && ! anyPoints && track.swing <= 0.05f && track.swingDiv == 1
                                && std::abs (track.autoPitch - 40.0f) <= 0.05f;

    if (nothingToClear)
        return false;

    closeInlineLyricEditor();
    pushUndoSnapshot();
    clearSelection();

    // This resets lanes and track settings along with the notes, which is why the settings
    // callback runs at the end.
    workingSong.tracks[activeTrack] = TrackNotes {};
    processor.setLyricText (workingPattern, activeTrack, juce::String(), true);
    commitNotes();

    if (onTrackSettingsChanged)
        onTrackSettingsChanged();

    return true;
}

//==============================================================================
bool TarvikPianoRoll::copySelectedNotes()
{
    reloadIfPatternChanged();

    if (! hasSelection())
        return false;

    const auto& track = workingSong.tracks[activeTrack];
    noteClipboard.clear();

    for (int i = 0; i < track.count; ++i)
        if (selected[i])
            noteClipboard.push_back (track.notes[i]);

    // A negative position means nothing has been pasted since the copy, so the next paste begins
    // where the copied notes end.
    pastePosition = -1.0;
    return true;
}

bool TarvikPianoRoll::pasteNotes()
{
    reloadIfPatternChanged();
    auto& track = workingSong.tracks[activeTrack];

    if (noteClipboard.empty() || track.count >= maxNotesPerTrack)
        return false;

    double first = noteClipboard.front().start;
    double end = first + noteClipboard.front().len;

    for (const auto& n : noteClipboard)
    {
        first = juce::jmin (first, n.start);
        end = juce::jmax (end, n.start + n.len);
    }

    const double limit = juce::jmax (workingSong.loopLengthBeats, 1.0);
    // Notes copied from 1 to 3 in a loop of 8 paste at 3, then 5, then 7, and then wrap to 0,
    // given a grid step of at most 2 beats.
    double at = pastePosition >= 0.0 ? pastePosition : end;

    if (at >= limit - 0.05)
        at = 0.0;

    pushUndoSnapshot();

    std::vector<NoteIdentity> pasted;

    for (const auto& source : noteClipboard)
    {
        // A track that fills up midway keeps the notes pasted so far.
        if (track.count >= maxNotesPerTrack)
            break;

        Note n = source;
        // Spacing inside the group is kept relative to its earliest start; notes reaching past the
        // loop are pulled back and cut at its end.
        n.start = juce::jlimit (0.0, juce::jmax (limit - minNoteLengthBeats, 0.0), at + (source.start - first));
        n.len = juce::jlimit (minNoteLengthBeats, juce::jmax (limit - n.start, minNoteLengthBeats), source.len);
        track.notes[track.count++] = n;
        pasted.push_back ({ n.start, n.len, (int) n.midi });
    }

    const double next = at + juce::jmax (end - first, gridBeats());
    pastePosition = next >= limit - 0.05 ? 0.0 : next;

    commitNotes();
    reselectNotes (pasted);
    return ! pasted.empty();
}

bool TarvikPianoRoll::duplicateSelectedNotes()
{
    // Without a selection the copy fails first, so an older clipboard is not pasted by mistake.
    return copySelectedNotes() && pasteNotes();
}
