/*
 * Gathers one frame's values from the physics world, the game clock and the application into a
 * snapshot for the characters, and passes the listener's velocity on to the sound service. Each
 * GetFrame call reads the sources afresh; nothing is cached.
 */
#include "physics/PhysicsCharacterHost.h"

#include "app/System.h"
#include "app/SystemServices.h"
#include "physics/PhysicsWorld.h"

SCharacterFrame CPhysicsCharacterHost::GetFrame() const
{
    SCharacterFrame frame;
    frame.simulatedTime = m_physics.GetSimulatedTime();
    frame.inverseSimulatedTime = m_physics.GetInverseSimulatedTime();
    frame.stepLength = m_physics.GetStepLength();
    // Zero or negative factors become 1, so characters can divide by it.
    frame.slowdownFactor = m_physics.GetSlowdownFactor() > 0.0f ? m_physics.GetSlowdownFactor() : 1.0f;
    const CFrameClock& clock = m_system.GetClock();
    frame.gameTime = clock.GetGameTime();
    frame.gameFrameTime = clock.GetGameDelta();
    frame.frameCounter = m_system.GetFrameCounter();
    frame.bulletTime = clock.GetBulletTimeFactor();
    return frame;
}

void CPhysicsCharacterHost::SetListenerVelocity(const Vec3& velocity)
{
    if (m_sound != nullptr)
        m_sound->SetListenerVelocity(velocity);
}
