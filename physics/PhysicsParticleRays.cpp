/*
 * Answers the emitters' ray and water requests from whichever physics world is current. The world
 * is asked for on every call, so no pointer to it is kept between calls. Without a world that is
 * up, a ray misses, a water hit is dropped, and neither is counted. The counters are relaxed
 * atomics because they order no other memory.
 */
#include "physics/PhysicsParticleRays.h"

#include "physics/Phantom.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsUserData.h"
#include "physics/PhysicsWater.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

bool CPhysicsParticleRays::CastRay(const Vec3& from, const Vec3& to, uint32_t layerMask, SParticleRayHit& hit)
{
    CPhysicsWorld* world = m_world ? m_world() : nullptr;
    if (world == nullptr || !world->IsUp())
        return false;
    m_rays.fetch_add(1, std::memory_order_relaxed);
    kit::RayInput ray;
    ray.from = kit::Vector4(from.x, from.y, from.z, 0.0f);
    ray.to = kit::Vector4(to.x, to.y, to.z, 0.0f);
    // The caller's value becomes the ray's filter word unchanged.
    ray.filterInfo = layerMask;
    kit::RayHit found;
    // On a miss hit is left as the caller passed it.
    if (!world->GetKitWorld()->CastRay(ray, found))
        return false;
    // Reset first, so phantom and owner fields from an earlier hit cannot survive in a reused
    // record.
    hit = SParticleRayHit();
    hit.fraction = found.fraction;
    hit.normal = HkToVec3(found.normal);
    if (found.body != nullptr)
    {
        hit.body = found.body;
        // Stays false for a body with no user data or with a character's record.
        hit.entityBody = GetEntityInfo(found.body->GetUserData()) != nullptr;
    }
    else if (found.phantom != nullptr)
    {
        hit.phantom = true;
        hit.phantomWord = found.phantom->GetCollisionFilterInfo();
        // The pointer must have been stored as an IPhantom, as CPhysicsTrigger does, for this cast
        // to hold.
        if (const auto* owner = static_cast<const IPhantom*>(found.phantom->GetUserData()))
        {
            hit.hasOwner = true;
            hit.ownerKind = owner->GetPhantomKind();
            hit.ownerId = owner->GetOwnerId();
        }
    }
    return true;
}

uint32_t CPhysicsParticleRays::GetWaterPhantomWord() const
{
    // The bare layer number 19 is already a complete word: group and both ids are 0.
    return g_PhantomLayer;
}

void CPhysicsParticleRays::QueueParticleWaterHit(uint32_t ownerId, uint32_t value, const Vec3& point)
{
    CPhysicsWorld* world = m_world ? m_world() : nullptr;
    if (world == nullptr || !world->IsUp())
        return;
    m_waterHits.fetch_add(1, std::memory_order_relaxed);
    world->GetWaters().QueueParticleHit(ownerId, value, point);
}

void CPhysicsParticleRays::ReportRayHit(CEntity&, const SParticleRayHit&, float, const Vec3&, const Vec3&)
{
    m_reports.fetch_add(1, std::memory_order_relaxed);
}
