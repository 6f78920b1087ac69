#pragma once
// CPhysicsBroadPhase: the border of the physics world's broadphase volume.
// A body whose box leaves the volume is, by the behaviour: fixed where it
// is (0 and 1; keyframed and fixed bodies are left alone), removed from the
// world (2), or left as it is (3). Then, when the body belongs to an agent
// (its user data names one whose id is not -1), the scripts' root function
// "OnObjectLeavesPlayspace" is called with (agent id, world index).
//
// The kit reports leaving bodies after the substep in the order the bodies
// were made, on the stepping thread with the world's lock held.

#include "platform/physics/Listeners.h"

#include <cstdint>

enum EBorderBehaviour : int32_t
{
    BORDER_ASSERT = 0,
    BORDER_FIX_ENTITY = 1,
    BORDER_REMOVE_ENTITY = 2,
    BORDER_DO_NOTHING = 3,
};

class CPhysicsBroadPhase final : public kit::BorderListener
{
public:
    explicit CPhysicsBroadPhase(EBorderBehaviour behaviour) : m_behaviour(behaviour) {}

    void BodyLeftBroadphase(kit::RigidBody& body) override;
    EBorderBehaviour GetBehaviour() const { return m_behaviour; }
    uint32_t GetBodiesLeft() const { return m_bodiesLeft; }

private:
    EBorderBehaviour m_behaviour;
    uint32_t m_bodiesLeft = 0;
};
