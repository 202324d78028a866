/*
 * Moves a level in straight lines, one step per getNextSample call, through stages that noteOn and
 * noteOff start and that end when the level reaches its goal. Call setSampleRate before
 * setParameters, because only the latter works out the steps again.
 */
#pragma once

// The voice's attack-decay-sustain-release envelope.
//
// The arithmetic and stage changes are exactly those of juce::ADSR, sample
// for sample; this one also tells when it holds its sustain, so that the
// voice can take the level as a constant for a block in which no release
// can start.

class VoiceEnvelope
{
public:
    struct Parameters
    {
        // Times are in seconds, and one of 0 or less skips its stage; sustain is a level, with 1
        // as the peak.
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    };

    VoiceEnvelope() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    bool isActive() const noexcept { return state != State::idle; }
    bool isSustaining() const noexcept { return state == State::sustain; }
    float sustainLevel() const noexcept { return parameters.sustain; }

    void reset() noexcept
    {
        envelopeVal = 0.0f;
        state = State::idle;
    }

    // The attack climbs from the present level, not from 0, so a note restarted during its release
    // at 0.4 goes on from 0.4 without a jump.
    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            envelopeVal = 1.0f;
            state = State::decay;
        }
        else
        {
            envelopeVal = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (parameters.release > 0.0f)
        {
            // Taken from the present level, so the fall lasts the set time from any height: at
            // 0.5, with 0.1 s and 44100 Hz, the step is 0.5 / 4410. At level 0 the step is 0 and
            // the next sample ends the release.
            releaseRate = static_cast<float> (envelopeVal / (parameters.release * sampleRate));
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                envelopeVal += attackRate;

                if (envelopeVal >= 1.0f)
                {
                    envelopeVal = 1.0f;
                    goToNextState();
                }
                break;

            case State::decay:
                envelopeVal -= decayRate;

                if (envelopeVal <= parameters.sustain)
                {
                    envelopeVal = parameters.sustain;
                    goToNextState();
                }
                break;

            case State::sustain:
                // Read again for each sample, so a new sustain level takes hold at once, without a
                // ramp.
                envelopeVal = parameters.sustain;
                break;

            case State::release:
                envelopeVal -= releaseRate;

                if (envelopeVal <= 0.0f)
                    goToNextState();
                break;
        }

        return envelopeVal;
    }

private:
    enum class State { idle, attack, decay, sustain, release };

    void recalculateRates() noexcept
    {
        // The -1 marks a stage without a duration. Callers test for a rate above 0, which also
        // skips the decay when sustain is 1 and there is no distance to cover.
        const auto rate = [this] (float distance, float seconds)
        { return seconds > 0.0f ? static_cast<float> (distance / (seconds * sampleRate)) : -1.0f; };

        attackRate = rate (1.0f, parameters.attack);
        decayRate = rate (1.0f - parameters.sustain, parameters.decay);
        releaseRate = rate (parameters.sustain, parameters.release);

        // Leaves a stage that the new settings robbed of its rate; an attack stepping by -1 would
        // fall and never reach 1.
        if ((state == State::attack && attackRate <= 0.0f)
            || (state == State::decay && (decayRate <= 0.0f || envelopeVal <= parameters.sustain))
            || (state == State::release && releaseRate <= 0.0f))
            goToNextState();
    }

    void goToNextState() noexcept
    {
        if (state == State::attack)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay)
            state = State::sustain;
        else if (state == State::release)
            reset();
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeVal = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
