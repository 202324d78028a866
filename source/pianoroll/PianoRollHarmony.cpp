/*
 * Fills one track of the working song with a copy of another's notes, moved by semitones or by
 * scale steps. The entry points check that there is something to copy and take the undo snapshot,
 * then refill the destination and finish in finishCopyToTracks, which enables enough tracks,
 * commits and repaints. The snapshot has to come before the first fill, because filling discards
 * what the destination held.
 */
#include "pianoroll/TarvikPianoRoll.h"

#include <functional>

// Octave stacks, chromatic stacks and diatonic harmony: the active track's
// notes copied into another track of the same pattern.

void TarvikPianoRoll::fillTrackFrom (int sourceTrack, int destTrack, bool selectionOnly,
                                     const std::function<void (Note&)>& change)
{
    const auto& source = workingSong.tracks[sourceTrack];
    auto& dest = workingSong.tracks[destTrack];
    // The old notes are replaced, not merged. Source and destination must differ: for the same
    // track this line would also zero the source count and the notes would be lost. Both callers
    // rule that out beforehand.
    dest.count = 0;

    for (int i = 0; i < source.count && dest.count < maxNotesPerTrack; ++i)
    {
        // The selection flags belong to the active track, which is the source.
        if (selectionOnly && ! selected[i])
            continue;

        Note n = source.notes[i];
        change (n);
        dest.notes[dest.count++] = n;
    }
}

void TarvikPianoRoll::copyLyricLine (int sourceTrack, int destTrack, bool keepOwnText)
{
    const auto text = processor.getLyricText (sourceTrack);
    const auto destText = processor.getLyricText (destTrack);

    // An empty source line leaves the destination's text alone. With keepOwnText, "Ah" counts as
    // no text of its own.
    if (text.isEmpty() || (keepOwnText && destText.isNotEmpty() && destText != "Ah"))
        return;

    // The language first, so the text is read in it.
    processor.setTrackLanguage (destTrack, processor.getTrackLanguage (sourceTrack));
    processor.setLyricText (workingPattern, destTrack, text, true);
}

void TarvikPianoRoll::copyNotesToTrack (int sourceTrack, bool selectionOnly, int destTrack, int semitones)
{
    const int s = juce::jlimit (0, numTracks - 1, sourceTrack);
    const int d = juce::jlimit (0, numTracks - 1, destTrack);

    // Compared after clamping, so an index past the last track that lands on the source is caught
    // too.
    if (s == d)
        return;

    const auto& source = workingSong.tracks[s];
    auto& dest = workingSong.tracks[d];
    dest.swing = source.swing;
    dest.swingDiv = source.swingDiv;
    dest.autoPitch = source.autoPitch;

    fillTrackFrom (s, d, selectionOnly, [semitones] (Note& n)
    {
        // The sum is clamped as an int before it is narrowed: pitch 5 moved by -12 is -7, which
        // would wrap to 249 as an unsigned byte.
        n.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, (int) n.midi + semitones);
    });

    copyLyricLine (s, d, false);
}

bool TarvikPianoRoll::buildOctaveStack()
{
    reloadIfPatternChanged();
    const int s = activeTrack;

    if (workingSong.tracks[s].count <= 0)
        return false;

    const bool selectionOnly = hasSelection();
    // One snapshot covers both copies, so they form a single history entry.
    pushUndoSnapshot();

    // The two other tracks are used whichever one is active: source 0 fills 1 and 2, source 1
    // fills 0 and 2, source 2 fills 1 (up) and 0 (down).
    copyNotesToTrack (s, selectionOnly, s == 1 ? 0 : 1, 12);
    copyNotesToTrack (s, selectionOnly, s == 2 ? 0 : 2, -12);

    finishCopyToTracks (numTracks, true);
    return true;
}

// Hands back the clamped destination and the selection flag through the references. A refusal
// comes before the snapshot, so it adds no history entry, and selectionOnly is then left
// unwritten.
bool TarvikPianoRoll::beginCopyToTrack (int destTrack, int& dest, bool& selectionOnly)
{
    reloadIfPatternChanged();
    dest = juce::jlimit (0, numTracks - 1, destTrack);

    if (dest == activeTrack || workingSong.tracks[activeTrack].count <= 0)
        return false;

    selectionOnly = hasSelection();
    pushUndoSnapshot();
    return true;
}

void TarvikPianoRoll::finishCopyToTracks (int tracksNeeded, bool settingsChanged)
{
    // The track count is only raised, never lowered; destination index 2 needs three tracks.
    if (processor.getEnabledTrackCount() < tracksNeeded)
        processor.setEnabledTrackCount (tracksNeeded);

    commitNotes();

    if (settingsChanged && onTrackSettingsChanged)
        onTrackSettingsChanged();

    repaint();
}

bool TarvikPianoRoll::stackToTrack (int destTrack, int semitones)
{
    int d = 0;
    bool selectionOnly = false;

    if (! beginCopyToTrack (destTrack, d, selectionOnly))
        return false;

    copyNotesToTrack (activeTrack, selectionOnly, d, semitones);
    finishCopyToTracks (d + 1, true);
    return true;
}

bool TarvikPianoRoll::harmonizeToTrack (int destTrack, int scaleSteps)
{
    int d = 0;
    bool selectionOnly = false;

    if (! beginCopyToTrack (destTrack, d, selectionOnly))
        return false;

    const auto& song = workingSong;

    // Velocity drops by 6 but not below 40: 100 becomes 94, while 46 and anything lower becomes
    // 40.
    fillTrackFrom (activeTrack, d, selectionOnly, [&song, scaleSteps] (Note& n)
    {
        n.midi = (std::uint8_t) transposeInScale (n.midi, scaleSteps, song.scRoot, song.scType);
        // The harmony voice sits a little behind the melody.
        n.vel = (std::uint8_t) (n.vel < 46 ? 40 : juce::jmin ((int) n.vel - 6, 127));
    });

    // A text of the harmony track's own is kept; only an empty or default one is replaced.
    copyLyricLine (activeTrack, d, true);

    // Swing and auto pitch are not copied here, unlike in copyNotesToTrack, so the settings
    // callback is not called.
    finishCopyToTracks (d + 1, false);
    return true;
}
