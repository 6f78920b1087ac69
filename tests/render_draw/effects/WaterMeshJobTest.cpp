// The water mesh job: its layout against an independent build, the edge
// pass, the halves, the ".qnm" image (stamp injected) and the ".meta" text,
// and both files written whole.
#include "core/HalfFloat.h"
#include "filesystem/FileSystem.h"
#include "render/draw/WaterMeshJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// The grid sits at the world's origin, so the positions below are also the mesh's own.
const int32_t kOrigin[2] = {0, 0};

// The grid's blocks written out again from the layout: positions of the
// flat mesh (before the edge pass) and the indices.
void Independent(std::vector<Vec3>& points, std::vector<uint32_t>& indices, float z)
{
    // Rows share no vertices: each writes its own lower and upper point for every column, (cols +
    // 1) x 2 in all. From the second column on, the new pair n, n + 1 closes a cell with the pair
    // before it; at j = 1 of the first row that gives 0, 2, 1 and 2, 3, 1.
    auto strip = [&](int cols, int rows, float cx, float cy, float sx, float sy) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j <= cols; ++j)
            {
                const uint32_t n = uint32_t(points.size());
                if (j > 0)
                    indices.insert(indices.end(), {n - 2, n, n - 1, n, n + 1, n - 1});
                const float x = cx + sx * (float(j) / float(cols) - 0.5f);
                points.emplace_back(x, cy + sy * (float(i) / float(rows) - 0.5f), z);
                points.emplace_back(x, cy + sy * (float(i + 1) / float(rows) - 0.5f), z);
            }
    };
    // Joins a fine square to the coarser ring around it. Four fine cells are as long as one coarse
    // cell, so each group of five border points becomes a fan of three triangles from its first
    // point. Opposite sides run through the fan in opposite order, which keeps the triangles
    // facing the same way.
    auto seam = [&](int a, int b, float sx, float sy) {
        const struct
        {
            int cells;
            bool alongX;
            float border;
            int order[3][2];
        } sides[4] = {{a, true, -0.5f, {{2, 1}, {3, 2}, {4, 3}}},
                      {a, true, 0.5f, {{1, 2}, {2, 3}, {3, 4}}},
                      {b, false, -0.5f, {{1, 2}, {2, 3}, {3, 4}}},
                      {b, false, 0.5f, {{2, 1}, {3, 2}, {4, 3}}}};
        for (const auto& side : sides)
            for (int s = 0; s < side.cells; s += 4)
            {
                const uint32_t n = uint32_t(points.size());
                for (int k = 0; k < 5; ++k)
                {
                    const float t = float(s + k) / float(side.cells) - 0.5f;
                    points.push_back(side.alongX ? Vec3(sx * t, sy * side.border, z) : Vec3(sx * side.border, sy * t, z));
                }
                for (const auto& tri : side.order)
                    indices.insert(indices.end(), {n, n + uint32_t(tri[0]), n + uint32_t(tri[1])});
            }
    };
    // Three levels of detail, with cells of 48 / 96 = 0.5, 144 / 72 = 2 and 432 / 54 = 8 units.
    // The order of the calls is part of what is tested, since vertices and indices are compared
    // one by one. Together they give 34200 vertices and 100008 indices.
    strip(96, 96, 0, 0, 48, 48);
    strip(72, 24, 0, 48, 144, 48);
    strip(72, 24, 0, -48, 144, 48);
    strip(24, 24, -48, 0, 48, 48);
    strip(24, 24, 48, 0, 48, 48);
    seam(96, 96, 48, 48);
    strip(54, 18, 0, 144, 432, 144);
    strip(54, 18, 0, -144, 432, 144);
    strip(18, 18, -144, 0, 144, 144);
    strip(18, 18, 144, 0, 144, 144);
    seam(72, 72, 144, 144);
}
} // namespace

TEST(WaterMeshJobTest, LayoutMatchesAnIndependentBuild)
{
    CFileSystem files{String("")};
    CJobGenerateWater job(files, String("w"), String("water_ss"), Vec3(0.005f, 0.005f, 0), Vec3(3, 3, 0), kOrigin,
                          0.0f, 3000.0f, [] { return 7u; });
    job.Build();
    ASSERT_EQ(job.GetVertices().size(), size_t(water_mesh::kVertexCount));
    ASSERT_EQ(job.GetIndices().size(), size_t(water_mesh::kIndexCount));
    std::vector<Vec3> points;
    std::vector<uint32_t> indices;
    Independent(points, indices, 0.0f);
    // The sizes must agree before the loops below use one index for both arrays.
    ASSERT_EQ(points.size(), job.GetVertices().size());
    ASSERT_EQ(indices.size(), job.GetIndices().size());
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(job.GetIndices()[i], indices[i]) << i;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const SWaterVertex& v = job.GetVertices()[i];
        EXPECT_EQ(v.value, 2.0f);
        // The outer border lies at 432 / 2 = 216 and the next points inward at 208, so 210 picks
        // out exactly the border.
        if (std::fabs(points[i].x) > 210.0f || std::fabs(points[i].y) > 210.0f)
        {
            // The rim: at the far distance plus 10, z 0.
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 3010.0f, 0.01f) << i;
            EXPECT_EQ(v.weight, 0.0f);
            continue;
        }
        ASSERT_EQ(Vec3(v.x, v.y, v.z), points[i]) << i;
        // The texture coordinates are position times scale, computed at full precision and then
        // stored as halves.
        EXPECT_EQ(v.uv0[0], FloatToHalf(0.005f * v.x));
        EXPECT_EQ(v.uv1[1], FloatToHalf(3.0f * v.y));
    }
}

TEST(WaterMeshJobTest, EdgePassFadesTheBorderAndPushesTheRim)
{
    CFileSystem files{String("")};
    // The second scale of 400 is there to drive texture coordinates beyond what a half can hold.
    CJobGenerateWater job(files, String("w"), String("water_ss"), Vec3(1, 1, 0), Vec3(400, 400, 0), kOrigin, 0.0f,
                          3000.0f);
    job.Build();
    // These show that such vertices were found at all; without them the checks in the loop could
    // pass by never running.
    bool saw168 = false, saw208 = false;
    for (const SWaterVertex& v : job.GetVertices())
    {
        if (std::fabs(v.x) == 168.0f && std::fabs(v.y) <= 160.0f)
        {
            saw168 = true;
            // The weight falls off from 160 over 45 units and is squared: at 168 it is (1 - 8 /
            // 45) squared, about 0.676. From 205 on it is 0, so the points at 208 have none left.
            // The limit on y makes sure that x alone decides the distance.
            EXPECT_FLOAT_EQ(v.weight, (1.0f - 8.0f / 45.0f) * (1.0f - 8.0f / 45.0f));
        }
        if (std::fabs(v.x) == 208.0f && std::fabs(v.y) <= 200.0f)
        {
            saw208 = true;
            EXPECT_EQ(v.weight, 0.0f);
        }
        // Texture coordinates too large for a half saturate (sign kept).
        if (std::fabs(400.0f * v.x) > 65520.0f)
        {
            // The mask drops the sign. 0x7BFF is the largest finite half, 65504, where a plain
            // conversion would give infinity from 65520 on.
            EXPECT_EQ(v.uv1[0] & 0x7FFF, 0x7BFF);
        }
    }
    EXPECT_TRUE(saw168);
    EXPECT_TRUE(saw208);
}

TEST(WaterMeshJobTest, RunWritesTheImageAndTheMetaWhole)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("corv_watermesh_" + std::to_string(::getpid()));
    fs::create_directories(root);
    CFileSystem files{String(root.string().c_str())};
    // The stamp is passed in as a function, so the header can be compared with a known number.
    CJobGenerateWater job(files, String("water"), String("water_ss"), Vec3(0.005f, 0.005f, 0), Vec3(3, 3, 0),
                          kOrigin, 0.0f, 3000.0f, [] { return 0x12345678u; });
    EXPECT_TRUE(job.Run());
    EXPECT_STREQ(job.GetName(), "CJobGenerateWater");
    TDynArray<uint8_t> image;
    ASSERT_TRUE(files.ReadFileToArray(String("water.qnm"), image));
    // A 16-byte header, 28 bytes for each vertex and 2 for each index, which is enough because
    // 34200 vertices stay below 65536. The array read back is one byte longer than the file.
    ASSERT_EQ(image.Count() - 1, 16u + 34200u * 28u + 100008u * 2u);
    EXPECT_EQ(std::memcmp(image.Data(), "QNM ", 4), 0);
    uint32_t header[3];
    std::memcpy(header, image.Data() + 4, sizeof(header));
    EXPECT_EQ(header[0], 3u);
    EXPECT_EQ(header[1], 0x12345678u);
    EXPECT_EQ(header[2], 0u);
    // The vertices go into the file exactly as they lie in memory, so a change to SWaterVertex
    // changes the file format too.
    EXPECT_EQ(std::memcmp(image.Data() + 16, job.GetVertices().data(), 34200u * 28u), 0);
    const std::string meta = files.ReadTextFile(String("water.meta")).GetText();
    EXPECT_NE(meta.find("Vertices = 34200\r\n"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Indices = 100008\r\n"), std::string::npos);
    // Three indices to a triangle: 100008 / 3 = 33336.
    EXPECT_NE(meta.find("PrimCount = 33336\r\n"), std::string::npos);
    EXPECT_NE(meta.find("Material = \"water_ss\""), std::string::npos);
    fs::remove_all(root);
}
