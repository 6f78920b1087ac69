// The skinned-decal job on small skinned grids: breadth-first growth and
// the box test, the vertex cap, no triangle twice, failure, the large hit
// triangle, angle fade and mirroring, saturated texture coordinates, and
// the writing/drawing handshake against a drawing thread.
#include "core/HalfFloat.h"
#include "resources/FloatPacking.h"
#include "resources/SkinnedMeshConverter.h"
#include "resources/SkinnedMeshData.h"
#include "world/DecalManager.h"
#include "world/DecalRenderer.h"
#include "world/JobSpawnSkinnedDecal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>

namespace
{
// An n x n grid of unit quads (two triangles each) at z = 0 around the
// origin, one chunk, one bone, every vertex with the given normal.
struct SGrid
{
    CSkinnedMeshData data;
    SGeometryDescription description;

    explicit SGrid(uint32_t n, float spacing = 1.0f, Vec3 normal = Vec3(0, 0, 1))
    {
        const float half = float(n) * spacing * 0.5f;
        for (uint32_t j = 0; j <= n; ++j)
            for (uint32_t i = 0; i <= n; ++i)
            {
                SSkinnedVertex v;
                v.position[0] = FloatToHalf(float(i) * spacing - half);
                v.position[1] = FloatToHalf(float(j) * spacing - half);
                v.position[2] = FloatToHalf(0.0f);
                v.position[3] = FloatToHalf(1.0f);
                v.normal = PackUnitVector1010102(normal, 0);
                v.colour = 0xFFFFFFFFu;
                v.weights[0] = 255;
                data.vertices.push_back(v);
            }
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i)
            {
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 2),
                               d = uint16_t(a + n + 1);
                for (uint16_t index : {a, b, c, a, c, d})
                    data.indices.push_back(index);
            }
        SGeometryChunk chunk;
        chunk.triangleCount = data.TriangleCount();
        description.chunks.push_back(chunk);
        data.boneMatrices.push_back(Matrix44());
        CSkinnedMeshConverter::BuildAdjacency(description, data);
        CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
    }

    SSkinnedDecalSpawn Spawn(float size) const
    {
        SSkinnedDecalSpawn spawn;
        spawn.position = Vec3(0.1f, 0.1f, 0.0f);
        spawn.normal = Vec3(0, 0, 1);
        spawn.up = Vec3(0, 1, 0);
        spawn.sizeX = spawn.sizeY = size;
        spawn.bones.PushBack(0);
        spawn.chunks = CBitSet(1);
        spawn.chunks.Set(0);
        spawn.skinning.PushBack(Matrix44());
        return spawn;
    }
};

Vec3 PositionOf(const SSkinnedVertex& v)
{
    return Vec3(HalfToFloat(v.position[0]), HalfToFloat(v.position[1]), HalfToFloat(v.position[2]));
}

class SkinnedDecalJob : public testing::Test
{
protected:
    SkinnedDecalJob() { CDecalManager::InitRecord(record); }
    ~SkinnedDecalJob() override
    {
        if (record.vertices != nullptr)
            pool.ReleaseShare(record.vertices);
    }
    const SSkinnedVertex* Vertices() const { return reinterpret_cast<const SSkinnedVertex*>(record.vertices); }

    CDecalVertexPool pool;
    SDecal record;
};
} // namespace

TEST_F(SkinnedDecalJob, GrowsThroughTheBoxAndTakesEachTriangleOnce)
{
    const SGrid grid(12);
    CJobSpawnSkinnedDecal job(record, pool, grid.data, grid.description, grid.Spawn(2.0f));
    ASSERT_TRUE(job.Run());
    ASSERT_GT(record.vertexCount, 3u);
    EXPECT_EQ(record.vertexCount % 3, 0u);
    EXPECT_FLOAT_EQ(record.radius, 2.0f);
    ASSERT_EQ(record.chunkStarts.Count(), 1u);
    EXPECT_TRUE(CDecalVertexPool::IsSound(CDecalVertexPool::HeaderOf(record.vertices)));
    std::set<std::tuple<float, float, float, float, float, float>> seen;
    for (uint32_t t = 0; t < record.vertexCount / 3; ++t)
    {
        bool cornerInside = false;
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
        {
            p[k] = PositionOf(Vertices()[3 * t + k]);
            const Vec3 d = p[k] - Vec3(0.1f, 0.1f, 0.0f);
            cornerInside |= std::fabs(d.x) < 1.5f && std::fabs(d.y) < 1.5f;
            // The decal's texture coordinates: u along x, v down y.
            EXPECT_NEAR(HalfToFloat(Vertices()[3 * t + k].texCoord[0]), d.x / 2.0f + 0.5f, 2e-3f);
            EXPECT_NEAR(HalfToFloat(Vertices()[3 * t + k].texCoord[1]), -d.y / 2.0f + 0.5f, 2e-3f);
            EXPECT_EQ(Vertices()[3 * t + k].colour & 0xFF, 255u);
        }
        EXPECT_TRUE(cornerInside) << "triangle " << t;
        EXPECT_TRUE(seen.insert({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y}).second) << "triangle " << t;
    }
    // Every triangle with a corner inside the box was reached: the 3 x 3
    // corners within 1.5 of the hit touch 16 quads, and 30 of their
    // triangles have such a corner.
    EXPECT_EQ(record.vertexCount / 3, 30u);
}

TEST_F(SkinnedDecalJob, StopsAtTheVertexCapInBreadthFirstOrder)
{
    const SGrid grid(80); // 12,800 triangles
    CJobSpawnSkinnedDecal job(record, pool, grid.data, grid.description, grid.Spawn(1000.0f));
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(record.vertexCount, 9999u);
    // Breadth first from the centre: nothing farther out than the ring taken.
    float farthest = 0.0f;
    for (uint32_t i = 0; i < record.vertexCount; ++i)
        farthest = std::max(farthest, PositionOf(Vertices()[i]).Length());
    EXPECT_LT(farthest, 40.0f);
}

TEST_F(SkinnedDecalJob, FailsWhenNothingIsFound)
{
    const SGrid grid(4);
    SSkinnedDecalSpawn none = grid.Spawn(1.0f);
    none.chunks.ClearAll();
    CJobSpawnSkinnedDecal noChunk(record, pool, grid.data, grid.description, std::move(none));
    EXPECT_FALSE(noChunk.Run());
    EXPECT_EQ(record.vertices, nullptr);

    SSkinnedDecalSpawn wrongBone = grid.Spawn(1.0f);
    wrongBone.bones[0] = 7; // a bone without triangles (and beyond the map)
    CJobSpawnSkinnedDecal noStart(record, pool, grid.data, grid.description, std::move(wrongBone));
    EXPECT_FALSE(noStart.Run());
}

TEST_F(SkinnedDecalJob, ALargeHitTriangleIsKeptAndCoordinatesSaturate)
{
    // Quads of 10 units: the hit triangle is far larger than the decal, and
    // its corners lie 10^7 decal widths away: half floats saturate instead
    // of turning into NaN.
    const SGrid grid(2, 10.0f);
    CJobSpawnSkinnedDecal job(record, pool, grid.data, grid.description, grid.Spawn(1e-6f));
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(record.vertexCount, 3u);
    for (uint32_t k = 0; k < 3; ++k)
        for (uint16_t half : Vertices()[k].texCoord)
        {
            EXPECT_NE(half & 0x7C00, 0x7C00) << "no NaN or infinity";
            EXPECT_EQ(half & 0x7FFF, 0x7BFF) << "saturated at 65504";
        }
}

TEST_F(SkinnedDecalJob, AngleFadeAndMirroring)
{
    // Vertex normals at 60 degrees from the hit normal fade to (0.5 + 1) * 127.5.
    const SGrid tilted(6, 1.0f, Vec3(0.8660254f, 0.0f, 0.5f));
    CJobSpawnSkinnedDecal faded(record, pool, tilted.data, tilted.description, tilted.Spawn(1.0f));
    ASSERT_TRUE(faded.Run());
    EXPECT_NEAR(float(Vertices()[0].colour & 0xFF), 191.0f, 1.5f);
    EXPECT_EQ(Vertices()[0].colour >> 8, 0xFFFFFFu);

    // Seed 1's first draw is odd: the mirrored u runs the other way.
    const SGrid grid(6);
    SSkinnedDecalSpawn plainSpawn = grid.Spawn(2.0f);
    plainSpawn.useAngleFadeOut = false;
    SSkinnedDecalSpawn mirroredSpawn = grid.Spawn(2.0f);
    mirroredSpawn.randomHorizontalFlip = true;
    mirroredSpawn.seed = 1;
    CJobSpawnSkinnedDecal plain(record, pool, grid.data, grid.description, std::move(plainSpawn));
    ASSERT_TRUE(plain.Run());
    std::vector<SSkinnedVertex> first(Vertices(), Vertices() + record.vertexCount);
    CJobSpawnSkinnedDecal mirrored(record, pool, grid.data, grid.description, std::move(mirroredSpawn));
    ASSERT_TRUE(mirrored.Run());
    ASSERT_EQ(record.vertexCount, first.size());
    EXPECT_EQ(pool.GetFreeSlotCount(), CDecalVertexPool::kSlotCount - 1) << "the old slot was given back";
    for (uint32_t i = 0; i < record.vertexCount; ++i)
    {
        const float u = HalfToFloat(first[i].texCoord[0]) - 0.5f;
        const float um = HalfToFloat(Vertices()[i].texCoord[0]) - 0.5f;
        EXPECT_NEAR(um, -u, 2e-3f);
        EXPECT_EQ(first[i].colour & 0xFF, 255u);
        const Vec3 t = UnpackUnitVector1010102(first[i].tangent);
        const Vec3 tm = UnpackUnitVector1010102(Vertices()[i].tangent);
        EXPECT_NEAR(t.x, 1.0f, 0.01f);
        EXPECT_NEAR(tm.x, -1.0f, 0.01f);
    }
}

namespace
{
// Reads every vertex of the decals it is handed, as a drawing thread would.
struct SReadingRenderer : IDecalRenderer
{
    std::atomic<uint64_t> sum{0};
    void DrawSkinnedDecals(SFrameRenderData&, CEntity&, const SDecal& decal, uint32_t) override
    {
        uint64_t total = 0;
        for (uint32_t i = 0; i < decal.vertexCount * 32; ++i)
            total += decal.vertices[i];
        EXPECT_TRUE(CDecalVertexPool::IsSound(CDecalVertexPool::HeaderOf(decal.vertices)));
        sum += total;
    }
};
} // namespace

TEST(SkinnedDecalHandshake, AJobStoresWhileAnotherThreadDraws)
{
    struct STextures : IDecalTextureSource
    {
        CTextureRes* Find(const String&) override { return nullptr; }
        CTextureRes* GetDefaultCube() override { return nullptr; }
        void AddReference(CTextureRes*) override {}
        void Release(CTextureRes*) override {}
    } textures;
    CDecalManager decals(textures);
    CEntity* mesh = reinterpret_cast<CEntity*>(uintptr_t(0x1000));
    SDecal* record = decals.AllocRecord();
    decals.AddDecal(mesh, record);
    const SGrid grid(10);

    std::atomic<bool> done{false};
    SReadingRenderer renderer;
    int frameToken = 0;
    std::thread drawing([&] {
        while (!done.load())
            decals.RenderDecals(*reinterpret_cast<SFrameRenderData*>(&frameToken), mesh, 0, renderer);
    });
    for (int i = 0; i < 200; ++i)
    {
        CJobSpawnSkinnedDecal job(*record, decals.GetVertexPool(), grid.data, grid.description,
                                  grid.Spawn(1.0f + float(i % 5)));
        EXPECT_TRUE(job.Run());
    }
    done.store(true);
    drawing.join();
    EXPECT_EQ(record->writing.load(), 0u);
    EXPECT_EQ(record->drawing.load(), 0u);
    decals.Clear();
    EXPECT_EQ(decals.GetVertexPool().GetFreeSlotCount(), CDecalVertexPool::kSlotCount);
}
