// Block forms of the scalar helpers of SpeechSources.h, for loops the compiler
// should turn into vector code.
//
// GCC turns the clamps of these loops into vector selects only when it may
// assume that comparisons do not trap. That changes no result (the voices
// never enable floating-point traps), and the option has to reach the inline
// helpers as this file compiles them, hence the pragma before the includes.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC optimize ("no-trapping-math")
#endif

#include "engine/SpeechSources.h"

void speech::tanhBlock (const float* in, float* out, int n, float gain) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = tanhApprox (gain * in[i]);
}

void GlottalSource::shapeTilts (const float* tiltOut, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = shapeTilt (tiltOut[i]);
}

// Each constant of sinCycleFloat in four lanes.
const speech::SineLanes speech::sineLanes = {
    { sineRoundingShift, sineRoundingShift, sineRoundingShift, sineRoundingShift },
    { 0.5f, 0.5f, 0.5f, 0.5f },
    { static_cast<float> (twoPi), static_cast<float> (twoPi), static_cast<float> (twoPi), static_cast<float> (twoPi) },
    { quarterSine::c1, quarterSine::c1, quarterSine::c1, quarterSine::c1 },
    { quarterSine::c3, quarterSine::c3, quarterSine::c3, quarterSine::c3 },
    { quarterSine::c5, quarterSine::c5, quarterSine::c5, quarterSine::c5 },
    { quarterSine::c7, quarterSine::c7, quarterSine::c7, quarterSine::c7 },
    { quarterSine::c9, quarterSine::c9, quarterSine::c9, quarterSine::c9 },
};

// Each constant of tanhRational in four lanes.
const speech::TanhLanes speech::tanhLanes = {
    { tanhCoefficients::p1, tanhCoefficients::p1, tanhCoefficients::p1, tanhCoefficients::p1 },
    { tanhCoefficients::p3, tanhCoefficients::p3, tanhCoefficients::p3, tanhCoefficients::p3 },
    { tanhCoefficients::p5, tanhCoefficients::p5, tanhCoefficients::p5, tanhCoefficients::p5 },
    { tanhCoefficients::p7, tanhCoefficients::p7, tanhCoefficients::p7, tanhCoefficients::p7 },
    { tanhCoefficients::p9, tanhCoefficients::p9, tanhCoefficients::p9, tanhCoefficients::p9 },
    { 1.0f, 1.0f, 1.0f, 1.0f },
    { tanhCoefficients::q2, tanhCoefficients::q2, tanhCoefficients::q2, tanhCoefficients::q2 },
    { tanhCoefficients::q4, tanhCoefficients::q4, tanhCoefficients::q4, tanhCoefficients::q4 },
    { tanhCoefficients::q6, tanhCoefficients::q6, tanhCoefficients::q6, tanhCoefficients::q6 },
    { tanhCoefficients::q8, tanhCoefficients::q8, tanhCoefficients::q8, tanhCoefficients::q8 },
};

template <int N>
void speech::sinCyclesQuick (const double* cycles, float* out) noexcept
{
    for (int i = 0; i < N; ++i)
        out[i] = sinCycleQuick (cycles[i]);
}

template void speech::sinCyclesQuick<4> (const double*, float*) noexcept;
template void speech::sinCyclesQuick<8> (const double*, float*) noexcept;
