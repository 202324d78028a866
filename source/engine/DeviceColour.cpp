/*
 * Gives the sound the tone of a chosen machine by picking one of nine filter presets and designing
 * up to three biquad sections from it. prepare must come before select, which designs for the
 * stored sample rate; it also drops the current preset, so that the next select builds everything
 * anew. After that select can be called repeatedly, as it acts only when the preset number
 * changes.
 */
#include "engine/DeviceColour.h"

#include "engine/SpeechSources.h"

namespace
{
    struct ColourPreset
    {
        float highPassHz, highPassQ;   // frequency 0: off
        float peakHz, peakQ, peakDb;   // frequency 0: off
        float lowPassHz, lowPassQ;     // frequency 0: off
        float gain;
    };

    // Indexed by the number presetFor returns, so the order of the rows must match its cases.
    constexpr ColourPreset colourPresets[9] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },                 // modern machines: none
        { 270.0f, 0.85f, 1650.0f, 1.35f, 5.2f, 3450.0f, 0.85f, 0.88f },     // M1 SpellBox
        { 155.0f, 0.75f, 1350.0f, 1.1f, 2.6f, 3750.0f, 0.8f, 1.15f },       // M1 other voices
        { 140.0f, 0.75f, 1450.0f, 1.15f, 2.4f, 3750.0f, 0.8f, 1.0f },       // M2
        { 145.0f, 0.75f, 1900.0f, 1.2f, 2.2f, 4300.0f, 0.75f, 1.0f },       // M3
        { 130.0f, 0.72f, 2100.0f, 1.15f, 2.5f, 5600.0f, 0.72f, 1.0f },      // M4
        { 0.0f, 0.0f, 420.0f, 0.85f, 1.8f, 6400.0f, 0.707f, 1.0f },         // M4 hq
        { 110.0f, 0.72f, 1050.0f, 1.2f, 3.0f, 4300.0f, 0.82f, 1.0f },       // M5
        { 85.0f, 0.707f, 2450.0f, 1.2f, 2.4f, 4600.0f, 0.85f, 1.0f },       // M6
    };
}

// The character counts only for machine 0 and hq only for machine 3, which gives 6 with hq and 5
// without. A machine outside 0..5 gets row 0, which enables no section.
int DeviceColour::presetFor (int machine, VoiceCharacter character, bool hq) noexcept
{
    switch (machine)
    {
        case 0: return character == VoiceCharacter::SpellBox ? 1 : 2;
        case 1: return 3;
        case 2: return 4;
        case 3: return hq ? 6 : 5;
        case 4: return 7;
        case 5: return 8;
        default: return 0;
    }
}

void DeviceColour::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    currentPreset = -1;
    outputGain = 1.0f;
    coloured = false;

    for (int i = 0; i < numSections; ++i)
    {
        enabled[i] = false;
        sections[i] = BiquadSection {};
        wide[i] = WideBiquadCoefficients {};
    }
}

void DeviceColour::select (int machine, VoiceCharacter character, bool hq) noexcept
{
    const int number = presetFor (machine, character, hq);

    // Leaving here keeps the filter state, so repeating the same choice does not disturb a
    // sounding voice.
    if (number == currentPreset)
        return;

    // A preset may leave a section out, as row 6 does the high-pass, so nothing of the previous
    // one may remain.
    for (int i = 0; i < numSections; ++i)
    {
        enabled[i] = false;
        sections[i].coefficients = BiquadCoefficients {};
    }

    outputGain = 1.0f;
    currentPreset = number;
    clearState();

    const auto& p = colourPresets[number];

    if (p.highPassHz > 0.0f)
    {
        designHighPass (sections[highPass].coefficients, p.highPassHz, p.highPassQ, sampleRate);
        enabled[highPass] = true;
    }

    if (p.peakHz > 0.0f)
    {
        designPeak (sections[peak].coefficients, p.peakHz, p.peakQ, p.peakDb, sampleRate);
        enabled[peak] = true;
    }

    if (p.lowPassHz > 0.0f)
    {
        designLowPass (sections[lowPass].coefficients, p.lowPassHz, p.lowPassQ, sampleRate);
        enabled[lowPass] = true;
    }

    // Copied after all the designs, and for unused sections too, so that no copy keeps the
    // previous preset's coefficients.
    for (int i = 0; i < numSections; ++i)
        wide[i] = WideBiquadCoefficients (sections[i].coefficients);

    coloured = enabled[highPass] || enabled[peak] || enabled[lowPass];
    outputGain = p.gain;
}

void DeviceColour::clearState() noexcept
{
    for (auto& s : sections)
        s.reset();
}

// Works on the two state values of each section; the coefficients and the selected preset stay as
// they are.
void DeviceColour::snapSections() noexcept
{
    for (auto& s : sections)
        speech::snap (s.s1, s.s2);
}
