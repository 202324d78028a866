#pragma once

// The sums of squares behind a stereo block's RMS meter reading.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace metersums
{
    /** Each channel's sum of its squares in double, sample by sample in order. */
    inline void sumSquaresScalar (const float* left, const float* right, int n, double& sumLeft, double& sumRight) noexcept
    {
        double a = 0.0, b = 0.0;

        for (int i = 0; i < n; ++i)
        {
            a += static_cast<double> (left[i]) * left[i];
            b += static_cast<double> (right[i]) * right[i];
        }

        sumLeft = a;
        sumRight = b;
    }

    /** sumSquaresScalar to the bit, the two sums side by side in one register (the compiler keeps them apart). */
    inline void sumSquares (const float* left, const float* right, int n, double& sumLeft, double& sumRight) noexcept
    {
#if defined(__SSE2__)
        __m128d sums = _mm_setzero_pd(); // left, right
        int i = 0;

        for (; i + 2 <= n; i += 2)
        {
            // Two floats at a time (a load that may alias anything, at any alignment).
            const __m128 l = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (left + i)));
            const __m128 r = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (right + i)));
            const __m128 pairs = _mm_unpacklo_ps (l, r); // l0 r0 l1 r1
            const __m128d first = _mm_cvtps_pd (pairs);
            const __m128d second = _mm_cvtps_pd (_mm_movehl_ps (pairs, pairs));
            sums = _mm_add_pd (sums, _mm_mul_pd (first, first));
            sums = _mm_add_pd (sums, _mm_mul_pd (second, second));
        }

        double a = _mm_cvtsd_f64 (sums);
        double b = _mm_cvtsd_f64 (_mm_unpackhi_pd (sums, sums));

        for (; i < n; ++i)
        {
            a += static_cast<double> (left[i]) * left[i];
            b += static_cast<double> (right[i]) * right[i];
        }

        sumLeft = a;
        sumRight = b;
#else
        sumSquaresScalar (left, right, n, sumLeft, sumRight);
#endif
    }
}
