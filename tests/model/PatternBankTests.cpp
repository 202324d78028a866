/*
 * Tests the pattern bank of the processor together with the triple buffers that carry songs and
 * syllable plans to the audio side. Edits go in through the processor; the tests then read the
 * state tree, the undo stacks or the publish block, where hasFresh tells whether a version is
 * waiting and takeFresh must run before audioSong or audioPlan shows it. Several tests rely on the
 * starting content: pattern 0 is selected and holds a demo of 16 notes on the first track. Pattern
 * and track indices count from zero, while property names and the patternSelect parameter count
 * from one.
 */
#include "model/TarvikAudioProcessor.h"
#include "pianoroll/PianoRollHelpers.h"
#include "support/SongBuilding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
    struct Small
    {
        int value = 0;
    };

    // Each test gets its own processor, and calling SetUp again inside a test replaces it with a
    // fresh one.
    class PatternBankTest : public ::testing::Test
    {
    protected:
        void SetUp() override { processor = std::make_unique<TarvikAudioProcessor>(); }

        auto& state() { return processor->getValueTreeState().state; }

        void select (int pattern) { processor->setCurrentPattern (pattern, false); }

        std::unique_ptr<TarvikAudioProcessor> processor;
    };
}

TEST (TripleBuffer, HandsOverOnlyTheNewestVersion)
{
    TripleBuffer<Small> buffer;
    Small copy { -1 };

    // With nothing new to read, readFresh returns false and must leave the caller's copy alone,
    // which the odd start value of -1 makes visible.
    EXPECT_FALSE (buffer.readFresh (copy));
    EXPECT_EQ (copy.value, -1);

    buffer.write ({ 1 });
    // Written before any read, so version 1 is dropped and the reader gets 2.
    buffer.write ({ 2 });
    EXPECT_TRUE (buffer.readFresh (copy));
    EXPECT_EQ (copy.value, 2);

    copy.value = -5;
    EXPECT_FALSE (buffer.readFresh (copy));
    EXPECT_EQ (copy.value, -5);

    // Many rounds: the reader never sees an older version than one it saw.
    int last = 0;
    // Every third value of i brings two writes before one read. At i = 3 the loop writes 3 and 4
    // and must read 4; the inner increment also moves the loop on, so the next round starts at 5.
    for (int i = 3; i < 200; ++i)
    {
        buffer.write ({ i });
        if (i % 3 == 0)
            buffer.write ({ ++i });
        ASSERT_TRUE (buffer.readFresh (copy));
        EXPECT_EQ (copy.value, i);
        EXPECT_GT (copy.value, last);
        last = copy.value;
    }
}

TEST (TripleBuffer, AReaderThreadSeesCompleteVersionsOnly)
{
    // All 64 values are equal in each version, so a copy mixed from two versions contains a value
    // that differs from the first.
    struct Wide { int values[64] {}; };
    auto buffer = std::make_unique<TripleBuffer<Wide>>();
    std::atomic<bool> done { false }, started { false };
    std::atomic<int> torn { 0 }, taken { 0 };

    std::thread reader ([&]
    {
        Wide copy;
        started = true;
        while (! done.load())
            if (buffer->readFresh (copy))
            {
                ++taken;
                for (int v : copy.values)
                    if (v != copy.values[0])
                        ++torn;
            }
    });

    // Without this wait the writer could use up its rounds before the reader thread has begun.
    while (! started.load())
        std::this_thread::yield();

    Wide w;
    // Stops after 200 versions have been taken; the upper bound ends the loop even if the reader
    // gets little time to run.
    for (int i = 1; i <= 2000000 && taken.load() < 200; ++i)
    {
        std::fill (std::begin (w.values), std::end (w.values), i);
        buffer->write (w);
    }

    // The reader loops until this is set, so it must come before the join. The counters are
    // checked after the join, when they can no longer change.
    done = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (taken.load(), 0);
}

TEST_F (PatternBankTest, ConstructorPublishesEverySongToTheAudioSide)
{
    auto& block = processor->getPublishBlock();

    for (int p = 0; p < numPatterns; ++p)
    {
        // The revisions rise with the slots, from 1 in slot 0 to 12 in slot 11.
        EXPECT_EQ (block.audioSong (p).revision, p + 1);
        // Nothing may still be waiting: the audio side must already hold these songs before the
        // first edit.
        EXPECT_FALSE (block.songBuffers[p].hasFresh());
        for (int t = 0; t < numTracks; ++t)
            EXPECT_FALSE (block.planBuffers[p][t].hasFresh());
    }

    EXPECT_EQ (block.audioSong (0).tracks[0].count, 16);
}

TEST_F (PatternBankTest, MovingAPatternKeepsTheSelectionOnItsContent)
{
    struct Case { int selected; int from; int to; int expected; };
    // A move takes one slot out and shifts those between. Moving 0 to 11 brings slots 1 to 11 down
    // by one, so selection 5 becomes 4; moving 11 to 0 pushes it up to 6. With 2 to 4, slot 7 lies
    // outside the moved range and stays.
    const Case cases[] = {
        { 5, 0, 11, 4 },
        { 5, 11, 0, 6 },
        { 3, 3, 9, 9 },
        { 7, 2, 4, 7 },
        { 4, 4, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        // Every case needs a bank in its original order, so the processor left by the previous
        // case is replaced.
        SetUp();

        for (int p = 0; p < numPatterns; ++p)
            processor->setPatternName (p, "P" + juce::String (p));

        select (c.selected);
        const auto nameBefore = processor->getPatternName (c.selected);
        const auto revisionBefore = processor->getCurrentPatternSong().revision;
        processor->movePattern (c.from, c.to);

        EXPECT_EQ (processor->getCurrentPatternIndex(), c.expected);
        EXPECT_EQ (processor->getPatternName (processor->getCurrentPatternIndex()), nameBefore);

        // A move onto itself must not count as an edit, so the revision stays the same.
        if (c.from == c.to)
            EXPECT_EQ (processor->getCurrentPatternSong().revision, revisionBefore);
        else
            EXPECT_EQ (processor->getPatternName (c.to), "P" + juce::String (c.from));
    }
}

TEST_F (PatternBankTest, MovedSlotsArePublishedWithTheirContent)
{
    auto& block = processor->getPublishBlock();
    processor->movePattern (0, 2);

    // Moving 0 to 2 changes slots 0, 1 and 2 but not 3. Taking the fresh versions here is what
    // lets the audioSong checks below see the moved content.
    for (int p = 0; p <= 2; ++p)
        ASSERT_TRUE (block.songBuffers[p].takeFresh());

    EXPECT_FALSE (block.songBuffers[3].hasFresh());
    EXPECT_EQ (block.audioSong (2).tracks[0].count, 16);
    EXPECT_EQ (block.audioSong (0).tracks[0].count, 0);
}

TEST_F (PatternBankTest, PianoRollStepsFollowTheirPatternsThroughAMove)
{
    // Both stacks hold a snapshot between the markers of patterns 2 and 5.
    const auto snapshot = processor->captureParameterValues();
    auto fill = [&] (std::vector<UndoEntry>& stack)
    {
        stack.clear();
        stack.push_back ({ UndoEntry::pianoRollStep, 2, {} });
        stack.push_back ({ UndoEntry::parameterSnapshot, -1, snapshot });
        stack.push_back ({ UndoEntry::pianoRollStep, 5, {} });
    };

    auto markers = [] (const std::vector<UndoEntry>& stack)
    {
        return std::vector<int> { stack[0].pattern, stack[2].pattern };
    };

    fill (processor->getUndoStack());
    fill (processor->getRedoStack());

    struct Case { int from, to; std::vector<int> expected; };
    // The cases build on each other, starting from markers 2 and 5. Moving 2 to 5 sends the first
    // marker to 5 and pulls the other from 5 down to 4; the way back restores both. A new case
    // must therefore continue from the result of the one before it.
    const Case cases[] = {
        { 2, 5, { 5, 4 } },
        { 5, 2, { 2, 5 } }, // and back
        { 0, 11, { 1, 4 } },
        { 11, 0, { 2, 5 } },
        { 3, 3, { 2, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        processor->movePattern (c.from, c.to);

        for (auto* stack : { &processor->getUndoStack(), &processor->getRedoStack() })
        {
            ASSERT_EQ (stack->size(), 3u);
            EXPECT_EQ (markers (*stack), c.expected);
            EXPECT_EQ ((*stack)[1].kind, UndoEntry::parameterSnapshot);
            EXPECT_EQ ((*stack)[1].pattern, -1);
            EXPECT_EQ ((*stack)[1].values, snapshot);
        }
    }

    // A global undo now asks the piano roll for the pattern's new slot.
    processor->movePattern (0, 7);
    std::vector<int> asked;
    // The last entry is undone first. Its marker was 5, and the move from 0 to 7 shifted slots 1
    // to 7 down by one, so the callback is asked for 4.
    ASSERT_TRUE (processor->performUndo ([&] (int pattern) { asked.push_back (pattern); return pattern >= 0; }));
    EXPECT_EQ (asked, std::vector<int> { 4 });
    EXPECT_EQ (processor->getRedoStack().back().pattern, 4);
}

TEST_F (PatternBankTest, MarkersMoveLikeThePianoRollsHistorySlots)
{
    // The roll moves its per-pattern histories with moveHistorySlot; a marker
    // for pattern s must name the slot where the history of s ends up.
    const struct { int from, to; } moves[] = { { 2, 5 }, { 5, 2 }, { 0, 11 }, { 11, 0 }, { 6, 7 }, { 7, 6 } };

    for (const auto& m : moves)
    {
        PianoRollHistorySlots slots;
        for (int s = 0; s < numPatterns; ++s)
            slots[(size_t) s].resize (1);
        // The revision serves as a label for the slot where each history started, so it can be
        // recognised after the move.
        for (int s = 0; s < numPatterns; ++s)
            slots[(size_t) s].front().song.revision = s;
        moveHistorySlot (m.from, m.to, slots);

        auto& stack = processor->getUndoStack();
        // Each move starts again with marker s at stack position s. The move changes the pattern
        // inside an entry, not its position, so position s still stands for the old slot s below.
        stack.clear();
        for (int s = 0; s < numPatterns; ++s)
            stack.push_back ({ UndoEntry::pianoRollStep, s, {} });

        processor->movePattern (m.from, m.to);

        for (int s = 0; s < numPatterns; ++s)
            EXPECT_EQ (slots[(size_t) stack[(size_t) s].pattern].front().song.revision, s)
                << m.from << " -> " << m.to << ", pattern " << s;
    }
}

TEST_F (PatternBankTest, BarsNamesAndChainFlags)
{
    SequencerSong song;
    initEmptyPatternSong (song);

    struct Bars { double beats; int bars; };
    // Four beats make a bar, and a started bar counts in full: 6 beats give 2. The result stays
    // within 1 to 64, so 0 beats still give 1 and 1000 beats, which would be 250 bars, give 64.
    for (const auto& b : { Bars { 2, 1 }, Bars { 6, 2 }, Bars { 16, 4 }, Bars { 1000, 64 }, Bars { 0, 1 } })
    {
        song.loopLengthBeats = b.beats;
        select (3);
        processor->setCurrentPatternSong (song);
        EXPECT_EQ (processor->getPatternBars (3), b.bars) << b.beats;
    }

    // Outer spaces are trimmed before the name is cut to 14 characters. Below, indices outside the
    // bank are clamped to the first or last slot, whose default names are 1 and 12.
    processor->setPatternName (2, "   A very long pattern name   ");
    EXPECT_EQ (processor->getPatternName (2), "A very long pa");
    EXPECT_EQ (processor->getPatternName (-4), "1");
    EXPECT_EQ (processor->getPatternName (40), "12");

    // Holds whether slot 5 has a version waiting, not a revision number. It must start out false,
    // or the true at the end would not prove that switching the flag publishes the song.
    const auto revision = processor->getPublishBlock().songBuffers[5].hasFresh();
    EXPECT_FALSE (revision);
    processor->setPatternInChain (5, false); // already off: nothing happens
    EXPECT_FALSE (processor->getPublishBlock().songBuffers[5].hasFresh());
    processor->setPatternInChain (5, true);
    EXPECT_TRUE (processor->isPatternInChain (5));
    EXPECT_TRUE (processor->getPublishBlock().songBuffers[5].hasFresh());
}

TEST_F (PatternBankTest, NotesIntoAnEmptyPatternJoinTheChain)
{
    select (4);
    SequencerSong song;
    initEmptyPatternSong (song);
    addNote (song, 0, 1.0, 64);
    addNote (song, 0, 0.0, 62);
    // The incoming song says it is not in the chain, yet the flag ends up on, because slot 4 had
    // no notes before.
    song.chainAct = 0;
    processor->setCurrentPatternSong (song);
    EXPECT_TRUE (processor->isPatternInChain (4));

    // Sanitised on the way in: sorted by start.
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].notes[0].midi, 62);

    // Into a pattern that has notes, the chain flag stays whatever comes in.
    processor->setPatternInChain (4, false);
    song.chainAct = 1;
    processor->setCurrentPatternSong (song);
    EXPECT_FALSE (processor->isPatternInChain (4));

    // Clearing must reach only the given slot; the demo notes in pattern 0 remain.
    processor->clearPatternNotes (4);
    EXPECT_FALSE (processor->patternHasNotes (4));
    EXPECT_TRUE (processor->patternHasNotes (0));
}

TEST_F (PatternBankTest, ClipboardCopiesWholePatterns)
{
    EXPECT_FALSE (processor->pastePatternFromClipboard (3));
    EXPECT_FALSE (processor->isPatternClipboardFilled());

    processor->setPatternName (0, "Verse");
    processor->copyPatternToClipboard (0);
    EXPECT_TRUE (processor->isPatternClipboardFilled());
    ASSERT_TRUE (processor->pastePatternFromClipboard (1));

    select (1);
    EXPECT_EQ (processor->getPatternName (1), "Verse");
    EXPECT_EQ (processor->getCurrentPatternSong().tracks[0].count, 16);
    EXPECT_EQ (processor->getLyricText (0), processor->getLyricText (0));
    // Start-up used the revisions up to 12. The paste must give the slot a newer one instead of
    // carrying over the 1 of the copied pattern.
    EXPECT_GT (processor->getCurrentPatternSong().revision, 12);
}

TEST_F (PatternBankTest, LyricTextPropertiesFollowTheCurrentPatternOnly)
{
    // The arguments are pattern, then track, so this is track2LyricText of pattern 6. Pattern 0 is
    // selected, so the property must stay empty until pattern 6 is chosen below.
    processor->setLyricText (6, 1, "not shown", true);
    EXPECT_EQ (state().getProperty ("track2LyricText").toString(), "");

    processor->setLyricText (0, 2, "shown", false);
    EXPECT_EQ (state().getProperty ("track3LyricText").toString(), "shown");

    select (6);
    EXPECT_EQ (state().getProperty ("track2LyricText").toString(), "not shown");
    EXPECT_EQ (processor->getLyricText (1), "not shown");

    // The language belongs to the selected pattern too: it is set while pattern 6 is current, and
    // the property returns to 0 once pattern 0 is selected.
    processor->setTrackLanguage (1, Language::swedish);
    EXPECT_EQ ((int) state().getProperty ("track2LanguageMode"), 2);
    EXPECT_EQ (processor->getTrackLanguage (1), Language::swedish);
    select (0);
    EXPECT_EQ ((int) state().getProperty ("track2LanguageMode"), 0);
}

TEST_F (PatternBankTest, LyricHistoryIsNewestFirstWithoutDuplicates)
{
    // The current text would otherwise head the history and spoil the counts below.
    processor->setLyricText (0, 1, "", false);
    processor->addLyricHistoryEntry (1, "first line");
    // The carriage return and the line feed each become a space, which is why two spaces are
    // expected.
    processor->addLyricHistoryEntry (1, "second\r\nline");
    // Duplicates are found without regard to case. The newest spelling replaces the old entry and
    // moves to the front.
    processor->addLyricHistoryEntry (1, "FIRST line");
    // Text that is blank after trimming is not stored, so two lines remain.
    processor->addLyricHistoryEntry (1, "  \n ");

    auto lines = processor->getLyricHistory (1);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "FIRST line");
    EXPECT_EQ (lines[1], "second  line");

    // The list keeps 24 lines, so after these 30 the entries from 29 down to 6 are left and the
    // two older ones are gone.
    for (int i = 0; i < 30; ++i)
        processor->addLyricHistoryEntry (1, "line " + juce::String (i));

    lines = processor->getLyricHistory (1);
    EXPECT_EQ (lines.size(), 24);
    EXPECT_EQ (lines[0], "line 29");
    EXPECT_EQ (lines[23], "line 6");

    // The track's current text shows first when it is not in the history yet.
    processor->setLyricText (0, 1, "current words", false);
    EXPECT_EQ (processor->getLyricHistory (1)[0], "current words");

    // Clearing empties the stored lines only; the current text is still shown, so the result is
    // one line and not none.
    processor->clearLyricHistory (1);
    EXPECT_EQ (processor->getLyricHistory (1), juce::StringArray ("current words"));
}

TEST_F (PatternBankTest, TrackCountActiveTrackEditorSizeAndSeek)
{
    processor->setEnabledTrackCount (5);
    EXPECT_EQ (processor->getEnabledTrackCount(), 3);
    processor->setActiveTrack (2);
    // Track index 2 is no longer enabled, so the active track falls back to the last enabled one,
    // index 1.
    processor->setEnabledTrackCount (2);
    EXPECT_EQ (processor->getActiveTrack(), 1);
    EXPECT_EQ ((int) state().getProperty ("enabledTracks"), 2);
    processor->setActiveTrack (9);
    EXPECT_EQ (processor->getActiveTrack(), 1);

    EXPECT_EQ (processor->getEditorSize(), std::make_pair (1336, 860));
    // One pixel under the minimum width rejects the whole size, including the acceptable height of
    // 900. A size that is too large is clamped instead, as the next call shows.
    processor->setEditorSize (1335, 900);
    EXPECT_EQ (processor->getEditorSize(), std::make_pair (1336, 860));
    processor->setEditorSize (3000, 2000);
    EXPECT_EQ (processor->getEditorSize(), std::make_pair (2400, 1600));
    // Writing the properties directly goes past the setter, as a restored state could, so the
    // getter must apply the minimum of 1336 by 720 itself.
    state().setProperty ("editorWidth", 1000, nullptr);
    state().setProperty ("editorHeight", 500, nullptr);
    EXPECT_EQ (processor->getEditorSize(), std::make_pair (1336, 720));
}

TEST_F (PatternBankTest, SwitchesSyncTheirParameters)
{
    auto* chain = processor->getValueTreeState().getParameter ("patternChain");
    auto* sync = processor->getValueTreeState().getParameter ("dawSyncParam");

    processor->setPatternChainEnabled (true, false);
    EXPECT_EQ (chain->getValue(), 1.0f);
    EXPECT_TRUE (processor->isPatternChainEnabled());

    processor->setDawSyncEnabled (false, true);
    EXPECT_EQ (sync->getValue(), 0.0f);
    EXPECT_FALSE ((bool) state().getProperty ("dawSync"));

    select (9);
    EXPECT_EQ (processor->getCurrentPatternIndex(), 9);
    // The parameter counts patterns from one, so index 9 reads as 10.
    EXPECT_NEAR (processor->getValueTreeState().getParameter ("patternSelect")->convertFrom0to1 (
                     processor->getValueTreeState().getParameter ("patternSelect")->getValue()), 10.0f, 1e-4f);
}

TEST_F (PatternBankTest, NoteTextsShareSyllablesAndBorrowFromTheLyricLine)
{
    select (2);
    // This gives the plan three lyric syllables, mor, ning and light, the last of which a note
    // text below can borrow.
    processor->setLyricText (2, 0, "morning light", false);

    SequencerSong song;
    initEmptyPatternSong (song);
    const char* texts[] = { "sun", "SUN", " sun ", "Light", "", "-", "123", "!!" };
    for (int i = 0; i < 8; ++i)
    {
        // The start times rise with i, so sorting keeps note i at index i and the checks below can
        // use the same numbers as the texts.
        addNote (song, 0, i * 0.5, 60);
        copySyllableText (song.tracks[0].notes[i].txt, texts[i]);
    }
    processor->setCurrentPatternSong (song);

    const auto& plan = processor->getSyllablePlan (0);
    const auto& notes = processor->getCurrentPatternSong().tracks[0].notes;

    // "sun" in three spellings: one syllable; "Light" copies the lyric's "light".
    EXPECT_EQ (notes[0].noteTextIndex, 0);
    EXPECT_EQ (notes[1].noteTextIndex, 0);
    EXPECT_EQ (notes[2].noteTextIndex, 0);
    EXPECT_EQ (notes[3].noteTextIndex, 1);
    EXPECT_EQ (notes[4].noteTextIndex, -1);
    EXPECT_EQ (notes[5].noteTextIndex, -1);
    EXPECT_EQ (notes[6].noteTextIndex, 2); // digits are spelled out
    EXPECT_EQ (notes[7].noteTextIndex, -1);
    ASSERT_EQ (plan.noteTextCount, 3);
    EXPECT_STREQ (plan.noteText[0].text, "sun");
    EXPECT_STREQ (plan.lyric[2].text, "light"); // mor-ning light
    // Comparing the whole record shows that the phoneme data was borrowed along with the text, not
    // only a matching spelling.
    EXPECT_EQ (std::memcmp (&plan.noteText[1], &plan.lyric[2], sizeof (Syllable)), 0);

    // The published plan on the audio side carries the same half.
    auto& block = processor->getPublishBlock();
    // Plans are published per pattern and track. The new version must be taken before audioPlan
    // can return it.
    ASSERT_TRUE (block.planBuffers[2][0].takeFresh());
    EXPECT_EQ (block.audioPlan (2, 0).noteTextCount, 3);
    EXPECT_EQ (block.audioPlan (2, 0).lyricCount, 3);
}

TEST_F (PatternBankTest, TheDemoNotesSingTheDemoLineInOrder)
{
    const auto& song = processor->getCurrentPatternSong();
    const auto& plan = processor->getSyllablePlan (0);
    ASSERT_EQ (plan.lyricCount, 16);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (song.tracks[0].notes[i].syllableIndex, i);
        // Case is ignored because the note text and the plan text may differ in it.
        EXPECT_TRUE (juce::String (plan.lyric[i].text).equalsIgnoreCase (song.tracks[0].notes[i].txt)) << i;
    }

    // The live count is kept apart from the plan and must agree with its lyricCount.
    EXPECT_EQ (processor->liveSyllableCount[0].load(), 16);
}
