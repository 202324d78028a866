/*
 * Checks the piano roll's small stateless helpers for colours, note names, key colours, snap
 * steps, history slots and file names, including inputs outside their normal range. The history
 * test fills the slots with numbered lists, moves one slot, and reads the numbers back to see
 * where each list went.
 */
#include "pianoroll/PianoRollHelpers.h"

#include <gtest/gtest.h>

TEST (PianoRollHelpers, TrackColoursFallBackToTheThirdForAnyOtherTrack)
{
    EXPECT_EQ (trackColour (0).getARGB(), 0xff3eb8bcu);
    EXPECT_EQ (trackColour (1).getARGB(), 0xffe38a3eu);
    EXPECT_EQ (trackColour (2).getARGB(), 0xff9a6de0u);
    // Indices below and above the known tracks both get the third colour.
    EXPECT_EQ (trackColour (-1).getARGB(), 0xff9a6de0u);
    EXPECT_EQ (trackColour (7).getARGB(), 0xff9a6de0u);
}

TEST (PianoRollHelpers, NoteNamesCountOctavesFromMinusTwoAndClampTheNote)
{
    // The octave is the note divided by 12, less 2: 60 / 12 - 2 gives C3. Clamping comes first, so
    // -5 is named as 0 and 200 as 127, which is 10 octaves and 7 semitones, or G8.
    const struct { int midi; const char* name; } cases[] = {
        { 60, "C3" }, { 24, "C0" }, { 0, "C-2" }, { -5, "C-2" }, { 11, "B-2" },
        { 12, "C-1" }, { 61, "C#3" }, { 127, "G8" }, { 200, "G8" }, { 69, "A3" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (midiNoteName (c.midi), juce::String (c.name)) << c.midi;
}

TEST (PianoRollHelpers, BlackKeysAreTheFiveSharps)
{
    // The range runs past 0..11 on purpose: -2 and 13 would be black if they wrapped to 10 and 1,
    // but they are not. Callers have to reduce a note to its pitch class first.
    for (int pc = -2; pc < 14; ++pc)
    {
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        EXPECT_EQ (isBlackKey (pc), black) << pc;
    }
}

TEST (PianoRollHelpers, SnapCodesMapToTheirStepsAndUnknownCodesToAQuarter)
{
    // Steps shrink as the code grows, with the thirds, sixths and twelfths of a beat sorted in
    // between. Unknown codes share the step of code 6.
    const struct { int code; double beats; } cases[] = {
        { 1, 4.0 }, { 2, 2.0 }, { 3, 1.0 }, { 4, 0.5 }, { 5, 1.0 / 3.0 }, { 6, 0.25 },
        { 7, 1.0 / 6.0 }, { 8, 0.125 }, { 9, 1.0 / 12.0 }, { 10, 0.0625 }, { 11, 0.03125 },
        { 0, 0.25 }, { -1, 0.25 }, { 12, 0.25 }, { 99, 0.25 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (snapCodeToBeats (c.code), c.beats) << c.code;
}

namespace
{
    /** Slot i holds one snapshot whose revision is i, so moves are visible. */
    PianoRollHistorySlots numberedSlots()
    {
        PianoRollHistorySlots slots;

        for (int i = 0; i < numPatterns; ++i)
        {
            // Lengths repeat 1, 2, 3, so a move that carried over just the first snapshot would
            // show up. They are never 0, which front() below needs.
            slots[(size_t) i].resize ((size_t) (i % 3 + 1));
            slots[(size_t) i].front().song.revision = i;
        }

        return slots;
    }

    // An empty list reads as -1, since front() must not be called on it.
    std::vector<int> order (const PianoRollHistorySlots& slots)
    {
        std::vector<int> result;

        for (const auto& list : slots)
            result.push_back (list.empty() ? -1 : list.front().song.revision);

        return result;
    }
}

TEST (PianoRollHelpers, MovingAHistorySlotRotatesTheSlotsBetween)
{
    // Moving 2 to 5 shifts slots 3, 4 and 5 down by one; moving 5 to 2 shifts 2, 3 and 4 up. Equal
    // or out-of-range positions change nothing. The lists assume twelve patterns and must grow
    // with numPatterns.
    const struct { int from, to; std::vector<int> expected; } cases[] = {
        { 2, 5, { 0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10, 11 } },
        { 5, 2, { 0, 1, 5, 2, 3, 4, 6, 7, 8, 9, 10, 11 } },
        { 0, 11, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0 } },
        { 11, 0, { 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { 4, 5, { 0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11 } },
        { 3, 3, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { -1, 4, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 4, 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };

    for (const auto& c : cases)
    {
        auto slots = numberedSlots();
        moveHistorySlot (c.from, c.to, slots);
        EXPECT_EQ (order (slots), c.expected) << c.from << " -> " << c.to;

        // Whole lists move: each keeps its own length.
        for (const auto& list : slots)
            EXPECT_EQ ((int) list.size(), list.front().song.revision % 3 + 1);
    }
}

TEST (PianoRollHelpers, MidiPathsAreRecognisedByTheirLastComponentInAnyCase)
{
    // The ending has to close the last component: a directory called dir.mid does not count, nor
    // does "mid" without its dot. A name that is nothing but the ending does.
    const struct { const char* path; bool midi; } cases[] = {
        { "/tmp/song.mid", true }, { "/tmp/song.MIDI", true }, { "/tmp/take.Mid", true },
        { "C:\\Users\\a\\take.midi", true }, { "song.mid", true },
        { "/tmp/notes.txt", false }, { "/tmp/song.mid.txt", false }, { "/tmp/song.midx", false },
        { "/tmp/dir.mid/readme", false }, { "/tmp/mid", false }, { "", false }, { "/tmp/.mid", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isMidiFilePath (c.path), c.midi) << c.path;
}
