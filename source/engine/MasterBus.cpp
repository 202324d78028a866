/*
 * Applies the last stage to a block in place: a smoothed master gain, a metronome click, and
 * either a peak limiter or clip detection, with peak readings for two sides. Set it up with
 * prepare before calling process, because the ramp length and the limiter and click coefficients
 * depend on the sample rate. The gain ramp, limiter envelope and click state carry over from block
 * to block. Silent blocks take a shortcut through passSilence, which moves the same state on
 * without touching the samples.
 */
#include "engine/MasterBus.h"

#include "engine/BufferSilence.h"
#include "engine/FxSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

void MasterBus::prepare (double rate, float initialGain) noexcept
{
    // The comparison is false for NaN, so a bad rate also falls back to 44100.
    sampleRate = rate > 1000.0 ? rate : 44100.0;
    // The ramp lasts 20 ms, 882 samples at 44100 Hz; the floor of 1 protects the division in
    // process.
    rampLength = std::max (1, (int) std::floor (0.02 * sampleRate));
    gainCurrent = gainTarget = std::isfinite (initialGain) ? initialGain : 0.0f;
    gainStep = 0.0f;
    rampLeft = 0;

    limiterEnvelope = 0.0f;
    // One-pole coefficients for 0.15 ms up and 60 ms down: at 44100 Hz about 0.14 and 0.00038 of
    // the remaining distance per sample.
    limiterAttack = (float) (1.0 - std::exp (-1.0 / (0.00015 * sampleRate)));
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (0.06 * sampleRate)));

    clickPhase = 0.0;
    clickAmplitude = 0.0f;
    clickFrequency = 0.0f;
    clickDecay = (float) std::exp (-1.0 / (0.016 * sampleRate));
    lastClickBeat = noClick;
}

float MasterBus::nextGain() noexcept
{
    if (rampLeft > 0)
    {
        --rampLeft;
        // The last step assigns the target itself, so rounding errors from the added steps do not
        // remain in the gain.
        gainCurrent = rampLeft == 0 ? gainTarget : gainCurrent + gainStep;
    }

    return gainCurrent;
}

MasterBus::Result MasterBus::process (float* const* channels, int numChannels, int n, const Settings& s) noexcept
{
    Result result;

    if (channels == nullptr || numChannels <= 0 || n <= 0)
        return result;

    // NaN is replaced before the comparison; it differs from everything and would restart the ramp
    // on every block.
    const auto target = std::isfinite (s.gainTarget) ? s.gainTarget : 0.0f;

    if (target != gainTarget)
    {
        gainTarget = target;
        // A change in mid-ramp starts a full new ramp from the gain reached so far, which avoids a
        // jump.
        rampLeft = rampLength;
        gainStep = (gainTarget - gainCurrent) / (float) rampLength;
    }

    const auto clickLevel = std::clamp (std::isfinite (s.clickLevel) ? s.clickLevel : 0.7f, 0.0f, 1.0f);

    // Forgetting the beat lets the click sound at once when it is switched on again, even between
    // two beats.
    if (! s.clickEnabled)
        lastClickBeat = noClick;

    // Silence with no click to add stays silence whatever the gain and the
    // limiter do; only their states move on.
    bool silent = ! s.clickEnabled && ! (clickAmplitude > 0.00001f);

    // With inputSilent set the samples are not scanned, so the caller must really have zeros in
    // the buffers.
    for (int c = 0; c < numChannels && silent && ! s.inputSilent; ++c)
        silent = isExactSilence (channels[c], n);

    if (silent)
    {
        passSilence (n, s.limiterOn, result);
        return result;
    }

    // The sample loop in passes over chunks: the click and the gain ramp
    // (state machines), the mix (a vector loop), the limiter's envelope (the
    // serial step) and its gain (a vector loop), each sample as one loop made it.
    constexpr int chunk = 64;
    float clicks[chunk], gains[chunk], peaks[chunk], scratch[chunk];
    // The minimum of half a beat keeps fmod in nextClick from dividing by zero on an empty loop.
    const auto loopLength = std::max (s.segEnd - s.segStart, 0.5);

    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);

        if (s.clickEnabled || clickAmplitude > 0.00001f)
            for (int i = 0; i < m; ++i)
                clicks[i] = nextClick (s, start + i, loopLength, clickLevel);
        else
        {
            clickAmplitude = 0.0f;
            std::fill (clicks, clicks + m, 0.0f);
        }

        if (rampLeft > 0)
            for (int i = 0; i < m; ++i)
                gains[i] = nextGain();
        else
            std::fill (gains, gains + m, gainCurrent);

        std::fill (peaks, peaks + m, 0.0f);

        for (int c = 0; c < numChannels; ++c)
        {
            float* const x = channels[c] + start;

            for (int i = 0; i < m; ++i)
            {
                // The click is added after the gain, so the master level does not change its
                // loudness.
                const float v = gains[i] * x[i] + clicks[i];
                // NaN fails the comparison and infinity exceeds the maximum; both become 0 before
                // they can stick in the envelope.
                const float finite = std::abs (v) <= std::numeric_limits<float>::max() ? v : 0.0f;
                x[i] = finite;
                // One peak across all channels gives them a common limiter gain and keeps the
                // stereo balance.
                peaks[i] = std::max (peaks[i], std::abs (finite));
            }
        }

        if (s.limiterOn)
        {
            const float attack = limiterAttack, release = limiterRelease;
            float e = limiterEnvelope;

            for (int i = 0; i < m; ++i)
            {
                const float peak = peaks[i];
                e += (peak - e) * (peak > e ? attack : release);
                scratch[i] = e;
            }

            limiterEnvelope = e;

            // Below the ceiling all through, every gain is 1 and the clamp keeps each sample.
            const bool under = fxPeakOf (scratch, m) <= limiterCeiling && fxPeakOf (peaks, m) <= limiterCeiling;

            if (! under)
            {
                // Each select's result goes to memory before anything uses it, which keeps these vector loops.
                for (int i = 0; i < m; ++i)
                    gains[i] = limiterCeiling / scratch[i];

                for (int i = 0; i < m; ++i)
                {
                    const float over = gains[i];
                    // An envelope of 0 makes the division above infinite, and this select replaces
                    // that with 1.
                    gains[i] = scratch[i] > limiterCeiling ? over : 1.0f;
                }

                for (int i = 0; i < m; ++i)
                    scratch[i] = limiterCeiling / peaks[i];

                int active = 0;

                for (int i = 0; i < m; ++i)
                {
                    const float lg = gains[i];
                    const float capped = scratch[i];
                    // The envelope lags behind sudden peaks. If a sample hits twice the ceiling
                    // while the envelope is still below it, lg is 1 and the capped gain of 0.5 is
                    // used.
                    const float g = lg * peaks[i] > limiterCeiling ? capped : lg;
                    gains[i] = g;
                    // Reductions under half a percent do not count as limiting in the result.
                    active |= g < 0.995f ? 1 : 0;
                }

                result.limiterActive = result.limiterActive || active != 0;

                // ceiling / peak * peak can round one float step above the ceiling.
                for (int c = 0; c < numChannels; ++c)
                {
                    float* const x = channels[c] + start;

                    for (int i = 0; i < m; ++i)
                        x[i] = std::clamp (x[i] * gains[i], -limiterCeiling, limiterCeiling);
                }
            }
        }
        else
        {
            // A gain of 1 leaves the samples as they are.
            for (int i = 0; i < m && limiterEnvelope != 0.0f; ++i)
            {
                // With the limiter off its envelope fades out, from 1.0 in about 5,500 samples,
                // and then snaps to 0 so the loop can stop.
                limiterEnvelope *= 0.995f;

                if (limiterEnvelope < 1.0e-12f)
                    limiterEnvelope = 0.0f;
            }

            int clipped = 0;

            for (int i = 0; i < m; ++i)
                clipped |= peaks[i] >= 0.99f ? 1 : 0;

            result.clipped = result.clipped || clipped != 0;
        }

        for (int side = 0; side < 2; ++side)
        {
            // Mono feeds both meters from channel 0, and channels after the second are not
            // metered. The readings are taken after limiting.
            const float* const x = channels[side == 0 || numChannels < 2 ? 0 : 1] + start;

            for (int i = 0; i < m; ++i)
                scratch[i] = std::abs (x[i]);

            float& peak = side == 0 ? result.peakLeft : result.peakRight;
            peak = std::max (peak, fxPeakOf (scratch, m));
        }
    }

    return result;
}

// Advances phase and decay by one sample, so it has to run once per sample in rising order of k.
float MasterBus::nextClick (const Settings& s, int k, double loopLength, float clickLevel) noexcept
{
    if (s.clickEnabled)
    {
        auto b = s.clickBaseBeat + (double) k * s.beatsPerSample;

        // Past the loop end the beat wraps: with a loop from 4 to 8, 8.25 becomes 4.25. The
        // count-in is not wrapped.
        if (! s.inCountIn && s.looping && b >= s.segEnd)
            b = s.segStart + std::fmod (b - s.segEnd, loopLength);

        const auto beat = (std::int64_t) std::floor (b);

        if (beat != lastClickBeat)
        {
            lastClickBeat = beat;
            // The second modulo handles negative beats: -1 gives 3 and no accent, -4 gives 0 and
            // an accent.
            const bool accent = ((beat % 4) + 4) % 4 == 0;
            clickFrequency = accent ? 1150.0f : 780.0f;
            clickAmplitude = clickLevel * (accent ? 0.36f : 0.22f);
            clickPhase = 0.0;
        }
    }

    if (clickAmplitude > 0.00001f)
    {
        clickPhase += clickFrequency / sampleRate;

        if (clickPhase >= 1.0)
            clickPhase -= 1.0;

        const float click = (float) std::sin (twoPi * clickPhase) * clickAmplitude;
        clickAmplitude *= clickDecay;
        return click;
    }

    clickAmplitude = 0.0f;
    return 0.0f;
}

// Must stay in step with the sample loop in process; a change to the ramp or envelope there needs
// the same change here.
void MasterBus::passSilence (int n, bool limiterOn, Result& result) noexcept
{
    // What the sample loop does with a peak of 0 and no click.
    clickAmplitude = 0.0f;

    // The ramp runs on through silence, so the gain is where it should be when sound returns.
    for (int k = 0; k < n && rampLeft > 0; ++k)
        nextGain();

    if (limiterOn)
    {
        // The gain of a rising envelope shows as limiting even on silence.
        for (int k = 0; k < n && limiterEnvelope != 0.0f; ++k)
        {
            limiterEnvelope += (0.0f - limiterEnvelope) * limiterRelease;

            // Uses the same 0.995 threshold as the sample loop, so the limiter indicator does not
            // depend on which path ran.
            if (limiterEnvelope > limiterCeiling && limiterCeiling / limiterEnvelope < 0.995f)
                result.limiterActive = true;
        }
    }
    else
    {
        for (int k = 0; k < n && limiterEnvelope != 0.0f; ++k)
        {
            limiterEnvelope *= 0.995f;

            if (limiterEnvelope < 1.0e-12f)
                limiterEnvelope = 0.0f;
        }
    }
}
