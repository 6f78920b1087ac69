#pragma once
// CParticleEmitterEvents: what the particle emitters of one world tell the
// scripts, gathered while the emitters update (on the post-tick job
// threads, concurrently) and sent by the world's tick on the main thread:
// - the death queue: at most kDeathQueueCapacity single-particle deaths
//   {agent id, velocity, position} in the order they were queued; deaths
//   beyond the capacity are dropped until the next ProcessParticleEvents,
//   which sends each as agent event 21 and empties the queue;
// - the finished list: the agent ids of emitters that ended with a fade-out
//   request this frame (event 20, sent by the world after the jobs).
// Both are guarded by their own mutex. It also holds what the emitters of
// the world share for their collisions: the physics rays they cast (set by
// the program; none: emitters do not collide) and the number of collision
// cache entries of all of them (atomic: emitters update in parallel). One
// object per world (the program's entity kinds own it; tests make their
// own).

#include "core/DynArray.h"
#include "core/Vec3.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

struct SParticleDeathEvent
{
    uint32_t agent = 0;
    Vec3 velocity;
    Vec3 position;
};

class CRainMap;
class IParticleRays;

class CParticleEmitterEvents
{
public:
    static constexpr uint32_t kDeathQueueCapacity = 20;
    static constexpr int32_t EVENT_PARTICLES_DEAD = 20;
    static constexpr int32_t EVENT_SINGLE_PARTICLE_DEAD = 21;

    // Sends one death: BeginAgentEventById(agent, 21), then speed, 0,
    // position x, y, z, -1, direction x, y, z (the velocity over its length
    // when that is above 1e-7).
    using TDeathSender = std::function<void(const SParticleDeathEvent&)>;
    static void SendDeathToScripts(const SParticleDeathEvent& death);

    // Any thread. False when the queue was full (the death is dropped).
    bool QueueDeath(const SParticleDeathEvent& death);
    // Main thread: sends the queued deaths in order through send and empties
    // the queue. Returns how many were sent.
    uint32_t ProcessParticleEvents(const TDeathSender& send = &SendDeathToScripts);
    // Drops every queued death of agent (an emitter going away).
    void DestroyParticleEvents(uint32_t agent);
    uint32_t GetQueuedDeathCount() const;

    // Any thread: appends the id to the finished list.
    void PostFinished(uint32_t agent);
    // Main thread: empties the list (before the post-tick jobs).
    void ClearFinished();
    // Main thread: appends the list's ids, in order (after the jobs).
    void GetFinished(TDynArray<uint32_t>& agents) const;

    // Totals since construction, for reports.
    uint64_t GetDeathsSent() const { return m_sent; }
    uint64_t GetDeathsDropped() const;

    // The rays emitters collide through: not owned, must outlive the
    // emitters; set before they update (main thread).
    void SetRays(IParticleRays* rays) { m_rays = rays; }
    IParticleRays* GetRays() const { return m_rays; }
    // The world's rain map, with which emitters of spawn type 3 place their
    // drops (an emitter's own map comes first): not owned, must outlive the
    // emitters; set before they update (main thread). Null: none.
    void SetRainMap(const CRainMap* rain) { m_rainMap = rain; }
    const CRainMap* GetRainMap() const { return m_rainMap; }
    // Collision cache entries of every emitter of the world (any thread).
    std::atomic<uint32_t>& CacheEntries() { return m_cacheEntries; }
    // The scene's horizontal wind (x, y): set on the main thread before the
    // emitters update, read by their updates.
    void SetWind(float x, float y)
    {
        m_wind[0] = x;
        m_wind[1] = y;
    }
    float GetWindX() const { return m_wind[0]; }
    float GetWindY() const { return m_wind[1]; }

private:
    IParticleRays* m_rays = nullptr;
    const CRainMap* m_rainMap = nullptr;
    std::atomic<uint32_t> m_cacheEntries{0};
    float m_wind[2] = {0.0f, 0.0f};
    mutable std::mutex m_deathMutex;
    SParticleDeathEvent m_deaths[kDeathQueueCapacity];
    uint32_t m_deathCount = 0;
    uint64_t m_dropped = 0;
    uint64_t m_sent = 0;
    mutable std::mutex m_finishedMutex;
    TDynArray<uint32_t> m_finished;
};
