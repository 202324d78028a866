#pragma once

// The serial step of the reverb's four combs over a stretch: the combs' reads
// are summed for the all-passes, each comb's damping state takes in its share
// of its read, and the state, fed back with the comb's gain over the input,
// becomes what the comb line gets (before its clip). The four states are one
// recurrence each, so a vector loop runs them side by side, four samples at a
// time turned from the combs' rows into columns and back.

#include "engine/FxSupport.h"

#include <algorithm>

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

    /**
        feedScalar on the combs' fixed-tap reads (fxReadTapSpan's, tap i behind
        writeIndex[i] on lines[i] of lengths[i]) with every control fixed for
        the stretch and the combs' rows n apart in fed; the same to the bit.
        The reads go straight into the kernel, split where a read pair wraps.
    */
    inline void feedFromLines (const float* const lines[combs], const int lengths[combs], const int writeIndex[combs],
                               const FxTap taps[combs], float s[combs], float keep, float take,
                               const float feedback[combs], const float* input, float* sum, float* fed, int n) noexcept
    {
        const float* const gainOf[combs] = { feedback, feedback + 1, feedback + 2, feedback + 3 };
        int r[combs];

        for (int i = 0; i < combs; ++i)
        {
            r[i] = writeIndex[i] - taps[i].back;

            if (r[i] < 0)
                r[i] += lengths[i];
        }

        // One sample through the scalar form, its reads as fxReadTap makes them.
        const auto one = [&] (int k) noexcept
        {
            float v[combs];

            for (int i = 0; i < combs; ++i)
            {
                const float a = lines[i][r[i]];
                v[i] = a + (lines[i][r[i] + 1 >= lengths[i] ? 0 : r[i] + 1] - a) * taps[i].fraction;
                r[i] = r[i] + 1 >= lengths[i] ? 0 : r[i] + 1;
            }

            const float* const reads[combs] = { v, v + 1, v + 2, v + 3 };
            feedScalar (reads, s, &keep, &take, gainOf, 0, input + k, sum + k, fed + k, n, 1);
        };

        for (int k = 0; k < n;)
        {
            int m = n - k;

            for (int i = 0; i < combs; ++i)
                m = std::min (m, lengths[i] - 1 - r[i]);

            if (m == 0)
            {
                one (k++); // a pair straddles the end of its ring
                continue;
            }

            int done = 0;

#if defined(__SSE2__)
            // The compiler cannot turn rows into columns; each lane below does the
            // scalar form's arithmetic in its order, so the numbers match.
            const float* const a0 = lines[0] + r[0];
            const float* const a1 = lines[1] + r[1];
            const float* const a2 = lines[2] + r[2];
            const float* const a3 = lines[3] + r[3];
            const __m128 f0 = _mm_set1_ps (taps[0].fraction), f1 = _mm_set1_ps (taps[1].fraction);
            const __m128 f2 = _mm_set1_ps (taps[2].fraction), f3 = _mm_set1_ps (taps[3].fraction);
            const auto read = [] (const float* a, __m128 f) noexcept
            {
                const __m128 x = _mm_loadu_ps (a);
                return _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (a + 1), x), f));
            };

            __m128 state = _mm_setr_ps (s[0], s[1], s[2], s[3]);
            const __m128 g = _mm_set1_ps (keep);
            const __m128 t = _mm_set1_ps (take);
            const __m128 gains = _mm_setr_ps (feedback[0], feedback[1], feedback[2], feedback[3]);
            const __m128 drive = _mm_set1_ps (clipDrive);

            for (; done + 4 <= m; done += 4)
            {
                __m128 c0 = read (a0 + done, f0);
                __m128 c1 = read (a1 + done, f1);
                __m128 c2 = read (a2 + done, f2);
                __m128 c3 = read (a3 + done, f3);
                const int at = k + done;
                _mm_storeu_ps (sum + at, _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_setzero_ps(), c0), c1), c2), c3));

                c0 = _mm_mul_ps (c0, t);
                c1 = _mm_mul_ps (c1, t);
                c2 = _mm_mul_ps (c2, t);
                c3 = _mm_mul_ps (c3, t);
                _MM_TRANSPOSE4_PS (c0, c1, c2, c3); // c_j: the four combs' shares at sample at + j

                const __m128 in = _mm_loadu_ps (input + at);
                state = _mm_add_ps (_mm_mul_ps (state, g), c0);
                __m128 x0 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0x00), _mm_mul_ps (gains, state)), drive);
                state = _mm_add_ps (_mm_mul_ps (state, g), c1);
                __m128 x1 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0x55), _mm_mul_ps (gains, state)), drive);
                state = _mm_add_ps (_mm_mul_ps (state, g), c2);
                __m128 x2 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0xaa), _mm_mul_ps (gains, state)), drive);
                state = _mm_add_ps (_mm_mul_ps (state, g), c3);
                __m128 x3 = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (in, in, 0xff), _mm_mul_ps (gains, state)), drive);
                _MM_TRANSPOSE4_PS (x0, x1, x2, x3); // x_i: comb i over the four samples

                _mm_storeu_ps (fed + at, x0);
                _mm_storeu_ps (fed + n + at, x1);
                _mm_storeu_ps (fed + 2 * n + at, x2);
                _mm_storeu_ps (fed + 3 * n + at, x3);
            }

            _mm_storeu_ps (s, state);

            for (int i = 0; i < combs; ++i)
                r[i] += done;
#endif

            // The rest of the piece (all of it without SSE2) one by one; no pair in it wraps.
            for (; done < m; ++done)
                one (k + done);

            k += m;
        }
    }
}
