/*
 * Converts between packed ARGB integers, float channels and the hue, saturation and lightness
 * triple. Channel unpacks one byte to a float; ToByte and Pack go the other way, clamping so that
 * no channel reaches its neighbour's bits. ScaleAlpha leaves the colour bytes packed and rewrites
 * only the top one.
 */
#include "ui/UIColors.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kByteToFloat = 0.003921569f;
constexpr float kSixth = 0.16666667f;

float Channel(uint32_t colour, int shift)
{
    return float((colour >> shift) & 0xFFu) * kByteToFloat;
}

// int(x * 255 + 0.5) truncated toward zero, inside 0..255. The range test
// comes first: converting a value out of int's range (or a NaN) is undefined.
uint32_t ToByte(float x)
{
    const float v = x * 255.0f + 0.5f;
    // The negated test also catches a NaN, which fails every comparison, and gives 0 for it.
    if (!(v >= 1.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint32_t(int(v));
}

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Each argument must already be within 0..255, or it would spill into the channel above.
    return a << 24 | r << 16 | g << 8 | b;
}
} // namespace

Vec4 ArgbToFloat4(uint32_t colour)
{
    return Vec4(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), Channel(colour, 24));
}

Vec3 ArgbToFloat3(uint32_t colour)
{
    return Vec3(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0));
}

uint32_t Float3ToArgb(const Vec3& colour)
{
    return Pack(255, ToByte(colour.x), ToByte(colour.y), ToByte(colour.z));
}

uint32_t Float4ToArgb(const Vec4& colour)
{
    return Pack(ToByte(colour.w), ToByte(colour.x), ToByte(colour.y), ToByte(colour.z));
}

uint32_t ChannelToByte(float channel)
{
    return uint32_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t)
{
    const Vec3 from = ArgbToFloat3(a);
    const Vec3 to = ArgbToFloat3(b);
    // A t outside 0..1 extrapolates and ToByte clamps the result. Black to white at 0.5 gives
    // 0xFF808080.
    return Float3ToArgb(Vec3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                             from.z + (to.z - from.z) * t));
}

void RgbToHsl(float r, float g, float b, float& hue, float& saturation, float& lightness)
{
    const float smallest = std::fmin(r, std::fmin(g, b));
    const float largest = std::fmax(r, std::fmax(g, b));
    lightness = largest;
    // A grey, black included, leaves here, as the divisions by the range and by the largest
    // channel below would be 0 / 0.
    if (smallest == largest)
    {
        hue = 0.5f;
        saturation = 0.0f;
        return;
    }
    float base;
    float d;
    if (r == smallest)
    {
        // The base is the hue, in sixths, at which the two larger channels are equal; d moves it
        // by up to one sixth either way. Pure green gives (3 - 1) / 6, a third, and pure blue (3 +
        // 1) / 6, two thirds.
        base = 3.0f;
        d = g - b;
    }
    else if (g == smallest)
    {
        base = 5.0f;
        d = b - r;
    }
    else
    {
        base = 1.0f;
        d = r - g;
    }
    const float range = largest - smallest;
    hue = (base - d / range) * kSixth;
    if (hue < 0.0f || std::isnan(hue))
        hue += 1.0f;
    saturation = range / largest;
}

void HslToRgb(float hue, float saturation, float lightness, float& r, float& g, float& b)
{
    if (saturation == 0.0f)
    {
        r = g = b = lightness;
        return;
    }
    // Hue 1 keeps these values and gives pure red. Through floor it would get fraction 0, and the
    // last branch would make magenta of it.
    float sector = 5.0f;
    float f = 1.0f;
    if (hue != 1.0f && !std::isnan(hue))
    {
        sector = std::floor(hue * 6.0f);
        f = hue * 6.0f - sector;
    }
    // For hue 0.25 with saturation and lightness 1, the sector is 1 and f is 0.5, so the channels
    // are 0.5, 1 and 0.
    const float p = lightness * (1.0f - saturation);
    const float q = lightness * (1.0f - saturation * f);
    const float t = lightness * (1.0f - saturation * (1.0f - f));
    if (sector == 0.0f)
        r = lightness, g = t, b = p;
    else if (sector == 1.0f)
        r = q, g = lightness, b = p;
    else if (sector == 2.0f)
        r = p, g = lightness, b = t;
    else if (sector == 3.0f)
        r = p, g = q, b = lightness;
    else if (sector == 4.0f)
        r = t, g = p, b = lightness;
    else
        r = lightness, g = p, b = q;
}

void ArgbToHsl(uint32_t colour, float& hue, float& saturation, float& lightness)
{
    RgbToHsl(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), hue, saturation, lightness);
}

uint32_t HslToArgb(float hue, float saturation, float lightness)
{
    float r, g, b;
    HslToRgb(hue, saturation, lightness, r, g, b);
    return Pack(255, ToByte(r), ToByte(g), ToByte(b));
}

uint32_t ScaleAlpha(uint32_t colour, float factor)
{
    const float alpha = factor * float(colour >> 24) + 0.5f;
    // A factor outside 0..1 would carry the alpha out of its byte.
    uint32_t byte = 0;
    // A NaN fails both tests and leaves 0. Alpha 255 with factor 0.5 gives 128.
    if (alpha >= 255.0f)
        byte = 255;
    else if (alpha >= 1.0f)
        byte = uint32_t(int(alpha));
    return byte << 24 | (colour & 0x00FFFFFFu);
}
