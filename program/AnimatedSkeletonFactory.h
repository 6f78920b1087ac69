#pragma once
// The world's animation part in the program: skinned entities get their
// skeletons (CAnimAnimatedSkeleton) from the kit assets' manager, so they
// share the rigs the level holds. Threads: as the world builds entities.

#include "world/WorldAnimation.h"

class CHavokResManager;

class CAnimatedSkeletonFactory final : public IWorldAnimation
{
public:
    // assets: not owned, must outlive the factory and every skeleton made.
    explicit CAnimatedSkeletonFactory(CHavokResManager& assets) : m_assets(assets) {}
    std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String& path) override;
    uint32_t GetCreatedCount() const { return m_created; }

private:
    CHavokResManager& m_assets;
    uint32_t m_created = 0;
};
