/*
 * Gives the sound code its clock, its entity poses and its ray casts from the running program.
 * Entities are looked up by id on each call and no pointer is kept, so a world or entity that has
 * gone simply yields false or nothing.
 */
#include "program/SoundLinks.h"

#include "app/IPerformanceCounter.h"
#include "app/System.h"
#include "platform/physics/World.h"
#include "program/WorldService.h"
#include "world/Entity.h"
#include "world/World.h"

float CSystemSoundClock::GetGameTime() { return m_system.GetClock().GetGameTime(); }

double CSystemSoundClock::GetRealTime()
{
    // With a fixed step, real time comes from the system's clock, not from the performance
    // counter.
    if (IsFixedStep())
        return double(m_system.GetClock().GetRealTime());
    const IPerformanceCounter counter;
    // Both sides are converted before dividing to keep the fraction: 25,000,000 counts at
    // 10,000,000 per second give 2.5.
    return double(counter.Now()) / double(counter.Frequency());
}

bool CSystemSoundClock::IsFixedStep() { return m_system.GetClock().GetFixedStep() > 0.0f; }

bool CWorldSoundEntities::HasWorld() { return m_world.GetWorld() != nullptr; }

bool CWorldSoundEntities::GetPose(int32_t entity, Vec3& position, Quaternion& rotation)
{
    CWorld* world = m_world.GetWorld();
    CEntity* found = world ? world->GetEntity(entity) : nullptr;
    if (found == nullptr || !found->IsAttached())
        return false;
    found->GetWorldPositionRotation(position, rotation);
    return true;
}

bool CWorldSoundEntities::Adopt(int32_t entity, Vec3& position)
{
    CWorld* world = m_world.GetWorld();
    CEntity* found = world ? world->GetEntity(entity) : nullptr;
    if (found == nullptr)
        return false;
    // Sets bit 0 and keeps the other flags: 4 becomes 5.
    found->SetFlags(found->GetFlags() | 1u);
    // An entity that is not attached is still adopted, with a default position.
    position = found->IsAttached() ? found->GetWorldPosition() : Vec3();
    return true;
}

void CWorldSoundEntities::Release(int32_t entity)
{
    CWorld* world = m_world.GetWorld();
    CEntity* found = world ? world->GetEntity(entity) : nullptr;
    if (found == nullptr)
        return;
    // The entity leaves its parent and the world before RemoveEntity gets it.
    if (found->IsAttached())
    {
        found->SetParent(nullptr);
        found->DetachFromWorld(*world);
    }
    world->RemoveEntity(*found);
}

bool CKitSoundRays::Trace(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit)
{
    kit::World* world = m_world ? m_world() : nullptr;
    if (world == nullptr)
        return false;
    kit::RayInput ray;
    ray.from = kit::Vector4(from.x, from.y, from.z);
    ray.to = kit::Vector4(to.x, to.y, to.z);
    ray.filterInfo = filter;
    kit::RayHit found;
    if (!world->CastRay(ray, found))
        return false;
    hit = Vec3(found.position.x, found.position.y, found.position.z);
    return true;
}
