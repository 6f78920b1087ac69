/*
 * Writes a converted mesh to its three byte formats in memory, reads them back, and checks that
 * damaged or shortened bytes are refused. SConvertedMesh supplies the good bytes; a test then
 * changes a field, cuts the end or leaves them alone. ReadDescription comes first in a full load,
 * because the other two readers take the description it fills and ReadDecalData also goes by the
 * number of bone matrices. A failed read has to leave the checked containers empty, while a bad
 * end word still leaves the decal data loaded.
 */
#include "resources/SkinnedMeshConverter.h"
#include "resources/SkinnedMeshData.h"

#include "SkinSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using resources_test::At;

namespace
{
// A converted two-chunk mesh with three bones and decal data, and one
// named material set besides.
struct SConvertedMesh
{
    CSkinSceneBuilder scene;
    SGeometryDescription description;
    CSkinnedMeshData data;

    SConvertedMesh()
    {
        SSkinSceneMesh& mesh = scene.AddMesh("body");
        SSkinSceneSection& section = scene.AddSection(
            mesh, {At(0, 0, 0, 0), At(1, 0, 0, 1), At(0, 1, 0, 2), At(1, 1, 0, 2), At(2, 2, 0, 1)});
        // Each index buffer becomes its own chunk, so one section yields two chunks: six indices,
        // then three, nine in all and three triangles.
        CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2, 2, 1, 3});
        CSkinSceneBuilder::AddIndexBuffer(section, {1, 4, 3});
        SSkinSceneMaterial& material = scene.AddMaterial("skin");
        section.material = &material;
        scene.AddBinding(mesh, 3);
        scene.AddPointNode("boundingbox1", 1, 2, 3);
        EXPECT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
        CSkinnedMeshConverter::BuildAdjacency(description, data);
        CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
    }

    std::vector<uint8_t> Description() const { return data.WriteDescription(description); }
    std::vector<uint8_t> Decals() const { return data.WriteDecalData(description); }
};

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST(SkinnedMeshFiles, WriterReaderRoundTrip)
{
    SConvertedMesh mesh;
    std::vector<uint8_t> qnsm = mesh.Description();
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(data.ReadDescription(qnsm.data(), qnsm.size(), false, description));
    ASSERT_EQ(description.chunks.size(), 2u);
    EXPECT_EQ(description.chunks[1].name, String("body"));
    EXPECT_EQ(description.chunks[1].startIndex, 6u);
    EXPECT_EQ(description.chunks[0].bounds, AABB::Empty());
    // Without set names the material set still counts as one, which gives 2 chunks x 1 set = 2
    // chunk materials.
    EXPECT_FALSE(description.hasSetNames);
    EXPECT_EQ(description.SetCount(), 1u);
    EXPECT_EQ(description.chunkMaterials.size(), 2u);
    EXPECT_EQ(description.chunkMaterials[1].passFlags[3], 1);
    EXPECT_EQ(description.chunkMaterials[1].stringParams.Find(String("Material"))->value, String("skin"));
    EXPECT_EQ(description.vertexCount, 5u);
    EXPECT_EQ(description.indexCount, 9u);
    ASSERT_EQ(data.boneMatrices.size(), 3u);
    EXPECT_EQ(data.boneMatrices[2].m[3][0], 2.0f);
    ASSERT_EQ(data.boundingPoints.size(), 1u);
    EXPECT_EQ(data.boundingPoints[0], Vec3(1, 2, 3));

    std::vector<uint8_t> qns = mesh.data.WriteVertexData();
    // No header and no counts: 5 vertices of 32 bytes and 9 indices of 2 bytes make 178. That is
    // why reading needs the description for its sizes.
    EXPECT_EQ(qns.size(), 5u * 32 + 9u * 2);
    ASSERT_TRUE(data.ReadVertexData(qns.data(), qns.size(), description));
    EXPECT_EQ(std::memcmp(data.vertices.data(), mesh.data.vertices.data(), 5 * 32), 0);
    EXPECT_EQ(data.indices, mesh.data.indices);

    std::vector<uint8_t> qnd = mesh.Decals();
    ASSERT_EQ(data.ReadDecalData(qnd.data(), qnd.size(), description), CSkinnedMeshData::EDecalRead::Loaded);
    ASSERT_EQ(data.adjacency.size(), 3u);
    EXPECT_EQ(std::memcmp(data.adjacency.data(), mesh.data.adjacency.data(), 3 * 16), 0);
    EXPECT_EQ(data.islandCounts, mesh.data.islandCounts);
    ASSERT_EQ(data.boneMaps.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(data.boneMaps[c].lists, mesh.data.boneMaps[c].lists);
        EXPECT_EQ(std::memcmp(data.boneMaps[c].mask, mesh.data.boneMaps[c].mask, 16), 0);
    }
}

TEST(SkinnedMeshFiles, SetNamesMultiplyChunkMaterials)
{
    SConvertedMesh mesh;
    mesh.description.hasSetNames = true;
    mesh.description.materialSetNames = {String("summer"), String("winter")};
    // Materials are stored for each chunk in each set, so two sets need 2 x 2 = 4. The set names
    // and this count must change together.
    mesh.description.chunkMaterials.resize(4);
    std::vector<uint8_t> qnsm = mesh.Description();
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(data.ReadDescription(qnsm.data(), qnsm.size(), false, description));
    EXPECT_EQ(description.SetCount(), 2u);
    EXPECT_EQ(description.materialSetNames[1], String("winter"));
    EXPECT_EQ(description.chunkMaterials.size(), 4u);

    // A material count that is not chunks x sets is refused.
    mesh.description.chunkMaterials.resize(3);
    qnsm = mesh.Description();
    // The description and data objects still hold the earlier successful read, so the checks below
    // also show that a refused read clears them.
    EXPECT_FALSE(data.ReadDescription(qnsm.data(), qnsm.size(), false, description));
    EXPECT_TRUE(description.chunks.empty());
    EXPECT_TRUE(data.boneMatrices.empty());
}

TEST(SkinnedMeshFiles, VersionRules)
{
    struct SCase
    {
        uint32_t version;
        bool noDecals;
        bool accepted;
    };
    // With decals the whole version word must match. Without them only the low half counts, so
    // 0xABCD0602 passes although its high half differs, and 0x00030603 is refused either way.
    const SCase cases[] = {
        {0x00030602, false, true},  {0x00000602, false, false}, {0x00030603, false, false},
        {0x00030602, true, true},   {0x00000602, true, true},   {0xABCD0602, true, true},
        {0x00030603, true, false},
    };
    SConvertedMesh mesh;
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> qnsm = mesh.Description();
        PutU32(qnsm, 4, c.version);
        SGeometryDescription description;
        CSkinnedMeshData data;
        EXPECT_EQ(data.ReadDescription(qnsm.data(), qnsm.size(), c.noDecals, description), c.accepted)
            << std::hex << c.version << " " << c.noDecals;
    }
    std::vector<uint8_t> wrongTag = mesh.Description();
    wrongTag[0] = 'X';
    std::vector<uint8_t> wrongMatrixSize = mesh.Description();
    PutU32(wrongMatrixSize, 28, 65);
    SGeometryDescription description;
    CSkinnedMeshData data;
    EXPECT_FALSE(data.ReadDescription(wrongTag.data(), wrongTag.size(), false, description));
    EXPECT_FALSE(data.ReadDescription(wrongMatrixSize.data(), wrongMatrixSize.size(), false, description));
}

TEST(SkinnedMeshFiles, EveryPrefixOfADescriptionFailsCleanly)
{
    SConvertedMesh mesh;
    std::vector<uint8_t> qnsm = mesh.Description();
    // Stops one short of the full size, which would be accepted. Every cut, zero bytes included,
    // must fail and leave no half-filled chunks or materials behind.
    for (size_t cut = 0; cut < qnsm.size(); ++cut)
    {
        std::vector<uint8_t> prefix(qnsm.begin(), qnsm.begin() + cut);
        SGeometryDescription description;
        CSkinnedMeshData data;
        EXPECT_FALSE(data.ReadDescription(prefix.data(), prefix.size(), false, description)) << cut;
        EXPECT_TRUE(description.chunks.empty());
        EXPECT_TRUE(description.chunkMaterials.empty());
    }
}

TEST(SkinnedMeshFiles, ShortVertexDataKeepsNoCopy)
{
    SConvertedMesh mesh;
    std::vector<uint8_t> qns = mesh.data.WriteVertexData();
    // One byte short, 177 of 178: the vertices are still whole and only the last index is cut, yet
    // neither array may be kept.
    qns.pop_back();
    CSkinnedMeshData data;
    EXPECT_FALSE(data.ReadVertexData(qns.data(), qns.size(), mesh.description));
    EXPECT_TRUE(data.vertices.empty());
    EXPECT_TRUE(data.indices.empty());
}

TEST(SkinnedMeshFiles, DamagedDecalDataRejected)
{
    SConvertedMesh mesh;
    const std::vector<uint8_t> good = mesh.Decals();
    // Layout: version 0, "ADJE" 4, size 8, adjacency 12 (3 x 16), island
    // entries 60, islands 64 (2 x 2), "MAPP" 68, chunk count 72, chunk 0
    // bone count 76, bone 0 count 80, ...
    const size_t adjacencySize = 8, islandEntries = 60, mapTag = 68, boneCount = 76, firstNeighbour = 12;
    // Ties the hand-counted offsets to the real layout, so a changed format stops the test here
    // instead of damaging the wrong field.
    ASSERT_EQ(std::memcmp(good.data() + mapTag, "MAPP", 4), 0);

    struct SCase
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Triangles and bones both run from 0 to 2, so neighbour 3 and bone count 4 are the first
    // values out of range. A count of 0x40000000 triangles needs 2^32 bytes at four bytes each,
    // which wraps to 0 in 32-bit arithmetic, so a size check done that way would miss it.
    const SCase cases[] = {
        {"version", 0, 2},
        {"adjacency tag", 4, 0x454A4441 + 1},
        {"adjacency size", adjacencySize, 32},
        {"neighbour outside the mesh", firstNeighbour, 3},
        {"island entries beyond the file", islandEntries, 1000000},
        {"mapping tag", mapTag, 0},
        {"bone count above the mesh's bones", boneCount, 4},
        {"triangle count beyond the file", boneCount + 4, 0x40000000},
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> bad = good;
        PutU32(bad, c.offset, c.value);
        CSkinnedMeshData data;
        // Takes the place of ReadDescription, which would fill the three matrices; the reader
        // compares the file's bone count with this number.
        data.boneMatrices.resize(3);
        EXPECT_EQ(data.ReadDecalData(bad.data(), bad.size(), mesh.description), CSkinnedMeshData::EDecalRead::Failed)
            << c.what;
        EXPECT_TRUE(data.adjacency.empty()) << c.what;
        EXPECT_TRUE(data.boneMaps.empty()) << c.what;
    }

    // A listed triangle outside the mesh and a mask size other than 16.
    CSkinnedMeshData edited = mesh.data;
    // Only triangles 0 to 2 exist. Editing the map and writing it again keeps the rest of the file
    // consistent, so the listed triangle is the sole reason to refuse.
    edited.boneMaps[0].lists[0] = {7};
    std::vector<uint8_t> bad = edited.WriteDecalData(mesh.description);
    CSkinnedMeshData data;
    data.boneMatrices.resize(3);
    EXPECT_EQ(data.ReadDecalData(bad.data(), bad.size(), mesh.description), CSkinnedMeshData::EDecalRead::Failed);
    bad = good;
    // Counted back from the end: the end word (4 bytes), the last chunk's mask (16) and the mask
    // size in front of it (4), so the size lies 24 bytes before the end.
    size_t maskSize = bad.size() - 4 - 16 - 4;
    ASSERT_EQ(bad[maskSize], 16);
    PutU32(bad, maskSize, 15);
    EXPECT_EQ(data.ReadDecalData(bad.data(), bad.size(), mesh.description), CSkinnedMeshData::EDecalRead::Failed);

    // Fewer bones than the mesh has: the remaining lists stay empty.
    CSkinnedMeshData fewer;
    fewer.boneMatrices.resize(5);
    EXPECT_EQ(fewer.ReadDecalData(good.data(), good.size(), mesh.description), CSkinnedMeshData::EDecalRead::Loaded);
    EXPECT_EQ(fewer.boneMaps[0].lists.size(), 5u);
    EXPECT_TRUE(fewer.boneMaps[0].lists[4].empty());
}

TEST(SkinnedMeshFiles, DecalPrefixesAndEndWord)
{
    SConvertedMesh mesh;
    const std::vector<uint8_t> good = mesh.Decals();
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + cut);
        CSkinnedMeshData data;
        data.boneMatrices.resize(3);
        auto result = data.ReadDecalData(prefix.data(), prefix.size(), mesh.description);
        // The end word is the last four bytes. A cut at size - 4 or later leaves the body
        // complete, so the reader gets as far as the end word and reports that instead of a
        // failure.
        if (cut >= good.size() - 4)   // complete body, end word missing or cut
            EXPECT_EQ(result, CSkinnedMeshData::EDecalRead::BadEndWord);
        else
            EXPECT_EQ(result, CSkinnedMeshData::EDecalRead::Failed) << cut;
    }
    std::vector<uint8_t> wrongEnd = good;
    PutU32(wrongEnd, wrongEnd.size() - 4, 0x87654321);
    CSkinnedMeshData data;
    data.boneMatrices.resize(3);
    EXPECT_EQ(data.ReadDecalData(wrongEnd.data(), wrongEnd.size(), mesh.description),
              CSkinnedMeshData::EDecalRead::BadEndWord);
    EXPECT_EQ(data.adjacency.size(), 3u);
}
}
