/*
 * Sends a track buffer, slice by slice, down the cheapest route that fits: left untouched when the
 * chain is idle, a light pass when no stage runs and no smoother moves, or the full run of stages.
 * The full run edits the buffer in place, while side arrays carry readings and duck factors
 * between stages and a dry copy waits for the crossfade or for recovery. Levels such as wet and
 * tail persist between slices and help choose the next route. prepare() must come first, since
 * process() returns at once without it.
 */
#include "engine/TrackFxChain.h"

#include <algorithm>
#include <cmath>

// Beats count quarter notes, so "1/4" is 1.0, and T marks triplets: "1/8T" is a third of a beat.
// The rows rise in length, and delaySyncRow relies on there being eleven, one for each tenth of
// the knob from 0 to 1.
const std::array<DelaySyncDivision, 11> delaySyncTable { {
    { "1/16", 0.25 },
    { "1/8T", 1.0 / 3.0 },
    { "1/8", 0.5 },
    { "2/8T", 2.0 / 3.0 },
    { "3/16", 0.75 },
    { "1/4", 1.0 },
    { "5/16", 1.25 },
    { "4/8T", 4.0 / 3.0 },
    { "3/8", 1.5 },
    { "7/16", 1.75 },
    { "2/4", 2.0 },
} };

int delaySyncDivisionCount() noexcept
{
    return static_cast<int> (delaySyncTable.size());
}

const DelaySyncDivision& delaySyncDivision (int index) noexcept
{
    const int last = delaySyncDivisionCount() - 1;
    return delaySyncTable[static_cast<std::size_t> (index > last ? last : (index < 0 ? 0 : index))];
}

int delaySyncRow (float x) noexcept
{
    // lround takes halves away from zero: x = 0.25 gives 2.5, hence row 3, "2/8T", while x = 0.5
    // gives row 5, "1/4".
    const auto row = static_cast<int> (std::lround (10.0f * fxClamp (x, 0.0f, 1.0f)));
    return row > 10 ? 10 : (row < 0 ? 0 : row);
}

const char* delaySyncLabel (float x) noexcept
{
    return delaySyncDivision (delaySyncRow (x)).label;
}

namespace
{
    template <typename Stage>
    inline void runStage (Stage& stage, float& left, float& right, FxSample& sample, const FxBlock& block) noexcept
    {
        if (stage.isRunning (block))
            stage.process (left, right, sample);
        else
            stage.rest();
    }

    /** Every setting the same, floats bit for bit (a NaN matches itself); the padding plays no part. */
    bool sameSettings (const TrackFxParams& a, const TrackFxParams& b) noexcept
    {
        // A new field must join the comparison below.
        static_assert (sizeof (TrackFxParams) == 180, "compare every field of TrackFxParams");
        // With ==, a NaN setting would never match itself and the repeat shortcut would stay shut.
        // Compared as bits, 0.0f and -0.0f merely count as different, which costs one slice
        // through the full tests.
        const auto same = [] (float x, float y) { return fxBits (x) == fxBits (y); };

        return a.bypass == b.bypass &&
           a.distOn == b.distOn &&
           a.distMode == b.distMode &&
           same (a.distDrive, b.distDrive) &&
           same (a.distTone, b.distTone) &&
           same (a.distAmount, b.distAmount) &&
           a.compOn == b.compOn &&
           same (a.compThresholdDb, b.compThresholdDb) &&
           same (a.compRatio, b.compRatio) &&
           same (a.compAttackMs, b.compAttackMs) &&
           same (a.compReleaseMs, b.compReleaseMs) &&
           same (a.compMakeupDb, b.compMakeupDb) &&
           same (a.deEss, b.deEss) &&
           a.limOn == b.limOn &&
           same (a.limCeilingDb, b.limCeilingDb) &&
           a.modOn == b.modOn &&
           a.modMode == b.modMode &&
           same (a.modDepth, b.modDepth) &&
           same (a.modRateHz, b.modRateHz) &&
           same (a.modSpread, b.modSpread) &&
           same (a.modFeedback, b.modFeedback) &&
           same (a.modAmount, b.modAmount) &&
           a.dlyOn == b.dlyOn &&
           a.dlySync == b.dlySync &&
           a.dlyPingPong == b.dlyPingPong &&
           same (a.dlyTime, b.dlyTime) &&
           same (a.dlyFeedback, b.dlyFeedback) &&
           same (a.dlyPan, b.dlyPan) &&
           same (a.dlyAmount, b.dlyAmount) &&
           same (a.dlyDuck, b.dlyDuck) &&
           a.revOn == b.revOn &&
           a.revMode == b.revMode &&
           same (a.revDecay, b.revDecay) &&
           same (a.revSize, b.revSize) &&
           same (a.revDamp, b.revDamp) &&
           same (a.revEarly, b.revEarly) &&
           same (a.revAmount, b.revAmount) &&
           same (a.revDuck, b.revDuck) &&
           a.postEqOn == b.postEqOn &&
           same (a.postEqHp, b.postEqHp) &&
           same (a.postEqLowHz, b.postEqLowHz) &&
           same (a.postEqLow, b.postEqLow) &&
           same (a.postEqMid, b.postEqMid) &&
           same (a.postEqMidHz, b.postEqMidHz) &&
           same (a.postEqMidQ, b.postEqMidQ) &&
           same (a.postEqHighHz, b.postEqHighHz) &&
           same (a.postEqHigh, b.postEqHigh) &&
           same (a.postEqLp, b.postEqLp);
    }

    /** One stage over the whole slice: sample by sample while its smoothers move, else its settled form or its rest. */
    template <typename Stage>
    inline void runPass (Stage& stage, bool moves, float* left, float* right, int n, const FxBlock& block, FxLanes& lanes) noexcept
    {
        // Movement is tested first: while a smoother is under way the stage may start or stop
        // inside the slice, so one isRunning answer cannot stand for all n samples.
        if (moves)
            fxProcessMoving (stage, left, right, n, block, lanes);
        else if (stage.isRunning (block))
            stage.processSettled (left, right, n, lanes);
        else
            stage.restFor (n);
    }
}

// Modulation, delay and reverb wait for prepare(), and so do the slice buffers, which stay empty
// here; process() checks prepared before it touches them.
TrackFxChain::TrackFxChain() noexcept
{
    // Placeholder coefficients until prepare() knows the rate; an unprepared chain never runs them.
    distortion.prepare (sampleRate);
    compressor.prepare (sampleRate);
    deEsser.prepare (sampleRate);
    limiter.prepare (sampleRate);
    ducker.prepare (sampleRate);
    postEq.prepare (sampleRate);
    c15 = fxTimeCoefficient (0.015, sampleRate);
}

void TrackFxChain::prepare (double rate)
{
    sampleRate = (std::isfinite (rate) && rate > 1000.0) ? rate : 44100.0;
    c15 = fxTimeCoefficient (0.015, sampleRate);
    // No slice has length 0, so this makes the next slice that needs the decays work them out at
    // the new rate.
    decayLength = 0;

    distortion.prepare (sampleRate);
    compressor.prepare (sampleRate);
    deEsser.prepare (sampleRate);
    limiter.prepare (sampleRate);
    ducker.prepare (sampleRate);
    modulation.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    postEq.prepare (sampleRate);

    dryLeft.assign (maxSliceSamples, 0.0f);
    dryRight.assign (maxSliceSamples, 0.0f);
    monoRight.assign (maxSliceSamples, 0.0f);
    readings.assign (maxSliceSamples, 0.0f);
    delayDucks.assign (maxSliceSamples, 1.0f);
    reverbDucks.assign (maxSliceSamples, 1.0f);

    reset();
    prepared = true;
}

void TrackFxChain::reset() noexcept
{
    distortion.reset();
    compressor.reset();
    deEsser.reset();
    limiter.reset();
    ducker.reset();
    modulation.reset();
    delay.reset();
    reverb.reset();
    postEq.reset();

    wet = 1.0f;
    tail = 0.0f;
    gainReduction = 0.0f;
    passedThrough = false;
    // The stored quiet verdict described the state before the reset, so the next slice must go
    // through all the tests again.
    quietRepeats = false;
}

bool TrackFxChain::isIdle (const TrackFxParams& p, bool active, bool eqNeeded) const noexcept
{
    return idleButForTail (p, active, eqNeeded) && tail < fxconst::reverbTailFloor;
}

// Valid only after the slice's setMixTarget calls, since it reads the de-esser's target. In bypass
// the switches are ignored and the levels alone decide, so the chain keeps running until wet and
// the stages have faded below the floor.
bool TrackFxChain::idleButForTail (const TrackFxParams& p, bool active, bool eqNeeded) const noexcept
{
    const bool anythingOn = active
                         && (p.distOn != 0 || p.compOn != 0 || deEsser.target() > fxconst::deEssFloor || p.modOn != 0
                             || p.dlyOn != 0 || p.revOn != 0 || eqNeeded);
    if (anythingOn)
        return false;

    // Written as a negated less-than so that a NaN level counts as not idle.
    for (float level : { wet, postEq.level(), distortion.level(), compressor.level(), limiter.level(), deEsser.level(),
                         modulation.level(), delay.level(), reverb.level() })
        if (! (level < fxconst::mixFloor))
            return false;

    return true;
}

// Looks at the present instant only, so the caller must also know that no smoother moves. A wet of
// 0.3 fails, because x * 0.3 + x * 0.7 may round to a neighbour of x.
bool TrackFxChain::isQuiet (const FxBlock& block) const noexcept
{
    const bool noStageRuns = ! distortion.isRunning (block) && ! compressor.isRunning (block)
                          && ! deEsser.isRunning (block) && ! limiter.isRunning (block)
                          && ! modulation.isRunning (block) && ! delay.isRunning (block)
                          && ! reverb.isRunning (block) && ! postEq.isRunning (block);

    // At a wet of exactly 0 or 1 the crossfade of an untouched sample gives the sample itself.
    return noStageRuns && (wet == 1.0f || wet == 0.0f);
}

void TrackFxChain::runQuiet (float* left, float* right, int n, bool active, float gA, float gT) noexcept
{
    // What the full loop does when no stage runs and no smoother can move:
    // the input passes with non-finite samples zeroed, the resting envelopes
    // decay and the ducker follows the level. Finite state scaled down and
    // followed finite input stays finite, so no check is needed afterwards.
    const bool silent = isExactSilence (left, n) && (right == nullptr || isExactSilence (right, n));

    // Exact silence holds nothing to zero, so the samples need no writing. The zeroing must
    // precede ducker.follow, which would otherwise be fed the non-finite samples.
    if (! silent)
    {
        fxZeroNonFinite (left, n);

        if (right != nullptr)
            fxZeroNonFinite (right, n);
    }

    compressor.restFor (n);
    deEsser.restFor (n);
    limiter.restFor (n);

    if (! (silent && ducker.restsOnSilence()))
        ducker.follow (left, right, n);

    // From here on the sums are those at the end of processSlice with a wet peak and a reading of
    // 0, so a change of route makes neither value jump.
    tail = std::max (0.0f, tail * gT);

    if (active && 0.0f >= gainReduction)
        gainReduction = 0.0f;
    else
        gainReduction *= gA;
}

bool TrackFxChain::stateIsFinite() const noexcept
{
    return std::isfinite (wet) && std::isfinite (tail) && std::isfinite (gainReduction)
        && distortion.stateIsFinite() && compressor.stateIsFinite() && deEsser.stateIsFinite()
        && limiter.stateIsFinite() && ducker.stateIsFinite() && modulation.stateIsFinite()
        && delay.stateIsFinite() && reverb.stateIsFinite() && postEq.stateIsFinite();
}

void TrackFxChain::process (juce::AudioBuffer<float>& buffer, int numSamples, const TrackFxParams& params, double bpm) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (! prepared || numSamples < 1 || buffer.getNumChannels() < 1)
        return;

    // Never run past the end of the buffer, whatever the caller claims.
    const int n = std::min (numSamples, buffer.getNumSamples());

    bool allPassed = true;

    // 20000 samples run as 8192, 8192 and 3616. Each slice rewrites passedThrough, so the answers
    // are gathered in allPassed: a single slice through the full run makes the whole call count as
    // changed.
    for (int start = 0; start < n; start += maxSliceSamples)
    {
        processSlice (buffer, start, std::min (maxSliceSamples, n - start), params, bpm);
        allPassed = allPassed && passedThrough;
    }

    passedThrough = allPassed;
}

// Tries four routes in turn: a repeat of the last quiet slice, idle, quiet, then the full run. The
// order of steps matters: mix targets are set before the idle test, and beginBlock comes before
// the tests for rest and running.
void TrackFxChain::processSlice (juce::AudioBuffer<float>& buffer, int start, int n, const TrackFxParams& params, double bpm) noexcept
{
    const bool active = params.bypass == 0;
    // Write pointers only past the idle test: taking one marks a cleared buffer as written.
    const auto writePointer = [&buffer, start] (int channel) -> float*
    {
        return channel < buffer.getNumChannels() ? buffer.getWritePointer (channel, start) : nullptr;
    };

    // The last slice ran quiet on the same settings and length: every target
    // and design is as it left them, the tail only fell, so this one is quiet too.
    if (quietRepeats && n == quietSamples && fxBits (bpm) == fxBits (quietBpm)
        && sameSettings (params, quietParams))
    {
        runQuiet (writePointer (0), writePointer (1), n, active, quietDecayA, quietDecayT);
        passedThrough = true;
        return;
    }

    // Cleared up front, so a route has to set them again; the full run leaves both false.
    quietRepeats = false;
    passedThrough = false;

    const EqualiserSettings eqInputs = FxPostEq::inputsFor (params);
    const bool eqNeeded = FxPostEq::isNeeded (eqInputs);

    distortion.setMixTarget (params, active);
    compressor.setMixTarget (params, active);
    deEsser.setMixTarget (params, active);
    limiter.setMixTarget (params, active);
    modulation.setMixTarget (params, active);
    delay.setMixTarget (params, active);
    reverb.setMixTarget (params, active);
    postEq.setMixTarget (eqNeeded, active);
    wetTarget = active ? 1.0f : 0.0f;

    // The decays hang on the slice length alone at one rate.
    if (n != decayLength)
    {
        // The share of a level that is left after n samples. At 44100 Hz, 0.08 s is 3528 samples,
        // so n = 512 gives exp (-512 / 3528), about 0.865, and two slices of 256 together give the
        // same.
        const auto blockDecay = [this, n] (double seconds)
        {
            return static_cast<float> (std::exp (-n / std::max (1.0, seconds * sampleRate)));
        };
        decayA = blockDecay (0.08);
        decayT = blockDecay (0.14);
        decayLength = n;
    }

    const float gA = decayA;
    const float gT = decayT;

    if (isIdle (params, active, eqNeeded))
    {
        // The idle route reads and writes no sample. wet and tail stay as they are, both already
        // under their floors, while the envelopes and the readout fall by one slice's decay.
        modulation.forgetSwitch();
        delay.forgetSwitch();
        deEsser.decay (gA);
        compressor.decay (gA);
        limiter.decay (gA);
        gainReduction *= gA;
        passedThrough = true;
        return;
    }

    const FxBlock block { active, bpm, tail };

    modulation.beginBlock (params, block);
    delay.beginBlock (params, block);
    postEq.beginBlock (eqInputs);
    distortion.beginBlock (params, block);
    compressor.beginBlock (params, block);
    deEsser.beginBlock (params, block);
    limiter.beginBlock (params, block);
    ducker.beginBlock (params, block);
    reverb.beginBlock (params, block);

    float* const outLeft = writePointer (0);
    float* const outRight = writePointer (1);

    // Targets are set once per block: a smoother at rest now stays at rest.
    const bool wetMoves = ! fxAtRest (wet, wetTarget, c15);
    const bool distortionMoves = ! distortion.atRest();
    const bool compressorMoves = ! compressor.atRest();
    const bool deEsserMoves = ! deEsser.atRest();
    const bool limiterMoves = ! limiter.atRest();
    const bool modulationMoves = ! modulation.atRest();
    const bool delayMoves = ! delay.atRest();
    const bool reverbMoves = ! reverb.atRest();
    const bool postEqMoves = ! postEq.atRest();
    const bool anyMoves = wetMoves || distortionMoves || compressorMoves || deEsserMoves || limiterMoves
                       || modulationMoves || delayMoves || reverbMoves || postEqMoves;

    if (! anyMoves && isQuiet (block))
    {
        runQuiet (outLeft, outRight, n, active, gA, gT);
        passedThrough = true;
        // Repeats skip the idle test too, so only while it fails whatever the tail.
        quietRepeats = ! idleButForTail (params, active, eqNeeded);
        quietSamples = n;
        quietBpm = bpm;
        quietParams = params;
        quietDecayA = gA;
        quietDecayT = gT;
        return;
    }

    // Each stage runs over the whole slice in turn, the reverb included, then
    // the post EQ and the bypass crossfade. A stage's smoothers move only it,
    // so each sample meets exactly the values it would in one pass.
    float* const workRight = outRight != nullptr ? outRight : monoRight.data();

    // The dry copy is taken once non-finite samples are zeroed, so the crossfade and the fallback
    // at the end both work from finite input.
    for (int k = 0; k < n; ++k)
    {
        const float x = outLeft[k];
        const float xl = fxIsFinite (x) ? x : 0.0f;
        dryLeft[static_cast<std::size_t> (k)] = xl;
        outLeft[k] = xl;
    }

    if (outRight != nullptr)
        for (int k = 0; k < n; ++k)
        {
            const float x = outRight[k];
            const float xr = fxIsFinite (x) ? x : 0.0f;
            dryRight[static_cast<std::size_t> (k)] = xr;
            outRight[k] = xr;
        }
    else
    {
        std::copy (outLeft, outLeft + n, dryRight.data());
        std::copy (outLeft, outLeft + n, workRight);
    }

    // The wet peak starts at 0, so a slice in which nothing raises it only lets the tail decay.
    FxLanes lanes { readings.data(), delayDucks.data(), reverbDucks.data(), 0.0f };
    // When the compressor and limiter neither move nor run, readings may hold an earlier slice's
    // values, so it is neither cleared nor searched for a peak.
    const bool readingsUsed = compressorMoves || limiterMoves || compressor.isRunning (block) || limiter.isRunning (block);

    if (readingsUsed)
        std::fill (readings.begin(), readings.begin() + n, 0.0f);

    runPass (distortion, distortionMoves, outLeft, workRight, n, block, lanes);
    runPass (compressor, compressorMoves, outLeft, workRight, n, block, lanes);
    runPass (deEsser, deEsserMoves, outLeft, workRight, n, block, lanes);
    runPass (limiter, limiterMoves, outLeft, workRight, n, block, lanes);
    // The ducker has no rest test and runs in every full slice. Its place is fixed from both
    // sides: after the limiter, whose output it is given, and before the delay and reverb, whose
    // duck factors must be ready.
    ducker.processSettled (outLeft, workRight, n, lanes);
    runPass (modulation, modulationMoves, outLeft, workRight, n, block, lanes);
    runPass (delay, delayMoves, outLeft, workRight, n, block, lanes);

    // Readings are 0 or more; one that is not finite comes with a compressor state that is not, and a reset.
    const float blockReading = readingsUsed ? fxPeakOf (readings.data(), n) : 0.0f;

    reverb.processBlock (outLeft, workRight, reverbDucks.data(), n, block, reverbMoves, lanes.wetPeak);

    bool bad = false;

    // The wet level and the EQ settings can change with each sample here, so EQ and crossfade
    // share one loop. Both step before the sample they apply to, and one already at rest is not
    // stepped.
    if (wetMoves || postEqMoves)
    {
        FxSample sample;

        for (int k = 0; k < n; ++k)
        {
            if (wetMoves)
                fxSmooth (wet, wetTarget, c15);
            if (postEqMoves)
                postEq.advance();

            float l = outLeft[k];
            float r = workRight[k];
            runStage (postEq, l, r, sample, block);
            bad |= ! fxIsFinite (l) || ! fxIsFinite (r);
            outLeft[k] = l * wet + dryLeft[static_cast<std::size_t> (k)] * (1.0f - wet);
            workRight[k] = r * wet + dryRight[static_cast<std::size_t> (k)] * (1.0f - wet);
        }
    }
    else
    {
        if (postEq.isRunning (block))
            postEq.processSettled (outLeft, workRight, n);

        bad = crossfadeToDry (outLeft, workRight, n);
    }

    // Rises to a new peak at once and otherwise decays: from 0.5, with gT = 0.92 and a wet peak of
    // 0.1, it goes to 0.46.
    tail = std::max (lanes.wetPeak, tail * gT);

    // A peak hold for the readout: 6 dB followed by a reading of 3, with gA = 0.865, shows 5.19.
    // In bypass the reading is ignored and the value only falls.
    if (active && blockReading >= gainReduction)
        gainReduction = blockReading;
    else
        gainReduction *= gA;

    // Both tests are needed: a stage can hold a non-finite state that has not reached the output
    // yet and would spoil later slices. The reset clears every stage, so running echoes and reverb
    // are cut off too.
    if (bad || ! stateIsFinite())
    {
        // Something overflowed: start clean and let this slice through dry.
        reset();
        std::copy (dryLeft.begin(), dryLeft.begin() + n, outLeft);
        if (outRight != nullptr)
            std::copy (dryRight.begin(), dryRight.begin() + n, outRight);
    }
}

// Needs wet at rest, as both gains are read once for the slice. For a mono buffer the right side
// is the scratch channel, mixed but never copied out.
bool TrackFxChain::crossfadeToDry (float* left, float* right, int n) noexcept
{
    const float w = wet;
    const float d = 1.0f - wet;
    int bad = 0;

    for (int k = 0; k < n; ++k)
    {
        const float l = left[k];
        const float r = right[k];
        // & rather than &&: no branch, so the loop stays a vector loop.
        bad |= (fxIsFinite (l) & fxIsFinite (r)) ? 0 : 1;
        left[k] = l * w + dryLeft[static_cast<std::size_t> (k)] * d;
        right[k] = r * w + dryRight[static_cast<std::size_t> (k)] * d;
    }

    return bad != 0;
}
