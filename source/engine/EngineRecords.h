#pragma once

// Plain records passed between the processor, the synthesiser, the voices, the
// track effects and the editor. All are fixed size, pointer-free and copied
// whole; builders fill every field before handing a record on. The member
// initialisers are the values that stand when nothing else is known.

#include <cstdint>
#include <type_traits>

/** Per-note expression handed to the voice that sings the note. */
struct NoteExpression
{
    float formant = 0.0f;            // note frm, -50..50
    float vibrato = 0.0f;            // note vib x 0.1, -5..5
    float whisper = 0.0f;            // note whs x 0.01, -0.5..0.5
    float slide = 0.0f;              // note psl, semitones -12..12
    float lengthSeconds = 0.5f;      // sounding length
    float breath = 0.0f;             // breath at the note's end, 0..1
    std::uint8_t fromNote = 0;       // values were taken from a Note
    std::uint8_t slideFlag = 0;      // note sld
    std::uint8_t continuation = 0;   // note text is "-" or "_": keep the sounding vowel
    std::uint8_t hasPitchCurve = 0;  // pitchCurve holds a curve
    float pitchCurve[24] = {};       // semitones, one value per curve point
};

/** One scheduled note-on or note-off inside an audio block. */
struct RenderEvent
{
    std::int32_t sampleOffset = 0;      // 0..blockLength-1
    std::int32_t track = 0;             // 0..2
    std::int32_t noteIndex = -1;        // index into the track's notes, -1 for none
    std::int32_t pitch = 60;            // MIDI note
    std::int32_t syllable = 0;          // lyric syllable number
    std::int32_t overrideSyllable = -1; // note-text syllable number, -1 for none
    float velocity = 0.8f;              // 0..1
    std::uint8_t isNoteOn = 0;          // 1 note-on, 0 note-off
    NoteExpression expression;          // read for note-ons only
};

/** Most events one block schedules. */
constexpr int maxRenderEvents = 64;

/** Block order: earlier offsets first; at one offset, note-offs before note-ons. */
inline bool renderEventLess (const RenderEvent& a, const RenderEvent& b) noexcept
{
    if (a.sampleOffset != b.sampleOffset)
        return a.sampleOffset < b.sampleOffset;

    // Any non-zero flag counts as a note-on, so the order stays strict and weak.
    return a.isNoteOn == 0 && b.isNoteOn != 0;
}

/** One entry of the live FIFO, message thread to audio thread. */
struct LiveMidiEvent
{
    enum Kind : std::uint8_t
    {
        noteOn = 0,
        noteOff = 1,
        pitchWheel = 2,
        modWheel = 3
    };

    std::uint8_t kind = noteOn;
    std::uint8_t directed = 0;          // 1: piano-roll preview of a pattern note on a track
    std::uint8_t note = 0;              // 0..127
    std::uint8_t velocity = 0;          // 1..127
    std::int8_t track = 0;              // 0..2, -1 for the active track
    std::int16_t syllable = 0;          // lyric syllable number, -1 for none
    std::int16_t overrideSyllable = 0;  // note-text syllable number, -1 for none
    std::int16_t noteIndex = 0;         // note of the current pattern's track, -1 for none
    std::int16_t value = 0;             // pitch wheel 0..16383, mod wheel 0..127, 8192 in note events
};

/** One note recorded while playing, audio thread to editor. */
struct RecordedNoteEvent
{
    std::int32_t track = 0;   // 0..2
    std::int32_t pitch = 0;   // 24..108
    float velocity = 0.0f;    // 0.05..1
    double startBeat = 0.0;   // inside the pattern, >= 0
    double lengthBeats = 0.0; // >= 0.125
};

/** One track's part of the sound snapshot. */
struct TrackSoundRecord
{
    std::int32_t machine = 3;        // 0..9
    std::int32_t voice = 0;          // preset index on the machine
    float gain = 1.0f;               // linear; 0 when muted, disabled or soloed away
    float pan = 0.0f;                // -1..1
    float width = 0.0f;              // 0..1
    std::uint8_t eqOn = 1;
    float eqHp = 20.0f;              // Hz 20..400
    float eqLowHz = 160.0f;          // Hz 50..600
    float eqLow = 0.0f;              // dB -24..18
    float eqMid = 0.0f;              // dB -24..18
    float eqMidHz = 1200.0f;         // Hz 200..5000
    float eqMidQ = 1.1f;             // 0.5..6
    float eqHighHz = 2800.0f;        // Hz 1200..12000
    float eqHigh = 0.0f;             // dB -24..18
    float eqLp = 20000.0f;           // Hz 1500..20000
    float formant = 0.0f;            // -50..50
    float grit = 0.0f;               // 0..10
    float harmonize = 0.0f;          // 0..10
    std::int32_t harmonizeMode = 0;  // 0..5
    float whisper = 0.0f;            // 0..1
    float vibrato = 0.0f;            // 0..10
    float glide = 0.0f;              // 0..10
    float pitchOffset = 0.0f;        // semitones from the pitch automation lane
};

/** The sound snapshot every voice copies: a header and one record per track. */
struct TrackSound
{
    std::int32_t activeTrack = 0;    // 0..enabledTracks-1
    float bendRange = 2.0f;          // semitones 1..24
    float modWheel = 0.0f;           // 0..1
    std::int32_t modTarget = 0;      // 0 vibrato, 1 formant, 2 grit, 3 whisper
    TrackSoundRecord tracks[3];
};

/** Sets header and all three track records to their initial values. */
void initTrackSound (TrackSound& sound) noexcept;

/** One track's effect settings for one block. */
struct TrackFxParams
{
    std::uint8_t bypass = 0;
    std::uint8_t distOn = 0;
    std::int32_t distMode = 0;          // 0..5
    float distDrive = 0.35f;
    float distTone = 0.65f;
    float distAmount = 0.6f;
    std::uint8_t compOn = 0;
    float compThresholdDb = -18.0f;     // -40..0
    float compRatio = 4.0f;             // 1.5..12
    float compAttackMs = 8.0f;          // 1..80
    float compReleaseMs = 120.0f;       // 30..500
    float compMakeupDb = 3.0f;          // 0..18
    float deEss = 0.0f;
    std::uint8_t limOn = 0;
    float limCeilingDb = -0.3f;         // -12..0
    std::uint8_t modOn = 0;
    std::int32_t modMode = 0;           // 0..2
    float modDepth = 0.45f;
    float modRateHz = 0.85f;            // 0.05..16.5
    float modSpread = 0.5f;
    float modFeedback = 0.25f;          // -1..1
    float modAmount = 0.5f;
    std::uint8_t dlyOn = 0;
    std::uint8_t dlySync = 1;
    std::uint8_t dlyPingPong = 1;
    float dlyTime = 0.42f;              // used only when the parameter is missing
    float dlyFeedback = 0.35f;
    float dlyPan = 0.0f;                // -1..1
    float dlyAmount = 0.35f;
    float dlyDuck = 0.0f;
    std::uint8_t revOn = 0;
    std::int32_t revMode = 1;           // 0..4
    float revDecay = 0.45f;
    float revSize = 0.55f;
    float revDamp = 0.4f;
    float revEarly = 0.45f;
    float revAmount = 0.32f;
    float revDuck = 0.0f;
    std::uint8_t postEqOn = 1;
    float postEqHp = 20.0f;             // Hz 20..400
    float postEqLowHz = 160.0f;         // Hz 50..600
    float postEqLow = 0.0f;             // dB -24..18
    float postEqMid = 0.0f;             // dB -24..18
    float postEqMidHz = 1200.0f;        // Hz 200..5000
    float postEqMidQ = 1.1f;            // 0.5..6
    float postEqHighHz = 2800.0f;       // Hz 1200..12000
    float postEqHigh = 0.0f;            // dB -24..18
    float postEqLp = 20000.0f;          // Hz 1500..20000
};

static_assert (std::is_trivially_copyable_v<NoteExpression>);
static_assert (std::is_trivially_copyable_v<RenderEvent>);
static_assert (std::is_trivially_copyable_v<LiveMidiEvent>);
static_assert (std::is_trivially_copyable_v<RecordedNoteEvent>);
static_assert (std::is_trivially_copyable_v<TrackSoundRecord>);
static_assert (std::is_trivially_copyable_v<TrackSound>);
static_assert (std::is_trivially_copyable_v<TrackFxParams>);
