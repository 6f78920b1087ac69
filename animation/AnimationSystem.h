#pragma once
// CAnimationSystem: the program-wide objects of skeletal animation, owned
// together: the custom animation cache, the bone-constraint cache, the IK
// blockers, the blend-tree factory, and what the leg IK and the blend-tree controllers reach
// outside animation (the agents that move animated entities, the physics
// part of the ground probe, the program's clock). The
// program makes one and hands it to the skeletons it makes; tests make
// fresh ones. Main thread.

#include "animation/AnimationAgents.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/CameraBlendTreeController.h"
#include "animation/controllers/PlayerViewInput.h"
#include "app/FrameClock.h"
#include "animation/nodes/CustomAnimationCache.h"
#include "animation/skeleton/AnimConstraintCache.h"
#include "animation/skeleton/IKBlockerList.h"
#include "animation/skeleton/IKGroundProbe.h"
#include "animation/skeleton/SkeletonIK.h"

class CAnimationSystem
{
public:
    // services: see SCustomAnimationServices (not owned, must outlive); the
    // constraint cache looks skeleton resources up in its resources.
    explicit CAnimationSystem(const SCustomAnimationServices& services)
        : m_cache(services), m_constraints(services.resources)
    {
    }

    CCustomAnimationCache& GetCustomAnimationCache() { return m_cache; }
    const CCustomAnimationCache& GetCustomAnimationCache() const { return m_cache; }
    CAnimConstraintCache& GetConstraintCache() { return m_constraints; }
    CIKBlockerList& GetIKBlockers() { return m_blockers; }
    // Its controllers must be gone before its Shutdown (or this object's
    // end).
    CBlendTreeFactory& GetBlendTreeFactory() { return m_factory; }
    const CBlendTreeFactory& GetBlendTreeFactory() const { return m_factory; }

    // The agents (not owned, must outlive the skeletons' passes); null
    // restores the default, which answers no agent (the IK does nothing).
    void SetAgents(IAnimationAgents* agents) { m_agents = agents != nullptr ? agents : &m_noAgents; }
    IAnimationAgents& GetAgents() { return *m_agents; }
    // The physics part of the ground probe (not owned); null restores the
    // default, the entity's world's physics.
    void SetIKPhysicsRay(IIKPhysicsRay* ray) { m_physicsRay = ray != nullptr ? ray : &m_worldRay; }

    // The clock blend-tree controllers read game time and frame time from
    // (not owned, must outlive them); null: time stands at 0.
    void SetClock(const CFrameClock* clock) { m_clock = clock; }
    const CFrameClock* GetClock() const { return m_clock; }

    // The current camera controller (the last built; null when it went).
    CCameraBlendTreeController* GetCurrentCamera() const { return m_currentCamera; }
    void SetCurrentCamera(CCameraBlendTreeController* camera) { m_currentCamera = camera; }
    // The pad and glow camera shakes drive (not owned, must outlive the
    // camera controllers); null restores the default, which does nothing.
    void SetCameraEffects(ICameraShakeEffects* effects) { m_cameraEffects = effects != nullptr ? effects : &m_noCameraEffects; }
    ICameraShakeEffects& GetCameraEffects() { return *m_cameraEffects; }
    // The player's view input stationary guns turn by (not owned, must
    // outlive the gun controllers' updates); null restores the default,
    // which answers no change.
    void SetViewInput(const IPlayerViewInput* input) { m_viewInput = input != nullptr ? input : &m_noViewInput; }
    const IPlayerViewInput& GetViewInput() const { return *m_viewInput; }

    // What one IK pass reaches.
    SSkeletonIKServices GetIKServices() { return SSkeletonIKServices{m_agents, &m_blockers, m_physicsRay}; }

private:
    CCustomAnimationCache m_cache;
    CAnimConstraintCache m_constraints;
    CIKBlockerList m_blockers;
    IAnimationAgents m_noAgents;
    IAnimationAgents* m_agents = &m_noAgents;
    CIKWorldPhysicsRay m_worldRay;
    IIKPhysicsRay* m_physicsRay = &m_worldRay;
    const CFrameClock* m_clock = nullptr;
    CCameraBlendTreeController* m_currentCamera = nullptr;
    ICameraShakeEffects m_noCameraEffects;
    ICameraShakeEffects* m_cameraEffects = &m_noCameraEffects;
    IPlayerViewInput m_noViewInput;
    const IPlayerViewInput* m_viewInput = &m_noViewInput;
    // Last: its definitions go first.
    CBlendTreeFactory m_factory{*this};
};
