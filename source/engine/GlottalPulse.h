/*
 * Makes one voice excitation sample from up to three pulse oscillators, main, harmony and detune,
 * which share one pulse shape. Their differences are mixed, coloured by buzz and character, then
 * smoothed by the tilt filter. advancePhases moves the same oscillators without sounding them and
 * marks the pulse history stale, which the next unheld pulse or beginHeldPulses repairs. A run of
 * held pulses needs beginHeldPulses first and the same shape and harmony settings throughout,
 * because held pulses skip those updates.
 */
#pragma once

// The glottal pulse and phases paths, in a header so the machine core
// compiles them into each machine's sample; SpeechSources.cpp runs them for
// GlottalSource::process.

#include "engine/SpeechSources.h"

namespace glottalShape
{
    constexpr double incrementFloor = 0.0004;
    // Below half a cycle per sample, so a copy wraps at most once per step. A ratio of 1.506 at
    // increment 0.35 would give 0.527 and is held at 0.45.
    constexpr double maxCopyIncrement = 0.45;

    inline double copyIncrement (double ratio, double increment) noexcept
    {
        return speech::clampTo (ratio * increment, 0.0, maxCopyIncrement);
    }

    // The pulse shape of one sample, shared by the three pulse oscillators.
    struct PulseShape
    {
        double open, close;           // o and o + k
        double openScale, closeScale; // cycles of the cosines per unit of phase

        PulseShape (float openQuotient, float closingQuotient) noexcept
        {
            // The clamps keep both divisors above zero and the end of the closing at 0.98 or less,
            // so part of the cycle stays closed. With o = 0.5 and k = 0.1, close is 0.6, openScale
            // 1 and closeScale 2.5.
            const double o = speech::clampTo (openQuotient, 0.2f, 0.7f);
            const double k = speech::clampTo (closingQuotient, 0.07f, 0.28f);
            open = o;
            close = o + k;
            openScale = 0.5 / o;  // half a cycle over the opening
            closeScale = 0.25 / k; // a quarter cycle over the closing
        }

        // Rebuilds a shape from the four values setShape stored, without repeating the clamps and
        // divisions.
        PulseShape (double o, double c, double os, double cs) noexcept
            : open (o), close (c), openScale (os), closeScale (cs) {}

        // The cosines' cycle counts plus a quarter lie in [0.25, 0.75).
        SPEECH_ALWAYS_INLINE float at (double phase) const noexcept
        {
            // The opening rises from 0 to 1 and the closing falls from 1 back to 0, so the pieces
            // meet at open and at close. With o = 0.5, phase 0.25 reads the sine at half a cycle
            // and gives about 0.5.
            if (phase < open)
                return 0.5f * (1.0f - speech::sinCycleQuick (phase * openScale + 0.25));
            if (phase < close)
                return speech::sinCycleQuick ((phase - open) * closeScale + 0.25);
            return 0.0f;
        }
    };

    // A pulse difference over the increment keeps the excitation level
    // independent of pitch; the floor keeps very low pitches from blowing it up.
    SPEECH_ALWAYS_INLINE float pulseExcitation (double& phase, float& previous, double increment,
                                                const PulseShape& shape) noexcept
    {
        const float p = shape.at (phase);
        // A rise of 0.02 at increment 0.01 gives 0.22. At increment 0.0001 the divisor stays
        // 0.0004, a quarter of the unfloored result.
        const auto e = static_cast<float> ((p - previous) / speech::atLeast (increment, incrementFloor) * 0.11);
        previous = p;
        phase = speech::advancePhase (phase, increment);
        return e;
    }
}

SPEECH_ALWAYS_INLINE void GlottalSource::setShape (float openQuotient, float closingQuotient) noexcept
{
    if (! (openQuotient == shapeOpenQuotient && closingQuotient == shapeClosingQuotient))
    {
        const glottalShape::PulseShape designed (openQuotient, closingQuotient);
        // The arguments are kept as given, before clamping. Were the clamped values kept, a steady
        // quotient of 0.9 would differ from the stored 0.7 and be redesigned on every sample.
        shapeOpenQuotient = openQuotient;
        shapeClosingQuotient = closingQuotient;
        shapeOpen = designed.open;
        shapeClose = designed.close;
        shapeOpenScale = designed.openScale;
        shapeCloseScale = designed.closeScale;
    }
}

SPEECH_ALWAYS_INLINE void GlottalSource::setHarmonyFlags (float harmonyAmount, int harmonyMode) noexcept
{
    harmonyActive = harmonyAmount > speech::harmonyThreshold;
    detuneActive = harmonyActive && harmonyMode == speech::unisonMode;
}

// Sets the history to the pulse at the present phases, so the next difference of an oscillator
// that was running is 0. Otherwise an outdated value off by 0.5 would give 5.5 at increment 0.01.
// It must run after setShape, whose shape it reads, and before setHarmonyFlags, which overwrites
// the flags it relies on.
SPEECH_ALWAYS_INLINE void GlottalSource::restartStalePulse() noexcept
{
    // The last sample's flags tell which copies ran.
    if (pulseStale)
    {
        const glottalShape::PulseShape shape (shapeOpen, shapeClose, shapeOpenScale, shapeCloseScale);
        pulseStale = false;
        previousMain = shape.at (mainPhase);
        previousHarmony = harmonyActive ? shape.at (harmonyPhase) : 0.0f;
        previousDetune = detuneActive ? shape.at (detunePhase) : 0.0f;
        tilt = 0.0f;
    }
}

// Does once for a span what an unheld pulse does per sample, in the same order: shape, stale
// history, then flags.
inline void GlottalSource::beginHeldPulses (float openQuotient, float closingQuotient, float harmonyAmount,
                                            int harmonyMode) noexcept
{
    setShape (openQuotient, closingQuotient);
    restartStalePulse();
    setHarmonyFlags (harmonyAmount, harmonyMode);

    // What a pulse clears where a copy does not run stays clear through the span.
    harmonyWrapped = detuneWrapped = false;

    if (! harmonyActive)
        previousHarmony = 0.0f;

    if (! detuneActive)
        previousDetune = 0.0f;
}

template <GlottalSource::Buzz style, bool held>
SPEECH_ALWAYS_INLINE float GlottalSource::pulse (double increment, float openQuotient, float closingQuotient,
                                                 float tiltCoefficient, float buzz, float harmonyAmount, int harmonyMode,
                                                 VoiceCharacter character) noexcept
{
    // pulseTilt updates the oscillators and the tilt filter; shapeTilt then takes the filter's
    // output.
    return shapeTilt (pulseTilt<style, held> (increment, openQuotient, closingQuotient, tiltCoefficient, buzz,
                                              harmonyAmount, harmonyMode, character));
}

template <GlottalSource::Buzz style, bool held>
SPEECH_ALWAYS_INLINE float GlottalSource::pulseTilt (double increment, float openQuotient, float closingQuotient,
                                                     float tiltCoefficient, float buzz, float harmonyAmount,
                                                     int harmonyMode, VoiceCharacter character) noexcept
{
    if constexpr (! held)
    {
        setShape (openQuotient, closingQuotient);
        restartStalePulse();
    }

    const glottalShape::PulseShape shape (shapeOpen, shapeClose, shapeOpenScale, shapeCloseScale);
    float e = glottalShape::pulseExcitation (mainPhase, previousMain, increment, shape);

    if constexpr (! held)
    {
        harmonyWrapped = detuneWrapped = false;
        setHarmonyFlags (harmonyAmount, harmonyMode);
    }

    if (harmonyActive)
    {
        const float a = harmonyAmount;
        const double hInc = glottalShape::copyIncrement (speech::harmonyRatio (harmonyMode), increment);
        // Tested before pulseExcitation advances harmonyPhase, as the sum is needed unwrapped:
        // 0.98 + 0.03 reaches 1.01 and counts as a wrap.
        harmonyWrapped = harmonyPhase + hInc >= 1.0;
        const float eh = glottalShape::pulseExcitation (harmonyPhase, previousHarmony, hInc, shape);

        if (detuneActive)
        {
            const double dInc = glottalShape::copyIncrement (speech::detuneRatio, increment);
            detuneWrapped = detunePhase + dInc >= 1.0;
            const float ed = glottalShape::pulseExcitation (detunePhase, previousDetune, dInc, shape);
            // With two copies each gets a smaller weight than the 0.55 of a single one, together
            // 0.72 at full amount.
            e += 0.36f * a * (eh + ed);
        }
        else
        {
            e += 0.55f * a * eh;

            if constexpr (! held)
                previousDetune = 0.0f;
        }
    }
    else if constexpr (! held)
    {
        previousHarmony = 0.0f;
        previousDetune = 0.0f;
    }

    // Holds the oscillator mix alone, before buzz, character and tilt.
    lastExcitation = e;

    // Buzz shaping reads the main phase after it advanced.
    const double phase = mainPhase;

    // The chip and classic styles have fixed weights and ignore buzz. In the remaining case a buzz
    // of 0.5 gives w = 0.2, so 0.8 of the pulse plus 0.09 early in the cycle or -0.02 after it.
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
        // These two phases move only while this character sounds, and advancePhases leaves them
        // where they are.
        triPhase1 = speech::advancePhase (triPhase1, glottalShape::copyIncrement (1.263, increment));
        triPhase2 = speech::advancePhase (triPhase2, glottalShape::copyIncrement (1.506, increment));
        const float p1 = triPhase1 < 0.18 ? 0.4f : -0.1f;
        const float p2 = triPhase2 < 0.18 ? 0.36f : -0.09f;
        e = 0.68f * e + 0.34f * (p1 + p2);
    }

    // Comes last so that the steps of the buzz and character trains are smoothed too.
    tilt += (e - tilt) * tiltCoefficient;
    return tilt;
}

inline void GlottalSource::advancePhases (double increment, float harmonyAmount, int harmonyMode) noexcept
{
    mainPhase = speech::advancePhase (mainPhase, increment);

    harmonyWrapped = detuneWrapped = false;
    setHarmonyFlags (harmonyAmount, harmonyMode);

    if (harmonyActive)
    {
        const double hInc = glottalShape::copyIncrement (speech::harmonyRatio (harmonyMode), increment);
        harmonyWrapped = harmonyPhase + hInc >= 1.0;
        harmonyPhase = speech::advancePhase (harmonyPhase, hInc);

        if (detuneActive)
        {
            const double dInc = glottalShape::copyIncrement (speech::detuneRatio, increment);
            detuneWrapped = detunePhase + dInc >= 1.0;
            detunePhase = speech::advancePhase (detunePhase, dInc);
        }
    }

    // The phases moved on without their previous pulse values, so the next difference would span
    // the whole silent stretch.
    pulseStale = true;
    lastExcitation = 0.0f;
}
