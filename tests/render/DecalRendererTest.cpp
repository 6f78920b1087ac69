// The decal renderer: records with and without a normal map, sort keys,
// the environment texture, a full pool, and the tile helpers; the skinned
// decals' runs, constants and drops.
#include "RendererFixture.h"

#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "render/DynamicVertexPool.h"
#include "render/passes/DecalRenderer.h"
#include "resources/ResourceSystem.h"
#include "support/DrawRecordReader.h"

#include <vector>
#include "support/BuildPaths.h"

namespace
{
// Sets up one decal of two triangles without a normal map. Tests change its fields and read the
// records that the draw adds to the first render list of the main frame.
class DecalTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        decals = std::make_unique<CDecalRenderer>(*r);
        // The capacity is counted in vertices, three for each triangle.
        decals->Init(65536);
        std::memset(triangles, 0, sizeof(triangles));
        decal.triangles = triangles;
        decal.triangleCount = 2;
        decal.localMin = Vec3(-1, -1, -1);
        decal.localMax = Vec3(1, 1, 1);
        // Doubles x and then moves it by 5, so a local x from -1 to 1 becomes 3 to 7 while y and z
        // stay as they are.
        decal.world = Matrix44(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
        decal.textures[0] = 11;
        decal.textures[1] = 12;
        decal.textures[2] = 13;
        decal.environment = 14;
        decal.entityId = 3;
        decal.parameters[1] = 0.5f;
    }
    // Releases the decal renderer's resources while the renderer it was made with still exists.
    void TearDown() override { decals->Release(); }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }

    CRenderer* r = nullptr;
    std::unique_ptr<CDecalRenderer> decals;
    uint8_t triangles[144];
    SStaticDecal decal;
    SDecalEnvironment environment;
};
} // namespace

TEST_F(DecalTest, ANormalMapAddsTheGBufferRecord)
{
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    ASSERT_EQ(List().GetCount(), 1u) << "no normal map: the colour record alone";
    const SDrawRecord& colour = List().GetRecord(0);
    EXPECT_EQ(colour.bucket, 22u);
    EXPECT_EQ(colour.flags, 129u);
    EXPECT_EQ(colour.blendState, 8);
    EXPECT_EQ(colour.depthStencilState, 23);
    EXPECT_EQ(colour.count, 6u);
    EXPECT_EQ(colour.pixelTextures[4], 14) << "its own environment texture";
    // Bounds: the centre moved to x = 5, the x extent doubled.
    EXPECT_EQ(colour.boundsMin[0], 3.0f);
    EXPECT_EQ(colour.boundsMax[0], 7.0f);
    EXPECT_EQ(colour.boundsMax[1], 1.0f);
    EXPECT_EQ(colour.sortKey, 3u * 65536u);

    decal.normalMap = 20;
    decal.mode = 2;
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    // The record of the first draw is still in the list. The second draw adds two: normals at
    // index 1, then colour at index 2.
    ASSERT_EQ(List().GetCount(), 3u);
    const SDrawRecord& normals = List().GetRecord(1);
    EXPECT_EQ(normals.bucket, 15u);
    EXPECT_EQ(normals.blendState, 1);
    EXPECT_EQ(normals.depthStencilState, 15);
    EXPECT_EQ(normals.pixelTextures[1], 20);
    EXPECT_EQ(normals.baseVertex, 6) << "after the first decal's six vertices";
    // UV-scrolled decals sort after every other decal of the entity.
    EXPECT_EQ(normals.sortKey, 3u * 65536u + 10000ull * 65536u);
    EXPECT_EQ(List().GetRecord(2).pixelTextures[3], 20);
}

TEST_F(DecalTest, TheEnvironmentTextureComesFromTheMirrorTheWorldOrTheDecal)
{
    environment.mirror = true;
    // The mirror plane is z = 0 and faces along z, so the z of a case's position is its distance
    // from the plane, and the z of its normal tells how well the two directions agree.
    environment.mirrorNormal = Vec3(0, 0, 1);
    environment.mirrorDistance = 0.0f;
    environment.environmentMap = 30;
    environment.blackCube = 31;
    struct Case
    {
        int32_t type;
        float offset, normalZ;
        uint16_t texture;
        bool mirrored;
    };
    const Case cases[] = {
        {2, 0.29f, 0.96f, 31, true},   // within both thresholds
        {2, 0.31f, 1.0f, 14, false},   // too far from the plane: its own
        {2, 0.0f, 0.94f, 14, false},   // normal off by 0.06
        {3, 0.31f, 1.0f, 30, false},   // type 3 falls back to the world's map
        {1, 0.0f, 1.0f, 30, false},    // type 1 never asks the mirror
        {0, 0.0f, 1.0f, 14, false},
    };
    for (const Case& c : cases)
    {
        // Starts as true so that the rows expecting false also prove that the function writes the
        // flag.
        bool mirrored = true;
        EXPECT_EQ(ChooseDecalEnvironment(c.type, Vec3(0, 0, c.offset), Vec3(0, 0, c.normalZ), 14, environment,
                                         mirrored),
                  c.texture)
            << c.type << " " << c.offset << " " << c.normalZ;
        EXPECT_EQ(mirrored, c.mirrored);
    }
}

TEST_F(DecalTest, AFullPoolDropsTheDecal)
{
    CDecalRenderer small(*r);
    // Room for three vertices: the decal's two triangles need six and are dropped whole.
    small.Init(3);
    small.DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 0u);
    decal.triangleCount = 1;
    // One triangle fits exactly, which shows that the dropped decal used up none of the pool.
    small.DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 1u);
    small.Release();
    decal.triangleCount = 0;
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 1u) << "no triangles: nothing";
}

TEST(DecalTiles, TransformAndRectFollowScaleAndPivot)
{
    float scale[2], offset[2], rect[4];
    // Both offsets equal a half minus scale times pivot: 0.5 - 0.5 * 0.2 and 0.5 - 0.25 * 0.4 both
    // give 0.4.
    GetDecalTileTransform(0.5f, 0.25f, 0.2f, 0.4f, scale, offset);
    EXPECT_FLOAT_EQ(scale[0], 0.5f);
    EXPECT_FLOAT_EQ(offset[0], 0.4f);
    EXPECT_FLOAT_EQ(offset[1], 0.4f);
    GetDecalTileRect(0.5f, 0.25f, 0.2f, 0.4f, rect);
    EXPECT_FLOAT_EQ(rect[0], 0.4f);
    EXPECT_FLOAT_EQ(rect[2], 0.1f);
    EXPECT_FLOAT_EQ(rect[3], 0.35f);
}

namespace
{
// A skinned mesh with a value per part and a visibility the tests set; it
// notes the boxes it was asked about.
class CTestSkinnedMesh : public ISkinnedDecalMesh
{
public:
    Vec3 GetWorldPosition() override { return position; }
    uint32_t GetEntityId() override { return 7; }
    // A part without an entry counts as 1, so a test that leaves the values empty gets parts that
    // are all equal.
    float GetPartValue(uint16_t part) override { return part < values.size() ? values[part] : 1.0f; }
    float GetVisibility(const Vec3& boxMin, const Vec3& boxMax) override
    {
        askedMin = boxMin;
        askedMax = boxMax;
        return visibility;
    }
    // A fixed texture that differs from the material's own 14, so a record shows which of the two
    // was chosen.
    uint16_t GetEnvironmentMap(const Vec3&, const Vec3&) override { return 40; }

    Vec3 position{1.0f, 2.0f, 3.0f};
    std::vector<float> values;
    float visibility = 0.5f;
    Vec3 askedMin, askedMax;
};

// The decal renderer with the shader programs of the build's cache, so the
// records carry the skinned decal programs and their constant layouts.
class SkinnedDecalTest : public RendererTest
{
protected:
    static constexpr uint32_t kParts = 4;
    // An arbitrary handle that is looked for again in the records; the tests do not read any bones
    // through it.
    static constexpr uint16_t kBones = 77;

    void SetUp() override
    {
        r = &Make();
        programFiles = std::make_unique<CFileSystem>(String(build_paths::kDataRoot));
        resources = std::make_unique<CResourceSystem>(*programFiles, *r);
        // The programs must be in the cache before a test draws, since the tests check program
        // keys and read constants through the layouts of those programs.
        resources->shaderCache.Load();
        decals = std::make_unique<CDecalRenderer>(*r);
        decals->Init(65536);
        // Vertex i carries i in its first byte. Parts: 0 has vertices 0..5,
        // 1 has 6..8, 2 none, 3 has 9..14.
        for (uint32_t i = 0; i < 15; ++i)
            vertices[i * 32] = uint8_t(i);
        // The material points into the fixture's arrays and does not own them, so they must stay
        // alive for as long as it is drawn.
        material.vertices = vertices;
        material.vertexCount = 15;
        material.partStarts = starts;
        material.partCount = kParts;
        material.textures[0] = 11;
        material.textures[1] = 12;
        material.textures[2] = 13;
        material.environment = 14;
        material.halfSize = 0.25f;
        material.sortValue = 5;
        material.parameters[0] = 2.0f;
        material.parameters[1] = 0.8f;
        material.scroll[2] = 0.125f;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the decal renderer first, then the resources,
        // whose file system goes last with the fixture.
        decals->Release();
        decals.reset();
        resources.reset();
    }
    // Returns the number of runs drawn, which is not the number of records: with a normal map a
    // run adds two.
    uint32_t Draw(std::initializer_list<uint16_t> parts)
    {
        const std::vector<uint16_t> list(parts);
        return decals->DrawSkinnedDecals(List(), mesh, list.data(), uint32_t(list.size()), kBones, material);
    }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }
    std::vector<gpu_test::SDecodedDraw> Draws() { return gpu_test::CDrawRecordReader::MainFrame(*r); }
    // The first byte of each vertex written to the skinned pool this frame.
    std::vector<int> PoolMarkers()
    {
        // Reads the processor's copy of the pool. Vertices are 32 bytes apart, and the first byte
        // of each is the index SetUp gave it.
        const SByteArray& copy = *r->FindGeometry(decals->GetSkinnedPool())->writeCopy;
        std::vector<int> markers;
        for (uint32_t at = 0; at < copy.count; at += 32)
            markers.push_back(copy.bytes[at]);
        return markers;
    }

    CRenderer* r = nullptr;
    std::unique_ptr<CFileSystem> programFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CDecalRenderer> decals;
    uint8_t vertices[15 * 32] = {};
    // A part ends where the next one starts, and the last ends at vertexCount. Part 1 is therefore
    // 6 to 8, part 2 from 9 to 9 is empty, and part 3 runs from 9 to 14.
    uint32_t starts[kParts] = {0, 6, 9, 9};
    SSkinnedDecalMaterial material;
    CTestSkinnedMesh mesh;
};
} // namespace

TEST_F(SkinnedDecalTest, PartsOfEqualValueDrawAsOneRun)
{
    // Values 1, 1, then 0.5 (the last part half dissolved): two runs.
    mesh.values = {1.0f, 1.0f, 1.0f, 0.5f};
    // Parts 0 and 1 share the value 1 and join into 6 + 3 = 9 vertices from vertex 0. Part 3
    // differs and gets its own run of 6 from vertex 9.
    EXPECT_EQ(Draw({0, 1, 3}), 2u);
    EXPECT_EQ(PoolMarkers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "no normal map: colour records alone";
    struct Run
    {
        uint32_t count;
        int32_t baseVertex;
        float dissolve;
    };
    const Run runs[] = {{9, 0, 0.0f}, {6, 9, -0.5f}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const gpu_test::SDecodedDraw& draw = draws[i];
        EXPECT_EQ(draw.key, "decal//SKINNED");
        EXPECT_EQ(draw.record.bucket, 22u);
        EXPECT_EQ(draw.record.flags, 129u);
        EXPECT_EQ(draw.blend, 8);
        EXPECT_EQ(draw.depthStencil, 23);
        EXPECT_EQ(draw.record.geometry, decals->GetSkinnedPool());
        EXPECT_EQ(draw.record.count, runs[i].count);
        EXPECT_EQ(draw.record.baseVertex, runs[i].baseVertex);
        EXPECT_EQ(draw.record.constantBuffer, kBones) << "the mesh's bones";
        // The entity id fills the upper part and the material's sort value is added below it: 7 *
        // 65536 + 5 = 458757. Both runs carry the same key.
        EXPECT_EQ(draw.record.sortKey, 7u * 65536u + 5u);
        EXPECT_EQ(draw.record.pixelTextures[2], 13);
        EXPECT_EQ(draw.record.pixelTextures[3], 0) << "no normal map";
        EXPECT_EQ(draw.record.pixelTextures[4], 14) << "type 0: its own environment texture";
        // Bounds: the mesh's position +- the half size.
        EXPECT_EQ(draw.record.boundsMin[0], 0.75f);
        EXPECT_EQ(draw.record.boundsMax[2], 3.25f);
        // The constant is the part's value minus one: 0 for an intact part, 0.5 - 1 = -0.5 for the
        // half dissolved one.
        EXPECT_EQ(draw.ConstantFloats(75, 1), std::vector<float>{runs[i].dissolve});
        // The visibility is 0.5, so 0.8 becomes 0.4; the first parameter passes through unchanged.
        EXPECT_EQ(draw.ConstantFloats(73, 4), (std::vector<float>{2.0f, 0.4f, 0.0f, 0.0f}))
            << "the second parameter times the visibility";
        EXPECT_EQ(draw.ConstantFloats(74, 4), (std::vector<float>{0, 0, 0, 0})) << "never on a mirror";
    }
    // The visibility is asked for the same box as the record bounds, here 2 - 0.25 and 2 + 0.25 in
    // y.
    EXPECT_EQ(mesh.askedMin.y, 1.75f);
    EXPECT_EQ(mesh.askedMax.y, 2.25f);
}

TEST_F(SkinnedDecalTest, NormalMapsScrollingAndTheEnvironmentChoice)
{
    material.normalMap = 20;
    material.mode = 2;
    material.type = 3;
    // The values are left empty, so parts 3 and 0 count as equal and join although they are not
    // neighbours in the mesh: vertices are copied into the pool part by part, which makes them
    // adjacent there.
    EXPECT_EQ(Draw({3, 0}), 1u) << "every part of value 1";
    const auto draws = Draws();
    // One run, two records: the normals come first and the colour second.
    ASSERT_EQ(draws.size(), 2u);
    const gpu_test::SDecodedDraw& normals = draws[0];
    EXPECT_EQ(normals.key, "decal//SKINNED//ONLY_NORMALS//USE_ALPHA_TEST//UV_SCROLL");
    EXPECT_EQ(normals.record.bucket, 15u);
    EXPECT_EQ(normals.blend, 1);
    EXPECT_EQ(normals.depthStencil, 15);
    EXPECT_EQ(normals.record.pixelTextures[1], 20);
    EXPECT_EQ(normals.record.constantBuffer, kBones);
    EXPECT_EQ(normals.record.count, 12u);
    EXPECT_EQ(PoolMarkers(), (std::vector<int>{9, 10, 11, 12, 13, 14, 0, 1, 2, 3, 4, 5})) << "in the list's order";
    const gpu_test::SDecodedDraw& colour = draws[1];
    EXPECT_EQ(colour.key, "decal//SKINNED//UV_SCROLL");
    EXPECT_EQ(colour.record.pixelTextures[3], 20);
    EXPECT_EQ(colour.record.pixelTextures[4], 40) << "type 3: the world's map for the bounds, no mirror test";
    // Here the 10000 is added to the low part of the key, beside the sort value, so the decal
    // stays within its entity's range: 458757 + 10000 = 468757.
    EXPECT_EQ(colour.record.sortKey, 7u * 65536u + 5u + 10000u) << "scrolled decals sort after the others";
    EXPECT_EQ(colour.ConstantFloats(72, 4), (std::vector<float>{0.0f, 0.0f, 0.125f, 0.0f}));
}

TEST_F(SkinnedDecalTest, NothingIsDrawnWithoutPartsVisibilityOrPoolRoom)
{
    EXPECT_EQ(Draw({}), 0u);
    mesh.visibility = 0.0f;
    EXPECT_EQ(Draw({0}), 0u);
    mesh.visibility = 1.0f;
    // Part 2 has no vertices and part 9 lies beyond the four parts of the material, so neither
    // adds anything to a run.
    EXPECT_EQ(Draw({2, 9}), 0u) << "an empty part and one the decal was not cut for";
    EXPECT_EQ(List().GetCount(), 0u);

    // The pool holds 500000 vertices a frame: with all but four taken the
    // first run (six vertices) fails, and the rest of the decal with it.
    SGeometryBuffer& pool = *r->FindGeometry(decals->GetSkinnedPool());
    // A second pool object over the renderer's own buffer, so what it takes is missing for the
    // decals drawn afterwards.
    CDynamicVertexPool filler(pool);
    uint32_t first = 0;
    ASSERT_NE(filler.Lock(CDecalRenderer::kSkinnedVertices - 4, first), nullptr);
    filler.Unlock(0);
    // Different values keep the two parts in separate runs. The second needs three vertices and
    // would fit into the four left, so a result of 0 shows that drawing stops at the first
    // failure.
    mesh.values = {1.0f, 0.5f};
    EXPECT_EQ(Draw({0, 1}), 0u);
    EXPECT_EQ(List().GetCount(), 0u);
}
