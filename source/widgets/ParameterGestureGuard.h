#pragma once

// Keeps count of the change gestures that slider drags opened through their
// parameter attachments, so that a panel rebound or destroyed in the middle of
// a drag can end them. JUCE's attachment ends a gesture only when the drag
// itself ends; one left open keeps every later edit out of the undo history.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

class ParameterGestureGuard
{
public:
    ParameterGestureGuard() = default;
    ~ParameterGestureGuard() { endOpenGestures(); }

    /** Routes the slider's drag start and end here for the parameter its
        attachment holds (null when it holds none: nothing is recorded).
        Replaces the slider's onDragStart and onDragEnd; call again after
        every re-attachment. */
    void watch (juce::Slider& slider, juce::RangedAudioParameter* parameter)
    {
        slider.onDragStart = [this, parameter] { gestureBegan (parameter); };
        slider.onDragEnd = [this, parameter] { gestureEnded (parameter); };
    }

    /** The attachment began a gesture on the parameter. */
    void gestureBegan (juce::RangedAudioParameter* parameter)
    {
        if (parameter != nullptr)
            open.push_back (parameter);
    }

    /** The attachment ended it itself. */
    void gestureEnded (juce::RangedAudioParameter* parameter)
    {
        const auto found = std::find (open.begin(), open.end(), parameter);

        if (found != open.end())
            open.erase (found);
    }

    /** Ends every gesture still open, newest first. */
    void endOpenGestures()
    {
        while (! open.empty())
        {
            auto* parameter = open.back();
            open.pop_back();
            parameter->endChangeGesture();
        }
    }

    int openGestureCount() const noexcept { return (int) open.size(); }

private:
    std::vector<juce::RangedAudioParameter*> open;

    JUCE_DECLARE_NON_COPYABLE (ParameterGestureGuard)
};
