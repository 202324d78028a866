#pragma once

// The master section of every block: the smoothed master gain, the metronome
// click (which the gain does not scale), non-finite samples silenced, and the
// peak limiter at -0.3 dBFS without look-ahead.

#include <cstdint>
#include <limits>

class MasterBus
{
public:
    static constexpr float limiterCeiling = 0.96605f; // -0.3 dBFS

    struct Settings
    {
        float gainTarget = 0.95f;  // linear, already including the 0.95 head-room
        bool limiterOn = true;
        float clickLevel = 0.7f;   // 0..1
        bool clickEnabled = false;
        bool inCountIn = false;
        double clickBaseBeat = 0.0; // count-in position while counting in, else the pattern position
        double beatsPerSample = 0.0;
        bool looping = false;
        double segStart = 0.0;
        double segEnd = 0.0;
        bool inputSilent = false;   // set only when the input is known to be all +0
    };

    struct Result
    {
        bool limiterActive = false;
        bool clipped = false;
        float peakLeft = 0.0f;
        float peakRight = 0.0f;
    };

    /** Resets everything; the gain starts at initialGain with no ramp pending. */
    void prepare (double sampleRate, float initialGain) noexcept;

    /** Forgets the last click beat, so the next enabled block clicks at once. */
    void resetClickBeat() noexcept { lastClickBeat = noClick; }

    /** Processes n samples of the main bus in place. */
    Result process (float* const* channels, int numChannels, int n, const Settings& settings) noexcept;

    float getCurrentGain() const noexcept { return gainCurrent; }

private:
    float nextGain() noexcept;
    /** The click of sample k of the block, and the click's state moved on by it. */
    float nextClick (const Settings& s, int k, double loopLength, float clickLevel) noexcept;
    void passSilence (int n, bool limiterOn, Result& result) noexcept;

    static constexpr std::int64_t noClick = std::numeric_limits<std::int64_t>::min();

    double sampleRate = 44100.0;
    int rampLength = 882;
    float gainCurrent = 0.95f;
    float gainTarget = 0.95f;
    float gainStep = 0.0f;
    int rampLeft = 0;

    float limiterEnvelope = 0.0f;
    float limiterAttack = 0.0f;
    float limiterRelease = 0.0f;

    double clickPhase = 0.0;
    float clickAmplitude = 0.0f;
    float clickFrequency = 0.0f;
    float clickDecay = 0.0f;
    std::int64_t lastClickBeat = noClick;
};
