// The physics world's fixed steps: how many a frame takes, the three ways
// of running them, the delivery of the listeners' events and the
// synchronisation of entities with their bodies.
#include "physics/PhysicsWorld.h"

#include "app/IJob.h"
#include "app/JobManager.h"
#include "app/System.h"
#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "console/definitions/PhysicsVars.h"
#include "core/QNSys.h"
#include "physics/PhysicsCollisionListener.h"
#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsUserData.h"
#include "physics/PhysicsWater.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "world/Entity.h"
#include "world/MapObjectGrid.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldEntityKinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The loading state in which the step runs as a job (a level has loaded and
// the loading screen still shows).
constexpr int32_t LoadingStateStepAsJob = 3;
// Pause between two redraws of the loading screen in StepInJob, and so also about the longest a
// finished job waits to be noticed, on top of the redraw itself.
constexpr uint32_t LoadingWaitMilliseconds = 10;

// The steps of one frame on a job worker, while the main thread keeps the
// loading screen alive. Lives on the stepping thread's stack.
class CStepPhysicsJob final : public IJob
{
public:
    CStepPhysicsJob(float stepLength, uint32_t stepCount, kit::World& world)
        : m_stepLength(stepLength), m_stepCount(stepCount), m_world(world)
    {
    }
    // Runs on a worker, or directly on the calling thread when StepInJob finds no workers. The
    // steps go strictly one after another, since each starts from the state the previous one left.
    bool Run() override
    {
        for (uint32_t i = 0; i < m_stepCount; ++i)
            m_world.StepMultithreaded(m_stepLength);
        return true;
    }
    const char* GetName() const override { return "CStepPhysicsJob"; }
    uint32_t GetColor() const override { return 0xFFFFA500u; }

private:
    float m_stepLength;
    uint32_t m_stepCount;
    kit::World& m_world;
};

} // namespace

// Half stepping belongs to the single-threaded path only. Step picks its path by the same two
// conditions, so the step length chosen in AccumulateTime matches the way the steps are then run.
bool CPhysicsWorld::IsHalfStepMode() const { return !m_multithreaded && p_half_step_enabled.GetInt() != 0; }

// Turns the frame's time into a whole number of steps and keeps the difference for later frames.
// The count is rounded to the nearest, so the stored time can go negative: with steps of 0.02 and
// 0.031 accumulated, 1.55 rounds to 2, 0.04 is simulated and -0.009 remains. Step reads the
// results, so this has to run before it.
uint32_t CPhysicsWorld::AccumulateTime(float frameDelta)
{
    m_lastFrameDelta = frameDelta;
    m_slowdownFactor = 1.0f;
    m_accumulatedTime += frameDelta;

    const float scale = m_system.GetTimeScale();
    const bool half = IsHalfStepMode();
    const float fps = float(std::max(1, p_fps.GetInt()));
    // Half mode doubles the step length: at a rate of 60 and a scale of 1 a step is 1/30 instead
    // of 1/60.
    m_stepLength = half ? scale / (fps * 0.5f) : scale / fps;
    // A time scale of 0 (bullet time stopped) gives steps of no length:
    // nothing is stepped and the accumulated time waits.
    if (!(m_stepLength > 0.0f))
    {
        m_stepCount = 0;
        m_simulatedTime = 0.0f;
        m_inverseSimulatedTime = 0.0f;
        return 0;
    }

    const uint32_t maxSteps = uint32_t(std::max(1, p_max_steps.GetInt()));
    // The cap of 1e6 below keeps the conversion to an integer in range when the step is tiny; a
    // negative balance gives no steps.
    const float wanted = std::floor(m_accumulatedTime / m_stepLength + 0.5f);
    uint32_t n = wanted > 0.0f ? uint32_t(std::min(wanted, 1e6f)) : 0;
    if (n > maxSteps)
    {
        // Tells how much time is being dropped: 6 wanted steps with a maximum of 3 give a factor
        // of 2.
        m_slowdownFactor = float(n) / float(maxSteps);
        n = maxSteps;
    }
    m_stepCount = n;

    // In half mode a frame covers n - 0.5 steps, which is the distance StepHalf moves the shown
    // time: one step advances it by half a step, three by 2.5. With no steps it still moves half a
    // step if the second half is owed.
    if (!half)
        m_simulatedTime = float(n) * m_stepLength;
    else if (n > 0)
        m_simulatedTime = (float(n) - 1.0f + 0.5f) * m_stepLength;
    else
        m_simulatedTime = m_halfStepPending ? 0.0f : 0.5f * m_stepLength;
    m_inverseSimulatedTime = m_simulatedTime > 0.0f ? 1.0f / m_simulatedTime : 0.0f;

    m_accumulatedTime -= m_simulatedTime;
    // Limits the debt to one step and the backlog to maxSteps, so one long frame does not burden
    // many later ones. With a maximum of 3, a frame worth 10 steps simulates 3 and keeps 3 of the
    // remaining 7.
    if (m_accumulatedTime < -m_stepLength)
        m_accumulatedTime = -m_stepLength;
    else if (m_accumulatedTime >= float(maxSteps) * m_stepLength)
        m_accumulatedTime = float(maxSteps) * m_stepLength;
    return n;
}

void CPhysicsWorld::Step()
{
    if (!IsUp())
    {
        m_steppedThisFrame = false;
        return;
    }
    m_stepGameTime = m_system.GetClock().GetGameTime();
    // The chosen path runs even with a step count of 0, because StepHalf may still have half a
    // step to finish.
    if (m_multithreaded)
        StepMt();
    else if (p_half_step_enabled.GetInt() != 0)
        StepHalf();
    else
        StepSingleThreaded();

    m_totalSteps += m_stepCount;
    m_steppedThisFrame = m_stepCount != 0;
    if (m_stepCount == 0)
        return;
    // The water volumes float their bodies before the listeners deliver.
    m_waterVolumes->UpdateWaters(m_gravity, m_simulatedTime);
    m_collisionListener->Dispatch();
    m_constraintListener->Dispatch();
    m_contactListener->Dispatch();
}

void CPhysicsWorld::StepSingleThreaded()
{
    for (uint32_t i = 0; i < m_stepCount; ++i)
        m_kitWorld->StepDeltaTime(m_stepLength);
    m_interpolatingReader = false;
}

void CPhysicsWorld::StepMt()
{
    if (m_stepCount != 0 && m_services.menus->GetLoadingState() == LoadingStateStepAsJob)
        StepInJob();
    else
        for (uint32_t i = 0; i < m_stepCount; ++i)
            m_kitWorld->StepMultithreaded(m_stepLength);
    m_interpolatingReader = false;
}

// Blocks until the job has ended. The job lives in this stack frame and refers to the world, so
// returning earlier would leave the worker with a dangling object.
void CPhysicsWorld::StepInJob()
{
    CStepPhysicsJob job(m_stepLength, m_stepCount, *m_kitWorld);
    m_jobSteps += m_stepCount;
    // Without a worker nobody would take the job: it runs here.
    if (m_jobs.GetWorkerCount() == 0)
    {
        job.Run();
        return;
    }
    m_jobs.Submit(&job, 1, EJG_NONE);
    // A failed job must end the wait too, or the loading screen would loop forever.
    while (job.GetStatus() != EJS_DONE && job.GetStatus() != EJS_FAILED)
    {
        QNSys::Sleep(LoadingWaitMilliseconds);
        m_system.UpdateFrameTime();
        m_services.sound->ForcedTick();
        m_services.renderer->UpdateSceneFrameData(true);
        m_services.frame->SetPhysicsLoadingWait();
        m_services.menus->DrawLoadingScreen();
        if (m_hooks.console != nullptr)
            m_hooks.console->Draw();
        m_services.renderer->SubmitFrame(false);
        m_system.DrawStats();
    }
}

// Shows bodies either on a step boundary or midway through a step. While m_halfStepPending is true
// the world stands on a boundary and the next Integrate is owed; while it is false the bodies have
// been integrated, and Collide and AdvanceTime are owed.
void CPhysicsWorld::StepHalf()
{
    kit::World& world = *m_kitWorld;
    const float h = m_stepLength;
    const uint32_t n = m_stepCount;
    const bool pendingOnEntry = m_halfStepPending;
    // The second half of a pending step: its contacts and time.
    const auto finishHalf = [&] {
        world.Collide();
        world.AdvanceTime();
        m_interpolationTime = world.GetCurrentTime();
        m_halfStepPending = true;
    };
    // The first half of a step: bodies move, shown half way there.
    const auto startHalf = [&] {
        world.Integrate(h);
        m_interpolationTime = world.GetCurrentTime() + 0.5f * h;
        m_halfStepPending = false;
    };

    if (n == 0)
    {
        if (!pendingOnEntry)
            finishHalf();
    }
    else if (n == 1)
    {
        if (pendingOnEntry)
            startHalf();
        else
            finishHalf();
    }
    else
    {
        // The collision and time advance left from the last frame must come before any whole step,
        // or the bodies would be integrated twice without contacts between.
        if (!pendingOnEntry)
        {
            world.Collide();
            world.AdvanceTime();
        }
        // Runs n - 1 whole steps; the remaining half lies before them or after them, depending on
        // the state at entry.
        for (uint32_t i = 0; i + 1 < n; ++i)
            world.StepDeltaTime(h);
        m_interpolationTime = world.GetCurrentTime();
        if (pendingOnEntry)
            startHalf();
        else
            m_halfStepPending = true;
    }
    // Interpolates only when a step is at least as long as the frame. Steps of 1/30 at a frame of
    // 1/60 are interpolated; at a frame of 1/20 the bodies' own transforms are read.
    m_interpolatingReader = m_stepLength >= m_lastFrameDelta;
}

kit::Transform CPhysicsWorld::GetBodyTransform(const kit::RigidBody& body) const
{
    return m_interpolatingReader ? body.GetInterpolatedTransform(m_interpolationTime) : body.GetTransform();
}

// Bodies without entity info or without an owner are skipped. A ragdoll bone only marks the
// owner's transform node dirty and leaves the map grid alone, unlike a plain entity.
void CPhysicsWorld::SyncBody(kit::RigidBody& body)
{
    CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    if (info == nullptr || info->owner == nullptr)
        return;
    CEntity& owner = *info->owner;
    switch (info->ownerKind)
    {
    case POK_ENTITY:
        SyncEntity(owner);
        break;
    case POK_RAGDOLL_BONE:
        owner.GetWorld().UpdatePreTickLists(owner);
        if (owner.GetTransformNode() != CEntity::NO_NODE)
            owner.GetWorld().GetTransformManager().MarkDirty(owner.GetTransformNode());
        break;
    default:
        break;
    }
}

void CPhysicsWorld::SyncEntity(CEntity& owner)
{
    owner.GetWorld().UpdatePostPhysicsTickList(owner);
    RefreshMapObject(owner);
}

// Does nothing unless the owner is a static mesh with a map object and the grid is ready; each
// lookup may come back null and ends the chain.
void CPhysicsWorld::RefreshMapObject(CEntity& owner)
{
    const SWorldServices& services = owner.GetWorld().GetServices();
    IWorldStaticMesh* mesh = services.entityKinds->AsStaticMesh(owner);
    CEntityMapObject* object = mesh != nullptr ? mesh->GetMapObject() : nullptr;
    CMapObjectGrid* grid = object != nullptr ? services.agents->GetMapObjectGrid() : nullptr;
    if (grid != nullptr && grid->IsReady())
        grid->RefreshGridPosition(*object);
}

void CPhysicsWorld::SyncEntities()
{
    if (!IsUp())
        return;
    std::vector<kit::RigidBody*> active;
    m_kitWorld->GetActiveBodies(active);
    for (kit::RigidBody* body : active)
        SyncBody(*body);
}

// Syncs the bodies of an island that comes to rest, because SyncEntities asks the world only for
// active bodies.
void CPhysicsWorld::IslandDeactivated(kit::RigidBody* const* bodies, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        SyncBody(*bodies[i]);
}
