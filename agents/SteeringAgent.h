#pragma once
// CSteeringAgent (script "CSteeringAgent"): how an NPC walks. It is the
// NPC's path-finding agent (its request, path and following state live in
// the PathLib base) plus the steering state: constants, heading, desired
// local velocity, the script steering closure and the stuck timers. Every
// frame Steer (SteeringAgent_steer.cpp) blends the wishes (follow the path,
// keep off walls, agents and debris, give way, obey the script), turns the
// heading at a limited rate or starts a turn animation, and accelerates the
// local velocity towards the blended one.
//
// The path library's notifications become the scripts' "AgentEvent" calls
// on the owning agent, performed at once. A successful request is told by
// the return value of MoveTo/RetargetPath only.
//
// Owned (embedded) by the NPC movement behaviour; it holds its agent and
// the agent's physics character by plain pointer and frees neither. The
// path manager, the agents manager and the agent must outlive it.
//
// Clocks: the game time and frame step from the agents environment; the
// steer point's refresh time on the path manager's game time. Random draws
// come from the program-wide generator, in a fixed order.
//
// Bad input (from scripts): non-finite wishes and goals are dropped,
// SetConstant outside the table or with a non-finite value changes
// nothing. Threads: main thread.

#include "agents/MoveAgent.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "navigation/PathfindAgent.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <functional>

class CPhysicsCharacter;

// The script enum ESteeringConstants: the index into the constants.
enum ESteeringConstants : int32_t
{
    SPEED_MULTIPLIER = 0,
    DECELERATION_DISTANCE = 1,
    TURNING_RATE = 2,
    BASE_STEERING_WEIGHT = 3,
    ACCELERATION = 4,
    AVOID_WALLS_DIST = 5,
    MAX_DESIRED_MOVESPEED = 6,
    IMPORTANCE_PATHFOLLOW = 7,
    IMPORTANCE_AVOIDWALLS = 8,
    IMPORTANCE_AVOIDAGENTS = 9,
    IMPORTANCE_AVOIDDEBRIS = 10,
    // No script name: scripts reach it as the number 11.
    IMPORTANCE_GIVEWAY = 11,
    BLENDED_TURNS_MIN_ANGLE = 12,
};

struct SSteeringConstantRow
{
    ESteeringConstants index;
    float value;
};

// The defaults a new agent steers with, one row per constant in index order.
inline constexpr SSteeringConstantRow kSteeringDefaults[] = {
    {SPEED_MULTIPLIER, 1.0f},        {DECELERATION_DISTANCE, 3.0f},    {TURNING_RATE, 3.1415927f},
    {BASE_STEERING_WEIGHT, 1.0f},    {ACCELERATION, 1.0f},             {AVOID_WALLS_DIST, 2.0f},
    {MAX_DESIRED_MOVESPEED, 1.0f},   {IMPORTANCE_PATHFOLLOW, 1.5f},    {IMPORTANCE_AVOIDWALLS, 0.5f},
    {IMPORTANCE_AVOIDAGENTS, 0.8f},  {IMPORTANCE_AVOIDDEBRIS, 0.75f},  {IMPORTANCE_GIVEWAY, 0.9f},
    {BLENDED_TURNS_MIN_ANGLE, 0.05235988f},
};
inline constexpr uint32_t kSteeringConstantCount = sizeof(kSteeringDefaults) / sizeof(kSteeringDefaults[0]);
static_assert(kSteeringConstantCount == 13, "one default per steering constant");

// EAgentMoveFlags as the steering reads them.
enum EAgentMoveFlags : uint32_t
{
    MOVE_DEFAULT = 0,
    MOVE_NO_RUN = 1,
    MOVE_NO_SMOOTH = 2,
    MOVE_DONT_USE_NAVMESH = 4,
    MOVE_ALLOW_INEXECT = 8,
    MOVE_LINE_TEST = 32,
    MOVE_FOLLOW = 64,
};

// Bits of CSteeringAgent::controlFlags.
enum ESteeringControlFlags : uint32_t
{
    STEER_STOPPED = 1,
    STEER_HEADING_LOCKED = 2,
    STEER_SCRIPTED = 4,
    STEER_NO_ANIMTURN_ON_MOVE = 8,
};

// Bits of CSteeringAgent::poseFlags (written by the blend tree's pose
// handler; bit 1 is the blend tree's own).
enum ESteeringPoseFlags : uint32_t
{
    STEER_POSE_TURNS_90 = 2,
    STEER_POSE_TURNS_180 = 4,
    STEER_POSE_BLENDED_TURNS = 8,
    STEER_POSE_STRAFE = 0x10,
};

// One update's blend of wishes.
struct SSteeringSum
{
    // Flag bits.
    static constexpr uint32_t OffNavmesh = 1;
    static constexpr uint32_t NearWall = 2;
    static constexpr uint32_t Decelerating = 4;
    static constexpr uint32_t PointBehind = 8;

    Vec2 direction;
    float directionWeight = 0.0f;
    float speed = 1.0f;
    float speedWeight = 0.0f;
    uint32_t flags = 0;

    void AddDirection(const Vec2& v, float w);
    void AddSpeed(float s, float w);
};

class CSteeringAgent final : public PathLib::TPathfindAgent<CMoveAgent>
{
public:
    // The agent's events as the scripts know them (EAgentEvents).
    static constexpr int32_t kEventMoveCompleted = 2;
    static constexpr int32_t kEventMoveBlocked = 3;
    static constexpr int32_t kEventPathFailed = 5;
    static constexpr int32_t kEventCreatureBlockMovement = 13;
    static constexpr int32_t kEventPhysicsBlockMovement = 14;
    static constexpr int32_t kEventOutOfNavmesh = 15;
    static constexpr int32_t kEventOutOfNavgraph = 16;
    static constexpr int32_t kEventRunCustomAi = 22;

    // agent: the owner (not owned; must outlive this). Plans on the path
    // manager the agent's manager serves.
    explicit CSteeringAgent(CMoveAgent& agent);
    // Releases the closure; the base gives back the path's links.
    ~CSteeringAgent();

    // ---- Notifications (the path library calls them)

    void RunExternalScript(int scriptId) override;
    void OnPathCompleted() override;
    void OnPathBlocked() override;
    void OnPathSearchStarted() override;
    void OnPathFound() override;
    void OnPathFailed() override;
    void OnPathReset() override;
    void OnPathHeld() override;
    void OnOutOfNavGraph() override;

    // ---- Requests

    // Plans a path from the agent's grounded position: 0 failed, 1 found,
    // 2 found to a substitute goal. A non-finite goal answers 0 without a
    // request.
    int32_t MoveTo(const Vec3& goal, float arriveDistance, bool allowSubstitute, float substituteRange);
    // Re-plans to a moved goal, keeping the path when it can be extended.
    int32_t RetargetPath(const Vec3& goal);
    void ClearPathState() { state = PathLib::PATH_IDLE; }
    void SetScriptSteering(const CScriptObject& closure);
    void ClearScriptSteering();
    // The script steering with its move flags (the agent's "TaskSteer").
    void TaskSteer(const CScriptObject& closure, uint32_t flags);
    // Locks the heading towards the point (the value lies in (-pi/2, 3pi/2]).
    void SetLockedHeadingTo(const Vec3& point);

    // ---- Queries

    bool IsMovingOrStuck() const;
    // Another NPC stands one radius ahead on the path.
    bool IsBlockedByCreature();
    // The point distance along the remaining path (agent, steer point, the
    // points after pathIndex); true with the last point when the path is
    // shorter.
    bool GetPathPointAhead(float distance, Vec3& out) const;
    bool IsNearRemainingPath(const Vec2& point, float distance) const;
    // The remaining turn, wrapped into [-pi, pi].
    float GetTurningState() const;

    // ---- Script methods of "CSteeringAgent"

    // Outside 0..12 or non-finite: nothing changes.
    void SetConstant(int32_t index, float value);
    void SetPathWeight(float value) { pathWeight = value; }
    // -1 unreachable, 0 reached, else the horizontal distance left.
    float CheckTargetReachable(float x, float y, float z, float limit);
    // FLT_MAX for an empty path.
    float GetPathDistanceToTarget() const;
    void ResetMovement() { localVelocity = Vec2(); }
    void DontUseAnimturnOnMove() { controlFlags |= STEER_NO_ANIMTURN_ON_MOVE; }

    // ---- The update (SteeringAgent_steer.cpp)

    // Outputs the new heading and the local velocity (x right, y forward,
    // z 0) as a fraction of full speed.
    void Steer(float& outHeading, Vec3& outLocalVelocity);

    // ---- Wiring

    // The agent's physics character (not owned; null: none), whose
    // suspension counts as "control flags set".
    void SetPhysicsCharacter(const CPhysicsCharacter* character) { m_character = character; }
    const CPhysicsCharacter* GetPhysicsCharacter() const { return m_character; }
    // The orientation lock's target point and its smoothed follower, asked
    // when a blended turn decides on a locked heading; false (or no
    // function) when there is no lock.
    using TLockPoints = std::function<bool(Vec3& target, Vec3& smoothed)>;
    void SetLockPoints(TLockPoints lockPoints) { m_lockPoints = std::move(lockPoints); }
    // The NPC's steering agent of the agent, or null.
    static CSteeringAgent* Of(const CMoveAgent& agent);
    // True when the physics character (if any) has no suspension reasons.
    bool IsCharacterFree() const;

    // ---- Fields

    Vec3 steerPoint;
    float steerPointRefreshTime = 0.0f;
    float constants[kSteeringConstantCount];
    float pushWeight = 1.0f;
    float heading = 0.0f;
    float desiredHeading = 0.0f;
    Vec2 localVelocity;
    SSteeringSum lastSum;
    int32_t followTargetId = -1;
    float lockedHeading = 0.0f;
    uint32_t moveFlags = 0;
    uint32_t taskMoveFlags = 0;
    uint32_t steerMoveFlags = 0;
    uint32_t controlFlags = 0;
    uint32_t poseFlags = 0;
    CScriptObject steeringScript;
    Vec2 scriptDirection;
    float scriptSpeed = 0.0f;
    float scriptImportance = 0.0f;
    float nextScriptQueryTime = 0.0f;
    float offMeshCheckTime = 0.0f;
    float offMeshSince = 0.0f;

private:
    // moveFlags := steerMoveFlags, taskMoveFlags := 0.
    void RestoreFlags();
    void SendEvent(int32_t code);
    // The agent's position grounded on the navmesh (band -FLT_MAX to z + 1).
    bool GroundedStart(Vec3& out);
    // A fresh search from start to goal: the old path's links go, the
    // scripts hear of the result, a found path is shortened. False when
    // none was found.
    bool SearchPath();
    float Clock() const;
    float FrameStep() const;
    PathLib::CPathfindManager& Pathfinder() const { return *manager; }

    // The wishes of the update.
    bool TryMetaconnection();
    bool UpdateSteerPoint();
    void FollowPathWish(SSteeringSum& sum);
    void AvoidWalls(SSteeringSum& sum);
    void Unstick(SSteeringSum& sum);
    void AvoidAgents(SSteeringSum& sum);
    void AvoidDebris(SSteeringSum& sum);
    void GiveWay(SSteeringSum& sum);
    void ScriptWish(SSteeringSum& sum);
    void CheckStep(SSteeringSum& sum);
    bool TurnTowards(float angle);
    bool TryTurnAnimation(float angle);
    Vec2 ToLocal(const Vec2& direction, float speed) const;
    void ValidateVelocity();

    const CPhysicsCharacter* m_character = nullptr;
    TLockPoints m_lockPoints;
};

// Angles: wrapped into [-pi, pi] by whole turns.
float WrapSteeringAngle(float angle);
// The heading of a horizontal direction (atan2(x, y) through acos; 0 faces
// +y, pi/2 faces +x), not wrapped: in (-pi/2, 3pi/2].
float SteeringHeadingOf(const Vec2& d);
