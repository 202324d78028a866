#pragma once

// Sines and cosines of float angles over a span, in loops the compiler
// vectorises: the LFO sweeps call them four times per sample. The reduction
// and the polynomial coefficients are those of the GNU C Library's sinf and
// cosf (LGPL-2.1-or-later), so the sweeps keep the library's values exactly.

#include <cstdint>
#include <cstring>

namespace fxsinedetail
{
    inline double fromBits (std::uint64_t bits) noexcept
    {
        double v;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    }

    /**
        One angle folded to r within a quarter turn of zero, with quadrant q:
        the sine of the angle is +-sin r or +-cos r by q. q is the nearest
        integer to angle / (pi / 2) taken as the math library takes it, and r
        is angle - q pi / 2 rounded once: pi / 2 in two parts whose products
        with a small q are exact.
    */
    struct Folded
    {
        int q;
        double sinR, cosR;
    };

    inline Folded fold (float angle) noexcept
    {
        const double twoOverPiScaled = fromBits (0x41645f306dc9c883ull); // 2^24 * 2 / pi
        const double halfPiHigh = fromBits (0x3ff921fb54442d00ull);
        const double halfPiLow = fromBits (0x3ff921fb54442d18ull) - halfPiHigh;

        // Sine and cosine on the quarter turn: minimax fits, under 0.57 float ulps overall.
        const double s1 = fromBits (0xbfc555545995a603ull), s2 = fromBits (0x3f81107605230bc4ull),
                     s3 = fromBits (0xbf2994eb3774cf24ull);
        const double c1 = fromBits (0xbfdffffffd0c621cull), c2 = fromBits (0x3fa55553e1068f19ull),
                     c3 = fromBits (0xbf56c087e89a359dull), c4 = fromBits (0x3ef99343027bf8c3ull);

        const double x = angle;
        const int q = (static_cast<int> (x * twoOverPiScaled) + 0x800000) >> 24;
        const double qd = q;
        const double r = (x - qd * halfPiHigh) - qd * halfPiLow;
        const double r2 = r * r;
        const double r3 = r2 * r;
        const double r4 = r2 * r2;
        return { q, (r + r3 * s1) + (r3 * r2) * (s2 + r2 * s3), ((1.0 + r2 * c1) + r4 * c2) + (r4 * r2) * (c3 + r2 * c4) };
    }

    /**
        The signed pick of the two rounded quarter-turn values: the sine of
        the folded angle is +-cos r for an odd quadrant, +-sin r for an even
        one, negative in quadrants 2 and 3. The picks and the signs are
        exact, so rounding first and picking in float gives float (+-sin r)
        or float (+-cos r) as picking in double would, in loops that pick
        four lanes at a time.
    */
    inline float signedPick (int q, float s, float c) noexcept
    {
        // On the bits (a mask and a sign flip): selects would leave branches in a sine-only loop.
        std::uint32_t sBits, cBits;
        std::memcpy (&sBits, &s, sizeof (sBits));
        std::memcpy (&cBits, &c, sizeof (cBits));
        const std::uint32_t odd = 0u - static_cast<std::uint32_t> (q & 1);
        const std::uint32_t bits = ((cBits & odd) | (sBits & ~odd)) ^ (static_cast<std::uint32_t> (q & 2) << 30);
        float v;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    }

    inline float sine (const Folded& f) noexcept
    {
        return signedPick (f.q, static_cast<float> (f.sinR), static_cast<float> (f.cosR));
    }

    /** cos x = sin (x + pi / 2): one quadrant on. */
    inline float cosine (const Folded& f) noexcept
    {
        return signedPick (f.q + 1, static_cast<float> (f.sinR), static_cast<float> (f.cosR));
    }

    /** sine and cosine together: the odd quadrants swap the two values, then each takes its sign. */
    inline void sineAndCosine (const Folded& f, float& sine, float& cosine) noexcept
    {
        const float s = static_cast<float> (f.sinR), c = static_cast<float> (f.cosR);
        std::uint32_t sBits, cBits;
        std::memcpy (&sBits, &s, sizeof (sBits));
        std::memcpy (&cBits, &c, sizeof (cBits));
        const std::uint32_t swap = (sBits ^ cBits) & (0u - static_cast<std::uint32_t> (f.q & 1));
        sBits ^= swap ^ (static_cast<std::uint32_t> (f.q & 2) << 30);
        cBits ^= swap ^ (static_cast<std::uint32_t> ((f.q + 1) & 2) << 30);
        std::memcpy (&sine, &sBits, sizeof (sine));
        std::memcpy (&cosine, &cBits, sizeof (cosine));
    }
}

/**
    std::sin of each of n float angles, |angle| below 100, within 0.57 float
    ulps of the true sine. On glibc it gives the library's sinf bit for bit
    (the same fold and fit, evaluated in double), checked over every float
    angle from -10 to 10.
*/
inline void fxSinSpan (const float* angle, float* sine, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sine[i] = fxsinedetail::sine (fxsinedetail::fold (angle[i]));
}

/** std::sin and std::cos of each of n float angles, as fxSinSpan. */
inline void fxSinCosSpan (const float* angle, float* sine, float* cosine, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        fxsinedetail::sineAndCosine (fxsinedetail::fold (angle[i]), sine[i], cosine[i]);
    }
}
