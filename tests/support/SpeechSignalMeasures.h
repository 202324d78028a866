#pragma once

// Measurements on rendered buffers for the machine tests: pitch by
// autocorrelation, harmonic magnitudes by Goertzel, and sample checks.

#include <cmath>
#include <cstddef>
#include <vector>

namespace speechMeasure
{
    inline bool isSubnormal (float x)
    {
        return std::fpclassify (x) == FP_SUBNORMAL;
    }

    inline double rms (const std::vector<float>& x, std::size_t from = 0)
    {
        double sum = 0.0;
        for (std::size_t i = from; i < x.size(); ++i)
            sum += static_cast<double> (x[i]) * x[i];
        return x.size() > from ? std::sqrt (sum / static_cast<double> (x.size() - from)) : 0.0;
    }

    /** Magnitude of the component at frequency f over x[from..]. */
    inline double goertzel (const std::vector<float>& x, double f, double sampleRate, std::size_t from = 0)
    {
        const double w = 2.0 * 3.14159265358979323846 * f / sampleRate;
        const double coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (std::size_t i = from; i < x.size(); ++i)
        {
            const double s = x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }

        const double re = s1 - s2 * std::cos (w);
        const double im = s2 * std::sin (w);
        return std::sqrt (re * re + im * im) / static_cast<double> (x.size() - from);
    }

    /**
        The period, in samples, with the strongest normalised autocorrelation
        between minLag and maxLag (refined by a parabola); correlation receives
        the normalised value at that lag.
    */
    inline double strongestPeriod (const std::vector<float>& x, std::size_t from, int minLag, int maxLag,
                                   double& correlation)
    {
        const std::size_t n = x.size() - from - static_cast<std::size_t> (maxLag) - 1;
        std::vector<double> r (static_cast<std::size_t> (maxLag) + 2, 0.0);
        double energy = 0.0;

        for (std::size_t i = 0; i < n; ++i)
            energy += static_cast<double> (x[from + i]) * x[from + i];

        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        {
            double sum = 0.0, e2 = 0.0;
            for (std::size_t i = 0; i < n; ++i)
            {
                const double b = x[from + i + static_cast<std::size_t> (lag)];
                sum += x[from + i] * b;
                e2 += b * b;
            }
            r[static_cast<std::size_t> (lag)] = (energy > 0.0 && e2 > 0.0) ? sum / std::sqrt (energy * e2) : 0.0;
        }

        int best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (r[static_cast<std::size_t> (lag)] > r[static_cast<std::size_t> (best)])
                best = lag;

        correlation = r[static_cast<std::size_t> (best)];
        const double a = r[static_cast<std::size_t> (best - 1)];
        const double b = r[static_cast<std::size_t> (best)];
        const double c = r[static_cast<std::size_t> (best + 1)];
        const double denom = a - 2.0 * b + c;
        return best + (denom < 0.0 ? 0.5 * (a - c) / denom : 0.0);
    }

    /** |x| with its mean removed: the envelope's periodicity for signals without a harmonic spectrum. */
    inline std::vector<float> rectified (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());
        double mean = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            y[i] = std::abs (x[i]);
            mean += y[i];
        }
        mean /= static_cast<double> (x.size());
        for (auto& v : y)
            v -= static_cast<float> (mean);
        return y;
    }
}
