#pragma once
// CFlyerMovementBehavior (script "CBehaviorFlyer"): an airborne creature
// that lives inside the flyer zones of one group.
//
// Every frame it finds the zone it is in (joining that zone's member list),
// flies back to the nearest zone when it has left them, and runs one task:
// idle wandering, steering to a point (inside the zones or free), circling
// a target agent (planning routes through the zones when the target is
// elsewhere), following a planned route, following an animation path,
// moving under a script function's control, or interpolating to a pose.
// The task's wishes (FlyerSteering.h) blend into one; the behaviour turns
// it into a smoothed velocity, a banked heading and a pitch, and hands the
// velocity to its flyer physics character. It reports to the scripts with
// agent events (FlyerEvents below).
//
// Task machine (SetTask): the current task is the assigned one, except 0
// while stopped (TaskStop reasons), 4 (return to the zones) while outside
// them for tasks that keep to the zones, and 5 during an interpolation.
//
// Zone membership: the flyer is in exactly one zone's member list while
// its zone id is set; zones are looked up by id at each use, so a zone
// destroyed elsewhere only makes the flyer look for another. It leaves its
// zone on SetZoneId, DetachFromWorld and destruction.
//
// Without a physics character (no physics world) the flyer moves by its
// output velocity itself, after the physics step.
//
// Script values: non-finite numbers given to the setters change nothing.
// Threads: as the creature behaviour (main thread); scripts run inside
// Update (events, the script control task) and may call back.

#include "agents/CreatureMoveBehavior.h"
#include "agents/FlyerPathfinder.h"
#include "agents/FlyerSteering.h"
#include "agents/OrientationLock.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "world/TriggerZone.h"

#include <cstdint>
#include <variant>

class CAnimPath;

// The agent events a flyer sends (EAgentEvents codes).
namespace FlyerEvents
{
constexpr int32_t MOVE_COMPLETED = 2;
constexpr int32_t MOVE_BLOCKED = 3;
constexpr int32_t GAMEPLAY = 19;
constexpr int32_t FLIGHT_COMPLETED = 26;
constexpr int32_t FLIGHT_BLOCKED = 27;
} // namespace FlyerEvents

enum EFlyerTask : int32_t
{
    FLYER_TASK_NONE = 0,
    FLYER_TASK_IDLE = 1,
    FLYER_TASK_STEER_TO = 2,
    FLYER_TASK_FLY_AROUND = 3,
    FLYER_TASK_RETURN_TO_ZONE = 4,
    FLYER_TASK_INTERPOLATE = 5,
    FLYER_TASK_FOLLOW_PATH = 6,
    FLYER_TASK_FOLLOW_ANIMPATH = 7,
    FLYER_TASK_SCRIPT_CONTROL = 8,
    FLYER_TASK_STEER_TO_FREE = 9,
};

class CFlyerMovementBehavior : public CCreatureMoveBehavior,
                               public IFlyerZoneMember,
                               private CFlyerPathfinder::COwner
{
public:
    // taskFlags bits.
    enum ETaskFlags : uint8_t
    {
        TASK_IGNORES_ZONES = 1,
        TASK_DATA_RELEASE = 2,
        TASK_NO_ENVIRONMENT_CHECKS = 8,
    };
    // The physics layers of the animation path's flight.
    static constexpr uint32_t kLayerNoCollisions = 0x800000u;
    static constexpr uint32_t kLayerCharacter = 1024u;

    struct SIdleData
    {
        float altitude = -1.0f;
        float speed = 1.0f;
        float nextWander = 0.0f;
        float nextCheck = 0.0f;
        Vec3 wander{0.0f, 0.0f, 0.0f};
    };
    struct SSteerToData
    {
        Vec3 target{0.0f, 0.0f, 0.0f};
        float speed = 0.0f;
        float lookAhead = 0.0f;
    };
    struct SFlyAroundData
    {
        int32_t targetAgent = -1;
        float radius = 0.0f;
        float height = 5.0f;
        float nextReplan = 0.0f;
        float speed = 0.2f;
        uint32_t circleFlags = 0;
        float nextDirectionCheck = 0.0f;
        bool following = false;
    };
    struct SInterpolateData
    {
        Vec3 target{0.0f, 0.0f, 0.0f};
        float yaw = 0.0f;
        float remaining = 0.0f;
        bool active = false;
    };
    struct SAnimPathData
    {
        float progress = 0.0f;
        Vec3 offset{0.0f, 0.0f, 0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        int32_t pathId = -1;
        bool usePathOrientation = false;
        bool inSync = true;
    };
    struct SScriptControlData
    {
        CScriptObject function;
    };
    using TTaskData = std::variant<std::monostate, SIdleData, SSteerToData, SFlyAroundData, SInterpolateData,
                                   SAnimPathData, SScriptControlData>;

    CFlyerMovementBehavior(CMoveAgent& agent, int32_t type);
    // Leaves its zone's member list.
    ~CFlyerMovementBehavior() override;
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type);

    // ---- The base slots

    void Update() override;
    void PostPhysicsUpdate() override;
    void DetachFromWorld(CWorld* world) override;
    // Yaw from the quaternion, then the creature's.
    void SetOrientation(const Quaternion& orientation) override;
    uint32_t GetCollisionFlags() override;
    void SetAnimationControl(bool on, uint32_t controlFlags) override;
    bool IsAnimationControlled() override { return m_animationControl != 0; }
    void TaskStop(uint32_t reasons) override;
    void TaskResume(uint32_t reasons) override;
    void LockOrientationToPosition(float x, float y, float z) override;
    void LockOrientationToObject(int32_t objectId) override;
    void SetLockOrientationShift(float x, float y, float z) override;
    void SetDefaultLockOrientationShift(float x, float y, float z) override;
    void UnlockOrientation() override { m_orientationLock.UnlockOrientation(); }
    Vec3 GetLockedTarget() override { return m_orientationLock.GetLockedTarget(); }
    int32_t GetLockedObject() override { return m_orientationLock.targetAgent; }
    bool IsOrientationLocked() override { return m_orientationLock.IsOrientationLocked(); }
    // The character's push velocity plus the output velocity.
    Vec3 GetVelocity() override;
    void InterpolatePosition(float x, float y, float z, float yaw, float time) override;
    bool IsInterpolatingPosition() override;
    Vec3 GetSteeringForce() override { return m_steering.direction; }
    bool IsTurning() override { return std::fabs(m_turnState) > 0.05f; }
    void SetTurningRate(float rate) override;
    void SetTargetingRate(float rate) override;
    void SetMoveApproximationStaticConst(float value) override;
    void SetMoveApproximationDistanceConst(float value) override;
    std::unique_ptr<CPhysicsCharacter> CreatePhysicsCharacter(CWorld* world) override;
    // What the blend trees read: speed that normalises the velocity, the
    // current turn.
    float GetSpeedValue() override { return m_speedMultiplier * m_movementSpeed; }
    float GetCurrentTurningRate() override { return m_turnState; }

    // ---- The script methods of "CBehaviorFlyer"

    void AssignTask_Idle(float speed, float altitude);
    void AssignTask_Dodge();
    void AssignTask_SteerTo(float x, float y, float z, float speed, float lookAhead, bool inZones);
    void CorrectTask_SteerTo(float x, float y, float z);
    void AssignTask_FlyAroundTarget(int32_t agentId, float radius, float height, float speed);
    void AssignTask_FollowAnimpath(const Vec3& offset, const Quaternion& rotation, int32_t pathId,
                                   bool usePathOrientation, float startProgress);
    void AssignTask_ScriptControl(const CScriptObject& function);
    // A route from the flyer's zone to the first zone function(id) accepts:
    // task 6 and true; otherwise task 0 and false (false too without a zone).
    bool AssignTask_PlotPathProcedural(const CScriptObject& function);
    float GetFollowAnimpathProgress() const;
    // A negative max means the full speed.
    void LimitVelocity(float max);
    // The zone group; the flyer leaves its zone.
    void SetZoneId(const String& group);
    const String& GetZoneId() const { return m_zoneGroup; }
    CFlyerZone* GetCurrentZone();
    void SetSpeedMultiplier(float value);
    void SetManeuverability(float value);
    void OverrideMaxPitch(float value);
    void SetPreferedFriendsSeparation(float weight, float min, float max);
    float GetVelocityScalar() { return GetVelocity().Length(); }

    // ---- The task machine and the flight's state (scripts, tests, reports)

    // Assigns the task (releasing the old task's data when it changes) and
    // derives the current one.
    void SetTask(int32_t task);
    int32_t GetCurrentTask() const { return m_currentTask; }
    int32_t GetAssignedTask() const { return m_assignedTask; }
    uint8_t GetTaskFlags() const { return m_taskFlags; }
    uint32_t GetStopReasons() const { return m_stopReasons; }
    uint32_t GetZoneIdNumber() const { return m_zoneId; }
    bool IsOutsideZone() const { return m_outsideZone; }
    const SFlyerSteering& GetSteering() const { return m_steering; }
    const Vec3& GetSmoothedVelocity() const { return m_velocity; }
    const Vec3& GetOutputVelocity() const { return m_outputVelocity; }
    float GetTurnState() const { return m_turnState; }
    float GetRoll() const { return m_roll; }
    float GetPitch() const { return m_aimPitch; }
    float GetMaxPitch() const { return m_maxPitch; }
    float GetSpeedMultiplier() const { return m_speedMultiplier; }
    float GetManeuverability() const { return m_maneuverability; }
    float GetCircleDistance() const { return m_circleDistance; }
    const TTaskData& GetTaskData() const { return m_taskData; }
    const CFlyerPathfinder& GetPathfinder() const { return m_pathfinder; }
    // "FlyerOutOfZone" reports so far.
    uint32_t GetOutOfZoneCount() const { return m_outOfZoneCount; }
    // R x P x Y of the roll, the pitch and the yaw.
    static Quaternion FlightOrientation(float roll, float pitch, float yaw);

    // IFlyerZoneMember and the route's owner.
    Vec3 GetAgentPosition() const override { return m_agent->GetPosition(); }

private:
    // ---- CFlyerPathfinder::COwner
    float GetGameTime() override;
    CFlyerZoneGraph& GetFlyerGraph() override;
    CFlyerZone* GetFlyerZoneById(uint32_t id) override;
    void EnterZone(CFlyerZone& zone) override;

    void LeaveZone();
    // Assigns with the assignment's own task flags.
    void Assign(int32_t task, uint8_t flags);
    void ReleaseTaskData();
    void DeriveCurrentTask();
    template <class T>
    T& Data();

    // Steps of the update.
    // The zone of the frame; false when the group has no zone at all.
    bool KeepInZones(CFlyerZone*& zone);
    void RunTask(CFlyerWishes& wishes);
    void Idle(CFlyerWishes& wishes);
    void SteerTo(CFlyerWishes& wishes);
    void FlyAround(CFlyerWishes& wishes);
    void Replan(SFlyAroundData& data, float time);
    // The circled point; false when the agent is gone.
    bool CircledPoint(const SFlyAroundData& data, Vec3& point);
    void ReturnToZone(CFlyerWishes& wishes);
    void FollowRoute(CFlyerWishes& wishes);
    void ScriptControl(CFlyerWishes& wishes);
    void FollowAnimPath(CFlyerWishes& wishes);
    void Interpolate();
    void SmoothVelocity(float step);
    // Heading and pitch towards the facing vector.
    void Turn(const Vec3& facing, float step);
    void AddRootMotion(float step, const CFlyerZone* zone);
    void ApplyOrientation();
    void SendGameplay(const char* text);
    SFlyerMotion Motion() const;
    CAnimPath* FindAnimPath(int32_t id) const;

    int32_t m_currentTask = FLYER_TASK_NONE;
    int32_t m_assignedTask = FLYER_TASK_NONE;
    uint32_t m_zoneId = kNoZone;
    String m_zoneGroup;
    bool m_outsideZone = true;
    SFlyerSteering m_steering;
    float m_circleDistance = 0.0f;
    float m_circleTime = 0.0f;
    uint32_t m_stopReasons = 0;
    uint8_t m_taskFlags = 0;
    float m_turnRate = 0.0f;
    float m_pitchRate = 0.0f;
    float m_turningRate = 3.1415927f;
    float m_speedMultiplier = 1.0f;
    float m_maxPitch = 0.7853982f;
    float m_maneuverability = 1.0f;
    float m_separationWeight = 1.0f;
    float m_separationMin = 6.0f;
    float m_separationMax = 20.0f;
    Vec3 m_velocity{0.0f, 0.0f, 0.0f};
    Vec3 m_outputVelocity{0.0f, 0.0f, 0.0f};
    float m_turnState = 0.0f;
    float m_roll = 0.0f;
    uint32_t m_animationControl = 0;
    TTaskData m_taskData;
    COrientationLock m_orientationLock;
    CFlyerPathfinder m_pathfinder;
    uint32_t m_outOfZoneCount = 0;

    static constexpr uint32_t kNoZone = 0xFFFFFFFFu;
};
