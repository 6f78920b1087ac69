// CPhysicsSystemController.SetCollisionInfo: which collisions of an entity's
// bodies are reported to the game, and how often.
#include "entities/EntityParticleEmitter.h"
#include "entities/EntitySkinnedMesh.h"
#include "physics/PhysicsWorld.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/ragdoll/Ragdoll.h"
#include "script/api/ScriptApiEntitySkinnedMesh.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiStaticMeshBody.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace ScriptApiNatives
{
namespace
{
// Bones lighter than this (small end pieces: fingers, straps) keep their
// own settings.
constexpr float kLightestReportingBone = 2.5f;

// Null if any link is absent or the display is switched off, so callers need only one test.
IPhysicsCollisionDisplay* RunningDisplay()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state != nullptr ? state->GetPhysics() : nullptr;
    IPhysicsCollisionDisplay* display = physics != nullptr ? &physics->GetCollisionDisplay() : nullptr;
    return display != nullptr && display->IsOn() ? display : nullptr;
}
}

// True means report settings were handed to a body, ragdoll or emitter. The kinds are tried in
// order, and a static mesh or skinned mesh that matches but has no body or ragdoll ends the search
// with false.
bool ControllerSetCollisionInfo(CEntity* entity, int32_t mask, float minInterval, float minSpeed)
{
    if (entity == nullptr)
        return false;
    // The bits are kept as they are: a script's -1 becomes 0xFFFFFFFF, every bit set.
    const uint32_t reportMask = uint32_t(mask);
    // While the display is on, the request goes to it under the entity's id and the bodies keep
    // their settings, hence the false.
    if (IPhysicsCollisionDisplay* display = RunningDisplay())
    {
        display->AddCollisionInfo(int32_t(entity->GetId()), reportMask, minInterval, minSpeed);
        return false;
    }
    const uint32_t flags = entity->GetTypeFlags();
    // Both bits must be set; an entity with just one of them falls through to the later tests.
    if ((flags & (TYPE_MESH | TYPE_STATICMESH)) == (TYPE_MESH | TYPE_STATICMESH))
    {
        CPhysicsObject* body = StaticMeshBody(entity);
        if (body == nullptr)
            return false;
        body->info.SetReportSettings(reportMask, minInterval, minSpeed);
        return true;
    }
    if (CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity))
    {
        CRagdoll* ragdoll = mesh->GetRagdoll();
        if (ragdoll == nullptr)
            return false;
        for (uint32_t bone = 0; bone < ragdoll->GetNumBones(); ++bone)
        {
            CPhysicsEntityInfo* info = ragdoll->GetBoneUserData(int32_t(bone));
            // The comparison is strict: a bone of exactly 2.5 is skipped, as is one without user
            // data. The result is true even if every bone was skipped.
            if (info != nullptr && ragdoll->GetBoneMass(int32_t(bone)) > kLightestReportingBone)
                info->SetReportSettings(reportMask, minInterval, minSpeed);
        }
        return true;
    }
    if (flags & TYPE_PARTICLE_EMITTER)
        if (auto* emitter = dynamic_cast<CEntityParticleEmitter*>(entity))
        {
            emitter->SetParticleCollisionInfo(reportMask, minInterval, minSpeed);
            return true;
        }
    return false;
}
}
