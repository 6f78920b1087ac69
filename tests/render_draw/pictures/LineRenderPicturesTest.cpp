// A fixture frame drawn through the real drawer (and the text target for a
// line of the shipped "generic" font) on a renderer over the null GPU, its
// records read back and played with the built cache's programs on OpenGL,
// against a reviewed golden: filled, outlined, gradient and textured 2D
// rectangles, a text line, a 3D wire box and a wire sphere.
#include "support/DrawPictureRig.h"

#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceSystem.h"
#include "support/DrawRecordReader.h"
#include "support/DrawReplay.h"
#include "support/GlShaderRig.h"
#include "support/GoldenImage.h"

#include "support/BuildPaths.h"

namespace
{
using gpu_test::SDecodedDraw;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

// Screen pixels (y up from the bottom edge, as the 2D lists have them) to
// clip space; registers 0-3 are the matrix's columns.
void ScreenView(float (&r)[38][4])
{
    r[0][0] = 2.0f / kWidth;
    r[0][3] = -1.0f;
    r[1][1] = 2.0f / kHeight;
    r[1][3] = -1.0f;
    r[3][3] = 1.0f;
    r[37][0] = 1.0f;
}

// World x to the right and z up, 20 pixels a unit, around pixel (240, 60)
// from the top left; y gives the depth.
void WorldView(float (&r)[38][4])
{
    r[0][0] = 40.0f / kWidth;
    r[0][3] = 2.0f * 240.0f / kWidth - 1.0f;
    r[1][2] = 40.0f / kHeight;
    r[1][3] = 1.0f - 2.0f * 60.0f / kHeight;
    r[2][1] = 0.01f;
    r[2][3] = 0.5f;
    r[3][3] = 1.0f;
    r[37][0] = 1.0f;
}

std::vector<uint8_t> Checker(uint32_t size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            const bool on = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = on ? 255 : 30;
            p[1] = uint8_t(y * 255 / (size - 1));
            p[2] = on ? 40 : 200;
            p[3] = 255;
        }
    return rgba;
}

} // namespace

TEST(LineRenderPictures, AFixtureFrameDrawnThroughTheDrawer)
{
    // Recording: the drawer and the text target on the null GPU.
    SDrawPictureRecorder recorder(build_paths::kDataRoot, 4096);
    CRenderer& renderer = recorder.renderer;
    CLineRender& drawer = *recorder.drawer;
    CFontManager& fonts = *recorder.fonts;

    CTextureRes checker(CPath(String("checker")));
    const uint16_t checkerHandle = renderer.PrepareTexture(checker, String("checker"), 0, 0, String());
    ASSERT_NE(checkerHandle, 0);
    renderer.FindTexture(checkerHandle)->width = 16;
    renderer.FindTexture(checkerHandle)->height = 16;
    checker.SetRenderHandle(checkerHandle);

    drawer.FillRect2D(0xFF3060C0, Vec2(10, 10), Vec2(70, 50), 41);
    drawer.DrawRect2D(0xFFFFFF00, Vec2(80, 10), Vec2(140, 50), 41);
    const uint32_t gradient[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    drawer.FillHorizontalGradientRect2D(gradient, Vec2(150, 10), Vec2(210, 50), 41);
    drawer.DrawTexturedRect2D(&checker, 0xFFFFFFFF, Vec2(220, 10), Vec2(280, 50), 41);
    drawer.alphaScale = 0.5f;
    drawer.FillRect2D(0xFFFFFFFF, Vec2(40, 30), Vec2(110, 70), 41);
    drawer.alphaScale = 1.0f;
    ASSERT_GT(fonts.DrawText(Vec2(10, 100), 0xFFFFFFFF, "Corvane 1.0", String("generic"), 0, 41), 0);
    drawer.DrawBox3D(0xFF00FF00, AABB(Vec3(-2, -1, -2), Vec3(2, 1, 2)), 29);
    drawer.DrawSphere(0xFFFF8000, Vec3(-4, 0, 0), 1.5f, 2, false, 29);
    const std::vector<SDecodedDraw> draws = gpu_test::CDrawRecordReader::MainFrame(renderer);
    ASSERT_EQ(draws.size(), 8u);

    // Playing: the records' programs, states and vertices on OpenGL.
    gl_test::CShaderRig rig(kWidth, kHeight, build_paths::kDataRoot);
    ASSERT_TRUE(rig.ok) << rig.failure;
    rig.Clear(0.1f, 0.1f, 0.1f, 1.0f);
    std::vector<uint8_t> page;
    uint32_t pageWidth = 0, pageHeight = 0;
    ASSERT_TRUE(gl_test::LoadShippedFontPage(page, pageWidth, pageHeight));
    const gpu::ShaderResourceViewHandle checkerView = rig.MakeTexture(16, 16, Checker(16));
    const gpu::ShaderResourceViewHandle pageView = rig.MakeTexture(pageWidth, pageHeight, page);
    for (const SDecodedDraw& draw : draws)
    {
        float view[38][4] = {};
        if (draw.list == 29)
            WorldView(view);
        else
            ScreenView(view);
        gl_test::ReplayDraw(rig, draw, view, draw.texture == checkerHandle ? checkerView : pageView);
    }
    for (const std::string& problem : rig.Problems())
        ADD_FAILURE() << problem;
    EXPECT_TRUE(golden::MatchesGolden("line_render_frame", rig.ReadTarget(), kWidth, kHeight, {2, 40}));
}
