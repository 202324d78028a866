/*
 * Builds a fixed sheet of widgets once, in the constructor, and afterwards just paints it. Running
 * y positions place the sections from top to bottom, while setters, forced button states and
 * synthetic mouse events put the widgets into the state their caption names. Widgets go through
 * add and place, which hand them to an owning array and make them children; captions and toolbar
 * boxes are merely recorded, and paint draws them beneath the children. The page ends by sizing
 * itself to the height it used, and its destructor detaches the two look-and-feels before they are
 * destroyed.
 */
#pragma once

// Gallery page "controls-keys": transport, tool and EQ keys, drag-out
// handles, track cards and pattern pads in every state they show, at the
// sizes the editor gives them, on the editor's background.

#include "support/GuiTestSupport.h"
#include "widgets/DragHandleTestAccess.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikKeyButtons.h"
#include "widgets/TarvikPatternPad.h"
#include "widgets/TarvikTrackCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace widgetGallery
{
    class ControlsKeysPage : public juce::Component
    {
    public:
        // Two columns grow on their own: y runs down the left one with the transport keys, ty down
        // the right one with tools, EQ keys and drag handles. They join again below the taller
        // one, and the cards and pads then use the full width.
        ControlsKeysPage()
        {
            // Children without a look of their own find this one through their parent, so widgets
            // added below need no call unless they are to show the flat look.
            setLookAndFeel (&look);
            int y = 8;

            // Transport keys: one column per kind, one row per state.
            section (y, "Transport keys 34 x 34 (kinds 0-4, 9 = unknown)");
            const int kinds[] = { 0, 1, 2, 3, 4, 9 };
            const char* transportStates[] = { "idle", "hover", "down", "lit", "lit hover", "lit down", "flat idle", "flat lit" };
            for (int row = 0; row < 8; ++row)
            {
                label (10, y, 70, 34, transportStates[row]);
                for (int col = 0; col < 6; ++col)
                {
                    auto& key = add<TarvikTransportButton> (kinds[col], 84 + 44 * col, y, 34, 34);
                    // These row numbers follow the order of transportStates: 3, 4, 5 and 7 are
                    // "lit", "lit hover", "lit down" and "flat lit". Moving a caption means
                    // changing the tests on row here and below as well.
                    const bool lit = row == 3 || row == 4 || row == 5 || row == 7;
                    // Both flags get the same value, so a row's caption holds whichever of them a
                    // kind draws from.
                    key.setPlaying (lit);
                    key.setActive (lit);
                    if (row >= 6)
                        key.setLookAndFeel (&flat);
                    setButtonState (key, row == 1 || row == 4 ? juce::Button::buttonOver
                                         : row == 2 || row == 5 ? juce::Button::buttonDown
                                         : juce::Button::buttonNormal);
                }
                y += 40;
            }
            label (84, y, 44 * 6, 14, "compact 29 x 34:");
            y += 16;
            // Stops at five and so leaves out the unknown kind, kinds[5]. Here the two flags
            // differ by column: the first key is playing, the fourth and fifth are active.
            for (int col = 0; col < 5; ++col)
            {
                auto& key = add<TarvikTransportButton> (kinds[col], 84 + 44 * col, y, 29, 34);
                key.setPlaying (col == 0);
                key.setActive (col >= 3);
            }
            y += 44;

            // Tools: columns are the seven tools (and an unknown one), rows the states.
            int ty = 8;
            // Clears the left column, whose last key ends at 84 + 44 * 5 + 34 = 338.
            const int tx = 380;
            section (ty, "Tool keys 22 x 22 (tools 0-6, 9 = unknown)", tx);
            const char* toolStates[] = { "idle", "hover", "down", "sel T1", "sel T2", "sel T3", "sel hover" };
            const juce::uint32 accents[] = { 0xff3eb8bc, 0xffe38a3e, 0xff9a6de0 };
            for (int row = 0; row < 7; ++row)
            {
                label (tx, ty, 70, 22, toolStates[row]);
                // Tool keys sit on the roll's toolbar box.
                backdrops.push_back ({ juce::Rectangle<int> (tx + 72, ty - 2, 30 * 8 + 4, 26), juce::Colour (0xff1c212b) });
                // The eighth column passes 9 instead of its index, to show what a tool number
                // outside 0-6 looks like.
                for (int col = 0; col < 8; ++col)
                {
                    auto& tool = add<TarvikToolButton> (col < 7 ? col : 9, tx + 74 + 30 * col, ty, 22, 22);
                    tool.setSelected (row >= 3);
                    // Rows 3, 4 and 5 take accents 0, 1 and 2 for "sel T1" to "sel T3". The other
                    // rows fall back to the first accent, "sel hover" among them.
                    tool.setAccentColour (juce::Colour (accents[row == 4 ? 1 : row == 5 ? 2 : 0]));
                    setButtonState (tool, row == 1 || row == 6 ? juce::Button::buttonOver
                                          : row == 2 ? juce::Button::buttonDown
                                          : juce::Button::buttonNormal);
                }
                ty += 28;
            }

            // EQ keys.
            ty += 6;
            section (ty, "EQ keys 25 x 25", tx);
            const char* eqStates[] = { "idle", "hover", "down", "lit", "lit hover", "flat", "flat lit" };
            // States run across here, so col indexes eqStates and the tests on col must follow
            // that order: 3, 4 and 6 are the lit ones, 5 and 6 the flat ones.
            for (int col = 0; col < 7; ++col)
            {
                label (tx + 4 + 46 * col, ty, 44, 14, eqStates[col]);
                auto& eq = add<TarvikEqButton> (tx + 8 + 46 * col, ty + 16, 25, 25);
                eq.setLit (col == 3 || col == 4 || col == 6);
                if (col >= 5)
                    eq.setLookAndFeel (&flat);
                setButtonState (eq, col == 1 || col == 4 ? juce::Button::buttonOver
                                    : col == 2 ? juce::Button::buttonDown
                                    : juce::Button::buttonNormal);
            }
            ty += 50;

            // Drag-out handles: the editor's 62 px, and both sides of the long label's width.
            section (ty, "Drag handles x 24 (idle, hover, busy)", tx);
            for (int w : { 62, 81, 82 })
                for (int kind = 0; kind < 2; ++kind)
                {
                    label (tx, ty, 60, 24, juce::String (kind == 0 ? "WAV " : "MIDI ") + juce::String (w));
                    for (int state = 0; state < 3; ++state)
                    {
                        // The step depends on w, which keeps a 6 px gap between the three states
                        // at any width. For w = 82 they start 88 px apart.
                        auto& shot = add<HandleShot> (kind, tx + 62 + state * (w + 6), ty, w, 24);
                        shot.hover = state == 1;
                        TarvikDragWavHandleTestAccess::setBusy (shot.handle, state == 2);
                        shot.handle.setAccentColour (juce::Colour (kind == 0 ? 0xff3eb8bc : 0xffe38a3e));
                    }
                    ty += 30;
                }

            // Continues below whichever column is longer. With the present rows the left one ends
            // at 408 and the right one at 500, so the cards' title starts at 504.
            y = juce::jmax (y, ty) + 4;

            // Track cards.
            section (y, "Track cards 240 x 40");
            struct Card
            {
                const char* name;
                // Counts from 1 and is used, less one, as an index into trackColours, machines and
                // voices, so it must stay within 1 to 3.
                int track;
                const char* midi;
                // UTF-8 bytes, decoded explicitly when the card is filled. The name and midi texts
                // are converted straight from char pointers and should stay plain ASCII.
                const char* syllable;
                bool active, muted, soloed, silenced, hover;
            };
            // Order matters: the loop below picks out entry 4 for the "SV" language tag and entry
            // 9 for the long machine and voice names. Insert new cards after those, or adjust the
            // two indices.
            const Card cards[] = {
                { "plain", 1, "Ch 2", "la (1/4)", false, false, false, false, false },
                { "active", 1, "Ch 2", "la (1/4)", true, false, false, false, false },
                { "hover", 2, "All", "sing (3/12)", false, false, false, false, true },
                { "muted", 2, "Ch 10", "oh (2/2)", false, true, false, false, false },
                { "soloed", 3, "Ch 3", "hej (1/9)", false, false, true, false, false },
                { "muted + soloed", 3, "Ch 3", "hej (1/9)", false, true, true, false, false },
                { "silenced", 1, "Ch 1", "do (5/8)", false, false, false, true, false },
                { "active soloed, no MIDI", 3, "", "s\xc3\xa5ngen (4/7)", true, false, true, false, false },
                { "no MIDI, no syllable", 2, "", "", false, false, false, false, false },
                { "long texts", 1, "All", "supercalifragilisticexpialidocious (12/40)", true, false, false, false, false },
            };
            const juce::uint32 trackColours[] = { 0xff3eb8bc, 0xffe38a3e, 0xff9a6de0 };
            const char* machines[] = { "M5: Narrator 85", "M8: Physical Waveguide", "M2: Allophone 81" };
            const char* voices[] = { "Soft", "Choir Boy", "Robot" };
            for (int i = 0; i < (int) std::size (cards); ++i)
            {
                const auto& c = cards[i];
                // Three cards to a row. Card 4, for example, lands in column 1 of row 1, at x =
                // 268 and y + 58; the 58 covers a 14 px caption, the 40 px card and a 4 px gap.
                const int cx = 10 + (i % 3) * 258, cy = y + (i / 3) * 58;
                label (cx, cy, 240, 14, c.name);
                auto& card = add<TarvikTrackCard> (cx, cy + 14, 240, 40);
                const bool longTexts = i == 9;
                card.setInfo (c.track, juce::Colour (trackColours[c.track - 1]),
                              longTexts ? "M7: Modern Formant" : machines[c.track - 1],
                              longTexts ? "Breathy Alto Lead" : voices[c.track - 1], i == 4 ? "SV" : "EN",
                              c.midi, juce::String (juce::CharPointer_UTF8 (c.syllable)), c.active, c.muted, c.soloed,
                              c.silenced);
                if (c.hover)
                    setButtonState (card, juce::Button::buttonOver);
            }
            // Room for four rows, which ten cards need and twelve would fill. A thirteenth would
            // run into the pads unless this grows.
            y += 4 * 58 + 4;

            // Pattern pads.
            section (y, "Pattern pads 79 x 34 (editor width) and 64 x 34");
            struct Pad
            {
                const char* name;
                const char* text;
                int bars;
                bool chained, current, playing, hasNotes;
                int extra;   // 1 hover, 2 LED hover, 3 down, 4 dragging, 5 flat
            };
            const Pad pads[] = {
                { "empty", "1", 4, false, false, false, false, 0 },
                { "notes", "2", 8, false, false, false, true, 0 },
                { "hover", "3", 4, false, false, false, true, 1 },
                { "current", "Verse", 4, false, true, false, true, 0 },
                { "current empty", "5", 16, false, true, false, false, 0 },
                { "chained", "Chorus", 4, true, false, false, true, 0 },
                { "chained empty", "7", 2, true, false, false, false, 0 },
                { "LED hover", "8", 4, false, false, false, true, 2 },
                { "LED hover chained", "9", 4, true, false, false, true, 2 },
                { "playing", "Bridge", 4, true, false, true, true, 0 },
                { "playing current", "Outro", 64, true, true, true, true, 0 },
                { "down", "12", 1, false, true, false, true, 3 },
                { "dragging", "Verse", 4, false, true, false, true, 4 },
                { "7 chars", "Refrain", 4, false, false, false, true, 0 },
                { "6 chars \xc3\xa5\xc3\xa4\xc3\xb6", "\xc3\xa5\xc3\xa4\xc3\xb6\xc3\xa5\xc3\xa4\xc3\xb6", 4, true, false, false, true, 0 },
                { "long name", "Second Chorus Bridge", 32, false, true, false, true, 0 },
                { "flat", "Verse", 4, false, false, false, true, 5 },
                { "flat current", "Chorus", 4, true, true, false, true, 5 },
            };
            for (int i = 0; i < (int) std::size (pads); ++i)
            {
                const auto& p = pads[i];
                // Nine pads to a row, so the eighteen entries fill exactly the two rows that the
                // step after the loop allows for. Another entry needs a third row there.
                const int px = 10 + (i % 9) * 85, py = y + (i / 9) * 54;
                label (px, py, 82, 14, juce::String (juce::CharPointer_UTF8 (p.name)));
                auto& pad = add<TarvikPatternPad> (px, py + 14, 79, 34);
                pad.setState (i + 1, juce::String (juce::CharPointer_UTF8 (p.text)), p.bars, p.chained, p.current,
                              p.playing, p.hasNotes, juce::Colour (0xff3eb8bc));
                // Comes after the pad has its bounds and its state, since the mouse positions are
                // worked out from its size.
                applyPadExtra (pad, p.extra);
            }
            y += 2 * 54 + 4;

            // The editor's row of twelve at the bench size, track 2 active.
            label (10, y, 200, 14, "row of 12 at 64 x 34, track 2");
            y += 14;
            // Bar counts cycle through 4, 8, 12 and 16. The first four pads are chained and the
            // first six have notes; pad 2 plays while pad 3 is current, so the two marks can be
            // seen side by side.
            for (int i = 0; i < 12; ++i)
            {
                auto& pad = add<TarvikPatternPad> (10 + 66 * i, y, 64, 34);
                pad.setState (i + 1, juce::String (i + 1), (i % 4 + 1) * 4, i < 4, i == 2, i == 1, i < 6,
                              juce::Colour (0xffe38a3e));
            }
            y += 34 + 10;

            // Has to come last, when y holds the final height. The width fits the row of twelve,
            // whose last pad ends at 10 + 66 * 11 + 64 = 800, and gives a page of 810 x 950.
            setSize (10 + 12 * 66 + 8, y);
        }

        // JUCE expects a look-and-feel to have no users left when it is deleted. The page itself
        // is the critical one: its Component base outlives the members, look included. Clearing a
        // widget that never had its own look does nothing harmful.
        ~ControlsKeysPage() override
        {
            for (auto* c : items)
                c->setLookAndFeel (nullptr);
            setLookAndFeel (nullptr);
        }

        // JUCE paints a parent before its children, so the boxes drawn here end up behind the tool
        // keys.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff171a20));

            for (const auto& b : backdrops)
            {
                g.setColour (b.colour);
                g.fillRoundedRectangle (b.area.toFloat(), 4.0f);
            }

            for (const auto& l : labels)
            {
                g.setColour (l.title ? juce::Colour (0xff72dfd0) : juce::Colour (0xffa0a8b0));
                g.setFont (juce::Font (l.title ? 12.0f : 10.5f, l.title ? juce::Font::bold : juce::Font::plain));
                // The last argument shortens text that is too wide with an ellipsis, instead of
                // cutting it off.
                g.drawText (l.text, l.area, juce::Justification::centredLeft, true);
            }
        }

    private:
        /** A drag handle painted with a chosen hover, since no mouse is over it here. */
        struct HandleShot : public juce::Component
        {
            explicit HandleShot (int kind) : handle (kind) {}
            // The handle is a plain member, not a child component, so JUCE neither lays it out nor
            // paints it by itself. The shot passes on its size here and draws it in paint.
            void resized() override { handle.setBounds (getLocalBounds()); }
            void paint (juce::Graphics& g) override { TarvikDragWavHandleTestAccess::paintWithHover (handle, g, hover); }

            TarvikDragWavHandle handle;
            // Read at paint time, so setting it after construction is enough as long as that
            // happens before the page is painted.
            bool hover = false;
        };

        struct Label
        {
            juce::Rectangle<int> area;
            juce::String text;
            bool title;
        };

        struct Backdrop
        {
            juce::Rectangle<int> area;
            juce::Colour colour;
        };

        // The number of integers selects the overload: four are the bounds of a
        // default-constructed widget, while five put a constructor argument, such as the kind, in
        // front of them.
        template <typename C>
        C& add (int x, int y, int w, int h)
        {
            auto* c = new C();
            return place (c, x, y, w, h);
        }

        template <typename C>
        C& add (int arg, int x, int y, int w, int h)
        {
            auto* c = new C (arg);
            return place (c, x, y, w, h);
        }

        // Takes ownership of c. addAndMakeVisible does not, so items is what deletes the widget.
        // The returned reference stays valid while the page lives, because the array stores
        // pointers and its growth moves no widget.
        template <typename C>
        C& place (C* c, int x, int y, int w, int h)
        {
            items.add (c);
            addAndMakeVisible (c);
            c->setBounds (x, y, w, h);
            return *c;
        }

        // Going through juce::Button& matters for the pattern pad: its own setState, with other
        // parameters, hides the one from Button that is wanted here.
        static void setButtonState (juce::Button& b, juce::Button::ButtonState state) { b.setState (state); }

        void applyPadExtra (TarvikPatternPad& pad, int extra)
        {
            ComponentEvents events (pad);
            switch (extra)
            {
                case 1: setButtonState (pad, juce::Button::buttonOver); break;
                // Points 8 px in from the bottom right corner, which is (71, 26) on a 79 x 34 pad.
                case 2: events.moveTo ((float) pad.getWidth() - 8.0f, (float) pad.getHeight() - 8.0f); break;
                // No release follows the press, here or in the drag case, so the pad is left held
                // down for the picture.
                case 3: events.press (20.0f, 10.0f); break;
                case 4: events.press (20.0f, 10.0f); events.dragTo (40.0f, 10.0f); break;
                case 5: pad.setLookAndFeel (&flat); break;
                default: break;
            }
        }

        // Advances the caller's y past the title: 16 px of text and a 4 px gap. label, by
        // contrast, leaves all positions to its caller.
        void section (int& y, const juce::String& text, int x = 10)
        {
            labels.push_back ({ { x, y, 360, 16 }, text, true });
            y += 20;
        }

        void label (int x, int y, int w, int h, const juce::String& text) { labels.push_back ({ { x, y, w, h }, text, false }); }

        // Both looks are declared before items. Members are destroyed in reverse order, so the
        // widgets go first and the looks they used after them.
        TarvikDialLookAndFeel look;
        juce::LookAndFeel_V4 flat;
        std::vector<Label> labels;
        std::vector<Backdrop> backdrops;
        juce::OwnedArray<juce::Component> items;
    };
}
