/*
 * Turns a list of triangles into one layer, draws it through DrawGathered and returns just the
 * decoded records that this draw added to the main frame. SetUp builds the renderer, the resources
 * on top of it and then the Animatix renderer on both, so the helpers work only after it has run.
 * MakeTexture gives a texture a size and a handle, DrawLayer yields records, and Vertex and Floats
 * follow such a record back to its vertices and constants.
 */
#pragma once
// The Animatix renderer on the real renderer over the null GPU, with the
// programs of the build's shader cache: a tree, textures the test sizes,
// and the records one drawn layer adds.
#include "render/RendererFixture.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixRenderer.h"
#include "resources/ObjectShaderParams.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"
#include "support/BuildPaths.h"
#include "support/DrawRecordReader.h"

using gpu_test::SDecodedDraw;

class AnimatixRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        programFiles = std::make_unique<CFileSystem>(String(build_paths::kDataRoot));
        resources = std::make_unique<CResourceSystem>(*programFiles, *r);
        resources->shaderCache.Load();
        renderer = std::make_unique<CAnimatixRenderer>(*r, &resources->shaders);
        renderer->Init(CAnimatixRenderer::kDefaultVertexCapacity);
        tree = CAnimatixObject::Handle(new CAnimatixObject(String("tree")));
    }
    void TearDown() override
    {
        // The Animatix renderer goes before the resources, because it was constructed with a
        // pointer to their shaders member.
        tree->Clear();
        renderer.reset();
        resources.reset();
    }
    std::vector<SDecodedDraw> Draws() { return gpu_test::CDrawRecordReader::MainFrame(*r); }
    void MakeTexture(CTextureRes& texture, uint32_t width, uint32_t height, uint8_t format = 0)
    {
        // ASSERT_NE leaves only this helper, so after a zero handle the calling test runs on with
        // a texture that never received its handle.
        const uint16_t handle = r->PrepareTexture(texture, String("test_texture"), 0, 0, String());
        ASSERT_NE(handle, 0);
        r->FindTexture(handle)->width = width;
        r->FindTexture(handle)->height = height;
        r->FindTexture(handle)->format = format;
        texture.SetRenderHandle(handle);
    }
    // One layer of the given triangles, drawn with the call's settings.
    std::vector<SDecodedDraw> DrawLayer(const std::vector<SAnimatixTriangle>& items, SAnimatixDrawTree call = {})
    {
        call.tree = tree.Get();
        const SAnimatixTriangle* layers[1] = {items.data()};
        const uint32_t counts[1] = {uint32_t(items.size())};
        // Records pile up over the frame, so the earlier count tells how many to drop from the
        // front: with 3 before and 4 after, 1 is returned.
        const size_t before = Draws().size();
        renderer->DrawGathered(call, layers, counts, 1);
        std::vector<SDecodedDraw> draws = Draws();
        draws.erase(draws.begin(), draws.begin() + long(before));
        return draws;
    }
    const SAnimatixVertex* Vertex(const SDecodedDraw& draw, uint32_t index)
    {
        // The cast comes before the additions, so they step in whole vertices: base vertex 12 and
        // index 2 give vertex 14 of the write copy.
        SGeometryBuffer* pool = r->FindGeometry(renderer->GetVertexPool());
        return reinterpret_cast<const SAnimatixVertex*>(pool->writeCopy->bytes.Data()) + draw.record.baseVertex + index;
    }

    CRenderer* r = nullptr;
    std::unique_ptr<CFileSystem> programFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CAnimatixRenderer> renderer;
    CAnimatixObject::Handle tree;
};

inline SAnimatixTriangle Triangle(CTextureRes* texture, uint32_t color = 0xFFFFFFFFu)
{
    SAnimatixTriangle item;
    item.texture = texture;
    item.color = color;
    item.vertices[0] = {0, 0, 0, 1, 0, 1};
    item.vertices[1] = {10, 0, 1, 1, 1, 1};
    item.vertices[2] = {10, 10, 1, 0, 1, 0};
    return item;
}

inline std::vector<float> Floats(const SDecodedDraw& draw, const char* name, size_t n)
{
    return draw.ConstantFloats(FindObjectShaderParam(name), n);
}

