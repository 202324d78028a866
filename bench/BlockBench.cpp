#include "model/TarvikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
    // Three tracks of three-note chords (nine voices) on M6, M8 and M9 with
    // every effect on, as a busy project would run.
    std::unique_ptr<TarvikAudioProcessor> busyProcessor (int blockSize)
    {
        auto p = std::make_unique<TarvikAudioProcessor>();
        p->setEnabledTrackCount (3);

        auto song = std::make_unique<SequencerSong>();
        initEmptyPatternSong (*song);
        song->loopLengthBeats = 4.0;
        song->regEn = 0;

        for (int t = 0; t < 3; ++t)
        {
            auto& track = song->tracks[t];
            track.count = 3;

            for (int k = 0; k < 3; ++k)
            {
                track.notes[k] = Note {};
                track.notes[k].start = 0.0;
                track.notes[k].len = 4.0;
                track.notes[k].midi = (std::uint8_t) (55 + 4 * k + t);
            }
        }

        p->setCurrentPatternSong (*song);

        auto set = [&] (const juce::String& id, float v)
        {
            if (auto* parameter = p->getValueTreeState().getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
        };

        const float machines[3] = { 6.0f, 8.0f, 9.0f };

        for (int t = 0; t < 3; ++t)
        {
            set (trackParameterId (t, TrackParam::machine), machines[t]);

            for (auto index : { TrackParam::distOn, TrackParam::compOn, TrackParam::limOn, TrackParam::modOn,
                                TrackParam::dlyOn, TrackParam::revOn })
                set (trackParameterId (t, index), 1.0f);
        }

        p->setPlayConfigDetails (0, 2, 48000.0, blockSize);
        p->prepareToPlay (48000.0, blockSize);
        p->setTransportRunning (true);
        return p;
    }

    void fullPath (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto blockSize = (int) state.range (0);
        auto p = busyProcessor (blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int blocksPerSecond = 48000 / blockSize;

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
                p->processBlock (buffer, midi);

        // One iteration renders one second of audio: 100 ms per iteration is 10 % of real time.
    }
}

BENCHMARK (fullPath)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond);
