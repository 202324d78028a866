#include "engine/MasterBus.h"

#include "engine/BufferSilence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

void MasterBus::prepare (double rate, float initialGain) noexcept
{
    sampleRate = rate > 1000.0 ? rate : 44100.0;
    rampLength = std::max (1, (int) std::floor (0.02 * sampleRate));
    gainCurrent = gainTarget = std::isfinite (initialGain) ? initialGain : 0.0f;
    gainStep = 0.0f;
    rampLeft = 0;

    limiterEnvelope = 0.0f;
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
        gainCurrent = rampLeft == 0 ? gainTarget : gainCurrent + gainStep;
    }

    return gainCurrent;
}

MasterBus::Result MasterBus::process (float* const* channels, int numChannels, int n, const Settings& s) noexcept
{
    Result result;

    if (channels == nullptr || numChannels <= 0 || n <= 0)
        return result;

    const auto target = std::isfinite (s.gainTarget) ? s.gainTarget : 0.0f;

    if (target != gainTarget)
    {
        gainTarget = target;
        rampLeft = rampLength;
        gainStep = (gainTarget - gainCurrent) / (float) rampLength;
    }

    const auto clickLevel = std::clamp (std::isfinite (s.clickLevel) ? s.clickLevel : 0.7f, 0.0f, 1.0f);

    if (! s.clickEnabled)
        lastClickBeat = noClick;

    // Silence with no click to add stays silence whatever the gain and the
    // limiter do; only their states move on.
    bool silent = ! s.clickEnabled && ! (clickAmplitude > 0.00001f);

    for (int c = 0; c < numChannels && silent && ! s.inputSilent; ++c)
        silent = isExactSilence (channels[c], n);

    if (silent)
    {
        passSilence (n, s.limiterOn, result);
        return result;
    }

    const auto loopLength = std::max (s.segEnd - s.segStart, 0.5);

    for (int k = 0; k < n; ++k)
    {
        float click = 0.0f;

        if (s.clickEnabled)
        {
            auto b = s.clickBaseBeat + (double) k * s.beatsPerSample;

            if (! s.inCountIn && s.looping && b >= s.segEnd)
                b = s.segStart + std::fmod (b - s.segEnd, loopLength);

            const auto beat = (std::int64_t) std::floor (b);

            if (beat != lastClickBeat)
            {
                lastClickBeat = beat;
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

            click = (float) std::sin (twoPi * clickPhase) * clickAmplitude;
            clickAmplitude *= clickDecay;
        }
        else
        {
            clickAmplitude = 0.0f;
        }

        const auto g = nextGain();
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            auto v = g * channels[c][k] + click;

            if (! std::isfinite (v))
                v = 0.0f;

            channels[c][k] = v;
            peak = std::max (peak, std::abs (v));
        }

        float lg = 1.0f;

        if (s.limiterOn)
        {
            limiterEnvelope += (peak - limiterEnvelope) * (peak > limiterEnvelope ? limiterAttack : limiterRelease);

            if (limiterEnvelope > limiterCeiling)
                lg = limiterCeiling / limiterEnvelope;

            if (lg * peak > limiterCeiling)
                lg = limiterCeiling / peak;

            if (lg < 0.995f)
                result.limiterActive = true;
        }
        else
        {
            limiterEnvelope *= 0.995f;

            if (limiterEnvelope < 1.0e-12f)
                limiterEnvelope = 0.0f;

            if (peak >= 0.99f)
                result.clipped = true;
        }

        // ceiling / peak * peak can round one float step above the ceiling.
        const float limit = s.limiterOn ? limiterCeiling : std::numeric_limits<float>::max();

        for (int c = 0; c < numChannels; ++c)
            channels[c][k] = std::clamp (channels[c][k] * lg, -limit, limit);

        result.peakLeft = std::max (result.peakLeft, std::abs (channels[0][k]));
        result.peakRight = std::max (result.peakRight, std::abs (channels[numChannels > 1 ? 1 : 0][k]));
    }

    return result;
}

void MasterBus::passSilence (int n, bool limiterOn, Result& result) noexcept
{
    // What the sample loop does with a peak of 0 and no click.
    clickAmplitude = 0.0f;

    for (int k = 0; k < n && rampLeft > 0; ++k)
        nextGain();

    if (limiterOn)
    {
        // The gain of a rising envelope shows as limiting even on silence.
        for (int k = 0; k < n && limiterEnvelope != 0.0f; ++k)
        {
            limiterEnvelope += (0.0f - limiterEnvelope) * limiterRelease;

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
