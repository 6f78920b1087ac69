// The deferred pipeline's material, ambient-occlusion and post-processing
// passes drawn with the constants the renderer uploads.
#include "DeferredScene.h"

#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace shader_pictures
{
namespace
{
// Draws shader programs into a small render target and checks the pixels read back against values
// worked out on the CPU or, for the whole chain, against a golden picture. A test takes a rig from
// the fixture, binds textures to numbered slots, picks a program by its key, uploads the constants
// and only then draws and reads the target. Textures, view registers and the blend preset stay set
// between draws, so a test with several passes changes just what differs and must put back what a
// later pass needs. The inputs are chosen so that the expected colours follow from short sums.
constexpr uint32_t kPassWidth = 64;
// Both sizes are even, so the half-size textures of the upsample test are exactly 32 x 24. They
// also differ, so an exchange of the two axes shows up in the checks.
constexpr uint32_t kPassHeight = 48;

class DeferredPassTest : public ShaderPictureTest
{
protected:
    // Draws the full-screen quad with neutral object constants: an identity matrix in three rows
    // of four, white colouring and multipliers of 1. The result then depends on the textures and
    // registers, which the caller must set first. An ASSERT that fails in here leaves only this
    // method: the failure is recorded, but the calling test runs on to its read-back.
    void DrawMesh(gl_test::CShaderRig& rig, const std::string& key)
    {
        ASSERT_TRUE(rig.UseShader(key));
        // The constants are looked up under the program's key, so this key and the one given to
        // UseShader must be the same.
        ASSERT_TRUE(rig.SetObjectConstants(key, {{Param("ObjectToWorld"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
                                                 {Param("fColoring"), {1, 1, 1, 1}},
                                                 {Param("fSpecularMultiplier"), {1}},
                                                 {Param("fAOMultiplier"), {1}}}));
        const std::vector<SMeshVertex> quad = ScreenQuadMesh();
        // The count, the stride and the layout must all describe SMeshVertex; a change to that
        // struct has to be matched in kLayoutMesh.
        rig.DrawVertices(quad.data(), uint32_t(quad.size()), sizeof(SMeshVertex), kLayoutMesh, 3);
    }
};

// Three programs draw over the same target in turn, and each result is copied out before the next
// draw covers it.
TEST_F(DeferredPassTest, TheNormalPassWritesTheViewNormalAndTheComposeLightsTheDiffuse)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView().r);
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 128)));
    DrawMesh(rig, "opaque/ONLY_NORMALS");
    const std::vector<uint8_t> normals = rig.ReadTarget();
    // A normal n is stored as n x 0.5 + 0.5, so the one facing the viewer, (0, 0, 1), becomes
    // (0.5, 0.5, 1), which is 128, 128, 255 in bytes.
    EXPECT_NEAR(normals[0], 128, 1);
    EXPECT_NEAR(normals[1], 128, 1);
    EXPECT_EQ(normals[2], 255);

    // Light 0.5 and occlusion 0.5 halve the diffuse twice; unlit keeps it.
    std::vector<float> light(kPassWidth * kPassHeight * 4, 0.5f), occlusion(kPassWidth * kPassHeight, 0.5f);
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(kPassWidth, kPassHeight, 4, light));
    rig.Device().SetPixelResource(16, rig.MakeFloatTexture(kPassWidth, kPassHeight, 1, occlusion));
    // Slot 1 is black, and the expected colour below has the diffuse term alone: 128 x 0.5 x 0.5 =
    // 32.
    rig.Device().SetPixelResource(1, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 0)));
    DrawMesh(rig, "opaque");
    const std::vector<uint8_t> lit = rig.ReadTarget();
    EXPECT_NEAR(lit[0], 128 * 0.25, 1);
    EXPECT_EQ(lit[3], 0) << "opaque pixels are no sky for the sun shafts";
    // Light and occlusion are still bound for this draw, so a result of 128 shows that the unlit
    // program leaves them out of the colour.
    DrawMesh(rig, "opaque/NO_LIGHTING");
    EXPECT_NEAR(rig.ReadTarget()[0], 128, 1);
}

TEST_F(DeferredPassTest, AmbientOcclusionDarkensACornerAndLeavesAnOpenFloor)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    const CDeferredCamera camera(kPassWidth, kPassHeight);
    rig.SetViewRegisters(camera.ViewBlock().r);
    // View depths: a wall at 10 whose right half steps forward to 9.
    std::vector<float> depth(kPassWidth * kPassHeight);
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
            depth[y * kPassWidth + x] = x < kPassWidth / 2 ? 10.0f : 9.0f;
    rig.Device().SetPixelResource(15, rig.MakeFloatTexture(kPassWidth, kPassHeight, 1, depth));
    // Every normal faces the viewer: red and green stay at 128, and the loop, which starts at byte
    // 2, raises blue and alpha of each texel to 255.
    std::vector<uint8_t> normals(kPassWidth * kPassHeight * 4, 128);
    for (size_t i = 2; i < normals.size(); i += 4)
        normals[i] = normals[i + 1] = 255;
    rig.Device().SetPixelResource(12, rig.MakeTexture(kPassWidth, kPassHeight, normals));
    ASSERT_TRUE(rig.UseShader("ppSSAO"));
    const float a = camera.a, b = camera.b, radius = 0.08f;
    const std::array<float, 4> whole = WholeViewport();
    // Taken as scale and offset, -2a and a carry 0..1 across the picture to a..-a, and 2b and -b
    // carry 0..1 down it to -b..b. The second radius is multiplied by 64 / 48 so that both span
    // the same number of pixels: 0.08 x 64 = 5.12 and 0.1067 x 48 = 5.12.
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3],
                         0, 0, 1, 1,             // texture rectangle
                         0, 0, 0, 0,
                         -2 * a, 2 * b, a, -b,
                         radius, radius * kPassWidth / kPassHeight, 0, 0.001f,
                         -0.04f, 0, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> ao = rig.ReadTarget();
    const uint32_t y = kPassHeight / 2;
    // The step lies at column 32. Column 2 is 30 columns away, far beyond a radius of about 5
    // pixels, while column 30 is only two away on the deeper side. The second check compares the
    // two pixels, so it holds for any strength of the effect that darkens the foot by more than
    // 20.
    EXPECT_GE(Red(ao, kPassWidth, 2, y), 250) << "the open floor far from the step";
    EXPECT_LT(Red(ao, kPassWidth, kPassWidth / 2 - 2, y), Red(ao, kPassWidth, 2, y) - 20) << "the foot of the step";
}

// The depth-aware upsample weighs the four half-size texels around each
// full-size pixel (half a texel along each diagonal, clamped at the edges)
// by how close their depths are to the pixel's own; below the threshold it
// takes their plain mean. The reference reads the four taps one by one.
TEST_F(DeferredPassTest, TheOcclusionUpsampleWeighsTheFourHalfSizeTexelsAroundEachPixel)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView(1.0f).r);
    constexpr uint32_t w = kPassWidth / 2, h = kPassHeight / 2;
    std::vector<float> half(w * h), occlusion(w * h), sceneDepth(kPassWidth * kPassHeight);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Depths in steps (the right third two metres nearer), and an
            // occlusion that differs from each texel to the next.
            half[y * w + x] = x < w * 2 / 3 ? 10.0f + 0.25f * float(y % 3) : 8.0f;
            // The remainder runs from 0 to 16, so the values fill 0 to 1. One column or row
            // further moves it by 7 or 13 modulo 17, never by 0, so a tap one texel off reads a
            // different value.
            occlusion[y * w + x] = float((x * 7 + y * 13) % 17) / 16.0f;
        }
    // The pixel's own view depth d comes as z with d = 1 / z (register 3's
    // terms -1, 0): the left quarter at the texels' depths, the rest at 9.
    auto pixelDepth = [&](uint32_t x, uint32_t y) { return x < kPassWidth / 4 ? half[(y / 2) * w + x / 2] : 9.0f; };
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
            sceneDepth[y * kPassWidth + x] = 1.0f / pixelDepth(x, y);
    const float threshold = 0.6f;
    rig.Device().SetPixelResource(0, rig.MakeFloatTexture(kPassWidth, kPassHeight, 1, sceneDepth));
    rig.Device().SetPixelResource(1, rig.MakeFloatTexture(w, h, 1, half));
    rig.Device().SetPixelResource(2, rig.MakeFloatTexture(w, h, 1, occlusion));
    ASSERT_TRUE(rig.UseShader("ppSSAOUpsample"));
    const std::array<float, 4> whole = WholeViewport();
    // Two of the four diagonal offsets are uploaded, each half a texel of the half-size picture;
    // the reference below takes these two and their negatives.
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3],
                         0, 0, 1, 1,   // texture rectangle
                         0.5f / w, 0.5f / h, -0.5f / w, 0.5f / h,
                         -1, 0, threshold, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
        {
            // The pixel's centre measured in half-size texels. Pixel 4 sits at 2.25, so its taps
            // at 1.75 and 2.75 read texels 1 and 2; pixel 5 sits at 2.75 and reads texels 2 and 3.
            const double tx = (x + 0.5) * w / kPassWidth, ty = (y + 0.5) * h / kPassHeight;
            const double d = pixelDepth(x, y);
            double differences = 0, weighted = 0, weights = 0, plain = 0;
            for (const auto& [dx, dy] : {std::pair{0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}})
            {
                const int i = std::clamp(int(std::floor(tx + dx)), 0, int(w) - 1);
                const int j = std::clamp(int(std::floor(ty + dy)), 0, int(h) - 1);
                const double difference = std::fabs(half[size_t(j) * w + size_t(i)] - d);
                const double ao = occlusion[size_t(j) * w + size_t(i)];
                differences += difference;
                // The added 0.001 keeps the weight finite where the depths are equal. A tap of
                // equal depth weighs 1000, one that is 0.5 away only about 2.
                weighted += ao / (difference + 1e-3);
                weights += 1.0 / (difference + 1e-3);
                plain += ao;
            }
            // The left quarter reaches both branches. Row 4 has depth 10.5 and reads two texels at
            // 10.5 and two at 10.25: the sum 0.5 is below 0.6, so the plain mean counts. Row 5 has
            // the same depth but reads 10.5 and 10: the sum is 1, so the weighted mean counts.
            const double expected = (differences < threshold ? plain / 4.0 : weighted / weights) * 255.0;
            ASSERT_NEAR(Red(out, kPassWidth, x, y), expected, 1.0) << "pixel " << x << ", " << y;
        }
}

// The occlusion's half-size depth keeps the nearest of the 2 x 2 scene
// depths under each pixel; a scene of an odd size repeats its last row and
// column. With the terms (1, -2) the pass writes 1 / (2 - z), so a depth of
// 2 - 255 / r shows as red r: each pixel the least r of its four.
TEST_F(DeferredPassTest, TheOcclusionDepthKeepsTheNearestOfTheTwoByTwoUnderEachPixel)
{
    for (const uint32_t trim : {0u, 1u})
    {
        SCOPED_TRACE(trim == 0 ? "even scene size" : "odd scene size");
        gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
        ASSERT_TRUE(rig.ok);
        // The scene is 128 x 96, or 127 x 95 when trimmed, and the target stays 64 x 48 for both.
        const uint32_t w = kPassWidth * 2 - trim, h = kPassHeight * 2 - trim;
        // Reds from 128 to 255 keep the depth 2 - 255 / r between about 0.008 and 1. A larger r
        // means a larger depth, so the nearest depth and the least red belong to the same texel.
        auto red = [&](uint32_t x, uint32_t y) { return 128 + (x * 7 + y * 13) % 128; };
        std::vector<float> depth(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                depth[size_t(y) * w + x] = 2.0f - 255.0f / float(red(x, y));
        rig.Device().SetPixelResource(15, rig.MakeFloatTexture(w, h, 1, depth));
        ASSERT_TRUE(rig.UseShader("ppSSAODepthDownsample"));
        const std::array<float, 4> whole = WholeViewport();
        rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], 0, 0, 1, 1, float(w), float(h), 1, -2});
        rig.DrawQuadStrip();
        const std::vector<uint8_t> out = rig.ReadTarget();
        for (uint32_t y = 0; y < kPassHeight; ++y)
            for (uint32_t x = 0; x < kPassWidth; ++x)
            {
                // Texture rows run top-down; the target's pixel rows too.
                uint32_t least = 255;
                for (uint32_t j = 0; j < 2; ++j)
                    for (uint32_t i = 0; i < 2; ++i)
                        least = std::min(least, red(std::min(x * 2 + i, w - 1), std::min(y * 2 + j, h - 1)));
                ASSERT_NEAR(Red(out, kPassWidth, x, y), least, 1.0) << "pixel " << x << ", " << y;
            }
        // Drops the fixture's rig so that the next round starts from one without this round's
        // textures and registers. The reference rig must not be used after this line, so the reset
        // has to stay last in the loop.
        m_rig.reset();
    }
}

// The occlusion blur, one axis at a time: weights 1, 2, 3, 2, 1 over 9
// (QUALITY_LOW: 1, 2, 1 over 4) of whole texels along the axis, the edge
// texel repeated beyond the edges.
TEST_F(DeferredPassTest, TheOcclusionBlurWeighsWholeTexelsAlongItsAxisRepeatingTheEdges)
{
    struct SCase
    {
        const char* key;
        bool across;
    };
    constexpr SCase kCases[] = {
        {"ppSSAOBlur", true}, {"ppSSAOBlur", false}, {"ppSSAOBlur//QUALITY_LOW", true}, {"ppSSAOBlur//QUALITY_LOW", false}};
    std::vector<uint8_t> source(size_t(kPassWidth) * kPassHeight * 4, 255);
    // Captures source by reference, so it may stand ahead of the loop that fills in the red
    // values. The clamp stands in for the repeated edge texel.
    auto red = [&](int x, int y) {
        x = std::clamp(x, 0, int(kPassWidth) - 1);
        y = std::clamp(y, 0, int(kPassHeight) - 1);
        return double(source[(size_t(y) * kPassWidth + size_t(x)) * 4]);
    };
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
            source[(size_t(y) * kPassWidth + x) * 4] = uint8_t((x * 37 + y * 91) % 256);
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(std::string(c.key) + (c.across ? " across" : " down"));
        gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
        ASSERT_TRUE(rig.ok);
        rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, source));
        ASSERT_TRUE(rig.UseShader(c.key));
        const std::array<float, 4> whole = WholeViewport();
        // The step alone chooses the axis: one whole texel, 1 / 64 across or 1 / 48 down, with the
        // other component at 0.
        rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], c.across ? 1.0f / kPassWidth : 0.0f,
                             c.across ? 0.0f : 1.0f / kPassHeight, 0, 0});
        rig.DrawQuadStrip();
        const std::vector<uint8_t> out = rig.ReadTarget();
        const bool low = std::strstr(c.key, "QUALITY_LOW") != nullptr;
        for (int y = 0; y < int(kPassHeight); ++y)
            for (int x = 0; x < int(kPassWidth); ++x)
            {
                // The tap k texels along the axis; rows of the texture and
                // of the read-back both run top-down.
                auto tap = [&](int k) { return c.across ? red(x + k, y) : red(x, y + k); };
                // At pixel 0, 0 across, the reds are 0, 37 and 74 and both taps to the left repeat
                // the 0: (2 x 37 + 74) / 9 = 16.4, or 37 / 4 = 9.25 at low quality. Each set of
                // weights adds up to its divisor, so a flat area keeps its value.
                const double expected = low ? (2 * tap(0) + tap(1) + tap(-1)) / 4.0
                                            : (3 * tap(0) + 2 * (tap(1) + tap(-1)) + tap(2) + tap(-2)) / 9.0;
                ASSERT_NEAR(Red(out, kPassWidth, uint32_t(x), uint32_t(y)), expected, 1.0)
                    << "pixel " << x << ", " << y;
            }
        m_rig.reset();
    }
}

TEST_F(DeferredPassTest, WithPostProcessingOffToneMappingAppliesOnlyTheGamma)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    const float inverseGamma = 1.0f / 2.2f;
    // The exponent reaches the program through the view registers, not through the block uploaded
    // further down.
    rig.SetViewRegisters(IdentityView(inverseGamma).r);
    std::vector<uint8_t> scene = Pattern(kPassWidth, kPassHeight);
    rig.Device().SetPixelResource(12, rig.MakeTexture(kPassWidth, kPassHeight, scene));
    ASSERT_TRUE(rig.UseShader("ppToneMapping//POST_PROCESS_OFF"));
    // Fourteen registers of four floats, indexed as register x 4 + component. They start at zero,
    // so a setting that the test does not fill in is uploaded as 0.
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
            // A byte of 64 is 0.251; raised to 1 / 2.2 it gives 0.533, which is 136. The inner
            // loop stops before alpha, which is not compared.
            const double expected = std::pow(scene[i + c] / 255.0, inverseGamma) * 255.0;
            ASSERT_NEAR(out[i + c], expected, 1.5) << "pixel " << i / 4;
        }
}

// Sharpening adds the pixel's difference from the mean of its four
// neighbours, one scene texel away, the edge texel standing in for the
// neighbours past the picture's edges.
TEST_F(DeferredPassTest, SharpeningUsesTheFourNeighbouringTexelsClampedAtTheEdges)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    // An inverse gamma of 1 leaves the colours as they are, so a difference from the scene comes
    // from the sharpening.
    rig.SetViewRegisters(IdentityView(1.0f).r);
    const std::vector<uint8_t> scene = Pattern(kPassWidth, kPassHeight);
    rig.Device().SetPixelResource(12, rig.MakeTexture(kPassWidth, kPassHeight, scene));
    ASSERT_TRUE(rig.UseShader("ppToneMapping//SHARPEN"));
    const float factor = 1.5f;
    std::vector<float> block(14 * 4, 0.0f);
    const std::array<float, 4> whole = WholeViewport();
    std::copy(whole.begin(), whole.end(), block.begin());
    block[4 + 2] = block[4 + 3] = 1.0f;   // the scene's texture rectangle
    block[8 * 4 + 3] = factor;
    // Half a texel is uploaded, while the neighbours in the expected values are a whole texel
    // away; keep the two apart when changing either.
    block[9 * 4 + 2] = 0.5f / kPassWidth, block[9 * 4 + 3] = 0.5f / kPassHeight;   // half a texel
    rig.SetRegisters(1, block);
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, int(kPassWidth) - 1);
        y = std::clamp(y, 0, int(kPassHeight) - 1);
        return scene[(size_t(y) * kPassWidth + size_t(x)) * 4 + size_t(c)] / 255.0;
    };
    for (int y = 0; y < int(kPassHeight); ++y)
        for (int x = 0; x < int(kPassWidth); ++x)
            for (int c = 0; c < 3; ++c)
            {
                // In the corner 0, 0 the left and upper neighbours are the pixel itself, so half
                // of this mean is its own value.
                const double around = 0.25 * (at(x + 1, y, c) + at(x - 1, y, c) + at(x, y + 1, c) + at(x, y - 1, c));
                // A factor of 1 would change nothing; 1.5 adds half of the difference. A pixel of
                // 0.6 among neighbours with a mean of 0.4 becomes 0.6 + 0.2 x 0.5 = 0.7. The clamp
                // matches what an 8-bit target can hold.
                const double expected =
                    std::clamp(at(x, y, c) + (at(x, y, c) - around) * (factor - 1.0), 0.0, 1.0) * 255.0;
                ASSERT_NEAR(out[(size_t(y) * kPassWidth + size_t(x)) * 4 + size_t(c)], expected, 1.5)
                    << "pixel " << x << ", " << y << " channel " << c;
            }
}

// At a gamma of 1 the plain tone mapping is the identity on the colour,
// which the renderer then draws with the copy program: the two programs
// give the same colours.
TEST_F(DeferredPassTest, AtAGammaOfOneThePlainToneMappingGivesTheCopysColours)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView(1.0f).r);
    // The two programs read the scene from different slots, tone mapping from 12 and the copy from
    // 0, so the same pattern is bound to both.
    rig.Device().SetPixelResource(12, rig.MakeTexture(kPassWidth, kPassHeight, Pattern(kPassWidth, kPassHeight)));
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, Pattern(kPassWidth, kPassHeight)));
    const std::array<float, 4> whole = WholeViewport();
    ASSERT_TRUE(rig.UseShader("ppToneMapping//POST_PROCESS_OFF"));
    std::vector<float> block(14 * 4, 0.0f);
    std::copy(whole.begin(), whole.end(), block.begin());
    block[4 + 2] = block[4 + 3] = 1.0f;
    rig.SetRegisters(1, block);
    rig.DrawQuadStrip();
    // Read before the copy draws over the same target; the vector keeps the first result for the
    // comparison.
    const std::vector<uint8_t> toned = rig.ReadTarget();
    ASSERT_TRUE(rig.UseShader("blit"));
    const std::array<float, 4> uv = ScreenRect(0.0f, 0.0f, 1.0f, 1.0f);
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3]});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> copied = rig.ReadTarget();
    ASSERT_EQ(toned.size(), copied.size());
    for (size_t i = 0; i < toned.size(); ++i)
    {
        // Every fourth byte is alpha, which the two programs need not agree on.
        if (i % 4 != 3)
        {
            ASSERT_NEAR(toned[i], copied[i], 1) << "pixel " << i / 4;
        }
    }
}

// In a flat picture each sample is 100 wherever it is taken, so this checks the sum of the blur's
// weights and not where the samples lie: a sum of 1.02 would give 102 and fail.
TEST_F(DeferredPassTest, TheGlowBlurKeepsAFlatImageFlat)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.Device().SetPixelResource(12, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 100)));
    ASSERT_TRUE(rig.UseShader("ppBlur"));
    const std::array<float, 4> whole = WholeViewport();
    const float r = 6.0f / kPassWidth;
    // 1 - 0.5 / 64 and 1 - 0.5 / 48 are the texture coordinates of the centres of the last column
    // and the last row.
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], 0, 0, 1, 1, 1 - 0.5f / kPassWidth, 1 - 0.5f / kPassHeight,
                         0, 0, 1.4652f * r, 0, 0.7916f * r, 0, 0.3661f * r, 0, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    for (size_t i = 0; i < out.size(); i += 4)
        ASSERT_NEAR(out[i], 100, 1) << "pixel " << i / 4;
}

TEST_F(DeferredPassTest, FxaaChangesPixelsOnlyNearEdges)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    // A hard diagonal edge with a gentle gradient on each side.
    std::vector<uint8_t> image(kPassWidth * kPassHeight * 4, 255);
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
        {
            uint8_t* p = &image[(y * kPassWidth + x) * 4];
            // The greys are 20 to 25 on and below the diagonal and 200 to 207 above it. The edge
            // is thus a jump of about 180, while the gradient moves by 1 every eight columns.
            p[0] = p[1] = p[2] = uint8_t((x > y ? 200 : 20) + x / 8);
        }
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, image));
    ASSERT_TRUE(rig.UseShader("fxaa"));
    const std::array<float, 4> whole = WholeViewport(), uv = ScreenRect(0, 0, 1, 1);
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3], 1.0f / kPassWidth,
                         1.0f / kPassHeight, 0, 0});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> out = rig.ReadTarget();
    uint32_t changed = 0;
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 0; x < kPassWidth; ++x)
        {
            const size_t i = (y * kPassWidth + x) * 4;
            // More than two columns from the diagonal a pixel must keep its exact byte, so the
            // gentle gradient may not set off the smoothing. Red stands for the colour, as the
            // source has equal red, green and blue.
            if (std::abs(int(x) - int(y)) > 2)
                ASSERT_EQ(out[i], image[i]) << x << ", " << y;
            else if (out[i] != image[i])
                ++changed;
        }
    // More than 24 changed pixels over 48 rows, so on average more than one for every two rows of
    // the edge.
    EXPECT_GT(changed, kPassHeight / 2) << "the edge is smoothed";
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
    std::vector<float> sun = {0.7f, 0.7f, 0.6f, 0.5f, 0, 0, 0, 0, 0.5f, 0.8f, 0.3f, 0};
    // Three registers are given above; the rest of the 19 are filled with zeros.
    sun.resize(19 * 4, 0.0f);
    ASSERT_TRUE(rig.UseShader("deferredLight\\DIRECTIONAL"));
    rig.SetRegisters(1, sun);
    rig.DrawSimplePos4(ScreenTriangle(), 3);
    // Set after the sun is drawn and put back to 1 before the compose, so this preset applies to
    // the point light alone. The target is not cleared between the two lights, and one read-back
    // takes the result of both.
    rig.Device().SetBlendPreset(9);
    // An identity matrix of four rows, followed by the light's own registers. Taken as scale and
    // offset, the -1 / 3 and 1 at their end give 1 - d / 3, which falls to 0 at a distance of 3.
    std::vector<float> point = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Append(point, {1.0f, 0.5f, 0.2f, 0.5f, 0, 0, 0, 0, -1.2f, -0.6f, -4.0f, 0, -1.0f / 3.0f, 1, 0, 0});
    ASSERT_TRUE(rig.UseShader("deferredLight\\POINT"));
    rig.SetRegisters(1, point);
    // This triangle covers the whole -1..1 square: its long side runs through the corner -1, 1.
    rig.DrawSimplePos4({-3, -1, 0, 0, 1, -1, 0, 0, 1, 3, 0, 0}, 3);
    const std::vector<uint8_t> lighting = rig.ReadTarget();

    std::vector<float> light(lighting.size());
    for (size_t i = 0; i < light.size(); ++i)
        light[i] = lighting[i] / 255.0f;
    rig.Device().SetBlendPreset(1);
    // The lights needed the camera's view block; the quad of the compose is already in screen
    // space and takes the identity view.
    rig.SetViewRegisters(IdentityView().r);
    std::vector<uint8_t> checks(size_t(w) * h * 4, 255);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &checks[(size_t(y) * w + x) * 4];
            // Squares of 10 pixels: at 5, 5 the sum is 0 and the square is light, at 15, 5 it is 1
            // and dark, at 15, 15 it is 2 and light again.
            const bool dark = ((x / 10) + (y / 10)) % 2 != 0;
            p[0] = dark ? 120 : 230;
            p[1] = dark ? 120 : 220;
            p[2] = dark ? 130 : 200;
        }
    rig.Device().SetPixelResource(0, rig.MakeTexture(w, h, checks));
    rig.Device().SetPixelResource(1, rig.MakeTexture(w, h, Flat(w, h, 60)));
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(w, h, 4, light));
    // An occlusion of 1 everywhere takes no light away.
    rig.Device().SetPixelResource(16, rig.MakeFloatTexture(w, h, 1, std::vector<float>(size_t(w) * h, 1.0f)));
    DrawMesh(rig, "opaque");
    const std::vector<uint8_t> composed = rig.ReadTarget();

    // The gamma enters at this stage, after lighting and compose have finished.
    rig.SetViewRegisters(IdentityView(1.0f / 2.2f).r);
    rig.Device().SetPixelResource(12, rig.MakeTexture(w, h, composed));
    ASSERT_TRUE(rig.UseShader("ppToneMapping//VIGNETTE"));
    std::vector<float> tone(14 * 4, 0.0f);
    const std::array<float, 4> whole = WholeViewport();
    std::copy(whole.begin(), whole.end(), tone.begin());
    tone[4 + 2] = tone[4 + 3] = 1.0f;                               // the scene
    tone[12] = tone[13] = -0.5f, tone[14] = tone[15] = 0.5f;        // centred
    // The scale is 1 / 0.5 = 2 and the offset -0.4 / 0.5 = -0.8: a distance of 0.4 gives 2 x 0.4 -
    // 0.8 = 0 and one of 0.9 gives 1. To move the range, change both numbers together.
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
    // Only the last picture is compared, so a mismatch can come from any stage before it;
    // lighting, composed and toned hold the steps between.
    EXPECT_TRUE(golden::MatchesGolden("deferred_chain", final, w, h, {2, 60}));
}


TEST_F(DeferredPassTest, ADecalWritesItsNormalAndItsColourOnlyWhereItsAlphaIs)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView().r);
    // The first texture opaque on the left half, clear on the right; the
    // normal map's tangent-space normal +x (the decal's tangent is world
    // +x: an identity frame). The vertices carry no texture coordinates:
    // the projection takes the quad's corners to the picture's.
    std::vector<uint8_t> first = Flat(kPassWidth, kPassHeight, 200);
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = kPassWidth / 2; x < kPassWidth; ++x)
            first[(y * kPassWidth + x) * 4 + 3] = 0;
    // Bytes 255, 128, 128 decode to the normal (1, 0, 0), and alpha is 255 over the whole map, so
    // the cut between the halves comes from the first texture alone.
    std::vector<uint8_t> normalMap(kPassWidth * kPassHeight * 4, 128);
    for (size_t i = 0; i < normalMap.size(); i += 4)
        normalMap[i] = normalMap[i + 3] = 255;
    const std::vector<std::pair<uint8_t, std::vector<float>>> constants = {
        {Param("ObjectToWorld"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {Param("DecalProjection"), {0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f}},
        {Param("DecalTBN"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {Param("DecalUVScaleScroll"), {1, 1, 0, 0}},
        {Param("DecalEmissiveAlphaEnv"), {0, 1, 0, 0}},
        {Param("DecalAllowMirror"), {1, 0, 0, 0}}};
    const std::vector<gl_test::SUtilVertex> quad = {
        {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
        {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}};
    // Byte offsets of two pixels on the middle row, column 4 in the opaque half and column 60 in
    // the clear half, both well away from the border at column 32.
    const size_t left = (size_t(kPassHeight / 2) * kPassWidth + 4) * 4, right = (size_t(kPassHeight / 2) * kPassWidth + kPassWidth - 4) * 4;

    // The normal pass over a G-buffer facing the camera.
    rig.Clear(0.5f, 0.5f, 1.0f, 1.0f);
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, first));
    rig.Device().SetPixelResource(1, rig.MakeTexture(kPassWidth, kPassHeight, normalMap));
    const std::string normalKey = "decal//ONLY_NORMALS//USE_ALPHA_TEST";
    ASSERT_TRUE(rig.UseShader(normalKey));
    ASSERT_TRUE(rig.SetObjectConstants(normalKey, constants));
    rig.DrawUtil(quad, 3);
    std::vector<uint8_t> normals = rig.ReadTarget();
    EXPECT_EQ(normals[left], 255);
    EXPECT_NEAR(normals[left + 2], 128, 1);
    EXPECT_NEAR(normals[right], 128, 1) << "clear decal texels keep the surface's normal";
    EXPECT_EQ(normals[right + 2], 255);

    // The colour pass, alpha-blended over a dark scene with light 0.5.
    rig.Clear(0.1f, 0.1f, 0.1f, 1.0f);
    // The normal pass drops clear texels by its alpha test; this pass relies on blending, so the
    // preset has to be set before the draw.
    rig.Device().SetBlendPreset(8);
    rig.Device().SetPixelResource(1, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 0)));
    rig.Device().SetPixelResource(2, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 0)));
    // The normal map moves from slot 1 to slot 3 for this program, while the first texture stays
    // bound in slot 0.
    rig.Device().SetPixelResource(3, rig.MakeTexture(kPassWidth, kPassHeight, normalMap));
    std::vector<float> light(kPassWidth * kPassHeight * 4, 0.5f);
    for (size_t i = 3; i < light.size(); i += 4)
        light[i] = 0.0f;
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(kPassWidth, kPassHeight, 4, light));
    ASSERT_TRUE(rig.UseShader("decal"));
    ASSERT_TRUE(rig.SetObjectConstants("decal", constants));
    rig.DrawUtil(quad, 3);
    const std::vector<uint8_t> colour = rig.ReadTarget();
    // On the left 200 x 0.5 light = 100 replaces the scene; on the right the cleared 0.1 x 255 =
    // 25.5 remains.
    EXPECT_NEAR(colour[left], 100, 2);
    EXPECT_NEAR(colour[right], 26, 1) << "the scene shows through clear texels";
}

TEST_F(DeferredPassTest, TranslucentsAreLitForwardByTheSunAndTheAmbient)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, Flat(kPassWidth, kPassHeight, 255)));
    const std::vector<std::pair<uint8_t, std::vector<float>>> constants = {
        {Param("ObjectToWorld"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {Param("fColoring"), {1, 1, 1, 1}},
        {Param("fAlphaMultiplier"), {0.5f, 0, 0, 0}}};
    struct SCase
    {
        float sunZ;     // the direction towards the sun along z (world = view here)
        int red;        // ambient 0.2 + sun 0.6 x n.l
    };
    // Facing the sun the quad gets 0.2 + 0.6 = 0.8, or 204. With the sun behind it n.l is -1 and
    // must count as 0, which leaves the ambient 0.2, or 51.
    for (const SCase c : {SCase{1.0f, 204}, SCase{-1.0f, 51}})
    {
        SViewBlock view = IdentityView();
        // Register 27 holds the ambient colour, register 28 the sun's colour and register 30 its
        // direction. They are filled into a new view block each round, so nothing is carried over
        // from the round before.
        view.r[27][0] = view.r[27][1] = view.r[27][2] = 0.2f;
        view.r[28][0] = view.r[28][1] = view.r[28][2] = 0.6f;
        view.r[30][2] = c.sunZ;
        rig.SetViewRegisters(view.r);
        ASSERT_TRUE(rig.UseShader("translucent"));
        ASSERT_TRUE(rig.SetObjectConstants("translucent", constants));
        const std::vector<SMeshVertex> quad = ScreenQuadMesh();
        rig.DrawVertices(quad.data(), uint32_t(quad.size()), sizeof(SMeshVertex), kLayoutMesh, 3);
        const std::vector<uint8_t> out = rig.ReadTarget();
        EXPECT_NEAR(out[0], c.red, 2) << "sun z " << c.sunZ;
        EXPECT_NEAR(out[3], 128, 1) << "alpha times the multiplier";
    }
}

TEST_F(DeferredPassTest, SunShaftsAppearOnlyWithTheSunOnScreen)
{
    gl_test::CShaderRig& rig = Rig(kPassWidth, kPassHeight);
    ASSERT_TRUE(rig.ok);
    rig.SetViewRegisters(IdentityView().r);
    // The composed scene: sky (alpha 1) everywhere but a blocker column.
    std::vector<uint8_t> scene = Flat(kPassWidth, kPassHeight, 30);
    for (uint32_t y = 0; y < kPassHeight; ++y)
        for (uint32_t x = 20; x < 24; ++x)
            scene[(y * kPassWidth + x) * 4 + 3] = 0;
    rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, scene));
    rig.Device().SetPixelResource(1, rig.MakeTexture(4, 4, Flat(4, 4, 255)));
    struct SCase
    {
        float left, top, right, bottom;   // the sun's rectangle (viewport texture units)
        bool onScreen;
    };
    // The second rectangle starts at 1.3, past the right edge at 1, so no pixel of the mask may be
    // lit.
    for (const SCase c : {SCase{0.4f, 0.4f, 0.6f, 0.6f, true}, SCase{1.3f, 0.4f, 1.5f, 0.6f, false}})
    {
        // Wipes the shafts of the round before, so pixels that the mask pass leaves alone count as
        // unlit.
        rig.Clear(0, 0, 0, 1);
        ASSERT_TRUE(rig.UseShader("sshCreateMask"));
        rig.SetRegisters(1, {c.left, c.top, c.right, c.bottom});
        rig.DrawSimplePos4(ScreenTriangle(), 3);
        const std::vector<uint8_t> mask = rig.ReadTarget();
        uint32_t lit = 0;
        for (size_t i = 0; i < mask.size(); i += 4)
            lit += mask[i] > 0 ? 1 : 0;
        EXPECT_EQ(lit > 0, c.onScreen);
        EXPECT_EQ(Red(mask, kPassWidth, 21, kPassHeight / 2), 0) << "the blocker";

        // The shafts march towards the sun's centre through the mask.
        rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, mask));
        ASSERT_TRUE(rig.UseShader("sshCreate"));
        const float sunU = (c.left + c.right) / 2, sunV = (c.top + c.bottom) / 2;
        rig.SetRegisters(1, {sunU, sunV, 0.97f, 0, 1, 1, 1, 1, 1, 1, 0, 0});
        rig.DrawSimplePos4(ScreenTriangle(), 3);
        const std::vector<uint8_t> shafts = rig.ReadTarget();
        // Column 40 has its centre at u = 40.5 / 64 = 0.63, just right of the sun's rectangle,
        // which ends at 0.6. Light found here was carried out of the rectangle by the march
        // towards the sun.
        const int near = Red(shafts, kPassWidth, kPassWidth / 2 + 8, kPassHeight / 2);
        if (c.onScreen)
        {
            EXPECT_GT(near, 0);
            EXPECT_GT(Red(shafts, kPassWidth, kPassWidth / 2, kPassHeight / 2), Red(shafts, kPassWidth, 2, 2)) << "brightest at the sun";
        }
        else
            EXPECT_EQ(near, 0);
        // Puts the scene back for the next round's mask, which would otherwise be made from this
        // round's mask.
        rig.Device().SetPixelResource(0, rig.MakeTexture(kPassWidth, kPassHeight, scene));
    }
}

} // namespace
} // namespace shader_pictures
