#pragma once

// A prepared processor for block tests: parameters by ID, songs built from a
// short note list, and a render loop that measures the main output.

#include "model/TarvikAudioProcessor.h"
#include "engine/TarvikVoice.h"

#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace blockTest
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    struct Levels
    {
        float peak = 0.0f;
        double sumSquares = 0.0;
        long samples = 0;
        bool finite = true;
        bool denormal = false;

        double rms() const { return samples > 0 ? std::sqrt (sumSquares / (double) samples) : 0.0; }
    };

    struct NoteSpec
    {
        int track;
        double start;
        double length;
        int midi;
    };

    // The synthesiser's own lock, the one lock the audio path may take.
    struct LockPeek : juce::Synthesiser
    {
        static const void* of (const juce::Synthesiser& s) { return &(s.*(&LockPeek::lock)); }
    };
}

class BlockRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TarvikAudioProcessor>();
        prepare (*processor);
    }

    void prepare (TarvikAudioProcessor& p, int outputs = 2)
    {
        p.setPlayConfigDetails (0, outputs, sampleRate, block);
        p.prepareToPlay (sampleRate, block);
    }

    /** Prepares the processor again at another rate and block size. */
    void reprepare (double newRate, int newBlock)
    {
        sampleRate = newRate;
        block = newBlock;
        prepare (*processor);
    }

    void set (const juce::String& id, float value) { set (*processor, id, value); }

    static void set (TarvikAudioProcessor& p, const juce::String& id, float value)
    {
        ASSERT_TRUE (setParameterValue (p, id, value)) << id;
    }

    /** Replaces the current pattern with these notes (no region, no chain flag). */
    void useSong (double loopBeats, std::initializer_list<blockTest::NoteSpec> notes)
    {
        useSong (loopBeats, std::vector<blockTest::NoteSpec> (notes));
    }

    void useSong (double loopBeats, const std::vector<blockTest::NoteSpec>& notes)
    {
        auto song = std::make_unique<SequencerSong>();
        initEmptyPatternSong (*song);
        song->loopLengthBeats = loopBeats;
        song->regEn = 0;

        for (const auto& n : notes)
        {
            auto& track = song->tracks[n.track];
            auto& note = track.notes[track.count++];
            note = Note {};
            note.start = n.start;
            note.len = n.length;
            note.midi = (std::uint8_t) n.midi;
        }

        processor->setCurrentPatternSong (*song);
    }

    /** Renders blocks for the given time and measures the main output. */
    blockTest::Levels render (double seconds, std::function<void (int)> perBlock = {})
    {
        blockTest::Levels levels;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto blocks = (int) std::ceil (seconds * sampleRate / block);

        for (int b = 0; b < blocks; ++b)
        {
            if (perBlock)
                perBlock (b);

            midi.clear();
            processor->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const auto v = buffer.getSample (c, i);
                    levels.finite = levels.finite && std::isfinite (v);
                    levels.denormal = levels.denormal || (v != 0.0f && std::abs (v) < 1.0e-30f);
                    levels.peak = std::max (levels.peak, std::abs (v));
                    levels.sumSquares += (double) v * v;
                    ++levels.samples;
                }
        }

        return levels;
    }

    /** Voices of a track still sounding this pitch (a released one falls silent within a second). */
    int voicesSinging (int track, int pitch)
    {
        int count = 0;
        for (auto* v : processor->getSynthesiser().voices)
            if (v != nullptr && v->isVoiceActive() && v->trackIndex == track && v->sungPitch == pitch)
                ++count;
        return count;
    }

    double sampleRate = blockTest::rate;
    int block = blockTest::blockSize;
    std::unique_ptr<TarvikAudioProcessor> processor;
};
