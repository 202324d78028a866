/*
 * Exercises editing a note's lyric in a small text field laid over its tag in the piano roll. The
 * first test drives the field alone; the others build a three-note song through setNotes, open the
 * field with beginInlineLyricEdit, act on it through keys, direct handler calls or mouse presses,
 * and then compare the processor's stored song with the roll's editing state. Key and focus
 * reports are queued, so a test pumps the message queue before it looks at their outcome. The note
 * texts, the undo histories and the number of child fields are checked together, because an edit
 * has to leave them in step.
 */
#include "pianoroll/RollFixture.h"

#include <cstring>
#include <vector>

namespace
{
    // Builds a note with just its time, pitch and text set; whatever else Note holds keeps its
    // default. The text is decoded as UTF-8, so escaped Swedish letters in the tests arrive as
    // single characters.
    Note makeNote (double start, double len, int midi, const char* text = "")
    {
        Note note;
        note.start = start;
        note.len = len;
        note.midi = (std::uint8_t) midi;
        copySyllableText (note.txt, juce::String::fromUTF8 (text));
        return note;
    }

    juce::String textOf (const Note& note)
    {
        return syllableTextToString (note.txt);
    }

    // Counts by walking the roll's direct children and testing their type, independently of the
    // inlineEditor pointer. A replaced field that stayed attached to the roll would thus show up
    // as a count of 2.
    int countFields (const juce::Component& roll)
    {
        int n = 0;

        for (auto* child : roll.getChildren())
            if (dynamic_cast<LyricTabTextEditor*> (child) != nullptr)
                ++n;

        return n;
    }
}

//==============================================================================
TEST (LyricTabTextEditorKeys, TabReportsItsDirectionAndIsAlwaysConsumed)
{
    LyricTabTextEditor field;
    EXPECT_TRUE (field.getName().isEmpty());

    // Without a handler Tab is still used, so it never moves the focus on.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));

    // The handler holds a reference to this vector, so it must outlive the key presses below.
    std::vector<int> steps;
    field.onTab = [&steps] (int step) { steps.push_back (step); };
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    // A plain Tab reports 1 and Shift+Tab reports -1, in the order pressed. The press made before
    // the handler was set leaves no entry.
    EXPECT_EQ (steps, (std::vector<int> { 1, -1 }));
    EXPECT_TRUE (field.getText().isEmpty());

    // Other keys are the text field's own.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_EQ (field.getText(), "a");
    EXPECT_EQ (steps.size(), 2u);
}

//==============================================================================
class RollInlineLyrics : public RollFixture
{
protected:
    // A beat b lies at x = 48 + (b - viewStartBeat) * 75, and the grid ends at 648. The expected
    // coordinates in these tests follow from that, so changing the zoom here means working them
    // out again.
    void SetUp() override
    {
        RollFixture::SetUp();
        access->visibleBeats = 8.0;  // 75 px per beat across the 600 px grid
        access->viewStartBeat = 0.0;
        setNotes ({ makeNote (0.0, 1.0, 60, "do"), makeNote (1.0, 1.0, 62, "re"), makeNote (2.0, 1.0, 64, "mi") });
    }

    // Notes are written by position without sorting. Callers list them in start order so that the
    // list index is also the note index the tests pass on.
    void setNotes (const std::vector<Note>& notes)
    {
        editCurrentSong ([&] (SequencerSong& s)
        {
            s.loopLengthBeats = 16.0;
            auto& track = s.tracks[0];
            track.count = (int) notes.size();

            for (std::size_t i = 0; i < notes.size(); ++i)
                track.notes[i] = notes[i];

            // Emptying the other two tracks makes sure that a tag found or a text stored can only
            // belong to track 0.
            s.tracks[1].count = 0;
            s.tracks[2].count = 0;
        });
        tick();
    }

    // Reads the processor's song and not the roll's working copy, so a text seen here has really
    // been committed.
    const TrackNotes& track() const { return processor->getCurrentPatternSong().tracks[0]; }
    // The roll keeps ownership and the pointer is null while no field is open. Fetch it afresh
    // after anything that may close or replace the field, since an older pointer may dangle.
    LyricTabTextEditor* field() const { return access->inlineEditor.get(); }
    // Snapshots are kept per pattern, so the count is taken for the current one. Tests compare it
    // with an earlier value instead of a fixed number, as the setup may have recorded steps
    // itself.
    std::size_t rollUndoSize() const { return access->undoSnapshots[(size_t) processor->getCurrentPatternIndex()].size(); }
};

TEST_F (RollInlineLyrics, LyricTagsAreFoundInTheStripWithTheLastNoteOnTop)
{
    // Strip 284..304; tags at least 26 px wide, two pixels short of the note.
    setNotes ({ makeNote (1.0, 1.0, 60), makeNote (1.5, 0.1, 62), makeNote (7.9, 2.0, 64) });
    struct Case { float x, y; int expected; };
    // Note 0 starts at 48 + 75 = 123 and its tag is 75 - 2 = 73 px wide, so 195.9 hits and 196
    // misses. Note 1 is 7.5 px long, gets the least width of 26 and covers 160.5 to 186.5, lying
    // over note 0 until there. Vertically the tag is one pixel inside the strip at both ends. Note
    // 2 runs past the grid, yet 648 is already outside.
    const Case cases[] = {
        { 130.0f, 290.0f, 0 }, { 123.0f, 290.0f, 0 }, { 122.9f, 290.0f, -1 },
        { 195.9f, 290.0f, 0 }, { 196.0f, 290.0f, -1 },
        { 170.0f, 290.0f, 1 }, { 186.4f, 290.0f, 1 }, { 186.5f, 290.0f, 0 },
        { 130.0f, 284.9f, -1 }, { 130.0f, 285.0f, 0 }, { 130.0f, 302.9f, 0 }, { 130.0f, 303.0f, -1 },
        { 130.0f, 200.0f, -1 }, { 645.0f, 290.0f, 2 }, { 648.0f, 290.0f, -1 }, { 40.0f, 290.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (roll->lyricTagAt (c.x, c.y), c.expected) << c.x << ", " << c.y;

    // Scrolled by one beat, note 0 starts exactly at the left grid edge, 48; a tenth of a pixel
    // further left belongs to the key column.
    access->viewStartBeat = 1.0;
    EXPECT_EQ (roll->lyricTagAt (48.0f, 290.0f), 0);
    EXPECT_EQ (roll->lyricTagAt (47.9f, 290.0f), -1);

    // Track 1 has no notes, so the same point that hit a moment ago finds nothing: the search
    // looks at the active track.
    roll->setActiveTrack (1);
    EXPECT_EQ (roll->lyricTagAt (48.0f, 290.0f), -1);
}

TEST_F (RollInlineLyrics, TheFieldOpensOverTheTagWithTheNotesText)
{
    struct Case { const char* name; double start, len, viewStart; juce::Rectangle<int> bounds; };
    // Widths are held between 76 and 130 px. Starting at 2.013 gives x = 198.975, cut to 198, and
    // 1.5 beats give 112.5, cut to 112. At 7.9 the field would start at 640, so it is moved to 648
    // - 130 = 518. A note one beat left of the view is held at 48.
    const Case cases[] = {
        { "narrow note: the least width", 1.0, 0.5, 0.0, { 123, 284, 76, 20 } },
        { "width truncated", 2.013, 1.5, 0.0, { 198, 284, 112, 20 } },
        { "wide note: the most width", 2.0, 3.0, 0.0, { 198, 284, 130, 20 } },
        { "held inside the right edge", 7.9, 2.0, 0.0, { 518, 284, 130, 20 } },
        { "held inside the left edge", 1.0, 1.0, 2.0, { 48, 284, 76, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNotes ({ makeNote (c.start, c.len, 60, "txt") });
        access->viewStartBeat = c.viewStart;
        roll->beginInlineLyricEdit (0);
        ASSERT_NE (field(), nullptr);
        EXPECT_EQ (field()->getBounds(), c.bounds);
        // Ends this edit before the next row replaces the notes and moves the view.
        roll->commitInlineLyricEdit (0);
    }

    access->viewStartBeat = 0.0;
    // The text is four bytes but three characters, which tells a selection counted in characters,
    // 0 to 3, from one counted in bytes.
    setNotes ({ makeNote (0.0, 1.0, 60, "\xC3\xA5ka") });
    roll->beginInlineLyricEdit (0);
    auto* f = field();
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (access->inlineEditNote, 0);
    EXPECT_EQ (f->getText(), juce::String::fromUTF8 ("\xC3\xA5ka"));
    EXPECT_EQ (f->getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_FALSE (f->isMultiLine());
    EXPECT_TRUE (f->getName().isEmpty());
    EXPECT_EQ (f->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff121720u));
    EXPECT_EQ (f->findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffffu));
    EXPECT_EQ (f->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xffe3964au));
    EXPECT_EQ (f->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffe3964au));
    EXPECT_TRUE (f->getFont().isBold());
    EXPECT_FLOAT_EQ (f->getFont().getHeight(), 12.0f);
    EXPECT_EQ (f->getParentComponent(), roll.get());
    EXPECT_TRUE (f->isVisible());
    EXPECT_TRUE (static_cast<bool> (f->onTab));
}

TEST_F (RollInlineLyrics, ANoteWithoutTextStartsFromTheSyllableItSings)
{
    // The notes below have no text of their own, so what they sing comes from the track's lyric
    // line.
    processor->setLyricText (processor->getCurrentPatternIndex(), 0, "one two three", true);
    setNotes ({ makeNote (0.0, 1.0, 60), makeNote (1.0, 1.0, 62), makeNote (2.0, 1.0, 64) });
    const auto& plan = processor->getSyllablePlan (0);
    ASSERT_EQ (plan.lyricCount, 3);

    for (int i = 0; i < 3; ++i)
    {
        roll->beginInlineLyricEdit (i);
        ASSERT_NE (field(), nullptr);
        // The index is read from the roll's working note. The modulo wraps it into the three
        // syllables of the line, so an index of 3 would stand for the first one again.
        const int syllable = roll->workingSong.tracks[0].notes[i].syllableIndex;
        EXPECT_EQ (field()->getText(), syllableTextToString (plan.lyric[syllable % 3].text)) << i;
    }
}

TEST_F (RollInlineLyrics, OpeningAnotherNoteDropsTheFirstFieldAndBadIndicesAreIgnored)
{
    // Taken before the first field opens, so that a step recorded by opening, typing or switching
    // would be noticed.
    const auto undoBefore = rollUndoSize();
    roll->beginInlineLyricEdit (0);
    field()->setText ("zz");

    // Opening a second field directly, without a commit in between, discards "zz". This differs
    // from a mouse press on another tag, which stores the text first.
    roll->beginInlineLyricEdit (1);
    EXPECT_NE (field(), nullptr);
    EXPECT_EQ (access->inlineEditNote, 1);
    EXPECT_EQ (field()->getText(), "re");
    EXPECT_EQ (countFields (*roll), 1);
    EXPECT_EQ (textOf (track().notes[0]), "do");
    EXPECT_EQ (rollUndoSize(), undoBefore);

    // Below the range, one past the last of the three notes, and far beyond. The field already
    // open on note 1 has to survive all three.
    for (const int bad : { -1, 3, 300 })
    {
        roll->beginInlineLyricEdit (bad);
        EXPECT_EQ (access->inlineEditNote, 1) << bad;
        EXPECT_NE (field(), nullptr) << bad;
    }
}

//==============================================================================
TEST_F (RollInlineLyrics, EnterTabAndShiftTabStoreAndMoveToTheNeighbour)
{
    // nextOpen is the note whose field should be open afterwards, or -1 when the edit should end
    // because there is no neighbour in that direction.
    struct Case { const char* name; int note; int keyCode; bool shift; int nextOpen; };
    const Case cases[] = {
        { "Enter moves on", 0, juce::KeyPress::returnKey, false, 1 },
        { "Enter on the last closes", 2, juce::KeyPress::returnKey, false, -1 },
        { "Tab moves on", 1, juce::KeyPress::tabKey, false, 2 },
        { "Tab on the last closes", 2, juce::KeyPress::tabKey, false, -1 },
        { "Shift+Tab moves back", 2, juce::KeyPress::tabKey, true, 1 },
        { "Shift+Tab on the first closes", 0, juce::KeyPress::tabKey, true, -1 },
    };

    const char* const before[] = { "do", "re", "mi" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNotes ({ makeNote (0.0, 1.0, 60, "do"), makeNote (1.0, 1.0, 62, "re"), makeNote (2.0, 1.0, 64, "mi") });
        // Both counts are read after setNotes, so that only the steps made by the key itself are
        // compared.
        const auto undoBefore = rollUndoSize();
        const auto globalBefore = processor->getUndoStack().size();

        roll->beginInlineLyricEdit (c.note);
        field()->setText ("typed");
        EXPECT_TRUE (fieldKey (c.keyCode, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()));
        // The key is reported as used at once, but storing and moving on happen when the queued
        // message is handled.
        pumpMessages();

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (textOf (track().notes[i]), i == c.note ? juce::String ("typed") : juce::String (before[i])) << i;

        // One keystroke makes one step in the roll's own history and one in the processor's global
        // stack. If they drifted apart, a single undo would no longer match a single edit.
        EXPECT_EQ (rollUndoSize(), undoBefore + 1);
        EXPECT_EQ (processor->getUndoStack().size(), globalBefore + 1);
        EXPECT_EQ (access->inlineEditNote, c.nextOpen);

        if (c.nextOpen >= 0)
        {
            ASSERT_NE (field(), nullptr);
            EXPECT_EQ (field()->getText(), before[c.nextOpen]);
        }
        else
        {
            EXPECT_EQ (field(), nullptr);
        }

        EXPECT_EQ (countFields (*roll), c.nextOpen >= 0 ? 1 : 0);
        // Finishes the neighbour's field where one was opened, before the next row sets up its
        // notes.
        roll->commitInlineLyricEdit (0);
    }
}

TEST_F (RollInlineLyrics, EscapeStoresNothingAndRecordsNoStep)
{
    const auto undoBefore = rollUndoSize();
    const auto globalBefore = processor->getUndoStack().size();
    // The revision would reveal a commit that wrote the song back with identical content, which
    // the text comparison alone would miss.
    const int revision = processor->getCurrentPatternSong().revision;

    roll->beginInlineLyricEdit (1);
    field()->setText ("typed");
    EXPECT_TRUE (fieldKey (juce::KeyPress::escapeKey));
    pumpMessages();

    EXPECT_EQ (field(), nullptr);
    EXPECT_EQ (access->inlineEditNote, -1);
    EXPECT_EQ (countFields (*roll), 0);
    EXPECT_EQ (textOf (track().notes[1]), "re");
    EXPECT_EQ (rollUndoSize(), undoBefore);
    EXPECT_EQ (processor->getUndoStack().size(), globalBefore);
    EXPECT_EQ (processor->getCurrentPatternSong().revision, revision);
}

TEST_F (RollInlineLyrics, LosingTheFocusStoresTheTrimmedTextWithinFifteenBytes)
{
    struct Case { const char* typed; const char* stored; };
    // Each "\xC3\xA5" is one letter of two bytes. Nine of them take 18 bytes; seven take 14 and an
    // eighth would need 16, so the cut falls after seven instead of splitting a letter. Plain
    // letters fill all 15 bytes. Text of nothing but spaces trims to empty and clears the note.
    const Case cases[] = {
        { "  la  ", "la" },
        { "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5",
          "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5" },
        { "abcdefghijklmnopq", "abcdefghijklmno" },
        { "   ", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The edited note starts with "old text", which is longer than "la", so bytes left over
        // from it would be visible behind the new text.
        setNotes ({ makeNote (0.0, 1.0, 60, "do"), makeNote (1.0, 1.0, 62, "old text"), makeNote (2.0, 1.0, 64, "mi") });
        roll->beginInlineLyricEdit (1);
        field()->setText (juce::String::fromUTF8 (c.typed));
        roll->textEditorFocusLost (*field());
        pumpMessages();

        EXPECT_EQ (field(), nullptr);
        const auto& note = track().notes[1];
        EXPECT_EQ (textOf (note), juce::String::fromUTF8 (c.stored));

        // Nothing is left of the old text behind the new one.
        const auto storedBytes = std::strlen (c.stored);

        // Zeroes are required to the end of the array, not merely a terminator, because songs are
        // also compared as raw memory, as the key tests do.
        for (std::size_t b = storedBytes; b < sizeof (note.txt); ++b)
            EXPECT_EQ (note.txt[b], 0) << b;
    }
}

TEST_F (RollInlineLyrics, TheTextLandsOnTheEditedNoteAfterTheNotesWereResorted)
{
    roll->beginInlineLyricEdit (1);
    field()->setText ("moved");

    // A commit while the field is open (recorded notes arriving, say) puts a
    // note in front of the edited one.
    auto& working = roll->workingSong.tracks[0];
    // The note is appended at the end although it starts at 0.5; committing sorts it into place
    // between the notes at 0.0 and 1.0.
    working.notes[working.count++] = makeNote (0.5, 0.25, 67, "new");
    roll->commitNotes();
    // Confirms that the edited note really moved from index 1 to 2; otherwise the rest would prove
    // nothing about following it.
    ASSERT_EQ (textOf (track().notes[2]), "re");

    EXPECT_TRUE (fieldKey (juce::KeyPress::returnKey));
    pumpMessages();

    EXPECT_EQ (textOf (track().notes[1]), "new");
    EXPECT_EQ (textOf (track().notes[2]), "moved");
    // The step to the neighbour counts from the note's new place: 2 + 1 = 3, which is "mi".
    EXPECT_EQ (access->inlineEditNote, 3);

    // When the edited note is gone, nothing is stored and no step recorded.
    working.count = 3;
    // Cutting the count to 3 removed index 3, the very note whose field is open.
    roll->commitNotes();
    // Read after commitNotes, so that a step made by that commit is not mistaken for one made by
    // the Enter that follows.
    const auto undoBefore = rollUndoSize();
    field()->setText ("lost");
    EXPECT_TRUE (fieldKey (juce::KeyPress::returnKey));
    pumpMessages();

    EXPECT_EQ (field(), nullptr);
    EXPECT_EQ (rollUndoSize(), undoBefore);

    for (int i = 0; i < track().count; ++i)
        EXPECT_NE (textOf (track().notes[i]), "lost") << i;
}

//==============================================================================
TEST_F (RollInlineLyrics, LateMessagesForAReplacedFieldDoNothing)
{
    using Report = void (TarvikPianoRoll::*) (juce::TextEditor&);
    // The three TextEditor reports share one signature, so a member pointer lets the same scenario
    // run for focus loss, Enter and Escape.
    const Report reports[] = { &TarvikPianoRoll::textEditorFocusLost,
                               &TarvikPianoRoll::textEditorReturnKeyPressed,
                               &TarvikPianoRoll::textEditorEscapeKeyPressed };

    for (const auto report : reports)
    {
        setNotes ({ makeNote (0.0, 1.0, 60, "do"), makeNote (1.0, 1.0, 62, "re"), makeNote (2.0, 1.0, 64, "mi") });
        const auto undoBefore = rollUndoSize();

        // Clicking from one tag to the next: the first field's report is still
        // queued when the second field opens, often at the same address.
        roll->beginInlineLyricEdit (0);
        field()->setText ("first");
        (roll.get()->*report) (*field());
        // Replaces the field before the message queue has run. The pump further down then delivers
        // the first field's report while the second is open.
        roll->beginInlineLyricEdit (1);
        field()->setText ("second");
        pumpMessages();

        // The second field must still be open, on its own note and with its own text. A report
        // matched to its field by address alone could close it or store its text by mistake.
        ASSERT_NE (field(), nullptr);
        EXPECT_EQ (access->inlineEditNote, 1);
        EXPECT_EQ (field()->getText(), "second");
        EXPECT_EQ (textOf (track().notes[0]), "do");
        EXPECT_EQ (rollUndoSize(), undoBefore);
        roll->commitInlineLyricEdit (0);
    }
}

TEST_F (RollInlineLyrics, MessagesArrivingAfterTheRollIsGoneDoNothing)
{
    // Four reports are queued from one field: Tab, Enter, focus loss and Escape. Using field()
    // between them works because none acts before the queue is pumped.
    roll->beginInlineLyricEdit (0);
    field()->setText ("gone");
    fieldKey (juce::KeyPress::tabKey);
    roll->textEditorReturnKeyPressed (*field());
    roll->textEditorFocusLost (*field());
    fieldKey (juce::KeyPress::escapeKey);

    // The roll goes first and the queue runs after it, so each waiting message has to notice that
    // its target no longer exists. The processor is still there to be read.
    destroyRoll();
    pumpMessages();

    EXPECT_EQ (textOf (track().notes[0]), "do");
}

TEST_F (RollInlineLyrics, UndoAndRedoCloseTheFieldWithoutStoring)
{
    // Gives undo and redo a step to walk that leaves the lyrics alone, so a changed "mi" could
    // only have come from the open field.
    roll->setScale (2, 1);

    // The order matters, as redo needs the undo before it. It also shows that opening a field and
    // typing does not discard the redo step.
    for (const bool undo : { true, false })
    {
        SCOPED_TRACE (undo ? "undo" : "redo");
        roll->beginInlineLyricEdit (2);
        field()->setText ("typed");
        ASSERT_TRUE (undo ? roll->undo() : roll->redo());
        EXPECT_EQ (field(), nullptr);
        EXPECT_EQ (access->inlineEditNote, -1);
        EXPECT_EQ (countFields (*roll), 0);
        EXPECT_EQ (textOf (track().notes[2]), "mi");
    }
}

TEST_F (RollInlineLyrics, TypingGoesThroughTheField)
{
    roll->beginInlineLyricEdit (0);
    // The whole text is selected at opening, so typing replaces it.
    for (const char c : { 'l', 'a' })
        fieldKey (c, {}, (juce::juce_wchar) c);

    EXPECT_EQ (field()->getText(), "la");
    fieldKey (juce::KeyPress::returnKey);
    pumpMessages();
    // The initial "do" is gone completely; had the text not been selected, the letters would have
    // been added to it.
    EXPECT_EQ (textOf (track().notes[0]), "la");
    EXPECT_EQ (access->inlineEditNote, 1);
}

TEST_F (RollInlineLyrics, APressAnywhereElseStoresTheOpenFieldFirst)
{
    // Grid, ruler, key column and another tag: the typed text lands before the press acts.
    struct Case { const char* name; float x, y; bool opensAnother; };
    // At 75 px per beat, x = 500 is about beat 6, past the last note's end at 3. The tag of "mi"
    // starts at 48 + 150 = 198, so 200 falls on it. The ruler point lies at the top, and x = 20 is
    // left of the grid.
    const Case cases[] = {
        { "empty grid", 500.0f, 200.0f, false },
        { "ruler", 400.0f, 10.0f, false },
        { "keys", 20.0f, 100.0f, false },
        { "another tag", 200.0f, 294.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNotes ({ makeNote (0.0, 1.0, 60, "do"), makeNote (1.0, 1.0, 62, "re"), makeNote (2.0, 1.0, 64, "mi") });
        const auto undoBefore = rollUndoSize();
        roll->beginInlineLyricEdit (1);
        field()->setText ("ko");

        roll->mouseDown (mouseEvent ({ c.x, c.y }, leftButton(), 1, false));
        // Checked between press and release, so the text is known to be stored by the press
        // itself.
        EXPECT_EQ (textOf (track().notes[1]), "ko");
        EXPECT_EQ (rollUndoSize(), undoBefore + 1);
        // A press on another tag opens that note's field after storing; the other three places
        // leave none open.
        EXPECT_EQ (field() != nullptr, c.opensAnother);
        roll->mouseUp (mouseEvent ({ c.x, c.y }, leftButton(), 1, false));
        roll->commitInlineLyricEdit (0);
    }
}
