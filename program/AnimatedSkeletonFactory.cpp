#include "program/AnimatedSkeletonFactory.h"

#include "animation/AnimationSystem.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "program/AnimatedSystemBlendTree.h"
#include "program/WorldAnimatedSkeleton.h"
#include "world/WorldAgent.h"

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

IWorldAnimatedSystemBlendTree* CAnimatedSkeletonFactory::CreateAnimatedSystemController(IWorldAgent& agent,
                                                                                       IWorldAnimatedSkeleton& skeleton,
                                                                                       const CScriptObject& definition)
{
    CAnimAnimatedSkeleton* animated = AsAnimAnimatedSkeleton(skeleton.GetAnimatedSkeleton());
    if (m_system == nullptr || animated == nullptr)
        return nullptr;
    std::unique_ptr<CBlendTreeController> controller =
        m_system->GetBlendTreeFactory().CreateController(agent.GetId(), *animated, definition);
    if (controller == nullptr)
        return nullptr;
    return new CAnimatedSystemBlendTree(std::move(controller));
}
