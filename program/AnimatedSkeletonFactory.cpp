#include "program/AnimatedSkeletonFactory.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "program/WorldAnimatedSkeleton.h"

std::unique_ptr<IAnimatedSkeleton> CAnimatedSkeletonFactory::CreateSkeleton(const String& path)
{
    ++m_created;
    return std::make_unique<CAnimAnimatedSkeleton>(m_assets, path, m_system);
}

IWorldAnimatedSkeleton* CAnimatedSkeletonFactory::NewAnimatedSkeleton(const String& skeletonName)
{
    auto skeleton = std::make_unique<CAnimAnimatedSkeleton>(m_assets, skeletonName, m_system);
    if (!skeleton->IsValid())
        return nullptr;
    ++m_animatedCreated;
    return new CWorldAnimatedSkeleton(std::move(skeleton));
}
