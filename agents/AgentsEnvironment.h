#pragma once
// What the agents reach outside their subsystem: the current world, the game
// clock and frame step, the level-static ray of the sight test, the physics
// world the physics triggers live in, the sound engine's operations under
// its own names, and a place for warnings. Every default answers neutrally
// (no world, time 0, a clear ray, no sound), so tests override only what
// they watch. The program's implementation forwards to the real services.
//
// Sound handles are the sound engine's event ids: an id is never handed out
// twice in a run, so a stale one answers "not playing".
//
// Threads: as the agents (main thread, or the loading thread during a load).

#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CEntity;
class CPhysicsContactInfo;
class CPhysicsWorld;
class CWorld;
class IPhysicsCharacterHost;
namespace kit
{
class World;
}

// One sound the voice player starts, with the settings of an animation
// event's sound (neutral values leave the instance as the event made it).
struct SAgentSoundRequest
{
    String eventName;
    Vec3 position{0.0f, 0.0f, 0.0f};
    // Seconds into the event; 0 or below: from the beginning.
    float startOffset = -1.0f;
    // The sound follows this entity instead of staying at position; null
    // for none.
    CEntity* follow = nullptr;
    float volume = 1.0f;
    float pitch = 0.0f;
    // Above 0: written into the instance's sound properties.
    float propertyValue = 0.0f;
};

class IAgentsEnvironment
{
public:
    virtual ~IAgentsEnvironment() = default;

    // The world agents are added to; null before it exists.
    virtual CWorld* GetWorld() { return nullptr; }
    // The game clock (the map-object grid's refresh) and this frame's game
    // time step (the smoothing of the visual vertical offset).
    virtual float GetGameTime() { return 0.0f; }
    virtual float GetFrameTime() { return 0.0f; }
    // True when a ray from a to b hits no level-static geometry.
    virtual bool IsLevelStaticRayClear(const Vec3& a, const Vec3& b) { return true; }
    // The physics world script physics triggers are made in; null when the
    // physics is down (no trigger can be made then).
    virtual kit::World* GetPhysicsWorld() { return nullptr; }
    // Where the creatures' physics characters live and read their frames
    // from; null when physics is down (creatures then get no character).
    virtual CPhysicsWorld* GetCharacterPhysics() { return nullptr; }
    virtual IPhysicsCharacterHost* GetCharacterHost() { return nullptr; }
    // A refused request (a non-finite position, an unknown code).
    virtual void Warning(const char* text) {}

    // ---- Sound (the sound engine's operations)

    // Starts the event; its id, or 0 when the engine does not know it (or
    // there is no sound engine).
    virtual uint64_t PlaySound(const SAgentSoundRequest& request) { return 0; }
    virtual bool IsPlayingById(uint64_t id) { return false; }
    // Stops with the event's own fade-out (no immediate cut).
    virtual void StopSoundById(uint64_t id) {}
    // The occlusion between the listener and the point, 0 to 1.
    virtual float GetOcclusionToListener(const Vec3& point) { return 0.0f; }

    // ---- Rays of the moving props (the physics world's queries)

    // The closest hit of one ray from a to b on the layers of layerMask
    // into out; a miss (or no physics world) leaves out.hit false.
    virtual void Trace(const Vec3& a, const Vec3& b, uint32_t layerMask, CPhysicsContactInfo& out) {}
    // The first water volume on the ray (its hit position in out); false
    // (out untouched) for none.
    virtual bool TraceWater(const Vec3& a, const Vec3& b, CPhysicsContactInfo& out) { return false; }
};
