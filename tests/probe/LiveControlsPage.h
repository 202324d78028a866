/*
 * Shows live controls frozen in chosen states, grouped in bands by the add functions that the
 * constructor calls. Those functions place controls at fixed coordinates and set their state
 * through setters or faked pointer events, while the captions go into a list that paint walks
 * through. Presses are sent without a release, so that the pressed and dragged looks remain to be
 * drawn. The look and feel is a member set on the page before the children are added, and it must
 * be detached again before it is destroyed.
 */
#pragma once

// Gallery page of the live controls:
//
//   controls-live: pitch and mod wheels at rest at p 0 / 0.5 / 1, dragging,
//                  with the selector popup open and without the strip image;
//                  meters at five levels and a held peak in the tall and the
//                  short layout; value pills lit, unlit and pressed; the
//                  Syl/Ah switch both ways; the metronome control off and on
//                  at its two editor sizes

#include "probe/SkinPages.h"
#include "support/GuiTestSupport.h"
#include "widgets/MidiWheelTestAccess.h"
#include "widgets/TarvikDialLookAndFeel.h"
#include "widgets/TarvikLiveModeSwitch.h"
#include "widgets/TarvikMetronomeControl.h"
#include "widgets/TarvikMidiWheel.h"
#include "widgets/TarvikTrackMeter.h"
#include "widgets/TarvikValuePill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace widgetGallery
{
    class LiveControlsPage : public juce::Component
    {
    public:
        LiveControlsPage()
        {
            setSize (980, 444);
            setLookAndFeel (&laf);
            addWheels();
            addMeters();
            addPillsAndSwitches();
            addMetronomes();
        }

        // Popups are closed while their wheels still exist. The look and feel is then detached,
        // because laf is destroyed before the Component base class, which would otherwise be left
        // holding a dangling pointer.
        ~LiveControlsPage() override
        {
            for (auto& wheel : wheels)
                wheel->closeSelectorPopup();
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1b1f26));

            for (const auto& label : labels)
                caption (g, label.text, label.x, label.y, label.w);
        }

    private:
        // Position and width of a caption, recorded as controls are added, so the layout code
        // stays the one place that knows the coordinates.
        struct Label
        {
            juce::String text;
            int x, y, w;
        };

        // The semitone count doubles as the option's id: 7 gives id 7, a short text of the
        // plus-minus sign and 7, and "+/- 7 Semitones". The sign is two UTF-8 bytes, hence
        // fromUTF8 and not the plain String constructor.
        static std::vector<TarvikMidiWheel::Option> bendOptions()
        {
            std::vector<TarvikMidiWheel::Option> options;
            for (int semitones : { 2, 7, 12, 24 })
                options.push_back ({ semitones, juce::String::fromUTF8 ("\xc2\xb1") + juce::String (semitones),
                                     "+/- " + juce::String (semitones) + " Semitones" });
            return options;
        }

        static std::vector<TarvikMidiWheel::Option> modOptions()
        {
            return { { 0, "VIB", "Vibrato Depth" }, { 1, "FRM", "Formant Shift" },
                     { 2, "GRT", "Vocal Grit" }, { 3, "WHS", "Whisper Mix" } };
        }

        void label (const juce::String& text, int x, int y, int w = 80) { labels.push_back ({ text, x, y, w }); }

        // Selects option id 12 for pitch and 1 (FRM) for mod, so both ids must stay in the lists
        // above. The returned reference survives later calls: when the vector grows it moves the
        // pointers, not the wheels.
        TarvikMidiWheel& addWheel (int kind, float value, int x, const juce::String& text)
        {
            auto wheel = std::make_unique<TarvikMidiWheel> (kind);
            wheel->setOptions (kind == TarvikMidiWheel::pitchWheel ? bendOptions() : modOptions(),
                               kind == TarvikMidiWheel::pitchWheel ? 12 : 1);
            addAndMakeVisible (*wheel);
            wheel->setBounds (x, 30, 55, 170);
            wheel->setValue (value);
            label (text, x - 6, 204, 70);
            wheels.push_back (std::move (wheel));
            return *wheels.back();
        }

        // Presses in the middle of the wheel area and moves up by the given pixels, which means a
        // smaller y. No release is sent, so the wheel stays in its dragging state.
        static void drag (TarvikMidiWheel& wheel, float up)
        {
            ComponentEvents events (wheel);
            const auto centre = wheel.wheelArea().getCentre();
            events.press (centre.x, centre.y);
            events.dragTo (centre.x, centre.y - up);
        }

        void addWheels()
        {
            label ("Wheels: pitch (amber) and mod (teal) at p 0 / 0.5 / 1, dragging, popup open, no strip image",
                   10, 8, 700);

            int x = 16;
            // Pitch runs from -1 to 1, so the caption maps it to p: -1 gives 0.0, 0 gives 0.5 and
            // 1 gives 1.0. Mod values below are already 0 to 1.
            for (float v : { -1.0f, 0.0f, 1.0f })
            {
                addWheel (TarvikMidiWheel::pitchWheel, v, x, "pitch p " + juce::String ((v + 1.0f) * 0.5f, 1));
                x += 66;
            }
            drag (addWheel (TarvikMidiWheel::pitchWheel, 0.0f, x, "pitch drag"), 16.0f);
            x += 76;

            for (float v : { 0.0f, 0.5f, 1.0f })
            {
                addWheel (TarvikMidiWheel::modWheel, v, x, "mod p " + juce::String (v, 1));
                x += 66;
            }
            drag (addWheel (TarvikMidiWheel::modWheel, 0.3f, x, "mod drag"), 20.0f);
            x += 76;

            // The popup opens above the strip while the strip is held; the
            // pointer sits on the second row.
            auto& open = addWheel (TarvikMidiWheel::pitchWheel, 0.0f, x, "popup");
            ComponentEvents events (open);
            // Local coordinates: about the middle of the 55 px width and 10 px above the bottom of
            // the 170 px height, where the strip is.
            events.press (27.0f, 160.0f);
            // If the press opened no popup, the wheel is simply left pressed.
            if (auto* popup = TarvikMidiWheelTestAccess::popup (open))
            {
                // The events go to the wheel, so a point in the popup must be converted to the
                // wheel's coordinates first. 54 px down passes two bands of 22 px and lands 10 px
                // into the next.
                const auto row = open.getLocalPoint (popup, juce::Point<float> (60.0f, 22.0f + 22.0f + 10.0f));
                events.dragTo (row.x, row.y);
            }
            // A wider step than the usual 66 or 76, leaving room for the popup beside its wheel.
            x += 156;

            auto& flat = addWheel (TarvikMidiWheel::pitchWheel, 0.5f, x, "no strip");
            // An empty image replaces the strip after the wheel is set up, to show how it draws
            // without one.
            TarvikMidiWheelTestAccess::setStrip (flat, {});
            x += 66;
            auto& flatMod = addWheel (TarvikMidiWheel::modWheel, 0.25f, x, "no strip");
            TarvikMidiWheelTestAccess::setStrip (flatMod, {});
        }

        void addMeters()
        {
            label ("Meters, tall 10 x 80 and short 20 x 34; peak: held after 0 dB", 10, 232, 400);

            // Left and right are linear gains, and the text gives the left one in decibels: 0.5 is
            // 20 * log10 (0.5), about -6, and 0.0316 is about -30. With fall set, lower levels
            // follow the first.
            struct Level { float left, right; bool fall; const char* text; };
            const Level levels[] = {
                { 0.0f, 0.0f, false, "off" },
                { 0.0316f, 0.02f, false, "-30" },
                { 0.5f, 0.45f, false, "-6" },
                { 0.871f, 0.8f, false, "-1.2" },
                { 1.0f, 1.0f, false, "0 dB" },
                { 1.0f, 0.6f, true, "peak" },
            };

            int x = 16;
            for (const auto& level : levels)
            {
                // Both sizes end at y = 332 (252 + 80 and 298 + 34), so their bars share a
                // baseline and can be compared directly.
                for (const bool tall : { true, false })
                {
                    auto meter = std::make_unique<TarvikTrackMeter>();
                    addAndMakeVisible (*meter);
                    if (tall)
                        meter->setBounds (x + 5, 252, 10, 80);
                    else
                        meter->setBounds (x + 24, 298, 20, 34);
                    meter->setLevels (level.left, level.right);
                    // After full level, three calls at about -26 dB on the left let the bar drop
                    // while the peak mark is still held.
                    if (level.fall)
                        for (int tick = 0; tick < 3; ++tick)
                            meter->setLevels (0.05f, 0.03f);
                    meters.push_back (std::move (meter));
                }
                label (level.text, x, 336, 60);
                x += 62;
            }
        }

        void addPillsAndSwitches()
        {
            const int x0 = 420;
            label ("Pills: unlit, lit, pressed; switch Syl / Ah / Syl in track 3", x0, 232, 540);

            // For the swing pills zero is also the default. The Pitch pills separate the two, with
            // one at 0 and one at the default of 40.
            struct PillSpec { const char* text; float minimum, maximum, defaultValue, value; bool press; };
            const PillSpec specs[] = {
                { "Swg 1/8 \xc2\xb7", 0.0f, 75.0f, 0.0f, 0.0f, false },
                { "Swg 1/8 \xc2\xb7", 0.0f, 75.0f, 0.0f, 33.0f, false },
                { "Pitch", 0.0f, 100.0f, 40.0f, 0.0f, false },
                { "Pitch", 0.0f, 100.0f, 40.0f, 40.0f, false },
                { "Pitch", 0.0f, 100.0f, 40.0f, 100.0f, true },
            };

            int x = x0;
            for (const auto& spec : specs)
            {
                // The swing text holds a middle dot as UTF-8 bytes, so it has to be decoded
                // explicitly.
                auto pill = std::make_unique<TarvikValuePill> (juce::String::fromUTF8 (spec.text), spec.minimum,
                                                               spec.maximum, spec.defaultValue);
                addAndMakeVisible (*pill);
                pill->setBounds (x, 252, 100, 24);
                pill->setValue (spec.value, false);
                // Presses the centre of the 100 x 24 pill. The temporary event helper is gone at
                // the end of the statement, with no release sent.
                if (spec.press)
                    ComponentEvents (*pill).press (50.0f, 12.0f);
                pills.push_back (std::move (pill));
                x += 108;
            }

            x = x0;
            for (int i = 0; i < 3; ++i)
            {
                auto live = std::make_unique<TarvikLiveModeSwitch>();
                addAndMakeVisible (*live);
                live->setBounds (x, 290, 66, 24);
                // The middle switch shows Ah. The outer two both show Syl, and the last differs in
                // having an accent colour of its own.
                live->setAhMode (i == 1);
                if (i == 2)
                    live->setAccentColour (juce::Colour (0xff9a6de0));
                switches.push_back (std::move (live));
                x += 76;
            }
        }

        void addMetronomes()
        {
            label ("Metronome: off, CLICK on, CLICK and PRE on at 132 x 42; compact 120 x 42", 10, 366, 700);

            struct MetroSpec { int w, h; bool click, pre; };
            // The compact one also covers PRE on with CLICK off, a pairing that the three wide
            // ones lack.
            const MetroSpec specs[] = {
                { 132, 42, false, false }, { 132, 42, true, false }, { 132, 42, true, true },
                { 120, 42, false, true },
            };

            int x = 16;
            for (const auto& spec : specs)
            {
                auto metronome = std::make_unique<TarvikMetronomeControl>();
                // Set before the control is added, so the ID is in place by the first paint.
                metronome->volumeSlider.setComponentID ("retroSilver");
                addAndMakeVisible (*metronome);
                metronome->setBounds (x, 386, spec.w, spec.h);
                // Sets the look of the buttons without telling their listeners, so no click
                // handling runs while the page is built.
                metronome->clickButton.setToggleState (spec.click, juce::dontSendNotification);
                metronome->preButton.setToggleState (spec.pre, juce::dontSendNotification);
                metronomes.push_back (std::move (metronome));
                // Advances by the control's own width, as the sizes differ: the positions are 16,
                // 162, 308 and 454.
                x += spec.w + 14;
            }
        }

        // Declared ahead of the controls, so it is destroyed after them and they can use it to the
        // end.
        TarvikDialLookAndFeel laf;
        std::vector<Label> labels;
        std::vector<std::unique_ptr<TarvikMidiWheel>> wheels;
        std::vector<std::unique_ptr<TarvikTrackMeter>> meters;
        std::vector<std::unique_ptr<TarvikValuePill>> pills;
        std::vector<std::unique_ptr<TarvikLiveModeSwitch>> switches;
        std::vector<std::unique_ptr<TarvikMetronomeControl>> metronomes;
    };
}
