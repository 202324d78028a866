#pragma once

// The host parameters: 73 per track (three ID forms) and 11 globals. The table
// order is the layout order and the order of the cached value pointers.

#include <juce_core/juce_core.h>

enum class ParameterKind
{
    floating,
    integer,
    boolean
};

/** How a per-track key becomes an ID for track n (1..3). */
enum class TrackIdForm
{
    shortPrefix, // "t" + n + key: "t1MidiCh"
    trackPrefix, // "track" + n + key: "track1GainDb"
    voiceGroup   // bare for track 1, "track" + n + Key otherwise: "machine", "track2Machine"
};

struct ParameterInfo
{
    const char* key;       // the per-track key, or the whole ID of a global
    const char* name;      // display name (per-track ones get "T<n> " in front)
    ParameterKind kind;
    float minValue;
    float maxValue;
    float interval;        // floats only
    float defaultValue;    // bools: 0 or 1
    float skewCentre;      // 0: linear
    const char* label;
    TrackIdForm form;      // per-track only
};

constexpr int numTrackParameters = 73;
constexpr int numGlobalParameters = 11;
constexpr int numParameterTracks = 3;
constexpr int numParameters = numTrackParameters * numParameterTracks + numGlobalParameters;

/** Indices into the per-track table. */
namespace TrackParam
{
    enum Index
    {
        midiCh, fxBypass, machine, voice, gainDb, pan, width, mute, solo,
        eqOn, eqHp, eqLowHz, eqLow, eqMid, eqMidHz, eqMidQ, eqHighHz, eqHigh, eqLp,
        postEqOn, postEqHp, postEqLowHz, postEqLow, postEqMid, postEqMidHz, postEqMidQ,
        postEqHighHz, postEqHigh, postEqLp,
        distOn, distMode, distDrive, distTone, distAmt,
        compOn, compThr, compRat, compAtk, compRel, compGain, deEss, limOn, limCeil,
        modOn, modMode, modDepth, modRate, modSpread, modFb, modAmt,
        dlyOn, dlySync, dlyPp, dlyTime, dlyFb, dlyPan, dlyAmt, dlyDuck,
        revOn, revMode, revDecay, revSize, revDamp, revEr, revAmt, revDuck,
        formant, grit, harmonize, harmMode, speedGlide, jitterFlutter, whisper,
        count
    };
}

/** Indices into the global table. */
namespace GlobalParam
{
    enum Index
    {
        bpm, masterGainDb, masterLim, bendRange, modWheelTarget, metroVol,
        countIn, auxSplit, patternSelect, patternChain, dawSyncParam,
        count
    };
}

static_assert (TrackParam::count == numTrackParameters);
static_assert (GlobalParam::count == numGlobalParameters);

/** Row i (clamped) of the per-track table. */
const ParameterInfo& trackParameterInfo (int index) noexcept;
/** Row i (clamped) of the global table. */
const ParameterInfo& globalParameterInfo (int index) noexcept;

/** The ID of per-track parameter `index` for track 0..2 (clamped). */
juce::String trackParameterId (int track, int index);
/** The ID of global parameter `index`. */
juce::String globalParameterId (int index);
/** "T<n> <Name>". */
juce::String trackParameterName (int track, int index);

/** The ID of entry 0..229 of the layout order. */
juce::String parameterIdAtLayoutIndex (int layoutIndex);
