#pragma once

// The drawer on a renderer over the null GPU (render/RendererFixture.h),
// its shaders from the build's shader cache, so records carry real programs
// with their constant layouts; DrawRecordReader decodes what was drawn.

#include "render/RendererFixture.h"

#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderRes.h"
#include "resources/TextDrawTarget.h"
#include "resources/TextureRes.h"
#include "support/DrawRecordReader.h"

#include <memory>
#include "support/BuildPaths.h"

class LineRenderTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        programFiles = std::make_unique<CFileSystem>(String(build_paths::kDataRoot));
        resources = std::make_unique<CResourceSystem>(*programFiles, *r);
        resources->shaderCache.Load();
        drawer = std::make_unique<CLineRender>(*r, &resources->shaders);
        drawer->Init(Budget());
    }
    void TearDown() override
    {
        if (outlineFont != nullptr)
            outlineFont->Release();
        drawer.reset();
        resources.reset();
    }
    virtual uint32_t Budget() const { return line_render::kProgramVertexBudget; }

    std::vector<gpu_test::SDecodedDraw> Draws() { return gpu_test::CDrawRecordReader::MainFrame(*r); }
    gpu_test::SDecodedDraw Last()
    {
        const auto draws = Draws();
        return draws.empty() ? gpu_test::SDecodedDraw() : draws.back();
    }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }
    uint32_t PoolVertices()
    {
        SGeometryBuffer* pool = drawer->GetVertexPool();
        return pool != nullptr ? pool->writeCopy->count / 24 : 0;
    }
    bool PoolLocked() { return drawer->GetVertexPool()->locked; }
    // A texture record of the given size behind a resource.
    void MakeTexture(CTextureRes& texture, uint32_t width, uint32_t height)
    {
        const uint16_t handle = r->PrepareTexture(texture, String("test_texture"), 0, 0, String());
        ASSERT_NE(handle, 0);
        r->FindTexture(handle)->width = width;
        r->FindTexture(handle)->height = height;
        texture.SetRenderHandle(handle);
    }

    // A text record of the outline font's program on page (made here, 256 x
    // 128): layer 44, state code 8, stereo shift 0.25, no vertices. The
    // font's program is held until TearDown.
    STextDrawRecord OutlineTextRecord(CTextureRes& page)
    {
        if (outlineFont == nullptr)
            outlineFont = resources->shaders.Get(CShaderRes::MakePath(String("font//OUTLINE")));
        EXPECT_NE(outlineFont, nullptr);
        MakeTexture(page, 256, 128);
        STextDrawRecord text;
        text.shader = outlineFont != nullptr ? outlineFont->GetRenderHandle() : 0;
        text.texture = &page;
        text.layer = 44;
        text.stateCode = 8;
        text.stereoShift = 0.25f;
        return text;
    }

    CRenderer* r = nullptr;
    CShaderRes* outlineFont = nullptr;
    std::unique_ptr<CFileSystem> programFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> drawer;
};
