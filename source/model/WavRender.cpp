/*
 * Renders the song, or one track of it, to a 24-bit stereo WAV file. The work is done by a second
 * processor restored from this one's state, so solo, mute, tempo and loop changes for the export
 * don't touch the live one. The length is worked out from the pattern beats plus an effect tail,
 * blocks are pulled through processBlock and written, and voices still sounding are then given
 * time to release.
 */
#include "model/TarvikAudioProcessor.h"
#include "model/ParameterWrite.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

bool TarvikAudioProcessor::renderWavFile (const juce::File& file, int track)
{
    juce::MemoryBlock state;
    getStateInformation (state);

    auto render = std::make_unique<TarvikAudioProcessor>();
    render->offlineRender = true;
    render->setStateInformation (state.getData(), (int) state.getSize());

    // Any other track number renders the full mix. For a single track, solo goes to that track
    // alone and mute is cleared on all, so a track muted in the session is still heard in its
    // export.
    if (track >= 0 && track <= 2)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            if (auto* solo = render->parameters.getParameter (trackParameterId (t, TrackParam::solo)))
                solo->setValueNotifyingHost (t == track ? 1.0f : 0.0f);

            if (auto* mute = render->parameters.getParameter (trackParameterId (t, TrackParam::mute)))
                mute->setValueNotifyingHost (0.0f);
        }
    }

    const auto published = displaySampleRate.load();
    // A rate outside this range, such as 0, falls back to 44100.
    const auto sampleRate = (published >= 22050.0 && published <= 192000.0) ? published : 44100.0;

    const auto tempo = exportTempo();

    // The copy has to play at the same tempo that the length below is computed from, or the file
    // would end early or late.
    setPlainParameterValue (render->parameters, globalParameterId (GlobalParam::bpm), (float) tempo);

    auto patternBeats = [] (const SequencerSong& song)
    {
        return std::isfinite (song.loopLengthBeats) ? juce::jmax (song.loopLengthBeats, 1.0) : 1.0;
    };

    const auto current = getCurrentPatternIndex();
    const bool chainOn = isPatternChainEnabled();
    auto beats = patternBeats (bank[(size_t) current].song);

    if (chainOn)
    {
        double sum = 0.0;

        for (int p = 0; p < numPatterns; ++p)
            if (bank[(size_t) p].song.chainAct != 0)
                sum += patternBeats (bank[(size_t) p].song);

        // If the chain is on but no pattern takes part, the length of the current pattern stands.
        if (sum > 0.0)
            beats = sum;
    }

    // With the chain off the render sounds the current pattern, as its length says.
    for (int p = 0; p < numPatterns; ++p)
    {
        auto& song = render->bank[(size_t) p].song;
        // The song is played through once, so looping is switched off before the song is published
        // to the copy.
        song.loopEnabled = 0;

        if (! chainOn)
            song.chainAct = (p == current) ? 1 : 0;

        render->publishBlock->publishSong (p, song);
    }

    // Four beats at 120 BPM and 44100 Hz give 4 * 60 / 120 * 44100 = 88200 samples.
    const auto samples = juce::jmax ((juce::int64) std::ceil (beats * 60.0 / tempo * sampleRate), (juce::int64) 512);

    bool audibleTail = false;

    // Two seconds are added if a rendered track has delay or reverb switched on, not bypassed and
    // with an amount above 0.01.
    for (int t = 0; t < render->getEnabledTrackCount(); ++t)
    {
        if (track >= 0 && track <= 2 && t != track)
            continue;

        const auto fx = render->buildTrackFxParams (t);

        if (fx.bypass == 0 && ((fx.dlyOn != 0 && fx.dlyAmount > 0.01f) || (fx.revOn != 0 && fx.revAmount > 0.01f)))
            audibleTail = true;
    }

    const auto tail = audibleTail ? (juce::int64) std::ceil (2.0 * sampleRate) : (juce::int64) 0;

    constexpr int blockSize = 512;
    render->setRateAndBufferSizeDetails (sampleRate, blockSize);
    render->prepareToPlay (sampleRate, blockSize);
    render->requestTransportReset();
    render->transportRunning = true;

    // FileOutputStream appends to an existing file, so the old one has to go first.
    if (file.exists() && ! file.deleteFile())
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    // Releasing it before the null check would leak the stream, as a failed createWriterFor
    // doesn't take ownership.
    stream.release(); // the writer owns it now

    const auto channels = juce::jmax (2, render->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto total = samples + tail;
    juce::int64 written = 0;
    bool ok = true;

    auto renderBlock = [&] (int n)
    {
        // The last block may be shorter than 512; the final argument lets the buffer shrink
        // without reallocating.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        render->processBlock (buffer, midi);
    };

    while (written < total && ok)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, total - written);
        renderBlock (n);
        ok = writer->writeFromAudioSampleBuffer (buffer, 0, n);
        written += n;
    }

    // A note still sounding at the end is released rather than cut off, which
    // would click; the file grows by at most the tail hosts are told about.
    const auto releaseLimit = (juce::int64) std::ceil (getTailLengthSeconds() * sampleRate);
    juce::int64 released = 0;
    render->transportRunning = false;

    while (ok && render->activeVoiceCount.load() > 0 && released < releaseLimit)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, releaseLimit - released);
        renderBlock (n);
        released += n;

        const bool lastBlock = released >= releaseLimit || render->activeVoiceCount.load() == 0;

        // The file ends on a zero sample, however the release stood.
        if (lastBlock)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                // The ramp stops just short of zero, so the final sample is set by hand. With n at
                // 1 the ramp covers nothing and that line does all the work.
                buffer.applyGainRamp (ch, 0, n - 1, 1.0f, 0.0f);
                buffer.setSample (ch, n - 1, 0.0f);
            }
        }

        ok = writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    // Destroying the writer completes the WAV header and closes the file.
    writer.reset();
    render.reset();
    return ok;
}
