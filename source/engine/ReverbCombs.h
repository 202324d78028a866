#pragma once

// The serial step of the reverb's four combs over a stretch: the combs' reads
// are summed for the all-passes, each comb's damping state takes in its share
// of its read, and the state, fed back with the comb's gain over the input,
// becomes what the comb line gets (before its clip). The four states are one
// recurrence each, so a vector loop runs them side by side, four samples at a
// time turned from the combs' rows into columns and back.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reverbcombs
{
    constexpr int combs = 4;
    constexpr float clipDrive = 0.55f; // the combs' soft clip works on this times its input

    /**
        The form sample by sample: for each k, sum[k] = 0 + reads[0][k] + ... +
        reads[3][k] in that order, s[i] = s[i] keep + reads[i][k] take and
        fed[i stride + k] = (input[k] + feedback[i] s[i]) clipDrive. keep, take
        and feedback[i] hold one value (step 0) or one per sample (step 1).
    */
    inline void feedScalar (const float* const reads[combs], float s[combs], const float* keep, const float* take,
                            const float* const feedback[combs], int step, const float* input, float* sum, float* fed,
                            int stride, int n) noexcept
    {
        float s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
        float* const x0 = fed;
        float* const x1 = fed + stride;
        float* const x2 = fed + 2 * stride;
        float* const x3 = fed + 3 * stride;

        for (int k = 0; k < n; ++k)
        {
            const int c = k * step;
            const float v0 = reads[0][k], v1 = reads[1][k], v2 = reads[2][k], v3 = reads[3][k];
            sum[k] = (((0.0f + v0) + v1) + v2) + v3;

            const float g = keep[c], t = take[c];
            s0 = s0 * g + v0 * t;
            s1 = s1 * g + v1 * t;
            s2 = s2 * g + v2 * t;
            s3 = s3 * g + v3 * t;
            x0[k] = (input[k] + feedback[0][c] * s0) * clipDrive;
            x1[k] = (input[k] + feedback[1][c] * s1) * clipDrive;
            x2[k] = (input[k] + feedback[2][c] * s2) * clipDrive;
            x3[k] = (input[k] + feedback[3][c] * s3) * clipDrive;
        }

        s[0] = s0;
        s[1] = s1;
        s[2] = s2;
        s[3] = s3;
    }

    /** feedScalar with every control fixed for the stretch and the combs' rows n apart in fed; the same to the bit. */
    inline void feed (const float* const reads[combs], float s[combs], float keep, float take, const float feedback[combs],
                      const float* input, float* sum, float* fed, int n) noexcept
    {
        int done = 0;

#if defined(__SSE2__)
        // The compiler cannot turn rows into columns; each lane below does the
        // scalar form's arithmetic in its order, so the numbers match.
        __m128 state = _mm_setr_ps (s[0], s[1], s[2], s[3]);
        const __m128 g = _mm_set1_ps (keep);
        const __m128 t = _mm_set1_ps (take);
        const __m128 gains = _mm_setr_ps (feedback[0], feedback[1], feedback[2], feedback[3]);
        const __m128 drive = _mm_set1_ps (clipDrive);

        for (; done + 4 <= n; done += 4)
        {
            __m128 c0 = _mm_loadu_ps (reads[0] + done);
            __m128 c1 = _mm_loadu_ps (reads[1] + done);
            __m128 c2 = _mm_loadu_ps (reads[2] + done);
            __m128 c3 = _mm_loadu_ps (reads[3] + done);
            _mm_storeu_ps (sum + done, _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_setzero_ps(), c0), c1), c2), c3));

            c0 = _mm_mul_ps (c0, t);
            c1 = _mm_mul_ps (c1, t);
            c2 = _mm_mul_ps (c2, t);
            c3 = _mm_mul_ps (c3, t);
            _MM_TRANSPOSE4_PS (c0, c1, c2, c3); // c_j: the four combs' shares at sample done + j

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
            const float* const rest[combs] = { reads[0] + done, reads[1] + done, reads[2] + done, reads[3] + done };
            const float* const gainOf[combs] = { feedback, feedback + 1, feedback + 2, feedback + 3 };
            feedScalar (rest, s, &keep, &take, gainOf, 0, input + done, sum + done, fed + done, n, n - done);
        }
    }
}
