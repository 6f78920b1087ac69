#pragma once

// The two halves of a picture test of 2D drawing, for tests labelled "gl".
// Recording (SDrawPictureRecorder): a renderer on the null GPU with the
// built shader cache, the primitive drawer, and the font manager over the
// shipped "generic" font drawing through the drawer's text target.
// Playing (ScreenFrameMatchesGolden): the main frame's draw records played
// with the cache's programs on OpenGL over the screen's top-left 320 x 180
// pixels, with the shipped font page, against a reviewed golden.

#include "render/RendererFixture.h"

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

#include <memory>
#include <string>

struct SDrawPictureRecorder
{
    // programFolder: the build's program folder (the shader cache);
    // drawerBudget: the drawer's vertex budget.
    SDrawPictureRecorder(const char* programFolder, uint32_t drawerBudget)
        : renderer(renderRig.Make()), files(String(programFolder))
    {
        resources = std::make_unique<CResourceSystem>(files, renderer);
        resources->shaderCache.Load();
        resources->BuildTextureIndex();
        drawer = std::make_unique<CLineRender>(renderer, &resources->shaders);
        drawer->Init(drawerBudget);
        text = std::make_unique<CLineTextTarget>(*drawer);
        fonts = std::make_unique<CFontManager>(fontResources);
        fonts->Init(&resources->shaders);
        fonts->SetDrawTarget(text.get());
    }
    ~SDrawPictureRecorder()
    {
        fonts->Shutdown();
        fontResources.Clear();
        drawer->Release();
    }
    float ScreenHeight() const { return float(renderer.GetOutputHeight()); }

    CRendererRig renderRig;
    CRenderer& renderer;
    CFileSystem files;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> drawer;
    std::unique_ptr<CLineTextTarget> text;
    CResourceManager<CFontRes> fontResources{String("generic")};
    std::unique_ptr<CFontManager> fonts;
};

// The top-left 320 x 180 pixels of the drawer's screen (y up from its
// bottom edge) to clip space; registers 0-3 are the matrix's columns.
inline void ScreenPictureView(float (&r)[38][4], float screenHeight)
{
    constexpr float kWidth = 320.0f, kHeight = 180.0f;
    r[0][0] = 2.0f / kWidth;
    r[0][3] = -1.0f;
    r[1][1] = 2.0f / kHeight;
    r[1][3] = -1.0f - 2.0f * (screenHeight - kHeight) / kHeight;
    r[3][3] = 1.0f;
    r[37][0] = 1.0f;
}

// The recorder's main frame, every record drawn with the font page, on a
// blue-grey background, compared with the golden of that name.
inline ::testing::AssertionResult ScreenFrameMatchesGolden(const std::string& name, SDrawPictureRecorder& recorder,
                                                           const char* programFolder)
{
    constexpr uint32_t kWidth = 320, kHeight = 180;
    const std::vector<gpu_test::SDecodedDraw> draws = gpu_test::CDrawRecordReader::MainFrame(recorder.renderer);
    if (draws.empty())
        return ::testing::AssertionFailure() << "nothing was drawn";
    gl_test::CShaderRig rig(kWidth, kHeight, programFolder);
    if (!rig.ok)
        return ::testing::AssertionFailure() << rig.failure;
    rig.Clear(0.15f, 0.2f, 0.25f, 1.0f);
    std::vector<uint8_t> page;
    uint32_t pageWidth = 0, pageHeight = 0;
    if (!gl_test::LoadShippedFontPage(page, pageWidth, pageHeight))
        return ::testing::AssertionFailure() << "the shipped font page did not load";
    const gpu::ShaderResourceViewHandle pageView = rig.MakeTexture(pageWidth, pageHeight, page);
    float view[38][4] = {};
    ScreenPictureView(view, recorder.ScreenHeight());
    for (const gpu_test::SDecodedDraw& draw : draws)
        gl_test::ReplayDraw(rig, draw, view, pageView);
    for (const std::string& problem : rig.Problems())
        return ::testing::AssertionFailure() << problem;
    return golden::MatchesGolden(name, rig.ReadTarget(), kWidth, kHeight, {2, 40});
}
