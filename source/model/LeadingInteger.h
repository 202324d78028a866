#pragma once

// Reading the whole number a typed or saved text starts with.

#include <juce_core/juce_core.h>

/** The integer at the start of a text, read like atoi (blanks, optional sign,
    digits up to the first other character, 0 without digits), but saturating
    at the int range instead of overflowing on long digit runs. */
int parseLeadingInteger (juce::String::CharPointerType p) noexcept;
