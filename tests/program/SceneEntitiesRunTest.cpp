// corv draws the sample level as static meshes: the areas, the placed prop,
// the crates and the breakable box are scene entities whose chunks the
// gather jobs turn into draw records; the placed occluder hides the crates
// behind the prop and the fog volume is listed by the world; the rain box
// hands its record to the frames. The level's entity script made the placed
// entities through the kinds' natives.
#include <gtest/gtest.h>

#include "CorvRun.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(ProgramSceneEntitiesRun, MapSampleDrawsItsLevelAsStaticMeshes)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-entities-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;

    unsigned meshes = 0, areas = 0, props = 0, parts = 0;
    unsigned long long drawn = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: static meshes ").c_str(),
                          "%u (areas %u, props %u), parts %u, chunks drawn %llu", &meshes, &areas, &props, &parts,
                          &drawn),
              5)
        << run.output;
    EXPECT_EQ(areas, 4u);
    EXPECT_EQ(props, 7u) << "the sky, the wall, the glass pane, the mirror, the lightning's two posts and the basin's "
                            "water mask";
    // The breakable box broke a second after the load, during the warm-up
    // behind the loading screen: its pieces stand in its place.
    EXPECT_EQ(meshes, 35u) << "the four areas, the seven props, the four crates, the box's five pieces, the barrel, "
                              "the proxy's crate, the lift's deck, the belt below the yard with its crate, the "
                              "cracked box's four pieces and its ruin's, the skiff and the exit's gate";
    EXPECT_EQ(parts, 35u) << "one chunk each";
    EXPECT_GT(drawn, 0ull);
    EXPECT_EQ(run.After("report: entities: fog volumes "), "1 (listed 1), occluders 1 with 1 polygons") << run.output;
    // The rain box over the floor is seen from the start camera: its record
    // reaches the frame every frame from the load on.
    EXPECT_EQ(run.After("report: entities: rain boxes "), "1") << run.output;
    unsigned long long rainRecords = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: rain-box records ").c_str(), "%llu", &rainRecords), 1)
        << run.output;
    EXPECT_GE(rainRecords, 10ull) << run.output;
    // Every placed kind came from the script: the lights and the probe,
    // the lightning and the flare, the cable, the rain box, the fog volume,
    // the occluder, the mirror, the two emitters, the rain's, the
    // flamethrower's (made with the level) and the Animatix panel (the props
    // through CEntity.CreateMesh); the player's flashlight, the gate's lamp
    // and glow, and the hazard's arc.
    const std::string scripted = run.After("report: script: script entities: ");
    EXPECT_EQ(scripted.substr(0, scripted.find('\n')),
              "light 4, flare 2, lightning 2, cable 1, rain box 1, fog volume 1, occluder 1, mirror 1, "
              "environment map 1, particle emitter 4, animatix panel 1")
        << run.output;

    unsigned visible = 0, lights = 0, casters = 0, occluded = 0;
    ASSERT_EQ(std::sscanf(run.After("report: visibility: last frame: visible ").c_str(),
                          "%u, lights %u, shadow casters %u, occluded %u", &visible, &lights, &casters, &occluded),
              4)
        << run.output;
    EXPECT_GT(visible, 0u);
    EXPECT_GT(occluded, 0u) << "the crates behind the occluded prop";
    const std::string standIns = run.After("report: program: stand-ins: ");
    EXPECT_EQ(standIns.substr(0, standIns.find('\n')).find("scene entities"), std::string::npos) << run.output;
    EXPECT_EQ(standIns.substr(0, standIns.find('\n')).find("material parameter meshes"), std::string::npos);
}
