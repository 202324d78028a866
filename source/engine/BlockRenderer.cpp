/*
 * Renders the instrument's sound one host block at a time. prepareToPlay has to run first: it
 * sizes the buffers and clears what is remembered between blocks. processBlock then works in a
 * fixed order: it takes over published content and requests, settles tempo and position from the
 * host or the internal transport, finds the pattern and loop segment, applies automation, records
 * played notes, schedules and renders, and finally runs the output stage and publishes the display
 * values. Members such as playheadBeat, playingPattern and scheduledLastBlock carry the state into
 * the next block.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"

#include "engine/BlockSupport.h"

#include <algorithm>
#include <cmath>

using namespace blockSupport;

// ---------------------------------------------------------------------------

void TarvikAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // A rate of 1000 or less, zero included, falls back to 44100, so later divisions by sampleRate
    // are sound.
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;
    displaySampleRate = sampleRate;
    const auto maxBlock = juce::jmax (1, samplesPerBlock);

    mergedMidi.ensureSize (2048);
    segmentMidi.ensureSize (2048);

    synthesiser.setCurrentPlaybackSampleRate (sampleRate);

    for (auto* voice : voiceSlots)
        if (voice != nullptr)
            voice->prepareVoice (sampleRate, maxBlock);

    // At least 8192 samples, so a host that sends larger blocks than it announced still gets
    // separate track buffers up to that length.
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

    // A negative start means the key is not being recorded; recorded starts are beats from zero
    // upwards.
    std::fill (recordHeldStart.begin(), recordHeldStart.end(), -1.0);
    std::fill (recordHeldVelocity.begin(), recordHeldVelocity.end(), 0.85f);

    prepareOutputStage();

    trackLastFrequency.fill (0.0f);
    countInDisplay = 0;
    countInBeatsLeft = 0.0;
    internalRunLastBlock = false;

    for (auto& track : heldNotes)
        track.fill (HeldNote {});

    // With no remembered transport, a host that is already playing in the first synced block
    // counts as just started and is relocated. The -1 positions switch off the jump checks until a
    // real position has been seen.
    scheduledLastBlock = false;
    hostWasPlaying = false;
    lastPlayingPpq = lastStoppedPpq = -1.0;
}

// Empties the effects, the queues and the recording marks, so a key held now leaves no
// half-recorded note for the next run.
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

void TarvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();

    // Published once, at the end of the block: the editor must not see the
    // values this block passes through on the way.
    int countInShown = countInDisplay.load();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // 3. Track buffers.
    const bool useTrackBuffers = n >= 1 && n <= trackBuffers[0].getNumSamples();

    // Cleared for every block; after rendering, the flags tell the output stage which buffers were
    // really written.
    synthesiser.trackRendered.fill (false);
    synthesiser.outputRendered = false;

    for (int t = 0; t < numTracks; ++t)
    {
        // A block longer than the track buffers gets null pointers here, and the output stage
        // learns of it through useTrackBuffers.
        if (useTrackBuffers)
        {
            trackBuffers[(size_t) t].clear (0, n);
            synthesiser.trackBuffers[(size_t) t] = &trackBuffers[(size_t) t];
        }
        else
            synthesiser.trackBuffers[(size_t) t] = nullptr;
    }

    // 4. Enabled tracks.
    const auto c = getEnabledTrackCount();

    // 5. Fresh content, looked for only once something was published.
    auto& block = *publishBlock;

    if (const auto published = block.publications.load (std::memory_order_acquire); published != seenPublications)
    {
        seenPublications = published;

        for (int p = 0; p < numPatterns; ++p)
        {
            // takeFresh stands first in the condition, so the fresh mark is also taken for
            // patterns that are not playing. Their plans reach the synthesiser later, at the
            // pattern change in step 15.
            for (int t = 0; t < numTracks; ++t)
                if (block.planBuffers[p][t].takeFresh() && p == playingPattern)
                    synthesiser.setTrackPlan (t, &block.audioPlan (p, t));

            if (block.songBuffers[p].takeFresh())
            {
                noteAudioSongOrder (p);

                if (p == playingPattern)
                    releaseAllTrackNotes();
            }
        }
    }

    // 6. Play list.
    const auto current = getCurrentPatternIndex();
    const auto chainOn = isPatternChainEnabled();
    const bool regionOn = ! offlineRender && block.audioSong (current).regEn != 0;
    std::array<int, numPatterns> list {};
    int listCount = 0;
    double listLength = 0.0;

    // Flagged patterns are played one after another in index order: clamped lengths of 16 and 8
    // beats make a list of 24. With the chain off, an enabled region suppresses the list, and the
    // current pattern plays alone.
    if (chainOn || ! regionOn)
        for (int p = 0; p < numPatterns; ++p)
            if (block.audioSong (p).chainAct != 0)
            {
                list[(size_t) listCount++] = p;
                listLength += clampedLength (block.audioSong (p));
            }

    if (listCount == 0 || (! chainOn && regionOn))
    {
        listCount = 1;
        list[0] = current;
        listLength = clampedLength (block.audioSong (current));
    }

    const bool looping = ! offlineRender;

    // 7. Requests.
    if (const auto r = transportResetRequests.load(); r != seenTransportResets)
    {
        // Requests are counters compared with the last value seen, so several that arrive between
        // two blocks are served once.
        seenTransportResets = r;
        releaseAllTrackNotes();
        synthesiser.allNotesOff (0, true);
        synthesiser.resetLiveSyllables();
        playheadBeat = scheduledUntilBeat = 0.0;
        countInBeatsLeft = 0.0;
        countInShown = 0;
    }

    if (const auto r = seekRequests.load(); r != seenSeeks)
    {
        seenSeeks = r;
        releaseAllTrackNotes();
        // scheduledUntilBeat moves along with the playhead, so nothing counts as scheduled beyond
        // the new place. Unlike a transport reset, a seek keeps the live syllable cursors.
        playheadBeat = scheduledUntilBeat = juce::jmax (seekTargetBeat.load(), 0.0);
        countInBeatsLeft = 0.0;
        countInShown = 0;
    }

    if (const auto r = liveCursorResetRequests.load(); r != seenLiveCursorResets)
    {
        seenLiveCursorResets = r;
        synthesiser.resetLiveSyllables();
    }

    // 8. Sound snapshot.
    auto ts = currentTrackSound();
    synthesiser.activeTrack = juce::jlimit (0, 2, (int) ts.activeTrack);

    // 9. Tempo and host.
    const bool standalone = wrapperType == wrapperType_Standalone;
    // The stand-alone program never syncs, so synced stays false there and the host edges in step
    // 10 are skipped.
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

                    // A missing or implausible host tempo leaves the plug-in's own bpm in force.
                    if (const auto hostBpm = info->getBpm(); hostBpm && *hostBpm >= 20.0 && *hostBpm <= 400.0)
                        bpm = *hostBpm;

                    if (const auto q = info->getPpqPosition())
                    {
                        // A position before zero, as in a host's pre-roll, counts as beat 0. One
                        // that is not finite is treated as not reported at all.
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
                        // The host's clock wins; without it the time comes from the position, so
                        // beat 8 at 120 bpm shows 4 seconds.
                        seconds = hostSeconds ? juce::jmax (*hostSeconds, 0.0) : pos * 60.0 / bpm;
                    }
                    else if (! transportRunning.load())
                    {
                        // While both transports stand still, the playhead follows the host's
                        // cursor. If the internal transport runs, it keeps its own position.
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

        // Ends everything that sounds and puts the playhead at a new beat. The last started notes
        // are forgotten too, so scheduling there begins without reference to the old place.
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
            countInShown = 0;
        };

        // The branches cover host stop, host start, playing on and standing still. On both edges
        // the internal transport is switched off, so the two never drive the playhead together.
        if (hostWasPlaying && ! hostPlaying)
        {
            transportRunning = false;
            relocate (ppqKnown ? ppq : 0.0);
            pos = playheadBeat; // shown and automated at the new place in this block already
        }
        else if (! hostWasPlaying && hostPlaying)
        {
            transportRunning.exchange (false);
            scheduledLastBlock = false;
            relocate (pos);
        }
        else if (hostPlaying)
        {
            // A backward jump of more than 0.1 beat, such as a host loop going from 15.98 to 0,
            // releases the old notes. Smaller steps back are taken as jitter.
            if (ppqKnown && lastPlayingPpq >= 0.0 && lastPlayingPpq > ppq + 0.1)
            {
                releaseAllTrackNotes();
                synthesiser.resetLiveSyllables();
            }
        }
        else
        {
            // Between two stopped blocks, a move of more than 0.005 beat means the user placed the
            // host's cursor elsewhere.
            const bool located = ppqKnown && lastStoppedPpq >= 0.0 && std::abs (ppq - lastStoppedPpq) > 0.005;

            if (transportRunning.load() && (stopMessage || located))
            {
                transportRunning = false;
                relocate (ppqKnown ? ppq : 0.0);
                pos = playheadBeat; // shown and automated at the new place in this block already
            }
            else if (! transportRunning.load() && (located || stopMessage))
                synthesiser.resetLiveSyllables();
        }

        // Stored only after the edges were judged; setting it earlier would hide every start and
        // stop.
        hostWasPlaying = hostPlaying;

        // Playing and stopped positions are remembered separately, so each jump check compares
        // like with like.
        if (ppqKnown)
            (hostPlaying ? lastPlayingPpq : lastStoppedPpq) = ppq;
    }

    // 11. Beats per sample and per block.
    const auto beatsPerSample = bpm / 60.0 / sampleRate;
    // At 120 bpm and 48000 Hz a sample is 1/24000 beat, so 512 samples cover about 0.021 beat.
    const auto blockBeats = n * beatsPerSample;

    // 12. Count-in.
    const bool internalRun = transportRunning.load() && ! hostPlaying;
    bool inCountIn = false;
    bool countInEnded = false;
    double countInPos = 0.0;

    if (! internalRun)
    {
        // Stopping the internal transport, or the host taking over, cancels a count-in that is
        // under way.
        countInBeatsLeft = 0.0;
        countInShown = 0;
    }
    else if (! internalRunLastBlock && ! offlineRender && getGlobalParameterValue (GlobalParam::countIn) >= 0.5f)
    {
        // Only the block in which the internal transport starts gets here, so a count-in is never
        // restarted in mid-play.
        countInBeatsLeft = 4.0;
        masterBus.resetClickBeat();
    }

    internalRunLastBlock = internalRun;

    if (internalRun && countInBeatsLeft > 0.0)
    {
        inCountIn = true;
        countInPos = 4.0 - countInBeatsLeft;
        // With 2.5 beats left the count stands at 1.5, and the display shows 2.
        countInShown = juce::jlimit (1, 4, (int) std::floor (countInPos) + 1);
        countInBeatsLeft = juce::jmax (countInBeatsLeft - blockBeats, 0.0);

        // The block in which the count runs out still belongs to the count-in as a whole, because
        // inCountIn stays true. Playback begins with the next block.
        if (countInBeatsLeft <= 0.0)
        {
            countInShown = 0;
            countInEnded = true;
        }
    }

    const bool playing = internalRun && ! inCountIn;

    // 13. Position.
    const bool endReached = ! looping && pos >= listLength - tiny;
    // An offline render does not loop, so scheduling stops once the list's end is reached.
    const bool scheduling = (hostPlaying || playing) && ! endReached;
    // In a list of 24 beats, position 26 wraps to 2 when looping and stays at 24 in an offline
    // render.
    auto listPos = looping ? positiveModulo (juce::jmax (pos, 0.0), listLength)
                                 : juce::jmin (listLength, juce::jmax (pos, 0.0));

    int P = list[(size_t) (listCount - 1)];
    double offset = listPos;
    double L = clampedLength (block.audioSong (P));

    for (int i = 0; i < listCount; ++i)
    {
        const auto len = clampedLength (block.audioSong (list[(size_t) i]));

        // Finds the pattern under the position. With lengths 16 and 8, list position 18 leaves
        // offset 2 in the second pattern. Exactly 16 belongs to the second as well, since a length
        // must exceed the offset. The last pattern takes whatever remains.
        if (len > offset || i == listCount - 1)
        {
            P = list[(size_t) i];
            L = len;
            break;
        }

        offset -= len;
    }

    double patternPos = juce::jlimit (0.0, L, offset);
    const auto& song = block.audioSong (P);

    // 14. Segment.
    // The region loops only a list that is the current pattern alone; a
    // flagged pattern's own region would throw the list back into it.
    const bool regionActive = ! chainOn && ! hostPlaying && looping && song.regEn != 0
                              && listCount == 1 && P == current;
    double segStart = 0.0, segEnd = L;

    if (regionActive)
    {
        segStart = juce::jlimit (0.0, juce::jmax (L - 0.5, 0.0), song.regStart);
        // The region keeps at least half a beat and ends within the pattern: in 16 beats, a region
        // from 15.8 to 15.9 becomes 15.5 to 16.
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
        // Notes of the old pattern are released before the new plans go in. playingPattern is
        // updated here because step 5 uses it to decide which published plans go straight to the
        // synthesiser.
        releaseAllTrackNotes();
        synthesiser.resetLiveSyllables();
        playingPattern = P;

        for (int t = 0; t < numTracks; ++t)
            synthesiser.setTrackPlan (t, &block.audioPlan (P, t));
    }

    // 16. Automation.
    const auto automationBeat = scheduling ? juce::jmin (segEnd, patternPos + 0.5 * blockBeats) : patternPos;
    bool automated = false;

    for (int t = 0; t < c; ++t)
    {
        const auto& track = song.tracks[t];
        auto& r = ts.tracks[t];

        for (int lane = 0; lane < numAutomationLanes; ++lane)
        {
            // A lane without points leaves the track's own setting alone, instead of pulling it to
            // the fallback value.
            if (track.lanes[lane].count < 1)
                continue;

            automated = true;

            // Each lane is read once per block, at the block's middle while scheduling but not
            // past the segment's end, and at the pattern position otherwise.
            const auto v = automationValueAt (track.lanes[lane], automationBeat, lane == 0 ? 0.85f : 0.0f);

            // Gain is scaled relative to 0.85, so a lane value of 0.425 halves it and 0.85 changes
            // nothing. Formant, vibrato and whisper are shifted from the track's own setting,
            // while the last lane replaces the pitch offset: 0.25 gives 3.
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

    const auto soundNumber = numberTrackSound (ts, automated);

    // Voices receive the sound after automation has changed it and before anything is rendered.
    for (auto* voice : voiceSlots)
        if (voice != nullptr)
            voice->applyTrackSound (ts, soundNumber);

    // 17. Live FIFO.
    const juce::MidiBuffer* source = &midi;
    // Recording and rendering below read *source, not midi, so both work on the same events.
    handleLiveMidiEvents (midi, source);

    // 18. Tracks in the synthesiser.
    for (int t = 0; t < numTracks; ++t)
        synthesiser.trackMidiChannel[(size_t) t] = (int) juce::jlimit (0L, 17L, nearest (getTrackParameterValue (t, TrackParam::midiCh)));

    synthesiser.trackCount = c;

    // Tracks beyond the enabled count may still hold notes from before they were switched off.
    // These are stopped here, and stopTrackNotes runs only if there were any.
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

        // If the last block scheduled past the present position, the playhead has wrapped or
        // jumped back. Keys still held are closed at the segment's end before this block's events
        // are read.
        if (scheduledLastBlock && scheduledUntilBeat > patternPos + 0.001)
            flushHeldRecordedNotes (segEnd);

        const auto track = juce::jlimit (0, c - 1, (int) ts.activeTrack);

        for (const auto metadata : *source)
        {
            const auto* d = metadata.data;

            if (metadata.numBytes < 3)
                continue;

            // Masking off the channel means keys of all channels are recorded into the active
            // track.
            const auto status = d[0] & 0xf0;

            if (status != 0x90 && status != 0x80)
                continue;

            const int note = d[1] & 0x7f;
            const int velocity = d[2] & 0x7f;
            auto beat = patternPos + metadata.samplePosition * beatsPerSample;

            // An event may fall behind the loop point inside this block: in a segment from 0 to
            // 16, beat 16.1 is recorded at 0.1.
            if (looping && beat >= segEnd)
                beat = segStart + positiveModulo (beat - segEnd, segLength);

            auto& start = recordHeldStart[(size_t) note];

            // A note-on with velocity 0 is a note-off by MIDI convention and goes to the other
            // branch.
            if (status == 0x90 && velocity > 0)
            {
                // A second note-on for a held key closes the first note, so no start is lost. No
                // recorded note is shorter than 0.125 beat.
                if (start >= 0.0)
                    pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (beat - start, 0.125));

                start = beat;
                recordHeldAny = true;
                recordHeldVelocity[(size_t) note] = (float) velocity / 127.0f;
            }
            else if (start >= 0.0)
            {
                // A release that lies before its start has crossed the loop point, so the note
                // runs to the segment's end: held from 15.5 and released at 0.25, it gets 0.5 beat
                // when the segment ends at 16.
                const auto length = beat >= start ? beat - start : segEnd - start;
                pushRecordedNote (track, note, recordHeldVelocity[(size_t) note], start, juce::jmax (length, 0.125));
                start = -1.0;
            }
        }
    }
    else
    {
        // Recording or playback has ended: keys still held are closed where scheduling got to, or
        // at the segment's end if nothing was scheduled.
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
        // Only the first block after scheduling stops cleans up; later idle blocks skip this.
        if (scheduledLastBlock)
        {
            releaseAllTrackNotes();
            synthesiser.resetLiveSyllables();
            for (auto& s : lastStartedNote)
                s = -1;
        }

        windowWrapped = false;

        // Idle blocks are rendered as well, so live keys and fading notes still sound while the
        // transport stands still.
        if (n > 0)
            renderSegment (buffer, *source, 0, n, true);
        else
        {
            // An empty block still delivers its messages.
            segmentMidi.clear();
            addShortMessages (segmentMidi, *source);
            synthesiser.renderNextBlock (buffer, segmentMidi, 0, 0);
        }
    }

    // 22. Display and scheduling state.
    playheadDisplayBeat = patternPos;
    // Set only now, since recording and the idle branch above still need the previous block's
    // value.
    scheduledLastBlock = scheduling;

    // 23. Output stage: effects, buses, master, meters.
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
    // Copied after rendering, when the flags cleared at the block's start show what was written.
    facts.trackWritten = synthesiser.trackRendered;
    facts.mainWritten = synthesiser.outputRendered;
    runOutputStage (buffer, facts);

    // Forgotten only after this block's clicks: forgetting it before would click
    // the last count-in beat a second time at the block start, just ahead of beat 4.
    if (countInEnded)
        masterBus.resetClickBeat();

    // 24. Transport publishing.
    for (int t = 0; t < numTracks; ++t)
    {
        // Published after rendering, so the display gets the cursors as this block left them.
        liveSyllableCursor[(size_t) t] = synthesiser.currentLiveSyllable[(size_t) t];
        liveSyllableCount[(size_t) t] = synthesiser.getTrackSyllableCount (t);
    }

    displayBpm = bpm;
    displaySeconds = seconds;
    countInDisplay = countInShown;
    displayPattern = P;
    // The count-in counts as active transport although nothing is scheduled during it.
    transportActive = scheduling || inCountIn;
    dawSynced = synced;
    hostReportsPlaying = reportsPlaying;
}

