#pragma once

// The serial step of the reverb's four combs over a stretch: each comb's
// damping state takes in its read, and the state, fed back with the comb's
// gain over the input, becomes what the comb line gets (before its clip).
// The four states are one recurrence each, so a vector loop runs them side by
// side, four samples at a time turned from the combs' rows into columns and back.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reverbcombs
{
    constexpr int combs = 4;
    constexpr float clipDrive = 0.55f; // the combs' soft clip works on this times its input

    /**
        The form sample by sample: for each k, s[i] = s[i] keep + taken[i][k] and
        fed[i stride + k] = (input[k] + feedback[i] s[i]) clipDrive. keep and
        feedback[i] hold one value (step 0) or one per sample (step 1).
    */
    inline void feedScalar (const float* const taken[combs], float s[combs], const float* keep, int keepStep,
                            const float* input, const float* const feedback[combs], int feedbackStep, float* fed,
                            int stride, int n) noexcept
    {
        float s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
        float* const x0 = fed;
        float* const x1 = fed + stride;
        float* const x2 = fed + 2 * stride;
        float* const x3 = fed + 3 * stride;

        for (int k = 0; k < n; ++k)
        {
            const float g = keep[k * keepStep];
            const int f = k * feedbackStep;
            s0 = s0 * g + taken[0][k];
            s1 = s1 * g + taken[1][k];
            s2 = s2 * g + taken[2][k];
            s3 = s3 * g + taken[3][k];
            x0[k] = (input[k] + feedback[0][f] * s0) * clipDrive;
            x1[k] = (input[k] + feedback[1][f] * s1) * clipDrive;
            x2[k] = (input[k] + feedback[2][f] * s2) * clipDrive;
            x3[k] = (input[k] + feedback[3][f] * s3) * clipDrive;
        }

        s[0] = s0;
        s[1] = s1;
        s[2] = s2;
        s[3] = s3;
    }

    /** feedScalar with one keep and one feedback per comb for the stretch, the combs' rows n apart in fed; the same to the bit. */
    inline void feed (const float* const taken[combs], float s[combs], float keep, const float* input,
                      const float feedback[combs], float* fed, int n) noexcept
    {
        int done = 0;

#if defined(__SSE2__)
        // The compiler cannot turn rows into columns; each lane below does the
        // scalar form's multiply and add in its order, so the numbers match.
        __m128 state = _mm_setr_ps (s[0], s[1], s[2], s[3]);
        const __m128 g = _mm_set1_ps (keep);
        const __m128 gains = _mm_setr_ps (feedback[0], feedback[1], feedback[2], feedback[3]);
        const __m128 drive = _mm_set1_ps (clipDrive);

        for (; done + 4 <= n; done += 4)
        {
            __m128 c0 = _mm_loadu_ps (taken[0] + done);
            __m128 c1 = _mm_loadu_ps (taken[1] + done);
            __m128 c2 = _mm_loadu_ps (taken[2] + done);
            __m128 c3 = _mm_loadu_ps (taken[3] + done);
            _MM_TRANSPOSE4_PS (c0, c1, c2, c3); // c_j: the four combs' reads at sample done + j

            const __m128 in = _mm_loadu_ps (input + done);
            state = _mm_add_ps (_mm_mul_ps (state, g), c0);
            __m128 x0 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0x00), _mm_mul_ps (gains, state)), drive);
            state = _mm_add_ps (_mm_mul_ps (state, g), c1);
            __m128 x1 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0x55), _mm_mul_ps (gains, state)), drive);
            state = _mm_add_ps (_mm_mul_ps (state, g), c2);
            __m128 x2 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0xaa), _mm_mul_ps (gains, state)), drive);
            state = _mm_add_ps (_mm_mul_ps (state, g), c3);
            __m128 x3 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0xff), _mm_mul_ps (gains, state)), drive);
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3); // x_i: comb i over the four samples

            _mm_storeu_ps (fed + done, x0);
            _mm_storeu_ps (fed + n + done, x1);
            _mm_storeu_ps (fed + 2 * n + done, x2);
            _mm_storeu_ps (fed + 3 * n + done, x3);
        }

        _mm_storeu_ps (s, state);
#endif

        if (done < n)
        {
            // The last few samples (all of them without SSE2) one by one.
            const float* const rest[combs] = { taken[0] + done, taken[1] + done, taken[2] + done, taken[3] + done };
            const float* const gainOf[combs] = { feedback, feedback + 1, feedback + 2, feedback + 3 };
            feedScalar (rest, s, &keep, 0, input + done, gainOf, 0, fed + done, n, n - done);
        }
    }
}
