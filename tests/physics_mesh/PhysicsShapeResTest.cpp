// The physics mesh resource: what it keeps of a geometry, the types and
// layers, the cache's round trip and rebuilds, and the mends (a failed
// write keeps collision, big chunks split, a changed mesh rebuilds).
#include "PhysicsMeshFixture.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/MeshShapes.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include "support/BuildPaths.h"

namespace
{
// Takes a mesh resource through its life: meshes are written to a scratch folder, the first Get
// builds collision from the geometry and writes a cache, and Release drops the built data but
// leaves the object in place. A later Get returns the same pointer and reads the cache, unless the
// file or its source stamp does not fit. CameFromCache and the shared counters tell the two paths
// apart, and serialised bytes show that both give the same contents. Tests that damage a cache or
// change a mesh do so after a Release, so that the next Get has to load again.
class PhysicsShapeResTest : public PhysicsMeshFixture
{
protected:
    // floor (two squares around a degenerate chunk), a '#' mesh, an
    // unnamed mesh, a mesh of degenerate triangles only, and a rail.
    void WriteMixedLevel()
    {
        // Geometry chunks are numbered in writing order: floor has 0 to 2, the '#' mesh 3, the
        // unnamed mesh 4, dust 5 and rail 6. The expectations in the tests rest on these numbers
        // and on the types 1, 4 and 2 of the meshes that are kept.
        STestMesh dust{"dust", {Degenerate()}};
        STestMesh rail{"rail", {Square(3, 1.0f, 2)}, 3};
        WriteMesh("mixed", {{"floor", {Square(0), Degenerate(), Square(0)}},
                            {"#hidden", {Square(5)}},
                            {"", {Square(2, 0.0f, 4)}},
                            dust,
                            rail});
    }

    // The stamp stays as constructed, so two snapshots compare the contents alone and not the
    // source file they came from.
    static std::vector<uint8_t> Snapshot(const CPhysicsShapeRes& res)
    {
        std::vector<uint8_t> bytes;
        CPhysicsShapeRes::SSourceStamp stamp;
        EXPECT_TRUE(res.SerializeMoppCache(0, stamp, bytes));
        return bytes;
    }

    std::vector<uint8_t> CacheBytes(const std::string& name) { return ReadBytes("levels/t/" + name + ".mopp"); }
};

TEST_F(PhysicsShapeResTest, KeepsNamedMeshesOfRealTrianglesWithMergedCorners)
{
    WriteMixedLevel();
    CPhysicsShapeRes* res = Get("mixed");
    ASSERT_NE(res, nullptr);
    EXPECT_TRUE(res->IsBuilt());
    EXPECT_FALSE(res->CameFromCache());

    // Bits: floor, unnamed and rail; the '#' mesh and the dust have none.
    ASSERT_EQ(res->GetMeshBits().GetBitCount(), 5u);
    // The bits follow the geometry's mesh order, while GetMesh counts the kept meshes only: bit 4
    // is rail, which is GetMesh(2).
    const bool bits[5] = {true, false, true, false, true};
    for (uint32_t j = 0; j < 5; ++j)
        EXPECT_EQ(res->GetMeshBits().Test(j), bits[j]) << j;

    ASSERT_EQ(res->GetMeshCount(), 3u);
    const CPhysicsShapeRes::SMesh& floor = res->GetMesh(0);
    EXPECT_EQ(std::string(floor.name.GetText()), "floor");
    // firstChunk and chunkCount refer to the kept records, not to the geometry's chunks. Floor
    // wrote three chunks and keeps two, so the unnamed mesh starts at record 2 although its
    // geometry chunk is 4.
    EXPECT_EQ(floor.firstChunk, 0u);
    EXPECT_EQ(floor.chunkCount, 2u);
    EXPECT_EQ(std::string(res->GetMesh(1).name.GetText()), "");
    EXPECT_EQ(res->GetMesh(1).firstChunk, 2u);
    EXPECT_EQ(res->GetMesh(2).childCount, 3u);

    // The degenerate chunk 1 left no record; each square shares its
    // diagonal's corners, and the same square in two chunks is kept twice.
    ASSERT_EQ(res->GetChunks().Count(), 4u);
    // geometryChunk leads from a record back to the geometry's own numbering; the gaps are 1
    // (degenerate), 3 (hidden) and 5 (dust).
    const uint32_t geometryChunks[4] = {0, 2, 4, 6};
    for (uint32_t c = 0; c < 4; ++c)
    {
        const CPhysicsShapeRes::SChunk& chunk = res->GetChunks()[c];
        EXPECT_EQ(chunk.geometryChunk, geometryChunks[c]);
        EXPECT_EQ(chunk.vertexCount, 4u);
        // The bases run on without gaps, four vertices and six indices a record, so record 2
        // starts at vertex 8 and index 12.
        EXPECT_EQ(chunk.vertexBase, 4 * c);
        EXPECT_EQ(chunk.triangleCount, 2u);
        EXPECT_EQ(chunk.indexBase, 6 * c);
    }
    // The array holds single floats, three a vertex: 4 records of 4 vertices are 16 vertices or 48
    // floats.
    EXPECT_EQ(res->GetVertices().Count(), 16u * 3);
    const uint16_t squareIndices[6] = {0, 1, 2, 0, 2, 3};
    // Floor's second record starts at index 6. Its indices count from its own vertexBase, so they
    // begin at 0 again and not at 4.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(res->GetIndices()[6 + i], squareIndices[i]);

    // Names, types from each mesh's first chunk material.
    EXPECT_EQ(res->FindMesh(String("rail")), 2);
    EXPECT_EQ(res->FindMesh(String("")), 1);
    // The empty name is a valid key, while -1 means that no kept mesh has the name, even if the
    // geometry had one.
    EXPECT_EQ(res->FindMesh(String("dust")), -1);
    EXPECT_EQ(res->GetMesh(0).physicsType, 1);
    EXPECT_EQ(res->GetMesh(1).physicsType, 4);
    EXPECT_EQ(res->GetMesh(2).physicsType, 2);
    // The user data is the mesh's first record, 0, 2 and 3 here, and not its position among the
    // meshes.
    for (uint32_t m = 0; m < 3; ++m)
        EXPECT_EQ(res->GetMoppShape(m)->GetMesh().GetUserData(), res->GetMesh(m).firstChunk);
    res->Release();
    // The resource is emptied but not deleted, so the pointer may still be asked after the
    // Release.
    EXPECT_FALSE(res->IsBuilt());
    EXPECT_EQ(res->GetMeshCount(), 0u);
}

TEST_F(PhysicsShapeResTest, TheSecondReferenceReadsTheCacheAndMatches)
{
    WriteMixedLevel();
    CPhysicsShapeRes* res = Get("mixed");
    ASSERT_NE(res, nullptr);
    const std::vector<uint8_t> built = Snapshot(*res);
    EXPECT_FALSE(CacheBytes("mixed").empty());
    res->Release();

    ASSERT_EQ(Get("mixed"), res);
    EXPECT_TRUE(res->CameFromCache());
    EXPECT_EQ(Snapshot(*res), built);
    // The cache holds 0 in the type slot, so a 4 here shows that the materials were applied again
    // after the read.
    EXPECT_EQ(res->GetMesh(1).physicsType, 4);
    EXPECT_EQ(res->FindMesh(String("floor")), 0);
    // One build, one read and one write: reading a cache that fits must not write it again.
    EXPECT_EQ(shapes->GetCounts().fromGeometry.load(), 1u);
    EXPECT_EQ(shapes->GetCounts().fromCache.load(), 1u);
    EXPECT_EQ(shapes->GetCounts().cacheWritten.load(), 1u);
    res->Release();
}

TEST_F(PhysicsShapeResTest, ListShapeChildrenLieOnTheirTypesLayerOrTheMasks)
{
    WriteMixedLevel();
    CPhysicsShapeRes* res = Get("mixed");
    ASSERT_NE(res, nullptr);
    auto* filter = new CPhysicsCollisionFilter();
    // Children take consecutive system groups from this number on, so the three get 40, 41 and 42.
    filter->SetNextSystemGroup(40);
    kit::Shape* byType = res->CreateListShape(0, filter);
    ASSERT_NE(byType, nullptr);
    ASSERT_EQ(byType->GetType(), kit::SHAPE_LIST);
    const auto& list = static_cast<const kit::ListShape&>(*byType);
    ASSERT_EQ(list.GetChildCount(), 3u);
    const uint32_t layers[3] = {3, 20, 21};   // types 1, 4, 2
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(GetFilterLayer(list.GetChildFilterWord(i)), layers[i]);
        EXPECT_EQ(GetFilterSystemGroup(list.GetChildFilterWord(i)), 40 + i);
        // The list points at the resource's own shapes and not at copies, so both lists are
        // dropped before the resource is released.
        EXPECT_EQ(&list.GetChildShape(i), res->GetMoppShape(i));
    }
    // With a mask other than 0 the layer comes from its bit and not from the type: 16 is 1 << 4,
    // so all three children land on layer 4.
    kit::Shape* byMask = res->CreateListShape(16, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(GetFilterLayer(static_cast<const kit::ListShape&>(*byMask).GetChildFilterWord(i)), 4u);
    byType->RemoveReference();
    byMask->RemoveReference();
    filter->RemoveReference();
    res->Release();

    // Four meshes a job: 0 to 4 meshes make one, five make two.
    const std::pair<uint32_t, uint32_t> jobs[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}};
    // The count is the number of meshes over four, rounded up, but at least one: 5 meshes give (5
    // + 3) / 4 = 2.
    for (const auto& [meshes, count] : jobs)
        EXPECT_EQ(CPhysicsShapeRes::GetJobCount(meshes), count) << meshes;

    // Types -1 to 6 by the table; others as -1.
    const std::pair<int32_t, uint32_t> table[] = {{-2, 3}, {-1, 3}, {0, 24}, {1, 3}, {2, 21},
                                                  {3, 22}, {4, 20}, {5, 24}, {6, 29}, {7, 3}};
    for (const auto& [type, layer] : table)
        EXPECT_EQ(CPhysicsShapeRes::LayerOfPhysicsType(type), layer) << type;
}

TEST_F(PhysicsShapeResTest, AGeometryWithoutUsableMeshesHasNoListShape)
{
    WriteMesh("empty", {{"#only", {Square(0)}}, {"dust", {Degenerate()}}});
    CPhysicsShapeRes* res = Get("empty");
    ASSERT_NE(res, nullptr);
    // A geometry with nothing to collide with still loads, so callers must expect a null list
    // shape from a valid resource. An absent mesh gives no resource at all.
    EXPECT_EQ(res->GetMeshCount(), 0u);
    EXPECT_EQ(res->CreateListShape(0, nullptr), nullptr);
    res->Release();
    EXPECT_EQ(Get("missing"), nullptr);
}

TEST_F(PhysicsShapeResTest, CachesThatDoNotFitAreRebuiltAndRewritten)
{
    WriteMixedLevel();
    CPhysicsShapeRes* res = Get("mixed");
    ASSERT_NE(res, nullptr);
    res->Release();
    const std::vector<uint8_t> good = CacheBytes("mixed");
    // Guards the patches below, which reach up to byte 95 and count back from the end.
    ASSERT_GT(good.size(), 100u);

    // Patches one word in a fresh copy, so a case differs from the good file in a single field.
    // The version is at 0, another word at 4, the chunk count at 8, and 20-byte chunk records
    // start at 12 with vertexBase first. Four records end at 12 + 4 * 20 = 92, where the vertex
    // count lies. The last twelve bytes are the source stamp, size before write time.
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The huge count times four is 2^32, which a byte size held in 32 bits would turn into 0 and
    // let pass. Cutting 30 bytes removes the stamp and the 18 bytes before it.
    const SCase cases[] = {
        {"version 17", with(0, 17)},
        {"cut inside the last block", std::vector<uint8_t>(good.begin(), good.end() - 30)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"a chunk's vertices past the array", with(12, 1000)},
        {"a huge vertex count", with(12 + 4 * 20, 0x40000000u)},
        {"another source size", with(good.size() - 12, 1)},
        {"something after the end", [&] {
             std::vector<uint8_t> bytes = good;
             bytes.push_back(0);
             return bytes;
         }()},
    };
    for (const SCase& c : cases)
    {
        WriteBytes("levels/t/mixed.mopp", c.bytes);
        ASSERT_EQ(Get("mixed"), res);
        EXPECT_FALSE(res->CameFromCache()) << c.what;
        EXPECT_EQ(res->GetMeshCount(), 3u) << c.what;
        res->Release();
        // The rebuild has to give the same file byte for byte, so building must be deterministic.
        EXPECT_EQ(CacheBytes("mixed"), good) << c.what;
    }

    // Every strict prefix fails and leaves nothing behind.
    CPhysicsShapeRes::SSourceStamp stamp;
    // The stamp comes from the file itself, so it matches and the outcome below depends on the
    // length alone.
    std::memcpy(&stamp.size, good.data() + good.size() - 12, 4);
    std::memcpy(&stamp.writeTime, good.data() + good.size() - 8, 8);
    CPhysicsShapeRes loose{CPath(String("levels/t/mixed"))};
    EXPECT_TRUE(loose.ParseMoppCache(good.data(), good.size(), stamp));
    // The type slot reads back as 0 until the materials are applied.
    EXPECT_EQ(loose.GetMesh(1).physicsType, 0);
    // At n = 0 the object still holds the meshes of the successful read, so a failure must also
    // clear what was there before.
    for (size_t n = 0; n < good.size(); ++n)
    {
        EXPECT_FALSE(loose.ParseMoppCache(good.data(), n, stamp)) << n;
        EXPECT_EQ(loose.GetMeshCount(), 0u);
        EXPECT_EQ(loose.GetVertices().Count(), 0u);
    }
}

TEST_F(PhysicsShapeResTest, AChangedMeshIsRebuiltThoughItsCacheReads)
{
    WriteMesh("changing", {{"a", {Square(0)}}});
    CPhysicsShapeRes* res = Get("changing");
    ASSERT_NE(res, nullptr);
    res->Release();
    // The second square makes the mesh longer, so the stamp's size differs even if both writes get
    // the same time. The old cache is intact; the stamp alone shows that it is stale.
    WriteMesh("changing", {{"a", {Square(0), Square(4)}}});
    ASSERT_EQ(Get("changing"), res);
    EXPECT_FALSE(res->CameFromCache());
    EXPECT_EQ(res->GetMesh(0).chunkCount, 2u);
    res->Release();
    ASSERT_EQ(Get("changing"), res);
    EXPECT_TRUE(res->CameFromCache());
    res->Release();
}

TEST_F(PhysicsShapeResTest, AFailedCacheWriteKeepsNamesTypesAndCollision)
{
    // A folder where the cache file would go, and a name no cache can hold.
    WriteMixedLevel();
    // A folder can neither be read as a cache nor opened for writing as a file, so the load falls
    // back to the geometry and then fails to save.
    std::filesystem::create_directories(root / "levels/t/mixed.mopp");
    WriteMesh("longname", {{std::string(1100, 'n'), {Square(0, 0.0f, 3)}}});
    for (const char* name : {"mixed", "longname"})
    {
        CPhysicsShapeRes* res = Get(name);
        ASSERT_NE(res, nullptr);
        EXPECT_NE(res->GetMeshCount(), 0u);
        // Names and types must come from the build itself and not from reading back the file just
        // written. The first meshes have types 1 and 3, so a 0 would be a slot left unfilled.
        EXPECT_EQ(res->FindMesh(res->GetMesh(0).name), 0) << name;
        EXPECT_NE(res->GetMesh(0).physicsType, 0) << name;
        kit::Shape* list = res->CreateListShape(0, nullptr);
        ASSERT_NE(list, nullptr);
        list->RemoveReference();
        res->Release();
    }
    EXPECT_EQ(shapes->GetCounts().cacheWriteFailed.load(), 2u);
    EXPECT_FALSE(std::filesystem::exists(root / "levels/t/longname.mopp"));
}

TEST_F(PhysicsShapeResTest, ChunksBeyondSixteenBitTrianglesSplitIntoRecords)
{
    // A 256 x 256 grid of shared corners: 65,536 vertices, 130,050 triangles.
    const STestChunk grid = MakeGridChunk(256, 0.0f, 0.0f);
    WriteMesh("big", {{"ground", {grid}}});
    CPhysicsShapeRes* res = Get("big");
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(res->GetMeshCount(), 1u);
    const auto& chunks = res->GetChunks();
    ASSERT_EQ(chunks.Count(), 2u);
    uint32_t triangles = 0;
    for (const CPhysicsShapeRes::SChunk& chunk : chunks)
    {
        EXPECT_EQ(chunk.geometryChunk, 0u);
        EXPECT_LE(chunk.triangleCount, CPhysicsShapeRes::kMaxChunkTriangles);
        EXPECT_LE(chunk.vertexCount, CPhysicsShapeRes::kMaxChunkVertices);
        // Indices are local to their record; one at or past vertexCount would reach outside the
        // record's vertices.
        for (uint32_t i = 0; i < 3 * chunk.triangleCount; ++i)
            ASSERT_LT(res->GetIndices()[chunk.indexBase + i], chunk.vertexCount);
        triangles += chunk.triangleCount;
    }
    // The first record is filled to the limit and the second takes the rest. The sum shows that
    // the split neither loses nor doubles a triangle.
    EXPECT_EQ(chunks[0].triangleCount, CPhysicsShapeRes::kMaxChunkTriangles);
    EXPECT_EQ(triangles, 2 * 255u * 255u);
    EXPECT_EQ(res->GetMoppShape(0)->GetMesh().GetSubpartCount(), 2u);
    res->Release();
}

// The fixed fields as a separate reader of the file (Python's struct) sees
// them: 33 meshes, the first unnamed, every fifth hidden.
TEST_F(PhysicsShapeResTest, PythonReadsTheFixedFieldsAsWritten)
{
    std::vector<STestMesh> meshes;
    // Hidden are 4, 9, 14, 19, 24 and 29, which leaves 27 meshes. The types run from -1 to 5 and
    // the child count is j, so neighbouring meshes differ in their fields.
    for (uint32_t j = 0; j < 33; ++j)
        meshes.push_back({j == 0 ? "" : (j % 5 == 4 ? "#h" : "m") + std::to_string(j),
                          {Square(float(j), 0.0f, int32_t(j % 7) - 1)}, j});
    WriteMesh("many", meshes);
    CPhysicsShapeRes* res = Get("many");
    ASSERT_NE(res, nullptr);
    const SCommandRun run = RunCommand(std::string("python3 ") + build_paths::kTestSourceFolder + "/mopp_fields.py " +
                                       (root / "levels/t/many.mopp").string());
    ASSERT_EQ(run.status, 0) << run.output;

    std::ostringstream expected;
    // This text must match the script's output character for character, so a change of the file's
    // layout has to be made in both places.
    expected << "version 18\nword 0\nchunks " << res->GetChunks().Count() << "\n";
    for (const CPhysicsShapeRes::SChunk& c : res->GetChunks())
        expected << "chunk " << c.vertexBase << " " << c.vertexCount << " " << c.indexBase << " " << c.triangleCount
                 << " " << c.geometryChunk << "\n";
    expected << "vertices " << res->GetVertices().Count() / 3 << "\nindices " << res->GetIndices().Count() << "\n";
    const CBitSet& bits = res->GetMeshBits();
    expected << "bits " << bits.GetBitCount();
    // 33 bits do not fit into one 32-bit word, so the second word is covered too; mesh 32 is kept
    // and sets its lowest bit.
    for (uint32_t w = 0; w < CBitSet::WordBytesFor(bits.GetBitCount()) / 4; ++w)
        expected << " " << bits.GetWords()[w];
    expected << "\nmeshes " << res->GetMeshCount() << "\n";
    for (uint32_t m = 0; m < res->GetMeshCount(); ++m)
    {
        // The closing 0 of the line is the type slot, which the file keeps at 0 whatever type the
        // mesh has.
        const CPhysicsShapeRes::SMesh& mesh = res->GetMesh(m);
        expected << "mesh '" << mesh.name.GetText() << "' " << mesh.firstChunk << " " << mesh.chunkCount << " "
                 << mesh.childCount << " 0\n";
    }
    expected << "source " << std::filesystem::file_size(root / "levels/t/many.qnm") << "\nend\n";
    EXPECT_EQ(run.output, expected.str());
    EXPECT_EQ(bits.GetBitCount(), 33u);
    res->Release();
}
} // namespace
