// Path finding in the program: the navigation service behind the world's
// path-finding operations and the map stand-in, and corv loading the sample
// level's navigation by "map sample" and asking for its probe path, seen in
// its report.
#include "CorvRun.h"

#include "filesystem/FileSystem.h"
#include "navigation/Navmesh.h"
#include "navigation/Occluder.h"
#include "program/NavigationService.h"
#include "program/WorldService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TEST(ProgramNavigation, TheServiceAnswersTheWorldAndLoadsLevels)
{
    CNavigationService navigation;
    IWorldPathfinding& world = navigation;
    world.SetGameTime(12.5f);
    EXPECT_FLOAT_EQ(navigation.GetManager().GetGameTime(), 12.5f);
    EXPECT_EQ(world.GetNavmesh(), &navigation.GetManager().GetNavmesh());

    // A level without navigation gets the empty default; its occluders come
    // from the trigger zones' spawns.
    navigation.LoadLevelNavigation(nullptr);
    EXPECT_TRUE(navigation.GetManager().IsLoaded());
    EXPECT_EQ(world.GetNavmesh()->GetTriangleCount(), 2u);
    const Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(world.SpawnOccluder(false, square, 4, 0, 2, 0), 1);
    EXPECT_FALSE(navigation.GetManager().TestLine(Vec3(-2, 0.5f, 0), Vec3(3, 0.5f, 0), 0, 0, -1));
}

TEST(ProgramNavigation, MapSampleLoadsTheLevelsNavigationAndFindsTheProbePath)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-navigation-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // The level's files, as navtool built them: one graph for radius 0.75.
    const std::string level = run.After("report: navigation: level \"data/levels/sample/sample\": ");
    ASSERT_FALSE(level.empty()) << run.output;
    unsigned triangles = 0, graphs = 0, nodes = 0, links = 0, islands = 0, occluders = 0, meta = 0;
    ASSERT_EQ(std::sscanf(level.c_str(),
                          "loaded yes, triangles %u, graphs %u, nodes %u, links %u, islands %u, occluders %u, meta "
                          "connections %u",
                          &triangles, &graphs, &nodes, &links, &islands, &occluders, &meta),
              7)
        << level;
    EXPECT_GT(triangles, 2u) << "not the default square";
    EXPECT_EQ(graphs, 1u);
    EXPECT_GT(nodes, 0u);
    EXPECT_GT(links, 0u);
    EXPECT_GE(islands, 1u);

    // The frame loop hands the path finder the game clock.
    float gameTime = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: navigation: game time ").c_str(), "%f", &gameTime), 1) << run.output;
    EXPECT_GT(gameTime, 0.0f);

    // The probe from one side of the landing's wall to the other: a path
    // around it, every segment clear.
    const std::string probe = run.After("report: navigation: probe from (2.00, 1.00, 0.00) to (2.00, 11.00, 0.00): ");
    unsigned count = 0, clear = 0, segments = 0;
    float length = 0.0f;
    ASSERT_EQ(std::sscanf(probe.c_str(), "%u points, length %f, segments clear %u of %u", &count, &length, &clear,
                          &segments),
              4)
        << run.output;
    EXPECT_GE(count, 3u) << "the straight line crosses the wall";
    EXPECT_EQ(clear, segments);
    EXPECT_GT(length, 10.0f);
    std::vector<Vec3> points;
    std::istringstream text(run.After("report: navigation: probe path "));
    char open = 0, comma = 0, close = 0;
    Vec3 p;
    while (text >> open >> p.x >> comma >> p.y >> comma >> p.z >> close)
        points.push_back(p);
    ASSERT_EQ(points.size(), count);
    EXPECT_LT((points.front() - Vec3(2, 1, 0)).Length(), 0.5f);
    EXPECT_LT((points.back() - Vec3(2, 11, 0)).Length(), 0.5f);

    // Checked again on the level's mesh as the build made it.
    const std::filesystem::path folder = std::filesystem::path(CORV_PROGRAM).parent_path();
    CFileSystem files(folder.string().c_str());
    PathLib::CNavmesh mesh(&files);
    ASSERT_TRUE(mesh.Read("data/levels/sample/sample.navmesh"));
    EXPECT_FALSE(mesh.TestLine(Vec3(2, 1, 0), Vec3(2, 11, 0), 0.5f, 0));
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_TRUE(mesh.TestLine(points[i - 1], points[i], 0.49f, 0)) << "segment " << i;
}
