/*
 * Checks the mesh file formats in memory: the metadata that describes chunks, material sets and
 * meshes, the vertex and index data, and the text written for a water mesh. The metadata tests
 * build sample contents, turn them into bytes with Write and hand them to Read whole, cut short or
 * altered. The data tests write four vertices and six index words, then ask for index words and
 * triangles from what was read back.
 */
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetaText.h"
#include "resources/GeometryMetadataFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds two chunks and one mesh. A set count of 0 still gives one unnamed set, so 0 yields 2
// material records and 3 yields 6.
CGeometryMetadataFile::SContents SampleContents(uint32_t sets)
{
    CGeometryMetadataFile::SContents c;
    SGeometryDescription& d = c.description;
    d.hasSetNames = sets > 0;
    for (uint32_t s = 0; s < sets; ++s)
        d.materialSetNames.push_back(String::Format("set%u", s));
    d.indexCount = 9;
    d.vertexCount = 5;
    for (int i = 0; i < 2; ++i)
    {
        SGeometryChunk chunk;
        chunk.name = String::Format("chunk%d", i);
        chunk.bounds = AABB({0, 0, 0}, {1.0f + i, 2, 3});
        chunk.startIndex = 3 * i;
        chunk.triangleCount = i + 1;
        chunk.maxIndex = 4;
        chunk.sortValue = 0.5f;
        d.chunks.push_back(chunk);
    }
    // SetCount depends on the names pushed above, and the chunk list must be full, so the records
    // are sized last.
    d.chunkMaterials.resize(d.chunks.size() * d.SetCount());
    for (size_t m = 0; m < d.chunkMaterials.size(); ++m)
    {
        SChunkMaterial& r = d.chunkMaterials[m];
        // The record's own index goes into the flags, the vector's w and the string, so a record
        // read back in the wrong place is noticed.
        r.passFlags[0] = static_cast<uint8_t>(m);
        r.vectorParams.Insert(String("fAlphaTest"))->value = Vec4(0.5f, 0, 0, float(m));
        r.stringParams.Insert(String("Material"))->value = String::Format("rock%zu", m);
    }
    SGeometryMesh mesh;
    mesh.name = String("Mesh01");
    mesh.chunkCount = 2;
    c.meshes.push_back(mesh);
    c.vertexFormat = 0;
    return c;
}

TEST(GeometryMetadataFile, RoundTripWithSets)
{
    for (uint32_t sets : {0u, 3u})
    {
        std::vector<uint8_t> bytes = CGeometryMetadataFile::Write(SampleContents(sets));
        CGeometryMetadataFile::SContents read;
        ASSERT_TRUE(CGeometryMetadataFile::Read(bytes.data(), bytes.size(), read));
        const SGeometryDescription& d = read.description;
        EXPECT_EQ(d.hasSetNames, sets > 0);
        EXPECT_EQ(d.SetCount(), sets ? sets : 1);
        ASSERT_EQ(d.chunks.size(), 2u);
        EXPECT_EQ(d.chunks[1].name, String("chunk1"));
        EXPECT_EQ(d.chunks[1].bounds.max.x, 2.0f);
        EXPECT_EQ(d.chunks[1].triangleCount, 2u);
        ASSERT_EQ(d.chunkMaterials.size(), 2u * d.SetCount());
        // With 3 sets the last record is number 5, so its flags and w hold 5 and its string is
        // "rock5".
        const SChunkMaterial& last = d.chunkMaterials.back();
        EXPECT_EQ(last.passFlags[0], d.chunkMaterials.size() - 1);
        EXPECT_EQ(last.stringParams.Find(String("Material"))->value,
                  String::Format("rock%zu", d.chunkMaterials.size() - 1));
        EXPECT_EQ(last.vectorParams.Find(String("fAlphaTest"))->value.w, float(d.chunkMaterials.size() - 1));
        ASSERT_EQ(read.meshes.size(), 1u);
        EXPECT_EQ(read.meshes[0].name, String("Mesh01"));
        EXPECT_EQ(d.indexCount, 9u);
        EXPECT_EQ(d.vertexCount, 5u);
    }
}

TEST(GeometryMetadataFile, EveryPrefixFailsWithNothingLeft)
{
    std::vector<uint8_t> bytes = CGeometryMetadataFile::Write(SampleContents(2));
    // The cuts run from 0 bytes to one short of the full size, so even a file missing just its
    // last byte must be refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        CGeometryMetadataFile::SContents read;
        EXPECT_FALSE(CGeometryMetadataFile::Read(bytes.data(), cut, read)) << cut;
        EXPECT_TRUE(read.description.chunks.empty());
        EXPECT_TRUE(read.description.chunkMaterials.empty());
        EXPECT_TRUE(read.meshes.empty());
    }
}

TEST(GeometryMetadataFile, InconsistentFilesRejected)
{
    CGeometryMetadataFile::SContents wrongMaterials = SampleContents(2);
    // Two chunks in two sets need 4 records. With 3 the file can still be written, and it is Read
    // that must notice the mismatch.
    wrongMaterials.description.chunkMaterials.pop_back();
    CGeometryMetadataFile::SContents wrongFormat = SampleContents(0);
    wrongFormat.vertexFormat = 12;
    for (const auto* contents : {&wrongMaterials, &wrongFormat})
    {
        std::vector<uint8_t> bytes = CGeometryMetadataFile::Write(*contents);
        CGeometryMetadataFile::SContents read;
        EXPECT_FALSE(CGeometryMetadataFile::Read(bytes.data(), bytes.size(), read));
        EXPECT_TRUE(read.description.chunks.empty());
    }
    // A huge chunk count is refused before anything is allocated for it.
    std::vector<uint8_t> bytes = CGeometryMetadataFile::Write(SampleContents(0));
    uint32_t huge = 0x7FFFFFFF;
    // Overwrites the chunk count in place at byte 36 (24 + 4 + 8). The offset follows the layout
    // Write produces, so a field added ahead of the count moves it.
    std::memcpy(bytes.data() + 24 + 4 + 8, &huge, 4);
    CGeometryMetadataFile::SContents read;
    EXPECT_FALSE(CGeometryMetadataFile::Read(bytes.data(), bytes.size(), read));
}

// A 32-byte vertex, 12 bytes of position and 20 of filler. The position comes first so that a test
// can read x from the first 4 bytes of a copied vertex.
struct SVertex32
{
    float position[3];
    uint8_t rest[20];
};
static_assert(sizeof(SVertex32) == 32);

TEST(GeometryCpuData, HeaderRuleAndSizes)
{
    std::vector<SVertex32> vertices(4);
    for (int i = 0; i < 4; ++i)
        vertices[i] = {{float(i), 0, 0}, {}};
    std::vector<uint16_t> indices = {0, 1, 2, 1, 3, 2};
    std::vector<uint8_t> file0 = CGeometryCpuData::Write(0, 77, vertices.data(), 128, indices.data(), 12);
    // With 0 as the first argument, 16 bytes go in front of the data: 16 + 128 + 12 = 156. With 2,
    // below, there is no header and the size is 140.
    EXPECT_EQ(file0.size(), 16u + 32 * 4 + 2 * 6);
    EXPECT_EQ(std::memcmp(file0.data(), "QNM \x03\x00\x00\x00", 8), 0);
    std::vector<uint8_t> file2 = CGeometryCpuData::Write(2, 77, vertices.data(), 128, indices.data(), 12);
    EXPECT_EQ(file2.size(), 32u * 4 + 2 * 6);

    CGeometryCpuData data;
    ASSERT_TRUE(data.Read(file0.data(), file0.size(), 0));
    EXPECT_EQ(data.Size(), 32u * 4 + 12);
    // The index words start after the vertices, so the vertex count is needed to find them: 4 * 32
    // = byte 128.
    const uint16_t* words = data.GetIndexData(4, 6);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[4], 3);
    ASSERT_TRUE(data.Read(file2.data(), file2.size(), 2));
    EXPECT_EQ(data.Size(), 32u * 4 + 12);

    // Any magic or version reads the same way; two writes differ only in the stamp.
    std::vector<uint8_t> other = CGeometryCpuData::Write(0, 78, vertices.data(), 128, indices.data(), 12);
    other[0] = 'X';
    ASSERT_TRUE(data.Read(other.data(), other.size(), 0));
    EXPECT_EQ(data.Size(), 32u * 4 + 12);
    // Ten bytes cannot hold the 16-byte header. The failed read also drops the 140 bytes held from
    // the read before, hence Empty.
    EXPECT_FALSE(data.Read(file0.data(), 10, 1));
    EXPECT_TRUE(data.Empty());
}

TEST(GeometryCpuData, GetTriangleBounds)
{
    std::vector<SVertex32> vertices(4);
    for (int i = 0; i < 4; ++i)
        vertices[i] = {{float(i), 0, 0}, {}};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 1, 2};
    std::vector<uint8_t> file = CGeometryCpuData::Write(0, 0, vertices.data(), 128, indices.data(), 12);
    CGeometryCpuData data;
    ASSERT_TRUE(data.Read(file.data(), file.size(), 0));

    SGeometryChunk chunk;
    chunk.startIndex = 3;
    chunk.triangleCount = 1;
    chunk.baseVertex = 1;
    uint8_t out[3][32];
    // Words 3 to 5 are 0, 1, 2 and the base vertex 1 is added to each, giving vertices 1, 2, 3.
    // The third corner is vertex 3, whose x is 3.
    ASSERT_TRUE(data.GetTriangle(0, 4, 6, chunk, 0, out));
    float x;
    std::memcpy(&x, out[2], 4);
    EXPECT_EQ(x, 3.0f);

    struct SCase
    {
        const char* what;
        uint32_t format, vertexCount, indexCount, base, start, triangles, triangle;
    };
    // Each row spoils one thing in the request. Base 2 makes the last word 2 + 2 = 4, past vertex
    // 3; start 6 needs words 6 to 8 when there are 6; 40 vertices would take 1280 bytes where 140
    // are held.
    const SCase cases[] = {
        {"triangle past the chunk", 0, 4, 6, 1, 3, 1, 1},
        {"vertex format 1", 1, 4, 6, 1, 3, 1, 0},
        {"index words past the index count", 0, 4, 6, 0, 6, 1, 0},
        {"vertex past the vertex count", 0, 4, 6, 2, 3, 1, 0},
        {"data shorter than the counts", 0, 40, 6, 0, 0, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SGeometryChunk bad;
        bad.baseVertex = c.base;
        bad.startIndex = c.start;
        bad.triangleCount = c.triangles;
        EXPECT_FALSE(data.GetTriangle(c.format, c.vertexCount, c.indexCount, bad, c.triangle, out)) << c.what;
    }
    CGeometryCpuData empty;
    EXPECT_FALSE(empty.GetTriangle(0, 4, 6, chunk, 0, out));
    EXPECT_EQ(empty.GetIndexData(4, 6), nullptr);
}

TEST(GeometryMetaText, ExactText)
{
    // The three numbers land in Vertices, Indices and PrimCount; 200 triangles match the 600
    // indices. The comparison is exact, CRLF line ends and six decimals included.
    String text = FormatWaterMetaText(121, 600, 200, String("water_lake"));
    const char* expected =
        "[Geometry]\r\nMeshes = 1\r\nVertices = 121\r\nIndices = 600\r\nVertexFormat = 1\r\n"
        "[Mesh]\r\nName = \"Mesh01\"\r\nChunkStart = 0\r\nChunkCount = 1\r\nChildNum = 0\r\n"
        "Bounds = ( -500.000000, -500.000000, -5.000000 )( 500.000000, 500.000000, 5.000000 )\r\n"
        "[Chunk]\r\nBaseIndex = 0\r\nStartIndex = 0\r\nPrimCount = 200\r\n"
        "Bounds = ( -500.000000, -500.000000, -5.000000 )( 500.000000, 500.000000, 5.000000 )\r\n"
        "Material = \"water_lake\"\r\n";
    EXPECT_STREQ(text.GetText(), expected);
}
}
