/*
 * Packs float colours into bytes plus an intensity, rotates vectors and tests values against a
 * widened band; the functions are independent and stateless.
 */
#include "ui/UIHelpers.h"

#include <cmath>

SPackedColor PackColorWithIntensity(float r, float g, float b, float a)
{
    SPackedColor out;
    const float largest = std::fmax(r, std::fmax(g, b));
    // The colour (2, 1, 0.5) gives intensity 2 and the bytes 255, 128 and 64.
    if (largest > 1.0f)
    {
        out.intensity = largest;
        r /= largest;
        g /= largest;
        b /= largest;
    }
    // Rounded in the current (nearest, ties to even) mode: 127.5 gives 128.
    auto byte = [](float x) -> uint32_t {
        // Written as a negation so that NaN also ends here, before the conversion to an integer.
        if (!(x > 0.0f))
            return 0;
        if (x > 1.0f)
            x = 1.0f;
        return uint32_t(std::nearbyint(x * 255.0f));
    };
    out.argb = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
    return out;
}

Vec2& RotateVector2D(Vec2& out, const Vec2& in, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = in.x;
    const float y = in.y;
    out.x = x * c - y * s;
    out.y = x * s + y * c;
    return out;
}

bool IsWithinBand(float value, float first, float second, float tolerance)
{
    float low = first - tolerance;
    float high = second + tolerance;
    // Bounds 10 and 4 with tolerance 1 give 3..11.
    if (first >= second)
    {
        low = second - tolerance;
        high = first + tolerance;
    }
    return value >= low && !(value > high);
}
