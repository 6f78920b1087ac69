#include "program/SoundLinks.h"

#include "app/IPerformanceCounter.h"
#include "app/System.h"
#include "program/WorldService.h"
#include "world/Entity.h"
#include "world/World.h"

float CSystemSoundClock::GetGameTime() { return m_system.GetClock().GetGameTime(); }

double CSystemSoundClock::GetRealTime()
{
    const IPerformanceCounter counter;
    return double(counter.Now()) / double(counter.Frequency());
}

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
    found->SetFlags(found->GetFlags() | 1u);
    position = found->IsAttached() ? found->GetWorldPosition() : Vec3();
    return true;
}

void CWorldSoundEntities::Release(int32_t entity)
{
    CWorld* world = m_world.GetWorld();
    CEntity* found = world ? world->GetEntity(entity) : nullptr;
    if (found == nullptr)
        return;
    if (found->IsAttached())
    {
        found->SetParent(nullptr);
        found->DetachFromWorld(*world);
    }
    world->RemoveEntity(*found);
}
