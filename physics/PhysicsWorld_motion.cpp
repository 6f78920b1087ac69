// Motion changes of single bodies: dynamic, character and keyframed
// motion, and the slow motion of dead bodies.
#include "physics/PhysicsWorld.h"

#include "console/definitions/PhysicsVars.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace
{

// The kit's step count over which held-back speed decays, at most.
constexpr uint32_t MaxDecaySteps = 120;
// Just below 1 (the float 0x3F7FFFFE): what a slowing body keeps of its
// scaled speed.
constexpr float KeptFraction = 0.99999988f;

// Rescales velocity v from factor old to factor now. stored is the speed
// held back by slow motion, decayed by decay since it was stored; the
// part of the speed beyond it is new motion, taken at the new factor.
void RescaleSpeed(float old, float now, float decay, float& stored, kit::Vector4& v)
{
    const float g = v.Length3();
    if (g >= -1e-7f && g <= 1e-7f)
    {
        stored = 0.0f;
        return;
    }
    float c = decay * stored;
    float h;
    if (g < c)
    {
        c = g;
        h = 0.0f;
    }
    else
        h = g - c;
    float l = c * old / now;
    if (old < now)
    {
        l = l + h / now;
        stored = l;
    }
    else if (old == now)
    {
        l = h / now + c;
        stored = l;
    }
    else
    {
        stored = l * KeptFraction;
        l = stored + h;
    }
    v = v * (l / g);
    v.w = 0.0f;
}

} // namespace

bool CPhysicsWorld::MakeBodyDynamic(kit::RigidBody& body)
{
    if (!body.SetMotionType(kit::MOTION_BOX_INERTIA, kit::ACTIVATE, kit::REFILTER_FULL))
        return false;
    body.SetQualityType(kit::QUALITY_MOVING);
    return true;
}

bool CPhysicsWorld::MakeBodyCharacter(kit::RigidBody& body)
{
    if (!body.SetMotionType(kit::MOTION_CHARACTER, kit::ACTIVATE, kit::REFILTER_FULL))
        return false;
    body.SetQualityType(kit::QUALITY_CHARACTER);
    return true;
}

bool CPhysicsWorld::MakeBodyKeyframed(kit::RigidBody& body)
{
    if (!body.SetMotionType(kit::MOTION_KEYFRAMED, kit::DO_NOT_ACTIVATE, kit::REFILTER_DISABLE_ONLY))
        return false;
    body.SetQualityType(kit::QUALITY_KEYFRAMED);
    body.SetLinearVelocity(kit::Vector4());
    body.SetAngularVelocity(kit::Vector4());
    body.Activate();
    return true;
}

void CPhysicsWorld::SetBodySlowMotion(kit::RigidBody& body, float intensity, float weight,
                                      const SBodyMotionSettings& settings)
{
    const kit::MotionType type = body.GetMotionType();
    if (type == kit::MOTION_KEYFRAMED || type == kit::MOTION_FIXED)
        return;
    CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    if (info == nullptr)
        return;
    const float old = info->slowMotionScale;
    const float now = intensity * p_slow_mo.GetFloat() * weight + 1.0f;
    if (now == old)
        return;
    if (weight != 0.0f && weight != 1.0f && now >= old - 0.5f && now <= old + 0.5f)
        return;
    if (old == 1.0f)
        info->slowMotionStartStep = m_totalSteps;
    const float k = float(std::min(m_totalSteps - info->slowMotionStartStep, MaxDecaySteps));
    const float inverse = 1.0f / now;

    kit::Vector4 linear = body.GetLinearVelocity();
    const float linearDecay = std::pow(std::exp(-body.GetLinearDamping() * m_stepLength), k);
    RescaleSpeed(old, now, linearDecay, info->storedLinearSpeed, linear);
    body.SetLinearVelocity(linear);
    body.SetLinearDamping(inverse * settings.linearDamping);
    body.SetMaxLinearVelocity(inverse * settings.maxLinearVelocity);

    kit::Vector4 angular = body.GetAngularVelocity();
    const float angularDecay = std::pow(std::exp(-body.GetAngularDamping() * m_stepLength), k);
    RescaleSpeed(old, now, angularDecay, info->storedAngularSpeed, angular);
    body.SetAngularVelocity(angular);
    body.SetAngularDamping(inverse * settings.angularDamping);
    body.SetMaxAngularVelocity(inverse * settings.maxAngularVelocity);

    body.SetMass(now * settings.mass);
    body.SetGravityFactor(inverse * settings.gravityFactor);
    kit::Vector4 inertia[3];
    for (int r = 0; r < 3; ++r)
        inertia[r] = settings.inertia[r] * now;
    body.SetInertiaLocal(inertia);

    info->slowMotionScale = now;
    info->slowMotionStartStep = m_totalSteps;
}

void CPhysicsWorld::RestoreBodyMotion(kit::RigidBody& body, const SBodyMotionSettings& settings)
{
    SetBodySlowMotion(body, 0.0f, 0.0f, settings);
}
