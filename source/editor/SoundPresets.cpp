/*
 * Turns a preset number into parameter writes on one track. The full base table goes down first
 * and the chosen preset's short list follows through the same loop, so a preset needs to name only
 * what differs from the base, and effects switched on by an earlier preset are off again unless
 * the new one turns them on. Machine and voice are missing from the base, so each preset table
 * carries both. Gain and pan are in neither table and keep the track's current setting. The tables
 * are constant; the only state changed is the parameter tree passed in.
 */
#include "editor/SoundPresets.h"

#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"

using namespace TrackParam;

// Ping-pong is off here although the parameter starts on.
const SoundValue baseSoundValues[numBaseSoundValues] = {
    // voice shaping
    { formant, 0.0f }, { grit, 0.0f }, { harmonize, 0.0f }, { harmMode, 0.0f }, { speedGlide, 0.0f },
    { jitterFlutter, 0.0f }, { whisper, 0.0f }, { width, 0.0f }, { fxBypass, 0.0f },
    // pre-effects EQ
    { eqOn, 1.0f }, { eqHp, 20.0f }, { eqLowHz, 160.0f }, { eqLow, 0.0f }, { eqMid, 0.0f },
    { eqMidHz, 1200.0f }, { eqMidQ, 1.1f }, { eqHighHz, 2800.0f }, { eqHigh, 0.0f }, { eqLp, 20000.0f },
    // post-effects EQ
    { postEqOn, 1.0f }, { postEqHp, 20.0f }, { postEqLowHz, 160.0f }, { postEqLow, 0.0f }, { postEqMid, 0.0f },
    { postEqMidHz, 1200.0f }, { postEqMidQ, 1.1f }, { postEqHighHz, 2800.0f }, { postEqHigh, 0.0f },
    { postEqLp, 20000.0f },
    // distortion
    { distOn, 0.0f }, { distMode, 0.0f }, { distDrive, 0.35f }, { distTone, 0.65f }, { distAmt, 0.6f },
    // compressor
    { compOn, 0.0f }, { compThr, -18.0f }, { compRat, 4.0f }, { compAtk, 8.0f }, { compRel, 120.0f },
    { compGain, 3.0f }, { deEss, 0.0f },
    // modulation
    { modOn, 0.0f }, { modMode, 0.0f }, { modDepth, 0.45f }, { modRate, 0.85f }, { modSpread, 0.5f },
    { modFb, 0.25f }, { modAmt, 0.5f },
    // delay
    { dlyOn, 0.0f }, { dlySync, 1.0f }, { dlyPp, 0.0f }, { dlyTime, 0.4f }, { dlyFb, 0.35f }, { dlyPan, 0.0f },
    { dlyAmt, 0.35f }, { dlyDuck, 0.0f },
    // reverb
    { revOn, 0.0f }, { revMode, 1.0f }, { revDecay, 0.45f }, { revSize, 0.55f }, { revDamp, 0.4f },
    { revEr, 0.45f }, { revAmt, 0.32f }, { revDuck, 0.0f },
};

namespace
{
    // Machines are numbered 1..10; distortion modes 0 DIST, 1 SCREAM, 2 TUBE; modulation 0 chorus,
    // 1 flanger; reverb modes 0 ROOM .. 4 SPRING.
    constexpr SoundValue talkboxFunk[] = {
        { machine, 6.0f }, { voice, 0.0f }, { formant, 12.0f }, { speedGlide, 3.2f }, { eqHp, 120.0f },
        { eqMidHz, 1450.0f }, { eqMid, 4.5f }, { distOn, 1.0f }, { distMode, 2.0f }, { distDrive, 0.42f },
        { distAmt, 0.48f }, { compOn, 1.0f }, { compThr, -20.0f }, { compRat, 5.5f }, { deEss, 0.3f },
        { postEqHp, 110.0f },
    };

    // Distortion, compressor and reverb are not named, so they stay off as the base leaves them;
    // the delay runs with the base's time 0.4 and feedback 0.35.
    constexpr SoundValue arcadeRobot[] = {
        { machine, 1.0f }, { voice, 1.0f }, { grit, 2.5f }, { width, 0.45f }, { modOn, 1.0f }, { modMode, 1.0f },
        { modAmt, 0.35f }, { dlyOn, 1.0f }, { dlyAmt, 0.32f }, { dlyDuck, 0.45f },
    };

    constexpr SoundValue vocoderChoir[] = {
        { machine, 7.0f }, { voice, 0.25f }, { harmonize, 7.5f }, { harmMode, 5.0f }, { jitterFlutter, 2.4f },
        { width, 0.85f }, { modOn, 1.0f }, { modMode, 0.0f }, { modAmt, 0.55f }, { revOn, 1.0f },
        { revMode, 3.0f }, { revDecay, 0.65f }, { revAmt, 0.45f }, { revDuck, 0.5f },
    };

    // Both equalisers narrow the band: 340 to 3200 Hz before the effects and 320 to 3400 Hz after
    // them, which also trims what the distortion adds outside it. The compressor takes its
    // threshold of -18 from the base.
    constexpr SoundValue telephoneRadio[] = {
        { machine, 4.0f }, { voice, 0.43f }, { eqHp, 340.0f }, { eqMidHz, 1800.0f }, { eqMid, 6.0f },
        { eqMidQ, 1.8f }, { eqLp, 3200.0f }, { distOn, 1.0f }, { distMode, 1.0f }, { distDrive, 0.55f },
        { distAmt, 0.72f }, { compOn, 1.0f }, { compRat, 8.0f }, { postEqHp, 320.0f }, { postEqLp, 3400.0f },
    };

    constexpr SoundValue demonMonster[] = {
        { machine, 7.0f }, { voice, 0.75f }, { formant, -38.0f }, { harmonize, 6.5f }, { harmMode, 1.0f },
        { grit, 3.5f }, { distOn, 1.0f }, { distMode, 2.0f }, { distDrive, 0.65f }, { distAmt, 0.6f },
        { postEqHp, 45.0f }, { revOn, 1.0f }, { revSize, 0.8f }, { revDamp, 0.7f }, { revAmt, 0.42f },
    };

    // The ratio 1.2 lies below the range and is stored as 1.5.
    constexpr SoundValue whisperingGhost[] = {
        { machine, 6.0f }, { voice, 1.0f }, { whisper, 85.0f }, { width, 0.8f }, { compOn, 1.0f },
        { compThr, -6.0f }, { compRat, 1.2f }, { deEss, 0.45f }, { dlyOn, 1.0f }, { dlyAmt, 0.45f },
        { dlyDuck, 0.6f }, { revOn, 1.0f }, { revMode, 2.0f }, { revDecay, 0.8f }, { revAmt, 0.62f },
        { revDuck, 0.65f },
    };

    // Reverb mode 0 has to be written out because the base selects mode 1.
    constexpr SoundValue organicWaveguide[] = {
        { machine, 8.0f }, { voice, 0.0f }, { speedGlide, 2.6f }, { jitterFlutter, 2.2f }, { width, 0.45f },
        { revOn, 1.0f }, { revMode, 0.0f }, { revAmt, 0.32f },
    };

    constexpr SoundValue formantFmChoir[] = {
        { machine, 9.0f }, { voice, 0.0f }, { harmonize, 7.0f }, { harmMode, 5.0f }, { jitterFlutter, 2.0f },
        { width, 0.82f }, { modOn, 1.0f }, { modMode, 0.0f }, { modAmt, 0.48f }, { revOn, 1.0f },
        { revMode, 1.0f }, { revAmt, 0.44f },
    };

    constexpr SoundValue electroTalkbox[] = {
        { machine, 10.0f }, { voice, 0.0f }, { speedGlide, 2.8f }, { grit, 2.0f }, { distOn, 1.0f },
        { distMode, 2.0f }, { distDrive, 0.35f }, { distAmt, 0.38f }, { compOn, 1.0f }, { compThr, -18.0f },
        { compRat, 5.0f }, { width, 0.4f },
    };

    // Takes the table by array reference so that the count is deduced from it and cannot drift
    // when a row is added or removed. Only a pointer to the table is kept, so the table must
    // outlive the preset, as the constants above do.
    template <size_t n>
    constexpr SoundPreset preset (const char* name, const SoundValue (&values)[n])
    {
        return { name, values, (int) n };
    }

    // The position in this array is the preset number, and the kit tables in StarterKits.cpp refer
    // to sounds by it, so reordering the rows changes which sounds the kits get. Preset 1, for
    // example, is the arcade robot.
    constexpr SoundPreset presets[numSoundPresets] = {
        preset ("Talkbox Funk", talkboxFunk),
        preset ("80s Arcade Robot", arcadeRobot),
        preset ("Lush Vocoder Choir", vocoderChoir),
        preset ("Telephone Radio", telephoneRadio),
        preset ("Deep Demon Monster", demonMonster),
        preset ("Whispering Ghost", whisperingGhost),
        preset ("Organic Waveguide", organicWaveguide),
        preset ("1998 Formant FM Choir", formantFmChoir),
        preset ("Electro Talkbox", electroTalkbox),
    };
}

// Neither the track nor the count is checked here: the caller passes a valid track and no more
// than the table's length. A count of 0 writes nothing, which is how a kit track without changes
// of its own passes through.
void writeSoundValues (juce::AudioProcessorValueTreeState& state, int track, const SoundValue* values, int count)
{
    for (int i = 0; i < count; ++i)
        setPlainParameterValue (state, trackParameterId (track, values[i].parameter), values[i].value);
}

const SoundPreset& soundPreset (int preset) noexcept
{
    // This is not a clamp: a negative number gives the last preset too, so -1 and 9 both end at
    // index 8.
    return presets[preset >= 0 && preset < numSoundPresets - 1 ? preset : numSoundPresets - 1];
}

void writeSoundPreset (juce::AudioProcessorValueTreeState& state, int track, int preset)
{
    const int t = juce::jlimit (0, numParameterTracks - 1, track);
    const auto& chosen = soundPreset (preset);

    // The base must come first. For the arcade robot, width is written as 0 and then as 0.45; in
    // the reverse order the base would wipe out the preset.
    writeSoundValues (state, t, baseSoundValues, numBaseSoundValues);
    writeSoundValues (state, t, chosen.values, chosen.count);
}
