#include "program/AnimatedSkeletonFactory.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"

std::unique_ptr<IAnimatedSkeleton> CAnimatedSkeletonFactory::CreateSkeleton(const String& path)
{
    ++m_created;
    return std::make_unique<CAnimAnimatedSkeleton>(m_assets, path, m_system);
}
