#pragma once
// What the physics characters read each frame and the one thing they set
// outside physics: the frame's times (the physics world's simulated time,
// its inverse, step length and slow-down factor; the game clock's time,
// frame delta and bullet-time factor; the application's frame counter) and
// the sound listener's velocity. The program's host reads them from the
// physics world, the application and the sound service; tests script them.
//
// Threads: main thread (the characters' updates).

#include "core/Vec3.h"

#include <cstdint>

class CPhysicsWorld;
class CSystem;
class ISoundService;

struct SCharacterFrame
{
    // The physics world's simulated time of this frame (t) and its inverse;
    // both 0 when it did not step.
    float simulatedTime = 0.0f;
    float inverseSimulatedTime = 0.0f;
    // The length of one fixed step (h).
    float stepLength = 0.0f;
    float slowdownFactor = 1.0f;
    // Game time (T) and game frame time (dt), seconds.
    float gameTime = 0.0f;
    float gameFrameTime = 0.0f;
    uint32_t frameCounter = 0;
    float bulletTime = 1.0f;
};

class IPhysicsCharacterHost
{
public:
    virtual ~IPhysicsCharacterHost() = default;
    virtual SCharacterFrame GetFrame() const = 0;
    virtual void SetListenerVelocity(const Vec3& velocity) {}
};

// The running program's host. The objects are not owned and must outlive
// the characters; sound may be null (no listener).
class CPhysicsCharacterHost final : public IPhysicsCharacterHost
{
public:
    CPhysicsCharacterHost(const CPhysicsWorld& physics, const CSystem& system, ISoundService* sound)
        : m_physics(physics), m_system(system), m_sound(sound)
    {
    }
    SCharacterFrame GetFrame() const override;
    void SetListenerVelocity(const Vec3& velocity) override;

private:
    const CPhysicsWorld& m_physics;
    const CSystem& m_system;
    ISoundService* m_sound;
};
