// Colour conversions: tables of cases with every tie of the hexcone model,
// and a round trip over random colours.
#include "ui/UIColors.h"
#include "ui/UIHelpers.h"
#include "NotANumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{

int Channel(uint32_t colour, int shift)
{
    return int((colour >> shift) & 0xFF);
}
} // namespace

TEST(UIColors, RgbToHslDecidesTiesRedFirstThenGreen)
{
    struct SCase
    {
        float r, g, b;
        float hue, saturation, lightness;
    };
    const SCase cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f},        // grey: hue 0.5
        {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},        // green and blue tie: the green case
        {0.0f, 1.0f, 0.0f, 1.0f / 3.0f, 1.0f, 1.0f}, // red and blue tie: the red case
        {0.0f, 0.0f, 1.0f, 2.0f / 3.0f, 1.0f, 1.0f}, // red and green tie: the red case
        {1.0f, 1.0f, 0.0f, 1.0f / 6.0f, 1.0f, 1.0f}, // blue the smallest
        {0.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 5.0f / 6.0f, 1.0f, 1.0f},
        {0.8f, 0.4f, 0.2f, 0.0555556f, 0.75f, 0.8f},
    };
    for (const SCase& c : cases)
    {
        float h, s, l;
        RgbToHsl(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.hue, 1e-5f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.saturation, 1e-5f) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(l, c.lightness) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(UIColors, HslToRgbSectorsAndTheEndsOfTheHue)
{
    struct SCase
    {
        float h, s, l;
        float r, g, b;
    };
    const SCase cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f}, // hue 1 is hue 0
        {kNaN, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f}, // not a number: the last sector, fraction 1
        {0.25f, 0.0f, 0.6f, 0.6f, 0.6f, 0.6f}, // no saturation: grey
        {1.0f / 3.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 0.5f},
        {2.0f / 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {1.5f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f}, // beyond 1: the last sector's formula
    };
    for (const SCase& c : cases)
    {
        float r, g, b;
        HslToRgb(c.h, c.s, c.l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-5f) << c.h;
        EXPECT_NEAR(g, c.g, 1e-5f) << c.h;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.h;
    }
}

TEST(UIColors, PackingTruncatesAndClamps)
{
    struct SCase
    {
        Vec4 colour;
        uint32_t three;
        uint32_t four;
    };
    const SCase cases[] = {
        {Vec4(1.2f, -0.3f, 0.5f, 1.0f), 0xFFFF0080u, 0xFFFF0080u},
        {Vec4(0.0f, 0.0f, 0.0f, 0.0f), 0xFF000000u, 0x00000000u},
        {Vec4(kNaN, 1.0f, 0.0019f, 2.0f), 0xFF00FF00u, 0xFF00FF00u}, // 0.98 truncates to 0
        {Vec4(0.0021f, 0.5f, 1e30f, -1e30f), 0xFF0180FFu, 0x000180FFu},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(Float3ToArgb(Vec3(c.colour.x, c.colour.y, c.colour.z)), c.three) << std::hex << c.three;
        EXPECT_EQ(Float4ToArgb(c.colour), c.four) << std::hex << c.four;
    }
    EXPECT_EQ(ArgbToFloat4(0x80FF0000u).w, 128.0f * 0.003921569f);
    // Two transparent colours blend into an opaque one.
    EXPECT_EQ(LerpColor(0x00000000u, 0x00FF0000u, 0.5f), 0xFF800000u);
}

TEST(UIColors, ArgbThroughHslComesBackWithinOneStep)
{
    std::mt19937 random(17);
    for (int i = 0; i < 2000; ++i)
    {
        const uint32_t colour = uint32_t(random());
        float h, s, l;
        ArgbToHsl(colour, h, s, l);
        ASSERT_GE(h, 0.0f);
        ASSERT_LE(h, 1.0f);
        const uint32_t back = HslToArgb(h, s, l);
        EXPECT_EQ(back >> 24, 0xFFu);
        for (int shift : {16, 8, 0})
            EXPECT_LE(std::abs(Channel(back, shift) - Channel(colour, shift)), 1) << std::hex << colour;
    }
    // Out of range inputs stay inside their channels.
    EXPECT_EQ(HslToArgb(0.0f, 1.0f, 3.0f) & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(HslToArgb(0.0f, 1.0f, 3.0f), 0xFFFF0000u);
}

TEST(UIColors, PackColorWithIntensityRoundsHalvesToEven)
{
    struct SCase
    {
        float r, g, b, a;
        uint32_t argb;
        float intensity;
    };
    const SCase cases[] = {
        {2.0f, 1.0f, 0.5f, 1.0f, 0xFFFF8040u, 2.0f},
        {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u, 1.0f},
        {-1.0f, 0.2f, kNaN, 3.0f, 0xFF003300u, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u, 1.0f},
    };
    for (const SCase& c : cases)
    {
        const SPackedColor packed = PackColorWithIntensity(c.r, c.g, c.b, c.a);
        EXPECT_EQ(packed.argb, c.argb) << std::hex << c.argb;
        EXPECT_EQ(packed.intensity, c.intensity);
    }
}
