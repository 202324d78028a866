/*
 * Holds the constant data for ten speech machines and answers two lookups on it. A caller turns a
 * normalised control value into a voice index with voiceIndexForValue, then passes that index with
 * the same machine number to voicePresetFor to get the preset. Both pick the row by its position
 * in the table, so a row's place and its machineId have to agree. Out-of-range arguments are
 * pulled to the nearest valid entry instead of being reported. Nothing here is written at run
 * time, so the lookups need no locking or set-up call.
 */
#include "engine/MachineTable.h"

#include <algorithm>
#include <cmath>

// Rows hold: display name, short name, era line, reference line, machine id,
// output bandwidth (Hz), machine gain, voice count, then the used voice slots.
// Each voice: name, the ten shape values, hq, character, reference name,
// octave offset. Slots past the voice count keep their empty defaults.
const MachineInfo machineTable[numMachines] = {
    { "M1: LPC-78", "LPC-78", "1978-80 Handheld LPC", "TMS5200 | 1978-80 Speak & Spell",
      0, 3750.0f, 3.7f, 2,
      {
            { "SpellBox", { 1.0f, 1.0f, 1.0f, 0.84f, 0.4f, 0.14f, 1400.0f, 0.01f, 0.25f, 0.4f }, 0, VoiceCharacter::SpellBox, "Speak & Spell", -1 },
            { "Arcade 79", { 0.88f, 0.9f, 0.92f, 0.88f, 0.38f, 0.12f, 1500.0f, 0.02f, 0.4f, 1.0f }, 0, VoiceCharacter::None, "TI-99 Arcade", -1 },
      } },
    { "M2: Allophone 81", "Allophone 81", "1981 Allophone Chip", "SP0256-AL2 | 1981 Allophone Chip",
      1, 4000.0f, 4.9f, 1,
      {
            { "AlloChip 81", { 1.0f, 1.0f, 1.0f, 0.88f, 0.36f, 0.11f, 1500.0f, 0.01f, 0.55f, 0.3f }, 0, VoiceCharacter::None, "SP0256-AL2", -1 },
      } },
    { "M3: BitMouth 82", "BitMouth 82", "1982 8-Bit Speech", "C64 SAM | 1982 Software Auto Mouth",
      2, 4600.0f, 0.92f, 6,
      {
            { "Default 82", { 1.0f, 1.0f, 1.0f, 1.0f, 0.42f, 0.14f, 1400.0f, 0.01f, 0.3f, 0.0f }, 0, VoiceCharacter::None, "SAM Default", -1 },
            { "Elf", { 1.18f, 1.26f, 1.24f, 0.92f, 0.46f, 0.16f, 1300.0f, 0.01f, 0.2f, 0.0f }, 0, VoiceCharacter::None, "", 0 },
            { "Little Robot", { 1.08f, 1.14f, 1.12f, 0.86f, 0.36f, 0.11f, 1550.0f, 0.0f, 0.85f, 0.2f }, 0, VoiceCharacter::None, "", -1 },
            { "Stuffy Guy", { 0.84f, 0.8f, 0.86f, 1.14f, 0.44f, 0.15f, 1200.0f, 0.02f, 0.2f, 0.2f }, 0, VoiceCharacter::None, "", -1 },
            { "Elder Voice", { 1.14f, 1.18f, 1.16f, 1.12f, 0.55f, 0.21f, 980.0f, 0.09f, 0.1f, 0.1f }, 0, VoiceCharacter::None, "Little Old Lady", 0 },
            { "Star Visitor", { 1.28f, 1.48f, 1.36f, 0.9f, 0.38f, 0.13f, 1500.0f, 0.02f, 0.4f, 0.3f }, 0, VoiceCharacter::None, "Extra-Terrestrial", 0 },
      } },
    { "M4: Desktop 84", "Desktop 84", "1984-94 Desktop Speech", "MacinTalk | 1984-94 Macintosh",
      3, 6200.0f, 4.55f, 8,
      {
            { "Classic 84", { 0.94f, 0.95f, 0.97f, 0.96f, 0.34f, 0.12f, 1450.0f, 0.02f, 0.15f, 0.0f }, 0, VoiceCharacter::ByteDesktop, "Fred", -1 },
            { "Clara", { 1.12f, 1.21f, 1.18f, 1.08f, 0.57f, 0.22f, 940.0f, 0.08f, 0.0f, 0.0f }, 1, VoiceCharacter::None, "Victoria", 0 },
            { "Nora", { 1.15f, 1.24f, 1.2f, 1.04f, 0.54f, 0.2f, 1040.0f, 0.06f, 0.0f, 0.0f }, 1, VoiceCharacter::None, "Agnes", 0 },
            { "Marcus", { 0.88f, 0.9f, 0.94f, 1.02f, 0.43f, 0.15f, 1280.0f, 0.03f, 0.0f, 0.0f }, 1, VoiceCharacter::None, "Bruce", -1 },
            { "Youth 84", { 1.3f, 1.36f, 1.32f, 1.0f, 0.52f, 0.19f, 1180.0f, 0.04f, 0.05f, 0.0f }, 0, VoiceCharacter::ByteDesktop, "Junior", 0 },
            { "Freja", { 1.22f, 1.3f, 1.26f, 1.06f, 0.58f, 0.22f, 1020.0f, 0.09f, 0.0f, 0.0f }, 1, VoiceCharacter::None, "Princess", 0 },
            { "RingBot", { 1.02f, 1.04f, 1.02f, 0.86f, 0.32f, 0.11f, 1550.0f, 0.01f, 0.9f, 0.2f }, 0, VoiceCharacter::RingBot, "Zarvox", -1 },
            { "TriChord", { 1.28f, 1.52f, 1.38f, 0.9f, 0.36f, 0.13f, 1450.0f, 0.02f, 0.35f, 0.2f }, 0, VoiceCharacter::TriChord, "Trinoids", -1 },
      } },
    { "M5: Narrator 85", "Narrator 85", "1985 Home Computer", "Amiga Narrator | 1985 narrator.device",
      4, 4500.0f, 5.65f, 3,
      {
            { "85 Male", { 0.92f, 0.93f, 0.96f, 1.04f, 0.4f, 0.14f, 1340.0f, 0.02f, 0.12f, 0.0f }, 0, VoiceCharacter::ByteNarrator, "Amiga Male", -1 },
            { "85 Female", { 1.13f, 1.2f, 1.17f, 1.08f, 0.54f, 0.21f, 980.0f, 0.07f, 0.0f, 0.0f }, 0, VoiceCharacter::ByteNarrator, "Amiga Female", 0 },
            { "85 Robot", { 1.0f, 1.0f, 1.0f, 0.9f, 0.34f, 0.12f, 1480.0f, 0.01f, 0.88f, 0.0f }, 0, VoiceCharacter::ByteNarrator, "Amiga Robotic", -1 },
      } },
    { "M6: Klatt 84", "Klatt 84", "1984-90s Cascade Formant", "DECtalk Klatt | 1984-90s Klatt Synth",
      5, 4800.0f, 4.7f, 9,
      {
            { "Standard Male", { 0.94f, 0.96f, 0.98f, 1.0f, 0.44f, 0.16f, 1380.0f, 0.02f, 0.05f, 0.0f }, 0, VoiceCharacter::None, "Perfect Paul", -1 },
            { "Standard Female", { 1.13f, 1.21f, 1.18f, 1.08f, 0.56f, 0.22f, 960.0f, 0.09f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "Beautiful Betty", 0 },
            { "Deep Bass", { 0.78f, 0.8f, 0.86f, 0.96f, 0.42f, 0.14f, 1300.0f, 0.02f, 0.05f, 0.0f }, 0, VoiceCharacter::None, "Huge Harry", -1 },
            { "Tremor Elder", { 0.96f, 0.98f, 1.0f, 1.14f, 0.52f, 0.2f, 1080.0f, 0.12f, 0.0f, 0.3f }, 0, VoiceCharacter::Tremor, "Frail Frank", -1 },
            { "Child Voice", { 1.32f, 1.38f, 1.34f, 1.04f, 0.54f, 0.2f, 1140.0f, 0.05f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "Kit the Kid", 0 },
            { "Gravel Alto", { 1.1f, 1.16f, 1.14f, 1.06f, 0.5f, 0.18f, 1120.0f, 0.1f, 0.0f, 0.7f }, 0, VoiceCharacter::Gravel, "Rough Rita", 0 },
            { "Sharp Soprano", { 1.18f, 1.26f, 1.22f, 1.0f, 0.54f, 0.2f, 1080.0f, 0.06f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "Uppity Ursula", 0 },
            { "Neutral Mid", { 1.05f, 1.1f, 1.08f, 1.02f, 0.5f, 0.18f, 1180.0f, 0.04f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "Variable Val", -1 },
            { "Soft Whisper", { 1.12f, 1.18f, 1.16f, 1.14f, 0.58f, 0.23f, 920.0f, 0.38f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "Whispering Wendy", 0 },
      } },
    { "M7: Modern Formant", "Modern", "Modern High-Res FOF", "",
      6, 8400.0f, 4.55f, 5,
      {
            { "Studio Male", { 0.95f, 0.97f, 0.98f, 1.0f, 0.44f, 0.16f, 1400.0f, 0.02f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", -1 },
            { "Studio Female", { 1.13f, 1.22f, 1.18f, 1.06f, 0.56f, 0.22f, 980.0f, 0.08f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", 0 },
            { "Airy Soprano", { 1.22f, 1.3f, 1.26f, 1.1f, 0.6f, 0.24f, 920.0f, 0.16f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", 0 },
            { "Monster", { 0.62f, 0.58f, 0.74f, 1.2f, 0.38f, 0.12f, 1100.0f, 0.06f, 0.1f, 1.3f }, 0, VoiceCharacter::None, "", -1 },
            { "Hyper Alien", { 1.42f, 1.64f, 1.48f, 0.9f, 0.42f, 0.15f, 1550.0f, 0.03f, 0.25f, 0.2f }, 0, VoiceCharacter::None, "", 0 },
      } },
    { "M8: Physical Waveguide", "Waveguide", "Kelly-Lochbaum Tract", "",
      7, 7400.0f, 7.35f, 5,
      {
            { "Organic Lead", { 0.98f, 1.0f, 1.0f, 0.98f, 0.48f, 0.17f, 1320.0f, 0.05f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", -1 },
            { "Warm Alto", { 1.12f, 1.18f, 1.14f, 1.06f, 0.56f, 0.22f, 1020.0f, 0.1f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", 0 },
            { "Deep Chest", { 0.76f, 0.8f, 0.86f, 1.08f, 0.4f, 0.13f, 1180.0f, 0.04f, 0.0f, 0.4f }, 0, VoiceCharacter::None, "", -1 },
            { "Nasal Morph", { 1.04f, 1.12f, 1.08f, 0.9f, 0.46f, 0.16f, 1380.0f, 0.03f, 0.0f, 0.0f }, 0, VoiceCharacter::NasalMorph, "", -1 },
            { "Breath Tube", { 1.08f, 1.14f, 1.12f, 1.14f, 0.62f, 0.24f, 960.0f, 0.22f, 0.0f, 0.0f }, 0, VoiceCharacter::None, "", 0 },
      } },
    { "M9: Formant FM", "Formant FM", "1998 8-Op Formant FM", "Yamaha FS1R | 1998 Formant FM",
      8, 8200.0f, 1.78f, 6,
      {
            { "Formant Choir", { 1.02f, 1.05f, 1.04f, 0.96f, 0.48f, 0.18f, 1380.0f, 0.03f, 0.0f, 0.0f }, 0, VoiceCharacter::FmLocked, "FS1R Choir", -1 },
            { "Glass Soprano", { 1.2f, 1.28f, 1.24f, 0.9f, 0.58f, 0.23f, 1050.0f, 0.07f, 0.0f, 0.0f }, 0, VoiceCharacter::FmLocked, "", 0 },
            { "Cyber Bell", { 1.08f, 1.16f, 1.14f, 0.84f, 0.36f, 0.12f, 1520.0f, 0.02f, 0.35f, 0.2f }, 0, VoiceCharacter::FmFree, "", 0 },
            { "Trance Vox", { 0.96f, 1.02f, 1.0f, 0.94f, 0.44f, 0.15f, 1440.0f, 0.02f, 0.1f, 0.0f }, 0, VoiceCharacter::FmLocked, "", -1 },
            { "Dark Pad Vox", { 0.84f, 0.86f, 0.9f, 1.12f, 0.54f, 0.21f, 1080.0f, 0.06f, 0.0f, 0.0f }, 0, VoiceCharacter::FmLocked, "", -1 },
            { "Metallic Choir", { 1.14f, 1.22f, 1.18f, 0.86f, 0.4f, 0.14f, 1480.0f, 0.03f, 0.55f, 0.3f }, 0, VoiceCharacter::FmFree, "", 0 },
      } },
    { "M10: Analog Vocoder", "Vocoder", "Talkbox & 10-Band Voc", "",
      9, 7600.0f, 0.82f, 5,
      {
            { "Electro Talkbox", { 0.98f, 1.02f, 1.0f, 0.92f, 0.38f, 0.13f, 1500.0f, 0.01f, 0.3f, 0.3f }, 0, VoiceCharacter::Talkbox, "", -1 },
            { "Ensemble 79", { 1.04f, 1.08f, 1.06f, 1.02f, 0.5f, 0.18f, 1280.0f, 0.04f, 0.05f, 0.0f }, 0, VoiceCharacter::Ensemble, "Roland VP-330", 0 },
            { "Studio 201", { 1.0f, 1.04f, 1.02f, 0.82f, 0.4f, 0.14f, 1460.0f, 0.02f, 0.2f, 0.0f }, 0, VoiceCharacter::StudioVocoder, "Sennheiser VSM-201", -1 },
            { "Funk Tube", { 0.92f, 0.96f, 0.98f, 0.94f, 0.36f, 0.12f, 1520.0f, 0.02f, 0.45f, 0.8f }, 0, VoiceCharacter::Talkbox, "", -1 },
            { "Sub Saw Synth", { 0.82f, 0.86f, 0.9f, 1.0f, 0.38f, 0.13f, 1340.0f, 0.02f, 0.25f, 0.5f }, 0, VoiceCharacter::None, "", -1 },
      } },
};

// Gives both lookups the same row for the same number, however far out of range it is: -3 becomes
// 0 and 12 becomes 9. The upper limit follows numMachines, which also sizes the table, so the two
// cannot drift apart. The number is a table position; the machineId field is not searched.
static int clampMachine (int machine) noexcept
{
    return std::clamp (machine, 0, numMachines - 1);
}

// Returns a reference into the constant table, so it stays valid for the whole run and the caller
// neither copies nor frees it. Machine 12 with voice 0 ends in the last row and yields "Electro
// Talkbox". A caller that has to know whether its numbers were in range must check them itself, as
// a corrected request looks the same as an exact one.
const VoicePreset& voicePresetFor (int machine, int voice) noexcept
{
    // The row is settled first because the voice limit depends on it: voice 5 exists on the third
    // machine but not on the second.
    const auto& row = machineTable[clampMachine (machine)];
    // The count is bounded on both sides before use. A count of 0 would make the upper limit below
    // -1, which std::clamp does not allow, and one above maxVoicesPerMachine would reach past the
    // voices array. The counts now in the table run from 1 to 9, so they pass through unchanged.
    const int n = std::clamp (row.voiceCount, 1, maxVoicesPerMachine);
    // Limiting to the used slots matters because the slots after them have a null name and an
    // all-zero shape. Asking the second machine, which has one voice, for voice 5 therefore gives
    // "AlloChip 81" and not an empty preset.
    return row.voices[std::clamp (voice, 0, n - 1)];
}

// Spreads the voices evenly over 0..1, with the first at 0 and the last at 1. The result depends
// on the machine's voice count, so one control value means different voices on different machines:
// 0.5 gives index 1 on the first machine and 4 on the sixth. Adding or removing a voice shifts
// what stored values select, even when the order of the other voices is kept.
int voiceIndexForValue (int machine, float value) noexcept
{
    // The count comes from the same clamped row that voicePresetFor uses, so an index made here
    // fits that machine's used slots.
    const int n = machineTable[clampMachine (machine)].voiceCount;

    // With one voice every value selects it, NaN included. The early return also keeps n - 1 from
    // going negative in the final clamp.
    if (n <= 1)
        return 0;

    // A non-finite value must never reach the integer conversion.
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    // Scaling by n - 1 and rounding gives each inner voice a range centred on its own value, while
    // the two end voices get half as much. With nine voices the step is 0.125: index 0 covers
    // values below 0.0625 and index 1 runs from there up to 0.1875. Halves round up, so with eight
    // voices 0.5 gives 3.5 and selects index 4, "Youth 84" on the fourth machine.
    const long index = std::lround (static_cast<float> (n - 1) * v);
    // The value is already within 0..1, so this clamp changes nothing today; it keeps the range
    // promise in place should the scaling above be edited.
    return std::clamp (static_cast<int> (index), 0, n - 1);
}
