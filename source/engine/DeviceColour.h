#pragma once

// The output colour of a speech machine: the high-pass, presence peak and
// low-pass that give each historic device its sound. One of nine presets is
// chosen per block from the machine and voice; the filters are redesigned and
// cleared only when the preset number changes, so switching between two voices
// of the same colour keeps the sound running. The voice applies the gain.

#include "engine/FilterDesign.h"
#include "engine/MachineTable.h"

class DeviceColour
{
public:
    static constexpr int highPass = 0;
    static constexpr int peak = 1;
    static constexpr int lowPass = 2;
    static constexpr int numSections = 3;

    /** Preset 0..8 for a machine id 0..9, its voice's character and hq flag. */
    static int presetFor (int machine, VoiceCharacter character, bool hq) noexcept;

    /** Forgets the preset (the next select designs again) and clears the filters. */
    void prepare (double sampleRate) noexcept;

    /** Chooses the preset; does nothing when it is unchanged. */
    void select (int machine, VoiceCharacter character, bool hq) noexcept;

    /**
        Runs the sections in the order high-pass, peak, low-pass. A switched-off
        section of a coloured preset holds identity coefficients, which pass the
        sample unchanged, so the loop has no branch on the fixed preset.
    */
    float process (float x) noexcept
    {
        if (! coloured)
            return x;

        for (int i = 0; i < numSections; ++i)
            x = static_cast<float> (BiquadSection::step (wide[i], x, sections[i].s1, sections[i].s2));
        return x;
    }

    float gain() const noexcept { return outputGain; }
    int preset() const noexcept { return currentPreset; }
    bool isEnabled (int section) const noexcept { return enabled[section]; }
    const BiquadSection& section (int index) const noexcept { return sections[index]; }

    /** Clears the section states without touching the design. */
    void clearState() noexcept;

    /** Without a colour every section is idle at zero: nothing to snap. */
    void snapToZero() noexcept
    {
        if (coloured)
            snapSections();
    }

private:
    void snapSections() noexcept;

    double sampleRate = 44100.0;
    int currentPreset = -1;
    BiquadSection sections[numSections];
    WideBiquadCoefficients wide[numSections]; // the sections' coefficients, widened at the design
    bool enabled[numSections] = {};
    bool coloured = false; // any section enabled
    float outputGain = 1.0f;
};
