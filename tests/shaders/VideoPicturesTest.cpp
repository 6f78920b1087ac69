// The movie shader: flat limited-range BT.601 planes give the colours the
// encoder meant, tinted and faded by the quad's colour.
#include "ShaderPictureFixture.h"

#include <cstdlib>

namespace shader_pictures
{
namespace
{
using Registers3 = std::array<std::array<float, 4>, 3>;

// A plane of one value, as the player's one-byte planes read in red.
gpu::ShaderResourceViewHandle FlatPlane(gl_test::CShaderRig& rig, uint8_t value)
{
    // Zero fill leaves green and blue at 0, so a shader that read the plane from a channel other
    // than red or alpha would get 0.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = value, rgba[i + 3] = 255;
    return rig.MakeTexture(4, 4, rgba);
}

// Plane bytes in, quad colour as floats from 0 to 1, and the expected bytes in red, green, blue,
// alpha order.
struct SVideoCase
{
    const char* name;
    uint8_t y, u, v;
    float tint[4];
    uint8_t rgba[4];
};

TEST_F(ShaderPictureTest, VideoPlanesBecomeTheirBt601Colours)
{
    // The tint multiplies the decoded colour: for the dimmed white, 0.25 * 255 = 63.75 gives 64,
    // and the fade 0.5 * 255 = 127.5 gives 128. Limited-range black sits at luma 16, so luma 0
    // decodes below zero and must stop at 0.
    const SVideoCase cases[] = {
        {"white", 235, 128, 128, {1, 1, 1, 1}, {255, 255, 255, 255}},
        {"black", 16, 128, 128, {1, 1, 1, 1}, {0, 0, 0, 255}},
        {"red", 82, 90, 240, {1, 1, 1, 1}, {255, 0, 0, 255}},
        {"green", 145, 54, 34, {1, 1, 1, 1}, {0, 255, 0, 255}},
        {"blue", 41, 240, 110, {1, 1, 1, 1}, {0, 0, 255, 255}},
        {"dimmed white, half faded", 235, 128, 128, {0.25f, 0.25f, 0.25f, 0.5f}, {64, 64, 64, 128}},
        {"below black clamps", 0, 128, 128, {1, 1, 1, 1}, {0, 0, 0, 255}},
    };
    gl_test::CShaderRig& rig = Rig(16, 16);
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.UseShader("video"));
    for (const SVideoCase& c : cases)
    {
        // Mid grey differs in colour from each expected result, so a draw that leaves the target
        // untouched fails the case.
        rig.Clear(0.5f, 0.5f, 0.5f, 0.5f);
        rig.Device().SetPixelResource(0, FlatPlane(rig, c.y));
        rig.Device().SetPixelResource(1, FlatPlane(rig, c.u));
        rig.Device().SetPixelResource(2, FlatPlane(rig, c.v));
        SetConstants(Registers3{WholeViewport(), ScreenRect(0.0f, 0.0f, 1.0f, 1.0f),
                                std::array<float, 4>{c.tint[0], c.tint[1], c.tint[2], c.tint[3]}});
        rig.DrawQuadStrip();
        const std::vector<uint8_t> picture = rig.ReadTarget();
        // Pixel (8, 8) of the 16-wide target, four bytes a pixel: byte (8 * 16 + 8) * 4 = 544.
        const uint8_t* centre = &picture[(8 * 16 + 8) * 4];
        // Three steps either way absorb the rounding of the 8-bit planes and of the conversion.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_LE(std::abs(int(centre[channel]) - int(c.rgba[channel])), 3)
                << c.name << ", channel " << channel << ": " << int(centre[channel]);
    }
}

TEST_F(ShaderPictureTest, TheAlphaPlaneScalesTheFade)
{
    gl_test::CShaderRig& rig = Rig(16, 16);
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.UseShader("video//ALPHA_PLANE"));
    rig.Device().SetPixelResource(0, FlatPlane(rig, 235));
    rig.Device().SetPixelResource(1, FlatPlane(rig, 128));
    rig.Device().SetPixelResource(2, FlatPlane(rig, 128));
    rig.Device().SetPixelResource(3, FlatPlane(rig, 128));
    SetConstants(Registers3{WholeViewport(), ScreenRect(0.0f, 0.0f, 1.0f, 1.0f),
                            std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.5f}});
    rig.DrawQuadStrip();
    const std::vector<uint8_t> picture = rig.ReadTarget();
    EXPECT_LE(std::abs(int(picture[(8 * 16 + 8) * 4 + 3]) - 64), 2) << "128/255 of half";
    // Red stays full, so the alpha plane scales alpha alone and not the colour.
    EXPECT_EQ(picture[(8 * 16 + 8) * 4 + 0], 255);
}

} // namespace
} // namespace shader_pictures
