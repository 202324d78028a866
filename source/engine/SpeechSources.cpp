/*
 * Produces the raw excitation for one voice, one sample at a time: glottal pulses, a table-driven
 * chirp, a windowed formant grain and the noise seed. GlottalSource::process picks one of the
 * three path methods by machine number and chirp table. Each path relies on beginSample having set
 * mainWrapped from the phase before it advances, and leaves phases and wrap flags behind for later
 * readers. The grain and the noise share no state with that class.
 */
#include "engine/SpeechSources.h"

#include "engine/GlottalPulse.h"

#include <cmath>

using namespace speech;
using namespace glottalShape;

float glottalPulse (double phase, float openQuotient, float closingQuotient) noexcept
{
    return PulseShape (openQuotient, closingQuotient).at (phase);
}

// The floor of 20 Hz keeps t below 0.05 s, so with the formant limit no cycle count reaches 50000.
float formantGrain (double phase, float f0, float f1, float f2, float f3) noexcept
{
    // Formants beyond a megahertz together, or NaN, silence the grain, so the cycle counts below stay finite.
    if (! (std::abs (f1) + std::abs (f2) + std::abs (f3) < 1.0e6f))
        return 0.0f;

    // Time since the period started. The formants' cycle counts reach
    // hundreds of cycles, so their fractions are taken in double; the four
    // sines then run in float, side by side in one vector.
    const double t = phase / atLeast (static_cast<double> (f0), 20.0);
    // The quarter cycle turns the fourth sine into a cosine, so the window is 0 at phase 0 and 1
    // at phase 0.5.
    const float cycles[4] = { static_cast<float> (cycleFraction (f1 * t)), static_cast<float> (cycleFraction (f2 * t)),
                              static_cast<float> (cycleFraction (f3 * t)), static_cast<float> (phase) + 0.25f };
    float sines[4];
    sinCyclesFloat<4> (cycles, sines);
    const float formants = 0.34f * sines[0] + 0.2f * sines[1] + 0.11f * sines[2];
    return formants * 0.5f * (1.0f - sines[3]);
}

//==============================================================================
void SpeechNoise::seed (int voiceIndex) noexcept
{
    const auto index = static_cast<std::uint32_t> (voiceIndex < 0 ? 0 : voiceIndex);
    // Unsigned arithmetic wraps, so any index is valid; index 1 gives 610849750.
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
    // Machine 0 without a chirp table also ends up here and takes the control style.
    if (in.machine == 1)
        return pulse<Buzz::chip> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                  in.harmonyAmount, in.harmonyMode, in.character);
    if (in.machine == 4)
        return pulse<Buzz::classic> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                     in.harmonyAmount, in.harmonyMode, in.character);
    return pulse<Buzz::control> (in.increment, in.openQuotient, in.closingQuotient, in.tiltCoefficient, in.buzz,
                                 in.harmonyAmount, in.harmonyMode, in.character);
}

float GlottalSource::chirpPath (const GlottalInput& in) noexcept
{
    const auto& table = *in.chirp;

    // The restart precedes the read, so the wrapping sample already plays the table's start.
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
    // beginSample tests only the main phase, so each copy's wrap is found here, before its phase
    // advances.
    harmonyWrapped = harmonyPhase + hInc >= 1.0;
    if (harmonyWrapped)
        chirpHarmony = 0.0;
    const float h = 0.92f * sampleCurve (table, chirpHarmony);
    // Copies step through the table at the main chirp's rate; their pitch ratio changes only how
    // often they restart.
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
        // Two copies share the level: at amount 1 each gets 0.36, against 0.55 for a single copy.
        source += 0.36f * a * (h + d);
    }
    else
    {
        source += 0.55f * a * h;
    }

    // Replaces the main-only value stored before the copies were mixed in.
    lastExcitation = source;
    return source;
}

float GlottalSource::phasesPath (const GlottalInput& in) noexcept
{
    advancePhases (in.increment, in.harmonyAmount, in.harmonyMode);
    return 0.0f;
}
