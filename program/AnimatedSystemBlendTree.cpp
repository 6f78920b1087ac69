/*
 * Forwards the world's calls on an animated system's blend tree to the single controller it owns.
 * Playback calls go through the general controller interface and hand its answer back unchanged.
 * The owner link and the running-animations query exist only on the animated-system kind, so they
 * look for it with a dynamic cast.
 */
#include "program/AnimatedSystemBlendTree.h"

#include "animation/controllers/AnimatedSystemBlendTreeController.h"

CAnimatedSystemBlendTree::CAnimatedSystemBlendTree(std::unique_ptr<CBlendTreeController> controller)
    : m_controller(std::move(controller))
{
}

// Defined here because the header only forward-declares the controller, and unique_ptr needs the
// complete type to delete it.
CAnimatedSystemBlendTree::~CAnimatedSystemBlendTree() = default;

void CAnimatedSystemBlendTree::SetOwner(IAnimatedSystemOwner* owner)
{
    // For another kind of controller the cast gives null and the owner is not recorded anywhere.
    if (auto* animated = dynamic_cast<CAnimatedSystemBlendTreeController*>(m_controller.get()))
        animated->SetSystemLink(owner);
}

bool CAnimatedSystemBlendTree::WantsUpdate() const { return m_controller->NeedsUpdate(); }

// The pointer is not tested here or in the other forwarding calls, so a null controller given at
// construction would crash at the first one.
void CAnimatedSystemBlendTree::Update() { m_controller->Update(); }

bool CAnimatedSystemBlendTree::PlayAnimation(const String& name) { return m_controller->PlayAnimation(name); }

bool CAnimatedSystemBlendTree::IsAnimationPlaying(const String& name) { return m_controller->IsAnimationPlaying(name); }

bool CAnimatedSystemBlendTree::SetAnimationSpeed(const String& name, float speed)
{
    return m_controller->SetAnimationSpeed(name, speed);
}

bool CAnimatedSystemBlendTree::PlayCustomAnimation(const String& file, float blendTime, bool loop, bool findOnly)
{
    return m_controller->PlayCustomAnimationFile(file, blendTime, loop, findOnly);
}

bool CAnimatedSystemBlendTree::GetAnimationLength(const String& name, float& length)
{
    return m_controller->GetAnimationLength(name, length);
}

bool CAnimatedSystemBlendTree::GetAnimationProgress(const String& name, float& progress)
{
    return m_controller->GetAnimationProgress(name, progress);
}

bool CAnimatedSystemBlendTree::HasRunningCustomAnimations() const
{
    const auto* animated = dynamic_cast<const CAnimatedSystemBlendTreeController*>(m_controller.get());
    return animated != nullptr && !animated->GetActiveAnimations().empty();
}
