#pragma once
// What the physics listeners reach outside the kit: clocks, the world's
// entities and the debug collision display. The physics world answers them
// from the application object and its world; tests answer them with fakes.
// Agent events go straight to the scripts (world/AgentEvents.h).

#include <cstdint>

class CEntity;

// The developer display of collisions (d_physics_collisions). The program
// fills it over the application's display slot; while the display exists
// the collision listener hands it every collision instead of raising agent
// events. Main thread.
class IPhysicsCollisionDisplay
{
public:
    virtual ~IPhysicsCollisionDisplay() = default;
    virtual bool IsOn() { return false; }
    // A collision of the agents a and b at point.
    virtual void AddCollision(int32_t a, int32_t b, const float point[3]) {}
    // A script's collision-report settings for the entity with that world
    // index (mask, least interval, least speed), withheld from the entity
    // while the display runs: the display keeps the latest per entity and
    // gives them to the static meshes when it is switched off.
    virtual void AddCollisionInfo(int32_t entity, uint32_t mask, float minInterval, float minSpeed) {}
};

class IPhysicsEventHost
{
public:
    virtual ~IPhysicsEventHost() = default;
    // The application's game time in seconds; read inside steps (the
    // stepping thread).
    virtual float GetGameTime() = 0;
    // The performance counter in seconds (main thread).
    virtual double GetCounterSeconds() = 0;
    // The world's entity with that index; null when there is none (main
    // thread).
    virtual CEntity* GetEntity(uint32_t worldIndex) = 0;
    virtual IPhysicsCollisionDisplay& GetCollisionDisplay() = 0;
};
