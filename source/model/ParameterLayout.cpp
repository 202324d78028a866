/*
 * Describes the host parameters as two constant tables and builds the parameter layout from them.
 * createParameterLayout walks the tables track by track and then through the globals, and
 * makeParameter turns each row into a JUCE parameter of the right kind. IDs and display names are
 * put together from the row and the track number by the same functions that other code calls to
 * find a parameter. parameterIdAtLayoutIndex repeats the walk as arithmetic, so the two have to
 * change together.
 */
#include "model/ParameterIds.h"
#include "model/TarvikAudioProcessor.h"

namespace
{
    using K = ParameterKind;
    using F = TrackIdForm;

    // Row i belongs to entry i of TrackParam::Index, and nothing checks that pairing: the
    // static_assert in the header compares the counts, so two swapped rows would still compile and
    // hand each index the other's range. Columns follow ParameterInfo: key, name, kind, minimum,
    // maximum, interval, default, skew centre, label, ID form. Keys of the two prefixed forms
    // start with a capital because they are appended as they stand; voiceGroup keys start in lower
    // case because track 1 uses them bare.
    constexpr ParameterInfo trackTable[numTrackParameters] = {
        { "MidiCh",       "MIDI Ch",          K::integer,  0.0f,   17.0f,    1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "FxBypass",     "FX Bypass",        K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "machine",      "Machine",          K::integer,  1.0f,   10.0f,    1.0f,  4.0f,     0.0f,    "",   F::voiceGroup },
        { "voice",        "Voice",            K::floating, 0.0f,   1.0f,     0.001f, 0.0f,    0.0f,    "",   F::voiceGroup },
        { "GainDb",       "Gain",             K::floating, -60.0f, 8.0f,     0.1f,  0.0f,     -10.0f,  "dB", F::trackPrefix },
        { "Pan",          "Pan",              K::floating, -1.0f,  1.0f,     0.01f, 0.0f,     0.0f,    "",   F::trackPrefix },
        { "Width",        "Width",            K::floating, 0.0f,   1.0f,     0.01f, 0.0f,     0.0f,    "",   F::trackPrefix },
        { "Mute",         "Mute",             K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::trackPrefix },
        { "Solo",         "Solo",             K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::trackPrefix },
        { "EqOn",         "EQ On",            K::boolean,  0.0f,   1.0f,     1.0f,  1.0f,     0.0f,    "",   F::trackPrefix },
        { "EqHp",         "EQ Low Cut",       K::floating, 20.0f,  400.0f,   1.0f,  20.0f,    90.0f,   "Hz", F::trackPrefix },
        { "EqLowHz",      "EQ Low Hz",        K::floating, 50.0f,  600.0f,   1.0f,  160.0f,   180.0f,  "Hz", F::trackPrefix },
        { "EqLow",        "EQ Low",           K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::trackPrefix },
        { "EqMid",        "EQ Mid",           K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::trackPrefix },
        { "EqMidHz",      "EQ Mid Hz",        K::floating, 200.0f, 5000.0f,  1.0f,  1200.0f,  1100.0f, "Hz", F::trackPrefix },
        { "EqMidQ",       "EQ Mid Q",         K::floating, 0.5f,   6.0f,     0.01f, 1.1f,     0.0f,    "",   F::trackPrefix },
        { "EqHighHz",     "EQ High Hz",       K::floating, 1200.0f, 12000.0f, 10.0f, 2800.0f, 3200.0f, "Hz", F::trackPrefix },
        { "EqHigh",       "EQ High",          K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::trackPrefix },
        { "EqLp",         "EQ High Cut",      K::floating, 1500.0f, 20000.0f, 1.0f, 20000.0f, 6500.0f, "Hz", F::trackPrefix },
        { "PostEqOn",     "Post EQ On",       K::boolean,  0.0f,   1.0f,     1.0f,  1.0f,     0.0f,    "",   F::shortPrefix },
        { "PostEqHp",     "Post EQ Low Cut",  K::floating, 20.0f,  400.0f,   1.0f,  20.0f,    90.0f,   "Hz", F::shortPrefix },
        { "PostEqLowHz",  "Post EQ Low Hz",   K::floating, 50.0f,  600.0f,   1.0f,  160.0f,   180.0f,  "Hz", F::shortPrefix },
        { "PostEqLow",    "Post EQ Low",      K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::shortPrefix },
        { "PostEqMid",    "Post EQ Mid",      K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::shortPrefix },
        { "PostEqMidHz",  "Post EQ Mid Hz",   K::floating, 200.0f, 5000.0f,  1.0f,  1200.0f,  1100.0f, "Hz", F::shortPrefix },
        { "PostEqMidQ",   "Post EQ Mid Q",    K::floating, 0.5f,   6.0f,     0.01f, 1.1f,     0.0f,    "",   F::shortPrefix },
        { "PostEqHighHz", "Post EQ High Hz",  K::floating, 1200.0f, 12000.0f, 10.0f, 2800.0f, 3200.0f, "Hz", F::shortPrefix },
        { "PostEqHigh",   "Post EQ High",     K::floating, -24.0f, 18.0f,    0.1f,  0.0f,     0.0f,    "dB", F::shortPrefix },
        { "PostEqLp",     "Post EQ High Cut", K::floating, 1500.0f, 20000.0f, 1.0f, 20000.0f, 6500.0f, "Hz", F::shortPrefix },
        { "DistOn",       "Dist On",          K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "DistMode",     "Dist Mode",        K::integer,  0.0f,   5.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "DistDrive",    "Dist Drive",       K::floating, 0.0f,   1.0f,     0.01f, 0.35f,    0.0f,    "",   F::shortPrefix },
        { "DistTone",     "Dist Tone",        K::floating, 0.0f,   1.0f,     0.01f, 0.65f,    0.0f,    "",   F::shortPrefix },
        { "DistAmt",      "Dist Amount",      K::floating, 0.0f,   1.0f,     0.01f, 0.6f,     0.0f,    "",   F::shortPrefix },
        { "CompOn",       "Comp On",          K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "CompThr",      "Comp Thresh",      K::floating, -40.0f, 0.0f,     0.1f,  -18.0f,   0.0f,    "dB", F::shortPrefix },
        { "CompRat",      "Comp Ratio",       K::floating, 1.5f,   12.0f,    0.1f,  4.0f,     0.0f,    "",   F::shortPrefix },
        { "CompAtk",      "Comp Attack",      K::floating, 1.0f,   80.0f,    0.5f,  8.0f,     0.0f,    "ms", F::shortPrefix },
        { "CompRel",      "Comp Release",     K::floating, 30.0f,  500.0f,   1.0f,  120.0f,   0.0f,    "ms", F::shortPrefix },
        { "CompGain",     "Comp Makeup",      K::floating, 0.0f,   18.0f,    0.1f,  3.0f,     0.0f,    "dB", F::shortPrefix },
        { "DeEss",        "De-Ess",           K::floating, 0.0f,   1.0f,     0.01f, 0.0f,     0.0f,    "",   F::shortPrefix },
        { "LimOn",        "Comp Limit",       K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "LimCeil",      "Comp Ceiling",     K::floating, -12.0f, 0.0f,     0.1f,  -0.3f,    0.0f,    "dB", F::shortPrefix },
        { "ModOn",        "Mod On",           K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "ModMode",      "Mod Mode",         K::integer,  0.0f,   2.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "ModDepth",     "Mod Depth",        K::floating, 0.0f,   1.0f,     0.01f, 0.45f,    0.0f,    "",   F::shortPrefix },
        { "ModRate",      "Mod Rate",         K::floating, 0.05f,  16.5f,    0.01f, 0.85f,    1.5f,    "Hz", F::shortPrefix },
        { "ModSpread",    "Mod Spread",       K::floating, 0.0f,   1.0f,     0.01f, 0.5f,     0.0f,    "",   F::shortPrefix },
        { "ModFb",        "Mod Feedback",     K::floating, -1.0f,  1.0f,     0.01f, 0.25f,    0.0f,    "",   F::shortPrefix },
        { "ModAmt",       "Mod Amount",       K::floating, 0.0f,   1.0f,     0.01f, 0.5f,     0.0f,    "",   F::shortPrefix },
        { "DlyOn",        "Dly On",           K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "DlySync",      "Dly Sync",         K::boolean,  0.0f,   1.0f,     1.0f,  1.0f,     0.0f,    "",   F::shortPrefix },
        { "DlyPp",        "Dly PingPong",     K::boolean,  0.0f,   1.0f,     1.0f,  1.0f,     0.0f,    "",   F::shortPrefix },
        { "DlyTime",      "Dly Time",         K::floating, 0.0f,   1.0f,     0.01f, 0.4f,     0.0f,    "",   F::shortPrefix },
        { "DlyFb",        "Dly Feedback",     K::floating, 0.0f,   1.0f,     0.01f, 0.35f,    0.0f,    "",   F::shortPrefix },
        { "DlyPan",       "Dly Pan",          K::floating, -1.0f,  1.0f,     0.01f, 0.0f,     0.0f,    "",   F::shortPrefix },
        { "DlyAmt",       "Dly Amount",       K::floating, 0.0f,   1.0f,     0.01f, 0.35f,    0.0f,    "",   F::shortPrefix },
        { "DlyDuck",      "Dly Duck",         K::floating, 0.0f,   1.0f,     0.01f, 0.0f,     0.0f,    "",   F::shortPrefix },
        { "RevOn",        "Rev On",           K::boolean,  0.0f,   1.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "RevMode",      "Rev Mode",         K::integer,  0.0f,   4.0f,     1.0f,  1.0f,     0.0f,    "",   F::shortPrefix },
        { "RevDecay",     "Rev Decay",        K::floating, 0.0f,   1.0f,     0.01f, 0.45f,    0.0f,    "",   F::shortPrefix },
        { "RevSize",      "Rev Size",         K::floating, 0.0f,   1.0f,     0.01f, 0.55f,    0.0f,    "",   F::shortPrefix },
        { "RevDamp",      "Rev Damp",         K::floating, 0.0f,   1.0f,     0.01f, 0.4f,     0.0f,    "",   F::shortPrefix },
        { "RevEr",        "Rev ER",           K::floating, 0.0f,   1.0f,     0.01f, 0.45f,    0.0f,    "",   F::shortPrefix },
        { "RevAmt",       "Rev Amount",       K::floating, 0.0f,   1.0f,     0.01f, 0.32f,    0.0f,    "",   F::shortPrefix },
        { "RevDuck",      "Rev Duck",         K::floating, 0.0f,   1.0f,     0.01f, 0.0f,     0.0f,    "",   F::shortPrefix },
        { "formant",      "Formant",          K::floating, -50.0f, 50.0f,    0.1f,  0.0f,     0.0f,    "%",  F::voiceGroup },
        { "grit",         "Grit",             K::floating, 0.0f,   10.0f,    0.01f, 0.0f,     0.0f,    "",   F::voiceGroup },
        { "harmonize",    "Harmonize",        K::floating, 0.0f,   10.0f,    0.01f, 0.0f,     0.0f,    "",   F::voiceGroup },
        { "HarmMode",     "Harmonize Mode",   K::integer,  0.0f,   5.0f,     1.0f,  0.0f,     0.0f,    "",   F::shortPrefix },
        { "speedGlide",   "Glide",            K::floating, 0.0f,   10.0f,    0.01f, 0.0f,     0.0f,    "",   F::voiceGroup },
        { "jitterFlutter", "Vibrato",         K::floating, 0.0f,   10.0f,    0.01f, 0.0f,     0.0f,    "",   F::voiceGroup },
        { "whisper",      "Whisper",          K::floating, 0.0f,   100.0f,   0.1f,  0.0f,     0.0f,    "%",  F::voiceGroup },
    };

    // Rows follow GlobalParam::Index in the same way. The key is already the full ID, so it must
    // not equal a bare voiceGroup key of track 1 such as "voice" or "grit". The ID form in the
    // last column is filler here, since globalParameterId does not read it.
    constexpr ParameterInfo globalTable[numGlobalParameters] = {
        { "bpm",            "Tempo BPM",           K::floating, 40.0f,  240.0f, 0.1f,  120.0f, 0.0f,   "",   F::shortPrefix },
        { "masterGainDb",   "Master Gain",         K::floating, -60.0f, 8.0f,   0.1f,  0.0f,   -10.0f, "dB", F::shortPrefix },
        { "masterLim",      "Master Limiter",      K::boolean,  0.0f,   1.0f,   1.0f,  1.0f,   0.0f,   "",   F::shortPrefix },
        { "bendRange",      "Pitch Bend Range",    K::integer,  1.0f,   24.0f,  1.0f,  2.0f,   0.0f,   "",   F::shortPrefix },
        { "modWheelTarget", "Mod Wheel Target",    K::integer,  0.0f,   3.0f,   1.0f,  0.0f,   0.0f,   "",   F::shortPrefix },
        { "metroVol",       "Metronome Volume",    K::floating, 0.0f,   1.0f,   0.01f, 0.7f,   0.0f,   "",   F::shortPrefix },
        { "countIn",        "Count-In 1 Bar",      K::boolean,  0.0f,   1.0f,   1.0f,  0.0f,   0.0f,   "",   F::shortPrefix },
        { "auxSplit",       "Aux Route Exclusive", K::boolean,  0.0f,   1.0f,   1.0f,  0.0f,   0.0f,   "",   F::shortPrefix },
        { "patternSelect",  "Pattern Select",      K::integer,  1.0f,   12.0f,  1.0f,  1.0f,   0.0f,   "",   F::shortPrefix },
        { "patternChain",   "Pattern Chain",       K::boolean,  0.0f,   1.0f,   1.0f,  0.0f,   0.0f,   "",   F::shortPrefix },
        { "dawSyncParam",   "DAW Sync",            K::boolean,  0.0f,   1.0f,   1.0f,  1.0f,   0.0f,   "",   F::shortPrefix },
    };

    // Builds one parameter from a row; the caller supplies ID and name because those depend on the
    // track. Which columns count depends on the kind: a boolean uses just its default and label,
    // an integer adds the two limits, and a float uses the interval and skew centre as well. An
    // interval or skew centre entered for an integer row therefore has no effect.
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               const ParameterInfo& info)
    {
        // The 1 is JUCE's version hint, which Audio Unit builds use when they order parameters. A
        // parameter added in a later release should carry a higher hint, or the existing ones may
        // change places in such hosts.
        const juce::ParameterID pid { id, 1 };

        switch (info.kind)
        {
            // The default is stored as a float, so it is cut at one half to get true or false.
            case ParameterKind::boolean:
                return std::make_unique<juce::AudioParameterBool> (pid, name, info.defaultValue >= 0.5f,
                                                                   juce::AudioParameterBoolAttributes().withLabel (info.label));

            // Both limits are included: MIDI Ch with 0 to 17 has 18 values. The integer rows hold
            // whole numbers, so the casts lose nothing.
            case ParameterKind::integer:
                return std::make_unique<juce::AudioParameterInt> (pid, name,
                                                                  (int) info.minValue, (int) info.maxValue,
                                                                  (int) info.defaultValue,
                                                                  juce::AudioParameterIntAttributes().withLabel (info.label));

            case ParameterKind::floating:
            // Shares the float branch so that every path returns a parameter, whatever value kind
            // holds.
            default:
            {
                // Steps are counted from the minimum: EQ High Hz moves 1200, 1210, 1220. A default
                // should lie on that grid.
                juce::NormalisableRange<float> range (info.minValue, info.maxValue, info.interval);

                // Bends the range so that the middle of the control reads the centre value: Gain,
                // -60 to 8 dB, shows -10 at half way where a linear range would show -26. The
                // centre has to lie strictly between the limits. Zero is taken to mean linear, so
                // a row cannot ask for a centre of 0: EQ Low, -24 to 18, has -3 at its middle.
                if (info.skewCentre != 0.0f)
                    range.setSkewForCentre (info.skewCentre);

                // The default is given in the parameter's own units, not as a 0 to 1 position.
                return std::make_unique<juce::AudioParameterFloat> (pid, name, range, info.defaultValue,
                                                                    juce::AudioParameterFloatAttributes().withLabel (info.label));
            }
        }
    }
}

// The reference points into a constant table and stays valid for the life of the program.
const ParameterInfo& trackParameterInfo (int index) noexcept
{
    // An index outside the table reads the nearest end: -1 gives the MIDI Ch row and 73 gives
    // Whisper, row 72. A wrong index therefore shows up as a wrong parameter rather than as an
    // error.
    return trackTable[juce::jlimit (0, numTrackParameters - 1, index)];
}

const ParameterInfo& globalParameterInfo (int index) noexcept
{
    // Clamped like the track table, so 11 or more reads the DAW Sync row.
    return globalTable[juce::jlimit (0, numGlobalParameters - 1, index)];
}

// The value tree finds a parameter by this exact text, so a changed key or form is a different
// parameter to it, and values stored under the old ID no longer match.
juce::String trackParameterId (int track, int index)
{
    // Tracks count from 0 in code and from 1 in IDs; anything outside 0..2 falls on the first or
    // last track.
    const auto n = juce::jlimit (0, numParameterTracks - 1, track) + 1;
    const auto& info = trackParameterInfo (index);
    const juce::String key (info.key);

    // For track index 1, MidiCh becomes "t2MidiCh", GainDb becomes "track2GainDb" and machine
    // becomes "track2Machine".
    switch (info.form)
    {
        case TrackIdForm::shortPrefix: return "t" + juce::String (n) + key;
        case TrackIdForm::trackPrefix: return "track" + juce::String (n) + key;
        case TrackIdForm::voiceGroup:
        default:
            // Track 1 keeps the bare key, so its machine parameter is "machine" and not
            // "track1Machine".
            if (n == 1)
                return key;
            // Just the first letter is raised and the rest keeps its case: speedGlide on the third
            // track becomes "track3SpeedGlide".
            return "track" + juce::String (n) + key.substring (0, 1).toUpperCase() + key.substring (1);
    }
}

juce::String globalParameterId (int index)
{
    // The index is clamped by the lookup, so an ID comes back for any number.
    return globalParameterInfo (index).key;
}

juce::String trackParameterName (int track, int index)
{
    // Uses the same clamp as trackParameterId, so name and ID agree on the track even for a number
    // out of range. Index 4 on track index 1 reads "T2 Gain".
    return "T" + juce::String (juce::jlimit (0, numParameterTracks - 1, track) + 1) + " "
         + trackParameterInfo (index).name;
}

// Undoes the layout order: three blocks of 73 track parameters, then the globals from 219 on.
juce::String parameterIdAtLayoutIndex (int layoutIndex)
{
    const auto i = juce::jlimit (0, numParameters - 1, layoutIndex);

    // The quotient is the track and the remainder the row: 80 gives track index 1 and row 7,
    // "track2Mute".
    if (i < numTrackParameters * numParameterTracks)
        return trackParameterId (i / numTrackParameters, i % numTrackParameters);

    // Subtracting the 219 track entries leaves the global row: 219 is "bpm" and 229 is
    // "dawSyncParam".
    return globalParameterId (i - numTrackParameters * numParameterTracks);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The track loop has to be the outer one. Turned round, it would interleave the tracks, and
    // parameterIdAtLayoutIndex would name the wrong parameter for nearly every index.
    for (int t = 0; t < numParameterTracks; ++t)
        for (int i = 0; i < numTrackParameters; ++i)
            layout.add (makeParameter (trackParameterId (t, i), trackParameterName (t, i), trackParameterInfo (i)));

    // The globals come last, so a new row in the track table moves each of their positions by
    // three.
    for (int i = 0; i < numGlobalParameters; ++i)
        layout.add (makeParameter (globalParameterId (i), globalParameterInfo (i).name, globalParameterInfo (i)));

    return layout;
}
