#pragma once
// What the sound engine asks of the subsystems around it, each through a
// small interface whose default is the neutral answer of a subsystem that is
// not there: no time, no world, no entity, no body, no loading screen, no
// video player. The composition root fills them; tests give their own.

#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>
#include <string>

// The clocks. The game clock stops while the game is paused (start times,
// the 0.065 s guard, the limiter's delay, max active times); the real clock is
// the performance counter (the forced update's throttle, the movies' sounds).
// In a run whose frames advance the clocks by a fixed step (repeatable runs)
// the real clock follows the frames too, and a movie's sound clock is then
// the time since its sound started, not the mixer's position, which keeps to
// the wall clock.
class ISoundClock
{
public:
    virtual ~ISoundClock() = default;
    virtual float GetGameTime() { return 0.0f; }
    virtual double GetRealTime() { return 0.0; }
    virtual bool IsFixedStep() { return false; }
};

// The world's entities as instances follow them, by world index (0 is none).
// Called from the main thread and the sound update job, which do not overlap
// with world changes (the world tick waits for the job).
class ISoundEntities
{
public:
    virtual ~ISoundEntities() = default;
    // True while a world exists.
    virtual bool HasWorld() { return false; }
    // True when the entity exists and is in the world; its world pose.
    virtual bool GetPose(int32_t entity, Vec3& position, Quaternion& rotation) { return false; }
    // The linear velocity of the rigid body on the entity's transform node;
    // false when it has none (zero until physics objects exist).
    virtual bool GetBodyVelocity(int32_t entity, Vec3& velocity) { return false; }
    // An instance takes the entity: sets bit 0 of its flag word and gives its
    // world position. False when no entity has that index.
    virtual bool Adopt(int32_t entity, Vec3& position) { return false; }
    // An instance lets its entity go: detached from its parent, removed from
    // the world with its children and deleted. Nothing for a missing one.
    virtual void Release(int32_t entity) {}
};

// The front end's loading state (3: the level's last loading step, when no
// occlusion runs); 0 without a front end.
class ISoundFrontEnd
{
public:
    virtual ~ISoundFrontEnd() = default;
    virtual int GetLoadingState() { return 0; }
};

// The video player's sound clock: the playback seconds of a slot's sound.
// Called under the engine's lock (lock order: the engine's, then the
// player's).
class IVideoSoundClock
{
public:
    virtual ~IVideoSoundClock() = default;
    virtual void SetSoundClock(int32_t slot, float seconds) {}
};

// The physics world's ray query as sound occlusion casts it: from, to and a
// filter word; true with the hit position when something is hit. No world
// (the default) hits nothing. Called from the sound update (the main thread
// or the world tick's sound job, beside the physics step's queries).
class ISoundRays
{
public:
    virtual ~ISoundRays() = default;
    virtual bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) { return false; }
};

// The foliage the player last touched: the name of the first contact the
// foliage keeps (empty when none or without foliage).
class ISoundFoliage
{
public:
    virtual ~ISoundFoliage() = default;
    virtual std::string GetFirstContactName() { return std::string(); }
};
