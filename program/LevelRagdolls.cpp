#include "program/LevelRagdolls.h"

#include "core/MessageSink.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsWorld.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "program/ProgramReport.h"
#include "program/RagdollMeshStandIn.h"
#include "script/ScriptObject.h"
#include "world/World.h"

#include <bit>
#include <cfloat>

CLevelRagdolls::CLevelRagdolls(CHavokResManager& assets,
                               std::function<CPhysicsWorld*()> physics)
    : m_assets(assets), m_physics(std::move(physics))
{
}

CLevelRagdolls::~CLevelRagdolls() { ClearLevelObjects(); }

void CLevelRagdolls::ClearLevelObjects()
{
    for (SRagdoll& ragdoll : m_ragdolls)
        if (ragdoll.mesh->GetId() != 0)
        {
            // Detaching takes the instance out of the physics world; the
            // world deletes the mesh (and its ragdoll) at the frame's end.
            if (ragdoll.mesh->IsAttached())
                ragdoll.mesh->DetachFromWorld(*ragdoll.world);
            // The ragdoll holds its kit asset: it goes now, not with the
            // mesh at the frame's end.
            ragdoll.mesh->DropRagdoll();
            ragdoll.world->RemoveEntity(*ragdoll.mesh);
        }
    m_ragdolls.clear();
}

uint32_t CLevelRagdolls::MakeLevelObjects(CWorld& world, const CScriptObject& ragdolls)
{
    ClearLevelObjects();
    if (!ragdolls.IsTable())
        return 0;
    const char* asset = ragdolls.GetString("Asset");
    const CScriptObject positions = ragdolls.GetValue("Positions");
    const CScriptObject cut = ragdolls.GetValue("Cut");
    CPhysicsWorld* physics = m_physics();
    if (asset == nullptr || !positions.IsArray() || physics == nullptr)
    {
        ReportMessage("Level ragdolls: they need Asset, Positions and a physics world");
        return 0;
    }
    for (int64_t i = 0; i < positions.GetSize(); ++i)
    {
        const CScriptObject p = positions.GetValue(CScriptKey(i));
        if (!p.IsArray() || p.GetSize() != 3)
        {
            ReportMessage("Level ragdoll %lld: its position needs three numbers", static_cast<long long>(i));
            continue;
        }
        CHavokRes* res = m_assets.Get(CPath(asset));
        if (res == nullptr)
        {
            ReportMessage("Level ragdoll %lld: %s does not load", static_cast<long long>(i), asset);
            continue;
        }
        CRagdollMeshStandIn* mesh = new CRagdollMeshStandIn(world);
        auto ragdoll = std::make_unique<CRagdoll>(*physics, *res, res->GetSkeleton(), mesh);
        const anim::Skeleton* rig = res->GetSkeleton();
        res->Release();
        if (ragdoll->GetLiveInstances() <= 0 || rig == nullptr)
        {
            world.RemoveEntity(*mesh);
            continue;
        }
        mesh->SetRagdoll(*rig, std::move(ragdoll));
        mesh->AttachToWorld(world);
        mesh->SetLocalPosition(Vec3(p.GetFloat(CScriptKey(int64_t(0))), p.GetFloat(CScriptKey(int64_t(1))),
                                    p.GetFloat(CScriptKey(int64_t(2)))));
        mesh->LetGo();
        if (cut.IsTable())
        {
            const char* bone = cut.GetString("Bone");
            const int32_t index = mesh->GetRagdoll()->GetBoneByName(String(bone != nullptr ? bone : ""));
            if (index > 0)
                mesh->SetCut(index, cut.GetFloat("After"));
            else
                ReportMessage("Level ragdoll %lld: no bone %s to cut", static_cast<long long>(i),
                              bone != nullptr ? bone : "?");
        }
        m_ragdolls.push_back({mesh, &world});
    }
    return uint32_t(m_ragdolls.size());
}

void CLevelRagdolls::Report(CReportWriter& out) const
{
    uint32_t bodies = 0, resting = 0, instances = 0, stumps = 0, cuts = 0;
    float lowest = FLT_MAX;
    for (const SRagdoll& ragdoll : m_ragdolls)
    {
        const CRagdoll* physicsSkeleton = ragdoll.mesh->GetRagdoll();
        if (physicsSkeleton == nullptr)
            continue;
        cuts += ragdoll.mesh->GetCuts();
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
}
