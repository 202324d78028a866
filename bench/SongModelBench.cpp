/*
 * Times three song-model operations on full-size data: the pitch curve of each note in a track,
 * one automation value per lane, and the sanitising of three tracks. The fill helpers derive their
 * data from index arithmetic alone, so each run gets the same input. The curve and automation
 * benchmarks build their input once and reuse it, while the sanitising one works in place and so
 * needs a fresh copy before each call. The item counts turn the rates into notes or lanes per
 * second.
 */
#include "model/SongModel.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
    /** A full track: 256 notes in phrases of four with breath rests, a chord now
        and then, and some muted notes. */
    void fillFullTrack (TrackNotes& track)
    {
        track.count = maxNotesPerTrack;

        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = track.notes[i];
            note = Note {};
            // Phrases start 3 beats apart and their notes 0.625 apart: note 5 falls at 1 * 3.0 + 1
            // * 0.625 = 3.625.
            note.start = (i / 4) * 3.0 + (i % 4) * 0.625;
            note.len = i % 4 == 3 ? 1.2 : 0.5;
            note.midi = static_cast<std::uint8_t> (50 + (i * 5) % 17);
            note.lnk = i % 4 != 3 ? 1 : 0;
            note.mut = i % 37 == 0 ? 1 : 0;

            // Index 0 also divides by 29, so the second test keeps it from reading notes[-1]. Note
            // 29 takes the 21.0 of note 28 in place of its own 21.625.
            if (i % 29 == 0 && i > 0)
                note.start = track.notes[i - 1].start; // chord partner
        }
    }

    void fillFullLane (AutomationLane& lane, int seed)
    {
        lane.count = maxAutomationPoints;

        for (int i = 0; i < maxAutomationPoints; ++i)
        {
            lane.points[i].beat = i * 0.5;
            // Values cycle through 0.0 to 1.0 and curves through -1.0 to 1.0; the seed shifts both
            // cycles so that lanes differ. It must not be negative, or the remainders could leave
            // these ranges.
            lane.points[i].value = static_cast<float> ((i * 7 + seed) % 11) / 10.0f;
            lane.points[i].curve = static_cast<float> ((i + seed) % 5 - 2) * 0.5f;
        }
    }

    void fillShuffledTracks (TrackNotes tracks[numTracks])
    {
        for (int t = 0; t < numTracks; ++t)
        {
            auto& track = tracks[t];
            track.count = maxNotesPerTrack;

            for (int i = 0; i < maxNotesPerTrack; ++i)
            {
                auto& note = track.notes[i];
                note = Note {};
                // 97 is odd and so shares no factor with 256: each start occurs once per track but
                // out of order, in track 0 as 0, 24.25, 48.5, 8.75.
                note.start = static_cast<double> ((i * 97 + t * 13) % maxNotesPerTrack) * 0.25;
                note.midi = static_cast<std::uint8_t> (20 + (i * 31) % 95);
                note.len = (i % 3) * 0.4;
                note.psl = static_cast<std::int8_t> ((i % 41) - 20);

                if (i % 6 == 0)
                    std::memcpy (note.txt, "-", 2);
            }
        }
    }
}

static void BM_PitchCurveFullTrack (benchmark::State& state)
{
    auto track = std::make_unique<TrackNotes>();
    fillFullTrack (*track);
    float curve[pitchCurvePoints];

    for (auto _ : state)
    {
        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            computeNotePitchCurve (*track, i, 40.0f, curve);
            benchmark::DoNotOptimize (curve);
        }

        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * maxNotesPerTrack);
}
BENCHMARK (BM_PitchCurveFullTrack)->Unit (benchmark::kMicrosecond);

static void BM_AutomationFifteenLanes (benchmark::State& state)
{
    // One block's automation: one value per lane of all three tracks.
    auto song = std::make_unique<SequencerSong>();

    for (int t = 0; t < numTracks; ++t)
        for (int l = 0; l < numAutomationLanes; ++l)
            fillFullLane (song->tracks[t].lanes[l], t * numAutomationLanes + l);

    double beat = 0.0;

    for (auto _ : state)
    {
        for (int t = 0; t < numTracks; ++t)
            for (int l = 0; l < numAutomationLanes; ++l)
                benchmark::DoNotOptimize (automationValueAt (song->tracks[t].lanes[l], beat, automationLaneNeutralValue (l)));

        // About one 512-sample block at 120 BPM and 48 kHz, wrapping over the lanes.
        beat += 0.0213;
        // Subtracting keeps the remainder, so later passes sample the lanes at slightly different
        // beats.
        if (beat > 32.0)
            beat -= 32.0;
    }

    state.SetItemsProcessed (state.iterations() * numTracks * numAutomationLanes);
}
BENCHMARK (BM_AutomationFifteenLanes)->Unit (benchmark::kNanosecond);

static void BM_SanitiseThreeFullTracks (benchmark::State& state)
{
    auto pristine = std::make_unique<SequencerSong>();
    fillShuffledTracks (pristine->tracks);
    auto work = std::make_unique<SequencerSong>();
    const int counts[numTracks] = { 40, 0, 128 };

    for (auto _ : state)
    {
        state.PauseTiming();
        // Without this restore, later iterations would time tracks that were already sanitised.
        // Here sizeof sees the array member, not a pointer, so all tracks are copied.
        std::memcpy (static_cast<void*> (work->tracks), pristine->tracks, sizeof (pristine->tracks));
        state.ResumeTiming();

        sanitiseTrackNotes (work->tracks, counts);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * numTracks * maxNotesPerTrack);
}
BENCHMARK (BM_SanitiseThreeFullTracks)->Unit (benchmark::kMicrosecond);
