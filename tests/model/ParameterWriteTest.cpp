/*
 * Checks how a value in plain units reaches a parameter: it is clamped to the range, snapped to
 * the step and reported to the host once. The fixture registers a counting listener on a real
 * processor, writes through setPlainParameterValue and reads the result back in plain units.
 * Refused writes must return false, notify nobody and leave the captured parameter values as they
 * were.
 */
#include "model/ParameterWrite.h"
#include "model/TarvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
    // Counts what the host would hear about parameter changes.
    struct HostNotifications : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        int count = 0;
    };

    class ParameterWriteTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = std::make_unique<TarvikAudioProcessor>();
            processor->addListener (&host);
        }

        void TearDown() override { processor->removeListener (&host); }

        juce::AudioProcessorValueTreeState& state() { return processor->getValueTreeState(); }

        // getValue gives the normalised 0 to 1 value, so it is converted back before it can be
        // compared with decibels, milliseconds or hertz.
        float plain (const juce::String& id)
        {
            auto& p = *state().getParameter (id);
            return p.convertFrom0to1 (p.getValue());
        }

        // Declared before the processor and so destroyed after it: the listener outlives the
        // object that holds a pointer to it.
        HostNotifications host;
        std::unique_ptr<TarvikAudioProcessor> processor;
    };
}

TEST_F (ParameterWriteTest, PlainValuesAreClampedSnappedAndSentToTheHostOnce)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* id;
        float value;
        bool written;
        float stored; // for unwritten cases: the value left in place
    };

    // The rows run in order on one processor, so the second t1DistMode row starts from 5, not from
    // the default. Clamping turns 7 into 5; snapping turns 8.3 into 8.5, because 8.3 / 0.5 is 16.6
    // and rounds to 17 steps.
    const Case cases[] = {
        { "t1DistMode",     7.0f,    true,  5.0f },
        { "t1DistMode",     2.4f,    true,  2.0f },
        { "track1GainDb",   -100.0f, true,  -60.0f },
        { "track1GainDb",   -6.04f,  true,  -6.0f },
        { "t1CompAtk",      8.3f,    true,  8.5f },   // 0.5 ms steps
        { "track1EqHighHz", 2806.0f, true,  2810.0f }, // 10 Hz steps
        { "track2Machine",  0.0f,    true,  1.0f },
        { "masterLim",      0.3f,    true,  0.0f },
        { "track1Pan",      nan,     false, 0.0f },
        { "track1Pan",      inf,     false, 0.0f },
        { "track1Pan",      -inf,    false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.value));
        // Notifications from earlier rows must not count towards this one.
        host.count = 0;
        const auto before = processor->captureParameterValues();

        EXPECT_EQ (setPlainParameterValue (state(), c.id, c.value), c.written);
        EXPECT_NEAR (plain (c.id), c.stored, 1.0e-3f);

        // Every written case changes the value: the host hears of it once.
        EXPECT_EQ (host.count, c.written ? 1 : 0);

        if (! c.written)
            EXPECT_EQ (processor->captureParameterValues(), before);
    }
}

TEST_F (ParameterWriteTest, UnknownIdsAndNonFiniteValuesChangeNothing)
{
    const auto before = processor->captureParameterValues();

    EXPECT_FALSE (setPlainParameterValue (state(), "noSuchParameter", 1.0f));
    EXPECT_FALSE (setPlainParameterValue (state(), "", 1.0f));
    // This overload takes the parameter itself, so the refusal of NaN does not depend on the
    // lookup by id.
    EXPECT_FALSE (setPlainParameterValue (*state().getParameter ("bpm"), std::numeric_limits<float>::quiet_NaN()));

    EXPECT_EQ (host.count, 0);
    EXPECT_EQ (processor->captureParameterValues(), before);
}
