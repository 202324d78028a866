#include "engine/SpeechSources.h"

#include <cmath>

using namespace speech;

namespace
{
    constexpr double harmonyRatios[6] = { 1.498307077, 0.5, 1.25992105, 1.189207115, 2.0, 1.0085 };

    constexpr double incrementFloor = 0.0004;
    constexpr double maxCopyIncrement = 0.45;

    double copyIncrement (double ratio, double increment) noexcept
    {
        return clampTo (ratio * increment, 0.0, maxCopyIncrement);
    }
}

double speech::harmonyRatio (int mode) noexcept
{
    return harmonyRatios[mode < 0 ? 0 : (mode > 5 ? 5 : mode)];
}

namespace
{
    // The pulse shape of one sample, shared by the three pulse oscillators.
    struct PulseShape
    {
        double open, close;           // o and o + k
        double openScale, closeScale; // cycles of the cosines per unit of phase

        PulseShape (float openQuotient, float closingQuotient) noexcept
        {
            const double o = clampTo (openQuotient, 0.2f, 0.7f);
            const double k = clampTo (closingQuotient, 0.07f, 0.28f);
            open = o;
            close = o + k;
            openScale = 0.5 / o;  // half a cycle over the opening
            closeScale = 0.25 / k; // a quarter cycle over the closing
        }

        PulseShape (double o, double c, double os, double cs) noexcept
            : open (o), close (c), openScale (os), closeScale (cs) {}

        // The cosines' cycle counts plus a quarter lie in [0.25, 0.75).
        float at (double phase) const noexcept
        {
            if (phase < open)
                return 0.5f * (1.0f - sinCycleQuick (phase * openScale + 0.25));
            if (phase < close)
                return sinCycleQuick ((phase - open) * closeScale + 0.25);
            return 0.0f;
        }
    };

    // A pulse difference over the increment keeps the excitation level
    // independent of pitch; the floor keeps very low pitches from blowing it up.
    inline float pulseExcitation (double& phase, float& previous, double increment, const PulseShape& shape) noexcept
    {
        const float p = shape.at (phase);
        const auto e = static_cast<float> ((p - previous) / atLeast (increment, incrementFloor) * 0.11);
        previous = p;
        phase = advancePhase (phase, increment);
        return e;
    }
}

float glottalPulse (double phase, float openQuotient, float closingQuotient) noexcept
{
    return PulseShape (openQuotient, closingQuotient).at (phase);
}

float formantGrain (double phase, float f0, float f1, float f2, float f3) noexcept
{
    // Time since the period started; each sine's cycle count is reduced in
    // double so the single-precision sine keeps its accuracy.
    // The four sines in one vector call: folded cycle counts and a wrapped
    // phase are all in its quick range.
    const double t = phase / atLeast (static_cast<double> (f0), 20.0);
    const double cycles[4] = { fractionalPart (f1 * t), fractionalPart (f2 * t), fractionalPart (f3 * t), phase + 0.25 };
    float sines[4];
    sinCyclesQuick<4> (cycles, sines);
    const float formants = 0.34f * sines[0] + 0.2f * sines[1] + 0.11f * sines[2];
    return formants * 0.5f * (1.0f - sines[3]);
}

//==============================================================================
void SpeechNoise::seed (int voiceIndex) noexcept
{
    const auto index = static_cast<std::uint32_t> (voiceIndex < 0 ? 0 : voiceIndex);
    state = 610839777u + 9973u * index;

    // A zero state would stay zero for ever.
    if (state == 0)
        state = 610839777u;
}

//==============================================================================
void GlottalSource::resetForNote() noexcept
{
    mainPhase = harmonyPhase = detunePhase = 0.0;
    previousMain = previousHarmony = previousDetune = 0.0f;
    flipFlop = false;
    triPhase1 = triPhase2 = 0.0;
    tilt = 0.0f;
    chirpMain = chirpHarmony = chirpDetune = 0.0;
    mainWrapped = harmonyWrapped = detuneWrapped = false;
    harmonyActive = detuneActive = false;
    lastExcitation = 0.0f;
    pulseStale = false;
}

float GlottalSource::pulsePath (const GlottalInput& in) noexcept
{
    if (in.machine == 1)
        return pulse<Buzz::chip> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                  in.harmonyAmount, in.harmonyMode, in.character);
    if (in.machine == 4)
        return pulse<Buzz::classic> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                     in.harmonyAmount, in.harmonyMode, in.character);
    return pulse<Buzz::control> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                 in.harmonyAmount, in.harmonyMode, in.character);
}

template <GlottalSource::Buzz style>
float GlottalSource::pulse (double increment, float openQuotient, float closingQuotient, float tiltCoefficient,
                            float buzz, float harmonyAmount, int harmonyMode, VoiceCharacter character) noexcept
{
    if (! (openQuotient == shapeOpenQuotient && closingQuotient == shapeClosingQuotient))
    {
        const PulseShape designed (openQuotient, closingQuotient);
        shapeOpenQuotient = openQuotient;
        shapeClosingQuotient = closingQuotient;
        shapeOpen = designed.open;
        shapeClose = designed.close;
        shapeOpenScale = designed.openScale;
        shapeCloseScale = designed.closeScale;
    }

    const PulseShape shape (shapeOpen, shapeClose, shapeOpenScale, shapeCloseScale);

    if (pulseStale)
    {
        pulseStale = false;
        previousMain = shape.at (mainPhase);
        previousHarmony = harmonyActive ? shape.at (harmonyPhase) : 0.0f;
        previousDetune = detuneActive ? shape.at (detunePhase) : 0.0f;
        tilt = 0.0f;
    }

    float e = pulseExcitation (mainPhase, previousMain, increment, shape);

    harmonyWrapped = detuneWrapped = false;
    harmonyActive = harmonyAmount > harmonyThreshold;
    detuneActive = harmonyActive && harmonyMode == unisonMode;

    if (harmonyActive)
    {
        const float a = harmonyAmount;
        const double hInc = copyIncrement (harmonyRatio (harmonyMode), increment);
        harmonyWrapped = harmonyPhase + hInc >= 1.0;
        const float eh = pulseExcitation (harmonyPhase, previousHarmony, hInc, shape);

        if (detuneActive)
        {
            const double dInc = copyIncrement (detuneRatio, increment);
            detuneWrapped = detunePhase + dInc >= 1.0;
            const float ed = pulseExcitation (detunePhase, previousDetune, dInc, shape);
            e += 0.36f * a * (eh + ed);
        }
        else
        {
            e += 0.55f * a * eh;
            previousDetune = 0.0f;
        }
    }
    else
    {
        previousHarmony = 0.0f;
        previousDetune = 0.0f;
    }

    lastExcitation = e;

    // Buzz shaping reads the main phase after it advanced.
    const double phase = mainPhase;

    if constexpr (style == Buzz::chip)
    {
        const float train = phase < 0.075 ? 0.86f : (phase < 0.19 ? -0.32f : 0.0f);
        e = 0.28f * e + 0.72f * train;
    }
    else if constexpr (style == Buzz::classic)
    {
        e = 0.76f * e + 0.24f * (phase < 0.14 ? 0.5f : -0.11f);
    }
    else if (buzz > 0.05f)
    {
        const float w = 0.4f * buzz;
        e = (1.0f - w) * e + w * (phase < 0.16 ? 0.45f : -0.1f);
    }

    if (character == VoiceCharacter::Gravel)
    {
        if (flipFlop)
            e *= 0.72f;
    }
    else if (character == VoiceCharacter::TriChord)
    {
        triPhase1 = advancePhase (triPhase1, copyIncrement (1.263, increment));
        triPhase2 = advancePhase (triPhase2, copyIncrement (1.506, increment));
        const float p1 = triPhase1 < 0.18 ? 0.4f : -0.1f;
        const float p2 = triPhase2 < 0.18 ? 0.36f : -0.09f;
        e = 0.68f * e + 0.34f * (p1 + p2);
    }

    tilt += (e - tilt) * tiltCoefficient;
    return 1.15f * tanhApprox (0.85f * tilt);
}

template float GlottalSource::pulse<GlottalSource::Buzz::control> (double, float, float, float, float, float, int, VoiceCharacter) noexcept;
template float GlottalSource::pulse<GlottalSource::Buzz::chip> (double, float, float, float, float, float, int, VoiceCharacter) noexcept;
template float GlottalSource::pulse<GlottalSource::Buzz::classic> (double, float, float, float, float, float, int, VoiceCharacter) noexcept;

float GlottalSource::chirpPath (const GlottalInput& in) noexcept
{
    const auto& table = *in.chirp;

    if (mainWrapped)
        chirpMain = 0.0;

    float source = 0.92f * sampleCurve (table, chirpMain);
    chirpMain += in.chirpStep;
    mainPhase = advancePhase (mainPhase, in.increment);

    harmonyWrapped = detuneWrapped = false;
    harmonyActive = in.harmonyAmount > harmonyThreshold;
    detuneActive = harmonyActive && in.harmonyMode == unisonMode;
    lastExcitation = source;

    if (! harmonyActive)
        return source;

    const float a = in.harmonyAmount;

    const double hInc = copyIncrement (harmonyRatio (in.harmonyMode), in.increment);
    harmonyWrapped = harmonyPhase + hInc >= 1.0;
    if (harmonyWrapped)
        chirpHarmony = 0.0;
    const float h = 0.92f * sampleCurve (table, chirpHarmony);
    chirpHarmony += in.chirpStep;
    harmonyPhase = advancePhase (harmonyPhase, hInc);

    if (detuneActive)
    {
        const double dInc = copyIncrement (detuneRatio, in.increment);
        detuneWrapped = detunePhase + dInc >= 1.0;
        if (detuneWrapped)
            chirpDetune = 0.0;
        const float d = 0.92f * sampleCurve (table, chirpDetune);
        chirpDetune += in.chirpStep;
        detunePhase = advancePhase (detunePhase, dInc);
        source += 0.36f * a * (h + d);
    }
    else
    {
        source += 0.55f * a * h;
    }

    lastExcitation = source;
    return source;
}

float GlottalSource::phasesPath (const GlottalInput& in) noexcept
{
    advancePhases (in.increment, in.harmonyAmount, in.harmonyMode);
    return 0.0f;
}

void GlottalSource::advancePhases (double increment, float harmonyAmount, int harmonyMode) noexcept
{
    mainPhase = advancePhase (mainPhase, increment);

    harmonyWrapped = detuneWrapped = false;
    harmonyActive = harmonyAmount > harmonyThreshold;
    detuneActive = harmonyActive && harmonyMode == unisonMode;

    if (harmonyActive)
    {
        const double hInc = copyIncrement (harmonyRatio (harmonyMode), increment);
        harmonyWrapped = harmonyPhase + hInc >= 1.0;
        harmonyPhase = advancePhase (harmonyPhase, hInc);

        if (detuneActive)
        {
            const double dInc = copyIncrement (detuneRatio, increment);
            detuneWrapped = detunePhase + dInc >= 1.0;
            detunePhase = advancePhase (detunePhase, dInc);
        }
    }

    pulseStale = true;
    lastExcitation = 0.0f;
}
