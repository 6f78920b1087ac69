// The program's decal drawing reads a placed decal into the decal
// renderer's records: its triangles under its node's world matrix, its
// state's textures, animation and fade as the shaders' parameters, its
// entity id in the sort key.
#include "world/WorldTestFixture.h"

#include "filesystem/FileSystem.h"
#include "program/DecalDrawing.h"
#include "render/RendererFixture.h"
#include "render/passes/DecalRenderer.h"
#include "resources/ResourceSystem.h"
#include "support/DrawRecordReader.h"
#include "world/EntityDecal.h"
#include "world/FrameRenderData.h"

#include <memory>
#include "support/BuildPaths.h"

namespace
{
class DecalDrawingTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        r = &rig.Make();
        programFiles = std::make_unique<CFileSystem>(String(build_paths::kDataRoot));
        resources = std::make_unique<CResourceSystem>(*programFiles, *r);
        resources->shaderCache.Load();
        decals = std::make_unique<CDecalRenderer>(*r);
        decals->Init(65536);
        drawing = std::make_unique<CDecalDrawing>(*decals);
    }
    void TearDown() override
    {
        drawing.reset();
        decals->Release();
        decals.reset();
        resources.reset();
        WorldTest::TearDown();
    }

    CRendererRig rig;
    CRenderer* r = nullptr;
    std::unique_ptr<CFileSystem> programFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CDecalRenderer> decals;
    std::unique_ptr<CDecalDrawing> drawing;
};
} // namespace

TEST_F(DecalDrawingTest, APlacedDecalsStateBecomesItsRecordsConstants)
{
    // A floor decal on an entity moved to x = 10.
    CTestEntity* hit = NewEntity();
    hit->SetLocalPosition(Vec3(10, 0, 0));
    Transforms().Update();
    fixture.kinds.decalTriangles[hit] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    CDecalInfo info;
    info.m_sizeX = info.m_sizeY = info.m_imageSizeX = info.m_imageSizeY = 1.0f;
    auto* decal = new CEntityDecal(*world);
    ASSERT_TRUE(decal->Build(info, Vec3(10, 0, 0), Vec3(0, 0, 1), *hit, 0));
    Transforms().Update();
    SDecalState& state = decal->GetState();
    state.type = EDT_UVScroll;
    state.emissive = 2.0f;
    state.visibility = 0.5f;
    state.envMultiplier = 0.25f;
    state.alphaTestRef = 0.1f;
    state.uvScale = Vec2(2.0f, 3.0f);
    state.uvOffset = Vec2(0.125f, 0.375f);

    CRenderList& list = r->GetMainFrame().GetRenderList(0);
    SFrameRenderData frame{list};
    drawing->DrawStaticDecal(frame, *decal, 0.5f);
    const auto draws = gpu_test::CDrawRecordReader::MainFrame(*r);
    ASSERT_EQ(draws.size(), 1u) << "no normal texture: the colour record alone";
    const gpu_test::SDecodedDraw& colour = draws[0];
    EXPECT_EQ(colour.key, "decal//UV_SCROLL");
    EXPECT_EQ(colour.record.count, decal->GetTriangleCount() * 3);
    EXPECT_EQ(colour.record.sortKey, uint64_t(decal->GetId()) * 65536u + 10000ull * 65536u);
    // The bounds and the placement follow the node's world matrix.
    const AABB box = decal->GetBoundingBox();
    EXPECT_NEAR(colour.record.boundsMin[0], box.min.x, 1e-4f);
    EXPECT_NEAR(colour.record.boundsMax[0], box.max.x, 1e-4f);
    EXPECT_EQ(colour.ConstantFloats(0, 4), (std::vector<float>{1, 0, 0, 10})) << "x column with the move";
    // Emissive, visibility x fade, environment strength, alpha reference;
    // the scroll vector is the UV scale and the animated offset.
    EXPECT_EQ(colour.ConstantFloats(73, 4), (std::vector<float>{2.0f, 0.25f, 0.25f, 0.1f}));
    EXPECT_EQ(colour.ConstantFloats(72, 4), (std::vector<float>{2.0f, 3.0f, 0.125f, 0.375f}));
    EXPECT_EQ(colour.ConstantFloats(74, 4), (std::vector<float>{0, 0, 0, 0})) << "no mirror";

}
