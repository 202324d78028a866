#include "SkinArt.h"

#include "widgets/AreaResample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace skinart
{
namespace
{
    constexpr int oversample = 4;
    constexpr float pi = juce::MathConstants<float>::pi;

    //==========================================================================
    // Small vector maths for the per-pixel lighting.
    struct V3
    {
        float x, y, z;
    };

    V3 operator+ (V3 a, V3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
    V3 operator* (V3 a, float s) { return { a.x * s, a.y * s, a.z * s }; }
    float dot (V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    V3 normalised (V3 v)
    {
        const float len = std::sqrt (dot (v, v));
        return len > 0.0f ? v * (1.0f / len) : V3 { 0, 0, 1 };
    }

    // One light for every image: above and to the left of the viewer.
    const V3 light = normalised ({ -0.5f, -0.62f, 0.6f });
    const V3 halfway = normalised (light + V3 { 0, 0, 1 });

    /** Normal tilted by `tilt` from the viewer towards screen azimuth `azimuth` (y down). */
    V3 tiltedNormal (float tilt, float azimuth)
    {
        return { std::sin (tilt) * std::cos (azimuth), std::sin (tilt) * std::sin (azimuth), std::cos (tilt) };
    }

    float diffuse (V3 n) { return juce::jmax (0.0f, dot (n, light)); }
    float specular (V3 n, float shininess) { return std::pow (juce::jmax (0.0f, dot (n, halfway)), shininess); }

    float smoothstep (float e0, float e1, float x)
    {
        const float t = juce::jlimit (0.0f, 1.0f, (x - e0) / (e1 - e0));
        return t * t * (3.0f - 2.0f * t);
    }

    //==========================================================================
    // Seeded value noise: an integer hash on a lattice, smoothly interpolated.
    float latticeValue (int x, int y, std::uint32_t seed)
    {
        std::uint32_t h = (std::uint32_t) x * 0x8da6b343u ^ (std::uint32_t) y * 0xd8163841u ^ seed * 0xcb1ab31fu;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        h *= 0x297a2d39u;
        h ^= h >> 15;
        return (float) (h & 0xffffffu) / (float) 0xffffffu;
    }

    /** Noise in 0..1 at (u, v), one lattice cell per unit. */
    float valueNoise (float u, float v, std::uint32_t seed)
    {
        const float fu = std::floor (u), fv = std::floor (v);
        const int iu = (int) fu, iv = (int) fv;
        const float tu = smoothstep (0.0f, 1.0f, u - fu), tv = smoothstep (0.0f, 1.0f, v - fv);
        const float a = latticeValue (iu, iv, seed), b = latticeValue (iu + 1, iv, seed);
        const float c = latticeValue (iu, iv + 1, seed), d = latticeValue (iu + 1, iv + 1, seed);
        return juce::jmap (tv, juce::jmap (tu, a, b), juce::jmap (tu, c, d));
    }

    //==========================================================================
    struct Rgba
    {
        float r = 0, g = 0, b = 0, a = 0;
    };

    Rgba rgb (V3 c, float alpha = 1.0f) { return { c.x, c.y, c.z, alpha }; }

    V3 colourOf (juce::uint32 argb)
    {
        const juce::Colour c (argb);
        return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() };
    }

    V3 clamp01 (V3 c)
    {
        return { juce::jlimit (0.0f, 1.0f, c.x), juce::jlimit (0.0f, 1.0f, c.y), juce::jlimit (0.0f, 1.0f, c.z) };
    }

    /** Fills a cleared ARGB image by calling shade (x, y) at every pixel centre. */
    template <typename Shader>
    void shadePixels (juce::Image& image, Shader&& shade)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));

            for (int x = 0; x < image.getWidth(); ++x)
            {
                const Rgba c = shade ((float) x + 0.5f, (float) y + 0.5f);
                const float a = juce::jlimit (0.0f, 1.0f, c.a);
                auto channel = [a] (float v) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, v) * a * 255.0f); };
                line[x].setARGB ((juce::uint8) juce::roundToInt (a * 255.0f), channel (c.r), channel (c.g), channel (c.b));
            }
        }
    }

    /** Paints at four times width x height and reduces by area averaging. */
    template <typename Painter>
    juce::Image supersampled (int width, int height, Painter&& paint)
    {
        juce::Image big (juce::Image::ARGB, width * oversample, height * oversample, true, juce::SoftwareImageType());
        paint (big);
        return resampleArea (big, big.getBounds(), width, height);
    }

    /** Runs job (i) for i in 0..count-1 on a few threads; each i is independent. */
    template <typename Job>
    void parallelFor (int count, Job&& job)
    {
        std::atomic<int> next { 0 };
        const int threads = juce::jlimit (1, 8, (int) std::thread::hardware_concurrency());
        std::vector<std::thread> pool;

        for (int t = 0; t < threads; ++t)
            pool.emplace_back ([&] {
                for (int i = next++; i < count; i = next++)
                    job (i);
            });

        for (auto& t : pool)
            t.join();
    }

    /** Frames stacked downwards, frame 0 on top. */
    juce::Image stackFrames (const std::vector<juce::Image>& frames)
    {
        const int w = frames.front().getWidth(), h = frames.front().getHeight();
        juce::Image strip (juce::Image::ARGB, w, h * (int) frames.size(), true, juce::SoftwareImageType());
        const juce::Image::BitmapData out (strip, juce::Image::BitmapData::writeOnly);

        for (size_t i = 0; i < frames.size(); ++i)
        {
            const juce::Image::BitmapData in (frames[i], juce::Image::BitmapData::readOnly);

            for (int y = 0; y < h; ++y)
                std::memcpy (out.getLinePointer ((int) i * h + y), in.getLinePointer (y), (size_t) w * 4);
        }

        return strip;
    }

    //==========================================================================
    // Knobs. Radii are in units of the body radius, 0.9537 of half the frame.
    struct KnobStyle
    {
        int size;
        juce::Colour indicator;
        bool metal;            // silver: bright albedo, spun cap
        V3 body, cap;          // albedo of skirt and cap
        int ridges;            // knurl ridges around the skirt
        float capRadius;       // top of the cap
        float pointerInner, pointerOuter, pointerWidth;
        float ambient, gloss, shininess;
        std::uint32_t seed;
    };

    /** The fixed soft reflection of the light on a flat top, upper left. */
    float capReflection (float dx, float dy, float spread)
    {
        const float ex = dx + 0.30f, ey = dy + 0.36f;
        return std::exp (-(ex * ex + ey * ey) / spread);
    }

    Rgba shadeKnob (const KnobStyle& s, float dx, float dy, float turn)
    {
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 1.0f)
            return {};

        const float phi = std::atan2 (dy, dx);
        const float local = phi - turn;   // knob-fixed angle: knurl and texture turn with it
        const float lightAzimuth = std::atan2 (light.y, light.x);

        const float chamferEnd = s.capRadius + 0.045f;
        const float grooveEnd = chamferEnd + 0.025f;
        const float skirtTop = grooveEnd + 0.07f;

        V3 albedo = s.body;
        V3 n { 0, 0, 1 };
        float occlusion = 1.0f;
        float sheen = 0.0f;
        float gloss = s.gloss;

        if (r < s.capRadius)
        {
            albedo = s.cap;
            // Turned rings and a faint grain, both fixed to the knob.
            const float rings = valueNoise (r * 90.0f, 0.5f, s.seed) - 0.5f;
            const float grain = valueNoise (r * std::cos (local) * 24.0f + 40.0f, r * std::sin (local) * 24.0f + 40.0f,
                                            s.seed + 7) - 0.5f;

            if (s.metal)
            {
                // Spun metal: bright wedges along the light's axis, fixed.
                const float spun = std::pow (std::abs (std::cos (phi - lightAzimuth)), 3.0f);
                albedo = albedo * (0.86f + 0.07f * rings + 0.03f * grain) + V3 { 1, 1, 1 } * (0.16f * spun * (0.35f + 0.65f * r / s.capRadius));
            }
            else
            {
                albedo = albedo * (1.0f + 0.10f * rings + 0.10f * grain);
            }

            // A slightly domed top so the reflection has a place to sit.
            n = tiltedNormal (0.10f * r / s.capRadius, phi);
            sheen = capReflection (dx, dy, s.metal ? 0.10f : 0.07f);
        }
        else if (r < chamferEnd)
        {
            const float t = (r - s.capRadius) / (chamferEnd - s.capRadius);
            // The polished chamfer carries the brightest, fixed reflection.
            n = tiltedNormal (0.25f + 0.75f * t, phi);
            albedo = s.cap * 1.35f;
            gloss = s.gloss * 1.8f;
        }
        else if (r < grooveEnd)
        {
            occlusion = s.metal ? 0.65f : 0.35f;   // a metal groove must stay clear of the dark pointer
            n = tiltedNormal (0.9f, phi + pi);
        }
        else if (r < skirtTop)
        {
            const float t = (r - grooveEnd) / (skirtTop - grooveEnd);
            n = tiltedNormal (0.15f + 0.2f * t, phi);
        }
        else
        {
            // Knurled skirt: each ridge turns the normal sideways.
            const float t = (r - skirtTop) / (1.0f - skirtTop);
            const float wave = std::sin ((float) s.ridges * local);
            const float edge = std::cos ((float) s.ridges * local);
            n = tiltedNormal (0.45f + 0.6f * t * t, phi + 0.55f * wave);
            occlusion = 0.78f + 0.22f * (0.5f + 0.5f * edge);
            gloss = s.gloss * 0.5f;
            albedo = albedo * (1.0f + 0.04f * (valueNoise (local * 20.0f, r * 12.0f, s.seed + 3) - 0.5f));
        }

        const float lit = s.ambient + (1.0f - s.ambient) * diffuse (n);
        V3 c = albedo * (lit * occlusion) + V3 { 1, 1, 1 } * (gloss * specular (n, s.shininess) * occlusion);
        c = c + V3 { 1, 1, 1 } * ((s.metal ? 0.16f : 0.12f) * sheen);

        // A darker lip right at the rim, then antialiasing does the rest.
        const float rim = smoothstep (0.975f, 1.0f, r);
        c = c * (1.0f - 0.35f * rim);
        return rgb (clamp01 (c));
    }

    juce::Image knobFrame (const KnobStyle& s, float angle)
    {
        return supersampled (s.size, s.size, [&] (juce::Image& big) {
            const float size = (float) big.getWidth();
            const float centre = size / 2.0f;
            const float body = 0.9537f * size / 2.0f;
            // JUCE angles run clockwise from twelve o'clock; atan2 (y down) from three o'clock.
            const float turn = angle - pi / 2.0f;

            shadePixels (big, [&] (float x, float y) {
                return shadeKnob (s, (x - centre) / body, (y - centre) / body, turn);
            });

            juce::Graphics g (big);
            const float sn = std::sin (angle), cs = -std::cos (angle);
            const juce::Point<float> c (centre, centre);
            const juce::Line<float> pointer (c + juce::Point<float> (sn, cs) * (s.pointerInner * body),
                                             c + juce::Point<float> (sn, cs) * (s.pointerOuter * body));
            const float width = s.pointerWidth * body;

            juce::Path stripe;
            stripe.addLineSegment (pointer, width);
            juce::Path rounded = stripe.createPathWithRoundedCorners (width * 0.45f);

            if (! s.metal)
            {
                // Inlaid: a dark seat a little wider than the colour.
                juce::Path seat;
                seat.addLineSegment (pointer, width * 1.55f);
                g.setColour (juce::Colours::black.withAlpha (0.55f));
                g.fillPath (seat.createPathWithRoundedCorners (width * 0.7f));
            }

            g.setColour (s.indicator);
            g.fillPath (rounded);
        });
    }

    juce::Image knobStrip (const KnobStyle& style)
    {
        std::vector<juce::Image> frames ((size_t) knobFrames);
        parallelFor (knobFrames, [&] (int i) { frames[(size_t) i] = knobFrame (style, knobAngle (i)); });
        return stackFrames (frames);
    }

    //==========================================================================
    // Wheel: a rubber cylinder seen from the front, axis horizontal.
    Rgba shadeWheel (float u, float sinPhi, float roll, std::uint32_t seed)
    {
        const float phi = std::asin (juce::jlimit (-0.9999f, 0.9999f, sinPhi));
        const float surface = phi + roll;   // fixed to the rubber

        // Ribs: raised bands across the tread, flat land between them; the
        // centre mark sits on the land at surface angle 0.
        constexpr float pitch = 0.16f;
        const float cell = surface / pitch + 0.5f;
        const float q = cell - std::floor (cell) - 0.5f;            // -0.5..0.5, 0 at a rib
        constexpr float ribHalf = 0.15f;
        float bend = 0.0f, occlusion = 1.0f;

        if (std::abs (q) < ribHalf)
            bend = (q < 0 ? -0.8f : 0.8f) * smoothstep (0.06f, ribHalf, std::abs (q));   // rounded rib edges
        else
            occlusion = 0.58f + 0.2f * smoothstep (ribHalf, 0.5f, std::abs (q));

        // The tread rounds off at both sides.
        const float side = smoothstep (0.72f, 1.0f, std::abs (u));
        const float crown = (u < 0 ? -1.0f : 1.0f) * side * 1.0f;
        const float a = phi + bend;
        const V3 n = normalised ({ crown, std::sin (a), std::cos (a) });

        // Fine grain, isotropic on the rubber (u runs -1..1 over 64 px, surface 1 per 169 px).
        V3 albedo = colourOf (0xff3a3e43) * (0.95f + 0.10f * valueNoise (u * 21.0f, surface * 56.0f, seed));
        const bool mark = std::abs (surface) < 0.015f && std::abs (u) < 0.8f;

        if (mark)
            albedo = colourOf (0xffe6e0d0);

        // The wheel sits in a slot under the panel's light: mostly from the
        // front, a little from the upper left. Rubber scatters, so the
        // diffuse wraps and the sheen is broad.
        static const V3 wheelLight = normalised ({ -0.25f, -0.35f, 0.9f });
        static const V3 wheelHalf = normalised (wheelLight + V3 { 0, 0, 1 });
        const float wrapped = juce::jmax (0.0f, (dot (n, wheelLight) + 0.4f) / 1.4f);
        const float lit = 0.2f + 0.8f * wrapped;
        const float sheen = std::pow (juce::jmax (0.0f, dot (n, wheelHalf)), 8.0f);
        V3 c = albedo * (lit * occlusion) + V3 { 1, 1, 1 } * (0.16f * sheen * occlusion);
        // The cylinder turns away at the top and bottom into its slot.
        c = c * (0.15f + 0.85f * std::pow (std::cos (phi), 0.8f));
        return rgb (clamp01 (c));
    }

    juce::Image wheelFrame (int k)
    {
        constexpr float maxRoll = 1.1f;
        const float roll = maxRoll * (float) (k - 20) / 20.0f;

        return supersampled (128, 338, [&] (juce::Image& big) {
            const float halfW = (float) big.getWidth() / 2.0f, halfH = (float) big.getHeight() / 2.0f;
            shadePixels (big, [&] (float x, float y) {
                return shadeWheel ((x - halfW) / halfW, (y - halfH) / halfH, roll, 0x57484c31u);
            });
        });
    }

    //==========================================================================
    // Fader cap: cream plastic, a face leaning up above the centre line and
    // one leaning down below it, ringed by bevels, with a few grip grooves.
    Rgba shadeFaderCap (float u, float v)
    {
        const juce::Rectangle<float> body (6.0f, 6.5f, 132.0f, 99.0f);
        constexpr float corner = 8.0f, mid = 56.0f;

        const float cx = juce::jlimit (body.getX() + corner, body.getRight() - corner, u);
        const float cy = juce::jlimit (body.getY() + corner, body.getBottom() - corner, v);
        const float outside = std::hypot (u - cx, v - cy) - corner;

        if (outside > 0.0f)
            return {};

        const float dl = u - body.getX(), dr = body.getRight() - u;
        const float dt = v - body.getY(), db = body.getBottom() - v;
        constexpr float side = 5.0f, top = 6.0f, front = 9.0f;
        const float ex = juce::jmin (dl, dr) / side, ey = juce::jmin (dt / top, db / front);

        V3 n { 0, 0, 1 };
        float occlusion = 1.0f;
        bool onFace = false;

        if (juce::jmin (ex, ey) < 1.0f)
        {
            const bool horizontal = ex < ey;
            const float t = horizontal ? ex : ey;
            const float azimuth = horizontal ? (dl < dr ? pi : 0.0f) : (dt / top < db / front ? -pi / 2.0f : pi / 2.0f);
            n = tiltedNormal (1.1f - 0.65f * t, azimuth);
        }
        else
        {
            onFace = true;
            const bool upper = v < mid;
            // Each face is a shallow hollow: steeper towards the centre line.
            const float span = upper ? mid - (body.getY() + top) : (body.getBottom() - front) - mid;
            const float t = juce::jlimit (0.0f, 1.0f, std::abs (v - mid) / span);
            n = tiltedNormal (0.42f - 0.3f * t, upper ? -pi / 2.0f : pi / 2.0f);

            // Three grip grooves on each face.
            for (float groove : { 11.0f, 21.0f, 31.0f })
            {
                const float d = std::abs (v - mid) - groove;
                if (std::abs (d) < 1.1f)
                {
                    occlusion = 0.80f;
                    n = tiltedNormal (0.5f, (d < 0) == upper ? -pi / 2.0f : pi / 2.0f);
                }
            }
        }

        const V3 albedo = colourOf (0xffe6e2d5);
        const float flat = 0.4f + 0.6f * light.z;
        const float lit = (0.4f + 0.6f * diffuse (n)) / flat * 0.9f;
        V3 c = albedo * (lit * occlusion) + V3 { 1, 1, 1 } * (0.08f * specular (n, 16.0f));

        // The dark centre line, with a lit lip below it.
        if (onFace && std::abs (v - mid) < 1.8f)
            c = colourOf (0xff161a1e);
        else if (onFace && v > mid + 1.8f && v < mid + 3.0f)
            c = c * 1.08f;

        c = c * (1.0f - 0.45f * smoothstep (-1.2f, 0.0f, outside));
        return rgb (clamp01 (c));
    }

    //==========================================================================
    // Rack screw: a domed steel head with a diagonal cross slot.
    Rgba shadeScrew (float dx, float dy)
    {
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 1.0f)
            return {};

        // Dome of radius 1.9 head radii, chamfered at the edge.
        constexpr float dome = 1.9f;
        V3 n = normalised ({ dx / dome, dy / dome, std::sqrt (1.0f - (r / dome) * (r / dome)) });

        if (r > 0.9f)
            n = tiltedNormal (0.35f + 0.7f * (r - 0.9f) / 0.1f, std::atan2 (dy, dx));

        V3 albedo = colourOf (0xffa3aab1) * (0.95f + 0.08f * valueNoise (r * 120.0f, 0.3f, 0x53435257u));
        float occlusion = 1.0f;

        // Two slots on the diagonals; the wall that faces the light catches it.
        const float a = (dx + dy) * 0.70710678f, b = (dx - dy) * 0.70710678f;
        constexpr float half = 0.13f, length = 0.72f;
        const struct { float across, along; V3 acrossDir; } slots[] = {
            { b, a, { 0.70710678f, -0.70710678f, 0.0f } },
            { a, b, { 0.70710678f, 0.70710678f, 0.0f } },
        };

        for (const auto& slot : slots)
        {
            if (std::abs (slot.across) < half && std::abs (slot.along) < length)
            {
                const float t = slot.across / half;   // -1..1 across
                if (std::abs (t) < 0.65f)
                {
                    albedo = colourOf (0xff15181b);
                    n = { 0, 0, 1 };
                    occlusion = 0.8f;
                }
                else
                {
                    // A wall at +1 looks back along -acrossDir, at -1 along +acrossDir.
                    const float sign = t > 0 ? -1.0f : 1.0f;
                    n = normalised ({ slot.acrossDir.x * sign, slot.acrossDir.y * sign, 0.35f });
                    albedo = colourOf (0xff737a81);
                    occlusion = 0.85f;
                }
                break;
            }
        }

        const float lit = 0.28f + 0.72f * diffuse (n);
        V3 c = albedo * (lit * occlusion) + V3 { 1, 1, 1 } * (0.45f * specular (n, 28.0f) * occlusion);
        c = c * (1.0f - 0.5f * smoothstep (0.975f, 1.0f, r));
        return rgb (clamp01 (c));
    }

    //==========================================================================
    // Keycaps: a face framed by four bevels. Every part of the cap is a
    // function of y alone in the middle columns and of x alone in the middle
    // rows, so the nine-slice stretch never smears a feature.
    struct KeycapShape
    {
        float x0 = 9, y0 = 10, x1 = 247, y1 = 182;
        float corner = 12;
        float top, side, front;
    };

    Rgba shadeKeycap (const KeycapShape& k, V3 base, bool down, float u, float v)
    {
        const float cx = juce::jlimit (k.x0 + k.corner, k.x1 - k.corner, u);
        const float cy = juce::jlimit (k.y0 + k.corner, k.y1 - k.corner, v);
        const float outside = std::hypot (u - cx, v - cy) - k.corner;

        if (outside > 0.0f)
            return {};

        // Face rectangle and where this sample lies beyond it.
        const float fx0 = k.x0 + k.side, fx1 = k.x1 - k.side, fy0 = k.y0 + k.top, fy1 = k.y1 - k.front;
        constexpr float faceCorner = 7.0f;
        const float ex = u < fx0 + faceCorner ? u - (fx0 + faceCorner) : (u > fx1 - faceCorner ? u - (fx1 - faceCorner) : 0.0f);
        const float ey = v < fy0 + faceCorner ? v - (fy0 + faceCorner) : (v > fy1 - faceCorner ? v - (fy1 - faceCorner) : 0.0f);
        const float beyond = std::hypot (ex, ey) - faceCorner;

        V3 n { 0, 0, 1 };
        float tone = 1.0f;

        if (beyond > 0.0f)
        {
            // Bevel: which side by the mitre, how far across it by distance.
            const float wx = k.side, wy = ey < 0 ? k.top : k.front;
            const bool horizontal = std::abs (ex) / wx > std::abs (ey) / wy;
            const float width = horizontal ? wx : wy;
            const float t = juce::jlimit (0.0f, 1.0f, beyond / width);
            const float azimuth = horizontal ? (ex < 0 ? pi : 0.0f) : (ey < 0 ? -pi / 2.0f : pi / 2.0f);
            n = tiltedNormal (0.30f + 0.85f * t, azimuth);

            if (! horizontal && ey > 0)
                tone = 0.92f - 0.10f * t;   // the front skirt is in its own shade
        }
        else
        {
            // Face: brighter under the top edge, nearly flat in the middle,
            // darkening into the front edge; its rims roll off.
            const float fromTop = v - fy0, toFront = fy1 - v;
            tone = 1.0f + 0.045f * (1.0f - smoothstep (0.0f, 20.0f, fromTop))
                        - 0.008f * smoothstep (28.0f, 138.0f, fromTop)
                        - 0.03f * (1.0f - smoothstep (0.0f, 10.0f, toFront));

            if (down)
                tone *= 1.0f - 0.06f * (1.0f - smoothstep (0.0f, 8.0f, fromTop));   // the rim shades a pressed face

            const float rim = 4.0f;
            const float fromSide = juce::jmin (u - fx0, fx1 - u);
            if (fromSide < rim)
                n = tiltedNormal (0.25f * (1.0f - fromSide / rim), u - fx0 < fx1 - u ? pi : 0.0f);
            else if (fromTop < rim)
                n = tiltedNormal (0.25f * (1.0f - fromTop / rim), -pi / 2.0f);
            else if (toFront < rim)
                n = tiltedNormal (0.25f * (1.0f - toFront / rim), pi / 2.0f);
        }

        // Flat face = base colour exactly; bevels brighter or darker by the light.
        const float flat = 0.45f + 0.55f * light.z;
        const float lit = (0.45f + 0.55f * diffuse (n)) / flat;
        V3 c = base * (lit * tone * (down ? 0.93f : 1.0f)) + V3 { 1, 1, 1 } * (0.05f * specular (n, 12.0f));
        c = c * (1.0f - 0.4f * smoothstep (-1.0f, 0.0f, outside));
        return rgb (clamp01 (c));
    }
}

//==============================================================================
float knobAngle (int frame) noexcept
{
    return 1.2f * pi + 1.6f * pi * (float) frame / (float) (knobFrames - 1);
}

namespace
{
    // size, indicator, metal, body, cap, ridges, cap radius, pointer from, to and width,
    // ambient, gloss, shininess, seed
    const KnobStyle mainKnob { 192, juce::Colour(), false, colourOf (0xff24282d), colourOf (0xff2d3238), 44, 0.64f,
                               0.17f, 0.60f, 0.085f, 0.42f, 0.30f, 18.0f, 0x4b4e4f42u };
    const KnobStyle silverKnob { 144, juce::Colour (0xff15191d), true, colourOf (0xff9ea4aa), colourOf (0xffc4c9ce), 32, 0.66f,
                                 0.14f, 0.58f, 0.10f, 0.50f, 0.40f, 22.0f, 0x534c5652u };
    const KnobStyle fxBlackKnob { 144, juce::Colour (0xfff5f1e6), false, colourOf (0xff17191c), colourOf (0xff1d2024), 30, 0.64f,
                                  0.16f, 0.56f, 0.10f, 0.40f, 0.38f, 24.0f, 0x46584b42u };
}

juce::Image knobMainStrip (juce::Colour indicator)
{
    auto style = mainKnob;
    style.indicator = indicator;
    return knobStrip (style);
}

juce::Image knobSmallSilverStrip() { return knobStrip (silverKnob); }
juce::Image knobFxBlackStrip()     { return knobStrip (fxBlackKnob); }

juce::Image faderCap()
{
    return supersampled (144, 112, [] (juce::Image& big) {
        shadePixels (big, [] (float x, float y) { return shadeFaderCap (x / oversample, y / oversample); });
    });
}

juce::Image rackScrew()
{
    return supersampled (128, 128, [] (juce::Image& big) {
        const float centre = (float) big.getWidth() / 2.0f, head = 59.0f * oversample;
        shadePixels (big, [&] (float x, float y) { return shadeScrew ((x - centre) / head, (y - centre) / head); });
    });
}

juce::Image keycap (bool grey, bool down)
{
    KeycapShape shape;
    shape.top = down ? 5.0f : 7.0f;
    shape.side = 9.0f;
    shape.front = down ? 10.0f : 20.0f;
    const V3 base = colourOf (grey ? 0xff8a8c88 : 0xffe3dfd2);

    return supersampled (256, 192, [&] (juce::Image& big) {
        shadePixels (big, [&] (float x, float y) {
            return shadeKeycap (shape, base, down, x / oversample, y / oversample);
        });
    });
}

juce::Image wheelRubberStrip()
{
    std::vector<juce::Image> frames ((size_t) wheelFrames);
    parallelFor (wheelFrames, [&] (int k) { frames[(size_t) k] = wheelFrame (k); });
    return stackFrames (frames);
}

std::vector<SkinFile> skinFiles()
{
    return {
        { "knob_main_amber_strip.png",   [] { return knobMainStrip (juce::Colour (0xfff69d34)); } },
        { "knob_main_cyan_strip.png",    [] { return knobMainStrip (juce::Colour (0xff26e0f5)); } },
        { "knob_small_silver_strip.png", [] { return knobSmallSilverStrip(); } },
        { "knob_fx_black_strip.png",     [] { return knobFxBlackStrip(); } },
        { "fader_cap_3d.png",            [] { return faderCap(); } },
        { "rack_screw_3d.png",           [] { return rackScrew(); } },
        { "keycap_cream_up_3d.png",      [] { return keycap (false, false); } },
        { "keycap_cream_down_3d.png",    [] { return keycap (false, true); } },
        { "keycap_grey_up_3d.png",       [] { return keycap (true, false); } },
        { "keycap_grey_down_3d.png",     [] { return keycap (true, true); } },
        { "wheel_rubber_strip.png",      [] { return wheelRubberStrip(); } },
    };
}
}
