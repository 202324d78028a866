#include "../tests/support/ProcessorTestAccess.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
    // The output stage alone: three active tracks with their effects bypassed,
    // all three own buses enabled, metronome and limiter on. A few full blocks
    // fill the track buffers with singing first; the stage then runs on them
    // block after block (bypassed chains leave them as they are), with the
    // pattern position advancing so the click keeps ticking. Clearing the
    // output buffer, as processBlock does before the stage, is counted in.
    void outputStage (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto blockSize = (int) state.range (0);
        constexpr double rate = 48000.0;

        auto p = std::make_unique<TarvikAudioProcessor>();

        juce::AudioProcessor::BusesLayout layout;
        for (int i = 0; i < 4; ++i)
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
        if (! p->setBusesLayout (layout))
        {
            state.SkipWithError ("bus layout refused");
            return;
        }

        p->setEnabledTrackCount (3);

        auto song = std::make_unique<SequencerSong> (p->getCurrentPatternSong());
        for (int t = 1; t < 3; ++t)
        {
            song->tracks[t] = song->tracks[0];
            for (int k = 0; k < song->tracks[t].count; ++k)
                song->tracks[t].notes[k].midi = (std::uint8_t) (song->tracks[t].notes[k].midi + 3 * t);
        }
        p->setCurrentPatternSong (*song);

        for (int t = 0; t < 3; ++t)
            setParameterValue (*p, trackParameterId (t, TrackParam::fxBypass), 1.0f);

        setParameterValue (*p, globalParameterId (GlobalParam::masterLim), 1.0f);
        p->metronomeEnabled = true;
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        p->setTransportRunning (true);

        juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < (int) (0.5 * rate) / blockSize; ++b)
            p->processBlock (buffer, midi);

        OutputFacts facts;
        facts.n = blockSize;
        facts.c = 3;
        facts.useTrackBuffers = true;
        facts.bpm = 120.0;
        facts.beatsPerSample = 2.0 / rate;
        facts.scheduling = true;
        facts.segStart = 0.0;
        facts.segEnd = 16.0;
        facts.looping = true;

        const int blocksPerSecond = (int) rate / blockSize;

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                buffer.clear();
                facts.patternPos = std::fmod (facts.patternPos + blockSize * facts.beatsPerSample, 16.0);
                TarvikAudioProcessorTestAccess::runOutputStage (*p, buffer, facts);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }

        state.counters["limiterActive"] = p->limiterActive.load() ? 1.0 : 0.0;
        state.counters["trackMeter1"] = p->trackMeterLeft[0].load();
        // One iteration is one second of audio: 3 ms (3000 us) per iteration is 0.3 % of real time.
    }
}

BENCHMARK (outputStage)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
