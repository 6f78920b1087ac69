// Path finding in the program: the navigation service behind the world's
// path-finding operations and the script API's navigation, and corv
// loading the sample level's navigation through the level scripts by
// "map sample", with "sqrun nav_probe" asking it through QPhysic.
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
#include "support/BuildPaths.h"

TEST(ProgramNavigation, TheServiceAnswersTheWorldAndTheScripts)
{
    CNavigationService navigation;
    IWorldPathfinding& world = navigation;
    world.SetGameTime(12.5f);
    EXPECT_FLOAT_EQ(navigation.GetManager().GetGameTime(), 12.5f);
    EXPECT_EQ(world.GetNavmesh(), &navigation.GetManager().GetNavmesh());

    // A level without navigation gets the empty default (the scripts' load
    // bracket around it); its occluders come from the trigger zones' spawns.
    IScriptNavigation& scripts = navigation;
    AABB bounds{Vec3(), Vec3()};
    EXPECT_FALSE(scripts.GetBounds(bounds)) << "nothing loaded";
    scripts.BeginAreaLoad();
    scripts.CreateEmptyNavigationData();
    scripts.FinalizeMapLoad();
    EXPECT_TRUE(navigation.GetManager().IsLoaded());
    EXPECT_EQ(world.GetNavmesh()->GetTriangleCount(), 2u);
    ASSERT_TRUE(scripts.GetBounds(bounds));
    EXPECT_GT(bounds.max.x, bounds.min.x);
    const Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(world.SpawnOccluder(false, square, 4, 0, 2, 0), 1);
    EXPECT_FALSE(navigation.GetManager().TestLine(Vec3(-2, 0.5f, 0), Vec3(3, 0.5f, 0), 0, 0, -1));

    // The queries of QPhysic: the manager's tests, the mesh's heights, meta
    // connections; without a creature service every creature test passes.
    EXPECT_FALSE(scripts.TestLine(Vec3(-2, 0.5f, 0), Vec3(3, 0.5f, 0), 0, 0, -1));
    EXPECT_TRUE(scripts.TestLine(Vec3(-2, -2, 0), Vec3(3, -2, 0), 0, 0, -1));
    EXPECT_FALSE(scripts.TestLocation(Vec3(0.5f, 0.5f, 0), 0.1f, 0, -1)) << "inside the occluder";
    EXPECT_TRUE(scripts.TestLocation(Vec3(-3, -3, 0), 0.1f, 0, -1));
    EXPECT_FALSE(scripts.TestLocation(Vec3(100, 100, 0), 0.1f, 0, -1)) << "off the mesh";
    EXPECT_TRUE(scripts.TestCreatureLine(Vec3(), Vec3(1, 0, 0), 0.5f, -1));
    EXPECT_TRUE(scripts.TestCreaturePoint(Vec3(), 0.5f, -1));
    float height = 5.0f;
    EXPECT_TRUE(scripts.GetHeightAt(Vec3(-3, -3, 7), -100, 8, height));
    EXPECT_EQ(height, 0.0f);
    height = 5.0f;
    EXPECT_FALSE(scripts.GetHeightAt(Vec3(100, 100, 0), -100, 8, height));
    EXPECT_EQ(height, 5.0f);
    EXPECT_TRUE(scripts.GetHeight(Vec3(-3, -3, 0), height));
    EXPECT_TRUE(scripts.GetHeightAlong(Vec3(-3, 3, 0), Vec3(-3, -3, 0), height));
    // The default square has no node sets: no connection is made.
    EXPECT_EQ(scripts.SpawnMetaConnection(Vec3(-3, -3, 0), Vec3(3, -3, 0), 1, 0, 1, 1.0f, 0), -1);
    EXPECT_EQ(navigation.GetNavmesh()->GetMetaConnections().Count(), 0u);
    scripts.DestroyMetaConnection(-1);
}

TEST(ProgramNavigation, MapSampleLoadsTheLevelsNavigationAndTheProbeAsksIt)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-navigation-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\nsqrun nav_probe\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // The level's files, as navtool built them: one graph for radius 0.75,
    // loaded by the level scripts.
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

    // The probe from one side of the landing's wall to the other: blocked
    // straight through, clear around its end; a safe place found from
    // inside the wall, off the wall.
    EXPECT_TRUE(run.Has("nav_probe: through the wall false")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: around the wall true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: without geometry true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: safe position tests clear true")) << run.output;
    Vec3 safe;
    ASSERT_EQ(std::sscanf(run.After("nav_probe: safe position from inside the wall ").c_str(), "(%f, %f, %f)", &safe.x,
                          &safe.y, &safe.z),
              3)
        << run.output;
    EXPECT_TRUE(run.Has("nav_probe: start location true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: goal location with creatures true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: far off the level false")) << run.output;
    // The agent queries: failure for no agent; for the probe's own NPC at
    // the start, a point and the graph; the NPC found by id while it
    // lives, its instance null after its delete.
    EXPECT_TRUE(run.Has("nav_probe: null agent on the navigation graph false")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: probe agent by id true")) << run.output;
    Vec3 closest;
    ASSERT_EQ(std::sscanf(run.After("nav_probe: closest accessible position ").c_str(), "(%f, %f, %f)", &closest.x,
                          &closest.y, &closest.z),
              3)
        << run.output;
    EXPECT_TRUE(run.Has("nav_probe: on the navigation graph true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: probe agent safe at the start true")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: probe agent after delete null")) << run.output;
    // The level's scripts hold theirs to the end (the machines', the crate's,
    // the system agent, the player, the flyer and the animated kinds').
    unsigned made = 0, deleted = 0, held = 0;
    ASSERT_EQ(std::sscanf(run.After("report: script: agent natives: ").c_str(), "agents made %u, deleted %u, held %u",
                          &made, &deleted, &held),
              3)
        << run.output;
    EXPECT_EQ(deleted, 1u) << "the probe's agent";
    EXPECT_EQ(made, held + 1u);

    // The report counts the natives' calls: the probe's (the lift's meta
    // connection besides its own; the two walks through the screen wall the
    // level's occluder script tries), and the level sound script's (the hum held by the scripts, the room's air handed to
    // its audio volume).
    EXPECT_TRUE(run.Has("nav_probe: meta connection with no node set -1")) << run.output;
    EXPECT_TRUE(run.Has("nav_probe: meta connection made true")) << run.output;
    EXPECT_TRUE(run.Has("report: script: navigation natives: line tests 7, location tests 4, safe positions 1 "
                        "(failed 0), meta connections 2, positions not finite 0"))
        << run.output;
    EXPECT_TRUE(run.Has("report: script: sound natives: instances made 2, deleted 0, held 1; audio volumes made 1, "
                        "held 1; played 1"))
        << run.output;

    // Checked again on the level's mesh as the build made it.
    CFileSystem files(build_paths::kDataRoot);
    PathLib::CNavmesh mesh(&files);
    ASSERT_TRUE(mesh.Read("data/levels/sample/sample.navmesh"));
    EXPECT_FALSE(mesh.TestLine(Vec3(2, 1, 0), Vec3(2, 11, 0), 0.5f, 0));
    EXPECT_TRUE(mesh.TestPoint(safe, 0.5f, 0)) << safe.x << ", " << safe.y;
    EXPECT_FALSE(mesh.TestPoint(Vec3(2, 6, 0), 0.5f, 0)) << "the search started inside the wall";
}
