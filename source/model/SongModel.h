#pragma once

// The fixed-size records that carry all musical content, and the free helpers
// every subsystem applies to them. The records are copied whole, by value,
// between the processor, the audio thread's copies, the piano roll and undo.

#include "lyrics/SyllableRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <type_traits>

constexpr int maxNotesPerTrack = 256;
constexpr int numTracks = 3;
constexpr int numPatterns = 12;
/** Characters a pattern name keeps; an empty name shows the pattern's number. */
constexpr int maxPatternNameLength = 14;
constexpr int numAutomationLanes = 5;
constexpr int maxAutomationPoints = 64;
constexpr int pitchCurvePoints = 24;

constexpr double minNoteLengthBeats = 0.03125;
constexpr int minNoteMidi = 24;
constexpr int maxNoteMidi = 108;

/** One note of one track. */
struct Note
{
    double start = 0.0;             // beats from the pattern start
    double len = 1.0;               // beats, at least 1/32
    std::uint8_t midi = 60;         // 24..108
    std::uint8_t vel = 105;         // 1..127
    std::int16_t syllableIndex = 0; // derived by sanitiseTrackNotes, never saved
    std::int16_t noteTextIndex = -1;
    char txt[16] = {};              // own lyric, UTF-8, "-" or "_" hold the previous vowel
    std::int8_t frm = 0;            // formant offset, percent -50..50
    std::int8_t vib = 0;            // vibrato depth offset, tenths -50..50
    std::int8_t whs = 0;            // whisper offset, percent -50..50
    std::int8_t psl = 0;            // end-of-note slide, semitones -12..12
    std::uint8_t sld = 0;           // glide into the note
    std::uint8_t mut = 0;           // muted
    std::uint8_t lnk = 0;           // phrase binds to the next note
    std::uint8_t brt = 0;           // breath after the note
    std::uint8_t hasPitchCurve = 0; // pc holds the user's curve
    std::int16_t pc[pitchCurvePoints] = {}; // cents, -1200..1200
};

struct AutomationPoint
{
    double beat = 0.0;
    float value = 0.0f;
    float curve = 0.0f; // tension of the segment that starts here, -1..1
};

struct AutomationLane
{
    AutomationPoint points[maxAutomationPoints] {};
    std::int32_t count = 0;
};

/** Indices of the five lanes of a track. */
namespace LaneIndex
{
    constexpr int velocity = 0;
    constexpr int formant = 1;
    constexpr int vibrato = 2;
    constexpr int whisper = 3;
    constexpr int pitch = 4;
}

/** The neutral value of a lane (velocity 0.85, the bipolar lanes 0). */
float automationLaneNeutralValue (int lane) noexcept;
/** Lanes 1..4 run -1..1; lane 0 runs 0..1. */
bool isBipolarAutomationLane (int lane) noexcept;
/** The lane's display label. */
const char* automationLaneLabel (int lane) noexcept;

struct TrackNotes
{
    Note notes[maxNotesPerTrack] {};
    std::int32_t count = 0;
    AutomationLane lanes[numAutomationLanes] {};
    float swing = 0.0f;        // percent 0..75
    std::int32_t swingDiv = 1; // 1 eighth pairs, 0 sixteenth pairs
    float autoPitch = 40.0f;   // percent 0..100
};

struct SequencerSong
{
    TrackNotes tracks[numTracks] {};
    double loopLengthBeats = 16.0;
    std::uint8_t loopEnabled = 1;
    std::int32_t scRoot = 0;
    std::int32_t scType = 0;
    std::uint8_t regEn = 0;
    double regStart = 0.0;
    double regEnd = 8.0;
    std::uint8_t chainAct = 0;
    std::int32_t revision = 0;
};

static_assert (std::is_trivially_copyable_v<Note>);
static_assert (std::is_trivially_copyable_v<AutomationLane>);
static_assert (std::is_trivially_copyable_v<TrackNotes>);
static_assert (std::is_trivially_copyable_v<SequencerSong>);

/** One of the twelve bank slots. Holds strings, so it is copied by assignment. */
struct Pattern
{
    Pattern();
    ~Pattern();
    Pattern (const Pattern&) = default;
    Pattern& operator= (const Pattern&) = default;

    juce::String name;
    SequencerSong song;
    juce::String lyricTexts[numTracks];
    LanguageMode languages[numTracks] {};
    SyllablePlan plans[numTracks];
    std::int32_t planRevisions[numTracks] {};
};

// Construction -------------------------------------------------------------

void initNoteArray (Note notes[maxNotesPerTrack]) noexcept;
void initTrackNotesArray (TrackNotes tracks[numTracks]) noexcept;
void clearAutomationLanes (AutomationLane lanes[numAutomationLanes]) noexcept;
void initSequencerSong (SequencerSong& song) noexcept;
void initSequencerSongArray (SequencerSong* songs, std::size_t n) noexcept;
/** The audio side's 12 x 3 plan copies back to default plans. */
void initSyllablePlanCopies (SyllablePlan plans[numPatterns][numTracks]) noexcept;
/** The two-bar song that resets and new patterns receive. */
void initEmptyPatternSong (SequencerSong& song) noexcept;
void initPatternArray (Pattern patterns[numPatterns]);
/** Lane i (clamped 0..4) of a track. */
AutomationLane& getAutomationLane (TrackNotes& track, int i) noexcept;
const AutomationLane& getAutomationLane (const TrackNotes& track, int i) noexcept;

// Note text ----------------------------------------------------------------

bool hasSyllableText (const Note& note) noexcept;
bool isContinuationSyllable (const Note& note) noexcept;
/** Writes whole UTF-8 characters of text into a 16-byte field, at most 15 bytes. */
void copySyllableText (char field[16], const juce::String& text) noexcept;
/** Same for a raw UTF-8 byte string of the given length. */
void copySyllableText (char field[16], const char* utf8, std::size_t numBytes) noexcept;
/** Length of a 16-byte text field, never reading past its end. */
std::size_t syllableTextLength (const char field[16]) noexcept;
/** The field as a string, never reading past its 16 bytes. */
juce::String syllableTextToString (const char field[16]);

// Ordering and sanitising --------------------------------------------------

void sortTrackNotes (Note* first, Note* last) noexcept;
void sanitiseTrackNotes (TrackNotes tracks[numTracks], const int lyricSyllableCounts[numTracks]) noexcept;
void sanitiseAutomationLane (AutomationLane& lane, bool bipolar, double maxBeat) noexcept;

// Evaluation (audio thread safe: no allocation, no locks) ------------------

float automationValueAt (const AutomationLane& lane, double beat, float defaultValue) noexcept;
float curvedInterpolate (float startValue, float endValue, float curve, float t) noexcept;
double swingOffset (double beat, float swingPercent, int swingDiv) noexcept;
void computeNotePitchCurve (const TrackNotes& track, int index, float autoPitchPercent, float out[pitchCurvePoints]) noexcept;
void bakeNotePitchCurve (TrackNotes& track, int index, float autoPitchPercent) noexcept;
bool classifyPhraseEnd (const TrackNotes& track, int index, bool& isFinal) noexcept;

// Scales -------------------------------------------------------------------

constexpr int numScaleTypes = 6;

/** Bit i set when root + i belongs to the scale (type clamped 0..5). */
int scaleMask (int scaleType) noexcept;
bool isInScale (int midiNote, int root, int scaleType) noexcept;
int transposeInScale (int midiNote, int steps, int root, int scaleType) noexcept;
const char* noteNameForPitchClass (int n) noexcept;
const char* scaleTypeName (int t) noexcept;

// Demo content -------------------------------------------------------------

/** Overwrites a song with the built-in demo content of pattern 1. */
void resetSongToDefault (SequencerSong& song) noexcept;
