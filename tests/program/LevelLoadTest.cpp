// Levels in the program: the "map" command's stand-in loader over a running
// world, and corv loading the generated sample level by "map sample" and by
// "-benchmark", seen in its report.
#include "CorvRun.h"
#include "ServiceFakes.h"

#include "support/RecordingMessageSink.h"
#include "entities/EntityFogVolume.h"
#include "entities/SceneEntityKinds.h"
#include "program/SceneEntitiesWiring.h"
#include "program/LevelLoaderStandIn.h"
#include "program/ProgramReport.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "program/SoundLinks.h"
#include "program/WorldService.h"
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using ::testing::HasSubstr;

namespace
{
class CLoadMapScripts : public IConsoleScripts
{
public:
    std::vector<std::string> loads;
    bool fail = false;
    // What the scripts' steps do besides (none: nothing).
    std::function<void()> steps;
    bool LoadMap(const String& name, SCommandResult& result) override
    {
        loads.push_back(name.GetText());
        if (steps)
            steps();
        if (fail)
            result.message = String("no LoadMap");
        return !fail;
    }
};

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
    }
    ~ProgramLevels() override { system.Shutdown(); }
    void WriteDescription(const std::string& level, const std::string& text)
    {
        const auto folder = recorder.GetFolder() / "data" / "levels" / level;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (level + ".nut")) << text;
    }

    CScriptRecorder recorder;
    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    // Both outlive the world, whose entities point at their contexts.
    CSceneEntitiesWiring entities{nullptr};
    CSceneEntityKinds kinds;
    CWorldService worldService{system, jobs, SWorldServices()};
    CLevelLoaderStandIn loader{worldService};
    CLoadMapScripts scripts;
    CMapCommandScripts command{scripts, loader};
    CRecordingMessageSink sink;
};
} // namespace

TEST_F(ProgramLevels, TheSampleNamesLoadThroughTheScriptsAndTheDescription)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    SCommandResult result;
    EXPECT_TRUE(command.LoadMap(String("castle"), result));
    EXPECT_THAT(scripts.loads, testing::ElementsAre("castle"));
    EXPECT_EQ(loader.GetLoadCount(), 0u);

    // The sample names: the description, then the scripts' LoadMap (which
    // loads the areas: the fake loads none).
    WriteDescription("sample", "return { Areas = [\"data/levels/sample/floor\"], MapStates = { shut = [0] },"
                               " InitialMapState = \"shut\" };");
    EXPECT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_THAT(scripts.loads, testing::ElementsAre("castle", "sample"));
    EXPECT_EQ(loader.GetLoadCount(), 1u);
    EXPECT_TRUE(world.GetAreaNames().Empty()) << "the loader loads no areas itself";

    // The benchmark's name without a description: one message, no level,
    // the scripts not asked.
    EXPECT_FALSE(command.LoadMap(String("level2benchmark"), result));
    EXPECT_STREQ(result.message.GetText(), "Level level2benchmark was not loaded");
    EXPECT_EQ(loader.GetFailedCount(), 1u);
    EXPECT_EQ(scripts.loads.size(), 2u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_THAT(sink.lines[0], HasSubstr("no description at data/levels/level2benchmark/level2benchmark.nut"));

    // A description that fails: one message, no level.
    WriteDescription("sample", "return { Areas = [ ;");
    EXPECT_FALSE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(loader.GetFailedCount(), 2u);
    EXPECT_EQ(sink.lines.size(), 2u);

    // The scripts' LoadMap failing: said, no level.
    WriteDescription("sample", "return { Areas = [], MapStates = { day = [] }, InitialMapState = \"day\" };");
    scripts.fail = true;
    EXPECT_FALSE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(loader.GetFailedCount(), 3u);
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_THAT(sink.lines[2], HasSubstr("Level sample: the scripts' LoadMap failed: no LoadMap"));
}

TEST_F(ProgramLevels, TheLevelKeepsWhatItsEntityScriptMadeUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    loader.SetSceneEntities(&entities);
    WriteDescription("sample", "return { Areas = [\"data/levels/sample/floor\"], MapStates = { day = [0] },"
                               " InitialMapState = \"day\" };");
    SCommandResult result;
    // Without the entity script (this host's folder has none) nothing is
    // made and the load goes on.
    ASSERT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(world.GetFogVolumes().Count(), 0u);

    // The ids the script answers: entities that exist are kept, anything
    // else is passed over; the next level removes what was kept.
    auto* fog = new CEntityFogVolume(world);
    fog->AttachToWorld(world);
    ASSERT_TRUE(recorder.Run("q_Ids <- [" + std::to_string(fog->GetId()) + ", 99999, \"x\", null]"));
    EXPECT_EQ(entities.KeepLevelEntities(world, CScriptObject::GetRootTable().GetValue("q_Ids")), 1u);
    EXPECT_EQ(entities.KeepLevelEntities(world, CScriptObject()), 0u);
    EXPECT_EQ(world.GetFogVolumes().Count(), 1u);
    ASSERT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(world.GetFogVolumes().Count(), 0u) << "the level before's fog volume is gone";
}

// A level load runs the map-state hooks around the scripts' steps: the
// state before is left before the first step, the state the steps load is
// entered after the last one (its objects told each time).
TEST_F(ProgramLevels, TheMapStateHooksRunAroundTheScriptsSteps)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    ASSERT_TRUE(recorder.Run(R"(
        ::q_Calls <- [];
        ::q_World <- { qm_Area = {
            function GetObjectByName(name, flag) { return name == "door" ? ::door : null; } } };
        ::door <- { function OnMapStateLoad(f) { ::q_Calls.append("door load"); }
                    function OnMapStateUnload(f) { ::q_Calls.append("door unload"); } };
        ::q_Areas <- ["data/levels/sample/floor"];
        ::q_States <- { day = { Sections = [0], Precache = ["door"] } };
    )"));
    recorder.GetScripts().RegisterWorld(CScriptObject::GetRootTable().GetValue("q_World"));
    // The steps load the areas and their map states, as the scripts' do.
    scripts.steps = [&] {
        ASSERT_TRUE(recorder.Run("::q_Calls.append(\"steps\")"));
        const CScriptObject root = CScriptObject::GetRootTable();
        world.LoadAreaGeometryDelayed(root.GetValue("q_Areas"), root.GetValue("q_States"), String("day"), String(),
                                      String());
    };
    WriteDescription("sample", "return { Areas = [], MapStates = { day = [] }, InitialMapState = \"day\" };");
    SCommandResult result;
    ASSERT_TRUE(command.LoadMap(String("sample"), result));
    ASSERT_TRUE(command.LoadMap(String("sample"), result));
    const CScriptObject calls = CScriptObject::GetRootTable().GetValue("q_Calls");
    std::vector<std::string> seen;
    for (int64_t i = 0; i < calls.GetSize(); ++i)
        seen.push_back(calls.GetValue(CScriptKey(i)).ToStringConverted().GetText());
    // No state before the first load: nothing left then.
    EXPECT_THAT(seen, testing::ElementsAre("steps", "door load", "door unload", "steps", "door load"));
    EXPECT_EQ(world.GetCurrentMapStateName(), String("day"));
}

TEST_F(ProgramLevels, WithoutAWorldTheLoadIsRefusedWithAMessage)
{
    SCommandResult result;
    EXPECT_FALSE(loader.Load(String("sample"), result));
    EXPECT_EQ(loader.GetFailedCount(), 1u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_THAT(sink.lines[0], HasSubstr("no world"));
    EXPECT_FALSE(CLevelLoaderStandIn::IsSampleLevel(String("castle")));
}

TEST(ProgramLevelRun, MapSampleLoadsTheGeneratedLevelAndTicksIt)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-map-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "r_draw_foliage 1\nmap sample\n";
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
    // definitions from the scripts folder; the level named the sun's flare,
    // which then was queued every frame.
    // The level's kit assets, built by hktool from levelgen's sources, load
    // as CHavokRes: the crate, the breakable box, the ragdoll, the
    // floating crate and the box's rig. The cache also holds the sample
    // creature's four animation assets and the sample prop's three (its rig
    // and clips).
    EXPECT_TRUE(run.Has("report: physics: kit assets cached 12, held by the level 5: bodies 10, constraints 2, "
                        "skeletons 2, ragdolls 1"))
        << run.output;
    // The sample creature's rig and clips (tools/animgen), listed by the
    // level, load as CHavokRes; the walk, played one cycle through the
    // animation kit, moves its root 1.4 m forward.
    EXPECT_TRUE(run.Has("report: animation: animation assets held by the level 4: rig sample_creature (bones 16, "
                        "float slots 1, attachments 1)"))
        << run.output;
    EXPECT_TRUE(run.Has("report: animation: clips 3: idle 2.000 s, walk 1.000 s, aim 0.500 s; walk root motion per "
                        "cycle (0.000, 1.400, 0.000) m"))
        << run.output;
    EXPECT_TRUE(run.Has("report: scene: types 49, classes 10")) << run.output;
    EXPECT_TRUE(run.Has("report: scene: foliage instance buffer: made")) << run.output;
    EXPECT_TRUE(run.Has("report: scene: lens-flare definitions 1 from "
                        "data/scriptsbin64/gameplay/const/LensFlareDefinitions.nut: sun"));
    const std::string sun = run.After("report: scene: lens flare sun: 6 elements, 1 users, drawn ");
    ASSERT_FALSE(sun.empty()) << run.output;
    EXPECT_GT(std::stoi(sun), 0);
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
    std::ofstream(commands) << "map sample\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: levels built by the map stand-in 2, failed 0")) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
        << run.output;
}

namespace
{
class CRecordingLevelSounds : public ILevelSounds
{
public:
    void SetPauseState(int state) override { calls.push_back("state " + std::to_string(state)); }
    std::vector<std::string> calls;
};
} // namespace

namespace
{
class CRecordingKitAssets : public ILevelKitAssets
{
public:
    void ReleaseLevelKitAssets() override { calls.push_back("release"); }
    bool TakeLevelKitAsset(const char* path) override
    {
        calls.push_back(path);
        return std::string(path) != "data/physics/broken";
    }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(ProgramLevels, TheDescriptionsKitAssetsAreTakenAndGivenBackWithTheNextLevel)
{
    system.Start();
    CRecordingKitAssets assets, animations;
    loader.SetLevelKitAssets(&assets);
    loader.SetLevelAnimations(&animations);
    WriteDescription("sample", "return { Areas = [], MapStates = { day = [] }, InitialMapState = \"day\","
                               " KitAssets = [\"data/physics/crate\", 7, \"data/physics/broken\"],"
                               " Animations = [\"data/characters/rig\"] };");
    SCommandResult result;
    EXPECT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_THAT(assets.calls, testing::ElementsAre("release", "data/physics/crate", "data/physics/broken"));
    EXPECT_THAT(animations.calls, testing::ElementsAre("release", "data/characters/rig"));
    EXPECT_EQ(sink.Count("Level kit asset 1: not a path"), 1u);
    EXPECT_EQ(sink.Count("Level kit asset data/physics/broken does not load"), 1u);
    EXPECT_TRUE(command.LoadMap(String("sample"), result));
    EXPECT_EQ(assets.calls[3], "release") << "the next level gives the assets back first";
}

TEST_F(ProgramLevels, TheLoadRunsBetweenTheSoundStatesAndPlacesNoSoundsItself)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    CRecordingLevelSounds sounds;
    loader.SetLevelSounds(&sounds);
    const size_t entities = world.GetEntityCount();
    WriteDescription("sample", "return { Areas = [], MapStates = { day = [] }, InitialMapState = \"day\","
                               " Sounds = [ { Event = \"level/ambient/hum\", Bank = \"data/sound/level.fev\","
                               " Position = [1.0, 2.0, 3.0] } ] };");
    SCommandResult result;
    ASSERT_TRUE(loader.Load(String("sample"), result));
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"state 1", "state 0"}));
    // The description's sounds are the level's sound script's to place.
    EXPECT_EQ(world.GetEntityCount(), entities);
    EXPECT_TRUE(sink.lines.empty());
    loader.SetLevelSounds(nullptr);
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
