/*
 * Makes skeletons, agent blend trees and system controllers for the world, and passes skeleton
 * animation states to and from the save stores. Each skeleton is built from the same asset manager
 * and animation system. Calls that are handed an existing skeleton first narrow it to
 * CAnimAnimatedSkeleton, and give up without effect when that yields null. The counters record
 * only what the factory itself saw succeed or be made.
 */
#include "program/AnimatedSkeletonFactory.h"

#include "animation/AnimationSystem.h"
#include "animation/controllers/AgentBlendTree.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "animation/skeleton/AnimConstraintCache.h"
#include "program/AnimatedSystemBlendTree.h"
#include "program/SaveStateStore.h"
#include "program/WorldAnimatedSkeleton.h"
#include "world/Entity.h"
#include "world/WorldAgent.h"

std::unique_ptr<IAnimatedSkeleton> CAnimatedSkeletonFactory::CreateSkeleton(const String& path)
{
    // Counted with no validity test, so this total can include skeletons whose IsValid is false,
    // unlike m_animatedCreated.
    ++m_created;
    return std::make_unique<CAnimAnimatedSkeleton>(m_assets, path, m_system);
}

IWorldAnimatedSkeleton* CAnimatedSkeletonFactory::NewAnimatedSkeleton(const String& skeletonName)
{
    auto skeleton = std::make_unique<CAnimAnimatedSkeleton>(m_assets, skeletonName, m_system);
    // The unique_ptr still owns the skeleton here, so the early return also destroys the invalid
    // one.
    if (!skeleton->IsValid())
        return nullptr;
    ++m_animatedCreated;
    // The factory keeps no copy of this pointer, so the caller must hold on to it.
    return new CWorldAnimatedSkeleton(std::move(skeleton));
}

void CAnimatedSkeletonFactory::SaveAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton)
{
    CAnimAnimatedSkeleton* animated = AsAnimAnimatedSkeleton(skeleton.GetAnimatedSkeleton());
    // The condition groups as (animated && m_stores) ? ... : nullptr. Asking for the pending store
    // can create it, so the skeleton is tested first; calling an unset std::function would throw.
    CAgentStateStore* store = animated != nullptr && m_stores ? m_stores(false) : nullptr;
    if (store != nullptr && store->SaveSkeleton(id, *animated))
        ++m_statesSaved;
}

void CAnimatedSkeletonFactory::LoadAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton)
{
    CAnimAnimatedSkeleton* animated = AsAnimAnimatedSkeleton(skeleton.GetAnimatedSkeleton());
    CAgentStateStore* store = animated != nullptr && m_stores ? m_stores(true) : nullptr;
    if (store != nullptr && store->LoadSkeleton(id, *animated))
        ++m_statesLoaded;
}

std::unique_ptr<IWorldAgentBlendTree> CAnimatedSkeletonFactory::CreateAgentBlendTree(int32_t agentId, CEntity& mesh,
                                                                                   const CScriptObject& table)
{
    if (m_system == nullptr)
        return nullptr;
    return CAgentBlendTree::Create(*m_system, agentId, mesh, table);
}

bool CAnimatedSkeletonFactory::AcquireSkeletonConstraints(CEntity& mesh, const CScriptObject& table)
{
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh.GetAnimatedSkeleton());
    if (m_system == nullptr || skeleton == nullptr)
        return false;
    // Returning true means only that the cache was asked, not that the table yielded any
    // constraints.
    m_system->GetConstraintCache().AcquireSkeletonConstraints(*skeleton, table);
    return true;
}

IWorldAnimatedSystemBlendTree* CAnimatedSkeletonFactory::CreateAnimatedSystemController(IWorldAgent& agent,
                                                                                       IWorldAnimatedSkeleton& skeleton,
                                                                                       const CScriptObject& definition)
{
    CAnimAnimatedSkeleton* animated = AsAnimAnimatedSkeleton(skeleton.GetAnimatedSkeleton());
    if (m_system == nullptr || animated == nullptr)
        return nullptr;
    std::unique_ptr<CBlendTreeController> controller =
        m_system->GetBlendTreeFactory().CreateController(agent.GetId(), *animated, definition);
    // The wrapper uses its controller without a null test, so a null one has to stop here.
    if (controller == nullptr)
        return nullptr;
    return new CAnimatedSystemBlendTree(std::move(controller));
}
