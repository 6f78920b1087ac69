// The copies, clears and overlays of the screen passes.
#include "ShaderPictureFixture.h"

namespace shader_pictures
{
namespace
{
using Registers2 = std::array<std::array<float, 4>, 2>;
using Registers3 = std::array<std::array<float, 4>, 3>;

TEST_F(ShaderPictureTest, BlitCopiesOneToOneExactlyAndStretches)
{
    gl_test::CShaderRig& rig = Rig(160, 90);
    // Rig only records a failure when OpenGL is unusable and still returns the rig, so this
    // assertion is what ends the test before the device is touched.
    ASSERT_TRUE(rig.ok);
    // Source and target have the same size, so the centre of target pixel x samples at (x + 0.5) /
    // 160, the centre of texel x. Filtering then has nothing to mix, which is why the copy can be
    // compared byte for byte.
    const std::vector<uint8_t> source = Pattern(160, 90);
    rig.Device().SetPixelResource(0, rig.MakeTexture(160, 90, source));
    ASSERT_TRUE(rig.UseShader("blit"));
    // The rectangles come out as {1, 0, -1, 0} for the target and {0.5, 0.5, 0.5, 0.5} for the
    // source. The half heights differ in sign because clip space has y up while texture rows run
    // down; with equal signs the copy would be upside down.
    SetConstants(Registers2{WholeViewport(), ScreenRect(0.0f, 0.0f, 1.0f, 1.0f)});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> copied = rig.ReadTarget();
    EXPECT_TRUE(copied == source) << "a 1:1 copy changes no pixel";
    EXPECT_TRUE(golden::MatchesGolden("blit_one_to_one", copied, 160, 90));

    // A quarter of a small image stretched over the target, filtered.
    rig.Device().SetPixelResource(0, rig.MakeTexture(32, 18, Pattern(32, 18)));
    // This is the centred half of each axis, {0.25, 0.5, 0.25, 0.5}: 16 x 9 texels over 160 x 90
    // pixels, so each texel is magnified ten times.
    SetConstants(Registers2{WholeViewport(), ScreenRect(0.25f, 0.25f, 0.75f, 0.75f)});
    rig.DrawQuadStrip();
    EXPECT_TRUE(golden::MatchesGolden("blit_stretched", rig.ReadTarget(), 160, 90, {2, 40}));
}

TEST_F(ShaderPictureTest, ClampedBlitStopsAtTheClampRectangle)
{
    gl_test::CShaderRig& rig = Rig(160, 90);
    ASSERT_TRUE(rig.ok);
    // The left half of a 32 x 18 image stretched over the target: the
    // clamp keeps the right edge half a texel inside, so the right half's
    // first column never bleeds in.
    std::vector<uint8_t> source = Pattern(32, 18);
    // Pattern writes only 40 or 200 into blue, so within this source a blue of 255 marks the
    // painted right half.
    for (uint32_t y = 0; y < 18; ++y)
        for (uint32_t x = 16; x < 32; ++x)
        {
            uint8_t* p = &source[(size_t(y) * 32 + x) * 4];
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
    rig.Device().SetPixelResource(0, rig.MakeTexture(32, 18, source));
    ASSERT_TRUE(rig.UseShader("blit//CLAMP_UV"));
    // The largest u is 0.5 - 0.5 / 32 = 0.484375, the centre of texel 15. Unclamped, the last
    // target column would sample at 159.5 / 160 * 0.5 = 0.498, or 15.95 texels, where linear
    // filtering takes about 45 percent from texel 16.
    const float clamp[4] = {0.0f, 0.0f, 0.5f - 0.5f / 32.0f, 1.0f};
    SetConstants(Registers3{WholeViewport(), ScreenRect(0.0f, 0.0f, 0.5f, 1.0f),
                            std::array<float, 4>{clamp[0], clamp[1], clamp[2], clamp[3]}});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> picture = rig.ReadTarget();
    for (uint32_t y = 0; y < 90; ++y)
        EXPECT_NE(picture[(size_t(y) * 160 + 159) * 4 + 2], 255) << "row " << y;
    EXPECT_TRUE(golden::MatchesGolden("blit_clamp_uv", picture, 160, 90, {2, 40}));
}

TEST_F(ShaderPictureTest, TheHeldFrameIsGreyWithTheBusyIndicator)
{
    gl_test::CShaderRig& rig = Rig(160, 90);
    ASSERT_TRUE(rig.ok);
    // Yellow has red 255 and blue 0, so a pixel the grey copy fails to cover breaks the equality
    // check below.
    rig.Clear(1.0f, 1.0f, 0.0f, 1.0f);
    rig.Device().SetPixelResource(0, rig.MakeTexture(160, 90, Pattern(160, 90)));
    ASSERT_TRUE(rig.UseShader("blit//GRAYSCALE"));
    // The held frame passes its one rectangle only.
    SetConstants(std::array<std::array<float, 4>, 1>{WholeViewport()});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> grey = rig.ReadTarget();
    // Alpha is left out of the comparison. The assertion ends the test at the first coloured pixel
    // instead of reporting up to 14400 of them.
    for (size_t i = 0; i < grey.size(); i += 4)
        ASSERT_TRUE(grey[i] == grey[i + 1] && grey[i] == grey[i + 2]) << "pixel " << i / 4;
    EXPECT_TRUE(golden::MatchesGolden("held_frame_grey", grey, 160, 90));

    // The busy indicator: "simple" with the corner vector and the rotation
    // (a quarter turn here) scaled by height / width, blended by alpha.
    std::vector<uint8_t> icon(16 * 16 * 4, 0);
    // Only the top and left bars are opaque; the rest keeps alpha 0 and lets the held frame show
    // through. The shape looks different after any turn short of a full one, so a wrong rotation
    // shows in the picture.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            if (x < 4 || y < 4)
            {
                uint8_t* p = &icon[(size_t(y) * 16 + x) * 4];
                p[0] = 30, p[1] = 120, p[2] = 250, p[3] = 255;
            }
    rig.Device().SetPixelResource(0, rig.MakeTexture(16, 16, icon));
    ASSERT_TRUE(rig.UseShader("simple"));
    // The target is not cleared between the two draws: the icon blends over the grey frame, so the
    // second golden picture holds both.
    rig.Device().SetBlendPreset(7);
    const float aspect = 90.0f / 160.0f;
    // The angle is 1 radian, about 57 degrees, giving c = 0.540 and s = 0.841.
    const float c = std::cos(1.0f);
    const float s = std::sin(1.0f);
    // The first register is the corner vector and the other four a 4 x 4 transform. Only the x
    // components carry the aspect: one clip unit spans 80 pixels across but 45 down, and 80 *
    // 0.5625 = 45, so the icon turns without being sheared.
    SetConstants(std::array<std::array<float, 4>, 5>{std::array<float, 4>{-0.1f, -0.1f, 0.1f, 0.1f},
                                                     std::array<float, 4>{c * aspect, s, 0.0f, 0.0f},
                                                     std::array<float, 4>{-s * aspect, c, 0.0f, 0.0f},
                                                     std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f},
                                                     std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}});
    rig.DrawQuadStrip();
    EXPECT_TRUE(golden::MatchesGolden("held_frame_busy", rig.ReadTarget(), 160, 90, {2, 40}));
}

TEST_F(ShaderPictureTest, TheRestartImageIsCentredAndUpright)
{
    gl_test::CShaderRig& rig = Rig(160, 90);
    ASSERT_TRUE(rig.ok);
    rig.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    rig.Device().SetBlendPreset(2);
    rig.Device().SetPixelResource(0, rig.MakeTexture(32, 18, Pattern(32, 18)));
    ASSERT_TRUE(rig.UseShader("simple"));
    const float aspect = 90.0f / 160.0f;
    // The layout is that of the busy indicator with no rotation, leaving only the aspect factor on
    // x.
    SetConstants(std::array<std::array<float, 4>, 5>{std::array<float, 4>{-0.1f, -0.1f, 0.0f, 0.0f},
                                                     std::array<float, 4>{aspect, 0.0f, 0.0f, 0.0f},
                                                     std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f},
                                                     std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f},
                                                     std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> picture = rig.ReadTarget();
    // Centred: the middle is lit, a corner is black; upright: the image's
    // top left (red 0, green 0) is at the top left of the quad.
    EXPECT_GT(int(picture[(size_t(45) * 160 + 80) * 4 + 2]), 0);
    EXPECT_EQ(int(picture[0]), 0);
    EXPECT_TRUE(golden::MatchesGolden("restarting_video", picture, 160, 90, {2, 40}));
}

TEST_F(ShaderPictureTest, ClearRectanglesFillTheirViewportExactly)
{
    gl_test::CShaderRig& rig = Rig(160, 90);
    ASSERT_TRUE(rig.ok);
    rig.Clear(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(rig.UseShader("clear"));
    rig.Device().SetRasterizerPreset(2);   // as the colour rectangle draws
    // Letterbox bars of 12 rows above and below and a coloured rectangle.
    const std::array<float, 4> black{0.0f, 0.0f, 0.0f, 1.0f};
    // The bottom edge is exclusive: the bars cover rows 0 to 11 and 78 to 89. The shader's only
    // constant is the colour, so the viewport alone places each rectangle.
    for (const auto& [top, bottom] : {std::pair{0, 12}, std::pair{78, 90}})
    {
        rig.Device().SetViewportRect(0, top, 160, bottom);
        SetConstants(std::array<std::array<float, 4>, 1>{black});
        rig.DrawQuadStrip();
    }
    rig.Device().SetViewportRect(100, 30, 140, 50);
    SetConstants(std::array<std::array<float, 4>, 1>{std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> picture = rig.ReadTarget();
    auto at = [&picture](uint32_t x, uint32_t y) { return &picture[(size_t(y) * 160 + x) * 4]; };
    // The probes sit on both sides of the edges. Row 12 and column 99 must keep the clear colour,
    // 0.2 * 255 = 51 in red and 0.4 * 255 = 102 in green.
    EXPECT_EQ(at(5, 11)[0], 0);
    EXPECT_EQ(at(5, 12)[0], 51);
    EXPECT_EQ(at(5, 78)[0], 0);
    EXPECT_EQ(at(100, 30)[1], 128);
    EXPECT_EQ(at(99, 30)[1], 102);
    EXPECT_TRUE(golden::MatchesGolden("clear_rectangles", picture, 160, 90));
}

TEST_F(ShaderPictureTest, DownsampleColorAveragesTwoByTwo)
{
    gl_test::CShaderRig& rig = Rig(80, 45);
    ASSERT_TRUE(rig.ok);
    const std::vector<uint8_t> source = Pattern(160, 90);
    rig.Device().SetPixelResource(0, rig.MakeTexture(160, 90, source));
    ASSERT_TRUE(rig.UseShader("downsampleColor"));
    const float w = 160.0f;
    const float h = 90.0f;
    // The centre of target pixel 0 is at u = 0.5 / 80 = 1 / 160, the border between source texels
    // 0 and 1. Steps of half a source texel from there reach the texel centres.
    SetConstants(Registers3{WholeViewport(), ScreenRect(0.0f, 0.0f, 1.0f, 1.0f),
                            std::array<float, 4>{0.5f / w, 0.5f / h, -0.5f / w, 0.5f / h}});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> half = rig.ReadTarget();
    // The strides keep the check short yet include the last row: y = 44 reads source rows 88 and
    // 89.
    for (uint32_t y = 0; y < 45; y += 11)
        for (uint32_t x = 0; x < 80; x += 13)
            for (uint32_t c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += source[((size_t(2 * y + dy)) * 160 + 2 * x + dx) * 4 + c];
                // For pixel (13, 0) the source reds are 41 and 43 in both rows, so the sum is 168
                // and the mean 42. Dividing by 4.0 keeps the fraction, and the tolerance of 1
                // allows for rounding to 8 bits.
                EXPECT_NEAR(int(half[(size_t(y) * 80 + x) * 4 + c]), sum / 4.0, 1.0) << x << ", " << y;
            }
    EXPECT_TRUE(golden::MatchesGolden("downsample_color", half, 80, 45));
}

TEST_F(ShaderPictureTest, TheScreenshotQuadResolvesTheSumOfSixteenSamples)
{
    gl_test::CShaderRig& rig = Rig(64, 36);
    ASSERT_TRUE(rig.ok);
    // Sixteen samples of one colour summed: 16 x (51, 102, 153) / 255.
    std::vector<uint8_t> sum(64 * 36 * 4);
    // Alpha is 0 here while both results expect 255, so the shaders must write an opaque alpha
    // themselves. The image is uniform, which lets the first pixel stand for the picture.
    for (size_t i = 0; i < sum.size(); i += 4)
        sum[i] = 51, sum[i + 1] = 102, sum[i + 2] = 153, sum[i + 3] = 0;
    rig.Device().SetPixelResource(0, rig.MakeTexture(64, 36, sum));
    ASSERT_TRUE(rig.UseShader("screenshot"));
    SetConstants(Registers2{WholeViewport(), ScreenRect(0.0f, 0.0f, 1.0f, 1.0f)});
    rig.DrawQuadStrip();
    std::vector<uint8_t> picture = rig.ReadTarget();
    EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + 4), (std::vector<uint8_t>{51, 102, 153, 255}));
    // Only the program changes: this draw relies on the texture and the two rectangles set for the
    // first one.
    ASSERT_TRUE(rig.UseShader("screenshot//ANTIALIASED"));
    rig.DrawQuadStrip();
    picture = rig.ReadTarget();
    // 51 / 16 = 3.19 -> 3, 102 / 16 = 6.4 -> 6, 153 / 16 = 9.6 -> 10.
    EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + 4), (std::vector<uint8_t>{3, 6, 10, 255}));
}
} // namespace
} // namespace shader_pictures
