// How one syllable unfolds on one note, and how the note's pitch moves: the
// voice's per-sample playback, articulation smoothing and pitch.

#include "engine/TarvikVoice.h"

#include <cmath>
#include <cstring>
#include <limits>

using speech::atLeast;
using speech::clampTo;

namespace
{
    constexpr double shortestOnsetFrame = 0.0005;
    constexpr double diphthongSeconds = 0.14;
    constexpr double closureSeconds = 0.06; // the waveguide's lips close this long into an onset plosive

    double frameSeconds (const PhonemeFrame& frame) noexcept
    {
        return frame.duration > 0.0f && std::isfinite (frame.duration) ? static_cast<double> (frame.duration) : 0.0;
    }

    void copyFrameTargets (Articulation& a, const PhonemeFrame& f) noexcept
    {
        for (int i = 0; i < 3; ++i)
        {
            a.formant[i] = f.formantStart[i];
            a.bandwidth[i] = f.bandwidth[i];
        }

        a.nasalZero = f.nasalZero;
        a.nasalPole = f.nasalPole;
        a.voicing = f.voicing;
        a.aspiration = f.aspiration;
        a.frication = f.frication;

        for (int i = 0; i < 5; ++i)
            a.fricationBands[i] = f.fricationBands[i];

        a.burst = f.burst;
    }

    inline void follow (float& x, float target, float c) noexcept
    {
        x += (target - x) * c;
    }
}

ArticulationTargets segmentEnvelope (const PhonemeFrame& frame, double time, bool coda) noexcept
{
    ArticulationTargets t;
    copyFrameTargets (t.values, frame);
    t.level = 1.0f;

    const auto x = static_cast<float> (clampTo (time / atLeast (static_cast<double> (frame.duration), 0.001), 0.0, 1.0));
    auto& v = t.values;

    if (frame.plosive != 0)
    {
        const float c = coda ? 0.38f : 0.42f;

        if (x < c)
        {
            // The closure: a murmur of voicing, no noise.
            v.voicing = frame.voicing * (coda ? 0.14f : 0.18f);
            v.aspiration = 0.0f;
            v.frication = 0.0f;
            return t;
        }

        const float d = (x - c) / (1.0f - c);
        const float g = smoothStep (d / 0.14f);

        if (! coda)
        {
            v.voicing = frame.voicing < 0.1f ? 0.0f : (0.8f * g + 0.2f) * frame.voicing;
            v.aspiration = std::exp (-4.5f * d) * frame.aspiration * 0.58f * g;
            v.frication = std::exp (-6.5f * d) * frame.frication * 0.86f * g;
        }
        else
        {
            v.voicing = frame.voicing < 0.1f ? 0.0f : std::exp (-2.8f * d) * frame.voicing * 0.38f;
            v.aspiration = std::exp (-3.4f * d) * std::max (0.22f, frame.aspiration) * 0.72f * g;
            v.frication = std::exp (-3.5f * d) * frame.frication * 1.12f * g;
        }

        return t;
    }

    const float q = speech::sinCycle (0.5 * x);
    v.aspiration = (0.45f + 0.55f * q) * frame.aspiration;
    v.frication = (0.25f + 0.75f * q) * frame.frication;
    return t;
}

void TarvikVoice::startCoda() noexcept
{
    articulationSettled = false;
    codaActive = codaDone = true;
    codaTime = 0.0;
}

void TarvikVoice::endCoda() noexcept
{
    codaActive = false;

    if (envelope.isActive())
        envelope.noteOff();
}

void TarvikVoice::nucleusTargets (ArticulationTargets& targets, bool glideFormants) const noexcept
{
    const auto& syl = currentSyllable;
    const auto& n = syl.nucleus;
    copyFrameTargets (targets.values, n);
    targets.level = syl.nucleusLevel;

    if (! glideFormants)
        return;

    const double d = atLeast (onsetTime - onsetTotal, 0.0);
    const float w = smoothStep (static_cast<float> (d / diphthongSeconds));

    for (int i = 0; i < 3; ++i)
        targets.values.formant[i] = n.formantStart[i] + (n.formantEnd[i] - n.formantStart[i]) * w;

    if (syl.noVowel != 0)
    {
        const auto e = static_cast<float> (std::exp (-18.0 * d));
        targets.values.frication = 0.25f * e;
        targets.values.voicing = 0.88f * e + 0.12f;
        targets.values.fricationBands[4] = 0.8f;
    }
}

double TarvikVoice::codaStartTime() const noexcept
{
    const double length = currentExpression.lengthSeconds;

    if (! (onsetTotal + 0.035 < length))
        return std::numeric_limits<double>::infinity();

    return std::max (onsetTotal + 0.03, length - std::min (codaTotal, 0.48 * length));
}

int TarvikVoice::samplesBeforeCoda (int limit) const noexcept
{
    // The note's clock runs on by one period a sample until the coda starts.
    const double start = codaStartTime(), dt = samplePeriod;
    double time = noteTime;

    for (int k = 0; k < limit; ++k)
    {
        if (time >= start)
            return k;

        time += dt;
    }

    return limit;
}

void TarvikVoice::updateArticulation() noexcept
{
    const auto& syl = currentSyllable;

    // 1. A pattern note's coda is timed to end with the note, squeezed to at
    //    most 48 % of it and never earlier than 30 ms after the onset.
    if (codaMayStart() && noteTime >= codaStartTime())
        startCoda();

    // A held nucleus whose values stopped moving gives the same values every
    // sample until something new happens: only the frame clock runs on.
    if (articulationSettled && ! codaActive)
    {
        holdSettledArticulation();
        return;
    }

    // 2. Frame targets.
    ArticulationTargets targets;
    bool targetsHeld = false;

    if (codaActive)
    {
        double start = 0.0;
        int frame = -1;

        for (int i = 0; i < syl.codaCount; ++i)
        {
            const double end = start + frameSeconds (syl.coda[i]);

            if (codaTime >= start && codaTime < end)
            {
                frame = i;
                break;
            }

            start = end;
        }

        if (frame >= 0)
        {
            targets = segmentEnvelope (syl.coda[frame], codaTime - start, true);
            codaTime += samplePeriod;

            if (codaTime >= codaTotal)
                endCoda();
        }
        else
        {
            nucleusTargets (targets, false);
            endCoda();
        }
    }
    else
    {
        double start = 0.0;
        int frame = -1;

        for (int i = 0; i < syl.onsetCount; ++i)
        {
            const double duration = frameSeconds (syl.onset[i]);

            if (duration > shortestOnsetFrame && onsetTime >= start && onsetTime < start + duration)
            {
                frame = i;
                break;
            }

            start += duration;
        }

        if (frame >= 0)
        {
            targets = segmentEnvelope (syl.onset[frame], onsetTime - start, false);
        }
        else
        {
            nucleusTargets (targets, true);

            // The targets stand once the diphthong's glide is over, or at once where
            // its formants do not glide (and the lips' closure is over, which
            // writeMachineFormants would no longer clear).
            const auto& n = syl.nucleus;
            const bool glides = n.formantEnd[0] != n.formantStart[0] || n.formantEnd[1] != n.formantStart[1]
                             || n.formantEnd[2] != n.formantStart[2];
            const bool closureOver = onsetTime >= closureSeconds || syl.onsetCount < 1 || syl.onset[0].plosive == 0;
            targetsHeld = syl.noVowel == 0 && (onsetTime - onsetTotal >= diphthongSeconds || (! glides && closureOver));
        }
    }

    // 3. Smoothing toward the targets.
    const auto& tv = targets.values;
    const Articulation before = current;
    const float levelBefore = level;

    if (blockMachine <= 1)
    {
        // Parameter frames: the chip takes new values every 25 (M1) or 16 (M2) ms.
        frameHold -= samplePeriod;

        if (frameHold <= 0.0)
        {
            frameHold = blockMachine == 0 ? 0.025 : 0.016;
            latched = tv;
        }

        const float c = a2ms;

        for (int i = 0; i < 3; ++i)
        {
            follow (current.formant[i], latched.formant[i], c);
            follow (current.bandwidth[i], latched.bandwidth[i], c);
        }

        follow (current.nasalZero, latched.nasalZero, c);
        follow (current.nasalPole, latched.nasalPole, c);
        follow (current.voicing, latched.voicing, c);
        follow (current.aspiration, latched.aspiration, c);
        follow (current.frication, latched.frication, c);

        for (int i = 0; i < 5; ++i)
            follow (current.fricationBands[i], latched.fricationBands[i], c);

        follow (current.burst, latched.burst, c);
        follow (level, targets.level, c);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            follow (current.formant[i], tv.formant[i], a8ms);
            follow (current.bandwidth[i], tv.bandwidth[i], a8ms);
        }

        follow (current.nasalZero, tv.nasalZero, a8ms);
        follow (current.nasalPole, tv.nasalPole, a8ms);
        follow (level, targets.level, a8ms);
        follow (current.voicing, tv.voicing, tv.voicing < current.voicing ? a4_5ms : a8ms);
        follow (current.aspiration, tv.aspiration, tv.aspiration > current.aspiration ? a2_2ms : a4_5ms);
        follow (current.frication, tv.frication, tv.frication > current.frication ? a2_2ms : a4_5ms);

        for (int i = 0; i < 5; ++i)
            follow (current.fricationBands[i], tv.fricationBands[i], a2_2ms);

        follow (current.burst, tv.burst, a2_2ms);
    }

    // Settled: the targets hold, the frame hold has taken them and a step moved nothing.
    if (targetsHeld && level == levelBefore && std::memcmp (&before, &current, sizeof (Articulation)) == 0
        && (blockMachine > 1 || std::memcmp (&latched, &tv, sizeof (Articulation)) == 0))
        articulationSettled = true;

    writeMachineFormants();
}

void TarvikVoice::writeMachineFormants() noexcept
{
    // 4. Formants and bandwidths for the machine.
    const auto& syl = currentSyllable;
    const auto top = static_cast<float> (0.42 * sampleRate);
    input.m1 = now.m1;
    input.m2 = now.m2;
    input.m3 = now.m3;
    input.f1 = clampTo (now.m1 * current.formant[0], 65.0f, top);
    input.f2 = clampTo (now.m2 * current.formant[1], 90.0f, top);
    input.f3 = clampTo (now.m3 * current.formant[2], 140.0f, top);
    input.f4 = clampTo (3450.0f * (0.75f + 0.25f * now.m3), 1800.0f, top);
    input.f5 = clampTo (4400.0f * (0.75f + 0.25f * now.m3), 2200.0f, top);

    quantiseMachineFormants (blockMachine, input);

    const float beta = input.bandwidthScale;
    input.b1 = beta * current.bandwidth[0];
    input.b2 = beta * current.bandwidth[1];
    input.b3 = beta * current.bandwidth[2];

    input.voicing = current.voicing;
    input.aspiration = current.aspiration;
    input.frication = current.frication;

    for (int i = 0; i < 5; ++i)
        input.fricationBands[i] = current.fricationBands[i];

    input.burst = current.burst;
    input.nasalZero = current.nasalZero;
    input.nasalPole = current.nasalPole;
    input.level = level;

    // The waveguide closes its lips while an onset plosive's closure sounds.
    input.closure = ! codaActive && onsetTime < closureSeconds && syl.onsetCount >= 1 && syl.onset[0].plosive != 0;
    machineInputStale = false;
    bumpDesignRevision();
}

float TarvikVoice::pitchCurveAt (double time) noexcept
{
    // Catmull-Rom through the 24 points of the note's curve.
    const auto& expr = currentExpression;
    const double length = atLeast (static_cast<double> (expr.lengthSeconds), 0.035);
    const double p = clampTo (time / length, 0.0, 1.0) * 23.0;
    const int i = clampTo (static_cast<int> (p), 0, 23);
    const auto f = static_cast<float> (p - i);

    // The segment's weights of 1, f, f^2 and f^3 change only where another segment starts.
    if (i != curveSegment)
    {
        const float p0 = expr.pitchCurve[std::max (i - 1, 0)];
        const float p1 = expr.pitchCurve[i];
        const float p2 = expr.pitchCurve[std::min (i + 1, 23)];
        const float p3 = expr.pitchCurve[std::min (i + 2, 23)];
        curveWeights[0] = 2.0f * p1;
        curveWeights[1] = p2 - p0;
        curveWeights[2] = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3;
        curveWeights[3] = 3.0f * p1 - p0 - 3.0f * p2 + p3;
        curveSegment = i;
    }

    const float* w = curveWeights;
    const float value = 0.5f * (w[0] + f * w[1] + f * f * w[2] + f * f * f * w[3]);
    return std::isfinite (value) ? clampTo (value, -12.0f, 12.0f) : 0.0f;
}

void TarvikVoice::controlPitch() noexcept
{
    // Everything but the glide and the jitter moves slowly: it is worked out
    // for the last sample of the coming interval and the ratio runs there in
    // a straight line. A restart takes the current sample alone.
    const int steps = pitchRestart ? 1 : pitchInterval;
    const bool restart = pitchRestart;
    pitchRestart = false;
    pitchCountdown = steps;

    const auto& expr = currentExpression;
    const bool slides = std::abs (expr.slide) > 0.01f;
    const bool curves = expr.hasPitchCurve != 0 && expr.fromNote != 0;
    const double time = noteTime + (steps - 1) * samplePeriod;
    const float decay = steps == 1 ? 1.0f - a1_8ms : pitchDecayInterval;

    // 1. Glide: the coefficient for the per-sample step.
    pitchGlideCoefficient = a1_8ms;

    if (now.glide > 0.05f || expr.slideFlag != 0)
    {
        const float g = expr.slideFlag != 0 ? std::max (now.glide, 3.2f) : now.glide;

        if (g != glideDesigned)
        {
            const double x = clampTo (g / 10.0, 0.0, 1.0);
            const double seconds = 0.003 + 0.147 * x * x;
            glideCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
            glideDesigned = g;
        }

        pitchGlideCoefficient = glideCoefficient;
    }

    // Below a ten-thousandth of a cent the scoop is over.
    scoopSemitones *= steps == 1 ? scoopDecay : scoopDecayInterval;
    if (std::abs (scoopSemitones) < 1.0e-6f)
        scoopSemitones = 0.0f;

    // 2. Slide toward the note's end: from 28 % to 93 % of it.
    float slide = 0.0f;

    if (slides)
    {
        const double length = atLeast (static_cast<double> (expr.lengthSeconds), 0.08);
        slide = smoothStep (static_cast<float> ((time - 0.28 * length) / (0.65 * length))) * expr.slide;
    }

    // Pitch curve and bend, each one-pole step taken for the whole interval.
    const float curveBefore = curveSemitones;
    const float bendBefore = bendSemitones;
    // The curve's one-pole follows its value at the middle of the interval, as
    // the per-sample steps follow a target that moves along a line.
    const float curve = curves ? pitchCurveAt (noteTime + 0.5 * (steps - 1) * samplePeriod) : 0.0f;
    curveSemitones = curve + (curveSemitones - curve) * decay;
    bendSemitones = blockBendTarget + (bendSemitones - blockBendTarget) * decay;

    // Vibrato; the jitter term is applied per sample.
    vibratoPhase = speech::advancePhase (vibratoPhase, steps * vibratoStep);
    const float v = clampTo (now.vibrato / 10.0f, 0.0f, 1.0f);
    float vib = 0.0f;

    if (v > 0.0f)
    {
        // From 80 ms on the quotient is at least 1 and the ramp is full.
        const float ramp = time >= 0.08 ? 1.0f : clampTo (static_cast<float> (time / 0.08), 0.25f, 1.0f);
        vib = 1.85f * (0.25f * v + 0.75f * v * v) * speech::sinCycle (vibratoPhase) * ramp;
    }

    float jitterDepth = 0.16f * v;

    if (blockTremor)
    {
        vib += 0.24f * core.tremorAhead (steps);
        jitterDepth += 0.1f;
    }
    else
    {
        input.tremolo = 1.0f;
    }

    // 2^(depth x jitter / 12) = e^(jitterExponent x jitter).
    jitterExponent = jitterDepth * static_cast<float> (std::log (2.0) / 12.0);
    pitchPlain = jitterExponent == 0.0f && ! blockTremor && blockMachine != 0;
    vibratoSemitones = vib + jitterDepth * jitter;

    const float scoopShare = expr.hasPitchCurve != 0 ? 0.25f : 1.0f;
    const float semitones = vib + now.pitchOffset + slide + bendSemitones + curveSemitones + blockOctaveSemitones
                            + scoopShare * scoopSemitones * (1.0f - now.buzz);

    if (semitones != pitchSemitones)
    {
        pitchSemitones = semitones;
        pitchTarget = std::exp2 (semitones / 12.0f);
    }

    // Each sample of the interval adds one step before it sings; a ratio
    // that went non-finite starts over from the target.
    if (restart || pitchTarget == pitchRatio || ! std::isfinite (pitchRatio))
    {
        pitchRatio = pitchTarget;
        pitchRatioStep = 0.0f;
    }
    else
    {
        pitchRatioStep = (pitchTarget - pitchRatio) / static_cast<float> (steps);
    }

    // Nothing that moves the pitch moved: once the glide has arrived f0 stands.
    pitchSteady = smoothersSettled && ! slides && ! curves && scoopSemitones == 0.0f && ! (v > 0.0f)
               && ! blockTremor && curveSemitones == curveBefore && bendSemitones == bendBefore
               && pitchRatioStep == 0.0f;
}
