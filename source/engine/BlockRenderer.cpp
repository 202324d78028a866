#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double tiny = 0.000001;

    // Nearest integer, halves away from zero, as every rounding of the block uses.
    inline long nearest (double v) noexcept { return std::lround (v); }

    double positiveModulo (double a, double m) noexcept
    {
        const auto r = std::fmod (a, m);
        return r < 0.0 ? r + m : r;
    }

    double clampedLength (const SequencerSong& song) noexcept
    {
        const auto l = song.loopLengthBeats;
        return std::isfinite (l) ? juce::jlimit (1.0, 1024.0, l) : 1.0;
    }

    bool isStopMessage (const juce::uint8* data, int numBytes) noexcept
    {
        if (numBytes >= 1 && data[0] == 0xfc)
            return true;

        return numBytes >= 2 && (data[0] & 0xf0) == 0xb0 && (data[1] == 123 || data[1] == 120);
    }

    NoteExpression expressionFromNote (const Note& note) noexcept
    {
        NoteExpression e;
        e.formant = (float) note.frm;
        e.vibrato = (float) note.vib / 10.0f;
        e.whisper = (float) note.whs / 100.0f;
        e.slide = (float) note.psl;
        e.fromNote = 1;
        return e;
    }
}

// ---------------------------------------------------------------------------

void TarvikAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;
    displaySampleRate = sampleRate;
    const auto maxBlock = juce::jmax (1, samplesPerBlock);

    mergedMidi.ensureSize (2048);
    segmentMidi.ensureSize (2048);

    synthesiser.setCurrentPlaybackSampleRate (sampleRate);

    for (auto* voice : voiceSlots)
        if (voice != nullptr)
            voice->prepareVoice (sampleRate, maxBlock);

    const auto trackLength = juce::jmax (8192, maxBlock);

    for (int t = 0; t < numTracks; ++t)
    {
        auto& b = trackBuffers[(size_t) t];

        if (b.getNumChannels() != 2 || b.getNumSamples() != trackLength)
            b.setSize (2, trackLength);

        b.clear();
        fxChains[(size_t) t].prepare (sampleRate);
    }

    mergedMidi.ensureSize (4096);
    mergedMidi.clear();
    liveFifo.reset();
    recordFifo.reset();

    std::fill (recordHeldStart.begin(), recordHeldStart.end(), -1.0);
    std::fill (recordHeldVelocity.begin(), recordHeldVelocity.end(), 0.85f);

    prepareOutputStage();

    trackLastFrequency.fill (0.0f);
    countInDisplay = 0;
    countInBeatsLeft = 0.0;
    internalRunLastBlock = false;

    for (auto& track : heldNotes)
        track.fill (HeldNote {});

    scheduledLastBlock = false;
    hostWasPlaying = false;
    lastPlayingPpq = lastStoppedPpq = -1.0;
}

void TarvikAudioProcessor::releaseResources()
{
    for (auto& chain : fxChains)
        chain.reset();

    mergedMidi.clear();
    liveFifo.reset();
    recordFifo.reset();
    std::fill (recordHeldStart.begin(), recordHeldStart.end(), -1.0);
}

// ---------------------------------------------------------------------------

void TarvikAudioProcessor::releaseAllTrackNotes() noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        for (auto& held : heldNotes[(size_t) t])
        {
            if (held.pitch >= 0)
                synthesiser.stopTrackNote (t, held.pitch);

            held = HeldNote {};
        }

        synthesiser.stopTrackNotes (t);
    }
}

void TarvikAudioProcessor::flushHeldRecordedNotes (double beat) noexcept
{
    const auto track = juce::jlimit (0, 2, getActiveTrack());

    for (int note = 0; note < 128; ++note)
    {
        auto& start = recordHeldStart[(size_t) note];

        if (start >= 0.0)
        {
            pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (beat - start, 0.125));
            start = -1.0;
        }
    }
}

void TarvikAudioProcessor::renderSegment (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                                          int start, int count, bool includeLater) noexcept
{
    if (count < 1)
        return;

    segmentMidi.clear();

    for (const auto metadata : source)
    {
        const auto p = metadata.samplePosition;

        if (p >= start && (includeLater || p < start + count))
            segmentMidi.addEvent (metadata.data, metadata.numBytes, juce::jlimit (start, start + count - 1, p));
    }

    synthesiser.renderNextBlock (buffer, segmentMidi, start, count);
}

void TarvikAudioProcessor::handleLiveMidiEvents (const juce::MidiBuffer& incoming, const juce::MidiBuffer*& source) noexcept
{
    const auto ready = liveFifo.getNumReady();

    if (ready <= 0)
        return;

    const auto scope = liveFifo.read (ready);
    bool merged = false;

    auto handle = [&] (const LiveMidiEvent& e)
    {
        switch (e.kind)
        {
            case LiveMidiEvent::pitchWheel:
                synthesiser.sendPitchWheelToAllChannels (juce::jlimit (0, 16383, (int) e.value));
                return;

            case LiveMidiEvent::modWheel:
                synthesiser.setModWheel (juce::jlimit (0, 127, (int) e.value));
                return;

            default:
                break;
        }

        const bool on = e.kind == LiveMidiEvent::noteOn;

        if (e.directed != 0)
        {
            const auto t = e.track >= 0 ? juce::jlimit (0, 2, (int) e.track) : juce::jlimit (0, 2, getActiveTrack());

            if (! on)
            {
                synthesiser.stopTrackNote (t, e.note);
                return;
            }

            NoteExpression expression;
            const auto& song = publishBlock->audioSongs[getCurrentPatternIndex()];
            const auto& notes = song.tracks[t];

            if (e.noteIndex >= 0 && e.noteIndex < juce::jlimit (0, maxNotesPerTrack, notes.count))
            {
                const auto& note = notes.notes[e.noteIndex];
                expression = expressionFromNote (note);
                const auto bpm = juce::jlimit (40.0, 240.0, std::isfinite (displayBpm.load()) ? displayBpm.load() : 120.0);
                expression.lengthSeconds = (float) juce::jmax (0.05, note.len * 60.0 / bpm);

                if (note.hasPitchCurve != 0 || notes.autoPitch > 0.1f)
                {
                    computeNotePitchCurve (notes, e.noteIndex, notes.autoPitch, expression.pitchCurve);
                    expression.hasPitchCurve = 1;
                }
            }

            synthesiser.startTrackNote (t, e.note, (float) e.velocity / 127.0f, juce::jmax ((int) e.syllable, 0),
                                        e.overrideSyllable, expression);
            return;
        }

        if (! merged)
        {
            mergedMidi.clear();
            mergedMidi.addEvents (incoming, 0, -1, 0);
            merged = true;
        }

        const juce::uint8 bytes[3] = { (juce::uint8) (on ? 0x90 : 0x80), e.note, (juce::uint8) (on ? e.velocity : 0) };
        mergedMidi.addEvent (bytes, 3, 0);
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        handle (liveRing[(size_t) (scope.startIndex1 + i)]);

    for (int i = 0; i < scope.blockSize2; ++i)
        handle (liveRing[(size_t) (scope.startIndex2 + i)]);

    if (merged)
        source = &mergedMidi;
}

// ---------------------------------------------------------------------------

void TarvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // 3. Track buffers.
    const bool useTrackBuffers = n >= 1 && n <= trackBuffers[0].getNumSamples();

    for (int t = 0; t < numTracks; ++t)
    {
        if (useTrackBuffers)
        {
            trackBuffers[(size_t) t].clear (0, n);
            synthesiser.trackBuffers[(size_t) t] = &trackBuffers[(size_t) t];
        }
        else
            synthesiser.trackBuffers[(size_t) t] = nullptr;
    }

    // 4.
    const auto c = getEnabledTrackCount();

    // 5. Fresh content.
    auto& block = *publishBlock;

    for (int p = 0; p < numPatterns; ++p)
    {
        for (int t = 0; t < numTracks; ++t)
            if (block.planBuffers[p][t].readFresh (block.audioPlans[p][t]) && p == playingPattern)
                synthesiser.setTrackPlan (t, &block.audioPlans[p][t]);

        if (block.songBuffers[p].readFresh (block.audioSongs[p]) && p == playingPattern)
            releaseAllTrackNotes();
    }

    // 6. Play list.
    const auto current = getCurrentPatternIndex();
    const auto chainOn = isPatternChainEnabled();
    const bool regionOn = ! offlineRender && block.audioSongs[current].regEn != 0;
    std::array<int, numPatterns> list {};
    int listCount = 0;
    double listLength = 0.0;

    if (chainOn || ! regionOn)
        for (int p = 0; p < numPatterns; ++p)
            if (block.audioSongs[p].chainAct != 0)
            {
                list[(size_t) listCount++] = p;
                listLength += clampedLength (block.audioSongs[p]);
            }

    if (listCount == 0 || (! chainOn && regionOn))
    {
        listCount = 1;
        list[0] = current;
        listLength = clampedLength (block.audioSongs[current]);
    }

    const bool looping = ! offlineRender;

    // 7. Requests.
    if (const auto r = transportResetRequests.load(); r != seenTransportResets)
    {
        seenTransportResets = r;
        releaseAllTrackNotes();
        synthesiser.allNotesOff (0, true);
        synthesiser.resetLiveSyllables();
        playheadBeat = scheduledUntilBeat = 0.0;
        countInBeatsLeft = 0.0;
        countInDisplay = 0;
    }

    if (const auto r = seekRequests.load(); r != seenSeeks)
    {
        seenSeeks = r;
        releaseAllTrackNotes();
        playheadBeat = scheduledUntilBeat = juce::jmax (seekTargetBeat.load(), 0.0);
        countInBeatsLeft = 0.0;
        countInDisplay = 0;
    }

    if (const auto r = liveCursorResetRequests.load(); r != seenLiveCursorResets)
    {
        seenLiveCursorResets = r;
        synthesiser.resetLiveSyllables();
    }

    // 8. Sound snapshot.
    auto ts = buildTrackSound();
    synthesiser.activeTrack = juce::jlimit (0, 2, (int) ts.activeTrack);

    // 9. Tempo and host.
    const bool standalone = wrapperType == wrapperType_Standalone;
    const bool sync = ! standalone && isDawSyncEnabled();
    double bpm = juce::jlimit (40.0, 240.0, (double) getGlobalParameterValue (GlobalParam::bpm));
    double pos = playheadBeat;
    double seconds = pos * 60.0 / bpm;
    bool synced = false, hostPlaying = false, reportsPlaying = false, ppqKnown = false;
    double ppq = 0.0;

    if (! standalone)
        if (auto* head = getPlayHead())
            if (const auto info = head->getPosition())
            {
                reportsPlaying = info->getIsPlaying();

                if (sync)
                {
                    synced = true;

                    if (const auto hostBpm = info->getBpm(); hostBpm && *hostBpm >= 20.0 && *hostBpm <= 400.0)
                        bpm = *hostBpm;

                    if (const auto q = info->getPpqPosition())
                    {
                        ppq = juce::jmax (*q, 0.0);
                        ppqKnown = std::isfinite (ppq);
                        if (! ppqKnown)
                            ppq = 0.0;
                    }

                    const auto hostSeconds = info->getTimeInSeconds();

                    if (reportsPlaying)
                    {
                        hostPlaying = true;
                        if (ppqKnown)
                            pos = ppq;
                        seconds = hostSeconds ? juce::jmax (*hostSeconds, 0.0) : pos * 60.0 / bpm;
                    }
                    else if (! transportRunning.load())
                    {
                        if (ppqKnown)
                            playheadBeat = pos = ppq;
                        seconds = hostSeconds ? juce::jmax (*hostSeconds, 0.0) : pos * 60.0 / bpm;
                    }
                }
            }

    // 10. Host transport edges.
    if (synced)
    {
        bool stopMessage = false;

        for (const auto metadata : midi)
            stopMessage = stopMessage || isStopMessage (metadata.data, metadata.numBytes);

        auto relocate = [&] (double to)
        {
            releaseAllTrackNotes();
            synthesiser.allNotesOff (0, true);
            synthesiser.resetLiveSyllables();
            playheadBeat = scheduledUntilBeat = to;
            windowWrapped = false;
            for (auto& s : lastStartedNote)
                s = -1;
            countInBeatsLeft = 0.0;
            countInDisplay = 0;
        };

        if (hostWasPlaying && ! hostPlaying)
        {
            transportRunning = false;
            relocate (ppqKnown ? ppq : 0.0);
        }
        else if (! hostWasPlaying && hostPlaying)
        {
            transportRunning.exchange (false);
            scheduledLastBlock = false;
            relocate (pos);
        }
        else if (hostPlaying)
        {
            if (ppqKnown && lastPlayingPpq >= 0.0 && lastPlayingPpq > ppq + 0.1)
            {
                releaseAllTrackNotes();
                synthesiser.resetLiveSyllables();
            }
        }
        else
        {
            const bool located = ppqKnown && lastStoppedPpq >= 0.0 && std::abs (ppq - lastStoppedPpq) > 0.005;

            if (transportRunning.load() && (stopMessage || located))
            {
                transportRunning = false;
                relocate (ppqKnown ? ppq : 0.0);
                pos = playheadBeat;
            }
            else if (! transportRunning.load() && (located || stopMessage))
                synthesiser.resetLiveSyllables();
        }

        hostWasPlaying = hostPlaying;

        if (ppqKnown)
            (hostPlaying ? lastPlayingPpq : lastStoppedPpq) = ppq;
    }

    // 11.
    const auto beatsPerSample = bpm / 60.0 / sampleRate;
    const auto blockBeats = n * beatsPerSample;

    // 12. Count-in.
    const bool internalRun = transportRunning.load() && ! hostPlaying;
    bool inCountIn = false;
    bool countInEnded = false;
    double countInPos = 0.0;

    if (! internalRun)
    {
        countInBeatsLeft = 0.0;
        countInDisplay = 0;
    }
    else if (! internalRunLastBlock && ! offlineRender && getGlobalParameterValue (GlobalParam::countIn) >= 0.5f)
    {
        countInBeatsLeft = 4.0;
        masterBus.resetClickBeat();
    }

    internalRunLastBlock = internalRun;

    if (internalRun && countInBeatsLeft > 0.0)
    {
        inCountIn = true;
        countInPos = 4.0 - countInBeatsLeft;
        countInDisplay = juce::jlimit (1, 4, (int) std::floor (countInPos) + 1);
        countInBeatsLeft = juce::jmax (countInBeatsLeft - blockBeats, 0.0);

        if (countInBeatsLeft <= 0.0)
        {
            countInDisplay = 0;
            countInEnded = true;
        }
    }

    const bool playing = internalRun && ! inCountIn;

    // 13. Position.
    const bool endReached = ! looping && pos >= listLength - tiny;
    const bool scheduling = (hostPlaying || playing) && ! endReached;
    auto listPos = looping ? positiveModulo (juce::jmax (pos, 0.0), listLength)
                                 : juce::jmin (listLength, juce::jmax (pos, 0.0));

    int P = list[(size_t) (listCount - 1)];
    double offset = listPos;
    double L = clampedLength (block.audioSongs[P]);

    for (int i = 0; i < listCount; ++i)
    {
        const auto len = clampedLength (block.audioSongs[list[(size_t) i]]);

        if (len > offset || i == listCount - 1)
        {
            P = list[(size_t) i];
            L = len;
            break;
        }

        offset -= len;
    }

    double patternPos = juce::jlimit (0.0, L, offset);
    const auto& song = block.audioSongs[P];

    // 14. Segment.
    const bool regionActive = ! chainOn && ! hostPlaying && looping && song.regEn != 0;
    double segStart = 0.0, segEnd = L;

    if (regionActive)
    {
        segStart = juce::jlimit (0.0, juce::jmax (L - 0.5, 0.0), song.regStart);
        segEnd = song.regEnd > L ? L : juce::jmax (song.regEnd, segStart + 0.5);

        if (playing && (patternPos < segStart || patternPos >= segEnd))
        {
            // The advance counts from the list position: it must jump too, or
            // the playhead falls back out of the region every block.
            listPos += segStart - patternPos;
            patternPos = playheadBeat = segStart;
        }
    }

    // 15. Pattern change.
    const bool patternChanged = P != playingPattern;

    if (patternChanged)
    {
        releaseAllTrackNotes();
        synthesiser.resetLiveSyllables();
        playingPattern = P;

        for (int t = 0; t < numTracks; ++t)
            synthesiser.setTrackPlan (t, &block.audioPlans[P][t]);
    }

    displayPattern = P;

    // 16. Automation.
    const auto automationBeat = scheduling ? juce::jmin (segEnd, patternPos + 0.5 * blockBeats) : patternPos;

    for (int t = 0; t < c; ++t)
    {
        const auto& track = song.tracks[t];
        auto& r = ts.tracks[t];

        for (int lane = 0; lane < numAutomationLanes; ++lane)
        {
            if (track.lanes[lane].count < 1)
                continue;

            const auto v = automationValueAt (track.lanes[lane], automationBeat, lane == 0 ? 0.85f : 0.0f);

            switch (lane)
            {
                case 0: r.gain *= juce::jlimit (0.0f, 1.25f, v / 0.85f); break;
                case 1: r.formant = juce::jlimit (-50.0f, 50.0f, r.formant + 50.0f * v); break;
                case 2: r.vibrato = juce::jlimit (0.0f, 10.0f, r.vibrato + 5.0f * v); break;
                case 3: r.whisper = juce::jlimit (0.0f, 1.0f, r.whisper + 0.5f * v); break;
                default: r.pitchOffset = juce::jlimit (-12.0f, 12.0f, 12.0f * v); break;
            }
        }
    }

    for (auto* voice : voiceSlots)
        if (voice != nullptr)
            voice->applyTrackSound (ts);

    // 17. Live FIFO.
    const juce::MidiBuffer* source = &midi;
    handleLiveMidiEvents (midi, source);

    // 18. Tracks in the synthesiser.
    for (int t = 0; t < numTracks; ++t)
        synthesiser.trackMidiChannel[(size_t) t] = (int) juce::jlimit (0L, 17L, nearest (getTrackParameterValue (t, TrackParam::midiCh)));

    synthesiser.trackCount = c;

    for (int t = c; t < numTracks; ++t)
    {
        bool any = false;

        for (auto& held : heldNotes[(size_t) t])
            if (held.pitch >= 0)
            {
                synthesiser.stopTrackNote (t, held.pitch);
                held = HeldNote {};
                any = true;
            }

        if (any)
            synthesiser.stopTrackNotes (t);
    }

    // 19. Recording.
    if (scheduling && recordEnabled.load() && n > 0)
    {
        const auto segLength = juce::jmax (segEnd - segStart, 0.5);

        if (scheduledLastBlock && scheduledUntilBeat > patternPos + 0.001)
            flushHeldRecordedNotes (segEnd);

        const auto track = juce::jlimit (0, c - 1, (int) ts.activeTrack);

        for (const auto metadata : *source)
        {
            const auto* d = metadata.data;

            if (metadata.numBytes < 3)
                continue;

            const auto status = d[0] & 0xf0;

            if (status != 0x90 && status != 0x80)
                continue;

            const int note = d[1] & 0x7f;
            const int velocity = d[2] & 0x7f;
            auto beat = patternPos + metadata.samplePosition * beatsPerSample;

            if (looping && beat >= segEnd)
                beat = segStart + positiveModulo (beat - segEnd, segLength);

            auto& start = recordHeldStart[(size_t) note];

            if (status == 0x90 && velocity > 0)
            {
                if (start >= 0.0)
                    pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (beat - start, 0.125));

                start = beat;
                recordHeldVelocity[(size_t) note] = (float) velocity / 127.0f;
            }
            else if (start >= 0.0)
            {
                const auto length = beat >= start ? beat - start : segEnd - start;
                pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (length, 0.125));
                start = -1.0;
            }
        }
    }
    else
    {
        flushHeldRecordedNotes (scheduledUntilBeat > 0.0 ? scheduledUntilBeat : segEnd);
    }

    // 20./21. Scheduling and rendering.
    if (scheduling && n > 0)
    {
        // A host that plays without a quarter-note position leaves the playhead
        // to us: advance it as the internal transport does, or the same window
        // would be scheduled every block.
        const bool advancePlayhead = playing || (hostPlaying && ! ppqKnown);
        scheduleAndRender (buffer, *source, song, c, patternChanged, listCount, regionActive, looping,
                           patternPos, segStart, segEnd, blockBeats, beatsPerSample, bpm, hostPlaying,
                           listPos, listLength, advancePlayhead, seconds);
    }
    else
    {
        if (scheduledLastBlock)
        {
            releaseAllTrackNotes();
            synthesiser.resetLiveSyllables();
            for (auto& s : lastStartedNote)
                s = -1;
        }

        windowWrapped = false;
        synthesiser.renderNextBlock (buffer, *source, 0, n);
    }

    // 22.
    playheadDisplayBeat = patternPos;
    scheduledLastBlock = scheduling;

    // 23.-26. Output stage.
    OutputFacts facts;
    facts.n = n;
    facts.c = c;
    facts.useTrackBuffers = useTrackBuffers;
    facts.bpm = bpm;
    facts.beatsPerSample = beatsPerSample;
    facts.scheduling = scheduling;
    facts.inCountIn = inCountIn;
    facts.countInPos = countInPos;
    facts.patternPos = patternPos;
    facts.segStart = segStart;
    facts.segEnd = segEnd;
    facts.looping = looping;
    runOutputStage (buffer, facts);

    // Forgotten only after this block's clicks: forgetting it before would click
    // the last count-in beat a second time at the block start, just ahead of beat 4.
    if (countInEnded)
        masterBus.resetClickBeat();

    // 24. Transport publishing.
    for (int t = 0; t < numTracks; ++t)
    {
        liveSyllableCursor[(size_t) t] = synthesiser.currentLiveSyllable[(size_t) t];
        liveSyllableCount[(size_t) t] = synthesiser.getTrackSyllableCount (t);
    }

    displayBpm = bpm;
    displaySeconds = seconds;
    transportActive = scheduling || inCountIn;
    dawSynced = synced;
    hostReportsPlaying = reportsPlaying;
}

void TarvikAudioProcessor::scheduleAndRender (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& source,
                                              const SequencerSong& song, int c, bool patternChanged,
                                              int listCount, bool regionActive, bool looping,
                                              double patternPos, double segStart, double segEnd,
                                              double blockBeats, double beatsPerSample, double bpm,
                                              bool hostPlaying, double listPos, double listLength,
                                              bool advancePlayhead, double& seconds) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto segLength = juce::jmax (segEnd - segStart, 0.5);

    // 1. Continuity.
    bool released = false;

    if (scheduledLastBlock && ! patternChanged)
    {
        const bool wrapped = scheduledUntilBeat >= segEnd - 0.15 && patternPos <= segStart + 0.15;
        const bool movedBack = scheduledUntilBeat - patternPos > juce::jmax (1.25 * blockBeats, 0.04);
        const bool jumped = patternPos - scheduledUntilBeat > 0.1;

        if (wrapped || movedBack || jumped)
        {
            releaseAllTrackNotes();
            released = true;
        }
    }

    // 2. Window.
    const auto windowEnd = patternPos + blockBeats;
    const auto tolerance = juce::jmax (blockBeats + 0.00001, 0.06);
    double windowStart = patternPos;

    if ((! scheduledLastBlock || patternChanged || (released && ! windowWrapped))
        && segStart <= patternPos && patternPos <= segStart + tolerance)
        windowStart = segStart;

    if (scheduledLastBlock && ! patternChanged && ! released && std::abs (patternPos - scheduledUntilBeat) < 0.04)
        windowStart = scheduledUntilBeat;

    const auto eps = windowStart <= segStart + tiny ? tiny : 0.0;

    // 3. Wrap.
    const bool wraps = ! hostPlaying && looping && windowEnd > segEnd && (listCount == 1 || regionActive);
    const auto overflow = windowEnd - segEnd;

    // 4. Sample offsets.
    auto offsetOf = [&] (double b) noexcept
    {
        return (int) juce::jlimit (0L, (long) (n - 1), nearest (juce::jmax (b - patternPos, 0.0) / beatsPerSample));
    };

    auto wrappedOffsetOf = [&] (double b) noexcept
    {
        return (int) juce::jlimit (0L, (long) (n - 1), nearest ((b - segStart + segEnd - patternPos) / beatsPerSample));
    };

    // 5. Events.
    RenderEvent events[maxRenderEvents];
    int eventCount = 0;

    auto add = [&] (const RenderEvent& e) noexcept
    {
        if (eventCount < maxRenderEvents)
            events[eventCount++] = e;
    };

    for (int t = 0; t < c; ++t)
    {
        const auto& track = song.tracks[t];

        for (const auto& held : heldNotes[(size_t) t])
        {
            if (held.pitch < 0)
                continue;

            const auto end = held.endBeat;
            int at = -1;

            if (windowStart > end || (end >= windowStart && (windowEnd > end || (end >= segEnd - tiny && end <= windowEnd + tiny))))
                at = offsetOf (end);
            else if (wraps && segStart <= end && end < segStart + overflow)
                at = wrappedOffsetOf (end);

            if (at >= 0)
            {
                RenderEvent off;
                off.sampleOffset = at;
                off.track = t;
                off.noteIndex = -1;
                off.pitch = held.pitch;
                off.isNoteOn = 0;
                add (off);
            }
        }

        const auto count = juce::jlimit (0, maxNotesPerTrack, track.count);

        for (int k = 0; k < count; ++k)
        {
            const auto& note = track.notes[k];

            if (note.mut != 0 || ! (note.start >= segStart - tiny && note.start < segEnd - tiny))
                continue;

            const auto s = juce::jlimit (segStart, segEnd - 0.00001, swingOffset (note.start, track.swing, track.swingDiv));
            const auto e = juce::jmax (swingOffset (note.start + note.len, track.swing, track.swingDiv), s + 0.03125);

            int at = -1;
            bool inWrappedPart = false;

            if (windowStart - eps <= s && s < windowEnd)
                at = offsetOf (s);
            else if (wraps && segStart <= s && s < segStart + overflow)
            {
                at = wrappedOffsetOf (s);
                inWrappedPart = true;
            }

            if (at < 0)
                continue;

            RenderEvent on;
            on.sampleOffset = at;
            on.track = t;
            on.noteIndex = k;
            on.pitch = note.midi;
            on.syllable = note.syllableIndex;
            on.overrideSyllable = note.noteTextIndex;
            on.velocity = (float) note.vel / 127.0f;
            on.isNoteOn = 1;
            on.expression = expressionFromNote (note);
            on.expression.lengthSeconds = (float) ((e - s) * 60.0 / bpm);
            on.expression.slideFlag = note.sld;
            on.expression.continuation = isContinuationSyllable (note) ? 1 : 0;

            if (note.hasPitchCurve != 0 || track.autoPitch > 0.1f)
            {
                computeNotePitchCurve (track, k, track.autoPitch, on.expression.pitchCurve);
                on.expression.hasPitchCurve = 1;
            }

            bool isFinal = false;

            if (note.brt != 0)
                on.expression.breath = 0.85f;
            else if (classifyPhraseEnd (track, k, isFinal) && track.autoPitch > 10.0f)
                on.expression.breath = track.autoPitch * 0.01f * (isFinal ? 0.55f : 0.26f);

            add (on);

            const auto end = juce::jmin (e, segEnd);

            if (! inWrappedPart && s >= windowStart && end < windowEnd)
            {
                RenderEvent off;
                off.sampleOffset = juce::jlimit (0, n - 1, juce::jmax (offsetOf (end), at + 1));
                off.track = t;
                off.noteIndex = -1;
                off.pitch = note.midi;
                off.isNoteOn = 0;
                add (off);
            }
        }
    }

    // 6. Order.
    std::sort (events, events + eventCount, renderEventLess);

    // 7. Dispatch.
    int last = 0;

    for (int i = 0; i < eventCount; ++i)
    {
        const auto& ev = events[i];

        if (ev.sampleOffset > last)
        {
            renderSegment (buffer, source, last, ev.sampleOffset - last, false);
            last = ev.sampleOffset;
        }

        if (renderEventObserver != nullptr)
            renderEventObserver (renderEventObserverContext, ev);

        auto& held = heldNotes[(size_t) juce::jlimit (0, 2, ev.track)];

        if (ev.isNoteOn != 0)
        {
            double end = segEnd;
            const auto& track = song.tracks[ev.track];

            if (ev.noteIndex >= 0 && ev.noteIndex < juce::jlimit (0, maxNotesPerTrack, track.count))
            {
                const auto& note = track.notes[ev.noteIndex];
                const auto e = swingOffset (note.start + note.len, track.swing, track.swingDiv);

                if (looping && e > segEnd && (listCount == 1 || regionActive))
                    end = segStart + positiveModulo (e - segEnd, segLength);
                else
                    end = juce::jmin (e, segEnd);
            }

            synthesiser.startTrackNote (ev.track, ev.pitch, ev.velocity, ev.syllable, ev.overrideSyllable, ev.expression);

            if (ev.noteIndex >= 0)
                lastStartedNote[(size_t) ev.track] = ev.noteIndex;

            const HeldNote entry { ev.noteIndex, ev.pitch, end };

            if (ev.expression.continuation != 0)
            {
                auto slot = std::find_if (held.begin(), held.end(), [] (const HeldNote& h) { return h.pitch >= 0; });
                *(slot != held.end() ? slot : held.begin()) = entry;
            }
            else
            {
                auto slot = std::find_if (held.begin(), held.end(), [&] (const HeldNote& h) { return h.pitch == ev.pitch; });

                if (slot == held.end())
                    slot = std::find_if (held.begin(), held.end(), [] (const HeldNote& h) { return h.pitch < 0; });

                if (slot == held.end())
                {
                    synthesiser.stopTrackNote (ev.track, held[0].pitch);
                    slot = held.begin();
                }

                *slot = entry;
            }
        }
        else
        {
            synthesiser.stopTrackNote (ev.track, ev.pitch);

            for (auto& h : held)
                if (h.pitch == ev.pitch)
                    h = HeldNote {};
        }
    }

    if (last < n)
        renderSegment (buffer, source, last, n - last, true);

    // 8. Advance.
    if (advancePlayhead)
    {
        const auto newPos = listPos + blockBeats;

        if (regionActive && newPos >= segEnd)
            playheadBeat = segStart + positiveModulo (newPos - segEnd, segLength);
        else if (looping)
            playheadBeat = newPos >= listLength ? positiveModulo (newPos, listLength) : newPos;
        else if (newPos >= listLength)
        {
            playheadBeat = 0.0;
            transportRunning = false;
            releaseAllTrackNotes();
        }
        else
            playheadBeat = newPos;

        seconds = playheadBeat * 60.0 / bpm;
    }

    // 9.
    if (wraps)
    {
        scheduledUntilBeat = segStart + positiveModulo (windowEnd - segEnd, segLength);
        windowWrapped = true;
    }
    else
    {
        scheduledUntilBeat = windowEnd;
        windowWrapped = false;
    }
}
