/*
 * Lets the user edit one track's EQ, with a single set of nine knobs and an on switch serving two
 * stages. selectEqStage binds these controls to the parameters of the chosen stage. Knob moves
 * reach the parameters through attachments and node drags through nodeDragged, while the graph is
 * always fed from the knobs, so both kinds of edit come back the same way. A timer advances the
 * spectra and picks up changes made elsewhere. Open edit gestures are recorded in one place and
 * must be ended before the controls are rebound or destroyed.
 */
#include "widgets/TrackEqPopoverComponent.h"

#include "editor/EditorHelpers.h"
#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/WidgetFonts.h"

using namespace eqpanel;

namespace
{
    constexpr juce::uint32 postStageColour = 0xfff2aa5c;
    constexpr juce::uint32 cutColour = 0xffe3964a;
    constexpr juce::uint32 idleButton = 0xff232a35;
    constexpr juce::uint32 darkButton = 0xff2a313e;
    constexpr juce::uint32 darkText = 0xff10141a;
    constexpr juce::uint32 idleText = 0xff97a4b5;

    // The mid frequency comes before the mid gain on the knobs; the parameter
    // table has them the other way round.
    constexpr int preParameters[knobCount] {
        TrackParam::eqHp, TrackParam::eqLowHz, TrackParam::eqLow, TrackParam::eqMidHz, TrackParam::eqMid,
        TrackParam::eqMidQ, TrackParam::eqHighHz, TrackParam::eqHigh, TrackParam::eqLp,
    };
    constexpr int postParameters[knobCount] {
        TrackParam::postEqHp, TrackParam::postEqLowHz, TrackParam::postEqLow, TrackParam::postEqMidHz,
        TrackParam::postEqMid, TrackParam::postEqMidQ, TrackParam::postEqHighHz, TrackParam::postEqHigh,
        TrackParam::postEqLp,
    };
    // Indexed like the two tables above and like the graph's reports, so one number means the same
    // knob everywhere: 4 is the mid gain. The values equal the graph's double-click defaults and
    // have to change with them.
    constexpr float flatValues[knobCount] { 20.0f, 160.0f, 0.0f, 1200.0f, 0.0f, 1.1f, 2800.0f, 0.0f, 20000.0f };

    juce::String kiloOrHertz (double hz)
    {
        // The unit is chosen before rounding: 1000 reads "1.0 kHz", while 999.6 still reads "1000
        // Hz".
        return hz >= 1000.0 ? juce::String::formatted ("%.1f kHz", hz / 1000.0) : juce::String::formatted ("%.0f Hz", hz);
    }

    juce::String typed (const juce::String& text)
    {
        // The later checks for "off" and "k" are written in lower case only, so text must pass
        // through here first.
        return text.trim().toLowerCase();
    }

    bool meansOff (const juce::String& t)
    {
        // Clearing the box counts as switching the cut off.
        return t.isEmpty() || t == "off" || t == "bypass";
    }

    /** The leading number, in kilohertz when the text says k. */
    double typedHertz (const juce::String& t)
    {
        // getDoubleValue reads the leading number and ignores what follows, so "2.5 khz" gives
        // 2500 and "800 hz" gives 800. Text without a number gives 0, which the callers clamp to
        // their lower limit.
        const double number = t.getDoubleValue();
        return t.containsChar ('k') ? number * 1000.0 : number;
    }

    juce::Rectangle<int> column (juce::Rectangle<int> row, int index)
    {
        const int w = row.getWidth() / knobCount;
        const int x = row.getX() + index * w;
        // The last column takes the pixels lost in the division. A 728 px row gives eight columns
        // of 80 and a last one of 88, so the row ends flush.
        return { x, row.getY(), index == knobCount - 1 ? row.getRight() - x : w, row.getHeight() };
    }
}

int eqpanel::knobParameter (bool postStage, int knob) noexcept
{
    // Both tables have exactly knobCount entries, so any other index gets -1 instead of a read
    // past the end.
    if (knob < 0 || knob >= knobCount)
        return -1;

    return postStage ? postParameters[knob] : preParameters[knob];
}

int eqpanel::activeParameter (bool postStage) noexcept
{
    return postStage ? TrackParam::postEqOn : TrackParam::eqOn;
}

float eqpanel::flatValue (int knob) noexcept
{
    // Unlike knobParameter, an index out of range is moved to the nearest knob: 12 gives the high
    // cut's 20000.
    return flatValues[juce::jlimit (0, knobCount - 1, knob)];
}

juce::String eqpanel::loCutText (double hz)
{
    // Everything up to 22 Hz reads "Off", and typing "Off" back gives 20, so a cut at 21 Hz that
    // is retyped from its own text moves to 20.
    return hz <= 22.0 ? juce::String ("Off") : juce::String::formatted ("%.0f Hz", hz);
}

juce::String eqpanel::hiFreqText (double hz)
{
    return kiloOrHertz (hz);
}

juce::String eqpanel::hiCutText (double hz)
{
    return hz >= 19500.0 ? juce::String ("Off") : kiloOrHertz (hz);
}

// A non-finite number passes through the clamps; the finite-text guard keeps it out.
double eqpanel::parseLoCut (const juce::String& text)
{
    const auto t = typed (text);
    return meansOff (t) ? 20.0 : juce::jlimit (20.0, 400.0, t.getDoubleValue());
}

double eqpanel::parseHiFreq (const juce::String& text)
{
    // This knob has no off position: "off" reads as 0 and becomes 1200, while "3k" becomes 3000.
    return juce::jlimit (1200.0, 12000.0, typedHertz (typed (text)));
}

double eqpanel::parseHiCut (const juce::String& text)
{
    const auto t = typed (text);
    // The off words go to the top of the range, where a high cut removes least. "18.5k" gives
    // 18500 and "25k" stops at 20000.
    return meansOff (t) ? 20000.0 : juce::jlimit (1500.0, 20000.0, typedHertz (t));
}

//==============================================================================
TrackEqPopoverComponent::TrackEqPopoverComponent (TarvikAudioProcessor& p, int trackNumber, juce::Colour accentColour,
                                                  bool isPinned, bool overlay, PinCallback pinToggled,
                                                  std::function<void (bool)> overlayChanged,
                                                  std::function<bool (bool)> undoRedo,
                                                  std::function<bool()> togglePlayback)
    : processor (p),
      track (juce::jlimit (0, 2, trackNumber)),
      accent (accentColour),
      graph (p, trackNumber, accentColour),
      pinned (isPinned),
      postOverlay (overlay),
      onPinToggled (std::move (pinToggled)),
      onPostOverlayChanged (std::move (overlayChanged)),
      onUndoRedo (std::move (undoRedo)),
      onTogglePlayback (std::move (togglePlayback))
{
    // Needed for keyPressed to be called; a click on the graph hands the focus to this component
    // as its parent.
    setWantsKeyboardFocus (true);

    titleLabel.setName ("eqTitle");
    titleLabel.setComponentID ("eqTitle");
    titleLabel.setText ("T" + juce::String (trackNumber + 1) + " EQ", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, accent.brighter (0.35f));
    titleLabel.setFont (widgetFont (13.0f, true));
    addAndMakeVisible (titleLabel);

    preButton.setButtonText ("Pre EQ");
    preButton.setTooltip ("Edit Voice EQ (before DIST / COMP / MOD / DLY / REV)");
    preButton.onClick = [this] { selectEqStage (false); };
    addAndMakeVisible (preButton);

    postButton.setButtonText ("Post EQ");
    // The text holds bytes outside ASCII, which have to be read as UTF-8 explicitly.
    postButton.setTooltip (juce::String::fromUTF8 (
        "Edit Post-FX EQ (after DIST / COMP / MOD / DLY / REV \xe2\x80\x94 removes sub-bass & distortion harshness)"));
    postButton.onClick = [this] { selectEqStage (true); };
    addAndMakeVisible (postButton);

    postFxButton.setTooltip ("Overlay the post-FX spectrum behind the pre-FX curve for comparison");
    updatePostFxButton();
    graph.setPostOverlay (postOverlay);
    postFxButton.onClick = [this] { togglePostOverlay(); };
    addAndMakeVisible (postFxButton);

    // The pinned state is set once at construction. pinClicked does not flip it but asks the owner
    // for the opposite state, so the look chosen here stays.
    pinButton.setButtonText (pinned ? "Pinned" : "Pin");
    pinButton.setTooltip (pinned ? "Unpin sticky EQ window"
                                 : "Keep EQ window open (Sticky) while adjusting COMP / FX / Mixer");
    pinButton.setColour (juce::TextButton::buttonColourId, pinned ? accent.withAlpha (0.85f) : juce::Colour (darkButton));
    pinButton.setColour (juce::TextButton::textColourOffId, juce::Colour (pinned ? darkText : 0xffeceff4));
    pinButton.onClick = [this] { pinClicked(); };
    addAndMakeVisible (pinButton);

    activeToggle.setButtonText ("Active");
    activeToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    activeToggle.setColour (juce::ToggleButton::tickColourId, accent);
    activeToggle.onClick = [this] { updateGraphFromControls(); };
    addAndMakeVisible (activeToggle);

    flatButton.setButtonText ("Flat");
    flatButton.setColour (juce::TextButton::buttonColourId, juce::Colour (darkButton));
    flatButton.onClick = [this] { setFlat(); };
    addAndMakeVisible (flatButton);

    addAndMakeVisible (graph);

    // The cut knobs and HI FREQ get no suffix, because their own text functions already write the
    // unit or "Off" and a suffix would be added after it.
    makeKnob (loCut, "LO CUT", "", false);
    makeKnob (loFreq, "LO FREQ", " Hz", false);
    makeKnob (loGain, "LO GAIN", " dB", true);
    makeKnob (midFreq, "MID FREQ", " Hz", false);
    makeKnob (midGain, "MID GAIN", " dB", true);
    makeKnob (midQ, "MID Q", "", false);
    makeKnob (hiFreq, "HI FREQ", "", false);
    makeKnob (hiGain, "HI GAIN", " dB", true);
    makeKnob (hiCut, "HI CUT", "", false);

    // The cuts keep this colour in both stages; selectEqStage recolours only the knobs between
    // them.
    for (auto k : { loCut, hiCut })
        knobs[(size_t) k].setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (cutColour));

    graph.onNodeDragged = [this] (int index, float value, int gesture) { nodeDragged (index, value, gesture); };

    // Runs after the knobs are set up, since it attaches them, replaces text functions and feeds
    // the graph for the first time.
    selectEqStage (false);

    // Triggers resized, so the children must already be in place.
    setSize (748, 356);
    // About 30 steps a second. The graph smooths per step, not per second, so this interval also
    // sets its speed: 2.4 dB every 33 ms is a fall of about 73 dB a second.
    startTimer (33);
}

TrackEqPopoverComponent::~TrackEqPopoverComponent()
{
    // A drag cut short (Escape closes the call-out) would keep its gesture open,
    // and no later edit would reach the undo history.
    detachFromProcessor();

    // The knobs point at the lookAndFeel member, and JUCE expects no component to be using a
    // look-and-feel when it is destroyed.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

void TrackEqPopoverComponent::makeKnob (int k, const char* caption, const char* suffix, bool bipolar)
{
    auto& knob = knobs[(size_t) k];
    knob.setComponentID (bipolar ? "fxBlackBipolar" : "fxBlack");
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 17);
    knob.setTextValueSuffix (suffix);
    knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    knob.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff313742));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff2e3440));
    // A double click, or a single click with Alt held, returns the knob to its flat value.
    knob.setDoubleClickReturnValue (true, flatValues[k], juce::ModifierKeys::altModifier);
    // Also runs when an attachment moves the knob, so automation and undo reach the graph without
    // waiting for the timer.
    knob.onValueChange = [this] { updateGraphFromControls(); };
    addAndMakeVisible (knob);

    auto& label = captions[(size_t) k];
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffdfe5ef));
    label.setFont (widgetFont (10.0f, true));
    addAndMakeVisible (label);
}

void TrackEqPopoverComponent::detachFromProcessor()
{
    // Gestures end first, while the attachments still tie the knobs to their parameters.
    gestures.endOpenGestures();
    stopTimer();
    releaseAttachments();
}

void TrackEqPopoverComponent::releaseAttachments()
{
    activeAttachment.reset();

    for (auto& a : knobAttachments)
        a.reset();
}

//==============================================================================
void TrackEqPopoverComponent::selectEqStage (bool post)
{
    // A drag in progress keeps its gesture open on the old stage otherwise.
    gestures.endOpenGestures();
    // Set before anything is rebound, because nodeDragged uses it to decide which stage's
    // parameter it writes.
    postStage = post;
    // The old attachments must go before new ones are made. Assigning over them would build the
    // new one first, leaving two on one knob, and the new stage's value could be written into the
    // old stage's parameter.
    releaseAttachments();

    auto& state = processor.getValueTreeState();
    activeAttachment = makeButtonAttachment (state, trackParameterId (track, activeParameter (post)).toRawUTF8(),
                                             activeToggle);

    for (int k = 0; k < knobCount; ++k)
    {
        // Held in a variable because the pointer from toRawUTF8 is valid only as long as the
        // string it came from.
        const auto id = trackParameterId (track, knobParameter (post, k));
        knobAttachments[(size_t) k] = makeSliderAttachment (state, id.toRawUTF8(), knobs[(size_t) k]);
    }

    // The attachments replaced the knobs' texts and parsers; ours go back on top.
    knobs[loCut].textFromValueFunction = loCutText;
    knobs[loCut].valueFromTextFunction = parseLoCut;
    knobs[hiFreq].textFromValueFunction = hiFreqText;
    knobs[hiFreq].valueFromTextFunction = parseHiFreq;
    knobs[hiCut].textFromValueFunction = hiCutText;
    knobs[hiCut].valueFromTextFunction = parseHiCut;

    for (int k = 0; k < knobCount; ++k)
    {
        auto& knob = knobs[(size_t) k];
        // Comes after the parsers are installed, since their clamps alone would let a non-finite
        // number through.
        guardFiniteText (knob);
        // The box still shows text made by the attachment's formatter; without this it would
        // change only with the next value.
        knob.updateText();

        // Looked up again for the stage just selected, so that gestures are recorded against the
        // parameter the knob now edits. A knob that got no attachment is passed on with a null
        // parameter.
        auto* parameter = knobAttachments[(size_t) k] != nullptr
                              ? state.getParameter (trackParameterId (track, knobParameter (post, k)))
                              : nullptr;
        gestures.watch (knob, parameter);
    }

    const auto stageColour = post ? juce::Colour (postStageColour) : accent;

    // Relies on the knob order: loFreq to hiGain are the seven band knobs, with the two cuts at
    // the ends left out.
    for (int k = loFreq; k <= hiGain; ++k)
        knobs[(size_t) k].setColour (juce::Slider::rotarySliderFillColourId, stageColour);

    graph.setCurveColour (stageColour);

    preButton.setColour (juce::TextButton::buttonColourId, post ? juce::Colour (idleButton) : accent.withAlpha ((juce::uint8) 0xd9));
    preButton.setColour (juce::TextButton::textColourOffId, juce::Colour (post ? idleText : darkText));
    postButton.setColour (juce::TextButton::buttonColourId, juce::Colour (post ? cutColour : idleButton));
    postButton.setColour (juce::TextButton::textColourOffId, juce::Colour (post ? darkText : idleText));

    // Editing the post stage brings up the post spectrum, so its effect is visible. Going back to
    // the pre stage leaves the overlay on, and the owner is told only when it really changes.
    if (post && ! postOverlay)
    {
        postOverlay = true;
        updatePostFxButton();
        graph.setPostOverlay (true);

        if (onPostOverlayChanged)
            onPostOverlayChanged (true);
    }

    updateGraphFromControls();
    repaint();
}

void TrackEqPopoverComponent::updateGraphFromControls()
{
    // The knobs are the single source for the graph. Reading them instead of the parameters means
    // the nodes and the knobs cannot show different values.
    const auto v = [this] (int k) { return (float) knobs[(size_t) k].getValue(); };
    graph.setControlValues (activeToggle.getToggleState(), v (loCut), v (loFreq), v (loGain), v (midFreq), v (midGain),
                            v (midQ), v (hiFreq), v (hiGain), v (hiCut));
    graph.repaint();
}

void TrackEqPopoverComponent::updatePostFxButton()
{
    postFxButton.setButtonText ("Post FX");
    postFxButton.setColour (juce::TextButton::buttonColourId, juce::Colour (postOverlay ? 0xff6b4b24 : idleButton));
    postFxButton.setColour (juce::TextButton::textColourOffId, juce::Colour (postOverlay ? 0xffffca7a : 0xff8a96aa));
}

void TrackEqPopoverComponent::togglePostOverlay()
{
    postOverlay = ! postOverlay;
    updatePostFxButton();
    graph.setPostOverlay (postOverlay);
    graph.repaint();

    if (onPostOverlayChanged)
        onPostOverlayChanged (postOverlay);
}

void TrackEqPopoverComponent::setFlat()
{
    {
        // Groups the nine writes into one undo step. The block ends the transaction before the
        // graph is refreshed.
        TarvikAudioProcessor::UndoTransaction transaction (processor);

        // The synchronous notification makes each knob write its parameter inside the loop; an
        // asynchronous one would arrive after the transaction had closed. The Active switch is not
        // touched.
        for (int k = 0; k < knobCount; ++k)
            knobs[(size_t) k].setValue (flatValues[k], juce::sendNotificationSync);
    }

    updateGraphFromControls();
}

void TrackEqPopoverComponent::nodeDragged (int index, float value, int gesture)
{
    if (index < 0 || index >= knobCount)
        return;

    // Looked up on each call, so a report always goes to the stage now selected. Null means no
    // such parameter, and the report is dropped.
    auto* parameter = processor.getValueTreeState().getParameter (trackParameterId (track, knobParameter (postStage, index)));

    if (parameter != nullptr)
    {
        // Recording the gesture lets endOpenGestures close it if the drag never reaches its
        // release. A band node opens two at the press, for example indices 1 and 2 for LO, and
        // each is closed by its own final report.
        if (gesture < 0)
        {
            parameter->beginChangeGesture();
            gestures.gestureBegan (parameter);
        }

        // The value is in the graph's units (Hz, dB or Q), not the 0 to 1 form of the parameter.
        // Writing between the two gesture blocks keeps the first and last values inside the
        // gesture.
        setPlainParameterValue (*parameter, value);

        if (gesture > 0)
        {
            gestures.gestureEnded (parameter);
            parameter->endChangeGesture();
        }
    }

    // The graph reads the knobs, so the node settles where the parameter put its knob, not simply
    // where the pointer is.
    updateGraphFromControls();
}

void TrackEqPopoverComponent::pinClicked()
{
    // Taken before the call-out is dismissed, while the component still has a place on the screen.
    const auto screenPosition = getScreenPosition();

    // Outside a call-out there is no box to dismiss, and the owner's callback alone decides what
    // happens next.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();

    // Copied into locals because the callback runs later from the message queue, when this
    // component may already be deleted. The lambda must therefore not capture this.
    const auto callback = onPinToggled;
    const bool nowPinned = ! pinned;
    const bool overlay = postOverlay;

    if (callback)
        juce::MessageManager::callAsync ([callback, nowPinned, overlay, screenPosition]
                                         { callback (nowPinned, overlay, screenPosition); });
}

//==============================================================================
void TrackEqPopoverComponent::timerCallback()
{
    // The spectra advance one step first; the controls are read again afterwards to catch changes
    // that raise no callback here, such as the Active switch being moved from outside.
    graph.updateAnalysis();
    graph.repaint();
    updateGraphFromControls();
}

bool TrackEqPopoverComponent::keyPressed (const juce::KeyPress& key)
{
    // Typing into a knob's box keeps its own undo and spaces.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Both letter cases are accepted, because the key code may be either one.
    const bool z = code == 'Z' || code == 'z';
    const bool y = code == 'Y' || code == 'y';

    if (mods.isCommandDown() && (z || y))
    {
        // Y always means redo, and Z does so with Shift: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y
        // redo. On macOS the Command key takes the place of Ctrl.
        const bool redo = y || mods.isShiftDown();

        if (onUndoRedo)
            onUndoRedo (redo);

        updateGraphFromControls();
        repaint();
        // The key counts as used even if nothing could be undone or no callback is set, so it does
        // not travel on to the parent.
        return true;
    }

    // The callback's answer is passed back, so a space it declines can still be handled further
    // up.
    if (code == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isAltDown())
        return onTogglePlayback ? onTogglePlayback() : false;

    return false;
}

//==============================================================================
juce::Rectangle<int> TrackEqPopoverComponent::getGroupArea (int group) const noexcept
{
    return group <= 0 ? lowGroupArea : (group == 1 ? midGroupArea : highGroupArea);
}

void TrackEqPopoverComponent::resized()
{
    // At 748 x 356 this leaves 728 x 340. The top row, graph and gaps take 228 of the height, so
    // 112 px remain for the knobs: 16 for the caption and 96 for the dial with its text box.
    auto area = getLocalBounds().reduced (10, 8);

    auto top = area.removeFromTop (24);
    titleLabel.setBounds (top.removeFromLeft (68));
    preButton.setBounds (top.removeFromLeft (62).reduced (2, 1));
    postButton.setBounds (top.removeFromLeft (64).reduced (2, 1));
    // Pieces taken from the right appear in reverse order, so Flat ends up outermost and Post FX
    // nearest the middle. The fixed widths add up to 444 px, leaving a gap of 284 at the default
    // size.
    flatButton.setBounds (top.removeFromRight (52).reduced (2, 1));
    activeToggle.setBounds (top.removeFromRight (68).reduced (2, 1));
    pinButton.setBounds (top.removeFromRight (62).reduced (2, 1));
    postFxButton.setBounds (top.removeFromRight (68).reduced (2, 1));

    area.removeFromTop (6);
    graph.setBounds (area.removeFromTop (190));
    area.removeFromTop (8);

    const auto row = area;

    for (int k = 0; k < knobCount; ++k)
    {
        auto cell = column (row, k);
        captions[(size_t) k].setBounds (cell.removeFromTop (16));
        knobs[(size_t) k].setBounds (cell);
    }

    const auto group = [&row] (int first, int last)
    {
        // Spans from the first column to the last and pulls in 2 px on each side, which keeps
        // neighbouring panels apart. The low group covers columns 1 to 3, x = 92 to 328 at the
        // default size.
        return column (row, first).getUnion (column (row, last)).reduced (2, 0);
    };

    lowGroupArea = group (loFreq, loGain);
    midGroupArea = group (midFreq, midQ);
    highGroupArea = group (hiFreq, hiGain);
}

void TrackEqPopoverComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    lookAndFeel.drawModuleFrame (g, getLocalBounds().toFloat(), juce::Colour (0xff565f66), juce::Colour (0xff444b52), 0.0f);

    g.setColour (juce::Colour (0xff1d2226));
    g.drawRect (getLocalBounds(), 1);

    // The strip keeps the track's accent in both stages, unlike the knobs and the curve, so the
    // track stays recognisable.
    g.setColour (accent.withAlpha (0.85f));
    g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, 2.0f));

    const juce::Point<float> screws[] { { 7.5f, 7.5f }, { w - 7.5f, 7.5f }, { 7.5f, h - 7.5f }, { w - 7.5f, h - 7.5f } };

    for (auto screw : screws)
        lookAndFeel.drawRackScrew (g, screw.x, screw.y, 4.0f);

    for (const auto& areaOfGroup : { lowGroupArea, midGroupArea, highGroupArea })
    {
        // The areas are filled in by resized, and a very small component can leave them without
        // any size.
        if (areaOfGroup.isEmpty())
            continue;

        g.setColour (juce::Colour (0xff353d44));
        g.fillRoundedRectangle (areaOfGroup.toFloat(), 5.0f);
        g.setColour (juce::Colour (0xff23292e));
        g.drawRoundedRectangle (areaOfGroup.toFloat(), 5.0f, 1.0f);
    }
}
