#pragma once

// The built-in quick start and user guide shown by the "?" button.

#include <juce_core/juce_core.h>

namespace userguide
{
    /** The guide: numbered sections apart by one empty line, each a title line
        and bullets beginning "  • ". UTF-8. */
    extern const char* const guideUtf8;

    /** The guide as a string. */
    juce::String text();
    /** "v" and the major.minor of the build's version ("v1.0"). */
    juce::String versionText();
}
