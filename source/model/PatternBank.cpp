/*
 * Edits the pattern bank and hands the results to publishBlock. A content edit takes projectLock,
 * clamps its indices and changes the slot. Lyrics and texts typed on notes pass through
 * rebuildTrackPlan, which fills the track's syllable plan and writes into the notes their index in
 * it, so a plan is published before the song that points into it. The current pattern's lyrics and
 * languages are mirrored in the parameter tree, and its syllable counts in the live counters. The
 * lock is a re-entrant juce::CriticalSection, which lets these methods call one another while
 * holding it.
 */
#include "model/TarvikAudioProcessor.h"

#include "lyrics/SyllablePlanBuilder.h"
#include "lyrics/WordLookup.h"

#include <cmath>

namespace
{
    // Limit on stored lines; getLyricHistory can return one more, because it puts the current
    // lyric in front.
    constexpr int maxLyricHistoryLines = 24;

    // An index out of range lands on the nearest end instead of failing: -1 edits or reads slot 0.
    int clampPattern (int pattern) noexcept { return juce::jlimit (0, numPatterns - 1, pattern); }
    int clampTrack (int track) noexcept { return juce::jlimit (0, numTracks - 1, track); }

    // Counts are clamped here because setCurrentPatternSong calls this on an incoming song before
    // it is sanitised.
    int totalNoteCount (const SequencerSong& song) noexcept
    {
        int n = 0;
        for (const auto& track : song.tracks)
            n += juce::jlimit (0, maxNotesPerTrack, track.count);
        return n;
    }
}

Pattern& TarvikAudioProcessor::patternAt (int pattern) noexcept
{
    return bank[(size_t) clampPattern (pattern)];
}

const Pattern& TarvikAudioProcessor::patternAt (int pattern) const noexcept
{
    return bank[(size_t) clampPattern (pattern)];
}

// Publishing -------------------------------------------------------------------

void TarvikAudioProcessor::publishPatternSong (int pattern, bool sanitise)
{
    const auto p = clampPattern (pattern);
    auto& slot = patternAt (p);
    // Each publication gets a new revision, even when the notes are the same as before, as after a
    // move.
    slot.song.revision = ++songRevisionCounter;

    if (sanitise)
    {
        // Sanitising needs the lyric counts of the current plans, so rebuild the plans first. The
        // list names its tracks by hand and must grow with numTracks: C++ fills missing entries
        // with zero.
        const int counts[numTracks] = { slot.plans[0].lyricCount, slot.plans[1].lyricCount, slot.plans[2].lyricCount };
        sanitiseTrackNotes (slot.song.tracks, counts);
    }

    publishBlock->publishSong (p, slot.song);
}

void TarvikAudioProcessor::publishSyllablePlan (int pattern, int track)
{
    const auto p = clampPattern (pattern);
    const auto t = clampTrack (track);
    publishBlock->publishPlan (p, t, patternAt (p).plans[t]);
}

// Queries ----------------------------------------------------------------------

const SequencerSong& TarvikAudioProcessor::getCurrentPatternSong() const noexcept
{
    // Hands out a reference into the bank, not a snapshot: later edits show through it, and it
    // stays on this slot when the selection changes.
    return patternAt (getCurrentPatternIndex()).song;
}

const SyllablePlan& TarvikAudioProcessor::getSyllablePlan (int track) const noexcept
{
    return patternAt (getCurrentPatternIndex()).plans[clampTrack (track)];
}

juce::String TarvikAudioProcessor::getLyricText (int track) const
{
    const juce::ScopedLock lock (projectLock);

    return patternAt (getCurrentPatternIndex()).lyricTexts[clampTrack (track)];
}

LanguageMode TarvikAudioProcessor::getTrackLanguage (int track) const noexcept
{
    const juce::ScopedLock lock (projectLock);

    return patternAt (getCurrentPatternIndex()).languages[clampTrack (track)];
}

int TarvikAudioProcessor::getPatternBars (int pattern) const noexcept
{
    const auto beats = patternAt (pattern).song.loopLengthBeats;

    if (! std::isfinite (beats))
        return 1;

    // Four beats make a bar, rounded to the nearest: 16 beats give 4, 6 give 2 (1.5 rounded up), 0
    // gives 1 and 300 gives 64. The inner limit keeps the number within what lround can return as
    // a long.
    return (int) juce::jlimit (1L, 64L, std::lround (juce::jlimit (0.0, 1.0e6, beats) * 0.25));
}

juce::String TarvikAudioProcessor::getPatternName (int pattern) const
{
    const juce::ScopedLock lock (projectLock);

    const auto& name = patternAt (pattern).name;
    // An unnamed pattern shows its one-based number, so slot 0 reads "1".
    return name.isEmpty() ? juce::String (clampPattern (pattern) + 1) : name;
}

bool TarvikAudioProcessor::isPatternInChain (int pattern) const noexcept
{
    return patternAt (pattern).song.chainAct != 0;
}

bool TarvikAudioProcessor::patternHasNotes (int pattern) const noexcept
{
    const auto& song = patternAt (pattern).song;
    // Only enabled tracks count: a pattern whose notes all sit on a disabled track reports none.
    const auto n = getEnabledTrackCount();

    for (int t = 0; t < n; ++t)
        if (song.tracks[t].count > 0)
            return true;

    return false;
}

juce::StringArray TarvikAudioProcessor::getLyricHistory (int track) const
{
    const juce::ScopedLock lock (projectLock);

    const auto t = clampTrack (track);
    juce::StringArray lines;
    lines.addLines (parameters.state.getProperty (StateIds::lyricHistory[t]).toString());

    // Runs backwards so that a removal does not shift the lines still to be checked.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty())
            lines.remove (i);

    const auto current = getLyricText (t).trim();

    // The current lyric joins the returned list only; the tree is left as it was. The comparison
    // ignores case.
    if (current.isNotEmpty() && ! lines.contains (current, true))
        lines.insert (0, current);

    return lines;
}

std::pair<int, int> TarvikAudioProcessor::getEditorSize() const
{
    const juce::ScopedLock lock (projectLock);

    // The tree's size wins over the stored one, and either is brought within the limits that
    // setEditorSize keeps.
    const auto& state = parameters.state;
    const int width = state.hasProperty (StateIds::editorWidth) ? (int) state.getProperty (StateIds::editorWidth) : storedEditorWidth;
    const int height = state.hasProperty (StateIds::editorHeight) ? (int) state.getProperty (StateIds::editorHeight) : storedEditorHeight;
    return { juce::jlimit (1336, 2400, width), juce::jlimit (720, 1600, height) };
}

// Selection and content --------------------------------------------------------

void TarvikAudioProcessor::setCurrentPattern (int pattern, bool notifyHost)
{
    const juce::ScopedLock lock (projectLock);

    const auto c = clampPattern (pattern);
    // Stored ahead of the parameter write, so a listener called during the notification already
    // finds the new index here.
    storedCurrentPattern = c;

    if (auto* select = parameters.getParameter (globalParameterId (GlobalParam::patternSelect)))
    {
        const auto& range = select->getNormalisableRange();
        // The parameter counts patterns from 1, the bank from 0: index 4 is shown as 5. Its
        // normalised value is turned back into that number, and a parameter that already shows the
        // right one is not written or notified again.
        const auto shown = juce::jlimit (1L, 12L, std::lround (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, select->getValue())))));

        if (shown != c + 1)
        {
            const auto normalised = range.convertTo0to1 (range.snapToLegalValue ((float) (c + 1)));

            if (notifyHost)
                select->setValueNotifyingHost (normalised);
            else
                select->setValue (normalised);
        }
    }

    // Brings the tree and the live counters over to the newly selected slot; without this they
    // would still describe the previous pattern.
    const auto& slot = patternAt (c);

    for (int t = 0; t < numTracks; ++t)
    {
        parameters.state.setProperty (StateIds::lyricText[t], slot.lyricTexts[t], nullptr);
        parameters.state.setProperty (StateIds::languageMode[t], (int) slot.languages[t], nullptr);
        liveSyllableCount[(size_t) t] = slot.plans[t].lyricCount;
    }
}

// Also serves as a plain rebuild: callers pass the slot's own text after changing its notes or
// language. With publishSong false the caller must publish the song afterwards, because the
// rebuild rewrites note indices in it.
void TarvikAudioProcessor::setLyricText (int pattern, int track, const juce::String& text, bool publishSong)
{
    const juce::ScopedLock lock (projectLock);

    const auto p = clampPattern (pattern);
    const auto t = clampTrack (track);
    auto& slot = patternAt (p);
    slot.lyricTexts[t] = text;

    const bool isCurrent = p == getCurrentPatternIndex();

    if (isCurrent)
        parameters.state.setProperty (StateIds::lyricText[t], text, nullptr);

    rebuildTrackPlan (slot, t);
    publishSyllablePlan (p, t);

    if (isCurrent)
    {
        liveSyllableCount[(size_t) t] = slot.plans[t].lyricCount;
        // The old cursor position belonged to the plan just replaced.
        liveSyllableCursor[(size_t) t] = -1;
    }

    if (publishSong)
        publishPatternSong (p, true);
}

void TarvikAudioProcessor::rebuildTrackPlan (Pattern& slot, int track)
{
    const auto t = clampTrack (track);
    auto& plan = slot.plans[t];
    const auto mode = slot.languages[t];

    // The lyric half comes first, since the note texts below are matched against its syllables.
    buildSyllablePlan (slot.lyricTexts[t], plan, ++slot.planRevisions[t], mode);

    // The note-text half: one syllable for each distinct text typed on a note.
    plan.noteTextCount = 0;
    juce::StringArray texts; // index for index with plan.noteText
    auto& notes = slot.song.tracks[t];

    // Notes whose text differs only in case share one entry. With "la", "LA" and "di" typed on
    // three notes, the indices become 0, 0 and 1 and noteTextCount ends at 2.
    for (int i = 0; i < juce::jlimit (0, maxNotesPerTrack, notes.count); ++i)
    {
        auto& note = notes.notes[i];
        // Stays -1 when the note has no text, the text yields no letters or phonemes, or the plan
        // is full.
        note.noteTextIndex = -1;

        const auto text = syllableTextToString (note.txt).trim();

        if (text.isEmpty())
            continue;

        const auto shared = texts.indexOf (text, true);

        if (shared >= 0)
        {
            note.noteTextIndex = (std::int16_t) shared;
            continue;
        }

        // Goes on instead of stopping: later notes must still have their old index cleared, and
        // may share an entry that already exists.
        if (plan.noteTextCount >= SyllablePlan::maxSyllables)
            continue;

        auto& target = plan.noteText[plan.noteTextCount];
        bool found = false;

        // A text equal to a lyric syllable takes over that syllable as the lyric built it, rather
        // than being converted on its own as a separate word.
        for (int k = 0; k < juce::jmin (plan.lyricCount, SyllablePlan::maxSyllables); ++k)
        {
            if (syllableTextToString (plan.lyric[k].text).trim().equalsIgnoreCase (text))
            {
                target = plan.lyric[k];
                found = true;
                break;
            }
        }

        if (! found)
        {
            // In automatic mode the language is detected from this short text alone, not from the
            // whole lyric.
            const auto lang = mode == Language::automatic ? detectLanguage (text) : mode;
            const bool swedish = lang == Language::swedish;
            const auto letters = keepWordLetters (digitsToWords (text, swedish));

            if (letters.isEmpty())
                continue;

            const auto codes = wordToPhonemes (letters, mode, swedish);

            // Leaving here has not touched the target or the count, so the next text reuses the
            // same entry.
            if (codes.empty())
                continue;

            // A note takes one syllable: only the first of a longer text is kept. If the split
            // gives none, all the codes are used together.
            const auto syllables = syllabifyPhonemes (codes);
            buildSyllable (target, syllables.empty() ? codes : syllables.front(), text, swedish);
        }

        // Index, count and texts advance together; if one were skipped, later shared lookups would
        // point at the wrong syllable.
        note.noteTextIndex = (std::int16_t) plan.noteTextCount;
        ++plan.noteTextCount;
        texts.add (text);
    }
}

void TarvikAudioProcessor::setTrackLanguage (int track, LanguageMode mode)
{
    const juce::ScopedLock lock (projectLock);

    const auto t = clampTrack (track);
    const auto c = getCurrentPatternIndex();
    auto& slot = patternAt (c);
    // An out-of-range mode is limited to 0..2 before it is stored, and setLyricText then rebuilds
    // the unchanged text in the new language and publishes plan and song.
    slot.languages[t] = (LanguageMode) juce::jlimit (0, 2, (int) mode);
    parameters.state.setProperty (StateIds::languageMode[t], (int) slot.languages[t], nullptr);
    setLyricText (c, t, slot.lyricTexts[t], true);
}

void TarvikAudioProcessor::setCurrentPatternSong (const SequencerSong& song)
{
    const juce::ScopedLock lock (projectLock);

    const auto c = getCurrentPatternIndex();
    auto& slot = patternAt (c);
    const auto before = totalNoteCount (slot.song);
    const auto keptChain = slot.song.chainAct;

    slot.song = song;

    const auto after = totalNoteCount (slot.song);
    // The incoming song's own chain flag is ignored. The first notes in an empty pattern switch it
    // on (0 notes before, 3 after gives 1); in other cases the slot keeps its flag, so a filled
    // pattern taken out of the chain stays out while it is edited.
    slot.song.chainAct = (before == 0 && after > 0) ? (std::uint8_t) 1 : keptChain;

    // The new notes may carry other texts, so each track's plan is rebuilt. The song waits until
    // all are done and goes out once.
    for (int t = 0; t < numTracks; ++t)
        setLyricText (c, t, slot.lyricTexts[t], false);

    publishPatternSong (c, true);
}

void TarvikAudioProcessor::clearPatternNotes (int pattern)
{
    const juce::ScopedLock lock (projectLock);

    auto& song = patternAt (pattern).song;

    for (auto& track : song.tracks)
    {
        // Only the counts drop to zero. Lyrics, loop length and chain flag stay, and as no notes
        // remain there is nothing to sanitise.
        track.count = 0;

        for (auto& lane : track.lanes)
            lane.count = 0;
    }

    publishPatternSong (pattern, false);
}

void TarvikAudioProcessor::setPatternName (int pattern, const juce::String& name)
{
    const juce::ScopedLock lock (projectLock);

    // An empty result makes getPatternName fall back to the number. The name lies beside the song
    // in the slot, so nothing is published.
    patternAt (pattern).name = name.trim().substring (0, maxPatternNameLength);
}

void TarvikAudioProcessor::setPatternInChain (int pattern, bool inChain)
{
    const juce::ScopedLock lock (projectLock);

    auto& song = patternAt (pattern).song;
    const std::uint8_t value = inChain ? 1 : 0;

    // An unchanged flag causes no new revision and no publication.
    if (song.chainAct == value)
        return;

    song.chainAct = value;
    publishPatternSong (pattern, false);
}

// Tells where a slot's content ends up after a move. From 2 to 5: 2 becomes 5, 3..5 become 2..4,
// the rest stay. From 5 to 2: 5 becomes 2 and 2..4 become 3..5. It has to agree with the shifting
// loops in movePattern.
int patternSlotAfterMove (int slot, int from, int to) noexcept
{
    if (slot == from)
        return to;

    if (from < slot && slot <= to)
        return slot - 1;

    if (to <= slot && slot < from)
        return slot + 1;

    return slot;
}

void TarvikAudioProcessor::movePattern (int from, int to)
{
    const juce::ScopedLock lock (projectLock);

    from = clampPattern (from);
    to = clampPattern (to);

    if (from == to)
        return;

    // A Pattern is large, so the temporary copy goes on the heap rather than the stack.
    auto moving = std::make_unique<Pattern> (bank[(size_t) from]);

    // Each loop walks from the vacated slot towards the target, so a slot is copied out before it
    // is overwritten.
    if (from < to)
        for (int i = from; i < to; ++i)
            bank[(size_t) i] = bank[(size_t) i + 1];
    else
        for (int i = from; i > to; --i)
            bank[(size_t) i] = bank[(size_t) i - 1];

    bank[(size_t) to] = *moving;

    // Slots outside this span kept their content and need no publication.
    for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
    {
        for (int t = 0; t < numTracks; ++t)
            publishSyllablePlan (i, t);

        publishPatternSong (i, false);
    }

    // The piano roll's per-pattern histories move the same way; the global
    // steps must keep naming the pattern they were recorded for.
    movePatternEditUndoEntries (undoStack, from, to);
    movePatternEditUndoEntries (redoStack, from, to);

    // The selection follows its content: with pattern 3 current, a move from 2 to 5 selects 2.
    setCurrentPattern (patternSlotAfterMove (getCurrentPatternIndex(), from, to), true);
}

void TarvikAudioProcessor::copyPatternToClipboard (int pattern)
{
    const juce::ScopedLock lock (projectLock);

    *patternClipboard = patternAt (pattern);
    hasPatternClipboard = true;
}

bool TarvikAudioProcessor::pastePatternFromClipboard (int pattern)
{
    const juce::ScopedLock lock (projectLock);

    if (! hasPatternClipboard)
        return false;

    const auto p = clampPattern (pattern);
    auto& slot = patternAt (p);
    // Replaces the whole slot, with name, languages and chain flag. The clipboard is copied, not
    // emptied, so it can be pasted again.
    slot = *patternClipboard;

    for (int t = 0; t < numTracks; ++t)
        setLyricText (p, t, slot.lyricTexts[t], false);

    publishPatternSong (p, true);

    // setLyricText has mirrored the lyrics but not the languages; selecting the slot again brings
    // those into the tree too.
    if (p == getCurrentPatternIndex())
        setCurrentPattern (p, true);

    return true;
}

void TarvikAudioProcessor::addLyricHistoryEntry (int track, const juce::String& text)
{
    const juce::ScopedLock lock (projectLock);

    const auto t = clampTrack (track);
    // History is stored as one string split at newlines, so an entry must fit on a single line.
    const auto line = text.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ').trim();

    if (line.isEmpty())
        return;

    // This list includes the current lyric, which is therefore stored along with the new line.
    auto lines = getLyricHistory (t);

    // An earlier copy is dropped whatever its case, so a repeated line moves to the front in its
    // newest spelling.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].equalsIgnoreCase (line))
            lines.remove (i);

    lines.insert (0, line);

    while (lines.size() > maxLyricHistoryLines)
        lines.remove (lines.size() - 1);

    parameters.state.setProperty (StateIds::lyricHistory[t], lines.joinIntoString ("\n"), nullptr);
}

void TarvikAudioProcessor::clearLyricHistory (int track)
{
    const juce::ScopedLock lock (projectLock);

    parameters.state.setProperty (StateIds::lyricHistory[clampTrack (track)], juce::String(), nullptr);
}

// Tracks, transport and switches -------------------------------------------------

void TarvikAudioProcessor::setEnabledTrackCount (int n)
{
    const juce::ScopedLock lock (projectLock);

    const auto count = juce::jlimit (1, numTracks, n);
    enabledTrackCount = count;
    parameters.state.setProperty (StateIds::enabledTracks, count, nullptr);

    // Keeps the active track among the enabled ones: with index 2 active, a count of 2 moves it to
    // 1.
    if (activeTrackIndex.load() >= count)
        activeTrackIndex = count - 1;
}

void TarvikAudioProcessor::setActiveTrack (int track)
{
    activeTrackIndex = juce::jlimit (0, getEnabledTrackCount() - 1, track);
}

void TarvikAudioProcessor::setTransportRunning (bool running)
{
    transportRunning = running;

    // Stopping puts the live cursors back to -1; starting leaves them alone.
    if (! running)
    {
        ++liveCursorResetRequests;

        for (auto& cursor : liveSyllableCursor)
            cursor = -1;
    }
}

void TarvikAudioProcessor::requestTransportReset()
{
    ++transportResetRequests;
}

void TarvikAudioProcessor::requestSeek (double beat)
{
    // The target must be written before the count is raised, or a new request could be paired with
    // the old target. A non-finite beat seeks to 0, and 3000 is limited to 2048.
    seekTargetBeat = std::isfinite (beat) ? juce::jlimit (0.0, 2048.0, beat) : 0.0;
    ++seekRequests;
}

void TarvikAudioProcessor::resetLiveSyllableCursors()
{
    ++liveCursorResetRequests;

    for (auto& cursor : liveSyllableCursor)
        cursor = -1;
}

void TarvikAudioProcessor::syncSwitchParameter (int globalIndex, bool on, bool notifyHost)
{
    auto* parameter = parameters.getParameter (globalParameterId (globalIndex));

    // The switch reads as on from 0.5 upwards. One that already agrees is not written, which
    // spares the host a needless notification.
    if (parameter == nullptr || (parameter->getValue() >= 0.5f) == on)
        return;

    if (notifyHost)
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    else
        parameter->setValue (on ? 1.0f : 0.0f);
}

void TarvikAudioProcessor::setPatternChainEnabled (bool on, bool notifyHost)
{
    const juce::ScopedLock lock (projectLock);

    storedChainEnabled = on;
    syncSwitchParameter (GlobalParam::patternChain, on, notifyHost);
}

void TarvikAudioProcessor::setDawSyncEnabled (bool on, bool notifyHost)
{
    const juce::ScopedLock lock (projectLock);

    storedDawSync = on;
    parameters.state.setProperty (StateIds::dawSync, on, nullptr);
    syncSwitchParameter (GlobalParam::dawSyncParam, on, notifyHost);
}

void TarvikAudioProcessor::setEditorSize (int width, int height)
{
    const juce::ScopedLock lock (projectLock);

    // Too small a size is refused whole, too large a one is capped: 1300 x 800 changes nothing,
    // 3000 x 800 stores 2400 x 800.
    if (width <= 1335 || height <= 719)
        return;

    storedEditorWidth = juce::jmin (width, 2400);
    storedEditorHeight = juce::jmin (height, 1600);
    parameters.state.setProperty (StateIds::editorWidth, storedEditorWidth, nullptr);
    parameters.state.setProperty (StateIds::editorHeight, storedEditorHeight, nullptr);
}
