#pragma once
// The world's animation part in the program: skinned entities get their
// skeletons (CAnimAnimatedSkeleton) from the kit assets' manager, so they
// share the rigs the level holds. Threads: as the world builds entities.

#include "world/WorldAnimation.h"

#include <functional>

class CAgentStateStore;
class CAnimationSystem;
class CHavokResManager;

class CAnimatedSkeletonFactory final : public IWorldAnimation
{
public:
    // assets, system: not owned, must outlive the factory and every
    // skeleton made; the skeletons take their constraints, IK blockers and
    // agents from system (null: none).
    explicit CAnimatedSkeletonFactory(CHavokResManager& assets, CAnimationSystem* system = nullptr)
        : m_assets(assets), m_system(system)
    {
    }
    std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String& path) override;
    // The skeleton of the rig at skeletonName (an engine path without
    // ".hkt"), a CWorldAnimatedSkeleton; null when the rig does not load.
    IWorldAnimatedSkeleton* NewAnimatedSkeleton(const String& skeletonName) override;
    // The agents' blend trees (CAgentBlendTree) and skeleton constraints,
    // from the system's blend-tree factory and constraint cache (none
    // without a system).
    std::unique_ptr<IWorldAgentBlendTree> CreateAgentBlendTree(int32_t agentId, CEntity& mesh,
                                                               const CScriptObject& table) override;
    bool AcquireSkeletonConstraints(CEntity& mesh, const CScriptObject& table) override;
    // The blend-tree factory's controller of the definition's class for
    // the agent (by its id) on the skeleton, as a CAnimatedSystemBlendTree;
    // null without an animation system, when the skeleton is not the
    // program's, or when the factory makes nothing of the table.
    IWorldAnimatedSystemBlendTree* CreateAnimatedSystemController(IWorldAgent& agent, IWorldAnimatedSkeleton& skeleton,
                                                                  const CScriptObject& definition) override;
    // Where SaveAnimState and LoadAnimState keep skeletons' blend-tree
    // states: the pending save's store (loading false, made on first ask)
    // or the loaded save's (loading true); null when there is none. Unset:
    // nothing is kept.
    using StateStores = std::function<CAgentStateStore*(bool loading)>;
    void SetStateStores(StateStores stores) { m_stores = std::move(stores); }
    // An animated physics system's skeleton state into the pending save,
    // respectively out of the loaded save, under the controller's owner id.
    void SaveAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton) override;
    void LoadAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton) override;
    uint32_t GetStatesSaved() const { return m_statesSaved; }
    uint32_t GetStatesLoaded() const { return m_statesLoaded; }
    uint32_t GetCreatedCount() const { return m_created; }
    // The animated skeletons NewAnimatedSkeleton made (rigs that loaded).
    uint32_t GetAnimatedCreatedCount() const { return m_animatedCreated; }

private:
    CHavokResManager& m_assets;
    CAnimationSystem* m_system;
    StateStores m_stores;
    uint32_t m_created = 0;
    uint32_t m_animatedCreated = 0;
    uint32_t m_statesSaved = 0;
    uint32_t m_statesLoaded = 0;
};
