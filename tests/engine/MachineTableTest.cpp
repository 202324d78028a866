/*
 * Pins the constants in machineTable and checks the two lookups that turn arbitrary numbers into
 * its rows and slots. The expected values are written out again by hand, so an edit to a covered
 * table value has to be repeated here. The first four tests read the table directly: the rules for
 * used and unused slots, the row texts and numbers, sampled voices in full, and which voices carry
 * which character. The last two call voicePresetFor and voiceIndexForValue with input outside the
 * valid range as well as inside it.
 */
#include "engine/MachineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{
    // Building a std::string from a null pointer is undefined, and unused slots have a null name.
    // The placeholder turns such a slot into an ordinary failed comparison with readable output.
    std::string nameOf (const VoicePreset& preset)
    {
        return preset.name != nullptr ? preset.name : "<null>";
    }
}

TEST (MachineTable, RowsKeepTheirInvariants)
{
    // Indexed by machine; the counts add up to the 50 checked after the loop.
    const int expectedCounts[numMachines] = { 2, 1, 6, 8, 3, 9, 5, 5, 6, 5 };
    int total = 0;
    std::set<std::string> hqVoices;

    for (int m = 0; m < numMachines; ++m)
    {
        SCOPED_TRACE ("machine " + std::to_string (m));
        const auto& row = machineTable[m];

        EXPECT_EQ (row.machineId, m);
        EXPECT_EQ (row.voiceCount, expectedCounts[m]);
        // ASSERT rather than EXPECT, because the prefix check below builds a std::string from
        // displayName and must not run on null.
        ASSERT_NE (row.displayName, nullptr);
        ASSERT_NE (row.shortName, nullptr);
        ASSERT_NE (row.eraText, nullptr);
        ASSERT_NE (row.referenceText, nullptr);
        // rfind with position 0 can only match at the very start, so this is a prefix test. Names
        // count from one: index 0 needs "M1: " and index 9 needs "M10: ". The colon keeps "M1"
        // from matching "M10".
        EXPECT_EQ (std::string (row.displayName).rfind ("M" + std::to_string (m + 1) + ": ", 0), 0u);
        total += row.voiceCount;

        // Runs over the full slot array, past voiceCount, so that leftovers in unused slots show
        // up too.
        for (int v = 0; v < maxVoicesPerMachine; ++v)
        {
            SCOPED_TRACE ("slot " + std::to_string (v));
            const auto& voice = row.voices[v];
            ASSERT_NE (voice.referenceName, nullptr);

            if (v < row.voiceCount)
            {
                ASSERT_NE (voice.name, nullptr);
                EXPECT_GT (std::strlen (voice.name), 0u);
                EXPECT_TRUE (voice.octaveOffset == 0 || voice.octaveOffset == -1);
                EXPECT_LE (static_cast<int> (voice.characterId), 13);

                // The machine index is part of the key, so equal names on two machines would stay
                // two entries.
                if (voice.hq != 0)
                    hqVoices.insert (std::to_string (m) + ":" + voice.name);
            }
            else
            {
                // An unused slot has a null name but an empty, non-null referenceName, so the two
                // need different checks.
                EXPECT_EQ (voice.name, nullptr);
                EXPECT_STREQ (voice.referenceName, "");
                EXPECT_EQ (voice.hq, 0);
                EXPECT_EQ (voice.characterId, VoiceCharacter::None);
                EXPECT_EQ (voice.octaveOffset, 0);

                for (float s : voice.shape)
                    EXPECT_EQ (s, 0.0f);
            }
        }
    }

    EXPECT_EQ (total, 50);
    // Comparing whole sets fails on an extra flagged voice as well as on a missing one.
    EXPECT_EQ (hqVoices, (std::set<std::string> { "3:Clara", "3:Nora", "3:Marcus", "3:Freja" }));
}

TEST (MachineTable, RowNumbersAndTexts)
{
    struct Row
    {
        const char* displayName;
        const char* shortName;
        const char* referenceText;
        float bandwidth;
        float gain;
    };

    // In machine order, since the loop pairs rows[m] with machineTable[m]. Machines without a
    // reference expect an empty string; EXPECT_STREQ treats null as different from that.
    const Row rows[numMachines] = {
        { "M1: LPC-78", "LPC-78", "TMS5200 | 1978-80 Speak & Spell", 3750.0f, 3.7f },
        { "M2: Allophone 81", "Allophone 81", "SP0256-AL2 | 1981 Allophone Chip", 4000.0f, 4.9f },
        { "M3: BitMouth 82", "BitMouth 82", "C64 SAM | 1982 Software Auto Mouth", 4600.0f, 0.92f },
        { "M4: Desktop 84", "Desktop 84", "MacinTalk | 1984-94 Macintosh", 6200.0f, 4.55f },
        { "M5: Narrator 85", "Narrator 85", "Amiga Narrator | 1985 narrator.device", 4500.0f, 5.65f },
        { "M6: Klatt 84", "Klatt 84", "DECtalk Klatt | 1984-90s Klatt Synth", 4800.0f, 4.7f },
        { "M7: Modern Formant", "Modern", "", 8400.0f, 4.55f },
        { "M8: Physical Waveguide", "Waveguide", "", 7400.0f, 7.35f },
        { "M9: Formant FM", "Formant FM", "Yamaha FS1R | 1998 Formant FM", 8200.0f, 1.78f },
        { "M10: Analog Vocoder", "Vocoder", "", 7600.0f, 0.82f },
    };

    for (int m = 0; m < numMachines; ++m)
    {
        SCOPED_TRACE ("machine " + std::to_string (m));
        EXPECT_STREQ (machineTable[m].displayName, rows[m].displayName);
        EXPECT_STREQ (machineTable[m].shortName, rows[m].shortName);
        EXPECT_STREQ (machineTable[m].referenceText, rows[m].referenceText);
        // Compared without a tolerance: both sides should be the same float constant, so even a
        // last-bit difference fails.
        EXPECT_EQ (machineTable[m].outputBandwidthHz, rows[m].bandwidth);
        EXPECT_EQ (machineTable[m].machineGain, rows[m].gain);
    }
}

// A sample of rows spread over the table, every shape value checked: these
// numbers are the sound, so a slipped column must show.
TEST (MachineTable, SampledVoicesMatchTheirShapes)
{
    struct Sample
    {
        int machine;
        int slot;
        const char* name;
        float shape[voiceShapeValues];
        int hq;
        VoiceCharacter character;
        const char* referenceName;
        int octave;
    };

    // Machine and slot are zero-based and index the table directly, without clamping, so a new
    // sample must name a slot that exists.
    const Sample samples[] = {
        { 0, 0, "SpellBox", { 1, 1, 1, 0.84f, 0.4f, 0.14f, 1400, 0.01f, 0.25f, 0.4f }, 0, VoiceCharacter::SpellBox, "Speak & Spell", -1 },
        { 2, 4, "Elder Voice", { 1.14f, 1.18f, 1.16f, 1.12f, 0.55f, 0.21f, 980, 0.09f, 0.1f, 0.1f }, 0, VoiceCharacter::None, "Little Old Lady", 0 },
        { 3, 1, "Clara", { 1.12f, 1.21f, 1.18f, 1.08f, 0.57f, 0.22f, 940, 0.08f, 0, 0 }, 1, VoiceCharacter::None, "Victoria", 0 },
        { 3, 7, "TriChord", { 1.28f, 1.52f, 1.38f, 0.9f, 0.36f, 0.13f, 1450, 0.02f, 0.35f, 0.2f }, 0, VoiceCharacter::TriChord, "Trinoids", -1 },
        { 4, 2, "85 Robot", { 1, 1, 1, 0.9f, 0.34f, 0.12f, 1480, 0.01f, 0.88f, 0 }, 0, VoiceCharacter::ByteNarrator, "Amiga Robotic", -1 },
        { 5, 5, "Gravel Alto", { 1.1f, 1.16f, 1.14f, 1.06f, 0.5f, 0.18f, 1120, 0.1f, 0, 0.7f }, 0, VoiceCharacter::Gravel, "Rough Rita", 0 },
        { 5, 8, "Soft Whisper", { 1.12f, 1.18f, 1.16f, 1.14f, 0.58f, 0.23f, 920, 0.38f, 0, 0 }, 0, VoiceCharacter::None, "Whispering Wendy", 0 },
        { 6, 3, "Monster", { 0.62f, 0.58f, 0.74f, 1.2f, 0.38f, 0.12f, 1100, 0.06f, 0.1f, 1.3f }, 0, VoiceCharacter::None, "", -1 },
        { 7, 3, "Nasal Morph", { 1.04f, 1.12f, 1.08f, 0.9f, 0.46f, 0.16f, 1380, 0.03f, 0, 0 }, 0, VoiceCharacter::NasalMorph, "", -1 },
        { 8, 5, "Metallic Choir", { 1.14f, 1.22f, 1.18f, 0.86f, 0.4f, 0.14f, 1480, 0.03f, 0.55f, 0.3f }, 0, VoiceCharacter::FmFree, "", 0 },
        { 9, 1, "Ensemble 79", { 1.04f, 1.08f, 1.06f, 1.02f, 0.5f, 0.18f, 1280, 0.04f, 0.05f, 0 }, 0, VoiceCharacter::Ensemble, "Roland VP-330", 0 },
        { 9, 4, "Sub Saw Synth", { 0.82f, 0.86f, 0.9f, 1, 0.38f, 0.13f, 1340, 0.02f, 0.25f, 0.5f }, 0, VoiceCharacter::None, "", -1 },
    };

    for (const auto& s : samples)
    {
        SCOPED_TRACE (s.name);
        const auto& voice = machineTable[s.machine].voices[s.slot];
        // Checked first, so a voice that moved to another slot can be told from one whose numbers
        // changed.
        EXPECT_EQ (nameOf (voice), s.name);

        for (int i = 0; i < voiceShapeValues; ++i)
            EXPECT_EQ (voice.shape[i], s.shape[i]) << "shape " << i;

        EXPECT_EQ (voice.hq, s.hq);
        EXPECT_EQ (voice.characterId, s.character);
        EXPECT_STREQ (voice.referenceName, s.referenceName);
        EXPECT_EQ (voice.octaveOffset, s.octave);
    }
}

TEST (MachineTable, CharacterIdsSitOnTheirVoices)
{
    struct Expect
    {
        VoiceCharacter character;
        std::set<std::string> voices;
    };

    const Expect expected[] = {
        { VoiceCharacter::SpellBox, { "SpellBox" } },
        { VoiceCharacter::ByteDesktop, { "Classic 84", "Youth 84" } },
        { VoiceCharacter::RingBot, { "RingBot" } },
        { VoiceCharacter::TriChord, { "TriChord" } },
        { VoiceCharacter::ByteNarrator, { "85 Male", "85 Female", "85 Robot" } },
        { VoiceCharacter::Tremor, { "Tremor Elder" } },
        { VoiceCharacter::Gravel, { "Gravel Alto" } },
        { VoiceCharacter::NasalMorph, { "Nasal Morph" } },
        { VoiceCharacter::FmLocked, { "Formant Choir", "Glass Soprano", "Trance Vox", "Dark Pad Vox" } },
        { VoiceCharacter::FmFree, { "Cyber Bell", "Metallic Choir" } },
        { VoiceCharacter::Talkbox, { "Electro Talkbox", "Funk Tube" } },
        { VoiceCharacter::Ensemble, { "Ensemble 79" } },
        { VoiceCharacter::StudioVocoder, { "Studio 201" } },
    };

    for (const auto& e : expected)
    {
        std::set<std::string> found;

        // Stops at voiceCount because the names beyond it are null and cannot be inserted into a
        // set of strings.
        for (const auto& row : machineTable)
            for (int v = 0; v < row.voiceCount; ++v)
                if (row.voices[v].characterId == e.character)
                    found.insert (row.voices[v].name);

        // Fails both when a listed voice lost the character and when an unlisted one gained it.
        EXPECT_EQ (found, e.voices) << "character " << static_cast<int> (e.character);
    }
}

TEST (MachineTable, VoicePresetForClampsMachineAndVoice)
{
    struct Case
    {
        int machine;
        int voice;
        const char* name;
    };

    // The machine is clamped first, then the voice against that machine's own count. For 12, 2 the
    // machine becomes 9 and slot 2 is valid there; for 0, 5 the voice becomes 1, the last of two.
    // The int limits catch a clamp whose arithmetic would overflow.
    const Case cases[] = {
        { 0, 5, "Arcade 79" },
        { -3, -1, "SpellBox" },
        { 12, 2, "Studio 201" },
        { 1, 8, "AlloChip 81" },
        { 5, 8, "Soft Whisper" },
        { 5, 100, "Soft Whisper" },
        { 3, 1, "Clara" },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "Arcade 79" },
        { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), "Electro Talkbox" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nameOf (voicePresetFor (c.machine, c.voice)), c.name) << c.machine << ", " << c.voice;

    // Shows that the returned preset carries the slot's other fields, not just the right name.
    EXPECT_EQ (voicePresetFor (3, 1).hq, 1);
    EXPECT_EQ (voicePresetFor (3, 0).hq, 0);
}

TEST (MachineTable, VoiceIndexForValueRoundsHalvesAway)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        int machine;
        float value;
        int index;
    };

    // The index is value times (voiceCount - 1), rounded and kept in range. Machine 5 has nine
    // voices, so 0.5 gives 4 and 1.5 gives 12, cut to 8. Non-finite values go to 0, so +inf does
    // not end at the last voice as 1.5 does. Machine numbers are clamped too: 40 means machine 9,
    // whose last index is 4.
    const Case cases[] = {
        { 1, 0.7f, 0 },     // one voice
        { 1, 1.0f, 0 },
        { 5, 0.5f, 4 },
        { 5, 1.5f, 8 },
        { 5, -0.5f, 0 },
        { 5, nan, 0 },
        { 5, inf, 0 },
        { 5, -inf, 0 },
        { 5, 0.0625f, 1 },  // 8 x 0.0625 = 0.5 exactly: away from zero
        { 5, 0.1875f, 2 },  // 1.5 rounds up, not to even
        { 0, 0.5f, 1 },     // 0.5 of one step
        { 0, 0.49f, 0 },
        { 3, 0.5f, 4 },     // 3.5
        { 2, 0.5f, 3 },     // 2.5 would be 2 under banker's rounding
        { -7, 1.0f, 1 },
        { 40, 1.0f, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (voiceIndexForValue (c.machine, c.value), c.index) << c.machine << ", " << c.value;

    // Every value maps to a slot that holds a voice.
    for (int m = 0; m < numMachines; ++m)
        for (int i = 0; i <= 1000; ++i)
        {
            // Dividing an integer counter makes both ends exact, 0 and 1, where adding up 0.001
            // steps would drift.
            const int v = voiceIndexForValue (m, static_cast<float> (i) / 1000.0f);
            // ASSERT ends the test at the first bad index instead of reporting up to a thousand
            // more per machine.
            ASSERT_GE (v, 0);
            ASSERT_LT (v, machineTable[m].voiceCount);
        }
}
