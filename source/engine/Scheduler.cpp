/*
 * Turns one scheduling block of a song into note-ons and note-offs at sample positions and renders
 * the audio between them. Offs come from heldNotes, the table of sounding notes, and ons from the
 * song; both go into one sorted list, and renderSegment brings the audio up to each event before
 * it is applied. The held table, scheduledUntilBeat and windowWrapped carry the state from one
 * block to the next, so that windows join without gaps or repeats. noteAudioSongOrder has to run
 * again after a pattern's published notes change, because the note lookup relies on its verdict.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/BlockSupport.h"
#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace blockSupport;

// The held-note table, segment rendering, and the window, events and dispatch
// of a scheduling block.

void TarvikAudioProcessor::releaseAllTrackNotes() noexcept
{
    // Emptying the table along with stopping the voices matters: an entry left behind would
    // produce a second note-off in a later block.
    for (int t = 0; t < numTracks; ++t)
    {
        for (auto& held : heldNotes[(size_t) t])
        {
            if (held.pitch >= 0)
                synthesiser.stopTrackNote (t, held.pitch);

            held = HeldNote {};
        }

        synthesiser.stopTrackNotes (t);
    }
}

// Records per track whether note starts never decrease. Equal starts count as in order, and so
// does a track with one note or none. scheduleAndRender narrows its scan to a range of notes where
// this holds and walks the whole track where it does not.
void TarvikAudioProcessor::noteAudioSongOrder (int pattern) noexcept
{
    const auto& song = publishBlock->audioSong (pattern);

    for (int t = 0; t < numTracks; ++t)
    {
        const auto& track = song.tracks[t];
        const auto count = juce::jlimit (0, maxNotesPerTrack, track.count);
        bool inOrder = true;

        for (int k = 1; k < count && inOrder; ++k)
            inOrder = track.notes[k].start >= track.notes[k - 1].start;

        audioNotesInOrder[(size_t) pattern][(size_t) t] = inOrder;
    }
}

void TarvikAudioProcessor::renderSegment (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                                          int start, int count, bool includeLater) noexcept
{
    // An empty segment would give the clamp below an upper bound under its lower one.
    if (count < 1)
        return;

    segmentMidi.clear();

    for (const auto metadata : source)
    {
        const auto p = metadata.samplePosition;

        // Messages before start belong to an earlier segment. With includeLater, those past the
        // end are pulled onto the last sample instead of being lost: start 100, count 50 and a
        // message at 170 gives 149.
        if (isShortMessage (metadata.numBytes) && p >= start && (includeLater || p < start + count))
            segmentMidi.addEvent (metadata.data, metadata.numBytes, juce::jlimit (start, start + count - 1, p));
    }

    synthesiser.renderNextBlock (buffer, segmentMidi, start, count);
}

// Expects at least one sample in the buffer and nonzero bpm and beatsPerSample, since it divides
// by both. The caller's seconds change only when advancePlayhead is set.
void TarvikAudioProcessor::scheduleAndRender (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                                              const SequencerSong& song, int c, bool patternChanged,
                                              int listCount, bool regionActive, bool looping,
                                              double patternPos, double segStart, double segEnd,
                                              double blockBeats, double beatsPerSample, double bpm,
                                              bool hostPlaying, double listPos, double listLength,
                                              bool advancePlayhead, double& seconds) noexcept
{
    const auto n = buffer.getNumSamples();
    // The floor keeps the divisor of the wrap arithmetic positive for an empty segment.
    const auto segLength = juce::jmax (segEnd - segStart, 0.5);

    // 1. Continuity.
    bool released = false;

    if (scheduledLastBlock && ! patternChanged)
    {
        // Catches a return to the segment start that the last block did not wrap itself, as under
        // a playing host: in a segment 0 to 4, the last window ended at 3.95 and this one starts
        // at 0.02.
        const bool wrapped = scheduledUntilBeat >= segEnd - 0.15 && patternPos <= segStart + 0.15;
        // Small steps back are tolerated as position jitter. With blocks of 0.02 beats the 0.04
        // floor decides, with blocks of 0.1 the limit is 0.125.
        const bool movedBack = scheduledUntilBeat - patternPos > juce::jmax (1.25 * blockBeats, 0.04);
        const bool jumped = patternPos - scheduledUntilBeat > 0.1;

        if (wrapped || movedBack || jumped)
        {
            releaseAllTrackNotes();
            released = true;
        }
    }

    // 2. Window.
    const auto windowEnd = patternPos + blockBeats;
    const auto tolerance = juce::jmax (blockBeats + 0.00001, 0.06);
    double windowStart = patternPos;

    // A start slightly late still catches the first notes: at position 0.03 in a segment from 0,
    // the window opens at 0 and a note there sounds at sample 0. After a release this is withheld
    // if the last window wrapped, as its wrapped part may have started those notes already.
    if ((! scheduledLastBlock || patternChanged || (released && ! windowWrapped))
        && segStart <= patternPos && patternPos <= segStart + tolerance)
        windowStart = segStart;

    // Continues exactly where the last window ended. If that was 2.000 and the position reads
    // 2.003, a note at 2.001 is still played; if it reads 1.998, a note at 1.999 is not played
    // twice.
    if (scheduledLastBlock && ! patternChanged && ! released && std::abs (patternPos - scheduledUntilBeat) < 0.04)
        windowStart = scheduledUntilBeat;

    // The slack applies at the segment start alone. Anywhere else it would let two neighbouring
    // windows claim the same note.
    const auto eps = windowStart <= segStart + tiny ? tiny : 0.0;

    // 3. Wrap.
    const bool wraps = ! hostPlaying && looping && windowEnd > segEnd && (listCount == 1 || regionActive);
    // Beats of this block that belong to the next pass; meaningful only when wraps is set. A
    // window ending at 4.02 in a segment 0 to 4 leaves 0.02.
    const auto overflow = windowEnd - segEnd;

    // 4. Sample offsets.
    auto offsetOf = [&] (double b) noexcept
    {
        // Beats before the block's position land on sample 0. At 0.00005 beats per sample, beat
        // 2.01 in a block from 2.0 gives sample 200.
        return (int) juce::jlimit (0L, (long) (n - 1), nearest (juce::jmax (b - patternPos, 0.0) / beatsPerSample));
    };

    auto wrappedOffsetOf = [&] (double b) noexcept
    {
        // Adds the way to the segment end and the way on from its start: in a segment 0 to 4, beat
        // 0.01 seen from 3.99 is 0.02 beats away, not 3.98 behind.
        return (int) juce::jlimit (0L, (long) (n - 1), nearest ((b - segStart + segEnd - patternPos) / beatsPerSample));
    };

    // 5. Events.
    // Raw storage: a default-built list would clear some 10 kB every block
    // for the few events it holds. Entries below eventCount are constructed.
    alignas (RenderEvent) unsigned char eventStorage[sizeof (RenderEvent) * maxRenderEvents];
    // No destructor is run on the entries, so RenderEvent must not come to own anything.
    auto* const events = reinterpret_cast<RenderEvent*> (eventStorage);
    int eventCount = 0;

    auto add = [&] (const RenderEvent& e) noexcept
    {
        // Events beyond the capacity are dropped, which keeps the write inside the storage.
        if (eventCount < maxRenderEvents)
            new (events + eventCount++) RenderEvent (e);
    };

    for (int t = 0; t < c; ++t)
    {
        const auto& track = song.tracks[t];

        for (auto& held : heldNotes[(size_t) t])
        {
            if (held.pitch < 0)
                continue;

            // An off is due when the end is already behind the window, lies inside it, or sits on
            // the segment end that the window just touches. In a segment 0 to 4, an end at 4 is
            // thus released by the window ending at 4, not left for a block that starts over at 0.
            const auto end = held.endBeat;
            int at = -1;

            // An end wrapped into the next pass lies behind the window until the
            // loop has wrapped; taken as passed, it would cut the note at once.
            if (! held.endInNextPass
                && (windowStart > end || (end >= windowStart && (windowEnd > end || (end >= segEnd - tiny && end <= windowEnd + tiny)))))
                at = offsetOf (end);
            else if (wraps && segStart <= end && end < segStart + overflow)
                at = wrappedOffsetOf (end);

            // Cleared after the tests above, because they must still see the end as belonging to
            // the next pass during the block that wraps.
            if (wraps)
                held.endInNextPass = false;

            if (at >= 0)
            {
                RenderEvent off;
                off.sampleOffset = at;
                off.track = t;
                // Offs are matched to held entries by pitch, so no note index is needed.
                off.noteIndex = -1;
                off.pitch = held.pitch;
                off.isNoteOn = 0;
                add (off);
            }
        }

        const auto count = juce::jlimit (0, maxNotesPerTrack, track.count);
        int first = 0, last = count;

        if (audioNotesInOrder[(size_t) playingPattern][(size_t) t])
        {
            // Only notes that start near the window (or near the segment start,
            // for the wrapped part) can sound in it; the rest are passed over.
            const auto range = noteStartRange (windowStart - eps, windowEnd, wraps, overflow, segStart, segEnd);
            auto& hints = noteSearchHints[(size_t) t];
            first = firstStartAtOrAfter (track.notes, 0, count, range.first, hints[0]);
            last = firstStartAtOrAfter (track.notes, first, count, range.second, hints[1]);
        }

        for (int k = first; k < last; ++k)
        {
            const auto& note = track.notes[k];

            // The unswung start decides whether a note belongs to the segment; the clamp below
            // then stops swing from pushing it out again.
            if (note.mut != 0 || ! (note.start >= segStart - tiny && note.start < segEnd - tiny))
                continue;

            const auto s = juce::jlimit (segStart, segEnd - 0.00001, swingOffset (note.start, track.swing, track.swingDiv));
            // A note lasts at least 1/32 beat after its swung start, so even a zero length gives a
            // positive duration.
            const auto e = juce::jmax (swingOffset (note.start + note.len, track.swing, track.swingDiv), s + 0.03125);

            int at = -1;
            bool inWrappedPart = false;

            if (windowStart - eps <= s && s < windowEnd)
                at = offsetOf (s);
            else if (wraps && segStart <= s && s < segStart + overflow)
            {
                at = wrappedOffsetOf (s);
                // The end of such a note is left to its held entry, since the off made below
                // measures from the block's position and not from the wrap.
                inWrappedPart = true;
            }

            if (at < 0)
                continue;

            RenderEvent on;
            on.sampleOffset = at;
            on.track = t;
            on.noteIndex = k;
            on.pitch = note.midi;
            on.syllable = note.syllableIndex;
            on.overrideSyllable = note.noteTextIndex;
            on.velocity = (float) note.vel / 127.0f;
            on.isNoteOn = 1;
            on.expression = expressionFromNote (note);
            // 1.5 beats at 90 bpm make 1.0 second.
            on.expression.lengthSeconds = (float) ((e - s) * 60.0 / bpm);
            on.expression.slideFlag = note.sld;
            on.expression.continuation = isContinuationSyllable (note) ? 1 : 0;

            if (note.hasPitchCurve != 0 || track.autoPitch > 0.1f)
            {
                computeNotePitchCurve (track, k, track.autoPitch, on.expression.pitchCurve);
                on.expression.hasPitchCurve = 1;
            }

            bool isFinal = false;

            // A marked breath has a fixed strength. Otherwise it scales with autoPitch at a phrase
            // end: 50 gives 0.275 for a final one and 0.13 for the rest.
            if (note.brt != 0)
                on.expression.breath = 0.85f;
            else if (classifyPhraseEnd (track, k, isFinal) && track.autoPitch > 10.0f)
                on.expression.breath = track.autoPitch * 0.01f * (isFinal ? 0.55f : 0.26f);

            add (on);

            const auto end = juce::jmin (e, segEnd);

            // A note that starts and ends within this window has no held entry yet when the loop
            // above looks for ends, so its off is made together with its on. An end exactly on
            // windowEnd waits for the next block.
            if (! inWrappedPart && s >= windowStart && end < windowEnd)
            {
                RenderEvent off;
                // At least one sample after the on where the block has room, so a very short note
                // does not end where it begins.
                off.sampleOffset = juce::jlimit (0, n - 1, juce::jmax (offsetOf (end), at + 1));
                off.track = t;
                off.noteIndex = -1;
                off.pitch = note.midi;
                off.isNoteOn = 0;
                add (off);
            }
        }
    }

    // 6. Order. Stable, so that ties keep their creation order; the list is
    // short enough for an insertion sort.
    for (int i = 1; i < eventCount; ++i)
    {
        // A copy, because the shift below overwrites this slot.
        const auto e = events[i];
        int j = i;

        for (; j > 0 && renderEventLess (e, events[j - 1]); --j)
            events[j] = events[j - 1];

        events[j] = e;
    }

    // 7. Dispatch.
    int last = 0;

    for (int i = 0; i < eventCount; ++i)
    {
        const auto& ev = events[i];

        // Events on the same sample share one render. With events at 0, 100 and 100 in 512
        // samples, 0 to 99 is rendered before the second event and 100 to 511 after the loop.
        if (ev.sampleOffset > last)
        {
            renderSegment (buffer, source, last, ev.sampleOffset - last, false);
            last = ev.sampleOffset;
        }

        if (renderEventObserver != nullptr)
            renderEventObserver (renderEventObserverContext, ev);

        auto& held = heldNotes[(size_t) juce::jlimit (0, 2, ev.track)];

        if (ev.isNoteOn != 0)
        {
            double end = segEnd;
            bool endInNextPass = false;
            const auto& track = song.tracks[ev.track];

            if (ev.noteIndex >= 0 && ev.noteIndex < juce::jlimit (0, maxNotesPerTrack, track.count))
            {
                const auto& note = track.notes[ev.noteIndex];
                const auto e = swingOffset (note.start + note.len, track.swing, track.swingDiv);

                if (looping && e > segEnd && (listCount == 1 || regionActive))
                {
                    // In a segment 0 to 4, a note ending at 4.5 is stored with end 0.5. If it
                    // began at 3 the flag is needed, or the next block would take 0.5 for long
                    // past.
                    end = segStart + positiveModulo (e - segEnd, segLength);

                    // Only a note-on ahead of this block's own wrap sees the wrap go by.
                    const auto s = juce::jlimit (segStart, segEnd - 0.00001, swingOffset (note.start, track.swing, track.swingDiv));
                    endInNextPass = ! (wraps && windowStart - eps <= s && s < windowEnd);
                }
                else
                    end = juce::jmin (e, segEnd);
            }

            // A continuation glides the track's first sounding voice; its entry is
            // the one to take over, not merely the first in use: over a chord that
            // would orphan another note, which then sang on until the loop wrapped.
            int glidedPitch = -1;
            // Looked up before startTrackNote, which can change a voice's sungPitch; the check
            // after it compares the new value with the requested pitch.
            const TarvikVoice* glided = nullptr;

            if (ev.expression.continuation != 0)
                for (auto* voice : synthesiser.voices)
                    if (voice != nullptr && voice->isVoiceActive() && voice->trackIndex == ev.track)
                    {
                        glided = voice;
                        glidedPitch = voice->sungPitch >= 0 ? voice->sungPitch : voice->getCurrentlyPlayingNote();
                        break;
                    }

            synthesiser.startTrackNote (ev.track, ev.pitch, ev.velocity, ev.syllable, ev.overrideSyllable, ev.expression);

            if (ev.noteIndex >= 0)
                lastStartedNote[(size_t) ev.track] = ev.noteIndex;

            const HeldNote entry { ev.noteIndex, ev.pitch, end, endInNextPass };

            if (ev.expression.continuation != 0)
            {
                // When the synthesiser had nothing to sing, the glided voice keeps
                // its old pitch, and with it the entry that ends it.
                if (glided != nullptr && glided->sungPitch != ev.pitch)
                    continue;

                auto slot = std::find_if (held.begin(), held.end(), [&] (const HeldNote& h) { return glidedPitch >= 0 && h.pitch == glidedPitch; });

                // A glided voice without an entry (a live key, a released note) must
                // not take another note's entry either.
                if (slot == held.end())
                    slot = std::find_if (held.begin(), held.end(), [] (const HeldNote& h) { return h.pitch < 0; });

                *(slot != held.end() ? slot : held.begin()) = entry;
            }
            else
            {
                // A repeated pitch reuses its own entry, so that one off clears it. A free entry
                // comes next.
                auto slot = std::find_if (held.begin(), held.end(), [&] (const HeldNote& h) { return h.pitch == ev.pitch; });

                if (slot == held.end())
                    slot = std::find_if (held.begin(), held.end(), [] (const HeldNote& h) { return h.pitch < 0; });

                if (slot == held.end())
                {
                    // With the table full, the first entry's note is stopped before its place is
                    // taken; without an entry nothing would schedule its end.
                    synthesiser.stopTrackNote (ev.track, held[0].pitch);
                    slot = held.begin();
                }

                *slot = entry;
            }
        }
        else
        {
            synthesiser.stopTrackNote (ev.track, ev.pitch);

            for (auto& h : held)
                if (h.pitch == ev.pitch)
                    h = HeldNote {};
        }
    }

    if (last < n)
        renderSegment (buffer, source, last, n - last, true);

    // 8. Advance.
    if (advancePlayhead)
    {
        const auto newPos = listPos + blockBeats;

        // Overshoot past the region carries over: in a region 4 to 8, 8.02 becomes 4.02.
        if (regionActive && newPos >= segEnd)
            playheadBeat = segStart + positiveModulo (newPos - segEnd, segLength);
        else if (looping)
            playheadBeat = newPos >= listLength ? positiveModulo (newPos, listLength) : newPos;
        else if (newPos >= listLength)
        {
            // The end of an unlooped list stops the transport, so held notes are released here and
            // not left to a later block.
            playheadBeat = 0.0;
            transportRunning = false;
            releaseAllTrackNotes();
        }
        else
            playheadBeat = newPos;

        seconds = playheadBeat * 60.0 / bpm;
    }

    // 9. A window ending right on the loop end has reached the wrap as well:
    // left at segEnd, the next block would take it for a jump back and cut
    // the notes that sound on into the next pass.
    const bool endsOnWrap = ! wraps && ! hostPlaying && looping && (listCount == 1 || regionActive)
                            && windowEnd >= segEnd - tiny;

    if (endsOnWrap)
        for (auto& track : heldNotes)
            for (auto& held : track)
                held.endInNextPass = false;

    if (wraps || endsOnWrap)
    {
        // The window may end a hair short of segEnd and still count as wrapped. Without the floor
        // at zero, that tiny negative value would wrap round to nearly a full segment.
        scheduledUntilBeat = segStart + positiveModulo (juce::jmax (windowEnd - segEnd, 0.0), segLength);
        windowWrapped = true;
    }
    else
    {
        scheduledUntilBeat = windowEnd;
        windowWrapped = false;
    }
}
