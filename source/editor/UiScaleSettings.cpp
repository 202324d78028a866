/*
 * Loads, clamps and saves the user's interface scale and combines it with the host's factor.
 * Reading prefers the current settings file and turns to the legacy one only when the current one
 * does not exist.
 */
#include "editor/UiScaleSettings.h"

#include "model/SafeXml.h"

#include <cmath>

namespace
{
    const juce::Identifier scaleAttribute { "uiScale" };
}

float appliedUiScale (float userScale, float hostScale) noexcept
{
    // The product is clamped, not the factors: 1.5 times 4 gives 6 and is drawn at 4.
    return juce::jlimit (minimumHostScale, maximumHostScale, userScale * hostScale);
}

juce::File getUiSettingsFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("Lirrabel_UI.settings");
}

juce::File getLegacyUiSettingsFile (const juce::File& dataFolder)
{
    return dataFolder.getParentDirectory().getChildFile ("Tarvik").getChildFile ("Tarvik_UI.settings");
}

float loadUiScale (const juce::File& dataFolder)
{
    auto file = getUiSettingsFile (dataFolder);

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        file = getLegacyUiSettingsFile (dataFolder);

    const auto xml = SafeXml::parseFile (file);

    if (xml == nullptr)
        return 1.0f;

    const double stored = xml->getDoubleAttribute (scaleAttribute, 1.0);

    // The parser reads "nan" and "inf"; neither is a scale anyone chose, and a
    // NaN transform would break all drawing and hit-testing.
    if (! std::isfinite (stored))
        return 1.0f;

    // Clamped while still a double, so a huge stored number cannot overflow the conversion to
    // float.
    return (float) juce::jlimit ((double) minimumUserScale, (double) maximumUserScale, stored);
}

void saveUiScale (const juce::File& dataFolder, float scale)
{
    const auto file = getUiSettingsFile (dataFolder);
    // The first save may come before the folder exists.
    file.getParentDirectory().createDirectory();

    juce::XmlElement settings ("LirrabelUISettings");
    settings.setAttribute (scaleAttribute, (double) juce::jlimit (minimumUserScale, maximumUserScale, scale));
    settings.writeTo (file);
}
