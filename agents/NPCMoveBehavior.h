#pragma once
// CNPCMoveBehavior: the movement behaviour of every walking NPC (behaviour
// type CREATURE). A creature behaviour with a steering agent inside. Each
// frame before the physics step it moves the NPC in one of three control
// states and hands the physics character a velocity:
// - 0 free: the steering gives the heading and the local velocity (the
//   blend tree's movement vector); the walk animation's root motion over
//   the frame gives the speed, the local velocity the direction;
// - 1 animation control: the blend tree's root motion moves the NPC, checked
//   against the navmesh (sliding along borders, reporting blocks) unless
//   the animation control flags say otherwise; with 0x80 the root itself is
//   integrated and drives agent and character;
// - 2 interpolating: the NPC glides to a given position and yaw.
// After the step it reports blocked movement to the scripts (and moves an
// unseen NPC past a block along its path).
//
// Stop reasons (TaskStop/TaskResume): the scripts use 1, 4 and 8; the
// behaviour adds 2 (animation control), 16 (interpolation), 32 (pinned).
// While any is set the steering stands still.
//
// Headings: a yaw y faces (sin y, cos y); the agent's orientation is the
// rotation about +z by the yaw.
//
// Clocks: game time and step from the agents' environment, the physics
// step's simulated time from the character host. A game step of 0 (time
// scale 0) moves nothing.
//
// Owned by its agent; the steering agent is embedded and goes first.
// Threads: the thread that runs the world and the scripts.

#include "agents/CreatureMoveBehavior.h"
#include "agents/OrientationLock.h"
#include "agents/SteeringAgent.h"

#include <cstdint>
#include <memory>

class CNPCPhysicsCharacter;

// Animation control flags of an NPC (SetAnimationControl).
enum ENpcAnimationControl : uint32_t
{
    NPC_ANIM_STEER_LOCKED = 1,
    NPC_ANIM_KEEP_Z = 2,
    NPC_ANIM_TURN = 4,
    NPC_ANIM_REPORT_BLOCK = 8,
    NPC_ANIM_KEYFRAMED = 0x10,
    NPC_ANIM_NO_NAVMESH = 0x20,
    NPC_ANIM_ALWAYS = 0x40,
    NPC_ANIM_FULL_ROOT = 0x80,
};

// EAgentStopReason bits the behaviour sets itself.
enum ENpcStopReason : uint32_t
{
    NPC_STOP_ANIMATION = 2,
    NPC_STOP_INTERPOLATION = 16,
    NPC_STOP_PINNED = 32,
};

class CNPCMoveBehavior final : public CCreatureMoveBehavior
{
public:
    CNPCMoveBehavior(CMoveAgent& agent, int32_t type);
    ~CNPCMoveBehavior() override;

    // ---- Slots

    void Update() override;
    void PostPhysicsUpdate() override;
    // The character made here gets the steering's eye too.
    void AttachToWorld(CWorld* world) override;
    void SetOrientation(const Quaternion& orientation) override;
    void SetRadius(float radius) override;
    void Pin(bool pin, uint32_t bits) override;
    uint32_t GetCollisionFlags() override;
    void SetAnimationControl(bool on, uint32_t flags) override;
    bool IsAnimationControlled() override { return m_controlState == CONTROL_ROOT; }
    // 0 failed, 1 found, 2 found to a substitute goal.
    int32_t TaskMove(const Vec3& goal, uint32_t moveFlags, float arriveDistance, float substituteRange,
                     int32_t followTargetId) override;
    int32_t TaskCorrectPath(const Vec3& goal) override { return m_steering.RetargetPath(goal); }
    void TaskStop(uint32_t bits) override;
    void TaskResume(uint32_t bits) override;
    void TaskIdle() override;
    void LockOrientationToPosition(float x, float y, float z) override;
    void LockOrientationToObject(int32_t agentId) override;
    void SetLockOrientationShift(float x, float y, float z) override;
    void SetDefaultLockOrientationShift(float x, float y, float z) override;
    void UnlockOrientation() override;
    Vec3 GetLockedTarget() override { return m_lock.targetPoint; }
    int32_t GetLockedObject() override { return m_lock.targetAgent; }
    bool IsOrientationLocked() override { return m_lock.locked != 0; }
    void InterpolatePosition(float x, float y, float z, float yaw, float time) override
    {
        InterpolatePosition(x, y, z, yaw, time, false);
    }
    // noCollision: the character is keyframed (flag 4) while gliding.
    void InterpolatePosition(float x, float y, float z, float yaw, float time, bool noCollision);
    PathLib::CPathfindData* GetPathfindData() override { return &m_steering; }

    CSteeringAgent* GetSteeringAgent() override { return &m_steering; }
    void ApproximateMovement(int32_t on) override { m_lock.approximate = uint8_t(on != 0); }
    Vec3 GetSteeringForce() override;
    // Graph index group - 1; the group's occluder bit joins the test flags.
    void SetCollisionGroup(int32_t group) override;
    uint32_t GetCollisionTestDefaultFlags() override { return m_steering.testFlags; }
    bool CanPerformCreatureEvasion() override;
    bool IsTurning() override;
    void SetTurningRate(float rate) override;
    void SetTargetingRate(float rate) override { m_lock.SetTargetingRate(rate); }
    void SetTurningRateFactor(float factor) override;
    void SetMoveApproximationStaticConst(float value) override { m_lock.SetMoveApproximationStaticConst(value); }
    void SetMoveApproximationDistanceConst(float value) override { m_lock.SetMoveApproximationDistanceConst(value); }
    std::unique_ptr<CPhysicsCharacter> CreatePhysicsCharacter(CWorld* world) override;

    float GetTurningState() override { return m_steering.GetTurningState(); }
    void SetPoseFlags(uint32_t flags) override { m_steering.poseFlags = flags; }

    // ---- Control state and blocks

    void SetControlState(int32_t state);
    // Moves a blocked NPC along its path while nobody sees it.
    bool MovePastBlock();
    // A step e turned by 10..60 degrees either way (and shortened) that
    // stays clear of the navmesh borders from p; false when none is.
    bool SlideStep(const Vec3& p, const Vec3& e, Vec3& out);

    // ---- Read access (reports, tests)

    CSteeringAgent& GetSteering() { return m_steering; }
    const CSteeringAgent& GetSteering() const { return m_steering; }
    COrientationLock& GetOrientationLock() { return m_lock; }
    uint32_t GetStopReasons() const { return m_stopReasons; }
    bool IsBlockReported() const { return m_blockReported; }
    float GetTurningRate() const { return m_turningRate; }
    float GetTurningRateFactor() const { return m_turningRateFactor; }
    // The velocity handed to the character in the last update.
    const Vec3& GetRequestedVelocity() const { return m_requestedVelocity; }

private:
    CNPCPhysicsCharacter* Character() const;
    // The yaw (wrapped) and the agent's orientation about +z by it.
    void ApplyYaw(float yaw);
    void ResetLocalVelocity();
    void SendBlockEvent(float seconds);
    // The pathfinder's navigation for the root-motion checks.
    PathLib::CNavmesh& Navmesh() const;
    // Each control state's share of Update; the velocity for the character
    // (false: the state moved the agent itself, no character update).
    Vec3 UpdateFree(float dt);
    bool UpdateInterpolation(float dt, float s);
    bool UpdateFullRootMotion(float dt, float s);
    Vec3 UpdateRootMotion(float dt);

    float m_turningRate = 3.14159265f;
    float m_turningRateFactor = 1.0f;
    uint32_t m_stopReasons = 0;
    Vec3 m_blockPosition{0.0f, 0.0f, 0.0f};
    bool m_blockReported = false;
    float m_unblockedSince = 0.0f;
    float m_blockStartTime = 0.0f;
    float m_nextBlockReportTime = 0.0f;
    COrientationLock m_lock;
    CSteeringAgent m_steering;
    Vec3 m_requestedVelocity{0.0f, 0.0f, 0.0f};
};

// The factory's maker of the CREATURE row.
std::unique_ptr<CMovementBehavior> MakeNpcMoveBehavior(CMoveAgent& agent, int32_t storedType);
