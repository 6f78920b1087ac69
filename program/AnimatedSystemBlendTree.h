#pragma once
// CAnimatedSystemBlendTree: the blend tree of an animated physics system as
// the world sees it (IWorldAnimatedSystemBlendTree), answered by the
// controller the blend-tree factory made for the system's skeleton, which
// it owns. The system's binding gives itself as the owner: an
// animated-system controller then reports to it whether an animation
// still runs (its other kinds have no such report).
//
// The controller's skeleton and definition must outlive this object (the
// binding drops its tree before its skeleton; the program's physics
// systems go before the factory's definitions).
//
// Threads: the main thread, as the binding that owns it.

#include "world/WorldAnimation.h"

#include <memory>

class CBlendTreeController;

class CAnimatedSystemBlendTree final : public IWorldAnimatedSystemBlendTree
{
public:
    // controller: an initialised one, now owned (not null).
    explicit CAnimatedSystemBlendTree(std::unique_ptr<CBlendTreeController> controller);
    ~CAnimatedSystemBlendTree() override;

    void SetOwner(IAnimatedSystemOwner* owner) override;
    bool WantsUpdate() const override;
    void Update() override;
    bool PlayAnimation(const String& name) override;
    bool IsAnimationPlaying(const String& name) override;
    bool SetAnimationSpeed(const String& name, float speed) override;
    bool PlayCustomAnimation(const String& file, float blendTime, bool loop, bool findOnly) override;
    bool GetAnimationLength(const String& name, float& length) override;
    bool GetAnimationProgress(const String& name, float& progress) override;
    // An animated-system controller's animations away from their default
    // states; false for the other kinds.
    bool HasRunningCustomAnimations() const override;

    CBlendTreeController& GetController() const { return *m_controller; }

private:
    std::unique_ptr<CBlendTreeController> m_controller;
};
