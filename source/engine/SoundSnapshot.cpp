/*
 * Turns the live parameter values into plain, range-limited structures: one TrackSound covering
 * the tracks and one TrackFxParams per track. The two builders are const and compute everything
 * afresh, while currentTrackSound and currentTrackFxParams keep the last result and rebuild it
 * only when the parameter stamp, or another input they compare, has changed. A rebuilt sound
 * raises soundBaseMoved, which numberTrackSound reads and then clears, so within a block the sound
 * has to be fetched before it is numbered. Both cached results are returned by reference, and a
 * later rebuild overwrites them in place.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/MachineTable.h"

#include <cmath>
#include <cstring>

namespace
{
    // Has to run before a clamp: NaN fails both comparisons in jlimit and would come out of it
    // unchanged.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    // Rounds to the nearest integer and limits it to lo..hi, so 2.5 in 0..5 gives 3. A NaN or
    // infinite v gives the fallback as it stands, without limiting it.
    int roundedInt (float v, int lo, int hi, int fallback) noexcept
    {
        if (! std::isfinite (v))
            return fallback;

        // lround (halves away from zero) without the library call: within a
        // step of the limits, v + 0.5 is exact in double and truncation floors
        // it. Beyond the long range lround gives the lowest long, hence lo.
        if (std::abs (v) >= 9.223372036854775808e18f)
            return lo;

        // One step of slack on each side keeps the cast small without changing the answer: for
        // 0..3, an input of 7.2 becomes 4.0, rounds to 4 and is limited to 3 below.
        const double x = juce::jlimit ((double) lo - 1.0, (double) hi + 1.0, (double) v);
        // The cast truncates towards zero, so negative values are mirrored first: -1.5 becomes
        // -(long) 2.0, which is -2.
        const auto rounded = x >= 0.0 ? (long) (x + 0.5) : -(long) (0.5 - x);
        return (int) juce::jlimit ((long) lo, (long) hi, rounded);
    }
}

// Fills a record for every track, including those past the enabled count, which keep their
// settings but get zero gain.
TrackSound TarvikAudioProcessor::buildTrackSound() const noexcept
{
    TrackSound sound;
    initTrackSound (sound);

    const auto c = getEnabledTrackCount();

    // A null pointer or a non-finite value yields the fallback. The range is not checked here;
    // that is left to the caller.
    auto value = [this] (int t, int index, float fallback) noexcept
    {
        const auto* pointer = trackValues[(size_t) t][(size_t) index];
        return pointer != nullptr ? finiteOr (pointer->load(), fallback) : fallback;
    };

    auto global = [this] (int index, float fallback) noexcept
    {
        const auto* pointer = globalValues[(size_t) index];
        return pointer != nullptr ? finiteOr (pointer->load(), fallback) : fallback;
    };

    // c has to be at least 1 here, since jlimit expects its lower bound not to exceed the upper
    // one.
    sound.activeTrack = juce::jlimit (0, c - 1, getActiveTrack());
    sound.bendRange = juce::jlimit (1.0f, 24.0f, global (GlobalParam::bendRange, 2.0f));
    sound.modWheel = juce::jlimit (0.0f, 1.0f, currentModWheel());
    sound.modTarget = roundedInt (global (GlobalParam::modWheelTarget, 0.0f), 0, 3, 0);

    bool anySolo = false;

    // Looks at enabled tracks only; a solo left on in a disabled track would otherwise silence all
    // the enabled ones.
    for (int t = 0; t < c; ++t)
        anySolo = anySolo || value (t, TrackParam::solo, 0.0f) >= 0.5f;

    for (int t = 0; t < numTracks; ++t)
    {
        auto& r = sound.tracks[t];
        const TrackSoundRecord defaults;

        // The parameter counts machines from 1 and the record from 0, so a stored 4 becomes 3. The
        // fallback has 1 added so that the subtraction lands on defaults.machine again.
        r.machine = roundedInt (value (t, TrackParam::machine, (float) (defaults.machine + 1)) - 1.0f, 0, 9, defaults.machine);
        // The voice is looked up within the machine, so r.machine must be set first.
        r.voice = voiceIndexForValue (r.machine, value (t, TrackParam::voice, 0.0f));

        const auto gainDb = value (t, TrackParam::gainDb, 0.0f);
        const bool muted = value (t, TrackParam::mute, 0.0f) >= 0.5f;
        const bool soloed = t < c && value (t, TrackParam::solo, 0.0f) >= 0.5f;
        // The bottom of the fader means off: -60 dB would otherwise still pass a gain of 0.001.
        // Mute wins over solo on the same track.
        const bool silent = gainDb <= -59.5f || muted || t >= c || (anySolo && ! soloed);
        // Decibels to linear amplitude: 0 dB gives 1, -20 dB gives 0.1 and the 8 dB ceiling about
        // 2.51.
        r.gain = silent ? 0.0f : std::pow (10.0f, juce::jlimit (-60.0f, 8.0f, gainDb) / 20.0f);

        r.pan = juce::jlimit (-1.0f, 1.0f, value (t, TrackParam::pan, defaults.pan));
        r.width = juce::jlimit (0.0f, 1.0f, value (t, TrackParam::width, defaults.width));
        r.eqOn = value (t, TrackParam::eqOn, 1.0f) >= 0.5f ? 1 : 0;
        r.eqHp = juce::jlimit (20.0f, 400.0f, value (t, TrackParam::eqHp, defaults.eqHp));
        r.eqLowHz = juce::jlimit (50.0f, 600.0f, value (t, TrackParam::eqLowHz, defaults.eqLowHz));
        r.eqLow = juce::jlimit (-24.0f, 18.0f, value (t, TrackParam::eqLow, defaults.eqLow));
        r.eqMid = juce::jlimit (-24.0f, 18.0f, value (t, TrackParam::eqMid, defaults.eqMid));
        r.eqMidHz = juce::jlimit (200.0f, 5000.0f, value (t, TrackParam::eqMidHz, defaults.eqMidHz));
        r.eqMidQ = juce::jlimit (0.5f, 6.0f, value (t, TrackParam::eqMidQ, defaults.eqMidQ));
        r.eqHighHz = juce::jlimit (1200.0f, 12000.0f, value (t, TrackParam::eqHighHz, defaults.eqHighHz));
        r.eqHigh = juce::jlimit (-24.0f, 18.0f, value (t, TrackParam::eqHigh, defaults.eqHigh));
        r.eqLp = juce::jlimit (1500.0f, 20000.0f, value (t, TrackParam::eqLp, defaults.eqLp));
        r.formant = juce::jlimit (-50.0f, 50.0f, value (t, TrackParam::formant, defaults.formant));
        r.grit = juce::jlimit (0.0f, 10.0f, value (t, TrackParam::grit, defaults.grit));
        r.harmonize = juce::jlimit (0.0f, 10.0f, value (t, TrackParam::harmonize, defaults.harmonize));
        r.harmonizeMode = roundedInt (value (t, TrackParam::harmMode, 0.0f), 0, 5, 0);
        // The parameter is a percentage and the record a fraction: 35 becomes 0.35.
        r.whisper = juce::jlimit (0.0f, 1.0f, value (t, TrackParam::whisper, 0.0f) * 0.01f);
        r.vibrato = juce::jlimit (0.0f, 10.0f, value (t, TrackParam::jitterFlutter, defaults.vibrato));
        r.glide = juce::jlimit (0.0f, 10.0f, value (t, TrackParam::speedGlide, defaults.glide));
        r.pitchOffset = 0.0f;
    }

    return sound;
}

// An out-of-range track is moved to the nearest valid one, so -1 reads track 0. The enabled count
// plays no part here.
TrackFxParams TarvikAudioProcessor::buildTrackFxParams (int track) const noexcept
{
    const auto t = (size_t) juce::jlimit (0, numTracks - 1, track);
    // Stays untouched as the source of the fallbacks while p is filled in.
    const TrackFxParams d;
    TrackFxParams p;

    auto value = [this, t] (int index, float fallback) noexcept
    {
        const auto* pointer = trackValues[t][(size_t) index];
        return pointer != nullptr ? finiteOr (pointer->load(), fallback) : fallback;
    };

    auto flag = [&value] (int index, std::uint8_t fallback) noexcept
    {
        return (std::uint8_t) (value (index, (float) fallback) >= 0.5f ? 1 : 0);
    };

    // The fallback passes through the clamp too, so a default outside lo..hi would be pulled
    // inside.
    auto clamped = [&value] (int index, float lo, float hi, float fallback) noexcept
    {
        return juce::jlimit (lo, hi, value (index, fallback));
    };

    using P = TrackParam::Index;
    p.bypass = flag (P::fxBypass, d.bypass);
    p.distOn = flag (P::distOn, d.distOn);
    p.distMode = roundedInt (value (P::distMode, (float) d.distMode), 0, 5, d.distMode);
    p.distDrive = clamped (P::distDrive, 0.0f, 1.0f, d.distDrive);
    p.distTone = clamped (P::distTone, 0.0f, 1.0f, d.distTone);
    p.distAmount = clamped (P::distAmt, 0.0f, 1.0f, d.distAmount);
    p.compOn = flag (P::compOn, d.compOn);
    p.compThresholdDb = clamped (P::compThr, -40.0f, 0.0f, d.compThresholdDb);
    p.compRatio = clamped (P::compRat, 1.5f, 12.0f, d.compRatio);
    p.compAttackMs = clamped (P::compAtk, 1.0f, 80.0f, d.compAttackMs);
    p.compReleaseMs = clamped (P::compRel, 30.0f, 500.0f, d.compReleaseMs);
    p.compMakeupDb = clamped (P::compGain, 0.0f, 18.0f, d.compMakeupDb);
    p.deEss = clamped (P::deEss, 0.0f, 1.0f, d.deEss);
    p.limOn = flag (P::limOn, d.limOn);
    p.limCeilingDb = clamped (P::limCeil, -12.0f, 0.0f, d.limCeilingDb);
    p.modOn = flag (P::modOn, d.modOn);
    p.modMode = roundedInt (value (P::modMode, (float) d.modMode), 0, 2, d.modMode);
    p.modDepth = clamped (P::modDepth, 0.0f, 1.0f, d.modDepth);
    p.modRateHz = clamped (P::modRate, 0.05f, 16.5f, d.modRateHz);
    p.modSpread = clamped (P::modSpread, 0.0f, 1.0f, d.modSpread);
    p.modFeedback = clamped (P::modFb, -1.0f, 1.0f, d.modFeedback);
    p.modAmount = clamped (P::modAmt, 0.0f, 1.0f, d.modAmount);
    p.dlyOn = flag (P::dlyOn, d.dlyOn);
    p.dlySync = flag (P::dlySync, d.dlySync);
    p.dlyPingPong = flag (P::dlyPp, d.dlyPingPong);
    p.dlyTime = clamped (P::dlyTime, 0.0f, 1.0f, d.dlyTime);
    p.dlyFeedback = clamped (P::dlyFb, 0.0f, 1.0f, d.dlyFeedback);
    p.dlyPan = clamped (P::dlyPan, -1.0f, 1.0f, d.dlyPan);
    p.dlyAmount = clamped (P::dlyAmt, 0.0f, 1.0f, d.dlyAmount);
    p.dlyDuck = clamped (P::dlyDuck, 0.0f, 1.0f, d.dlyDuck);
    p.revOn = flag (P::revOn, d.revOn);
    p.revMode = roundedInt (value (P::revMode, (float) d.revMode), 0, 4, d.revMode);
    p.revDecay = clamped (P::revDecay, 0.0f, 1.0f, d.revDecay);
    p.revSize = clamped (P::revSize, 0.0f, 1.0f, d.revSize);
    p.revDamp = clamped (P::revDamp, 0.0f, 1.0f, d.revDamp);
    p.revEarly = clamped (P::revEr, 0.0f, 1.0f, d.revEarly);
    p.revAmount = clamped (P::revAmt, 0.0f, 1.0f, d.revAmount);
    p.revDuck = clamped (P::revDuck, 0.0f, 1.0f, d.revDuck);
    p.postEqOn = flag (P::postEqOn, d.postEqOn);
    p.postEqHp = clamped (P::postEqHp, 20.0f, 400.0f, d.postEqHp);
    p.postEqLowHz = clamped (P::postEqLowHz, 50.0f, 600.0f, d.postEqLowHz);
    p.postEqLow = clamped (P::postEqLow, -24.0f, 18.0f, d.postEqLow);
    p.postEqMid = clamped (P::postEqMid, -24.0f, 18.0f, d.postEqMid);
    p.postEqMidHz = clamped (P::postEqMidHz, 200.0f, 5000.0f, d.postEqMidHz);
    p.postEqMidQ = clamped (P::postEqMidQ, 0.5f, 6.0f, d.postEqMidQ);
    p.postEqHighHz = clamped (P::postEqHighHz, 1200.0f, 12000.0f, d.postEqHighHz);
    p.postEqHigh = clamped (P::postEqHigh, -24.0f, 18.0f, d.postEqHigh);
    p.postEqLp = clamped (P::postEqLp, 1500.0f, 20000.0f, d.postEqLp);
    return p;
}

const TrackSound& TarvikAudioProcessor::currentTrackSound() noexcept
{
    // The stamp is read before the values it stands for.
    const SoundSource source { parameterStamp.current(), getEnabledTrackCount(), getActiveTrack(), currentModWheel() };

    // Besides the stamp, this compares the other inputs buildTrackSound reads. The negated
    // equality makes a NaN mod wheel count as changed, which a plain comparison for equality also
    // ensures by failing.
    if (source.parameters != soundSource.parameters || source.enabledTracks != soundSource.enabledTracks
        || source.activeTrack != soundSource.activeTrack || ! (source.modWheel == soundSource.modWheel))
    {
        // Keeps the stamp read before the build: if the stamp moves while the values are being
        // read, the next call sees a difference and builds again.
        soundSource = source;
        soundBase = buildTrackSound();
        soundBaseMoved = true;
    }

    return soundBase;
}

// Gives a number that changes only when the sound's bytes differ from the last one numbered, so
// equal numbers in a row mean an unchanged sound.
std::uint32_t TarvikAudioProcessor::numberTrackSound (const TrackSound& sound, bool automated) noexcept
{
    // Unmoved settings without automation now or in the last block hand on the same sound.
    if ((soundBaseMoved || automated || soundWasAutomated)
        && std::memcmp (&sound, &soundSent, sizeof (TrackSound)) != 0)
    {
        soundSent = sound;

        // Steps over 0 when the counter wraps, so a newly numbered sound never gets 0.
        if (++soundNumber == 0)
            soundNumber = 1;
    }

    soundBaseMoved = false;
    // Remembered for one more block because, when automation ends, the sound can fall back to its
    // base although soundBase itself did not move; that return needs a comparison too.
    soundWasAutomated = automated;
    return soundNumber;
}

const std::array<TrackFxParams, numTracks>& TarvikAudioProcessor::currentTrackFxParams() noexcept
{
    // The stamp alone is enough here, as buildTrackFxParams reads nothing but track parameters.
    // One change rebuilds the settings of all tracks.
    if (const auto stamp = parameterStamp.current(); stamp != fxSource)
    {
        fxSource = stamp;

        for (int t = 0; t < numTracks; ++t)
            fxSettings[(size_t) t] = buildTrackFxParams (t);
    }

    return fxSettings;
}
