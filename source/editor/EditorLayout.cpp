// Where every child of the editor goes, in whole pixels, and the boxes and
// dividers that paint draws around them. Larger windows widen some cells and
// give the rest to the piano roll; the user scale is a transform elsewhere.

#include "editor/TarvikAudioProcessorEditor.h"

#include <initializer_list>
#include <utility>

namespace
{
    /** Cells cut off a span from the left or the right; a cell that does not fit
        gets what is left, never a negative width. */
    struct Span
    {
        // left and right are the edges of the space not yet handed out; the take and skip calls
        // move them towards each other.
        int left, right;

        int remaining() const noexcept { return juce::jmax (0, right - left); }

        /** x and width of the next cell from the left. */
        std::pair<int, int> take (int width) noexcept
        {
            // A span from 10 to 30 asked for 26 px gives x 10 and width 20; later cells then get
            // width 0 at x 30, so controls that do not fit vanish at the edge without overlapping.
            const int w = juce::jlimit (0, remaining(), width);
            const int x = left;
            left += w;
            return { x, w };
        }

        // Cells come off the right end, so the first call gets the rightmost cell. The returned x
        // is still the cell's left edge.
        std::pair<int, int> takeRight (int width) noexcept
        {
            const int w = juce::jlimit (0, remaining(), width);
            right -= w;
            return { right, w };
        }

        // The gap is clamped as well, so it cannot push the cursor past the other edge.
        void skip (int gap) noexcept { left = juce::jmin (right, left + gap); }
        void skipRight (int gap) noexcept { right = juce::jmax (left, right - gap); }
    };

    // Sizes worked out by subtraction go negative in a small window; this turns them into empty
    // rectangles, so the callers can subtract freely.
    juce::Rectangle<int> box (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }

    /** A control of width w inset into a cell: x + inset, never past the cell's end. */
    juce::Rectangle<int> inset (std::pair<int, int> cell, int insetX, int y, int w, int h)
    {
        // A 38 px cell at 124 with inset 2 and width 34 gives a control from 126 to 160; a 20 px
        // cell there leaves it 18 px.
        const int x = cell.first + juce::jmin (insetX, cell.second);
        return box (x, y, juce::jmin (w, cell.first + cell.second - x), h);
    }

    juce::Rectangle<int> whole (std::pair<int, int> cell, int y, int h) { return box (cell.first, y, cell.second, h); }

    // A marker, not a width: placeCells swaps it for the remaining space before calling take,
    // which would clamp -1 to 0.
    constexpr int restOfBox = -1;

    struct Cell
    {
        int gap, width; // width restOfBox: all that is left
        juce::Component* control;
    };

    /** Controls side by side from the span's left, each after its gap. */
    void placeCells (Span span, int y, int h, std::initializer_list<Cell> cells)
    {
        // The span is passed by value, so the caller's own cursor does not move. Cells are placed
        // in list order, and a restOfBox cell has to come last because nothing is left after it.
        for (const auto& c : cells)
        {
            span.skip (c.gap);
            c.control->setBounds (whole (span.take (c.width == restOfBox ? span.remaining() : c.width), y, h));
        }
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::resized()
{
    // A rename still open is ended with the same flag as Return, before any child moves.
    commitPatternRename (true);

    const int W = getWidth(), H = getHeight();
    const int P = juce::roundToInt (keyboardPanelHeight);

    // The size is stored only once the editor is built, outside a scale change, and from 1336 by
    // 720 px up, so passing or cramped sizes do not replace the stored one.
    if (isConstructed && ! scaleChangeInProgress && W > 1335 && H - P > 719)
    {
        // The keyboard panel is left out of the stored height: H 900 with P 100 stores 800.
        // Opening the panel therefore does not make the remembered window taller.
        baseHeight = juce::jmin (H - P, 1600);
        processor.setEditorSize (W, baseHeight);
    }

    layoutHeader (W, W < 1180);
    layoutBottomSection (W, H, P);

    // This is the top edge of the bottom section, and must match T in layoutBottomSection. H 720
    // with P 0 gives 438; in a very low window it stops at 50, right under the header.
    const int top = H - juce::jmin (H - 50, 282 + P);
    layoutTrackStrips (W, top);
    layoutRightPanel (W, top);

    // Dividers, frames and caption boxes are plain coordinates that paint reads, so moving the
    // children alone would not redraw them.
    repaint();
}

void TarvikAudioProcessorEditor::layoutLabelledControl (juce::Component& control, juce::Component& caption,
                                                        juce::Rectangle<int> cell, int captionHeight)
{
    // The caption is served first and the control gets the rest: a cell 74 px high with a 16 px
    // caption leaves 58 px.
    const int c = juce::jmin (captionHeight, cell.getHeight());
    caption.setBounds (box (cell.getX() + 4, cell.getY(), cell.getWidth() - 8, c));
    control.setBounds (box (cell.getX() + 4, cell.getY() + c, cell.getWidth() - 8, cell.getHeight() - c));
}

//==============================================================================
void TarvikAudioProcessorEditor::layoutHeader (int W, bool compact)
{
    const auto pick = [compact] (int normal, int small) { return compact ? small : normal; };
    Span row { 16, W - 16 };

    // Space is set aside here at the left end; no child is placed in it.
    row.take (pick (108, 98));

    for (auto& button : transportButtons)
        button.setBounds (inset (row.take (pick (38, 33)), 2, 8, pick (34, 29), 34));

    row.skip (2);
    const auto syncCell = row.take (pick (44, 40));
    syncButton.setBounds (inset (syncCell, 1, 8, pick (42, 38), 34));
    headerDividerX[0] = syncCell.first + syncCell.second + 4;

    row.skip (10);
    const int metronomeWidth = pick (132, 120);
    const auto metronomeCell = row.take (metronomeWidth);
    // In a cell that is too short the metronome keeps its full width and is centred over the cell:
    // 100 px for a width of 132 shifts it 16 px to the left.
    const int metronomeX = metronomeCell.first + juce::jmin (0, (metronomeCell.second - metronomeWidth) / 2);
    metronome.setBounds (box (metronomeX, 4, metronomeWidth, 42));
    const int metronomeEnd = metronomeCell.first + metronomeCell.second;

    // From here the row is filled from the right edge inwards, so the calls run from the rightmost
    // control to the left.
    const auto keysCell = row.takeRight (60);
    keysToggle.setBounds (whole (keysCell, 10, 30));
    headerDividerX[2] = keysCell.first - 6;

    row.skipRight (12);
    fileButton.setBounds (whole (row.takeRight (52), 10, 30));
    row.skipRight (5);
    const auto presetsCell = row.takeRight (pick (124, 104));
    presetsBox.setBounds (whole (presetsCell, 10, 30));
    headerDividerX[1] = presetsCell.first - 8;

    row.skipRight (16);
    const int masterWidth = juce::jmin (192, row.remaining());
    // The frame sits against the right end of what remains, but is not taken off the row; the BPM
    // group below uses its x as a limit.
    masterFrame = box (row.right - masterWidth, 4, masterWidth, 42);

    // Fixed offsets inside the frame, cut at its right edge.
    const auto inFrame = [this] (int dx, int y, int w, int h)
    {
        // An offset past the frame's end is pulled back to it: in a frame 100 px wide the limit
        // button, at offset 103, gets width 0.
        const int x = masterFrame.getX() + juce::jmin (dx, masterFrame.getWidth());
        return box (x, y, juce::jmin (w, masterFrame.getRight() - x), h);
    };

    outLabelBounds = inFrame (6, 5, 24, 40);
    masterGainKnob.setBounds (inFrame (32, 5, 40, 40));
    masterMeter.setBounds (inFrame (78, 8, 20, 34));
    limitButton.setBounds (inFrame (103, 11, 36, 28));
    clipButton.setBounds (inFrame (142, 11, 44, 28));

    // The BPM group sits in the middle of the window, between the metronome and
    // the master box; in a window narrower than the limits it keeps clear of the
    // metronome and gives up width before running into the master box.
    const int groupWidth = pick (233, 203);
    const int firstBound = metronomeEnd + 6;
    int x0 = (W - groupWidth) / 2;
    x0 = juce::jmax (x0, firstBound);
    x0 = juce::jmin (x0, masterFrame.getX() - pick (239, 209));
    // The metronome limit is applied again so that it wins over the master box limit. At W 1180
    // the centred x0 of 473 becomes 508, then 464, then 508 again, and the display shrinks from
    // 140 to 96 px.
    x0 = juce::jmax (x0, firstBound);

    const int groupEnd = masterFrame.getX() - 6;
    const int bpmWidth = juce::jmin (pick (88, 76), groupEnd - x0);
    const int displayX = x0 + pick (93, 81);
    bpmSlider.setBounds (box (x0, 10, bpmWidth, 30));
    transportDisplay.setBounds (box (displayX, 10, juce::jmin (pick (140, 122), groupEnd - displayX), 30));
}

//==============================================================================
void TarvikAudioProcessorEditor::layoutBottomSection (int W, int H, int P)
{
    // Same formula as top in resized; if only one is changed, the bottom section and the parts
    // above it overlap or drift apart.
    const int B = juce::jmin (H - 50, 282 + P);
    const int T = H - B;
    const int CW = juce::jmin (W - 28, 1308);
    // The left part gets 47 percent and the right part the rest after a 28 px gap: CW 1308 gives S
    // 614 and R 666.
    const int S = CW * 47 / 100;
    const int R = CW - S - 28;
    const int I = B - 20;
    // The keyboard strip is served before the controls. With full height U is 262 whatever P is; H
    // 300 with P 100 gives B 250, I 230, a strip of 100 and only 130 for U.
    const int strip = juce::jlimit (0, juce::jmax (0, I), P);
    const int U = juce::jmax (0, I - strip);

    bottomRightEdge = 14 + CW;

    // Keyboard strip: a painted title line, then the keys once there is room.
    const int stripTop = T + 10 + U;
    // The title is centred in the part of its 28 px line that is open so far: P 20 puts it 10 px
    // down, and from P 28 on it stays at 14.
    keyboardTitleY = P > 9 ? stripTop + juce::jmin (P, 28) / 2 : 0;

    // With a smaller P the keyboard keeps its last bounds; its visibility is not touched here.
    if (P > 28)
    {
        keyboard.setBounds (box (16, stripTop + 28, CW - 4, 54));
        // 1304 px over 36 gives keys about 36 px wide; below a strip width of 648 the minimum of
        // 18 takes over.
        keyboard.setKeyWidth (juce::jmax ((float) (CW - 4) / 36.0f, 18.0f));
    }

    const int lcdHeight = juce::jmin (U, 48);
    statusBounds = box (16, T + 11, S - 4, lcdHeight - 2);
    machineDisplay.setBounds (box (21, T + 13, S - 82, lcdHeight - 6));

    const int R0 = T + 64;
    // R0 + K equals T + 10 + U, so wheels and large knobs end exactly where the keyboard strip
    // starts.
    const int K = U - 54;
    pitchWheel.setBounds (box (14, R0, 55, K));
    modWheel.setBounds (box (77, R0, 55, K));
    wheelsDividerX = 142;

    const int bigSpan = juce::jmax (0, S - 138);
    const int bigCell = bigSpan / 3;
    layoutLabelledControl (machineKnob, machineCaption, box (152, R0, bigCell, K), 18);
    layoutLabelledControl (voiceKnob, voiceCaption, box (152 + bigCell, R0, bigCell, K), 18);
    // The third cell takes what the division leaves over: S 614 gives a span of 476 and cells of
    // 158, 158 and 160 px, ending at S + 14.
    layoutLabelledControl (formantKnob, formantCaption, box (152 + 2 * bigCell, R0, bigSpan - 2 * bigCell, K), 18);

    // The middle of the 28 px gap, which runs from S + 14 to S + 42.
    synthDividerX = S + 28;

    // The small knobs get 35 percent of U, between 74 and 92 px, but never more than U: 262 gives
    // 91.
    const int h = juce::jmin (U, juce::jlimit (74, 92, U * 35 / 100));
    const int smallCell = juce::jmax (0, R / 5);
    const auto cell = [&] (int k)
    {
        // The fifth cell absorbs the rounding: R 666 gives four cells of 133 px and one of 134.
        const int w = k < 4 ? smallCell : juce::jmax (0, R) - 4 * smallCell;
        return box (S + 42 + k * smallCell, T + 10, w, h);
    };

    layoutLabelledControl (gritKnob, gritCaption, cell (0), 16);
    {
        const auto c = cell (1);
        const int captionHeight = juce::jmin (16, c.getHeight());
        // The mode button takes the place of a caption here, so this cell is laid out by hand with
        // the same 16 px split.
        harmonizeModeButton.setBounds (box (c.getX() + 6, T + 10, c.getWidth() - 12, captionHeight));
        harmonizeKnob.setBounds (box (c.getX() + 4, c.getY() + captionHeight, c.getWidth() - 8, c.getHeight() - captionHeight));
    }
    layoutLabelledControl (whisperKnob, whisperCaption, cell (2), 16);
    layoutLabelledControl (vibratoKnob, vibratoCaption, cell (3), 16);
    layoutLabelledControl (glideKnob, glideCaption, cell (4), 16);

    // At most 28 px lie between knobs and rack, with the divider halfway; when height runs short
    // the rack loses its height first, then the gap shrinks.
    const int gap = juce::jmin (U - h, 28);
    fxRackDividerY = T + 10 + h + gap / 2;
    fxRack.setBounds (box (S + 43, T + 10 + h + gap, R - 2, U - h - gap));
}

//==============================================================================
void TarvikAudioProcessorEditor::layoutTrackStrips (int W, int T)
{
    // The strip width reaches its cap of 250 at W 756. layoutRightPanel repeats this formula, and
    // the two must agree or the panels collide.
    const int SW = juce::jmin ((W - 20) * 34 / 100, 250);
    const int K = juce::jlimit (0, 3, processor.getEnabledTrackCount());
    const int M = T - 50;
    // Row height after 6 px gaps and 30 px for the add and remove buttons: T 438 with three tracks
    // gives 330 / 3 = 110. jmax keeps the divisor at 1 when no track is enabled.
    const int L = juce::jlimit (82, 114, (M - 16 - 6 * (juce::jmax (1, K) - 1) - 30) / juce::jmax (1, K));

    const int Q = juce::jmin (L - 10, juce::jlimit (44, 54, (L - 10) * 52 / 100));
    const int faderX = SW - 49;
    const int captionLimit = faderX - 6;
    // Three buttons and two 3 px gaps share 81 px, giving 25 each. Q is at least 44 here, so its
    // limit of Q - 14 does not bite.
    const int side = juce::jlimit (20, 26, juce::jmin ((81 - 6) / 3, Q - 14));

    for (int t = 0; t < 3; ++t)
    {
        juce::Component* rowControls[] = { &muteButtons[t], &soloButtons[t], &gainFaders[t], &panKnobs[t],
                                           &widthKnobs[t], &trackMeters[t], &eqButtons[t], &trackCards[t] };

        if (t >= K)
        {
            // The painted areas are emptied along with the controls, so mouseDown cannot hit a row
            // that is not in use.
            trackRowBounds[t] = widthCaptionBounds[t] = panCaptionBounds[t] = faderScaleBounds[t] = {};

            for (auto* c : rowControls)
                c->setBounds ({});

            continue;
        }

        const int y = 58 + (L + 6) * t;
        trackRowBounds[t] = box (10, y, SW, L);

        gainFaders[t].setBounds (box (faderX, y + 8, 22, L - 13));
        faderScaleBounds[t] = box (SW - 27, y + 5, 16, L - 10);
        trackMeters[t].setBounds (box (SW - 11, y + 7, 16, L - 18));

        // The lower part of the row is Q high and ends 5 px above the row's bottom. At SW 250 the
        // captions fill 109 to 152 and 152 to 195, right up to captionLimit; a narrower strip cuts
        // the pan caption first.
        const int stripTop = y + 5 + (L - 10) - Q;
        widthCaptionBounds[t] = box (109, stripTop, juce::jmin (43, captionLimit - 109), 11);
        panCaptionBounds[t] = box (152, stripTop, juce::jmin (43, captionLimit - 152), 11);

        const auto knobUnder = [Q, stripTop] (juce::Rectangle<int> caption)
        {
            // The knob is a square limited by both directions: Q 52 and a 43 px caption give 41
            // px.
            const int knob = juce::jmax (0, juce::jmin (Q - 11, caption.getWidth()));
            return box (caption.getX() + (caption.getWidth() - knob) / 2, stripTop + 11, knob, knob);
        };

        const auto widthKnob = knobUnder (widthCaptionBounds[t]);
        const auto panKnob = knobUnder (panCaptionBounds[t]);
        widthKnobs[t].setBounds (widthKnob);
        panKnobs[t].setBounds (panKnob);

        // Mute, solo and EQ are centred on the pan knob's height, so the knob has to be computed
        // first.
        const int buttonY = panKnob.getY() + (panKnob.getHeight() - side) / 2;
        muteButtons[t].setBounds (box (24, buttonY, side, side));
        soloButtons[t].setBounds (box (24 + side + 3, buttonY, side, side));
        eqButtons[t].setBounds (box (24 + 2 * side + 6, buttonY, side, side));

        const int cardRight = juce::jmin (panKnob.getRight() - 2, faderX - 6);
        trackCards[t].setBounds (box (24, y + 5, cardRight - 24, (L - 10 - Q) - 4));
    }

    // The buttons follow the last row; with no track enabled they leave room for one.
    const int buttonsY = 58 + juce::jmax (1, K) * (L + 6);
    // With three tracks the remove button moves to the add button's place; otherwise it sits 32 px
    // to its left.
    removeTrackButton.setBounds (box (K >= 3 ? SW - 18 : SW - 50, buttonsY, 28, 22));
    addTrackButton.setBounds (box (SW - 18, buttonsY, 28, 22));
}

//==============================================================================
void TarvikAudioProcessorEditor::layoutRightPanel (int W, int T)
{
    const int SW = juce::jmin ((W - 20) * 34 / 100, 250);
    const int M = T - 50;
    rightPanelFrame = box (SW + 20, 58, W - 30 - SW, M - 16);

    // Contents are inset 7 px from the frame on both sides: W 1336 with SW 250 gives x0 277, IW
    // 1042 and right 1319.
    const int x0 = SW + 27;
    const int IW = juce::jmax (0, W - 44 - SW);
    const int right = x0 + IW;
    const bool narrow = IW < 880;
    const auto pick = [narrow] (int normal, int small) { return narrow ? small : normal; };

    // Row 1: track settings on the left, length, exports and history on the right.
    toolbarLeftBox = box (x0, 64, juce::jmin (IW, pick (516, 470)), 28);
    Span left { x0, toolbarLeftBox.getRight() };
    left.skip (3);
    colourChip = whole (left.take (26), 67, 22);
    // left has already moved past the colour chip, and placeCells works on a copy of it. At full
    // width the fixed cells use 417 of 516 px, which leaves 99 for swingPill.
    placeCells (left, 66, 24, { { 4, pick (116, 104), &languageBox }, { 4, pick (104, 92), &midiChannelBox },
                                { 4, pick (66, 60), &liveModeSwitch }, { 10, pick (76, 70), &pitchPill },
                                { 4, restOfBox, &swingPill } });
    // Read after placeCells has set the switch's bounds; it marks the middle of the 10 px gap
    // before pitchPill.
    toolbarLeftDividerX = liveModeSwitch.getRight() + 5;

    // The right box yields when both do not fit: IW 800 leaves 330 of its 341 px, taken from
    // clearButton.
    const int rightBoxWidth = juce::jmin (IW - toolbarLeftBox.getWidth(), pick (359, 341));
    toolbarRightBox = box (right - juce::jmax (0, rightBoxWidth), 64, rightBoxWidth, 28);
    placeCells ({ toolbarRightBox.getX(), toolbarRightBox.getRight() }, 66, 24,
                { { 3, pick (74, 68), &barsBox }, { 4, pick (62, 56), &wavHandle }, { 3, pick (62, 56), &midiHandle },
                  { 10, 44, &undoButton }, { 3, 44, &redoButton }, { 3, restOfBox, &clearButton } });
    toolbarRightDividerX = midiHandle.getRight() + 5;

    // Row 2: the lyric line, its buttons ending 2 px inside the right edge.
    placeCells ({ x0, right }, 96, 26, { { 0, 90, &lyricLabel }, { 0, IW - 190, &lyricEditor } });
    // Starts at the lyric editor's edge, so the editor must be placed first. The cells and gaps
    // use 98 of the 100 px left beside it.
    placeCells ({ lyricEditor.getRight(), right }, 97, 24,
                { { 3, 22, &historyButton }, { 5, 38, &fillButton }, { 6, 24, &helpButton } });

    rollInfoLabel.setBounds (box (x0, 125, IW, 20));

    // Row 4: tools, snap, scale and edit boxes side by side.
    Span row { x0, right };
    const auto nextBox = [&row] (int gap, int width)
    {
        // row is captured by reference, so the order of the nextBox calls is the order on screen.
        // The four boxes and their gaps need 730 px; below that the edit box is cut first.
        row.skip (gap);
        const auto cell = row.take (juce::jmin (row.remaining(), width));
        return box (cell.first, 149, cell.second, 26);
    };

    toolBox = nextBox (0, 258);
    {
        Span s { toolBox.getX(), toolBox.getRight() };
        s.skip (4);

        for (auto& tool : toolButtons)
        {
            const auto cell = s.take (24);
            tool.setBounds (box (cell.first, 151, juce::jmin (22, cell.second), 22));
        }

        // The last tool cell has no trailing 2-px gap of its own.
        s.left = juce::jmin (s.right, toolButtons[6].getRight());
        // Halfway across the 8 px gap before selectAllButton.
        toolDividerX = s.left + 4;
        placeCells (s, 151, 22, { { 8, 32, &selectAllButton }, { 2, restOfBox, &deleteButton } });
    }

    snapBox = nextBox (6, 130);
    placeCells ({ snapBox.getX(), snapBox.getRight() }, 151, 22, { { 4, 44, &snapButton }, { 3, 76, &gridBox } });

    scaleBox = nextBox (6, 176);
    placeCells ({ scaleBox.getX(), scaleBox.getRight() }, 151, 22,
                { { 4, 84, &scaleButton }, { 2, 36, &foldButton }, { 2, restOfBox, &followButton } });

    editBox = nextBox (6, 148);
    placeCells ({ editBox.getX(), editBox.getRight() }, 151, 22,
                { { 4, 26, &quantizeButton }, { 2, 32, &legatoButton }, { 2, 36, &bindButton },
                  { 2, restOfBox, &harmonyButton } });

    // The pattern row is the lowest 38 px ending 4 px above the frame's
    // bottom; the roll fills the space above it.
    const int rest = rightPanelFrame.getBottom() - 179;
    // rest can be negative in a low window, which gives a row height of 0. With a rest of 251 the
    // row is 38 px and the roll 205, with 4 px between them.
    const int rowHeight = juce::jlimit (0, 38, rest - 4);
    const int rowY = rightPanelFrame.getBottom() - 4 - rowHeight;
    pianoRoll.setBounds (box (x0, 179, IW, rest - 4 - rowHeight - 4));
    patternRowBounds = box (x0, rowY, IW, rowHeight);
    chainButton.setBounds (box (x0 + 4, rowY + 3, juce::jmin (54, IW - 4), juce::jmin (32, rowHeight - 3)));

    // The 88 px are the 63 before the first pad, eleven gaps of 2 and 3 at the end. IW 1042 gives
    // 79 px pads.
    const int padWidth = juce::jmax (20, (IW - 88) / 12);
    const int padsEnd = right - 3;
    const int padHeight = juce::jmin (34, rowHeight - 2);

    for (int j = 0; j < 12; ++j)
    {
        // Pads that do not fit collapse to width 0 at padsEnd. The last pad runs to that edge and
        // takes the rounding: at IW 1042 it starts at offset 954 and is 85 px wide.
        const int x = juce::jmin (x0 + 63 + j * (padWidth + 2), padsEnd);
        const int w = j < 11 ? juce::jmin (padWidth, padsEnd - x) : padsEnd - x;
        patternPads[j].setBounds (box (x, rowY + 2, w, padHeight));
    }
}
