/*
 * Takes the tracks' rendered audio through effects, buses, master and meters at the end of a
 * block. Each track buffer goes to its scope, its effects chain, the second scope, the block
 * readings and then its own bus, the main bus or both. The master bus works on the finished main
 * mix, so it runs after the track loop. Block readings, taken from the track buffers or else from
 * the voices, then feed the held and smoothed values behind the published meters.
 * prepareOutputStage sets all this running state to its start and hands the master bus the sample
 * rate.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/BufferSilence.h"
#include "engine/MeterSums.h"
#include "engine/TarvikSynthesiser.h"
#include "engine/TarvikVoice.h"

#include <cmath>

void TarvikAudioProcessor::prepareOutputStage() noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        preFxScope[(size_t) t].reset();
        postFxScope[(size_t) t].reset();
    }

    masterBus.prepare (sampleRate, decibelsToGainClamped (getGlobalParameterValue (GlobalParam::masterGainDb)) * 0.95f);

    trackPeakHoldLeft.fill (0.0f);
    trackPeakHoldRight.fill (0.0f);
    trackRmsSmoothed.fill (0.0f);
    masterPeakHoldLeft = masterPeakHoldRight = 0.0f;
    // No block length is negative, so the next runOutputStage works out the meter coefficients
    // afresh, even when the length is the same and only the sample rate has changed.
    meterCoefficientLength = -1;

    for (int t = 0; t < numTracks; ++t)
    {
        trackMeterLeft[(size_t) t] = 0.0f;
        trackMeterRight[(size_t) t] = 0.0f;
        trackMeterRms[(size_t) t] = 0.0f;
        fxGainReduction[(size_t) t] = 0.0f;
    }

    masterMeterLeft = masterMeterRight = 0.0f;
    clipLatch = false;
    limiterActive = false;
}

void TarvikAudioProcessor::copyScopeRing (int track, bool postFx, float* out) const noexcept
{
    if (out == nullptr)
        return;

    // A track number out of range reads the nearest track's scope, so the index stays inside the
    // arrays.
    const auto t = (size_t) juce::jlimit (0, numTracks - 1, track);
    (postFx ? postFxScope[t] : preFxScope[t]).copyTo (out);
}

void TarvikAudioProcessor::runOutputStage (juce::AudioBuffer<float>& buffer, const OutputFacts& f) noexcept
{
    const auto n = f.n;
    // Readings start at 0, so a track that is silent or skipped below simply lets its meters fall.
    std::array<float, numTracks> blockPeakLeft {}, blockPeakRight {}, blockRms {};

    const auto& settings = currentParameters();
    auto mainBus = getBusBuffer (buffer, false, 0);
    const auto mainChannels = mainBus.getNumChannels();
    bool mainSilent = ! f.mainWritten;

    // Per-track stage.
    if (f.useTrackBuffers && n > 0)
    {
        const bool split = settings.auxSplit;

        for (int t = 0; t < numTracks; ++t)
        {
            auto& tb = trackBuffers[(size_t) t];

            // Silence skips the scopes' arithmetic, the meters and the mix.
            bool silent = ! f.trackWritten[(size_t) t]
                          || (isExactSilence (tb.getReadPointer (0), n) && isExactSilence (tb.getReadPointer (1), n));

            // Tracks from this bound on skip the chain and both scopes and go to the meters and
            // buses as they are.
            if (t < f.c)
            {
                auto& chain = fxChains[(size_t) t];

                if (silent)
                    preFxScope[(size_t) t].pushSilence (n);
                else
                    preFxScope[(size_t) t].push (tb.getReadPointer (0), tb.getReadPointer (1), n);

                // The chain runs on silent input too, since it may still put out a tail. The track
                // counts as silent afterwards only if its input was silent and the chain reports
                // that it passed the input through.
                chain.process (tb, n, settings.fx[(size_t) t], f.bpm);
                fxGainReduction[(size_t) t] = chain.gainReductionDb();
                silent = silent && chain.passedInputThrough();

                if (silent)
                    postFxScope[(size_t) t].pushSilence (n);
                else
                    postFxScope[(size_t) t].push (tb.getReadPointer (0), tb.getReadPointer (1), n);
            }

            // Peaks and RMS of silence are 0.
            if (! silent)
            {
                // A buffer still flagged as cleared holds only zeros, so the peaks can stay at 0.
                if (! tb.hasBeenCleared())
                {
                    blockPeakLeft[(size_t) t] = tb.getMagnitude (0, 0, n);
                    blockPeakRight[(size_t) t] = tb.getMagnitude (1, 0, n);
                }

                double sumLeft = 0.0, sumRight = 0.0;
                metersums::sumSquares (tb.getReadPointer (0), tb.getReadPointer (1), n, sumLeft, sumRight);

                // This is the mean of the two channels' RMS values, not the RMS of both together:
                // 0.4 left and 0.2 right read 0.3. The division needs n above 0, which the outer
                // test ensures.
                blockRms[(size_t) t] = (float) (0.5 * (std::sqrt (sumLeft / n) + std::sqrt (sumRight / n)));

                // A non-finite sample (the master silences it) would stick in the meters' running state.
                for (auto* reading : { &blockPeakLeft[(size_t) t], &blockPeakRight[(size_t) t], &blockRms[(size_t) t] })
                    if (! std::isfinite (*reading))
                        *reading = 0.0f;
            }

            bool ownBus = false;

            // Bus 0 is the main output, so track t belongs to output bus t + 1.
            if (auto* bus = getBus (false, t + 1); bus != nullptr && bus->isEnabled())
            {
                auto busBuffer = getBusBuffer (buffer, false, t + 1);
                ownBus = true;

                if (silent || tb.hasBeenCleared())
                    busBuffer.clear (0, n);
                else if (busBuffer.getNumChannels() >= 2)
                {
                    busBuffer.copyFrom (0, 0, tb, 0, 0, n);
                    busBuffer.copyFrom (1, 0, tb, 1, 0, n);
                }
                else if (busBuffer.getNumChannels() == 1)
                {
                    // A mono bus gets the mean of both sides: 0.8 and 0.4 become 0.6.
                    busBuffer.copyFrom (0, 0, tb.getReadPointer (0), n, 0.5f);
                    busBuffer.addFrom (0, 0, tb, 1, 0, n, 0.5f);
                }
            }

            // Adding silence changes no sample.
            if (! (split && ownBus) && mainChannels > 0 && ! silent)
            {
                mainSilent = false;

                if (mainChannels >= 2)
                {
                    mainBus.addFrom (0, 0, tb, 0, 0, n);
                    mainBus.addFrom (1, 0, tb, 1, 0, n);
                }
                else
                {
                    mainBus.addFrom (0, 0, tb, 0, 0, n, 0.5f);
                    mainBus.addFrom (0, 0, tb, 1, 0, n, 0.5f);
                }
            }
        }
    }

    // Master.
    MasterBus::Result master;

    if (mainChannels > 0 && n > 0)
    {
        MasterBus::Settings s;
        s.limiterOn = settings.masterLimiter;
        s.gainTarget = settings.masterGain;
        s.clickLevel = settings.clickLevel;
        // The count-in clicks even with the metronome switched off; outside it the click needs
        // both scheduling and the metronome. An offline render gets none.
        s.clickEnabled = ! offlineRender && (f.inCountIn || (f.scheduling && metronomeEnabled.load()));
        s.inCountIn = f.inCountIn;
        s.clickBaseBeat = f.inCountIn ? f.countInPos : f.patternPos;
        s.beatsPerSample = f.beatsPerSample;
        s.looping = f.looping;
        s.segStart = f.segStart;
        s.segEnd = f.segEnd;
        s.inputSilent = mainSilent;

        // On a mono main bus both pointers name the one channel, and the count passed on is 1.
        std::array<float*, 2> channels { mainBus.getWritePointer (0), mainBus.getWritePointer (mainChannels > 1 ? 1 : 0) };
        master = masterBus.process (channels.data(), juce::jmin (mainChannels, 2), n, s);
    }

    // Voice meters and count.
    int active = 0;

    for (auto* voice : voiceSlots)
    {
        if (voice == nullptr)
            continue;

        if (voice->getCurrentlyPlayingNote() >= 0)
            ++active;

        // Without track buffers the readings come from the voices' own meters, and the loudest
        // voice of a track sets its reading; voices are not summed.
        if (! f.useTrackBuffers)
        {
            // A runaway voice must not stick in the meters' running state.
            const auto reading = [] (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 2.0f, v) : 0.0f; };
            const auto t = (size_t) juce::jlimit (0, 2, voice->trackIndex);
            blockPeakLeft[t] = juce::jmax (blockPeakLeft[t], reading (voice->meterPeakLeft));
            blockPeakRight[t] = juce::jmax (blockPeakRight[t], reading (voice->meterPeakRight));
            const auto rms = voice->meterSampleCount > 0 ? std::sqrt (voice->meterSumSquares / (float) voice->meterSampleCount) : 0.0f;
            blockRms[t] = juce::jmax (blockRms[t], reading (rms));
        }

        // Cleared after each block whether or not the values were used, so that no old sum reaches
        // a later reading.
        voice->meterPeakLeft = voice->meterPeakRight = voice->meterSumSquares = 0.0f;
        voice->meterSampleCount = 0;
    }

    activeVoiceCount = active;

    // Publishing. The coefficients depend on the block length alone at one rate.
    if (n != meterCoefficientLength)
    {
        const bool usable = n >= 1 && sampleRate > 1000.0;
        // With 480 samples at 48000 Hz the peak decay is exp(-480 / 6720), about 0.931, and the
        // RMS coefficient about 0.033. An empty block or a rate of 1000 Hz or less takes the fixed
        // values.
        meterDecay = usable ? (float) std::exp (-n / (0.14 * sampleRate)) : 0.85f;
        meterRmsCoefficient = usable ? (float) (1.0 - std::exp (-n / (0.3 * sampleRate))) : 0.1f;
        meterCoefficientLength = n;
    }

    const auto decay = meterDecay;
    const auto rmsCoefficient = meterRmsCoefficient;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = (size_t) t;
        // A louder block lifts the hold at once; otherwise it falls by the decay, from 0.8 to
        // about 0.745 at 0.931.
        trackPeakHoldLeft[i] = juce::jmax (trackPeakHoldLeft[i] * decay, blockPeakLeft[i]);
        trackPeakHoldRight[i] = juce::jmax (trackPeakHoldRight[i] * decay, blockPeakRight[i]);
        trackRmsSmoothed[i] += (blockRms[i] - trackRmsSmoothed[i]) * rmsCoefficient;
        // Only the published value is limited. A hold of 3.0 shows as 1.5 until it has itself
        // fallen below that.
        trackMeterLeft[i] = juce::jlimit (0.0f, 1.5f, trackPeakHoldLeft[i]);
        trackMeterRight[i] = juce::jlimit (0.0f, 1.5f, trackPeakHoldRight[i]);
        trackMeterRms[i] = juce::jlimit (0.0f, 1.5f, trackRmsSmoothed[i]);
    }

    masterPeakHoldLeft = juce::jmax (masterPeakHoldLeft * decay, master.peakLeft);
    masterPeakHoldRight = juce::jmax (masterPeakHoldRight * decay, master.peakRight);
    masterMeterLeft = juce::jlimit (0.0f, 1.25f, masterPeakHoldLeft);
    masterMeterRight = juce::jlimit (0.0f, 1.25f, masterPeakHoldRight);

    // A block without clipping leaves the latch as it was, while the limiter flag below follows
    // each block.
    if (master.clipped)
        clipLatch = true;

    limiterActive = master.limiterActive;
}
