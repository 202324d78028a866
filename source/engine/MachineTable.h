#pragma once

// The ten speech machines and their voice presets: one constant table compiled
// in as read-only data. Every voice reads its machine row and preset from here;
// the machine-specific sound paths branch on machineId, hq and characterId.

#include <cstdint>

constexpr int numMachines = 10;
constexpr int maxVoicesPerMachine = 9;
constexpr int voiceShapeValues = 10;

/** Special behaviour switched on by a preset. */
enum class VoiceCharacter : std::uint8_t
{
    None = 0,
    SpellBox = 1,
    ByteDesktop = 2,
    RingBot = 3,
    TriChord = 4,
    ByteNarrator = 5,
    Tremor = 6,
    Gravel = 7,
    NasalMorph = 8,
    FmLocked = 9,
    FmFree = 10,
    Talkbox = 11,
    Ensemble = 12,
    StudioVocoder = 13
};

/** Positions of the ten values in VoicePreset::shape. */
namespace VoiceShape
{
    constexpr int formant1Scale = 0;
    constexpr int formant2Scale = 1;
    constexpr int formant3Scale = 2;
    constexpr int bandwidthScale = 3;
    constexpr int openQuotient = 4;
    constexpr int closingQuotient = 5;
    constexpr int tiltHz = 6;
    constexpr int breathiness = 7;
    constexpr int buzz = 8;
    constexpr int grit = 9;
}

/** One voice of a machine. Unused slots keep the defaults: no name, all zero. */
struct VoicePreset
{
    const char* name = nullptr;
    float shape[voiceShapeValues] = {};
    std::uint8_t hq = 0;
    VoiceCharacter characterId = VoiceCharacter::None;
    const char* referenceName = "";
    std::int32_t octaveOffset = 0; // 0 or -1: sing 12 x octaveOffset semitones away
};

/** One row of machineTable. */
struct MachineInfo
{
    const char* displayName;
    const char* shortName;
    const char* eraText;
    const char* referenceText;
    std::int32_t machineId;   // equals the row index
    float outputBandwidthHz;  // base cutoff of the output low-pass
    float machineGain;
    std::int32_t voiceCount;  // used slots, 1..9
    VoicePreset voices[maxVoicesPerMachine];
};

/** Indexed by machine id 0..9. */
extern const MachineInfo machineTable[numMachines];

/** The preset of a machine; machine and voice are clamped into range, so it never fails. */
const VoicePreset& voicePresetFor (int machine, int voice) noexcept;

/** The voice index a normalised 0..1 voice value selects on a machine. */
int voiceIndexForValue (int machine, float value) noexcept;
