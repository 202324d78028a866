#pragma once

// The header card of a track row: number, machine and voice, lyric language,
// MIDI channel, mute or solo, and the syllable the live keys sing next. A left
// click makes the track active (onClick), a right press asks for the track
// menu. The refresh timer pushes the whole state every tick.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikTrackCard : public juce::Button
{
public:
    TarvikTrackCard();

    std::function<void()> onRightClick;

    /** Stores and repaints once, unless every value equals the stored one. */
    void setInfo (int trackNumber, juce::Colour trackColour, const juce::String& machineText,
                  const juce::String& voiceText, const juce::String& languageText, const juce::String& midiText,
                  const juce::String& syllableText, bool active, bool muted, bool soloed, bool silenced);

    int getTrackNumber() const noexcept { return trackNumber; }
    bool isActiveTrack() const noexcept { return active; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int trackNumber = 1;
    juce::Colour trackColour { 0xff3eb8bc };
    juce::String machineText;
    juce::String voiceText;
    juce::String languageText { "EN" };
    juce::String midiText;
    juce::String syllableText { "--" };
    bool active = false;
    bool muted = false;
    bool soloed = false;
    bool silenced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikTrackCard)
};
