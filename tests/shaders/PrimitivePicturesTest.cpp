// The primitive drawer's line shaders, the text shaders and the HUD gamma.
#include "ShaderPictureFixture.h"

#include "resources/ObjectShaderParams.h"
#include "resources/PassShaderKeys.h"

namespace shader_pictures
{
namespace
{
using gl_test::SUtilVertex;

uint8_t Param(const char* name)
{
    return FindObjectShaderParam(String(name));
}

// The drawer's keys in table order (8 opaque, 24 translucent).
std::vector<std::string> LineKeys()
{
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < kLineOpaqueShaderCount; ++i)
        keys.push_back(GetLineOpaqueShaderKey(i).GetText());
    for (uint32_t i = 0; i < kLineTranslucentShaderCount; ++i)
        keys.push_back(GetLineTranslucentShaderKey(i).GetText());
    return keys;
}

TEST_F(ShaderPictureTest, LinePrimitivesInEveryOpaqueAndTranslucentPermutation)
{
    constexpr uint32_t kCellW = 40;
    constexpr uint32_t kCellH = 44;
    gl_test::CShaderRig& rig = Rig(8 * kCellW, 4 * kCellH);
    ASSERT_TRUE(rig.ok);
    const std::vector<std::string> keys = LineKeys();
    ASSERT_EQ(keys.size(), 32u);
    rig.Clear(0.25f, 0.25f, 0.25f, 1.0f);
    rig.Device().SetRasterizerPreset(2);
    // Scene depth for the soft edges: further away towards the right.
    std::vector<uint8_t> depth(size_t(rig.Width()) * rig.Height() * 4);
    for (uint32_t y = 0; y < rig.Height(); ++y)
        for (uint32_t x = 0; x < rig.Width(); ++x)
            depth[(size_t(y) * rig.Width() + x) * 4] = uint8_t(128 + (x % kCellW) * 3);
    rig.Device().SetPixelResource(15, rig.MakeTexture(rig.Width(), rig.Height(), depth));
    rig.Device().SetPixelResource(0, rig.MakeTexture(8, 8, Pattern(8, 8)));
    // Cell pixels to clip space; view depth 1 / (2 - z).
    SViewBlock view(kCellW, kCellH);
    view.r[18][0] = 1.0f;
    view.r[18][2] = -2.0f;
    rig.SetViewRegisters(view.r);

    for (uint32_t i = 0; i < keys.size(); ++i)
    {
        const std::string& key = keys[i];
        const int32_t left = int32_t(i % 8 * kCellW);
        const int32_t top = int32_t(i / 8 * kCellH);
        rig.Device().SetViewportRect(left, top, left + int32_t(kCellW), top + int32_t(kCellH));
        const bool add = key.find("BLEND_MODE_ADD") != std::string::npos;
        rig.Device().SetBlendPreset(key.rfind("lineOpaque", 0) == 0 ? 1 : add ? 9 : 7);
        ASSERT_TRUE(rig.UseShader(key));
        // Transformed batches move 4 pixels right and 2 up.
        ASSERT_TRUE(rig.SetObjectConstants(key, {{Param("ObjectToWorld"), {1, 0, 0, 4, 0, 1, 0, 2, 0, 0, 1, 0}},
                                                 {Param("SoftnessDistanceParam"), {6.25f}}}));
        const float z = 0.5f;
        rig.DrawUtil({{4, 4, z, 0xC0FF2020, 0, 1},
                      {34, 4, z, 0xC020FF20, 1, 1},
                      {19, 38, z, 0xC02020FF, 0.5f, 0}},
                     3);
        rig.DrawUtil({{2, 40, z, 0xFFFFFFFF, 0, 0}, {38, 40, z, 0xFFFFFF00, 1, 0}}, 2);
    }
    EXPECT_TRUE(golden::MatchesGolden("line_permutations", rig.ReadTarget(), rig.Width(), rig.Height(), {2, 60}));
}

// A page of two 8 x 8 glyphs: a frame and a cross, white with coverage in
// alpha.
std::vector<uint8_t> GlyphPage()
{
    std::vector<uint8_t> page(16 * 8 * 4, 0);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
        {
            const uint32_t gx = x % 8;
            const bool frame = x < 8 && (gx == 1 || gx == 6 || y == 1 || y == 6) && gx >= 1 && gx <= 6 && y >= 1 &&
                               y <= 6;
            const bool cross = x >= 8 && (gx == y || gx == 7 - y) && y >= 1 && y <= 6;
            uint8_t* p = &page[(size_t(y) * 16 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = frame || cross ? 255 : 0;
        }
    return page;
}

TEST_F(ShaderPictureTest, ATextLineInBothFontShaders)
{
    gl_test::CShaderRig& rig = Rig(160, 64);
    ASSERT_TRUE(rig.ok);
    rig.Clear(0.3f, 0.5f, 0.7f, 1.0f);
    rig.Device().SetRasterizerPreset(2);
    rig.Device().SetBlendPreset(7);
    rig.Device().SetPixelResource(0, rig.MakeTexture(16, 8, GlyphPage()));
    rig.SetViewRegisters(SViewBlock(160, 64).r);
    // Glyph quads of 16 x 16 pixels from the page (y up, as text draws).
    auto line = [](float y, uint32_t colour) {
        std::vector<SUtilVertex> vertices;
        for (uint32_t i = 0; i < 8; ++i)
        {
            const float x0 = 8.0f + 18.0f * float(i);
            const float u0 = (i % 2) * 0.5f;
            const SUtilVertex c0{x0, y + 16, 0, colour, u0, 0}, c1{x0 + 16, y + 16, 0, colour, u0 + 0.5f, 0},
                c2{x0, y, 0, colour, u0, 1}, c3{x0 + 16, y, 0, colour, u0 + 0.5f, 1};
            for (const SUtilVertex& v : {c0, c2, c1, c1, c2, c3})
                vertices.push_back(v);
        }
        return vertices;
    };
    ASSERT_TRUE(rig.UseShader("font"));
    ASSERT_TRUE(rig.SetObjectConstants("font", {{Param("FontStereoShift"), {0.0f}}}));
    rig.DrawUtil(line(40, 0xFFFFE040), 3);
    ASSERT_TRUE(rig.UseShader("font//OUTLINE"));
    ASSERT_TRUE(rig.SetObjectConstants("font//OUTLINE", {{Param("FontStereoShift"), {0.0f}},
                                                         {Param("FontUVOffset"), {1.0f / 16, 0, 0, 1.0f / 8}}}));
    rig.DrawUtil(line(8, 0xFFFFE040), 3);
    EXPECT_TRUE(golden::MatchesGolden("text_font_and_outline", rig.ReadTarget(), 160, 64, {2, 40}));
}

TEST_F(ShaderPictureTest, HudGammaAppliesTheInverseGammaOfTheViewBlockToColourTimesTexture)
{
    gl_test::CShaderRig& rig = Rig(128, 48);
    ASSERT_TRUE(rig.ok);
    rig.Device().SetRasterizerPreset(2);
    ASSERT_TRUE(rig.UseShader("hudGamma"));
    // An untextured batch samples the white default, as the renderer binds it.
    rig.Device().SetPixelResource(0, rig.MakeTexture(1, 1, {255, 255, 255, 255}));
    // A grey ramp from black to white, once per gamma.
    auto quad = [](float y0, float y1, uint32_t left, uint32_t right) {
        return std::vector<SUtilVertex>{{0, y1, 0, left, 0, 0},  {128, y1, 0, right, 1, 0}, {0, y0, 0, left, 0, 1},
                                        {128, y1, 0, right, 1, 0}, {0, y0, 0, left, 0, 1},  {128, y0, 0, right, 1, 1}};
    };
    for (const auto& [inverseGamma, y0] : {std::pair{1.0f, 32.0f}, std::pair{1.0f / 2.2f, 16.0f}})
    {
        rig.SetViewRegisters(SViewBlock(128, 48, inverseGamma).r);
        rig.DrawUtil(quad(y0, y0 + 16, 0xFF000000, 0xFFFFFFFF), 3);
    }
    // A picture (the gamma test is one): its texels times the vertex
    // colour, under the same inverse gamma.
    const std::vector<uint8_t> texels = Pattern(8, 8);
    rig.Device().SetPixelResource(0, rig.MakeTexture(8, 8, texels));
    rig.DrawUtil(quad(0, 16, 0xFF808080, 0xFF808080), 3);
    const std::vector<uint8_t> picture = rig.ReadTarget();
    auto red = [&](uint32_t x, uint32_t y) { return int(picture[(size_t(y) * 128 + x) * 4]); };
    // The middle column: 0.5 with gamma 1 at the top, 0.5^(1/2.2) below.
    EXPECT_NEAR(red(64, 4), 128, 2);
    EXPECT_NEAR(red(64, 20), 186, 2);
    // The textured band: texel column 4 of 8 (red 145) at half colour,
    // 0.284^(1/2.2).
    const float texel = float(texels[4 * 4]) / 255.0f * (128.0f / 255.0f);
    EXPECT_NEAR(red(72, 40), int(std::pow(texel, 1.0f / 2.2f) * 255.0f + 0.5f), 3);
    EXPECT_TRUE(golden::MatchesGolden("hud_gamma", picture, 128, 48, {2, 10}));
}
} // namespace
} // namespace shader_pictures
