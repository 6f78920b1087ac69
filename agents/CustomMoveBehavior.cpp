/*
 * Moves and turns an agent by setting its position and orientation directly, with no physics
 * character. Update hands the agent's id and the frame time to a script function, if one is set.
 * MoveInLocalSpace ends in MoveTo, which traces the path for hits but goes to the target either
 * way. RotateTo and Rotate turn by at most one frame's step and return true once the goal is
 * reached, so a caller repeats them, once per frame because rates are scaled by the frame time.
 */
#include "agents/CustomMoveBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FiniteVec3.h"
#include "agents/MoveAgent.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "script/ScriptCall.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfTurn = 3.14159265358979f;

// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
float ClampedAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }
} // namespace

CCustomMoveBehavior::CCustomMoveBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type) {}

IAgentsEnvironment& CCustomMoveBehavior::Environment() const { return m_agent->GetManager().GetEnvironment(); }

void CCustomMoveBehavior::Update()
{
    // Only a script or native closure is called, so an unset function makes Update do nothing.
    if (m_function.GetRawType() != OT_CLOSURE && m_function.GetRawType() != OT_NATIVECLOSURE)
        return;
    CScriptCall call;
    CScriptCall::BeginRootCall(m_function, call)
        .PushUInt(m_agent->GetUnsignedId())
        .PushFloat(Environment().GetFrameTime());
    call.Call();
}

void CCustomMoveBehavior::PostPhysicsUpdate() { m_agent->UpdatePlacement(true); }

void CCustomMoveBehavior::SetUpdateable(bool updateable)
{
    m_updateable = updateable;
    m_agent->RefreshUpdateable();
}

void CCustomMoveBehavior::SetCustomFunction(const CScriptObject& function, bool reportWater)
{
    m_function = function;
    // Arms one water report: MoveTo clears the flag after the first water hit, and setting the
    // function again renews it.
    m_reportWater = reportWater;
}

void CCustomMoveBehavior::MoveTo(const Vec3& target)
{
    if (!IsFinite(target))
        return;
    const Vec3 position = m_agent->GetPosition();
    // The previous position is unset (the origin) before the first move.
    const Vec3 start = m_previousPosition.LengthSq() > 1e-8f ? m_previousPosition : position;
    CPhysicsContactInfo hit;
    Environment().Trace(start, target, PLM_ALL_LEVEL_GEOMETRY_AND_CREATURES, hit);
    if (hit.hit)
    {
        // A hit may have no owner; the event then carries agent -1 and zeros, so the number and
        // order of its arguments stay the same.
        CEntity* entity = hit.info.owner;
        CScriptCall call;
        m_agent->BeginAgentEvent(call, AGENT_EVENT_COLLIDE)
            .PushInt(entity != nullptr ? entity->GetAgent() : -1)
            .PushFloat(hit.hitPosition.x)
            .PushFloat(hit.hitPosition.y)
            .PushFloat(hit.hitPosition.z)
            .PushInt(entity != nullptr ? int64_t(entity->GetId()) : 0)
            .PushInt(entity != nullptr ? hit.info.bone : 0)
            .PushInt(entity != nullptr ? hit.childIndex : 0)
            .PushFloat(hit.hitNormal.x)
            .PushFloat(hit.hitNormal.y)
            .PushFloat(hit.hitNormal.z);
    }
    else if (m_reportWater)
    {
        // Water is looked for only when the geometry ray hit nothing.
        CPhysicsContactInfo water;
        if (Environment().TraceWater(start, target, water) && water.hit)
        {
            // The id comes from the geometry ray's record, which has no
            // entity here.
            CScriptCall call;
            m_agent->BeginAgentEvent(call, AGENT_EVENT_COLLIDE_WATER)
                .PushInt(-1)
                .PushFloat(water.hitPosition.x)
                .PushFloat(water.hitPosition.y)
                .PushFloat(water.hitPosition.z);
            m_reportWater = false;
        }
    }
    m_previousPosition = position;
    m_agent->SetPositionDirect(target);
}

void CCustomMoveBehavior::MoveInLocalSpace(const Vec3& v)
{
    // The vector is a velocity in the agent's own axes: (0, 10, 0) with a frame time of 0.02 moves
    // it 0.2 along its forward +y.
    const Vec3 local = m_agent->GetOrientation().Rotate(v);
    MoveTo(m_agent->GetPosition() + local * Environment().GetFrameTime());
}

float CCustomMoveBehavior::Step(float degreesPerSecond) const
{
    // Converts to radians for this frame: 90 degrees per second over 0.1 seconds gives about
    // 0.157. The cap of half a turn keeps the cosine comparison in RotateTo valid.
    return std::min(degreesPerSecond * kHalfTurn / 180.0f * Environment().GetFrameTime(), kHalfTurn);
}

void CCustomMoveBehavior::TurnAboutLocalX(float step)
{
    // Quaternions take half the angle, and multiplying on the right makes the axis the agent's own
    // x.
    const Quaternion turn(std::cos(step * 0.5f), std::sin(step * 0.5f), 0.0f, 0.0f);
    m_agent->SetOrientationDirect(m_agent->GetOrientation() * turn);
}

bool CCustomMoveBehavior::RotateTo(const Vec3& point, float degreesPerSecond)
{
    if (!IsFinite(point) || !std::isfinite(degreesPerSecond))
        return false;
    const float step = Step(degreesPerSecond);
    const Quaternion orientation = m_agent->GetOrientation();
    Vec3 d = point - m_agent->GetPosition();
    // A point at the agent's own position gives no direction to normalise, so +x is used.
    if (std::fabs(d.x) <= 1e-7f && std::fabs(d.y) <= 1e-7f && std::fabs(d.z) <= 1e-7f)
        d = Vec3(1.0f, 0.0f, 0.0f);
    else
        d.Normalise();
    const Vec3 f = orientation.Rotate(Vec3(0.0f, 1.0f, 0.0f));
    const float c = Dot(d, f);
    Vec3 axis = Cross(d, f);
    // The cross product vanishes when the directions are parallel or opposite, and the sign of c
    // tells which. Opposite ones define no axis, so one step about local x breaks the tie for the
    // next call.
    if (std::fabs(axis.x) <= 1e-7f && std::fabs(axis.y) <= 1e-7f && std::fabs(axis.z) <= 1e-7f)
    {
        if (c > 0.0f)
            return true;
        TurnAboutLocalX(step);
        return false;
    }
    axis.Normalise();
    // Cosine falls as the angle grows, so this means that no more than one step is left. With 0.05
    // left and a step of 0.1, 0.9988 >= 0.9950 holds and the turn uses the remaining angle, not
    // the full step.
    if (c >= std::cos(step))
    {
        if (c >= 1.0f)
            return true;
        m_agent->SetOrientationDirect(orientation * Quaternion::FromAxisAngle(axis, ClampedAcos(c)));
        return true;
    }
    m_agent->SetOrientationDirect(orientation * Quaternion::FromAxisAngle(axis, step));
    return false;
}

bool CCustomMoveBehavior::Rotate(const Quaternion& target, float degreesPerSecond)
{
    if (!std::isfinite(target.w) || !std::isfinite(target.x) || !std::isfinite(target.y) ||
        !std::isfinite(target.z) || !std::isfinite(degreesPerSecond))
        return false;
    const float step = Step(degreesPerSecond);
    const Quaternion current = m_agent->GetOrientation();
    float o = current.w * target.w + current.x * target.x + current.y * target.y + current.z * target.z;
    // A quaternion and its negative are the same rotation; the sign is remembered so that the
    // blend below can take the shorter arc.
    const bool flipped = o < 0.0f;
    if (flipped)
        o = -o;
    if (1.0f - o < 0.001f)
    {
        if (!flipped)
        {
            m_agent->SetOrientationDirect(target);
            return true;
        }
        TurnAboutLocalX(step);
        return false;
    }
    const float r = ClampedAcos(o);
    // Past the threshold above, r is at least about 0.045, so neither r nor its sine is a zero
    // divisor.
    const float t = flipped ? step / (kHalfTurn - r) : step / r;
    if (t >= 1.0f)
    {
        m_agent->SetOrientationDirect(target);
        return true;
    }
    const float s = std::sin(r);
    // Spherical interpolation weights: unflipped, with r = 1.0 and step = 0.1, t is 0.1, a about
    // 0.931 and b about 0.119.
    const float a = std::sin((1.0f - t) * r) / s;
    const float b = (flipped ? -1.0f : 1.0f) * std::sin(t * r) / s;
    m_agent->SetOrientationDirect(Quaternion(a * current.w + b * target.w, a * current.x + b * target.x,
                                             a * current.y + b * target.y, a * current.z + b * target.z));
    return false;
}
