/*
 * Renders a fixed length of audio from a TarvikAudioProcessor in blocks, collects each captured
 * bus in memory, then prints levels and writes the WAV files. run drives it all: parse fills an
 * Options, the pattern song is edited as a copy and handed back, parameters are set, and only then
 * is the processor prepared and its transport started. The loop appends each block to Stereo
 * buffers, which report and write read once rendering has ended. Exit code 2 means bad arguments,
 * notes or parameter IDs, 1 a refused bus layout or a failed write, and 0 success.
 */
#pragma once

// The probe's block mode: a new project rendered through processBlock with the
// transport started, written to 24-bit WAV files.
//
//   LirrabelRenderProbe block --seconds S --rate R --block N [--tracks N]
//       [--notes "track:start:len:midi,..."|none] [--fx all] [--set id=value]...
//       [--metronome on] [--offline] [--enable-bus k]... [--track-outs] --out FILE
//
// --tracks copies track 1's notes to the other tracks (+4 and +7 semitones)
// unless --notes gives the notes (tracks 1..3, beats, MIDI note numbers);
// --enable-bus k enables "Track k Out"; --track-outs also writes every enabled
// own bus to FILE's name with "-track<k>" added. Prints limiterActive (blocks in
// which the limiter worked), clipLatch, and peak=, rms= and nonfinite= per file.

#include "support/ProcessorTestAccess.h"
#include "support/WavWriting.h"

#include "model/TarvikAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace blockProbe
{
    struct Options
    {
        double seconds = 2.0;
        double rate = 48000.0;
        int block = 512;
        int tracks = 1;
        // Kept apart from the text because run copies track 1 to the other tracks only when
        // --notes was absent.
        bool notesGiven = false;
        juce::String notes;
        bool fxAll = false;
        // Raw "id=value" texts in command-line order; run splits them, so parse does not check
        // them.
        juce::StringArray sets;
        bool metronome = false;
        bool offline = false;
        bool buses[3] { false, false, false };
        bool trackOuts = false;
        juce::String out;
    };

    inline int usage()
    {
        std::fprintf (stderr,
                      "usage: LirrabelRenderProbe block --seconds S --rate R --block N [--tracks N]\n"
                      "           [--notes \"track:start:len:midi,...\"|none] [--fx all] [--set id=value]...\n"
                      "           [--metronome on] [--offline] [--enable-bus k]... [--track-outs] --out FILE\n");
        return 2;
    }

    // Returns false for an unknown option, a missing value or a value out of range; o may then be
    // partly filled, so the caller must not use it.
    inline bool parse (int argc, const char* const* argv, Options& o)
    {
        // Starts at 2 because argv[0] is the program and argv[1] the mode word.
        for (int i = 2; i < argc; ++i)
        {
            const juce::String key (argv[i]);

            // The two options without a value come before the check for a following argument, so
            // either may stand last on the line.
            if (key == "--offline")    { o.offline = true; continue; }
            if (key == "--track-outs") { o.trackOuts = true; continue; }

            if (i + 1 >= argc)
                return false;

            const juce::String value (argv[++i]);

            if (key == "--seconds")         o.seconds = value.getDoubleValue();
            else if (key == "--rate")       o.rate = value.getDoubleValue();
            else if (key == "--block")      o.block = value.getIntValue();
            else if (key == "--tracks")     o.tracks = value.getIntValue();
            else if (key == "--notes")      { o.notesGiven = true; o.notes = value; }
            else if (key == "--fx")         { if (value != "all") return false; o.fxAll = true; }
            else if (key == "--set")        o.sets.add (value);
            else if (key == "--metronome")  o.metronome = value == "on";
            else if (key == "--out")        o.out = value;
            else if (key == "--enable-bus")
            {
                const auto k = value.getIntValue();
                if (k < 1 || k > 3)
                    return false;
                o.buses[k - 1] = true;
            }
            else
                return false;
        }

        // Text that is not a number reads as 0, which these lower limits reject. The upper limits
        // bound the memory: 600 s at 384000 Hz is 230400000 samples per channel, which still fits
        // the int frame count that write passes on.
        return o.out.isNotEmpty() && o.seconds > 0.0 && o.seconds <= 600.0 && o.rate >= 8000.0 && o.rate <= 384000.0
               && o.block >= 1 && o.block <= 65536 && o.tracks >= 1 && o.tracks <= 3;
    }

    // "track:start:len:midi,..." with tracks 1..3; "none" clears every track.
    inline bool applyNotes (SequencerSong& song, const juce::String& text)
    {
        // Clearing first means the text replaces the project's notes. A false return can leave the
        // song half filled, so the caller has to drop it.
        for (auto& track : song.tracks)
            track.count = 0;

        if (text.trim() == "none")
            return true;

        for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens (item.trim(), ":", "");

            if (fields.size() != 4)
                return false;

            // Tracks count from 1 in the text and from 0 in the array: "2:1.5:0.5:64" puts MIDI
            // note 64 on tracks[1], starting at beat 1.5 and lasting 0.5. A track field that is
            // not a number reads as 0, becomes -1 and is refused.
            const auto t = fields[0].getIntValue() - 1;
            const auto midi = fields[3].getIntValue();

            if (t < 0 || t > 2 || midi < 0 || midi > 127)
                return false;

            auto& track = song.tracks[t];

            if (track.count >= maxNotesPerTrack)
                return false;

            auto& note = track.notes[track.count];
            // The slot may still hold a note of the old song, since clearing a track only zeroes
            // its count; the reset gives the fields not set here their defaults.
            note = Note {};
            note.start = fields[1].getDoubleValue();
            note.len = fields[2].getDoubleValue();
            note.midi = (std::uint8_t) midi;
            // Follows the order in the text, not the start times: a track's first listed note gets
            // 0, the next 1.
            note.syllableIndex = track.count;
            ++track.count;
        }

        return true;
    }

    // Does nothing when tracks is 1. The shift table has three entries, so tracks must not exceed
    // 3, which parse ensures.
    inline void copyFirstTrack (SequencerSong& song, int tracks)
    {
        const int shift[3] { 0, 4, 7 };

        for (int t = 1; t < tracks; ++t)
        {
            auto& to = song.tracks[t];
            const auto& from = song.tracks[0];
            to.count = from.count;

            for (int k = 0; k < juce::jlimit (0, maxNotesPerTrack, from.count); ++k)
            {
                to.notes[k] = from.notes[k];
                // Note 60 becomes 64 on track 2 and 67 on track 3; near the top the result is
                // clamped, so 125 + 7 gives 127 instead of 132.
                to.notes[k].midi = (std::uint8_t) juce::jlimit (0, 127, from.notes[k].midi + shift[t]);
            }
        }
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Peak and RMS are taken over both channels together: one frame with left 1 and right 0 gives
    // peak 1 and RMS sqrt(1/2), about 0.707.
    inline void report (const juce::String& path, const Stereo& s)
    {
        double peak = 0.0, sum = 0.0;
        long nonFinite = 0;

        for (const auto* side : { &s.left, &s.right })
            for (float v : *side)
            {
                // A single NaN or infinity would spoil the sum, so such samples are counted and
                // left out of peak and sum; they still count in the RMS divisor.
                if (! std::isfinite (v))
                {
                    ++nonFinite;
                    continue;
                }

                peak = std::max (peak, (double) std::abs (v));
                sum += (double) v * v;
            }

        const auto count = (double) (s.left.size() + s.right.size());
        std::printf ("file=%s peak=%.6f rms=%.6f nonfinite=%ld\n", path.toRawUTF8(), peak,
                     count > 0 ? std::sqrt (sum / count) : 0.0, nonFinite);
    }

    // The left length serves as the frame count for both channels, so the two sides must be
    // equally long; take keeps them so.
    inline bool write (const juce::File& file, const Stereo& s, double rate)
    {
        const float* channels[] { s.left.data(), s.right.data() };
        return writeWavFile (file, channels, 2, (int) s.left.size(), rate, 24);
    }

    inline int run (int argc, const char* const* argv)
    {
        Options o;

        if (! parse (argc, argv, o))
            return usage();

        auto p = std::make_unique<TarvikAudioProcessor>();
        p->resetToNewProject();
        TarvikAudioProcessorTestAccess::setOfflineRender (*p, o.offline);

        juce::AudioProcessor::BusesLayout layout;
        // Unwanted track buses are added as disabled, not left out, so that track k's bus keeps
        // index k whichever others are on.
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        for (bool on : o.buses)
            layout.outputBuses.add (on ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());

        if (! p->setBusesLayout (layout))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: bus layout refused\n");
            return 1;
        }

        p->setEnabledTrackCount (o.tracks);

        auto song = std::make_unique<SequencerSong> (p->getCurrentPatternSong());

        if (o.notesGiven)
        {
            if (! applyNotes (*song, o.notes))
            {
                std::fprintf (stderr, "LirrabelRenderProbe: bad --notes\n");
                return 2;
            }
        }
        else
            copyFirstTrack (*song, o.tracks);

        p->setCurrentPatternSong (*song);

        // Runs before the --set values, so a --set can switch one of these effects off again.
        // Among the --set values a later one for the same ID wins.
        if (o.fxAll)
            for (int t = 0; t < o.tracks; ++t)
                for (auto index : { TrackParam::eqOn, TrackParam::postEqOn, TrackParam::distOn, TrackParam::compOn,
                                    TrackParam::limOn, TrackParam::modOn, TrackParam::dlyOn, TrackParam::revOn })
                    setParameterValue (*p, trackParameterId (t, index), 1.0f);

        for (const auto& s : o.sets)
        {
            const auto id = s.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = s.fromFirstOccurrenceOf ("=", false, false).trim().getFloatValue();

            if (! setParameterValue (*p, id, value))
            {
                std::fprintf (stderr, "LirrabelRenderProbe: unknown parameter %s\n", id.toRawUTF8());
                return 2;
            }
        }

        p->metronomeEnabled = o.metronome;
        p->setRateAndBufferSizeDetails (o.rate, o.block);
        p->prepareToPlay (o.rate, o.block);
        p->setTransportRunning (true);

        const auto channels = juce::jmax (2, p->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, o.block);
        juce::MidiBuffer midi;
        // 2 s at 48000 Hz is 96000 samples: 187 blocks of 512 and a last one of 256. A very short
        // time can round to 0; the loop is then skipped and report's zero-count guard applies.
        const auto total = (long) std::llround (o.seconds * o.rate);

        Stereo main;
        Stereo own[3];
        long limiterBlocks = 0;

        for (long done = 0; done < total;)
        {
            const auto n = (int) juce::jmin ((long) o.block, total - done);
            // Refers to buffer's memory without copying, so the short last block needs no second
            // allocation.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
            midi.clear();
            p->processBlock (view, midi);
            // Read after each block, so the total counts blocks, not samples, and depends on
            // --block.
            limiterBlocks += p->limiterActive.load() ? 1 : 0;

            auto take = [&] (int bus, Stereo& into)
            {
                // The bus buffer points into view, which the next block overwrites, so the samples
                // are copied out here. A mono bus fills both sides from its one channel.
                const auto b = p->getBusBuffer (view, false, bus);
                const auto* l = b.getReadPointer (0);
                const auto* r = b.getReadPointer (b.getNumChannels() > 1 ? 1 : 0);
                into.left.insert (into.left.end(), l, l + n);
                into.right.insert (into.right.end(), r, r + n);
            };

            take (0, main);

            for (int k = 0; k < 3; ++k)
                if (o.buses[k])
                    take (k + 1, own[k]);

            done += n;
        }

        std::printf ("limiterActive=%ld clipLatch=%d activeVoices=%d\n", limiterBlocks, p->clipLatch.load() ? 1 : 0,
                     p->activeVoiceCount.load());

        // A relative name is taken from the working directory; an absolute path is used as it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.out);
        report (file.getFullPathName(), main);

        if (! write (file, main, o.rate))
        {
            std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", o.out.toRawUTF8());
            return 1;
        }

        if (o.trackOuts)
        {
            bool any = false;

            for (int k = 0; k < 3; ++k)
            {
                if (! o.buses[k])
                    continue;

                any = true;
                // "mix.wav" gives "mix-track2.wav" in the same folder for k = 1.
                const auto busFile = file.getSiblingFile (file.getFileNameWithoutExtension() + "-track" + juce::String (k + 1)
                                                          + file.getFileExtension());
                report (busFile.getFullPathName(), own[k]);

                if (! write (busFile, own[k], o.rate))
                {
                    std::fprintf (stderr, "LirrabelRenderProbe: cannot write %s\n", busFile.getFullPathName().toRawUTF8());
                    return 1;
                }
            }

            // Only a notice: the main file is already written and the exit code stays 0.
            if (! any)
                std::fprintf (stderr, "LirrabelRenderProbe: --track-outs without --enable-bus writes Main Out only\n");
        }

        return 0;
    }
}
