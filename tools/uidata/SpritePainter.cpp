#include "tools/uidata/SpritePainter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/uidata/PixelFont.h"

namespace
{
constexpr int kSamples = 4;

struct SColour
{
    float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
};

SColour FromArgb(uint32_t argb)
{
    return {float(argb >> 24) / 255.0f, float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f};
}

SColour Lerp(const SColour& from, const SColour& to, float t)
{
    return {from.a + (to.a - from.a) * t, from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t};
}

// The colour of the sprite at a point (texels, y down, origin at the
// top-left corner); alpha 0 where the sprite shows nothing.
using Shader = std::function<SColour(float x, float y)>;

// Averages kSamples x kSamples points a texel, weighting colours by their
// alpha so that edges fade without darkening.
SRgbaPicture Render(uint32_t width, uint32_t height, const Shader& shader)
{
    SRgbaPicture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            SColour sum;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const SColour c = shader(float(x) + (float(sx) + 0.5f) / kSamples,
                                             float(y) + (float(sy) + 0.5f) / kSamples);
                    sum.a += c.a;
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                }
            uint8_t* texel = &picture.rgba[(size_t(y) * width + x) * 4];
            const float alpha = sum.a / (kSamples * kSamples);
            if (sum.a > 0.0f)
            {
                texel[0] = uint8_t(std::lround(255.0f * sum.r / sum.a));
                texel[1] = uint8_t(std::lround(255.0f * sum.g / sum.a));
                texel[2] = uint8_t(std::lround(255.0f * sum.b / sum.a));
            }
            texel[3] = uint8_t(std::lround(255.0f * alpha));
        }
    return picture;
}

bool InTriangle(float px, float py, const float (&t)[6])
{
    const auto side = [&](int a, int b) {
        return (t[b] - t[a]) * (py - t[a + 1]) - (t[b + 1] - t[a + 1]) * (px - t[a]);
    };
    const float d0 = side(0, 2), d1 = side(2, 4), d2 = side(4, 0);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// Inside a rectangle with round corners of radius r.
bool InRounded(float x, float y, float w, float h, float r)
{
    const float cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

bool InBox(float x, float y, float left, float top, float right, float bottom, float r)
{
    return x >= left && y >= top && x <= right && y <= bottom && InRounded(x - left, y - top, right - left, bottom - top, r);
}

// A game pad seen from above, its controls where the pad page's captions
// point: shoulder buttons and triggers along the top edge, the left stick
// and the d-pad on the left, the face buttons and the right stick on the
// right, two small buttons between them. 0: nothing, 1: body, 2: control.
int PadPart(float x, float y, float w, float h)
{
    const float u = x / w, v = y / h;
    const auto disc = [&](float cu, float cv, float r) { return InEllipse(x, y, cu * w, cv * h, r * h, r * h); };
    const bool control =
        disc(0.30f, 0.40f, 0.085f) || disc(0.60f, 0.58f, 0.085f) || disc(0.45f, 0.40f, 0.03f) ||
        disc(0.55f, 0.40f, 0.03f) || disc(0.70f, 0.30f, 0.04f) || disc(0.70f, 0.50f, 0.04f) ||
        disc(0.64f, 0.40f, 0.04f) || disc(0.76f, 0.40f, 0.04f) ||
        (std::fabs(u - 0.40f) * w <= 0.025f * h && std::fabs(v - 0.58f) <= 0.08f) ||
        (std::fabs(v - 0.58f) * h <= 0.025f * h && std::fabs(u - 0.40f) * w <= 0.08f * h) ||
        InBox(x, y, 0.20f * w, 0.11f * h, 0.36f * w, 0.18f * h, 0.03f * h) ||
        InBox(x, y, 0.64f * w, 0.11f * h, 0.80f * w, 0.18f * h, 0.03f * h) ||
        InBox(x, y, 0.23f * w, 0.01f * h, 0.33f * w, 0.10f * h, 0.03f * h) ||
        InBox(x, y, 0.67f * w, 0.01f * h, 0.77f * w, 0.10f * h, 0.03f * h);
    if (control)
        return 2;
    const bool body = InBox(x, y, 0.16f * w, 0.19f * h, 0.84f * w, 0.66f * h, 0.14f * h) ||
                      InEllipse(x, y, 0.26f * w, 0.66f * h, 0.11f * w, 0.30f * h) ||
                      InEllipse(x, y, 0.74f * w, 0.66f * h, 0.11f * w, 0.30f * h);
    return body ? 1 : 0;
}

// Whether the label's pixel font covers the point: the label is scaled by
// whole pixels to about half the height and centred.
bool InLabel(const std::string& label, float x, float y, float w, float h)
{
    const float cell = float(kPixelGlyphWidth + 1);
    const float textWidth = cell * float(label.size()) - 1.0f;
    const float scale = std::max(1.0f, std::floor(std::min(h * 0.5f / kPixelGlyphHeight, w * 0.7f / textWidth)));
    const float left = std::floor((w - textWidth * scale) * 0.5f);
    const float top = std::floor((h - kPixelGlyphHeight * scale) * 0.5f);
    const int gx = int(std::floor((x - left) / scale)), gy = int(std::floor((y - top) / scale));
    if (x < left || y < top || gy >= int(kPixelGlyphHeight))
        return false;
    const size_t index = size_t(gx) / size_t(cell);
    const int column = gx % int(cell);
    if (index >= label.size() || column >= int(kPixelGlyphWidth))
        return false;
    return (PixelGlyph(label[index])[gy] >> (kPixelGlyphWidth - 1 - column)) & 1;
}
} // namespace

SRgbaPicture PaintSprite(const SSpriteSource& s)
{
    const float w = float(s.width), h = float(s.height);
    const SColour colour = FromArgb(s.colour), second = FromArgb(s.second), third = FromArgb(s.third);
    const SColour none;
    switch (s.kind)
    {
    case ESpriteKind::Fill:
        return Render(s.width, s.height, [&](float, float) { return colour; });
    case ESpriteKind::Frame:
        return Render(s.width, s.height, [&](float x, float y) {
            const float e = float(s.thickness);
            return x < e || y < e || x > w - e || y > h - e ? second : colour;
        });
    case ESpriteKind::Gradient:
        return Render(s.width, s.height, [&](float x, float y) {
            return Lerp(colour, second, s.direction == EDirection::Horizontal ? x / w : y / h);
        });
    case ESpriteKind::Rule:
        // Stretched over a whole row of a dialog, the sprite's height
        // becomes the row's: only the thin line across its middle shows.
        return Render(s.width, s.height, [&](float x, float y) {
            const float half = float(s.thickness) * 0.5f;
            return std::fabs(y - h * 0.5f) <= half ? Lerp(colour, second, 1.0f - std::fabs(2.0f * x / w - 1.0f)) : none;
        });
    case ESpriteKind::Arrow:
    {
        // A triangle pointing its way, a texel of margin around it.
        float t[6];
        const float l = 1.0f, r = w - 1.0f, top = 1.0f, b = h - 1.0f, mx = w * 0.5f, my = h * 0.5f;
        switch (s.direction)
        {
        case EDirection::Up: t[0] = mx, t[1] = top, t[2] = r, t[3] = b, t[4] = l, t[5] = b; break;
        case EDirection::Down: t[0] = l, t[1] = top, t[2] = r, t[3] = top, t[4] = mx, t[5] = b; break;
        case EDirection::Left: t[0] = l, t[1] = my, t[2] = r, t[3] = top, t[4] = r, t[5] = b; break;
        default: t[0] = l, t[1] = top, t[2] = r, t[3] = my, t[4] = l, t[5] = b; break;
        }
        return Render(s.width, s.height, [&](float x, float y) { return InTriangle(x, y, t) ? colour : none; });
    }
    case ESpriteKind::Circle:
        return Render(s.width, s.height, [&](float x, float y) {
            const float radius = std::min(w, h) * 0.5f - 0.5f;
            const float d = std::hypot(x - w * 0.5f, y - h * 0.5f);
            const bool in = d <= radius && (s.thickness == 0 || d >= radius - float(s.thickness));
            return in ? colour : none;
        });
    case ESpriteKind::Button:
        return Render(s.width, s.height, [&](float x, float y) {
            const bool face = s.shape == EButtonShape::Circle
                                  ? std::hypot(x - w * 0.5f, y - h * 0.5f) <= std::min(w, h) * 0.5f - 0.5f
                                  : InRounded(x, y, w, h, std::min(w, h) * 0.25f);
            if (!face)
                return none;
            return !s.label.empty() && InLabel(s.label, x, y, w, h) ? second : colour;
        });
    case ESpriteKind::Portrait:
        return Render(s.width, s.height, [&](float x, float y) {
            // A head and shoulders against a vertical gradient.
            const float head = std::hypot((x - w * 0.5f) / (w * 0.2f), (y - h * 0.38f) / (h * 0.2f));
            const float body = std::hypot((x - w * 0.5f) / (w * 0.38f), (y - h * 1.0f) / (h * 0.38f));
            return head <= 1.0f || body <= 1.0f ? colour : Lerp(second, third, y / h);
        });
    case ESpriteKind::Gamma:
        return Render(s.width, s.height, [&](float x, float y) {
            // A disc in each half: the left one barely above the
            // background, the right one clearly.
            const float r = std::min(w * 0.5f, h) * 0.3f;
            if (InEllipse(x, y, w * 0.25f, h * 0.5f, r, r))
                return second;
            if (InEllipse(x, y, w * 0.75f, h * 0.5f, r, r))
                return third;
            return colour;
        });
    case ESpriteKind::Pad:
        return Render(s.width, s.height, [&](float x, float y) {
            const int part = PadPart(x, y, w, h);
            return part == 2 ? second : part == 1 ? colour : none;
        });
    }
    return Render(s.width, s.height, [&](float, float) { return none; });
}
