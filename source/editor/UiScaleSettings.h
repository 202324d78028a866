#pragma once

// The user's interface scale: one small XML file that the plug-in and the
// stand-alone program share, so every later editor opens at the chosen size.
// Every function takes the program's own application-data folder (the one
// getApplicationDataFolder names), so tests can point them at a folder of
// their own.

#include <juce_core/juce_core.h>

constexpr float minimumUserScale = 0.75f;
constexpr float maximumUserScale = 1.5f;
constexpr float minimumHostScale = 0.5f;
constexpr float maximumHostScale = 4.0f;

/** The scale the editor is drawn at: the user's choice times the host's factor, within 0.5..4. */
float appliedUiScale (float userScale, float hostScale) noexcept;

/** The settings file in the program's folder. */
juce::File getUiSettingsFile (const juce::File& dataFolder);

/** Where the program's earlier name kept it, beside the program's folder; read, never written. */
juce::File getLegacyUiSettingsFile (const juce::File& dataFolder);

/** The stored scale within 0.75..1.5; 1 when neither file holds a usable number. */
float loadUiScale (const juce::File& dataFolder);

/** Writes the scale, clamped to 0.75..1.5, over the settings file; a failed write is ignored. */
void saveUiScale (const juce::File& dataFolder, float scale);
