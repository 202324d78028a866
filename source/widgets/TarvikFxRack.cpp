/*
 * Shows the effects of one track, one module at a time, under a row of tabs with an on/off switch
 * for each module. The constructor builds the controls of all modules once; selectModule then
 * hides those of the other modules and lays out the rest. resized stores the panel and meter
 * rectangles that paint later draws, so layout has to run before painting and again after a change
 * of module. refreshFromParameters brings captions, dimming and the meter reading into line with
 * the controls and the processor. Choosing a modulation type and resetting a module write
 * parameters inside an undo transaction.
 */
#include "widgets/TarvikFxRack.h"

#include "engine/TrackFxChain.h"
#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/ColourMath.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <cmath>
#include <cstdio>
#include <vector>

using namespace fxrack;

namespace
{
    struct ModuleInfo
    {
        const char* caption;
        const char* title;
        juce::uint32 colour;
    };

    // Rows are indexed by module number. The lists in resetParameters and the ranges in
    // knobBelongsTo use the same order, so a module that moves here has to move there as well.
    constexpr ModuleInfo modules[moduleCount] {
        { "DISTORTION", "DISTORTION", 0xffe3964a },
        { "COMPRESSOR", "COMPRESSOR", 0xff3eb8bc },
        { "MODULATION", "MODULATION FX", 0xff5cc9c4 },
        { "DELAY", "DELAY", 0xff88c979 },
        { "REVERB", "REVERB", 0xffea8a6b },
    };

    // The position in each array is the selector value it names: value 2 of the distortion
    // selector reads TUBE. paint passes the lengths 6 and 5 by hand, so a name added or removed
    // here needs its count changed there.
    const char* const distortionModeNames[] { "DIST", "SCREAM", "TUBE", "SINE", "S/H", "RING" };
    const char* const reverbModeNames[] { "ROOM", "HALL", "CATH", "PLATE", "SPRING" };

    /** Parameters a module's reset returns to their defaults, in writing order. */
    const std::vector<int>& resetParameters (int m)
    {
        using namespace TrackParam;
        // Built on the first call and kept, so the returned reference stays valid. Row m belongs
        // to modules[m], and an index out of range is pulled to the nearest row.
        static const std::vector<int> lists[moduleCount] {
            { distMode, distDrive, distTone, distAmt },
            { compThr, compRat, compAtk, compRel, compGain, deEss, limOn, limCeil },
            { modMode, modDepth, modRate, modSpread, modFb, modAmt },
            { dlySync, dlyPp, dlyTime, dlyFb, dlyPan, dlyAmt, dlyDuck },
            { revMode, revDecay, revSize, revDamp, revEr, revAmt, revDuck },
        };
        return lists[juce::jlimit (0, moduleCount - 1, m)];
    }

    /** The knobs and selectors each module shows. */
    bool knobBelongsTo (int k, int m) noexcept
    {
        // Module m owns the knobs from firstKnob[m] up to, but not including, firstKnob[m + 1];
        // knobCount closes the last range. This holds only while the Knob values of a module are
        // consecutive and the modules follow each other in order. m is not checked here, and
        // selectModule passes its clamped value.
        static constexpr int firstKnob[moduleCount + 1] { drive, threshold, depth, delayTime, decay, knobCount };
        return k >= firstKnob[m] && k < firstKnob[m + 1];
    }

    // The layout subtracts fixed margins, which go below zero in a small rack. The size is then
    // held at zero while the position stays as computed.
    juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }

    /** Splits an area into equal columns; the last takes the remainder. */
    juce::Rectangle<int> column (juce::Rectangle<int> area, int index, int count)
    {
        // Integer division loses up to count - 1 pixels, which the last column makes up. An area
        // 327 wide in 5 columns gives four of 65 and a last one of 67, so the right edge is met
        // exactly.
        const int w = area.getWidth() / count;
        const int x = area.getX() + index * w;
        return { x, area.getY(), index == count - 1 ? area.getRight() - x : w, area.getHeight() };
    }

    // Takes the reduction as a positive number and puts the minus sign in the text: 3.24 becomes
    // "-3.2dB". snprintf cuts an overlong number to the buffer instead of writing past it.
    juce::String formatGainReduction (float g)
    {
        char text[24];
        std::snprintf (text, sizeof (text), "-%.1fdB", (double) g);
        return juce::String (text);
    }
}

// An index out of range gets the compressor's colour, unlike the caption and title below, which
// clamp to the nearest module.
juce::Colour fxrack::moduleColour (int m) noexcept
{
    return juce::Colour (m >= 0 && m < moduleCount ? modules[m].colour : modules[compressor].colour);
}

const char* fxrack::moduleCaption (int m) noexcept
{
    return modules[juce::jlimit (0, moduleCount - 1, m)].caption;
}

const char* fxrack::moduleTitle (int m) noexcept
{
    return modules[juce::jlimit (0, moduleCount - 1, m)].title;
}

//==============================================================================
TarvikFxRack::TarvikFxRack (TarvikAudioProcessor& p, TarvikDialLookAndFeel& laf)
    : processor (p), lookAndFeel (laf)
{
    for (int i = 0; i < moduleCount; ++i)
    {
        tabs[(size_t) i].setButtonText (modules[i].caption);
        tabs[(size_t) i].onClick = [this, i] { selectModule (i); };
        addChild (tabs[(size_t) i]);
    }

    for (int i = 0; i < moduleCount; ++i)
    {
        auto& s = getModuleSwitch (i);
        setUpSwitch (s, "OFF", 0xff273036, modules[i].colour, 0xffb2bec2, 0xff101418);
        // The repaint is needed because the lamp, the status word and the panel stripes are drawn
        // by the rack itself, not by the button. The limiter's handler does without one: its state
        // shows only on the button and in the ceiling knob's alpha.
        s.onClick = [this] { refreshFromParameters(); repaint(); };
        addChild (s);
    }

    auto& bypass = switches[bypassSwitch];
    bypass.setName ("BYP");
    setUpSwitch (bypass, "BYPASS", 0xff353d44, 0xffd6453d, 0xffe4e0d4, 0xffffffff);
    bypass.setTooltip ("Bypass all track FX + Post EQ for quick dry comparison");
    bypass.onClick = [this] { refreshFromParameters(); repaint(); };
    addChild (bypass);

    setUpSelector (selectors[distortionMode], juce::Colour (0xff5ca7a4), 0.0);
    addChild (selectors[distortionMode]);

    // The range is inclusive and spans two modules, from the first distortion knob to the last
    // compressor knob. Which of them show is settled later by knobBelongsTo.
    makeKnobs (drive, ceiling);

    auto& limit = switches[limitSwitch];
    setUpSwitch (limit, "LIMIT", 0xff1e242e, 0xffe0644a, 0xffaeb8c8, 0xff10141a);
    limit.setTooltip ("Brickwall Peak Limiter after Compressor (<0.25 ms attack, prevents polyphony/formant spikes)");
    limit.onClick = [this] { refreshFromParameters(); };
    addChild (limit);

    const char* const typeNames[] { "CHORUS", "FLANGER", "PHASER" };

    for (int i = 0; i < 3; ++i)
    {
        modulationTypes[(size_t) i].setButtonText (typeNames[i]);
        modulationTypes[(size_t) i].onClick = [this, i] { setModulationType (i); };
        addChild (modulationTypes[(size_t) i]);
    }

    makeKnobs (depth, modulationAmount);

    for (auto s : { syncSwitch, pingPongSwitch })
    {
        setUpSwitch (switches[(size_t) s], s == syncSwitch ? "SYNC" : "PING PONG", 0xff1e242e, 0xff88c979,
                     0xffaeb8c8, 0xff10141a);
        switches[(size_t) s].onClick = [this] { refreshFromParameters(); };
        addChild (switches[(size_t) s]);
    }

    makeKnobs (delayTime, delayDuck);

    // The double-click value 1 is HALL in reverbModeNames, whereas the distortion selector goes
    // back to 0, DIST.
    setUpSelector (selectors[reverbMode], juce::Colour (0xffea8a6b), 1.0);
    addChild (selectors[reverbMode]);

    makeKnobs (decay, reverbDuck);

    resetButton.setButtonText ("Reset");
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff242b31));
    resetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc8d2da));
    resetButton.setTooltip ("Reset current FX module controls to factory defaults");
    resetButton.onClick = [this] { resetModuleToDefaults(); };
    addChild (resetButton);

    // Has to follow the building of the controls, since addChild makes each of them visible and it
    // is selectModule that hides those of the other modules.
    selectModule (0);
    bindTrack (0);
}

TarvikFxRack::~TarvikFxRack()
{
    // Open gestures are ended while the attachments still exist. The children then drop the
    // look-and-feel, which the rack only borrows, before the attachments are released.
    gestures.endOpenGestures();

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    releaseAttachments();
}

// The look-and-feel is set on each child, not on the rack. The destructor undoes this by walking
// the child list, so a control given this look-and-feel should be added here and stay a child
// until then.
void TarvikFxRack::addChild (juce::Component& child)
{
    child.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (child);
}

void TarvikFxRack::setUpSwitch (juce::TextButton& button, const juce::String& text, juce::uint32 off,
                                juce::uint32 on, juce::uint32 textOff, juce::uint32 textOn)
{
    button.setButtonText (text);
    // The button flips its own state before onClick runs, so the handlers set in the constructor
    // already read the new state.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
}

void TarvikFxRack::setUpSelector (juce::Slider& selector, juce::Colour trackColour, double doubleClickValue)
{
    selector.setComponentID ("fxmode");
    selector.setSliderStyle (juce::Slider::LinearVertical);
    selector.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    selector.setColour (juce::Slider::trackColourId, trackColour);
    selector.setColour (juce::Slider::thumbColourId, juce::Colour (0xffeceff4));
    selector.setDoubleClickReturnValue (true, doubleClickValue);
    // The mode names beside the selector are painted by the rack, so a new value must repaint the
    // rack for the highlight to move.
    selector.onValueChange = [this] { repaint(); };
}

void TarvikFxRack::makeKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text,
                             double doubleClickValue, bool bipolar, juce::Colour arc)
{
    knob.setComponentID (bipolar ? "fxBlackBipolar" : "fxBlack");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // With the text box switched off, this popup is where the value can be read. It appears while
    // dragging and on hovering, is parented to the rack, and the hover display lasts 2000 ms.
    knob.setPopupDisplayEnabled (true, true, this, 2000);
    knob.setDoubleClickReturnValue (true, doubleClickValue);
    knob.setColour (juce::Slider::rotarySliderFillColourId, arc);
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff2efe6));
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff2b3137));

    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffece8dc));
    caption.setFont (widgetFont (10.4f, true));
}

// Walks the whole binding table and picks the rows that are knobs with an index from first to
// last, both included, so the table's order decides the order of the children. The double-click
// value comes from trackParameterInfo, the same source resetModuleToDefaults writes from.
void TarvikFxRack::makeKnobs (Knob first, Knob last)
{
    for (const auto& b : bindingTable())
    {
        if (b.kind != ControlKind::knob || b.index < first || b.index > last)
            continue;

        auto& knob = knobs[(size_t) b.index];
        auto& caption = captions[(size_t) b.index];
        makeKnob (knob, caption, b.caption, trackParameterInfo (b.parameter).defaultValue, b.bipolar,
                  juce::Colour (b.arcColour));
        addChild (knob);
        addChild (caption);
    }
}

//==============================================================================
void TarvikFxRack::selectModule (int m)
{
    // Changes only what is on view and writes no parameter. The clamp lets the later code index
    // the tabs and module tables with module unchecked.
    module = juce::jlimit (0, moduleCount - 1, m);

    for (int i = 0; i < moduleCount; ++i)
    {
        const bool shown = i == module;
        auto& tab = tabs[(size_t) i];
        tab.setColour (juce::TextButton::buttonColourId, juce::Colour (shown ? 0xff24343b : 0xff141c20));
        tab.setColour (juce::TextButton::textColourOffId,
                       shown ? colourmath::brighter (moduleColour (i), 0.45f) : juce::Colour (0xffcfd8d6));
    }

    selectors[distortionMode].setVisible (module == distortion);
    selectors[reverbMode].setVisible (module == reverb);
    switches[limitSwitch].setVisible (module == compressor);
    switches[syncSwitch].setVisible (module == delay);
    switches[pingPongSwitch].setVisible (module == delay);

    for (auto& b : modulationTypes)
        b.setVisible (module == modulation);

    for (int k = 0; k < knobCount; ++k)
    {
        knobs[(size_t) k].setVisible (knobBelongsTo (k, module));
        captions[(size_t) k].setVisible (knobBelongsTo (k, module));
    }

    // Called directly because the rack's size has not changed, so JUCE would not call it. The
    // panel widths and the control positions both depend on the module.
    resized();
    repaint();
}

// The module switches must sit next to each other in module order, starting at distortionSwitch,
// for this sum to find the right one. The bypass switch overrules a module that is on.
bool TarvikFxRack::isModuleLit() const noexcept
{
    return switches[(size_t) (distortionSwitch + module)].getToggleState() && ! switches[bypassSwitch].getToggleState();
}

//==============================================================================
void TarvikFxRack::refreshFromParameters()
{
    for (int i = 0; i < moduleCount; ++i)
    {
        auto& s = getModuleSwitch (i);
        const juce::String text (s.getToggleState() ? "ON" : "OFF");

        // Text, alpha and meter are compared before they are set, so a refresh with nothing new
        // causes no needless repaint from them.
        if (s.getButtonText() != text)
            s.setButtonText (text);
    }

    updateModulationTypeButtons();

    const int distMode = juce::roundToInt (selectors[distortionMode].getValue());
    const int revMode = juce::roundToInt (selectors[reverbMode].getValue());

    if (distMode != lastDistortionMode || revMode != lastReverbMode)
    {
        lastDistortionMode = distMode;
        lastReverbMode = revMode;
        repaint();
    }

    // A dimmed ceiling still takes the mouse: it only reads as inactive.
    const float ceilingAlpha = switches[limitSwitch].getToggleState() ? 1.0f : 0.45f;

    // The tolerance is needed because JUCE stores alpha in 8 bits: 0.45 reads back as 115/255,
    // about 0.451, and an exact comparison would set it on every refresh.
    if (std::abs (knobs[ceiling].getAlpha() - ceilingAlpha) > 0.01f)
    {
        knobs[ceiling].setAlpha (ceilingAlpha);
        captions[ceiling].setAlpha (ceilingAlpha);
    }

    // Relaxed order is enough, as the reading stands alone and no other data is read on the
    // strength of it. A NaN would fail the comparison below and leave the old reading standing, so
    // a value that is not finite counts as 0.
    auto reduction = processor.fxGainReduction[(size_t) track].load (std::memory_order_relaxed);

    if (! std::isfinite (reduction))
        reduction = 0.0f;

    // The comparison is with the last stored reading, not the last one seen, so a slow drift still
    // gets through: from 3.00, a reading of 3.04 is ignored and 3.08 is taken. The value is stored
    // under any module, which lets the compressor show it as soon as it is selected.
    if (std::abs (reduction - lastGainReduction) > 0.05f)
    {
        lastGainReduction = reduction;

        if (module == compressor)
            repaint();
    }

    // Without sync the knob's 0 to 1 maps linearly to 15 to 1200 ms: 0.2 gives 0.2 * 1185 + 15 =
    // 252 ms. With sync the label comes from delaySyncLabel.
    const auto timeValue = knobs[delayTime].getValue();
    const auto timeCaption = switches[syncSwitch].getToggleState()
                                 ? "TIME (" + juce::String (delaySyncLabel ((float) timeValue)) + ")"
                                 : "TIME (" + juce::String (juce::roundToInt (juce::jlimit (0.0, 1.0, timeValue) * 1185.0 + 15.0)) + "ms)";

    if (captions[delayTime].getText() != timeCaption)
        captions[delayTime].setText (timeCaption, juce::dontSendNotification);
}

void TarvikFxRack::updateModulationTypeButtons()
{
    // The three buttons hold no toggle state, so the highlight is taken from the parameter itself.
    // Rounding and clamping make sure that exactly one of them is lit.
    const auto type = juce::jlimit (0, 2, juce::roundToInt (processor.getTrackParameterValue (track, TrackParam::modMode)));

    for (int i = 0; i < 3; ++i)
    {
        auto& b = modulationTypes[(size_t) i];
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (i == type ? 0xff5cc9c4 : 0xff1e242e));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (i == type ? 0xff10141a : 0xffaeb8c8));
    }
}

void TarvikFxRack::setModulationType (int type)
{
    {
        // The inner block ends the transaction before the buttons are recoloured, so it covers the
        // parameter write and nothing else. type is written as given; the constructor's handlers
        // pass 0 to 2.
        TarvikAudioProcessor::UndoTransaction transaction (processor);
        setPlainParameterValue (processor.getValueTreeState(), trackParameterId (track, TrackParam::modMode),
                                (float) type);
    }

    updateModulationTypeButtons();
}

void TarvikFxRack::resetModuleToDefaults()
{
    {
        // One transaction spans the whole list, so the writes of a reset belong together, and it
        // closes before the display is refreshed.
        TarvikAudioProcessor::UndoTransaction transaction (processor);

        for (const auto index : resetParameters (module))
            setPlainParameterValue (processor.getValueTreeState(), trackParameterId (track, index),
                                    trackParameterInfo (index).defaultValue);
    }

    refreshFromParameters();
    repaint();
}

//==============================================================================
void TarvikFxRack::resized()
{
    const int w = getWidth(), h = getHeight();

    switches[bypassSwitch].setBounds (nonNegative (w - 67, 3, 64, 32));

    // Ends at w - 70, which leaves 3 px before the bypass button at w - 67. Each column holds a
    // tab above its module switch and gives up 1 px on either side.
    const auto header = nonNegative (3, 3, w - 73, 32);

    for (int i = 0; i < moduleCount; ++i)
    {
        const auto c = column (header, i, moduleCount);
        tabs[(size_t) i].setBounds (nonNegative (c.getX() + 1, 3, c.getWidth() - 2, 16));
        getModuleSwitch (i).setBounds (nonNegative (c.getX() + 1, 20, c.getWidth() - 2, 15));
    }

    resetButton.setBounds (w - 123, 41, 44, 16);

    // The panels keep 8 px free at the left and right; they start at y = 64 and end 7 px above the
    // bottom, hence the 71.
    const int W = juce::jmax (0, w - 16), H = juce::jmax (0, h - 71);
    const bool hasPanel0 = module != compressor;
    const int p0 = hasPanel0 ? juce::jmin (86, W) : 0;
    const int R = hasPanel0 ? juce::jmax (0, W - 86 - 6) : W;

    // The right panel takes a share of the width but no less than a fixed minimum, and the middle
    // one gets the rest. Distortion at w = 500: W is 484, R is 392 and p2 is 133, so the middle
    // panel runs from 100 to 353 and the right one starts at 359, after a 6 px gap.
    int p2 = 0;
    switch (module)
    {
        case distortion: p2 = juce::jmax (110, R * 34 / 100); break;
        case compressor: p2 = juce::jmax (244, W * 48 / 100); break;
        case modulation: p2 = juce::jmax (96, R / 5); break;
        case delay:      p2 = juce::jmax (150, R * 38 / 100); break;
        default:         p2 = juce::jmax (195, R * 48 / 100); break;
    }
    p2 = juce::jmin (p2, R);

    const int x1 = 8 + (hasPanel0 ? 86 + 6 : 0);
    panelAreas[0] = hasPanel0 ? nonNegative (8, 64, p0, H) : juce::Rectangle<int>();
    panelAreas[1] = nonNegative (x1, 64, R - p2 - 6, H);
    panelAreas[2] = nonNegative (8 + W - p2, 64, p2, H);
    // Cleared on every layout and filled only for the compressor; paintGainReduction draws nothing
    // while it is empty.
    meterArea = {};

    // Gives each knob of the list one column, left to right. The caption takes the bottom 13 px
    // and a square knob of 34 to 52 px is centred in the rest: a cell of 63 x 80 leaves 63 x 67,
    // so the side is 52 with offsets of 5 and 7.
    const auto placeKnobs = [this] (juce::Rectangle<int> inner, std::initializer_list<Knob> list)
    {
        int i = 0;
        for (const auto k : list)
        {
            const auto cell = column (inner, i++, (int) list.size());
            captions[(size_t) k].setBounds (cell.getX(), cell.getBottom() - 13, cell.getWidth(), 13);
            const auto rest = nonNegative (cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight() - 13);
            const int side = juce::jlimit (34, 52, juce::jmin (rest.getWidth(), rest.getHeight()));
            knobs[(size_t) k].setBounds (rest.getX() + (rest.getWidth() - side) / 2,
                                         rest.getY() + (rest.getHeight() - side) / 2, side, side);
        }
    };

    const auto inner = [] (juce::Rectangle<int> panel)
    {
        return nonNegative (panel.getX() + 4, panel.getY() + 3, panel.getWidth() - 8, panel.getHeight() - 6);
    };

    const auto& a0 = panelAreas[0];
    const auto& a1 = panelAreas[1];
    const auto& a2 = panelAreas[2];
    const auto selectorBounds = nonNegative (a0.getX() + 5, a0.getY() + 4, juce::jmin (22, a0.getWidth() - 10),
                                             a0.getHeight() - 8);

    switch (module)
    {
        case distortion:
            selectors[distortionMode].setBounds (selectorBounds);
            placeKnobs (inner (a1), { drive, tone });
            placeKnobs (inner (a2), { distortionAmount });
            break;

        case compressor:
        {
            placeKnobs (inner (a1), { threshold, ratio, attack, release });
            const auto body = a2.reduced (4);
            // A 44 px column at the right edge of the panel holds the limiter switch, at most 19
            // px high, with the meter 3 px below it. The three knobs share what is left of it.
            const auto side = nonNegative (body.getRight() - 46 + 1, body.getY(), 44, body.getHeight());
            switches[limitSwitch].setBounds (side.withHeight (juce::jmin (19, side.getHeight())));
            meterArea = nonNegative (side.getX(), side.getY() + 22, side.getWidth(), side.getHeight() - 22);
            placeKnobs (nonNegative (body.getX(), a2.getY() + 3, body.getWidth() - 46 - 4, a2.getHeight() - 6),
                        { makeup, deEsser, ceiling });
            break;
        }

        case modulation:
        {
            // The last button takes the remainder of the division. In a panel 105 high, 95 px are
            // shared as 31, 31 and 33, and each button is drawn 2 px shorter to leave a gap.
            const int third = juce::jmax (0, a0.getHeight() - 10) / 3;
            for (int i = 0; i < 3; ++i)
            {
                const int height = i == 2 ? juce::jmax (0, a0.getHeight() - 10) - 2 * third : third;
                modulationTypes[(size_t) i].setBounds (nonNegative (a0.getX() + 5, a0.getY() + 6 + i * third,
                                                                    a0.getWidth() - 10, height - 2));
            }
            placeKnobs (inner (a1), { depth, rate, spread, modulationFeedback });
            placeKnobs (inner (a2), { modulationAmount });
            break;
        }

        case delay:
        {
            // Centres the pair of switches as one block of 52 px: 24, a gap of 4, and 24 again.
            const int y = a0.getY() + (a0.getHeight() - 52) / 2;
            switches[syncSwitch].setBounds (nonNegative (a0.getX() + 5, y, a0.getWidth() - 10, 24));
            switches[pingPongSwitch].setBounds (nonNegative (a0.getX() + 5, y + 28, a0.getWidth() - 10, 24));
            placeKnobs (inner (a1), { delayTime, delayFeedback, pan });
            placeKnobs (inner (a2), { delayAmount, delayDuck });
            break;
        }

        default:
            selectors[reverbMode].setBounds (selectorBounds);
            placeKnobs (inner (a1), { decay, size, damp });
            placeKnobs (inner (a2), { earlyReflections, reverbAmount, reverbDuck });
            break;
    }
}

//==============================================================================
void TarvikFxRack::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto colour = moduleColour (module);
    const bool lit = isModuleLit();

    g.setColour (juce::Colour (0x24ffffff));
    g.drawRoundedRectangle ({ 0.0f, 0.7f, w, h }, 3.5f, 0.9f);
    g.setColour (juce::Colour (0xff282f35));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 3.5f);
    g.setColour (juce::Colour (0xff6e7b82));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 3.5f, 1.0f);

    const juce::Rectangle<float> frame (3.0f, 38.0f, w - 6.0f, h - 41.0f);

    if (frame.getWidth() > 0.0f && frame.getHeight() > 0.0f)
    {
        {
            // The opaque panels hide most of the frame; its gradient and grain are the costly part.
            juce::Graphics::ScopedSaveState saved (g);
            // Shrinking by 3 px matches the panels' corner radius, so the frame is still drawn
            // behind their rounded corners. A panel of 6 px or less would have nothing left to
            // exclude. The saved state must end before the panels are painted, or this clip would
            // cut them out.
            for (const auto& p : panelAreas)
                if (p.getWidth() > 6 && p.getHeight() > 6)
                    g.excludeClipRegion (p.reduced (3));

            lookAndFeel.drawModuleFrame (g, frame, juce::Colour (0xff40484f), juce::Colour (0xff353c42), 2.5f);
        }

        g.setColour (juce::Colour (0xff21272b));
        g.drawRoundedRectangle (frame, 2.5f, 1.0f);
    }

    // The title row is 18 px high at most and shrinks in a low rack: 15 px at h = 60, and none
    // from 45 down, where lamp, title and status are all left out.
    const float r = juce::jmin (18.0f, h - 45.0f);

    if (r > 0.0f)
    {
        const juce::Rectangle<float> led (11.0f, 40.0f + r / 2.0f - 3.2f, 6.4f, 6.4f);
        g.setColour (lit ? colour : juce::Colour (0xff252b30));
        g.fillEllipse (led);
        g.setColour (juce::Colour (0xff191d20));
        g.drawEllipse (led, 0.8f);

        g.setColour (juce::Colour (0xffeae6d9));
        g.setFont (widgetFont (11.5f, true));
        g.drawText (moduleTitle (module), juce::Rectangle<float> (22.0f, 40.0f, juce::jmax (0.0f, w - 159.0f), r),
                    juce::Justification::centredLeft, false);

        const bool bypassed = switches[bypassSwitch].getToggleState();
        const bool on = getModuleSwitch (module).getToggleState();
        const float s = juce::jmax (0.0f, juce::jmin (64.0f, w - 22.0f));
        // Bypass is tested first, so a module that is on still reads BYPASSED while the whole rack
        // is bypassed.
        g.setColour (bypassed ? juce::Colour (0xffe86058) : ! on ? juce::Colour (0xffb0bac2) : colour.brighter (0.15f));
        g.setFont (widgetFont (10.2f, true));
        g.drawText (bypassed ? "BYPASSED" : on ? "ACTIVE" : "OFF", juce::Rectangle<float> (w - 11.0f - s, 40.0f, s, r),
                    juce::Justification::centredRight, false);

        g.setColour (juce::Colour (0xff262d33));
        g.drawLine (9.0f, r + 41.0f, w - 9.0f, r + 41.0f, 1.0f);
    }

    for (size_t i = 0; i < panelAreas.size(); ++i)
    {
        const auto p = panelAreas[i].toFloat();

        if (p.isEmpty())
            continue;

        g.setColour (juce::Colour (0xff2e353b));
        g.fillRoundedRectangle (p, 3.0f);
        g.setColour (juce::Colour (0xff1f2529));
        g.drawRoundedRectangle (p, 3.0f, 1.0f);
        // The selector or button panel on the left has a neutral stripe. The others carry the
        // module's colour, at about 90 % opacity when lit and 40 % when not.
        g.setColour (i == 0 ? juce::Colour (0xff606a72) : colour.withAlpha ((juce::uint8) (lit ? 0xe5 : 0x66)));
        g.fillRect (juce::Rectangle<float> (p.getX() + 6.0f, p.getY(), juce::jmax (0.0f, p.getWidth() - 12.0f), 1.5f));
    }

    if (module == distortion)
        paintModeNames (g, selectors[distortionMode], distortionModeNames, 6, juce::Colour (0xfff6aa54));
    else if (module == reverb)
        paintModeNames (g, selectors[reverbMode], reverbModeNames, 5, juce::Colour (0xfff6a27e));
    else if (module == compressor)
        paintGainReduction (g);
}

void TarvikFxRack::paintOverChildren (juce::Graphics& g)
{
    // Over the tab itself: painted beneath, the button's own face would cover it.
    const auto tab = tabs[(size_t) module].getBounds().toFloat();

    if (! tab.isEmpty())
    {
        g.setColour (moduleColour (module));
        g.fillRect (juce::Rectangle<float> (tab.getX() + 2.0f, tab.getY(), tab.getWidth() - 4.0f, 2.2f));
    }
}

// Keeps the text 0.8 px smaller than the spacing, within 6.5 to 9.8: a spacing of 13 gives 9.8, 9
// gives 8.2 and 5 gives 6.5. A spacing that is not finite takes the largest size, as clamping
// would let a NaN through.
float TarvikFxRack::modeNameHeight (float spacing) noexcept
{
    return std::isfinite (spacing) ? juce::jlimit (6.5f, 9.8f, spacing - 0.8f) : 9.8f;
}

void TarvikFxRack::paintModeNames (juce::Graphics& g, const juce::Slider& selector, const char* const* names,
                                   int count, juce::Colour current)
{
    const auto b = selector.getBounds();
    const bool linear = selector.isHorizontal() || selector.isVertical();
    const int chosen = juce::jlimit (0, count - 1, juce::roundToInt (selector.getValue()));

    // A short rack puts the names closer than their height: shrink them to the
    // spacing so neighbours never overlap.
    const float spacing = linear && count > 1
                              ? std::abs (selector.getPositionOfValue (1.0) - selector.getPositionOfValue (0.0))
                              : 13.0f;
    g.setFont (widgetFont (modeNameHeight (spacing), true));

    for (int j = 0; j < count; ++j)
    {
        const auto position = linear ? selector.getPositionOfValue ((double) j) : 0.0f;
        // The slider reports positions relative to itself, so its top is added. Taking off 6.5
        // centres the 13 px text box on the spot where the thumb rests for value j.
        const int y = juce::roundToInt ((float) b.getY() + position - 6.5f);
        g.setColour (j == chosen ? current : juce::Colour (0xffd6dcdf));
        g.drawText (names[j], b.getRight() + 4, y, 58, 13, juce::Justification::centredLeft, true);
    }
}

void TarvikFxRack::paintGainReduction (juce::Graphics& g)
{
    if (meterArea.isEmpty())
        return;

    const auto m = meterArea.toFloat();
    TarvikDialLookAndFeel::drawPanel (g, m, 2.5f);

    const float x = m.getX() + 1.5f, y = m.getY() + 1.5f, iw = m.getWidth() - 3.0f;
    // The height inside the border goes first to the caption, then to the figure, and the bars get
    // the remainder. A meter 60 px high has 57 to share: 11, 13 and 33.
    const float L = juce::jmin (11.0f, m.getHeight() - 3.0f);
    const float V = juce::jmin (13.0f, m.getHeight() - 3.0f - L);
    const float B = m.getHeight() - 3.0f - L - V;
    const float gr = lastGainReduction;

    g.setFont (widgetFont (8.8f, true));
    g.setColour (juce::Colour (0xffd8dfe0));
    g.drawText ("GR", juce::Rectangle<float> (x, y, iw, L), juce::Justification::centred, false);

    // Uses the same 0.05 limit for colour and text, so a tiny reduction reads "0.0dB" and never
    // "-0.0dB".
    g.setColour (juce::Colour (gr > 0.05f ? 0xfff08b3a : 0xff78ebd9));
    g.drawText (gr > 0.05f ? formatGainReduction (gr) : juce::String ("0.0dB"),
                juce::Rectangle<float> (x, y + L + B, iw, V), juce::Justification::centred, false);

    // Full scale is 18 dB over eight bars, lit from the top down. The 0.08 offset lights each bar
    // a little early: the first at about 0.8 dB and the last at about 16.6 dB. At 6 dB, u is
    // 0.333, which lights three.
    const float u = juce::jlimit (0.0f, 1.0f, gr / 18.0f);
    const float p = juce::jmax (0.0f, B - 4.0f) / 8.0f;

    for (int k = 0; k < 8; ++k)
    {
        g.setColour (juce::Colour (u >= (float) (k + 1) * 0.125f - 0.08f ? 0xfff08b3a : 0xff202c2e));
        g.fillRect (juce::Rectangle<float> (x + 6.0f, y + L + 2.0f + (float) k * p, juce::jmax (0.0f, iw - 12.0f),
                                            juce::jmax (1.5f, p - 1.5f)));
    }
}
