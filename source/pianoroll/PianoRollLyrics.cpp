// Lyrics onto notes: the inline field over a note's lyric tag, and the lyric
// line written into the region's notes or turned into new ones. Message
// thread only.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include "pianoroll/LyricProsody.h"

#include <cmath>
#include <cstring>

namespace
{
    using pianoRollGeometry::keyColumnWidth;
    // Beats are compared with this slack, because a start or length that went through arithmetic
    // need not be bit for bit the same.
    constexpr double beatTolerance = 1.0e-4;

    /** Runs an action on the roll later, when both the roll and the reporting
        field still exist; the field is deleted and replaced by then at times. */
    template <typename Action>
    void postForField (TarvikPianoRoll& roll, juce::TextEditor& field, Action action)
    {
        // Both pointers turn null when their component is deleted, so a message that arrives too
        // late does nothing.
        juce::Component::SafePointer<TarvikPianoRoll> safeRoll (&roll);
        juce::Component::SafePointer<juce::TextEditor> safeField (&field);

        juce::MessageManager::callAsync ([safeRoll, safeField, action]
        {
            auto* r = safeRoll.getComponent();
            auto* f = safeField.getComponent();

            // The field is handed on so that the action can compare it with the roll's current
            // editor: it may still exist and yet no longer be the one in use.
            if (r != nullptr && f != nullptr)
                action (*r, f);
        });
    }

    // Only a single "-" or "_" counts as a hold. A longer text that starts with one of them, such
    // as "-a", is an ordinary syllable.
    bool isHoldText (const char txt[16]) noexcept
    {
        return (txt[0] == '-' || txt[0] == '_') && txt[1] == 0;
    }

    void writeSyllableText (Note& note, const Syllable& syllable) noexcept
    {
        // The whole array is cleared first, so that nothing of a longer earlier text stays behind
        // the new one.
        std::memset (note.txt, 0, sizeof (note.txt));
        copySyllableText (note.txt, syllable.text, syllableTextLength (syllable.text));
    }
}

//==============================================================================
int TarvikPianoRoll::lyricTagAt (float x, float y) const noexcept
{
    const auto strip = lyricStripRect();
    const float top = strip.getY();
    const float height = strip.getHeight();

    if (x < keyColumnWidth || x >= keyColumnWidth + gridWidth() || y < top || y >= top + height)
        return -1;

    // The tags leave 1 px free at the top and bottom of the strip, and a press there hits no note.
    if (y < top + 1.0f || y >= top + 1.0f + (height - 2.0f))
        return -1;

    const double ppb = pixelsPerBeat();
    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];

    // The last note is drawn last, on top.
    for (int i = juce::jmin (track.count, maxNotesPerTrack) - 1; i >= 0; --i)
    {
        const auto& note = track.notes[i];
        const double x0 = keyColumnWidth + (note.start - viewStartBeat) * ppb;

        // A tag is 2 px narrower than its note but at least 26 px wide. Half a beat at 40 px per
        // beat would give 18 px and gets 26, so it can reach over the next note's tag; the
        // backward search then picks the later one.
        if (x >= x0 && x < x0 + juce::jmax (note.len * ppb - 2.0, 26.0))
            return i;
    }

    return -1;
}

//==============================================================================
void TarvikPianoRoll::rememberInlineEditNote (int note) noexcept
{
    inlineEditNote = note;
    // A pitch of -1 marks that no note is remembered, and findInlineEditNote() tests for it. It is
    // set first so that an invalid index cannot leave the values of an earlier note in force.
    inlineEditMidi = -1;

    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];

    if (note >= 0 && note < track.count)
    {
        inlineEditStart = track.notes[note].start;
        inlineEditLen = track.notes[note].len;
        inlineEditMidi = track.notes[note].midi;
    }
}

// The note is looked up by start, length and pitch, because its index can change while the field
// is open. If it was moved, resized or deleted meanwhile, the answer is -1; among equal notes the
// first one wins.
int TarvikPianoRoll::findInlineEditNote() const noexcept
{
    if (inlineEditMidi < 0)
        return -1;

    const auto& track = workingSong.tracks[juce::jlimit (0, numTracks - 1, activeTrack)];

    for (int i = 0; i < juce::jmin (track.count, maxNotesPerTrack); ++i)
    {
        const auto& note = track.notes[i];

        if (note.midi == inlineEditMidi
            && std::abs (note.start - inlineEditStart) <= beatTolerance
            && std::abs (note.len - inlineEditLen) <= beatTolerance)
            return i;
    }

    return -1;
}

// Opens the field over one note of the active track. An index outside the track returns before the
// current field is closed.
void TarvikPianoRoll::beginInlineLyricEdit (int note)
{
    const int t = juce::jlimit (0, numTracks - 1, activeTrack);
    const auto& track = workingSong.tracks[t];

    if (note < 0 || note >= juce::jmin (track.count, maxNotesPerTrack))
        return;

    closeInlineLyricEditor();
    rememberInlineEditNote (note);

    const Note& n = track.notes[note];
    auto initial = syllableTextToString (n.txt);

    if (initial.isEmpty())
    {
        // The note's own text is empty: start from the lyric syllable it sings.
        const auto& plan = processor.getSyllablePlan (t);
        const int p = juce::jmin ((int) plan.lyricCount, SyllablePlan::maxSyllables);

        // The double remainder brings any index into 0..p-1, negative ones too: with 5 syllables,
        // index 7 gives 2 and index -1 gives 4.
        if (p >= 1)
            initial = syllableTextToString (plan.lyric[(p + (n.syllableIndex % p)) % p].text);
    }

    const auto strip = lyricStripRect();
    const double ppb = pixelsPerBeat();
    const int w = (int) juce::jlimit (76.0, 130.0, n.len * ppb);
    // Keeps the field inside the grid on the right. In a grid narrower than the field the limit
    // falls back to the key column, so that jlimit never gets an upper bound below its lower one.
    const int rightmost = juce::jmax ((int) keyColumnWidth, (int) keyColumnWidth + (int) gridWidth() - w);
    const int x = juce::jlimit ((int) keyColumnWidth, rightmost,
                                (int) (keyColumnWidth + (n.start - viewStartBeat) * ppb));

    auto field = std::make_unique<LyricTabTextEditor>();
    juce::Component::SafePointer<TarvikPianoRoll> safeRoll (this);

    // The field must not be deleted inside its own key handler: the move
    // happens from a posted message.
    field->onTab = [safeRoll] (int step)
    {
        juce::MessageManager::callAsync ([safeRoll, step]
        {
            if (auto* r = safeRoll.getComponent())
                r->commitInlineLyricEdit (step);
        });
    };

    field->setMultiLine (false, false);
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff121720u));
    field->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffffu));
    field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffe3964au));
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffe3964au));
    field->setFont (juce::Font (12.0f, juce::Font::bold));
    // The text is set without a change message, and selected next so that typing replaces it.
    field->setText (initial, false);
    field->selectAll();

    inlineEditor = std::move (field);
    inlineEditor->setBounds (x, (int) strip.getY(), w, (int) strip.getHeight());
    inlineEditor->addListener (this);
    addAndMakeVisible (*inlineEditor);
    // The focus is taken last, since a component must be on screen to receive it.
    inlineEditor->grabKeyboardFocus();
}

void TarvikPianoRoll::commitInlineLyricEdit (int step)
{
    storeInlineLyricEdit (step, nullptr);
}

// Stores the field's text in its note, then opens the field of the note that lies step places
// further, or returns the focus to the roll when step is 0 or leads past either end.
// activeTextForUndo is the track's lyric line from before a change, to be kept in the undo step;
// null means the current line is still the right one.
void TarvikPianoRoll::storeInlineLyricEdit (int step, const juce::String* activeTextForUndo)
{
    if (inlineEditor == nullptr || inlineEditNote < 0)
        return;

    // The text is read before the field is closed, as it goes away with it.
    const auto text = inlineEditor->getText().trim();
    closeInlineLyricEditor();

    // After a host's pattern switch the field's note belongs to the other pattern.
    const int n = reloadIfPatternChanged() ? -1 : findInlineEditNote();

    // Without its note the typed text is dropped, and no undo step is made.
    if (n < 0)
    {
        grabKeyboardFocus();
        return;
    }

    const int t = juce::jlimit (0, numTracks - 1, activeTrack);

    if (activeTextForUndo != nullptr)
    {
        auto snapshot = captureSnapshot();
        // The snapshot would hold the present lyric line. Putting the earlier one in lets a single
        // undo bring back both the line and the note's text.
        snapshot.lyricTexts[t] = *activeTextForUndo;
        pushUnmarkedSnapshot (std::move (snapshot));
        processor.pushPatternEditUndoMarker (historySlot());
    }
    else
    {
        pushUndoSnapshot();
    }

    auto& note = workingSong.tracks[t].notes[n];
    // An empty field leaves the note without text of its own, so beginInlineLyricEdit() offers the
    // planned syllable the next time.
    std::memset (note.txt, 0, sizeof (note.txt));

    if (text.isNotEmpty())
        copySyllableText (note.txt, text);

    commitNotes();

    const int next = n + step;

    if (step != 0 && next >= 0 && next < workingSong.tracks[t].count)
        beginInlineLyricEdit (next);
    else
        grabKeyboardFocus();
}

//==============================================================================
void TarvikPianoRoll::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    postForField (*this, editor, [] (TarvikPianoRoll& roll, juce::TextEditor* field)
    {
        // Return stores the text and moves on to the following note, unless another field has
        // taken this one's place by then.
        if (roll.inlineEditor.get() == field)
            roll.commitInlineLyricEdit (1);
    });
}

// Escape closes the field without storing, so the note and the undo history stay as they were.
void TarvikPianoRoll::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    postForField (*this, editor, [] (TarvikPianoRoll& roll, juce::TextEditor* field)
    {
        if (roll.inlineEditor.get() == field)
        {
            roll.closeInlineLyricEditor();
            roll.grabKeyboardFocus();
        }
    });
}

// Clicking elsewhere stores the text as Return does, but with step 0, so no further field opens.
void TarvikPianoRoll::textEditorFocusLost (juce::TextEditor& editor)
{
    postForField (*this, editor, [] (TarvikPianoRoll& roll, juce::TextEditor* field)
    {
        if (roll.inlineEditor.get() == field)
            roll.commitInlineLyricEdit (0);
    });
}

//==============================================================================
void TarvikPianoRoll::distributeLyricText (bool force, const juce::String* previousText, bool flatRoot)
{
    // A note text still being typed is stored first, as a press in the roll does;
    // its step counts against the line that stood before.
    storeInlineLyricEdit (0, previousText);
    // The call above returns early when no field is open, before its own check for a pattern
    // switch. The check is therefore needed here, before the track is read.
    reloadIfPatternChanged();

    const int t = juce::jlimit (0, numTracks - 1, activeTrack);
    const SyllablePlan& plan = processor.getSyllablePlan (t);
    const int n = juce::jmin ((int) plan.lyricCount, SyllablePlan::maxSyllables);

    // A line without syllables ends here, before an undo step is made or a note is touched.
    if (n < 1)
        return;

    // The working region: the L-R region when it is on and not degenerate.
    const double span = juce::jmax (workingSong.loopLengthBeats, 2.0);
    double rs = 0.0, re = span;

    if (workingSong.regEn && workingSong.regEnd > workingSong.regStart + 0.1)
    {
        // The region is held inside the pattern and at least half a beat long. In a span of 16, a
        // region from 15.8 to 20 becomes 15.5 to 16, and one from 4 to 4.2 becomes 4 to 4.5.
        rs = juce::jlimit (0.0, juce::jmax (span - 0.5, 0.0), workingSong.regStart);
        re = workingSong.regEnd > span ? span : juce::jmax (workingSong.regEnd, rs + 0.5);
    }

    auto& track = workingSong.tracks[t];
    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);
    auto inRegion = [rs, re] (const Note& note)
    {
        // Both limits are moved down by the tolerance. With a region from 4 to 8, a note at
        // 3.99995 is inside and one at 7.99995 already belongs to what follows, so a note never
        // counts for two adjoining regions.
        return note.start >= rs - beatTolerance && note.start < re - beatTolerance;
    };

    int targets[maxNotesPerTrack];
    int targetCount = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& note = track.notes[i];

        // Muted and held notes take no syllable: they keep their text, and the line runs on over
        // them to the next note.
        if (! note.mut && ! isHoldText (note.txt) && inRegion (note))
            targets[targetCount++] = i;
    }

    // The snapshot has to be taken before either branch below changes notes. As in
    // storeInlineLyricEdit(), it gets the earlier lyric line if one was passed.
    auto snapshot = captureSnapshot();

    if (previousText != nullptr)
        snapshot.lyricTexts[t] = *previousText;

    pushUnmarkedSnapshot (std::move (snapshot));
    processor.pushPatternEditUndoMarker (historySlot());

    // Existing notes keep their pitch and timing and only get new text. With force, or with no
    // note to fill, the region is written anew further down.
    if (! force && targetCount > 0)
    {
        // The line starts over when there are more notes than syllables: 5 notes and 3 syllables
        // take 0, 1, 2, 0, 1. With fewer notes the remaining syllables are left out.
        for (int k = 0; k < targetCount; ++k)
            writeSyllableText (track.notes[targets[k]], plan.lyric[k % n]);

        commitNotes();
        repaint();
        return;
    }

    // Words, syllables, melody and timing of the line.
    const auto words = splitProsodyWords (processor.getLyricText (t), plan.language == Language::swedish);
    auto prosody = mapSyllablesToWords (words, plan.lyric, n);

    // With flatRoot the prosody keeps no melody from this step, and the same flag goes on to the
    // timing and the placement.
    if (! flatRoot)
        applyProsodyMelody (prosody);

    double bpm = processor.getDisplayBpm();
    // The test for a finite value comes first, because a NaN passes through jlimit unchanged.
    bpm = std::isfinite (bpm) ? juce::jlimit (40.0, 240.0, bpm) : 120.0;
    const auto timings = prosodyTimings (plan.lyric, prosody, bpm, flatRoot);

    // Every note inside the region gives way, muted and held ones too.
    int kept = 0;

    // The notes to keep are moved forward in place. The write index never passes the read index,
    // so no note is overwritten before it was looked at.
    for (int i = 0; i < count; ++i)
        if (! inRegion (track.notes[i]))
            track.notes[kept++] = track.notes[i];

    track.count = kept;

    ProsodyPlacement placement;
    placement.regionStart = rs;
    placement.regionEnd = re;
    placement.snap = snapEnabled;
    // Coarse grids are cut to half a beat for the placement, so a 4-beat grid still places
    // syllables on half beats. Without snapping the step is 1/32.
    placement.grid = snapEnabled ? juce::jlimit (1.0 / 32.0, 0.5, gridBeats()) : 1.0 / 32.0;
    placement.scaleRoot = workingSong.scRoot;
    placement.scaleType = workingSong.scType;
    placement.root = prosodyRootNote (workingSong.scRoot, workingSong.scType);
    placement.flatRoot = flatRoot;
    // The loop below appends without a check of its own and relies on the placement to return no
    // more notes than this.
    placement.room = maxNotesPerTrack - kept;

    const auto placed = placeProsodyNotes (placement, plan.lyric, prosody, timings);

    for (const auto& note : placed)
        track.notes[track.count++] = note;

    if (! placed.empty() && ! foldMode)
    {
        // The view is centred on the middle of the new pitches. With 24 visible notes from 48 up,
        // a line from 70 to 76 reaches the edge row 71, so the lowest note becomes 73 - 12 = 61.
        int lo = placed.front().midi, hi = lo;

        for (const auto& note : placed)
        {
            lo = juce::jmin (lo, (int) note.midi);
            hi = juce::jmax (hi, (int) note.midi);
        }

        // Bring the new line into view when it reaches the edge rows.
        if (hi >= lowestMidiNote + visibleNotesCount - 1 || lo <= lowestMidiNote)
            lowestMidiNote = juce::jlimit (24, 108 - visibleNotesCount,
                                           (hi + lo) / 2 - visibleNotesCount / 2);
    }

    commitNotes();
    repaint();
}
