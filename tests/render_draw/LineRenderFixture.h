#pragma once

// The drawer on a renderer over the null GPU (render/RendererFixture.h),
// its shaders from the build's shader cache, so records carry real programs
// with their constant layouts; DrawRecordReader decodes what was drawn.

#include "render/RendererFixture.h"

#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "resources/ResourceSystem.h"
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

    CRenderer* r = nullptr;
    std::unique_ptr<CFileSystem> programFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> drawer;
};
