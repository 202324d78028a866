#pragma once

// Two one-pole followers side by side over a stretch, as the delay's feedback
// smoothing runs them on its left and right echoes: each step is
// s += (x - s) c, the one serial step of the delay's chunk.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fxfollow
{
    /** The form sample by sample: a and b follow xa and xb with coefficient c, each step's value into outA and outB. */
    inline void followPairScalar (const float* xa, const float* xb, float& a, float& b, float c, float* outA, float* outB,
                                  int n) noexcept
    {
        float sa = a, sb = b;

        for (int i = 0; i < n; ++i)
        {
            sa += (xa[i] - sa) * c;
            sb += (xb[i] - sb) * c;
            outA[i] = sa;
            outB[i] = sb;
        }

        a = sa;
        b = sb;
    }

    /** followPairScalar to the bit, the two followers in the low lanes of one register, four samples a step. */
    inline void followPair (const float* xa, const float* xb, float& a, float& b, float c, float* outA, float* outB,
                            int n) noexcept
    {
        int i = 0;

#if defined(__SSE2__)
        // The compiler cannot pair the two serial chains itself. Lanes 0 and 1
        // carry a and b; lanes 2 and 3 follow finite values nobody reads.
        __m128 s = _mm_setr_ps (a, b, 0.0f, 0.0f);
        const __m128 k = _mm_set1_ps (c);

        const auto step = [&s, k] (__m128 x) noexcept
        {
            s = _mm_add_ps (s, _mm_mul_ps (_mm_sub_ps (x, s), k));
            return s;
        };

        for (; i + 4 <= n; i += 4)
        {
            const __m128 va = _mm_loadu_ps (xa + i);
            const __m128 vb = _mm_loadu_ps (xb + i);
            const __m128 lo = _mm_unpacklo_ps (va, vb); // a0 b0 a1 b1
            const __m128 hi = _mm_unpackhi_ps (va, vb); // a2 b2 a3 b3

            const __m128 s0 = step (lo);
            const __m128 s1 = step (_mm_movehl_ps (lo, lo));
            const __m128 s2 = step (hi);
            const __m128 s3 = step (_mm_movehl_ps (hi, hi));

            const __m128 first = _mm_movelh_ps (s0, s1);  // a0 b0 a1 b1
            const __m128 second = _mm_movelh_ps (s2, s3); // a2 b2 a3 b3
            _mm_storeu_ps (outA + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (outB + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        a = _mm_cvtss_f32 (s);
        b = _mm_cvtss_f32 (_mm_shuffle_ps (s, s, _MM_SHUFFLE (1, 1, 1, 1)));
#endif

        followPairScalar (xa + i, xb + i, a, b, c, outA + i, outB + i, n - i);
    }
}
