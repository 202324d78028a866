// Renders the demo project once per voice preset, offline, and compares two
// sets of such renders: the check that a faster engine still sings the same
// samples.
//
//   VoiceRenderDump render DIR     writes DIR/<set>_m<machine>_v<voice>.f32
//                                  (interleaved stereo float, 48 kHz)
//   VoiceRenderDump compare A B    per render: RMS of A and the largest
//                                  |A - B| in dB relative to that RMS, and
//                                  the largest third-octave band-level
//                                  difference (phase aside)
//
// Four sets: "plain" is the project as it comes (demo line on track 1, the
// voice's own sound), "busy" adds harmony, vibrato, glide, grit, whisper,
// width, pan and the voice EQ, "fx" switches every track effect on, and
// "fxswitch" starts with every effect on, turns them all off after 3 s and
// the compressor alone on again after 7 s.

#include "../../tests/support/ProcessorTestAccess.h"
#include "engine/MachineTable.h"
#include "RenderFiles.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    std::string renderName (const char* set, int machine, int voice)
    {
        return std::string (set) + "_m" + std::to_string (machine + 1) + "_v" + std::to_string (voice + 1) + ".f32";
    }

    constexpr const char* sets[] = { "plain", "busy", "fx", "fxswitch" };

    void setEffects (TarvikAudioProcessor& p, bool on)
    {
        for (auto index : { TrackParam::distOn, TrackParam::compOn, TrackParam::limOn, TrackParam::modOn,
                            TrackParam::dlyOn, TrackParam::revOn })
            setParameterValue (p, trackParameterId (0, index), on ? 1.0f : 0.0f);
    }

    std::vector<float> renderVoice (int machine, int voice, const std::string& kind)
    {
        const bool busy = kind == "busy";
        auto p = std::make_unique<TarvikAudioProcessor>();
        TarvikAudioProcessorTestAccess::setOfflineRender (*p, true);

        const auto set = [&] (int index, float value) { setParameterValue (*p, trackParameterId (0, index), value); };
        const int voices = machineTable[machine].voiceCount;

        set (TrackParam::machine, (float) (machine + 1));
        set (TrackParam::voice, voices > 1 ? (float) voice / (float) (voices - 1) : 0.0f);
        setParameterValue (*p, globalParameterId (GlobalParam::masterLim), 0.0f);

        if (busy)
        {
            set (TrackParam::harmonize, 6.0f);
            set (TrackParam::harmMode, (float) (machine % 6));
            set (TrackParam::jitterFlutter, 5.0f);
            set (TrackParam::speedGlide, 3.0f);
            set (TrackParam::grit, 2.5f);
            set (TrackParam::whisper, 20.0f);
            set (TrackParam::width, 0.7f);
            set (TrackParam::pan, -0.3f);
            set (TrackParam::formant, 12.0f);
            set (TrackParam::eqHp, 90.0f);
            set (TrackParam::eqLow, 3.0f);
            set (TrackParam::eqMid, -4.0f);
            set (TrackParam::eqHigh, 2.5f);
            set (TrackParam::eqLp, 12000.0f);
        }

        if (kind == "fx" || kind == "fxswitch")
            setEffects (*p, true);

        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        p->requestTransportReset();
        p->setTransportRunning (true);

        const int total = (int) rate * 9; // the 16-beat demo pattern at 120 BPM and a second of release
        std::vector<float> out ((size_t) total * 2);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < total; done += blockSize)
        {
            const int n = std::min (blockSize, total - done);

            if (kind == "fxswitch" && done == blockSize * (int) (3.0 * rate / blockSize))
                setEffects (*p, false);
            if (kind == "fxswitch" && done == blockSize * (int) (7.0 * rate / blockSize))
                setParameterValue (*p, trackParameterId (0, TrackParam::compOn), 1.0f);

            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            p->processBlock (buffer, midi);

            copyInterleaved (buffer, n, out, done);
        }

        return out;
    }

    int render (const std::string& dir)
    {
        for (const char* set : sets)
            for (int m = 0; m < numMachines; ++m)
                for (int v = 0; v < machineTable[m].voiceCount; ++v)
                {
                    const auto samples = renderVoice (m, v, set);
                    std::ofstream file (dir + "/" + renderName (set, m, v), std::ios::binary);
                    file.write (reinterpret_cast<const char*> (samples.data()),
                                (std::streamsize) (samples.size() * sizeof (float)));
                }

        return 0;
    }

    int compare (const std::string& a, const std::string& b)
    {
        double worst = -400.0, worstBands = 0.0;
        std::string worstName;

        for (const char* set : sets)
            for (int m = 0; m < numMachines; ++m)
                for (int v = 0; v < machineTable[m].voiceCount; ++v)
                {
                    const auto name = renderName (set, m, v);
                    std::vector<float> x, y;

                    if (! readFloats (a + "/" + name, x) || ! readFloats (b + "/" + name, y) || x.size() != y.size())
                    {
                        std::printf ("%-22s missing or of another length\n", name.c_str());
                        return 1;
                    }

                    const auto d = renderDifference (x, y);
                    const double bandsDb = d.largest > 0.0 ? spectralDifference (x, y, rate) : 0.0;
                    std::printf ("%-22s %-20s rms %.4f  max diff %.3e  %8.1f dB  bands %.2f dB\n", name.c_str(),
                                 machineTable[m].voices[v].name, d.rms, d.largest, d.db, bandsDb);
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
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::string mode = argc > 1 ? argv[1] : "";

    if (mode == "render" && argc == 3)
        return render (argv[2]);
    if (mode == "compare" && argc == 4)
        return compare (argv[2], argv[3]);

    std::fprintf (stderr, "usage: VoiceRenderDump render DIR | compare DIR_A DIR_B\n");
    return 2;
}
