#pragma once
// The world's animation part in the program: skinned entities get their
// skeletons (CAnimAnimatedSkeleton) from the kit assets' manager, so they
// share the rigs the level holds. Threads: as the world builds entities.

#include "world/WorldAnimation.h"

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
    uint32_t GetCreatedCount() const { return m_created; }
    // The animated skeletons NewAnimatedSkeleton made (rigs that loaded).
    uint32_t GetAnimatedCreatedCount() const { return m_animatedCreated; }

private:
    CHavokResManager& m_assets;
    CAnimationSystem* m_system;
    uint32_t m_created = 0;
    uint32_t m_animatedCreated = 0;
};
