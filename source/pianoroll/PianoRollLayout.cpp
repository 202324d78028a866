// Bands, child placement, beat mappings and the grid step of the piano roll.
// From top to bottom: beat ruler, note grid, lyric strip, expression lane and
// scroll bar; the left column holds the keys and the small buttons. Sizes
// smaller than the fixed bands give empty regions, never negative ones.

#include "pianoroll/PianoRollGeometry.h"
#include "pianoroll/TarvikPianoRoll.h"

#include <cmath>

using namespace pianoRollGeometry;

// The floor of 4 beats keeps the later divisions and limits valid: shownBeats() needs an upper
// bound of at least 0.5, and a pattern length of 0 must not reach them.
double TarvikPianoRoll::patternSpan() const noexcept
{
    return juce::jmax (4.0, workingSong.loopLengthBeats);
}

// The result lies between half a beat and the pattern span, so pixelsPerBeat() can divide by it
// without a check.
double TarvikPianoRoll::shownBeats() const noexcept
{
    const double span = patternSpan();
    return fitWholePattern ? span : juce::jlimit (0.5, span, visibleBeats);
}

float TarvikPianoRoll::gridWidth() const noexcept
{
    return juce::jmax (0.0f, (float) getWidth() - keyColumnWidth);
}

// This is 0 when the roll is no wider than the key column. Code that divides by it needs a
// fallback of its own, as gridBeats() has.
double TarvikPianoRoll::pixelsPerBeat() const noexcept
{
    return (double) gridWidth() / shownBeats();
}

float TarvikPianoRoll::laneHeightShown() const noexcept
{
    return showExprLane ? exprLaneHeight : collapsedLaneHeight;
}

//==============================================================================
juce::Rectangle<float> TarvikPianoRoll::headerRect() const noexcept
{
    return { keyColumnWidth, 0.0f, gridWidth(), juce::jmin ((float) getHeight(), rulerHeight) };
}

// The grid takes the height the fixed bands leave over. The strip and the lane are measured up
// from the bottom edge instead, so on a low component it is the grid that shrinks to nothing
// first.
juce::Rectangle<float> TarvikPianoRoll::gridRect() const noexcept
{
    const float below = laneHeightShown() + lyricStripHeight + scrollBarHeight;
    const float height = juce::jmax (0.0f, juce::jmax (0.0f, (float) getHeight() - rulerHeight) - below);
    return { keyColumnWidth, rulerHeight, gridWidth(), height };
}

// Here d is the bottom edge of the strip. When less than a full strip fits above the lane, the
// strip shrinks to d and its top stays at 0.
juce::Rectangle<float> TarvikPianoRoll::lyricStripRect() const noexcept
{
    const float d = juce::jmax (0.0f, (float) getHeight() - (laneHeightShown() + scrollBarHeight));
    const float height = juce::jmin (d, lyricStripHeight);
    return { keyColumnWidth, d - height, gridWidth(), height };
}

juce::Rectangle<float> TarvikPianoRoll::laneRect() const noexcept
{
    const float b = juce::jmax (0.0f, (float) getHeight() - scrollBarHeight);
    const float height = juce::jmin (b, laneHeightShown());
    return { keyColumnWidth, b - height, gridWidth(), height };
}

// The start handle extends to the right from the region's start and the end handle stops at the
// region's end, so both lie on the region's side of their edge. The x is not limited to the view:
// a start that is scrolled out gives a rectangle outside the grid.
juce::Rectangle<float> TarvikPianoRoll::regionStartHandleRect() const noexcept
{
    const double ppb = pixelsPerBeat();
    const float x = (float) (keyColumnWidth + (workingSong.regStart - viewStartBeat) * ppb);
    return { x, juce::jmin ((float) getHeight(), rulerHeight) - 13.0f, 16.0f, 12.0f };
}

juce::Rectangle<float> TarvikPianoRoll::regionEndHandleRect() const noexcept
{
    // A region too short to hold is shown as the default 8 beats after its start.
    const double regionEnd = workingSong.regEnd > workingSong.regStart + 0.1
                               ? workingSong.regEnd
                               : juce::jmin (workingSong.regStart + 8.0, patternSpan());
    // With a start of 2 and an end of 2.05 the handle marks beat 10, or beat 8 in a pattern of 8
    // beats. The 16 px taken off put its right edge on that beat.
    const double ppb = pixelsPerBeat();
    const float x = (float) (keyColumnWidth + (regionEnd - viewStartBeat) * ppb) - 16.0f;
    return { x, juce::jmin ((float) getHeight(), rulerHeight) - 13.0f, 16.0f, 12.0f };
}

void TarvikPianoRoll::layoutChildren()
{
    const int w = getWidth();
    const int h = getHeight();
    const int column = juce::jmin (w, 48);
    const int barHeight = juce::jmin (h, 14);
    const int barTop = h - barHeight;

    scrollBar.setBounds (column, barTop, w - column, barHeight);

    const int half = column / 2;
    const int zoomHeight = h <= 0 ? 0 : barHeight;
    // A full column of 48 px gives two buttons 22 px wide at x = 1 and x = 25. The limits at 0
    // keep the widths from going negative in a very narrow roll.
    zoomOutHorizontalButton.setBounds (1, barTop, juce::jmax (0, half - 2), zoomHeight);
    zoomInHorizontalButton.setBounds (half + 1, barTop, juce::jmax (0, column - half - 2), zoomHeight);

    // The lane buttons sit at the top of the lane, within its first 17 px.
    const int laneBottom = barTop;
    int laneTaken = 0;
    int buttonBand = 0;

    if (showExprLane)
    {
        laneTaken = juce::jmin (laneBottom, (int) exprLaneHeight);
        buttonBand = juce::jmin (laneTaken, 17);
    }
    else
    {
        // A collapsed lane is all button band: 18 px give buttons 16 px high, against 15 px in the
        // 17 px band of an open lane.
        laneTaken = buttonBand = juce::jmin (laneBottom, 18);
    }

    const int laneTop = laneBottom - laneTaken;
    const int buttonHeight = juce::jmax (0, buttonBand - 2);
    // In a column of 48 px the mode button covers 1 to 32 and the collapse button starts at 33,
    // which leaves 1 px between them.
    laneModeButton.setBounds (1, laneTop + 1, juce::jmax (0, column - 15 - 2), buttonHeight);
    laneCollapseButton.setBounds (column - 15, laneTop + 1, 15, buttonHeight);

    const float lane = laneHeightShown();
    // This follows the height calculation in gridRect(), with 24 in the place of the ruler and 34
    // in that of strip and scroll bar. A change to those bands has to be made here as well, or the
    // vertical zoom buttons leave the grid's lower edge.
    const int gridBottom = (int) (juce::jmax (0.0f, juce::jmax (0.0f, (float) h - 24.0f) - (lane + 34.0f)) + 24.0f);
    zoomInVerticalButton.setBounds (1, gridBottom - 47, 16, 22);
    zoomOutVerticalButton.setBounds (1, gridBottom - 23, 16, 22);
}

//==============================================================================
double TarvikPianoRoll::xToBeat (float x, bool noSnap) const noexcept
{
    const double span = patternSpan();
    // The fraction is limited to 0..1, so a drag beyond the grid stops at the edge of the view.
    // The divisor of at least 1 covers a grid without width.
    const double f = juce::jlimit (0.0, 1.0, (double) (x - keyColumnWidth) / juce::jmax (1.0, (double) gridWidth()));
    double beat = viewStartBeat + shownBeats() * f;

    if (snapEnabled && ! noSnap)
    {
        const double g = gridBeats();
        // Rounds to the nearest line: with a grid of 0.25, beat 1.13 becomes 1.25, while
        // xToGridBeat() returns 1.0 for the same place.
        beat = std::round (beat / g) * g;
    }

    return juce::jlimit (0.0, span, beat);
}

double TarvikPianoRoll::xToGridBeat (float x, bool snap) const noexcept
{
    const double span = patternSpan();
    const double f = juce::jlimit (0.0, 1.0, (double) (x - keyColumnWidth) / juce::jmax (1.0, (double) gridWidth()));
    const double beat = viewStartBeat + shownBeats() * f;

    if (snap && snapEnabled)
    {
        // Floored, and held back so that a whole grid cell starting there still fits.
        const double g = gridBeats();
        // The small addition keeps a beat that lies on a grid line in its own cell when the
        // division comes out just below the whole number.
        const double cell = std::floor (beat / g + 1.0e-9) * g;
        // With a span of 4 and a grid of 1 the last start is 3. A grid longer than the span leaves
        // only 0.
        return juce::jlimit (0.0, juce::jmax (0.0, span - juce::jmin (span, g)), cell);
    }

    return juce::jlimit (0.0, span, beat);
}

double TarvikPianoRoll::gridBeats() const noexcept
{
    if (snapMode != 0)
        return snapCodeToBeats (snapMode);

    // Automatic grid: the finest step that is still 14 px wide on screen.
    const double width = gridWidth();
    // For example, 800 px over 16 beats are 50 px per beat: a quarter beat is 12.5 px and too
    // narrow, so the step is half a beat. A grid of 10 px or less counts as 60 px per beat, which
    // gives a quarter.
    const double ppb = width > 10.0 ? width / shownBeats() : 60.0;
    static constexpr double steps[] = { 1.0 / 32.0, 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0, 2.0, 4.0 };

    for (const double step : steps)
        if (step * ppb >= 14.0)
            return step;

    return 4.0;
}

// A note on a row out of view gives an empty rectangle, but a note outside the shown beats keeps
// its real x, so callers get positions left or right of the grid.
juce::Rectangle<float> TarvikPianoRoll::noteRect (const Note& note) const noexcept
{
    const int row = pitchToRow (note.midi);

    if (row < 0 || row >= juce::jmax (1, visibleRowCount()))
        return {};

    const double ppb = pixelsPerBeat();
    const float height = rowHeight();
    const float x = (float) (keyColumnWidth + (note.start - viewStartBeat) * ppb);
    const float y = rulerHeight + (float) row * height + 1.0f;
    // Very short notes stay at least 5 px wide, so the drawn width can be more than the note's
    // length.
    const float width = juce::jmax (5.0f, (float) (note.len * ppb));
    return { x, y, width, juce::jmax (4.0f, height - 2.0f) };
}
