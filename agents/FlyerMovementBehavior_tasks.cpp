// The flyer's task machine, its flight tasks and the scripts' methods.
#include "agents/FlyerMovementBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FlyerYaw.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptCall.h"
#include "world/AnimPath.h"
#include "world/AnimPathManager.h"
#include "world/World.h"

#include <cmath>

namespace
{
// Guards the scripts' numbers: one NaN stored in a speed or a target would spread through the
// weighted mean that the wishes are gathered in.
bool Finite(float v) { return std::isfinite(v); }

// A zone the script function accepts (called with the zone's id, the root
// table as 'this').
class CScriptZoneAcceptor final : public ZoneAstar::CAstar::CAcceptor
{
public:
    // Keeps a reference, not a copy, so the function object must outlive the acceptor; here both
    // live within one AssignTask_PlotPathProcedural call.
    explicit CScriptZoneAcceptor(const CScriptObject& function) : m_function(function) {}
    bool Accept(ZoneAstar::CNode& node) override
    {
        CScriptCall call;
        CScriptCall::BeginRootCall(m_function, call).PushUInt(CFlyerZoneGraph::ZoneOf(node).GetId());
        CScriptObject result;
        // A call that gives no result counts as a refusal of the zone.
        return call.GetResult(result) && result.ToBool();
    }

private:
    const CScriptObject& m_function;
};
} // namespace

// ---- The task machine

template <class T>
T& CFlyerMovementBehavior::Data()
{
    // Replaces whatever the variant holds when it is not a T, so the returned reference is valid
    // but may show default values. A reference to the former task's data dangles afterwards; code
    // that only wants to look uses std::get_if instead.
    if (!std::holds_alternative<T>(m_taskData))
        m_taskData.emplace<T>();
    return std::get<T>(m_taskData);
}

void CFlyerMovementBehavior::ReleaseTaskData()
{
    // Undoes what the outgoing task set up, and only if it was assigned with TASK_DATA_RELEASE. It
    // reads m_assignedTask and m_taskData, so it has to run before either is changed.
    if ((m_taskFlags & TASK_DATA_RELEASE) == 0)
        return;
    if (m_assignedTask == FLYER_TASK_FOLLOW_ANIMPATH)
    {
        // Gives back the layers that AssignTask_FollowAnimpath swapped for kLayerNoCollisions;
        // otherwise the character would keep those layers in its next task.
        if (m_character != nullptr)
            m_character->SwitchShapeLayers(kLayerCharacter, 0xFFFFFFFFu);
    }
    else if (auto* control = std::get_if<SScriptControlData>(&m_taskData))
        control->function.Reset();
}

void CFlyerMovementBehavior::DeriveCurrentTask()
{
    // Stop reasons win over the return to the zone, which wins over the assigned task.
    // m_assignedTask and its data stay untouched, so the task resumes where it was once the cause
    // is gone and this runs again.
    if (m_stopReasons != 0)
        m_currentTask = FLYER_TASK_NONE;
    else if (m_outsideZone && (m_taskFlags & TASK_IGNORES_ZONES) == 0)
        m_currentTask = FLYER_TASK_RETURN_TO_ZONE;
    else
        m_currentTask = m_assignedTask;
}

void CFlyerMovementBehavior::SetTask(int32_t task)
{
    // Assigning the same task again keeps its data and flags and merely derives the current task;
    // ReturnToZone relies on that.
    if (task != m_assignedTask)
    {
        ReleaseTaskData();
        m_assignedTask = task;
        switch (task)
        {
        case FLYER_TASK_IDLE:
            m_taskData.emplace<SIdleData>();
            break;
        case FLYER_TASK_STEER_TO:
        case FLYER_TASK_STEER_TO_FREE:
            m_taskData.emplace<SSteerToData>();
            break;
        case FLYER_TASK_FLY_AROUND:
            m_taskData.emplace<SFlyAroundData>();
            break;
        case FLYER_TASK_INTERPOLATE:
            m_taskData.emplace<SInterpolateData>();
            break;
        case FLYER_TASK_FOLLOW_ANIMPATH:
            m_taskData.emplace<SAnimPathData>();
            break;
        case FLYER_TASK_SCRIPT_CONTROL:
            m_taskData.emplace<SScriptControlData>();
            break;
        default:
            m_taskData.emplace<std::monostate>();
            break;
        }
        // Flags belong to one assignment, so a new task starts with none; Assign and
        // InterpolatePosition set theirs after this.
        m_taskFlags = 0;
    }
    DeriveCurrentTask();
}

void CFlyerMovementBehavior::Assign(int32_t task, uint8_t flags)
{
    if (task != m_assignedTask)
        SetTask(task);
    // SetTask derived the current task with the flags still 0, so a flyer outside its zones was
    // sent back even for a task with TASK_IGNORES_ZONES. Deriving again with the real flags
    // corrects that.
    m_taskFlags = flags;
    DeriveCurrentTask();
}

void CFlyerMovementBehavior::RunTask(CFlyerWishes& wishes)
{
    // Interpolation has no case here: it moves the agent directly in Interpolate and, like a
    // stopped flyer, adds no wish.
    switch (m_currentTask)
    {
    case FLYER_TASK_IDLE:
        Idle(wishes);
        break;
    case FLYER_TASK_STEER_TO:
    case FLYER_TASK_STEER_TO_FREE:
        SteerTo(wishes);
        break;
    case FLYER_TASK_FLY_AROUND:
        FlyAround(wishes);
        break;
    case FLYER_TASK_RETURN_TO_ZONE:
        ReturnToZone(wishes);
        break;
    case FLYER_TASK_FOLLOW_PATH:
        FollowRoute(wishes);
        break;
    case FLYER_TASK_FOLLOW_ANIMPATH:
        FollowAnimPath(wishes);
        break;
    case FLYER_TASK_SCRIPT_CONTROL:
        ScriptControl(wishes);
        break;
    default:
        break;
    }
}

// ---- Tasks

void CFlyerMovementBehavior::Idle(CFlyerWishes& wishes)
{
    // Holds one random direction until nextWander passes or the flyer turns out not to be
    // following it, and blends it with the wishes that keep it level, inside and apart from its
    // mates.
    SIdleData& data = Data<SIdleData>();
    const float time = Environment().GetGameTime();
    CMersenneTwister& random = GetGlobalRandom();
    bool wander = false;
    if (time > data.nextWander)
    {
        data.nextCheck = time + 0.1f;
        wander = true;
    }
    else if (time > data.nextCheck)
    {
        data.nextCheck = time + 0.1f;
        // An early change of direction, tested at 0.1 intervals: the flyer moves at under a tenth
        // of its idle speed, or against the wander direction, as it would when a wall holds it up.
        wander = m_localVelocity.Length() < 0.1f * data.speed || Dot(m_localVelocity, data.wander) < 0.0f;
    }
    if (wander)
    {
        // A draw of 0.5 puts the next regular change 3.25 later.
        data.nextWander = time + 2.5f + 1.5f * random.RandomFloat();
        const float theta = 2.0f * kPi * random.RandomFloat();
        // The climb angle: a draw of 0 gives 45 degrees down, 0.5 level flight and 1 gives 45
        // degrees up, so the wander never points steeply for draws in that range.
        const float phi = random.RandomFloat() * (kPi * 0.5f) - kPi * 0.25f;
        data.wander = Vec3(-std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi), std::sin(phi));
    }
    // The weights rank the wishes against each other: the wander counts 0.15, while the push from
    // a near wall can count up to 5 and so overrules it.
    wishes.GetSteering().AddWish(data.wander * data.speed, 0.15f);
    wishes.KeepHorizontalMotion(0.2f, data.speed);
    wishes.KeepInZones(5.0f, data.speed);
    wishes.AvoidAhead(0.5f);
    // A negative altitude means that none is held, which is what AssignTask_Dodge passes.
    if (data.altitude >= 0.0f)
        wishes.HoldAltitude(0.4f, data.altitude);
    wishes.SeparateFromMates(0.75f);
}

void CFlyerMovementBehavior::SteerTo(CFlyerWishes& wishes)
{
    const SSteerToData& data = Data<SSteerToData>();
    const Vec3 p = m_agent->GetPosition();
    const Vec3 to = data.target - p;
    const float d = to.Length();
    // Within 1 of the target no wish is added and the event goes out. The task is not changed
    // here, so the event repeats on each run until something else assigns another.
    if (d < 1.0f)
    {
        SendAgentEvent(FlyerEvents::FLIGHT_COMPLETED);
        return;
    }
    wishes.Seek(1.0f, data.target, data.speed);
    const CFlyerZone* zone = wishes.GetSteering().zone;
    // Tests the point lookAhead along the way, which may lie past the target: with the target 4
    // away and a lookAhead of 6 the factor is 1.5. The seek wish stays in force; the event merely
    // reports the obstacle.
    if (data.lookAhead > 0.0f && zone != nullptr && !zone->IsLineInside(p, p + to * (data.lookAhead / d)))
        SendAgentEvent(FlyerEvents::FLIGHT_BLOCKED);
}

bool CFlyerMovementBehavior::CircledPoint(const SFlyAroundData& data, Vec3& point)
{
    // An orientation lock on the same agent takes precedence, so that the flyer circles the very
    // point it is facing. The test against -1 keeps a lock without an agent from matching a task
    // without one.
    if (m_orientationLock.IsOrientationLocked() && m_orientationLock.targetAgent == data.targetAgent &&
        data.targetAgent != -1)
    {
        point = m_orientationLock.targetPoint;
        return true;
    }
    const IWorldAgent* agent = data.targetAgent >= 0 ? Manager().FindAgent(uint32_t(data.targetAgent)) : nullptr;
    if (agent == nullptr)
        return false;
    point = agent->GetPosition();
    return true;
}

void CFlyerMovementBehavior::Replan(SFlyAroundData& data, float time)
{
    // Set before the early returns, so a replan that comes to nothing also waits 4 before the next
    // one.
    data.nextReplan = time + 4.0f;
    Vec3 target;
    if (!CircledPoint(data, target))
    {
        data.following = false;
        return;
    }
    CFlyerZone* frameZone = m_steering.zone;
    // While a route is flown, its goal zone is measured instead of the zone the flyer is in. A
    // route that still ends near the target is thus kept, though the flyer itself is far away.
    CFlyerZone* from = data.following ? m_pathfinder.GetGoalZone(*this) : frameZone;
    if (from == nullptr || frameZone == nullptr)
        return;
    const float g = from->GetDistanceSq2D(Vec2(target.x, target.y));
    // Both sides are squared: with a radius of 5, a zone at most 25 in squared distance from the
    // target is near enough to circle from.
    if (g <= data.radius * data.radius)
        return;
    CFlyerZone* nearest = GetFlyerGraph().FindNearestZone(target, m_zoneGroup, g, frameZone->component);
    if (nearest == nullptr || nearest == from)
        return;
    // The route starts in the frame's zone even when the old goal was measured. A refused search,
    // also one inside the retry second, clears following and the flyer goes back to circling.
    data.following = m_pathfinder.FindPathTo(*this, *frameZone, *nearest);
}

void CFlyerMovementBehavior::FlyAround(CFlyerWishes& wishes)
{
    SFlyAroundData& data = Data<SFlyAroundData>();
    const float time = Environment().GetGameTime();
    // Either flies a route towards the target's surroundings or circles it, never both in one
    // frame; Replan switches to the route.
    if (data.following)
    {
        // Reached and lost are treated alike: the next frame circles from wherever the flyer is,
        // and no event is sent.
        if (!m_pathfinder.Follow(*this, wishes))
            data.following = false;
        else if (time > data.nextReplan)
            Replan(data, time);
        return;
    }
    Vec3 target;
    if (!CircledPoint(data, target))
        return;
    if (time > data.nextDirectionCheck && data.circleFlags != 0)
    {
        // Asks CircleTarget to check the circling direction; it clears the bit again when it has
        // acted on it. Without circle flags the flyer has no direction to check.
        data.circleFlags |= 8u;
        data.nextDirectionCheck = time + 0.5f;
    }
    wishes.SeparateFromMates(1.275f);
    wishes.CircleTarget(1.0f, target, data.radius, data.height, data.circleFlags, data.speed, m_circleDistance);
    m_circleTime = time;
    wishes.KeepInZones(4.0f, 0.5f);
    if (time > data.nextReplan)
    {
        // Pushed back even if the flyer is near enough, which limits the distance test as well as
        // the search to one in 4.
        data.nextReplan = time + 4.0f;
        const Vec3 p = m_agent->GetPosition();
        const float dx = target.x - p.x;
        const float dy = target.y - p.y;
        // The slack of a quarter prevents route planning for small overshoots: a radius of 8
        // tolerates a distance of 10.
        const float reach = 1.25f * data.radius;
        if (dx * dx + dy * dy > reach * reach)
            Replan(data, time);
    }
}

void CFlyerMovementBehavior::ReturnToZone(CFlyerWishes& wishes)
{
    wishes.SteerToCentre(1.0f);
    // The task is unchanged, so this keeps its data and flags and only lets DeriveCurrentTask hand
    // control back to it.
    if (!m_outsideZone)
        SetTask(m_assignedTask);
}

void CFlyerMovementBehavior::FollowRoute(CFlyerWishes& wishes)
{
    if (m_pathfinder.Follow(*this, wishes))
        return;
    // IsReached separates arrival from a lost route or a goal zone that no longer exists, since
    // Follow returns false for all of them.
    SendAgentEvent(m_pathfinder.IsReached() ? FlyerEvents::MOVE_COMPLETED : FlyerEvents::MOVE_BLOCKED);
}

void CFlyerMovementBehavior::ScriptControl(CFlyerWishes& wishes)
{
    // Taken as a copy because the script may assign another task during the call, which would
    // destroy the task data holding the function.
    const CScriptObject function = Data<SScriptControlData>().function;
    if (function.IsNull())
        return;
    CScriptCall call;
    CScriptCall::BeginRootCall(function, call);
    CScriptObject result;
    if (!call.GetResult(result) || result.IsNull())
        return;
    const Vec3 wish = result.GetVector();
    // A wish with a NaN or infinite component is dropped whole, as it would spoil the mean of the
    // frame's other wishes too.
    if (std::isfinite(wish.x) && std::isfinite(wish.y) && std::isfinite(wish.z))
        wishes.GetSteering().AddWish(wish, 1.0f);
}

CAnimPath* CFlyerMovementBehavior::FindAnimPath(int32_t id) const
{
    CWorld* world = Environment().GetWorld();
    return world != nullptr ? world->GetAnimPaths().FindAnimPath(id) : nullptr;
}

void CFlyerMovementBehavior::FollowAnimPath(CFlyerWishes& wishes)
{
    // Moves the flyer along the path by distance rather than by steering: advances the progress,
    // places agent and character there, then reports the motion as a wish.
    SAnimPathData& data = Data<SAnimPathData>();
    CAnimPath* path = FindAnimPath(data.pathId);
    if (path == nullptr || path->GetPositionCurve() == nullptr)
        return;
    const float step = Environment().GetFrameTime();
    float factor = 1.0f;
    // Maps the curve's value onto 0.05 to 1 for values from 0 to 1: 0 gives 0.05 and 0.5 gives
    // 0.525. A curve that touches zero therefore slows the flyer but cannot strand it there.
    if (path->GetSpeedCurve() != nullptr)
        factor = 0.05f + 0.95f * path->GetSpeedCurve()->Evaluate(data.progress, Vec2(1.0f, 1.0f)).y;
    Vec3 onPath;
    // The distance of this frame: a full speed of 4 with factor 0.5 over a frame of 0.02 moves
    // 0.04 along the curve.
    const float next =
        path->GetPositionCurve()->FindPointAtDistance(data.progress, m_speedMultiplier * m_movementSpeed * factor * step,
                                                     onPath);
    // A negative answer leaves progress and position as they are, so the same step is tried again
    // next frame.
    if (next < 0.0f)
        return;
    data.progress = next;
    // Rotation first, then offset: this places the path's own coordinates in the world.
    const Vec3 target = data.rotation.Rotate(onPath) + data.offset;
    const Vec3 before = m_agent->GetPosition();
    const Vec3 displacement = target - before;

    // A character more than 1 away from its agent has lost the path, and a velocity that closed
    // such a gap in one step would be too large; it is set in place below instead.
    if (m_character != nullptr && (m_character->GetPosition() - before).Length() > 1.0f)
        data.inSync = false;
    if (data.inSync || m_character == nullptr)
    {
        m_agent->SetPositionFromSimulation(target);
        m_agent->UpdatePlacement(true);
        if (m_character != nullptr)
        {
            const float physicsStep = m_character->GetPhysicsWorld().GetStepLength();
            // The velocity that carries the character to the target in one physics step: 0.1 away
            // with a step of 0.02 gives 5.
            if (physicsStep > 0.0f)
                m_velocity = (target - m_character->GetPosition()) / physicsStep;
            m_outputVelocity = m_velocity;
        }
        const float full = m_movementSpeed * m_speedMultiplier;
        // Expressed as a fraction of full speed: 0.05 moved in 0.02 is 2.5, which is 0.5 for a
        // full speed of 5.
        if (step > 0.0f && full != 0.0f)
            wishes.GetSteering().AddWish(displacement / step / full, 1.0f);
    }
    else
    {
        m_character->SetPosition(target);
        m_agent->SetPositionFromSimulation(target);
        m_agent->UpdatePlacement(false);
        // Later frames drive the character by velocity again, unless it is once more over 1 away.
        data.inSync = true;
    }

    if (data.usePathOrientation)
    {
        Vec3 position;
        Quaternion rotation;
        path->Evaluate(data.progress, position, rotation);
        m_agent->SetOrientationFromSimulation(data.rotation * rotation);
    }
    path->SetProgress(data.progress, false, false);
    // Sent last because a listener may assign another task, after which data would refer to
    // destroyed storage.
    if (data.progress >= 1.0f)
        SendAgentEvent(FlyerEvents::FLIGHT_COMPLETED);
}

void CFlyerMovementBehavior::Interpolate()
{
    SInterpolateData& data = Data<SInterpolateData>();
    if (!data.active)
        return;
    const float step = Environment().GetFrameTime();
    Vec3 p = m_agent->GetPosition();
    if (step < data.remaining)
    {
        // Taking the step's share of the time left gives an even speed: with 1.0 left and steps of
        // 0.25, the first covers a quarter of the way, the second a third of the remaining three
        // quarters, again a quarter.
        const float f = step / data.remaining;
        data.remaining -= step;
        p += (data.target - p) * f;
        // Wrapping the difference turns the short way round: from 3.0 to -3.0 it is about 0.28
        // forward instead of 6 back.
        m_yaw = WrapPi(m_yaw + WrapPi(data.yaw - m_yaw) * f);
    }
    else
    {
        // The last step lands exactly on the target. A time of zero or less comes straight here,
        // so the flyer jumps there without a division by zero.
        p = data.target;
        m_yaw = data.yaw;
        m_aimPitch = 0.0f;
        m_roll = 0.0f;
        data.active = false;
    }
    ApplyOrientation();
    m_agent->SetPositionFromSimulation(p);
    // The character is moved along with the agent, so that the two do not drift apart while no
    // velocity drives it.
    if (m_character != nullptr)
        m_character->SetPosition(p);
    m_agent->UpdatePlacement(true);
}

// ---- The scripts' methods

void CFlyerMovementBehavior::InterpolatePosition(float x, float y, float z, float yaw, float time)
{
    if (!Finite(x) || !Finite(y) || !Finite(z) || !Finite(yaw) || !Finite(time))
        return;
    if (m_assignedTask != FLYER_TASK_INTERPOLATE)
        SetTask(FLYER_TASK_INTERPOLATE);
    m_taskFlags = TASK_IGNORES_ZONES | TASK_NO_ENVIRONMENT_CHECKS;
    // Set directly instead of derived, so stop reasons in force at this moment do not hold the
    // interpolation back.
    m_currentTask = FLYER_TASK_INTERPOLATE;
    SInterpolateData& data = Data<SInterpolateData>();
    // Overwrites a running interpolation, which then continues from the present position towards
    // the new target.
    data = SInterpolateData{Vec3(x, y, z), yaw, time, true};
}

bool CFlyerMovementBehavior::IsInterpolatingPosition()
{
    // Looks without Data, which would replace another task's data just for asking.
    const auto* data = std::get_if<SInterpolateData>(&m_taskData);
    return m_currentTask == FLYER_TASK_INTERPOLATE && data != nullptr && data->active;
}

void CFlyerMovementBehavior::AssignTask_Idle(float speed, float altitude)
{
    Assign(FLYER_TASK_IDLE, 0);
    SIdleData& data = Data<SIdleData>();
    // A value that is not finite is skipped on its own: the task is still assigned and keeps its
    // former or default value.
    if (Finite(speed))
        data.speed = speed;
    if (Finite(altitude))
        data.altitude = altitude;
}

void CFlyerMovementBehavior::AssignTask_Dodge()
{
    CMersenneTwister& random = GetGlobalRandom();
    const float a = 2.0f * kPi * random.RandomFloat();
    const float c = random.RandomFloat() * 2.792526880900065f - kPi * 0.5f;
    // A random unit vector replaces the local velocity that Idle compares with its wander
    // direction; the idle task then takes over with no altitude to hold.
    m_localVelocity = Vec3(-std::sin(a) * std::cos(c), std::cos(a) * std::cos(c), std::sin(c));
    AssignTask_Idle(1.0f, -1.0f);
}

void CFlyerMovementBehavior::AssignTask_SteerTo(float x, float y, float z, float speed, float lookAhead,
                                                bool inZones)
{
    if (!Finite(x) || !Finite(y) || !Finite(z) || !Finite(speed) || !Finite(lookAhead))
        return;
    // Without inZones the ignoring flag keeps DeriveCurrentTask from swapping in the return to the
    // zone.
    Assign(inZones ? FLYER_TASK_STEER_TO : FLYER_TASK_STEER_TO_FREE, inZones ? 0 : TASK_IGNORES_ZONES);
    SSteerToData& data = Data<SSteerToData>();
    data.target = Vec3(x, y, z);
    data.speed = speed;
    data.lookAhead = lookAhead;
}

void CFlyerMovementBehavior::CorrectTask_SteerTo(float x, float y, float z)
{
    // Needed before Data, which would otherwise wipe the data of whatever task is running.
    if (m_assignedTask != FLYER_TASK_STEER_TO && m_assignedTask != FLYER_TASK_STEER_TO_FREE)
        return;
    if (Finite(x) && Finite(y) && Finite(z))
        Data<SSteerToData>().target = Vec3(x, y, z);
}

void CFlyerMovementBehavior::AssignTask_FlyAroundTarget(int32_t agentId, float radius, float height, float speed)
{
    if (!Finite(radius) || !Finite(height) || !Finite(speed))
        return;
    Assign(FLYER_TASK_FLY_AROUND, 0);
    SFlyAroundData& data = Data<SFlyAroundData>();
    data.targetAgent = agentId;
    data.radius = radius;
    data.height = height;
    data.speed = speed;
    // Lets the next run replan at once for the new target. A route already being flown stays in
    // use until then, as reassigning the same task keeps its data.
    data.nextReplan = 0.0f;
    // Bit 4 asks CircleTarget to pick a direction from the present motion and is then cleared. Bit
    // 1 stays, so the flags remain nonzero and the circling goes on whichever side was picked. A
    // speed of zero or less gives no sideways motion.
    data.circleFlags = speed > 0.0f ? 5u : 0u;
}

void CFlyerMovementBehavior::AssignTask_FollowAnimpath(const Vec3& offset, const Quaternion& rotation, int32_t pathId,
                                                       bool usePathOrientation, float startProgress)
{
    if (!Finite(startProgress))
        return;
    Assign(FLYER_TASK_FOLLOW_ANIMPATH, TASK_IGNORES_ZONES | TASK_DATA_RELEASE | TASK_NO_ENVIRONMENT_CHECKS);
    SAnimPathData& data = Data<SAnimPathData>();
    // Replaced as a whole, so a second call for the same task restarts at startProgress and in
    // sync.
    data = SAnimPathData{startProgress, offset, rotation, pathId, usePathOrientation, true};
    // The TASK_DATA_RELEASE flag set above makes ReleaseTaskData undo this when the task changes.
    if (m_character != nullptr)
        m_character->SwitchShapeLayers(kLayerNoCollisions, 0xFFFFFFFFu);
    if (CAnimPath* path = FindAnimPath(pathId))
        path->SetProgress(startProgress, true, true);
}

void CFlyerMovementBehavior::AssignTask_ScriptControl(const CScriptObject& function)
{
    // TASK_DATA_RELEASE has the function reference reset when another task takes over.
    Assign(FLYER_TASK_SCRIPT_CONTROL, TASK_IGNORES_ZONES | TASK_DATA_RELEASE);
    Data<SScriptControlData>().function = function;
}

bool CFlyerMovementBehavior::AssignTask_PlotPathProcedural(const CScriptObject& function)
{
    CFlyerZone* zone = GetCurrentZone();
    // Without a zone to start from the running task goes on, whereas a failed search below ends it
    // with FLYER_TASK_NONE.
    if (zone == nullptr)
        return false;
    CScriptZoneAcceptor acceptor(function);
    if (m_pathfinder.FindPathToAccepted(*this, *zone, acceptor))
    {
        Assign(FLYER_TASK_FOLLOW_PATH, 0);
        return true;
    }
    Assign(FLYER_TASK_NONE, 0);
    return false;
}

float CFlyerMovementBehavior::GetFollowAnimpathProgress() const
{
    const auto* data = std::get_if<SAnimPathData>(&m_taskData);
    // Answers 1, the same as a finished path, when the task is another one or is suspended by a
    // stop reason.
    return m_currentTask == FLYER_TASK_FOLLOW_ANIMPATH && data != nullptr ? data->progress : 1.0f;
}

void CFlyerMovementBehavior::LimitVelocity(float max)
{
    if (!Finite(max))
        return;
    // A negative limit stands for the flyer's own full speed.
    if (max < 0.0f)
        max = m_speedMultiplier * m_movementSpeed;
    const float length = m_velocity.Length();
    // Only the length changes, not the heading: a speed of 10 under a limit of 4 is scaled by 0.4.
    if (length > max)
        m_velocity = m_velocity * (max / length);
}

void CFlyerMovementBehavior::SetZoneId(const String& group)
{
    m_zoneGroup = group;
    // The current zone was chosen under the former group, so it is given up along with it.
    LeaveZone();
}

void CFlyerMovementBehavior::SetSpeedMultiplier(float value)
{
    if (Finite(value))
        m_speedMultiplier = value;
}

void CFlyerMovementBehavior::SetManeuverability(float value)
{
    if (Finite(value))
        m_maneuverability = value;
}

void CFlyerMovementBehavior::OverrideMaxPitch(float value)
{
    if (Finite(value))
        m_maxPitch = value;
}

void CFlyerMovementBehavior::SetPreferedFriendsSeparation(float weight, float min, float max)
{
    // Checked together before any is stored, so the three values never end up mixed from two
    // calls.
    if (!Finite(weight) || !Finite(min) || !Finite(max))
        return;
    m_separationWeight = weight;
    m_separationMin = min;
    m_separationMax = max;
}
