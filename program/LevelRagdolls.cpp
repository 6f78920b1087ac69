#include "program/LevelRagdolls.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/SceneEntityKinds.h"
#include "physics/PhysicsWorld.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"
#include "script/ScriptObject.h"
#include "world/DecalState.h"
#include "world/World.h"

#include <algorithm>
#include <bit>
#include <cfloat>

CLevelRagdolls::CLevelRagdolls(CEntityContext& context, std::function<CWorld*()> world,
                               std::function<CPhysicsWorld*()> physics)
    : m_context(context), m_world(std::move(world)), m_physics(std::move(physics))
{
}

CEntitySkinnedMesh* CLevelRagdolls::Find(CWorld& world, const SRagdoll& ragdoll) const
{
    CEntitySkinnedMesh* mesh =
        ragdoll.mesh != 0 ? CSceneEntityKinds::AsSkinnedMesh(world.GetEntity(ragdoll.mesh)) : nullptr;
    return mesh != nullptr && mesh->GetRagdoll() != nullptr ? mesh : nullptr;
}

void CLevelRagdolls::Follow(CWorld& world)
{
    const CScriptObject record = GetLevelScriptRecord("q_LevelRagdolls");
    const int64_t load = GetLevelScriptCount("q_LevelRagdolls", "Load", -1);
    if (load == m_load && &world == m_followedIn)
        return;
    m_load = load;
    m_followedIn = &world;
    m_ragdolls.clear();
    const CScriptObject ids = record.GetValue("Ids");
    const CScriptObject cut = record.GetValue("Cut");
    for (int64_t i = 0; ids.IsArray() && i < ids.GetSize(); ++i)
    {
        const CScriptObject id = ids.GetValue(CScriptKey(i));
        SRagdoll taken;
        taken.mesh = id.GetKind() == CScriptObject::KIND_INTEGER && id.ToInteger() > 0 ? uint32_t(id.ToInteger()) : 0;
        CEntitySkinnedMesh* mesh = Find(world, taken);
        if (mesh == nullptr)
            continue;
        if (cut.IsTable())
        {
            const char* bone = cut.GetString("Bone");
            const int32_t index = mesh->GetRagdoll()->GetBoneByName(String(bone != nullptr ? bone : ""));
            if (index > 0)
            {
                taken.cutBone = index;
                taken.cutAfter = cut.GetFloat("After");
            }
            else
                ReportMessage("Level ragdoll %lld: no bone %s to cut", static_cast<long long>(i),
                              bone != nullptr ? bone : "?");
        }
        m_ragdolls.push_back(taken);
    }
}

void CLevelRagdolls::PostPhysicsUpdate()
{
    CWorld* world = m_world();
    CPhysicsWorld* physics = m_physics();
    if (world == nullptr || physics == nullptr || !physics->SteppedThisFrame())
        return;
    Follow(*world);
    for (SRagdoll& ragdoll : m_ragdolls)
    {
        CEntitySkinnedMesh* mesh = ragdoll.cutBone > 0 ? Find(*world, ragdoll) : nullptr;
        if (mesh == nullptr)
            continue;
        ragdoll.physicsTime += physics->GetSimulatedTime();
        if (ragdoll.physicsTime < ragdoll.cutAfter)
            continue;
        // The wound first, so the decal is cut from the whole mesh.
        // The wound lies on top of the bone's body, facing up.
        CDecalInfo wound;
        wound.m_sizeX = wound.m_sizeY = 0.4f;
        const AABB bone = mesh->GetRagdollBoneBounds(ragdoll.cutBone);
        const Vec3 at((bone.min.x + bone.max.x) * 0.5f, (bone.min.y + bone.max.y) * 0.5f, bone.max.z);
        if (mesh->SpawnDecal(wound, at, Vec3(0.0f, 0.0f, 1.0f), ragdoll.cutBone) >= 0)
            ++ragdoll.decals;
        if (mesh->SplitRagdollAtBone(ragdoll.cutBone, true) != CEntitySkinnedMesh::NO_PART)
            ++ragdoll.cuts;
        ragdoll.cutBone = -1;
    }
}

void CLevelRagdolls::RemoveAtShutdown()
{
    CWorld* world = m_world();
    if (world != nullptr)
    {
        Follow(*world);
        for (const SRagdoll& ragdoll : m_ragdolls)
            if (CEntitySkinnedMesh* mesh = Find(*world, ragdoll))
            {
                // Detaching takes the instances out of the physics world;
                // the world deletes the meshes at the frame's end, but the
                // ragdoll holds its kit asset: it goes now.
                if (mesh->IsAttached())
                    mesh->DetachFromWorld(*world);
                mesh->DropRagdoll();
                world->RemoveEntity(*mesh);
            }
    }
    m_ragdolls.clear();
    m_followedIn = nullptr;
}

void CLevelRagdolls::Report(CReportWriter& out)
{
    CWorld* world = m_world();
    if (world != nullptr)
        Follow(*world);
    uint32_t bodies = 0, resting = 0, instances = 0, stumps = 0, cuts = 0, parts = 0, chunks = 0, decals = 0;
    float lowest = FLT_MAX;
    for (const SRagdoll& ragdoll : m_ragdolls)
    {
        CEntitySkinnedMesh* mesh = world != nullptr ? Find(*world, ragdoll) : nullptr;
        if (mesh == nullptr)
            continue;
        parts += uint32_t(mesh->GetDisjoinedParts().size());
        chunks += mesh->GetVisibleChunks().Count();
        const CRagdoll* physicsSkeleton = mesh->GetRagdoll();
        if (physicsSkeleton == nullptr)
            continue;
        cuts += ragdoll.cuts;
        decals += ragdoll.decals;
        stumps += uint32_t(std::popcount(physicsSkeleton->GetAttachmentMask()));
        for (uint32_t slot = 0; slot < physicsSkeleton->GetInstanceSlotCount(); ++slot)
        {
            const CRagdollInstance* instance = physicsSkeleton->FindInstance(slot);
            if (instance == nullptr)
                continue;
            ++instances;
            for (const kit::RigidBody* body : instance->GetKitRagdoll()->GetRigidBodies())
            {
                ++bodies;
                resting += body->IsActive() ? 0 : 1;
                lowest = std::min(lowest, body->GetPosition().z);
            }
        }
    }
    out.Line("ragdolls %u, bodies %u, resting %u, lowest ragdoll body at z %.3f", uint32_t(m_ragdolls.size()), bodies,
             resting, double(bodies > 0 ? lowest : 0.0f));
    out.Line("ragdoll instances %u, stumps %u, cuts %u", instances, stumps, cuts);
    // While a ragdoll drives the pose its skeleton runs only its last two
    // phases (after the read-back), never its step and procedures.
    CAnimAnimatedSkeleton::SPhaseCounts phases;
    for (const SRagdoll& ragdoll : m_ragdolls)
        if (CEntitySkinnedMesh* mesh = world != nullptr ? Find(*world, ragdoll) : nullptr)
            if (const CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh->GetAnimatedSkeleton()))
            {
                phases.steps += skeleton->GetPhaseCounts().steps;
                phases.procedures += skeleton->GetPhaseCounts().procedures;
                phases.constraints += skeleton->GetPhaseCounts().constraints;
                phases.attachments += skeleton->GetPhaseCounts().attachments;
            }
    out.Line("ragdoll skeleton phases: steps %u, procedures %u, constraints %u, attachments %u", phases.steps,
             phases.procedures, phases.constraints, phases.attachments);
    out.Line("ragdoll decals spawned %u", decals);
    SSkinnedMeshCounters& counters = m_context.GetSkinnedCounters();
    out.Line("ragdoll skinned meshes %u, parts %u, chunks shown %u, skinning updates %llu, uploads %llu, draw "
             "records %llu, merged %llu",
             uint32_t(m_ragdolls.size()), parts, chunks,
             static_cast<unsigned long long>(counters.skinningUpdates.load()),
             static_cast<unsigned long long>(counters.uploads.load()),
             static_cast<unsigned long long>(counters.draws.load()),
             static_cast<unsigned long long>(counters.mergedDraws.load()));
}
