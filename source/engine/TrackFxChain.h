#pragma once

// The effects chain of one vocal track: distortion, compressor, de-esser,
// limiter, modulation, delay, reverb and post-effects EQ, then a bypass
// crossfade to the dry input. process() works in place on the track buffer,
// allocates nothing and takes no locks; prepare() sizes every line.

#include "engine/DelayStage.h"
#include "engine/DistortionStage.h"
#include "engine/DynamicsCompressor.h"
#include "engine/DynamicsDeEsser.h"
#include "engine/DynamicsDucker.h"
#include "engine/DynamicsLimiter.h"
#include "engine/EngineRecords.h"
#include "engine/FxPostEq.h"
#include "engine/FxSupport.h"
#include "engine/ModulationStage.h"
#include "engine/ReverbStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** One tempo-synced delay time. */
struct DelaySyncDivision
{
    const char* label;
    double beats;
};

extern const std::array<DelaySyncDivision, 11> delaySyncTable;

int delaySyncDivisionCount() noexcept;
/** Row of the table; the index is clamped to the table. */
const DelaySyncDivision& delaySyncDivision (int index) noexcept;
/** Row a normalised delay-time knob value selects: lround (10 x) with x clamped to 0..1. */
int delaySyncRow (float x) noexcept;
/** Label of that row, for the delay-time knob while sync is on. */
const char* delaySyncLabel (float x) noexcept;

class TrackFxChain
{
public:
    /** Blocks longer than this are run as consecutive slices of at most this length. */
    static constexpr int maxSliceSamples = 8192;

    TrackFxChain() noexcept;

    /** Sizes every line and fixes the coefficients; rates up to 1000 Hz mean 44100. The only call that allocates. */
    void prepare (double sampleRate);
    /** Silences every line and state and restores the starting levels; stays prepared. */
    void reset() noexcept;

    /**
        Runs numSamples of channel 0 and, if present, channel 1 of buffer in place.
        A mono buffer runs as a pair with equal inputs and only the left result is
        written. Unprepared, empty or channel-less calls leave the buffer untouched.
    */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const TrackFxParams& params, double bpm) noexcept;

    /** Gain reduction of the compressor and limiter in dB, 0 or more, for the "GR" readout. */
    float gainReductionDb() const noexcept { return gainReduction; }

    /** The last process call changed no finite sample (at most it zeroed the
        others): silence in gave silence out. False after prepare and reset. */
    bool passedInputThrough() const noexcept { return passedThrough; }

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    float tailLevel() const noexcept { return tail; }
    float wetLevel() const noexcept { return wet; }

    const DistortionStage& distortionStage() const noexcept { return distortion; }
    const DynamicsCompressor& compressorStage() const noexcept { return compressor; }
    const DynamicsDeEsser& deEsserStage() const noexcept { return deEsser; }
    const DynamicsLimiter& limiterStage() const noexcept { return limiter; }
    const ModulationStage& modulationStage() const noexcept { return modulation; }
    const DelayStage& delayStage() const noexcept { return delay; }
    const ReverbStage& reverbStage() const noexcept { return reverb; }
    const FxPostEq& postEqStage() const noexcept { return postEq; }

private:
    void processSlice (juce::AudioBuffer<float>& buffer, int start, int n, const TrackFxParams& params, double bpm) noexcept;
    bool isIdle (const TrackFxParams& params, bool active, bool eqNeeded) const noexcept;
    /** isIdle but for the tail: no stage on and every level at rest below its floor. */
    bool idleButForTail (const TrackFxParams& params, bool active, bool eqNeeded) const noexcept;
    bool stateIsFinite() const noexcept;
    bool isQuiet (const FxBlock& block) const noexcept;
    void runQuiet (float* left, float* right, int n, bool active, float gA, float gT) noexcept;
    /** The settled bypass crossfade of the slice to the dry input; true when a wet sample was not finite. */
    bool crossfadeToDry (float* left, float* right, int n) noexcept;

    double sampleRate = 44100.0;
    bool prepared = false;
    float c15 = 0.0f;

    DistortionStage distortion;
    DynamicsCompressor compressor;
    DynamicsDeEsser deEsser;
    DynamicsLimiter limiter;
    DynamicsDucker ducker;
    ModulationStage modulation;
    DelayStage delay;
    ReverbStage reverb;
    FxPostEq postEq;

    // The settings of the last slice when it ran quiet, and its block decays.
    bool quietRepeats = false;
    int quietSamples = 0;
    double quietBpm = 0.0;
    TrackFxParams quietParams;
    float quietDecayA = 1.0f, quietDecayT = 1.0f;

    // The per-slice decays of the envelopes and the tail, for slices of decayLength samples (0: none yet).
    int decayLength = 0;
    float decayA = 1.0f, decayT = 1.0f;

    float wet = 1.0f, wetTarget = 1.0f;
    float tail = 0.0f;
    float gainReduction = 0.0f;
    bool passedThrough = false;

    // The sanitised input of the slice, written back when the slice goes bad.
    std::vector<float> dryLeft, dryRight;
    // Between the passes over a slice: the right channel of a mono buffer, each
    // sample's gain reduction and its delay and reverb duck factors.
    std::vector<float> monoRight, readings, delayDucks, reverbDucks;
};
