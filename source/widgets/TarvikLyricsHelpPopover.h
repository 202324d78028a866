#pragma once

// The built-in quick start and user guide: a read-only text under a title
// row with a Pin button, shown in a call-out box over the editor or, pinned,
// in a resizable always-on-top window of its own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvikLyricsHelpPopover : public juce::Component
{
public:
    using PinCallback = std::function<void (bool pinned, juce::Point<int> screenPosition)>;

    /** The product's web page; the link button shows only when there is one. */
    static constexpr const char* webAddress = "";

    TarvikLyricsHelpPopover (bool pinned, PinCallback onPinToggled);
    ~TarvikLyricsHelpPopover() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isPinned() const noexcept { return pinned; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getPinButton() noexcept { return pinButton; }
    juce::TextEditor& getGuideText() noexcept { return guideText; }
    juce::Label& getFooterLabel() noexcept { return footerLabel; }
    juce::TextButton& getLinkButton() noexcept { return linkButton; }

private:
    void pinClicked();

    bool pinned;

public:
    PinCallback onPinToggled;

private:
    juce::Label titleLabel;
    juce::TextButton pinButton;
    juce::TextEditor guideText;
    juce::Label footerLabel;
    juce::TextButton linkButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikLyricsHelpPopover)
};

/** The guide pinned beside the editor: resizable within 540..1100 x 420..960. */
class PinnedHelpWindow : public juce::DocumentWindow
{
public:
    PinnedHelpWindow (juce::String title, std::function<void()> onClose);
    ~PinnedHelpWindow() override;

    /** Posts onClose; the owner deletes the window outside this handler. */
    void closeButtonPressed() override;

    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinnedHelpWindow)
};
