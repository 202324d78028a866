// Renders the full-path project (three tracks, nine voices, every effect)
// under several effect settings and compares two sets of such renders: the
// check that a cheaper effects chain and master still give the same samples.
// It also runs the benchmark projects for a profiler.
//
//   FullPathDump render DIR          writes DIR/<set>.f32 (interleaved stereo float, 48 kHz)
//   FullPathDump compare A B         per render: RMS of A and the largest |A - B| in dB relative to it,
//                                    and the largest third-octave band-level difference (phase aside)
//   FullPathDump profile SET SECONDS plays SET for a few seconds, then SECONDS more inside
//                                    measuredBlocks (for callgrind --toggle-collect=*measuredBlocks*)
//
// Sets: "every" (every effect at its defaults, 512-sample blocks), "every64"
// (the same in 64-sample blocks), "modesA" and "modesB" (every shaper,
// modulation and reverb mode, both delay kinds, de-esser, ducking and the
// post EQ), "moves" (knobs moved, bypass and effects switched while playing),
// "tail" (short notes whose effect tails die away to silence, with the click,
// a master gain ramp and the master limiter switched off) and, for profiling
// only, "idle" (the transport running with no note sounding, 64-sample blocks).

#include "../BenchProcessors.h"
#include "RenderFiles.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    struct RenderSet
    {
        const char* name;
        int blockSize;
        double seconds;
        // Called before rendering (second -1) and at the start of every whole second.
        std::function<void (TarvikAudioProcessor&, int second)> settings;
        double noteBeats = 4.0, loopBeats = 4.0;
    };

    void setTrack (TarvikAudioProcessor& p, int t, int index, float value)
    {
        setParameterValue (p, trackParameterId (t, index), value);
    }

    void setAllTracks (TarvikAudioProcessor& p, int index, float value)
    {
        for (int t = 0; t < numTracks; ++t)
            setTrack (p, t, index, value);
    }

    void modesA (TarvikAudioProcessor& p, int second)
    {
        if (second >= 0)
            return;

        using P = TrackParam::Index;
        const float dist[3] = { 1, 3, 4 }, mod[3] = { 1, 2, 0 }, rev[3] = { 0, 2, 3 }, deEss[3] = { 0.6f, 0.3f, 0.0f };

        for (int t = 0; t < numTracks; ++t)
        {
            setTrack (p, t, P::distMode, dist[t]);
            setTrack (p, t, P::modMode, mod[t]);
            setTrack (p, t, P::revMode, rev[t]);
            setTrack (p, t, P::deEss, deEss[t]);
        }

        setTrack (p, 0, P::dlyPp, 0.0f);
        setTrack (p, 0, P::dlySync, 0.0f);
        setTrack (p, 0, P::dlyTime, 0.3f);
        setAllTracks (p, P::dlyDuck, 0.5f);
        setAllTracks (p, P::revDuck, 0.5f);
        setTrack (p, 0, P::postEqHp, 90.0f);
        setTrack (p, 0, P::postEqLow, 4.0f);
        setTrack (p, 0, P::postEqMid, -3.0f);
        setTrack (p, 0, P::postEqHigh, 2.0f);
        setTrack (p, 0, P::postEqLp, 9000.0f);
        setTrack (p, 1, P::postEqMid, 5.0f);
        setTrack (p, 2, P::limCeil, -6.0f);
        setTrack (p, 2, P::compThr, -40.0f);
        setTrack (p, 2, P::compRat, 12.0f);
    }

    void modesB (TarvikAudioProcessor& p, int second)
    {
        if (second >= 0)
            return;

        using P = TrackParam::Index;
        const float dist[3] = { 2, 5, 0 }, rev[3] = { 4, 1, 2 }, pan[3] = { -0.6f, 0.7f, 0.0f };

        for (int t = 0; t < numTracks; ++t)
        {
            setTrack (p, t, P::distMode, dist[t]);
            setTrack (p, t, P::revMode, rev[t]);
            setTrack (p, t, P::dlyPan, pan[t]);
            setTrack (p, t, P::gainDb, 6.0f);
        }

        setAllTracks (p, P::modFb, -0.8f);
        setAllTracks (p, P::modSpread, 1.0f);
        setAllTracks (p, P::modRate, 6.0f);
        setAllTracks (p, P::distDrive, 0.9f);
        setAllTracks (p, P::distTone, 0.2f);
        setTrack (p, 1, P::dlyPp, 0.0f);
        setTrack (p, 2, P::revSize, 1.0f);
        setTrack (p, 2, P::revDecay, 1.0f);
        setTrack (p, 0, P::compAtk, 1.0f);
        setTrack (p, 0, P::compRel, 500.0f);
        setTrack (p, 0, P::compGain, 12.0f);
    }

    void moves (TarvikAudioProcessor& p, int second)
    {
        using P = TrackParam::Index;

        switch (second)
        {
            case 1:
                setAllTracks (p, P::compThr, -30.0f);
                setAllTracks (p, P::modDepth, 0.9f);
                setAllTracks (p, P::revSize, 0.2f);
                setAllTracks (p, P::dlySync, 0.0f);
                setAllTracks (p, P::dlyTime, 0.1f);
                setAllTracks (p, P::distDrive, 0.8f);
                setAllTracks (p, P::postEqLow, 6.0f);
                break;
            case 2: setAllTracks (p, P::fxBypass, 1.0f); break;
            case 3: setAllTracks (p, P::fxBypass, 0.0f); break;
            case 4:
                setAllTracks (p, P::dlyOn, 0.0f);
                setAllTracks (p, P::revOn, 0.0f);
                break;
            case 5:
                setAllTracks (p, P::modOn, 0.0f);
                setAllTracks (p, P::compOn, 0.0f);
                setAllTracks (p, P::distOn, 0.0f);
                break;
            case 6:
                setAllTracks (p, P::revOn, 1.0f);
                setAllTracks (p, P::modOn, 1.0f);
                break;
            default: break;
        }
    }

    void tail (TarvikAudioProcessor& p, int second)
    {
        if (second == -1)
            p.metronomeEnabled = true;
        else if (second == 4)
            setParameterValue (p, globalParameterId (GlobalParam::masterGainDb), -6.0f);
        else if (second == 6)
            setParameterValue (p, globalParameterId (GlobalParam::masterLim), 0.0f);
    }

    const std::vector<RenderSet>& renderSets()
    {
        static const std::vector<RenderSet> list {
            { "every", 512, 6.0, [] (TarvikAudioProcessor&, int) {} },
            { "every64", 64, 6.0, [] (TarvikAudioProcessor&, int) {} },
            { "modesA", 512, 6.0, modesA },
            { "modesB", 512, 6.0, modesB },
            { "moves", 512, 8.0, moves },
            // Two beats of singing in a sixteen-beat loop: the rest is tail and then silence.
            { "tail", 512, 9.0, tail, 2.0, 16.0 },
        };
        return list;
    }

    std::unique_ptr<TarvikAudioProcessor> processorFor (const RenderSet& set)
    {
        auto p = busyProcessor (set.blockSize, rate, set.noteBeats, set.loopBeats);
        set.settings (*p, -1);
        return p;
    }

    std::vector<float> renderSet (const RenderSet& set)
    {
        auto p = processorFor (set);
        const int total = (int) (rate * set.seconds);
        std::vector<float> out ((size_t) total * 2);
        juce::AudioBuffer<float> buffer (2, set.blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < total; done += set.blockSize)
        {
            if (done % (int) rate < set.blockSize && done > 0)
                set.settings (*p, done / (int) rate);

            const int n = std::min (set.blockSize, total - done);
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            p->processBlock (buffer, midi);

            copyInterleaved (buffer, n, out, done);
        }

        return out;
    }

    int render (const std::string& dir)
    {
        for (const auto& set : renderSets())
        {
            const auto samples = renderSet (set);
            std::ofstream file (dir + "/" + set.name + ".f32", std::ios::binary);
            file.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
        }

        return 0;
    }

    int compare (const std::string& a, const std::string& b)
    {
        double worst = -400.0, worstBands = 0.0;
        std::string worstName;

        for (const auto& set : renderSets())
        {
            const std::string name = std::string (set.name) + ".f32";
            std::vector<float> x, y;

            if (! readFloats (a + "/" + name, x) || ! readFloats (b + "/" + name, y) || x.size() != y.size())
            {
                std::printf ("%-12s missing or of another length\n", name.c_str());
                return 1;
            }

            const auto d = renderDifference (x, y);
            const double bandsDb = d.largest > 0.0 ? spectralDifference (x, y, rate) : 0.0;
            std::printf ("%-12s rms %.4f  max diff %.3e at %.3f s  %8.1f dB  bands %.2f dB\n", name.c_str(), d.rms,
                         d.largest, (double) (d.at / 2) / rate, d.db, bandsDb);
            worstBands = std::max (worstBands, bandsDb);

            if (d.db > worst)
            {
                worst = d.db;
                worstName = name;
            }
        }

        std::printf ("largest band-level difference: %.2f dB\n", worstBands);
        std::printf ("largest difference: %.1f dB (%s)\n", worst, worstName.c_str());
        return 0;
    }

    // Kept out of line so that a profiler can collect inside it alone.
    __attribute__ ((noinline)) void measuredBlocks (TarvikAudioProcessor& p, juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& midi, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, midi);
    }

    int profile (const std::string& name, double seconds)
    {
        std::unique_ptr<TarvikAudioProcessor> p;
        int blockSize = 64;

        if (name == "idle")
            p = idleProcessor (blockSize, rate);
        else
        {
            const auto& sets = renderSets();
            const auto set = std::find_if (sets.begin(), sets.end(), [&] (const RenderSet& s) { return name == s.name; });

            if (set == sets.end())
                return 2;

            blockSize = set->blockSize;
            p = processorFor (*set);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int blocksPerSecond = (int) rate / blockSize;

        // Past the start: fresh plans copied, smoothers settled, tails as they stay.
        for (int b = 0; b < 3 * blocksPerSecond; ++b)
            p->processBlock (buffer, midi);

        measuredBlocks (*p, buffer, midi, (int) (seconds * blocksPerSecond));
        std::printf ("%s: %.1f s of %d-sample blocks measured\n", name.c_str(), seconds, blockSize);
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::string mode = argc > 1 ? argv[1] : "";

    if (mode == "render" && argc == 3)
        return render (argv[2]);
    if (mode == "compare" && argc == 4)
        return compare (argv[2], argv[3]);
    if (mode == "profile" && argc == 4)
        return profile (argv[2], std::atof (argv[3]));

    std::fprintf (stderr, "usage: FullPathDump render DIR | compare DIR_A DIR_B | profile SET SECONDS\n");
    return 2;
}
