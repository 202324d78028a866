#pragma once

#include "model/ParameterChangeStamp.h"
#include "model/ParameterIds.h"
#include "model/PatternPublishBlock.h"
#include "model/PianoRollViewState.h"
#include "engine/EngineRecords.h"
#include "engine/MasterBus.h"
#include "engine/ScopeRing.h"
#include "engine/TarvikSynthesiser.h"
#include "engine/TrackFxChain.h"
#include "model/SongModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** The 230 host parameters in layout order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Linear gain of a level in dB: silence at -59.5 dB and below, else clamped to -60..8 dB. */
float decibelsToGainClamped (float dB) noexcept;

/** The sound parameters of a track: everything but mute, solo and MIDI channel. */
constexpr int numTrackSoundParameters = 70;

/** The IDs of a track's 70 sound parameters in patch order. */
std::vector<juce::String> trackParameterIds (int track);

/** A parameter ID without its track: "track2Machine" -> "machine", "t3PostEqMidQ" -> "postEqMidQ". */
juce::String genericParameterKey (const juce::String& id);

/** Where the pattern in a slot ends up when the pattern at `from` moves to `to`
    and those between shift one place towards `from`. */
int patternSlotAfterMove (int slot, int from, int to) noexcept;

/** Project-state keys kept in the parameter tree's state. */
namespace StateIds
{
    extern const juce::Identifier lyricText[3];       // "lyricText", "track2LyricText", "track3LyricText"
    extern const juce::Identifier lyricHistory[3];    // "lyricHistoryT1".."lyricHistoryT3"
    extern const juce::Identifier languageMode[3];    // "languageMode", "track2LanguageMode", "track3LanguageMode"
    extern const juce::Identifier activeTrack;
    extern const juce::Identifier enabledTracks;
    extern const juce::Identifier liveKeysAhMode;
    extern const juce::Identifier dawSync;
    extern const juce::Identifier sequencerSong;
    extern const juce::Identifier patternBank;
    extern const juce::Identifier editorWidth;
    extern const juce::Identifier editorHeight;
    extern const juce::Identifier pianoRollView;
}

/** One step of the global undo history. */
struct UndoEntry
{
    static constexpr std::uint8_t parameterSnapshot = 0;
    static constexpr std::uint8_t pianoRollStep = 1;

    std::uint8_t kind = parameterSnapshot;
    std::int32_t pattern = -1;
    std::vector<float> values; // normalised, in parameter order; snapshots only
};

/** A scheduled note that is sounding on a track. */
struct HeldNote
{
    int noteIndex = -1;
    int pitch = -1; // -1: empty entry
    double endBeat = 0.0;
    bool endInNextPass = false; // endBeat was wrapped: not due before the loop wraps
};

/** What the block renderer hands the output stage about one block. */
struct OutputFacts
{
    int n = 0;
    int c = 1;
    bool useTrackBuffers = false;
    double bpm = 120.0;
    double beatsPerSample = 0.0;
    bool scheduling = false;
    bool inCountIn = false;
    double countInPos = 0.0;
    double patternPos = 0.0;
    double segStart = 0.0;
    double segEnd = 0.0;
    bool looping = true;
    // False only where nothing wrote into the cleared buffer during the block.
    std::array<bool, numTracks> trackWritten { { true, true, true } };
    bool mainWritten = true;
};

/** The root object of both deliverables. */
class TarvikAudioProcessor : public juce::AudioProcessor,
                             private juce::AudioProcessorParameter::Listener
{
public:
    TarvikAudioProcessor();
    ~TarvikAudioProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Accessors
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    int getActiveTrack() const noexcept;
    int getEnabledTrackCount() const noexcept;
    int getCurrentPatternIndex() const noexcept;
    bool isPatternChainEnabled() const noexcept;
    bool isDawSyncEnabled() const noexcept;
    bool isMetronomeEnabled() const noexcept { return metronomeEnabled.load(); }
    double getPlayheadBeat() const noexcept { return playheadDisplayBeat.load(); }
    bool isTransportActive() const noexcept { return transportActive.load(); }
    double getDisplayBpm() const noexcept { return displayBpm.load(); }

    // Pattern bank queries (message thread)
    const SequencerSong& getCurrentPatternSong() const noexcept;
    const SyllablePlan& getSyllablePlan (int track) const noexcept;
    juce::String getLyricText (int track) const;
    LanguageMode getTrackLanguage (int track) const noexcept;
    int getPatternBars (int pattern) const noexcept;
    juce::String getPatternName (int pattern) const;
    bool isPatternInChain (int pattern) const noexcept;
    bool patternHasNotes (int pattern) const noexcept;
    juce::StringArray getLyricHistory (int track) const;
    std::pair<int, int> getEditorSize() const;

    // Pattern bank changes (message thread); every change publishes what it touched
    void setCurrentPattern (int pattern, bool notifyHost);
    void setLyricText (int pattern, int track, const juce::String& text, bool publishSong);
    void setTrackLanguage (int track, LanguageMode mode);
    void setCurrentPatternSong (const SequencerSong& song);
    void clearPatternNotes (int pattern);
    void setPatternName (int pattern, const juce::String& name);
    void setPatternInChain (int pattern, bool inChain);
    void movePattern (int from, int to);
    void copyPatternToClipboard (int pattern);
    bool pastePatternFromClipboard (int pattern);
    bool isPatternClipboardFilled() const noexcept { return hasPatternClipboard; }
    void addLyricHistoryEntry (int track, const juce::String& text);
    void clearLyricHistory (int track);

    // Tracks, transport and switches (message thread)
    void setEnabledTrackCount (int n);
    void setActiveTrack (int track);
    void setTransportRunning (bool running);
    void requestTransportReset();
    void requestSeek (double beat);
    void resetLiveSyllableCursors();
    void setPatternChainEnabled (bool on, bool notifyHost);
    void setDawSyncEnabled (bool on, bool notifyHost);
    void setEditorSize (int width, int height);

    /** The hand-over block; the audio thread reads only its private copies. */
    PatternPublishBlock& getPublishBlock() noexcept { return *publishBlock; }

    /** Current value of a parameter through its cached pointer, or its layout default when absent. */
    float getTrackParameterValue (int track, int index) const noexcept;
    float getGlobalParameterValue (int index) const noexcept;

    // Global undo (message thread)
    /** Groups every parameter change made during its life into one undo step. */
    class UndoTransaction
    {
    public:
        explicit UndoTransaction (TarvikAudioProcessor& owner);
        ~UndoTransaction();

    private:
        TarvikAudioProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (UndoTransaction)
    };

    std::vector<float> captureParameterValues() const;
    void applyParameterValues (const std::vector<float>& values);
    void pushParameterUndoSnapshot();
    void pushPatternEditUndoMarker (int pattern);
    bool performUndo (const std::function<bool (int)>& pianoRollStep);
    bool performRedo (const std::function<bool (int)>& pianoRollStep);
    bool canUndo (bool pianoRollCanUndo) const noexcept;
    bool canRedo (bool pianoRollCanRedo) const noexcept;
    void clearUndoHistory();
    static void removePatternEditUndoEntries (std::vector<UndoEntry>& stack);
    /** Points the piano-roll steps of a stack at their patterns' new slots after a move. */
    static void movePatternEditUndoEntries (std::vector<UndoEntry>& stack, int from, int to);
    std::vector<UndoEntry>& getUndoStack() noexcept { return undoStack; }
    std::vector<UndoEntry>& getRedoStack() noexcept { return redoStack; }
    /** The clock gestures are timed with; tests replace it. */
    void setMillisecondSource (std::function<juce::uint32()> source);

    // Project state (message thread, or any other thread but the audio thread)
    void resetToNewProject();
    PianoRollViewState getPianoRollViewState() const;
    void setPianoRollViewState (const PianoRollViewState& state);

    // Live input towards the audio thread (message thread); a full FIFO drops the event
    void queueLiveKey (bool isNoteOn, int note, float velocity);
    void queuePreviewNote (bool isNoteOn, int track, int note, float velocity,
                           int syllable, int overrideSyllable, int noteIndex);
    void queueLivePitchWheel (float position);
    void queueLiveModWheel (float amount);
    void setLiveKeysAhMode (bool on);
    bool isLiveKeysAhMode() const noexcept { return synthesiser.liveAhMode.load(); }
    float getPitchWheelPosition() const noexcept { return synthesiser.pitchBend.load (std::memory_order_relaxed); }
    float getModWheelValue() const noexcept { return synthesiser.modWheelDisplay.load (std::memory_order_relaxed); }
    TarvikSynthesiser& getSynthesiser() noexcept { return synthesiser; }

    /** Copies a track's scope ring (before or after its effects), oldest first. */
    void copyScopeRing (int track, bool postFx, float* out) const noexcept;

    // Track sounds, patches and file exports (message thread)
    void copyTrackSound (int track);
    bool applyTrackSoundValues (int track, const std::vector<float>& values);
    bool pasteTrackSound (int track);
    bool hasTrackSoundClipboard() const noexcept { return ! trackSoundClipboard.empty(); }
    bool saveTrackPatch (int track, const juce::File& file);
    bool loadTrackPatch (int track, const juce::File& file);
    bool exportMidiFile (const juce::File& file, int track);
    bool renderWavFile (const juce::File& file, int track);

    // Per-block snapshots of the sound parameters (audio thread safe)
    TrackSound buildTrackSound() const noexcept;
    TrackFxParams buildTrackFxParams (int track) const noexcept;

    // Recorded notes back from the audio thread
    void pushRecordedNote (int track, int pitch, float velocity, double startBeat, double lengthBeats) noexcept;
    int popRecordedNotes (RecordedNoteEvent* out, int maxCount) noexcept;

    /** Switches the editor's controls write and the audio thread reads. */
    std::atomic<bool> recordEnabled { false };
    std::atomic<bool> metronomeEnabled { false };

    /** Transport values the audio thread publishes at the end of every block. */
    std::atomic<double> displayBpm { 120.0 };
    std::atomic<double> displaySeconds { 0.0 };
    std::atomic<double> displaySampleRate { 44100.0 };
    std::atomic<bool> transportActive { false };
    std::atomic<bool> dawSynced { false };
    std::atomic<bool> hostReportsPlaying { false };
    std::atomic<int> countInDisplay { 0 };
    std::atomic<int> displayPattern { 0 };
    std::array<std::atomic<int>, numTracks> lastStartedNote { { -1, -1, -1 } };
    std::array<std::atomic<int>, numTracks> liveSyllableCursor { { -1, -1, -1 } };
    std::array<std::atomic<int>, numTracks> liveSyllableCount { { 1, 1, 1 } };

    /** Meters and flags the output stage publishes at the end of every block. */
    std::array<std::atomic<float>, numTracks> trackMeterLeft {}, trackMeterRight {}, trackMeterRms {};
    std::atomic<float> masterMeterLeft { 0.0f }, masterMeterRight { 0.0f };
    std::atomic<bool> clipLatch { false };
    std::atomic<bool> limiterActive { false };
    std::array<std::atomic<float>, numTracks> fxGainReduction {};
    std::atomic<int> activeVoiceCount { 0 };

private:
    // Tests and the render probe reach the offline flag and the event observer through it.
    friend struct TarvikAudioProcessorTestAccess;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    bool stepHistory (std::vector<UndoEntry>& from, std::vector<UndoEntry>& to,
                      const std::function<bool (int)>& pianoRollStep);
    static void pushCapped (std::vector<UndoEntry>& stack, UndoEntry entry);
    void dropNewestSnapshotIfUnchanged();

    void pushLiveEvent (const LiveMidiEvent& event) noexcept;
    double exportTempo() const noexcept;
    std::vector<int> exportPatternSequence() const;
    float currentModWheel() const noexcept { return synthesiser.modWheel; }

    // Audio thread
    void releaseAllTrackNotes() noexcept;
    void flushHeldRecordedNotes (double beat) noexcept;
    void renderSegment (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                        int start, int count, bool includeLater) noexcept;
    void handleLiveMidiEvents (const juce::MidiBuffer& incoming, const juce::MidiBuffer*& source) noexcept;
    void scheduleAndRender (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                            const SequencerSong& song, int c, bool patternChanged,
                            int listCount, bool regionActive, bool looping,
                            double patternPos, double segStart, double segEnd,
                            double blockBeats, double beatsPerSample, double bpm,
                            bool hostPlaying, double listPos, double listLength,
                            bool advancePlayhead, double& seconds) noexcept;
    void noteAudioSongOrder (int pattern) noexcept;
    const TrackSound& currentTrackSound() noexcept;
    std::uint32_t numberTrackSound (const TrackSound& sound, bool automated) noexcept;
    const std::array<TrackFxParams, numTracks>& currentTrackFxParams() noexcept;
    void prepareOutputStage() noexcept;
    void runOutputStage (juce::AudioBuffer<float>& buffer, const OutputFacts& facts) noexcept;
    void resetBankToEmptyPatterns (bool demoInFirst, bool sanitise);
    void resetProjectKeys (bool notifyHost);
    void publishPatternSong (int pattern, bool sanitise);
    void publishSyllablePlan (int pattern, int track);
    void rebuildTrackPlan (Pattern& slot, int track);
    void syncSwitchParameter (int globalIndex, bool on, bool notifyHost);
    Pattern& patternAt (int pattern) noexcept;
    const Pattern& patternAt (int pattern) const noexcept;

    // Held by saving, restoring and every message-thread change to what is
    // saved, so a host may save or restore from its own thread. Never taken on
    // the audio thread, which reads only its published copies.
    mutable juce::CriticalSection projectLock;

    // Declared before the tree, so that it outlives the tree's listener lists.
    ParameterChangeStamp parameterStamp;
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numGlobalParameters> globalValues {};
    std::array<std::array<std::atomic<float>*, numTrackParameters>, numParameterTracks> trackValues {};

    // The switches a restore sets without notifying the host are read from the
    // parameters themselves: the tree's cached values only follow notified changes.
    juce::AudioParameterInt* patternSelectParameter = nullptr;
    juce::AudioParameterBool* patternChainParameter = nullptr;
    juce::AudioParameterBool* dawSyncParameter = nullptr;

    TarvikSynthesiser synthesiser;
    std::array<TarvikVoice*, TarvikSynthesiser::numVoices> voiceSlots {};
    std::array<TrackFxChain, numTracks> fxChains;
    std::array<juce::AudioBuffer<float>, numTracks> trackBuffers;
    std::array<float, numTracks> trackLastFrequency {};

    std::unique_ptr<PatternPublishBlock> publishBlock;
    std::unique_ptr<Pattern[]> bank;
    std::unique_ptr<Pattern> patternClipboard;
    bool hasPatternClipboard = false;
    int storedCurrentPattern = 0;
    bool storedChainEnabled = false;
    int playingPattern = -1;

    int songRevisionCounter = 0;
    std::atomic<bool> transportRunning { false };
    std::atomic<int> transportResetRequests { 0 };
    std::atomic<int> seekRequests { 0 };
    std::atomic<double> seekTargetBeat { 0.0 };
    std::atomic<int> liveCursorResetRequests { 0 };

    int storedEditorWidth = 1336;
    int storedEditorHeight = 860;
    PianoRollViewState pianoRollView;

    std::atomic<int> activeTrackIndex { 0 };
    std::atomic<int> enabledTrackCount { 1 };

    std::atomic<double> playheadDisplayBeat { 0.0 };

    static constexpr int fifoCapacity = 128;
    juce::AbstractFifo liveFifo { fifoCapacity };
    std::array<LiveMidiEvent, fifoCapacity> liveRing {};
    juce::AbstractFifo recordFifo { fifoCapacity };
    std::array<RecordedNoteEvent, fifoCapacity> recordRing {};

    // Engine state (audio thread)
    double sampleRate = 44100.0;
    double playheadBeat = 0.0;
    double scheduledUntilBeat = 0.0;
    bool scheduledLastBlock = false;
    bool windowWrapped = false;
    bool hostWasPlaying = false;
    double lastPlayingPpq = -1.0;
    double lastStoppedPpq = -1.0;
    bool internalRunLastBlock = false;
    double countInBeatsLeft = 0.0;
    std::array<std::array<HeldNote, 8>, numTracks> heldNotes {};
    std::array<double, 128> recordHeldStart {};
    bool recordHeldAny = false; // some recordHeldStart may be set
    // Per pattern and track: the audio song's notes are in start order, so the
    // scheduler may search them instead of reading them all.
    std::array<std::array<bool, numTracks>, numPatterns> audioNotesInOrder {};
    // Per track: where the last block's two searches of the notes ended.
    std::array<std::array<int, 2>, numTracks> noteSearchHints {};
    std::array<float, 128> recordHeldVelocity {};
    juce::MidiBuffer mergedMidi;
    juce::MidiBuffer segmentMidi;
    int seenTransportResets = 0;
    int seenSeeks = 0;
    int seenLiveCursorResets = 0;
    std::uint32_t seenPublications = 0;

    // The sound and effect settings as last built (audio thread): built again
    // only when what they are read from moved.
    struct SoundSource
    {
        std::uint32_t parameters = 0; // 0: never built
        int enabledTracks = 0;
        int activeTrack = 0;
        float modWheel = 0.0f;
    };

    SoundSource soundSource;
    TrackSound soundBase;             // before automation
    bool soundBaseMoved = true;
    TrackSound soundSent;             // as last handed to the voices
    std::uint32_t soundNumber = 1;    // numbers soundSent; never 0, which the voices read as unknown
    bool soundWasAutomated = false;
    std::uint32_t fxSource = 0;       // 0: never built
    std::array<TrackFxParams, numTracks> fxSettings {};

    // Output stage (audio thread)
    std::array<ScopeRing, numTracks> preFxScope, postFxScope;
    MasterBus masterBus;
    std::array<float, numTracks> trackPeakHoldLeft {}, trackPeakHoldRight {}, trackRmsSmoothed {};
    float masterPeakHoldLeft = 0.0f, masterPeakHoldRight = 0.0f;
    int meterCoefficientLength = -1; // the block length meterDecay and meterRmsCoefficient are for
    float meterDecay = 0.85f, meterRmsCoefficient = 0.1f;

    std::vector<float> trackSoundClipboard;
    bool offlineRender = false;

    // Sees every event a block dispatches, in dispatch order; null outside tests.
    using RenderEventObserver = void (*) (void* context, const RenderEvent& event);
    RenderEventObserver renderEventObserver = nullptr;
    void* renderEventObserverContext = nullptr;
    bool skipNextStateRestore = false;
    bool storedDawSync = true;

    std::vector<UndoEntry> undoStack;
    std::vector<UndoEntry> redoStack;
    int gestureDepth = 0;
    juce::uint32 lastGestureStartMs = 0;
    int undoSuppressDepth = 0;
    int undoTransactionDepth = 0;
    bool transactionSnapshotOpen = false;
    bool applyingUndo = false;
    std::function<juce::uint32()> millisecondSource { [] { return juce::Time::getMillisecondCounter(); } };

    // Clears the undo history on the message thread after a restore made on another.
    struct DeferredUndoClear : juce::AsyncUpdater
    {
        explicit DeferredUndoClear (TarvikAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.clearUndoHistory(); }
        TarvikAudioProcessor& owner;
    };

    DeferredUndoClear deferredUndoClear { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikAudioProcessor)
};
