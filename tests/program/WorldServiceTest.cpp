// The world in the program: CWorldService in an application object's run
// (built on the Init thread, camera steps, every entity deleted once at
// shutdown), the world's answers to input, the recorder, the debug
// collision display and text drawing, and corv's report lines.
#include "CorvRun.h"
#include "ServiceFakes.h"

#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "program/WorldViews.h"
#include "support/WorldFakes.h"
#include "world/EntityCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
class ProgramWorld : public testing::Test
{
protected:
    ProgramWorld()
    {
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
    }
    ~ProgramWorld() override { system.Shutdown(); }

    std::string Report()
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        const std::string section = "world";
        CReportWriter writer(out, section);
        worldService.Report(writer);
        std::fclose(out);
        std::string result(text, size);
        std::free(text);
        return result;
    }

    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    CRecordingDrawing drawing;
    CRecordingSectors sectors;
    CRecordingRenderer renderer;
    CFakeEntityKinds kinds;
    CWorldService worldService{system, jobs, WorldServices()};

    SWorldServices WorldServices()
    {
        SWorldServices record;
        record.drawing = &drawing;
        record.sectors = &sectors;
        record.renderer = &renderer;
        record.entityKinds = &kinds;
        return record;
    }
};
} // namespace

TEST_F(ProgramWorld, ARunBuildsUsesAndDestroysTheWorld)
{
    EXPECT_EQ(worldService.GetWorld(), nullptr);
    system.Start();
    CWorld* world = worldService.GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(g_World, world);
    CEntityCamera* camera = worldService.GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsAttached());
    EXPECT_NE(Report().find("report: world: created on the Init thread"), std::string::npos) << Report();

    std::vector<uint32_t> deaths;
    std::vector<CTestEntity*> entities;
    for (int i = 0; i < 4; ++i)
    {
        entities.push_back(new CTestEntity(*world));
        entities.back()->deaths = &deaths;
    }
    entities[0]->AttachToWorld(*world);
    entities[1]->AttachToWorld(*world);
    entities[1]->SetParent(entities[0]);
    world->RemoveEntity(*entities[3]);

    // The fade step runs every frame.
    camera->SetFade(2, 1.0f);
    counter.Advance(0.016);
    system.Tick();
    ASSERT_EQ(drawing.rects.size(), 1u);
    EXPECT_EQ(drawing.rects[0].colour, 0xFF000000u);
    counter.Advance(0.016);
    system.Tick();
    EXPECT_EQ(drawing.rects.size(), 1u);
    // Running frames tick the world (its camera's view step with them); a
    // camera-only frame runs the camera's view step without a world tick.
    EXPECT_EQ(sectors.cameraPositions.size(), 2u);
    EXPECT_NE(Report().find("ticks: running 2, paused 0"), std::string::npos) << Report();
    system.SetDebugPause(false);
    counter.Advance(0.016);
    system.Tick();
    ASSERT_EQ(sectors.cameraPositions.size(), 3u);
    EXPECT_EQ(sectors.cameraPositions[2], Vec3(30, 10, 5));
    EXPECT_NE(Report().find("frames: camera view 1, fade 3"), std::string::npos) << Report();
    EXPECT_NE(Report().find("ticks: running 2, paused 0"), std::string::npos) << Report();

    system.Shutdown();
    EXPECT_EQ(worldService.GetWorld(), nullptr);
    EXPECT_EQ(g_World, nullptr);
    std::sort(deaths.begin(), deaths.end());
    EXPECT_EQ(deaths, (std::vector<uint32_t>{2, 3, 4, 5}));
}

// After a device reset the skinned meshes send their bones again: at once,
// or, while a load's thread may still be adding entities, at the next world
// tick.
TEST_F(ProgramWorld, SkinnedMeshesResendTheirBonesOnceNoLoadRuns)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    CTestEntity* mesh = new CTestEntity(world, TYPE_SKINNEDMESH | TYPE_MESH);
    mesh->AttachToWorld(world);
    worldService.ResendSkinnedMeshBones();
    EXPECT_EQ(kinds.resent, std::vector<CEntity*>{mesh});

    kinds.resent.clear();
    fakes.menus.loadingThreadPolls = 1;
    worldService.ResendSkinnedMeshBones();
    EXPECT_TRUE(kinds.resent.empty()) << "not while the loading thread runs";
    counter.Advance(0.016);
    system.Tick();
    EXPECT_EQ(kinds.resent, std::vector<CEntity*>{mesh});
    counter.Advance(0.016);
    system.Tick();
    EXPECT_EQ(kinds.resent.size(), 1u) << "once";
}

TEST_F(ProgramWorld, TheWorldAnswersTheSubsystemsBelowIt)
{
    CWorldInputView input(worldService);
    CRecorderWorld recorder(worldService);
    CDebugCollisionWorld collisions(system, worldService, nullptr);
    CWorldTextCamera text(worldService);

    // Before the world: the neutral answers.
    float multiplier = 0.0f;
    EXPECT_FALSE(input.GetCameraFovMultiplier(multiplier));
    EXPECT_EQ(input.ToCameraSpace(Vec3(1, 2, 3)), Vec3(1, 2, 3));
    SCameraPlacement placement;
    EXPECT_FALSE(recorder.GetCameraPlacement(placement));
    Vec2 screen;
    EXPECT_FALSE(text.ProjectPointToScreen(Vec3(0, 0, -5), screen));
    std::vector<int32_t> ids = {9};
    collisions.GetEntityIndices(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(recorder.GetCurrentMapStateName().IsEmpty());

    system.Start();
    CWorld& world = *worldService.GetWorld();
    CEntityCamera& camera = *worldService.GetCamera();
    camera.SetFOVmult(1.25f, 1.0f);
    camera.SetLocalPosition(Vec3(0, 0, 0));
    camera.UpdateView();

    ASSERT_TRUE(input.GetCameraFovMultiplier(multiplier));
    EXPECT_FLOAT_EQ(multiplier, 1.25f);
    EXPECT_EQ(input.ToCameraSpace(Vec3(1, 2, 3)), Vec3(1, 2, 3));
    CFakeAgent agent(42);
    world.AddAgent(&agent);
    EXPECT_TRUE(input.AgentExists(42));
    EXPECT_FALSE(input.AgentExists(41));
    world.RemoveAgent(&agent);

    // Text drawing: the screen centre ahead, nothing behind, no stereo.
    ASSERT_TRUE(text.ProjectPointToScreen(Vec3(0, 0, -5), screen));
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 360.0f, 1e-3f);
    EXPECT_FALSE(text.ProjectPointToScreen(Vec3(0, 0, 5), screen));
    EXPECT_EQ(text.GetStereoShift(50.0f), 0.0f);

    // The recorder parks the camera and puts it back where it was.
    CTestEntity* holder = new CTestEntity(world);
    holder->AttachToWorld(world);
    camera.SetParent(holder);
    camera.SetLocalTransform(Vec3(1, 2, 3), Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(recorder.GetCameraPlacement(placement));
    EXPECT_EQ(placement.parent, int32_t(holder->GetTransformNode()));
    EXPECT_EQ(placement.position[2], 3.0f);
    EXPECT_EQ(placement.rotation[3], 0.5f);
    recorder.SetCameraPlacement(SCameraPlacement());
    EXPECT_EQ(camera.GetParentEntity(), nullptr);
    EXPECT_EQ(camera.GetPosition(), Vec3());
    EXPECT_EQ(camera.GetOrientation(), Quaternion());
    recorder.SetCameraPlacement(placement);
    EXPECT_EQ(camera.GetParentEntity(), holder);
    EXPECT_EQ(camera.GetPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(camera.GetOrientation(), Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    placement.parent = 1 << 30;
    recorder.SetCameraPlacement(placement);
    EXPECT_EQ(camera.GetParentEntity(), nullptr);

    // The recorder reads the world's map state.
    world.LoadAreaGeometry(String("levels/none"));
    EXPECT_STREQ(recorder.GetCurrentMapStateName().GetText(), "*");
    world.UnloadAreaGeometry();

    // The debug collision display: frames and entity ids.
    counter.Advance(0.016);
    system.Tick();
    EXPECT_EQ(collisions.GetFrameNumber(), system.GetFrameCounter());
    collisions.GetEntityIndices(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{int32_t(camera.GetId()), int32_t(holder->GetId())}));
}

TEST(ProgramWorldRun, CorvReportsItsWorld)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: created on the Init thread")) << run.output;
    EXPECT_TRUE(run.Has("report: world: entities 1, attached 1, agents 0")) << run.output;
    EXPECT_TRUE(run.Has("report: world: camera 1 at (30.00, 10.00, 5.00), fov 65.0 degrees")) << run.output;
    // The fade step ran on every frame of the main loop.
    unsigned views = 0, fades = 0, frames = 0;
    ASSERT_EQ(std::sscanf(run.After("report: world: frames: ").c_str(), "camera view %u, fade %u", &views, &fades), 2)
        << run.output;
    ASSERT_EQ(std::sscanf(run.After("report: program: frames ").c_str(), "%u", &frames), 1) << run.output;
    EXPECT_EQ(fades, frames);
    EXPECT_GT(fades, 5u);
    // The decal update ran after the world tick on every frame (paused ones
    // too), and the decals were freed after the job workers stopped.
    unsigned decalUpdates = 0;
    ASSERT_EQ(std::sscanf(run.After("report: world: decals: ").c_str(), "updates %u", &decalUpdates), 1) << run.output;
    EXPECT_EQ(decalUpdates, frames);
    EXPECT_TRUE(run.Has("report: world: decals: updates")) << run.output;
    EXPECT_TRUE(run.Has("skinned 0 on 0 meshes, records in use 0")) << run.output;
    EXPECT_TRUE(run.Has("report: world: decals shut down: 0 skinned decals on 0 meshes freed, 0 job workers running"))
        << run.output;
    // Destroyed at shutdown, after the report.
    EXPECT_TRUE(run.Has("report: world: destroyed: 1 entities deleted")) << run.output;
    EXPECT_GT(run.output.find("report: world: destroyed"), run.output.find("report: program: "));
}
