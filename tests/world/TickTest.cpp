// The world's frame: the phases of the running, warm-up and paused ticks as
// one recorded sequence each, the job batches, the deferred list updates,
// render preparation and finishing.
#include "WorldTestFixture.h"

#include "console/definitions/RendererVars.h"
#include "resources/MaterialParamUpdater.h"
#include "support/ScriptRecorder.h"
#include "world/EntityCamera.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// Notes the updaters' step (they ask whether their mesh still exists).
class CLoggedMeshes : public IMaterialParamMeshes, public CLogged
{
public:
    // One updater exists (SetUp creates it), so an update leaves a single entry. A second updater
    // would repeat the entry and break the exact sequences below.
    bool MeshExists(uint32_t) override
    {
        Note("materials.Update");
        return true;
    }
    // The setters take every write without noting it, so parameter changes add no entries to the
    // recorded sequence.
    bool SetMaterialParamAll(uint32_t, uint8_t, const Vec4&, bool) override { return true; }
    bool SetMaterialParamChunk(uint32_t, uint8_t, const Vec4&, int32_t, bool) override { return true; }
};

// Time stands still for the updaters. The context pointer is ignored, which is why the fixture can
// pass nullptr for it.
float NoClock(void*) { return 0.0f; }

// Engine steps, entity calls and script calls all go into the one log of the fixture, so their
// relative order can be compared. The class starts no workers, unlike TickOnWorkers below, which
// keeps that order repeatable.
class TickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture.LogAll();
        meshes.log = &fixture.log;
        updaters.CreateSimple(1, 0, false, true);
        recorder.RecordObject("q_World", {"Update", "WarmupUpdate", "PostPhysics", "PausedUpdate",
                                          "CameraDependentUpdate"});
        recorder.Record("AgentEvent");
        // Looks q_World up in the root table, so the object has to be recorded before this line.
        recorder.GetScripts().RegisterWorld(CScriptObject::GetRootTable().GetValue("q_World"));
        // Puts script calls among the engine's own entries: a call of q_World.Update becomes
        // "script q_World.Update".
        recorder.SetCallSink([this](const std::string& name) { fixture.log.Note("script " + name); });
        SWorldServices services = fixture.Services();
        // The services are a local value handed to the constructor, so the updaters must be filled
        // in before the world is made.
        services.materialUpdaters = &updaters;
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        world->CreateCamera();
    }
    // Ends the world while the agent, the updaters and the log it was given are still alive.
    void TearDown() override { world.reset(); }

    // An attached logged entity in the lists its flags name.
    CTestEntity* Entity(const char* name, uint32_t pre, bool postPhysics, uint32_t post, uint32_t layer = 0)
    {
        auto* entity = new CTestEntity(*world);
        entity->name = name;
        entity->log = &fixture.log;
        // Flags and layer are set before the attach, which sorts the entity into its lists.
        // Changing them later takes a list update as well, as the queue and worker tests do.
        entity->preTickFlags = pre;
        entity->postPhysics = postPhysics;
        entity->postTickFlags = post;
        entity->SetRenderLayer(layer);
        entity->AttachToWorld(*world);
        return entity;
    }
    // One of each list, a moving agent and an active mirror.
    void Populate()
    {
        // The creation order differs from the expected call order: tickJob is made before tickLate
        // but is called after it. The sequence therefore shows the phases and not the order of
        // attaching.
        Entity("main", TICK_MAIN, false, 0);
        Entity("job", TICK_JOB, false, 0);
        Entity("late", TICK_LATE, false, 0);
        Entity("physics", 0, true, 0);
        Entity("tickMain", 0, false, TICK_MAIN);
        Entity("tickJob", 0, false, TICK_JOB);
        Entity("tickLate", 0, false, TICK_LATE);
        agent.log = &fixture.log;
        // The world gets the address of a fixture member, so the agent has to outlive it.
        world->AddAgent(&agent);
        mirror = new CTestMirror(*world, Vec4(0, 0, 1, 0));
        mirror->name = "mirror";
        mirror->log = &fixture.log;
        world->SetGlobalMirror(mirror, true, true);
    }

    // Members are destroyed in reverse order, so the world, declared last, goes before everything
    // it was built from.
    CWorldFixture fixture;
    CScriptRecorder recorder;
    CLoggedMeshes meshes;
    // Built from meshes, which therefore has to be declared above it.
    CMaterialParamUpdaters updaters{meshes, NoClock, nullptr};
    CFakeAgent agent{7, true};
    CTestMirror* mirror = nullptr;
    std::unique_ptr<CWorld> world;
};

// The running frame, step by step; nothing unlisted runs in between.
const std::vector<std::string> kRunningFrame = {
    "animatix.DeliverEvents", "menus.DeliverAgentEvents", "script q_World.Update", "physics.AccumulateTime",
    "agent.PrePhysicsUpdate", "main.PreTick", "job.PreTickJob", "late.PreTickLate", "kinds.DeliverEmitterEvents",
    "drawing.TickWater", "agents.PrePhysicsStep", "physics.Step", "physics.SyncEntities", "materials.Update",
    "kinds.StepStaticMeshDissolve", "physics.PostPhysicsTick", "agent.PostPhysicsUpdate", "agents.PostPhysicsStep",
    "script q_World.PostPhysics", "drawing.UpdateRainMap", "sectors.UpdateCameraSector", "mirror.UpdateView",
    "scene.StartOccluderJobs", "kinds.UpdateFlamethrowers", "script q_World.CameraDependentUpdate",
    "scene.ResetFrameTrees", "scene.StartVisibilityJobs", "kinds.ClearEmitterAgentHits", "tickMain.PostTick",
    "sound.Update", "tickLate.PostTick", "tickJob.PostTickJob", "kinds.GetEmitterAgentHits",
    "script AgentEvent", "physics.FlushDeferred"};
} // namespace

TEST_F(TickTest, TheRunningFrameRunsItsPhasesInOrder)
{
    Populate();
    // One particle hit on agent 3. It is what produces the "script AgentEvent" step after
    // kinds.GetEmitterAgentHits.
    fixture.kinds.agentHits = {3};
    // Drops whatever the setup noted, since the comparison covers the whole log.
    fixture.log.Clear();
    world->Tick(0.02f);
    EXPECT_THAT(fixture.log.Entries(), ElementsAreArray(kRunningFrame));
    // The particle hit reached the scripts as agent event 20.
    const auto calls = recorder.Calls();
    // The last script call of the frame: only physics.FlushDeferred follows it in the sequence.
    EXPECT_EQ(calls.back().function, "AgentEvent");
    EXPECT_THAT(calls.back().arguments, ElementsAre("3", "20"));
    EXPECT_EQ(world->GetTickCount(), 1u);
}

TEST_F(TickTest, AWarmUpFrameSuspendsTheAgentsAndCallsTheWarmUpScripts)
{
    Populate();
    world->BeginLoadingWarmup();
    fixture.log.Clear();
    world->Tick(0.02f);
    std::vector<std::string> expected;
    // Derives the warm-up frame from the running one: of 35 steps two are dropped and two replaced
    // in place, which leaves 33 in the same order. No agent hit is set in this test, so no
    // AgentEvent is expected.
    for (const std::string& step : kRunningFrame)
    {
        if (step == "agent.PostPhysicsUpdate" || step == "script AgentEvent")
            continue;
        expected.push_back(step == "script q_World.Update"    ? "script q_World.WarmupUpdate"
                           : step == "agent.PrePhysicsUpdate" ? "agent.Suspend"
                                                              : step);
    }
    EXPECT_THAT(fixture.log.Entries(), ElementsAreArray(expected));
    // The suspensions are not cleared with the log, so the single entry also shows that
    // BeginLoadingWarmup itself suspended nobody.
    EXPECT_THAT(agent.suspensions, ElementsAre(std::make_pair(true, 2u)));

    // Switched on first, so that the false read below shows EndWarmup clearing it.
    world->SetWarmupPhysics(true);
    world->EndWarmup();
    EXPECT_FALSE(world->IsWarmup());
    EXPECT_FALSE(world->IsWarmupPhysics());
    // The release carries the same second value, 2, as the suspension did.
    EXPECT_EQ(agent.suspensions.back(), std::make_pair(false, 2u));
}

TEST_F(TickTest, ThePausedFrameRunsOnlyTheCameraAndTheRenderLayerTwoEntities)
{
    Populate();
    // Has work before, during and after physics and sits in layer 2, so it should appear three
    // times. Populate's entities are in layer 0 and must stay silent.
    Entity("paused", TICK_LATE, true, TICK_LATE, 2);
    fixture.log.Clear();
    // TickPaused takes no time step; the 0.05 set here is what the sound update must receive.
    fixture.AdvanceClock(0.05, true);
    world->TickPaused();
    EXPECT_THAT(fixture.log.Entries(),
                ElementsAre("animatix.DeliverEvents", "menus.DeliverAgentEvents", "sound.Update",
                            "script q_World.PausedUpdate", "paused.PreTickLate", "kinds.StepStaticMeshDissolve",
                            "paused.PostPhysicsTick", "sectors.UpdateCameraSector", "mirror.UpdateView",
                            "scene.StartOccluderJobs", "scene.StartVisibilityJobs", "paused.PostTick"));
    EXPECT_FLOAT_EQ(fixture.sound.lastDelta, 0.05f);
    EXPECT_EQ(world->GetPausedTickCount(), 1u);
}

TEST_F(TickTest, JobBatchesCoverTheirListsInFixedRanges)
{
    struct SCase
    {
        uint32_t entities;
        // Five to a job, rounded up, with a minimum of one: 5 entities give 1, 6 give 2, 11 give 3
        // and 25 give 5.
        uint32_t preJobs;
        // Matches a tenth rounded up, again with a minimum of one: 9 entities still share one job,
        // 11 need 2 and 25 need 3.
        uint32_t postJobs;
    };
    // Five entities a pre-tick job (one even for none); about a tenth of
    // the list a post-transform job.
    const SCase cases[] = {{0, 1, 1}, {5, 1, 1}, {6, 2, 1}, {9, 2, 1}, {11, 3, 2}, {25, 5, 3}};
    for (const SCase& c : cases)
    {
        // Ends the old world first. The assignment alone would build the new one while the old one
        // still used the same fixture.
        world.reset();
        world = fixture.MakeWorld();
        std::vector<CTestEntity*> entities;
        for (uint32_t i = 0; i < c.entities; ++i)
            entities.push_back(Entity("", TICK_JOB, false, TICK_JOB));
        world->Tick(0.01f);
        EXPECT_EQ(world->GetLastPreTickJobCount(), c.preJobs) << c.entities;
        EXPECT_EQ(world->GetLastPostTransformJobCount(), c.postJobs) << c.entities;
        // Exactly one call each shows that the batches neither overlap nor leave a gap, including
        // when the last batch is short.
        for (CTestEntity* entity : entities)
        {
            EXPECT_EQ(entity->preTickJobs, 1);
            EXPECT_EQ(entity->postTickJobs, 1);
        }
    }
    // The ranges themselves: 6 entities give [0, 5) [5, 6); 25 give
    // [0, 8) [8, 16) [16, 25).
    EXPECT_EQ(PreTickJobStart(6, 1), 5u);
    // A job runs from its own start to the start of the next, so the start after the last job must
    // be the list's end: 6, not 10.
    EXPECT_EQ(PreTickJobStart(6, 2), 6u);
    // The list length times the job index, divided by the job count and rounded down: 25 / 3 gives
    // 8 and 50 / 3 gives 16. The last job takes the remaining 9.
    EXPECT_EQ(PostTransformJobStart(25, 1, 3), 8u);
    EXPECT_EQ(PostTransformJobStart(25, 2, 3), 16u);
    EXPECT_EQ(PostTransformJobStart(25, 3, 3), 25u);
}

TEST_F(TickTest, ListChangesQueuedDuringAWalkApplyOnceAtTheirPoint)
{
    CTestEntity* late = Entity("late", TICK_LATE, false, 0);
    CTestEntity* physics = Entity("physics", 0, true, 0);
    int lateCalls = 0;
    // The callback sees every operation of the entity, so the others are filtered out by name.
    // Comparing as std::string compares the text and not the pointers.
    late->onCall = [&](const char* operation) {
        if (std::string(operation) != "PreTickLate")
            return;
        ++lateCalls;
        // Leaves the late list for the main list: queued, twice.
        late->preTickFlags = TICK_MAIN;
        // Queued instead of applied at once, because the late list is being walked at this moment.
        // The second request must not list the entity twice.
        world->QueueListUpdate(*late, LUR_PRE_TICK);
        world->QueueListUpdate(*late, LUR_PRE_TICK);
        // And asks for post-tick jobs from the post-physics walk.
        physics->postTickFlags = TICK_JOB;
        // This runs in the late pre-tick walk, ahead of the post-tick work, which leaves time to
        // apply the change within the same frame.
        world->QueueListUpdate(*physics, LUR_POST_TICK);
    };
    world->Tick(0.01f);
    // The walk itself was not disturbed; the queues are drained.
    EXPECT_EQ(lateCalls, 1);
    // A position of -1 means the entity is not in that list.
    EXPECT_EQ(late->GetListPosition(WL_PRE_TICK_LATE), -1);
    EXPECT_NE(late->GetListPosition(WL_PRE_TICK_MAIN), -1);
    EXPECT_NE(physics->GetListPosition(WL_POST_TICK_JOB), -1);
    for (uint32_t row = 0; row < LUR_COUNT; ++row)
        EXPECT_TRUE(world->GetListUpdateQueue(EListUpdateRow(row)).Empty());
    // The job list got the entity in time for this frame's post-tick jobs.
    EXPECT_EQ(physics->postTickJobs, 1);
}

TEST_F(TickTest, EntitiesQueuedForThePhysicsSyncAreSyncedAfterTheStepUnlessRemoved)
{
    CTestEntity* late = Entity("late", TICK_LATE, false, 0);
    CTestEntity* gone = Entity("gone", 0, false, 0);
    late->onCall = [&](const char* operation) {
        if (std::string(operation) != "PreTickLate")
            return;
        // Both are queued before the physics step. The second then leaves the world with its entry
        // still waiting, so the later sync has to do without it.
        world->SyncPhysicsEntity(*late);
        world->SyncPhysicsEntity(*gone);
        gone->DetachFromWorld(*world);
        world->RemoveEntity(*gone);
    };
    fixture.log.Clear();
    world->Tick(0.01f);
    const std::vector<std::string>& log = fixture.log.Entries();
    const auto synced = std::find(log.begin(), log.end(), "physics.SyncEntities");
    // Checked before synced + 1 is formed, since stepping past end() is not allowed; the next
    // check guards the dereference.
    ASSERT_NE(synced, log.end());
    ASSERT_NE(synced + 1, log.end());
    EXPECT_EQ(*(synced + 1), "physics.SyncEntity") << "right after the bodies' own sync";
    EXPECT_EQ(std::count(log.begin(), log.end(), "physics.SyncEntity"), 1) << "the removed one is skipped";
    EXPECT_TRUE(world->GetPhysicsSyncQueue().Empty());
}

TEST_F(TickTest, RenderPreparationFollowsTheDrawLevelAndVisibility)
{
    struct SCase
    {
        // Level 2 hides the world: the rain map and water add no frame data, and the visible sets
        // are submitted as hidden.
        int32_t level;
        // With 2 the scene submits its visible sets; with 1 the entities submit themselves one by
        // one.
        int32_t rVis;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {0, 2,
         {"scene.FinishVisibility", "drawing.AddRainMapFrameData", "drawing.AddWaterFrameData", "frame.SetWorldData",
          "frame.SetCameraData", "scene.SubmitVisibleSets"}},
        {2, 2, {"scene.FinishVisibility", "frame.SetWorldData", "frame.SetCameraData", "scene.SubmitVisibleSets hidden"}},
        // Without culling every attached entity submits its item (the camera
        // copies its data as its item) and, with the frame's render data,
        // draws it there.
        {0, 1,
         {"scene.FinishVisibility", "drawing.AddRainMapFrameData", "drawing.AddWaterFrameData", "frame.SetWorldData",
          "frame.SetCameraData", "entity.SubmitRenderItem", "entity.AddToRenderList", "entity.AddRenderItem"}},
    };
    fixture.frame.offerRenderData = true;
    Entity("entity", 0, false, 0);
    // The fog volume and the mirror get no log, so only "entity" adds entity entries to the
    // expected lists.
    CTestEntity* fog = new CTestEntity(*world, TYPE_FOG_VOLUME);
    fog->AttachToWorld(*world);
    world->SetGlobalMirror(new CTestMirror(*world, Vec4(0, 1, 0, 2)), true, true);
    world->BlendMirror(0.1f);
    for (const SCase& c : cases)
    {
        // The variable is global and outlasts the test, so it is put back to 2 at the end. The
        // checks in the loop are EXPECTs, which do not return early, so a mismatch still reaches
        // that line.
        r_vis.SetInt(c.rVis);
        world->BlendMirror(0.1f);
        fixture.log.Clear();
        world->RenderPrepare(c.level);
        EXPECT_THAT(fixture.log.Entries(), ElementsAreArray(c.expected)) << c.level << " " << c.rVis;
        const SWorldFrameData& data = fixture.frame.world;
        EXPECT_EQ(data.worldHidden, c.level == 2);
        EXPECT_EQ(data.mirrorMode, c.level == 2 ? 0 : 2);
        // The hidden case comes between two shown ones, so the count must go 1, 0, 1: the list is
        // emptied and then gathered again.
        EXPECT_EQ(world->GetFogVolumesToDraw().Count(), c.level == 2 ? 0u : 1u);
        EXPECT_FLOAT_EQ(data.dissolveMaxima[2], 0.75f);
        if (c.level != 2)
        {
            EXPECT_FLOAT_EQ(data.mirrorReflection, 0.5f);
            // The w of the plane given to the mirror above, (0, 1, 0, 2).
            EXPECT_FLOAT_EQ(data.mirrorPlane.w, 2.0f);
        }
    }
    r_vis.SetInt(2);
}

// Events need all three: a published frame, a level other than 2 and r_vis at 2. Each case without
// events breaks just one of these.
TEST_F(TickTest, RenderFinishSendsVisibilityEventsOnlyForAPublishedCulledWorld)
{
    struct SCase
    {
        int32_t level;
        int32_t rVis;
        bool publish;
        bool events;
    };
    const SCase cases[] = {{0, 2, true, true}, {1, 2, true, true}, {2, 2, true, false}, {0, 2, false, false},
                           {0, 1, true, false}};
    for (const SCase& c : cases)
    {
        r_vis.SetInt(c.rVis);
        fixture.log.Clear();
        world->RenderFinish(c.level, c.publish);
        // Expected in every case, so the frame's jobs are released even when nothing is published.
        std::vector<std::string> expected = {"scene.ReleaseFrameJobs"};
        if (c.events)
            expected.push_back("scene.SendVisibilityEvents");
        EXPECT_THAT(fixture.log.Entries(), ElementsAreArray(expected)) << c.level << c.rVis << c.publish;
    }
    r_vis.SetInt(2);
}

TEST_F(TickTest, EndingALoadCallsTheAreaAndLiftsTheLoadingPause)
{
    recorder.RecordObject("area", {"LoadingWarmup", "LoadingWarmupEnded"});
    // Stores the recorded area in the world's script object, so that calls on it can be observed.
    recorder.Run("::q_World.qm_Area <- ::area;");
    // Sets bit 0 of the pause flags, the bit that EndLoading must have cleared by the last check.
    fixture.system.Pause(1);
    world->BeginLoadingWarmup();
    world->EndLoading();
    const auto calls = recorder.Calls();
    // An ASSERT, because the lines below index both calls. It also rules out any further recorded
    // script call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "area.LoadingWarmup");
    EXPECT_EQ(calls[1].function, "area.LoadingWarmupEnded");
    EXPECT_EQ(fixture.system.GetPauseFlags() & 1u, 0u);
}

TEST(TickOnWorkers, EveryJobRunsOnceAndTheSoundJobBesideThePostTickWork)
{
    CWorldFixture fixture;
    // With real workers the order of calls may vary, so this test compares counts and not a log.
    fixture.jobs.StartWorkers(3);
    {
        std::unique_ptr<CWorld> world = fixture.MakeWorld();
        world->CreateCamera();
        std::vector<CTestEntity*> entities;
        for (int i = 0; i < 200; ++i)
        {
            auto* entity = new CTestEntity(*world);
            // Every seventh entity is in the late list too; its job must still run once a frame
            // and not twice.
            entity->preTickFlags = TICK_JOB | (i % 7 == 0 ? uint32_t(TICK_LATE) : 0u);
            // Every third entity has late work and no job: 67 of the 200, leaving 133 for the
            // post-tick jobs.
            entity->postTickFlags = i % 3 == 0 ? TICK_LATE : TICK_JOB;
            entity->AttachToWorld(*world);
            entities.push_back(entity);
        }
        for (int frame = 0; frame < 20; ++frame)
        {
            fixture.AdvanceClock(0.016, false);
            world->Tick(fixture.system.GetClock().GetGameDelta());
        }
        for (size_t i = 0; i < entities.size(); ++i)
        {
            EXPECT_EQ(entities[i]->preTickJobs, 20) << i;
            EXPECT_EQ(entities[i]->postTickJobs, i % 3 == 0 ? 0 : 20) << i;
        }
        EXPECT_EQ(fixture.sound.updates, 20);

        // With no post-tick work to run beside, the ticking thread runs the
        // sound job (beside it, a worker or the waiting thread may).
        for (CTestEntity* entity : entities)
            entity->postTickFlags = 0;
        // New flags alone do not move an entity between lists. The lists can be updated directly
        // here because no tick is walking them.
        for (CTestEntity* entity : entities)
            world->UpdatePostTickLists(*entity);
        // How many of the first 20 sound updates ran on workers depends on timing, so the count is
        // saved and only its growth is checked.
        const int onWorkers = fixture.sound.updatesOnWorkers;
        for (int frame = 0; frame < 20; ++frame)
        {
            fixture.AdvanceClock(0.016, false);
            world->Tick(fixture.system.GetClock().GetGameDelta());
        }
        EXPECT_EQ(fixture.sound.updates, 40);
        EXPECT_EQ(fixture.sound.updatesOnWorkers, onWorkers);
    }
    // The inner scope has already ended the world, so the threads stop only after everything that
    // gives them jobs is gone.
    fixture.jobs.StopThreads();
}
