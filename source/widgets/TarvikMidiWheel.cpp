/*
 * Turns vertical drags, mouse-wheel moves and double-clicks into a value, reports it through
 * onValueChange and draws it as a frame of an image strip or, without a usable strip, as a flat
 * bar. A press takes one of two paths, held in dragging and selectorPressed until the release:
 * turning the wheel, or choosing from the popup, which gets its pointer positions from the wheel.
 * Releasing a bent pitch wheel hands the value to a timer that brings it back to 0. Code that
 * takes over the value must therefore first clear springing and stop the timer, as mouseDown() and
 * mouseDoubleClick() do.
 */
#include "widgets/TarvikMidiWheel.h"

#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/WidgetFonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
    juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }
}

//==============================================================================
TarvikMidiWheel::SelectorPopup::SelectorPopup (juce::String popupTitle, std::vector<Option> popupOptions,
                                               int selected, juce::Colour accent)
    : title (std::move (popupTitle)), options (std::move (popupOptions)), selectedId (selected), accentColour (accent)
{
    // The wheel that was pressed keeps receiving the drag and passes positions to updateHover(),
    // so the popup needs no mouse input of its own.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

void TarvikMidiWheel::SelectorPopup::updateHover (juce::Point<float> p)
{
    int row = -1;

    if (getLocalBounds().toFloat().contains (p) && p.y >= (float) rowTop)
    {
        // With rowTop and rowHeight both 22, y = 50 gives 28 / 22 = 1.27, so row 1. The popup is 4
        // pixels taller than its rows, so a point in that bottom margin gives an index equal to
        // the option count and is rejected below.
        const int index = (int) std::floor ((p.y - (float) rowTop) / (float) rowHeight);

        if (index >= 0 && index < (int) options.size())
            row = index;
    }

    if (row != hoverIndex)
    {
        hoverIndex = row;
        repaint();
    }
}

void TarvikMidiWheel::SelectorPopup::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (argb (0xe6141922));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (accentColour.withAlpha (0.85f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.2f);

    g.setColour (accentColour.brighter (0.15f));
    g.setFont (widgetFont (9.2f, true));
    g.drawText (title, juce::Rectangle<float> (8.0f, 3.0f, w - 16.0f, 16.0f), juce::Justification::centredLeft, false);
    g.setColour (argb (0xff2c3545));
    g.drawLine (6.0f, 19.0f, w - 6.0f, 19.0f, 1.0f);

    for (int i = 0; i < (int) options.size(); ++i)
    {
        const float y = (float) (rowTop + rowHeight * i);
        const juce::Rectangle<float> row (4.0f, y, w - 8.0f, 21.0f);
        const bool hovered = i == hoverIndex;
        const bool selected = options[(size_t) i].id == selectedId;

        // Hover wins over selection for the background, while the dot below still marks the
        // selected row. Rows are drawn 21 high at a spacing of 22, which leaves a one-pixel gap.
        if (hovered)
        {
            g.setColour (accentColour.withAlpha (0.32f));
            g.fillRoundedRectangle (row, 3.0f);
            g.setColour (accentColour.withAlpha (0.85f));
            g.drawRoundedRectangle (row, 3.0f, 1.0f);
        }
        else if (selected)
        {
            g.setColour (argb (0xff232b38));
            g.fillRoundedRectangle (row, 3.0f);
        }

        if (selected)
        {
            g.setColour (accentColour);
            g.fillEllipse (12.5f - 2.5f, y + 10.5f - 2.5f, 5.0f, 5.0f);
        }

        g.setFont (widgetFont (11.0f, hovered || selected));
        g.setColour (hovered ? juce::Colours::white : selected ? argb (0xffe5e9f0) : argb (0xffb8c2d1));
        g.drawText (options[(size_t) i].detail, juce::Rectangle<float> (20.0f, y, w - 28.0f, 21.0f),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
TarvikMidiWheel::TarvikMidiWheel (int wheelKind)
    : kind (wheelKind == modWheel ? modWheel : pitchWheel),
      caption (kind == pitchWheel ? "PITCH" : "MOD"),
      optionText (kind == pitchWheel ? "+/-2" : "VIB"),
      accentColour (kind == pitchWheel ? argb (0xffe3964a) : argb (0xff3eb8bc)),
      wheelStrip (skins->images().wheelStrip)
{
    // paintCaption() brightens the caption while the mouse is over the wheel, so entering and
    // leaving must redraw it.
    setRepaintsOnMouseActivity (true);
}

TarvikMidiWheel::~TarvikMidiWheel()
{
    stopTimer();

    // The held bend must not outlive the wheel: the voices would keep it.
    if (springing)
    {
        springing = false;
        value = 0.0f;
        if (onValueChange)
            onValueChange (0.0f);
    }

    closeSelectorPopup();
}

double TarvikMidiWheel::nowMilliseconds() const
{
    // The start and the progress of the spring-back both read this clock, so their difference is
    // valid whichever source is in use.
    return clockSource ? clockSource() : juce::Time::getMillisecondCounterHiRes();
}

float TarvikMidiWheel::clampToRange (float v) const noexcept
{
    return kind == pitchWheel ? juce::jlimit (-1.0f, 1.0f, v) : juce::jlimit (0.0f, 1.0f, v);
}

float TarvikMidiWheel::position() const noexcept
{
    // Maps both kinds to 0..1 from bottom to top. A centred pitch wheel gives 0.5, which
    // frameIndex() turns into frame 20, the middle of 0..40.
    return juce::jlimit (0.0f, 1.0f, kind == pitchWheel ? (value + 1.0f) * 0.5f : value);
}

int TarvikMidiWheel::frameIndex() const noexcept
{
    return juce::roundToInt (40.0f * position());
}

void TarvikMidiWheel::report (float v)
{
    // User actions and the spring-back come through here; setValue() does not, so mirroring a
    // value from outside cannot echo back.
    if (onValueChange)
        onValueChange (v);
}

void TarvikMidiWheel::setValue (float newValue)
{
    // A NaN would pass through the clamp below, because its comparisons are all false, and would
    // then stay in value.
    if (! std::isfinite (newValue))
        return;

    newValue = clampToRange (newValue);

    // The comparison is with the last accepted value, so small steps add up: from 0.5, a call with
    // 0.5015 is ignored, but a later 0.503 is taken.
    if (std::abs (newValue - value) > 0.002f)
    {
        value = newValue;
        repaint();
    }
}

void TarvikMidiWheel::setOptions (std::vector<Option> newOptions, int id)
{
    options = std::move (newOptions);
    // Runs after the list is replaced, so the id is looked up among the new options.
    setSelectedOption (id);
}

void TarvikMidiWheel::setSelectedOption (int id)
{
    // The id is kept even when no option matches it; the strip then goes on showing its previous
    // text.
    selectedId = id;

    for (const auto& option : options)
        if (option.id == id)
        {
            if (option.label != optionText)
            {
                optionText = option.label;
                repaint();
            }
            return;
        }
}

void TarvikMidiWheel::setAccentColour (juce::Colour colour)
{
    if (colour != accentColour)
    {
        accentColour = colour;
        repaint();
    }
}

//==============================================================================
juce::Rectangle<float> TarvikMidiWheel::captionArea() const noexcept
{
    return { 0.0f, 0.0f, (float) getWidth(), 15.0f };
}

juce::Rectangle<float> TarvikMidiWheel::selectorArea() const noexcept
{
    return { 1.0f, (float) getHeight() - 19.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f), 18.0f };
}

juce::Rectangle<float> TarvikMidiWheel::wheelArea() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The top 18 pixels go to the caption and the bottom 22 to the selector; the wheel is centred
    // in the middle band. At 60 x 200 that band is 160 high and the wheel is 45 x 118.8. At 60 x
    // 120 the band is 80, the limit of 74 applies, and the width shrinks to about 28 to keep the
    // aspect.
    const float a = juce::jmin (h, 18.0f);
    const float b = juce::jmin (h - a, 22.0f);
    const float m = h - a - b;

    float ww = juce::jmin (45.0f, juce::jmax (20.0f, w - 10.0f));
    float wh = ww * frameAspect;
    // The limit does not go below 48, even when the middle band is shorter than that.
    const float limit = juce::jmax (48.0f, m - 6.0f);

    if (wh > limit)
    {
        wh = limit;
        ww = wh / frameAspect;
    }

    return juce::Rectangle<float> (ww, wh).withCentre ({ w * 0.5f, a + m * 0.5f });
}

//==============================================================================
void TarvikMidiWheel::showSelectorPopup()
{
    closeSelectorPopup();

    // No popup opens for an empty list. The press still counts as a selector press, so the drag
    // and release handlers check popup for null.
    if (options.empty())
        return;

    // The popup is larger than the strip it belongs to and would be clipped as a child of the
    // wheel, so it is added to the editor or, outside one, to the top-level component.
    juce::Component* host = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (host == nullptr)
        host = getTopLevelComponent();

    // The popup holds its own copies, so a setOptions() call while it is open does not change the
    // rows on screen.
    popup = std::make_unique<SelectorPopup> (kind == pitchWheel ? "PITCH BEND RANGE" : "MOD WHEEL (CC1)",
                                             options, selectedId, accentColour);

    const int popupHeight = SelectorPopup::heightFor ((int) options.size());
    const auto strip = host->getLocalArea (this, juce::Rectangle<int> (1, getHeight() - 19, getWidth() - 2, 18));
    // Keeps 8 pixels free at both sides: in a host 300 wide, x is at most 148. The inner jmax
    // stops the upper limit from falling below the lower one in a narrow host.
    const int x = juce::jlimit (8, juce::jmax (8, host->getWidth() - (SelectorPopup::width + 8)), strip.getX());
    // Sits 4 pixels above the strip: three options make it 92 high, so a strip at 300 puts it at
    // 204. Near the top of the host it stops at 8 and may cover the strip.
    const int y = juce::jmax (8, strip.getY() - popupHeight - 4);

    popup->setBounds (x, y, SelectorPopup::width, popupHeight);
    host->addAndMakeVisible (*popup);
    popup->toFront (false);
    repaint();
}

void TarvikMidiWheel::closeSelectorPopup()
{
    if (popup == nullptr)
        return;

    if (auto* parent = popup->getParentComponent())
        parent->removeChildComponent (popup.get());

    popup.reset();
    // paintSelector() lights the strip while popup is set, so opening and closing both need a
    // redraw.
    repaint();
}

//==============================================================================
void TarvikMidiWheel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = selectorArea().contains (e.position);

    if (over != selectorHover)
    {
        selectorHover = over;
        repaint();
    }
}

void TarvikMidiWheel::mouseExit (const juce::MouseEvent&)
{
    // No mouseMove() arrives once the pointer has left, so the highlight must be cleared here.
    if (selectorHover)
    {
        selectorHover = false;
        repaint();
    }
}

void TarvikMidiWheel::mouseDown (const juce::MouseEvent& e)
{
    if (selectorArea().contains (e.position))
    {
        dragging = false;
        selectorPressed = true;
        showSelectorPopup();
        return;
    }

    const auto area = wheelArea();

    // Accepts presses up to 6 pixels above and 4 below the wheel, at any x. Elsewhere dragging
    // stays false, and the drag and release that follow do nothing.
    if (e.position.y < area.getY() - 6.0f || e.position.y > area.getBottom() + 4.0f)
        return;

    // Catching the wheel during its spring-back stops it where it is, and the drag continues from
    // that value without a jump.
    springing = false;
    stopTimer();
    dragging = true;
    dragStartY = e.position.y;
    dragStartValue = value;
    repaint();
}

void TarvikMidiWheel::mouseDrag (const juce::MouseEvent& e)
{
    if (selectorPressed)
    {
        // Drag positions are relative to the wheel, while the popup's rows are in its own
        // coordinates.
        if (popup != nullptr)
            popup->updateHover (popup->getLocalPoint (this, e.position));
        return;
    }

    if (! dragging)
        return;

    // For a wheel 118.8 high, travel is 94.8: a full bend from the centre takes about 41 pixels,
    // and the modulation wheel's whole range about 81. Holding Shift makes these distances more
    // than three times as long. The minimums keep a small wheel from becoming too sensitive.
    const float travel = juce::jmax (wheelArea().getHeight() - 24.0f, 50.0f);
    const float factor = e.mods.isShiftDown() ? 0.3f : 1.0f;
    // Screen y grows downwards, so an upward drag gives a positive d and raises the value.
    const float d = dragStartY - e.position.y;

    if (kind == pitchWheel)
        value = juce::jlimit (-1.0f, 1.0f, dragStartValue + d / juce::jmax (0.43f * travel, 40.0f) * factor);
    else
        value = juce::jlimit (0.0f, 1.0f, dragStartValue + d / juce::jmax (0.85f * travel, 50.0f) * factor);

    report (value);
    repaint();
}

void TarvikMidiWheel::mouseUp (const juce::MouseEvent& e)
{
    if (selectorPressed)
    {
        // The id comes from the popup's own copy: the row the user saw.
        bool chosen = false;
        int id = 0;

        if (popup != nullptr)
        {
            // The release point decides, even if no drag event came before it. Letting go outside
            // the rows closes the popup without a choice.
            popup->updateHover (popup->getLocalPoint (this, e.position));
            if (const auto* option = popup->getHoveredOption())
            {
                chosen = true;
                // The id is copied because closeSelectorPopup() destroys the option it is read
                // from.
                id = option->id;
            }
        }

        // The press is ended and the popup closed before onOptionChosen runs, so the handler finds
        // the wheel in its resting state.
        selectorPressed = false;
        closeSelectorPopup();

        if (chosen)
        {
            setSelectedOption (id);
            if (onOptionChosen)
                onOptionChosen (id);
        }
        return;
    }

    if (! dragging)
        return;

    dragging = false;

    // The modulation wheel keeps the value it was left at, which the last drag already reported.
    if (kind == pitchWheel)
    {
        // A bend too small to see springing goes to 0 at once, with a single report.
        if (std::abs (value) > 0.002f)
        {
            // The start value and time must be set before the timer starts, as each tick computes
            // its result from them.
            springStartValue = value;
            springStartMs = nowMilliseconds();
            springing = true;
            startTimer (8);
        }
        else
        {
            value = 0.0f;
            report (0.0f);
        }
    }

    repaint();
}

void TarvikMidiWheel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick clicks on the strip are two selector presses and must not reset the value.
    if (selectorArea().contains (e.position))
        return;

    // The clicks before it may have started a spring-back that would pull the
    // value away from 0 again.
    springing = false;
    stopTimer();
    value = 0.0f;
    report (0.0f);
    repaint();
}

void TarvikMidiWheel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The pitch wheel ignores the mouse wheel. The small threshold also drops purely horizontal
    // scrolling, whose deltaY is 0.
    if (kind != modWheel || selectorArea().contains (e.position) || std::abs (wheel.deltaY) <= 0.001f)
        return;

    // A deltaY of 0.5 moves the value by 0.07, so the full range takes a total deltaY of about 7.
    value = juce::jlimit (0.0f, 1.0f, value + wheel.deltaY * 0.14f);
    report (value);
    repaint();
}

void TarvikMidiWheel::timerCallback()
{
    if (! springing)
    {
        stopTimer();
        return;
    }

    // Progress comes from elapsed time and not from counting ticks, so late ticks make the motion
    // coarser but do not stretch it.
    const double t = juce::jlimit (0.0, 1.0, (nowMilliseconds() - springStartMs) / springMs);

    if (t >= 1.0)
    {
        // Sets exactly 0 and clears springing before the report below, so the last value sent is 0
        // and a handler that asks isSpringing() gets false.
        value = 0.0f;
        springing = false;
        stopTimer();
    }
    else
    {
        // Falls fast and then eases out: halfway through, 0.5 to the power 2.2 leaves about 0.22
        // of the starting bend.
        value = springStartValue * (float) std::pow (1.0 - t, 2.2);
    }

    report (value);
    repaint();
}

//==============================================================================
void TarvikMidiWheel::paint (juce::Graphics& g)
{
    paintCaption (g);
    paintSelector (g);

    const auto area = wheelArea();
    paintRails (g, area);

    // With fewer pixel rows than frames, the frame height would come out as 0, so the flat wheel
    // is drawn instead.
    if (wheelStrip.isValid() && wheelStrip.getHeight() >= frameCount)
        paintSkinnedWheel (g, area);
    else
        paintFlatWheel (g, area);
}

void TarvikMidiWheel::paintCaption (juce::Graphics& g)
{
    juce::String text = caption;

    if (dragging)
    {
        if (kind == modWheel)
            text = juce::String (juce::roundToInt (value * 100.0f)) + "%";
        else if (std::abs (value) >= 0.02f)
            text = (value >= 0.0f ? "+" : "") + juce::String (value * (float) juce::jmax (1, selectedId), 1);
    }

    g.setFont (widgetFont (10.5f, true));
    g.setColour (dragging || isMouseOver() ? argb (0xfffff8eb) : argb (0xffe4e0d4));
    g.drawText (text, captionArea(), juce::Justification::centred, true);
}

void TarvikMidiWheel::paintSelector (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto strip = selectorArea();
    // An open popup keeps the strip lit after the pointer has moved off it and onto the rows.
    const bool lit = popup != nullptr || selectorHover;

    TarvikDialLookAndFeel::drawPanel (g, strip, 2.5f);

    if (lit)
    {
        g.setColour (accentColour.withAlpha (0.85f));
        g.drawRoundedRectangle (strip, 2.5f, 1.1f);
    }

    g.setColour (accentColour.withAlpha (lit ? 1.0f : 0.78f));
    g.fillRoundedRectangle (3.0f, h - 16.0f, 2.2f, 12.0f, 1.0f);

    g.setFont (widgetFont (10.4f, true));
    g.setColour (lit ? juce::Colours::white : argb (0xff8cf2e4));
    g.drawText (optionText, juce::Rectangle<float> (5.0f, h - 19.0f, (float) getWidth() - 6.0f, 18.0f),
                juce::Justification::centred, true);
}

void TarvikMidiWheel::paintRails (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x0 = area.getX(), y0 = area.getY(), ww = area.getWidth(), wh = area.getHeight();
    const float top = y0 + 10.0f, bottom = y0 + wh - 10.0f;

    g.setColour (argb (0x660e1215));
    g.drawLine (x0 - 4.6f, top, x0 - 4.6f, bottom, 1.0f);
    g.drawLine (x0 + ww + 3.4f, top, x0 + ww + 3.4f, bottom, 1.0f);
    g.setColour (argb (0x62dce2e6));
    g.drawLine (x0 - 4.0f, top, x0 - 4.0f, bottom, 1.15f);
    g.drawLine (x0 + ww + 4.0f, top, x0 + ww + 4.0f, bottom, 1.15f);

    if (kind == pitchWheel)
    {
        // Halfway between the rail ends, level with the wheel's resting position at value 0.
        const float cy = 0.5f * ((y0 + 12.0f) + juce::jmax (y0 + wh - 12.0f, y0 + 13.0f));
        g.setColour (argb (0xdceae6d9));
        for (const float cx : { x0 - 4.0f, x0 + ww + 4.0f })
            g.fillEllipse (cx - 1.1f, cy - 1.1f, 2.2f, 2.2f);
    }
}

void TarvikMidiWheel::paintSkinnedWheel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto bezel = area.expanded (1.5f);
    g.setGradientFill (juce::ColourGradient::vertical (argb (0x90070a0d), bezel.getY(), argb (0x44ffffff), bezel.getBottom()));
    g.drawRoundedRectangle (bezel, 7.7f, 1.4f);

    g.setColour (argb (0xff040507));
    g.fillRoundedRectangle (area, 6.5f);

    {
        // The rounded clip must apply to the frame image alone; the saved state is restored at the
        // closing brace, before the border is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        const auto inner = area.reduced (0.8f);
        juce::Path clip;
        clip.addRoundedRectangle (inner, juce::jmin (5.9f, inner.getWidth() * 0.5f, inner.getHeight() * 0.5f));
        g.reduceClipRegion (clip);

        // Frames are stacked from top to bottom at equal height. In a strip 4100 high each is 100,
        // so frame 20 starts at 2000. Rows left over by the integer division are not used.
        const int frameHeight = wheelStrip.getHeight() / frameCount;
        const juce::Rectangle<int> frame (0, frameIndex() * frameHeight, wheelStrip.getWidth(), frameHeight);
        skins->drawArea (g, wheelStrip, frame, area.toNearestInt().toFloat());
    }

    if (dragging)
    {
        g.setColour (accentColour.withAlpha (0.8f));
        g.drawRoundedRectangle (area, 6.5f, 1.3f);
    }
    else
    {
        g.setColour (argb (0xff12161a));
        g.drawRoundedRectangle (area, 6.5f, 1.0f);
    }
}

void TarvikMidiWheel::paintFlatWheel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (argb (0x24ffffff));
    g.drawRoundedRectangle (area.expanded (1.0f), 4.0f, 1.0f);
    g.setColour (argb (0xff121518));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (dragging ? accentColour.withAlpha (0.75f) : argb (0xff242a2f));
    g.drawRoundedRectangle (area, 4.0f, 1.2f);

    const juce::Rectangle<float> inside (area.getX() + 3.0f, area.getY() + 2.5f,
                                         juce::jmax (0.0f, area.getWidth() - 6.0f),
                                         juce::jmax (0.0f, area.getHeight() - 5.0f));
    // Lightest at half height and darker towards both ends, which makes the flat shape look round.
    juce::ColourGradient body (argb (0xff171c24), 0.0f, inside.getY(), argb (0xff171c24), 0.0f, inside.getBottom(), false);
    body.addColour (0.22, argb (0xff242b37));
    body.addColour (0.5, argb (0xff2d3645));
    body.addColour (0.78, argb (0xff242b37));
    g.setGradientFill (body);
    g.fillRoundedRectangle (inside, 3.0f);

    const float top = area.getY() + 12.0f;
    const float bottom = area.getBottom() - 12.0f;
    // The 12-pixel margins hold the bar, which reaches 6 pixels either side of y, inside the wheel
    // at both extremes. Position 0 lies at the bottom.
    const float y = bottom - (bottom - top) * position();

    g.setColour (argb (0xff12161d));
    g.fillRoundedRectangle (inside.getX(), y - 6.0f, inside.getWidth(), 12.0f, 2.0f);
    g.setColour (accentColour.withAlpha (dragging ? 1.0f : 0.9f));
    g.fillRect (inside.getX(), y - 1.4f, inside.getWidth(), 2.8f);
}
