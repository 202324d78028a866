/*
 * Shapes excitation samples into formants and frication with four independent classes, keeping
 * coefficient design apart from the per-sample work. Design calls turn frequencies and bandwidths
 * into coefficients and remember their inputs, so repeated values cost a comparison instead of a
 * new design. The sample routines read those coefficients and move filter states, phases and
 * timers, which the reset methods clear while leaving the coefficients alone. The two band-pass
 * classes design with the rate stored by prepare, so it has to run before they are used at a new
 * rate; the cascade and the sines are handed the rate or the sample period with each design.
 */
#include "engine/SpeechTracts.h"

#include "engine/SpeechSources.h"

#include <cassert>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#include <limits>

using namespace speech;

namespace
{
    constexpr float neverDesigned = std::numeric_limits<float>::quiet_NaN();

    // Keeps a cutoff at 20 Hz or more and below the Nyquist frequency: at 44100 Hz the upper limit
    // is 18522 Hz.
    float filterCutoff (float hz, double sampleRate) noexcept
    {
        return clampTo (hz, 20.0f, static_cast<float> (0.42 * sampleRate));
    }
}

//==============================================================================
void CascadeTract::reset() noexcept
{
    // Both slots become zero, so newest can stay as it is: either slot may serve as the last one.
    for (auto& slot : history)
        for (auto& y : slot)
            y = 0.0f;

    emphasis = 0.0f;
}

void CascadeTract::invalidateDesigns() noexcept
{
    antiDesigned[0] = antiDesigned[1] = neverDesigned;

    for (auto& d : designed)
        d[0] = d[1] = neverDesigned;
}

void CascadeTract::designAntiResonator (float frequency, float bandwidth, double sampleRate) noexcept
{
    // The comparison leaves out sampleRate. After a rate change invalidateDesigns has to run
    // first, or equal inputs would keep the coefficients of the old rate.
    if (frequency == antiDesigned[0] && bandwidth == antiDesigned[1])
        return;

    ::designAntiResonator (anti, frequency, bandwidth, sampleRate);
    setLane (0, anti);
    antiDesigned[0] = frequency;
    antiDesigned[1] = bandwidth;
}

void CascadeTract::designResonator (int index, float frequency, float bandwidth, double sampleRate) noexcept
{
    // index must lie in 0 to numResonators - 1. The resonator's vector lane is index + 1, because
    // lane 0 belongs to the anti-resonator.
    auto& d = designed[index];

    if (frequency == d[0] && bandwidth == d[1])
        return;

    ::designResonator (resonators[index], frequency, bandwidth, sampleRate);
    setLane (index + 1, resonators[index]);
    d[0] = frequency;
    d[1] = bandwidth;
}

// Computes the anti-resonator over the whole span, then the resonators in three parts: a leading
// triangle, the steps where all six run at once, and a trailing triangle that brings each one up
// to n. x is read in full before out is written, so both may be the same buffer.
void CascadeTract::processSpan (const float* x, float inputGain, float* out, int n, float emphasisCoefficient) noexcept
{
    assert (n >= 1 && n <= maxSpan);
    constexpr int last = numResonators; // the resonators are lanes 1 .. last
    const int newer = newest, older = newest ^ 1;

    // Every section's outputs over the span; row 0 is the anti-resonator's.
    // The anti-resonator reads only inputs: all its outputs first, in a loop
    // that vectorises (inputs[j + 2] is x[j]).
    float inputs[maxSpan + 2], rows[last + 1][maxSpan];
    // The older input goes first, so that inputs[j], inputs[j + 1] and inputs[j + 2] are the
    // inputs two samples back, one sample back and now, also across the start of the span.
    inputs[0] = history[older][0];
    inputs[1] = history[newer][0];

    for (int j = 0; j < n; ++j)
        inputs[j + 2] = x[j] * inputGain;

    {
        const float a = laneA[0], b = laneB[0], c = laneC[0];

        for (int j = 0; j < n; ++j)
            rows[0][j] = a * inputs[j + 2] + b * inputs[j + 1] + c * inputs[j];
    }

    // Each resonator's last two outputs, its coefficients and how many
    // samples of the span it has taken.
    float y1[last + 1], y2[last + 1], A[last + 1], B[last + 1], C[last + 1];
    int done[last + 1];

    for (int i = 1; i <= last; ++i)
    {
        y1[i] = history[newer][i];
        y2[i] = history[older][i];
        A[i] = laneA[i];
        B[i] = laneB[i];
        C[i] = laneC[i];
        done[i] = 0;
    }

    // Resonator i over its samples from done[i] up to `to`, its input the
    // row before it.
    const auto runSection = [&] (int i, int to)
    {
        // Row i - 1 must already be filled up to `to`, so callers go through the sections in
        // ascending order. The state lives in locals during the loop and is written back after it,
        // ready for the next part of the span.
        const float a = A[i], b = B[i], c = C[i];
        const float* in = rows[i - 1];
        float* row = rows[i];
        float p = y1[i], q = y2[i];

        for (int j = done[i]; j < to; ++j)
        {
            const float v = a * in[j] + b * p + c * q;
            row[j] = v;
            q = p;
            p = v;
        }

        y1[i] = p;
        y2[i] = q;
        // When `to` is not beyond done[i] the loop does nothing, and the maximum keeps the count
        // from moving backwards.
        done[i] = std::max (done[i], to);
    };

    float e = emphasis;

    // The sections run as a skewed pipeline: at step k resonator i takes
    // sample k - i + 1 and the emphasis sample k - last, each from the step
    // before's values, so the chains of one step are independent. The
    // triangles before and after the steps run section by section, short
    // enough for the processor to overlap them.
    for (int i = 1; i <= last; ++i)
        runSection (i, std::min (last + 1 - i, n));

#if defined(__SSE2__)
    // The first triangle gave resonator 1 samples 0 to 5 and resonator 6 sample 0. Step k = 6
    // therefore gives resonator 1 sample 6 and resonator 6 sample 1, while the emphasis takes
    // sample 0. With n of 6 or less there are no steps and the triangles do all the work.
    if (n > last)
    {
        // The steps as two vectors of lanes: lane i is resonator i, lane 0
        // takes the anti-resonator's output of the step, lane 7 idles at 0.
        alignas (16) float p[8] = {}, q[8] = {}, a[8] = {}, b[8] = {}, c[8] = {};

        for (int i = 1; i <= last; ++i)
        {
            p[i] = y1[i];
            q[i] = y2[i];
            a[i] = A[i];
            b[i] = B[i];
            c[i] = C[i];
        }

        __m128 y1Low = _mm_load_ps (p), y1High = _mm_load_ps (p + 4);
        __m128 y2Low = _mm_load_ps (q), y2High = _mm_load_ps (q + 4);
        const __m128 aLow = _mm_load_ps (a), aHigh = _mm_load_ps (a + 4);
        const __m128 bLow = _mm_load_ps (b), bHigh = _mm_load_ps (b + 4);
        const __m128 cLow = _mm_load_ps (c), cHigh = _mm_load_ps (c + 4);
        // Rows below index last stay unset, since the steps start at k = last; the copy after the
        // loop has to skip them.
        alignas (16) float steps[maxSpan][8];

        const auto shiftUp = [] (__m128 v, __m128 below)
        {
            // Each lane takes the lane below it; lane 0 takes below's lane 3.
            const __m128i up = _mm_slli_si128 (_mm_castps_si128 (v), 4);
            return _mm_castsi128_ps (_mm_or_si128 (up, _mm_srli_si128 (_mm_castps_si128 (below), 12)));
        };

        for (int k = last; k < n; ++k)
        {
            // Lane 0 is replaced by the anti-resonator's sample k before the shift, so resonator 1
            // receives it and resonators 2 to 6 receive their neighbour's output of the previous
            // step. Resonator 4 sits in lane 0 of the high vector and gets its input from lane 3
            // of the low one.
            const __m128 latestLow = _mm_move_ss (y1Low, _mm_set_ss (rows[0][k]));
            const __m128 inLow = shiftUp (latestLow, _mm_setzero_ps());
            const __m128 inHigh = shiftUp (y1High, latestLow);
            // The additions keep the order A x + B y1 + C y2 of the single-sample path; another
            // grouping could round differently and break the match with process.
            const __m128 vLow = _mm_add_ps (_mm_add_ps (_mm_mul_ps (aLow, inLow), _mm_mul_ps (bLow, y1Low)),
                                            _mm_mul_ps (cLow, y2Low));
            const __m128 vHigh = _mm_add_ps (_mm_add_ps (_mm_mul_ps (aHigh, inHigh), _mm_mul_ps (bHigh, y1High)),
                                             _mm_mul_ps (cHigh, y2High));

            // Resonator 6 is lane 2 of the high vector. It has to be read before y1High is
            // replaced below, because at this point it still holds the output for sample k - 6.
            const float y = _mm_cvtss_f32 (_mm_movehl_ps (y1High, y1High)); // resonator 6
            out[k - last] = emphasise (y, e, emphasisCoefficient);

            y2Low = y1Low;
            y2High = y1High;
            y1Low = vLow;
            y1High = vHigh;
            _mm_store_ps (steps[k], vLow);
            _mm_store_ps (steps[k] + 4, vHigh);
        }

        _mm_store_ps (p, y1Low);
        _mm_store_ps (p + 4, y1High);
        _mm_store_ps (q, y2Low);
        _mm_store_ps (q + 4, y2High);

        // Only what later code reads is copied back to rows. With n = 10, resonator 1 gets samples
        // 6 to 9 from the steps, 4 and 5 being there from the first triangle, and resonator 6 gets
        // sample 4; its samples 5 to 9 come from the triangle after. In longer spans the samples
        // between are left unset in rows, so nothing further down may read them.
        for (int i = 1; i <= last; ++i)
        {
            y1[i] = p[i];
            y2[i] = q[i];

            // The outputs the triangle after reads: resonator i took sample j at step j + i - 1.
            for (int j = std::max (n - last, 0); j < n; ++j)
                if (const int k = j + i - 1; k >= last && k < n)
                    rows[i][j] = steps[k][i];
        }
    }
#else
    for (int k = last; k < n; ++k)
    {
        // All new outputs are formed in v before y1 changes, so each resonator reads its
        // neighbour's output of the previous step, as the vector version does.
        float v[last + 1];
        v[1] = A[1] * rows[0][k] + B[1] * y1[1] + C[1] * y2[1];

        for (int i = 2; i <= last; ++i)
            v[i] = A[i] * y1[i - 1] + B[i] * y1[i] + C[i] * y2[i];

        out[k - last] = emphasise (y1[last], e, emphasisCoefficient);

        for (int i = 1; i <= last; ++i)
        {
            rows[i][k - i + 1] = v[i];
            y2[i] = y1[i];
            y1[i] = v[i];
        }
    }
#endif

    // The steps took resonator i up to sample n - i and the emphasis up to n - last - 1.
    for (int i = 1; i <= last; ++i)
    {
        // The steps moved y1 and y2 without counting in done. For n = 10 resonator 6 has taken 5
        // samples; for n = 3 the formula gives -2 and the maximum keeps the 1 from the first
        // triangle.
        done[i] = std::max (done[i], n - i + 1);
        runSection (i, n);
    }

    // The emphasis is a running state, so these last samples, at most six, must follow those
    // already emphasised in the steps.
    for (int j = std::max (n - last, 0); j < n; ++j)
        out[j] = emphasise (rows[last][j], e, emphasisCoefficient);

    // The slots as n single samples leave them.
    const int newestAfter = (n & 1) != 0 ? older : newer;
    // The slots swap once per sample, so an odd n ends on the other slot and an even n on the same
    // one. For n = 1, inputs[n] is the last input of the previous call, which is then the older
    // value. This lets process and processSpan calls be mixed freely.
    history[newestAfter][0] = inputs[n + 1];
    history[newestAfter ^ 1][0] = inputs[n];

    for (int i = 1; i <= last; ++i)
    {
        history[newestAfter][i] = y1[i];
        history[newestAfter ^ 1][i] = y2[i];
    }

    newest = newestAfter;
    emphasis = e;
}

void CascadeTract::snapToZero() noexcept
{
    // Lane 7 is left out because the sections do not write to it.
    for (int i = 0; i <= numResonators; ++i)
        snap (history[0][i], history[1][i]);

    snap (emphasis);
}

//==============================================================================
void ParallelTract::prepare (double newSampleRate) noexcept
{
    // The rate is stored first because setBand designs with it. The cutoffs and resonances are
    // kept, but their coefficients depend on the rate and are formed again.
    sampleRate = newSampleRate;

    for (int i = 0; i < numBands; ++i)
        setBand (i, cutoffs[i], q[i]);

    reset();
}

void ParallelTract::reset() noexcept
{
    for (int i = 0; i < lanes; ++i)
        s1[i] = s2[i] = 0.0f;

    lowPass = highPass = 0.0f;
}

void ParallelTract::setBand (int i, float cutoffHz, float resonanceValue) noexcept
{
    // The stored pair must match the coefficients: design compares against it to skip work, and
    // process divides each band's output by q.
    cutoffs[i] = cutoffHz;
    q[i] = resonanceValue;
    TptBandPass::design (sampleRate, cutoffHz, resonanceValue, g[i], R2[i], h[i]);
}

void ParallelTract::design (float k, const float (&formants)[numBands], const float (&bandwidths)[numBands],
                            double rate) noexcept
{
    static constexpr float bandwidthFloor[numBands] = { 45.0f, 55.0f, 75.0f };
    static constexpr float low[numBands] = { 2.5f, 3.0f, 3.5f };
    static constexpr float high[numBands] = { 18.0f, 24.0f, 24.0f };

    for (int i = 0; i < numBands; ++i)
    {
        // rate only limits the cutoff here; the coefficients come from the rate given to prepare,
        // so the two should agree.
        const float f = filterCutoff (formants[i], rate);
        // For band 0 with k = 1, a formant of 500 Hz and a bandwidth of 40 Hz, the floor of 45
        // gives 500 / 45 = 11.1, inside 2.5 to 18. The floor also keeps a zero bandwidth from
        // dividing by zero.
        const float resonanceValue = clampTo (k * f / atLeast (bandwidths[i], bandwidthFloor[i]), low[i], high[i]);

        // Retuning replaces coefficients but not s1 and s2, so a band goes on ringing through a
        // formant change.
        if (f != cutoffs[i] || resonanceValue != q[i])
            setBand (i, f, resonanceValue);
    }
}

void ParallelTract::snapToZero() noexcept
{
    for (int i = 0; i < numBands; ++i)
        snap (s1[i], s2[i]);

    snap (lowPass);
    snap (highPass);
}

//==============================================================================
void DecayingSines::reset() noexcept
{
    for (auto& p : phases)
        p = 0.0;
    for (auto& p : harmonyPhases)
        p = 0.0;
    for (auto& p : detunePhases)
        p = 0.0;

    timer = harmonyTimer = detuneTimer = 0.0;
}

// Each constant of expLanes in four lanes (a constant expression: no start-up work).
const DecayingSines::ExpLanes DecayingSines::expConstants = []
{
    ExpLanes k {};

    for (int i = 0; i < 4; ++i)
    {
        k.log2e[i] = 1.44269504f;
        // Floats of this size are spaced 1 apart, so adding the constant and taking it away again
        // rounds to a whole number. Compiler options that let the two cancel would break expLanes.
        k.shift[i] = 12582912.0f; // 1.5 x 2^23
        // ln2High - ln2Low is ln 2. The high part has few significant bits, so its product with
        // the whole number n is exact and the small part then supplies the rest.
        k.ln2High[i] = 0.693359375f;
        k.ln2Low[i] = 2.12194440e-4f;
        k.c5[i] = 1.9875691500e-4f;
        k.c4[i] = 1.3981999507e-3f;
        k.c3[i] = 8.3334519073e-3f;
        k.c2[i] = 4.1665795894e-2f;
        k.c1[i] = 1.6666665459e-1f;
        k.c0[i] = 5.0000001201e-1f;
        k.one[i] = 1.0f;
    }

    return k;
}();

void DecayingSines::design (float f1, float f2, float f3, float b1, float b2, float b3, float buzz,
                            double samplePeriod) noexcept
{
    const float inputs[] = { f1, f2, f3, b1, b2, b3, buzz };
    static_assert (sizeof (inputs) == sizeof (designInputs));
    // The inputs are kept as bits because process compares bits: 0.0 turning into -0.0 counts as a
    // change, while an unchanged NaN does not force a design on every sample.
    std::memcpy (designInputs, inputs, sizeof (designInputs));
    designPeriod = samplePeriod;

    // The same products the sample formed (-1.15 b1 first, then t; q first, then 0.85).
    rates[0] = -1.15f * b1;
    rates[1] = -1.2f * b2;
    rates[2] = rates[3] = -1.25f * b3;
    // A buzz of 0.5 or less gives q = 0, a plain sine for the second formant. A buzz of 0.7 gives
    // q = 0.28, so buzzUp is 0.238, lessBuzz 0.72 and squareLevel 0.2224. From about 0.893 on, q
    // stays at 0.55.
    const float q = clampTo (1.4f * (buzz - 0.5f), 0.0f, 0.55f);
    buzzUp = q * 0.85f;
    buzzDown = q * -0.85f;
    lessBuzz = 1.0f - q;
    squareLevel = 0.2f + 0.08f * q;

    // A step is the part of a cycle covered in one sample: 441 Hz at 44100 Hz gives 0.01.
    steps[0] = f1 * samplePeriod;
    steps[1] = f2 * samplePeriod;
    steps[2] = steps[3] = f3 * samplePeriod;
    stepsInRange = true;

    // The quick path in process casts phase plus step to int, which suits sums below 2. A NaN step
    // fails both comparisons and so takes the other path as well.
    for (const double step : steps)
        stepsInRange = stepsInRange && step >= 0.0 && step < 1.0;
}

void DecayingSines::advanceOutOfRange() noexcept
{
    for (int i = 0; i < 4; ++i)
        phases[i] = advancePhase (phases[i], steps[i]);
}

// Adds a further voice from the first two formants, with its own phases and timer. It relies on
// process having run any needed design earlier in the same sample, since it reads the shared
// steps.
float DecayingSines::harmonyCopy (double (&copyPhases)[2], double& copyTimer, bool wrapped, float b1, float b2,
                                  double samplePeriod) noexcept
{
    // The restart comes before the advance, so the first sample of a period is already one step
    // and one sample period in, as with the main oscillators.
    if (wrapped)
    {
        copyPhases[0] = copyPhases[1] = 0.0;
        copyTimer = 0.0;
    }

    // The copies run at the formants' steps (those of the main oscillators).
    copyPhases[0] = advancePhase (copyPhases[0], steps[0]);
    copyPhases[1] = advancePhase (copyPhases[1], steps[1]);
    copyTimer += samplePeriod;

    const auto t = static_cast<float> (copyTimer);
    const float p = static_cast<float> (pi);
    // A wider bandwidth dies away faster: at 60 Hz the envelope is down to about 0.39 after 5 ms.
    return 0.6f * std::exp (-p * b1 * t) * sinCycle (copyPhases[0])
         + 0.35f * std::exp (-p * b2 * t) * sinCycle (copyPhases[1]);
}

//==============================================================================
void FricationBank::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // Every band is designed again when it next runs.
    for (int i = 0; i < numBands; ++i)
    {
        // The stored targets may exceed the limit of a lower rate: 5300 Hz becomes 3360 Hz at a
        // rate of 8000 Hz.
        targetCutoff[i] = filterCutoff (targetCutoff[i], sampleRate);
        pending[i] = true;
    }

    // The remembered plan does not include the rate, so without this an identical plan call would
    // be skipped and the cutoffs would stay limited for the old rate.
    hasPlan = false;

    reset();
}

void FricationBank::clearBands() noexcept
{
    for (int i = 0; i < lanes; ++i)
        s1[i] = s2[i] = 0.0f;
}

void FricationBank::reset() noexcept
{
    clearBands();
    burstMemory = 0.0f;
    holdCounter = 0;
}

void FricationBank::plan (float f2, float f3, float v, float d, double sampleRate) noexcept
{
    static constexpr float fixedBands[3] = { 3300.0f, 4100.0f, 5300.0f };
    static constexpr float fixedFloors[3] = { 1400.0f, 1800.0f, 2200.0f };
    static constexpr float divisors[numBands] = { 220.0f, 260.0f, 320.0f, 400.0f, 520.0f };

    // Held articulation plans the same bank again; nothing to do.
    if (hasPlan && f2 == planned[0] && f3 == planned[1] && v == planned[2] && d == planned[3])
        return;

    planned[0] = f2;
    planned[1] = f3;
    planned[2] = v;
    planned[3] = d;
    hasPlan = true;

    const auto top = static_cast<float> (0.42 * sampleRate);
    float cutoffs[numBands];
    cutoffs[0] = filterCutoff (f2, sampleRate);
    cutoffs[1] = filterCutoff (f3, sampleRate);

    // The three upper bands scale with v and d: v = 1.1 and d = 1 move 3300 Hz to 3630 Hz, whose
    // resonance is then 3630 / 320 = 11.3. Each band has its own lower limit.
    for (int i = 0; i < 3; ++i)
        cutoffs[i + 2] = clampTo (v * fixedBands[i] * d, fixedFloors[i], top);

    for (int i = 0; i < numBands; ++i)
    {
        const float res = clampTo (cutoffs[i] / divisors[i], 3.0f, 14.0f);

        // Marks just the bands that changed. A mark stays until applyPlan, so several plans made
        // while the bank is idle cost one design per band.
        if (cutoffs[i] != targetCutoff[i] || res != targetResonance[i])
        {
            targetCutoff[i] = cutoffs[i];
            targetResonance[i] = res;
            pending[i] = true;
        }
    }
}

void FricationBank::applyPlan() noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        if (pending[i])
        {
            TptBandPass::design (sampleRate, targetCutoff[i], targetResonance[i], g[i], R2[i], h[i]);
            pending[i] = false;
        }
    }
}

void FricationBank::stepBands (float x, float (&y)[lanes]) noexcept
{
    for (int i = 0; i < lanes; ++i)
    {
        float lowPassOut;
        y[i] = TptBandPass::step (x, g[i], R2[i], h[i], s1[i], s2[i], lowPassOut);
    }
}

float FricationBank::process (float noise, float frication, const float (&bandGains)[numBands], float burst,
                              float a1600, float scale) noexcept
{
    if (frication > 0.0001f)
    {
        holdCounter = holdSamples;
        // Must come before the bands are stepped and their outputs divided by targetResonance, so
        // that the divisor belongs to the coefficients in use.
        applyPlan();

        float y[lanes];
        stepBands (noise, y);

        float fr = 0.0f;
        for (int i = 0; i < numBands; ++i)
            fr += y[i] / targetResonance[i] * bandGains[i];

        // burstMemory is a one-pole low-pass of the noise, so the noise less this memory is its
        // high-frequency part, which feeds the burst.
        burstMemory += (noise - burstMemory) * a1600;
        fr += (noise - burstMemory) * burst * 0.09f;
        return fr * frication * scale;
    }

    // During the hold the bands are fed zeros and their output is dropped. Frication that returns
    // within 128 samples thus meets filters that went on decaying, and after the hold it starts
    // from cleared ones.
    if (holdCounter > 0)
    {
        applyPlan();

        float y[lanes];
        stepBands (0.0f, y);

        if (--holdCounter == 0)
        {
            clearBands();
            burstMemory = 0.0f;
        }
    }

    return 0.0f;
}

bool FricationBank::isQuiet() const noexcept
{
    // Tests for exact zeros, so tiny leftovers still count as sound until they are snapped or the
    // hold runs out.
    for (int i = 0; i < numBands; ++i)
        if (s1[i] != 0.0f || s2[i] != 0.0f)
            return false;

    return burstMemory == 0.0f;
}

void FricationBank::snapToZero() noexcept
{
    // Without frication and past the hold the bank was reset: nothing to snap.
    if (holdCounter == 0)
        return;

    for (int i = 0; i < numBands; ++i)
        snap (s1[i], s2[i]);

    snap (burstMemory);
}
