// Levels in the program: the report's count of the level's placed
// entities, and corv loading the generated sample level by
// "map sample" and by "-benchmark", seen in its report.
#include "CorvRun.h"
#include "ServiceFakes.h"

#include "entities/EntityFogVolume.h"
#include "entities/SceneEntityKinds.h"
#include "filesystem/FileSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "program/ProgramReport.h"
#include "program/SceneEntitiesWiring.h"
#include "program/ScriptService.h"
#include "program/SoundLinks.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "script/ScriptVM.h"
#include "support/WorldFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>

using ::testing::HasSubstr;

namespace
{
// The program's world and script service over a temporary data folder.
class ProgramLevels : public testing::Test
{
protected:
    ProgramLevels()
    {
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        worldService.GetServices().entityKinds = &kinds;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
        std::filesystem::create_directories(folder);
    }
    ~ProgramLevels() override
    {
        system.Shutdown();
        scripts.Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv_levels_" + std::to_string(std::random_device()()));
    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    // Both outlive the world, whose entities point at their contexts.
    CSceneEntitiesWiring entities{nullptr};
    CSceneEntityKinds kinds;
    CWorldService worldService{system, jobs, SWorldServices()};
    CFileSystem files{String(folder.string().c_str())};
    CScriptService scripts{files};
};
} // namespace

// The report counts the level's placed entities the scripts list: ids of
// entities that exist, anything else passed over.
TEST_F(ProgramLevels, TheReportCountsThePlacedEntitiesTheScriptsList)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    scripts.Start(1);
    auto* fog = new CEntityFogVolume(world);
    fog->AttachToWorld(world);
    ASSERT_TRUE(scripts.GetScriptSystem().RunString(
        ("q_Ids <- [" + std::to_string(fog->GetId()) + ", 99999, \"x\", null]").c_str()));
    EXPECT_EQ(entities.CountLevelEntities(world, CScriptObject::GetRootTable().GetValue("q_Ids")), 1u);
    EXPECT_EQ(entities.CountLevelEntities(world, CScriptObject()), 0u);
    ASSERT_TRUE(scripts.GetScriptSystem().RunString(
        ("q_LevelParts <- { Entities = [" + std::to_string(fog->GetId()) + "] }").c_str()));
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    const std::string section = "entities";
    CReportWriter out(stream, section);
    entities.Report(out, &world);
    std::fclose(stream);
    EXPECT_THAT(std::string(text, size), HasSubstr("fog volumes 1 (listed 1)"));
    std::free(text);
    fog->DetachFromWorld(world);
    world.RemoveEntity(*fog);
}

TEST(ProgramLevelRun, MapSampleLoadsTheGeneratedLevelAndTicksIt)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-map-" + std::to_string(getpid()) + ".cfg");
    // Seen from the room east of the level, above its wall, looking west.
    std::ofstream(commands) << "d_auto_start_level 1\nr_draw_foliage 1\nmap sample\nsqrun camera_probe 30 10 5 -90 10\n";
    // 80 frames of 0.02 s: past the reverb's one-second blend.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "80"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
        << run.output;
    // The world object answers every per-frame call of the tick.
    EXPECT_FALSE(run.Has("attempt to call")) << run.output;
    for (const char* area : {"0 data/levels/sample/floor", "1 data/levels/sample/ramp", "2 data/levels/sample/walls",
                             "3 data/levels/sample/basin"})
        EXPECT_TRUE(run.Has(std::string("report: world: area ") + area + ": loaded")) << area;
    // The areas came through the scripts' LoadMap and its four steps.
    EXPECT_TRUE(run.Has("report: world: level scripts: steps LoadMapInternal, LoadMapInternalCont, "
                        "LoadMapInternalCont2, LoadMapInternalCont3"))
        << run.output;
    EXPECT_FALSE(run.After("report: world: entities by kind: ").empty()) << run.output;
    // The world ticked every running frame, and the sound job with it.
    const std::string ticks = run.After("report: world: ticks: running ");
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(std::stoi(ticks), 0);
    // The menus' warm-up behind the loading screen set the physics warm-up
    // (animated physics systems advance slowly meanwhile).
    EXPECT_GT(run.NumberAfter("report: world: warm-up: running ticks with the physics warm-up "), 0u) << run.output;
    EXPECT_EQ(run.After("report: media: sound: frame updates "), ticks.substr(0, ticks.find(',')));
    // The machine's hum plays on its crate's entity, heard from the camera
    // through the east wall, so muffled; the room's air plays in the audio
    // volume where the camera stands, whose reverb the world takes. The
    // load stopped the menu theme.
    EXPECT_TRUE(run.Has("report: media: sound: projects loaded: data/sound/global.fev, data/sound/gui.fev, "
                        "data/sound/level.fev"))
        << run.output;
    EXPECT_NE(run.After("report: media: sound: engine banks 5, instances 2, ").find("audible ambient 2"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(run.Has("report: media: sound: state 0, categories running")) << run.output;
    EXPECT_TRUE(run.Has("report: media: sound: reverb \"level_room\", room -1000 (override -1000), blend done, "
                        "audio volumes 1 (listener inside 1)"))
        << run.output;
    float occlusion = 0.0f, target = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: media: sound: occlusion level/ambient/hum ").c_str(), "%f (target %f)",
                          &occlusion, &target),
              2)
        << run.output;
    // The wall is half a unit thick, crossed at a slant: about a quarter.
    EXPECT_NEAR(target, 0.26f, 0.03f) << run.output;
    EXPECT_FLOAT_EQ(occlusion, target) << "reached over the run";
    EXPECT_TRUE(run.Has("report: media: sound: events playing: level/ambient/hum audible, level/ambient/room audible"))
        << run.output;
    // Start-up built the type registry and loaded the sample lens-flare
    // definitions from the scripts folder; the level gave its lamp a flare,
    // which then was queued every frame.
    // The level's kit assets, built by hktool from levelgen's sources, load
    // as CHavokRes: the crate, the breakable box, the ragdoll, the
    // floating crate, the box's rig, the premade barrel and the ragdoll's
    // limb. The cache also holds the sample creature's five animation
    // assets, the sample prop's three (its rig and clips), the player's
    // first-person rig and clips, the four of the weapon it holds (its rig
    // and clips) and the flyer's rig and clips.
    EXPECT_TRUE(run.Has("report: physics: kit assets cached 31, held by the level 7: bodies 14, constraints 4, "
                        "skeletons 3, ragdolls 2"))
        << run.output;
    // The sample creature's rig and clips (tools/animgen), listed by the
    // level, load as CHavokRes; the walk, played one cycle through the
    // animation kit, moves its root 1.4 m forward.
    EXPECT_TRUE(run.Has("report: animation: animation assets held by the level 5: rig sample_creature (bones 16, "
                        "float slots 1, attachments 1)"))
        << run.output;
    EXPECT_TRUE(run.Has("report: animation: clips 4: idle 2.000 s, walk 1.000 s, aim 0.500 s, dead 1.000 s; walk root "
                        "motion per cycle (0.000, 1.400, 0.000) m"))
        << run.output;
    EXPECT_TRUE(run.Has("report: scene: types 49, classes 10")) << run.output;
    EXPECT_TRUE(run.Has("report: scene: foliage instance buffer: made")) << run.output;
    EXPECT_TRUE(run.Has("report: scene: lens-flare definitions 1 from "
                        "data/scriptsbin64/gameplay/const/LensFlareDefinitions.nut: lamp"));
    const std::string lamp = run.After("report: scene: lens flare lamp: 5 elements, 1 users, drawn ");
    ASSERT_FALSE(lamp.empty()) << run.output;
    EXPECT_GT(std::stoi(lamp), 0);
    // The level's sectors loaded with its areas; the camera starts in the
    // yard, which sees itself and its overlap with the hall.
    EXPECT_TRUE(run.Has("report: scene: sectors 3 (2 regular, 1 intersections) from \"data/levels/sample/sample\""))
        << run.output;
    EXPECT_TRUE(run.Has("report: scene: camera sector \"yard\", visible sectors 2, camera updates ")) << run.output;
    // Its foliage loaded, and every frame the job gathered the lawn under
    // the camera into the instance buffer.
    const std::string instances =
        run.After("report: scene: foliage \"data/levels/sample/sample\": elements 2, batches 2, storages 2, instances ");
    ASSERT_FALSE(instances.empty()) << run.output;
    EXPECT_GT(std::stoi(instances), 100);
    const std::string jobs = run.After("report: scene: foliage jobs ");
    ASSERT_FALSE(jobs.empty());
    EXPECT_GT(std::stoi(jobs), 0);
    const std::string gathered = run.After(", instances gathered ");
    ASSERT_FALSE(gathered.empty());
    EXPECT_GT(std::stoi(gathered), 0);
}

TEST(ProgramLevelRun, TheBenchmarkLoadsTheSameLevelUnderItsName)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "20"}},
                                 "-benchmark");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/level2benchmark/level2benchmark: 4 areas, 4 loaded, "
                        "map state day"))
        << run.output;
    EXPECT_TRUE(run.Has("report: world: level scripts: steps LoadMapInternal, LoadMapInternalCont, "
                        "LoadMapInternalCont2, LoadMapInternalCont3"))
        << run.output;
}

TEST(ProgramLevelRun, ASecondMapReplacesTheLevelThroughTheScripts)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-map-twice-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: levels loaded by the scripts 2, failed 0")) << run.output;
    // The first level gave its kit and animation assets and its scorch
    // picture back: the second holds its own thirteen, once.
    EXPECT_TRUE(run.Has("report: physics: kit assets cached 31, held by the level 7: ")) << run.output;
    EXPECT_TRUE(run.Has("report: script: resource handles held 13\n")) << run.output;
    // The first level's area physics meshes went with its areas: each area
    // of the second is held once.
    const std::string floor = "report: physics/mesh: data\\levels\\sample\\floor: ";
    EXPECT_NE(run.output.find(floor), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(floor), run.output.rfind(floor)) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
        << run.output;
}

// A level without a description fails its "map" command with one message
// (the scripts' error) and leaves no level behind; the program runs on and
// the next map loads.
TEST(ProgramLevelRun, AMapWithoutADescriptionFailsAndTheProgramRunsOn)
{
    const CScriptErrorsExpected scriptErrors;
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                         "map sample\nmap nosuch\nmap sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("AN ERROR HAS OCCURED [Level nosuch: no description at data/levels/nosuch/nosuch.nut]"))
        << run.output;
    EXPECT_TRUE(run.Has("report: world: levels loaded by the scripts 2, failed 1")) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
        << run.output;
}

TEST(ProgramSoundRays, OcclusionRaysMeetTheLevelStaticLayer)
{
    // A fixed box on the level-static layer (3), as the areas' bodies are.
    kit::World* physics = kit::World::Create(kit::WorldDesc());
    kit::BoxShape* shape = kit::BoxShape::Create({1.0f, 2.0f, 1.5f});
    kit::BodyDesc desc;
    desc.shape = shape;
    desc.position = kit::Vector4(1.0f, 2.0f, 1.5f);
    desc.motionType = kit::MOTION_FIXED;
    desc.filterWord = 3;
    kit::RigidBody* body = kit::RigidBody::Create(desc);
    shape->RemoveReference();
    physics->AddBody(*body, kit::ACTIVATE);
    // The occlusion rays (filter word 8) meet it, and pass above it.
    CKitSoundRays rays([physics] { return physics; });
    Vec3 hit;
    ASSERT_TRUE(rays.Trace(Vec3{-5, 2, 1}, Vec3{5, 2, 1}, 8, hit));
    EXPECT_NEAR(hit.x, 0.0f, 1e-3f);
    EXPECT_FALSE(rays.Trace(Vec3{-5, 2, 4}, Vec3{5, 2, 4}, 8, hit));
    CKitSoundRays noWorld([] { return static_cast<kit::World*>(nullptr); });
    EXPECT_FALSE(noWorld.Trace(Vec3{-5, 2, 1}, Vec3{5, 2, 1}, 8, hit));
    physics->RemoveBody(*body);
    body->RemoveReference();
    physics->RemoveReference();
}

TEST_F(ProgramLevels, SoundsFollowAndReleaseTheWorldsEntities)
{
    CWorldSoundEntities links(worldService);
    Vec3 position;
    Quaternion rotation;
    EXPECT_FALSE(links.HasWorld());
    EXPECT_FALSE(links.Adopt(1, position));
    system.Start();
    CWorld& world = *worldService.GetWorld();
    EXPECT_TRUE(links.HasWorld());
    CEntity* parent = CEntity::NewDummy(world);
    parent->AttachToWorld(world);
    CEntity* entity = CEntity::NewDummy(world);
    entity->AttachToWorld(world);
    entity->SetParent(parent);
    entity->SetLocalPosition(Vec3{4, 5, 6});
    world.GetTransformManager().UpdateIfDirty(entity->GetTransformNode());
    const int32_t id = int32_t(entity->GetId());

    ASSERT_TRUE(links.Adopt(id, position));
    EXPECT_EQ(entity->GetFlags() & 1u, 1u);
    ASSERT_TRUE(links.GetPose(id, position, rotation));
    EXPECT_EQ(position, (Vec3{4, 5, 6}));
    // No body has a velocity until physics objects exist.
    Vec3 velocity;
    EXPECT_FALSE(links.GetBodyVelocity(id, velocity));
    // Released: out of its parent and the world, removed.
    links.Release(id);
    EXPECT_EQ(world.GetEntity(id), nullptr);
    EXPECT_FALSE(links.GetPose(id, position, rotation));
    links.Release(id);
    EXPECT_TRUE(parent->IsAttached());
}
