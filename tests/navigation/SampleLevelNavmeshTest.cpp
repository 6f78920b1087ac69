// The sample level's navigation mesh as the build makes it (levelgen's
// walkable surface through navtool build): it reads, builds without bad
// triangles, stands where the level's boxes are walkable and joins the floor
// to the landing over the stairs.

#include "NavmeshFixtures.h"

#include <gtest/gtest.h>
#include "support/BuildPaths.h"

using namespace navtest;

namespace
{
    struct CSampleNavmesh : ::testing::TestWithParam<const char*>
    {
        CFileSystem fileSystem{build_paths::kDataRoot};
        CRecordingWarnings warnings;
        CNavmesh mesh{&fileSystem, &warnings};

        void SetUp() override
        {
            const std::string level = GetParam();
            ASSERT_TRUE(mesh.Read(String(("data/levels/" + level + "/" + level + ".navmesh").c_str())))
                << "the build makes data/levels/" << level << "/" << level << ".navmesh";
            EXPECT_TRUE(warnings.boxes.empty());
        }
    };

    struct SHeightCase
    {
        const char* where;
        Vec3 point;
        bool found;
        float height;
    };

    const SHeightCase kHeights[] = {
        {"the floor's middle", {0, 0, 0.5f}, true, 0},
        {"the floor by a wall", {-19.25f, 0, 0.5f}, true, 0},
        {"inside the basin's rim", {10, -6, 0.5f}, true, 0},
        {"on the basin's rim", {10, -10.25f, 0.5f}, true, 0.4f},
        {"half way up the stairs", {-4, 6, 1}, true, 1},
        {"the first step", {-7.5f, 5, 0.2f}, true, 0.125f},
        {"the landing", {2, 6, 2.5f}, true, 2},
        {"on a wall's top", {0, 19.75f, 3}, true, 3},
        {"the floor under the landing", {2, 6, 0}, false, 0},
        {"the floor under a wall", {0, 19.75f, 0}, false, 0},
        {"outside the level", {30, 0, 0}, false, 0},
    };
}

TEST_P(CSampleNavmesh, StandsWhereTheLevelIsWalkable)
{
    const AABB& bounds = mesh.GetBounds();
    EXPECT_EQ(bounds.min, Vec3(-20, -20, 0));
    EXPECT_EQ(bounds.max, Vec3(20, 20, 3));
    for (const SHeightCase& c : kHeights)
    {
        float height = -1.0f;
        EXPECT_EQ(mesh.GetHeight(c.point, height), c.found) << c.where;
        if (c.found)
        {
            EXPECT_NEAR(height, c.height, 1e-5f) << c.where;
        }
    }
}

TEST_P(CSampleNavmesh, TheStairsJoinTheFloorToTheLanding)
{
    // Up the stairs from the floor to the landing and back.
    EXPECT_TRUE(mesh.TestMeshLine(Vec3(-12, 6, 0), Vec3(2, 6, 2), 0));
    EXPECT_TRUE(mesh.TestMeshLine(Vec3(3, 7, 2), Vec3(-15, 5, 0), 0));
    // The landing's other sides and the stairs' sides drop to the floor.
    EXPECT_FALSE(mesh.TestMeshLine(Vec3(2, 6, 2), Vec3(6, 6, 0), 0));
    EXPECT_FALSE(mesh.TestMeshLine(Vec3(-4, 6, 1), Vec3(-4, 2, 0), 0));
    // The rim stands apart from the floor; the floor runs on inside it.
    EXPECT_FALSE(mesh.TestMeshLine(Vec3(10, -12, 0), Vec3(10, -10.25f, 0.4f), 0));
    EXPECT_TRUE(mesh.TestMeshLocation(Vec3(10, -6, 0), 3.0f));
    EXPECT_FALSE(mesh.TestMeshLocation(Vec3(10, -6, 0), 4.5f));
}

INSTANTIATE_TEST_SUITE_P(Levels, CSampleNavmesh, ::testing::Values("sample", "level2benchmark"));
