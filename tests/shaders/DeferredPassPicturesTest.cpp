// The deferred pipeline's material, ambient-occlusion and post-processing
// passes drawn with the constants the renderer uploads.
#include "DeferredScene.h"

#include "resources/ObjectShaderParams.h"

#include <cmath>
#include <cstring>

namespace shader_pictures
{
namespace
{
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

std::vector<uint8_t> Flat(uint32_t width, uint32_t height, uint8_t value)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, value);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return rgba;
}

// The "Mesh" vertex (32 bytes): position, tangent and normal as
// R10G10B10A2 of n / 2 + 1 / 2, colour RGBA8, two half-float and two
// 16-bit signed coordinates.
struct SMeshVertex
{
    float position[3];
    uint32_t tangent;
    uint32_t colour;
    uint32_t normal;
    uint16_t uv0[2];
    int16_t uv1[2];
};
static_assert(sizeof(SMeshVertex) == 32);
constexpr uint8_t kLayoutMesh = 0;

uint32_t PackUnitVector(float x, float y, float z)
{
    auto ten = [](float v) { return uint32_t(std::lround((v * 0.5f + 0.5f) * 1023.0f)) & 0x3FF; };
    return ten(x) | ten(y) << 10 | ten(z) << 20 | 3u << 30;
}

// A quad over the whole target at depth 0.5 facing the camera (normal +z),
// as a triangle list, in the clip space of an identity view-projection.
std::vector<SMeshVertex> ScreenQuadMesh()
{
    const float corners[6][2] = {{-1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    std::vector<SMeshVertex> vertices;
    // Texture coordinates 0..1 across, v down (half floats 0 and 1).
    auto half = [](float v) { return uint16_t(v > 0.5f ? 0x3C00 : 0x0000); };
    for (const auto& c : corners)
        vertices.push_back(SMeshVertex{{c[0], c[1], 0.5f},
                                       PackUnitVector(1, 0, 0),
                                       0xFFFFFFFFu,
                                       PackUnitVector(0, 0, 1),
                                       {half(c[0] * 0.5f + 0.5f), half(0.5f - c[1] * 0.5f)},
                                       {0, 0}});
    return vertices;
}

// Identity view-projection (registers are columns) and camera columns.
SViewBlock IdentityView(float inverseGamma = 1.0f)
{
    SViewBlock view(1, 1, inverseGamma);
    std::memset(view.r, 0, sizeof(view.r));
    for (int i = 0; i < 4; ++i)
        view.r[i][i] = 1.0f;
    view.r[8][0] = view.r[9][1] = view.r[10][2] = 1.0f;
    view.r[18][0] = -1.0f;   // view depth = 1 / z: any positive value
    view.r[37][0] = inverseGamma;
    return view;
}

uint8_t Param(const char* name)
{
    return FindObjectShaderParam(String(name));
}

class DeferredPassTest : public ShaderPictureTest
{
protected:
    void DrawMesh(gl_test::CShaderRig& rig, const std::string& key)
    {
        ASSERT_TRUE(rig.UseShader(key));
        ASSERT_TRUE(rig.SetObjectConstants(key, {{Param("ObjectToWorld"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
                                                 {Param("fColoring"), {1, 1, 1, 1}},
                                                 {Param("fSpecularMultiplier"), {1}},
                                                 {Param("fAOMultiplier"), {1}}}));
        const std::vector<SMeshVertex> quad = ScreenQuadMesh();
        rig.DrawVertices(quad.data(), uint32_t(quad.size()), sizeof(SMeshVertex), kLayoutMesh, 3);
    }
};

TEST_F(DeferredPassTest, TheNormalPassWritesTheViewNormalAndTheComposeLightsTheDiffuse)
{
    gl_test::CShaderRig& rig = Rig(kWidth, kHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView().r);
    rig.Device().SetPixelResource(0, rig.MakeTexture(kWidth, kHeight, Flat(kWidth, kHeight, 128)));
    DrawMesh(rig, "opaque/ONLY_NORMALS");
    const std::vector<uint8_t> normals = rig.ReadTarget();
    EXPECT_NEAR(normals[0], 128, 1);
    EXPECT_NEAR(normals[1], 128, 1);
    EXPECT_EQ(normals[2], 255);

    // Light 0.5 and occlusion 0.5 halve the diffuse twice; unlit keeps it.
    std::vector<float> light(kWidth * kHeight * 4, 0.5f), occlusion(kWidth * kHeight, 0.5f);
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(kWidth, kHeight, 4, light));
    rig.Device().SetPixelResource(16, rig.MakeFloatTexture(kWidth, kHeight, 1, occlusion));
    rig.Device().SetPixelResource(1, rig.MakeTexture(kWidth, kHeight, Flat(kWidth, kHeight, 0)));
    DrawMesh(rig, "opaque");
    const std::vector<uint8_t> lit = rig.ReadTarget();
    EXPECT_NEAR(lit[0], 128 * 0.25, 1);
    EXPECT_EQ(lit[3], 0) << "opaque pixels are no sky for the sun shafts";
    DrawMesh(rig, "opaque/NO_LIGHTING");
    EXPECT_NEAR(rig.ReadTarget()[0], 128, 1);
}

TEST_F(DeferredPassTest, AmbientOcclusionDarkensACornerAndLeavesAnOpenFloor)
{
    gl_test::CShaderRig& rig = Rig(kWidth, kHeight);
    ASSERT_TRUE(rig.ok);
    const CDeferredCamera camera(kWidth, kHeight);
    rig.SetViewRegisters(camera.ViewBlock().r);
    // View depths: a wall at 10 whose right half steps forward to 9.
    std::vector<float> depth(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            depth[y * kWidth + x] = x < kWidth / 2 ? 10.0f : 9.0f;
    rig.Device().SetPixelResource(15, rig.MakeFloatTexture(kWidth, kHeight, 1, depth));
    std::vector<uint8_t> normals(kWidth * kHeight * 4, 128);
    for (size_t i = 2; i < normals.size(); i += 4)
        normals[i] = normals[i + 1] = 255;
    rig.Device().SetPixelResource(12, rig.MakeTexture(kWidth, kHeight, normals));
    ASSERT_TRUE(rig.UseShader("ppSSAO"));
    const float a = camera.a, b = camera.b, radius = 0.08f;
    const std::array<float, 4> whole = WholeViewport();
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3],
                         0, 0, 1, 1,             // texture rectangle
                         0, 0, 0, 0,
                         -2 * a, 2 * b, a, -b,
                         radius, radius * kWidth / kHeight, 0, 0.001f,
                         -0.04f, 0, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> ao = rig.ReadTarget();
    const uint32_t y = kHeight / 2;
    EXPECT_GE(Red(ao, kWidth, 2, y), 250) << "the open floor far from the step";
    EXPECT_LT(Red(ao, kWidth, kWidth / 2 - 2, y), Red(ao, kWidth, 2, y) - 20) << "the foot of the step";
}

TEST_F(DeferredPassTest, WithPostProcessingOffToneMappingAppliesOnlyTheGamma)
{
    gl_test::CShaderRig& rig = Rig(kWidth, kHeight);
    ASSERT_TRUE(rig.ok);
    const float inverseGamma = 1.0f / 2.2f;
    rig.SetViewRegisters(IdentityView(inverseGamma).r);
    std::vector<uint8_t> scene = Pattern(kWidth, kHeight);
    rig.Device().SetPixelResource(12, rig.MakeTexture(kWidth, kHeight, scene));
    ASSERT_TRUE(rig.UseShader("ppToneMapping//POST_PROCESS_OFF"));
    std::vector<float> block(14 * 4, 0.0f);
    const std::array<float, 4> whole = WholeViewport();
    std::copy(whole.begin(), whole.end(), block.begin());
    block[4 + 2] = block[4 + 3] = 1.0f;   // the scene's texture rectangle
    rig.SetRegisters(1, block);
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    for (size_t i = 0; i < out.size(); i += 4)
        for (int c = 0; c < 3; ++c)
        {
            const double expected = std::pow(scene[i + c] / 255.0, inverseGamma) * 255.0;
            ASSERT_NEAR(out[i + c], expected, 1.5) << "pixel " << i / 4;
        }
}

TEST_F(DeferredPassTest, TheGlowBlurKeepsAFlatImageFlat)
{
    gl_test::CShaderRig& rig = Rig(kWidth, kHeight);
    ASSERT_TRUE(rig.ok);
    rig.Device().SetPixelResource(12, rig.MakeTexture(kWidth, kHeight, Flat(kWidth, kHeight, 100)));
    ASSERT_TRUE(rig.UseShader("ppBlur"));
    const std::array<float, 4> whole = WholeViewport();
    const float r = 6.0f / kWidth;
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], 0, 0, 1, 1, 1 - 0.5f / kWidth, 1 - 0.5f / kHeight,
                         0, 0, 1.4652f * r, 0, 0.7916f * r, 0, 0.3661f * r, 0, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    for (size_t i = 0; i < out.size(); i += 4)
        ASSERT_NEAR(out[i], 100, 1) << "pixel " << i / 4;
}

TEST_F(DeferredPassTest, FxaaChangesPixelsOnlyNearEdges)
{
    gl_test::CShaderRig& rig = Rig(kWidth, kHeight);
    ASSERT_TRUE(rig.ok);
    // A hard diagonal edge with a gentle gradient on each side.
    std::vector<uint8_t> image(kWidth * kHeight * 4, 255);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &image[(y * kWidth + x) * 4];
            p[0] = p[1] = p[2] = uint8_t((x > y ? 200 : 20) + x / 8);
        }
    rig.Device().SetPixelResource(0, rig.MakeTexture(kWidth, kHeight, image));
    ASSERT_TRUE(rig.UseShader("fxaa"));
    const std::array<float, 4> whole = WholeViewport(), uv = ScreenRect(0, 0, 1, 1);
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3], 1.0f / kWidth,
                         1.0f / kHeight, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    uint32_t changed = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const size_t i = (y * kWidth + x) * 4;
            if (std::abs(int(x) - int(y)) > 2)
                ASSERT_EQ(out[i], image[i]) << x << ", " << y;
            else if (out[i] != image[i])
                ++changed;
        }
    EXPECT_GT(changed, kHeight / 2) << "the edge is smoothed";
}


TEST_F(DeferredPassTest, TheChainLightsComposesToneMapsAndSmoothsTheSphereOnTheFloor)
{
    // Lights into a float lighting buffer, the opaque compose of a checked
    // diffuse over it, tone mapping with a vignette, then FXAA (reviewed
    // golden; each stage's output is the next one's input).
    const CDeferredCamera camera(160, 90);
    gl_test::CShaderRig& rig = Rig(camera.width, camera.height);
    ASSERT_TRUE(rig.ok);
    const uint32_t w = camera.width, h = camera.height;
    rig.Clear(0, 0, 0, 0);
    rig.SetViewRegisters(camera.ViewBlock().r);
    SGBuffer::SphereOnFloor(camera).Bind(rig, camera);
    std::vector<float> sun = {0.7f, 0.7f, 0.6f, 0.5f, 0, 0, 0, 0, -0.5f, -0.8f, -0.3f, 0};
    sun.resize(19 * 4, 0.0f);
    ASSERT_TRUE(rig.UseShader("deferredLight\\DIRECTIONAL"));
    rig.SetRegisters(1, sun);
    rig.DrawSimplePos4(ScreenTriangle(), 3);
    rig.Device().SetBlendPreset(9);
    std::vector<float> point = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Append(point, {1.0f, 0.5f, 0.2f, 0.5f, 0, 0, 0, 0, -1.2f, -0.6f, -4.0f, 0, -1.0f / 3.0f, 1, 0, 0});
    ASSERT_TRUE(rig.UseShader("deferredLight\\POINT"));
    rig.SetRegisters(1, point);
    rig.DrawSimplePos4({-3, -1, 0, 0, 1, -1, 0, 0, 1, 3, 0, 0}, 3);
    const std::vector<uint8_t> lighting = rig.ReadTarget();

    std::vector<float> light(lighting.size());
    for (size_t i = 0; i < light.size(); ++i)
        light[i] = lighting[i] / 255.0f;
    rig.Device().SetBlendPreset(1);
    rig.SetViewRegisters(IdentityView().r);
    std::vector<uint8_t> checks(size_t(w) * h * 4, 255);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &checks[(size_t(y) * w + x) * 4];
            const bool dark = ((x / 10) + (y / 10)) % 2 != 0;
            p[0] = dark ? 120 : 230;
            p[1] = dark ? 120 : 220;
            p[2] = dark ? 130 : 200;
        }
    rig.Device().SetPixelResource(0, rig.MakeTexture(w, h, checks));
    rig.Device().SetPixelResource(1, rig.MakeTexture(w, h, Flat(w, h, 60)));
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(w, h, 4, light));
    rig.Device().SetPixelResource(16, rig.MakeFloatTexture(w, h, 1, std::vector<float>(size_t(w) * h, 1.0f)));
    DrawMesh(rig, "opaque");
    const std::vector<uint8_t> composed = rig.ReadTarget();

    rig.SetViewRegisters(IdentityView(1.0f / 2.2f).r);
    rig.Device().SetPixelResource(12, rig.MakeTexture(w, h, composed));
    ASSERT_TRUE(rig.UseShader("ppToneMapping//VIGNETTE"));
    std::vector<float> tone(14 * 4, 0.0f);
    const std::array<float, 4> whole = WholeViewport();
    std::copy(whole.begin(), whole.end(), tone.begin());
    tone[4 + 2] = tone[4 + 3] = 1.0f;                               // the scene
    tone[12] = tone[13] = -0.5f, tone[14] = tone[15] = 0.5f;        // centred
    tone[9 * 4 + 0] = 1.0f / 0.5f, tone[9 * 4 + 1] = -0.4f / 0.5f;  // vignette from 0.4 to 0.9
    rig.SetRegisters(1, tone);
    rig.DrawQuadStrip();
    const std::vector<uint8_t> toned = rig.ReadTarget();

    rig.Device().SetPixelResource(0, rig.MakeTexture(w, h, toned));
    ASSERT_TRUE(rig.UseShader("fxaa"));
    const std::array<float, 4> uv = ScreenRect(0, 0, 1, 1);
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3], 1.0f / w, 1.0f / h, 0, 0});
    rig.DrawQuadStrip();
    std::vector<uint8_t> final = rig.ReadTarget();
    for (size_t i = 3; i < final.size(); i += 4)
        EXPECT_EQ(final[i], 255);
    EXPECT_TRUE(golden::MatchesGolden("deferred_chain", final, w, h, {2, 60}));
}

} // namespace
} // namespace shader_pictures
