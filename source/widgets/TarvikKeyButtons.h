#pragma once

// The keys of the header and the roll's toolbar: transport keycaps with their
// glyphs and status LEDs, the seven tool tiles, and the grey EQ key of a track
// row. They paint themselves and keep only what their picture needs; clicks
// go through juce::Button's onClick.

#include <juce_gui_basics/juce_gui_basics.h>

/** Play/pause (0), stop (1), return to start (2), record (3) or L-R loop (4). */
class TarvikTransportButton : public juce::Button
{
public:
    explicit TarvikTransportButton (int kind);

    /** Stores and repaints on every call: the refresh timer drives it each tick. */
    void setPlaying (bool shouldShowPlaying);
    void setActive (bool shouldShowActive);

    int getKind() const noexcept { return kind; }
    bool isPlaying() const noexcept { return playing; }
    bool isActive() const noexcept { return active; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const int kind;
    bool playing = false;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikTransportButton)
};

/** One piano-roll tool (0..6 in the roll's Tool order), lit in the accent colour when selected. */
class TarvikToolButton : public juce::Button
{
public:
    explicit TarvikToolButton (int tool);

    void setSelected (bool shouldBeSelected);
    void setAccentColour (juce::Colour colour);

    int getTool() const noexcept { return tool; }
    bool isSelected() const noexcept { return selected; }
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const int tool;
    bool selected = false;
    juce::Colour accentColour { 0xff3eb8bc };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikToolButton)
};

/** The grey "EQ" key; held pressed with a green tint while the track's EQ is lit. */
class TarvikEqButton : public juce::Button
{
public:
    TarvikEqButton();

    /** Repaints only on a change. */
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikEqButton)
};
