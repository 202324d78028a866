/*
 * Builds the user guide panel and the floating window class that goes with it. The panel fills its
 * controls once in the constructor and lays them out in resized. Pinning and closing are not
 * carried out here: both are handed to the owner's callbacks as messages, so the owner can replace
 * or delete the panel or window after the click handler has returned.
 */
#include "widgets/TarvikLyricsHelpPopover.h"

#include "widgets/UserGuideText.h"

namespace
{
    // Literals holding bytes above 127 must be decoded explicitly, since a juce::String made from
    // a plain char pointer expects ASCII.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    bool hasWebAddress() { return juce::String (TarvikLyricsHelpPopover::webAddress).isNotEmpty(); }
}

TarvikLyricsHelpPopover::TarvikLyricsHelpPopover (bool isPinned, PinCallback pinToggled)
    : pinned (isPinned),
      onPinToggled (std::move (pinToggled))
{
    titleLabel.setText ("Lirrabel " + userguide::versionText() + utf8 ("  \xe2\x80\x94  QUICK START & USER GUIDE"),
                        juce::dontSendNotification);
    titleLabel.setFont (juce::Font (15.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8de0dc));
    addAndMakeVisible (titleLabel);

    // Caption, tooltip and colours follow the state passed in and are not updated on a click.
    pinButton.setButtonText (pinned ? "Pinned" : "Pin");
    pinButton.setTooltip (pinned ? "Unpin floating User Guide window"
                                 : "Detach User Guide into a floating window so you can keep it open beside the plugin");
    pinButton.setColour (juce::TextButton::buttonColourId, juce::Colour (pinned ? 0xff48c9c2 : 0xff2a313e));
    pinButton.setColour (juce::TextButton::textColourOffId, juce::Colour (pinned ? 0xff10141a : 0xffeceff4));
    pinButton.onClick = [this] { pinClicked(); };
    addAndMakeVisible (pinButton);

    guideText.setMultiLine (true, true);
    guideText.setReadOnly (true);
    guideText.setScrollbarsShown (true);
    guideText.setCaretVisible (false);
    guideText.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff12161e));
    guideText.setColour (juce::TextEditor::textColourId, juce::Colour (0xffdde4ee));
    guideText.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2e3746));
    // A TextEditor applies its font and text colour to text added afterwards, so both have to be
    // set before setText.
    guideText.setFont (juce::Font (14.5f));
    guideText.setText (userguide::text(), juce::dontSendNotification);
    addAndMakeVisible (guideText);

    // The space after \xb7 matters: a hex escape takes in every hex digit that follows, so an E
    // directly behind it would become part of the number.
    footerLabel.setText (utf8 ("Free software under GPL-3.0-or-later \xc2\xb7 English lexicon: CMU Pronouncing "
                               "Dictionary \xc2\xb7 Swedish: wswedish + espeak-ng"),
                         juce::dontSendNotification);
    footerLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    footerLabel.setColour (juce::Label::textColourId, juce::Colour (0xff96a2b4));
    footerLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (footerLabel);

    linkButton.setButtonText ("Lirrabel web page");
    linkButton.setTooltip ("Open the Lirrabel web page in your browser");
    linkButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff202836));
    linkButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff8de0dc));
    linkButton.onClick = [] { juce::URL (webAddress).launchInDefaultBrowser(); };
    // Added hidden and shown only if there is an address to open.
    addChildComponent (linkButton);
    linkButton.setVisible (hasWebAddress());

    // This comes last because it triggers resized, which places the children and reads the link
    // button's visibility to decide whether to reserve room for it.
    setSize (720, 600);
}

TarvikLyricsHelpPopover::~TarvikLyricsHelpPopover() = default;

void TarvikLyricsHelpPopover::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1f28));
    g.setColour (juce::Colour (0xff384152));
    g.drawRect (getLocalBounds(), 1);
}

void TarvikLyricsHelpPopover::resized()
{
    auto inner = getLocalBounds().reduced (14, 12);

    auto top = inner.removeFromTop (24);
    pinButton.setBounds (top.removeFromRight (64).reduced (1));
    top.removeFromRight (6);
    titleLabel.setBounds (top);
    inner.removeFromTop (8);

    // The footer is taken off before the guide text, which gets whatever height is left: at 720 x
    // 600 that is 576 - 24 - 8 - 24 - 8 = 512. With the link shown, the footer label keeps 692 -
    // 172 = 520 px.
    auto footer = inner.removeFromBottom (24);

    if (linkButton.isVisible())
        linkButton.setBounds (footer.removeFromRight (172));

    footerLabel.setBounds (footer);
    inner.removeFromBottom (8);
    guideText.setBounds (inner);
}

// The box and the panel go first; the owner acts on the posted call.
void TarvikLyricsHelpPopover::pinClicked()
{
    // Read while the panel is still on screen, before the box is told to go.
    const auto screenPosition = getScreenPosition();

    // There is no such parent when the panel is hosted elsewhere, for example in a window; then
    // only the callback runs.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();

    // The message captures copies and not this, because the panel may be gone when it runs. An
    // unpinned panel sends true, the state wanted next.
    const auto callback = onPinToggled;
    const bool nowPinned = ! pinned;

    if (callback)
        juce::MessageManager::callAsync ([callback, nowPinned, screenPosition] { callback (nowPinned, screenPosition); });
}

//==============================================================================
PinnedHelpWindow::PinnedHelpWindow (juce::String title, std::function<void()> close)
    : juce::DocumentWindow (title, juce::Colour (0xff171a20), juce::DocumentWindow::closeButton, true),
      onClose (std::move (close))
{
    // The constructor sets up the frame only; content and visibility are left to the code that
    // creates the window.
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setResizable (true, false);
    setResizeLimits (540, 420, 1100, 960);
}

PinnedHelpWindow::~PinnedHelpWindow() = default;

void PinnedHelpWindow::closeButtonPressed()
{
    // Posting the call lets the owner delete this window without doing so inside its own handler.
    // The copy keeps onClose intact, and an empty function posts nothing.
    if (auto close = onClose)
        juce::MessageManager::callAsync (std::move (close));
}
