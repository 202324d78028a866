/*
 * Draws one pattern pad and turns mouse input on it into callbacks for its owner. mouseDown picks
 * the kind of press and records it in ledPressed, dragging and downPosition; mouseDrag and mouseUp
 * then follow those fields. Plain presses go on to juce::Button, which raises the click, while LED
 * presses and drags are kept from it. setState supplies the values that paintButton shows, and
 * paintButton itself changes no state.
 */
#include "widgets/TarvikPatternPad.h"

#include "widgets/ColourMath.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <cmath>

TarvikPatternPad::TarvikPatternPad() : juce::Button ({})
{
    setWantsKeyboardFocus (false);
}

void TarvikPatternPad::setState (int newPatternNumber, const juce::String& newName, int newBars, bool newChained,
                                 bool newCurrent, bool newPlaying, bool newHasNotes, juce::Colour newPadColour)
{
    // A newly displayed value must join both this comparison and the assignments below; left out
    // here, a change to it alone would be neither stored nor drawn.
    if (patternNumber == newPatternNumber && name == newName && bars == newBars && chained == newChained
        && current == newCurrent && playing == newPlaying && hasNotes == newHasNotes && padColour == newPadColour)
        return;

    patternNumber = newPatternNumber;
    name = newName;
    bars = newBars;
    chained = newChained;
    current = newCurrent;
    playing = newPlaying;
    hasNotes = newHasNotes;
    padColour = newPadColour;
    repaint();
}

bool TarvikPatternPad::isInLedSquare (juce::Point<float> p) const noexcept
{
    // Half-open on both axes: on a pad 60 px wide, x counts from 44 up to but not including 60.
    return p.x >= (float) getWidth() - 16.0f && p.x < (float) getWidth()
        && p.y >= (float) getHeight() - 16.0f && p.y < (float) getHeight();
}

// Works in the parent's space because the pad's own x shifts if the pad is moved during a drag.
// With the pad at x 100 and the pointer at 12.7 inside it, the callback gets 112.
void TarvikPatternPad::reportParentX (const juce::MouseEvent& e, const std::function<void (int)>& callback)
{
    if (auto* parent = getParentComponent(); parent != nullptr && callback)
        callback ((int) parent->getLocalPoint (this, e.position).x);
}

void TarvikPatternPad::mouseMove (const juce::MouseEvent& e)
{
    const bool overLed = isInLedSquare (e.position);

    if (overLed == ledHover)
        return;

    ledHover = overLed;
    setMouseCursor (overLed ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void TarvikPatternPad::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    if (ledHover)
    {
        ledHover = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    repaint();
}

void TarvikPatternPad::mouseDown (const juce::MouseEvent& e)
{
    // Returns before juce::Button sees the press, so the release raises no click. Without a
    // handler a right press falls through to the code below.
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }

    dragging = false;
    downPosition = e.position;

    if (isInLedSquare (e.position))
    {
        // The LED toggles the chain flag; the pad itself stays up.
        ledPressed = true;
        if (onLedClick)
            onLedClick();
        // The base class does not learn of this press and mouseUp swallows the release, so
        // toggling the LED raises no pad click.
        return;
    }

    ledPressed = false;
    juce::Button::mouseDown (e);
}

void TarvikPatternPad::mouseDrag (const juce::MouseEvent& e)
{
    if (ledPressed || e.mods.isRightButtonDown())
        return;

    // Only horizontal travel counts, in either direction: from x 20, 27 is still a click and 28
    // starts the drag. Once set, dragging lasts until release, even if the pointer returns to
    // where it started.
    if (! dragging && std::abs (e.position.x - downPosition.x) > dragThreshold)
    {
        dragging = true;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        repaint();
    }

    if (dragging)
        reportParentX (e, onDragMove);
}

void TarvikPatternPad::mouseUp (const juce::MouseEvent& e)
{
    if (ledPressed)
    {
        ledPressed = false;
        return;
    }

    if (dragging)
    {
        // A drag moves the pad; it never selects it.
        dragging = false;
        // Resets the base class by hand, since Button::mouseUp could raise a click here. The
        // qualifier is needed because this class's own setState hides the inherited one.
        juce::Button::setState (juce::Button::buttonNormal);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        // Reported last, so isDragging() is already false when the owner handles the drop.
        reportParentX (e, onDragEnd);
        return;
    }

    juce::Button::mouseUp (e);
}

void TarvikPatternPad::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick LED presses are two toggles, so they must not count as a double click on the pad.
    if (! isInLedSquare (e.position) && onDoubleClick)
        onDoubleClick();
}

void TarvikPatternPad::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float m = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float t0 = juce::jmax (0.0f, (float) getHeight() - 1.0f);
    const bool emphasised = current || chained || playing;
    const juce::Rectangle<float> face (0.5f, 0.5f, m, t0);

    if (auto* laf = dynamic_cast<TarvikDialLookAndFeel*> (&getLookAndFeel()))
    {
        // Pads outside the song and selection sit darker than the emphasised ones.
        const auto tint = dragging ? juce::Colour (0x55f0a242)
                        : emphasised ? (current ? juce::Colour (0x1affffff) : juce::Colours::transparentBlack)
                        : juce::Colour (highlighted ? 0x662a3238 : 0x8820262b);
        laf->drawKeycap (g, face, down, tint, false);
    }
    else
    {
        g.setColour (juce::Colour (emphasised ? 0xffe0dcd0 : 0xff7e868c));
        g.fillRoundedRectangle (face, 2.5f);
    }

    // One outline has to stand for several states, so dragging beats playing, and playing beats
    // current.
    g.setColour (dragging ? juce::Colour (0xfff09343)
                 : playing ? juce::Colour (0xff48d969)
                 : current ? padColour
                 : juce::Colour (0xff20252a));
    g.drawRoundedRectangle (face, 2.5f, (current || playing || dragging) ? 1.5f : 0.9f);

    if (current)
    {
        g.setColour (padColour);
        g.fillRect (2.0f, 1.5f, juce::jmax (0.0f, m - 3.0f), 2.4f);
    }

    // The bottom strip takes up to 13 px. At a height of 40, t0 is 39 and y is 26.5, so the strip
    // ends at 39.5, the lower edge of the face.
    const float s = juce::jmin (t0, 13.0f);
    const float y = t0 + 0.5f - s;

    g.setColour (juce::Colour (playing ? 0xff193a28 : 0xff252b31));
    g.fillRect (1.5f, y + 0.5f, juce::jmax (0.0f, m - 2.0f), juce::jmax (0.0f, s - 1.0f));

    if (m > 2.0f)
    {
        g.setColour (juce::Colour (0xff181c20));
        g.fillRect (1.5f, std::floor (y), m - 2.0f, 1.0f);
    }

    g.setColour (juce::Colour (playing ? 0xff8cf2be : emphasised ? 0xffd5dcd8 : 0xff8a949c));
    g.setFont (widgetFont (9.4f, true));
    g.drawText (juce::String (bars) + "B",
                juce::Rectangle<float> (3.5f, y, juce::jmax (0.0f, juce::jmin (0.52f * m, 26.0f) - 3.0f), s),
                juce::Justification::centredLeft, false);

    const float cx = m / 2.0f + 1.5f;
    const float cy = y + s / 2.0f;

    if (playing)
    {
        juce::Path triangle;
        triangle.addTriangle (cx - 2.6f, cy - 2.8f, cx - 2.6f, cy + 2.8f, cx + 3.0f, cy);
        g.setColour (juce::Colour (0xff6ee798));
        g.fillPath (triangle);
    }
    else if (hasNotes && m >= 46.0f)
    {
        g.setColour (current ? colourmath::brighter (padColour, 0.35f) : padColour.withAlpha (0.88f));
        g.fillRoundedRectangle (cx - 5.5f, cy - 1.4f, 11.0f, 2.8f, 1.4f);
    }

    // Equals the width minus 8, the horizontal middle of the 16 px square that isInLedSquare
    // tests. The disc is much smaller than the area that takes the press.
    const float lx = m - 7.0f;
    const float r = ledHover ? 4.1f : 3.5f;
    const auto disc = [&] (float radius) { return juce::Rectangle<float> (lx - radius, cy - radius, 2.0f * radius, 2.0f * radius); };

    if (chained)
    {
        // A chained pad without notes glows orange instead of green.
        const auto on = juce::Colour (hasNotes ? 0xff62e67c : 0xfff09b3a);
        g.setColour (on.withAlpha (0.32f));
        g.fillEllipse (disc (r + 2.0f));
        g.setColour (on);
        g.fillEllipse (disc (r));
        g.setColour (juce::Colours::white.withAlpha (0.65f));
        g.fillEllipse (lx - 0.45f * r, cy - 0.55f * r, 0.55f * r, 0.55f * r);
    }
    else
    {
        g.setColour (juce::Colour (ledHover ? 0xff3c4650 : 0xff1a1f24));
        g.fillEllipse (disc (r));
        g.setColour (juce::Colour (ledHover ? 0xff909ca8 : 0xff525c66));
        g.drawEllipse (disc (r), 1.0f);
    }

    g.setColour (juce::Colour (emphasised ? 0xff181c20 : 0xff23282e));
    // Long names get a smaller font first, then an ellipsis if they still do not fit.
    g.setFont (widgetFont (name.length() > 6 ? 9.5f : 11.2f, true));
    g.drawText (name,
                juce::Rectangle<float> (3.5f, 1.5f, juce::jmax (0.0f, m - 6.0f), juce::jmax (0.0f, t0 - s - 2.0f)),
                juce::Justification::centredLeft, true);
}
