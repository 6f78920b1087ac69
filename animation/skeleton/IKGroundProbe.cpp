/*
 * Reduces blockers and physics to one ground answer per segment. ProbeIKGround asks both sources
 * and compares their fractions, which works because both are measured along the same top-to-bottom
 * segment. Its result can then be handed to CIKFakeRaycaster, which turns the stored height back
 * into a fraction of whatever ray it is asked about.
 */
#include "animation/skeleton/IKGroundProbe.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "world/World.h"

#include <algorithm>

// Ties the header's literal to the layer constant: changing either alone stops the build.
static_assert(CIKWorldPhysicsRay::kFilterWord == PLM_ALL_VISIBILITY, "the IK ray sees the visible geometry");

bool CIKWorldPhysicsRay::CastRay(CWorld& world, const Vec3& from, const Vec3& to, float& fraction, Vec3& normal)
{
    // A physics world of another type counts as no hit, which leaves the blockers to answer.
    auto* physics = dynamic_cast<CPhysicsWorld*>(&world.GetPhysicsWorld());
    if (physics == nullptr)
        return false;
    CPhysicsContactInfo contact;
    if (!physics->Trace(Vec3ToHk(from), Vec3ToHk(to), kFilterWord, contact, false))
        return false;
    fraction = contact.hitFraction;
    normal = HkToVec3(contact.hitNormal);
    return true;
}

SIKGroundHit ProbeIKGround(const CIKBlockerList& blockers, IIKPhysicsRay* physics, CWorld& world, const Vec3& top,
                           const Vec3& bottom)
{
    SIKBlockerHit blocker;
    const bool blockerHit = blockers.RayTest(top, bottom, blocker);
    float physicsFraction = 0.0f;
    Vec3 physicsNormal;
    const bool physicsHit = physics != nullptr && physics->CastRay(world, top, bottom, physicsFraction, physicsNormal);
    SIKGroundHit out;
    if (blockerHit && (!physicsHit || physicsFraction > blocker.fraction))
    {
        out.hit = true;
        out.fraction = blocker.fraction;
        out.normal = blocker.normal;
    }
    else if (physicsHit)
    {
        out.hit = true;
        out.fraction = physicsFraction;
        out.normal = physicsNormal;
    }
    // ApplyFootPlacement uses the point without checking hit, so a miss acts as ground at the
    // ray's far end.
    out.point = out.hit ? top + (bottom - top) * out.fraction : bottom;
    return out;
}

bool CIKFakeRaycaster::CastRay(const kit::Vector4& from, const kit::Vector4& to, uint32_t, float& fraction,
                               kit::Vector4& normal)
{
    if (!m_hasHit)
        return false;
    normal = m_normal;
    // A level ray has no height to cross: it starts on (or stays off) the
    // ground.
    const float drop = from.z - to.z;
    // A ray from height 1.5 to -0.5 over ground at 0.5 gives 1 / 2 = 0.5; ground above the start
    // clamps to 0.
    fraction = drop != 0.0f ? std::clamp((from.z - m_point.z) / drop, 0.0f, 1.0f) : 0.0f;
    return true;
}
