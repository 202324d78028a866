/*
 * Drives a VoiceEnvelope and a juce::ADSR through identical note-ons and note-offs and demands the
 * same bits from both on every sample. Each case is a list of waits that alternately follow a
 * note-on and a note-off, so both envelopes carry their state from one wait to the next. A case
 * must reach sustain at some point and be silent at its end.
 */
#include "engine/VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Runs both envelopes through the same events and compares every sample
    // bit for bit: the voice's envelope stands in for juce::ADSR.
    struct EnvelopeCase
    {
        const char* name;
        float attack, decay, sustain, release;
        double rate;
        std::vector<int> events; // sample counts between note-on, note-off, note-on, ...
    };

    class VoiceEnvelopeMatchesAdsr : public ::testing::TestWithParam<EnvelopeCase>
    {
    };

    bool sameBits (float a, float b)
    {
        // Comparing bytes also tells 0.0f from -0.0f, which == would not.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }
}

TEST_P (VoiceEnvelopeMatchesAdsr, SampleForSample)
{
    const auto& c = GetParam();
    juce::ADSR reference;
    VoiceEnvelope envelope;
    // The rate goes in first because juce::ADSR works out its per-sample steps inside
    // setParameters.
    reference.setSampleRate (c.rate);
    envelope.setSampleRate (c.rate);
    reference.setParameters ({ c.attack, c.decay, c.sustain, c.release });
    envelope.setParameters ({ c.attack, c.decay, c.sustain, c.release });

    bool on = false;
    int sample = 0;
    bool sustained = false;

    for (int wait : c.events)
    {
        on = ! on;
        if (on)
        {
            reference.noteOn();
            envelope.noteOn();
        }
        else
        {
            reference.noteOff();
            envelope.noteOff();
        }

        for (int i = 0; i < wait; ++i, ++sample)
        {
            // Read before the sample is taken, so only a sample that starts in sustain counts.
            sustained = sustained || envelope.isSustaining();
            const float want = reference.getNextSample();
            const float got = envelope.getNextSample();
            ASSERT_TRUE (sameBits (want, got)) << "sample " << sample << ": " << want << " vs " << got;
            ASSERT_EQ (reference.isActive(), envelope.isActive()) << "sample " << sample;

            if (envelope.isSustaining())
                ASSERT_EQ (got, envelope.sustainLevel());
        }
    }

    // Holds only if the list has an even length and its last wait outlasts the release: 0.055 s at
    // 48000 is 2640 samples, within the 4000 given.
    EXPECT_FALSE (envelope.isActive());
    EXPECT_TRUE (sustained);

    envelope.reset();
    EXPECT_EQ (envelope.getNextSample(), 0.0f);
}

// Wait lengths choose the stage that is interrupted: at 44100 an attack of 0.007 s takes about 309
// samples, so a note-off after 100 falls inside it.
INSTANTIATE_TEST_SUITE_P (
    Stages, VoiceEnvelopeMatchesAdsr,
    ::testing::Values (
        // The voice's envelope: released in sustain, in the attack, in the decay; retriggered in the release.
        EnvelopeCase { "VoiceReleasedInSustain", 0.007f, 0.05f, 0.95f, 0.055f, 48000.0, { 6000, 4000 } },
        EnvelopeCase { "VoiceReleasedInAttack", 0.007f, 0.05f, 0.95f, 0.055f, 44100.0, { 100, 300, 5000, 4000 } },
        EnvelopeCase { "VoiceRetriggeredInRelease", 0.007f, 0.05f, 0.95f, 0.055f, 96000.0,
                       { 3000, 1200, 9000, 7000 } },
        // Stages of no length skip to the next.
        EnvelopeCase { "NoAttack", 0.0f, 0.02f, 0.5f, 0.01f, 48000.0, { 2000, 1000 } },
        EnvelopeCase { "NoAttackNoDecay", 0.0f, 0.0f, 0.7f, 0.01f, 48000.0, { 200, 1000 } },
        EnvelopeCase { "NoRelease", 0.001f, 0.001f, 0.3f, 0.0f, 48000.0, { 500, 10 } }),
    [] (const auto& info) { return std::string (info.param.name); });
