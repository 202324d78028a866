#pragma once

// A cheap exact test for a block of silence, so that stages can skip work
// whose result on silence is known.

#include <cstdint>
#include <cstring>

/** True when every one of the n samples is +0 (bit for bit); a form the compiler vectorises. */
inline bool isExactSilence (const float* x, int n) noexcept
{
    std::uint32_t any = 0;

    for (int k = 0; k < n; ++k)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + k, sizeof (bits));
        any |= bits;
    }

    return any == 0;
}
