#pragma once
// CPhysicsWorld: the game's one physics world over one kit world. The world
// object holds it (as its IWorldPhysics) and calls Init when built,
// AccumulateTime, Step and SyncEntities once per tick, FlushDeferred near
// the tick's end and Shutdown when destroyed; a game restart calls
// Shutdown and Init on the same object.
//
// Bodies and constraints arrive through pending arrays (one kit reference
// per entry) and enter the kit world at the next FlushDeferred; removing
// one that is still pending drops it there. The collision, constraint and
// contact listeners queue what the kit tells them during the step and
// deliver it after the step, on the calling thread, in that order.
//
// Stepping (PhysicsWorld_step.cpp): fixed steps of 1 / p_fps scaled by the
// application's time scale, at most p_max_steps a frame; single-threaded,
// "multithreaded" (the kit's step mode when the kit counted workers: on the
// calling thread, or in one job while the menus' loading state is 3), or in
// alternating halves (p_half_step_enabled without workers). physics/README.md
// has the threads.
//
// The program publishes its physics world (SetCurrent), which the collision
// filter's variable callback and the debug commands reach; tests need not.
//
// Threads: everything on the thread that owns the world: the main thread,
// or the "Init" and loading threads while the main thread does no world
// work.

#include "core/AVLtree.h"
#include "core/String.h"
#include "core/DynArray.h"
#include "physics/PhysicsEventHost.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Math.h"
#include "world/WorldPhysics.h"
#include "world/WorldServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit
{
class Constraint;
class RigidBody;
class World;
} // namespace kit

class CEntity;
class CFileSystem;
class CJobManager;
class CPhysicsBroadPhase;
class CPhysicsCollisionFilter;
class CPhysicsCollisionListener;
class CPhysicsContactInfo;
class CPhysicsConstraintListener;
class CPhysicsContactListener;
class CPhysicsWaterContainer;
class CSystem;
class CWorld;
class IConsoleService;

// A body's unscaled motion values, as ragdolls keep them (slow motion
// scales from these).
struct SBodyMotionSettings
{
    float mass = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityFactor = 1.0f;
    float maxLinearVelocity = 0.0f;
    float maxAngularVelocity = 0.0f;
    kit::Vector4 inertia[3];
};

class CPhysicsWorld final : public IWorldPhysics, public kit::IslandActivationListener, public IPhysicsEventHost
{
public:
    // Reached besides the world's services; null members do nothing.
    struct SHooks
    {
        // The console drawn during the loading wait.
        IConsoleService* console = nullptr;
        IPhysicsCollisionDisplay* collisionDisplay = nullptr;
        // Told when the level's areas were unloaded (after the waters went),
        // so what was held for their area bodies can go too.
        std::function<void()> areasUnloaded;
    };

    // The worlds' edge: a cube of this size about the origin.
    static constexpr float BroadphaseWorldSize = 1400.0f;
    static constexpr float DefaultGravity = 9.81f;

    // system, jobs and the services' objects are not owned and must outlive
    // the physics world. multithreaded: the kit counted workers (the step
    // mode for the whole run).
    CPhysicsWorld(CSystem& system, CJobManager& jobs, const SWorldServices& services, bool multithreaded,
                  const SHooks& hooks);
    // Shuts down a world still up.
    ~CPhysicsWorld() override;
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    static CPhysicsWorld* GetCurrent();
    static void SetCurrent(CPhysicsWorld* world);
    // The world whose entities the bodies' infos name (for the listeners'
    // look-ups by world index); null: none.
    void SetWorld(CWorld* world) { m_world = world; }

    // ---- Life (IWorldPhysics)

    // Creates the kit world, its border, filter and listeners.
    void Init() override;
    // Tears it all down; Init may run again.
    void Shutdown() override;
    bool IsUp() const { return m_kitWorld != nullptr; }
    // Destroys the water volumes, re-applies the layer matrix and sets the
    // filter's next system group back to 0.
    void OnAreaUnload() override;

    // ---- Pending bodies and constraints

    void QueueAddEntity(kit::RigidBody& body);
    void QueueAddEntities(kit::RigidBody* const* bodies, uint32_t count);
    void QueueAddConstraint(kit::Constraint& constraint);
    bool IsEntityAdded(const kit::RigidBody& body) const;
    bool IsConstraintAdded(const kit::Constraint& constraint) const;
    // Drops the body's queued constraint work, then the body from the
    // pending array, or else from the kit world; nothing when it is neither.
    void RemoveEntity(kit::RigidBody& body);
    void RemoveEntities(kit::RigidBody* const* bodies, uint32_t count);
    void RemoveConstraint(kit::Constraint& constraint);
    // As RemoveConstraint; false, touching nothing, when it is neither in a
    // world nor pending.
    bool TryRemoveConstraint(kit::Constraint& constraint);
    // The enable wish applied at the next flush (the last wish counts).
    void SetConstraintEnabledDeferred(kit::Constraint& constraint, bool enable);
    void FlushDeferred() override;
    uint32_t GetPendingEntityCount() const { return m_pendingEntities.Count(); }
    uint32_t GetPendingConstraintCount() const { return m_pendingConstraints.Count(); }
    uint32_t GetPendingConstraintStateCount() const { return m_pendingConstraintStates.Count(); }

    // ---- World operations

    // Gravity along -Z of that magnitude.
    void SetGravity(float magnitude);
    float GetGravity() const { return m_gravity; }
    // Writes the bodies (name, motion, pose, filter word and layer label,
    // shape), the constraints and the filter's masks as simple XML; false
    // when the world is down or the file cannot be written.
    bool WriteSnapshot(CFileSystem& files, const String& path) const;

    // ---- Queries (PhysicsWorld_query.cpp): main thread, or loading while
    // the main thread does no world work; never during a step.

    // The closest hit on a body or list child whose word is 0 or whose
    // layer bit is in layerMask. A miss sets out.hit false and leaves the
    // rest of out as it was.
    bool Trace(const kit::Vector4& from, const kit::Vector4& to, uint32_t layerMask, CPhysicsContactInfo& out,
               bool wantMaterial) const;
    // Every hit, out sized to their number (not sorted by distance).
    uint32_t TraceMulti(const kit::Vector4& from, const kit::Vector4& to, uint32_t layerMask,
                        std::vector<CPhysicsContactInfo>& out, bool wantMaterial) const;
    // The closest water volume on the ray: a phantom whose word is exactly
    // the phantom layer and whose owner is a water volume (its id lands in
    // childIndex). Anything else leaves out untouched and answers false.
    bool TraceWater(const kit::Vector4& from, const kit::Vector4& to, CPhysicsContactInfo& out) const;
    // Whether the body (in this world) is sunk deeper than depth into
    // another body it collides with.
    bool IsPenetrating(const kit::RigidBody& body, float depth) const;

    // ---- Area bodies

    // Builds an area mesh's body (the program sets it: the objects live
    // above this library). Null: areas get none.
    using AreaBodyFactory = std::function<IPhysicsBody*(CPhysicsWorld&, const String&, CEntity&)>;
    void SetAreaBodyFactory(AreaBodyFactory factory) { m_areaBodies = std::move(factory); }
    IPhysicsBody* CreateAreaBody(const String& meshPath, CEntity& owner) override;

    // ---- Stepping (IWorldPhysics)

    uint32_t AccumulateTime(float frameDelta) override;
    void Step() override;
    void SyncEntities() override;
    // The owner's post-physics tick membership and its map object's grid
    // entry.
    void SyncEntity(CEntity& owner) override;
    float GetSimulatedTime() const override { return m_simulatedTime; }

    // A body's placement through the reader the last step selected.
    kit::Transform GetBodyTransform(const kit::RigidBody& body) const;
    bool IsInterpolatingReader() const { return m_interpolatingReader; }
    float GetInterpolationTime() const { return m_interpolationTime; }

    float GetAccumulatedTime() const { return m_accumulatedTime; }
    float GetStepLength() const { return m_stepLength; }
    uint32_t GetStepCount() const { return m_stepCount; }
    float GetInverseSimulatedTime() const { return m_inverseSimulatedTime; }
    float GetLastFrameDelta() const { return m_lastFrameDelta; }
    uint32_t GetTotalSteps() const { return m_totalSteps; }
    float GetSlowdownFactor() const { return m_slowdownFactor; }
    bool IsHalfStepPending() const { return m_halfStepPending; }
    bool SteppedThisFrame() const { return m_steppedThisFrame; }
    // Steps taken through the loading-state-3 job since construction.
    uint32_t GetJobSteps() const { return m_jobSteps; }

    // ---- Motion of single bodies

    // Each changes the motion type (false when it has it already).
    bool MakeBodyDynamic(kit::RigidBody& body);
    bool MakeBodyCharacter(kit::RigidBody& body);
    bool MakeBodyKeyframed(kit::RigidBody& body);
    // Scales a dead body's motion by a slow-motion factor 1 + a * p_slow_mo
    // * b, from its unscaled settings; RestoreBodyMotion is a = b = 0.
    void SetBodySlowMotion(kit::RigidBody& body, float intensity, float weight, const SBodyMotionSettings& settings);
    void RestoreBodyMotion(kit::RigidBody& body, const SBodyMotionSettings& settings);

    // ---- Parts

    kit::World* GetKitWorld() const { return m_kitWorld; }
    CPhysicsCollisionFilter* GetFilter() const { return m_filter; }
    CPhysicsCollisionListener* GetCollisionListener() const { return m_collisionListener.get(); }
    CPhysicsConstraintListener* GetConstraintListener() const { return m_constraintListener.get(); }
    CPhysicsContactListener* GetContactListener() const { return m_contactListener.get(); }
    CPhysicsBroadPhase* GetBorder() const { return m_border.get(); }
    // The water volumes (PhysicsWater.h): updated after every frame with a
    // step, emptied when an area unloads and at shutdown.
    CPhysicsWaterContainer& GetWaters() const { return *m_waterVolumes; }

    // ---- IPhysicsEventHost

    float GetGameTime() override;
    double GetCounterSeconds() override;
    CEntity* GetEntity(uint32_t worldIndex) override;
    IPhysicsCollisionDisplay& GetCollisionDisplay() override;

    // ---- kit::IslandActivationListener

    // The island's bodies are synchronised once more as they fall asleep.
    void IslandDeactivated(kit::RigidBody* const* bodies, uint32_t count) override;

private:
    void StepSingleThreaded();
    void StepMt();
    void StepHalf();
    // The loading-state-3 step: one job; the main thread keeps the clock,
    // sound and loading screen going every 10 ms meanwhile.
    void StepInJob();
    void SyncBody(kit::RigidBody& body);
    // The grid entry of the owner's map object (a physics system
    // controller's piece) follows the body the step moved.
    void RefreshMapObject(CEntity& owner);
    void DropQueuedConstraintWork(kit::RigidBody& body);
    // Removes the body from the pending array; false when it is not there.
    bool TakePending(kit::RigidBody& body);
    bool IsHalfStepMode() const;

    CSystem& m_system;
    CJobManager& m_jobs;
    SWorldServices m_services;
    SHooks m_hooks;
    bool m_multithreaded;
    CWorld* m_world = nullptr;

    float m_gravity = DefaultGravity;
    kit::World* m_kitWorld = nullptr;
    std::unique_ptr<CPhysicsBroadPhase> m_border;
    CPhysicsCollisionFilter* m_filter = nullptr;
    std::unique_ptr<CPhysicsCollisionListener> m_collisionListener;
    std::unique_ptr<CPhysicsConstraintListener> m_constraintListener;
    std::unique_ptr<CPhysicsContactListener> m_contactListener;

    float m_accumulatedTime = 0.0f;
    float m_stepLength = 0.0f;
    // The game time when the current step began: contacts report it, from
    // the step's threads, while the main thread's clock may move on (a step
    // run as a job during a load).
    float m_stepGameTime = 0.0f;
    uint32_t m_stepCount = 0;
    float m_simulatedTime = 0.0f;
    float m_inverseSimulatedTime = 0.0f;
    float m_lastFrameDelta = 0.0f;
    uint32_t m_totalSteps = 0;
    float m_slowdownFactor = 0.0f;
    bool m_halfStepPending = true;
    bool m_steppedThisFrame = false;
    uint32_t m_jobSteps = 0;

    bool m_interpolatingReader = false;
    float m_interpolationTime = 0.0f;

    TDynArray<kit::RigidBody*> m_pendingEntities;
    TDynArray<kit::Constraint*> m_pendingConstraints;
    TMap<kit::Constraint*, bool> m_pendingConstraintStates;
    AreaBodyFactory m_areaBodies;
    std::unique_ptr<CPhysicsWaterContainer> m_waterVolumes;
};
