/*
 * Parses sign and digits in 64 bits, capping the magnitude at every digit, then clamps to int.
 */
#include "model/LeadingInteger.h"

#include <algorithm>
#include <climits>

namespace
{
    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
}

int parseLeadingInteger (juce::String::CharPointerType p) noexcept
{
    while (isBlank (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // One above INT_MAX, so "-2147483648" keeps its full magnitude; a capped value times ten still
    // fits in 64 bits.
    constexpr juce::int64 limit = static_cast<juce::int64> (INT_MAX) + 1;
    juce::int64 magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (limit, magnitude * 10 + static_cast<juce::int64> (c - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (std::clamp<juce::int64> (value, INT_MIN, INT_MAX));
}
