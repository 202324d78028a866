/*
 * Pins down the plain records that carry notes, track sound and effect settings through the
 * engine. Compile-time checks fix field types and array sizes, so a changed width stops the build
 * before a test runs. The tests then compare default-made records with a table of expected values,
 * check that the track sound initialiser reaches the same values from garbage memory, and check
 * that the event comparison is a valid sort order. The tables hold everything as double, so one
 * comparison loop serves integer and float fields alike.
 */
#include "engine/EngineRecords.h"
#include "model/SongModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

// Widths the FIFOs and the audio thread rely on.
static_assert (std::is_same_v<decltype (LiveMidiEvent::kind), std::uint8_t>);
// These checks compare exact types, so even a change from unsigned to signed at the same size
// fails.
static_assert (std::is_same_v<decltype (LiveMidiEvent::directed), std::uint8_t>);
static_assert (std::is_same_v<decltype (LiveMidiEvent::note), std::uint8_t>);
static_assert (std::is_same_v<decltype (LiveMidiEvent::velocity), std::uint8_t>);
// A signed byte ends at 127, so a track number above that would not survive the trip through this
// record.
static_assert (std::is_same_v<decltype (LiveMidiEvent::track), std::int8_t>);
// Signed 16 bits leave room for -1, the starting value RenderEvent uses for its noteIndex and
// overrideSyllable.
static_assert (std::is_same_v<decltype (LiveMidiEvent::syllable), std::int16_t>);
static_assert (std::is_same_v<decltype (LiveMidiEvent::overrideSyllable), std::int16_t>);
static_assert (std::is_same_v<decltype (LiveMidiEvent::noteIndex), std::int16_t>);
static_assert (std::is_same_v<decltype (LiveMidiEvent::value), std::int16_t>);
// Wider than the same fields in LiveMidiEvent: copying from there to here keeps each value, -1
// included, while the way back would cut anything above 32767.
static_assert (std::is_same_v<decltype (RenderEvent::syllable), std::int32_t>);
static_assert (std::is_same_v<decltype (RenderEvent::overrideSyllable), std::int32_t>);
static_assert (std::is_same_v<decltype (RecordedNoteEvent::startBeat), double>);
static_assert (std::is_same_v<decltype (RecordedNoteEvent::lengthBeats), double>);
// Comparing the whole array type checks element type and length together. The table below reads
// point 23, so the curve needs at least 24 points.
static_assert (std::is_same_v<decltype (NoteExpression::pitchCurve), float[pitchCurvePoints]>);
// Ties the array length to the constant that loops over tracks use as their bound; a mismatch
// would let such a loop run off the end or miss tracks.
static_assert (std::extent_v<decltype (TrackSound::tracks)> == numTracks);
// Standard layout rules out virtual functions and mixed access levels, so the fields sit in memory
// in the order they are declared.
static_assert (std::is_standard_layout_v<TrackSound> && std::is_standard_layout_v<TrackFxParams>);

namespace
{
    // One row of an expected-value table. The constructor is a template and not explicit, so a
    // braced row can take an integer or a float field directly. Turning a float or an integer of
    // up to 32 bits into a double loses nothing, which is why the later comparison can be exact.
    struct Field
    {
        template <typename T>
        Field (const char* n, T a, double e) : name (n), actual (static_cast<double> (a)), expected (e) {}

        const char* name;
        double actual;
        double expected;
    };

    // Widens a float constant the way the field itself is widened. 0.8f becomes about 0.800000012
    // as a double, which is not equal to the literal 0.8; values such as 0.5 and 0.25 are exact in
    // both types and need no call.
    double d (float v) { return static_cast<double> (v); }

    // Walks a half-open range, last excluded. EXPECT lets the loop go on after a mismatch, so one
    // run names all the wrong fields and not just the first.
    void expectFields (const Field* first, const Field* last)
    {
        for (auto f = first; f != last; ++f)
            EXPECT_EQ (f->actual, f->expected) << f->name;
    }
}

TEST (EngineRecords, InitialValues)
{
    const NoteExpression ne {};
    const RenderEvent re {};
    const TrackSound ts {};
    const TrackSoundRecord& tr = ts.tracks[0];
    const TrackFxParams fx {};
    // The empty braces matter for members without an initial value of their own: they start at
    // zero, where a plain declaration would leave them undefined.
    const LiveMidiEvent live {};
    const RecordedNoteEvent rec {};

    // A default changed in the header must be changed here as well. Several are not zero, such as
    // RenderEvent's pitch of 60 and noteIndex of -1, so clearing a record's bytes does not give
    // its defaults.
    const Field fields[] = {
        { "NoteExpression.formant", ne.formant, 0 },
        { "NoteExpression.vibrato", ne.vibrato, 0 },
        { "NoteExpression.whisper", ne.whisper, 0 },
        { "NoteExpression.slide", ne.slide, 0 },
        { "NoteExpression.lengthSeconds", ne.lengthSeconds, 0.5 },
        { "NoteExpression.breath", ne.breath, 0 },
        { "NoteExpression.fromNote", ne.fromNote, 0 },
        { "NoteExpression.slideFlag", ne.slideFlag, 0 },
        { "NoteExpression.continuation", ne.continuation, 0 },
        { "NoteExpression.hasPitchCurve", ne.hasPitchCurve, 0 },
        { "NoteExpression.pitchCurve[0]", ne.pitchCurve[0], 0 },
        { "NoteExpression.pitchCurve[23]", ne.pitchCurve[23], 0 },

        { "RenderEvent.sampleOffset", re.sampleOffset, 0 },
        { "RenderEvent.track", re.track, 0 },
        { "RenderEvent.noteIndex", re.noteIndex, -1 },
        { "RenderEvent.pitch", re.pitch, 60 },
        { "RenderEvent.syllable", re.syllable, 0 },
        { "RenderEvent.overrideSyllable", re.overrideSyllable, -1 },
        { "RenderEvent.velocity", re.velocity, d (0.8f) },
        { "RenderEvent.isNoteOn", re.isNoteOn, 0 },
        { "RenderEvent.expression.lengthSeconds", re.expression.lengthSeconds, 0.5 },

        { "TrackSound.activeTrack", ts.activeTrack, 0 },
        { "TrackSound.bendRange", ts.bendRange, 2 },
        { "TrackSound.modWheel", ts.modWheel, 0 },
        { "TrackSound.modTarget", ts.modTarget, 0 },

        { "TrackSoundRecord.machine", tr.machine, 3 },
        { "TrackSoundRecord.voice", tr.voice, 0 },
        { "TrackSoundRecord.gain", tr.gain, 1 },
        { "TrackSoundRecord.pan", tr.pan, 0 },
        { "TrackSoundRecord.width", tr.width, 0 },
        { "TrackSoundRecord.eqOn", tr.eqOn, 1 },
        { "TrackSoundRecord.eqHp", tr.eqHp, 20 },
        { "TrackSoundRecord.eqLowHz", tr.eqLowHz, 160 },
        { "TrackSoundRecord.eqLow", tr.eqLow, 0 },
        { "TrackSoundRecord.eqMid", tr.eqMid, 0 },
        { "TrackSoundRecord.eqMidHz", tr.eqMidHz, 1200 },
        { "TrackSoundRecord.eqMidQ", tr.eqMidQ, d (1.1f) },
        { "TrackSoundRecord.eqHighHz", tr.eqHighHz, 2800 },
        { "TrackSoundRecord.eqHigh", tr.eqHigh, 0 },
        { "TrackSoundRecord.eqLp", tr.eqLp, 20000 },
        { "TrackSoundRecord.formant", tr.formant, 0 },
        { "TrackSoundRecord.grit", tr.grit, 0 },
        { "TrackSoundRecord.harmonize", tr.harmonize, 0 },
        { "TrackSoundRecord.harmonizeMode", tr.harmonizeMode, 0 },
        { "TrackSoundRecord.whisper", tr.whisper, 0 },
        { "TrackSoundRecord.vibrato", tr.vibrato, 0 },
        { "TrackSoundRecord.glide", tr.glide, 0 },
        { "TrackSoundRecord.pitchOffset", tr.pitchOffset, 0 },

        { "TrackFxParams.bypass", fx.bypass, 0 },
        { "TrackFxParams.distOn", fx.distOn, 0 },
        { "TrackFxParams.distMode", fx.distMode, 0 },
        { "TrackFxParams.distDrive", fx.distDrive, d (0.35f) },
        { "TrackFxParams.distTone", fx.distTone, d (0.65f) },
        { "TrackFxParams.distAmount", fx.distAmount, d (0.6f) },
        { "TrackFxParams.compOn", fx.compOn, 0 },
        { "TrackFxParams.compThresholdDb", fx.compThresholdDb, -18 },
        { "TrackFxParams.compRatio", fx.compRatio, 4 },
        { "TrackFxParams.compAttackMs", fx.compAttackMs, 8 },
        { "TrackFxParams.compReleaseMs", fx.compReleaseMs, 120 },
        { "TrackFxParams.compMakeupDb", fx.compMakeupDb, 3 },
        { "TrackFxParams.deEss", fx.deEss, 0 },
        { "TrackFxParams.limOn", fx.limOn, 0 },
        { "TrackFxParams.limCeilingDb", fx.limCeilingDb, d (-0.3f) },
        { "TrackFxParams.modOn", fx.modOn, 0 },
        { "TrackFxParams.modMode", fx.modMode, 0 },
        { "TrackFxParams.modDepth", fx.modDepth, d (0.45f) },
        { "TrackFxParams.modRateHz", fx.modRateHz, d (0.85f) },
        { "TrackFxParams.modSpread", fx.modSpread, 0.5 },
        { "TrackFxParams.modFeedback", fx.modFeedback, 0.25 },
        { "TrackFxParams.modAmount", fx.modAmount, 0.5 },
        { "TrackFxParams.dlyOn", fx.dlyOn, 0 },
        { "TrackFxParams.dlySync", fx.dlySync, 1 },
        { "TrackFxParams.dlyPingPong", fx.dlyPingPong, 1 },
        { "TrackFxParams.dlyTime", fx.dlyTime, d (0.42f) },
        { "TrackFxParams.dlyFeedback", fx.dlyFeedback, d (0.35f) },
        { "TrackFxParams.dlyPan", fx.dlyPan, 0 },
        { "TrackFxParams.dlyAmount", fx.dlyAmount, d (0.35f) },
        { "TrackFxParams.dlyDuck", fx.dlyDuck, 0 },
        { "TrackFxParams.revOn", fx.revOn, 0 },
        { "TrackFxParams.revMode", fx.revMode, 1 },
        { "TrackFxParams.revDecay", fx.revDecay, d (0.45f) },
        { "TrackFxParams.revSize", fx.revSize, d (0.55f) },
        { "TrackFxParams.revDamp", fx.revDamp, d (0.4f) },
        { "TrackFxParams.revEarly", fx.revEarly, d (0.45f) },
        { "TrackFxParams.revAmount", fx.revAmount, d (0.32f) },
        { "TrackFxParams.revDuck", fx.revDuck, 0 },
        { "TrackFxParams.postEqOn", fx.postEqOn, 1 },
        { "TrackFxParams.postEqHp", fx.postEqHp, 20 },
        { "TrackFxParams.postEqLowHz", fx.postEqLowHz, 160 },
        { "TrackFxParams.postEqLow", fx.postEqLow, 0 },
        { "TrackFxParams.postEqMid", fx.postEqMid, 0 },
        { "TrackFxParams.postEqMidHz", fx.postEqMidHz, 1200 },
        { "TrackFxParams.postEqMidQ", fx.postEqMidQ, d (1.1f) },
        { "TrackFxParams.postEqHighHz", fx.postEqHighHz, 2800 },
        { "TrackFxParams.postEqHigh", fx.postEqHigh, 0 },
        { "TrackFxParams.postEqLp", fx.postEqLp, 20000 },

        // No initial values are given for the two FIFO records; they start zeroed.
        { "LiveMidiEvent.track", live.track, 0 },
        { "LiveMidiEvent.value", live.value, 0 },
        { "RecordedNoteEvent.lengthBeats", rec.lengthBeats, 0 },
    };

    expectFields (std::begin (fields), std::end (fields));

    // The table samples the curve at two points; this covers the rest.
    for (float p : ne.pitchCurve)
        EXPECT_EQ (p, 0.0f);
}

TEST (EngineRecords, InitTrackSoundOverwritesEveryTrack)
{
    // The object is filled with 0x5a bytes, so a field the initialiser skips cannot look right by
    // luck: a 32-bit integer would read 1515870810 and a float about 1.5e16. The cast to void*
    // tells the compiler that overwriting a class object byte by byte is intended.
    TrackSound sound;
    std::memset (static_cast<void*> (&sound), 0x5a, sizeof (sound));

    initTrackSound (sound);

    EXPECT_EQ (sound.activeTrack, 0);
    EXPECT_EQ (sound.bendRange, 2.0f);
    EXPECT_EQ (sound.modWheel, 0.0f);
    EXPECT_EQ (sound.modTarget, 0);

    for (int t = 0; t < numTracks; ++t)
    {
        // Field names repeat for each track, so the trace is what tells which track a failure
        // belongs to.
        SCOPED_TRACE ("track " + std::to_string (t));
        const auto& r = sound.tracks[t];
        // The same values as the TrackSoundRecord rows in InitialValues: default construction and
        // initTrackSound must agree, so a new default has to go into both tables.
        const Field fields[] = {
            { "machine", r.machine, 3 },      { "voice", r.voice, 0 },          { "gain", r.gain, 1 },
            { "pan", r.pan, 0 },              { "width", r.width, 0 },          { "eqOn", r.eqOn, 1 },
            { "eqHp", r.eqHp, 20 },           { "eqLowHz", r.eqLowHz, 160 },    { "eqLow", r.eqLow, 0 },
            { "eqMid", r.eqMid, 0 },          { "eqMidHz", r.eqMidHz, 1200 },   { "eqMidQ", r.eqMidQ, d (1.1f) },
            { "eqHighHz", r.eqHighHz, 2800 }, { "eqHigh", r.eqHigh, 0 },        { "eqLp", r.eqLp, 20000 },
            { "formant", r.formant, 0 },      { "grit", r.grit, 0 },            { "harmonize", r.harmonize, 0 },
            { "harmonizeMode", r.harmonizeMode, 0 }, { "whisper", r.whisper, 0 }, { "vibrato", r.vibrato, 0 },
            { "glide", r.glide, 0 },          { "pitchOffset", r.pitchOffset, 0 },
        };
        expectFields (std::begin (fields), std::end (fields));
    }
}

namespace
{
    // Builds an event with the three fields the ordering tests vary and leaves the others at their
    // defaults.
    RenderEvent event (int offset, bool on, int pitch)
    {
        RenderEvent e;
        e.sampleOffset = offset;
        e.isNoteOn = on ? 1 : 0;
        e.pitch = pitch;
        return e;
    }
}

TEST (EngineRecords, RenderEventLessPutsNoteOffsFirstAtEqualOffsets)
{
    // Each offset gives a note-on and then a note-off, the wrong order at equal offsets, so
    // sorting has work to do. The vector's size feeds the pitch, which runs from 60 to 75 and
    // keeps the events apart.
    std::vector<RenderEvent> events;

    for (int offset : { 0, 0, 3, 3, 3, 17, 63, 63 })
    {
        events.push_back (event (offset, true, 60 + static_cast<int> (events.size())));
        events.push_back (event (offset, false, 60 + static_cast<int> (events.size())));
    }

    // A stray non-zero flag still sorts as a note-on.
    RenderEvent odd = event (3, true, 99);
    odd.isNoteOn = 2;
    events.push_back (odd);

    // A fixed seed gives the same shuffles on each run with a given library, so a failing round
    // can be repeated.
    std::mt19937 random (1234);

    for (int round = 0; round < 50; ++round)
    {
        std::shuffle (events.begin(), events.end(), random);
        // Sorts a copy, so the next round shuffles the list itself. std::sort may reorder ties,
        // and the checks therefore look at offset and on/off alone.
        auto sorted = events;
        std::sort (sorted.begin(), sorted.end(), renderEventLess);

        // Neighbouring pairs are enough: if no note-on is directly followed by a note-off at its
        // own offset, the note-offs there all come first.
        for (std::size_t i = 1; i < sorted.size(); ++i)
        {
            const auto& p = sorted[i - 1];
            const auto& q = sorted[i];
            ASSERT_LE (p.sampleOffset, q.sampleOffset);

            if (p.sampleOffset == q.sampleOffset)
                ASSERT_FALSE (p.isNoteOn != 0 && q.isNoteOn == 0) << "note-on before note-off at " << p.sampleOffset;
        }
    }

    // Strict weak ordering: irreflexive, asymmetric, and ties are transitive.
    for (const auto& a : events)
    {
        // std::sort requires these properties; with a comparison that breaks them its behaviour is
        // undefined, which can mean reading outside the range.
        EXPECT_FALSE (renderEventLess (a, a));

        for (const auto& b : events)
        {
            if (renderEventLess (a, b))
                EXPECT_FALSE (renderEventLess (b, a));

            for (const auto& c : events)
            {
                // Two events tie when neither sorts before the other.
                const bool abTie = ! renderEventLess (a, b) && ! renderEventLess (b, a);
                const bool bcTie = ! renderEventLess (b, c) && ! renderEventLess (c, b);
                const bool acTie = ! renderEventLess (a, c) && ! renderEventLess (c, a);

                if (abTie && bcTie)
                    EXPECT_TRUE (acTie);
            }
        }
    }

    const auto on = event (5, true, 60);
    // The note-off has the higher pitch, so an order that looked at pitch before on/off would fail
    // the next check.
    const auto off = event (5, false, 72);
    EXPECT_TRUE (renderEventLess (off, on));
    EXPECT_FALSE (renderEventLess (on, off));
    EXPECT_FALSE (renderEventLess (on, event (5, true, 40)));
    // Offset outranks on/off: a note-on at 4 still goes before a note-off at 5.
    EXPECT_TRUE (renderEventLess (event (4, true, 60), off));
}
