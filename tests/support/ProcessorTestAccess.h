#pragma once

// Reaches the processor's offline flag, its render-event observer, its
// output stage, its gesture depth and its run switch, which tests, benchmarks
// and the render probe need and the product never touches from outside.

#include "model/TarvikAudioProcessor.h"

#include <vector>

/** Sets a parameter by its ID in its own units, as a host would; false for an unknown ID. */
inline bool setParameterValue (TarvikAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

struct TarvikAudioProcessorTestAccess
{
    static void setOfflineRender (TarvikAudioProcessor& p, bool on) noexcept { p.offlineRender = on; }
    static int gestureDepth (const TarvikAudioProcessor& p) noexcept { return p.gestureDepth; }
    static bool isTransportRunning (const TarvikAudioProcessor& p) noexcept { return p.transportRunning.load(); }
    static int transportResetRequests (const TarvikAudioProcessor& p) noexcept { return p.transportResetRequests.load(); }
    static int liveCursorResetRequests (const TarvikAudioProcessor& p) noexcept { return p.liveCursorResetRequests.load(); }
    static void setPlayheadBeat (TarvikAudioProcessor& p, double beat) noexcept { p.playheadDisplayBeat = beat; }

    static void setRenderEventObserver (TarvikAudioProcessor& p, TarvikAudioProcessor::RenderEventObserver observer,
                                        void* context) noexcept
    {
        p.renderEventObserver = observer;
        p.renderEventObserverContext = context;
    }

    static juce::AudioBuffer<float>& trackBuffer (TarvikAudioProcessor& p, int track) noexcept
    {
        return p.trackBuffers[(size_t) juce::jlimit (0, 2, track)];
    }

    static TarvikVoice* voice (TarvikAudioProcessor& p, int index) noexcept
    {
        return p.voiceSlots[(size_t) juce::jlimit (0, (int) p.voiceSlots.size() - 1, index)];
    }

    /** Takes up to maxCount waiting live events, oldest first, as the audio thread would. */
    static int drainLiveFifo (TarvikAudioProcessor& p, LiveMidiEvent* out, int maxCount) noexcept
    {
        const auto scope = p.liveFifo.read (juce::jmin (maxCount, p.liveFifo.getNumReady()));
        int n = 0;
        for (int i = 0; i < scope.blockSize1; ++i)
            out[n++] = p.liveRing[(size_t) (scope.startIndex1 + i)];
        for (int i = 0; i < scope.blockSize2; ++i)
            out[n++] = p.liveRing[(size_t) (scope.startIndex2 + i)];
        return n;
    }

    /** The effect settings the last block's output stage ran a track with. */
    static TrackFxParams fxParamsInUse (const TarvikAudioProcessor& p, int track) noexcept
    {
        return p.fxSettings[(size_t) juce::jlimit (0, numTracks - 1, track)];
    }

    /** The output stage alone, on whatever the track buffers hold from the last block. */
    static void runOutputStage (TarvikAudioProcessor& p, juce::AudioBuffer<float>& buffer, const OutputFacts& facts) noexcept
    {
        p.runOutputStage (buffer, facts);
    }
};

/** Collects the dispatched events of every block while it lives, with the
    block number the test sets. The vector is reserved up front so that
    collecting does not allocate inside a block. */
struct RenderEventLog
{
    struct Entry
    {
        int block;
        RenderEvent event;
    };

    explicit RenderEventLog (TarvikAudioProcessor& p, size_t capacity = 4096) : processor (p)
    {
        entries.reserve (capacity);
        TarvikAudioProcessorTestAccess::setRenderEventObserver (processor, &RenderEventLog::note, this);
    }

    ~RenderEventLog() { TarvikAudioProcessorTestAccess::setRenderEventObserver (processor, nullptr, nullptr); }

    RenderEventLog (const RenderEventLog&) = delete;
    RenderEventLog& operator= (const RenderEventLog&) = delete;

    static void note (void* context, const RenderEvent& e)
    {
        auto& log = *static_cast<RenderEventLog*> (context);
        if (log.entries.size() < log.entries.capacity())
            log.entries.push_back ({ log.currentBlock, e });
    }

    TarvikAudioProcessor& processor;
    int currentBlock = 0;
    std::vector<Entry> entries;
};
