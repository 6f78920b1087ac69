/*
 * Builds small skinned scenes in memory, converts them and checks the resulting chunks, packed
 * vertices, materials, adjacency and bone maps. A scene gets its mesh, sections and index buffers,
 * then a binding, before BuildFromScene fills a description and a data object together.
 * BuildAdjacency and BuildBoneTriangleMaps work on that same pair, so they have to come after it.
 * Conversion may reorder triangles, so checks look a triangle up by position or put the source
 * order back.
 */
#include "resources/FloatPacking.h"
#include "resources/SkinnedMeshConverter.h"

#include "SkinSceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using resources_test::At;

namespace
{
using SVertex = CSkinSceneBuilder::SVertex;

// Two triangles joined along a seam of separate but co-located vertices,
// and one triangle far away: one chunk with two islands.
struct SSeamScene
{
    CSkinSceneBuilder scene;
    SGeometryDescription description;
    CSkinnedMeshData data;

    SSeamScene()
    {
        SSkinSceneMesh& mesh = scene.AddMesh("body");
        std::vector<SVertex> vertices = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0),       // triangle 0
                                         At(0, 1, 0, 2), At(1, 0, 0, 2), At(1, 1, 0, 2), // triangle 1 (seam)
                                         At(5, 5, 5, 1), At(6, 5, 5, 1), At(5, 6, 5, 1)}; // far away
        vertices[0].uv[0] = 0.25f;
        vertices[0].uv[1] = 0.25f;
        SSkinSceneSection& section = scene.AddSection(mesh, vertices);
        CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        SSkinSceneMaterial& material = scene.AddMaterial("skin");
        // The stages cover the cases of the material record: a path loses its folder and extension
        // (skin_d), a bare name stays as it is, a stage marked false is left out, and stage number
        // 7 yields no parameter.
        material.stages.push_back({SKIN_TEXTURE_DIFFUSE, true, String("c:\\art\\skin_d.tga")});
        material.stages.push_back({SKIN_TEXTURE_NORMAL, true, String("skin_n")});
        material.stages.push_back({SKIN_TEXTURE_SPECULAR, false, String("ignored.dds")});
        material.stages.push_back({7, true, String("other.dds")});
        section.material = &material;
        scene.AddBinding(mesh, 3);
        scene.AddPointNode("boundingbox1", 1, 2, 3);
        scene.AddPointNode("boundingbox3", 7, 8, 9);
        EXPECT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
        CSkinnedMeshConverter::BuildAdjacency(description, data);
        CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
    }

    // The triangle whose first corner is at x, y (after reordering).
    uint32_t TriangleAt(float x, float y) const
    {
        // A linear search over first corners. It relies on reordering moving whole triangles
        // without rotating their corners, and on the wanted position being the first corner of one
        // triangle only: (0,0) for triangle 0, (0,1) for triangle 1 and (5,5) for the far one.
        for (uint32_t t = 0; t < data.TriangleCount(); ++t)
        {
            const SSkinnedVertex& v = data.vertices[data.indices[3 * t]];
            float px = HalfToFloat(v.position[0]);
            float py = HalfToFloat(v.position[1]);
            if (px == x && py == y)
                return t;
        }
        return STriangleAdjacency::kNone;
    }
};

TEST(SkinnedMeshConversion, BuildsChunksVerticesAndMaterials)
{
    SSeamScene s;
    ASSERT_EQ(s.description.chunks.size(), 1u);
    EXPECT_EQ(s.description.chunks[0].name, String("body"));
    EXPECT_EQ(s.description.chunks[0].triangleCount, 3u);
    EXPECT_EQ(s.description.chunks[0].maxIndex, 8u);
    EXPECT_EQ(s.description.vertexCount, 9u);
    EXPECT_EQ(s.description.indexCount, 9u);
    EXPECT_EQ(s.data.boneMatrices.size(), 3u);
    ASSERT_EQ(s.data.boundingPoints.size(), 1u);   // no boundingbox2: the search stops
    EXPECT_EQ(s.data.boundingPoints[0], Vec3(1, 2, 3));

    // The checks need vertex 0 to be still the first source vertex, the one with the texture
    // coordinates, so reordering may change indices but not the vertex order.
    const SSkinnedVertex& v = s.data.vertices[0];
    // 0x3C00 is 1.0 as a half float, so the position's fourth component is one.
    EXPECT_EQ(v.position[3], 0x3C00);
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_EQ(HalfToFloat(v.texCoord[0]), 0.25f);
    EXPECT_EQ(HalfToFloat(v.texCoord[1]), 0.75f);
    EXPECT_EQ(v.normal, PackUnitVector1010102(Vec3(0, 0, 1), 0));
    // -B . (N x T) with B = y, N = z, T = x: -(0,1,0).(0,1,0) < 0, so w = 0.
    EXPECT_EQ(v.tangent >> 30, 0u);

    ASSERT_EQ(s.description.chunkMaterials.size(), 1u);
    const SChunkMaterial& record = s.description.chunkMaterials[0];
    EXPECT_EQ(record.passFlags[5], 1);
    EXPECT_EQ(record.stringParams.Find(String("Material"))->value, String("skin"));
    EXPECT_EQ(record.stringParams.Find(String("Diffuse"))->value, String("skin_d"));
    EXPECT_EQ(record.stringParams.Find(String("Normal"))->value, String("skin_n"));
    EXPECT_EQ(record.stringParams.Find(String("Specular")), nullptr);
    EXPECT_EQ(record.stringParams.Count(), 3u);
}

TEST(SkinnedMeshConversion, BitangentSignAndMissingBinormal)
{
    CSkinSceneBuilder scene;
    SSkinSceneMesh& mesh = scene.AddMesh("m");
    SVertex flipped = At(0, 0, 0);
    flipped.binormal[1] = -1.0f;
    SSkinSceneSection& a = scene.AddSection(mesh, {flipped, At(1, 0, 0), At(0, 1, 0)});
    CSkinSceneBuilder::AddIndexBuffer(a, {0, 1, 2});
    SSkinSceneSection& b = scene.AddSection(mesh, {flipped, At(1, 0, 0), At(0, 1, 0)}, false);
    CSkinSceneBuilder::AddIndexBuffer(b, {0, 1, 2});
    scene.AddBinding(mesh, 1);
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
    // The top two bits of the tangent hold the sign. With B = -y the value -B . (N x T) is
    // -(0,-1,0).(0,1,0) = 1, which is above zero, so both bits are set; the unflipped neighbour
    // gives -1 and 0.
    EXPECT_EQ(data.vertices[0].tangent >> 30, 3u);
    EXPECT_EQ(data.vertices[1].tangent >> 30, 0u);
    EXPECT_EQ(data.vertices[3].tangent >> 30, 0u);   // no binormal stream
    EXPECT_EQ(description.chunks.size(), 2u);
    EXPECT_EQ(description.chunks[1].startIndex, 3u);
    // Both sections share base 0; the second one's indices are offset by 3.
    EXPECT_EQ(description.chunks[1].baseVertex, 0u);
    EXPECT_EQ(description.chunks[1].maxIndex, 5u);
}

TEST(SkinnedMeshConversion, WeightsSortedWithStableTies)
{
    CSkinSceneBuilder scene;
    SSkinSceneMesh& mesh = scene.AddMesh("m");
    SVertex v = At(0, 0, 0);
    // Unsorted on purpose, with a tie between bones 2 and 3 that shows whether the sort is stable.
    // The sum of 210 has to survive too: the weights are moved, not rescaled.
    const uint8_t weights[4] = {10, 80, 80, 40};
    const uint8_t bones[4] = {1, 2, 3, 4};
    std::copy(weights, weights + 4, v.weights);
    std::copy(bones, bones + 4, v.bones);
    SSkinSceneSection& section = scene.AddSection(mesh, {v, At(1, 0, 0), At(0, 1, 0)});
    CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2});
    scene.AddBinding(mesh, 5);
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
    const SSkinnedVertex& out = data.vertices[0];
    EXPECT_EQ(std::vector<int>(out.weights, out.weights + 4), (std::vector<int>{80, 80, 40, 10}));
    EXPECT_EQ(std::vector<int>(out.bones, out.bones + 4), (std::vector<int>{2, 3, 4, 1}));

    CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
    // Equal strongest weights: the lower slot (bone 2) wins.
    uint32_t t = 0;
    ASSERT_EQ(data.boneMaps.size(), 1u);
    const SSkinnedVertex& first = data.vertices[data.indices[3 * t]];
    uint32_t expectedBone = first.bones[0];
    EXPECT_EQ(data.boneMaps[0].lists[expectedBone], std::vector<uint32_t>{0});
    EXPECT_TRUE(data.boneMaps[0].HasBone(expectedBone));
}

TEST(SkinnedMeshConversion, SeamWeldingAndIslands)
{
    SSeamScene s;
    uint32_t t0 = s.TriangleAt(0, 0);
    uint32_t t1 = s.TriangleAt(0, 1);
    uint32_t far = s.TriangleAt(5, 5);
    ASSERT_NE(t0, STriangleAdjacency::kNone);
    ASSERT_NE(t1, STriangleAdjacency::kNone);
    // Triangle 0 (0,0)-(1,0)-(0,1): edge 1-2 is the seam. Triangle 1
    // (0,1)-(1,0)-(1,1): edge 0-1 is the seam.
    EXPECT_EQ(s.data.adjacency[t0].neighbours[1], t1);
    EXPECT_EQ(s.data.adjacency[t1].neighbours[0], t0);
    // Edge n joins corner n to the next one, so edge 0 of triangle 0, (0,0)-(1,0), is an outer
    // edge with nothing across it.
    EXPECT_EQ(s.data.adjacency[t0].neighbours[0], STriangleAdjacency::kNone);
    EXPECT_EQ(s.data.adjacency[far].neighbours[0], STriangleAdjacency::kNone);
    EXPECT_EQ(s.data.adjacency[t0].island, s.data.adjacency[t1].island);
    EXPECT_NE(s.data.adjacency[t0].island, s.data.adjacency[far].island);
    ASSERT_EQ(s.data.islandCounts.size(), 1u);
    EXPECT_EQ(s.data.islandCounts[0], 2);

    // Each triangle has all its corners on one bone, so it shows up in one list, and bones 0 to 2
    // set the mask bits 1 + 2 + 4 = 7.
    EXPECT_EQ(s.data.boneMaps[0].lists[0], std::vector<uint32_t>{t0});
    EXPECT_EQ(s.data.boneMaps[0].lists[1], std::vector<uint32_t>{far});
    EXPECT_EQ(s.data.boneMaps[0].lists[2], std::vector<uint32_t>{t1});
    EXPECT_EQ(s.data.boneMaps[0].mask[0], 7u);
}

TEST(SkinnedMeshConversion, CornerListsCapAtTenTriangles)
{
    CSkinSceneBuilder scene;
    SSkinSceneMesh& mesh = scene.AddMesh("fan");
    // Vertex 0 is the centre and 1 to 13 the rim. Triangle t takes corners 0, t + 1 and t + 2, so
    // its edge 0 borders triangle t - 1 and its edge 2 borders triangle t + 1.
    std::vector<SVertex> vertices = {At(0, 0, 0)};
    for (int i = 0; i < 13; ++i)
        vertices.push_back(At(static_cast<float>(i + 1), 1, 0));
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < 12; ++i)
        indices.insert(indices.end(), {0, uint16_t(i + 1), uint16_t(i + 2)});
    SSkinSceneSection& section = scene.AddSection(mesh, vertices);
    CSkinSceneBuilder::AddIndexBuffer(section, indices);
    scene.AddBinding(mesh, 1);
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
    // Undo the cache reordering so that triangle t is the t-th of the fan.
    std::vector<uint16_t> fan = indices;
    // The source indices can be put back because the vertices kept their order and the single
    // chunk starts at base 0. This has to happen before BuildAdjacency, which reads them.
    data.indices = fan;
    CSkinnedMeshConverter::BuildAdjacency(description, data);
    uint32_t capped = 0;
    for (uint32_t t = 0; t < 12; ++t)
    {
        // Edge 0 runs from the centre to the rim vertex shared with t - 1.
        uint32_t expected = t == 0 ? STriangleAdjacency::kNone : t - 1;
        if (data.adjacency[t].neighbours[0] != expected)
            ++capped;
    }
    // The centre lists triangles 0..9 only: 11 loses its edge-0 link, and
    // no triangle links forward to 10 or 11 across the centre any more, so
    // the flood from triangle 0 stops at 9 and 10 and 11 form islands alone.
    EXPECT_EQ(capped, 1u);
    EXPECT_EQ(data.adjacency[11].neighbours[0], STriangleAdjacency::kNone);
    // The links need not be mutual: 10 finds 9 in the centre's list, yet 9 cannot find 10, which
    // is not in it.
    EXPECT_EQ(data.adjacency[10].neighbours[0], 9u);
    EXPECT_EQ(data.adjacency[9].neighbours[2], STriangleAdjacency::kNone);
    EXPECT_EQ(data.adjacency[5].neighbours[0], 4u);
    EXPECT_EQ(data.adjacency[5].neighbours[2], 6u);
    EXPECT_EQ(data.islandCounts[0], 3);
}

TEST(SkinnedMeshConversion, IndexOverflowStartsNewBase)
{
    CSkinSceneBuilder scene;
    SSkinSceneMesh& mesh = scene.AddMesh("big");
    std::vector<SVertex> vertices(70000, At(0, 0, 0));
    SSkinSceneSection& section = scene.AddSection(mesh, vertices);
    CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 65000});
    // Relative to base 0 the highest index would be 60000 + 9000 = 69000, above the 16-bit limit
    // of 65535, so this buffer must start a new base at its own offset.
    CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 9000}, 60000);
    // This one still fits under the base at 60000: its indices are shifted by 60010 - 60000 = 10,
    // and the highest becomes 2 + 10 = 12.
    CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2}, 60010);
    scene.AddBinding(mesh, 1);
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
    ASSERT_EQ(description.chunks.size(), 3u);
    EXPECT_EQ(description.chunks[0].baseVertex, 0u);
    EXPECT_EQ(description.chunks[1].baseVertex, 60000u);
    EXPECT_EQ(description.chunks[1].maxIndex, 9000u);
    EXPECT_EQ(description.chunks[2].baseVertex, 60000u);
    EXPECT_EQ(description.chunks[2].maxIndex, 12u);
}

TEST(SkinnedMeshConversion, NoSceneOrNoBinding)
{
    SGeometryDescription description;
    CSkinnedMeshData data;
    EXPECT_FALSE(CSkinnedMeshConverter::BuildFromScene(nullptr, description, data));
    CSkinSceneBuilder empty;
    empty.AddMesh("m");
    EXPECT_FALSE(CSkinnedMeshConverter::BuildFromScene(&empty, description, data));
}

TEST(SkinnedMeshConversion, SecondSkinWithOtherBonesStillBuilds)
{
    CSkinSceneBuilder scene;
    SSkinSceneMesh& a = scene.AddMesh("a");
    CSkinSceneBuilder::AddIndexBuffer(scene.AddSection(a, {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}), {0, 1, 2});
    SSkinSceneMesh& b = scene.AddMesh("b");
    CSkinSceneBuilder::AddIndexBuffer(scene.AddSection(b, {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}), {0, 1, 2});
    scene.AddBinding(a, 2);
    // The third argument makes the second binding's matrices differ from the first's. That must
    // not fail the build: both meshes become chunks, and the data keeps the first binding's
    // matrices, as the two comparisons below show.
    scene.AddBinding(b, 2, 2.0f);
    SGeometryDescription description;
    CSkinnedMeshData data;
    ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
    EXPECT_EQ(description.chunks.size(), 2u);
    EXPECT_EQ(description.chunks[1].name, String("b"));
    EXPECT_TRUE(CSkinnedMeshConverter::CompareBoneMatrices(scene.GetSkinBinding(0), data));
    EXPECT_FALSE(CSkinnedMeshConverter::CompareBoneMatrices(scene.GetSkinBinding(1), data));
}

TEST(SkinnedMeshConversion, WeldKeys)
{
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(0, 0, 0), 0u);
    // Each axis has 21 bits, x on top at 42, y at 21 and z at 0. A unit spans 200 cells, so x = 1
    // gives 200 and y = 0.01 gives 2.
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(1, 0, 0), uint64_t(200) << 42);
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(0, 0.01f, 0), uint64_t(2) << 21);
    // Negative coordinates truncate toward zero and wrap through 21 bits.
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(0, 0, -1.0f), uint64_t(-199) & 0x1FFFFF);
    // The figures fit scaling by 200 and adding a half before truncating: -1 gives -199.5, cut to
    // -199, and -0.004 gives -0.3, cut to 0.
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(0, 0, -0.004f), 0u);
    // Only z's field is compared: a NaN there must become 0, and the out-of-range x and y must not
    // spill into it.
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(1.0e30f, -1.0e30f, std::nanf("")) & 0x1FFFFF, 0u);
    // Within one cell positions weld.
    EXPECT_EQ(CSkinnedMeshConverter::WeldKey(0.5f, 0.5f, 0.5f), CSkinnedMeshConverter::WeldKey(0.5009f, 0.5f, 0.5f));
}
}
