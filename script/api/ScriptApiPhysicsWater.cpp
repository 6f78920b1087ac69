// CPhysicsWater: the water volumes scripts create in the physics world's
// water container, found by id (the wrappers hold the id, so a destroyed
// volume's wrapper is null).
#include "physics/PhysicsWater.h"
#include "physics/PhysicsWorld.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
// Looked up afresh on each call, so no pointer is kept across a change of state or physics world.
// The container belongs to the physics world; callers must not delete it.
CPhysicsWaterContainer* Waters()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state != nullptr ? state->GetPhysics() : nullptr;
    return physics != nullptr ? &physics->GetWaters() : nullptr;
}
}

CPhysicsWaterPhantom* WaterCreatePhantom(Vec3& position, Quaternion& rotation, Vec3& halfExtents, Vec3& flow,
                                         bool surface, float density, float linearDrag, float angularDrag,
                                         int32_t owner)
{
    // Does not go through Waters, since the state is needed again below for the count and the kit
    // world for the creation.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state != nullptr ? state->GetPhysics() : nullptr;
    // The kit world is tested as well because CreateWater takes it by reference.
    if (physics == nullptr || physics->GetKitWorld() == nullptr)
        return nullptr;
    CPhysicsWaterPhantomInfo info;
    info.position = position;
    info.rotation = rotation;
    info.halfExtents = halfExtents;
    info.flow = flow;
    info.surface = surface;
    info.density = density;
    info.linearDrag = linearDrag;
    info.angularDrag = angularDrag;
    // The kind names the agent that owns the volume (its entry events).
    info.ownerId = uint32_t(owner);
    CPhysicsWaterPhantom* water = physics->GetWaters().CreateWater(info, *physics->GetKitWorld());
    // Only successful creations are counted, and WaterDestroyPhantom does not lower the number.
    if (water != nullptr)
        ++state->physicsCounts.waters;
    return water;
}

void WaterDestroyPhantom(int32_t id)
{
    // The sign is tested before the cast: -1 would otherwise turn into the unsigned id 4294967295.
    if (CPhysicsWaterContainer* waters = Waters(); waters != nullptr && id > 0)
        waters->DestroyWater(uint32_t(id));
}

CPhysicsWaterPhantom* WaterGetPhantom(int32_t id)
{
    CPhysicsWaterContainer* waters = Waters();
    return waters != nullptr && id > 0 ? waters->GetWater(uint32_t(id)) : nullptr;
}

void WaterSetTransform(int32_t id, float x, float y, float z, float r0, float r1, float r2, float r3)
{
    // An id that WaterGetPhantom cannot resolve ends here without effect. SetTransform takes the
    // rotation first, the reverse of the script's argument order.
    if (CPhysicsWaterPhantom* water = WaterGetPhantom(id))
        water->SetTransform(Quaternion(r0, r1, r2, r3), Vec3(x, y, z));
}

int32_t WaterGetId(CPhysicsWaterPhantom* water) { return int32_t(water->GetId()); }
}
