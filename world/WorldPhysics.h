#pragma once
// What the world asks of its physics world. The physics integration
// implements it over the kit; until then the world holds the null physics
// world below, which never steps.
//
// Threads: the main thread (and the "Init" thread while the world is built);
// the world tick calls AccumulateTime, Step and SyncEntities once a frame in
// that order and FlushDeferred near the frame's end.

#include <cstdint>

class IWorldPhysics
{
public:
    virtual ~IWorldPhysics() = default;
    // The world's construction calls Init once; its destruction, Shutdown.
    // A game restart calls Shutdown and then Init on the same object.
    virtual void Init() {}
    virtual void Shutdown() {}
    // Takes the frame's game delta and answers how many fixed steps this
    // frame takes (0: none).
    virtual uint32_t AccumulateTime(float frameDelta) { return 0; }
    // Runs the steps AccumulateTime chose and delivers the queued events.
    virtual void Step() {}
    // Pushes the bodies' motion to their entities.
    virtual void SyncEntities() {}
    // Adds the bodies and constraints queued during the frame.
    virtual void FlushDeferred() {}
    // The level's areas were unloaded.
    virtual void OnAreaUnload() {}
    // Game seconds that this frame's steps cover; 0 when nothing stepped.
    virtual float GetSimulatedTime() const { return 0.0f; }
};

// The physics world of a game without the physics kit: nothing steps, no
// time is simulated.
class CNullWorldPhysics final : public IWorldPhysics
{
};
