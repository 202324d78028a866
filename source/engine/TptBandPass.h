#pragma once

// Band-pass (or low-pass) output of a topology-preserving state-variable filter, one channel.
//
// The arithmetic is exactly that of juce::dsp::StateVariableTPTFilter<float>,
// sample for sample, but cutoff and resonance are set together with a single
// tangent: JUCE's two setters recompute it each, and the speech machines
// retune up to eight of these filters every four samples. The state lives
// in plain members, so copying, resetting and running never touch the heap.
//
// Callers keep the cutoff inside (0, sampleRate / 2) and the resonance above
// zero, the range the JUCE filter accepts.

#include <cmath>

class TptBandPass
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    /** Cutoff in Hz and resonance (the band-pass gain at the cutoff) in one update. */
    void set (float cutoffHz, float newResonance) noexcept
    {
        cutoff = cutoffHz;
        resonance = newResonance;
        update();
    }

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    float process (float input) noexcept
    {
        float lowPass;
        return step (input, lowPass);
    }

    /** The same step as process, giving the low-pass output instead. */
    float processLowPass (float input) noexcept
    {
        float lowPass;
        step (input, lowPass);
        return lowPass;
    }

    /** processLowPass over a span in place, the state held in registers; each
        output goes through then (a stage that follows in the same pass). */
    template <typename Then>
    void processLowPass (float* samples, int count, Then&& then) noexcept
    {
        // Locals: the samples may be any floats, these members among them as far as the compiler knows.
        const float gc = g, r2 = R2, hc = h;
        float a = s1, b = s2;
        int i = 0;

        // Four steps a turn: the states alternate registers instead of moving back.
        for (; i + 4 <= count; i += 4)
        {
            for (int k = 0; k < 4; ++k)
            {
                float lowPass;
                step (samples[i + k], gc, r2, hc, a, b, lowPass);
                samples[i + k] = then (lowPass);
            }
        }

        for (; i < count; ++i)
        {
            float lowPass;
            step (samples[i], gc, r2, hc, a, b, lowPass);
            samples[i] = then (lowPass);
        }

        s1 = a;
        s2 = b;
    }

    void processLowPass (float* samples, int count) noexcept
    {
        processLowPass (samples, count, [] (float y) { return y; });
    }

    /** The two states, for a caller that checks them. */
    float state1() const noexcept { return s1; }
    float state2() const noexcept { return s2; }

    /** Clears a state too small to matter, so a decay never reaches the subnormal range. */
    void snapToZero() noexcept
    {
        if (std::abs (s1) < 1.0e-12f && std::abs (s2) < 1.0e-12f)
            s1 = s2 = 0.0f;
    }

    bool isQuiet() const noexcept { return s1 == 0.0f && s2 == 0.0f; }

    /** The coefficients for a cutoff and resonance, as set computes them. */
    static void design (double rate, float cutoffHz, float res, float& g, float& R2, float& h) noexcept
    {
        // Same expression order and precision as the JUCE filter.
        g = static_cast<float> (std::tan (3.141592653589793 * cutoffHz / rate));
        R2 = static_cast<float> (1.0 / res);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    /**
        One step of the filter on the given state: returns the band-pass output
        and leaves the low-pass one. Free of branches, so a loop over several
        filters held side by side becomes vector code.
    */
    static float step (float input, float g, float R2, float h, float& s1, float& s2, float& yLP) noexcept
    {
        const float yHP = h * (input - s1 * (g + R2) - s2);
        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        yLP = yBP * g + s2;
        s2 = yBP * g + yLP;
        return yBP;
    }

private:
    float step (float input, float& yLP) noexcept
    {
        return step (input, g, R2, h, s1, s2, yLP);
    }

    void update() noexcept
    {
        design (sampleRate, cutoff, resonance, g, R2, h);
    }

    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710678f;
    float g = 0.0f;
    float h = 1.0f;
    float R2 = 1.41421356f;
    float s1 = 0.0f;
    float s2 = 0.0f;
};
