/*
 * Offers one manager's kit assets to the skinned meshes through a static hook set for this
 * object's lifetime. The resource set's clear step and the destructor both empty that manager. The
 * report looks up the level's listed paths in it and totals what they contain.
 */
#include "program/KitAssetsService.h"

#include "physics/PhysicsCollisionFilter.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/PhysicsSystem.h"
#include "program/LevelScriptRecords.h"
#include "program/PhysicsService.h"
#include "program/ProgramReport.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/ResourceSet.h"

CKitAssetsService::CKitAssetsService(CPhysicsService& physics, CResourceSet& resourceSet) : m_physics(physics)
{
    CAnimSkinnedMeshRes::SetSkeletonAssets(this);
    // The step captures this, so it may run only while this service lives.
    resourceSet.AddManagerClearStep(CResourceSet::EClearStep::KitAsset, [this] { m_manager.Clear(); });
}

CKitAssetsService::~CKitAssetsService()
{
    // Unhooked first, so the meshes are not left pointing at a service being torn down.
    CAnimSkinnedMeshRes::SetSkeletonAssets(nullptr);
    m_manager.Clear();
}

// Paths the manager does not find are skipped, so the result can be shorter than the list.
std::vector<CHavokRes*> FindLevelAssets(const CHavokResManager& manager, const char* list)
{
    std::vector<CHavokRes*> held;
    for (const std::string& path : GetLevelScriptTexts("q_LevelAssets", list))
        if (CHavokRes* asset = manager.Find(CPath(path.c_str())))
            held.push_back(asset);
    return held;
}

uint16_t CKitAssetsService::TakeSystemGroup()
{
    CPhysicsWorld* world = m_physics.GetWorld();
    if (world != nullptr && world->GetFilter() != nullptr)
        return world->GetFilter()->TakeSystemGroup();
    // Without a world or its filter, groups come from this object's own counter.
    return m_nextGroup++;
}

bool CKitAssetsService::HasAnimationContainer(const String& meshPath)
{
    CHavokRes* asset = m_manager.Get(CPath(meshPath));
    if (asset == nullptr)
        return false;
    // Read before Release, since the asset may not outlive the reference given back.
    const bool has = asset->GetAnimationContainer() != nullptr;
    asset->Release();
    return has;
}

void CKitAssetsService::Report(CReportWriter& out) const
{
    uint32_t bodies = 0, constraints = 0, skeletons = 0, ragdolls = 0;
    const std::vector<CHavokRes*> held = FindLevelAssets(m_manager, "KitAssets");
    for (const CHavokRes* asset : held)
    {
        if (const kit::PhysicsSystem* system = asset->GetPhysicsSystem())
        {
            bodies += uint32_t(system->GetRigidBodies().size());
            constraints += uint32_t(system->GetConstraints().size());
        }
        // Counts one per asset, unlike bodies: an asset with 3 bodies and a skeleton adds 3 and 1.
        skeletons += asset->GetSkeleton() != nullptr ? 1 : 0;
        ragdolls += asset->GetRagdollInstance() != nullptr ? 1 : 0;
    }
    out.Line("kit assets cached %u, held by the level %u: bodies %u, constraints %u, skeletons %u, ragdolls %u",
             m_manager.GetCount(), uint32_t(held.size()), bodies, constraints, skeletons, ragdolls);
}
