// Knobs, faders and mode selectors as the look-and-feel draws them: which
// strip and frame a knob shows, which ticks of its ring light up, where the
// fader scale sits and which thumb radius each slider gets.

#include "editor/EditorHelpers.h"
#include "model/TarvikAudioProcessor.h"
#include "widgets/LookAndFeelTestAccess.h"

#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using Access = TarvikDialLookAndFeelTestAccess;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // A strip's number is the red value of its pixels divided by 50, so 4 gives 200 and still fits
    // a byte. vectorKnob is 0 because no strip uses that number; decodeCentre returns it when the
    // centre pixel cannot have come from a strip.
    constexpr int amber = 1, cyan = 2, silver = 3, fxBlack = 4, vectorKnob = 0;

    /** 73 frames of 8 x 8; frame f of strip s is the colour (50 s, 3 f, 0). */
    juce::Image syntheticStrip (int strip)
    {
        // The pixels start uncleared, so the loop has to cover all 584 rows, which 73 fills of 8
        // rows do. The software image type keeps drawing independent of the platform's own
        // renderer.
        juce::Image image (juce::Image::ARGB, 8, 8 * 73, false, juce::SoftwareImageType());
        juce::Graphics g (image);

        for (int f = 0; f < 73; ++f)
        {
            // Green tops out at 3 * 72 = 216, so no frame number wraps round the byte. Steps of 3
            // let decodeCentre round away an error of one.
            g.setColour (juce::Colour ((juce::uint8) (50 * strip), (juce::uint8) (3 * f), (juce::uint8) 0));
            g.fillRect (0, 8 * f, 8, 8);
        }

        return image;
    }

    // Tells withStrips which strips to supply. The case table fills it by position as amber, cyan,
    // silver, fx, so a new field order would silently change what those rows test.
    struct Strips
    {
        bool amber = true, cyan = true, silver = true, fx = true;
    };

    // A strip that is switched off leaves its image as SkinImageSet makes it, which lets a test
    // watch the knob fall back. In the body, which.amber is the flag while the bare amber is the
    // strip number.
    std::unique_ptr<TarvikDialLookAndFeel> withStrips (Strips which)
    {
        SkinImageSet set;
        if (which.amber)  set.knobAmberStrip = syntheticStrip (amber);
        if (which.cyan)   set.knobCyanStrip = syntheticStrip (cyan);
        if (which.silver) set.knobSilverStrip = syntheticStrip (silver);
        if (which.fx)     set.knobFxBlackStrip = syntheticStrip (fxBlack);
        return Access::make (set);
    }

    /** A knob of the given radius R: side = 2 R + 6. */
    struct Knob
    {
        // The look-and-feel is only referred to and must outlive the knob. Radius 30 gives a side
        // of 66; centre() is then 1.5 + 63 / 2 = 33 and radius() is 63 / 2 - 1.5 = 30, so the
        // number passed in comes back.
        Knob (TarvikDialLookAndFeel& laf, const juce::String& id, int radius, double minimum = 0.0, double maximum = 1.0)
            : slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
        {
            slider.setComponentID (id);
            slider.setRange (minimum, maximum);
            // This colour, (62, 184, 188), reads as cyan in hueOf, so a ring drawn in the slider's
            // own fill colour can be told from an orange one.
            slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3eb8bc));
            slider.setLookAndFeel (&laf);
            slider.setSize (2 * radius + 6, 2 * radius + 6);
        }

        // Runs before the slider member is destroyed, so the slider lets go of the look-and-feel
        // while both still exist.
        ~Knob() { slider.setLookAndFeel (nullptr); }

        juce::Image paintAt (double value)
        {
            slider.setValue (value, juce::dontSendNotification);
            return imageprobe::paint (slider);
        }

        /** Centre and knob radius X as the drawing derives them. */
        float centre() const { return 1.5f + (float) (slider.getWidth() - 3) / 2.0f; }
        float radius() const { return juce::jmax (6.0f, (float) (slider.getWidth() - 3) / 2.0f - 1.5f); }
        // The tests find a ring by adding a fixed pixel offset to this share of the radius. Both
        // numbers repeat the drawing's geometry and have to change together with it.
        float knobRadius (float share) const { return share * radius(); }

        juce::Slider slider;
    };

    struct Decoded
    {
        int strip, frame;
    };

    Decoded decodeCentre (const juce::Image& image)
    {
        const auto c = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);

        // A strip pixel is opaque, has no blue and has a red within 2 of a multiple of 50. Red 148
        // passes, since 148 % 50 is 48, and rounds to strip 3; red 130 leaves 30 and counts as a
        // vector knob.
        if (c.getAlpha() != 255 || c.getBlue() > 2 || (c.getRed() % 50 > 2 && c.getRed() % 50 < 48))
            return { vectorKnob, -1 };

        return { juce::roundToInt (c.getRed() / 50.0), juce::roundToInt (c.getGreen() / 3.0) };
    }

    /** Of the pixels within one of (x, y), the most opaque. */
    juce::Colour strongestNear (const juce::Image& image, juce::Point<float> at)
    {
        // Starts fully transparent, so a neighbourhood with nothing drawn in it comes back with
        // alpha 0. Callers rely on that to prove that a tick is absent.
        juce::Colour best = juce::Colours::transparentBlack;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                // Looking at nine pixels absorbs antialiasing and rounding of the tick's position.
                // JUCE gives transparent black for coordinates outside the image, so points near
                // the edge need no clipping here.
                const auto c = image.getPixelAt ((int) std::floor (at.x) + dx, (int) std::floor (at.y) + dy);
                if (c.getAlpha() > best.getAlpha())
                    best = c;
            }

        return best;
    }

    juce::Point<float> onRing (float c, float r, float angle)
    {
        // Angles follow JUCE's rotary convention: 0 is at the top and they grow clockwise. Since y
        // grows downwards the cosine is subtracted; 1.2 pi therefore lands at the lower left,
        // about (c - 0.59 r, c + 0.81 r).
        return { c + r * std::sin (angle), c - r * std::cos (angle) };
    }

    enum class Hue { none, orange, cyan, green, grey, dark };

    const char* name (Hue h)
    {
        switch (h)
        {
            case Hue::none:   return "none";
            case Hue::orange: return "orange";
            case Hue::cyan:   return "cyan";
            case Hue::green:  return "green";
            case Hue::grey:   return "grey";
            case Hue::dark:   return "dark";
        }
        return "?";
    }

    // Sorts a pixel into a coarse hue so that antialiasing does not matter. The first match wins,
    // so the order counts: (50, 255, 190) satisfies both the cyan and the green test and is
    // reported as cyan. Nearly transparent pixels are none whatever their colour.
    Hue hueOf (juce::Colour c)
    {
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();

        if (c.getAlpha() < 40)                     return Hue::none;
        if (r > 160 && r - b > 90 && r > g)        return Hue::orange;
        if (b > 150 && g > 150 && r < 100)         return Hue::cyan;
        if (g - r > 50 && g - b > 50)              return Hue::green;
        if (juce::jmax (r, g, b) < 80)             return Hue::dark;
        if (std::abs (r - b) < 30 && r > 120)      return Hue::grey;
        return Hue::none;
    }

    /** The hue of each tick of a ring of count ticks at radius r. */
    std::vector<Hue> ringHues (const juce::Image& image, const Knob& knob, int count, float r)
    {
        std::vector<Hue> hues;
        for (int i = 0; i < count; ++i)
        {
            // Spreads the ticks evenly from 1.2 pi to 2.8 pi, both ends included, so count must be
            // at least 2 or the division is by zero. With 13 ticks, tick 6 falls on 2 pi, the top
            // of the knob.
            const float a = 1.2f * pi + 1.6f * pi * (float) i / (float) (count - 1);
            hues.push_back (hueOf (strongestNear (image, onRing (knob.centre(), r, a))));
        }
        return hues;
    }

    std::string describe (const std::vector<Hue>& hues)
    {
        // The tests compare these strings rather than the vectors, so a failure prints the whole
        // ring in words and shows at once which tick is wrong.
        std::string s;
        for (auto h : hues)
            s += std::string (name (h)) + " ";
        return s;
    }

    /** Hues expected: lit where the predicate holds, otherwise unlit. */
    std::vector<Hue> expectHues (int count, Hue lit, Hue unlit, const std::function<bool (int)>& isLit)
    {
        std::vector<Hue> hues;
        for (int i = 0; i < count; ++i)
            hues.push_back (isLit (i) ? lit : unlit);
        return hues;
    }
}

//==============================================================================
TEST (SliderDrawing, KnobsShowTheStripAndFrameTheirIdSizeAndAngleSelect)
{
    struct Case
    {
        const char* what;
        const char* id;
        int radius;
        double value;
        Strips strips;
        float start, end;
        int voices;
        Decoded expected;
    };

    const Strips all;
    // The same sweep that the strips' 73 frames and ringHues span. With it the frame is simply 72
    // times the value's proportion, so 0.5 gives frame 36.
    const float s0 = 1.2f * pi, s1 = 2.8f * pi;

    // The wider sweep separates angle from value: from 1.0 pi to 3.0 pi, 0.05 points at 1.1 pi,
    // before the first frame, and 0.95 at 2.9 pi, after the last. Radii 20 and 30 lie on either
    // side of the small and large choice. An unknown small knob is silver, so the amber expected
    // for a small fxBlack knob without its strip shows a fallback of its own, not the size rule.
    const Case cases[] = {
        { "minimum", "", 30, 0.0, all, s0, s1, 8, { amber, 0 } },
        { "middle", "", 30, 0.5, all, s0, s1, 8, { amber, 36 } },
        { "maximum", "", 30, 1.0, all, s0, s1, 8, { amber, 72 } },
        { "wider sweep pins below", "", 30, 0.05, all, 1.0f * pi, 3.0f * pi, 8, { amber, 0 } },
        { "wider sweep middle", "", 30, 0.5, all, 1.0f * pi, 3.0f * pi, 8, { amber, 36 } },
        { "wider sweep pins above", "", 30, 0.95, all, 1.0f * pi, 3.0f * pi, 8, { amber, 72 } },
        { "one voice stays at frame 0", "voice", 30, 1.0, all, s0, s1, 1, { amber, 0 } },
        { "voices follow the value", "voice", 30, 1.0, all, s0, s1, 8, { amber, 72 } },
        { "machine is big even when small", "machine", 20, 0.0, all, s0, s1, 8, { amber, 0 } },
        { "fxBlack strip", "fxBlack", 30, 0.0, all, s0, s1, 8, { fxBlack, 0 } },
        { "fxBlack without its strip falls to amber", "fxBlack", 20, 0.0, { true, true, true, false }, s0, s1, 8, { amber, 0 } },
        { "fxBlackBipolar", "fxBlackBipolar", 30, 0.5, all, s0, s1, 8, { fxBlack, 36 } },
        { "large bipolar is cyan", "bipolar", 30, 0.0, all, s0, s1, 8, { cyan, 0 } },
        { "small bipolar is silver", "bipolar", 20, 0.0, all, s0, s1, 8, { silver, 0 } },
        { "formant is bipolar", "formant", 30, 0.0, all, s0, s1, 8, { cyan, 0 } },
        { "large bipolar without cyan", "bipolar", 30, 0.0, { true, false, true, true }, s0, s1, 8, { amber, 0 } },
        { "unknown large", "", 30, 0.0, all, s0, s1, 8, { amber, 0 } },
        { "unknown small", "", 20, 0.0, all, s0, s1, 8, { silver, 0 } },
        { "a longer ID is no rule", "fxBlack2", 20, 0.0, all, s0, s1, 8, { silver, 0 } },
        { "IDs are case-sensitive", "FxBlack", 30, 0.0, all, s0, s1, 8, { amber, 0 } },
        { "retroSilver at any size", "retroSilver", 30, 0.0, all, s0, s1, 8, { silver, 0 } },
        { "width without silver", "width", 30, 0.0, { true, true, false, true }, s0, s1, 8, { amber, 0 } },
        { "no strip at all", "machine", 30, 0.0, { false, false, false, false }, s0, s1, 8, { vectorKnob, -1 } },
    };

    // Holding this pointer keeps the shared SkinImages object alive through the loop, so anything
    // that takes its own SharedResourcePointer to it finds it ready instead of building it again
    // for each case.
    const juce::SharedResourcePointer<SkinImages> decodedOnce;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto laf = withStrips (c.strips);
        laf->voiceCount = c.voices;
        Knob knob (*laf, c.id, c.radius);
        // Must come before paintAt, because the start and end angles decide which angle the value
        // turns into.
        knob.slider.setRotaryParameters (c.start, c.end, true);

        const auto decoded = decodeCentre (knob.paintAt (c.value));
        EXPECT_EQ (decoded.strip, c.expected.strip);
        EXPECT_EQ (decoded.frame, c.expected.frame);
    }
}

// Sets the value to exact tick positions, i / 9 for ten ticks, and checks two rings: the ticks
// just outside the knob and the numbers further out. The first, a middle and the last tick stand
// for the rest.
TEST (SliderDrawing, MachineRingLightsTheOneNumberedTick)
{
    TarvikDialLookAndFeel laf;
    Knob knob (laf, "machine", 52);
    const float X = knob.knobRadius (0.7f);

    for (int i : { 0, 4, 9 })
    {
        SCOPED_TRACE (i);
        const auto image = knob.paintAt (i / 9.0);

        EXPECT_EQ (describe (ringHues (image, knob, 10, X + 4.15f)),
                   describe (expectHues (10, Hue::orange, Hue::grey, [i] (int j) { return j == i; })));

        // Every number is there; only the lit one in the lit colour (0xfff2d0 leans warm).
        for (int j = 0; j < 10; ++j)
        {
            const float a = 1.2f * pi + 1.6f * pi * (float) j / 9.0f;
            const auto at = onRing (knob.centre(), X + 11.4f, a);
            int text = 0, warm = 0;

            for (int y = (int) (at.y - 5.0f); y < (int) (at.y - 5.0f) + 10; ++y)
                for (int x = (int) (at.x - 7.5f); x < (int) (at.x - 7.5f) + 15; ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    const int lean = p.getRed() - p.getBlue();
                    // Takes solid number pixels only. The lit text colour leans 255 - 208 = 47
                    // towards red, so it passes here and counts as warm below; an orange tick that
                    // reaches into the box leans further than 80 and is left out.
                    if (p.getAlpha() > 160 && lean < 80)
                    {
                        ++text;
                        warm += lean > 30 ? 1 : 0;
                    }
                }

            EXPECT_GT (text, 3) << "number " << j + 1;
            // A majority is enough, since edge pixels blend. The comparison works both ways: the
            // lit number must be mostly warm and the other nine must not be.
            EXPECT_EQ (warm > text / 2, j == i) << "number " << j + 1;
        }
    }
}

TEST (SliderDrawing, PanVoiceAndBipolarRingsLightWhatTheirValueSays)
{
    TarvikDialLookAndFeel laf;

    // Pan: the centre dot is always green; orange runs from it to the value.
    {
        Knob pan (laf, "pan", 27, -1.0, 1.0);
        const float r = pan.knobRadius (0.72f) + 3.4f;

        // The predicate speaks for the ten outer ticks only; the loop below settles tick 5, the
        // top of the ring, before asking it.
        struct Row { double value; std::function<bool (int)> orange; };
        const Row rows[] = {
            { 0.0, [] (int) { return false; } },
            { -1.0, [] (int i) { return i < 5; } },
            { 1.0, [] (int i) { return i > 5; } },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.value);
            std::vector<Hue> expected;
            for (int i = 0; i <= 10; ++i)
                expected.push_back (i == 5 ? Hue::green : (row.orange (i) ? Hue::orange : Hue::dark));

            EXPECT_EQ (describe (ringHues (pan.paintAt (row.value), pan, 11, r)), describe (expected));
        }
    }

    // Voice: one tick per preset, the nearest lit; one preset shows one tick at the start.
    {
        // Nine voices give nine ticks, so 0.5 selects tick 0.5 * 8 = 4 and 1.0 selects tick 8.
        laf.voiceCount = 9;
        Knob voice (laf, "voice", 30);
        const float r = voice.knobRadius (0.7f) + 5.4f;

        EXPECT_EQ (describe (ringHues (voice.paintAt (0.5), voice, 9, r)),
                   describe (expectHues (9, Hue::orange, Hue::grey, [] (int i) { return i == 4; })));
        EXPECT_EQ (describe (ringHues (voice.paintAt (1.0), voice, 9, r)),
                   describe (expectHues (9, Hue::orange, Hue::grey, [] (int i) { return i == 8; })));

        // The same knob is painted again after the count changes, so the drawing has to read
        // voiceCount at paint time. The ring is still sampled at nine places, to prove that eight
        // of them are now empty whatever the value.
        laf.voiceCount = 1;
        for (double value : { 0.0, 0.6, 1.0 })
            EXPECT_EQ (describe (ringHues (voice.paintAt (value), voice, 9, r)),
                       describe (expectHues (9, Hue::orange, Hue::none, [] (int i) { return i == 0; })))
                << value;
    }

    // Bipolar: lit from the proportion of 0, or from the middle when the range misses 0.
    {
        // The range -1 to 3 has 0 at proportion 0.25, which is tick 0.25 * 12 = 3. The range 1 to
        // 5 does not contain 0, so its origin is tick 6. The origin tick stays lit at both
        // extremes and alone when the value sits on it.
        struct Row { double minimum, maximum, value; std::function<bool (int)> lit; };
        const Row rows[] = {
            { 1.0, 5.0, 5.0, [] (int i) { return i >= 6; } },
            { 1.0, 5.0, 1.0, [] (int i) { return i <= 6; } },
            { 1.0, 5.0, 3.0, [] (int i) { return i == 6; } },
            { -1.0, 3.0, 3.0, [] (int i) { return i >= 3; } },
            { -1.0, 3.0, -1.0, [] (int i) { return i <= 3; } },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.minimum) + ".." + juce::String (row.maximum) + " at " + juce::String (row.value));
            Knob bipolar (laf, "bipolar", 20, row.minimum, row.maximum);
            const float r = bipolar.knobRadius (0.72f) + 3.1f;
            EXPECT_EQ (describe (ringHues (bipolar.paintAt (row.value), bipolar, 13, r)),
                       describe (expectHues (13, Hue::orange, Hue::grey, row.lit)));
        }
    }

    // No rule: 13 ticks in the slider's fill colour up to the value; 25 cyan ones on a large bipolar knob.
    {
        Knob plain (laf, "", 30);
        EXPECT_EQ (describe (ringHues (plain.paintAt (0.5), plain, 13, plain.knobRadius (0.72f) + 3.1f)),
                   describe (expectHues (13, Hue::cyan, Hue::grey, [] (int i) { return i <= 6; })));

        // On -1 to 1 the origin is tick 12 of 25, so full value lights ticks 12 to 24.
        Knob large (laf, "bipolar", 30, -1.0, 1.0);
        EXPECT_EQ (describe (ringHues (large.paintAt (1.0), large, 25, large.knobRadius (0.72f) + 4.0f)),
                   describe (expectHues (25, Hue::cyan, Hue::grey, [] (int i) { return i >= 12; })));
    }
}

//==============================================================================
TEST (SliderDrawing, FaderScaleSitsWhereTheSliderPutsItsValues)
{
    // Declared first so that it is destroyed last: the attachment made below is bound to the
    // processor's state and has to go before it.
    auto processor = std::make_unique<TarvikAudioProcessor>();
    TarvikDialLookAndFeel laf;
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setLookAndFeel (&laf);
    fader.setSize (30, 160);
    auto attachment = makeSliderAttachment (processor->getValueTreeState(), "track1GainDb", fader);
    ASSERT_NE (attachment, nullptr);
    // Sends the thumb to the bottom end, away from the ticks at 0 and -10 that are examined below.
    fader.setValue (-60.0);

    const auto image = imageprobe::paint (fader);
    // Asks the slider itself for the position, so the test follows the thumb radius and the skew
    // instead of repeating their arithmetic.
    const float y0 = (float) fader.getPositionOfValue (0.0);
    const juce::Colour zeroTick (0xff78ebd9);

    // Left and right of the slot, in the tick's colour (partly covered: compare opaque).
    for (float x : { 15.0f - 2.6f - 3.6f, 15.0f + 2.6f + 3.6f })
    {
        const auto tick = strongestNear (image, { x, y0 });
        EXPECT_GT (tick.getAlpha(), 150) << "0 dB tick at " << y0;
        EXPECT_LE (imageprobe::channelDistance (tick.withAlpha (1.0f), zeroTick), 3) << imageprobe::hex (tick);

        // Nothing may be drawn four pixels above or below, which shows that the mark is a thin
        // tick and not part of a larger shape.
        for (float dy : { -4.0f, 4.0f })
            EXPECT_EQ (strongestNear (image, { x, y0 + dy }).getAlpha(), 0) << dy;
    }

    // The attachment's skew puts -10 halfway down, and its tick is there.
    const float top = (float) fader.getPositionOfValue (8.0), bottom = (float) fader.getPositionOfValue (-60.0);
    const float yMinus10 = (float) fader.getPositionOfValue (-10.0);
    // On a linear scale -10 would sit 18 / 68, about 0.26, of the way down from 8 to -60. Finding
    // it at 0.5 proves that the skew reached the slider.
    EXPECT_NEAR ((yMinus10 - top) / (bottom - top), 0.5f, 0.02f);
    EXPECT_GT (strongestNear (image, { 15.0f - 2.6f - 2.3f, yMinus10 }).getAlpha(), 40);

    fader.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, FaderDrawsNoTickOutsideItsRange)
{
    TarvikDialLookAndFeel laf;
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setLookAndFeel (&laf);
    fader.setSize (30, 160);
    fader.setRange (-9.5, 8.0);
    // The highest value moves the thumb to the top, so it cannot add pixels to the area counted at
    // the bottom.
    fader.setValue (8.0);

    // The slider pins -10 and below to its end: drawn, they would mark -9.5 as -10.
    const auto image = imageprobe::paint (fader);
    const float bottom = (float) fader.getPositionOfValue (-9.5);

    int marked = 0;
    for (int y = (int) bottom - 2; y < 160; ++y)
        for (int x = 6; x <= 10; ++x)
            marked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (marked, 0);

    // Guards the zero count above: a fader that drew no scale at all would pass that check but
    // fail here.
    EXPECT_GT (strongestNear (image, { 15.0f - 2.6f - 3.6f, (float) fader.getPositionOfValue (0.0) }).getAlpha(), 100);
    fader.setLookAndFeel (nullptr);

    // A skewed range that starts above -60 keeps its other ticks.
    juce::Slider skewed (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    skewed.setLookAndFeel (&laf);
    skewed.setSize (30, 160);
    skewed.setRange (-30.0, 8.0, 0.1);
    // The skew is worked out from the current start and end, so the range has to be set first.
    skewed.setSkewFactorFromMidPoint (-10.0);
    EXPECT_GT (strongestNear (imageprobe::paint (skewed), { 15.0f - 2.6f - 3.6f, (float) skewed.getPositionOfValue (0.0) }).getAlpha(), 100);
    skewed.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, ModeSelectorMarksTheChosenStepAndTintsItsIndicator)
{
    auto bare = Access::makeWithoutImages();
    juce::Slider selector (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    selector.setComponentID ("fxmode");
    selector.setLookAndFeel (bare.get());
    selector.setSize (22, 80);
    selector.setRange (0.0, 3.0, 1.0);
    selector.setValue (1.0);
    // As given, this colour, (92, 167, 164), would read as cyan in hueOf. The orange expected
    // below therefore shows that the look-and-feel replaces it, while the other colour set later
    // has to come through as cyan.
    selector.setColour (juce::Slider::trackColourId, juce::Colour (0xff5ca7a4));

    const auto image = imageprobe::paint (selector);
    const float cx = 11.0f;

    // The chosen tick reaches 9.5 px out, the others 6.5.
    for (int i = 0; i <= 3; ++i)
    {
        const float y = (float) selector.getPositionOfValue (i);
        // The sample covers columns 1 to 3, which are 7 to 10 pixels from the centre: beyond the
        // 6.5 of an ordinary tick, within the 9.5 of the chosen one.
        const auto far = strongestNear (image, { cx - 8.3f, y });
        EXPECT_EQ (far.getAlpha() > 100, i == 1) << i;
        EXPECT_GT (strongestNear (image, { cx - 5.0f, y }).getAlpha(), 100) << i;
    }

    // The stock teal of the indicator shows as orange.
    EXPECT_EQ (hueOf (image.getPixelAt ((int) cx, (int) selector.getPositionOfValue (1.0))), Hue::orange);

    selector.setColour (juce::Slider::trackColourId, juce::Colour (0xff3ee0f5));
    const auto own = imageprobe::paint (selector).getPixelAt ((int) cx, (int) selector.getPositionOfValue (1.0));
    EXPECT_EQ (hueOf (own), Hue::cyan);
    selector.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, ThumbRadiusFollowsStyleIdAndSize)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        const char* id;
        int width, height, expected;
    };

    using S = juce::Slider;
    // An ordinary vertical slider gets 9 at any width, even 4. The other rows expect half the size
    // across the travel, rounded down and capped at 12: 9 gives 4 and 40 gives 12. Rotary sliders
    // go by width, since 60 x 10 gives 12 and not 5.
    const Case cases[] = {
        { S::LinearVertical, "", 30, 160, 9 },
        { S::LinearVertical, "fader", 4, 160, 9 },
        { S::LinearVertical, "fxmode", 22, 80, 11 },
        { S::LinearVertical, "fxmode", 30, 80, 12 },
        { S::LinearVertical, "fxmode", 7, 80, 3 },
        { S::LinearHorizontal, "", 100, 20, 10 },
        { S::LinearHorizontal, "fxmode", 100, 9, 4 },
        { S::LinearHorizontal, "", 100, 40, 12 },
        { S::LinearBar, "", 100, 15, 7 },
        { S::TwoValueHorizontal, "", 100, 17, 8 },
        { S::ThreeValueHorizontal, "", 100, 13, 6 },
        { S::LinearBarVertical, "", 15, 100, 7 },
        { S::TwoValueVertical, "", 21, 100, 10 },
        { S::RotaryHorizontalVerticalDrag, "machine", 60, 10, 12 },
        { S::RotaryHorizontalVerticalDrag, "", 15, 60, 7 },
    };

    TarvikDialLookAndFeel laf;

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setComponentID (c.id);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (laf.getSliderThumbRadius (slider), c.expected) << c.id << " " << c.width << "x" << c.height << " style " << (int) c.style;
    }
}
